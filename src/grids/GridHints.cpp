#include "grids/GridHints.h"

#include "platform/grid/GridDataSource.h"

QString InstantRecordViewText(const vgrid::GridDataSource &ASource, int ARow, bool AWithNames)
{
    QString text;
    for (int f = 0; f < ASource.fieldCount(); ++f) {
        if (f > 0)
            text += QStringLiteral(";  ");
        if (AWithNames)
            text += ASource.field(f).name.toLower() + QStringLiteral(": ");
        const QString value = ASource.displayText(ARow, f);
        text += value.isEmpty() ? QStringLiteral("null") : value.left(100);
        // Values beyond the cut are not read at all (LOBs are read when shown).
        if (text.size() > 4000)
            break;
    }
    if (text.size() > 4000)
        text = text.left(4000) + QStringLiteral(" ...");
    return text;
}

QString ColumnsInViewText(int AFirst, int ALast, int ACount)
{
    auto pos = [](int p) { return p >= 1 ? QString::number(p) : QString(); };
    return QStringLiteral("Columns # ") + pos(AFirst) + QStringLiteral(" to ") + pos(ALast) + QStringLiteral(" (of ")
           + QString::number(ACount) + QLatin1Char(')');
}
