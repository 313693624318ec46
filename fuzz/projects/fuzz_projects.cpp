// Arbitrary saved-connections files: every read ends in rows or a reported error, never in a crash,
// and a saved connection's property, saved afterwards, always leaves a well-formed file from which
// the value reads back.
#include "platform/os/OsError.h"
#include "platform/os/SecretStore.h"
#include "shell/base/GlobalData.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

struct Env
{
    QTemporaryDir dir;
    os::MemorySecretStore store;
    std::unique_ptr<TdmGlobal> dm;
    Env()
    {
        dm = std::make_unique<TdmGlobal>(&store, dir.path());
        dm->OnUserMessage = [](const QString &) {};
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_projects";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    Q_UNUSED(app);
    static Env env;
    const QString file = env.dm->ProjectsFileName();
    QDir(QFileInfo(file).path()).removeRecursively();
    QDir().mkpath(QFileInfo(file).path());
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            abort();
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    TProjSession s;
    s.Server = QStringLiteral("orcl");
    s.Username = QStringLiteral("SCOTT");
    try {
        QList<TRecentConnection> rows;
        env.dm->ProjFillGridView(rows);
        for (const TRecentConnection &r : rows)
            env.dm->ProjGetSavedPassword(r.Server, r.User);
    } catch (const os::Exception &) {
    }
    try {
        QString a, b, c, d, e;
        bool u = false;
        env.dm->ProjGetUserDefaults(QStringLiteral("ORCL"), QStringLiteral("SCOTT"), a, b, c, d, e, u);
        env.dm->ProjGetStringProperty(s, QStringLiteral("current_schema"), true, true);
    } catch (const os::Exception &) {
    }
    try {
        // A property is kept only on a saved connection, as a logon saves it first.
        env.dm->ProjSaveConnection(s, QString(), QString(), QString(), QString(), QString(), false, false);
        env.dm->ProjSaveStringProperty(s, QStringLiteral("current_schema"), QStringLiteral("HR x&<"), true);
    } catch (const os::Exception &) {
        return 0; // the file held a value that cannot be decoded; it is left as it was
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        abort();
    QDomDocument doc;
    if (!doc.setContent(f.readAll()))
        abort();
    if (env.dm->ProjGetStringProperty(s, QStringLiteral("current_schema"), false, false) != QStringLiteral("HR x&<"))
        abort();
    return 0;
}
