#include "shell/Settings.h"
#include "platform/os/OsError.h"
#include "platform/os/SettingsStore.h"
#include "connect/UtilsOracle.h"

#include "platform/os/Folders.h"
#include "platform/os/OsError.h"
#include "shell/Main.h"
#include "shell/base/UtilsRegistry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

TdlgSettings *dlgSettings = nullptr;

static const QString kOwn = QStringLiteral("dlgSettings");
static const QString kShared = QStringLiteral("Shared");

static QString templatesDefault()
{
    return QDir::cleanPath(AppDataFolder) + QStringLiteral("/Brinvale12/Templates/");
}

static QString tempFolder()
{
    const QString t = os::PrivateTempFolder();
    return (t.isEmpty() ? QDir::tempPath() : t) + QLatin1Char('/');
}

static const QStringList kStartWindows = {QStringLiteral("(None)"), QStringLiteral("SQL"),
                                          QStringLiteral("Data Contents Browser")};
static const QStringList kOptimizerModes = {
    QStringLiteral("RULE"),         QStringLiteral("CHOOSE"),        QStringLiteral("ALL_ROWS"),
    QStringLiteral("FIRST_ROWS"),   QStringLiteral("FIRST_ROWS_1"),  QStringLiteral("FIRST_ROWS_10"),
    QStringLiteral("FIRST_ROWS_100"), QStringLiteral("FIRST_ROWS_1000")};

static int askUser(TShellServices::MsgKind kind, const QString &caption, const QString &text)
{
    return ShellServices().MessageBox(kind, caption, text, QMessageBox::Ok);
}

// The largest text a QLineEdit holds by default: longer stored text is cut there.
static constexpr int kEditMaxLength = 32767;

static QString editText(const QString &text)
{
    return text.left(kEditMaxLength);
}

// A combo box's current text once it was set by text: the item when there is one, else none.
static QString itemText(const QStringList &items, const QString &text)
{
    return items.contains(text) ? text : QString();
}

// The steps of loading: the fixed controls, then one per option, then the optimizer mode.
enum { kStepStartupWindow, kStepAdditionalStartupWindow, kStepWindowState, kStepInstantClientPath,
       kStepTemplatesDir, kStepExcelExportDir, kStepOptions };

TdlgSettings::TdlgSettings(QWidget *parent) : TdlgAnyModal(parent)
{
    setObjectName(kOwn);
    setWindowTitle(QStringLiteral("Settings"));
    DefineOptions();
    LoadOptions(false);
    AddFolderToPath(InstantClientPathText().trimmed());
    const char *greys[] = {"FFFFFF", "F6F6F6", "F0F0F0", "E0E0E0", "D0D0D0", "C0C0C0", "B0B0B0", "A0A0A0",
                           "707070", "606060", "505050", "404040", "303030", "202020", "101010", "000000"};
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, QColor(QLatin1Char('#') + QLatin1String(greys[i])));
}

void TdlgSettings::DefineOptions()
{
    auto check = [this](const QString &form, const QString &section, const char *name, bool def) {
        FOptions.append({form, section, QString::fromLatin1(name), def, Option::Check, 0, 1});
    };
    auto spin = [this](const QString &form, const QString &section, const char *name, int def, int lo, int hi) {
        FOptions.append({form, section, QString::fromLatin1(name), def, Option::Spin, lo, hi});
    };
    auto combo = [this](const QString &form, const QString &section, const char *name, int items) {
        FOptions.append({form, section, QString::fromLatin1(name), 0, Option::ComboIndex, 0, items - 1});
    };
    const QString sql = QStringLiteral("SQL"), editor = QStringLiteral("Editor"), beh = QStringLiteral("Behavior"),
                  dc = QStringLiteral("Data Contents");
    check(kShared, sql, "Hide Period Prefixed Files", true);
    check(kShared, sql, "Show Dlg Transende", true);
    check(kShared, sql, "Elapsed Time To Output", true);
    check(kShared, editor, "Auto Completion", false);
    spin(kShared, editor, "Code Insight Patience", 1000, 100, 60000);
    check(kShared, editor, "Save Before Execution", true);
    check(kShared, editor, "RetainScrollPos", true);
    check(kShared, editor, "EscToClose", true);
    combo(kShared, editor, "DefaultEncoding", 4);
    check(kShared, QStringLiteral("SwitchToUnicodeQuestion"), "ShowChoiceDialog", true);
    check(kShared, beh, "Disable Windows Process Ghosting", false);
    check(kShared, beh, "Filter Case Sensitive", false);
    spin(kShared, beh, "Filter Max Value List Count", 70, 0, 100000);
    spin(kShared, beh, "ArrayFetchSize", 70, 1, 10000);
    spin(kShared, beh, "BestFitBands", 5, 0, 99);
    check(kShared, beh, "AllowCommentEditing", true);
    check(kShared, beh, "DisableInMemoryGrids", false);
    check(kShared, beh, "UnlimitedBestFitColumnWidth", false);
    check(kShared, QStringLiteral("Other"), "HightlightLastDDL", true);
    check(kShared, dc, "Order By Pk", false);
    check(kShared, dc, "AutoCommit", true);
    check(kShared, dc, "Breakable", true);
    check(kShared, dc, "Trailing Blanks", false);
    check(kShared, dc, "LongNumbersAsString", false);
    check(kShared, dc, "FilterListImmediateDropdown", true);
    check(kShared, dc, "QueryRecordCount", true);
    check(kShared, dc, "ShowClobContent", false);
    check(kShared, dc, "ShowLookupTooltips", true);
    check(kShared, dc, "ShowColumnNamesInToolTips", true);
    check(kShared, dc, "Multi column record view", false);
    check(kShared, dc, "Excel97 export", false);
    check(kShared, dc, "Use DmlRefresh", true);
    check(kShared, dc, "Check Mode", false);
    spin(kShared, dc, "Header Height", 3, 1, 9);
    spin(kShared, dc, "Cell Text Max Line Count", 5, 1, 9);
    spin(kShared, dc, "ArrayFetchSize", 250, 1, 10000);
    // The dialog's own options (stored under its form name).
    spin(kOwn, QStringLiteral("Settings"), "Autorefresh Rate", 10, 1, 86400);
    check(kOwn, QStringLiteral("Settings"), "No Foreign Triggers", true);
    combo(kOwn, QStringLiteral("Session"), "IPversion", 3);
    check(kOwn, QStringLiteral("Session"), "Use Statment Cache", true);
    for (const Option &o : std::as_const(FOptions))
        FLoaded.options.append(o.defaultValue);
}

