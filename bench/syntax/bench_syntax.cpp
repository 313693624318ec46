// PL/SQL lexing speed over a 20 MB script, and opening that script in the editor against
// QScintilla's own setText of the same text.
#include "platform/syntax/PlSqlLexer.h"
#include "platform/syntax/SyntaxManager.h"
#include "platform/syntax/SyntaxMemo.h"
#include "support/BenchReport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QFile>

using namespace vornbench;

static QByteArray makeScript(qsizetype size)
{
    const QByteArray unit =
        "create or replace package body emp_api as\n"
        "  -- keeps the salaries in line\n"
        "  procedure raise_salary(p_id in number, p_pct in number := 2.5e0) is\n"
        "    v_name varchar2(100) := q'[O'Brien]';\n"
        "  begin\n"
        "    /* the update itself */\n"
        "    update emp set sal = sal * (1 + p_pct / 100) where empno = p_id;\n"
        "    dbms_output.put_line('raised ' || to_char(sql%rowcount) || ' rows');\n"
        "  exception when no_data_found then null;\n"
        "  end raise_salary;\n"
        "end emp_api;\n/\n";
    QByteArray out;
    out.reserve(size + unit.size());
    while (out.size() < size)
        out += unit;
    return out;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QByteArray script = makeScript(20 * 1024 * 1024);
    const double mb = double(script.size()) / (1024.0 * 1024.0);

    std::vector<unsigned char> styles(std::size_t(script.size()));
    std::vector<int> lines;
    lines.reserve(std::size_t(script.count('\n')) + 1);
    const double lexS = bestSeconds(3, [&] {
        lines.clear();
        syntax::PlSqlScanner::instance().scan(script.constData(), std::size_t(script.size()), 0,
                                              styles.data(), &lines);
    });
    report(QStringLiteral("syntax.lex_mb_s"), mb / lexS, QStringLiteral("MB/s"), Op::GreaterEqual, 50);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.sql"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(script) != script.size())
            return 2;
    }
    const QString text = QString::fromUtf8(script);
    TSyntaxManager lib;
    const double baseS = bestSeconds(3, [&] {
        QsciScintilla plain;
        plain.setText(text);
    });
    const double openS = bestSeconds(3, [&] {
        TSyntaxMemo memo;
        memo.setHighlighter(lib, lib.indexForFileName(path));
        memo.loadFromFile(path);
    });
    report(QStringLiteral("syntax.open_vs_settext"), openS / baseS, QStringLiteral("x"), Op::LessEqual, 1.5);
    return exitCode();
}
