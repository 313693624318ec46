/*
 * Turns a report definition into finished pages and draws those pages on any painter or paged
 * device. Prepare runs an Engine over each page definition: it compiles bands and objects into
 * styles, expression parts and accumulators, then walks the data rows, placing evaluated items at
 * a vertical cursor that breaks pages as it goes. Items hold only a rectangle, text, value or
 * image and a style index, so drawing needs neither data nor expressions. The total page count is
 * patched in after all definitions have run. DrawPage and PrintPages work on the prepared result
 * alone.
 */
#include "platform/report/ReportRenderer.h"

#include "platform/report/ReportExpr.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <map>
#include <set>
#include <unordered_map>

namespace vreport {

namespace {

// Stands in for [TOTALPAGES] until the page count is known.
const QChar kTotalMark(0xE000);

// Running state of one aggregate. Rows arrive through add, result can be read at any moment, and
// reset starts a new group. The engine keeps one for each aggregate part of an object and one for
// each cross table cell.
struct Accum
{
    Aggregate agg = Aggregate::Sum;
    ReportDataSource *src = nullptr;
    int field = -1;       // -1: counts rows
    bool numeric = false; // a numeric field: exact decimals that travel as text compare as numbers
    bool pageScope = false;
    const Band *band = nullptr; // the master data band it follows
    // Integers are summed in isum for as long as allInt holds; sum takes over at the first value
    // that is not an integer, so purely integral totals stay exact and come out as integers.
    long double sum = 0;
    qint64 isum = 0;
    bool allInt = true;
    qint64 count = 0;
    QVariant min, max;

    // Clears the running values only. The aggregate kind, source, field and band belong to the
    // definition and survive, so the same accumulator serves group after group.
    void reset()
    {
        sum = 0;
        isum = 0;
        allInt = true;
        count = 0;
        min = max = QVariant();
    }
    void add(const QVariant &v)
    {
        // Without a field the aggregate counts rows, so the value passed in is ignored, null or
        // not.
        if (field < 0) {
            ++count;
            return;
        }
        // Nulls leave everything untouched, including the count, so an average divides by the
        // non-null values only.
        if (v.isNull() || !v.isValid())
            return;
        ++count;
        const int t = v.typeId();
        const bool integral = t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt ||
                              t == QMetaType::Short || t == QMetaType::UShort || t == QMetaType::ULongLong;
        if (agg == Aggregate::Sum || agg == Aggregate::Avg) {
            if (integral && allInt)
                isum += v.toLongLong();
            else {
                // Switches from integer to floating summing once. For 2, 3 and 0.5, isum reaches
                // 5, that 5 is carried into sum here, and the total becomes 5.5. Later integers
                // are added to sum as well.
                if (allInt) {
                    sum = (long double)isum;
                    allInt = false;
                }
                bool ok = true;
                const double d = t == QMetaType::QString ? v.toString().toDouble(&ok) : v.toDouble(&ok);
                if (ok)
                    sum += d;
            }
        } else {
            // Text from a numeric field is turned into a number first, because as text "10" would
            // sort before "9". The first value always becomes both min and max, since both start
            // out null.
            QVariant x = v;
            if (numeric && t == QMetaType::QString) {
                bool ok = false;
                const double d = v.toString().toDouble(&ok);
                if (ok)
                    x = d;
            }
            if (min.isNull() || QVariant::compare(x, min) == QPartialOrdering::Less)
                min = x;
            if (max.isNull() || QVariant::compare(x, max) == QPartialOrdering::Greater)
                max = x;
        }
    }
    // With no values, an average, minimum or maximum gives a null value, whereas a sum gives the
    // integer 0 and a count gives 0. Callers that want a blank for an empty sum must look at count
    // themselves, as printCrossTab does.
    QVariant result() const
    {
        switch (agg) {
        case Aggregate::Count: return count;
        case Aggregate::Min: return min;
        case Aggregate::Max: return max;
        case Aggregate::Avg:
            if (count == 0)
                return {};
            return double((allInt ? (long double)isum : sum) / count);
        case Aggregate::Sum:
            if (allInt)
                return isum;
            return double(sum);
        }
        return {};
    }
};

// One piece of an object's text with its names already looked up, so that evaluating a row needs
// no searching. The accum index points into the engine's m_accums and is -1 for parts that are not
// aggregates.
struct CompiledPart
{
    ExprPart part;
    ReportDataSource *src = nullptr;
    int field = -1;
    bool numeric = false;
    int accum = -1;
};

// A report object made ready for printing. It points into the report definition, which must
// therefore stay unchanged while the engine runs. The style index selects both the entry in the
// result's styles and the matching font metrics.
struct CompiledObject
{
    const ReportObject *obj = nullptr;
    int style = -1;
    std::vector<CompiledPart> parts;
    bool single = false; // exactly one value part and nothing else
    bool needsTotal = false;
    ReportDataSource *pictureSrc = nullptr;
    int pictureField = -1;
};

// A band made ready for printing, holding its visible objects only. It points into the report
// definition. A null src on a master data band means that the band prints once instead of once per
// row.
struct CompiledBand
{
    const Band *band = nullptr;
    std::vector<CompiledObject> objects;
    int child = -1; // index into the page definition's compiled bands
    ReportDataSource *src = nullptr;
    bool measures = false; // has objects whose height follows their text
};

// Used both for measuring in neededHeight and for drawing in DrawPage. The two must agree, or
// wrapped text would get a height that does not match the lines drawn.
int textFlags(const ReportObject &o)
{
    int f = 0;
    switch (o.hAlign) {
    case HAlign::Left: f |= Qt::AlignLeft; break;
    case HAlign::Center: f |= Qt::AlignHCenter; break;
    case HAlign::Right: f |= Qt::AlignRight; break;
    case HAlign::Justify: f |= Qt::AlignJustify; break;
    }
    switch (o.vAlign) {
    case VAlign::Top: f |= Qt::AlignTop; break;
    case VAlign::Center: f |= Qt::AlignVCenter; break;
    case VAlign::Bottom: f |= Qt::AlignBottom; break;
    }
    if (o.wordWrap)
        f |= Qt::TextWordWrap;
    return f;
}

Qt::PenStyle penStyle(LineStyle s)
{
    switch (s) {
    case LineStyle::Solid: return Qt::SolidLine;
    case LineStyle::Dash: return Qt::DashLine;
    case LineStyle::Dot: return Qt::DotLine;
    case LineStyle::DashDot: return Qt::DashDotLine;
    }
    return Qt::SolidLine;
}

// Text is measured on a 96 dpi device so that layout does not depend on the screen.
const QPaintDevice *measureDevice()
{
    // 3780 dots per metre is 3780 * 0.0254, or about 96 dots per inch. The image is static because
    // the font metrics are built against it throughout a run.
    static QImage img = [] {
        QImage i(4, 4, QImage::Format_ARGB32);
        i.setDotsPerMeterX(3780);
        i.setDotsPerMeterY(3780);
        return i;
    }();
    return &img;
}

// Lays out one report. Shared state falls into two groups: the output, styles, metrics and opened
// sources last for the whole run, while bands, accumulators, current rows and the cursor belong to
// the page definition being processed and are set up again by runPageDef. An instance is good for
// one run, because run moves its result out.
class Engine
{
public:
    explicit Engine(const Report &r) : m_rep(r) {}

