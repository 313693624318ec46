#include "connect/Connect.h"

#include "connect/PasswdExp.h"
#include "connect/UtilsOracle.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridDelegate.h"
#include "platform/grid/GridPrinter.h"
#include "shell/base/Printing.h"
#include "platform/grid/MemoryDataSource.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraHomes.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraServerEnumerator.h"
#include "platform/oda/OraSession.h"
#include "platform/os/System.h"
#include "shell/base/GlobalData.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsRegistry.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>

static void ShowTnsButtonFor(QToolButton *button, const QString &homeName);

namespace {

const QString kForm = QStringLiteral("dlgConnect");
const QStringList kConnectModes = {QStringLiteral("Normal"),      QStringLiteral("as SYSOPER"),
                                   QStringLiteral("as SYSDBA"),   QStringLiteral("as SYSASM"),
                                   QStringLiteral("as SYSBACKUP"), QStringLiteral("as SYSDG"),
                                   QStringLiteral("as SYSKM")};
const QStringList kColorSchemas = {QString(), QStringLiteral("Blue"), QStringLiteral("Gray"),
                                   QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Yellow")};
const QString kLocal = QStringLiteral("<local>");
const QString kOsIdentified = QStringLiteral("<os-identified>");
// A logo is a small picture; anything needing more is refused rather than decoded.
constexpr int kLogoAllocationLimitMb = 64;

// Freed by FreeConnectDialog while the application lives; a process that ends through exit()
// (the display went away) drops it instead, since widgets cannot be destroyed then.
struct TConnectDialogHolder
{
    std::unique_ptr<TdlgConnect> Dialog;
    ~TConnectDialogHolder() { (void)Dialog.release(); }
    TdlgConnect *get() const { return Dialog.get(); }
    explicit operator bool() const { return bool(Dialog); }
};
TConnectDialogHolder g_dlgConnect;

int g_argc = 0;
char **g_argv = nullptr;
// The parameters the program routine was given; they win over the process's own arguments.
QStringList g_params;
bool g_paramsSet = false;

// Restores the cursor on every way out.
struct TWaitCursor
{
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

void SetStatus(const QString &AText)
{
    ShellServices().StatusMessage(AText);
}

} // namespace

// ---- pure rules --------------------------------------------------------------------------------

TCommandLineLogon SplitLogonText(const QString &AText)
{
    TCommandLineLogon r;
    QString text = AText.trimmed();
    const QString upper = text.toUpper();
    static const struct { const char *suffix; int mode; } kSuffixes[] = {
        {"AS SYSASM", 3}, {"AS SYSDBA", 2}, {"AS SYSOPER", 1}};
    for (const auto &s : kSuffixes) {
        const QString suffix = QString::fromLatin1(s.suffix);
        if (upper.endsWith(suffix)) {
            text = text.left(text.size() - suffix.size()).trimmed();
            r.ConnectMode = s.mode;
            break;
        }
    }
    // Split at the first "/" and the first "@", like SQL*Plus (so a password cannot hold "@").
    qsizetype slash = text.indexOf(QLatin1Char('/'));
    qsizetype at = text.indexOf(QLatin1Char('@'));
    if (slash < 0)
        slash = text.size();
    if (at < 0)
        at = text.size();
    if (at < slash)
        slash = at;
    r.User = text.left(slash);
    r.Password = slash < at ? text.mid(slash + 1, at - slash - 1) : QString();
    r.Service = text.mid(at + 1);
    return r;
}

bool LooksLikePath(const QString &AText)
{
    // A logon is user/password@service; a path starts at a folder or ends in a file type.
    for (const char *start : {"/", "./", "../", "~/"})
        if (AText.startsWith(QLatin1String(start)))
            return true;
    if (AText.endsWith(QLatin1Char('/')))
        return true;
    static const QStringList types = {
        QStringLiteral("sql"), QStringLiteral("txt"), QStringLiteral("pks"), QStringLiteral("pkb"),
        QStringLiteral("pck"), QStringLiteral("prc"), QStringLiteral("fnc"), QStringLiteral("trg"),
        QStringLiteral("typ"), QStringLiteral("tps"), QStringLiteral("tpb"), QStringLiteral("vw"),
        QStringLiteral("tab"), QStringLiteral("seq"), QStringLiteral("syn"), QStringLiteral("xml"),
        QStringLiteral("csv"), QStringLiteral("log"), QStringLiteral("ini"), QStringLiteral("sh")};
    // Dots of a service name (orcl.example.com) end in no file type.
    const qsizetype dot = AText.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < AText.lastIndexOf(QLatin1Char('/')))
        return false;
    return types.contains(AText.mid(dot + 1).toLower());
}

bool ParseCommandLineLogon(const QStringList &AParams, TCommandLineLogon &ALogon,
                           const std::function<bool(const QString &)> &AFileExists)
{
    if (AParams.isEmpty())
        return false;
    const QString last = AParams.last();
    if (last.contains(QLatin1Char('\\')))
        return false;
    const QString name = UnquoteText(last).trimmed();
    if (AFileExists && AFileExists(name))
        return false;
    if (LooksLikePath(name))
        return false;
    ALogon = SplitLogonText(last);
    return true;
}

bool IsDirectService(const QString &AService)
{
    const QString s = AService.trimmed();
    return s.contains(QLatin1Char(':')) && !s.contains(QLatin1Char('/'));
}

QString NormalizeUserName(const QString &AUser)
{
    const QString u = AUser.trimmed();
    return u.startsWith(QLatin1Char('"')) ? u : u.toUpper();
}

int ConnectModeIndexOfText(const QString &AText)
{
    static const QStringList known = {QStringLiteral("normal"), QStringLiteral("as sysoper"),
                                      QStringLiteral("as sysdba"), QStringLiteral("as sysasm")};
    const qsizetype i = known.indexOf(AText);
    return i < 0 ? 0 : int(i);
}

TRecentAge RecentAgeOf(const QDateTime &ATimestamp, const QDateTime &ANow)
{
    if (!ATimestamp.isValid())
        return TRecentAge::None;
    if (ATimestamp > ANow.addDays(-1))
        return TRecentAge::Day;
    if (ATimestamp > ANow.addDays(-7))
        return TRecentAge::Week;
    if (ATimestamp > ANow.addDays(-15))
        return TRecentAge::Fortnight;
    return TRecentAge::None;
}

QString RecentAgeStyleName(TRecentAge AAge)
{
    switch (AAge) {
    case TRecentAge::Day: return QStringLiteral("cxStyleGreenText");
    case TRecentAge::Week: return QStringLiteral("cxStyleGreenText2");
    case TRecentAge::Fortnight: return QStringLiteral("cxStyleGreenText3");
    case TRecentAge::None: break;
    }
    return QString();
}

bool RecentAgeColors(TRecentAge AAge, bool ASelected, QColor &ABackground, QColor &AText)
{
    const QString name = RecentAgeStyleName(AAge);
    if (name.isEmpty())
        return false;
    QColor bg, fg;
    if (TdmGlobal *dm = dmGlobal()) {
        const TGridStyle &st = dm->Style(name);
        if (st.Background)
            bg = *st.Background;
        if (st.TextColor)
            fg = *st.TextColor;
    }
    if (!bg.isValid() || !fg.isValid()) {
        // The global data module's values, for when it does not exist (tests, early start).
        switch (AAge) {
        case TRecentAge::Day: bg = QColor(0xC6, 0xEF, 0xCE); fg = QColor(0x00, 0x61, 0x00); break;
        case TRecentAge::Week: bg = QColor(0xDF, 0xF4, 0xDA); fg = QColor(0x00, 0x3F, 0x00); break;
        default: bg = QColor(0xEF, 0xFA, 0xEC); fg = QColor(0x00, 0x20, 0x00); break;
        }
    }
    ABackground = ASelected ? fg : bg;
    AText = ASelected ? bg : fg;
    return true;
}

QString TnsBackupFileName(const QString &AFileName)
{
    return AFileName.left(AFileName.size() - 3) + QStringLiteral("~or");
}

QString TnsEditWarning(const QString &AFileName)
{
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("Do you really want to edit the Oracle TNS names configuration file") + crlf +
           QLatin1Char('"') + AFileName + QStringLiteral("\"  manually?") + crlf + crlf +
           QStringLiteral("It is strictly recommended to use Oracle Net Configuration Assistent") + crlf +
           QStringLiteral("or other Oracle configuration tools for changing your local TNS names.") + crlf + crlf +
           QStringLiteral("Please press the \"Cancel\" button if you are no expert in configuring") + crlf +
           QStringLiteral("your local TNS names manually.");
}

QImage LoadLogoPicture(const QString &AFileName)
{
    if (AFileName.isEmpty() || !QFileInfo(AFileName).isFile())
        return QImage();
    const bool jpeg = QFileInfo(AFileName).suffix().toUpper() == QLatin1String("JPG");
    QImageReader reader(AFileName, jpeg ? "jpeg" : "bmp");
    reader.setDecideFormatFromContent(false);
    reader.setAllocationLimit(kLogoAllocationLimitMb);
    const QImage img = reader.read();
    if (img.isNull() || img.height() <= 0)
        return QImage();
    return img;
}

QImage ScaleLogo(const QImage &APicture)
{
    if (APicture.isNull() || APicture.height() <= 0)
        return QImage();
    const int w = int(27.0 * APicture.width() / APicture.height());
    if (w <= 0)
        return QImage();
    return APicture.scaled(w, 27, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void SetConnectCommandLine(int argc, char **argv)
{
    g_argc = argc;
    g_argv = argv;
}

void SetConnectCommandLine(const QStringList &AParams)
{
    g_params = AParams;
    g_paramsSet = true;
}

void WipeCommandLinePassword(char *AArg)
{
    if (!AArg)
        return;
    // The password runs from the first "/" to the first "@" (or the end); "@" before "/" means none.
    char *slash = std::strchr(AArg, '/');
    char *at = std::strchr(AArg, '@');
    if (!slash || (at && at < slash))
        return;
    char *end = at ? at : AArg + std::strlen(AArg);
    // Keep a trailing " AS SYSDBA" readable: only the password itself is blanked.
    if (!at) {
        const size_t len = std::strlen(AArg);
        for (const char *suffix : {" as sysasm", " as sysdba", " as sysoper"}) {
            const size_t sl = std::strlen(suffix);
            if (len >= sl && strncasecmp(AArg + len - sl, suffix, sl) == 0) {
                end = AArg + len - sl;
                break;
            }
        }
    }
    for (char *p = slash + 1; p < end; ++p)
        *p = '*';
}

// ---- the recent grid's look ----------------------------------------------------------------------

namespace {

class TRecentDelegate : public vgrid::GridDelegate
{
public:
    TRecentDelegate(TdlgConnect *ADialog, vgrid::MemoryDataSource *ASource)
        : vgrid::GridDelegate([](const QModelIndex &) {
              vgrid::EditorSpec s;
              s.readOnly = true;
              return s;
          }, ADialog),
          FDialog(ADialog), FSource(ASource)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        vgrid::GridDelegate::initStyleOption(option, index);
        if (vgrid::RowKind(index.data(vgrid::RowKindRole).toInt()) != vgrid::RowKind::Data)
            return;
        const int row = index.data(vgrid::SourceRowRole).toInt();
        if (row < 0 || row >= FSource->rowCount())
            return;
        const bool selected = option->state & QStyle::State_Selected;
        if (index.column() == TdlgConnect::rfColorSchema) {
            const qsizetype scheme = kColorSchemas.indexOf(FSource->value(row, TdlgConnect::rfColorSchema).toString());
            QColor bg, fg;
            if (ConnectSchemeColors(int(scheme), bg, fg)) {
                option->backgroundBrush = selected ? fg : bg;
                option->palette.setColor(QPalette::Text, fg);
                option->palette.setColor(QPalette::Highlight, fg);
                option->palette.setColor(QPalette::HighlightedText, bg);
                return;
            }
        }
        // History: equal neighbouring servers show once.
        if (index.column() == TdlgConnect::rfServer && FDialog->tcSort->currentIndex() == 0 && index.row() > 0) {
            const QModelIndex above = index.sibling(index.row() - 1, index.column());
            if (above.data(Qt::DisplayRole) == index.data(Qt::DisplayRole))
                option->text.clear();
        }
        const QDateTime now = FDialog->Now ? FDialog->Now() : QDateTime::currentDateTime();
        QColor bg, fg;
        if (RecentAgeColors(RecentAgeOf(FSource->value(row, TdlgConnect::rfTimestamp).toDateTime(), now), selected,
                            bg, fg)) {
            option->backgroundBrush = bg;
            option->palette.setColor(QPalette::Text, fg);
            option->palette.setColor(QPalette::Highlight, bg);
            option->palette.setColor(QPalette::HighlightedText, fg);
        }
    }

private:
    TdlgConnect *FDialog;
    vgrid::MemoryDataSource *FSource;
};

// The colour scheme list draws each scheme in its caption colours.
class TColorSchemaDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int scheme = index.row();
        QColor bg = option.palette.color(QPalette::Base), fg = option.palette.color(QPalette::Text);
        ConnectSchemeColors(scheme, bg, fg);
        p->save();
        p->fillRect(option.rect, bg);
        if (option.state & QStyle::State_Selected)
{
            QColor c = option.palette.color(QPalette::Highlight);
            c.setAlpha(96);
            p->fillRect(option.rect, c);
        }
        p->setPen(fg);
        p->drawText(option.rect.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(option.fontMetrics.height() + 2);
        return s;
    }
};

// The service box refreshes its list when it drops down.
class TServiceCombo : public QComboBox
{
public:
    std::function<void()> BeforePopup;
    using QComboBox::QComboBox;
    void showPopup() override
    {
        if (BeforePopup)
            Guarded(BeforePopup);
        QComboBox::showPopup();
    }
};

QToolButton *MakeToolButton(QWidget *parent, const QString &name, const QString &hint, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setText(text);
    return b;
}

} // namespace

// ---- the dialog ------------------------------------------------------------------------------

TdlgConnect *dlgConnect()
{
    return g_dlgConnect.get();
}

TdlgConnect *CreateConnectDialog(QWidget *parent)
{
    if (!g_dlgConnect) {
        // Owned here, not by a parent window, so that it is freed exactly once.
        Q_UNUSED(parent);
        g_dlgConnect.Dialog = std::make_unique<TdlgConnect>();
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { FreeConnectDialog(); });
    }
    return g_dlgConnect.get();
}

