/*
 * Writes a prepared report to PDF, HTML, XLSX, RTF or image files. Export is the way in: it works
 * out the target names, refuses bad or existing ones before anything is written, and hands the
 * report to the writer for the format. PDF and images are drawn through PrintPages and DrawPage,
 * while the other writers turn the page items into markup or cells themselves. Items refer to
 * their look by an index into the report's styles, so those writers keep tables or a cache in the
 * same order. Failures surface as ReportError, and a target name receives its content only once
 * that file is finished.
 */
#include "platform/report/ReportExport.h"
#include "platform/report/XlsxApi.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QtEndian>
#include <cstdio>
#include <map>
#include <set>

namespace vreport {

namespace {

// There are 1440 twips to an inch, so this turns report pixels into the unit RTF measures in.
constexpr double kTwipsPerPx = 1440.0 / kScreenDpi;

// Has to be the last step on a QSaveFile: until commit succeeds the bytes sit in a temporary file,
// and leaving scope without it, as when an exception passes, discards them and keeps any earlier
// target file.
void commitOrThrow(QSaveFile &f)
{
    if (!f.commit())
        throw ReportError(QStringLiteral("Cannot write \"%1\": %2")
                              .arg(QDir::toNativeSeparators(f.fileName()), f.errorString()));
}

void openOrThrow(QSaveFile &f)
{
    if (!f.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("Cannot write \"%1\": %2")
                              .arg(QDir::toNativeSeparators(f.fileName()), f.errorString()));
}

// A short write counts as a failure too, so a full disk is reported here and not left for commit
// to find.
void writeAll(QSaveFile &f, const QByteArray &bytes)
{
    if (f.write(bytes) != bytes.size())
        throw ReportError(QStringLiteral("Cannot write \"%1\": %2")
                              .arg(QDir::toNativeSeparators(f.fileName()), f.errorString()));
}

// ---- PDF ----

void exportPdf(const PreparedReport &r, const QString &file, const ExportOptions &o)
{
    // The writer gets the QSaveFile as its device and not the file name, so a failure while
    // drawing leaves an existing PDF as it was.
    QSaveFile f(file);
    openOrThrow(f);
    {
        // The block matters: the writer must be destroyed, and with it the PDF finished, before
        // the file is committed below.
        QPdfWriter w(&f);
        w.setResolution(600);
        w.setCreator(QStringLiteral("Vorn Free"));
        if (!o.title.isEmpty())
            w.setTitle(o.title);
        PrintPages(&w, r);
    }
    commitOrThrow(f);
}

// ---- HTML ----

QString cssColor(const QColor &c)
{
    return c.alpha() == 0 ? QStringLiteral("transparent") : c.name(QColor::HexRgb);
}

// QString::number ignores the user's locale, so the decimal separator is a point as CSS demands;
// 12.34 becomes 12.3px.
QString px(double v)
{
    return QString::number(v, 'f', 1) + QStringLiteral("px");
}

// Builds one border declaration per side set in the bit mask, all sharing the same width, style
// and colour. No sides gives an empty string, and a style other than Solid or Dot comes out
// dashed.
QString borderCss(const Frame &fr)
{
    if (fr.sides == FrameNone)
        return {};
    const QString style = fr.style == LineStyle::Solid ? QStringLiteral("solid")
                          : fr.style == LineStyle::Dot ? QStringLiteral("dotted")
                                                       : QStringLiteral("dashed");
    const QString b = QStringLiteral("%1 %2 %3").arg(px(fr.width), style, cssColor(fr.color));
    QString s;
    if (fr.sides & FrameLeft)
        s += QStringLiteral("border-left:%1;").arg(b);
    if (fr.sides & FrameTop)
        s += QStringLiteral("border-top:%1;").arg(b);
    if (fr.sides & FrameRight)
        s += QStringLiteral("border-right:%1;").arg(b);
    if (fr.sides & FrameBottom)
        s += QStringLiteral("border-bottom:%1;").arg(b);
    return s;
}

// The declarations for one style, without selector or braces; exportHtml wraps them as class s0,
// s1 and so on, numbered by the style's index.
QString styleClass(const ReportObject &s)
{
    // The family name goes inside single quotes in a style element, so quotes and opening angle
    // brackets are removed: the first would end the name early, the second could start a closing
    // tag.
    QString css = QStringLiteral("font-family:'%1';font-size:%2pt;color:%3;")
                      .arg(QString(s.font.family()).remove(QLatin1Char('\'')).remove(QLatin1Char('<')))
                      .arg(s.font.pointSizeF())
                      .arg(cssColor(s.fontColor));
    if (s.font.bold())
        css += QStringLiteral("font-weight:bold;");
    if (s.font.italic())
        css += QStringLiteral("font-style:italic;");
    if (s.font.underline())
        css += QStringLiteral("text-decoration:underline;");
    if (s.fill.alpha() > 0)
        css += QStringLiteral("background:%1;").arg(cssColor(s.fill));
    // Indexed by the numeric value of HAlign, so the order here must follow that enum; exportRtf
    // has a second array with the same dependency.
    const char *align[] = {"left", "center", "right", "justify"};
    css += QStringLiteral("text-align:%1;").arg(QLatin1String(align[int(s.hAlign)]));
    css += QStringLiteral("padding:%1 %2;").arg(px(s.gapY), px(s.gapX));
    // Both settings keep spaces and line breaks from the text; pre-wrap also breaks lines that are
    // too long for the box.
    css += s.wordWrap ? QStringLiteral("white-space:pre-wrap;") : QStringLiteral("white-space:pre;");
    css += borderCss(s.frame);
    return css;
}

// Embeds the picture as base64 PNG, so the HTML remains a single file with nothing to ship beside
// it.
QByteArray imageDataUri(const QImage &img)
{
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return "data:image/png;base64," + png.toBase64();
}

// Builds the whole document in memory and opens the target only at the end. Each page is a
// positioned box, and its items are placed inside it by absolute coordinates in report pixels.
void exportHtml(const PreparedReport &r, const QString &file, const ExportOptions &o)
{
    QString h;
    h.reserve(1 << 16);
    h += QStringLiteral(
             "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n<style>\n")
             .arg(o.title.toHtmlEscaped());
    // With border-box, padding and borders count within an item's width and height, so the boxes
    // keep the size of the prepared rectangles.
    h += QStringLiteral("body{background:#808080;margin:0;padding:8px}\n"
                        ".page{position:relative;background:#fff;margin:0 auto 8px "
                        "auto;overflow:hidden;page-break-after:always}\n"
                        ".page div,.page img{position:absolute;box-sizing:border-box;overflow:hidden}\n");
    // One class per style keeps the item markup short; the number must match the style index that
    // the items carry.
    for (size_t i = 0; i < r.styles.size(); ++i)
        h += QStringLiteral(".s%1{%2}\n").arg(i).arg(styleClass(r.styles[i]));
    h += QStringLiteral("</style>\n</head>\n<body>\n");
    for (int p = 0; p < r.pageCount(); ++p) {
        const PreparedPage &pg = r.pages[size_t(p)];
        h += QStringLiteral("<div class=\"page\" style=\"width:%1;height:%2\">\n")
                 .arg(px(pg.sizePx.width()), px(pg.sizePx.height()));
        for (const auto &it : pg.items) {
            const ReportObject &s = r.styles[size_t(it.style)];
            // Ends with a semicolon because further declarations are appended directly after it
            // for rectangles and pictures.
            const QString pos =
                QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                    .arg(px(it.rect.left()), px(it.rect.top()), px(it.rect.width()), px(it.rect.height()));
            switch (it.kind) {
            case ObjectKind::Text:
                // The position and text are passed in one arg call, which replaces both at once;
                // in separate calls a %3 or similar inside report text could be taken for a
                // placeholder.
                h += QStringLiteral("<div class=\"s%1\" style=\"%2\">%3</div>\n")
                         .arg(it.style)
                         .arg(pos, it.text.toHtmlEscaped());
                break;
            case ObjectKind::Line: {
                const QString style = s.lineStyle == LineStyle::Solid ? QStringLiteral("solid")
                                      : s.lineStyle == LineStyle::Dot ? QStringLiteral("dotted")
                                                                      : QStringLiteral("dashed");
                // A line is an empty box with one visible border: zero width means vertical and
                // uses the left border, anything else is drawn along the top border.
                const bool vertical = it.rect.width() == 0;
                h += QStringLiteral(
                         "<div style=\"left:%1;top:%2;width:%3;height:%4;border-%5:%6 %7 %8\"></div>\n")
                         .arg(px(it.rect.left()), px(it.rect.top()), px(vertical ? 0 : it.rect.width()),
                              px(vertical ? it.rect.height() : 0),
                              vertical ? QStringLiteral("left") : QStringLiteral("top"), px(s.lineWidth),
                              style, cssColor(s.lineColor));
                break;
            }
            case ObjectKind::Rect:
                h += QStringLiteral("<div style=\"%1background:%2;%3\"></div>\n")
                         .arg(pos, cssColor(s.fill), borderCss(s.frame));
                break;
            case ObjectKind::Picture: {
                // An image on the item itself takes precedence over the picture of its style; if
                // both are null nothing is written.
                const QImage &img = it.image.isNull() ? s.picture : it.image;
                if (!img.isNull())
                    h += QStringLiteral("<img style=\"%1object-fit:contain\" src=\"%2\">\n")
                             .arg(pos, QString::fromLatin1(imageDataUri(img)));
                break;
            }
            // Items of this kind add no markup.
            case ObjectKind::CrossTab: break;
            }
        }
        h += QStringLiteral("</div>\n");
    }
    h += QStringLiteral("</body>\n</html>\n");
    QSaveFile f(file);
    openOrThrow(f);
    writeAll(f, h.toUtf8());
    commitOrThrow(f);
}

// ---- RTF ----

QByteArray rtfText(const QString &s)
{
    QByteArray out;
    out.reserve(s.size() + 8);
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        const ushort u = c.unicode();
        // Backslash and braces are RTF syntax and need a backslash in front to appear as text.
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            // The space after the control word ends it and is swallowed by the reader, so it does
            // not show up in the text.
            out += "\\line ";
        } else if (u == '\r') {
            // Dropping the carriage return makes a CR LF pair yield a single line break.
            continue;
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?'; // UTF-16 units, surrogates as two
        }
    }
    return out;
}