    PreparedReport run()
    {
        for (size_t i = 0; i < m_rep.pages.size(); ++i)
            runPageDef(int(i));
        // The number of pages is known only after the last definition has been laid out. Until
        // then the affected texts carry the placeholder character, and m_totalFix lists them as
        // page index and item index.
        const QString total = QString::number(m_out.pageCount());
        for (const auto &[pg, item] : m_totalFix) {
            PreparedItem &it = m_out.pages[size_t(pg)].items[size_t(item)];
            it.text.replace(kTotalMark, total);
            if (it.value.typeId() == QMetaType::QString)
                it.value = it.text;
        }
        return std::move(m_out);
    }

private:
    // Appends to the styles and the font metrics together. Both vectors must grow in step, because
    // one index is used for both. Styles are not cleared between page definitions, so an index
    // stays valid for the finished report.
    int addStyle(const ReportObject &o)
    {
        m_out.styles.push_back(o);
        m_out.styles.back().picture = o.picture;
        m_metrics.emplace_back(o.font, const_cast<QPaintDevice *>(measureDevice()));
        return int(m_out.styles.size()) - 1;
    }

    ReportDataSource *source(const QString &name, const QString &context)
    {
        ReportDataSource *s = m_rep.dataSource(name);
        if (!s)
            throw ReportError(QStringLiteral("Unknown data set \"%1\" in %2").arg(name, context));
        // Each source is opened once per run, however many objects, bands or page definitions
        // refer to it.
        if (!m_opened.count(s)) {
            s->open();
            m_opened.insert(s);
        }
        return s;
    }

    int fieldOf(ReportDataSource *s, const QString &dsName, const QString &field, const QString &context)
    {
        const int f = s->fieldIndex(field);
        if (f < 0)
            throw ReportError(
                QStringLiteral("Unknown field \"%1\" of data set \"%2\" in %3").arg(field, dsName, context));
        return f;
    }

    // Picks the data set for an object that names none in its expression: the object's own first,
    // then its band's, then that of the first master data band on the page which has one, and last
    // the first source of the report. The result is empty when the report has no sources.
    QString defaultSet(const ReportObject &o, const Band *b, const ReportPage &pd) const
    {
        if (!o.dataSet.isEmpty())
            return o.dataSet;
        if (b && !b->dataSet.isEmpty())
            return b->dataSet;
        for (const auto &x : pd.bands)
            if (x.type == BandType::MasterData && !x.dataSet.isEmpty())
                return x.dataSet;
        const QStringList names = m_rep.dataSourceNames();
        return names.value(0);
    }

    // Resolves everything an object needs before any row is printed, so that unknown data sets and
    // fields stop the run early with the object's name in the message. Aggregates are registered
    // here too, which has to happen before the data loop starts feeding the accumulators.
    CompiledObject compileObject(const ReportObject &o, const Band *b, const ReportPage &pd)
    {
        CompiledObject c;
        c.obj = &o;
        c.style = addStyle(o);
        const QString context = QStringLiteral("\"%1\"").arg(o.name);
        if (o.kind == ObjectKind::Picture && !o.dataField.isEmpty()) {
            const QString ds = defaultSet(o, b, pd);
            c.pictureSrc = source(ds, context);
            c.pictureField = fieldOf(c.pictureSrc, ds, o.dataField, context);
        }
        if (o.kind != ObjectKind::Text)
            return c;
        std::vector<ExprPart> parts;
        try {
            // With expressions switched off the text becomes a single literal part and is not
            // parsed.
            if (o.expressions)
                parts = ParseText(o.text);
            else if (!o.text.isEmpty()) {
                ExprPart lit;
                lit.literal = o.text;
                parts.push_back(lit);
            }
        } catch (const ReportError &e) {
            throw ReportError(QStringLiteral("%1 in %2").arg(e.message(), context));
        }
        // The data field counts only when the text produced no parts, so a text wins over a data
        // field on the same object.
        if (parts.empty() && !o.dataField.isEmpty()) {
            ExprPart p;
            p.kind = ExprPart::Field;
            p.dataSet = o.dataSet;
            p.field = o.dataField;
            parts.push_back(p);
        }
        int values = 0;
        for (auto &p : parts) {
            CompiledPart cp;
            cp.part = p;
            if (p.kind == ExprPart::Field || p.kind == ExprPart::Aggregate) {
                ++values;
                const QString ds = p.dataSet.isEmpty() ? defaultSet(o, b, pd) : p.dataSet;
                // An aggregate without a field counts rows. It skips the source and field lookup
                // and keeps field at -1, which Accum::add takes as the sign to count.
                const bool countRows = p.kind == ExprPart::Aggregate && p.field.isEmpty();
                if (!countRows) {
                    if (ds.isEmpty())
                        throw ReportError(
                            QStringLiteral("No data set for the field \"%1\" in %2").arg(p.field, context));
                    cp.src = source(ds, context);
                    cp.field = fieldOf(cp.src, ds, p.field, context);
                    cp.numeric = IsNumericKind(cp.src->field(cp.field).kind);
                }
                if (p.kind == ExprPart::Aggregate)
                    cp.accum = addAccum(cp, b, pd, context);
            } else if (p.kind == ExprPart::TotalPages) {
                c.needsTotal = true;
            }
            c.parts.push_back(cp);
        }
        // Marks objects whose whole text is one field or aggregate. For those evalText also hands
        // out the raw value; as soon as a literal is mixed in, as in a caption before a field,
        // only the text is available.
        c.single = parts.size() == 1 && values == 1;
        return c;
    }