void TdlgSettings::BuildPages()
{
    if (FPagesBuilt)
        return;
    FPagesBuilt = true;
    FormCreate();
    for (int step = 0; step <= kStepOptions + FOptions.size(); ++step)
        ShowLoaded(step);
}

void TdlgSettings::setVisible(bool visible)
{
    // Before the dialog takes its size.
    if (visible)
        BuildPages();
    TdlgAnyModal::setVisible(visible);
}

const QList<TdlgSettings::Option> &TdlgSettings::Options() const
{
    const_cast<TdlgSettings *>(this)->BuildPages();
    return FOptions;
}

void TdlgSettings::FormCreate()
{
    auto *lay = new QVBoxLayout(ClientArea());
    PageControl = new QTabWidget(ClientArea());
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // All six captions stay readable: the dialog is at least as wide as its tab row.
    PageControl->setUsesScrollButtons(false);
    PageControl->setElideMode(Qt::ElideNone);
    lay->addWidget(PageControl);

    QWidget *page = nullptr;
    QVBoxLayout *pageLay = nullptr;
    auto newPage = [&](const QString &caption) {
        page = new QWidget(PageControl);
        page->setObjectName(caption);
        pageLay = new QVBoxLayout(page);
        PageControl->addTab(page, caption);
    };
    auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    // The option's control; the option itself is in the table.
    auto attach = [this](QWidget *w, const QString &form, const QString &section, const QString &value) -> Option & {
        for (Option &o : FOptions)
            if (o.form == form && o.section == section && o.name == value) {
                o.control = w;
                return o;
            }
        Q_UNREACHABLE();
    };
    auto check = [&](const char *name, const QString &caption, const QString &form, const QString &section,
                     const QString &value, bool def, const QString &note = QString()) {
        auto *cb = new QCheckBox(caption, page);
        named(cb, name);
        pageLay->addWidget(cb);
        if (!note.isEmpty()) {
            auto *l = new QLabel(note, page);
            l->setTextFormat(Qt::PlainText);
            l->setIndent(20);
            pageLay->addWidget(l);
        }
        [[maybe_unused]] const Option &o = attach(cb, form, section, value);
        Q_ASSERT(o.kind == Option::Check && o.defaultValue == QVariant(def));
        return cb;
    };
    auto spin = [&](const char *name, const QString &caption, const QString &form, const QString &section,
                    const QString &value, int def, int lo, int hi) {
        auto *row = new QWidget(page);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto *l = new QLabel(caption, row);
        auto *sp = new QSpinBox(row);
        named(sp, name);
        [[maybe_unused]] const Option &o = attach(sp, form, section, value);
        Q_ASSERT(o.kind == Option::Spin && o.defaultValue == QVariant(def) && o.minimum == lo && o.maximum == hi);
        sp->setRange(lo, hi);
        sp->setValue(def);
        l->setBuddy(sp);
        h->addWidget(l);
        h->addWidget(sp);
        h->addStretch(1);
        pageLay->addWidget(row);
        return sp;
    };
    auto combo = [&](const char *name, const QString &caption, const QStringList &items) {
        auto *row = new QWidget(page);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto *l = new QLabel(caption, row);
        auto *c = new QComboBox(row);
        named(c, name);
        c->addItems(items);
        l->setBuddy(c);
        h->addWidget(l);
        h->addWidget(c, 1);
        pageLay->addWidget(row);
        return c;
    };
    auto edit = [&](const char *name, const QString &caption) {
        auto *l = new QLabel(caption, page);
        pageLay->addWidget(l);
        auto *e = new QLineEdit(page);
        named(e, name);
        l->setBuddy(e);
        pageLay->addWidget(e);
        return e;
    };

    // "Startup Window"
    newPage(QStringLiteral("Startup Window"));
    cmbStartupWindow = combo("cmbStartupWindow", QStringLiteral("Vorn Startup Window"), kStartWindows);
    cmbAdditionalStartupWindow =
        combo("cmbAdditionalStartupWindow", QStringLiteral("Additional Startup Window"), kStartWindows);
    {
        auto *box = new QGroupBox(QStringLiteral("MDI Child Window State"), page);
        box->setObjectName(QStringLiteral("rgWindowState"));
        auto *v = new QVBoxLayout(box);
        rgWindowState = new QButtonGroup(box);
        rgWindowStateMaximized = new QRadioButton(QStringLiteral("Maximized"), box);
        rgWindowStateNormal = new QRadioButton(QStringLiteral("Normal"), box);
        rgWindowState->addButton(rgWindowStateMaximized, 0);
        rgWindowState->addButton(rgWindowStateNormal, 1);
        v->addWidget(rgWindowStateMaximized);
        v->addWidget(rgWindowStateNormal);
        pageLay->addWidget(box);
    }
    {
        auto *l = new QLabel(QStringLiteral("Oracle Instant Client Path"), page);
        pageLay->addWidget(l);
        auto *row = new QWidget(page);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        edInstantClientPath = new QLineEdit(row);
        edInstantClientPath->setObjectName(QStringLiteral("edInstantClientPath"));
        auto *b = new QToolButton(row);
        b->setObjectName(QStringLiteral("SpeedButton1"));
        b->setText(QStringLiteral(".."));
        h->addWidget(edInstantClientPath, 1);
        h->addWidget(b);
        pageLay->addWidget(row);
        connect(b, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton1Click(); }); });
        connect(edInstantClientPath, &QLineEdit::textChanged, this,
                [this] { Guarded([this] { edInstantClientPathPropertiesChange(); }); });
    }
    pageLay->addStretch(1);

    // "SQL Page"
    newPage(QStringLiteral("SQL Page"));
    cbHidePeriodPrefixedFiles = check("cbHidePeriodPrefixedFiles", QStringLiteral("Hide period-prefixed files"), kShared,
                                      QStringLiteral("SQL"), QStringLiteral("Hide Period Prefixed Files"), true);
    cbShowDlgTransende = check("cbShowDlgTransende", QStringLiteral("Show Commit/Rollback-Dialog"), kShared,
                               QStringLiteral("SQL"), QStringLiteral("Show Dlg Transende"), true,
                               QStringLiteral("after SQL execution"));
    cbElapsedTimeToOutput = check("cbElapsedTimeToOutput", QStringLiteral("Write Elapsed Time"), kShared,
                                  QStringLiteral("SQL"), QStringLiteral("Elapsed Time To Output"), true,
                                  QStringLiteral("to Output Window"));
    cbAutoCompletion = check("cbAutoCompletion", QStringLiteral("Automatic Code Completion"), kShared,
                             QStringLiteral("Editor"), QStringLiteral("Auto Completion"), false);
    edCodeInsightPatience = spin("edCodeInsightPatience", QStringLiteral("Code insight patience (ms) before a slow list is reported"),
                                 kShared, QStringLiteral("Editor"), QStringLiteral("Code Insight Patience"), 1000, 100, 60000);
    cbSaveBeforeExecution = check("cbSaveBeforeExecution", QStringLiteral("Save Editor before Execution"), kShared,
                                  QStringLiteral("Editor"), QStringLiteral("Save Before Execution"), true);
    cbRetainScrollPos = check("cbRetainScrollPos", QStringLiteral("Retain scroll position"), kShared,
                              QStringLiteral("Editor"), QStringLiteral("RetainScrollPos"), true);
    cbRetainScrollPos->setToolTip(QStringLiteral("Retain scroll position in hidden INI files"));
    cbEscToClose = check("cbEscToClose", QStringLiteral("ESC closes result set form"), kShared,
                         QStringLiteral("Editor"), QStringLiteral("EscToClose"), true);
    cbDefaultEncoding = combo("cbDefaultEncoding", QStringLiteral("Default Encoding"),
                              {QStringLiteral("ANSI"), QStringLiteral("Unicode"), QStringLiteral("Swapped Unicode"),
                               QStringLiteral("UTF-8")});
    attach(cbDefaultEncoding, kShared, QStringLiteral("Editor"), QStringLiteral("DefaultEncoding"));
    cbAskForUnicodeEncoding = check("cbAskForUnicodeEncoding", QStringLiteral("Ask for changing to Unicode"), kShared,
                                    QStringLiteral("SwitchToUnicodeQuestion"), QStringLiteral("ShowChoiceDialog"), true);
    pageLay->addStretch(1);

    // "Session"
    newPage(QStringLiteral("Session"));
    cmbOptimizerMode = combo("cmbOptimizerMode", QStringLiteral("Optimizer Mode  (Oracle 8 or later)"), kOptimizerModes);
    cmbOptimizerMode->setCurrentIndex(-1);
    {
        auto *box = new QGroupBox(QStringLiteral("Settings will change on next connect"), page);
        auto *v = new QVBoxLayout(box);
        auto *row = new QWidget(box);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto *l = new QLabel(QStringLiteral("IP version"), row);
        cmbIPVersion = new QComboBox(row);
        cmbIPVersion->setObjectName(QStringLiteral("cmbIPVersion"));
        cmbIPVersion->addItems({QStringLiteral("IPv4"), QStringLiteral("IPv6"), QStringLiteral("Both")});
        h->addWidget(l);
        h->addWidget(cmbIPVersion, 1);
        v->addWidget(row);
        cbStatementCache = new QCheckBox(QStringLiteral("Use Statement Cache (Oracle 10g)"), box);
        cbStatementCache->setObjectName(QStringLiteral("cbStatementCache"));
        v->addWidget(cbStatementCache);
        pageLay->addWidget(box);
    }
    pageLay->addStretch(1);

    // "Behavior"
    newPage(QStringLiteral("Behavior"));
    const QString beh = QStringLiteral("Behavior");
    {
        QCheckBox *ghosting =
            check("cbDisableWindowsProcessGhosting", QStringLiteral("Disable Windows XP Process Ghosting (on next startup)"),
                  kShared, beh, QStringLiteral("Disable Windows Process Ghosting"), false);
        // The value stays in the settings file for the other platform; here it would do nothing.
        ghosting->setEnabled(false);
        ghosting->setToolTip(QStringLiteral("Window ghosting is a feature of Windows; this platform has none, so the "
                                            "option has no effect here."));
        cbDisableWindowsProcessGhosting = ghosting;
    }
    cbFilterCaseSensitive = check("cbFilterCaseSensitive", QStringLiteral("Data grid filters case sensitive"), kShared,
                                  beh, QStringLiteral("Filter Case Sensitive"), false);
    edFilterMaxValueListCount = spin("edFilterMaxValueListCount", QStringLiteral("Filter Max Value List Count"), kShared,
                                     beh, QStringLiteral("Filter Max Value List Count"), 70, 0, 100000);
    edArrayFetchSizeOverviewGrids = spin("edArrayFetchSizeOverviewGrids", QStringLiteral("Array Fetch Size for Overrview Grids"),
                                         kShared, beh, QStringLiteral("ArrayFetchSize"), 70, 1, 10000);
    edBestFitBands = spin("edBestFitBands", QStringLiteral("Auto best fit grid columns"), kShared, beh,
                          QStringLiteral("BestFitBands"), 5, 0, 99);
    pageLay->addWidget(new QLabel(QStringLiteral("in first xxx column bands"), page));
    cbAllowCommentEditing = check("cbAllowCommentEditing", QStringLiteral("Grids allow inplace-editing of table and column comments"),
                                  kShared, beh, QStringLiteral("AllowCommentEditing"), true);
    cbDisableInMemoryGrids = check("cbDisableInMemoryGrids", QStringLiteral("Disable in-memory mode for tabbed data grids"),
                                   kShared, beh, QStringLiteral("DisableInMemoryGrids"), false);
    cbDisableInMemoryGrids->setToolTip(QStringLiteral("Check this if you have tens of thousands of tables in one schema"));
    cbUnlimitedBestFitColumnWidth = check("cbUnlimitedBestFitColumnWidth", QStringLiteral("Best fit column width unlimited"),
                                          kShared, beh, QStringLiteral("UnlimitedBestFitColumnWidth"), false);
    pageLay->addStretch(1);

    // "Other"
    newPage(QStringLiteral("Other"));
    edAutorefreshRate = new QSpinBox(page);
    {
        auto *row = new QWidget(page);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(QStringLiteral("Autorefresh rate"), row));
        edAutorefreshRate->setParent(row);
        edAutorefreshRate->setObjectName(QStringLiteral("edAutorefreshRate"));
        edAutorefreshRate->setRange(1, 86400);
        h->addWidget(edAutorefreshRate);
        h->addStretch(1);
        pageLay->addWidget(row);
    }
    cbHightlightLastDDL = check("cbHightlightLastDDL",
                                QStringLiteral("Enabled Last DDL option and highlight recently changed database objects "),
                                kShared, QStringLiteral("Other"), QStringLiteral("HightlightLastDDL"), true);
    edTemplatesDir = edit("edTemplatesDir", QStringLiteral("Templates directory"));
    edExcelExportDir = edit("edExcelExportDir", QStringLiteral("Excel export directory"));
    pageLay->addStretch(1);

    // "Data Contents"
    newPage(QStringLiteral("Data Contents"));
    const QString dc = QStringLiteral("Data Contents");
    cbNoForeignTriggers = new QCheckBox(QStringLiteral("Fast Scan Option for the Data Contents Page"), page);
    cbNoForeignTriggers->setObjectName(QStringLiteral("cbNoForeignTriggers"));
    pageLay->addWidget(cbNoForeignTriggers);
    pageLay->addWidget(new QLabel(QStringLiteral("If the box is checked the scanner looks only for triggers owned\n"
                                                 "by the table owner itself. This results in a better performance."),
                                  page));
    cbOrderByPk = check("cbOrderByPk", QStringLiteral("Initially ordered by PK columns"), kShared, dc,
                        QStringLiteral("Order By Pk"), false);
    cbAutoCommit = check("cbAutoCommit", QStringLiteral("Auto Commit"), kShared, dc, QStringLiteral("AutoCommit"), true);
    cbAbortable = check("cbAbortable", QStringLiteral("Query Execution Breakable"), kShared, dc,
                        QStringLiteral("Breakable"), true);
    cbTrailingBlanks = check("cbTrailingBlanks", QStringLiteral("Keep Trailing Blanks"), kShared, dc,
                             QStringLiteral("Trailing Blanks"), false);
    cbLongNumbersAsString = check("cbLongNumbersAsString", QStringLiteral("Long  Numbers as String"), kShared, dc,
                                  QStringLiteral("LongNumbersAsString"), false);
    cbLongNumbersAsString->setToolTip(QStringLiteral("Show NUMBER(>15) as String and don't loose precision"));
    cbFilterListImmediateDropdown = check("cbFilterListImmediateDropdown", QStringLiteral("Filter List Immediate Dropdown"),
                                          kShared, dc, QStringLiteral("FilterListImmediateDropdown"), true);
    cbQueryRecordCount = check("cbQueryRecordCount", QStringLiteral("Pre-Query Record Count"), kShared, dc,
                               QStringLiteral("QueryRecordCount"), true);
    cbShowClobContent = check("cbShowClobContent", QStringLiteral("Show CLOB and XML content in grid"), kShared, dc,
                              QStringLiteral("ShowClobContent"), false);
    cbShowLookupTooltips = check("cbShowLookupTooltips", QStringLiteral("Show active tooltips in grid view"), kShared,
                                 dc, QStringLiteral("ShowLookupTooltips"), true);
    cbColumnNamesInTooltips = check("cbColumnNamesInTooltips", QStringLiteral("Show column names in  instant record view"),
                                    kShared, dc, QStringLiteral("ShowColumnNamesInToolTips"), true);
    cbRecordViewMultiColumn = check("cbRecordViewMultiColumn", QStringLiteral("Multi column record view"), kShared, dc,
                                    QStringLiteral("Multi column record view"), false);
    {
        QCheckBox *excel97 = check("cbExcel97Export", QStringLiteral("Use Excel 97-2003 export format (grid view)"),
                                   kShared, dc, QStringLiteral("Excel97 export"), false);
        excel97->setEnabled(false);
        excel97->setToolTip(QStringLiteral("The spreadsheet export writes only the .xlsx format (Excel 2007 and "
                                           "later), which every current spreadsheet program reads."));
        cbExcel97Export = excel97;
    }
    cbUseDmlRefresh = check("cbUseDmlRefresh", QStringLiteral("Insert and update records using Returning clause "),
                            kShared, dc, QStringLiteral("Use DmlRefresh"), true);
    cbCheckMode = check("cbCheckMode", QStringLiteral("Check if record has been changed by another session"), kShared,
                        dc, QStringLiteral("Check Mode"), false);
    edHeaderHeight = spin("edHeaderHeight", QStringLiteral("Header Height"), kShared, dc, QStringLiteral("Header Height"),
                          3, 1, 9);
    edCellTextMaxLineCount = spin("edCellTextMaxLineCount", QStringLiteral("Max. Cell Height"), kShared, dc,
                                  QStringLiteral("Cell Text Max Line Count"), 5, 1, 9);
    edArrayFetchSizeDataContents = spin("edArrayFetchSizeDataContents", QStringLiteral("Array Fetch Size"), kShared, dc,
                                        QStringLiteral("ArrayFetchSize"), 250, 1, 10000);
    pageLay->addStretch(1);

    // The dialog's own options (stored under its form name).
    attach(edAutorefreshRate, kOwn, QStringLiteral("Settings"), QStringLiteral("Autorefresh Rate"));
    attach(cbNoForeignTriggers, kOwn, QStringLiteral("Settings"), QStringLiteral("No Foreign Triggers"));
    attach(cmbIPVersion, kOwn, QStringLiteral("Session"), QStringLiteral("IPversion"));
    attach(cbStatementCache, kOwn, QStringLiteral("Session"), QStringLiteral("Use Statment Cache"));
}