QByteArray twips(double v)
{
    return QByteArray::number(qRound(v * kTwipsPerPx));
}

// Runs over the styles first to collect the font and colour tables, since RTF wants both in the
// header, then writes the pages using the indexes gathered. Each page becomes a section and each
// item a positioned paragraph.
void exportRtf(const PreparedReport &r, const QString &file, const ExportOptions &)
{
    QStringList fonts;
    std::vector<QColor> colors{Qt::black};
    // Returns the colour's place in the table, adding it if new. Places count from 1 because the
    // table opens with an empty entry, the automatic colour, at 0: black is 1 and the first other
    // colour 2. Alpha is ignored in the comparison.
    auto colorIndex = [&](const QColor &c) {
        for (size_t i = 0; i < colors.size(); ++i)
            if (colors[i].rgb() == c.rgb())
                return int(i) + 1;
        colors.push_back(c);
        return int(colors.size());
    };
    // Parallel to the report's styles. Fonts count from 0 as in the font table; colours count from
    // 1, which leaves 0 in styleFill free to mean no fill.
    std::vector<int> styleFont(r.styles.size()), styleColor(r.styles.size()), styleFill(r.styles.size()),
        styleFrame(r.styles.size());
    for (size_t i = 0; i < r.styles.size(); ++i) {
        const ReportObject &s = r.styles[i];
        int fi = int(fonts.indexOf(s.font.family()));
        if (fi < 0) {
            fi = int(fonts.size());
            fonts << s.font.family();
        }
        styleFont[i] = fi;
        styleColor[i] = colorIndex(s.fontColor);
        styleFill[i] = s.fill.alpha() > 0 ? colorIndex(s.fill) : 0;
        // Lines have a colour of their own; the other kinds are bordered in their frame colour.
        styleFrame[i] = colorIndex(s.kind == ObjectKind::Line ? s.lineColor : s.frame.color);
    }
    QByteArray o = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (int i = 0; i < fonts.size(); ++i)
        o += "{\\f" + QByteArray::number(i) + "\\fnil " + rtfText(fonts[i]) + ";}";
    // The semicolon right after the keyword is the empty entry 0 that colorIndex allows for.
    o += "}\n{\\colortbl;";
    for (const auto &c : colors)
        o += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
             QByteArray::number(c.blue()) + ';';
    o += "}\n";
    for (int p = 0; p < r.pageCount(); ++p) {
        const PreparedPage &pg = r.pages[size_t(p)];
        // The section break separates pages, so the first page must not have one or the document
        // would start with an empty page.
        o += p == 0 ? "\\sectd" : "\\sect\\sectd";
        // Margins are zero because the items are placed from the page edge and not from a text
        // area.
        o += "\\pgwsxn" + twips(pg.sizePx.width()) + "\\pghsxn" + twips(pg.sizePx.height()) +
             "\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0";
        if (pg.layout.orientation() == QPageLayout::Landscape)
            o += "\\lndscpsxn";
        o += '\n';
        bool any = false;
        for (const auto &it : pg.items) {
            const ReportObject &s = r.styles[size_t(it.style)];
            const size_t si = size_t(it.style);
            // The anchors make the position relative to the page, and the minus sign before the
            // height asks for exactly that height instead of at least that much. Lines have a zero
            // side, so each side is raised to at least one pixel to give the frame a real size.
            // The surrounding group keeps formatting from reaching the next item.
            o += "{\\pard\\pvpg\\phpg\\posx" + twips(it.rect.left()) + "\\posy" + twips(it.rect.top()) +
                 "\\absw" + twips(std::max(1.0, it.rect.width())) + "\\absh-" +
                 twips(std::max(1.0, it.rect.height()));
            if (it.kind == ObjectKind::Text) {
                const char *q[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
                o += q[int(s.hAlign)];
                const Frame &fr = s.frame;
                // Even a hairline frame gets one twip, as rounding could otherwise bring the width
                // down to 0.
                const QByteArray brd = "\\brdrs\\brdrw" +
                                       QByteArray::number(std::max(1, qRound(fr.width * kTwipsPerPx))) +
                                       "\\brdrcf" + QByteArray::number(styleFrame[si]);
                if (fr.sides & FrameTop)
                    o += "\\brdrt" + brd;
                if (fr.sides & FrameLeft)
                    o += "\\brdrl" + brd;
                if (fr.sides & FrameBottom)
                    o += "\\brdrb" + brd;
                if (fr.sides & FrameRight)
                    o += "\\brdrr" + brd;
                if (styleFill[si])
                    o += "\\cbpat" + QByteArray::number(styleFill[si]);
                // RTF gives font sizes in half points: 10.5 pt is written as 21.
                o += "\\f" + QByteArray::number(styleFont[si]) + "\\fs" +
                     QByteArray::number(qRound(s.font.pointSizeF() * 2)) + "\\cf" +
                     QByteArray::number(styleColor[si]);
                if (s.font.bold())
                    o += "\\b";
                if (s.font.italic())
                    o += "\\i";
                // The space ends the last control word; without it, text starting with a letter or
                // digit would be read as part of that word.
                o += ' ' + rtfText(it.text);
            } else if (it.kind == ObjectKind::Line || it.kind == ObjectKind::Rect) {
                const QByteArray brd = "\\brdrs\\brdrw" +
                                       QByteArray::number(std::max(1, qRound(s.lineWidth * kTwipsPerPx))) +
                                       "\\brdrcf" + QByteArray::number(styleFrame[si]);
                o += it.kind == ObjectKind::Rect ? "\\box" + brd
                                                 : (it.rect.width() == 0 ? "\\brdrl" + brd : "\\brdrt" + brd);
                // The paragraph is empty but still has a line height, so the font is set to one
                // point to keep it from stretching a thin frame.
                o += "\\fs2 ";
            } else {
                // Other kinds leave just an empty positioned paragraph here.
                o += ' ';
            }
            o += "\\par}\n";
            any = true;
        }
        // A section needs a paragraph to exist, so a page without items gets an empty one and
        // still shows as a page.
        if (!any)
            o += "\\pard\\par\n";
    }
    o += "}\n";
    QSaveFile f(file);
    openOrThrow(f);
    writeAll(f, o);
    commitOrThrow(f);
}

// ---- XLSX ----

// libxlsxwriter writes the file itself: it writes beside the target and the finished file is
// renamed over it, so that a failure never leaves half a workbook under the target's name.
void exportXlsx(const PreparedReport &r, const QString &file, const ExportOptions &o)
{
    QString libError;
    // The library is loaded at run time; if that fails, its message goes into the error and
    // nothing has been created yet.
    const XlsxApi *x = LoadXlsxApi(&libError);
    if (!x)
        throw ReportError(QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(file), libError));
    const QFileInfo fi(file);
    // The temporary file lies in the target's own folder so that the final rename stays within one
    // file system.
    QTemporaryFile tmp(fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".XXXXXX"));
    if (!tmp.open())
        throw ReportError(
            QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(file), tmp.errorString()));
    const QString tmpName = tmp.fileName();
    // Opening was needed just to create a unique file; it is closed again so that the library can
    // open it by path.
    tmp.close();
    const QByteArray path = QFile::encodeName(tmpName);
    lxw_workbook *wb = x->workbook_new(path.constData());
    if (!wb)
        throw ReportError(QStringLiteral("Cannot write \"%1\"").arg(QDir::toNativeSeparators(file)));
    lxw_worksheet *ws = x->workbook_add_worksheet(wb, nullptr);
    if (!o.title.isEmpty()) {
        const QByteArray t = o.title.toUtf8();
        lxw_doc_properties props{};
        props.title = const_cast<char *>(t.constData());
        x->workbook_set_properties(wb, &props);
    }
    // Columns: the left edges of text items, over the whole report, so that pages line up.
    std::set<int> lefts;
    // Edges are rounded to whole pixels, so tiny differences do not split a column: 9.8 and 10.4
    // both count as 10.
    for (const auto &pg : r.pages)
        for (const auto &it : pg.items)
            if (it.kind == ObjectKind::Text)
                lefts.insert(qRound(it.rect.left()));
    // The set is sorted, so columns run left to right: edges 10, 120 and 300 become columns 0, 1
    // and 2.
    std::map<int, int> colOf;
    for (int l : lefts)
        colOf.emplace(l, int(colOf.size()));
    // The widest text item starting in a column decides its width.
    std::map<int, double> colWidth;
    for (const auto &pg : r.pages)
        for (const auto &it : pg.items)
            if (it.kind == ObjectKind::Text) {
                double &w = colWidth[colOf[qRound(it.rect.left())]];
                w = std::max(w, it.rect.width());
            }
    // Widths belong to a sheet, so this has to run again for each sheet added. The library takes
    // widths in characters, reckoned here at 7 pixels each: 140 px gives 20, and 21 px would give
    // 3 but is raised to 4.
    auto setWidths = [&](lxw_worksheet *sheet) {
        for (const auto &[c, w] : colWidth)
            x->worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::max(4.0, w / 7.0), nullptr);
    };
    setWidths(ws);
    std::vector<lxw_format *> formats(r.styles.size(), nullptr);
    // Creates a style's cell format on first use and returns the same one afterwards. The
    // reference into formats is what stores it, and styles that no text item uses add nothing to
    // the workbook.
    auto formatFor = [&](int style) {
        lxw_format *&fmt = formats[size_t(style)];
        if (!fmt) {
            const ReportObject &s = r.styles[size_t(style)];
            fmt = x->workbook_add_format(wb);
            if (s.font.bold())
                x->format_set_bold(fmt);
            if (s.font.italic())
                x->format_set_italic(fmt);
            // Left and justified text keep the default alignment of the cell.
            if (s.hAlign == HAlign::Right)
                x->format_set_align(fmt, LXW_ALIGN_RIGHT);
            else if (s.hAlign == HAlign::Center)
                x->format_set_align(fmt, LXW_ALIGN_CENTER);
            if (s.fill.alpha() > 0)
                x->format_set_bg_color(fmt, s.fill.rgb() & 0xFFFFFF);
            if (s.fontColor != Qt::black)
                x->format_set_font_color(fmt, s.fontColor.rgb() & 0xFFFFFF);
            if (s.frame.sides & FrameLeft)
                x->format_set_left(fmt, LXW_BORDER_THIN);
            if (s.frame.sides & FrameRight)
                x->format_set_right(fmt, LXW_BORDER_THIN);
            if (s.frame.sides & FrameTop)
                x->format_set_top(fmt, LXW_BORDER_THIN);
            if (s.frame.sides & FrameBottom)
                x->format_set_bottom(fmt, LXW_BORDER_THIN);
            if (s.wordWrap)
                x->format_set_text_wrap(fmt);
        }
        return fmt;
    };
    // Runs on across pages, so they follow each other on the sheet without a gap, and goes back to
    // 0 only when a new sheet begins.
    lxw_row_t row = 0;
    lxw_error err = LXW_NO_ERROR;
    for (const auto &pg : r.pages) {
        // Items of a page whose rounded top edges agree share a row. The map is ordered, so rows
        // come out from top to bottom whatever the order of the items.
        std::map<int, std::vector<const PreparedItem *>> byTop;
        for (const auto &it : pg.items)
            if (it.kind == ObjectKind::Text)
                byTop[qRound(it.rect.top())].push_back(&it);
        for (const auto &[top, items] : byTop) {
            for (const PreparedItem *it : items) {
                const int c = colOf[qRound(it->rect.left())];
                lxw_format *fmt = formatFor(it->style);
                const int t = it->value.typeId();
                // Values of these types are stored as numbers, so the spreadsheet can calculate
                // with them; for all others the prepared display text is written.
                const bool number = t == QMetaType::Double || t == QMetaType::Int ||
                                    t == QMetaType::LongLong || t == QMetaType::UInt ||
                                    t == QMetaType::ULongLong || t == QMetaType::Float;
                if (number)
                    err = x->worksheet_write_number(ws, row, lxw_col_t(c), it->value.toDouble(), fmt);
                else {
                    // A cell holds at most 32,767 characters.
                    const QByteArray text =
                        (it->text.size() > 32767 ? it->text.left(32767) : it->text).toUtf8();
                    err = x->worksheet_write_string(ws, row, lxw_col_t(c), text.constData(), fmt);
                }
                if (err != LXW_NO_ERROR)
                    break;
            }
            if (err != LXW_NO_ERROR)
                break;
            if (++row >= LXW_ROW_MAX) { // a full sheet: the rest goes on the next one
                ws = x->workbook_add_worksheet(wb, nullptr);
                setWidths(ws);
                row = 0;
            }
        }
        if (err != LXW_NO_ERROR)
            break;
    }
    // Closing both writes the file and frees the workbook, so it must happen even after a cell has
    // failed. If both steps fail, the message reports the cell error, which came first.
    const lxw_error closeErr = x->workbook_close(wb);
    if (err != LXW_NO_ERROR || closeErr != LXW_NO_ERROR) {
        QFile::remove(tmpName);
        throw ReportError(QStringLiteral("Cannot write \"%1\": %2")
                              .arg(QDir::toNativeSeparators(file),
                                   QString::fromUtf8(x->lxw_strerror(err != LXW_NO_ERROR ? err : closeErr))));
    }
    // A QTemporaryFile is created accessible to its owner alone, and the rename would carry that
    // over to the finished workbook.
    QFile::setPermissions(tmpName, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                       QFileDevice::ReadOther);
    if (std::rename(path.constData(), QFile::encodeName(file).constData()) != 0) {
        QFile::remove(tmpName);
        throw ReportError(QStringLiteral("Cannot write \"%1\"").arg(QDir::toNativeSeparators(file)));
    }
}

