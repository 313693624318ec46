// The connect dialog: logon values, the optional look of a connection, the recent connections
// and the Oracle home panel; DoConnect sets up and opens the session, handles expiring
// passwords and saves the connection. Also the command-line logon and the shell's connect seams.
#pragma once
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/ShellServices.h"
#include "platform/oda/OraSession.h"
#include "shell/base/AnyModal.h"
#include "shell/base/DeferredWidget.h"
#include "connect/ConnectFields.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabBar;
class QToolButton;
class QPushButton;
class QFrame;
class QMenu;
struct TRecentConnection;

namespace oda {
class TOraSession;
}
namespace vgrid {
class DataGrid;
class MemoryDataSource;
} // namespace vgrid

// ---- pure rules, shared with the tests -------------------------------------------------------

// A logon given as the last program parameter: user/password@service [AS SYSDBA|SYSOPER|SYSASM].
struct TCommandLineLogon
{
    QString User;
    QString Password;
    QString Service;
    int ConnectMode = 0; // index in the connect-mode list: 0 Normal, 1 SYSOPER, 2 SYSDBA, 3 SYSASM
};
// False when the last parameter is no logon (none, holds "\" or names an existing file).
bool ParseCommandLineLogon(const QStringList &AParams, TCommandLineLogon &ALogon,
                           const std::function<bool(const QString &)> &AFileExists);
// The logon text split into its parts (the rules of the parameter itself).
TCommandLineLogon SplitLogonText(const QString &AText);
// True for a text that names a file or folder (existing or not) rather than a logon.
bool LooksLikePath(const QString &AText);
// Direct mode: the trimmed service holds ":" and no "/".
bool IsDirectService(const QString &AService);
// Trimmed, upper-cased unless written in double quotes.
QString NormalizeUserName(const QString &AUser);
// The connect-mode entry for a stored mode text ("as sysdba" gives 2; unknown texts 0).
int ConnectModeIndexOfText(const QString &AText);

// Age classes of a recent connection's timestamp.
enum class TRecentAge { None, Day, Week, Fortnight };
TRecentAge RecentAgeOf(const QDateTime &ATimestamp, const QDateTime &ANow);
// The global style of an age class ("cxStyleGreenText", ...); empty for None.
QString RecentAgeStyleName(TRecentAge AAge);
// Background and text of a cell of that age; swapped for a selected cell. False for None.
bool RecentAgeColors(TRecentAge AAge, bool ASelected, QColor &ABackground, QColor &AText);

// Caption colours of a colour scheme (1 Blue ... 5 Yellow); false for none.
bool ConnectSchemeColors(int AScheme, QColor &ABackground, QColor &AText);

// tnsnames.ora becomes tnsnames.~or.
QString TnsBackupFileName(const QString &AFileName);
QString TnsEditWarning(const QString &AFileName);

// Reads a logo (JPEG when the extension is ".JPG" in any case, else a bitmap file) with an
// allocation limit; a null image when it cannot be read.
QImage LoadLogoPicture(const QString &AFileName);
// The main window's logo: 27 pixels high, the width in proportion.
QImage ScaleLogo(const QImage &APicture);

// The last program parameter, and a way to wipe a password from the process's own argument memory.
void SetConnectCommandLine(int argc, char **argv);
// The parameters (without the program name) that the first connect reads instead.
void SetConnectCommandLine(const QStringList &AParams);
// Overwrites the password inside the last argument (so process listings no longer show it).
void WipeCommandLinePassword(char *AArg);

// The statements a logon runs on the new session: NLS language and territory in Direct mode (from
// NLS_LANG), then the PL/Scope setting.
QStringList LogonSessionStatements(const oda::TOraSession &ASession);

// ---- the dialog ------------------------------------------------------------------------------

class TdlgConnect;
// A control of the connect dialog: made with all the others when the dialog first shows or any
// of them is first used, so a logon from the command line makes none.
template <class T>
using TConnectControl = TDeferredWidget<T, TdlgConnect>;

class TdlgConnect : public TdlgAnyModal
{
    Q_OBJECT
public:
    explicit TdlgConnect(QWidget *parent = nullptr);
    // ABuildNow makes the controls with the dialog (what a deferred one must equal once made).
    TdlgConnect(QWidget *parent, bool ABuildNow);
    ~TdlgConnect() override;

    // Returns after a successful logon; raises the silent abort on Cancel, the logon error otherwise.
    void DoConnect(oda::TOraSession *ASession, quint8 &AColorSchema, QImage &ABackgroundBitmap,
                   QString &ACustomIdentifier, QString &AShortDescription);
    bool FirstShow() const { return FFirstShow; }
    void ApplyUserDefaults();
    // Runs a step that only remembers something of the logon; its failure is shown, not raised.
    void RememberingStep(const std::function<void()> &AStep);
    void FillHomesList();

    // Hooks, replaced by tests.
    std::function<QStringList()> CommandLineParams;     // the program's parameters (no program name)
    std::function<void()> WipeCommandLine;              // wipes the password read from them
    std::function<bool(const QString &)> ShellOpen;
    std::function<bool(const QString &, const QStringList &)> StartProgram;
    std::function<void(const QString &)> ShowInformation;
    std::function<void(const std::exception &)> ShowException;
    std::function<QDateTime()> Now;
    std::function<int()> IPVersion;                     // 4 or 6

    // Makes the controls once and gives them the values held so far.
    void EnsureWidgets();
    bool ControlsBuilt() const { return FBuilt; }
    // The logo file name as the dialog holds it, built or not.
    QString LogoFileName() const { return FLogo.text(); }

