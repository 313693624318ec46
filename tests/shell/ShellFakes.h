// A scripted session and recording user-interface hooks for the shell's window tests.
#pragma once
#include "platform/oda/OraError.h"
#include "platform/os/SettingsStore.h"
#include "shell/AnyMain.h"
#include "support/TestSupport.h"

#include <QMessageBox>
#include <QSettings>

class FakeSession : public IMainSession
{
public:
    bool connected = false;
    QString user = QStringLiteral("SCOTT");
    QString server = QStringLiteral("ORCL.example.com");
    QString home;
    QString version = QStringLiteral("12.2.0.1.0");
    QStringList executed;
    int failExecCode = 0;        // ExecSql of COMMIT throws EOraError with this code
    bool dropOnFail = false;     // the failing statement also loses the connection
    int privilegeMode = 0;       // 0 rows, 1 no rows, 2 throws
    bool reloaded = false;

    bool Connected() const override { return connected; }
    QString Username() const override { return user; }
    QString Server() const override { return server; }
    QString HomeName() const override { return home; }
    QString ServerVersionText() const override { return version; }
    void Disconnect() override
    {
        connected = false;
        executed << QStringLiteral("<disconnect>");
    }
    void ExecSql(const QString &sql) override
    {
        executed << sql;
        if (failExecCode && sql == QLatin1String("COMMIT")) {
            if (dropOnFail)
                connected = false;
            throw oda::EOraError(failExecCode, oda::EOraError::Format(failExecCode, QStringLiteral("failed")));
        }
    }
    QVariant SelectSingleValue(const QString &sql) override
    {
        executed << sql;
        if (sql.contains(QLatin1String("v_$session")))
            return QStringLiteral("SID: 7:11; 4242");
        if (sql.contains(QLatin1String("SELECT USER FROM DUAL")))
            return user.toUpper();
        return {};
    }
    QStringList SelectColumn(const QString &sql) override
    {
        executed << sql;
        if (sql.contains(QLatin1String("SESSION_PRIVS"))) {
            if (privilegeMode == 2)
                throw oda::EOraError(942, QStringLiteral("ORA-00942: table or view does not exist"));
            return privilegeMode == 0 ? QStringList{QStringLiteral("SELECT ANY DICTIONARY")} : QStringList{};
        }
        return {};
    }
    void ReloadClientLibraries() override { reloaded = true; }
};

// Records every message the shell shows and answers with a scripted button.
struct UiRecorder
{
    struct Shown
    {
        TShellServices::MsgKind kind;
        QString caption, text;
    };
    QList<Shown> shown;
    QStringList oraErrors; // "message|ORA-nnnnn"
    int answer = QMessageBox::Ok;
    QList<QUrl> opened;
    int terminated = 0;

    void install()
    {
        auto &s = ShellServices();
        s.MessageBox = [this](TShellServices::MsgKind k, const QString &c, const QString &t, int) {
            shown.append({k, c, t});
            return answer;
        };
        s.ShowOraError = [this](const QString &m, const QString &n, std::function<void()>) {
            oraErrors << m + QLatin1Char('|') + n;
        };
        s.OpenUrl = [this](const QUrl &u) { opened << u; };
        s.Terminate = [this] { ++terminated; };
    }
};

// A clean settings store below a scratch folder for each test.
struct CleanStore
{
    vorntest::ScratchDir dir;
    CleanStore() { os::SettingsStore::SetUserPath(dir.path()); }
};