void FreeConnectDialog()
{
    FreePasswdExpDialog();
    g_dlgConnect.Dialog.reset();
}

TdlgConnect::TdlgConnect(QWidget *parent) : TdlgAnyModal(parent)
{
    Init(false);
}

TdlgConnect::TdlgConnect(QWidget *parent, bool ABuildNow) : TdlgAnyModal(parent)
{
    Init(ABuildNow);
}

void TdlgConnect::Init(bool ABuildNow)
{
    setObjectName(kForm);
    FRecentRows = new QList<TRecentConnection>;
    CommandLineParams = [] {
        if (g_paramsSet)
            return g_params;
        QStringList r;
        for (int i = 1; i < g_argc; ++i)
            r << QString::fromLocal8Bit(g_argv[i]);
        if (!g_argv)
            r = QCoreApplication::arguments().mid(1);
        return r;
    };
    WipeCommandLine = [] {
        // Only the process's own copy of the logon that was read.
        if (g_argv && g_argc > 1
            && (!g_paramsSet || (!g_params.isEmpty() && g_params.last() == QString::fromLocal8Bit(g_argv[g_argc - 1]))))
            WipeCommandLinePassword(g_argv[g_argc - 1]);
    };
    ShellOpen = [](const QString &f) { return os::ShellOpen(f); };
    StartProgram = [](const QString &p, const QStringList &a) { return RunProcess(p, a) == 0; };
    ShowInformation = [this](const QString &t) {
        QMessageBox box(QMessageBox::Information, windowTitle(), t, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        ExecDialog(box);
    };
    ShowException = [](const std::exception &) { HandleApplicationException(std::current_exception()); };
    Now = [] { return QDateTime::currentDateTime(); };
    IPVersion = [] {
        return ReadIntegerParFromReg(QStringLiteral("dlgSettings"), QStringLiteral("Session"),
                                     QStringLiteral("IPversion"), 0) == 1 ? 6 : 4;
    };
    FormCreate();
    if (ABuildNow)
        EnsureWidgets();
    FormCreateSteps();
}

TdlgConnect::~TdlgConnect()
{
    delete FRecentRows;
}

void TdlgConnect::FormCreate()
{
    QString description = GetExeFileDescription();
    if (description.isEmpty())
        description = QStringLiteral("Vorn Free 12");
    setWindowTitle(QStringLiteral("Connect to Oracle RDBMS - ") + description);

    // The recent connections' rows: the logon fills them whether or not the grid exists.
    FRecentSource = new vgrid::MemoryDataSource(this);
    FRecentSource->setReadOnly(true);
    auto field = [](const char *name, const char *caption, vgrid::FieldKind kind = vgrid::FieldKind::String) {
        vgrid::GridField f;
        f.name = QString::fromLatin1(name);
        f.caption = QString::fromLatin1(caption);
        f.kind = kind;
        f.readOnly = true;
        return f;
    };
    // No password column: saved passwords stay in the secret store until a row is chosen.
    FRecentSource->setFields({field("Server", "Server"), field("User", "User"),
                              field("ConnectMode", "Connect mode"),
                              field("Timestamp", "Timestamp", vgrid::FieldKind::DateTime),
                              field("CustomIdentifier", "Custom Category"), field("ColorSchema", "Color"),
                              field("BackgroundBitmap", "Logo File Name"),
                              field("ShortDescription", "Short Description"), field("OracleHome", "OCI DLL"),
                              field("OracleVersion", "Oracle Version"), field("UseUnicode", "Unicode")});

    // Each handler is wired once, to its field: the field calls it for its own changes and, once
    // the control exists, for the control's signals.
    FUserBox.OnEditTextChanged = GuardedHandler(&TdlgConnect::cmbUserChange);
    FServiceBox.OnEditTextChanged = GuardedHandler(&TdlgConnect::cmbConnectChange);
    FLogo.OnTextChanged = GuardedHandler(&TdlgConnect::edBackgroundBitmapChange);
    FSortTabs.OnCurrentChanged = GuardedHandler(&TdlgConnect::tcSortChange);
    FHomesBox.OnCurrentIndexChanged = GuardedHandler(&TdlgConnect::cmbHomesPropertiesChange);
    FModeBox.addItems(kConnectModes);
    FSchemaBox.addItems(kColorSchemas);
}

std::function<void()> TdlgConnect::GuardedHandler(void (TdlgConnect::*AHandler)())
{
    return [this, AHandler] { Guarded([this, AHandler] { (this->*AHandler)(); }); };
}

void TdlgConnect::EnsureWidgets()
{
    if (!FBuilt)
        BuildControls();
}

void TdlgConnect::BuildControls()
{
    // Set first: the controls are used through their members while they are made.
    FBuilt = true;
    auto *outer = new QVBoxLayout(ClientArea());
    auto *top = new QHBoxLayout;
    outer->addLayout(top, 1);

    // --- Login and Optional panels
    auto *left = new QVBoxLayout;
    top->addLayout(left);
    auto *plLogin = new QFrame(ClientArea());
    plLogin->setObjectName(QStringLiteral("plLogin"));
    plLogin->setFrameShape(QFrame::StyledPanel);
    auto *lf = new QGridLayout(plLogin);
    int r = 0;
    lf->addWidget(new QLabel(QStringLiteral("Login"), plLogin), r++, 0, 1, 3);
    lf->addWidget(new QLabel(QStringLiteral("User name"), plLogin), r, 0);
    cmbUser = new QComboBox(plLogin);
    cmbUser->setObjectName(QStringLiteral("cmbUser"));
    cmbUser->setEditable(true);
    cmbUser->setInsertPolicy(QComboBox::NoInsert);
    lf->addWidget(cmbUser, r++, 1, 1, 2);
    lf->addWidget(new QLabel(QStringLiteral("Password"), plLogin), r, 0);
    edPassword = new QLineEdit(plLogin);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    lf->addWidget(edPassword, r, 1);
    btnDefaultPassword = MakeToolButton(plLogin, QStringLiteral("btnDefaultPassword"),
                                        QStringLiteral("Copy user name in password box "), QStringLiteral("..."));
    lf->addWidget(btnDefaultPassword, r++, 2);
    cbSavePassword = new QCheckBox(QStringLiteral("Save Password"), plLogin);
    cbSavePassword->setObjectName(QStringLiteral("cbSavePassword"));
    lf->addWidget(cbSavePassword, r++, 1, 1, 2);
    lf->addWidget(new QLabel(QStringLiteral("Oracle SQL*Net Service Name  or\nHostname:Port:SN=Servicename"), plLogin),
                  r++, 0, 1, 3);
    auto *service = new TServiceCombo(plLogin);
    service->BeforePopup = [this] { cmbConnectPropertiesInitPopup(); };
    cmbConnect = service;
    cmbConnect->setObjectName(QStringLiteral("cmbConnect"));
    cmbConnect->setEditable(true);
    cmbConnect->setInsertPolicy(QComboBox::NoInsert);
    cmbConnect->setMaxVisibleItems(15);
    lf->addWidget(cmbConnect, r++, 0, 1, 3);
    lf->addWidget(new QLabel(QStringLiteral("Connect mode"), plLogin), r, 0);
    cmbConnectMode = new QComboBox(plLogin);
    cmbConnectMode->setObjectName(QStringLiteral("cmbConnectMode"));
    lf->addWidget(cmbConnectMode, r++, 1, 1, 2);
    cbUseUnicode = new QCheckBox(QStringLiteral("Enable Unicode"), plLogin);
    cbUseUnicode->setObjectName(QStringLiteral("cbUseUnicode"));
    lf->addWidget(cbUseUnicode, r++, 1, 1, 2);
    left->addWidget(plLogin);

    auto *plOptional = new QFrame(ClientArea());
    plOptional->setObjectName(QStringLiteral("plOptional"));
    plOptional->setFrameShape(QFrame::StyledPanel);
    auto *of = new QGridLayout(plOptional);
    r = 0;
    of->addWidget(new QLabel(QStringLiteral("Optional"), plOptional), r++, 0, 1, 3);
    of->addWidget(new QLabel(QStringLiteral("Custom Category"), plOptional), r, 0);
    cmbCustomIdentifier = new QComboBox(plOptional);
    cmbCustomIdentifier->setObjectName(QStringLiteral("cmbCustomIdentifier"));
    cmbCustomIdentifier->setEditable(true);
    cmbCustomIdentifier->setToolTip(QStringLiteral("Name for custom grouping such as server location, project name, etc."));
    of->addWidget(cmbCustomIdentifier, r++, 1, 1, 2);
    of->addWidget(new QLabel(QStringLiteral("Short Description"), plOptional), r, 0);
    edShortDescription = new QLineEdit(plOptional);
    edShortDescription->setObjectName(QStringLiteral("edShortDescription"));
    of->addWidget(edShortDescription, r++, 1, 1, 2);
    of->addWidget(new QLabel(QStringLiteral("Color Scheme"), plOptional), r, 0);
    cmbColorSchema = new QComboBox(plOptional);
    cmbColorSchema->setObjectName(QStringLiteral("cmbColorSchema"));
    cmbColorSchema->setItemDelegate(new TColorSchemaDelegate(cmbColorSchema));
    of->addWidget(cmbColorSchema, r++, 1, 1, 2);
    of->addWidget(new QLabel(QStringLiteral("Logo file name"), plOptional), r, 0);
    edBackgroundBitmap = new QLineEdit(plOptional);
    edBackgroundBitmap->setObjectName(QStringLiteral("edBackgroundBitmap"));
    of->addWidget(edBackgroundBitmap, r, 1);
    btnLogoFileName = MakeToolButton(plOptional, QStringLiteral("btnLogoFileName"), QString(), QStringLiteral("..."));
    of->addWidget(btnLogoFileName, r++, 2);
    imBackgroundBitmap = new QLabel(plOptional);
    imBackgroundBitmap->setObjectName(QStringLiteral("imBackgroundBitmap"));
    imBackgroundBitmap->setFixedHeight(30);
    of->addWidget(imBackgroundBitmap, r++, 0, 1, 3);
    left->addWidget(plOptional);
    left->addStretch(1);

    // --- recent connections
    auto *right = new QVBoxLayout;
    top->addLayout(right, 1);
    right->addWidget(new QLabel(QStringLiteral("  Recent Connections"), ClientArea()));
    GridRecent = new vgrid::DataGrid(ClientArea());
    GridRecent->setObjectName(QStringLiteral("GridRecent"));
    auto &opt = GridRecent->options();
    opt.allowEdit = false;
    opt.allowInsert = false;
    opt.allowDelete = false;
    opt.filterRowVisible = true;
    opt.filterRowImmediate = true;
    opt.filterCaseSensitive = false;
    opt.incrementalSearch = true;
    opt.showIndicator = true;
    opt.groupByBoxVisible = false;
    opt.filterBoxVisible = false;
    if (TdmGlobal *dm = dmGlobal()) {
        if (dm->Style(QStringLiteral("cxStyleEven")).Background)
            opt.evenColor = *dm->Style(QStringLiteral("cxStyleEven")).Background;
        if (dm->Style(QStringLiteral("cxStyleOdd")).Background)
            opt.oddColor = *dm->Style(QStringLiteral("cxStyleOdd")).Background;
    }
    GridRecent->applyOptions();
    GridRecent->setDataSource(FRecentSource);
    GridRecent->setInMemory(true);
    for (int f : {int(rfConnectMode), int(rfCustomIdentifier), int(rfColorSchema), int(rfBackgroundBitmap),
                  int(rfShortDescription), int(rfOracleHome), int(rfOracleVersion)})
        GridRecent->setColumnVisible(f, false);
    GridRecent->view()->setItemDelegate(new TRecentDelegate(this, FRecentSource));
    GridRecent->view()->setTextElideMode(Qt::ElideRight);
    GridRecent->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    right->addWidget(GridRecent, 1);

    auto *below = new QHBoxLayout;
    tcSort = new QTabBar(ClientArea());
    tcSort->setObjectName(QStringLiteral("tcSort"));
    tcSort->setShape(QTabBar::RoundedSouth);
    tcSort->addTab(QStringLiteral("History"));
    tcSort->addTab(QStringLiteral("Server"));
    tcSort->addTab(QStringLiteral("User"));
    below->addWidget(tcSort);
    below->addStretch(1);
    btnPrint = MakeToolButton(ClientArea(), QStringLiteral("btnPrint"), QStringLiteral("Print"), QStringLiteral("Print"));
    btnExcel = MakeToolButton(ClientArea(), QStringLiteral("btnExcel"), QStringLiteral("Export to MS Excel"),
                              QStringLiteral("Excel"));
    btnEditXML = MakeToolButton(ClientArea(), QStringLiteral("btnEditXML"), QStringLiteral("XML configuration ..."),
                                QStringLiteral("XML"));
    btnExploreXML = MakeToolButton(ClientArea(), QStringLiteral("btnExploreXML"), QStringLiteral("Explore XML path"),
                                   QStringLiteral("Folder"));
    for (QToolButton *b : std::initializer_list<QToolButton *>{btnPrint, btnExcel, btnEditXML, btnExploreXML}) {
        if (TdmGlobal *dm = dmGlobal()) {
            // printer, spreadsheet, page with a pencil, folder
            const int image = b == btnPrint ? 4 : b == btnExcel ? 5 : b == btnEditXML ? 6 : 7;
            if (!dm->ilSpeedBar(image).isNull()) {
                b->setIcon(dm->ilSpeedBar(image));
                b->setToolButtonStyle(Qt::ToolButtonIconOnly);
            }
        }
        below->addWidget(b);
    }
    right->addLayout(below);
    pmRecent = new QMenu(this);
    mnuRemove = pmRecent->addAction(QStringLiteral("Remove ..."));
    mnuRemove->setObjectName(QStringLiteral("mnuRemove"));
    GridRecent->setZoneMenu(vgrid::HitZone::Cell, pmRecent);
    GridRecent->setZoneMenu(vgrid::HitZone::RowIndicator, pmRecent);

    // --- the Oracle home panel
    plAdvanced = new QFrame(ClientArea());
    plAdvanced->setObjectName(QStringLiteral("plAdvanced"));
    plAdvanced->setFrameShape(QFrame::StyledPanel);
    auto *af = new QGridLayout(plAdvanced);
    lblHomes = new QLabel(QStringLiteral("Oracle Home") + QStringLiteral("  (64-bit)"), plAdvanced);
    af->addWidget(lblHomes, 0, 0);
    cmbHomes = new QComboBox(plAdvanced);
    cmbHomes->setObjectName(QStringLiteral("cmbHomes"));
    cmbHomes->installEventFilter(this);
    af->addWidget(cmbHomes, 0, 1);
    btnExplorer = MakeToolButton(plAdvanced, QStringLiteral("btnExplorer"), QStringLiteral("Explore Path"), QStringLiteral("Explore"));
    btnTnsNames = MakeToolButton(plAdvanced, QStringLiteral("btnTnsNames"), QStringLiteral("View/Edit TnsNames.ora file"),
                                 QStringLiteral("TNS"));
    btnClearHome = MakeToolButton(plAdvanced, QStringLiteral("btnClearHome"), QStringLiteral("Clear and use default home"),
                                  QStringLiteral("Clear"));
    // Picture buttons: a folder, a page with a pencil, the clear mark; the texts stay as hints.
    for (QToolButton *b : std::initializer_list<QToolButton *>{btnExplorer, btnTnsNames, btnClearHome}) {
        QIcon icon;
        if (b == btnClearHome)
            icon = style()->standardIcon(QStyle::SP_LineEditClearButton, nullptr, b);
        else if (TdmGlobal *dm = dmGlobal())
            icon = dm->ilSpeedBar(b == btnExplorer ? 7 : 6);
        if (!icon.isNull()) {
            b->setIcon(icon);
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
    }
    af->addWidget(btnExplorer, 0, 2);
    af->addWidget(btnTnsNames, 0, 3);
    af->addWidget(btnClearHome, 0, 4);
    af->addWidget(new QLabel(QStringLiteral("Client Path"), plAdvanced), 1, 0);
    edOciPath = new QLineEdit(plAdvanced);
    edOciPath->setObjectName(QStringLiteral("edOciPath"));
    edOciPath->setReadOnly(true);
    af->addWidget(edOciPath, 1, 1, 1, 4);
    af->addWidget(new QLabel(QStringLiteral("Client Version"), plAdvanced), 2, 0);
    edOciVersion = new QLineEdit(plAdvanced);
    edOciVersion->setObjectName(QStringLiteral("edOciVersion"));
    edOciVersion->setReadOnly(true);
    af->addWidget(edOciVersion, 2, 1, 1, 4);
    outer->addWidget(plAdvanced);

    btnAdvanced = new QPushButton(QStringLiteral("Show Oracle Home Selection  >>>"), plOkCancelBar);
    btnAdvanced->setObjectName(QStringLiteral("btnAdvanced"));
    btnAdvanced->setToolTip(QStringLiteral("Advanced SQL*Net options"));
    if (auto *bar = qobject_cast<QHBoxLayout *>(plOkCancelBar->layout()))
        bar->insertWidget(0, btnAdvanced);

    // --- events
    // A saved password is given up only when the user types another user or password; Enter,
    // Tab and the arrow keys leave it, so that choosing a recent connection and pressing Enter
    // keeps it saved.
    const auto unsave = [this] { cbSavePassword->setChecked(false); };
    if (cmbUser->lineEdit())
        connect(cmbUser->lineEdit(), &QLineEdit::textEdited, this, unsave);
    connect(edPassword, &QLineEdit::textEdited, this, unsave);
    connect(btnDefaultPassword, &QToolButton::clicked, this, GuardedHandler(&TdlgConnect::btnDefaultPasswordClick));
    edBackgroundBitmap->installEventFilter(this);
    connect(btnLogoFileName, &QToolButton::clicked, this, GuardedHandler(&TdlgConnect::btnLogoFileNameClick));
    connect(GridRecent, &vgrid::DataGrid::currentRecordChanged, this,
            GuardedHandler(&TdlgConnect::GridRecentTableView1FocusedRecordChanged));
    connect(GridRecent->view(), &QAbstractItemView::doubleClicked, this,
            GuardedHandler(&TdlgConnect::GridRecentTableView1CellDblClick));
    connect(mnuRemove, &QAction::triggered, this, GuardedHandler(&TdlgConnect::mnuRemoveClick));
    connect(btnPrint, &QToolButton::clicked, this, GuardedHandler(&TdlgConnect::btnPrintClick));
    connect(btnExcel, &QToolButton::clicked, this, GuardedHandler(&TdlgConnect::btnExcelClick));
    connect(btnEditXML, &QToolButton::clicked, this, GuardedHandler(&TdlgConnect::btnEditXMLClick));
    connect(btnExploreXML, &QToolButton::clicked, this, GuardedHandler(&TdlgConnect::btnExploreXMLClick));
    connect(btnAdvanced, &QPushButton::clicked, this, GuardedHandler(&TdlgConnect::btnAdvancedClick));
    connect(btnClearHome, &QToolButton::clicked, this, GuardedHandler(&TdlgConnect::btnClearHomeClick));
    connect(btnExplorer, &QToolButton::clicked, this, GuardedHandler(&TdlgConnect::btnExplorerClick));
    connect(btnTnsNames, &QToolButton::clicked, this, GuardedHandler(&TdlgConnect::btnTnsNamesClick));

    // --- the values the controls' fields held so far
    FUserBox.Attach(cmbUser);
    FPassword.Attach(edPassword);
    FSavePassword.Attach(cbSavePassword);
    FServiceBox.Attach(cmbConnect);
    FModeBox.Attach(cmbConnectMode);
    FUseUnicode.Attach(cbUseUnicode);
    FCategoryBox.Attach(cmbCustomIdentifier);
    FDescription.Attach(edShortDescription);
    FSchemaBox.Attach(cmbColorSchema);
    FLogo.Attach(edBackgroundBitmap);
    ShowTnsButtonFor(btnTnsNames, SelectedHomeName()); // the home may have been chosen before
    if (FLogoTextColor.isValid()) {
        QPalette p = edBackgroundBitmap->palette();
        p.setColor(QPalette::Text, FLogoTextColor);
        edBackgroundBitmap->setPalette(p);
    }
    if (!FLogoPreview.isNull())
        imBackgroundBitmap->setPixmap(QPixmap::fromImage(FLogoPreview));
    FLogoPreview = QImage();
    FSortTabs.Attach(tcSort);
    FHomesBox.Attach(cmbHomes);
    // The home panel starts hidden; EnsureSized measures the dialog with it first.
    plAdvanced->setVisible(false);
    // The grid takes the order of the tab chosen while it did not exist.
    if (FSortPending) {
        FSortPending = false;
        tcSortChange();
    }
}

void TdlgConnect::FormCreateSteps()
{
    FSortTabs.setCurrentIndex(0);
    tcSortChange();
    FUserBox.clear();
    FUserBox.addItem(GetLoginUserName().toUpper());
    FUserBox.setCurrentIndex(-1);
    FUserBox.setEditText(QString());

    FAdvancedShown = false;
    FillHomesList();
    FCreatedSize = size();
}

void TdlgConnect::EnsureSized()
{
    if (FSized)
        return;
    EnsureWidgets();
    FSized = true;
    // A size given before the dialog was first laid out is kept, as it was over the one made here.
    const QSize given = size();
    const bool keepGiven = given != FCreatedSize;
    FitRecentColumns();
    plAdvanced->setVisible(true);
    adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        if (screen->geometry().width() >= 1.1 * width())
            resize(qRound(1.1 * width()), height());
    FFullHeight = height();
    PlAdvancedFullHeight = plAdvanced->sizeHint().height();
    FReducedHeight = FFullHeight - PlAdvancedFullHeight;
    FAdvancedShown = true;
    ToggleAdvanced();
    if (keepGiven)
        resize(given);
}

void TdlgConnect::setVisible(bool visible)
{
    if (visible) {
        EnsureWidgets();
        EnsureSized();
        FitRecentColumns();
    }
    TdlgAnyModal::setVisible(visible);
}

void TdlgConnect::FitRecentColumns()
{
    if (!FBestFitPending)
        return;
    FBestFitPending = false;
    GridRecent->bestFitAll();
}

void TdlgConnect::showEvent(QShowEvent *e)
{
    TdlgAnyModal::showEvent(e);
    Guarded([this] { FormShow(); });
}

void TdlgConnect::FormShow()
{
    // Without a user name there is nothing to type a password for yet.
    if (cmbUser->currentText().trimmed().isEmpty() && cmbUser->isEnabled() && cmbUser->isVisible()) {
        cmbUser->setFocus();
        return;
    }
    if (edPassword->isEnabled() && edPassword->isVisible()) {
        edPassword->setFocus();
        edPassword->selectAll();
    }
}

bool TdlgConnect::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (o && o == FHomesBox.Box() && k->key() == Qt::Key_Delete) {
            FHomesBox.setCurrentIndex(-1);
            return true;
        }
    }
    if (o && o == FLogo.Edit() && e->type() == QEvent::MouseButtonRelease)
        FLogo.Edit()->selectAll();
    return TdlgAnyModal::eventFilter(o, e);
}