static void setComboByText(QComboBox *c, const QString &text)
{
    c->setCurrentIndex(c->findText(text));
}

void TdlgSettings::LoadOptions(bool atShow)
{
    // With the pages built each control takes its value as soon as it is read, so that a damaged
    // value stops the load with the controls before it loaded.
    const bool toControls = FPagesBuilt;
    auto loaded = [&](int step) {
        if (toControls)
            ShowLoaded(step);
    };
    FLoaded.startupWindow =
        ReadStringParFromReg(kOwn, QStringLiteral("Startup Window"), QStringLiteral("Name"), QStringLiteral("Tables"));
    loaded(kStepStartupWindow);
    FLoaded.additionalStartupWindow =
        ReadStringParFromReg(kOwn, QStringLiteral("Additional Startup Window"), QStringLiteral("Name"), QString());
    loaded(kStepAdditionalStartupWindow);
    FLoaded.windowState = ReadIntegerParFromReg(kOwn, QStringLiteral("Startup Window"), QStringLiteral("Window State"), 0);
    loaded(kStepWindowState);
    FLoaded.instantClientPath = StoredInstantClientPath();
    loaded(kStepInstantClientPath);
    FLoaded.templatesDir =
        ReadStringParFromReg(kOwn, QStringLiteral("Directories"), QStringLiteral("Templates2"), templatesDefault());
    loaded(kStepTemplatesDir);
    FLoaded.excelExportDir =
        ReadStringParFromReg(kOwn, QStringLiteral("Directories"), QStringLiteral("ExcelExport"), tempFolder());
    loaded(kStepExcelExportDir);

    for (qsizetype i = 0; i < FOptions.size(); ++i) {
        const Option &o = FOptions[i];
        QVariant def = o.defaultValue;
        // By the time the dialog is shown the start-up step has stored it.
        if (atShow && o.name == QLatin1String("AutoCommit"))
            def = false;
        if (o.kind == Option::Check)
            FLoaded.options[i] = ReadBoolParFromReg(o.form, o.section, o.name, def.toBool());
        else
            FLoaded.options[i] = ReadIntegerParFromReg(o.form, o.section, o.name, def.toInt());
        loaded(int(kStepOptions + i));
    }

    IMainSession *session = frmMain ? frmMain->CurrentOraSession() : nullptr;
    const bool connected = session && session->Connected();
    QString def;
    if (atShow && connected) {
        try {
            const QStringList values = session->SelectColumn(QStringLiteral(
                "select value, isdefault\nfrom V$PARAMETER_VALID_VALUES\nwhere name = 'optimizer_mode'\norder by ordinal"));
            if (!values.isEmpty()) {
                cmbOptimizerMode->clear();
                cmbOptimizerMode->addItems(values);
            }
        } catch (...) {
        }
        try {
            def = ShellServices().GetInitParameter(QStringLiteral("optimizer_mode"));
        } catch (...) {
        }
    }
    FLoaded.optimizerMode = ReadStringParFromReg(kOwn, QStringLiteral("Session"), QStringLiteral("Optimizer Mode"), def);
    loaded(int(kStepOptions + FOptions.size()));
}

