/*
 * Keeps the editor's shared settings and tools in one hidden widget: options, lexer library, style
 * sets, auto-replace list, dictionary, key map, completion pop-ups and search dialogs. The
 * constructor fills in defaults and then loads each settings file through LoadStep, which marks a
 * damaged file as failed; SaveStep later skips the files so marked. TIniText is the ordered text
 * store behind the options, the style sets and the dictionary. TPropsManager pushes one
 * TEditorOptions into the editors registered with it, and TEditorOptionsDialog edits a copy that
 * is written back only when accepted. FormDestroy saves everything except the lexer library, which
 * SaveLexLib writes on its own.
 */
#include "editor/EditorTemplate.h"

#include "editor/Editor.h"
#include "editor/EditorInsight.h"

#include "platform/syntax/PlSqlLexer.h"
#include "shell/Main.h"
#include "shell/base/SaveStreams.h"
#include "shell/base/UtilsRegistry.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <stdexcept>

// Set at the very end of the constructor and cleared by FormDestroy, so it is still unset while
// the settings of the first instance are loading.
TfrmEditorTemplate *frmEditorTemplate = nullptr;

namespace {

// These names serve twice: as file names inside the settings folder and as the keys in FFailed
// that link a failed load to the later save. Load and save must therefore use the same constant.
const QString kProps = QStringLiteral("SyntProps.ini");
const QString kLexLib = QStringLiteral("LexLib.LXL");
const QString kSyntStyles = QStringLiteral("SyntStyles.ecs");
const QString kSharedStyles = QStringLiteral("SharedStyles.ess");
const QString kAutoReplace = QStringLiteral("SyntAutoReplace.ari");
const QString kDictionary = QStringLiteral("ecDictionary.ini");
const QString kKeyMapping = QStringLiteral("SyntKeyMapping.eck");

// The lowest byte is red and the third is blue, the reverse of the usual RRGGBB order. For example
// 15461375 is 0xEBEBFF, which gives red 255, green 235, blue 235.
QColor fromBgr(unsigned v) { return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)); }

// The size is in pixels, so pointSize() of such a font is -1 and callers must ask for pixelSize().
// The style hint lets Qt choose another fixed-width font where Courier New is not installed.
QFont courier(int pixels)
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(pixels);
    return f;
}

QString boolText(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

} // namespace

// ---- INI text ---------------------------------------------------------------------------------

TIniText TIniText::parse(const QByteArray &bytes)
{
    // Pairs that stand before the first header go into a section with an empty name. Comment and
    // blank lines are not stored, so they are lost when the text is written back with toBytes.
    TIniText ini;
    QString section;
    const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#'))
            continue;
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            section = t.mid(1, t.size() - 2);
            // A header that occurs twice, even in different case, continues the first section
            // instead of opening a second one. A section without keys is still recorded.
            if (!ini.hasSection(section))
                ini.m_sections.append({section, {}});
            continue;
        }
        // Only the first '=' separates, so "a=b=c" gives key "a" and value "b=c". A line with no
        // '=' or with '=' as its first character makes the whole parse fail, with line numbers
        // counted from 1.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            throw std::runtime_error(QStringLiteral("line %1 is not a key and value").arg(n + 1).toStdString());
        // The key is trimmed but the value keeps its spaces, as they may be part of the data. A
        // repeated key overwrites the earlier value and keeps the earlier position.
        ini.setValue(section, line.left(eq).trimmed(), line.mid(eq + 1));
    }
    return ini;
}

QByteArray TIniText::toBytes() const
{
    QByteArray out;
    for (const auto &s : m_sections) {
        // The unnamed section gets a "[]" header when it holds pairs; parse reads that back as the
        // same empty name, so the pairs return to where they were.
        if (!s.first.isEmpty() || !s.second.isEmpty())
            out += '[' + s.first.toUtf8() + "]\r\n";
        for (const auto &kv : s.second)
            out += kv.first.toUtf8() + '=' + kv.second.toUtf8() + "\r\n";
        out += "\r\n";
    }
    return out;
}