int TdlgConnect::RecentRowCount() const
{
    return FRecentSource->rowCount();
}

void TdlgConnect::FillRecentGrid()
{
    QList<TRecentConnection> rows;
    if (TdmGlobal *dm = dmGlobal())
        dm->ProjFillGridView(rows);
    FillRecentRows(rows);
}

void TdlgConnect::FillRecentRows(const QList<TRecentConnection> &ARows)
{
    *FRecentRows = ARows;
    FUpdatingFocus = true;
    FRecentSource->clearRows();
    for (const TRecentConnection &c : *FRecentRows)
        FRecentSource->appendRow({c.Server, c.User, c.ConnectMode,
                                  c.Timestamp.isValid() ? QVariant(c.Timestamp) : QVariant(), c.CustomIdentifier,
                                  c.ColorSchema, c.BackgroundBitmap, c.ShortDescription, c.OracleHome,
                                  c.OracleVersion,
                                  TextToBool(c.UseUnicode) ? QStringLiteral("Enabled") : QStringLiteral("Disabled")});
    // A grid made later binds the rows then.
    if (FBuilt) {
        GridRecent->setDataSource(FRecentSource);
        GridRecent->setInMemory(true);
        for (int f : {int(rfConnectMode), int(rfCustomIdentifier), int(rfColorSchema), int(rfBackgroundBitmap),
                      int(rfShortDescription), int(rfOracleHome), int(rfOracleVersion)})
            GridRecent->setColumnVisible(f, false);
    }
    FUpdatingFocus = false;
}

