#include "platform/syntax/SyntaxManager.h"

#include "platform/syntax/PlSqlLexer.h"

#include <Qsci/qscilexerbash.h>
#include <Qsci/qscilexerbatch.h>
#include <Qsci/qscilexercmake.h>
#include <Qsci/qscilexercoffeescript.h>
#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexercsharp.h>
#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerd.h>
#include <Qsci/qscilexerdiff.h>
#include <Qsci/qscilexerfortran.h>
#include <Qsci/qscilexerfortran77.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexeridl.h>
#include <Qsci/qscilexerjava.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerjson.h>
#include <Qsci/qscilexerlua.h>
#include <Qsci/qscilexermakefile.h>
#include <Qsci/qscilexermarkdown.h>
#include <Qsci/qscilexermatlab.h>
#include <Qsci/qscilexeroctave.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexerperl.h>
#include <Qsci/qscilexerpo.h>
#include <Qsci/qscilexerpostscript.h>
#include <Qsci/qscilexerpov.h>
#include <Qsci/qscilexerproperties.h>
#include <Qsci/qscilexerpython.h>
#include <Qsci/qscilexerruby.h>
#include <Qsci/qscilexerspice.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qscilexertcl.h>
#include <Qsci/qscilexertex.h>
#include <Qsci/qscilexerverilog.h>
#include <Qsci/qscilexervhdl.h>
#include <Qsci/qscilexerxml.h>
#include <Qsci/qscilexeryaml.h>

#include <QFileInfo>
#include <stdexcept>

namespace {

template <class L>
std::function<QsciLexer *(QObject *)> make()
{
    return [](QObject *parent) -> QsciLexer * { return new L(parent); };
}

QStringList exts(const char *list)
{
    return QString::fromLatin1(list).split(u' ', Qt::SkipEmptyParts);
}

} // namespace

TSyntaxManager::TSyntaxManager()
{
    // PL/SQL first: later highlighters list "css" and "rpg" as well.
    m_list = {
        {QStringLiteral("PL/SQL"),
         exts("sql.lnk sql con fnc prc grt ind pkb pks sqs tab trg vw syn avt rle usr tbs css cls "
              "cli db dbl dir aqn aqp prf aqs aqt rpg rob rgr rbs snp snl typ tyb"),
         make<TPlSqlLexer>()},
        {QStringLiteral("Def text"), exts("txt log"), {}},
        {QStringLiteral("XML documents"), exts("xml xsl xslt mmpa mmpr sti bdsproj xsd"),
         make<QsciLexerXML>()},
        {QStringLiteral("Java Builder"), exts("java"), make<QsciLexerJava>()},
        {QStringLiteral("C++"), exts("c cpp cxx cc h hpp hxx"), make<QsciLexerCPP>()},
        {QStringLiteral("C#"), exts("cs"), make<QsciLexerCSharp>()},
        {QStringLiteral("Style sheets"), exts("css"), make<QsciLexerCSS>()},
        {QStringLiteral("HTML"), exts("htm html shtml xhtml"), make<QsciLexerHTML>()},
        {QStringLiteral("JavaScript"), exts("js mjs"), make<QsciLexerJavaScript>()},
        {QStringLiteral("JSON"), exts("json"), make<QsciLexerJSON>()},
        {QStringLiteral("Python"), exts("py pyw"), make<QsciLexerPython>()},
        {QStringLiteral("Perl"), exts("pl pm"), make<QsciLexerPerl>()},
        {QStringLiteral("Ruby"), exts("rb"), make<QsciLexerRuby>()},
        {QStringLiteral("Lua"), exts("lua"), make<QsciLexerLua>()},
        {QStringLiteral("Tcl"), exts("tcl"), make<QsciLexerTCL>()},
        {QStringLiteral("Shell script"), exts("sh bash ksh"), make<QsciLexerBash>()},
        {QStringLiteral("Batch files"), exts("bat cmd"), make<QsciLexerBatch>()},
        {QStringLiteral("Makefile"), exts("mak mk"), make<QsciLexerMakefile>()},
        {QStringLiteral("CMake"), exts("cmake"), make<QsciLexerCMake>()},
        {QStringLiteral("Pascal"), exts("pas dpr dpk inc"), make<QsciLexerPascal>()},
        {QStringLiteral("D"), exts("d"), make<QsciLexerD>()},
        {QStringLiteral("Fortran"), exts("f90 f95 f03"), make<QsciLexerFortran>()},
        {QStringLiteral("Fortran 77"), exts("f for f77"), make<QsciLexerFortran77>()},
        {QStringLiteral("IDL"), exts("idl"), make<QsciLexerIDL>()},
        {QStringLiteral("Properties"), exts("properties ini cfg conf"), make<QsciLexerProperties>()},
        {QStringLiteral("Diff"), exts("diff patch"), make<QsciLexerDiff>()},
        {QStringLiteral("Markdown"), exts("md markdown"), make<QsciLexerMarkdown>()},
        {QStringLiteral("Matlab"), exts("m"), make<QsciLexerMatlab>()},
        {QStringLiteral("Octave"), exts("oct"), make<QsciLexerOctave>()},
        {QStringLiteral("PostScript"), exts("ps eps"), make<QsciLexerPostScript>()},
        {QStringLiteral("POV-Ray"), exts("pov"), make<QsciLexerPOV>()},
        {QStringLiteral("Gettext"), exts("po pot"), make<QsciLexerPO>()},
        {QStringLiteral("Spice"), exts("cir"), make<QsciLexerSpice>()},
        {QStringLiteral("TeX"), exts("tex sty"), make<QsciLexerTeX>()},
        {QStringLiteral("Verilog"), exts("v vh"), make<QsciLexerVerilog>()},
        {QStringLiteral("VHDL"), exts("vhd vhdl"), make<QsciLexerVHDL>()},
        {QStringLiteral("YAML"), exts("yaml yml"), make<QsciLexerYAML>()},
        {QStringLiteral("CoffeeScript"), exts("coffee"), make<QsciLexerCoffeeScript>()},
        {QStringLiteral("Report language"), exts("rpg"), make<QsciLexerSQL>()},
    };
    m_overrides.resize(m_list.size());
}

