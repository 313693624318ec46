// The settings dialog: every option of the program on six pages, loaded from the settings store,
// written back and applied on OK (also once, unseen, at every start). The options are read into a
// model of their own when the dialog is made; the pages are built the first time they are needed.
#pragma once
#include "shell/base/AnyModal.h"
#include "shell/base/DeferredWidget.h"

#include <QList>
#include <QVariant>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QWidget;
class TdlgSettings;

// A control on the settings pages: any use builds the pages first.
template <class T>
using TSettingsControl = TDeferredWidget<T, TdlgSettings>;

class TdlgSettings : public TdlgAnyModal
{
    Q_OBJECT
public:
    explicit TdlgSettings(QWidget *parent = nullptr);

    // Shows the dialog; the silent abort unless it is closed with OK.
    void ShowIt();
    // Writes and applies every option. onScreen is false for the unseen step at start-up, which
    // stores nothing the user did not choose.
    void ApplyAll(bool onScreen);
    void SetOptimizerMode(bool initial);
    int rgWindowStateIndex() const;
    // The start windows' items (0 none, 1 SQL, 2 data contents browser; -1 when nothing stored
    // matches), from the model while the pages are not built.
    int StartupWindowIndex() const;
    int AdditionalStartupWindowIndex() const;

    // Builds the six pages once and gives the controls the values the model holds.
    void BuildPages();
    void EnsureWidgets() { BuildPages(); }
    bool PagesBuilt() const { return FPagesBuilt; }
    void setVisible(bool visible) override;

    // One option: where it is stored, its kind, its default and its control (null until the
    // pages are built). A spin box's values are minimum..maximum, a combo box's indexes too.
    struct Option
    {
        enum Kind { Check, Spin, ComboIndex };
        QString form, section, name;
        QVariant defaultValue; // bool or int
        Kind kind = Check;
        int minimum = 0, maximum = 0;
        QWidget *control = nullptr;
    };
    // With the pages built, so that every option has its control.
    const QList<Option> &Options() const;

    TSettingsControl<QTabWidget> PageControl{this};
    TSettingsControl<QComboBox> cmbStartupWindow{this}, cmbAdditionalStartupWindow{this}, cmbOptimizerMode{this},
        cmbIPVersion{this}, cbDefaultEncoding{this};
    TSettingsControl<QRadioButton> rgWindowStateMaximized{this}, rgWindowStateNormal{this};
    TSettingsControl<QButtonGroup> rgWindowState{this};
    TSettingsControl<QLineEdit> edInstantClientPath{this}, edTemplatesDir{this}, edExcelExportDir{this};
    TSettingsControl<QSpinBox> edAutorefreshRate{this}, edFilterMaxValueListCount{this},
        edArrayFetchSizeOverviewGrids{this}, edBestFitBands{this}, edHeaderHeight{this}, edCellTextMaxLineCount{this},
        edArrayFetchSizeDataContents{this}, edCodeInsightPatience{this};
    TSettingsControl<QCheckBox> cbNoForeignTriggers{this}, cbStatementCache{this}, cbHidePeriodPrefixedFiles{this},
        cbShowDlgTransende{this}, cbElapsedTimeToOutput{this}, cbAutoCompletion{this}, cbSaveBeforeExecution{this},
        cbRetainScrollPos{this}, cbEscToClose{this}, cbAskForUnicodeEncoding{this},
        cbDisableWindowsProcessGhosting{this}, cbFilterCaseSensitive{this}, cbAllowCommentEditing{this},
        cbDisableInMemoryGrids{this}, cbUnlimitedBestFitColumnWidth{this}, cbHightlightLastDDL{this},
        cbOrderByPk{this}, cbAutoCommit{this}, cbAbortable{this}, cbTrailingBlanks{this},
        cbLongNumbersAsString{this}, cbFilterListImmediateDropdown{this}, cbQueryRecordCount{this},
        cbShowClobContent{this}, cbShowLookupTooltips{this}, cbColumnNamesInTooltips{this},
        cbRecordViewMultiColumn{this}, cbExcel97Export{this}, cbUseDmlRefresh{this}, cbCheckMode{this};

    // Folder chooser shared with the SQL repository.
    static QString BrowseForFolder(QWidget *parent, const QString &title, const QString &start);

protected:
    void btnOkClick() override;
    void showEvent(QShowEvent *e) override;
    void FormCreate();
    void FormShow();
    void SpeedButton1Click();
    void edInstantClientPathPropertiesChange();

private:
    // What the store held when last read (the values as read, before a control's own limits);
    // while the pages are not built it is the dialog's state.
    struct Loaded
    {
        QString startupWindow, additionalStartupWindow;
        int windowState = 0;
        QString instantClientPath, templatesDir, excelExportDir, optimizerMode;
        QList<QVariant> options; // by FOptions
    };
    void DefineOptions();
    void LoadOptions(bool atShow);
    void ShowLoaded(int step);
    QVariant OptionValue(qsizetype i) const;
    QString StartupWindowText(bool additional) const;
    QString InstantClientPathText() const;
    QString OptimizerModeText() const;
    bool StoreDirectory(TSettingsControl<QLineEdit> &edit, QString &loaded, const QString &name, const QString &label,
                        const QString &fallback, bool create, bool onScreen);
    QString StoredInstantClientPath() const;
    QList<Option> FOptions;
    Loaded FLoaded;
    bool FPagesBuilt = false;
};


extern TdlgSettings *dlgSettings;