void TdlgConnect::DoConnect(oda::TOraSession *ASession, quint8 &AColorSchema, QImage &ABackgroundBitmap,
                            QString &ACustomIdentifier, QString &AShortDescription)
{
    FSession = ASession;
    if (!FSessionList.contains(QPointer<oda::TOraSession>(ASession)))
        FSessionList.append(ASession);
    FModeBox.setCurrentIndex(0);
    FSchemaBox.setCurrentIndex(0);
    FillRecentGrid();
    FSortTabs.setCurrentIndex(0);
    tcSortChange();

    TCommandLineLogon logon;
    const QStringList params = FFirstShow && CommandLineParams ? CommandLineParams() : QStringList();
    if (FFirstShow && ParseCommandLineLogon(params, logon, [](const QString &f) { return QFileInfo::exists(f); })) {
        // The password is in our memory now; take it out of what process listings show.
        if (!logon.Password.isEmpty() && WipeCommandLine)
            WipeCommandLine();
        SetUserText(logon.User);
        FPassword.setText(logon.Password);
        FSavePassword.setChecked(!logon.Password.isEmpty());
        cmbConnectPropertiesInitPopup();
        SetConnectText(logon.Service);
        FModeBox.setCurrentIndex(logon.ConnectMode);
        FLogo.clear();
        FDescription.clear();
        FCategoryBox.setEditText(QString());
        ApplyUserDefaults();
        FFirstShow = false;
        if (!logon.Password.isEmpty())
            Logon();
        else if (ExecDialog(*this) != mrOk)
            Abort();
    } else {
        // The dialog shows: its controls are needed now.
        EnsureWidgets();
        FFirstShow = false;
        if (FRecentSource->rowCount() > 0) {
            GridRecent->gotoFirst();
            GridRecentTableView1FocusedRecordChanged();
        }
        const int tab = ReadIntegerParFromReg(kForm, QStringLiteral("RecentConnections"), QStringLiteral("TabIndex"), 0);
        if (tab >= 0 && tab < tcSort->count())
            tcSort->setCurrentIndex(tab);
        ApplyUserDefaults();
        tcSortChange();
        if (ExecDialog(*this) != mrOk)
            Abort();
    }

    // Results for the main window.
    AColorSchema = quint8(qMax(0, int(kColorSchemas.indexOf(FSchemaBox.currentText()))));
    ABackgroundBitmap = QImage();
    const QString logo = FLogo.text();
    QImage picture;
    if (QFileInfo(logo).isFile()) {
        LoadLogoPreview();
        picture = LoadLogoPicture(logo);
    }
    if (!picture.isNull())
        ABackgroundBitmap = ScaleLogo(picture);
    if (ABackgroundBitmap.isNull()) {
        SetLogoTextColor(false);
        SetLogoPreview(QImage());
    }
    AShortDescription = FDescription.text().trimmed();
    ACustomIdentifier = FCategoryBox.currentText().trimmed();
    RememberingStep([&] {
        WriteIntegerParToReg(kForm, QStringLiteral("RecentConnections"), QStringLiteral("TabIndex"),
                             FSortTabs.currentIndex());
    });

    // The version record of this logon is known now; setting it here lets the first logon of a
    // run set module and action too (the post-connect check stores the same record again).
    if (FSession && FSession->Connected()) {
        ServerVersion = ParseServerVersion(FSession->ServerVersion());
        QString version = GetExeFileVersion();
        // The toolbox works on the main window's session; another one is not ours to mark.
        if (CurrentOraSession() == FSession.data())
            SetModuleAndAction(GetExeFileDescription() + version.mid(2), windowTitle());
    }
}

