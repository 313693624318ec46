/*
 * Keeps the list of saved database connections in one XML file, hands out the grid styles, writes
 * a grid to a spreadsheet and draws the toolbar images. Methods that change the list take the file
 * lock, load the document afresh, edit it and save it under the same lock. Methods that read it go
 * through ReadDocument, which may return a tree shared with the read cache and therefore not to be
 * edited. Names become file keys through serverKey and userKey, and saved passwords go to the
 * secret store, with an attribute in the file as their marker. Problems the user should hear of
 * pass through Notify to whichever callbacks are set.
 */
#include "shell/base/GlobalData.h"

#include "platform/oda/OraSession.h"
#include "platform/os/FileLock.h"
#include "platform/os/FileStamp.h"
#include "platform/os/Folders.h"
#include "platform/os/OsError.h"
#include "platform/os/System.h"
#include "platform/report/XlsxApi.h"
#include "shell/base/UtilsBasics.h"
#include "shell/base/UtilsRegistry.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QHeaderView>
#include <QTableView>
#include <QTreeView>
#include <QPalette>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// ProjectsFileName joins this to the current folder, and Migrate looks for the same name in the
// older folder, so a change here affects both.
const QString kFileName = QStringLiteral("BVProjects.XML");
// Display text for an entry stored under kNoName. ProjFillGridView hands it out, and
// ProjGetSavedPassword and ProjDeleteEntry turn it back into the stored key, so a row of the list
// can be passed to them as shown.
const QString kLocal = QStringLiteral("<local>");
const QString kOsIdentified = QStringLiteral("<os-identified>");
// Stored in place of an empty server or user name, so that both attributes and the secret key
// built from them hold some text.
const QString kNoName = QStringLiteral("XXX");
// Marks a Password element whose secret lives in the secret store.
const QString kStoreAttr = QStringLiteral("Store");
// Written as the attribute's value, but the code that reads it tests just for the attribute's
// presence. An entry with any other value would be looked up in the secret store too.
const QString kStoreKeyring = QStringLiteral("keyring");

// The legacy scrambler's values; earlier files were written with them.
constexpr quint16 kScrambleKey = 0xA5C3;
// ScrambleText and UnscrambleText step their key with the same numbers. Changing one of them makes
// the passwords of earlier files unreadable.
constexpr quint16 kScrambleMul = 0x7B29;
constexpr quint16 kScrambleAdd = 0x3D51;

// Not owned: SetDmGlobal stores the pointer and deletes nothing, and the module's destructor
// clears it.
TdmGlobal *g_dmGlobal = nullptr;

// First child element with that name, appended when there is none.
QDomElement child(QDomElement parent, const QString &name)
{
    // A QDom node is a handle to shared data, so an element passed by value still edits the
    // caller's document. The helpers below depend on that.
    QDomElement e = parent.firstChildElement(name);
    if (e.isNull()) {
        e = parent.ownerDocument().createElement(name);
        parent.appendChild(e);
    }
    return e;
}

// Replaces the content of a child element, creating it if needed. An empty text leaves an empty
// element rather than none, and attributes are not touched, so ProjSaveConnection has to remove
// the password marker itself.
void setText(QDomElement parent, const QString &name, const QString &text)
{
    QDomElement e = child(parent, name);
    while (e.hasChildNodes())
        e.removeChild(e.firstChild());
    if (!text.isEmpty())
        e.appendChild(parent.ownerDocument().createTextNode(text));
}

// Text of an existing child; empty when there is none (nothing is created).
QString textOf(const QDomElement &parent, const QString &name)
{
    // A null parent is allowed: it has no child, and the text of a null element is empty.
    return parent.firstChildElement(name).text();
}

// Reports one unreadable value of the file; the caller goes on without it.
using TBadEntry = std::function<void(const QString &AEntry, const QString &AWhat)>;

// How a message names an entry: the server and user as stored.
QString entryName(const QDomElement &server, const QDomElement &user = QDomElement())
{
    // The attributes are used in their encoded form, so a name whose "&#" sequences are malformed
    // can still be reported.
    QString r = QStringLiteral("server \"%1\"").arg(server.attribute(QStringLiteral("ConnectString")));
    if (!user.isNull())
        r += QStringLiteral(", user \"%1\"").arg(user.attribute(QStringLiteral("UserName")));
    return r;
}

// A decoded value; empty, and reported, when its "&#" sequences are malformed.
QString decodedOr(const QString &text, const QString &entry, const QString &name, const TBadEntry &bad)
{
    try {
        return DecodeXmlChars(text);
    } catch (const os::EConvertError &e) {
        bad(entry, QStringLiteral("%1: %2").arg(name, e.Message()));
        return QString();
    }
}

QString storedText(const QDomElement &parent, const QString &name, const QString &entry, const TBadEntry &bad)
{
    return decodedOr(textOf(parent, name), entry, name, bad);
}

// Server names match without regard to case because they are put in upper case before encoding:
// "orcl" and "ORCL" give one key, and an empty name gives "XXX".
QString serverKey(const QString &server)
{
    return EncodeXmlChars((server.isEmpty() ? kNoName : server).toUpper());
}

// Unlike the server key this keeps its case, so "scott" and "SCOTT" are two entries.
QString userKey(const QString &user)
{
    return EncodeXmlChars(user.isEmpty() ? kNoName : user);
}

// Collects the elements first, so that a caller may remove some from the document while it walks
// the list. An empty name takes all child elements, and a null parent gives an empty list.
QList<QDomElement> childElements(const QDomElement &parent, const QString &name = QString())
{
    QList<QDomElement> r;
    for (QDomElement e = parent.firstChildElement(name); !e.isNull(); e = e.nextSiblingElement(name))
        r.append(e);
    return r;
}

// The key must come from serverKey or be kNoName: the stored attribute is raised to upper case for
// the comparison, the key is not. The first match wins, and a null element means there is none.
QDomElement findServer(const QDomElement &root, const QString &key)
{
    for (const QDomElement &s : childElements(root.firstChildElement(QStringLiteral("Servers")),
                                              QStringLiteral("Server"))) {
        if (s.hasAttribute(QStringLiteral("ConnectString"))
            && s.attribute(QStringLiteral("ConnectString")).toUpper() == key)
            return s;
    }
    return {};
}

// The comparison is exact. A null server gives a null user, so callers can chain this onto
// findServer without a check between.
QDomElement findUser(const QDomElement &server, const QString &key)
{
    for (const QDomElement &u : childElements(server.firstChildElement(QStringLiteral("Users")),
                                              QStringLiteral("User"))) {
        if (u.hasAttribute(QStringLiteral("UserName")) && u.attribute(QStringLiteral("UserName")) == key)
            return u;
    }
    return {};
}

// The attribute is rewritten even for a server that was found, so an entry stored as "orcl"
// becomes "ORCL" when it is next changed. The secret key is not affected, as SecretKey raises the
// server part to upper case itself.
QDomElement findOrAddServer(QDomElement root, const QString &key)
{
    QDomElement s = findServer(root, key);
    if (s.isNull()) {
        s = root.ownerDocument().createElement(QStringLiteral("Server"));
        child(root, QStringLiteral("Servers")).appendChild(s);
    }
    s.setAttribute(QStringLiteral("ConnectString"), key);
    return s;
}

// True when the user's entry of the server already holds the text as setText writes it: the
// keys as written, the element there with that one text node (none for an empty text).
bool userHoldsText(const QDomElement &root, const QString &server, const QString &user, const QString &name,
                   const QString &text)
{
    const QDomElement s = findServer(root, server);
    // findServer ignores the case of the stored name, but findOrAddServer would rewrite it. A
    // server stored in another case therefore counts as a difference that must be saved.
    if (s.isNull() || s.attribute(QStringLiteral("ConnectString")) != server)
        return false;
    const QDomElement e = findUser(s, user).firstChildElement(name);
    if (e.isNull())
        return false;
    // setText leaves one plain text node or none. Anything else, such as a CDATA section or a
    // comment beside the text, would be replaced by a save, so it does not count as held.
    const QDomNode first = e.firstChild();
    if (text.isEmpty())
        return first.isNull();
    return first.nodeType() == QDomNode::TextNode && first.nextSibling().isNull()
           && first.toText().data() == text;
}

QDomElement findOrAddUser(QDomElement server, const QString &key)
{
    QDomElement u = findUser(server, key);
    if (u.isNull()) {
        u = server.ownerDocument().createElement(QStringLiteral("User"));
        child(server, QStringLiteral("Users")).appendChild(u);
    }
    u.setAttribute(QStringLiteral("UserName"), key);
    return u;
}

// ProjSessionOf gets the mode by a cast from a number, so the value could lie outside the
// enumeration. The return after the switch answers "normal" for that. The switch has no default,
// which lets a compiler warn when a new mode is not handled.
QString connectModeText(TProjConnectMode m)
{
    switch (m) {
    case TProjConnectMode::Normal: return QStringLiteral("normal");
    case TProjConnectMode::SysOper: return QStringLiteral("as sysoper");
    case TProjConnectMode::SysDba: return QStringLiteral("as sysdba");
    case TProjConnectMode::SysAsm: return QStringLiteral("as sysasm");
    case TProjConnectMode::SysBackup: return QStringLiteral("as sysbackup");
    case TProjConnectMode::SysDg: return QStringLiteral("as sysdg");
    case TProjConnectMode::SysKm: return QStringLiteral("as syskm");
    }
    return QStringLiteral("normal");
}

