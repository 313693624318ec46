// The editor template: the hidden holder of what every editor frame shares (options, highlighter
// library, style sets, key map, auto-replace list, dictionary configuration, find and replace
// dialogs, printer, completion pop-ups), loaded from the editor settings folder at start-up and
// written back at the end.
#pragma once
#include "editor/EditorInsight.h"
#include "platform/syntax/AutoReplace.h"
#include "platform/syntax/CompletionPopup.h"
#include "platform/syntax/FindDialogs.h"
#include "platform/syntax/KeyMapping.h"
#include "platform/syntax/SyntPrinter.h"
#include "platform/syntax/SyntaxManager.h"
#include "platform/syntax/SyntaxMemo.h"

#include <QColor>
#include <QDialog>
#include <QHash>
#include <QFont>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>

class TfraEditor;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// A small INI text: sections of "key=value" lines, kept in order. Parsing is strict, so that a
// damaged file is noticed and not overwritten.
class TIniText
{
public:
    // Throws std::runtime_error on a line that is neither a section, a pair, blank nor comment.
    static TIniText parse(const QByteArray &bytes);
    QByteArray toBytes() const;
    QString value(const QString &section, const QString &key, const QString &def = QString()) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    QStringList keys(const QString &section) const;
    void removeSection(const QString &section);
    bool hasSection(const QString &section) const;

private:
    QList<std::pair<QString, QList<std::pair<QString, QString>>>> m_sections;
};

// Reads a whole file; throws std::runtime_error when it cannot be read.
QByteArray ReadWholeFile(const QString &AFileName);
// Replaces a file atomically; throws std::runtime_error on failure.
void WriteWholeFile(const QString &AFileName, const QByteArray &AData);

// The options every registered editor carries (the managed properties of the first manager).
struct TEditorOptions
{
    QColor Color = Qt::white;
    bool ReplaceMode = false;
    int UndoLimit = 1000;
    int TabMode = 0;          // 0 tabs, 1 spaces
    bool ShowRightMargin = true;
    QColor RightMarginColor = QColor(0xC0, 0xC0, 0xC0);
    int RightMargin = 80;
    int BlockIndent = 2;
    int CollapseLevel = 0;
    int Options = 0;
    QColor GutterColor = QColor(0xF0, 0xF0, 0xF0);
    bool GutterVisible = true;
    int GutterWidth = 45;
    QString TabList = QStringLiteral("4");
    bool LineNumbersVisible = true;
    QFont LineNumbersFont;
    QFont Font;
    bool WordWrap = false;
    int Tag = 0;

    TEditorOptions();
    void save(TIniText &ini, const QString &section) const;
    void load(const TIniText &ini, const QString &section);
    void applyTo(TSyntaxMemo *memo) const;
};

// The template editor's options dialog: edits a copy of the shared options; OK stores it only
// when every value is usable.
class TEditorOptionsDialog : public QDialog
{
    Q_OBJECT
public:
    TEditorOptionsDialog(TEditorOptions &AOptions, QWidget *parent = nullptr);
    void accept() override;
    // Where a refused OK is explained (a message box unless a test replaces it).
    std::function<void(const QString &)> ShowError;
    std::function<QColor(const QColor &)> PickColor;

    QFontComboBox *cbFont = nullptr;
    QSpinBox *edFontSize = nullptr;
    QSpinBox *edLineNumbersFontSize = nullptr;
    QLineEdit *edTabList = nullptr;
    QSpinBox *edBlockIndent = nullptr;
    QComboBox *cbTabMode = nullptr;
    QSpinBox *edUndoLimit = nullptr;
    QSpinBox *edCollapseLevel = nullptr;
    QCheckBox *cbReplaceMode = nullptr;
    QCheckBox *cbShowRightMargin = nullptr;
    QSpinBox *edRightMargin = nullptr;
    QCheckBox *cbGutterVisible = nullptr;
    QSpinBox *edGutterWidth = nullptr;
    QCheckBox *cbLineNumbersVisible = nullptr;
    QCheckBox *cbWordWrap = nullptr;
    QPushButton *btnColor = nullptr;
    QPushButton *btnRightMarginColor = nullptr;
    QPushButton *btnGutterColor = nullptr;
    TEditorOptions Edited; // the colours as chosen so far

    // "4 8 12": positive, rising tab stops; empty list or other text gives an error text.
    static QString CheckTabList(const QString &AText);

private:
    TEditorOptions &FOptions;
};

// Keeps the managed options equal on every registered editor.
class TPropsManager
{
public:
    TEditorOptions Options;
    void Register(TSyntaxMemo *memo);
    void Unregister(TSyntaxMemo *memo);
    void ApplyAll();
    QList<TSyntaxMemo *> Editors() const;

private:
    QList<QPointer<TSyntaxMemo>> m_editors;
};

// A named set of styles (font colour, background, bold, italic).
struct TStyleDef
{
    QColor Color;
    QColor Background;
    bool Bold = false;
    bool Italic = false;
};
using TStyleSet = QMap<QString, TStyleDef>;