int TSyntaxManager::indexOf(const QString &name) const
{
    for (std::size_t i = 0; i < m_list.size(); ++i)
        if (m_list[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int TSyntaxManager::indexForFileName(const QString &fileName) const
{
    const QString name = QFileInfo(fileName).fileName().toLower();
    for (std::size_t i = 0; i < m_list.size(); ++i) {
        for (const QString &e : m_list[i].extensions) {
            // "sql.lnk" is a double extension; a plain one is what follows the last dot.
            if (name.endsWith(u'.' + e))
                return int(i);
        }
    }
    return -1;
}

QsciLexer *TSyntaxManager::createLexer(int index, QObject *parent) const
{
    if (index < 0 || index >= int(m_list.size()) || !m_list[std::size_t(index)].create)
        return nullptr;
    QsciLexer *lexer = m_list[std::size_t(index)].create(parent);
    applyOverrides(index, lexer);
    return lexer;
}

void TSyntaxManager::applyOverrides(int index, QsciLexer *lexer) const
{
    if (!lexer || index < 0 || index >= int(m_overrides.size()))
        return;
    const auto &styles = m_overrides[std::size_t(index)];
    for (auto it = styles.begin(); it != styles.end(); ++it) {
        const TStyleOverride &o = it.value();
        if (o.color.isValid())
            lexer->setColor(o.color, it.key());
        if (o.paper.isValid())
            lexer->setPaper(o.paper, it.key());
        if (o.bold >= 0 || o.italic >= 0) {
            QFont f = lexer->font(it.key());
            if (o.bold >= 0)
                f.setBold(o.bold == 1);
            if (o.italic >= 0)
                f.setItalic(o.italic == 1);
            lexer->setFont(f, it.key());
        }
    }
}

void TSyntaxManager::setExtensions(int index, const QStringList &extensions)
{
    if (index >= 0 && index < int(m_list.size()))
        m_list[std::size_t(index)].extensions = extensions;
}

QMap<int, TStyleOverride> TSyntaxManager::overrides(int index) const
{
    if (index < 0 || index >= int(m_overrides.size()))
        return {};
    return m_overrides[std::size_t(index)];
}

void TSyntaxManager::setOverrides(int index, const QMap<int, TStyleOverride> &styles)
{
    if (index >= 0 && index < int(m_overrides.size()))
        m_overrides[std::size_t(index)] = styles;
}

// Format: "[name]", "Extensions=a b c", "Style<n>=<color>,<paper>,<bold>,<italic>".
QByteArray TSyntaxManager::save() const
{
    QByteArray out("# Vorn highlighter library 1\n");
    for (std::size_t i = 0; i < m_list.size(); ++i) {
        out += '[' + m_list[i].name.toUtf8() + "]\n";
        out += "Extensions=" + m_list[i].extensions.join(u' ').toUtf8() + '\n';
        const auto &styles = m_overrides[i];
        for (auto it = styles.begin(); it != styles.end(); ++it) {
            const TStyleOverride &o = it.value();
            out += "Style" + QByteArray::number(it.key()) + '=' +
                   (o.color.isValid() ? o.color.name().toLatin1() : QByteArray()) + ',' +
                   (o.paper.isValid() ? o.paper.name().toLatin1() : QByteArray()) + ',' +
                   QByteArray::number(o.bold) + ',' + QByteArray::number(o.italic) + '\n';
        }
    }
    return out;
}

void TSyntaxManager::load(const QByteArray &bytes)
{
    if (!bytes.startsWith("# Vorn highlighter library 1"))
        throw std::runtime_error("not a highlighter library");
    std::vector<QStringList> extensions(m_list.size());
    for (std::size_t i = 0; i < m_list.size(); ++i)
        extensions[i] = m_list[i].extensions;
    std::vector<QMap<int, TStyleOverride>> styles(m_list.size());
    int current = -1;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QByteArray line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            current = indexOf(QString::fromUtf8(line.mid(1, line.size() - 2)));
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            throw std::runtime_error("malformed highlighter library line");
        if (current < 0)
            continue; // a highlighter this version does not have
        const QByteArray key = line.left(eq);
        const QString value = QString::fromUtf8(line.mid(eq + 1));
        if (key == "Extensions") {
            extensions[std::size_t(current)] = value.toLower().split(u' ', Qt::SkipEmptyParts);
        } else if (key.startsWith("Style")) {
            bool ok = false;
            const int style = key.mid(5).toInt(&ok);
            const QStringList parts = value.split(u',');
            if (!ok || parts.size() != 4)
                throw std::runtime_error("malformed highlighter style");
            TStyleOverride o;
            o.color = parts[0].isEmpty() ? QColor() : QColor(parts[0]);
            o.paper = parts[1].isEmpty() ? QColor() : QColor(parts[1]);
            o.bold = qBound(-1, parts[2].toInt(), 1);
            o.italic = qBound(-1, parts[3].toInt(), 1);
            styles[std::size_t(current)][style] = o;
        }
    }
    for (std::size_t i = 0; i < m_list.size(); ++i)
        m_list[i].extensions = extensions[i];
    m_overrides = std::move(styles);
}

QList<std::pair<QString, QString>> CodeTemplates(const QString &AHighlighterName)
{
    if (AHighlighterName != QLatin1String("PL/SQL"))
        return {};
    return {
        {QStringLiteral("begin"), QStringLiteral("BEGIN\n  NULL;\nEND;")},
        {QStringLiteral("case"), QStringLiteral("CASE\n  WHEN  THEN\n  ELSE\nEND")},
        {QStringLiteral("cursor"), QStringLiteral("CURSOR c IS\n  SELECT * FROM ;")},
        {QStringLiteral("declare"), QStringLiteral("DECLARE\nBEGIN\n  NULL;\nEND;")},
        {QStringLiteral("exception"), QStringLiteral("EXCEPTION\n  WHEN OTHERS THEN\n    RAISE;")},
        {QStringLiteral("for"), QStringLiteral("FOR i IN 1 .. 10 LOOP\n  NULL;\nEND LOOP;")},
        {QStringLiteral("if"), QStringLiteral("IF  THEN\n  NULL;\nEND IF;")},
        {QStringLiteral("insert"), QStringLiteral("INSERT INTO  ()\nVALUES ();")},
        {QStringLiteral("select"), QStringLiteral("SELECT *\n  FROM \n WHERE ")},
        {QStringLiteral("update"), QStringLiteral("UPDATE \n   SET \n WHERE ;")},
    };
}
