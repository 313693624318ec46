// TOraScript: splits a script into statements by SQL*Plus rules and runs them one by one on a
// session, with a before-statement callback (change or omit the statement) and an error callback
// (continue or abort).
#pragma once
#include "platform/oda/OraError.h"
#include "platform/oda/OraSession.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace oda {

class TOraSession;
class TOraQuery;

struct TScriptStatement
{
    QString SQL;        // the statement's text as written (SQL*Plus head lines and leading comments kept)
    int StartPos = 0;   // 0-based position of its first character in the script
    int EndPos = 0;     // 0-based position of its last character (";" included, a "/" line not)
    bool PlSql = false; // ended by a "/" line rather than ";"
};

enum class TErrorAction { Fail, Abort, Continue };

class TOraScript : public QObject
{
    Q_OBJECT
public:
    explicit TOraScript(QObject *parent = nullptr);
    ~TOraScript() override;

    TOraSession *Session() const { return m_session; }
    void SetSession(TOraSession *s) { m_session = s; }
    QStringList SQL() const { return m_lines; }
    void SetSQL(const QStringList &lines) { m_lines = lines; }
    void SetSQLText(const QString &text) { m_lines = text.split(QLatin1Char('\n')); }
    QString SQLText() const { return m_lines.join(QLatin1Char('\n')); }

    // The statements of the script.
    std::vector<TScriptStatement> Statements() const { return Split(SQLText()); }
    static std::vector<TScriptStatement> Split(QStringView text);
    // True when a line (its first word) is a SQL*Plus command rather than SQL.
    static bool IsSqlPlusCommandLine(QStringView line);

    // Runs the statements. Without an error callback the first error is thrown.
    void Execute();
    // Stops the run after the current statement.
    void BreakExec() { m_stop = true; }
    // Position in the script of the last error of a statement this component ran itself, 0 if none.
    int ErrorOffset() const { return m_errorOffset; }

    // May change the statement text or set omit (then the statement is not run by the script).
    std::function<void(const TScriptStatement &statement, QString &sql, bool &omit)> OnBeforeExecute;
    std::function<void(const EOraError &error, const QString &sql, TErrorAction &action)> OnError;

private:
    QPointer<TOraSession> m_session;
    QStringList m_lines;
    bool m_stop = false;
    int m_errorOffset = 0;
    std::unique_ptr<TOraQuery> m_query;
};

} // namespace oda