// ---- images ----

// A baseline TIFF: uncompressed 8-bit RGB in one strip (Qt ships no TIFF writer of its own).
QByteArray tiffBytes(const QImage &src, int dpi)
{
    // Gives three bytes per pixel in the order red, green, blue, whatever the source format.
    const QImage img = src.convertToFormat(QImage::Format_RGB888);
    const quint32 w = quint32(img.width()), h = quint32(img.height());
    const quint32 dataSize = w * h * 3;
    QByteArray out;
    // Both helpers put the low byte first, matching the II mark in the header, and do so on any
    // machine.
    auto u16 = [&](quint16 v) { out.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    out.append("II", 2);
    u16(42);
    const quint32 dataOffset = 8;
    // placeholder
    const quint32 pad = dataSize & 1;                        // values and the directory start on even offsets
    const quint32 extraOffset = dataOffset + dataSize + pad; // bits per sample, resolutions
    // The extra block holds three 16-bit values (6 bytes) and two fractions of 8 bytes each (16
    // bytes). For a 5 by 3 image: 45 data bytes and 1 pad byte put the extra block at 54 and the
    // directory at 76.
    const quint32 ifdOffset = extraOffset + 6 + 16;
    u32(ifdOffset);
    // Copied row by row because QImage pads its rows to a multiple of four bytes: a row 5 pixels
    // wide holds 15 bytes of data in 16, and the padding must not get into the strip.
    for (quint32 y = 0; y < h; ++y)
        out.append(reinterpret_cast<const char *>(img.constScanLine(int(y))), int(w * 3));
    if (pad)
        out.append('\0');
    // From here to the directory the order and sizes of the writes must agree with extraOffset and
    // ifdOffset, which were fixed above and already stand in the header.
    u16(8);
    u16(8);
    u16(8);
    // A resolution is a fraction, here dpi over 1, written once for each direction.
    u32(quint32(dpi));
    u32(1);
    u32(quint32(dpi));
    u32(1);
    struct Entry
    {
        quint16 tag, type;
        quint32 count, value;
    };
    // TIFF wants the entries in ascending tag order. A value that does not fit in four bytes is
    // replaced by its offset, as with the three bit depths and the two resolutions.
    const Entry entries[] = {{256, 4, 1, w},
                             {257, 4, 1, h},
                             {258, 3, 3, extraOffset},
                             {259, 3, 1, 1},
                             {262, 3, 1, 2},
                             {273, 4, 1, dataOffset},
                             {277, 3, 1, 3},
                             {278, 4, 1, h},
                             {279, 4, 1, dataSize},
                             {282, 5, 1, extraOffset + 6},
                             {283, 5, 1, extraOffset + 14},
                             {284, 3, 1, 1},
                             {296, 3, 1, 2}};
    u16(quint16(std::size(entries)));
    for (const auto &e : entries) {
        u16(e.tag);
        u16(e.type);
        u32(e.count);
        // A single 16-bit value fills the first half of the four-byte field, so two zero bytes
        // follow to keep the entry at its fixed length.
        if (e.type == 3 && e.count == 1) {
            u16(quint16(e.value));
            u16(0);
        } else {
            u32(e.value);
        }
    }
    // A zero offset to the next directory marks this one as the last.
    u32(0);
    return out;
}

// Writes one file per page, so targets must hold a name for each page, as ExportTargets provides.
// Files are committed one by one: if page 3 fails, pages 1 and 2 are already in place.
void exportImages(const PreparedReport &r, ExportFormat format, const QStringList &targets,
                  const ExportOptions &o)
{
    // Values outside 24 to 1200 are pulled to the nearest limit, which bounds the size of the
    // bitmap.
    const int dpi = std::clamp(o.imageDpi, 24, 1200);
    const double scale = dpi / kScreenDpi;
    for (int p = 0; p < r.pageCount(); ++p) {
        const QSizeF sz = r.pages[size_t(p)].sizePx * scale;
        QImage img(qMax(1, qRound(sz.width())), qMax(1, qRound(sz.height())), QImage::Format_RGB32);
        // Image files keep resolution per metre, and an inch is 0.0254 m: 300 dpi becomes 11811.
        img.setDotsPerMeterX(qRound(dpi / 0.0254));
        img.setDotsPerMeterY(qRound(dpi / 0.0254));
        // A new QImage holds undefined pixels, so the paper colour must be laid down before
        // drawing.
        img.fill(Qt::white);
        {
            // The painter has to be finished before the image is encoded, hence the block.
            QPainter painter(&img);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            DrawPage(painter, r, p, scale);
        }
        QSaveFile f(targets[p]);
        openOrThrow(f);
        if (format == ExportFormat::Tiff) {
            writeAll(f, tiffBytes(img, dpi));
        } else {
            QImageWriter w(&f, format == ExportFormat::Png ? "png" : format == ExportFormat::Bmp ? "bmp" : "jpeg");
            if (format == ExportFormat::Jpeg)
                w.setQuality(o.jpegQuality);
            if (!w.write(img))
                throw ReportError(QStringLiteral("Cannot write \"%1\": %2")
                                      .arg(QDir::toNativeSeparators(targets[p]), w.errorString()));
        }
        commitOrThrow(f);
    }
}

} // namespace