class TfrmEditorTemplate : public QWidget
{
    Q_OBJECT
public:
    // The folder defaults are the editor settings folder and the program's folder.
    explicit TfrmEditorTemplate(QWidget *parent = nullptr, const QString &ASettingsFolder = QString(),
                                const QString &AProgramFolder = QString());
    ~TfrmEditorTemplate() override;

    TfraEditor *EditorFrame() const { return FEditorFrame; }
    void SetEditorFrame(TfraEditor *AFrame) { FEditorFrame = AFrame; }
    int ReplacedCount() const { return FReplacedCount; }
    void SetReplacedCount(int ACount) { FReplacedCount = ACount; }

    QString SettingsFolder() const { return FSettingsFolder; }
    QString ProgramFolder() const { return FProgramFolder; }
    // Files that existed but could not be loaded; they are not written at the end.
    QSet<QString> FailedFiles() const { return FFailed; }

    // Writes the library file (after the highlighting dialog) and section "PropsManager1".
    void SaveLexLib();
    void SavePropsManager1();
    // The end-of-program writes (also called by the destructor).
    void SaveAll();

    // Applies the shared styles to an editor (the execution-mark styles).
    void ApplySharedStyles(TSyntaxMemo *memo) const;

    // Where load failures of the library and style sets are reported.
    static std::function<void(const QString &)> &LoadErrorHandler();

    // The template's own editor control, with the options applied; made when first asked for.
    TSyntaxMemo *TemplateMemo();
    TPropsManager PropsManager1;
    TIniText PropsManager2; // manages nothing; its section is kept as read
    TSyntaxManager SyntaxManager1;
    TStyleSet SyntStyles1;
    TStyleSet SharedStyles;
    TStyleSet AutocompleteStyles;
    // The find and replace dialogs, made when first asked for: most runs never search.
    TSyntFindDialog *SyntFindDialog();
    TSyntReplaceDialog *SyntReplaceDialog();
    // Binds both dialogs to an editor, also the ones not made yet.
    void SetSearchEditor(TSyntaxMemo *AEditor);
    TSyntKeyMapping *SyntKeyMapping1 = nullptr;
    TSyntAutoReplace *SyntAutoReplace1 = nullptr;
    TAutoCompletePopup *TemplatePopup1 = nullptr;
    // The shared editor printer, made on the first print: a printer costs the print system's start.
    TSyntPrinter &SyntPrinter();
    std::unique_ptr<TSyntPrinter> ecSyntPrinter1;
    TIniText ecDictionary1;
    TAutoCompletePopup *AutoCompletePopup1 = nullptr;
    TParamCompletion *ParamCompletion1 = nullptr;

    // ---- the completion pop-up and its object cache (EditorInsight.cpp)
    // The objects an owner's names complete to, read once per connection.
    void FillAutoCompletionObj(const QString &AObjOwner);
    void FillAutoCompletionObj(const QString &AObjOwner, TInsightAnswers &AAnswers);
    bool HasAutoCompletionObj(const QString &AObjOwner);
    void GetAutoCompletionObj(const QString &AObjOwner, const QString &ObjectName, QStringList &AList,
                              QStringList &ADisplay);
    void Clear4NewConnection();
    void AutoCompletePopup1GetAutoCompleteList(QStringList &AList, QStringList &ADisplay);
    // The same without blocking: ADone gets the lists when the lookup is done; false when none comes.
    bool AutoCompletePopup1StartAutoCompleteList(std::function<void(const QStringList &, const QStringList &)> ADone,
                                                 std::function<void()> ANone = {});
    bool AutoCompletePopup1CanShow() const;
    void AutoCompletePopup1BeforeComplete(QString &AItem) const;

    static QByteArray StyleSetToBytes(const TStyleSet &ASet);
    static TStyleSet StyleSetFromBytes(const QByteArray &ABytes); // throws std::runtime_error

private:
    void FormCreate();
    void FormDestroy();
    QString SettingsFile(const QString &AName) const;
    // The settings folder's file, else the program folder's; empty when neither exists.
    QString SettingsOrExeFile(const QString &AName) const;
    // Runs one load step; a failure marks the file failed (and reports it when asked).
    void LoadStep(const QString &AName, const QString &APath, bool AReport,
                  const std::function<void(const QByteArray &)> &ALoad);
    void SaveStep(const QString &AName, const std::function<QByteArray()> &AMake);

    void CheckAutoCompletionConnection();
    void SetupCompletionPopups();
    TfraEditor *FEditorFrame = nullptr;
    QHash<QString, TAutoCompletionList> FAutoCompletionLists; // by owner
    QString FAutoCompletionConnection; // the logon the cache belongs to
    int FReplacedCount = 0;
    TSyntFindDialog *FSyntFindDialog = nullptr;
    TSyntReplaceDialog *FSyntReplaceDialog = nullptr;
    QPointer<TSyntaxMemo> FSearchEditor;
    TSyntaxMemo *FTemplateMemo = nullptr;
    QString FSettingsFolder;
    QString FProgramFolder;
    QSet<QString> FFailed;
    bool FSaved = false;
};

// The one template of the program (empty before start-up and after the end).
extern TfrmEditorTemplate *frmEditorTemplate;

// AppDataFolder + "/Brinvale12/SyntaxMemo/12.0.0.0", created with its parents.
QString EditorSettingsFolder();