// Any text other than "true" in some mix of case, an empty one included, reads as false.
bool textToBool(const QString &t)
{
    return t.toLower() == QLatin1String("true");
}

// "2017-03-16T10:20:30" or "16.03.2017 10:20:30"; an invalid value for an empty text.
QDateTime textToDateTime(const QString &text)
{
    if (text.isEmpty())
        return {};
    // Only the copy is changed: "2017-03-16T10:20:30" becomes "2017.03.16 10:20:30" and fits the
    // first format below. The untouched text is kept for the day-first formats and for the error
    // message.
    QString t = text;
    t.replace(QLatin1Char('-'), QLatin1Char('.'));
    const int tpos = t.indexOf(QLatin1Char('T'));
    if (tpos >= 0)
        t[tpos] = QLatin1Char(' ');
    for (const char *fmt : {"yyyy.M.d H:m:s", "yyyy.M.d H:m", "yyyy.M.d"}) {
        const QDateTime d = QDateTime::fromString(t, QLatin1String(fmt));
        if (d.isValid())
            return d;
    }
    // ProjSaveConnection writes its timestamps day first, so they fail the year-first formats
    // above and are read by the first format here.
    for (const char *fmt : {"d.M.yyyy H:m:s", "d.M.yyyy H:m", "d.M.yyyy"}) {
        const QDateTime d = QDateTime::fromString(text, QLatin1String(fmt));
        if (d.isValid())
            return d;
    }
    throw os::EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
}

// The legacy scrambled form: the text as 8-bit characters, scrambled, as 8-bit characters again.
// Latin-1 stands in for the ANSI code page the earlier version used.
QString legacyUnscramble(const QString &stored)
{
    return QString::fromLatin1(TdmGlobal::UnscrambleText(stored.toLatin1()));
}

// Serialises all updates of the file between the program's instances.
class TProjectsLock
{
public:
    // The lock is on a file of its own because a save replaces the saved-connections file, and a
    // lock on that file would stay with the replaced one. A constructed guard means the lock is
    // held, since both other outcomes throw.
    explicit TProjectsLock(const QString &fileName) : FLock(fileName + QStringLiteral(".lock"))
    {
        // The lock file lies in this folder, so the folder has to exist first. The result is not
        // looked at because a folder that cannot be used shows up as a failed lock just below.
        os::MakePrivatePath(QFileInfo(fileName).path());
        switch (FLock.Lock(20000)) {
        case os::FileLock::Result::Locked:
            return;
        case os::FileLock::Result::Busy:
            throw EErrorMessage(
                QStringLiteral("The saved-connections file \"%1\" is locked by another program.").arg(fileName));
        case os::FileLock::Result::Failed:
            break;
        }
        throw EErrorMessage(QStringLiteral("The saved-connections file \"%1\" cannot be locked: the folder is "
                                           "not writable.")
                                .arg(fileName));
    }

private:
    os::FileLock FLock;
};

// A folder also needs the execute bit, without which even its owner could not reach the files in
// it. The result is not reported, so callers cannot tell whether the permissions changed.
void setOwnerOnly(const QString &path, bool folder)
{
    QFile::setPermissions(path, folder ? (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
                                       : (QFile::ReadOwner | QFile::WriteOwner));
}

} // namespace

// ProjSessionOf casts one enumeration to the other through int, so their modes must be numbered
// alike. Three modes are compared here; keep the ones between them in the same order when either
// list changes.
static_assert(int(oda::ConnectMode::Normal) == int(TProjConnectMode::Normal)
              && int(oda::ConnectMode::SysAsm) == int(TProjConnectMode::SysAsm)
              && int(oda::ConnectMode::SysKm) == int(TProjConnectMode::SysKm));

// Takes a copy of what a save needs, the password included, so the result can be used apart from
// the session. The server version is asked for only while connected and is empty otherwise.
TProjSession ProjSessionOf(const oda::TOraSession &ASession)
{
    TProjSession s;
    s.Server = ASession.Server();
    s.Username = ASession.Username();
    s.Password = ASession.Password();
    s.ConnectMode = TProjConnectMode(int(ASession.GetConnectMode()));
    s.Direct = ASession.Options().Direct;
    s.Connected = ASession.Connected();
    s.ServerVersion = s.Connected ? ASession.ServerVersion() : QString();
    return s;
}

// ---- the module --------------------------------------------------------------------------------

TdmGlobal *dmGlobal()
{
    return g_dmGlobal;
}

// Does not take ownership and does not delete the module set before. Null is allowed and leaves
// dmGlobal() returning null.
void SetDmGlobal(TdmGlobal *AModule)
{
    g_dmGlobal = AModule;
}

// The last document read, with the stamp of the file it came from: a logon asks the file for
// several values in a row, and parsing it again each time cost more than all the rest.
struct TdmGlobal::TReadCache
{
    // The stamp must belong to the very bytes Doc was parsed from. Copies of a QDomDocument share
    // one tree, so whoever receives Doc may read it but must clone it before making changes.
    os::FileStamp Stamp;
    QDomDocument Doc;
};

// A null store selects the program's own secret store, and an empty folder the user's application
// data folder. A store passed in is not owned and must outlive the module.
TdmGlobal::TdmGlobal(os::ISecretStore *ASecretStore, const QString &AAppDataFolder)
    : FSecretStore(ASecretStore ? ASecretStore : &os::SecretStore())
{
    const QString base = AAppDataFolder.isEmpty() ? os::UserAppDataFolder() : AAppDataFolder;
    // Set before Migrate runs, because ProjectsFileName builds the target path from it.
    FFolder = base + QStringLiteral("/Brinvale12/Projects");
    // Kept as a replaceable function: the timestamps of saved connections and the names of
    // exported spreadsheets take their time from it.
    Now = [] { return QDateTime::currentDateTime(); };
    Migrate(base);
    InitStyles();
}

TdmGlobal::~TdmGlobal()
{
    // Clears the global pointer only when it still points here, so destroying an older module does
    // not drop one that was set after it.
    if (g_dmGlobal == this)
        g_dmGlobal = nullptr;
}

QString TdmGlobal::ProjectsFileName() const
{
    return FFolder + QLatin1Char('/') + kFileName;
}

// A warning without a warning handler goes to the message handler, and without that one to the
// log. The "%s" keeps a percent sign in the message from being taken as a format.
void TdmGlobal::Notify(bool AWarning, const QString &AMessage)
{
    if (AWarning && OnUserWarning)
        OnUserWarning(AMessage);
    else if (OnUserMessage)
        OnUserMessage(AMessage);
    else
        qWarning("%s", qPrintable(AMessage));
}

// The returned function holds a pointer to this module, so it must not outlive it. The whole
// message is the key for reporting once, so a value that several methods come across is shown a
// single time, while another fault in the same entry still gets through.
std::function<void(const QString &, const QString &)> TdmGlobal::BadEntryReporter()
{
    return [this](const QString &AEntry, const QString &AWhat) {
        const QString message = QStringLiteral("The saved-connections file \"%1\" holds a value that cannot be "
                                               "read (%2, %3). It is left out; the file is not changed.")
                                    .arg(ProjectsFileName(), AEntry, AWhat);
        // Each value once a run: the list is filled again every time the dialog opens.
        if (FReportedBadEntries.contains(message))
            return;
        FReportedBadEntries.insert(message);
        Notify(true, message);
    };
}

void TdmGlobal::Migrate(const QString &AAppDataFolder)
{
    // Every failure here is ignored: the program starts with an empty list instead.
    const QString target = ProjectsFileName();
    // A file already in the new folder ends the migration, so the old list is not copied over
    // newer entries.
    if (QFileInfo::exists(target))
        return;
    const QString old = AAppDataFolder + QStringLiteral("/Brinvale11/Projects/") + kFileName;
    if (!QFileInfo(old).isFile())
        return;
    if (!os::MakePrivatePath(FFolder))
        return;
    // The old file stays where it is. Scrambled passwords come along as they are, and SaveDocument
    // moves them to the secret store at the next save.
    if (QFile::copy(old, target))
        setOwnerOnly(target, false);
}

// XORs each byte with the high byte of a running 16-bit key, then steps the key with the scrambled
// byte, so equal letters come out different. The first "A" (0x41) meets 0xA5 and gives 0xE4; the
// key then becomes 0x2B10, and the second byte is XORed with 0x2B.
QByteArray TdmGlobal::ScrambleText(const QByteArray &AText)
{
    QByteArray r(AText.size(), Qt::Uninitialized);
    quint16 key = kScrambleKey;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const auto out = quint8(quint8(AText[i]) ^ quint8(key >> 8));
        r[i] = char(out);
        // The product is formed in 32 bits, where it fits: at most 65790 * 31529 + 15697. The cast
        // then keeps the low 16 bits, the part both directions must agree on.
        key = quint16((quint32(key) + out) * kScrambleMul + kScrambleAdd);
    }
    return r;
}

