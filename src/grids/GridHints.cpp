#include "grids/GridHints.h"

#include "connect/UtilsOracle.h"
#include "platform/oda/OraError.h"

#include "platform/grid/GridDataSource.h"

#include <QHeaderView>

vgrid::GridHit GridHintHitAt(const vgrid::DataGrid &AGrid, const QWidget *APart, const QPoint &APos)
{
    vgrid::GridHit h;
    vgrid::GridView *view = AGrid.view();
    vgrid::GridModel *model = AGrid.model();
    if (APart == view->viewport()) {
        const QModelIndex idx = view->indexAt(APos);
        if (idx.isValid() && model->rowKind(idx.row()) == vgrid::RowKind::Data) {
            h.zone = vgrid::HitZone::Cell;
            h.row = idx.row();
            h.column = idx.column();
            h.sourceRow = model->sourceRow(idx.row());
        }
    } else if (APart == AGrid.header()->viewport()) {
        vgrid::GridHeader *header = AGrid.header();
        h.column = header->logicalIndexAt(APos.x());
        if (h.column >= 0 && !header->inFilterRow(APos))
            h.zone = vgrid::HitZone::Header;
    } else if (APart == view->verticalHeader()->viewport()) {
        h.row = view->verticalHeader()->logicalIndexAt(APos.y());
        if (h.row >= 0 && model->rowKind(h.row) == vgrid::RowKind::Data) {
            h.zone = vgrid::HitZone::RowIndicator;
            h.sourceRow = model->sourceRow(h.row);
        }
    }
    return h;
}

bool IsGridHintPart(const vgrid::DataGrid &AGrid, const QWidget *AWidget)
{
    return AWidget && (AWidget == AGrid.view()->viewport() || AWidget == AGrid.header()->viewport()
                       || AWidget == AGrid.view()->verticalHeader()->viewport());
}

QString InstantRecordViewText(const vgrid::GridDataSource &ASource, int ARow, bool AWithNames)
{
    QString text;
    const std::vector<int> order = ASource.fieldsInOrder();
    for (int f : order) {
        if (f != order.front())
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

TLookupHint LookupHint(const QString &AOwner, const QString &ATable, const QString &AColumn,
                       const vgrid::GridDataSource &ASource, int ARow, const vgrid::RecordView *ARecordView,
                       const std::function<QString(const QString &)> &ASchemaPrefix)
{
    if (!LookupCanRunNow())
        return {AColumn, QString()};
    QString fkName, refOwner, refTable, refColumn, text;
    QStringList lines;
    GetLookupInfo(AOwner, ATable, AColumn, fkName, refOwner, refTable, refColumn, lines);
    try {
        if (ARecordView)
            LookupTextForVerticalGrid(lines, *ARecordView, text);
        else
            LookupTextForGridRecord(lines, ASource, ARow, text);
    } catch (const oda::EOraError &e) {
        // A master the user may not read: the server's message takes the row's place.
        text = e.Message();
    }
    // A master the user's dictionary does not show is named by no one.
    if (refTable.isEmpty())
        return {AColumn, text};
    const QString prefix = ASchemaPrefix ? ASchemaPrefix(refOwner) : QString();
    return {AColumn + QStringLiteral(" references ") + prefix + refTable + QLatin1Char('.') + refColumn, text};
}