// Gives one control (see LoadOptions for the steps) the value last read.
void TdlgSettings::ShowLoaded(int step)
{
    switch (step) {
    case kStepStartupWindow:
        setComboByText(cmbStartupWindow, FLoaded.startupWindow);
        return;
    case kStepAdditionalStartupWindow:
        setComboByText(cmbAdditionalStartupWindow, FLoaded.additionalStartupWindow);
        return;
    case kStepWindowState:
        (FLoaded.windowState == 1 ? rgWindowStateNormal : rgWindowStateMaximized)->setChecked(true);
        return;
    case kStepInstantClientPath:
        {
            const QSignalBlocker b(edInstantClientPath);
            edInstantClientPath->setText(FLoaded.instantClientPath);
        }
        edInstantClientPathPropertiesChange();
        return;
    case kStepTemplatesDir:
        edTemplatesDir->setText(FLoaded.templatesDir);
        return;
    case kStepExcelExportDir:
        edExcelExportDir->setText(FLoaded.excelExportDir);
        return;
    default:
        break;
    }
    const qsizetype i = step - kStepOptions;
    if (i == FOptions.size()) {
        setComboByText(cmbOptimizerMode, FLoaded.optimizerMode);
        return;
    }
    const Option &o = FOptions[i];
    const QVariant &v = FLoaded.options[i];
    if (auto *cb = qobject_cast<QCheckBox *>(o.control))
        cb->setChecked(v.toBool());
    else if (auto *sp = qobject_cast<QSpinBox *>(o.control))
        sp->setValue(v.toInt());
    else if (auto *c = qobject_cast<QComboBox *>(o.control))
        c->setCurrentIndex(v.toInt());
}