// The reverse of ScrambleText. XOR undoes itself as long as both sides see the same keys, so the
// key has to step with the scrambled byte, which is the input here and the output there.
QByteArray TdmGlobal::UnscrambleText(const QByteArray &AText)
{
    QByteArray r(AText.size(), Qt::Uninitialized);
    quint16 key = kScrambleKey;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const auto in = quint8(AText[i]);
        r[i] = char(quint8(in ^ quint8(key >> 8)));
        key = quint16((quint32(key) + in) * kScrambleMul + kScrambleAdd);
    }
    return r;
}

// Gives for example "BVProjects/ORCL/SCOTT". Raising the server part to upper case makes an entry
// stored as "orcl" and its later rewritten form share one secret. Changing this layout cuts off
// the passwords already stored.
QString TdmGlobal::SecretKey(const QString &AServerKey, const QString &AUserKey)
{
    // Both keys are encoded, so neither holds a "/" of its own.
    return QStringLiteral("BVProjects/") + AServerKey.toUpper() + QLatin1Char('/') + AUserKey;
}

// The caller must hold the projects lock, since a damaged file is renamed here. Afterwards the
// document has a root element: a missing or damaged file gives an empty list, while a file that
// exists and cannot be opened throws.
void TdmGlobal::LoadDocument(QDomDocument &ADoc)
{
    // errno has to be read straight after the failed call, so no other call belongs between the
    // two.
    if (!os::MakePrivatePath(FFolder))
        os::EInOutError::RaiseFromErrno(errno, FFolder);
    setOwnerOnly(FFolder, true);
    const QString fileName = ProjectsFileName();
    QFile f(fileName);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            throw os::EInOutError(QStringLiteral("Cannot open \"%1\": %2").arg(fileName, f.errorString()), 5);
        const QByteArray bytes = f.readAll();
        f.close();
        QString err;
        int line = 0, col = 0;
        if (!ADoc.setContent(bytes, &err, &line, &col)) {
            // Keep the damaged file for the user and go on with an empty list; it is never overwritten.
            const QString backup = fileName + QStringLiteral(".damaged-")
                                   + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
            // Throwing when the rename fails matters: the caller would otherwise go on and save an
            // almost empty list over the damaged file.
            const bool kept = QFile::rename(fileName, backup);
            // Drops whatever the failed parse left behind, so that the end of the method adds a
            // new root.
            ADoc = QDomDocument();
            if (!kept)
                throw EErrorMessage(QStringLiteral("The saved-connections file \"%1\" is damaged (%2, line %3) "
                                                   "and could not be set aside.")
                                        .arg(fileName, err)
                                        .arg(line));
            // What happened comes first: a hint shows only the start of a long text.
            Notify(true, QStringLiteral("The saved-connections file is damaged (%1, line %2); the list of saved "
                                  "connections starts empty.\nThe file was kept as \"%3\".")
                       .arg(err)
                       .arg(line)
                       .arg(backup));
        }
    }
    // Reached without a root when the file is missing or was just set aside. The other methods
    // look for Servers and Global below this element.
    if (ADoc.documentElement().isNull())
        ADoc.appendChild(ADoc.createElement(QStringLiteral("Projects")));
}

// Fills the document without the lock where it can. The result may share its tree with the cache,
// so callers treat it as read-only; ProjSaveStringProperty clones it before trying a change.
void TdmGlobal::ReadDocument(QDomDocument &ADoc)
{
    const QString fileName = ProjectsFileName();
    if (FReadCache && os::FileStamp::of(QFile::encodeName(fileName)) == FReadCache->Stamp) {
        ADoc = FReadCache->Doc;
        return;
    }
    // Dropped before reading, so that a failed read cannot leave an outdated document behind.
    FReadCache.reset();
    // Saves replace the file in one step, so a reader always sees one whole version; only a
    // missing or damaged file goes the locked way, which creates the folder or sets the file aside.
    QFile f(fileName);
    if (f.open(QIODevice::ReadOnly)) {
        // The stamp is taken from the open file and not from its path. If another instance
        // replaces the file now, the stamp still describes the bytes read here, and the next call
        // sees the difference and reads again.
        const os::FileStamp opened = os::FileStamp::ofOpen(f.handle());
        const QByteArray bytes = f.readAll();
        f.close();
        ADoc = QDomDocument();
        if (f.error() == QFileDevice::NoError && ADoc.setContent(bytes) && !ADoc.documentElement().isNull()) {
            if (opened.exists)
                FReadCache.reset(new TReadCache{opened, ADoc});
            return;
        }
    }
    // The file is read anew under the lock, because another instance may have written it or set it
    // aside in the meantime. This result is not cached, so the next call tries the plain way
    // first.
    TProjectsLock lock(fileName);
    LoadDocument(ADoc);
}

// The caller must hold the projects lock and pass a document loaded under it, or changes made by
// another instance would be lost.
void TdmGlobal::SaveDocument(QDomDocument &ADoc)
{
    // Goes first, so that the next read looks at the file again even when the save fails half way.
    FReadCache.reset();
    MigrateLegacyPasswords(ADoc);
    // A document read back from a saved file already starts with this instruction, and a second
    // one would make the XML invalid.
    if (!ADoc.firstChild().isProcessingInstruction())
        ADoc.insertBefore(ADoc.createProcessingInstruction(QStringLiteral("xml"),
                                                           QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")),
                          ADoc.firstChild());
    const QString fileName = ProjectsFileName();
    const QByteArray bytes = ADoc.toByteArray(2);
    {
        // The same content again (a property saved with the value it has) leaves the file alone.
        QFile old(fileName);
        // Comparing the sizes first spares the reading in most cases of a real change. A missing
        // file has size 0 and so does not match.
        if (old.size() == bytes.size() && old.open(QIODevice::ReadOnly) && old.readAll() == bytes
            && old.error() == QFileDevice::NoError) {
            // The permissions are put right even when the content stays, for a file that arrived
            // with wider ones.
            setOwnerOnly(fileName, false);
            return;
        }
    }
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw os::EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, f.errorString()), 5);
    // Narrowed before the content is written, so that the names in it do not pass through a file
    // with wider permissions.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The result needs no check here: QSaveFile remembers a failed write, and commit() then
    // returns false and leaves the old file in place.
    f.write(bytes);
    // commit() renames the finished temporary file over the old one. ReadDocument relies on that
    // single step when it reads without the lock.
    if (!f.commit())
        throw os::EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, f.errorString()), 29);
    setOwnerOnly(fileName, false);
}

// Runs at every save and covers the whole document, not just the entry being saved. Each password
// is handled for itself, so one that cannot be moved does not hold up the others and is tried
// again at the next save.
void TdmGlobal::MigrateLegacyPasswords(QDomDocument &ADoc)
{
    // Scrambled passwords of earlier files move into the secret store; the scrambled text is never
    // written again. Where the store refuses, the old value stays as it was so that nothing is lost.
    const QDomElement root = ADoc.documentElement();
    for (const QDomElement &s : childElements(root.firstChildElement(QStringLiteral("Servers")),
                                              QStringLiteral("Server"))) {
        if (!s.hasAttribute(QStringLiteral("ConnectString")))
            continue;
        for (QDomElement u : childElements(s.firstChildElement(QStringLiteral("Users")), QStringLiteral("User"))) {
            QDomElement pw = u.firstChildElement(QStringLiteral("Password"));
            // The marker means the password has moved already. Without this test the text of a
            // moved entry would be taken for a scrambled password.
            if (pw.isNull() || pw.hasAttribute(kStoreAttr) || pw.text().isEmpty())
                continue;
            QString plain;
            try {
                // The scrambled bytes were encoded for XML last, so they are decoded first and
                // unscrambled second. A text with malformed sequences is left in the file as it
                // stands.
                plain = legacyUnscramble(DecodeXmlChars(pw.text()));
            } catch (const os::EConvertError &) {
                continue;
            }
            QString error;
            // Must come out as the key ProjGetSavedPassword builds later, hence the same two
            // attributes, with the placeholder for a user without a name.
            const QString key = SecretKey(s.attribute(QStringLiteral("ConnectString")),
                                          u.attribute(QStringLiteral("UserName"), kNoName));
            if (!FSecretStore->IsAvailable() || !FSecretStore->SetPassword(key, plain, &error))
                continue;
            // Reached only after the store has accepted the password. Emptying the element earlier
            // could lose it.
            setText(u, QStringLiteral("Password"), QString());
            u.firstChildElement(QStringLiteral("Password")).setAttribute(kStoreAttr, kStoreKeyring);
        }
    }
}