    int addAccum(const CompiledPart &cp, const Band *b, const ReportPage &pd, const QString &context)
    {
        Accum a;
        a.agg = cp.part.agg;
        a.src = cp.src;
        a.field = cp.field;
        a.numeric = cp.numeric;
        // Aggregates in page headers and footers cover a single page: newPage resets them, and the
        // start of a data band does not.
        a.pageScope = b && (b->type == BandType::PageFooter || b->type == BandType::PageHeader);
        if (!cp.part.band.isEmpty()) {
            a.band = pd.band(cp.part.band);
            if (!a.band || a.band->type != BandType::MasterData)
                throw ReportError(
                    QStringLiteral("Unknown data band \"%1\" in %2").arg(cp.part.band, context));
        } else {
            // Without a named band the aggregate follows the first master data band of the page.
            a.band = pd.firstBand(BandType::MasterData);
            if (!a.band)
                throw ReportError(QStringLiteral("An aggregate needs a master data band in %1").arg(context));
        }
        m_accums.push_back(a);
        return int(m_accums.size()) - 1;
    }

    CompiledBand compileBand(const Band &b, const ReportPage &pd)
    {
        CompiledBand cb;
        cb.band = &b;
        const QString context = QStringLiteral("the band \"%1\"").arg(b.name);
        if (b.type == BandType::MasterData && !b.dataSet.isEmpty())
            cb.src = source(b.dataSet, context);
        for (const auto &o : b.objects) {
            // Invisible objects are dropped before compiling, so their data sets and fields are
            // not looked up.
            if (!o.visible)
                continue;
            if (o.kind == ObjectKind::CrossTab)
                throw ReportError(
                    QStringLiteral("A cross table belongs on the page, not in %1").arg(context));
            cb.objects.push_back(compileObject(o, &b, pd));
            // Heights are measured only if both the band and at least one of its text objects may
            // stretch. Other bands keep their declared height.
            if (o.kind == ObjectKind::Text && o.stretchMode != StretchMode::None && b.stretch)
                cb.measures = true;
        }
        return cb;
    }

    // Joins the object's parts into its text, using the current row, page number, line number and
    // accumulators as they stand at the moment of the call. If single is given and the object is
    // one value only, the unformatted value goes there as well. The total page count is written as
    // a placeholder and listed for run to replace.
    QString evalText(const CompiledObject &c, QVariant *single)
    {
        QString s;
        for (const auto &cp : c.parts) {
            switch (cp.part.kind) {
            case ExprPart::Literal: s += cp.part.literal; break;
            case ExprPart::Field: {
                // A source that has no current row yet, for example one read in the title before
                // the data loop starts, yields a null value instead of a read from row -1.
                const int row = currentRow(cp.src);
                const QVariant v = row >= 0 ? cp.src->value(row, cp.field) : QVariant();
                if (single && c.single) {
                    *single = v;
                    // Exact decimals travel as text; exports want the number.
                    if (cp.numeric && v.typeId() == QMetaType::QString) {
                        bool ok = false;
                        const double d = v.toString().toDouble(&ok);
                        if (ok)
                            *single = d;
                    }
                }
                s += FormatValue(v, c.obj->format);
                break;
            }
            case ExprPart::Aggregate: {
                const QVariant v = m_accums[size_t(cp.accum)].result();
                if (single && c.single)
                    *single = v;
                s += FormatValue(v, c.obj->format);
                break;
            }
            case ExprPart::Page: s += QString::number(m_pageNumber); break;
            case ExprPart::TotalPages: s += kTotalMark; break;
            case ExprPart::Date: s += QLocale().toString(m_now.date(), QLocale::ShortFormat); break;
            case ExprPart::Time: s += m_now.time().toString(QStringLiteral("HH:mm:ss")); break;
            case ExprPart::Line: s += QString::number(m_line); break;
            }
        }
        return s;
    }

    int currentRow(ReportDataSource *s) const
    {
        auto it = m_rows.find(s);
        return it == m_rows.end() ? -1 : it->second;
    }

    // Height the text needs including the gaps above and below; empty text needs none. A single
    // line that fits takes the quick way with the plain font height. With a width of 100 and a
    // horizontal gap of 2, text up to 96 wide counts as fitting.
    double neededHeight(const CompiledObject &c, const QString &text) const
    {
        const ReportObject &o = *c.obj;
        if (text.isEmpty())
            return 0;
        const QFontMetricsF &fm = m_metrics[size_t(c.style)];
        const double w = o.geometry.width() - 2 * o.gapX;
        if (!text.contains(QLatin1Char('\n')) && (!o.wordWrap || fm.horizontalAdvance(text) <= w))
            return fm.height() + 2 * o.gapY;
        // The box is made practically endless downwards so that the text is not limited in height.
        // A width of at least 1 covers gaps that use up the whole object.
        const QRectF r = fm.boundingRect(QRectF(0, 0, std::max(1.0, w), 1e7), textFlags(o), text);
        return r.height() + 2 * o.gapY;
    }

    struct Evaluated
    {
        QString text;
        QVariant value;
        double height = 0;
    };

    // Evaluates a band's objects and its height.
    double evaluate(const CompiledBand &cb, std::vector<Evaluated> &ev)
    {
        // Only reads engine state and changes neither cursor nor page, so callers may use it to
        // probe a height and call it again after a page break.
        ev.resize(cb.objects.size());
        double h = cb.band->height;
        for (size_t i = 0; i < cb.objects.size(); ++i) {
            const CompiledObject &c = cb.objects[i];
            Evaluated &e = ev[i];
            e.value = QVariant();
            e.text = c.obj->kind == ObjectKind::Text ? evalText(c, &e.value) : QString();
            e.height = c.obj->geometry.height();
            if (cb.measures && c.obj->kind == ObjectKind::Text && c.obj->stretchMode != StretchMode::None) {
                e.height = std::max(e.height, neededHeight(c, e.text));
                // The band grows to the lowest edge of its stretching texts. A band 20 high with a
                // text at top 4 that needs 40 becomes 44 high. It does not shrink below its
                // declared height.
                h = std::max(h, c.obj->geometry.top() + e.height);
            }
        }
        return h;
    }