// What the option's control holds, or would hold: a spin box keeps to its range, a combo box
// has no current item for an index it does not have.
QVariant TdlgSettings::OptionValue(qsizetype i) const
{
    const Option &o = FOptions[i];
    if (FPagesBuilt) {
        if (auto *cb = qobject_cast<QCheckBox *>(o.control))
            return cb->isChecked();
        if (auto *sp = qobject_cast<QSpinBox *>(o.control))
            return sp->value();
        return qobject_cast<QComboBox *>(o.control)->currentIndex();
    }
    const QVariant &v = FLoaded.options[i];
    switch (o.kind) {
    case Option::Check:
        return v.toBool();
    case Option::Spin:
        return qBound(o.minimum, v.toInt(), o.maximum);
    case Option::ComboIndex:
        break;
    }
    const int index = v.toInt();
    return index >= o.minimum && index <= o.maximum ? index : -1;
}

QString TdlgSettings::StartupWindowText(bool additional) const
{
    if (FPagesBuilt)
        return (additional ? cmbAdditionalStartupWindow : cmbStartupWindow)->currentText();
    return itemText(kStartWindows, additional ? FLoaded.additionalStartupWindow : FLoaded.startupWindow);
}

int TdlgSettings::StartupWindowIndex() const
{
    return FPagesBuilt ? cmbStartupWindow->currentIndex() : int(kStartWindows.indexOf(FLoaded.startupWindow));
}

