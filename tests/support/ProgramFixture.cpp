#include "support/ProgramFixture.h"

#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "platform/os/OsError.h"
#include "platform/os/SettingsStore.h"
#include "shell/Main.h"
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/UtilsRegistry.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace vorntest {

namespace {
const char *const kEnv[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};
}

ProgramFixture::ProgramFixture(const QStringList &arguments) : ProgramFixture(arguments, QString()) {}

ProgramFixture::ProgramFixture(const QStringList &arguments, const QString &homePath)
    : m_homePath(homePath.isEmpty() ? m_home.path() : homePath)
{
    const QString home = m_homePath;
    const QString dirs[] = {home, home + QStringLiteral("/.config"), home + QStringLiteral("/.local/share"),
                            home + QStringLiteral("/.cache")};
    for (size_t i = 0; i < std::size(kEnv); ++i) {
        m_savedEnv.append({kEnv[i], qgetenv(kEnv[i])});
        QDir().mkpath(dirs[i]);
        qputenv(kEnv[i], dirs[i].toLocal8Bit());
    }
    // QSettings reads the configuration folder once per process, and the program's folders stay in
    // globals after it stops: a later program or test would otherwise write into this removed home.
    m_savedSettingsPath = QFileInfo(QFileInfo(os::SettingsStore().FileName()).absolutePath()).absolutePath();
    m_savedFolders = {AppDataFolder, CommonAppDataFolder, LocalAppDataFolder};
    os::SettingsStore::SetUserPath(dirs[1]);
    m_savedDatabaseFolder = oda::embedded::DatabaseFolder();
    oda::embedded::SetDatabaseFolder(home + QStringLiteral("/.local/share/Brinvale12/Databases"));
    m_program = std::make_unique<TProgram>(arguments);
}

ProgramFixture::~ProgramFixture()
{
    // Whatever a failed test left open goes before the windows it belongs to.
    closeModalDialogs();
    m_program.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    oda::embedded::SetDatabaseFolder(m_savedDatabaseFolder);
    for (const auto &[name, value] : m_savedEnv)
        qputenv(name.constData(), value);
    os::SettingsStore::SetUserPath(m_savedSettingsPath);
    AppDataFolder = m_savedFolders[0];
    CommonAppDataFolder = m_savedFolders[1];
    LocalAppDataFolder = m_savedFolders[2];
}

void ProgramFixture::closeModalDialogs()
{
    while (QWidget *w = QApplication::activeModalWidget()) {
        auto *dialog = qobject_cast<QDialog *>(w);
        if (!dialog)
            break;
        QString text = dialog->windowTitle();
        if (auto *box = qobject_cast<QMessageBox *>(dialog))
            text += QStringLiteral(": ") + box->text();
        m_closedDialogs << text;
        dialog->reject();
        QCoreApplication::processEvents();
    }
}

void ProgramFixture::StartOnly()
{
    m_program->Start();
}

bool ProgramFixture::LoggedOn() const
{
    const TfrmMain *w = MainWindow();
    return w && w->CurrentOraSession() && w->CurrentOraSession()->Connected();
}

bool ProgramFixture::Start(int timeoutMs)
{
    // A modal dialog runs its own loop inside an event handler; this timer keeps firing in it.
    QTimer closer;
    closer.setInterval(50);
    QObject::connect(&closer, &QTimer::timeout, [this] {
        if (!LoggedOn() || QApplication::activeModalWidget())
            closeModalDialogs();
    });
    closer.start();
    m_program->Start();
    const bool ok = QTest::qWaitFor([this] { return LoggedOn(); }, timeoutMs);
    closer.stop();
    // What the logon sequence posts after the connect runs before the test looks.
    QCoreApplication::processEvents();
    return ok;
}

void CollectApplicationErrors(QStringList &errors)
{
    SetApplicationExceptionHandler([&errors](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const os::EAbort &) {
        } catch (const std::exception &x) {
            errors << QString::fromUtf8(x.what());
        }
    });
}

} // namespace vorntest
