// The global data module: the named grid styles, the toolbar images, the saved-connections
// file "BVProjects.XML" with its passwords in the desktop's secret store, and the spreadsheet export.
#pragma once
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QIcon>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include "platform/os/SecretStore.h"

#include <functional>
#include <memory>
#include <optional>

class QAbstractItemView;
class QDomDocument;
class QDomElement;

// The connect modes whose text the saved-connections file knows.
enum class TProjConnectMode { Normal, SysOper, SysDba, SysAsm, SysBackup, SysDg, SysKm };

// What the saved-connections operations read of the database session.
struct TProjSession
{
    QString Server;
    QString Username; // as typed at logon
    QString Password;
    TProjConnectMode ConnectMode = TProjConnectMode::Normal;
    bool Direct = false;
    bool Connected = false;
    QString ServerVersion; // the version text the session reports
};

namespace oda {
class TOraSession;
}
// The values of a data-access session that the saved-connections operations read.
TProjSession ProjSessionOf(const oda::TOraSession &ASession);

// One row of the recent-connections list. It never carries a password: the connect dialog asks
// for the one it uses with ProjGetSavedPassword.
struct TRecentConnection
{
    QString Server;        // "<local>" for a logon without server name
    QString User;          // "<os-identified>" for a logon without user name
    QString ConnectMode;   // as stored
    bool HasSavedPassword = false;
    QDateTime Timestamp;   // invalid when none is stored
    QString ColorSchema;
    QString BackgroundBitmap;
    QString ShortDescription;
    QString OracleHome;
    QString OracleVersion;
    QString CustomIdentifier;
    QString UseUnicode;    // "true" or "false"
};

// One named grid style; an unset value leaves it to the grid's default.
// The shared grid styles of the global data module, handed in as plain data.
struct TGridStyles
{
    QColor cxStyleEven, cxStyleOdd, cxStyleInactive;
    QColor cxStyleTitleRequiredField; // header text colour of required fields
    QColor cxStyleGrayText, cxStyleGrayTextBackground; // cells of read-only columns
};

struct TGridStyle
{
    QString Name;
    std::optional<QColor> Background;
    std::optional<QColor> TextColor;
    std::optional<QFont> Font;
};

class TdmGlobal
{
public:
    // AAppDataFolder: the per-user data folder (default the desktop's); the file lives in
    // "Brinvale12/Projects" below it, and the previous version's file in "Brinvale11/Projects" is
    // copied there once when missing. Without a secret store the desktop's keyring is used.
    explicit TdmGlobal(os::ISecretStore *ASecretStore = nullptr,
                       const QString &AAppDataFolder = QString());
    ~TdmGlobal();

    // ---- saved connections ----
    void ProjSaveConnection(const TProjSession &ASession, const QString &AColorSchema,
                            const QString &ABackgroundBitmap, const QString &AShortDescription,
                            const QString &ACustomIdentifier, const QString &AHomeName, bool AUseUnicode,
                            bool ASavePassword);
    // Appends one row per saved user; rows added before a failure stay.
    void ProjFillGridView(QList<TRecentConnection> &ARows);
    // The saved password of one entry as the recent list shows it; empty when none is saved.
    QString ProjGetSavedPassword(const QString &AServerName, const QString &AUserName);
    bool ProjDeleteEntry(const QString &AUserName, const QString &AServerName);
    bool ProjGetUserDefaults(const QString &AServerName, const QString &AUserName, QString &AColorSchema,
                             QString &ABackgroundBitmap, QString &AShortDescription,
                             QString &ACustomIdentifier, QString &AHomeName, bool &AUseUnicode);
    void ProjSaveStringProperty(const TProjSession &ASession, const QString &AXmlTag,
                                const QString &AXmlValue, bool ASaveAsDefault);
    QString ProjGetStringProperty(const TProjSession &ASession, const QString &AXmlTag,
                                  bool AReadGlobalValue, bool AReadServerValue);

    // Full path of "BVProjects.XML".
    QString ProjectsFileName() const;

    // ---- spreadsheet export ----
    // Writes the visible columns of the view's model, all rows, to an XLSX file in the export
    // folder and opens it; returns the file written.
    QString ExcelExport(QAbstractItemView *AGrid, const QString &AFilenameWithoutPath);
    // Writes the view's visible columns to the given file (no folder choice, nothing opened);
    // the number of texts cut to a cell's 32767 characters.
    static int ExportViewToXlsx(QAbstractItemView *AGrid, const QString &AFileName);

    // ---- styles and images ----
    const TGridStyle &Style(const QString &AName) const;
    const QList<TGridStyle> &Styles() const { return FStyles; }
    // The tree-level style of the grid frame: level n takes cxStyleTree((n mod 6) + 1).
    const TGridStyle &TreeLevelStyle(int ALevel) const;
    // The styles in the plain form the grid helpers apply (StyleTableView and its siblings).
    TGridStyles GridStyles() const;
    // The 16 by 16 toolbar images by number; a null icon for an unknown number.
    QIcon ilSpeedBar(int AIndex) const;
    int ilSpeedBarCount() const;
    // The numbers that have an image (the ones the windows, menus and the editor's gutter use).
    static QList<int> ilSpeedBarUsedImages();

    // ---- hooks, replaced by tests ----
    // A message for the user (malformed file kept as backup, password not saved, ...).
    std::function<void(const QString &)> OnUserMessage;
    // A message the user must not miss (a damaged file set aside); OnUserMessage when unset.
    std::function<void(const QString &)> OnUserWarning;
    // A Yes/No question (Yes: true); unset, the answer is Yes.
    std::function<bool(const QString &)> OnUserQuestion;
    // Time of a save and of an export file name.
    std::function<QDateTime()> Now;
    // Opens a file or folder with the desktop; false when that failed.
    std::function<bool(const QString &)> OpenPath;
    // The export folder; default: the setting "ExcelExport", else the private temporary folder.
    std::function<QString()> ExportFolder;

    // The legacy scrambler of earlier files' passwords, with this program's three values.
    static QByteArray ScrambleText(const QByteArray &AText);
    static QByteArray UnscrambleText(const QByteArray &AText);
    // The secret-store key of one saved user.
    static QString SecretKey(const QString &AServerKey, const QString &AUserKey);

private:
    void LoadDocument(QDomDocument &ADoc);
    // LoadDocument for operations that only read: without the lock while the file is sound. The
    // document is shared with the next reads while the file stays the same: never change it.
    void ReadDocument(QDomDocument &ADoc);
    void SaveDocument(QDomDocument &ADoc);
    void MigrateLegacyPasswords(QDomDocument &ADoc);
    void Migrate(const QString &AAppDataFolder);
    void InitStyles();
    void Notify(bool AWarning, const QString &AMessage);
    // Warns once a run about a value of the file that cannot be read (entry, what is wrong).
    std::function<void(const QString &, const QString &)> BadEntryReporter();

    os::ISecretStore *FSecretStore; // not owned
    QSet<QString> FReportedBadEntries;
    QString FFolder;
    QList<TGridStyle> FStyles;
    mutable QHash<int, QIcon> FSpeedBarCache;
    struct TReadCache;
    std::unique_ptr<TReadCache> FReadCache;
};

// The one global data module of the program; null before start-up creates it.
TdmGlobal *dmGlobal();
void SetDmGlobal(TdmGlobal *AModule);