    // Writes the evaluated objects to the last page and moves the cursor down by h. Item positions
    // include the page margins, while m_y counts from the top of the printable area. Deciding
    // whether the band fits is up to the caller.
    void place(const CompiledBand &cb, const std::vector<Evaluated> &ev, double h)
    {
        PreparedPage &pg = m_out.pages.back();
        const double x0 = MmToPx(m_pd->margins.left());
        const double y0 = MmToPx(m_pd->margins.top()) + m_y;
        for (size_t i = 0; i < cb.objects.size(); ++i) {
            const CompiledObject &c = cb.objects[i];
            const ReportObject &o = *c.obj;
            PreparedItem it;
            it.kind = o.kind;
            it.style = c.style;
            it.band = cb.band->name;
            QRectF r = o.geometry.translated(x0, y0);
            if (o.kind == ObjectKind::Text) {
                // MaxHeight reaches down to the bottom edge of the band, so neighbours end level:
                // in a band 44 high, an object at top 4 becomes 40 high. Stretch takes only the
                // height of its own text.
                if (cb.band->stretch && o.stretchMode == StretchMode::MaxHeight)
                    r.setHeight(std::max(ev[i].height, h - o.geometry.top()));
                else if (cb.band->stretch && o.stretchMode == StretchMode::Stretch)
                    r.setHeight(ev[i].height);
                // A text with nothing to show, no frame and no fill gives no item. This test must
                // come before the entry in m_totalFix, which assumes that the item is really
                // added.
                if (ev[i].text.isEmpty() && o.frame.sides == FrameNone && o.fill.alpha() == 0)
                    continue;
                it.text = ev[i].text;
                it.value = ev[i].value;
                // The size of the item list before the push is the index this item is about to
                // get.
                if (c.needsTotal)
                    m_totalFix.emplace_back(m_out.pageCount() - 1, int(pg.items.size()));
            } else if (o.kind == ObjectKind::Picture && c.pictureSrc) {
                const int row = currentRow(c.pictureSrc);
                const QVariant v = row >= 0 ? c.pictureSrc->value(row, c.pictureField) : QVariant();
                if (v.typeId() == QMetaType::QByteArray)
                    it.image = QImage::fromData(v.toByteArray());
                // A field picture without a usable image is left out for this row. Pictures
                // without a data field do not come through here; they are added without an image,
                // and DrawPage takes the one from the style.
                if (it.image.isNull())
                    continue;
            }
            it.rect = r;
            pg.items.push_back(std::move(it));
        }
        m_y += h;
    }

    // Starts a page and prints its fixed bands from the top down: the title on the first page of
    // the definition only, then page header and column header. These are printed without
    // permission to break, otherwise a band that does not fit would call newPage again from inside
    // itself.
    void newPage()
    {
        PreparedPage pg;
        pg.pageDef = m_pdIndex;
        pg.layout = m_pd->pageLayout();
        pg.sizePx = m_pd->pageSizePx();
        m_out.pages.push_back(std::move(pg));
        m_pageNumber = m_out.pageCount();
        m_y = 0;
        // The body ends where the page footer begins. The footer's declared height is kept free
        // from the start, since endPage prints it last.
        m_bottom =
            m_pd->printableHeightPx() - (m_pageFooter >= 0 ? m_bands[size_t(m_pageFooter)].band->height : 0);
        for (auto &a : m_accums)
            if (a.pageScope)
                a.reset();
        if (m_firstPageOfDef && m_title >= 0)
            printBand(m_title, false);
        m_firstPageOfDef = false;
        if (m_pageHeader >= 0)
            printBand(m_pageHeader, false);
        if (m_columnHeader >= 0)
            printBand(m_columnHeader, false);
        // The top of the body lets the break tests see whether anything stands below the headers
        // yet.
        m_bodyTop = m_y;
    }

    // Prints the page footer at its fixed place at the bottom, regardless of how far the body got.
    // It is evaluated here and not earlier, so its page aggregates cover all rows printed on the
    // page.
    void endPage()
    {
        if (m_pageFooter < 0)
            return;
        std::vector<Evaluated> ev;
        const CompiledBand &cb = m_bands[size_t(m_pageFooter)];
        const double h = evaluate(cb, ev);
        m_y = m_pd->printableHeightPx() - cb.band->height;
        place(cb, ev, h);
    }

    void breakPage()
    {
        endPage();
        newPage();
    }

    // Prints a band (and its children) where the cursor is, on a new page when it does not fit.
    void printBand(int index, bool mayBreak)
    {
        const CompiledBand &cb = m_bands[size_t(index)];
        if (!cb.band->visible)
            return;
        std::vector<Evaluated> ev;
        double h = evaluate(cb, ev);
        if (mayBreak) {
            double need = h;
            // A band to be kept together needs room for its whole chain of children. With a band
            // of 30, children of 20 and 20 and 60 left, the need of 70 moves all of it to the next
            // page.
            if (cb.band->keepTogether)
                for (int c = cb.child; c >= 0; c = m_bands[size_t(c)].child) {
                    std::vector<Evaluated> cev;
                    need += evaluate(m_bands[size_t(c)], cev);
                }
            // The second condition stops a band taller than a page from breaking for ever:
            // directly below the headers it is printed where it is. The small tolerance keeps
            // rounding errors from pushing out a band that fits exactly.
            if (m_y + need > m_bottom + 1e-6 && m_y > m_bodyTop + 1e-6) {
                breakPage();
                h = evaluate(cb, ev); // page numbers may have changed
            }
            // Limits the cursor's advance to what is left of the body. A band 1200 high on a body
            // of 800 moves the cursor by 800, and the next band then starts a new page.
            h = std::min(h, std::max(0.0, m_bottom - m_y));
        }
        place(cb, ev, h);
        if (cb.child >= 0 && cb.child != index)
            printChildren(cb.child, mayBreak);
    }

