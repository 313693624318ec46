#include "grids/cxGridUtils.h"
#include "shell/base/OracleNames.h"
#include "shell/base/UtilsRegistry.h"

#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QPainter>
#include <QSplitter>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QTabWidget>
#include <stdexcept>

using namespace vgrid;

namespace {

TGridSettings settingsOr(const TGridSettings *s) { return s ? *s : TGridSettings::Read(); }

// Identifier quoting for ORDER BY: quotes only when the name is not a plain upper-case
// identifier; inner double quotes are doubled so that a name cannot end the quoted text.
QString quoteName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$#]*$"));
    static const QStringList reserved = {"ACCESS", "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUDIT", "BETWEEN", "BY", "CHAR",
        "CHECK", "CLUSTER", "COLUMN", "COMMENT", "COMPRESS", "CONNECT", "CREATE", "CURRENT", "DATE", "DECIMAL", "DEFAULT", "DELETE",
        "DESC", "DISTINCT", "DROP", "ELSE", "EXCLUSIVE", "EXISTS", "FILE", "FLOAT", "FOR", "FROM", "GRANT", "GROUP", "HAVING",
        "IDENTIFIED", "IMMEDIATE", "IN", "INCREMENT", "INDEX", "INITIAL", "INSERT", "INTEGER", "INTERSECT", "INTO", "IS", "LEVEL",
        "LIKE", "LOCK", "LONG", "MAXEXTENTS", "MINUS", "MLSLABEL", "MODE", "MODIFY", "NOAUDIT", "NOCOMPRESS", "NOT", "NOWAIT",
        "NULL", "NUMBER", "OF", "OFFLINE", "ON", "ONLINE", "OPTION", "OR", "ORDER", "PCTFREE", "PRIOR", "PUBLIC", "RAW", "RENAME",
        "RESOURCE", "REVOKE", "ROW", "ROWID", "ROWNUM", "ROWS", "SELECT", "SESSION", "SET", "SHARE", "SIZE", "SMALLINT", "START",
        "SUCCESSFUL", "SYNONYM", "SYSDATE", "TABLE", "THEN", "TO", "TRIGGER", "UID", "UNION", "UNIQUE", "UPDATE", "USER",
        "VALIDATE", "VALUES", "VARCHAR", "VARCHAR2", "VIEW", "WHENEVER", "WHERE", "WITH"};
    if (plain.match(name).hasMatch() && (name == QLatin1String("ROWID") || !reserved.contains(name)))
        return name;
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

int fieldDisplayWidth(const GridField &f)
{
    if (f.displayWidth > 0)
        return f.displayWidth;
    return f.size > 0 ? f.size : 10;
}

bool isFloatField(const GridField &f) { return f.kind == FieldKind::Float; }

// Why the server cannot order by a field; empty when it can.
QString serverSortRefusal(const GridField &f)
{
    if (f.kind == FieldKind::Object)
        return QStringLiteral("Cannot order by object field except in memory mode");
    if (f.isBlobClass())
        return QStringLiteral("Cannot order by blob field except in memory mode");
    if (f.kind == FieldKind::VarBytes)
        return QStringLiteral("Cannot order by varbytes field except in memory mode");
    return {};
}

bool orderBy(DataGrid *AGrid, QString &AOrderBy, bool skipClientOnly)
{
    GridDataSource *src = AGrid ? AGrid->dataSource() : nullptr;
    if (!src || !src->isOpen())
        return false;
    QString text;
    for (const SortSpec &s : AGrid->model()->sortSpecs()) {
        if (s.field < 0 || s.field >= src->fieldCount())
            continue;
        const GridField &f = src->field(s.field);
        if (const QString refusal = serverSortRefusal(f); !refusal.isEmpty()) {
            if (skipClientOnly)
                continue;
            throw std::runtime_error(refusal.toStdString());
        }
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        text += quoteName(f.name);
        if (s.order == SortOrder::Descending)
            text += QStringLiteral(" DESC");
    }
    AOrderBy = text;
    return true;
}
} // namespace

// ---------------------------------------------------------------- TGridColInfo