void TdlgConnect::btnOkClick()
{
    Logon();
    TdlgAnyModal::btnOkClick();
}

QStringList LogonSessionStatements(const oda::TOraSession &ASession)
{
    QStringList r;
    if (ASession.Options().Direct) {
        NlsLangParts nls;
        SplitNlsLang(qEnvironmentVariable("NLS_LANG").toUpper(), nls);
        // Values holding a quote would change the statement, so they are not sent.
        if (!nls.Language.isEmpty() && !nls.Language.contains(QLatin1Char('\'')))
            r << QStringLiteral("ALTER SESSION SET NLS_LANGUAGE = '") + nls.Language + QLatin1Char('\'');
        if (!nls.Territory.isEmpty() && !nls.Territory.contains(QLatin1Char('\'')))
            r << QStringLiteral("ALTER SESSION SET NLS_TERRITORY = '") + nls.Territory + QLatin1Char('\'');
    }
    r << QStringLiteral("alter session set plscope_settings='identifiers:all'");
    return r;
}

void TdlgConnect::Logon()
{
    if (FUserBox.currentText() == QLatin1String("INTERNAL"))
        throw EErrorMessage(QStringLiteral("Cannot connect INTERNAL, please connect as SYS as SYSDBA"));
    if (isVisible()) {
        edPassword->setFocus();
        edPassword->selectAll();
    }
    oda::TOraSession *session = FSession;
    if (!session)
        throw os::Exception(QStringLiteral("No session to connect."));

    // The session being connected is no other session: it is left out of the comparison.
    bool otherDirect = false, otherClient = false;
    for (const auto &s : std::as_const(FSessionList))
        if (s && s != session && s->Connected())
            (s->Options().Direct ? otherDirect : otherClient) = true;
    session->Disconnect();

    const bool direct = IsDirectService(FServiceBox.currentText());
    if (direct && otherClient)
        throw os::Exception(QStringLiteral("Please connect using SQL*Net, because both sessions must share the connection mode."));
    if (!direct && otherDirect)
        throw os::Exception(QStringLiteral("Please use the direct TCP/IP option, because both sessions must share the connection mode."));

    oda::TOraSessionOptions &o = session->Options();
    o.Direct = direct;
    o.IPVersion = IPVersion ? IPVersion() : 4;
    NlsLangParts nls;
    if (direct) {
        SplitNlsLang(qEnvironmentVariable("NLS_LANG").toUpper(), nls);
        if (!nls.CharacterSet.isEmpty())
            o.Charset = nls.CharacterSet;
    }
    session->SetConnectMode(oda::ConnectMode(qMax(0, FModeBox.currentIndex())));
    o.UseUnicode = FUseUnicode.isChecked();
    session->SetHomeName(FHomesBox.currentText());
    o.StatementCache = direct ? false
                              : ReadBoolParFromReg(QStringLiteral("dlgSettings"), QStringLiteral("Session"),
                                                   QStringLiteral("Use Statment Cache"), true);
    session->SetServer(FServiceBox.currentText().trimmed());
    session->SetUsername(NormalizeUserName(FUserBox.currentText()));
    session->SetPassword(FPassword.text());

    {
        TWaitCursor cursor;
        try {
            SetStatus(o.UseUnicode ? QStringLiteral("Connecting ... ") : QStringLiteral("Connecting (ANSI mode) ... "));
            session->Connect();
            SetStatus(QStringLiteral("Connected."));
            const QStringList statements = LogonSessionStatements(*session);
            for (const QString &sql : statements) {
                // PL/Scope is a convenience that older servers lack.
                if (sql.startsWith(QLatin1String("alter session set plscope"))) {
                    try {
                        session->ExecSQL(sql);
                    } catch (const std::exception &) {
                    }
                } else {
                    session->ExecSQL(sql);
                }
            }
            const QString version = session->ServerVersion();
            if (version.section(QLatin1Char('.'), 0, 0).toInt() >= 8) {
                QString days;
                try {
                    oda::TOraQuery q;
                    q.SetSession(session);
                    q.SetSQLText(QStringLiteral("SELECT ROUND(EXPIRY_DATE-SYSDATE) FROM USER_USERS WHERE USERNAME = USER AND ACCOUNT_STATUS LIKE 'EXPIRED%GRACE%'"));
                    q.Open();
                    if (!q.Eof() && q.Fields(0) && !q.Fields(0)->IsNull())
                        days = q.Fields(0)->AsString();
                    q.Close();
                } catch (const std::exception &e) {
                    if (ShowException)
                        ShowException(e);
                    days.clear();
                }
                if (!days.isEmpty()) {
                    if (direct) {
                        if (ShowInformation)
                            ShowInformation(QStringLiteral("Your password will expire in ") + days + QStringLiteral(" days."));
                    } else {
                        CreatePasswdExpDialog()->ChangePassword(session, days);
                    }
                }
            }
        } catch (const oda::EOraError &e) {
            SetStatus(QString());
            if (e.ErrorCode() != 28001 || direct)
                throw;
            // The change logs on with the new password; the session statements of a normal
            // logon are not repeated here.
            CreatePasswdExpDialog()->ChangePassword(session, QString());
            if (!session->Connected())
                session->Connect();
        }
    }
    // After a change the box holds what the session now logs on with.
    if (FPassword.text() != session->Password())
        FPassword.setText(session->Password());

    // The session stands: a file that cannot be written costs what it would remember, not the
    // logon. The user is told what could not be saved.
    RememberingStep([&] {
        WriteStringParToReg(kForm, QStringLiteral("Connection"), QStringLiteral("User name"), session->Username());
        WriteStringParToReg(kForm, QStringLiteral("Connection"), QStringLiteral("Server name"), session->Server());
    });
    RememberingStep([&] {
        if (TdmGlobal *dm = dmGlobal())
            dm->ProjSaveConnection(ProjSessionOf(*session), FSchemaBox.currentText(), FLogo.text(),
                                   FDescription.text(), FCategoryBox.currentText(), FHomesBox.currentText(),
                                   FUseUnicode.isChecked(), FSavePassword.isChecked());
    });
}