int TdlgSettings::AdditionalStartupWindowIndex() const
{
    return FPagesBuilt ? cmbAdditionalStartupWindow->currentIndex()
                       : int(kStartWindows.indexOf(FLoaded.additionalStartupWindow));
}

QString TdlgSettings::InstantClientPathText() const
{
    return FPagesBuilt ? edInstantClientPath->text() : editText(FLoaded.instantClientPath);
}

// Until the dialog is shown the combo box has the built-in modes.
QString TdlgSettings::OptimizerModeText() const
{
    return FPagesBuilt ? cmbOptimizerMode->currentText() : itemText(kOptimizerModes, FLoaded.optimizerMode);
}

QString TdlgSettings::StoredInstantClientPath() const
{
    return ReadStringParFromReg(kOwn, QStringLiteral("Instant Client"), QStringLiteral("Search Path"), QString());
}

void TdlgSettings::showEvent(QShowEvent *e)
{
    TdlgAnyModal::showEvent(e);
    Guarded([this] { FormShow(); });
}

void TdlgSettings::FormShow()
{
    LoadOptions(true);
}

void TdlgSettings::ShowIt()
{
    if (exec() != QDialog::Accepted)
        throw os::EAbort();
}

int TdlgSettings::rgWindowStateIndex() const
{
    if (!FPagesBuilt)
        return FLoaded.windowState == 1 ? 1 : 0;
    return rgWindowState->checkedId() < 0 ? 0 : rgWindowState->checkedId();
}