TGridColInfo::TGridColInfo(const DataGrid &AGrid, int AField)
{
    auto &g = const_cast<DataGrid &>(AGrid);
    const GridColumn &c = g.column(AField);
    FIndex = g.visualIndex(AField);
    FWidth = g.columnWidth(AField);
    FSortIndex = c.sortOrder == SortOrder::None ? -1 : c.sortIndex;
    FSortOrder = c.sortOrder;
    FGroupIndex = c.groupIndex;
    FVisible = g.isColumnVisible(AField);
}

void TGridColInfo::ApplyToCol(DataGrid &AGrid, int AField) const
{
    if (AField < 0 || AField >= AGrid.columnCount())
        return;
    AGrid.moveColumn(AField, FIndex);
    AGrid.setColumnWidth(AField, FWidth);
    std::vector<SortSpec> specs = AGrid.model()->sortSpecs();
    specs.erase(std::remove_if(specs.begin(), specs.end(), [AField](const SortSpec &s) { return s.field == AField; }), specs.end());
    if (FSortOrder != SortOrder::None && FSortIndex >= 0)
        specs.insert(specs.begin() + qMin<ptrdiff_t>(FSortIndex, ptrdiff_t(specs.size())), SortSpec{AField, FSortOrder});
    AGrid.model()->setSortMarks(specs);
    if (AGrid.column(AField).groupIndex != FGroupIndex)
        AGrid.setGroupIndex(AField, FGroupIndex);
    AGrid.setColumnVisible(AField, FVisible);
}

// ---------------------------------------------------------------- data modes

void SetTableViewDataMode(DataGrid *AGrid, bool AInMemory, bool AFocusTopRowAfterSorting, const TGridSettings *ASettings)
{
    if (!AGrid)
        return;
    const TGridSettings s = settingsOr(ASettings);
    AGrid->setUpdatesEnabled(false);
    GridOptions &o = AGrid->options();
    o.focusTopRowAfterSorting = AFocusTopRowAfterSorting;
    o.groupByBoxVisible = AInMemory;
    o.groupFootersVisible = AInMemory;
    o.footerVisible = AInMemory;
    o.filterRowImmediate = AInMemory;
    o.gridModeBufferCount = AInMemory ? 0 : 50;
    o.headerHeight = s.HeaderHeight * 14 + 6;
    o.showIndicator = true;
    o.indicatorWidth = 16;
    o.cellTextMaxLineCount = s.CellTextMaxLineCount;
    o.autoCellHeight = true;
    o.immediateEditor = true;
    o.bestFitMaxRows = 250;
    o.incrementalSearch = true;
    o.tabMovesToNextCell = true;
    o.allowInsert = true;
    for (int i = 0; i < AGrid->columnCount(); ++i) {
        GridColumn &c = AGrid->column(i);
        const GridField *f = AGrid->dataSource() && i < AGrid->dataSource()->fieldCount() ? &AGrid->dataSource()->field(i) : nullptr;
        if (f && (f->tag & flNumericScale)) {
            c.summaryFormat = f->displayFormat;
            c.footerSummary = SummaryKind::Sum;
            c.groupFooterSummary = SummaryKind::Sum;
        } else {
            c.footerSummary = SummaryKind::None;
            c.groupFooterSummary = SummaryKind::None;
        }
    }
    // Every grouped column goes back into the row, shown.
    for (int i = 0; i < AGrid->columnCount(); ++i)
        if (AGrid->column(i).groupIndex >= 0) {
            AGrid->setGroupIndex(i, -1);
            AGrid->setColumnVisible(i, true);
        }
    AGrid->setInMemory(AInMemory);
    AGrid->applyOptions();
    AGrid->setUpdatesEnabled(true);
}

void SetBandedTableViewDataMode(DataGrid *AGrid, bool AInMemory, bool AFocusTopRowAfterSorting, const TGridSettings *ASettings)
{
    SetTableViewDataMode(AGrid, AInMemory, AFocusTopRowAfterSorting, ASettings);
}

void SetVerticalGridDataMode(RecordView *, bool)
{
    // The record view always reads the current row of its source: grid mode whatever the flag.
}

// ---------------------------------------------------------------- editors