void TdlgConnect::RememberingStep(const std::function<void()> &AStep)
{
    try {
        AStep();
    } catch (const os::EAbort &) {
        throw;
    } catch (const std::exception &e) {
        if (ShowException)
            ShowException(e);
    }
}

void TdlgConnect::ApplyUserDefaults()
{
    TdmGlobal *dm = dmGlobal();
    if (!dm)
        return;
    QString scheme, logo, description, category, home;
    bool unicode = true;
    // The entry is saved under the name the logon makes of the text (Scott logs on as SCOTT):
    // looked up as typed, "scott" would miss it and the save after the logon would empty it.
    if (!dm->ProjGetUserDefaults(FServiceBox.currentText(), NormalizeUserName(FUserBox.currentText()), scheme,
                                 logo, description,
                                 category, home, unicode))
        return;
    SetColorSchemaText(scheme);
    FLogo.setText(logo);
    LoadLogoPreview();
    FDescription.setText(description);
    FCategoryBox.setEditText(category);
    FHomesBox.setCurrentIndex(FHomesBox.findText(home));
    const QString service = FServiceBox.currentText();
    cmbConnectPropertiesInitPopup();
    SetConnectText(service);
    FUseUnicode.setChecked(unicode);
}

void TdlgConnect::SetColorSchemaText(const QString &AName)
{
    FSchemaBox.setCurrentIndex(qMax(0, int(kColorSchemas.indexOf(AName))));
}