// Section and key are compared without regard to case. The default is returned only if the key is
// absent; a key stored with an empty value returns the empty string.
QString TIniText::value(const QString &section, const QString &key, const QString &def) const
{
    for (const auto &s : m_sections) {
        if (s.first.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        for (const auto &kv : s.second)
            if (kv.first.compare(key, Qt::CaseInsensitive) == 0)
                return kv.second;
    }
    return def;
}

// Replaces in place or appends, which keeps sections and keys in the order they were first set. An
// existing key keeps its original spelling, even if the caller's differs in case.
void TIniText::setValue(const QString &section, const QString &key, const QString &value)
{
    for (auto &s : m_sections) {
        if (s.first.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        for (auto &kv : s.second) {
            if (kv.first.compare(key, Qt::CaseInsensitive) == 0) {
                kv.second = value;
                return;
            }
        }
        s.second.append({key, value});
        return;
    }
    m_sections.append({section, {{key, value}}});
}

QStringList TIniText::keys(const QString &section) const
{
    QStringList out;
    for (const auto &s : m_sections)
        if (s.first.compare(section, Qt::CaseInsensitive) == 0)
            for (const auto &kv : s.second)
                out << kv.first;
    return out;
}

void TIniText::removeSection(const QString &section)
{
    m_sections.removeIf([&](const auto &s) { return s.first.compare(section, Qt::CaseInsensitive) == 0; });
}

bool TIniText::hasSection(const QString &section) const
{
    for (const auto &s : m_sections)
        if (s.first.compare(section, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Failures are thrown as std::runtime_error with UTF-8 text, which LoadStep decodes with fromUtf8
// before reporting it. The error state is checked after readAll as well, because a failed read
// would otherwise look like a short file.
QByteArray ReadWholeFile(const QString &AFileName)
{
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, f.errorString()).toStdString());
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("Cannot read file \"%1\". %2").arg(AFileName, f.errorString()).toStdString());
    return data;
}

void WriteWholeFile(const QString &AFileName, const QByteArray &AData)
{
    // A file that already holds these bytes keeps its time: nothing changed, nothing is written.
    {
        QFile old(AFileName);
        // The size is compared first so that a differing file is usually not read at all. A
        // missing file has size 0 and would match empty data, but open then fails and the file is
        // created below. The surrounding block closes this handle before the file is replaced.
        if (old.size() == AData.size() && old.open(QIODevice::ReadOnly) && old.readAll() == AData
            && old.error() == QFileDevice::NoError)
            return;
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failure at
    // any of the three steps leaves the previous content in place.
    QSaveFile f(AFileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(AData) != AData.size() || !f.commit())
        throw std::runtime_error(QStringLiteral("Cannot write file \"%1\". %2").arg(AFileName, f.errorString()).toStdString());
}

// ---- options ----------------------------------------------------------------------------------

TEditorOptions::TEditorOptions() : LineNumbersFont(courier(9)), Font(courier(13)) {}

void TEditorOptions::save(TIniText &ini, const QString &s) const
{
    // Clearing the section first drops keys that are no longer written. It also means the section
    // is appended again behind the other sections of the store.
    ini.removeSection(s);
    ini.setValue(s, QStringLiteral("Color"), Color.name());
    ini.setValue(s, QStringLiteral("ReplaceMode"), boolText(ReplaceMode));
    ini.setValue(s, QStringLiteral("UndoLimit"), QString::number(UndoLimit));
    ini.setValue(s, QStringLiteral("TabMode"), QString::number(TabMode));
    ini.setValue(s, QStringLiteral("ShowRightMargin"), boolText(ShowRightMargin));
    ini.setValue(s, QStringLiteral("RightMarginColor"), RightMarginColor.name());
    ini.setValue(s, QStringLiteral("RightMargin"), QString::number(RightMargin));
    ini.setValue(s, QStringLiteral("BlockIndent"), QString::number(BlockIndent));
    ini.setValue(s, QStringLiteral("CollapseLevel"), QString::number(CollapseLevel));
    ini.setValue(s, QStringLiteral("Options"), QString::number(Options));
    ini.setValue(s, QStringLiteral("Gutter.Color"), GutterColor.name());
    ini.setValue(s, QStringLiteral("Gutter.Visible"), boolText(GutterVisible));
    ini.setValue(s, QStringLiteral("Gutter.Width"), QString::number(GutterWidth));
    ini.setValue(s, QStringLiteral("TabList.AsString"), TabList);
    ini.setValue(s, QStringLiteral("LineNumbers.Visible"), boolText(LineNumbersVisible));
    ini.setValue(s, QStringLiteral("LineNumbers.Font"), LineNumbersFont.toString());
    ini.setValue(s, QStringLiteral("LineNumbers.Font.Name"), LineNumbersFont.family());
    ini.setValue(s, QStringLiteral("Font"), Font.toString());
    ini.setValue(s, QStringLiteral("Font.Name"), Font.family());
    ini.setValue(s, QStringLiteral("WordWrap"), boolText(WordWrap));
    ini.setValue(s, QStringLiteral("Tag"), QString::number(Tag));
}

// Each helper changes its field only when the key is present and readable, so a missing or
// malformed entry keeps the value the object already had. This lets older or partial files load
// over the defaults.
void TEditorOptions::load(const TIniText &ini, const QString &s)
{
    auto color = [&](const char *k, QColor &v) {
        const QColor c(ini.value(s, QLatin1String(k)));
        if (c.isValid())
            v = c;
    };
    auto integer = [&](const char *k, int &v, int lo, int hi) {
        bool ok = false;
        const int i = ini.value(s, QLatin1String(k)).toInt(&ok);
        // Out-of-range numbers are pulled to the nearest limit rather than rejected:
        // BlockIndent=100 becomes 64 and BlockIndent=0 becomes 1.
        if (ok)
            v = qBound(lo, i, hi);
    };
    auto boolean = [&](const char *k, bool &v) {
        const QString t = ini.value(s, QLatin1String(k));
        // "1" and "true" in any case mean true, and other non-empty text means false. Only an
        // empty or missing value leaves the field alone.
        if (!t.isEmpty())
            v = t == u"1" || t.compare(u"true", Qt::CaseInsensitive) == 0;
    };
    auto font = [&](const char *k, QFont &v) {
        QFont f;
        const QString t = ini.value(s, QLatin1String(k));
        if (!t.isEmpty() && f.fromString(t))
            v = f;
    };
    color("Color", Color);
    boolean("ReplaceMode", ReplaceMode);
    integer("UndoLimit", UndoLimit, 0, 1000000);
    integer("TabMode", TabMode, 0, 1);
    boolean("ShowRightMargin", ShowRightMargin);
    color("RightMarginColor", RightMarginColor);
    integer("RightMargin", RightMargin, 1, 1000);
    integer("BlockIndent", BlockIndent, 1, 64);
    integer("CollapseLevel", CollapseLevel, 0, 100);
    integer("Options", Options, INT_MIN, INT_MAX);
    color("Gutter.Color", GutterColor);
    boolean("Gutter.Visible", GutterVisible);
    integer("Gutter.Width", GutterWidth, 0, 500);
    // The tab list is taken over unchecked here; applyTo copes with text that does not start with
    // a number.
    const QString tabs = ini.value(s, QStringLiteral("TabList.AsString"));
    if (!tabs.isEmpty())
        TabList = tabs;
    boolean("LineNumbers.Visible", LineNumbersVisible);
    font("LineNumbers.Font", LineNumbersFont);
    font("Font", Font);
    boolean("WordWrap", WordWrap);
    integer("Tag", Tag, INT_MIN, INT_MAX);
}

// Pushes the whole set of visual options into one editor and can be repeated at will, as it only
// sets properties. A null editor is ignored.
void TEditorOptions::applyTo(TSyntaxMemo *m) const
{
    if (!m)
        return;
    m->setBaseBackground(Color);
    m->setOverwriteMode(ReplaceMode);
    m->setIndentationsUseTabs(TabMode == 0);
    m->setEdgeMode(ShowRightMargin ? QsciScintilla::EdgeLine : QsciScintilla::EdgeNone);
    m->setEdgeColor(RightMarginColor);
    m->setEdgeColumn(RightMargin);
    m->setIndentationWidth(BlockIndent);
    bool ok = false;
    // Only the first tab stop is used as the tab width: "4 8 12" gives 4. An empty list, a
    // non-number or a value below 1 falls back to 4.
    const int tab = TabList.split(u' ', Qt::SkipEmptyParts).value(0).toInt(&ok);
    m->setTabWidth(ok && tab > 0 ? tab : 4);
    m->setMarginsBackgroundColor(GutterColor);
    // The line number margin gets what is left of the gutter width after 19 pixels are taken off:
    // a width of 50 gives 31, and a width of 19 or less gives 0. It needs both the gutter and the
    // line numbers switched on, while the other two margins depend on the gutter alone.
    m->setMarginWidth(0, GutterVisible && LineNumbersVisible ? qMax(0, GutterWidth - 19) : 0);
    m->setMarginWidth(1, GutterVisible ? 14 : 0);
    m->setMarginWidth(2, GutterVisible ? 16 : 0);
    m->setMarginsFont(LineNumbersFont);
    m->setFont(Font);
    // With a lexer attached, the text is drawn in the lexer's fonts, so setting the editor's font
    // is not enough. The PL/SQL lexer has its own base font setter and is tried first; with no
    // lexer the cast gives null and both branches are skipped.
    if (auto *pl = qobject_cast<TPlSqlLexer *>(m->lexer()))
        pl->setBaseFont(Font);
    else if (m->lexer())
        m->lexer()->setFont(Font);
    m->setWrapMode(WordWrap ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
    m->setUndoLimit(UndoLimit);
    m->setCollapseLevel(CollapseLevel);
}

// The printer is created on first use and then owned by this object, so later calls return the
// same instance with its settings.
TSyntPrinter &TfrmEditorTemplate::SyntPrinter()
{
    if (!ecSyntPrinter1)
        ecSyntPrinter1 = std::make_unique<TSyntPrinter>();
    return *ecSyntPrinter1;
}

// A new editor receives the current options at once, without waiting for the next ApplyAll. Null
// and already registered editors are ignored, so calling this twice does no harm.
void TPropsManager::Register(TSyntaxMemo *memo)
{
    if (!memo || m_editors.contains(memo))
        return;
    m_editors.append(memo);
    Options.applyTo(memo);
}

void TPropsManager::Unregister(TSyntaxMemo *memo)
{
    m_editors.removeAll(memo);
}

void TPropsManager::ApplyAll()
{
    // Null entries are dropped here, so the list does not grow with editors that are gone.
    m_editors.removeAll(nullptr);
    for (const auto &m : std::as_const(m_editors))
        Options.applyTo(m);
}

// Returns plain pointers to the entries that are not null. Being const, it skips null entries
// instead of removing them as ApplyAll does.
QList<TSyntaxMemo *> TPropsManager::Editors() const
{
    QList<TSyntaxMemo *> out;
    for (const auto &m : m_editors)
        if (m)
            out << m;
    return out;
}

// ---- style sets -------------------------------------------------------------------------------

QByteArray TfrmEditorTemplate::StyleSetToBytes(const TStyleSet &ASet)
{
    TIniText ini;
    for (auto it = ASet.begin(); it != ASet.end(); ++it) {
        // An invalid colour means the style sets none. It is stored as empty text, which
        // StyleSetFromBytes turns back into an invalid QColor, so the meaning survives the round
        // trip.
        ini.setValue(it.key(), QStringLiteral("Color"), it->Color.isValid() ? it->Color.name() : QString());
        ini.setValue(it.key(), QStringLiteral("Background"), it->Background.isValid() ? it->Background.name() : QString());
        ini.setValue(it.key(), QStringLiteral("Bold"), boolText(it->Bold));
        ini.setValue(it.key(), QStringLiteral("Italic"), boolText(it->Italic));
    }
    return ini.toBytes();
}

TStyleSet TfrmEditorTemplate::StyleSetFromBytes(const QByteArray &ABytes)
{
    // Parsing comes first, so malformed text throws before a set is built and the caller's present
    // set stays as it was.
    const TIniText ini = TIniText::parse(ABytes);
    TStyleSet set;
    // Sections are the style names; TIniText keeps them in file order.
    for (const QString &line : QString::fromUtf8(ABytes).split(u'\n')) {
        const QString t = line.trimmed();
        // This is the same header test that parse uses, so each name found here has a section in
        // the store. A repeated header just inserts the same merged values again.
        if (!(t.startsWith(u'[') && t.endsWith(u']')))
            continue;
        const QString name = t.mid(1, t.size() - 2);
        TStyleDef d;
        d.Color = QColor(ini.value(name, QStringLiteral("Color")));
        d.Background = QColor(ini.value(name, QStringLiteral("Background")));
        d.Bold = ini.value(name, QStringLiteral("Bold")) == u"1";
        d.Italic = ini.value(name, QStringLiteral("Italic")) == u"1";
        set.insert(name, d);
    }
    return set;
}

// ---- the template -----------------------------------------------------------------------------

QString EditorSettingsFolder()
{
    // AppDataFolder takes precedence; the platform's generic data location is used only while that
    // is empty. The folder is created on each call if needed, and its path is returned even if
    // that fails.
    QString base = AppDataFolder;
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = base + QStringLiteral("/Brinvale12/SyntaxMemo/12.0.0.0");
    QDir().mkpath(folder);
    return folder;
}

// Returns a reference to one shared handler, so a caller can replace how load errors are shown by
// assigning to it. To catch errors from the constructor, assign it before the object is made. An
// empty handler silences the reports.
std::function<void(const QString &)> &TfrmEditorTemplate::LoadErrorHandler()
{
    static std::function<void(const QString &)> handler = [](const QString &msg) { qWarning("%s", qPrintable(msg)); };
    return handler;
}

TfrmEditorTemplate::TfrmEditorTemplate(QWidget *parent, const QString &ASettingsFolder,
                                       const QString &AProgramFolder)
    : QWidget(parent),
      FSettingsFolder(ASettingsFolder.isEmpty() ? EditorSettingsFolder() : ASettingsFolder),
      FProgramFolder(AProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : AProgramFolder)
{
    QDir().mkpath(FSettingsFolder);
    SyntKeyMapping1 = new TSyntKeyMapping(this); // the shipped map
    SyntAutoReplace1 = new TSyntAutoReplace(this);
    SyntAutoReplace1->setLines({QStringLiteral("ad=add"), QStringLiteral("thsi=this"), QStringLiteral("gte=get")});
    SyntAutoReplace1->setCaseConsistency(false);
    TemplatePopup1 = new TAutoCompletePopup(this);
    AutoCompletePopup1 = new TAutoCompletePopup(this);
    ParamCompletion1 = new TParamCompletion(this);
    // Needs both completion pop-ups and ParamCompletion1 to exist already, because it configures
    // them directly.
    SetupCompletionPopups();
    // These two are defaults for the case that no shared styles file is found. A loaded file
    // replaces the whole set, so a file without these names removes them.
    SharedStyles.insert(QStringLiteral("ExecOK"), {QColor(), fromBgr(15466475), true, false});
    SharedStyles.insert(QStringLiteral("ExecErr"), {QColor(), fromBgr(15461375), false, false});
    FormCreate();
    frmEditorTemplate = this;
}

TfrmEditorTemplate::~TfrmEditorTemplate()
{
    // Saving comes first, while the key map and auto-replace objects that SaveAll reads are still
    // alive; as child objects they are deleted only after this body has run.
    FormDestroy();
    Clear4NewConnection();
}

void TfrmEditorTemplate::SetupCompletionPopups()
{
    auto font = [](const char *family, int pixels, bool bold) {
        QFont f(QString::fromLatin1(family));
        f.setPixelSize(pixels);
        f.setBold(bold);
        return f;
    };
    const QList<TCompletionStyle> styles{
        {QStringLiteral("gray"), font("Tahoma", 11, false), QColor(Qt::gray)},
        {QStringLiteral("blue"), font("Tahoma", 11, true), QColor(0, 0, 0x80)},
        {QStringLiteral("green"), font("Courier New", 13, true), QColor(0, 0x80, 0)},
        {QStringLiteral("maroon"), font("Courier New", 13, true), QColor(0x80, 0, 0)},
        {QStringLiteral("black"), font("Courier New", 13, true), QColor(Qt::black)},
        {QStringLiteral("purple"), font("Courier New", 13, true), QColor(0x80, 0, 0x80)}};
    // The same styles are also recorded in AutocompleteStyles, reduced to colour and bold, with no
    // background and no italics.
    for (const TCompletionStyle &st : styles)
        AutocompleteStyles.insert(st.name, {st.color, QColor(), st.font.bold(), false});
    for (TAutoCompletePopup *p : {AutoCompletePopup1, TemplatePopup1}) {
        p->setStyles(styles);
        p->setItemHeight(16);
        p->setMinimumListWidth(200);
        p->setMaximumListHeight(155);
        p->setListFont(font("Tahoma", 11, false));
    }
    AutoCompletePopup1->setStartExpression(QStringLiteral("\\.|@"), 800);
    // Fills the list at once and returns whether there is something to show; false keeps an empty
    // pop-up from being offered.
    AutoCompletePopup1->onFill = [this](TAutoCompletePopup &p) {
        if (!AutoCompletePopup1CanShow())
            return false;
        QStringList items, display;
        AutoCompletePopup1GetAutoCompleteList(items, display);
        p.setItems(display, items);
        return !items.isEmpty();
    };
    // The pop-up never waits for the dictionary: it opens when the lookup's answer comes in time.
    AutoCompletePopup1->onFillAsync = [this](TAutoCompletePopup &p, const TInsightRequest &request) {
        if (!AutoCompletePopup1CanShow())
            return false;
        p.setPatience(InsightPatienceMs());
        // The answer may arrive after the pop-up has been destroyed, so both callbacks hold a
        // guarded pointer and test it before use. The request travels with the answer so that the
        // pop-up can tell which question it belongs to.
        QPointer<TAutoCompletePopup> popup(&p);
        return AutoCompletePopup1StartAutoCompleteList(
            [popup, request](const QStringList &items, const QStringList &display) {
                // Mind the order: the callback receives items before display, while answer and
                // setItems take display first. Both are string lists, so the compiler would not
                // notice a swap.
                if (popup)
                    popup->answer(request, display, items);
            },
            [popup] {
                if (popup)
                    popup->abandon();
            });
    };
    // A slow dictionary: the status bar says the list is on its way, and is cleared when it came.
    connect(AutoCompletePopup1, &TAutoCompletePopup::answerLate, this, [] {
        if (frmMain)
            frmMain->StatusMessage(QStringLiteral("The completion list is still coming from the database ..."));
    });
    connect(AutoCompletePopup1, &TAutoCompletePopup::lateAnswered, this, [] {
        if (frmMain)
            frmMain->StatusMessage(QString());
    });
    AutoCompletePopup1->onBeforeComplete = [this](QString &item) { AutoCompletePopup1BeforeComplete(item); };
    TemplatePopup1->onFill = [this](TAutoCompletePopup &p) {
        QStringList items, display;
        // An index of -1 stands for no current editor; then no templates are collected and the
        // handler returns false.
        const int index = EditorFrame() ? EditorFrame()->SyntaxMemo->highlighterIndex() : -1;
        const auto &list = SyntaxManager1.highlighters();
        if (index >= 0 && index < int(list.size()))
            for (const auto &[name, body] : CodeTemplates(list[size_t(index)].name)) {
                // The two lists run in parallel: the display line shows the name and the body,
                // while the item at the same index is the body alone. Line breaks become spaces in
                // the display only, so a multi-line template fits one row but keeps its real
                // layout in the item.
                display << QStringLiteral("\\s1\\") + name + QStringLiteral("\\t\\\\s0\\") + QString(body).replace(u'\n', u' ');
                items << body;
            }
        p.setItems(display, items);
        return !items.isEmpty();
    };
    // The parameter pop-up has no items of its own.
    ParamCompletion1->onFill = [](TParamCompletion &) { return QString(); };
}

QString TfrmEditorTemplate::SettingsFile(const QString &AName) const
{
    return QDir(FSettingsFolder).filePath(AName);
}

// The user's own copy wins over the one shipped beside the program. An empty result means neither
// exists, and LoadStep treats that as nothing to load.
QString TfrmEditorTemplate::SettingsOrExeFile(const QString &AName) const
{
    const QString own = SettingsFile(AName);
    if (QFileInfo::exists(own))
        return own;
    const QString exe = QDir(FProgramFolder).filePath(AName);
    return QFileInfo::exists(exe) ? exe : QString();
}

void TfrmEditorTemplate::LoadStep(const QString &AName, const QString &APath, bool AReport,
                                  const std::function<void(const QByteArray &)> &ALoad)
{
    // A missing file is not a failure: the defaults stay and the name is not marked, so the next
    // save creates the file.
    if (APath.isEmpty() || !QFileInfo::exists(APath))
        return;
    try {
        // A loader has to throw before it changes state, as there is no rollback here. The loaders
        // below do so by parsing into a temporary first and assigning afterwards.
        ALoad(ReadWholeFile(APath));
    } catch (const std::exception &e) {
        // Each file stands alone: a damaged one keeps its defaults and is not written back.
        FFailed.insert(AName);
        if (AReport && LoadErrorHandler())
            LoadErrorHandler()(QStringLiteral("%1: %2").arg(APath, QString::fromUtf8(e.what())));
    }
}

void TfrmEditorTemplate::FormCreate()
{
    AutoCompletePopup1->resize(355, 155);
    // The options are looked for in the settings folder only, as is the key map; the other files
    // may also come from the program folder.
    LoadStep(kProps, SettingsFile(kProps), false, [this](const QByteArray &b) {
        const TIniText ini = TIniText::parse(b);
        PropsManager1.Options.load(ini, QStringLiteral("PropsManager1"));
        // This section is kept as raw keys and values, without interpretation, so that SaveAll can
        // write it back as it was read.
        PropsManager2 = TIniText();
        for (const QString &k : ini.keys(QStringLiteral("PropsManager2")))
            PropsManager2.setValue(QStringLiteral("PropsManager2"), k, ini.value(QStringLiteral("PropsManager2"), k));
    });
    LoadStep(kLexLib, SettingsOrExeFile(kLexLib), true, [this](const QByteArray &b) { SyntaxManager1.load(b); });
    LoadStep(kSyntStyles, SettingsOrExeFile(kSyntStyles), true,
             [this](const QByteArray &b) { SyntStyles1 = StyleSetFromBytes(b); });
    LoadStep(kSharedStyles, SettingsOrExeFile(kSharedStyles), true,
             [this](const QByteArray &b) { SharedStyles = StyleSetFromBytes(b); });
    LoadStep(kAutoReplace, SettingsOrExeFile(kAutoReplace), false, [this](const QByteArray &b) {
        // One entry per line, with either kind of line ending. The loaded lines replace the
        // built-in entries completely, so an empty file leaves no replacements.
        QStringList lines;
        for (QString l : QString::fromUtf8(b).split(u'\n')) {
            if (l.endsWith(u'\r'))
                l.chop(1);
            if (!l.isEmpty())
                lines << l;
        }
        SyntAutoReplace1->setLines(lines);
    });
    LoadStep(kDictionary, SettingsOrExeFile(kDictionary), false,
             [this](const QByteArray &b) { ecDictionary1 = TIniText::parse(b); });
    LoadStep(kKeyMapping, SettingsFile(kKeyMapping), false, [this](const QByteArray &b) {
        TSaveStream stream(b);
        const QString text = stream.ReadString();
        // Empty text keeps the shipped map. Text that setText refuses is turned into an exception
        // so that LoadStep marks the file and it is not overwritten on exit.
        if (!text.isEmpty() && !SyntKeyMapping1->setText(text))
            throw std::runtime_error("malformed key map");
    });
}

// The target is the settings folder even if the content was loaded from the program folder, so the
// user gets an own copy and the shipped file stays unchanged. AMake runs inside the try block, so
// a failure while building the bytes is caught too.
void TfrmEditorTemplate::SaveStep(const QString &AName, const std::function<QByteArray()> &AMake)
{
    if (FFailed.contains(AName))
        return;
    try {
        WriteWholeFile(SettingsFile(AName), AMake());
    } catch (const std::exception &e) {
        // One file that cannot be written does not keep the others from being written.
        qWarning("%s", e.what());
    }
}

void TfrmEditorTemplate::SavePropsManager1()
{
    if (FFailed.contains(kProps))
        return;
    TIniText ini;
    try {
        // The file is read again so that its other sections are kept as they now stand on disk;
        // only the PropsManager1 section is replaced. SaveAll differs here, as it rebuilds both
        // sections from memory.
        if (QFileInfo::exists(SettingsFile(kProps)))
            ini = TIniText::parse(ReadWholeFile(SettingsFile(kProps)));
    } catch (const std::exception &) {
        return; // damaged meanwhile: leave it alone
    }
    PropsManager1.Options.save(ini, QStringLiteral("PropsManager1"));
    SaveStep(kProps, [&] { return ini.toBytes(); });
}

void TfrmEditorTemplate::SaveLexLib()
{
    // Without this, a library that failed to load could not be replaced, because SaveStep skips
    // marked names.
    FFailed.remove(kLexLib); // the user chose the library's content now
    SaveStep(kLexLib, [this] { return SyntaxManager1.save(); });
}

void TfrmEditorTemplate::SaveAll()
{
    SaveStep(kProps, [this] {
        TIniText ini;
        PropsManager1.Options.save(ini, QStringLiteral("PropsManager1"));
        const QStringList keys = PropsManager2.keys(QStringLiteral("PropsManager2"));
        // A placeholder entry makes sure the section exists in the file even when nothing was
        // loaded for it.
        if (keys.isEmpty())
            ini.setValue(QStringLiteral("PropsManager2"), QStringLiteral("Count"), QStringLiteral("0"));
        for (const QString &k : keys)
            ini.setValue(QStringLiteral("PropsManager2"), k, PropsManager2.value(QStringLiteral("PropsManager2"), k));
        return ini.toBytes();
    });
    SaveStep(kSyntStyles, [this] { return StyleSetToBytes(SyntStyles1); });
    SaveStep(kSharedStyles, [this] { return StyleSetToBytes(SharedStyles); });
    SaveStep(kAutoReplace, [this] {
        QByteArray out;
        for (const QString &l : SyntAutoReplace1->lines())
            out += l.toUtf8() + "\r\n";
        return out;
    });
    SaveStep(kDictionary, [this] { return ecDictionary1.toBytes(); });
    SaveStep(kKeyMapping, [this] {
        // The key map is written as one stream string, the counterpart of the ReadString call in
        // FormCreate.
        TSaveStream stream;
        stream.WriteString(SyntKeyMapping1->text());
        return stream.Data();
    });
}

void TfrmEditorTemplate::FormDestroy()
{
    // The flag makes the save happen once, even if this is called before the destructor calls it
    // again. It is set before SaveAll, so a failed attempt is not repeated. Nothing may escape
    // here, since an exception leaving a destructor ends the program.
    if (!FSaved) {
        FSaved = true;
        try {
            SaveAll();
        } catch (...) {
            // the program ends anyway
        }
    }
    // The global is cleared only if it still points to this object, so destroying an older
    // instance does not detach a newer one.
    if (frmEditorTemplate == this)
        frmEditorTemplate = nullptr;
}

void TfrmEditorTemplate::ApplySharedStyles(TSyntaxMemo *memo) const
{
    if (!memo)
        return;
    // Only name, background and bold are handed over; the text colour and italics of a shared
    // style are not passed on.
    for (auto it = SharedStyles.begin(); it != SharedStyles.end(); ++it)
        memo->defineUserStyle(it.key(), it->Background, it->Bold);
}

// ---- the options dialog -----------------------------------------------------------------------

TEditorOptionsDialog::TEditorOptionsDialog(TEditorOptions &AOptions, QWidget *parent)
    : QDialog(parent), Edited(AOptions), FOptions(AOptions)
{
    setWindowTitle(QStringLiteral("Editor Options"));
    // ShowError and PickColor are replaceable functions, so the dialog can run without opening
    // message or colour boxes. Plain text format matters because the message quotes what the user
    // typed, which Qt might otherwise render as markup.
    ShowError = [this](const QString &text) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    PickColor = [this](const QColor &initial) { return QColorDialog::getColor(initial, this); };
    auto *form = new QFormLayout;
    auto spin = [this](int lo, int hi, int value) {
        auto *s = new QSpinBox(this);
        // The range must be set before the value: a new spin box allows 0 to 99, so an undo limit
        // of 1000 would be cut to 99.
        s->setRange(lo, hi);
        s->setValue(value);
        return s;
    };
    auto check = [this](const QString &text, bool on) {
        auto *c = new QCheckBox(text, this);
        c->setChecked(on);
        return c;
    };
    cbFont = new QFontComboBox(this);
    cbFont->setFontFilters(QFontComboBox::MonospacedFonts | QFontComboBox::ScalableFonts);
    cbFont->setCurrentFont(AOptions.Font);
    // pixelSize() is -1 for a font defined in points, and then the default size is shown instead.
    edFontSize = spin(6, 72, AOptions.Font.pixelSize() > 0 ? AOptions.Font.pixelSize() : 13);
    edLineNumbersFontSize = spin(5, 72, AOptions.LineNumbersFont.pixelSize() > 0 ? AOptions.LineNumbersFont.pixelSize() : 9);
    edTabList = new QLineEdit(AOptions.TabList, this);
    edBlockIndent = spin(1, 64, AOptions.BlockIndent);
    cbTabMode = new QComboBox(this);
    // The item order is the stored value: index 0 is tab characters and index 1 is spaces,
    // matching the TabMode == 0 test in applyTo.
    cbTabMode->addItems({QStringLiteral("Tab characters"), QStringLiteral("Spaces")});
    cbTabMode->setCurrentIndex(qBound(0, AOptions.TabMode, 1));
    edUndoLimit = spin(0, 1000000, AOptions.UndoLimit);
    edCollapseLevel = spin(0, 100, AOptions.CollapseLevel);
    cbReplaceMode = check(QStringLiteral("Overwrite mode"), AOptions.ReplaceMode);
    cbShowRightMargin = check(QStringLiteral("Show right margin"), AOptions.ShowRightMargin);
    edRightMargin = spin(1, 1000, AOptions.RightMargin);
    cbGutterVisible = check(QStringLiteral("Show gutter"), AOptions.GutterVisible);
    edGutterWidth = spin(0, 500, AOptions.GutterWidth);
    cbLineNumbersVisible = check(QStringLiteral("Show line numbers"), AOptions.LineNumbersVisible);
    cbWordWrap = check(QStringLiteral("Word wrap"), AOptions.WordWrap);
    btnColor = new QPushButton(QStringLiteral("Background ..."), this);
    btnRightMarginColor = new QPushButton(QStringLiteral("Right margin colour ..."), this);
    btnGutterColor = new QPushButton(QStringLiteral("Gutter colour ..."), this);
    form->addRow(QStringLiteral("Font"), cbFont);
    form->addRow(QStringLiteral("Font size (pixels)"), edFontSize);
    form->addRow(QStringLiteral("Line number size (pixels)"), edLineNumbersFontSize);
    form->addRow(QStringLiteral("Tab stops"), edTabList);
    form->addRow(QStringLiteral("Block indent"), edBlockIndent);
    form->addRow(QStringLiteral("Indent with"), cbTabMode);
    form->addRow(QStringLiteral("Undo limit"), edUndoLimit);
    form->addRow(QStringLiteral("Collapse level (0: none)"), edCollapseLevel);
    form->addRow(QString(), cbReplaceMode);
    form->addRow(cbShowRightMargin, edRightMargin);
    form->addRow(cbGutterVisible, edGutterWidth);
    form->addRow(QString(), cbLineNumbersVisible);
    form->addRow(QString(), cbWordWrap);
    auto *colours = new QHBoxLayout;
    colours->addWidget(btnColor);
    colours->addWidget(btnRightMarginColor);
    colours->addWidget(btnGutterColor);
    form->addRow(QStringLiteral("Colours"), colours);
    auto pick = [this](QColor &target) {
        // A cancelled colour dialog returns an invalid colour, which leaves the target unchanged.
        // The colours go straight into Edited, whereas the other inputs stay in their widgets
        // until accept reads them.
        const QColor c = PickColor ? PickColor(target) : QColor();
        if (c.isValid())
            target = c;
    };
    connect(btnColor, &QPushButton::clicked, this, [this, pick] { pick(Edited.Color); });
    connect(btnRightMarginColor, &QPushButton::clicked, this, [this, pick] { pick(Edited.RightMarginColor); });
    connect(btnGutterColor, &QPushButton::clicked, this, [this, pick] { pick(Edited.GutterColor); });
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Returns an empty string when the list is valid, otherwise the message to show. "4 8 12" passes;
// "4 4" fails because stops must rise strictly, and "0" fails because the comparison starts from
// 0.
QString TEditorOptionsDialog::CheckTabList(const QString &AText)
{
    const QStringList parts = AText.split(u' ', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QStringLiteral("Enter at least one tab stop.");
    int last = 0;
    for (const QString &p : parts) {
        bool ok = false;
        const int v = p.toInt(&ok);
        if (!ok || v <= last || v > 1000)
            return QStringLiteral("\"%1\" is not a valid tab stop: tab stops are rising numbers from 1 to 1000.").arg(p);
        last = v;
    }
    return QString();
}

void TEditorOptionsDialog::accept()
{
    const QString error = CheckTabList(edTabList->text());
    if (!error.isEmpty()) {
        if (ShowError)
            ShowError(error);
        // Returning without calling QDialog::accept keeps the dialog open with the input intact,
        // so the user can correct it.
        return;
    }
    // Starting from Edited carries over the chosen colours and the fields that have no widget
    // here, such as Options and Tag.
    TEditorOptions o = Edited;
    QFont f = cbFont->currentFont();
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(edFontSize->value());
    o.Font = f;
    // Only the size of the line number font can be changed here; its family stays as it was,
    // unlike the main font, which is replaced.
    o.LineNumbersFont.setPixelSize(edLineNumbersFontSize->value());
    // Splitting and joining reduces repeated, leading and trailing spaces, so "4  8 " is stored as
    // "4 8".
    o.TabList = edTabList->text().split(u' ', Qt::SkipEmptyParts).join(u' ');
    o.BlockIndent = edBlockIndent->value();
    o.TabMode = cbTabMode->currentIndex();
    o.UndoLimit = edUndoLimit->value();
    o.CollapseLevel = edCollapseLevel->value();
    o.ReplaceMode = cbReplaceMode->isChecked();
    o.ShowRightMargin = cbShowRightMargin->isChecked();
    o.RightMargin = edRightMargin->value();
    o.GutterVisible = cbGutterVisible->isChecked();
    o.GutterWidth = edGutterWidth->value();
    o.LineNumbersVisible = cbLineNumbersVisible->isChecked();
    o.WordWrap = cbWordWrap->isChecked();
    // The result is stored before the dialog closes, so code that runs on the accepted signal
    // already sees the new options.
    FOptions = o;
    QDialog::accept();
}

TSyntaxMemo *TfrmEditorTemplate::TemplateMemo()
{
    if (!FTemplateMemo) {
        // An editor control costs its fonts and gutter: the start makes none.
        FTemplateMemo = new TSyntaxMemo(this);
        FTemplateMemo->hide();
        // The options are applied once, at creation. The memo is not registered with PropsManager1
        // here, so this method does not enrol it for later ApplyAll calls.
        PropsManager1.Options.applyTo(FTemplateMemo);
    }
    return FTemplateMemo;
}

TSyntFindDialog *TfrmEditorTemplate::SyntFindDialog()
{
    if (!FSyntFindDialog) {
        FSyntFindDialog = new TSyntFindDialog(this);
        FSyntFindDialog->notFoundMessage = QStringLiteral("Search string '%s' not found.");
        // The search editor may have been chosen before the dialog existed, so it is handed over
        // at creation; later changes arrive through SetSearchEditor.
        FSyntFindDialog->setEditor(FSearchEditor);
    }
    return FSyntFindDialog;
}

TSyntReplaceDialog *TfrmEditorTemplate::SyntReplaceDialog()
{
    if (!FSyntReplaceDialog) {
        FSyntReplaceDialog = new TSyntReplaceDialog(this);
        FSyntReplaceDialog->notFoundMessage = QStringLiteral("Search string '%s' not found.");
        FSyntReplaceDialog->promptMessage = QStringLiteral("Replace this occurence of '%s'?");
        FSyntReplaceDialog->setEditor(FSearchEditor);
        // Connected once, when the dialog is created, so each replaced signal raises the count by
        // exactly one. The count is not reset here.
        connect(FSyntReplaceDialog, &TSyntReplaceDialog::replaced, this, [this] { ++FReplacedCount; });
    }
    return FSyntReplaceDialog;
}

// Remembers the editor and updates only the dialogs that already exist. It tests the members
// rather than calling the accessors, which would create both dialogs.
void TfrmEditorTemplate::SetSearchEditor(TSyntaxMemo *AEditor)
{
    FSearchEditor = AEditor;
    if (FSyntFindDialog)
        FSyntFindDialog->setEditor(AEditor);
    if (FSyntReplaceDialog)
        FSyntReplaceDialog->setEditor(AEditor);
}