void SetupColumnEditors(DataGrid *AGrid, TGridHandler ALookup, TGridHandler ABlob, TGridHandler AObject, bool AKeepWidths,
                        const TGridSettings *ASettings)
{
    GridDataSource *src = AGrid ? AGrid->dataSource() : nullptr;
    if (!src)
        return;
    const TGridSettings s = settingsOr(ASettings);
    // The cells show what the editors chosen below edit.
    src->setShowLobContent(s.ShowClobContent);
    for (int i = 0; i < src->fieldCount() && i < AGrid->columnCount(); ++i) {
        const GridField &f = src->field(i);
        GridColumn &c = AGrid->column(i);
        c.minWidth = 40;
        if (!AKeepWidths)
            c.width = qMin(fieldDisplayWidth(f) * 8, 300);
        c.editor = EditorKind::Default;
        c.editorReadOnly = false;
        c.deleteClears = false;
        c.buttonHandler = nullptr;
        if (f.isNumeric()) {
            if (isFloatField(f) && !(f.tag & flIndexed)) {
                c.editor = EditorKind::Calc;
                c.minWidth = 75;
                c.width = 120;
            } else {
                c.editor = EditorKind::Masked;
            }
        }
        c.bestFitMaxWidth = s.UnlimitedBestFitColumnWidth ? 0 : c.width;
        const bool clobish = f.kind == FieldKind::Memo || f.kind == FieldKind::WideMemo || f.kind == FieldKind::Xml ||
                             (f.kind == FieldKind::Blob && (f.blobType == BlobSubtype::Memo || f.blobType == BlobSubtype::OraClob));
        if (f.tag & flForeignKey) {
            c.editor = EditorKind::Button;
            c.buttonHandler = ALookup;
            c.deleteClears = true;
        } else if (f.kind == FieldKind::DateTime) {
            c.editor = EditorKind::DateTime;
            c.deleteClears = true;
            if (!AKeepWidths)
                c.width = 100;
        } else if (f.kind == FieldKind::Timestamp || f.kind == FieldKind::Interval) {
            c.editor = EditorKind::Text;
            if (!AKeepWidths) {
                c.width = 200;
                c.minWidth = 100;
            }
        } else if (f.isStringClass() && f.size < 30) {
            // keep
        } else if (f.isStringClass()) {
            c.editor = EditorKind::Memo;
        } else if (clobish && s.ShowClobContent) {
            c.editor = EditorKind::BlobPopup;
            c.buttonHandler = ABlob;
            c.deleteClears = true;
        } else if ((f.kind == FieldKind::Blob && f.blobType == BlobSubtype::OraClob) || f.kind == FieldKind::Xml) {
            c.editor = EditorKind::Button;
            c.buttonHandler = ABlob;
            c.editorReadOnly = true;
            c.deleteClears = true;
        } else if (f.kind == FieldKind::Memo || f.kind == FieldKind::WideMemo || (f.kind == FieldKind::Blob && f.blobType == BlobSubtype::Memo)) {
            c.editor = EditorKind::BlobPopup;
            c.buttonHandler = ABlob;
            c.deleteClears = true;
        } else if (f.kind == FieldKind::Blob && f.blobType == BlobSubtype::OraBlob) {
            c.editor = EditorKind::Button;
            c.buttonHandler = ABlob;
            c.deleteClears = true;
        } else if (f.kind == FieldKind::Blob && f.blobType == BlobSubtype::Binary) {
            c.editor = EditorKind::BlobPopup;
            c.buttonHandler = ABlob;
            c.deleteClears = true;
        } else if (f.kind == FieldKind::VarBytes) {
            c.editor = EditorKind::Text;
        } else if (f.kind == FieldKind::Object) {
            c.editor = EditorKind::Button;
            c.buttonHandler = AObject;
            if (!AKeepWidths)
                c.bestFitMaxWidth = 500;
        } else if (f.readOnly) {
            c.editor = EditorKind::Text;
            c.editorReadOnly = true;
        }
    }
    AGrid->syncColumns();
}