// Records a logon under both its server and its user. The server's values serve as defaults for
// users who have no entry yet, which is how ProjGetUserDefaults reads them. The lock is held from
// loading to saving, so changes by another instance are not overwritten.
void TdmGlobal::ProjSaveConnection(const TProjSession &ASession, const QString &AColorSchema,
                                   const QString &ABackgroundBitmap, const QString &AShortDescription,
                                   const QString &ACustomIdentifier, const QString &AHomeName, bool AUseUnicode,
                                   bool ASavePassword)
{
    TProjectsLock lock(ProjectsFileName());
    QDomDocument doc;
    LoadDocument(doc);
    QDomElement root = doc.documentElement();
    const QString sKey = serverKey(ASession.Server);
    QDomElement server = findOrAddServer(root, sKey);
    setText(server, QStringLiteral("ColorSchema"), EncodeXmlChars(AColorSchema));
    setText(server, QStringLiteral("BackgroundBitmap"), EncodeXmlChars(ABackgroundBitmap));
    setText(server, QStringLiteral("CustomIdentifier"), EncodeXmlChars(ACustomIdentifier));
    // A direct connection uses no Oracle home, so both stored homes are emptied. Otherwise only
    // Homex64 is written and a Homex86 value stays as it was.
    if (ASession.Direct) {
        setText(server, QStringLiteral("Homex86"), QString());
        setText(server, QStringLiteral("Homex64"), QString());
    } else {
        setText(server, QStringLiteral("Homex64"), EncodeXmlChars(AHomeName));
    }
    setText(server, QStringLiteral("UseUnicode"), AUseUnicode ? QStringLiteral("true") : QStringLiteral("false"));
    // ProjSessionOf leaves the version empty without a connection, so a version recorded earlier
    // is kept rather than blanked.
    if (ASession.Connected)
        setText(server, QStringLiteral("OracleVersion"), ASession.ServerVersion);

    const QString uKey = userKey(ASession.Username);
    QDomElement user = findOrAddUser(server, uKey);
    const QString secretKey = SecretKey(sKey, uKey);
    // Removes any scrambled text and makes sure the element exists for the marker. The attribute
    // survives this call, so the line that reads wasInStore below still sees the earlier state.
    setText(user, QStringLiteral("Password"), QString());
    QDomElement pw = user.firstChildElement(QStringLiteral("Password"));
    // Only a password this file put into the keyring is taken out again: a logon that saves none
    // does not open the keyring at all.
    const bool wasInStore = pw.hasAttribute(kStoreAttr);
    pw.removeAttribute(kStoreAttr);
    // An empty password counts as none to save and takes the other branch, which deletes a stored
    // one.
    if (ASavePassword && !ASession.Password.isEmpty()) {
        QString error;
        if (!FSecretStore->IsAvailable())
            error = QStringLiteral("no secret store is available on this desktop");
        else if (FSecretStore->SetPassword(secretKey, ASession.Password, &error))
            pw.setAttribute(kStoreAttr, kStoreKeyring);
        // A missing marker stands for both failures, no store and a store that refused. Without
        // the marker and without text the entry reads as having no saved password, so the logon
        // asks for it.
        if (!pw.hasAttribute(kStoreAttr))
            Notify(false, QStringLiteral("The password was not saved: %1.\nIt is asked for at the next logon.").arg(error));
    } else if (wasInStore) {
        FSecretStore->DeletePassword(secretKey);
    }
    setText(user, QStringLiteral("ConnectMode"), connectModeText(ASession.ConnectMode));
    // This form must stay among those textToDateTime accepts, or the list reports the entry's
    // timestamp as unreadable.
    setText(user, QStringLiteral("Timestamp"), Now().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    setText(user, QStringLiteral("ColorSchema"), EncodeXmlChars(AColorSchema));
    setText(user, QStringLiteral("BackgroundBitmap"), EncodeXmlChars(ABackgroundBitmap));
    setText(user, QStringLiteral("UseUnicode"), AUseUnicode ? QStringLiteral("true") : QStringLiteral("false"));
    setText(user, QStringLiteral("ShortDescription"), EncodeXmlChars(AShortDescription.trimmed()));
    setText(user, QStringLiteral("CustomIdentifier"), EncodeXmlChars(ACustomIdentifier.trimmed()));
    SaveDocument(doc);
}

// Appends one row for each user entry it can name and does not clear the list, so the caller
// passes an empty one. A server without users gives no row.
void TdmGlobal::ProjFillGridView(QList<TRecentConnection> &ARows)
{
    QDomDocument doc;
    {
        ReadDocument(doc);
    }
    const QDomElement root = doc.documentElement();
    // A value that cannot be read costs that value (or, for a name, its row), never the list:
    // the file itself is left as it is.
    const TBadEntry bad = BadEntryReporter();
    for (const QDomElement &s : childElements(root.firstChildElement(QStringLiteral("Servers")),
                                              QStringLiteral("Server"))) {
        if (!s.hasAttribute(QStringLiteral("ConnectString")))
            continue;
        const QString cs = s.attribute(QStringLiteral("ConnectString"));
        for (const QDomElement &u : childElements(s.firstChildElement(QStringLiteral("Users")))) {
            // An entry without any attribute is passed over, but one that has others and lacks
            // UserName is listed as "<os-identified>". ProjDeleteEntry treats a missing UserName
            // the same way.
            if (u.attributes().isEmpty())
                continue;
            const QString entry = entryName(s, u);
            TRecentConnection r;
            const QString un = u.attribute(QStringLiteral("UserName"));
            // The two names identify the row when it is passed back for a password or a deletion,
            // so a row without them would be of no use. The other values may fail one at a time
            // and leave the row in place.
            try {
                r.Server = cs == kNoName ? kLocal : DecodeXmlChars(cs);
                r.User = (un.isEmpty() || un == kNoName) ? kOsIdentified : DecodeXmlChars(un);
            } catch (const os::EConvertError &e) {
                bad(entry, e.Message() + QStringLiteral("; the entry is not listed"));
                continue;
            }
            r.ConnectMode = storedText(u, QStringLiteral("ConnectMode"), entry, bad);
            const QDomElement pw = u.firstChildElement(QStringLiteral("Password"));
            // Answered from the file alone: the marker, or scrambled text not moved yet. Filling
            // the list therefore does not open the secret store.
            r.HasSavedPassword = !pw.isNull() && (pw.hasAttribute(kStoreAttr) || !pw.text().isEmpty());
            try {
                // An unreadable timestamp leaves the row's default value in place, and the row is
                // still listed.
                r.Timestamp = textToDateTime(textOf(u, QStringLiteral("Timestamp")));
            } catch (const os::EConvertError &e) {
                bad(entry, QStringLiteral("Timestamp: ") + e.Message());
            }
            r.ColorSchema = storedText(u, QStringLiteral("ColorSchema"), entry, bad);
            r.BackgroundBitmap = storedText(u, QStringLiteral("BackgroundBitmap"), entry, bad);
            r.ShortDescription = storedText(u, QStringLiteral("ShortDescription"), entry, bad);
            r.CustomIdentifier = storedText(u, QStringLiteral("CustomIdentifier"), entry, bad);
            // Home and version belong to the server, so its users show the same ones. The entry
            // name leaves out the user, which makes a bad value here one report instead of one for
            // each user.
            r.OracleHome = storedText(s, QStringLiteral("Homex64"), entryName(s), bad);
            r.OracleVersion = storedText(s, QStringLiteral("OracleVersion"), entryName(s), bad);
            const QString uu = textOf(u, QStringLiteral("UseUnicode"));
            // Two further spellings count as on and are turned into "true", so the row holds
            // either "true" or "false". A missing element gives "false".
            r.UseUnicode = (uu == QLatin1String("true") || uu == QLatin1String("Enforce")
                            || uu == QLatin1String("Automatic"))
                               ? QStringLiteral("true")
                               : QStringLiteral("false");
            ARows.append(r);
        }
    }
}

// Returns an empty text when nothing is saved, when the store no longer has the secret and when
// the stored text cannot be decoded. Callers cannot tell these apart.
QString TdmGlobal::ProjGetSavedPassword(const QString &AServerName, const QString &AUserName)
{
    QDomDocument doc;
    {
        ReadDocument(doc);
    }
    // Accepts the texts shown in the list as well as real names; "<local>" and an empty server
    // name both lead to "XXX".
    const QString sKey = AServerName == kLocal ? kNoName : serverKey(AServerName);
    const QString uKey = AUserName == kOsIdentified ? kNoName : userKey(AUserName);
    const QDomElement server = findServer(doc.documentElement(), sKey);
    if (server.isNull())
        return {};
    // No check for a missing user is needed: a null element has no Password child, and the test
    // below returns.
    const QDomElement user = findUser(server, uKey);
    const QDomElement pw = user.firstChildElement(QStringLiteral("Password"));
    if (pw.isNull())
        return {};
    if (pw.hasAttribute(kStoreAttr))
        return FSecretStore->GetPassword(SecretKey(server.attribute(QStringLiteral("ConnectString")), uKey))
            .value_or(QString());
    if (pw.text().isEmpty())
        return {};
    // An entry of an earlier file whose password has not been moved yet. It is read without
    // changing the file; moving it is left to the next save.
    const QString stored = decodedOr(pw.text(), entryName(server, user), QStringLiteral("Password"),
                                     BadEntryReporter());
    return stored.isEmpty() ? QString() : legacyUnscramble(stored);
}

// Returns whether an entry was removed. The secret goes with its entry, and a server left without
// users goes too, together with the defaults stored on it.
bool TdmGlobal::ProjDeleteEntry(const QString &AUserName, const QString &AServerName)
{
    TProjectsLock lock(ProjectsFileName());
    QDomDocument doc;
    LoadDocument(doc);
    const QDomElement root = doc.documentElement();
    const QString sKey = AServerName == kLocal ? kNoName : serverKey(AServerName);
    const QString uKey = userKey(AUserName);
    const bool osIdentified = AUserName == kOsIdentified;
    bool removed = false;
    QList<QDomElement> servers = childElements(root.firstChildElement(QStringLiteral("Servers")),
                                               QStringLiteral("Server"));
    // The lists are copies taken beforehand, so removing nodes does not disturb the walk. A file
    // may hold several server elements with the same name, and each matching one is looked at.
    for (auto it = servers.rbegin(); it != servers.rend(); ++it) {
        QDomElement s = *it;
        if (!s.hasAttribute(QStringLiteral("ConnectString"))
            || s.attribute(QStringLiteral("ConnectString")).toUpper() != sKey)
            continue;
        QDomElement users = s.firstChildElement(QStringLiteral("Users"));
        QList<QDomElement> list = childElements(users);
        for (auto ut = list.rbegin(); ut != list.rend(); ++ut) {
            const QString name = ut->attribute(QStringLiteral("UserName"));
            // The second half covers the rows listed as "<os-identified>": entries without a
            // UserName attribute and entries with the placeholder "XXX".
            const bool match = (ut->hasAttribute(QStringLiteral("UserName")) && name == uKey)
                               || (osIdentified && (!ut->hasAttribute(QStringLiteral("UserName")) || name == kNoName));
            if (!match)
                continue;
            // Only a marked entry has something in the store, so deleting another one does not
            // open it.
            if (ut->firstChildElement(QStringLiteral("Password")).hasAttribute(kStoreAttr))
                FSecretStore->DeletePassword(SecretKey(s.attribute(QStringLiteral("ConnectString")),
                                                     ut->attribute(QStringLiteral("UserName"), kNoName)));
            users.removeChild(*ut);
            removed = true;
            // At most one entry is removed from each matching server element, the last one that
            // fits, since the walk runs backwards.
            break;
        }
        if (users.isNull() || !users.hasChildNodes())
            s.parentNode().removeChild(s);
    }
    // Called even when nothing matched; if the content comes out the same, SaveDocument leaves the
    // file alone.
    SaveDocument(doc);
    return removed;
}

// Returns false when the server is not in the file, and only schema and bitmap are cleared then. A
// short description exists for users alone, so without a user entry the caller's own text stays in
// AShortDescription.
bool TdmGlobal::ProjGetUserDefaults(const QString &AServerName, const QString &AUserName, QString &AColorSchema,
                                    QString &ABackgroundBitmap, QString &AShortDescription,
                                    QString &ACustomIdentifier, QString &AHomeName, bool &AUseUnicode)
{
    AColorSchema.clear();
    ABackgroundBitmap.clear();
    QDomDocument doc;
    {
        ReadDocument(doc);
    }
    const QDomElement server = findServer(doc.documentElement(), serverKey(AServerName));
    if (server.isNull())
        return false;
    const TBadEntry bad = BadEntryReporter();
    const QString serverEntry = entryName(server);
    AColorSchema = storedText(server, QStringLiteral("ColorSchema"), serverEntry, bad);
    ABackgroundBitmap = storedText(server, QStringLiteral("BackgroundBitmap"), serverEntry, bad);
    ACustomIdentifier = storedText(server, QStringLiteral("CustomIdentifier"), serverEntry, bad);
    AHomeName = storedText(server, QStringLiteral("Homex64"), serverEntry, bad);
    AUseUnicode = textToBool(textOf(server, QStringLiteral("UseUnicode")));
    const QDomElement user = findUser(server, userKey(AUserName));
    // A user's entry replaces the server's values as a whole, even with empty ones: a schema the
    // user left blank does not fall back to the server's. The home is not part of this and comes
    // from the server.
    if (!user.isNull()) {
        const QString entry = entryName(server, user);
        AColorSchema = storedText(user, QStringLiteral("ColorSchema"), entry, bad);
        ABackgroundBitmap = storedText(user, QStringLiteral("BackgroundBitmap"), entry, bad);
        AShortDescription = storedText(user, QStringLiteral("ShortDescription"), entry, bad);
        ACustomIdentifier = storedText(user, QStringLiteral("CustomIdentifier"), entry, bad);
        AUseUnicode = textToBool(textOf(user, QStringLiteral("UseUnicode")));
    }
    return true;
}

// Saves one value for a connection already in the file. It first checks against the unlocked
// document whether anything would change, and only then takes the lock and repeats the change on a
// fresh copy.
void TdmGlobal::ProjSaveStringProperty(const TProjSession &ASession, const QString &AXmlTag,
                                       const QString &AXmlValue, bool ASaveAsDefault)
{
    // The tag becomes an element name: refuse what XML cannot hold rather than write a broken file.
    static const QRegularExpression validTag(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]*$"));
    // "ColorSchema" passes, while "My Tag", "1st" and an empty tag are refused.
    if (!validTag.match(AXmlTag).hasMatch())
        throw EErrorMessage(QStringLiteral("\"%1\" cannot be saved as a connection property.").arg(AXmlTag));
    const QString value = EncodeXmlChars(AXmlValue);
    // A connection that is not in the file (never saved, or removed meanwhile) saves nothing,
    // its defaults included: an entry made here would be a row without a logon behind it.
    const auto apply = [&](QDomDocument &doc) {
        // Run twice, first on a clone to see the effect and then on the locked document, so it
        // must depend on nothing but the document it is given.
        QDomElement root = doc.documentElement();
        QDomElement user = findUser(findServer(root, serverKey(ASession.Server)), userKey(ASession.Username));
        if (user.isNull())
            return;
        if (ASaveAsDefault) {
            // Global follows Servers in a new file.
            child(root, QStringLiteral("Servers"));
            setText(child(root, QStringLiteral("Global")), AXmlTag, value);
        }
        // The user was found above, so the server exists and no new one is made. The call matters
        // for the case of the stored name.
        QDomElement server = findOrAddServer(root, serverKey(ASession.Server));
        if (ASaveAsDefault)
            setText(server, AXmlTag, value);
        setText(user, AXmlTag, value);
    };
    {
        // The value the file already holds (the schema of every logon) needs neither lock nor write.
        QDomDocument shared;
        // Comes before the lock is taken, because ReadDocument may take the same lock itself.
        ReadDocument(shared);
        // Every logon saves the schema its entry mostly holds: seen without writing the document out twice.
        if (!ASaveAsDefault && userHoldsText(shared.documentElement(), serverKey(ASession.Server),
                                             userKey(ASession.Username), AXmlTag, value))
            return;
        const QByteArray before = shared.toByteArray(2);
        // A deep copy, since the shared document may be the cached tree. Applying the change there
        // would make later reads return a value that was never written.
        QDomDocument doc = shared.cloneNode(true).toDocument();
        apply(doc);
        // Equal bytes mean that the value is there already or that the connection is not in the
        // file; neither needs a write.
        if (doc.toByteArray(2) == before)
            return;
    }
    TProjectsLock lock(ProjectsFileName());
    QDomDocument doc;
    // The clone is not reused, because another instance may have saved between the check and the
    // lock, and writing the clone would undo its change.
    LoadDocument(doc);
    apply(doc);
    SaveDocument(doc);
}

// Looks in Global, then the server, then the user, and lets each later non-empty value replace the
// one before. With "A" in Global, nothing on the server and "B" for the user the result is "B";
// without the user's value it is "A".
QString TdmGlobal::ProjGetStringProperty(const TProjSession &ASession, const QString &AXmlTag,
                                         bool AReadGlobalValue, bool AReadServerValue)
{
    QString result;
    QDomDocument doc;
    {
        ReadDocument(doc);
    }
    const QDomElement root = doc.documentElement();
    const TBadEntry bad = BadEntryReporter();
    auto valueOf = [&](const QDomElement &parent) {
        const QDomElement e = parent.firstChildElement(AXmlTag);
        // A User element lies inside Users, which lies inside Server, so two steps up give the
        // server for the message.
        const QString entry = parent.tagName() == QLatin1String("User")
                                  ? entryName(parent.parentNode().parentNode().toElement(), parent)
                              : parent.tagName() == QLatin1String("Server") ? entryName(parent)
                                                                            : parent.tagName();
        // Trimmed before the callers test it, so a value of blanks counts as empty and does not
        // hide one from a wider level.
        return e.isNull() ? QString() : decodedOr(e.text(), entry, AXmlTag, bad).trimmed();
    };
    if (AReadGlobalValue) {
        const QString v = valueOf(root.firstChildElement(QStringLiteral("Global")));
        if (!v.isEmpty())
            result = v;
    }
    // Without a server entry there can be no user entry either, so the global value, if it was
    // asked for, is the answer.
    const QDomElement server = findServer(root, serverKey(ASession.Server));
    if (server.isNull())
        return result;
    if (AReadServerValue) {
        const QString v = valueOf(server);
        if (!v.isEmpty())
            result = v;
    }
    const QDomElement user = findUser(server, userKey(ASession.Username));
    if (!user.isNull()) {
        const QString v = valueOf(user);
        if (!v.isEmpty())
            result = v;
    }
    return result;
}

// ---- styles and images -------------------------------------------------------------------------

void TdmGlobal::InitStyles()
{
    // Without a GUI application there is no application palette to ask, so a plain one stands in.
    // The colours are taken once, when the module is made, and do not follow a later change of the
    // desktop's colours.
    const QPalette pal = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::palette() : QPalette();
    QFont tahoma(QStringLiteral("Tahoma"));
    // Lets Qt choose another sans-serif font where Tahoma is not installed.
    tahoma.setStyleHint(QFont::SansSerif);
    tahoma.setPixelSize(11);
    QFont underlined = tahoma;
    underlined.setUnderline(true);
    QFont bold = tahoma;
    bold.setBold(true);
    QFont boldUnderlined = bold;
    boldUnderlined.setUnderline(true);
    const QColor window = pal.color(QPalette::Base);
    const QColor windowText = pal.color(QPalette::Text);
    const QColor gray = pal.color(QPalette::Mid);
    const QColor grayText = pal.color(QPalette::Disabled, QPalette::Text);
    const QColor info = pal.color(QPalette::ToolTipBase);
    // A part left as std::nullopt is one the style does not set. Styles are found again by these
    // names, so a name changed here must be changed at its lookups too.
    auto add = [this](const QString &name, std::optional<QColor> bg, std::optional<QColor> fg,
                      std::optional<QFont> font) { FStyles.append(TGridStyle{name, bg, fg, font}); };
    add(QStringLiteral("cxStyleEven"), window, windowText, tahoma);
    add(QStringLiteral("cxStyleOdd"), QColor(0xF4, 0xF5, 0xFD), windowText, tahoma);
    add(QStringLiteral("cxStyleInactive"), gray, window, std::nullopt);
    add(QStringLiteral("cxStyleGrayText"), QColor(0xF2, 0xF2, 0xF2), grayText, std::nullopt);
    add(QStringLiteral("cxStyleLookupKeyCol"), info, std::nullopt, std::nullopt);
    add(QStringLiteral("cxStyleTitleRequiredField"), std::nullopt, std::nullopt, underlined);
    add(QStringLiteral("cxStyleTitleRequiredKeyField"), std::nullopt, std::nullopt, boldUnderlined);
    add(QStringLiteral("cxStyleTitleKeyField"), std::nullopt, std::nullopt, bold);
    add(QStringLiteral("cxStyleGreenText"), QColor(0xC6, 0xEF, 0xCE), QColor(0x00, 0x61, 0x00), std::nullopt);
    add(QStringLiteral("cxStyleGreenText2"), QColor(0xDF, 0xF4, 0xDA), QColor(0x00, 0x3F, 0x00), std::nullopt);
    add(QStringLiteral("cxStyleGreenText3"), QColor(0xEF, 0xFA, 0xEC), QColor(0x00, 0x20, 0x00), std::nullopt);
    const QColor tree[6] = {QColor(0xFF, 0xF2, 0xF2), QColor(0xF2, 0xF2, 0xFF), QColor(0xF2, 0xFF, 0xF2),
                            QColor(0xFF, 0xFF, 0xF2), QColor(0xFF, 0xF2, 0xFF), QColor(0xF2, 0xFF, 0xFF)};
    // Numbered from 1 to 6, the names TreeLevelStyle puts together.
    for (int i = 0; i < 6; ++i)
        add(QStringLiteral("cxStyleTree%1").arg(i + 1), tree[i], std::nullopt, std::nullopt);
    add(QStringLiteral("cxStyleUnicodeText"), std::nullopt, windowText, tahoma);
}

// An unknown name gives a shared style with nothing set, so callers get a usable reference without
// a check. References into the list hold as long as it does not grow, and InitStyles fills it in
// the constructor.
const TGridStyle &TdmGlobal::Style(const QString &AName) const
{
    for (const TGridStyle &s : FStyles)
        if (s.Name == AName)
            return s;
    static const TGridStyle none;
    return none;
}

// Levels repeat after six: 0 gives style 1, 5 gives 6 and 6 gives 1 again. Adding 6 before the
// second remainder keeps a negative level in range, so -1 gives 6.
const TGridStyle &TdmGlobal::TreeLevelStyle(int ALevel) const
{
    const int n = ((ALevel % 6) + 6) % 6 + 1;
    return Style(QStringLiteral("cxStyleTree%1").arg(n));
}

// Reduces the named styles to the plain colours a grid takes. A part the style leaves open becomes
// an invalid QColor, except for the required-field colour.
TGridStyles TdmGlobal::GridStyles() const
{
    TGridStyles r;
    r.cxStyleEven = Style(QStringLiteral("cxStyleEven")).Background.value_or(QColor());
    r.cxStyleOdd = Style(QStringLiteral("cxStyleOdd")).Background.value_or(QColor());
    r.cxStyleInactive = Style(QStringLiteral("cxStyleInactive")).Background.value_or(QColor());
    // The style leaves the colour to the grid's text colour; the record view still needs a valid
    // colour to mark a required caption at all.
    const QPalette pal = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::palette() : QPalette();
    r.cxStyleTitleRequiredField = Style(QStringLiteral("cxStyleTitleRequiredField")).TextColor.value_or(pal.color(QPalette::Text));
    const TGridStyle &gray = Style(QStringLiteral("cxStyleGrayText"));
    r.cxStyleGrayText = gray.TextColor.value_or(QColor());
    r.cxStyleGrayTextBackground = gray.Background.value_or(QColor());
    return r;
}

// ---- spreadsheet export ------------------------------------------------------------------------

namespace {

// Shows the wait cursor while an export runs, also when it fails.
class TExportCursor
{
public:
    TExportCursor()
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            // Qt keeps override cursors on a stack, so the destructor may take one off only if
            // this object put one on.
            FSet = true;
        }
    }
    ~TExportCursor()
    {
        if (FSet)
            QGuiApplication::restoreOverrideCursor();
    }

private:
    bool FSet = false;
};