// A new format has to be added here and in the switches of ExportSuffix, ExportFilter and Export,
// and in the image test of ExportTargets if it yields one file per page.
QList<ExportFormat> ExportFormats()
{
    return {ExportFormat::Pdf, ExportFormat::Html, ExportFormat::Xlsx, ExportFormat::Rtf,
            ExportFormat::Png, ExportFormat::Bmp, ExportFormat::Jpeg, ExportFormat::Tiff};
}

QStringList UnavailableExportFormats()
{
    // The report library's XML spreadsheet format has no writer here; XLSX stands in for it.
    return {QStringLiteral("XML")};
}

QString ExportSuffix(ExportFormat f)
{
    switch (f) {
    case ExportFormat::Pdf: return QStringLiteral("pdf");
    case ExportFormat::Html: return QStringLiteral("html");
    case ExportFormat::Xlsx: return QStringLiteral("xlsx");
    case ExportFormat::Rtf: return QStringLiteral("rtf");
    case ExportFormat::Png: return QStringLiteral("png");
    case ExportFormat::Bmp: return QStringLiteral("bmp");
    case ExportFormat::Jpeg: return QStringLiteral("jpg");
    case ExportFormat::Tiff: return QStringLiteral("tif");
    }
    return {};
}

// The text follows Qt's file dialog filter syntax, with the patterns in parentheses. The patterns
// may accept more endings than ExportSuffix produces, such as jpeg beside jpg.
QString ExportFilter(ExportFormat f)
{
    switch (f) {
    case ExportFormat::Pdf: return QStringLiteral("PDF file (*.pdf)");
    case ExportFormat::Html: return QStringLiteral("HTML file (*.html *.htm)");
    case ExportFormat::Xlsx: return QStringLiteral("Excel workbook (*.xlsx)");
    case ExportFormat::Rtf: return QStringLiteral("Rich Text file (*.rtf)");
    case ExportFormat::Png: return QStringLiteral("PNG image (*.png)");
    case ExportFormat::Bmp: return QStringLiteral("BMP image (*.bmp)");
    case ExportFormat::Jpeg: return QStringLiteral("JPEG image (*.jpg *.jpeg)");
    case ExportFormat::Tiff: return QStringLiteral("TIFF image (*.tif *.tiff)");
    }
    return {};
}