    // ---- controls (form dlgConnect)
    TConnectControl<QComboBox> cmbUser{this};
    TConnectControl<QLineEdit> edPassword{this};
    TConnectControl<QToolButton> btnDefaultPassword{this};
    TConnectControl<QCheckBox> cbSavePassword{this};
    TConnectControl<QComboBox> cmbConnect{this};
    TConnectControl<QComboBox> cmbConnectMode{this};
    TConnectControl<QCheckBox> cbUseUnicode{this};
    TConnectControl<QComboBox> cmbCustomIdentifier{this};
    TConnectControl<QLineEdit> edShortDescription{this};
    TConnectControl<QComboBox> cmbColorSchema{this};
    TConnectControl<QLineEdit> edBackgroundBitmap{this};
    TConnectControl<QToolButton> btnLogoFileName{this};
    TConnectControl<QLabel> imBackgroundBitmap{this};
    TConnectControl<vgrid::DataGrid> GridRecent{this};
    TConnectControl<QTabBar> tcSort{this};
    TConnectControl<QToolButton> btnPrint{this}, btnExcel{this}, btnEditXML{this}, btnExploreXML{this};
    TConnectControl<QMenu> pmRecent{this};
    TConnectControl<QAction> mnuRemove{this};
    TConnectControl<QFrame> plAdvanced{this};
    TConnectControl<QLabel> lblHomes{this};
    TConnectControl<QComboBox> cmbHomes{this};
    TConnectControl<QToolButton> btnExplorer{this}, btnTnsNames{this}, btnClearHome{this};
    TConnectControl<QLineEdit> edOciPath{this};
    TConnectControl<QLineEdit> edOciVersion{this};
    TConnectControl<QPushButton> btnAdvanced{this};

    // Fields of the recent grid's data source.
    enum RecentField {
        rfServer, rfUser, rfConnectMode, rfTimestamp, rfCustomIdentifier, rfColorSchema,
        rfBackgroundBitmap, rfShortDescription, rfOracleHome, rfOracleVersion, rfUseUnicode, rfCount
    };
    int RecentRowCount() const;
    // The logon itself (btnOkClick without closing the dialog).
    void Logon();

    // ---- event handlers
    void btnOkClick() override;
    void tcSortChange();
    void GridRecentTableView1FocusedRecordChanged();
    void GridRecentTableView1CellDblClick();
    void mnuRemoveClick();
    void btnPrintClick();
    void btnExcelClick();
    void btnEditXMLClick();
    void btnExploreXMLClick();
    void btnAdvancedClick();
    void cmbHomesPropertiesChange();
    void btnClearHomeClick();
    void btnExplorerClick();
    void btnTnsNamesClick();
    void cmbConnectPropertiesInitPopup();
    void cmbUserChange();
    void cmbConnectChange();
    void btnDefaultPasswordClick();
    void btnLogoFileNameClick();
    void edBackgroundBitmapChange();

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QStringList FReportedTnsProblems; // told once a run
    void Init(bool ABuildNow);
    // The controls, their connections and the recent grid's set-up.
    void BuildControls();
    // A handler for a signal or a field's callback, its errors shown as the program shows them.
    std::function<void()> GuardedHandler(void (TdlgConnect::*AHandler)());
    void FormCreate();
    void FormCreateSteps();
    // The dialog's size, taken before it first shows or the home panel first toggles: a logon
    // from the command line never shows the dialog and so never lays it out.
    void EnsureSized();
    void ToggleAdvanced();
    void FitRecentColumns();
    void FormShow();
    void FillRecentGrid();
    void FillRecentRows(const QList<TRecentConnection> &ARows);
    void LoadLogoPreview();
    void SetColorSchemaText(const QString &AName);
    void SetLogoTextColor(bool AOk);
    void SetLogoPreview(const QImage &AImage);
    void SetConnectText(const QString &AText);
    void SetUserText(const QString &AText);
    // The selected home, null for the default home; AFound false when a name is selected but unknown.
    QString SelectedHomeName() const;

    QList<QPointer<oda::TOraSession>> FSessionList;
    QPointer<oda::TOraSession> FSession;
    bool FFirstShow = true;
    qint32 FFullHeight = 0;
    qint32 FReducedHeight = 0;
    qint32 PlAdvancedFullHeight = 0;
    bool FAdvancedShown = true;
    bool FSized = false;
    bool FBestFitPending = false;
    QSize FCreatedSize;
    vgrid::MemoryDataSource *FRecentSource = nullptr;
    QList<TRecentConnection> *FRecentRows = nullptr;
    bool FUpdatingFocus = false;

    // What the controls hold; the controls themselves once they are made.
    bool FBuilt = false;
    bool FSortPending = false;
    TComboField FUserBox{true};
    TLineField FPassword;
    TCheckField FSavePassword;
    TComboField FServiceBox{true};
    TComboField FModeBox;
    TCheckField FUseUnicode{true};
    TComboField FCategoryBox{true};
    TLineField FDescription;
    TComboField FSchemaBox;
    TLineField FLogo;
    QColor FLogoTextColor;  // invalid until the logo's text is first coloured
    QImage FLogoPreview;
    TTabField FSortTabs{3};
    TComboField FHomesBox;
};

TdlgConnect *dlgConnect();
TdlgConnect *CreateConnectDialog(QWidget *parent = nullptr);
void FreeConnectDialog();

// ---- the shell's seams -------------------------------------------------------------------------

// Fills DoConnect and IsConnectDialogVisible; DoConnect runs the connect dialog on the
// data-access session behind the shell's session.
