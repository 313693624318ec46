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

TdlgSettings::TdlgSettings(QWidget *parent) : TdlgAnyModal(parent)
{
    setObjectName(kOwn);
    setWindowTitle(QStringLiteral("Settings"));
    FormCreate();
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
        FOptions.append({form, section, value, def, cb});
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
        sp->setRange(lo, hi);
        sp->setValue(def);
        l->setBuddy(sp);
        h->addWidget(l);
        h->addWidget(sp);
        h->addStretch(1);
        pageLay->addWidget(row);
        FOptions.append({form, section, value, def, sp});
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
    FOptions.append({kShared, QStringLiteral("Editor"), QStringLiteral("DefaultEncoding"), 0, cbDefaultEncoding});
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
    cbDisableWindowsProcessGhosting =
        check("cbDisableWindowsProcessGhosting", QStringLiteral("Disable Windows XP Process Ghosting (on next startup)"),
              kShared, beh, QStringLiteral("Disable Windows Process Ghosting"), false);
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
                               QStringLiteral("QueryRecordCount"), false);
    cbShowClobContent = check("cbShowClobContent", QStringLiteral("Show CLOB and XML content in grid"), kShared, dc,
                              QStringLiteral("ShowClobContent"), false);
    cbShowLookupTooltips = check("cbShowLookupTooltips", QStringLiteral("Show active tooltips in grid view"), kShared,
                                 dc, QStringLiteral("ShowLookupTooltips"), true);
    cbColumnNamesInTooltips = check("cbColumnNamesInTooltips", QStringLiteral("Show column names in  instant record view"),
                                    kShared, dc, QStringLiteral("ShowColumnNamesInToolTips"), true);
    cbRecordViewMultiColumn = check("cbRecordViewMultiColumn", QStringLiteral("Multi column record view"), kShared, dc,
                                    QStringLiteral("Multi column record view"), false);
    cbExcel97Export = check("cbExcel97Export", QStringLiteral("Use Excel 97-2003 export format (grid view)"), kShared,
                            dc, QStringLiteral("Excel97 export"), false);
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
    FOptions.append({kOwn, QStringLiteral("Settings"), QStringLiteral("Autorefresh Rate"), 10, edAutorefreshRate});
    FOptions.append({kOwn, QStringLiteral("Settings"), QStringLiteral("No Foreign Triggers"), true, cbNoForeignTriggers});
    FOptions.append({kOwn, QStringLiteral("Session"), QStringLiteral("IPversion"), 0, cmbIPVersion});
    FOptions.append({kOwn, QStringLiteral("Session"), QStringLiteral("Use Statment Cache"), true, cbStatementCache});

    LoadOptions(false);
    AddFolderToPath(edInstantClientPath->text().trimmed());
    const char *greys[] = {"FFFFFF", "F6F6F6", "F0F0F0", "E0E0E0", "D0D0D0", "C0C0C0", "B0B0B0", "A0A0A0",
                           "707070", "606060", "505050", "404040", "303030", "202020", "101010", "000000"};
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, QColor(QLatin1Char('#') + QLatin1String(greys[i])));
}

static void setComboByText(QComboBox *c, const QString &text)
{
    c->setCurrentIndex(c->findText(text));
}

void TdlgSettings::LoadOptions(bool atShow)
{
    setComboByText(cmbStartupWindow,
                   ReadStringParFromReg(kOwn, QStringLiteral("Startup Window"), QStringLiteral("Name"), QStringLiteral("Tables")));
    setComboByText(cmbAdditionalStartupWindow,
                   ReadStringParFromReg(kOwn, QStringLiteral("Additional Startup Window"), QStringLiteral("Name"), QString()));
    const int state = ReadIntegerParFromReg(kOwn, QStringLiteral("Startup Window"), QStringLiteral("Window State"), 0);
    (state == 1 ? rgWindowStateNormal : rgWindowStateMaximized)->setChecked(true);
    {
        const QSignalBlocker b(edInstantClientPath);
        edInstantClientPath->setText(StoredInstantClientPath());
    }
    edInstantClientPathPropertiesChange();
    edTemplatesDir->setText(
        ReadStringParFromReg(kOwn, QStringLiteral("Directories"), QStringLiteral("Templates2"), templatesDefault()));
    edExcelExportDir->setText(
        ReadStringParFromReg(kOwn, QStringLiteral("Directories"), QStringLiteral("ExcelExport"), tempFolder()));

    for (const Option &o : std::as_const(FOptions)) {
        QVariant def = o.defaultValue;
        // By the time the dialog is shown the start-up step has stored it.
        if (atShow && o.name == QLatin1String("AutoCommit"))
            def = false;
        if (auto *cb = qobject_cast<QCheckBox *>(o.control))
            cb->setChecked(ReadBoolParFromReg(o.form, o.section, o.name, def.toBool()));
        else if (auto *sp = qobject_cast<QSpinBox *>(o.control))
            sp->setValue(ReadIntegerParFromReg(o.form, o.section, o.name, def.toInt()));
        else if (auto *c = qobject_cast<QComboBox *>(o.control))
            c->setCurrentIndex(ReadIntegerParFromReg(o.form, o.section, o.name, def.toInt()));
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
    setComboByText(cmbOptimizerMode,
                   ReadStringParFromReg(kOwn, QStringLiteral("Session"), QStringLiteral("Optimizer Mode"), def));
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
    return rgWindowState->checkedId() < 0 ? 0 : rgWindowState->checkedId();
}

void TdlgSettings::btnOkClick()
{
    ApplyAll(isVisible());
}

bool TdlgSettings::StoreDirectory(QLineEdit *edit, const QString &name, const QString &label, const QString &fallback,
                                  bool create, bool onScreen)
{
    const QString folder = edit->text().trimmed();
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
        edit->setText(fallback);
        QDir().mkpath(fallback);
    }
    return true;
}