void TdlgConnect::SetLogoTextColor(bool AOk)
{
    const QColor color = AOk ? palette().color(QPalette::WindowText) : QColor(Qt::red);
    if (!FBuilt) {
        FLogoTextColor = color;
        return;
    }
    QPalette p = edBackgroundBitmap->palette();
    p.setColor(QPalette::Text, color);
    edBackgroundBitmap->setPalette(p);
}

void TdlgConnect::SetLogoPreview(const QImage &AImage)
{
    if (!FBuilt) {
        FLogoPreview = AImage;
        return;
    }
    if (AImage.isNull())
        imBackgroundBitmap->clear();
    else
        imBackgroundBitmap->setPixmap(QPixmap::fromImage(AImage));
}

void TdlgConnect::LoadLogoPreview()
{
    const QImage img = LoadLogoPicture(FLogo.text());
    if (img.isNull()) {
        SetLogoTextColor(false);
        SetLogoPreview(QImage());
        return;
    }
    SetLogoTextColor(true);
    SetLogoPreview(ScaleLogo(img));
}

void TdlgConnect::edBackgroundBitmapChange()
{
    LoadLogoPreview();
}

void TdlgConnect::btnLogoFileNameClick()
{
    QFileDialog dialog(this, QString(), QCoreApplication::applicationDirPath(),
                       QStringLiteral("Bitmaps (*.bmp);;JPEGs (*.jpg)"));
    dialog.setObjectName(QStringLiteral("dlgLogoFileName"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // A name typed without an extension means a bitmap.
    dialog.setDefaultSuffix(QStringLiteral("bmp"));
    if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().first();
    if (file.isEmpty())
        return;
    FLogo.setText(file);
    LoadLogoPreview();
}

void TdlgConnect::SetConnectText(const QString &AText)
{
    if (FServiceBox.currentText() != AText)
        FServiceBox.setEditText(AText);
}

void TdlgConnect::SetUserText(const QString &AText)
{
    if (FUserBox.currentText() != AText)
        FUserBox.setEditText(AText);
}

void TdlgConnect::cmbUserChange()
{
    FModeBox.setCurrentIndex(FUserBox.currentText() == QLatin1String("SYS") ? 2 : 0);
    ApplyUserDefaults();
}

void TdlgConnect::cmbConnectChange()
{
    ApplyUserDefaults();
    cmbHomesPropertiesChange();
}

void TdlgConnect::btnDefaultPasswordClick()
{
    FPassword.setText(FUserBox.currentText());
}

// ---- recent connections ------------------------------------------------------------------------

void TdlgConnect::tcSortChange()
{
    // A grid made later takes the order then.
    if (!FBuilt) {
        FSortPending = true;
        return;
    }
    const int keep = GridRecent->currentSourceRow();
    FUpdatingFocus = true;
    GridRecent->setGroupIndex(rfServer, -1);
    GridRecent->setGroupIndex(rfUser, -1);
    using vgrid::SortOrder;
    int groupField = -1;
    switch (tcSort->currentIndex()) {
    case 1: // Server
        GridRecent->moveColumn(rfServer, 0);
        GridRecent->moveColumn(rfUser, 1);
        GridRecent->moveColumn(rfTimestamp, 2);
        GridRecent->setColumnVisible(rfServer, false);
        GridRecent->setColumnVisible(rfUser, true);
        GridRecent->sortBy({{rfServer, SortOrder::Ascending}, {rfUser, SortOrder::Ascending}});
        groupField = rfServer;
        break;
    case 2: // User
        GridRecent->moveColumn(rfUser, 0);
        GridRecent->moveColumn(rfServer, 1);
        GridRecent->moveColumn(rfTimestamp, 2);
        GridRecent->setColumnVisible(rfUser, false);
        GridRecent->setColumnVisible(rfServer, true);
        GridRecent->sortBy({{rfUser, SortOrder::Ascending}, {rfServer, SortOrder::Ascending}});
        groupField = rfUser;
        break;
    default: // History
        GridRecent->moveColumn(rfServer, 0);
        GridRecent->moveColumn(rfUser, 1);
        GridRecent->moveColumn(rfTimestamp, 2);
        GridRecent->setColumnVisible(rfServer, true);
        GridRecent->setColumnVisible(rfUser, true);
        GridRecent->sortBy({{rfTimestamp, SortOrder::Descending}});
        break;
    }
    // Widths fit what the grid shows; a hidden grid (a logon from the command line) is fitted
    // when the dialog first shows.
    if (isVisible())
        GridRecent->bestFitAll();
    else
        FBestFitPending = true;
    if (groupField >= 0) {
        GridRecent->model()->setGroupTextColumn(groupField);
        GridRecent->setGroupIndex(groupField, 0);
        GridRecent->model()->expandAll(true);
    }
    if (keep >= 0)
        GridRecent->setCurrentSourceRow(keep);
    GridRecent->moveColumn(rfColorSchema, 4);
    GridRecent->moveColumn(rfShortDescription, 5);
    FUpdatingFocus = false;
}

void TdlgConnect::GridRecentTableView1FocusedRecordChanged()
{
    if (FUpdatingFocus)
        return;
    const int row = GridRecent->currentSourceRow();
    if (row < 0 || row >= FRecentSource->rowCount())
        return;
    const QString user = FRecentSource->value(row, rfUser).toString();
    if (user.isEmpty())
        return;
    const QString server = FRecentSource->value(row, rfServer).toString();
    SetUserText(user == kOsIdentified ? QString() : user);
    FModeBox.setCurrentIndex(ConnectModeIndexOfText(FRecentSource->value(row, rfConnectMode).toString()));
    // Read from the secret store only now, for this one connection.
    QString password;
    if (TdmGlobal *dm = dmGlobal())
        if (row < FRecentRows->size() && (*FRecentRows)[row].HasSavedPassword)
            password = dm->ProjGetSavedPassword(server, user);
    FPassword.setText(password);
    FSavePassword.setChecked(!password.isEmpty());
    SetConnectText(server == kLocal ? QString() : server);
    SetColorSchemaText(FRecentSource->value(row, rfColorSchema).toString());
    FLogo.setText(FRecentSource->value(row, rfBackgroundBitmap).toString());
    LoadLogoPreview();
    FDescription.setText(FRecentSource->value(row, rfShortDescription).toString());
    FHomesBox.setCurrentIndex(FHomesBox.findText(FRecentSource->value(row, rfOracleHome).toString()));
    FUseUnicode.setChecked(FRecentSource->value(row, rfUseUnicode).toString() == QLatin1String("Enabled"));
    cmbHomesPropertiesChange();
}

void TdlgConnect::GridRecentTableView1CellDblClick()
{
    if (GridRecent->currentSourceRow() < 0)
        return;
    btnOkClick();
}

void TdlgConnect::mnuRemoveClick()
{
    const int row = GridRecent->currentSourceRow();
    if (row < 0 || row >= FRecentSource->rowCount())
        return;
    TdmGlobal *dm = dmGlobal();
    if (!dm)
        return;
    if (!dm->ProjDeleteEntry(FRecentSource->value(row, rfUser).toString(), FRecentSource->value(row, rfServer).toString()))
        return;
    // The view row goes only because the file reported the removal.
    FRecentRows->removeAt(row);
    const QList<TRecentConnection> rows = *FRecentRows;
    FillRecentRows(rows);
    tcSortChange();
}

void TdlgConnect::btnPrintClick()
{
    PrintGridPreview(GridRecent, QStringLiteral("Brinvale recent connections"), this);
}

void TdlgConnect::btnExcelClick()
{
    if (TdmGlobal *dm = dmGlobal())
        dm->ExcelExport(GridRecent->view(), QString());
}

void TdlgConnect::btnEditXMLClick()
{
    const QString file = dmGlobal() ? dmGlobal()->ProjectsFileName()
                                    : AppDataFolder + QStringLiteral("/Brinvale12/Projects/BVProjects.XML");
    ShellOpen(file);
}

void TdlgConnect::btnExploreXMLClick()
{
    const QString file = dmGlobal() ? dmGlobal()->ProjectsFileName()
                                    : AppDataFolder + QStringLiteral("/Brinvale12/Projects/BVProjects.XML");
    ShellOpen(QFileInfo(file).absolutePath());
}

// ---- the Oracle home panel ---------------------------------------------------------------------

void TdlgConnect::btnAdvancedClick()
{
    // Sizing leaves the panel hidden, as after creation; the click then shows it.
    EnsureSized();
    ToggleAdvanced();
}

void TdlgConnect::ToggleAdvanced()
{
    // The dialog grows and shrinks by what the panel takes, so the recent grid keeps its height.
    const int gridBefore = GridRecent->height();
    if (!FAdvancedShown) {
        plAdvanced->setVisible(true);
        plAdvanced->setFixedHeight(PlAdvancedFullHeight);
        btnAdvanced->setText(QStringLiteral("<<<  Hide Oracle Home Selection"));
        FAdvancedShown = true;
    } else {
        plAdvanced->setVisible(false);
        plAdvanced->setFixedHeight(3);
        btnAdvanced->setText(QStringLiteral("Show Oracle Home Selection  >>>"));
        FAdvancedShown = false;
    }
    if (QLayout *l = layout())
        l->activate();
    if (QLayout *l = ClientArea()->layout())
        l->activate();
    const int grown = gridBefore - GridRecent->height();
    if (grown != 0 && isVisible())
        resize(width(), std::max(minimumSizeHint().height(), height() + grown));
    else if (!isVisible())
        resize(width(), FAdvancedShown ? FFullHeight : FReducedHeight);
    if (FAdvancedShown)
        cmbHomesPropertiesChange();
    repaint();
}

void TdlgConnect::FillHomesList()
{
    FHomesBox.clear();
    for (const oda::TOraHome &h : oda::TOraHomes::Homes())
        if (h.Name != QLatin1String("Default"))
            FHomesBox.addItem(h.Name);
    FHomesBox.setCurrentIndex(-1);
}

QString TdlgConnect::SelectedHomeName() const
{
    return FHomesBox.currentIndex() < 0 ? QString() : FHomesBox.currentText();
}

// The embedded home has no TNS file to view or edit.
static void ShowTnsButtonFor(QToolButton *button, const QString &homeName)
{
    const oda::TOraHome *chosen = oda::TOraHomes::FindHome(homeName);
    const bool embedded = chosen && chosen->IsEmbedded();
    button->setEnabled(!embedded);
    button->setToolTip(embedded ? QStringLiteral("The embedded database has no TNS file.")
                                : QStringLiteral("View/Edit TnsNames.ora file"));
}

void TdlgConnect::cmbHomesPropertiesChange()
{
    if (FBuilt)
        ShowTnsButtonFor(btnTnsNames, SelectedHomeName());
    if (!FAdvancedShown)
        return;
    if (IsDirectService(FServiceBox.currentText())) {
        edOciVersion->setText(QStringLiteral("Direct TCP/IP"));
        edOciPath->clear();
        return;
    }
    const QString name = SelectedHomeName().isEmpty() ? oda::TOraHomes::DefaultHomeName() : SelectedHomeName();
    const oda::TOraHome *home = oda::TOraHomes::FindHome(name);
    if (!home) {
        edOciPath->clear();
        edOciVersion->clear();
        return;
    }
    edOciPath->setText(QDir::toNativeSeparators(home->Path));
    if (!home->ClientLibrary.isEmpty() && QFileInfo::exists(home->ClientLibrary)) {
        QString v = os::LibraryFileVersion(home->ClientLibrary);
        edOciVersion->setText(v.isEmpty() ? home->Version : v);
    } else {
        edOciVersion->clear();
    }
}

void TdlgConnect::btnClearHomeClick()
{
    FHomesBox.setCurrentIndex(-1);
}

void TdlgConnect::btnExplorerClick()
{
    const QString name = SelectedHomeName();
    if (name.isEmpty())
        throw os::Exception(QStringLiteral("No Oracle Home selected."));
    const oda::TOraHome *home = oda::TOraHomes::FindHome(name);
    if (!home)
        return;
    const QString dir = home->NetworkAdminDir();
    if (!dir.isEmpty() && QFileInfo(dir).isDir())
        ShellOpen(dir);
}

void TdlgConnect::btnTnsNamesClick()
{
    const QString name = SelectedHomeName();
    const oda::TOraHome *home = name.isEmpty() ? nullptr : oda::TOraHomes::FindHome(name);
    const QString tnsAdmin = GetTnsAdminDir();
    QString file;
    if (home && home->IsEmbedded()) {
        // Its databases are not TNS aliases: there is no file to edit (the button is disabled).
        throw EErrorMessage(QStringLiteral("The embedded database has no TNS file."));
    } else if (home) {
        const QString dir = home->NetworkAdminDir();
        file = dir + QStringLiteral("/tnsnames.ora");
        if (!QFileInfo::exists(file) && QFileInfo::exists(dir + QStringLiteral("/Tnsnames.ora")))
            file = dir + QStringLiteral("/Tnsnames.ora");
        if (!QFileInfo::exists(file) && !tnsAdmin.isEmpty() && QFileInfo::exists(tnsAdmin + QStringLiteral("tnsnames.ora")))
            file = tnsAdmin + QStringLiteral("tnsnames.ora");
    } else if (!tnsAdmin.isEmpty() && QFileInfo(tnsAdmin).isDir()) {
        file = tnsAdmin + QStringLiteral("tnsnames.ora");
    } else if (const QStringList files = oda::TOraServerEnumerator::TnsFilesWithoutHome(); !files.isEmpty()) {
        // No TNS_ADMIN: the user's own file, which the client reads first.
        file = files.first();
    } else {
        throw os::Exception(QStringLiteral("No Oracle Home selected."));
    }
    if (!QFileInfo(file).isFile())
        throw EErrorMessage(QStringLiteral("File ") + file + QStringLiteral(" could not be found."));
    ConfirmOrAbort(TnsEditWarning(file));
    const QString backup = TnsBackupFileName(file);
    QFile::remove(backup);
    QFile::copy(file, backup);
    QString program = GetAssociatedProgram(QStringLiteral("ORA"), true);
    if (program.isEmpty())
        program = GetAssociatedProgram(QStringLiteral("ORA"), false);
    const QString base = QFileInfo(program).fileName().toUpper();
    if (!program.isEmpty() && base != QLatin1String("NOTEPAD.EXE")) {
        ShellOpen(file);
        return;
    }
    const QString editor = GetDefaultEditor();
    if (editor.isEmpty() || !StartProgram(editor, {file}))
        ShellOpen(file);
}

void TdlgConnect::cmbConnectPropertiesInitPopup()
{
    TWaitCursor cursor;
    QStringList list;
    QStringList problems;
    try {
        oda::TOraServerEnumerator e;
        e.SetDirect(IsDirectService(FServiceBox.currentText()));
        e.SetHomeName(FHomesBox.currentText());
        list = e.GetServerList();
        problems = e.Errors();
    } catch (const std::exception &e) {
        // The list stays as far as it got.
        problems << QString::fromUtf8(e.what());
    }
    // A damaged TNS file costs its bad entries, not the list; the user hears of it once.
    problems.removeIf([this](const QString &p) { return FReportedTnsProblems.contains(p); });
    if (!problems.isEmpty()) {
        for (const QString &p : std::as_const(problems))
            FReportedTnsProblems << p;
        // Raised and caught here: the handler shows the exception being handled.
        try {
            throw EErrorMessage(QStringLiteral("Some TNS entries could not be read and are not listed:\n")
                                + problems.join(QLatin1Char('\n')));
        } catch (const std::exception &e) {
            if (ShowException)
                ShowException(e);
        }
    }
    const QString text = FServiceBox.currentText();
    const bool blocked = FServiceBox.blockSignals(true);
    FServiceBox.clear();
    FServiceBox.addItems(list);
    FServiceBox.setCurrentIndex(-1);
    FServiceBox.setEditText(text);
    FServiceBox.blockSignals(blocked);
}