    // Follows the chain from child to child in a loop. An invisible child is not printed, but the
    // chain goes on behind it; this differs from printBand, where an invisible band takes its
    // children with it.
    void printChildren(int first, bool mayBreak)
    {
        int guard = 0;
        for (int c = first; c >= 0 && guard < 1000; ++guard) {
            const CompiledBand &cb = m_bands[size_t(c)];
            const int next = cb.child;
            std::vector<Evaluated> ev;
            double h = evaluate(cb, ev);
            if (cb.band->visible) {
                if (mayBreak && m_y + h > m_bottom + 1e-6 && m_y > m_bodyTop + 1e-6) {
                    breakPage();
                    h = evaluate(cb, ev);
                }
                if (mayBreak)
                    h = std::min(h, std::max(0.0, m_bottom - m_y));
                place(cb, ev, h);
            }
            c = next;
        }
    }

    // Lays out one page definition from start to end. The order matters: compile the bands, link
    // children, find the fixed bands and compile the page objects, all before the first newPage,
    // which already prints headers and depends on those results. Cross tables come next, then data
    // bands with their footers, remaining footers, summaries, the last page footer and finally the
    // page objects.
    void runPageDef(int index)
    {
        m_pdIndex = index;
        m_pd = &m_rep.pages[size_t(index)];
        const ReportPage &pd = *m_pd;
        m_bands.clear();
        m_accums.clear();
        // Forgets the rows reached by the previous definition, so fields read before the data loop
        // are null again.
        m_rows.clear();
        m_title = m_pageHeader = m_columnHeader = m_pageFooter = -1;
        m_firstPageOfDef = true;
        if (pd.printableHeightPx() < 10 || pd.printableWidthPx() < 10)
            throw ReportError(
                QStringLiteral("The margins of page \"%1\" leave no room to print").arg(pd.name));
        m_bands.reserve(pd.bands.size());
        for (const auto &b : pd.bands)
            m_bands.push_back(compileBand(b, pd));
        std::set<QString> childNames;
        for (size_t i = 0; i < m_bands.size(); ++i) {
            const Band &b = *m_bands[i].band;
            if (!b.child.isEmpty()) {
                // The link goes to a band of type Child with that name; a band of another type
                // with the same name does not count.
                for (size_t j = 0; j < m_bands.size(); ++j)
                    if (m_bands[j].band->name == b.child && m_bands[j].band->type == BandType::Child)
                        m_bands[i].child = int(j);
                if (m_bands[i].child < 0)
                    throw ReportError(
                        QStringLiteral("Unknown child band \"%1\" of \"%2\"").arg(b.child, b.name));
                // Each child may have one parent only and may not be its own. As printing starts
                // from bands that are not children, this also means that a chain reached from one
                // of them cannot run in a circle.
                if (!childNames.insert(b.child).second || m_bands[i].child == int(i))
                    throw ReportError(QStringLiteral("The child band \"%1\" is printed twice").arg(b.child));
            }
        }
        double fixed = 0;
        for (size_t i = 0; i < m_bands.size(); ++i) {
            const BandType t = m_bands[i].band->type;
            int *slot = t == BandType::ReportTitle    ? &m_title
                        : t == BandType::PageHeader   ? &m_pageHeader
                        : t == BandType::ColumnHeader ? &m_columnHeader
                        : t == BandType::PageFooter   ? &m_pageFooter
                                                      : nullptr;
            // Only the first band of each of these four types is used and counted. Further ones of
            // the same type do not print.
            if (slot && *slot < 0) {
                *slot = int(i);
                fixed += m_bands[i].band->height;
            }
        }
        // At least some body height must remain between the fixed bands, since the break tests
        // measure against it. The declared heights are compared, before any stretching.
        if (fixed >= pd.printableHeightPx())
            throw ReportError(
                QStringLiteral("The bands of page \"%1\" are taller than the page").arg(pd.name));

        std::vector<CompiledObject> pageObjects, crossTabs;
        for (const auto &o : pd.objects) {
            if (!o.visible)
                continue;
            if (o.kind == ObjectKind::CrossTab) {
                CompiledObject c;
                c.obj = &o;
                c.style = addStyle(o);
                crossTabs.push_back(std::move(c));
            } else
                pageObjects.push_back(compileObject(o, nullptr, pd));
        }
        const int firstPage = m_out.pageCount();
        newPage();
        for (const auto &c : crossTabs)
            printCrossTab(*c.obj, c.style);
        for (size_t i = 0; i < m_bands.size(); ++i) {
            const CompiledBand &cb = m_bands[i];
            if (cb.band->type != BandType::MasterData || !cb.band->visible)
                continue;
            // A data band without a data set prints exactly once; one whose data set is empty
            // prints no row, though its footers still follow.
            const int n = cb.src ? cb.src->rowCount() : 1;
            // A data band starts with fresh totals. Page aggregates are left alone here, because
            // they run from page to page and not from band to band.
            for (auto &a : m_accums)
                if (a.band == cb.band && !a.pageScope)
                    a.reset();
            for (int r = 0; r < n; ++r) {
                m_line = r + 1;
                if (cb.src)
                    m_rows[cb.src] = r;
                printBand(int(i), true);
                // The row is added after it has been printed. If printing it caused a break, the
                // old page's footer was already written without it and newPage has reset the page
                // totals, so the row counts towards the page it stands on.
                for (auto &a : m_accums)
                    if (a.band == cb.band)
                        a.add(a.field >= 0 ? a.src->value(r, a.field) : QVariant());
            }
            // Footers directly behind their data band close it, each printed once after the last
            // row, when the band's aggregates are complete.
            for (size_t j = i + 1; j < m_bands.size() && m_bands[j].band->type == BandType::Footer; ++j)
                printBand(int(j), true);
        }
        // Footers not right after their data band still print after the data.
        for (size_t j = 0; j < m_bands.size(); ++j) {
            if (m_bands[j].band->type != BandType::Footer)
                continue;
            // Tells whether the loop above has dealt with this footer. It walks back over
            // neighbouring footers: for data band, footer, footer both are found to belong to the
            // data band. With a child band in between they do not, and the footer prints here. The
            // footers of an invisible data band are skipped in both places.
            const bool afterData = j > 0 &&
                                   (m_bands[j - 1].band->type == BandType::MasterData ||
                                    m_bands[j - 1].band->type == BandType::Footer) &&
                                   [&] {
                                       size_t k = j;
                                       while (k > 0 && m_bands[k - 1].band->type == BandType::Footer)
                                           --k;
                                       return k > 0 && m_bands[k - 1].band->type == BandType::MasterData;
                                   }();
            if (!afterData)
                printBand(int(j), true);
        }
        for (size_t j = 0; j < m_bands.size(); ++j)
            if (m_bands[j].band->type == BandType::ReportSummary)
                printBand(int(j), true);
        endPage();

        // Objects on the page itself print on every page of this definition.
        for (int p = firstPage; p < m_out.pageCount(); ++p) {
            const double x0 = MmToPx(pd.margins.left()), y0 = MmToPx(pd.margins.top());
            for (const auto &c : pageObjects) {
                PreparedItem it;
                it.kind = c.obj->kind;
                it.style = c.style;
                it.rect = c.obj->geometry.translated(x0, y0);
                if (c.obj->kind == ObjectKind::Text) {
                    // The page number still stands at the last page laid out, so it is set for
                    // each page in turn. Rows and totals stay as the bands left them, so fields
                    // show the last row reached and aggregates their final values on every page.
                    m_pageNumber = p + 1;
                    it.text = evalText(c, &it.value);
                    if (c.needsTotal)
                        m_totalFix.emplace_back(p, int(m_out.pages[size_t(p)].items.size()));
                }
                // Being appended after the band items, page objects are drawn on top of them.
                m_out.pages[size_t(p)].items.push_back(it);
            }
        }
    }