void TdlgSettings::ApplyAll(bool onScreen)
{
    // Every option is written; the file is rewritten once, at the end.
    os::SettingsStore::WriteBatch batch;
    WriteStringParToReg(kOwn, QStringLiteral("Startup Window"), QStringLiteral("Name"), cmbStartupWindow->currentText());
    WriteStringParToReg(kOwn, QStringLiteral("Additional Startup Window"), QStringLiteral("Name"),
                        cmbAdditionalStartupWindow->currentText());
    WriteIntegerParToReg(kOwn, QStringLiteral("Startup Window"), QStringLiteral("Window State"), rgWindowStateIndex());

    const QString path = edInstantClientPath->text().trimmed();
    if (path != StoredInstantClientPath()) {
        WriteStringParToReg(kOwn, QStringLiteral("Instant Client"), QStringLiteral("Search Path"), path);
        askUser(TShellServices::MsgInformation, QStringLiteral("Information"),
                QStringLiteral("Please restart the application to apply search path change."));
    }
    AddFolderToPath(path);

    for (const Option &o : std::as_const(FOptions)) {
        if (o.form != kOwn)
            continue;
        if (auto *cb = qobject_cast<QCheckBox *>(o.control))
            WriteBoolParToReg(o.form, o.section, o.name, cb->isChecked());
        else if (auto *sp = qobject_cast<QSpinBox *>(o.control))
            WriteIntegerParToReg(o.form, o.section, o.name, sp->value());
        else if (auto *c = qobject_cast<QComboBox *>(o.control))
            WriteIntegerParToReg(o.form, o.section, o.name, c->currentIndex());
        if (o.name == QLatin1String("Autorefresh Rate") && frmMain)
            frmMain->TimerAutorefresh.setInterval(edAutorefreshRate->value() * 1000);
        if (o.name == QLatin1String("No Foreign Triggers")) {
            WriteStringParToReg(kOwn, QStringLiteral("Session"), QStringLiteral("Optimizer Mode"),
                                cmbOptimizerMode->currentText());
            SetOptimizerMode(false);
        }
    }

    const bool templatesOk = StoreDirectory(edTemplatesDir, QStringLiteral("Templates2"),
                                            QStringLiteral("Templates directory "), templatesDefault(), true, onScreen);
    const bool excelOk = StoreDirectory(edExcelExportDir, QStringLiteral("ExcelExport"),
                                        QStringLiteral("Excel export directory "), QString(), false, onScreen);

    for (const Option &o : std::as_const(FOptions)) {
        if (o.form != kShared)
            continue;
        if (auto *cb = qobject_cast<QCheckBox *>(o.control))
            WriteBoolParToReg(o.form, o.section, o.name, cb->isChecked());
        else if (auto *sp = qobject_cast<QSpinBox *>(o.control))
            WriteIntegerParToReg(o.form, o.section, o.name, sp->value());
        else if (auto *c = qobject_cast<QComboBox *>(o.control))
            WriteIntegerParToReg(o.form, o.section, o.name, c->currentIndex());
    }
    if (frmMain)
        frmMain->SetHightlightLastDDL(cbHightlightLastDDL->isChecked());

    if (!batch.Commit())
        throw os::ERegistryException(QStringLiteral("Failed to set data for '%1'")
                                         .arg(QDir::toNativeSeparators(os::SettingsStore().FileName())));
    // A missing folder keeps the dialog open with what the user typed.
    if (onScreen && (!templatesOk || !excelOk))
        return;
    if (onScreen)
        TdlgAnyModal::btnOkClick();
}

void TdlgSettings::SetOptimizerMode(bool)
{
    const QString text = cmbOptimizerMode->currentText().trimmed();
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
        for (int i = 0; i < cmbOptimizerMode->count(); ++i)
            known = known || cmbOptimizerMode->itemText(i).compare(text, Qt::CaseInsensitive) == 0;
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
