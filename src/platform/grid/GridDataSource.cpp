/*
 * Supplies the shared behaviour of grid data sources: reading a result to its end, waiting for
 * rows that arrive by themselves, column order, the current row and the text of values. fetchAll
 * alternates between fetchMore and waitWhileBusy until the source reports its end, and gives up
 * when the wait is broken off. The wait runs an event loop, so other slots run inside it. The
 * modifying calls throw unless a source overrides them, while post and cancel do nothing.
 */
#include "platform/grid/GridDataSource.h"

#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <QDateTime>
#include <QLocale>
#include <stdexcept>

namespace vgrid {

std::vector<int> GridDataSource::fieldsInOrder() const
{
    std::vector<int> order = fieldOrder();
    // An order of the wrong length is dropped as a whole: with 3 fields and 2 entries the result
    // is 0, 1, 2.
    if (int(order.size()) == fieldCount())
        return order;
    order.resize(size_t(fieldCount()));
    for (int i = 0; i < fieldCount(); ++i)
        order[size_t(i)] = i;
    return order;
}

GridDataSource::~GridDataSource() = default;

int GridDataSource::fieldIndex(const QString &name) const
{
    const int n = fieldCount();
    for (int i = 0; i < n; ++i)
        if (field(i).name == name)
            return i;
    for (int i = 0; i < n; ++i)
        if (field(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool GridDataSource::fetchAll()
{
    const int step = qMax(fetchSize(), 1000);
    while (!atEnd()) {
        if (isBusy()) {
            if (!waitWhileBusy())
                return false;
            // The run may have delivered the last rows meanwhile, so atEnd() is asked again before
            // more are requested.
            continue;
        }
        const int got = fetchMore(step);
        if (got == 0 && !isBusy())
            break; // nothing came and nothing is on its way
    }
    return true;
}

bool GridDataSource::waitWhileBusy()
{
    if (!isBusy())
        return true;
    // The source may be deleted while events run; the guarded pointer lets the code after the wait
    // notice it without touching members.
    QPointer<GridDataSource> self(this);
    auto running = [self] { return self && self->isBusy(); };
    bool ok = true;
    if (m_busyWaiter) {
        ok = m_busyWaiter(running);
    } else {
        QProgressDialog dlg(QStringLiteral("Fetching records"), QStringLiteral("Break"), 0, 0);
        dlg.setWindowTitle(QStringLiteral("Please wait"));
        dlg.setWindowModality(Qt::ApplicationModal);
        dlg.setAutoReset(false);
        dlg.setAutoClose(false);
        dlg.setMinimumDuration(2000); // a short wait shows nothing
        QEventLoop loop;
        QTimer poll;
        // The end is signalled; the poll only guards against an end that came before the connect.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!running())
                loop.quit();
        });
        QObject::connect(this, &GridDataSource::busyEnded, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        QObject::connect(&dlg, &QProgressDialog::canceled, &loop, [&] {
            ok = false;
            loop.quit();
        });
        poll.start(100);
        // Entering the loop for a run that is already over would hold the caller until the next
        // poll.
        if (running())
            loop.exec();
    }
    // A break that crosses the natural end finds no run to stop, yet the call still returns false.
    if (!ok && self && self->isBusy())
        self->breakFetch();
    return ok && self;
}

QString GridDataSource::displayText(int row, int f) const
{
    return formatValue(field(f), value(row, f));
}

void GridDataSource::edit(int) { throw std::runtime_error("The data set cannot be modified"); }
void GridDataSource::setValue(int, int, const QVariant &) { throw std::runtime_error("The data set cannot be modified"); }
void GridDataSource::insertRow(int) { throw std::runtime_error("The data set cannot be modified"); }
void GridDataSource::post() {}
void GridDataSource::cancel() {}
void GridDataSource::deleteRow(int) { throw std::runtime_error("The data set cannot be modified"); }

void GridDataSource::setCurrentRow(int row)
{
    if (row == m_currentRow)
        return;
    // Stored before the signal, so a slot that reads currentRow() sees the new row. A slot that
    // sets the same row again ends at the test above.
    m_currentRow = row;
    emit currentRowChanged(row);
}

static QString formatNumber(const QString &fmt, double d)
{
    // Delphi-style formats: "0.00", "#,##0.00", "0.###"
    const int dot = fmt.indexOf(QLatin1Char('.'));
    int decimals = 0;
    if (dot >= 0)
        for (int i = dot + 1; i < fmt.size() && (fmt[i] == QLatin1Char('0') || fmt[i] == QLatin1Char('#')); ++i)
            ++decimals;
    QLocale loc = QLocale::system();
    // A comma anywhere in the format keeps the group separators: "#,##0.00" turns 1234.5 into
    // 1,234.50 in an English locale, "0.00" into 1234.50.
    if (!fmt.contains(QLatin1Char(',')))
        loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return loc.toString(d, 'f', decimals);
}

QString GridDataSource::formatValue(const GridField &f, const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        if (!f.displayFormat.isEmpty())
            return formatNumber(f.displayFormat, v.toDouble());
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        if (!f.displayFormat.isEmpty())
            return formatNumber(f.displayFormat, v.toDouble());
        return QString::number(v.toLongLong());
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!f.displayFormat.isEmpty())
            return dt.toString(f.displayFormat);
        const QLocale loc;
        return loc.toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
               dt.time().toString(QStringLiteral("HH:mm:ss"));
    }
    case QMetaType::QDate:
        return QLocale().toString(v.toDate(), QLocale::ShortFormat);
    case QMetaType::QByteArray:
        // Two hex digits for each byte, the form textToValue reads back: bytes 10 and 255 give
        // 0AFF.
        return QString::fromLatin1(v.toByteArray().toHex().toUpper());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

} // namespace vgrid