void TdlgSettings::btnOkClick()
{
    ApplyAll(isVisible());
}

bool TdlgSettings::StoreDirectory(TSettingsControl<QLineEdit> &edit, QString &loaded, const QString &name,
                                  const QString &label, const QString &fallback, bool create, bool onScreen)
{
    const QString folder = (FPagesBuilt ? edit->text() : editText(loaded)).trimmed();
    if (create && !folder.isEmpty())
        QDir().mkpath(folder); // a failure shows up as a missing folder below
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        WriteStringParToReg(kOwn, QStringLiteral("Directories"), name, folder);
        return true;
    }
    if (onScreen) {
        PageControl->setCurrentIndex(4);
        edit->setFocus();
        edit->selectAll();
        askUser(TShellServices::MsgWarning, QStringLiteral("Warning"), label + folder + QStringLiteral(" does not exist."));
        return false;
    }
    // Unseen start-up step: nothing is stored in place of what the user chose.
    if (!fallback.isEmpty() && create) {
        if (FPagesBuilt)
            edit->setText(fallback);
        else
            loaded = fallback;
        QDir().mkpath(fallback);
    }
    return true;
}

void TdlgSettings::ApplyAll(bool onScreen)
{
    // Unseen, the values come from the model: the pages need not exist.
    if (onScreen)
        BuildPages();
    auto write = [this](qsizetype i) {
        const Option &o = FOptions[i];
        const QVariant v = OptionValue(i);
        if (o.kind == Option::Check)
            WriteBoolParToReg(o.form, o.section, o.name, v.toBool());
        else
            WriteIntegerParToReg(o.form, o.section, o.name, v.toInt());
    };
    // Every option is written; the file is rewritten once, at the end.
    os::SettingsStore::WriteBatch batch;
    WriteStringParToReg(kOwn, QStringLiteral("Startup Window"), QStringLiteral("Name"), StartupWindowText(false));
    WriteStringParToReg(kOwn, QStringLiteral("Additional Startup Window"), QStringLiteral("Name"),
                        StartupWindowText(true));
    WriteIntegerParToReg(kOwn, QStringLiteral("Startup Window"), QStringLiteral("Window State"), rgWindowStateIndex());

    const QString path = InstantClientPathText().trimmed();
    if (path != StoredInstantClientPath()) {
        WriteStringParToReg(kOwn, QStringLiteral("Instant Client"), QStringLiteral("Search Path"), path);
        askUser(TShellServices::MsgInformation, QStringLiteral("Information"),
                QStringLiteral("Please restart the application to apply search path change."));
    }
    AddFolderToPath(path);

    for (qsizetype i = 0; i < FOptions.size(); ++i) {
        const Option &o = FOptions[i];
        if (o.form != kOwn)
            continue;
        write(i);
        if (o.name == QLatin1String("Autorefresh Rate") && frmMain)
            frmMain->TimerAutorefresh.setInterval(OptionValue(i).toInt() * 1000);
        if (o.name == QLatin1String("No Foreign Triggers")) {
            WriteStringParToReg(kOwn, QStringLiteral("Session"), QStringLiteral("Optimizer Mode"), OptimizerModeText());
            SetOptimizerMode(false);
        }
    }

    const bool templatesOk = StoreDirectory(edTemplatesDir, FLoaded.templatesDir, QStringLiteral("Templates2"),
                                            QStringLiteral("Templates directory "), templatesDefault(), true, onScreen);
    const bool excelOk = StoreDirectory(edExcelExportDir, FLoaded.excelExportDir, QStringLiteral("ExcelExport"),
                                        QStringLiteral("Excel export directory "), QString(), false, onScreen);

    bool highlightLastDdl = true;
    for (qsizetype i = 0; i < FOptions.size(); ++i) {
        const Option &o = FOptions[i];
        if (o.form != kShared)
            continue;
        write(i);
        if (o.name == QLatin1String("HightlightLastDDL"))
            highlightLastDdl = OptionValue(i).toBool();
    }
    if (frmMain)
        frmMain->SetHightlightLastDDL(highlightLastDdl);

    batch.Commit();
    // A missing folder keeps the dialog open with what the user typed.
    if (onScreen && (!templatesOk || !excelOk))
        return;
    if (onScreen)
        TdlgAnyModal::btnOkClick();
}