    // ---- cross table ----

    using Key = std::vector<QVariant>;
    // Sorts the row and column headings of a cross table field by field. Values that cannot be
    // compared with each other fall back to their text, so that they still get an order and do not
    // merge into one heading.
    struct KeyLess
    {
        bool operator()(const Key &a, const Key &b) const
        {
            for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
                const bool an = a[i].isNull(), bn = b[i].isNull();
                if (an != bn)
                    return bn; // NULLs last
                if (an)
                    continue;
                const auto c = QVariant::compare(a[i], b[i]);
                if (c == QPartialOrdering::Less)
                    return true;
                if (c == QPartialOrdering::Greater)
                    return false;
                if (c == QPartialOrdering::Unordered) {
                    const int s = a[i].toString().compare(b[i].toString());
                    if (s != 0)
                        return s < 0;
                }
            }
            return a.size() < b.size();
        }
    };

    // Prints a cross table in three steps: collect the distinct row and column keys, aggregate
    // each source row into its cell, then write the grid to the page. A grid too wide for the page
    // is cut into slices of columns, each starting on a new page and running through all rows.
    void printCrossTab(const ReportObject &o, int baseStyle)
    {
        const CrossTab &x = o.cross;
        const QString context = QStringLiteral("the cross table \"%1\"").arg(o.name);
        if (x.rowFields.isEmpty() || x.columnFields.isEmpty() || x.cellField.isEmpty())
            throw ReportError(
                QStringLiteral("%1 needs a row field, a column field and a cell field").arg(context));
        ReportDataSource *src =
            source(x.dataSet.isEmpty() ? m_rep.dataSourceNames().value(0) : x.dataSet, context);
        std::vector<int> rf, cf;
        for (const auto &f : x.rowFields)
            rf.push_back(fieldOf(src, x.dataSet, f, context));
        for (const auto &f : x.columnFields)
            cf.push_back(fieldOf(src, x.dataSet, f, context));
        const int vf = fieldOf(src, x.dataSet, x.cellField, context);

        std::map<Key, int, KeyLess> rowIdx, colIdx;
        const int n = src->rowCount();
        std::vector<std::pair<Key, Key>> keys;
        keys.resize(size_t(n));
        for (int r = 0; r < n; ++r) {
            Key rk, ck;
            for (int f : rf)
                rk.push_back(src->value(r, f));
            for (int f : cf)
                ck.push_back(src->value(r, f));
            // The maps first serve to find the distinct keys in sorted order; the index 0 is
            // provisional. Each row's keys are kept so that the second pass need not read them
            // again.
            rowIdx.emplace(rk, 0);
            colIdx.emplace(ck, 0);
            keys[size_t(r)] = {std::move(rk), std::move(ck)};
        }
        std::vector<Key> rows, cols;
        // Numbers the keys in map order, so columns seen as 2021, 2023, 2022 get the indexes 0, 2
        // and 1.
        for (auto &[k, i] : rowIdx) {
            i = int(rows.size());
            rows.push_back(k);
        }
        for (auto &[k, i] : colIdx) {
            i = int(cols.size());
            cols.push_back(k);
        }
        const int nr = int(rows.size()), nc = int(cols.size());
        Accum proto;
        proto.agg = x.aggregate;
        proto.src = src;
        proto.field = vf;
        // cells[r][c], with a total column nc and a total row nr
        std::vector<std::vector<Accum>> cells(size_t(nr + 1), std::vector<Accum>(size_t(nc + 1), proto));
        for (int r = 0; r < n; ++r) {
            const int ri = rowIdx[keys[size_t(r)].first], ci = colIdx[keys[size_t(r)].second];
            const QVariant v = src->value(r, vf);
            // Every value goes into its cell, the row total, the column total and the grand total.
            // Totals are built from the values and not from finished cells, which matters for
            // averages: with 2 and 4 in one cell and 9 in another, the total is 5 and not 6, the
            // mean of 3 and 9.
            cells[size_t(ri)][size_t(ci)].add(v);
            cells[size_t(ri)][size_t(nc)].add(v);
            cells[size_t(nr)][size_t(ci)].add(v);
            cells[size_t(nr)][size_t(nc)].add(v);
        }

        // Works on copies, since addStyle appends to the very vector the base style lives in.
        // Headings, cells and totals inherit the object's font and frame and differ in fill,
        // weight and alignment. Their kind becomes Text, as the grid is drawn from ordinary text
        // items.
        ReportObject head = m_out.styles[size_t(baseStyle)];
        head.kind = ObjectKind::Text;
        head.frame.sides = FrameAll;
        head.fill = QColor(0xE8, 0xE8, 0xE8);
        head.font.setBold(true);
        head.wordWrap = false;
        head.hAlign = HAlign::Left;
        ReportObject cell = head;
        cell.fill = Qt::transparent;
        cell.font.setBold(false);
        cell.hAlign = HAlign::Right;
        ReportObject total = cell;
        total.font.setBold(true);
        const int sHead = addStyle(head), sCell = addStyle(cell), sTotal = addStyle(total);

        // Columns: row levels, then the value columns (and the total column).
        const int levels = int(rf.size()), clevels = int(cf.size());
        // The total column has index nc and the total row index nr, just behind the real ones.
        // Leaving the totals out therefore only means stopping one earlier.
        const int valueCols = nc + (x.rowTotals ? 1 : 0);
        const int valueRows = nr + (x.columnTotals ? 1 : 0);
        const double left = o.geometry.left();
        const double width = m_pd->printableWidthPx() - left;
        const double headW = levels * x.rowHeaderWidth;
        // Columns that fit beside the row headings. With a width of 700, headings of 200 and cells
        // of 80 this is 500 / 80, rounded down to 6, so 15 columns take three slices. The minimum
        // of 1 keeps the slice loop moving when the headings fill the width.
        const int perSlice = std::max(1, int((width - headW) / x.cellWidth));
        const QString totalText = QStringLiteral("Total");
        auto label = [&](const QVariant &v) { return v.isNull() ? QString() : FormatValue(v, {}); };

        // Adds one grid box to the page that is last at the time of the call, so it follows page
        // breaks. It leaves the cursor alone; the loops move it after each full row.
        auto item = [&](int style, double cx, double cy, double w, const QString &text,
                        const QVariant &value) {
            PreparedItem it;
            it.kind = ObjectKind::Text;
            it.style = style;
            it.band = o.name;
            it.rect =
                QRectF(MmToPx(m_pd->margins.left()) + cx, MmToPx(m_pd->margins.top()) + cy, w, x.cellHeight);
            it.text = text;
            it.value = value;
            m_out.pages.back().items.push_back(std::move(it));
        };

        bool firstSlice = true;
        // Respects the object's top position, unless the headers already reach further down.
        if (m_y < o.geometry.top())
            m_y = o.geometry.top();
        // Runs at least once, so a table without any columns still gets its headings.
        for (int c0 = 0; c0 < std::max(1, valueCols); c0 += perSlice) {
            const int c1 = std::min(valueCols, c0 + perSlice);
            if (!firstSlice)
                breakPage();
            firstSlice = false;
            // Prints one line for each column field. The names of the row fields stand only in the
            // last of these lines, directly above their values, and the word for the total only in
            // the first.
            auto header = [&] {
                for (int l = 0; l < clevels; ++l) {
                    for (int k = 0; k < levels; ++k)
                        item(sHead, left + k * x.rowHeaderWidth, m_y, x.rowHeaderWidth,
                             l == clevels - 1 ? src->field(rf[size_t(k)]).displayLabel() : QString(), {});
                    for (int c = c0; c < c1; ++c) {
                        const bool isTotal = c == nc;
                        const QString t =
                            isTotal ? (l == 0 ? totalText : QString()) : label(cols[size_t(c)][size_t(l)]);
                        item(sHead, left + headW + (c - c0) * x.cellWidth, m_y, x.cellWidth, t,
                             isTotal ? QVariant() : cols[size_t(c)][size_t(l)]);
                    }
                    m_y += x.cellHeight;
                }
            };
            header();
            for (int r = 0; r < valueRows; ++r) {
                // Breaks before a row that does not fit and repeats the headings. The row is then
                // printed without a second test, so each of these breaks moves the table on by at
                // least one row.
                if (m_y + x.cellHeight > m_bottom + 1e-6) {
                    breakPage();
                    header();
                }
                const bool totalRow = r == nr;
                for (int k = 0; k < levels; ++k)
                    item(totalRow ? sHead : sHead, left + k * x.rowHeaderWidth, m_y, x.rowHeaderWidth,
                         totalRow ? (k == 0 ? totalText : QString()) : label(rows[size_t(r)][size_t(k)]),
                         totalRow ? QVariant() : rows[size_t(r)][size_t(k)]);
                for (int c = c0; c < c1; ++c) {
                    const Accum &a = cells[size_t(r)][size_t(c)];
                    // A cell without any value stays blank. Without this check a sum would print
                    // as 0 there.
                    const QVariant v = a.count ? a.result() : QVariant();
                    item(totalRow || c == nc ? sTotal : sCell, left + headW + (c - c0) * x.cellWidth, m_y,
                         x.cellWidth, FormatValue(v, o.format), v);
                }
                m_y += x.cellHeight;
            }
        }
    }