// A table name may hold "/" or "..": keep it a plain file name inside the export folder.
QString safeFileStem(QString name)
{
    // The separators go first, because removing them can bring a dot to the front: "../a/b"
    // becomes "..ab" and then "ab". The result can be empty, which ExcelExport allows for.
    name.remove(QLatin1Char('/')).remove(QLatin1Char('\\')).remove(QChar(0));
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name.left(120);
}

// Counts the decimal digits, trailing zeros included. The loop body runs before the test, so 0
// counts as one digit.
int significantDigits(qulonglong v)
{
    int n = 0;
    do {
        ++n;
        v /= 10;
    } while (v);
    return n;
}

lxw_datetime toLxw(const QDateTime &d)
{
    lxw_datetime r{};
    r.year = d.date().year();
    r.month = d.date().month();
    r.day = d.date().day();
    r.hour = d.time().hour();
    r.min = d.time().minute();
    // The milliseconds become a fraction of the seconds: 30 s and 250 ms give 30.25.
    r.sec = d.time().second() + d.time().msec() / 1000.0;
    return r;
}

// A cell holds at most 32767 characters: a longer text keeps its start (never half a
// surrogate pair) and is counted, so that the user hears of it.
QString cellText(const QString &t, int &cut)
{
    constexpr qsizetype kMaxCellChars = 32767;
    // A quick way out: a text never has more characters than UTF-16 units, so one with few enough
    // units cannot be too long.
    if (t.size() <= kMaxCellChars)
        return t;
    qsizetype units = 0, chars = 0;
    while (units < t.size() && chars < kMaxCellChars) {
        // A complete surrogate pair is one character of two units, and a lone half counts as one
        // of its own.
        units += (t[units].isHighSurrogate() && units + 1 < t.size() && t[units + 1].isLowSurrogate()) ? 2 : 1;
        ++chars;
    }
    // The text was long in units but not in characters. For example, 20000 paired characters take
    // 40000 units and still fit, so they are neither cut nor counted.
    if (units >= t.size())
        return t;
    ++cut;
    return t.left(units);
}