void TdlgSettings::SetOptimizerMode(bool)
{
    const QString text = OptimizerModeText().trimmed();
    IMainSession *session = frmMain ? frmMain->CurrentOraSession() : nullptr;
    auto &s = ShellServices();
    if (!session || !session->Connected() || !s.IsOra8() || text.isEmpty() ||
        text == QLatin1String("ALL_ROWS"))
        return;
    try {
        const QString current = s.GetInitParameter(QStringLiteral("optimizer_mode"));
        if (current == text || text.size() <= 2)
            return;
        // The value is written into the statement: only a plain word the server offers.
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
        bool known = false;
        if (FPagesBuilt)
            for (int i = 0; i < cmbOptimizerMode->count(); ++i)
                known = known || cmbOptimizerMode->itemText(i).compare(text, Qt::CaseInsensitive) == 0;
        else
            for (const QString &item : kOptimizerModes)
                known = known || item.compare(text, Qt::CaseInsensitive) == 0;
        if (!plain.match(text).hasMatch() || !known)
            return;
        session->ExecSql(QStringLiteral("alter session set optimizer_mode = ") + text);
    } catch (...) {
    }
}

QString TdlgSettings::BrowseForFolder(QWidget *parent, const QString &title, const QString &start)
{
    return QFileDialog::getExistingDirectory(parent, title, start);
}

void TdlgSettings::SpeedButton1Click()
{
    const QString dir = BrowseForFolder(this, QStringLiteral("Select instant client directory"),
                                        edInstantClientPath->text());
    if (!dir.isEmpty())
        edInstantClientPath->setText(dir);
}

void TdlgSettings::edInstantClientPathPropertiesChange()
{
    const QString t = edInstantClientPath->text();
    QPalette p = edInstantClientPath->palette();
    p.setColor(QPalette::Text, !t.isEmpty() && !QFileInfo(t).isDir() ? QColor(Qt::red) : palette().color(QPalette::Text));
    edInstantClientPath->setPalette(p);
}