void ApplyFieldStyles(DataGrid *AGrid, const TGridStyles *AStyles)
{
    GridDataSource *src = AGrid ? AGrid->dataSource() : nullptr;
    if (!src)
        return;
    const QColor grayText = AStyles && AStyles->cxStyleGrayText.isValid()
                                ? AStyles->cxStyleGrayText
                                : AGrid->palette().color(QPalette::Disabled, QPalette::Text);
    const QColor grayBack = AStyles ? AStyles->cxStyleGrayTextBackground : QColor();
    for (int i = 0; i < src->fieldCount() && i < AGrid->columnCount(); ++i) {
        const int tag = src->field(i).tag;
        GridColumn &c = AGrid->column(i);
        const bool required = tag & flRequired;
        const bool key = tag & (flKeyField | flUniqueKey);
        c.captionBold = key;
        c.captionUnderline = required;
        const bool readOnly = (tag & flReadOnly) || src->field(i).readOnly;
        c.textColor = readOnly ? grayText : QColor();
        c.backgroundColor = readOnly ? grayBack : QColor();
    }
    AGrid->header()->viewport()->update();
}

void BuildVerticalGridRows(RecordView *AGrid, TGridHandler ALookup, TGridHandler ABlob, TGridHandler AObject,
                           const TGridStyles *AStyles, const TGridSettings *ASettings)
{
    GridDataSource *src = AGrid ? AGrid->dataSource() : nullptr;
    if (!src)
        return;
    const TGridSettings s = settingsOr(ASettings);
    src->setShowLobContent(s.ShowClobContent);
    std::vector<RecordRow> rows;
    const std::vector<int> order = src->fieldsInOrder();
    for (size_t p = 0; p < order.size(); ++p) {
        const int i = order[p];
        const GridField &f = src->field(i);
        RecordRow r;
        r.field = i;
        r.caption = f.label();
        r.visible = f.visible;
        if (AStyles) {
            if (f.tag & flRequired)
                r.captionColor = AStyles->cxStyleTitleRequiredField;
            r.contentColor = p % 2 ? AStyles->cxStyleOdd : AStyles->cxStyleEven;
        } else if (f.tag & flRequired) {
            r.captionColor = QColor(Qt::darkBlue);
        }
        if (f.isNumeric()) {
            r.editor = isFloatField(f) && !(f.tag & flIndexed) ? EditorKind::Calc : EditorKind::Masked;
            r.alignment = Qt::AlignLeft;
        }
        const bool clobish = f.kind == FieldKind::Memo || f.kind == FieldKind::WideMemo || f.kind == FieldKind::Xml ||
                             (f.kind == FieldKind::Blob && (f.blobType == BlobSubtype::Memo || f.blobType == BlobSubtype::OraClob));
        if (f.tag & flForeignKey) {
            r.editor = EditorKind::Button;
            r.buttonHandler = ALookup;
            r.alignment = Qt::AlignLeft;
            r.deleteClears = true;
        } else if (f.kind == FieldKind::DateTime) {
            r.editor = EditorKind::DateTime;
            r.deleteClears = true;
        } else if (f.kind == FieldKind::Timestamp) {
            r.editor = EditorKind::Text;
        } else if (f.kind == FieldKind::Interval) {
            // keep
        } else if (f.isStringClass() && f.size >= 255) {
            r.editor = EditorKind::BlobPopup;
            r.buttonHandler = ABlob;
            r.popupResizable = true;
        } else if (f.isStringClass()) {
            // keep
        } else if (clobish && s.ShowClobContent) {
            r.editor = EditorKind::BlobPopup;
            r.buttonHandler = ABlob;
            r.deleteClears = true;
            r.popupResizable = true;
        } else if ((f.kind == FieldKind::Blob && f.blobType == BlobSubtype::OraClob) || f.kind == FieldKind::Xml) {
            r.editor = EditorKind::Button;
            r.buttonHandler = ABlob;
            r.editorReadOnly = true;
            r.deleteClears = true;
        } else if (f.kind == FieldKind::Memo || f.kind == FieldKind::WideMemo || (f.kind == FieldKind::Blob && f.blobType == BlobSubtype::Memo)) {
            r.editor = EditorKind::BlobPopup;
            r.buttonHandler = ABlob;
            r.deleteClears = true;
            r.popupResizable = true;
        } else if (f.kind == FieldKind::Blob && f.blobType == BlobSubtype::OraBlob) {
            r.editor = EditorKind::Button;
            r.buttonHandler = ABlob;
            r.deleteClears = true;
        } else if (f.kind == FieldKind::Blob && f.blobType == BlobSubtype::Binary) {
            r.editor = EditorKind::BlobPopup;
            r.buttonHandler = ABlob;
            r.deleteClears = true;
            r.popupResizable = true;
        } else if (f.kind == FieldKind::VarBytes) {
            r.editor = EditorKind::Text;
        } else if (f.kind == FieldKind::Object) {
            r.editor = EditorKind::Button;
            r.buttonHandler = AObject;
        }
        rows.push_back(std::move(r));
    }
    AGrid->recordModel()->setRows(std::move(rows));
}