void check(const vreport::XlsxApi *x, lxw_error e, const QString &fileName)
{
    if (e != LXW_NO_ERROR)
        throw os::EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, QString::fromUtf8(x->lxw_strerror(e))),
                              29);
}

} // namespace

// Writes the visible part of a grid and returns how many text cells had to be shortened. Rows are
// fetched and counted before the workbook is made, so a grid that is too large fails without
// leaving a file.
int TdmGlobal::ExportViewToXlsx(QAbstractItemView *AGrid, const QString &AFileName)
{
    int cut = 0;
    if (!AGrid || !AGrid->model())
        throw EErrorMessage(QStringLiteral("There is no grid to export."));
    QAbstractItemModel *model = AGrid->model();
    // A model that can wait for rows on their way (a non-blocking query) offers fetchAllRows;
    // asking any other one until it has no more is safe.
    bool complete = false;
    // invokeMethod returns false when the model has no such method, and the loop then fetches the
    // rows part by part. The direct connection runs the call here and now, so the row count taken
    // below includes what it fetched.
    if (!QMetaObject::invokeMethod(model, "fetchAllRows", Qt::DirectConnection, Q_RETURN_ARG(bool, complete)))
        while (model->canFetchMore(QModelIndex()))
            model->fetchMore(QModelIndex());
    // Only the columns the user sees, in the order they are shown: hidden columns may hold
    // values (such as keys or passwords) that must not leave the program.
    QList<int> columns;
    // Stays null for a view that is neither a table nor a tree; the columns then go out in model
    // order and none counts as hidden.
    const QHeaderView *header = nullptr;
    if (auto *tv = qobject_cast<QTableView *>(AGrid))
        header = tv->horizontalHeader();
    else if (auto *tr = qobject_cast<QTreeView *>(AGrid))
        header = tr->header();
    for (int v = 0; v < model->columnCount(); ++v) {
        // Runs over the positions on screen: if the user dragged column 2 to the front, position 0
        // gives logical index 2, and that column is written first.
        const int logical = header ? header->logicalIndex(v) : v;
        if (logical < 0 || (header && header->isSectionHidden(logical)))
            continue;
        columns << logical;
    }
    const int rows = model->rowCount();
    // The header takes one of the 1048576 rows, which leaves 1048575 for data.
    if (rows + 1 > 1048576)
        throw EErrorMessage(QStringLiteral("The grid has %1 rows; a spreadsheet holds at most 1048575 below its "
                                           "header.")
                                .arg(rows));
    QString libError;
    const vreport::XlsxApi *x = vreport::LoadXlsxApi(&libError);
    if (!x)
        throw os::EInOutError(QStringLiteral("Cannot create \"%1\": %2").arg(AFileName, libError), 5);
    const QByteArray path = QFile::encodeName(AFileName);
    lxw_workbook *wb = x->workbook_new(path.constData());
    if (!wb)
        throw os::EInOutError(QStringLiteral("Cannot create \"%1\".").arg(AFileName), 5);
    lxw_worksheet *ws = x->workbook_add_worksheet(wb, nullptr);
    lxw_format *bold = x->workbook_add_format(wb);
    x->format_set_bold(bold);
    lxw_format *dateFmt = x->workbook_add_format(wb);
    x->format_set_num_format(dateFmt, "yyyy-mm-dd");
    lxw_format *dateTimeFmt = x->workbook_add_format(wb);
    x->format_set_num_format(dateTimeFmt, "yyyy-mm-dd hh:mm:ss");
    // Returns a temporary byte array. Its constData() lasts until the end of the statement it is
    // used in, which covers the library call but not a pointer kept for later.
    auto text = [](const QString &s) { return s.toUtf8(); };
    for (int c = 0; c < columns.size(); ++c)
        x->worksheet_write_string(ws, 0, lxw_col_t(c),
                                  text(model->headerData(columns[c], Qt::Horizontal, Qt::DisplayRole).toString()).constData(),
                                  bold);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns.size(); ++c) {
            const QModelIndex idx = model->index(r, columns[c]);
            // The edit value comes first because it keeps its type, so that numbers and dates
            // arrive as such. The displayed text is the fallback for a model that offers nothing
            // else.
            QVariant v = model->data(idx, Qt::EditRole);
            if (!v.isValid())
                v = model->data(idx, Qt::DisplayRole);
            if (!v.isValid() || v.isNull())
                continue;
            // Row 0 holds the headers, so model row 0 goes to sheet row 1.
            const auto row = lxw_row_t(r + 1);
            const auto col = lxw_col_t(c);
            switch (v.typeId()) {
            case QMetaType::Bool:
                x->worksheet_write_boolean(ws, row, col, v.toBool(), nullptr);
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::Long: {
                const qlonglong n = v.toLongLong();
                // A spreadsheet keeps 15 significant digits; longer numbers stay exact as text.
                if (significantDigits(qulonglong(n < 0 ? -n : n)) > 15)
                    x->worksheet_write_string(ws, row, col, QByteArray::number(n).constData(), nullptr);
                else
                    x->worksheet_write_number(ws, row, col, double(n), nullptr);
                break;
            }
            case QMetaType::UInt:
            case QMetaType::ULongLong:
            case QMetaType::UShort:
            case QMetaType::ULong: {
                const qulonglong n = v.toULongLong();
                if (significantDigits(n) > 15)
                    x->worksheet_write_string(ws, row, col, QByteArray::number(n).constData(), nullptr);
                else
                    x->worksheet_write_number(ws, row, col, double(n), nullptr);
                break;
            }
            case QMetaType::Double:
            case QMetaType::Float:
                x->worksheet_write_number(ws, row, col, v.toDouble(), nullptr);
                break;
            case QMetaType::QDate: {
                // A plain date is given midnight as its time, and its cell format shows the date
                // alone.
                lxw_datetime d = toLxw(QDateTime(v.toDate(), QTime(0, 0)));
                x->worksheet_write_datetime(ws, row, col, &d, dateFmt);
                break;
            }
            case QMetaType::QDateTime: {
                lxw_datetime d = toLxw(v.toDateTime());
                x->worksheet_write_datetime(ws, row, col, &d, dateTimeFmt);
                break;
            }
            case QMetaType::QByteArray:
                x->worksheet_write_string(ws, row, col, v.toByteArray().toHex().constData(), nullptr);
                break;
            default: {
                // Text and all types without a case of their own are written in their string form.
                // An empty one leaves the cell blank.
                const QByteArray s = text(cellText(v.toString(), cut));
                if (!s.isEmpty())
                    x->worksheet_write_string(ws, row, col, s.constData(), nullptr);
                break;
            }
            }
        }
    }
    // The library collects the cells and writes the file when the workbook is closed, so this
    // result tells whether the export worked. Closing also frees the workbook and its formats, so
    // none of them may be used afterwards.
    check(x, x->workbook_close(wb), AFileName);
    setOwnerOnly(AFileName, false);
    return cut;
}