    const Report &m_rep;
    PreparedReport m_out;
    // Parallel to the styles of the result and indexed by the same number.
    std::vector<QFontMetricsF> m_metrics;
    std::set<ReportDataSource *> m_opened;
    // The row each source stands on during the data loop; a source that is not listed has no
    // current row.
    std::unordered_map<ReportDataSource *, int> m_rows;
    std::vector<Accum> m_accums;
    std::vector<CompiledBand> m_bands;
    // Pairs of page index and item index whose text contains the placeholder for the page count.
    std::vector<std::pair<int, int>> m_totalFix;
    const ReportPage *m_pd = nullptr;
    int m_pdIndex = 0;
    int m_title = -1, m_pageHeader = -1, m_columnHeader = -1, m_pageFooter = -1;
    bool m_firstPageOfDef = true;
    // The cursor, the end of the body and its start, all measured from the top of the printable
    // area of the current page.
    double m_y = 0, m_bottom = 0, m_bodyTop = 0;
    int m_line = 0;
    int m_pageNumber = 0;
    // Taken once when the engine is created, so all pages show the same date and time even if
    // preparing takes long.
    QDateTime m_now = QDateTime::currentDateTime();
};

} // namespace

// Returns the texts in the order the items were added, with page objects after the bands. A page
// index out of range throws std::out_of_range.
QStringList PreparedReport::texts(int page) const
{
    QStringList l;
    for (const auto &it : pages.at(size_t(page)).items)
        if (it.kind == ObjectKind::Text)
            l << it.text;
    return l;
}

// The pointers lead into the page's own item list, so they hold only while the prepared report
// exists and that list is not changed. Items of a cross table are found under the name of its
// object.
std::vector<const PreparedItem *> PreparedReport::itemsOf(int page, const QString &band) const
{
    std::vector<const PreparedItem *> out;
    for (const auto &it : pages.at(size_t(page)).items)
        if (it.band == band)
            out.push_back(&it);
    return out;
}