void ClearVerticalGridRows(RecordView *AGrid)
{
    if (AGrid)
        AGrid->recordModel()->setRows({});
}

// ---------------------------------------------------------------- ORDER BY

bool GetTableViewOrderBy(DataGrid *AGrid, QString &AOrderBy) { return orderBy(AGrid, AOrderBy, false); }
bool GetBandedTableViewOrderBy(DataGrid *AGrid, QString &AOrderBy) { return orderBy(AGrid, AOrderBy, false); }
bool GetServerOrderBy(DataGrid *AGrid, QString &AOrderBy) { return orderBy(AGrid, AOrderBy, true); }

void MarkServerSortableColumns(DataGrid *AGrid)
{
    GridDataSource *src = AGrid ? AGrid->dataSource() : nullptr;
    if (!src)
        return;
    for (int i = 0; i < AGrid->columnCount() && i < src->fieldCount(); ++i) {
        const QString refusal = serverSortRefusal(src->field(i));
        AGrid->setColumnServerSortable(i, refusal.isEmpty(), refusal);
    }
}

void ApplyOrderByToTableView(DataGrid *AGrid)
{
    try {
        GridDataSource *src = AGrid ? AGrid->dataSource() : nullptr;
        if (!src)
            return;
        std::vector<SortSpec> specs;
        for (const TOrderByItem &it : ParseOrderByList(src->orderBy())) {
            if (it.Name.isEmpty())
                continue;
            int f = -1;
            bool isNumber = false;
            const int pos = it.Name.toInt(&isNumber);
            if (!it.Quoted && isNumber) {
                f = pos >= 1 && pos <= src->fieldCount() ? pos - 1 : -1; // ORDER BY 2: the second select item
            } else {
                for (int k = 0; k < src->fieldCount() && f < 0; ++k)
                    if (it.Quoted ? src->field(k).name == it.Name : src->field(k).name.toUpper() == it.Name)
                        f = k;
            }
            if (f >= 0 && std::none_of(specs.begin(), specs.end(), [f](const SortSpec &s) { return s.field == f; }))
                specs.push_back({f, it.Descending ? SortOrder::Descending : SortOrder::Ascending});
        }
        AGrid->model()->setSortMarks(specs);
    } catch (...) {
        // The sort marks stay as far as they got.
    }
}

// ---------------------------------------------------------------- focused fields

const GridField *GetFocusedField(DataGrid *AGrid)
{
    if (!AGrid || !AGrid->dataSource())
        return nullptr;
    const int f = AGrid->focusedField();
    if (f < 0)
        return nullptr;
    if (f >= AGrid->dataSource()->fieldCount())
        throw std::runtime_error("DataBinding not supported");
    return &AGrid->dataSource()->field(f);
}

QString GetFocusedFieldName(DataGrid *AGrid)
{
    const GridField *f = GetFocusedField(AGrid);
    return f ? f->name : QString();
}

const GridField *GetVerticalGridFocusedField(RecordView *AGrid)
{
    if (!AGrid || !AGrid->dataSource())
        return nullptr;
    const int f = AGrid->focusedField();
    return f < 0 || f >= AGrid->dataSource()->fieldCount() ? nullptr : &AGrid->dataSource()->field(f);
}