// Picks a folder and an unused name, writes the grid, tells the user and tries to open the result.
// It returns the file's full name even when nothing could open it, because the spreadsheet exists
// by then.
QString TdmGlobal::ExcelExport(QAbstractItemView *AGrid, const QString &AFilenameWithoutPath)
{
    TExportCursor cursor;
    QString folder;
    if (ExportFolder) {
        folder = ExportFolder();
    } else {
        const QString temp = os::PrivateTempFolder();
        folder = ReadStringParFromReg(QStringLiteral("dlgSettings"), QStringLiteral("Directories"),
                                      QStringLiteral("ExcelExport"), temp);
        // A folder from the settings may have been removed since, in which case the private
        // temporary folder is used. A folder given by the ExportFolder callback is taken without
        // this test.
        if (!QFileInfo(folder).isDir())
            folder = temp;
    }
    if (folder.isEmpty())
        throw EErrorMessage(QStringLiteral("There is no folder to export to."));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // Only XLSX can be written here, whatever the "Excel97 export" setting says.
    const QString stem = safeFileStem(AFilenameWithoutPath);
    // "EMP" exported at 2017-03-16 10:20:30 gives "EMP_20170316102030.xlsx". With an empty stem
    // the name is the time alone.
    const QString base = folder + (stem.isEmpty() ? QString() : stem + QLatin1Char('_'))
                         + Now().toString(QStringLiteral("yyyyMMddhhmmss"));
    QString fileName = base + QStringLiteral(".xlsx");
    // Two exports in the same second must not overwrite each other.
    for (int i = 1; QFileInfo::exists(fileName); ++i)
        fileName = base + QStringLiteral("_%1.xlsx").arg(i);
    const int cut = ExportViewToXlsx(AGrid, fileName);
    const QString shown = QDir::toNativeSeparators(fileName);
    // Cut cells do not make the export fail, so this warning comes in addition to the message that
    // the file was written.
    if (cut > 0)
        Notify(true, QStringLiteral("%1 cell(s) held more than 32767 characters, the most a spreadsheet cell "
                                    "holds; only their first 32767 characters were written to \"%2\".")
                         .arg(cut)
                         .arg(shown));
    Notify(false, QStringLiteral("The spreadsheet was written to \"%1\".").arg(shown));
    // The OpenPath callback, where set, replaces the desktop's opener for both the file and its
    // folder.
    const auto open = OpenPath ? OpenPath : [](const QString &p) { return os::ShellOpen(p); };
    if (!open(fileName)) {
        const QString folder = QFileInfo(fileName).absolutePath();
        const QString question = QStringLiteral("No program is set up to open \"%1\".\nDo you want to open its "
                                                "folder instead?")
                                     .arg(shown);
        // Without a question handler the folder is opened straight away. If the user declines,
        // nothing more is tried and no warning appears.
        if ((!OnUserQuestion || OnUserQuestion(question)) && !open(folder))
            Notify(true, QStringLiteral("No program could open \"%1\" or its folder.").arg(shown));
    }
    return fileName;
}

// ---- toolbar images ----------------------------------------------------------------------------