// Names the files an export will create. Documents and single-page images keep the given name
// unchanged, even without a suffix; images of several pages are numbered from 1, so out.png with 3
// pages gives out_1.png to out_3.png.
QStringList ExportTargets(ExportFormat format, const QString &fileName, int pageCount)
{
    const bool image =
        format == ExportFormat::Png || format == ExportFormat::Bmp || format == ExportFormat::Jpeg || format == ExportFormat::Tiff;
    if (!image || pageCount <= 1)
        return {fileName};
    const QFileInfo fi(fileName);
    // Only the part after the last dot counts as suffix: a.b.png splits into a.b and png. A name
    // without one gets the usual suffix of the format.
    const QString suffix = fi.suffix().isEmpty() ? ExportSuffix(format) : fi.suffix();
    const QString base =
        fi.suffix().isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
    QStringList out;
    for (int p = 1; p <= pageCount; ++p)
        out << QStringLiteral("%1_%2.%3").arg(base).arg(p).arg(suffix);
    return out;
}

// Returns the names of the files written, or throws ReportError.
QStringList Export(const PreparedReport &report, ExportFormat format, const QString &fileName,
                   const ExportOptions &options)
{
    if (fileName.isEmpty())
        throw ReportError(QStringLiteral("No file name given for the export"));
    const QStringList targets = ExportTargets(format, fileName, report.pageCount());
    // All targets are checked before the first is written, so a clash on a later page does not
    // leave a partly exported set. A folder is refused even when overwriting is allowed.
    for (const auto &t : targets) {
        const QFileInfo fi(t);
        if (fi.isDir())
            throw ReportError(QStringLiteral("\"%1\" is a folder").arg(QDir::toNativeSeparators(t)));
        if (fi.exists() && !options.overwrite)
            throw ReportError(
                QStringLiteral("The file \"%1\" exists already").arg(QDir::toNativeSeparators(t)));
    }
    switch (format) {
    case ExportFormat::Pdf: exportPdf(report, fileName, options); break;
    case ExportFormat::Html: exportHtml(report, fileName, options); break;
    case ExportFormat::Xlsx: exportXlsx(report, fileName, options); break;
    case ExportFormat::Rtf: exportRtf(report, fileName, options); break;
    case ExportFormat::Png:
    case ExportFormat::Bmp:
    case ExportFormat::Jpeg:
    case ExportFormat::Tiff: exportImages(report, format, targets, options); break;
    }
    return targets;
}

} // namespace vreport
