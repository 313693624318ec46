// The settings dialog: every option of the program on six pages, loaded from the settings store,
// written back and applied on OK (also once, unseen, at every start).
#pragma once
#include "shell/base/AnyModal.h"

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

    // One option: where it is stored, its default and its control.
    struct Option
    {
        QString form, section, name;
        QVariant defaultValue; // bool, int or QString
        QWidget *control = nullptr;
    };
    const QList<Option> &Options() const { return FOptions; }

    QTabWidget *PageControl = nullptr;
    QComboBox *cmbStartupWindow = nullptr, *cmbAdditionalStartupWindow = nullptr, *cmbOptimizerMode = nullptr,
              *cmbIPVersion = nullptr, *cbDefaultEncoding = nullptr;
    QRadioButton *rgWindowStateMaximized = nullptr, *rgWindowStateNormal = nullptr;
    QButtonGroup *rgWindowState = nullptr;
    QLineEdit *edInstantClientPath = nullptr, *edTemplatesDir = nullptr, *edExcelExportDir = nullptr;
    QSpinBox *edAutorefreshRate = nullptr, *edFilterMaxValueListCount = nullptr,
             *edArrayFetchSizeOverviewGrids = nullptr, *edBestFitBands = nullptr, *edHeaderHeight = nullptr,
             *edCellTextMaxLineCount = nullptr, *edArrayFetchSizeDataContents = nullptr;
    QCheckBox *cbNoForeignTriggers = nullptr, *cbStatementCache = nullptr, *cbHidePeriodPrefixedFiles = nullptr,
              *cbShowDlgTransende = nullptr, *cbElapsedTimeToOutput = nullptr, *cbAutoCompletion = nullptr,
              *cbSaveBeforeExecution = nullptr, *cbRetainScrollPos = nullptr, *cbEscToClose = nullptr,
              *cbAskForUnicodeEncoding = nullptr, *cbDisableWindowsProcessGhosting = nullptr,
              *cbFilterCaseSensitive = nullptr, *cbAllowCommentEditing = nullptr, *cbDisableInMemoryGrids = nullptr,
              *cbUnlimitedBestFitColumnWidth = nullptr, *cbHightlightLastDDL = nullptr, *cbOrderByPk = nullptr,
              *cbAutoCommit = nullptr, *cbAbortable = nullptr, *cbTrailingBlanks = nullptr,
              *cbLongNumbersAsString = nullptr, *cbFilterListImmediateDropdown = nullptr,
              *cbQueryRecordCount = nullptr, *cbShowClobContent = nullptr, *cbShowLookupTooltips = nullptr,
              *cbColumnNamesInTooltips = nullptr, *cbRecordViewMultiColumn = nullptr, *cbExcel97Export = nullptr,
              *cbUseDmlRefresh = nullptr, *cbCheckMode = nullptr;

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
    void LoadOptions(bool atShow);
    void StoreSharedOptions();
    bool StoreDirectory(QLineEdit *edit, const QString &name, const QString &label, const QString &fallback,
                        bool create, bool onScreen);
    QString StoredInstantClientPath() const;
    QList<Option> FOptions;
    QString FStoredOptimizerMode;
};

extern TdlgSettings *dlgSettings;