namespace {
// One more than the highest image number, 192. An image with a higher number needs this raised, or
// ilSpeedBar returns an empty icon for it.
constexpr int kSpeedBarCount = 193;

const QColor kBlue(0x2E, 0x6D, 0xB4);
const QColor kGreen(0x2E, 0x8B, 0x3A);
const QColor kRed(0xC0, 0x39, 0x2B);
const QColor kInk(0x40, 0x40, 0x40);

// A small table: header row in the given colour, white cells with grid lines.
void drawTable(QPainter &p, const QRectF &r, const QColor &header)
{
    // The callers use coordinates ending in .5, so that a line one pixel wide covers one row of
    // pixels instead of blurring over two. Pen and brush stay changed afterwards, so whatever is
    // drawn next sets its own.
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    // Starts half a pixel inside the frame, so that the header colour does not paint over the
    // border line.
    p.fillRect(QRectF(r.left() + 0.5, r.top() + 0.5, r.width() - 0.5, r.height() / 3.0), header);
    const qreal rowH = r.height() / 3.0;
    p.drawLine(QPointF(r.left(), r.top() + 2 * rowH), QPointF(r.right(), r.top() + 2 * rowH));
    p.drawLine(QPointF(r.center().x(), r.top() + rowH), QPointF(r.center().x(), r.bottom()));
}

void drawLens(QPainter &p, const QPointF &c, qreal radius)
{
    // The white is partly transparent, so the table under the lens stays visible.
    p.setBrush(QColor(255, 255, 255, 200));
    p.setPen(QPen(kInk, 1.5));
    p.drawEllipse(c, radius, radius);
    // The handle starts near the rim, since 0.7 of the radius both across and down is about one
    // radius away, and runs on to the lower right.
    p.drawLine(c + QPointF(radius * 0.7, radius * 0.7), c + QPointF(radius * 1.9, radius * 1.9));
}

void drawArrow(QPainter &p, const QPointF &from, const QPointF &to, const QColor &color)
{
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    // Runs from the tip back to the tail. Changing the angle of a QLineF keeps its first point, so
    // both copies stay at the tip and form the head, 35 degrees to either side of the shaft.
    const QLineF l(to, from);
    QLineF a = l;
    a.setLength(4);
    a.setAngle(l.angle() + 35);
    QLineF b = l;
    b.setLength(4);
    b.setAngle(l.angle() - 35);
    p.drawLine(a);
    p.drawLine(b);
}

void drawFolder(QPainter &p)
{
    p.setPen(QPen(QColor(0x9A, 0x6B, 0x00), 1));
    p.setBrush(QColor(0xF2, 0xC1, 0x4E));
    QPolygonF f;
    f << QPointF(1.5, 4.5) << QPointF(6, 4.5) << QPointF(7.5, 6) << QPointF(14.5, 6) << QPointF(14.5, 14.5)
      << QPointF(1.5, 14.5);
    p.drawPolygon(f);
}

// A sync-edit range mark: a bracket with a plus (create) or a minus (remove).
void drawRangeMark(QPainter &p, bool create)
{
    p.setPen(QPen(kBlue, 1.5));
    p.drawLine(QPointF(4, 2), QPointF(2, 2));
    p.drawLine(QPointF(2, 2), QPointF(2, 14));
    p.drawLine(QPointF(2, 14), QPointF(4, 14));
    const QColor c = create ? kGreen : kRed;
    p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 8), QPointF(14, 8));
    if (create)
        p.drawLine(QPointF(10.5, 4.5), QPointF(10.5, 11.5));
}

// Draws image AIndex; false for a number no toolbar, menu or gutter uses.
bool drawSpeedBarImage(QPainter &p, int AIndex)
{
    // Image 13 shows digit 0 and image 22 digit 9. The range is dealt with before the switch,
    // which has no cases for it.
    if (AIndex >= 13 && AIndex <= 22) { // bookmarks 0 to 9 carry their digit, as the gutter shows them
        p.setBrush(kBlue);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
        QFont f;
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::number(AIndex - 13));
        return true;
    }
    // Every number with a case here also stands in ilSpeedBarUsedImages; a new image has to be
    // added in both places.
    switch (AIndex) {
    case 0: // a table
        drawTable(p, QRectF(1.5, 2.5, 13, 11), kBlue);
        return true;
    case 1: // a view: a table seen through a lens
        drawTable(p, QRectF(1.5, 2.5, 13, 11), kGreen);
        drawLens(p, QPointF(9, 9), 3);
        return true;
    case 2: // the "Tables" tab: two tables
        // Drawn from back to front: the second table covers a corner of the first.
        drawTable(p, QRectF(4.5, 1.5, 10, 8), kBlue);
        drawTable(p, QRectF(1.5, 6.5, 10, 8), kBlue);
        return true;
    case 3: // the "Views" tab: two views
        drawTable(p, QRectF(4.5, 1.5, 10, 8), kGreen);
        drawTable(p, QRectF(1.5, 6.5, 10, 8), kGreen);
        drawLens(p, QPointF(7, 10), 2.5);
        return true;
    case 4: { // print: a printer with a sheet
        p.setPen(QPen(kInk, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(0x80, 0x80, 0x80));
        p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 10.5, 7, 4));
        p.setPen(QPen(kGreen, 1));
        p.drawPoint(QPointF(12.5, 8.5));
        return true;
    }
    case 5: // spreadsheet export: a green sheet with cells
        drawTable(p, QRectF(1.5, 1.5, 13, 13), kGreen);
        return true;
    case 6: { // edit a file: a page and a pencil
        p.setPen(QPen(kInk, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 0.5, 9, 13));
        p.setPen(QPen(kBlue, 1));
        for (int y = 3; y <= 9; y += 3)
            p.drawLine(QPointF(3.5, y + 0.5), QPointF(8.5, y + 0.5));
        p.setPen(QPen(QColor(0xC0, 0x80, 0x00), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14, 6), QPointF(8, 14));
        return true;
    }
    case 7: // explore a folder
        drawFolder(p);
        return true;
    case 45: // load workset: open folder, arrow out of it
        drawFolder(p);
        drawArrow(p, QPointF(10, 12), QPointF(10, 1.5), kBlue);
        return true;
    case 46: // save workset: a disk
        p.setPen(QPen(kInk, 1));
        p.setBrush(kBlue);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(0xDD, 0xDD, 0xDD));
        p.drawRect(QRectF(3.5, 9.5, 9, 5));
        return true;
    case 79: { // connect: a plug
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(0x70, 0x70, 0x70));
        p.drawRoundedRect(QRectF(3.5, 5.5, 7, 6), 1.5, 1.5);
        p.setPen(QPen(kInk, 1.5));
        p.drawLine(QPointF(10.5, 7), QPointF(14.5, 7));
        p.drawLine(QPointF(10.5, 10), QPointF(14.5, 10));
        p.setPen(QPen(kGreen, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.5, 8.5), QPointF(1, 8.5));
        return true;
    }
    case 94: { // SQL: a page with text lines
        p.setPen(QPen(kInk, 1));
        p.setBrush(Qt::white);
        QPolygonF page;
        page << QPointF(2.5, 0.5) << QPointF(10.5, 0.5) << QPointF(13.5, 3.5) << QPointF(13.5, 15.5)
             << QPointF(2.5, 15.5);
        p.drawPolygon(page);
        p.setPen(QPen(kBlue, 1));
        for (int y = 5; y <= 13; y += 2)
            p.drawLine(QPointF(4.5, y + 0.5), QPointF(y % 4 ? 11.5 : 9.5, y + 0.5));
        return true;
    }
    case 154: // commit: a green tick
        p.setPen(QPen(kGreen, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF() << QPointF(2.5, 8.5) << QPointF(6.5, 12.5) << QPointF(13.5, 3.5));
        return true;
    case 155: { // rollback: a red arrow turning back
        p.setPen(QPen(kRed, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. This one
        // starts at the top and runs 270 degrees clockwise to the left side, leaving the upper
        // left quarter open for the arrow, which starts at the arc's top end.
        p.drawArc(QRectF(3, 3, 10, 10), 90 * 16, -270 * 16);
        drawArrow(p, QPointF(8, 3), QPointF(3, 3), kRed);
        return true;
    }
    case 171: // data browser: a table under a lens
        drawTable(p, QRectF(0.5, 0.5, 12, 10), kBlue);
        drawLens(p, QPointF(9.5, 9.5), 3.5);
        return true;
    case 180: // create sync range
        drawRangeMark(p, true);
        return true;
    case 182: // remove sync range
        drawRangeMark(p, false);
        return true;
    case 192: { // refresh: a circular arrow
        p.setPen(QPen(kGreen, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // From 60 degrees it runs 280 degrees anticlockwise to 340, which leaves a gap of 80
        // degrees on the right, where the arrow head is drawn.
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 60 * 16, 280 * 16);
        drawArrow(p, QPointF(9, 3), QPointF(13.5, 4.5), kGreen);
        return true;
    }
    default:
        return false;
    }
}
} // namespace

int TdmGlobal::ilSpeedBarCount() const
{
    // The size of the number range, not the number of pictures; many numbers below it have no
    // image.
    return kSpeedBarCount;
}

// Draws an image the first time it is asked for and keeps it. An empty icon is the answer for a
// number out of range, for one without a picture and when there is no GUI application.
QIcon TdmGlobal::ilSpeedBar(int AIndex) const
{
    // Pixmaps need the GUI; a number that nothing uses has no image.
    if (AIndex < 0 || AIndex >= kSpeedBarCount || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return {};
    if (const auto it = FSpeedBarCache.constFind(AIndex); it != FSpeedBarCache.cend())
        return it.value();
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    bool drawn = false;
    {
        // The painter has its own block so that it has finished before the pixmap is copied into
        // the icon.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        drawn = drawSpeedBarImage(p, AIndex);
    }
    const QIcon icon = drawn ? QIcon(pm) : QIcon();
    // The empty icon of an unused number is kept as well, so that number is tried just once.
    FSpeedBarCache.insert(AIndex, icon);
    return icon;
}

// Lists the numbers drawSpeedBarImage has a picture for, the ten bookmarks 13 to 22 included. It
// is kept by hand and has to follow the cases there.
QList<int> TdmGlobal::ilSpeedBarUsedImages()
{
    QList<int> r{0, 1, 2, 3, 4, 5, 6, 7};
    for (int i = 13; i <= 22; ++i)
        r << i;
    r << 45 << 46 << 79 << 94 << 154 << 155 << 171 << 180 << 182 << 192;
    return r;
}