PreparedReport Prepare(const Report &report)
{
    if (report.pages.empty())
        throw ReportError(QStringLiteral("The report has no pages"));
    return Engine(report).run();
}

// Draws one prepared page in 96 dpi units enlarged by scale. Items are drawn in list order, so
// later ones cover earlier ones. The painter's state is saved and put back, and the report is not
// changed.
void DrawPage(QPainter &p, const PreparedReport &report, int page, double scale)
{
    const PreparedPage &pg = report.pages.at(size_t(page));
    p.save();
    p.scale(scale, scale);
    const double dpi = p.device() ? p.device()->logicalDpiY() : kScreenDpi;
    // Fonts are sized for 96 dpi; the painter's scale does the rest.
    const double fontScale = kScreenDpi / dpi;
    std::vector<QFont> fonts(report.styles.size());
    std::vector<bool> made(report.styles.size(), false);
    for (const auto &it : pg.items) {
        const ReportObject &s = report.styles.at(size_t(it.style));
        switch (it.kind) {
        case ObjectKind::Text: {
            if (s.fill.alpha() > 0)
                p.fillRect(it.rect, s.fill);
            if (!it.text.isEmpty()) {
                // Each font is made when a text first needs it and kept by style index for the
                // rest of the page.
                if (!made[size_t(it.style)]) {
                    QFont f = s.font;
                    f.setPointSizeF(std::max(0.5, s.font.pointSizeF() * fontScale));
                    fonts[size_t(it.style)] = f;
                    made[size_t(it.style)] = true;
                }
                p.setFont(fonts[size_t(it.style)]);
                p.setPen(s.fontColor);
                const QRectF tr = it.rect.adjusted(s.gapX, s.gapY, -s.gapX, -s.gapY);
                p.save();
                // Cuts off text that is larger than its object. Intersecting keeps a clip the
                // caller has set, and the save and restore around it free the frame from this
                // clip.
                p.setClipRect(it.rect, Qt::IntersectClip);
                p.drawText(tr, textFlags(s), it.text);
                p.restore();
            }
            if (s.frame.sides != FrameNone) {
                QPen pen(s.frame.color, s.frame.width, penStyle(s.frame.style));
                // Square caps extend past the line ends by half the pen width, so single sides
                // that meet in a corner leave no notch.
                pen.setCapStyle(Qt::SquareCap);
                p.setPen(pen);
                const QRectF &r = it.rect;
                if (s.frame.sides == FrameAll) {
                    // Without this a brush left in the painter would fill the rectangle over the
                    // text just drawn.
                    p.setBrush(Qt::NoBrush);
                    p.drawRect(r);
                } else {
                    if (s.frame.sides & FrameLeft)
                        p.drawLine(r.topLeft(), r.bottomLeft());
                    if (s.frame.sides & FrameTop)
                        p.drawLine(r.topLeft(), r.topRight());
                    if (s.frame.sides & FrameRight)
                        p.drawLine(r.topRight(), r.bottomRight());
                    if (s.frame.sides & FrameBottom)
                        p.drawLine(r.bottomLeft(), r.bottomRight());
                }
            }
            break;
        }
        case ObjectKind::Line:
            p.setPen(QPen(s.lineColor, s.lineWidth, penStyle(s.lineStyle)));
            // A line runs along the diagonal of its rectangle, so a height of 0 gives a horizontal
            // line and a width of 0 a vertical one.
            p.drawLine(it.rect.topLeft(), it.rect.bottomRight());
            break;
        case ObjectKind::Rect:
            p.setPen(s.frame.sides ? QPen(s.frame.color, s.frame.width, penStyle(s.frame.style))
                                   : QPen(Qt::NoPen));
            p.setBrush(s.fill.alpha() > 0 ? QBrush(s.fill) : QBrush(Qt::NoBrush));
            p.drawRect(it.rect);
            p.setBrush(Qt::NoBrush);
            break;
        case ObjectKind::Picture: {
            // The image read from the data for this row goes before the fixed picture of the
            // style.
            const QImage &img = it.image.isNull() ? s.picture : it.image;
            if (img.isNull())
                break;
            QRectF target = it.rect;
            // Fits the image into the box without distortion and centres it. An image of 200 by
            // 100 in a box of 100 by 100 becomes 100 by 50, with 25 free above and below.
            if (s.keepAspect) {
                QSizeF sz = img.size();
                sz.scale(it.rect.size(), Qt::KeepAspectRatio);
                target = QRectF(
                    QPointF(it.rect.center().x() - sz.width() / 2, it.rect.center().y() - sz.height() / 2),
                    sz);
            }
            p.drawImage(target, img);
            break;
        }
        // Nothing to draw: printCrossTab has already turned the table into text items.
        case ObjectKind::CrossTab: break;
        }
    }
    p.restore();
}

// Prints the pages first to last, counted from 0 and both included, and returns how many were
// printed. A negative or too large last means the final page, so 0 and -1 print the whole report.
// An empty range returns 0 without touching the device.
int PrintPages(QPagedPaintDevice *device, const PreparedReport &report, int first, int last)
{
    if (last < 0 || last >= report.pageCount())
        last = report.pageCount() - 1;
    first = std::max(0, first);
    if (first > last)
        return 0;
    // The layout must be set before the painter starts, because begin opens the first page with
    // it.
    device->setPageLayout(report.pages[size_t(first)].layout);
    QPainter p;
    if (!p.begin(device))
        throw ReportError(QStringLiteral("Cannot start printing"));
    int n = 0;
    for (int i = first; i <= last; ++i) {
        if (i > first) {
            // Pages may come from definitions with different paper or orientation. A new layout
            // takes effect with the next page, so it is set before newPage.
            device->setPageLayout(report.pages[size_t(i)].layout);
            device->newPage();
        }
        // Converts the 96 dpi layout units to device dots; a device with 300 dpi gets a scale of
        // 3.125.
        const double scale = device->logicalDpiX() / kScreenDpi;
        DrawPage(p, report, i, scale);
        ++n;
    }
    p.end();
    return n;
}

} // namespace vreport
