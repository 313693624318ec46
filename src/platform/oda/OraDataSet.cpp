#include "platform/oda/OraDataSet.h"
#include "platform/oda/OraTimeStamp.h"

#include <QRegularExpression>
#include <utility>

namespace oda {

// ---------------------------------------------------------------- client filter

struct TOraDataSet::FilterNode
{
    enum Kind { And, Or, Not, Compare, IsNull, Like, In, Const } kind = Const;
    std::shared_ptr<FilterNode> a, b;
    // Compare: lhs op rhs where each side is a field (column >= 0) or a literal.
    struct Operand { int column = -1; QVariant literal; bool isString = false; };
    Operand lhs, rhs;
    QString op;
    bool negate = false;
    std::vector<Operand> list;
    bool constant = true;
};

namespace {

struct FTok { enum K { Name, Str, Num, Op, LPar, RPar, Comma, End } k = End; QString text; };

std::vector<FTok> LexFilter(const QString &s)
{
    std::vector<FTok> out;
    int i = 0;
    const int n = s.size();
    auto fail = [&](const QString &why) { throw EOraError(0, QStringLiteral("Invalid filter expression: %1").arg(why)); };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) { ++i; continue; }
        if (c == QLatin1Char('\'')) {
            QString v;
            ++i;
            for (;;) {
                if (i >= n) fail(QStringLiteral("unterminated string"));
                if (s[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) { v += QLatin1Char('\''); i += 2; continue; }
                    ++i;
                    break;
                }
                v += s[i++];
            }
            out.push_back({FTok::Str, v});
        } else if (c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('"') ? QLatin1Char('"') : QLatin1Char(']');
            const int e = s.indexOf(close, i + 1);
            if (e < 0) fail(QStringLiteral("unterminated name"));
            out.push_back({FTok::Name, s.mid(i + 1, e - i - 1)});
            i = e + 1;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())
                   || (c == QLatin1Char('-') && i + 1 < n && s[i + 1].isDigit()
                       && (out.empty() || out.back().k == FTok::Op || out.back().k == FTok::LPar || out.back().k == FTok::Comma))) {
            int e = i + 1;
            while (e < n && (s[e].isDigit() || s[e] == QLatin1Char('.') || s[e] == QLatin1Char('e') || s[e] == QLatin1Char('E')))
                ++e;
            out.push_back({FTok::Num, s.mid(i, e - i)});
            i = e;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int e = i + 1;
            while (e < n && (s[e].isLetterOrNumber() || s[e] == QLatin1Char('_') || s[e] == QLatin1Char('$') || s[e] == QLatin1Char('#')))
                ++e;
            out.push_back({FTok::Name, s.mid(i, e - i)});
            i = e;
        } else if (c == QLatin1Char('(')) { out.push_back({FTok::LPar, QStringLiteral("(")}); ++i; }
        else if (c == QLatin1Char(')')) { out.push_back({FTok::RPar, QStringLiteral(")")}); ++i; }
        else if (c == QLatin1Char(',')) { out.push_back({FTok::Comma, QStringLiteral(",")}); ++i; }
        else {
            static const char *ops[] = {"<>", "<=", ">=", "!=", "=", "<", ">"};
            bool found = false;
            for (const char *op : ops) {
                const QLatin1StringView o(op);
                if (QStringView(s).mid(i).startsWith(o)) {
                    out.push_back({FTok::Op, QString(o)});
                    i += int(o.size());
                    found = true;
                    break;
                }
            }
            if (!found) fail(QStringLiteral("unexpected '%1'").arg(c));
        }
    }
    out.push_back({FTok::End, {}});
    return out;
}

bool WordIs(const FTok &t, const char *w)
{
    return t.k == FTok::Name && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}

// '*' / '%' any run, '?' / '_' one character (only '*' for '=').
bool WildMatch(const QString &text, const QString &pattern, bool like, Qt::CaseSensitivity cs)
{
    QString re;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('*') || (like && c == QLatin1Char('%')))
            re += QLatin1String(".*");
        else if (like && (c == QLatin1Char('_') || c == QLatin1Char('?')))
            re += QLatin1Char('.');
        else
            re += QRegularExpression::escape(QString(c));
    }
    QRegularExpression rx(QRegularExpression::anchoredPattern(re),
                          QRegularExpression::DotMatchesEverythingOption
                              | (cs == Qt::CaseInsensitive ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption));
    return rx.match(text).hasMatch();
}

} // namespace

namespace {
class FilterParser
{
public:
    using Node = TOraDataSet;
    FilterParser(const std::vector<FTok> &t, std::function<int(const QString &)> column) : m_t(t), m_column(std::move(column)) {}
    const std::vector<FTok> &m_t;
    size_t m_i = 0;
    std::function<int(const QString &)> m_column;
    int m_depth = 0;
    // NOT and parentheses nest by recursion; a filter deeper than this is refused, not run.
    static constexpr int kMaxDepth = 200;
    struct Level
    {
        FilterParser &p;
        explicit Level(FilterParser &parser) : p(parser)
        {
            if (p.m_depth >= kMaxDepth)
                p.fail(QStringLiteral("nested more than %1 levels deep").arg(kMaxDepth));
            ++p.m_depth;
        }
        ~Level() { --p.m_depth; }
    };

    const FTok &peek() const { return m_t[m_i]; }
    [[noreturn]] void fail(const QString &why) const { throw EOraError(0, QStringLiteral("Invalid filter expression: %1").arg(why)); }
};
} // namespace

static std::shared_ptr<TOraDataSet::FilterNode> ParseFilterExpr(FilterParser &p);

static TOraDataSet::FilterNode::Operand ParseOperand(FilterParser &p)
{
    TOraDataSet::FilterNode::Operand o;
    const FTok &t = p.peek();
    if (t.k == FTok::Str) {
        o.literal = t.text;
        o.isString = true;
    } else if (t.k == FTok::Num) {
        bool ok = false;
        const double d = t.text.toDouble(&ok);
        if (!ok)
            p.fail(QStringLiteral("bad number '%1'").arg(t.text));
        o.literal = d;
    } else if (WordIs(t, "NULL")) {
        o.literal = QVariant();
    } else if (t.k == FTok::Name) {
        o.column = p.m_column(t.text);
        if (o.column < 0)
            p.fail(QStringLiteral("unknown field '%1'").arg(t.text));
    } else {
        p.fail(QStringLiteral("operand expected"));
    }
    ++p.m_i;
    return o;
}

static std::shared_ptr<TOraDataSet::FilterNode> ParsePrimary(FilterParser &p)
{
    using N = TOraDataSet::FilterNode;
    const FilterParser::Level level(p);
    if (WordIs(p.peek(), "NOT")) {
        ++p.m_i;
        auto n = std::make_shared<N>();
        n->kind = N::Not;
        n->a = ParsePrimary(p);
        return n;
    }
    if (p.peek().k == FTok::LPar) {
        ++p.m_i;
        auto n = ParseFilterExpr(p);
        if (p.peek().k != FTok::RPar)
            p.fail(QStringLiteral("')' expected"));
        ++p.m_i;
        return n;
    }
    auto n = std::make_shared<N>();
    n->lhs = ParseOperand(p);
    if (WordIs(p.peek(), "IS")) {
        ++p.m_i;
        n->kind = N::IsNull;
        if (WordIs(p.peek(), "NOT")) { n->negate = true; ++p.m_i; }
        if (!WordIs(p.peek(), "NULL"))
            p.fail(QStringLiteral("NULL expected"));
        ++p.m_i;
        return n;
    }
    if (WordIs(p.peek(), "NOT")) { n->negate = true; ++p.m_i; }
    if (WordIs(p.peek(), "LIKE")) {
        ++p.m_i;
        n->kind = N::Like;
        n->rhs = ParseOperand(p);
        return n;
    }
    if (WordIs(p.peek(), "IN")) {
        ++p.m_i;
        n->kind = N::In;
        if (p.peek().k != FTok::LPar)
            p.fail(QStringLiteral("'(' expected"));
        ++p.m_i;
        for (;;) {
            n->list.push_back(ParseOperand(p));
            if (p.peek().k == FTok::Comma) { ++p.m_i; continue; }
            if (p.peek().k == FTok::RPar) { ++p.m_i; break; }
            p.fail(QStringLiteral("')' expected"));
        }
        return n;
    }
    if (n->negate || p.peek().k != FTok::Op)
        p.fail(QStringLiteral("operator expected"));
    n->kind = N::Compare;
    n->op = p.peek().text == QLatin1String("!=") ? QStringLiteral("<>") : p.peek().text;
    ++p.m_i;
    n->rhs = ParseOperand(p);
    return n;
}

static std::shared_ptr<TOraDataSet::FilterNode> ParseAnd(FilterParser &p)
{
    auto left = ParsePrimary(p);
    while (WordIs(p.peek(), "AND")) {
        ++p.m_i;
        auto n = std::make_shared<TOraDataSet::FilterNode>();
        n->kind = TOraDataSet::FilterNode::And;
        n->a = left;
        n->b = ParsePrimary(p);
        left = n;
    }
    return left;
}

static std::shared_ptr<TOraDataSet::FilterNode> ParseFilterExpr(FilterParser &p)
{
    auto left = ParseAnd(p);
    while (WordIs(p.peek(), "OR")) {
        ++p.m_i;
        auto n = std::make_shared<TOraDataSet::FilterNode>();
        n->kind = TOraDataSet::FilterNode::Or;
        n->a = left;
        n->b = ParseAnd(p);
        left = n;
    }
    return left;
}

// ---------------------------------------------------------------- data set

TOraDataSet::TOraDataSet(QObject *parent) : QObject(parent) {}

TOraDataSet::~TOraDataSet() = default;

void TOraDataSet::Open()
{
    if (Active())
        return;
    emit BeforeOpen();
    ResetCursor();
    m_opening = true;
    try {
        InternalOpen();
    } catch (...) {
        m_opening = false;
        throw;
    }
    if (m_state == TDataSetState::Inactive)
        SetState(TDataSetState::Browse);
    if (!m_filter.isEmpty() && m_filtered)
        RebuildView();
    if (m_rows.empty() && !m_fetchedAll && !DeferFetch())
        FetchMoreRowsNow();
    m_opening = false;
    SetCurrent(RecordCount() > 0 ? 0 : -1);
    m_bof = true;
    emit AfterOpen();
    ScrollEvent();
}

void TOraDataSet::Close()
{
    if (!Active())
        return;
    emit BeforeClose();
    InternalClose();
    ResetCursor();
    SetState(TDataSetState::Inactive);
    emit AfterClose();
    DataEvent();
}

void TOraDataSet::Refresh()
{
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        Post();
    Close();
    Open();
}

void TOraDataSet::ResetCursor()
{
    m_blocks.clear();
    m_rows.clear();
    m_view.clear();
    m_viewActive = false;
    m_recIdx = -1;
    m_bof = m_eof = true;
    m_fetchedAll = false;
    m_buffer.clear();
    m_modified.clear();
}

void TOraDataSet::SetState(TDataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit StateChanged();
}

TOraField *TOraDataSet::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw EOraError(0, QStringLiteral("Field index %1 out of range").arg(index));
    return m_fieldOrder[size_t(index)];
}

TOraField *TOraDataSet::FindField(const QString &name) const
{
    for (const auto &f : m_fields)
        if (f->FieldName() == name)
            return f.get();
    for (const auto &f : m_fields)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TOraField *TOraDataSet::FieldByName(const QString &name) const
{
    if (TOraField *f = FindField(name))
        return f;
    throw EOraError(0, QStringLiteral("Field '%1' not found").arg(name));
}

QStringList TOraDataSet::FieldNames() const
{
    QStringList l;
    for (const TOraField *f : m_fieldOrder)
        l << f->FieldName();
    return l;
}

void TOraDataSet::MoveField(TOraField *field, int newIndex)
{
    auto it = std::find(m_fieldOrder.begin(), m_fieldOrder.end(), field);
    if (it == m_fieldOrder.end())
        return;
    const int from = int(it - m_fieldOrder.begin());
    m_fieldOrder.erase(it);
    newIndex = std::clamp(newIndex, 0, int(m_fieldOrder.size()));
    m_fieldOrder.insert(m_fieldOrder.begin() + newIndex, field);
    if (from == newIndex)
        return;
    emit FieldMoved(field, from, newIndex);
    DataEvent();
}

void TOraDataSet::SetFields(const std::vector<ColumnDesc> &columns, bool keepProperties)
{
    std::vector<std::unique_ptr<TOraField>> old;
    old.swap(m_fields);
    std::vector<int> oldOrder;
    for (const TOraField *f : m_fieldOrder)
        oldOrder.push_back(f->Column());
    m_fieldOrder.clear();
    m_columnCount = int(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        auto f = std::make_unique<TOraField>(this, int(i), columns[i]);
        if (keepProperties)
            for (const auto &o : old)
                if (o && o->FieldName() == f->FieldName() && o->DataType() == f->DataType()) {
                    f->CopyProperties(*o);
                    break;
                }
        m_fieldOrder.push_back(f.get());
        m_fields.push_back(std::move(f));
    }
    // The same columns again (a reopen, a refresh): the fields keep the order they were moved to.
    bool same = keepProperties && old.size() == m_fields.size() && oldOrder.size() == m_fields.size();
    for (size_t i = 0; same && i < m_fields.size(); ++i)
        same = old[i] && old[i]->FieldName() == m_fields[i]->FieldName() && old[i]->DataType() == m_fields[i]->DataType();
    if (same)
        for (size_t i = 0; i < oldOrder.size(); ++i)
            m_fieldOrder[i] = m_fields[size_t(oldOrder[i])].get();
}

void TOraDataSet::ClearFields()
{
    m_fieldOrder.clear();
    m_fields.clear();
    m_columnCount = 0;
}

const QVariant &TOraDataSet::Stored(const RowRef &r, int column) const
{
    return m_blocks[r.block]->values[size_t(r.row) * size_t(m_columnCount) + size_t(column)];
}

QVariant &TOraDataSet::StoredRef(const RowRef &r, int column)
{
    return m_blocks[r.block]->values[size_t(r.row) * size_t(m_columnCount) + size_t(column)];
}

void TOraDataSet::AddBlock(std::unique_ptr<RowBlock> block)
{
    if (!block || block->rowCount() == 0 || block->columnCount != m_columnCount)
        return;
    const auto b = uint32_t(m_blocks.size());
    const int n = block->rowCount();
    const int before = int(m_rows.size());
    if (m_rows.capacity() < m_rows.size() + size_t(n))
        m_rows.reserve(std::max(m_rows.size() * 2, m_rows.size() + size_t(n))); // keep growth geometric
    for (int r = 0; r < n; ++r)
        m_rows.push_back({b, uint32_t(r)});
    m_blocks.push_back(std::move(block));
    if (m_viewActive)
        for (int i = before; i < int(m_rows.size()); ++i)
            if (PassesFilter(i))
                m_view.push_back(i);
}

void TOraDataSet::NotifyRowsAdded(int before)
{
    if (RecordCount() != before) {
        if (m_recIdx >= 0 && m_eof && m_state == TDataSetState::Browse)
            m_eof = false;
        emit RowsFetched(RecordCount());
        if (m_recIdx < 0 && RecordCount() > 0 && m_state == TDataSetState::Browse && !m_opening) {
            SetCurrent(0);
            ScrollEvent();
        } else {
            DataEvent();
        }
    }
}

int TOraDataSet::RecordCount() const
{
    return m_viewActive ? int(m_view.size()) : int(m_rows.size());
}

int TOraDataSet::StoreIndex(int record) const
{
    return m_viewActive ? m_view[size_t(record)] : record;
}

bool TOraDataSet::FetchMoreRows()
{
    if (m_fetchedAll || !Active())
        return false;
    if (!m_opening && InternalFetchAsync(m_fetchRows))
        return false;
    return FetchMoreRowsNow();
}

bool TOraDataSet::FetchMoreRowsNow()
{
    if (m_fetchedAll || !Active())
        return false;
    const int before = RecordCount();
    const size_t stored = m_rows.size();
    if (!InternalFetch(m_fetchRows))
        m_fetchedAll = true;
    const bool added = m_rows.size() != stored;
    NotifyRowsAdded(before);
    return added;
}

int TOraDataSet::FetchNext(int count)
{
    if (count <= 0 || !Active())
        return 0;
    const int before = RecordCount();
    const int want = before + count;
    while (RecordCount() < want && !m_fetchedAll && Active()) {
        const size_t stored = m_rows.size();
        // Enough rows per call for the filter to pass count of them, at least one fetch size.
        if (!InternalFetch(std::max(m_fetchRows, want - RecordCount())))
            m_fetchedAll = true;
        if (m_rows.size() == stored && !m_fetchedAll)
            break; // nothing came though the end is not reached (a broken run): do not spin
    }
    NotifyRowsAdded(before);
    return RecordCount() - before;
}

void TOraDataSet::FetchAllRows()
{
    while (!m_fetchedAll && Active()) {
        const size_t stored = m_rows.size();
        if (!InternalFetch(std::max(m_fetchRows, 1000)))
            m_fetchedAll = true;
        if (m_rows.size() == stored && !m_fetchedAll)
            continue;
    }
    NotifyRowsAdded(-1);
}

bool TOraDataSet::EnsureRecord(int recIdx)
{
    while (recIdx >= RecordCount() && !m_fetchedAll)
        FetchMoreRowsNow();
    return recIdx < RecordCount();
}

QVariant TOraDataSet::CellValue(int record, int fieldIndex) const
{
    if (record < 0 || record >= RecordCount() || fieldIndex < 0 || fieldIndex >= FieldCount())
        return {};
    return CellValueByColumn(record, m_fieldOrder[size_t(fieldIndex)]->Column());
}

QVariant TOraDataSet::CellValueByColumn(int record, int column) const
{
    if (record < 0 || record >= RecordCount() || column < 0 || column >= m_columnCount)
        return {};
    // While inserting, the current record is a stored one: the buffer is the new row's alone.
    if (record == m_recIdx && m_state == TDataSetState::Edit)
        return m_buffer[size_t(column)];
    return Stored(m_rows[size_t(StoreIndex(record))], column);
}

QString TOraDataSet::CellDisplayText(int record, int fieldIndex) const
{
    if (fieldIndex < 0 || fieldIndex >= FieldCount())
        return {};
    return m_fieldOrder[size_t(fieldIndex)]->DisplayTextFor(CellValue(record, fieldIndex));
}

QString TOraDataSet::CellText(int record, int fieldIndex) const
{
    if (fieldIndex < 0 || fieldIndex >= FieldCount())
        return {};
    return m_fieldOrder[size_t(fieldIndex)]->FormatValue(CellValue(record, fieldIndex), true);
}

QVariant TOraDataSet::CurrentValue(int column) const
{
    if (column < 0 || column >= m_columnCount)
        return {};
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        return m_buffer[size_t(column)];
    if (m_recIdx < 0 || m_recIdx >= RecordCount())
        return {};
    return Stored(m_rows[size_t(StoreIndex(m_recIdx))], column);
}

QVariant TOraDataSet::OldValue(int column) const
{
    if (m_state == TDataSetState::Insert || m_recIdx < 0 || m_recIdx >= RecordCount() || column < 0 || column >= m_columnCount)
        return {};
    return Stored(m_rows[size_t(StoreIndex(m_recIdx))], column);
}

void TOraDataSet::SetBufferValue(int column, const QVariant &v)
{
    if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert)
        throw EOraError(0, QStringLiteral("Dataset not in edit or insert mode"));
    if (column < 0 || column >= m_columnCount)
        return;
    m_buffer[size_t(column)] = v;
    m_modified[size_t(column)] = 1;
    DataEvent();
}

void TOraDataSet::SetBufferValueFromServer(int column, const QVariant &v)
{
    if (column >= 0 && column < m_columnCount && size_t(column) < m_buffer.size())
        m_buffer[size_t(column)] = v;
}

bool TOraDataSet::ColumnModified(int column) const
{
    return column >= 0 && size_t(column) < m_modified.size() && m_modified[size_t(column)];
}

void TOraDataSet::StoreCurrentRow(const std::vector<QVariant> &values)
{
    if (m_state != TDataSetState::Browse || m_recIdx < 0 || m_recIdx >= RecordCount())
        return;
    const RowRef r = m_rows[size_t(StoreIndex(m_recIdx))];
    for (int c = 0; c < m_columnCount && size_t(c) < values.size(); ++c)
        StoredRef(r, c) = values[size_t(c)];
    emit RecordRefreshed(m_recIdx);
    DataEvent();
}

bool TOraDataSet::Modified() const
{
    return std::any_of(m_modified.begin(), m_modified.end(), [](char c) { return c != 0; });
}

void TOraDataSet::SetCurrent(int recIdx)
{
    m_recIdx = recIdx;
    m_bof = recIdx <= 0;
    m_eof = recIdx < 0;
}

void TOraDataSet::DataEvent()
{
    if (m_controlsDisabled > 0) {
        m_pendingData = true;
        return;
    }
    emit DataChanged();
}

void TOraDataSet::ScrollEvent()
{
    if (m_controlsDisabled > 0) {
        m_pendingData = true;
        return;
    }
    emit AfterScroll();
    emit DataChanged();
    for (const auto &d : m_details)
        if (d)
            d->OnMasterScroll();
}

void TOraDataSet::EnableControls()
{
    if (m_controlsDisabled > 0 && --m_controlsDisabled == 0 && m_pendingData) {
        m_pendingData = false;
        emit DataChanged();
        for (const auto &d : m_details)
            if (d)
                d->OnMasterScroll();
    }
}

void TOraDataSet::First()
{
    if (!Active())
        return;
    if (m_state != TDataSetState::Browse)
        Post();
    SetCurrent(EnsureRecord(0) ? 0 : -1);
    m_bof = true;
    ScrollEvent();
}

void TOraDataSet::Last()
{
    if (!Active())
        return;
    if (m_state != TDataSetState::Browse)
        Post();
    FetchAllRows();
    SetCurrent(RecordCount() - 1);
    m_eof = true;
    ScrollEvent();
}

void TOraDataSet::Next()
{
    if (!Active())
        return;
    if (m_state != TDataSetState::Browse)
        Post();
    if (EnsureRecord(m_recIdx + 1)) {
        SetCurrent(m_recIdx + 1);
        m_bof = false;
        ScrollEvent();
    } else {
        m_eof = true;
        m_bof = RecordCount() == 0;
    }
}

void TOraDataSet::Prior()
{
    if (!Active())
        return;
    if (m_state != TDataSetState::Browse)
        Post();
    if (m_recIdx > 0) {
        SetCurrent(m_recIdx - 1);
        m_bof = false;
        m_eof = false;
        ScrollEvent();
    } else {
        m_bof = true;
    }
}

int TOraDataSet::MoveBy(int distance)
{
    int moved = 0;
    while (distance > 0 && !Eof()) { Next(); if (!Eof()) ++moved; --distance; }
    while (distance < 0 && !Bof()) { Prior(); if (!Bof()) --moved; ++distance; }
    return moved;
}

void TOraDataSet::SetRecNo(int recNo)
{
    if (!Active())
        return;
    if (m_state != TDataSetState::Browse)
        Post();
    if (recNo >= 1 && EnsureRecord(recNo - 1)) {
        SetCurrent(recNo - 1);
        m_eof = false;
        ScrollEvent();
    }
}

void TOraDataSet::CheckBrowseForEdit()
{
    if (!Active())
        throw EOraError(0, QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (!CanModify())
        throw EOraError(0, QStringLiteral("Cannot modify a read-only dataset"));
}

void TOraDataSet::Edit()
{
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        return;
    CheckBrowseForEdit();
    if (m_recIdx < 0 || m_recIdx >= RecordCount()) {
        Insert();
        return;
    }
    emit BeforeEdit();
    const RowRef &r = m_rows[size_t(StoreIndex(m_recIdx))];
    m_buffer.assign(size_t(m_columnCount), QVariant());
    for (int c = 0; c < m_columnCount; ++c)
        m_buffer[size_t(c)] = Stored(r, c);
    m_modified.assign(size_t(m_columnCount), 0);
    SetState(TDataSetState::Edit);
    DataEvent();
}

void TOraDataSet::Insert()
{
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        Post();
    CheckBrowseForEdit();
    emit BeforeInsert();
    m_insertAt = m_recIdx >= 0 ? m_recIdx : RecordCount();
    m_buffer.assign(size_t(m_columnCount), QVariant());
    m_modified.assign(size_t(m_columnCount), 0);
    SetState(TDataSetState::Insert);
    emit NewRecord();
    DataEvent();
}

void TOraDataSet::Append()
{
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        Post();
    CheckBrowseForEdit();
    FetchAllRows();
    emit BeforeInsert();
    m_insertAt = RecordCount();
    m_buffer.assign(size_t(m_columnCount), QVariant());
    m_modified.assign(size_t(m_columnCount), 0);
    SetState(TDataSetState::Insert);
    emit NewRecord();
    DataEvent();
}

void TOraDataSet::Post()
{
    if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert)
        return;
    emit BeforePost();
    for (const auto &f : m_fields)
        if (f->Required() && (m_buffer[size_t(f->Column())].isNull()))
            throw EOraError(0, QStringLiteral("Field '%1' must have a value").arg(f->FieldName()));
    const bool inserting = m_state == TDataSetState::Insert;
    InternalPost(inserting); // throws: the edit stays open so that nothing typed is lost
    if (inserting) {
        auto block = std::make_unique<RowBlock>();
        block->columnCount = m_columnCount;
        block->values = m_buffer;
        const auto b = uint32_t(m_blocks.size());
        m_blocks.push_back(std::move(block));
        const RowRef ref{b, 0};
        // Place the new row before the record it was inserted at (in storage order too).
        int storePos = int(m_rows.size());
        if (m_insertAt >= 0 && m_insertAt < RecordCount())
            storePos = StoreIndex(m_insertAt);
        m_rows.insert(m_rows.begin() + storePos, ref);
        if (m_viewActive) {
            for (int &v : m_view)
                if (v >= storePos)
                    ++v;
            const int at = std::clamp(m_insertAt, 0, int(m_view.size()));
            m_view.insert(m_view.begin() + at, storePos);
        }
        SetCurrent(std::clamp(m_insertAt, 0, RecordCount() - 1));
    } else {
        const RowRef r = m_rows[size_t(StoreIndex(m_recIdx))];
        for (int c = 0; c < m_columnCount; ++c)
            StoredRef(r, c) = m_buffer[size_t(c)];
    }
    m_buffer.clear();
    m_modified.clear();
    m_insertAt = -1;
    SetState(TDataSetState::Browse);
    emit AfterPost();
    DataEvent();
}

void TOraDataSet::Cancel()
{
    if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert)
        return;
    emit BeforeCancel();
    m_buffer.clear();
    m_modified.clear();
    m_insertAt = -1;
    SetState(TDataSetState::Browse);
    if (m_recIdx >= RecordCount())
        SetCurrent(RecordCount() - 1);
    emit AfterCancel();
    DataEvent();
}

void TOraDataSet::Delete()
{
    if (m_state == TDataSetState::Insert) {
        Cancel();
        return;
    }
    if (m_state == TDataSetState::Edit)
        Cancel();
    CheckBrowseForEdit();
    if (m_recIdx < 0 || m_recIdx >= RecordCount())
        throw EOraError(0, QStringLiteral("Cannot perform this operation on an empty dataset"));
    emit BeforeDelete();
    InternalDelete();
    const int storePos = StoreIndex(m_recIdx);
    m_rows.erase(m_rows.begin() + storePos);
    if (m_viewActive) {
        m_view.erase(m_view.begin() + m_recIdx);
        for (int &v : m_view)
            if (v > storePos)
                --v;
    }
    if (m_recIdx >= RecordCount())
        EnsureRecord(m_recIdx);
    SetCurrent(std::min(m_recIdx, RecordCount() - 1));
    emit AfterDelete();
    ScrollEvent();
}

std::vector<QVariant> TOraDataSet::StoredRowValues(int storeIndex) const
{
    std::vector<QVariant> out;
    if (storeIndex < 0 || storeIndex >= int(m_rows.size()))
        return out;
    out.reserve(size_t(m_columnCount));
    for (int c = 0; c < m_columnCount; ++c)
        out.push_back(Stored(m_rows[size_t(storeIndex)], c));
    return out;
}

namespace {
bool IsNumber(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Double || t == QMetaType::ULongLong
        || t == QMetaType::UInt;
}

int CompareValues(const QVariant &a, const QVariant &b, Qt::CaseSensitivity cs)
{
    const bool an = a.isNull() || !a.isValid(), bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? 1 : -1);
    if (IsNumber(a) && IsNumber(b)) {
        if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong)
            return a.toLongLong() < b.toLongLong() ? -1 : (a.toLongLong() > b.toLongLong() ? 1 : 0);
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() < b.toDateTime() ? -1 : (a.toDateTime() > b.toDateTime() ? 1 : 0);
    if (IsTimeStamp(a) || IsTimeStamp(b)) {
        const TOraTimeStamp x = TimeStampOf(a), y = TimeStampOf(b);
        if (x.IsValid() && y.IsValid())
            return x.Compare(y);
    }
    if (a.typeId() == QMetaType::QByteArray && b.typeId() == QMetaType::QByteArray)
        return a.toByteArray().compare(b.toByteArray());
    return QString::compare(a.toString(), b.toString(), cs);
}
} // namespace

void TOraDataSet::SortRows(const std::vector<std::pair<int, bool>> &keys, bool caseInsensitive)
{
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        Post();
    for (const auto &k : keys)
        if (k.first < 0 || k.first >= m_columnCount)
            throw EOraError(0, QStringLiteral("Sort column %1 out of range").arg(k.first));
    if (keys.empty() || m_rows.size() < 2)
        return;
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const RowRef &x, const RowRef &y) {
        for (const auto &[col, desc] : keys) {
            const int c = CompareValues(Stored(x, col), Stored(y, col), cs);
            if (c != 0)
                return desc ? c > 0 : c < 0;
        }
        return false;
    });
    RebuildView();
}

// ---------------------------------------------------------------- filter and locate

void TOraDataSet::SetFilter(const QString &expression)
{
    if (expression == m_filter)
        return;
    std::shared_ptr<FilterNode> tree;
    if (!expression.trimmed().isEmpty()) {
        const auto toks = LexFilter(expression);
        FilterParser p(toks, [this](const QString &name) {
            const TOraField *f = FindField(name);
            return f ? f->Column() : -1;
        });
        // Fields are resolved now only when known; before the open, names are checked later.
        if (m_fields.empty()) {
            m_filter = expression;
            m_filterTree.reset();
            if (!m_reparsingFilter)
                emit FilterChanged();
            return;
        }
        tree = ParseFilterExpr(p);
        if (p.peek().k != FTok::End)
            p.fail(QStringLiteral("unexpected '%1'").arg(p.peek().text));
    }
    m_filter = expression;
    m_filterTree = tree;
    if (m_filtered && Active())
        RebuildView();
    if (!m_reparsingFilter)
        emit FilterChanged();
}

void TOraDataSet::SetFiltered(bool on)
{
    if (on == m_filtered)
        return;
    m_filtered = on;
    if (Active())
        RebuildView();
    emit FilterChanged();
}

void TOraDataSet::SetFilterCaseInsensitive(bool on)
{
    if (on == m_filterCaseInsensitive)
        return;
    m_filterCaseInsensitive = on;
    if (m_filtered && Active())
        RebuildView();
    emit FilterChanged();
}

void TOraDataSet::RebuildView()
{
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        Post();
    if (m_filtered && !m_filter.trimmed().isEmpty() && !m_filterTree) {
        // The expression was set before the fields existed: parse it now.
        const QString f = m_filter;
        m_filter.clear();
        const bool was = std::exchange(m_reparsingFilter, true); // the same filter, no news
        try {
            SetFilter(f);
        } catch (...) {
            m_reparsingFilter = was;
            throw;
        }
        m_reparsingFilter = was;
        return;
    }
    m_view.clear();
    m_viewActive = m_filtered && m_filterTree;
    if (m_viewActive)
        for (int i = 0; i < int(m_rows.size()); ++i)
            if (PassesFilter(i))
                m_view.push_back(i);
    SetCurrent(RecordCount() > 0 ? 0 : -1);
    ScrollEvent();
}

bool TOraDataSet::PassesFilter(int rowIndex) const
{
    if (!m_filterTree)
        return true;
    const RowRef r = m_rows[size_t(rowIndex)];
    const Qt::CaseSensitivity cs = m_filterCaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    using N = FilterNode;
    auto value = [&](const N::Operand &o) { return o.column >= 0 ? Stored(r, o.column) : o.literal; };
    auto text = [&](const N::Operand &o) {
        return o.column >= 0 ? m_fields[size_t(o.column)]->FormatValue(Stored(r, o.column), false) : o.literal.toString();
    };
    auto isNull = [](const QVariant &v) { return v.isNull() || !v.isValid(); };
    auto compare = [&](const N::Operand &a, const N::Operand &b, int &result) -> bool {
        const QVariant va = value(a), vb = value(b);
        if (isNull(va) || isNull(vb))
            return false;
        const TOraField *fa = a.column >= 0 ? m_fields[size_t(a.column)].get() : nullptr;
        const TOraField *fb = b.column >= 0 ? m_fields[size_t(b.column)].get() : nullptr;
        const bool numeric = (fa ? fa->IsNumericField() : !a.isString) && (fb ? fb->IsNumericField() : !b.isString);
        if (numeric) {
            bool ok1 = false, ok2 = false;
            const double x = va.toDouble(&ok1), y = vb.toDouble(&ok2);
            if (ok1 && ok2) {
                result = x < y ? -1 : (x > y ? 1 : 0);
                return true;
            }
        }
        const TOraField *df = fa && fa->IsDateTimeField() ? fa : (fb && fb->IsDateTimeField() ? fb : nullptr);
        if (df) {
            TOraTimeStamp x = TimeStampOf(va), y = TimeStampOf(vb);
            try {
                if (!fa) x = TimeStampOf(df->ParseText(va.toString()));
                if (!fb) y = TimeStampOf(df->ParseText(vb.toString()));
            } catch (const EOraError &) {
                return false;
            }
            result = x.Compare(y);
            return true;
        }
        result = QString::compare(text(a), text(b), cs);
        return true;
    };
    std::function<bool(const N &)> eval = [&](const N &n) -> bool {
        switch (n.kind) {
        case N::And: return eval(*n.a) && eval(*n.b);
        case N::Or: return eval(*n.a) || eval(*n.b);
        case N::Not: return !eval(*n.a);
        case N::IsNull: return isNull(value(n.lhs)) != n.negate;
        case N::Like: {
            if (isNull(value(n.lhs)) || isNull(value(n.rhs)))
                return false;
            return WildMatch(text(n.lhs), text(n.rhs), true, cs) != n.negate;
        }
        case N::In: {
            bool found = false;
            for (const auto &o : n.list) {
                int c = 0;
                if (compare(n.lhs, o, c) && c == 0) { found = true; break; }
            }
            return found != n.negate && !isNull(value(n.lhs));
        }
        case N::Compare: {
            const N::Operand &pat = n.rhs.isString ? n.rhs : n.lhs;
            const N::Operand &other = n.rhs.isString ? n.lhs : n.rhs;
            if ((n.op == QLatin1String("=") || n.op == QLatin1String("<>")) && pat.isString
                && pat.literal.toString().contains(QLatin1Char('*'))) {
                if (isNull(value(other)))
                    return false;
                return WildMatch(text(other), pat.literal.toString(), false, cs) == (n.op == QLatin1String("="));
            }
            int c = 0;
            if (!compare(n.lhs, n.rhs, c))
                return false;
            if (n.op == QLatin1String("=")) return c == 0;
            if (n.op == QLatin1String("<>")) return c != 0;
            if (n.op == QLatin1String("<")) return c < 0;
            if (n.op == QLatin1String(">")) return c > 0;
            if (n.op == QLatin1String("<=")) return c <= 0;
            if (n.op == QLatin1String(">=")) return c >= 0;
            return false;
        }
        case N::Const: return n.constant;
        }
        return false;
    };
    return eval(*m_filterTree);
}

bool TOraDataSet::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    if (!Active())
        return false;
    if (m_state != TDataSetState::Browse)
        Post();
    const QStringList names = keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    std::vector<const TOraField *> fields;
    for (const QString &n : names)
        fields.push_back(FieldByName(n.trimmed()));
    QVariantList values;
    if (fields.size() == 1)
        values << keyValues;
    else
        values = keyValues.toList();
    if (values.size() != int(fields.size()))
        throw EOraError(0, QStringLiteral("Locate needs one value per key field"));
    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    auto matches = [&](int rec) {
        const RowRef r = m_rows[size_t(StoreIndex(rec))];
        for (size_t k = 0; k < fields.size(); ++k) {
            const QVariant &v = Stored(r, fields[k]->Column());
            const QVariant &want = values[int(k)];
            const bool vNull = v.isNull() || !v.isValid();
            const bool wNull = want.isNull() || !want.isValid();
            if (vNull || wNull) {
                if (vNull != wNull)
                    return false;
                continue;
            }
            if (fields[k]->IsNumericField() && !options.partialKey) {
                bool ok = false;
                const double w = want.toDouble(&ok);
                if (ok && v.toDouble() == w)
                    continue;
                if (ok)
                    return false;
            }
            const QString t = fields[k]->FormatValue(v, false);
            QString wt = want.toString();
            if (want.metaType().id() == QMetaType::QDateTime || IsTimeStamp(want))
                wt = fields[k]->FormatValue(want, false);
            if (options.partialKey ? !t.startsWith(wt, cs) : t.compare(wt, cs) != 0)
                return false;
        }
        return true;
    };
    for (int rec = 0;; ++rec) {
        if (!EnsureRecord(rec))
            return false;
        if (matches(rec)) {
            SetCurrent(rec);
            m_eof = false;
            ScrollEvent();
            return true;
        }
    }
}

// ---------------------------------------------------------------- master/detail

void TOraDataSet::SetMasterSource(TOraDataSet *master)
{
    if (m_master == master)
        return;
    if (m_master)
        m_master->m_details.removeAll(QPointer<TOraDataSet>(this));
    m_master = master;
    if (master)
        master->m_details.append(QPointer<TOraDataSet>(this));
}

QList<TOraDataSet *> TOraDataSet::DetailDataSets() const
{
    QList<TOraDataSet *> l;
    for (const auto &d : m_details)
        if (d)
            l << d.data();
    return l;
}

void TOraDataSet::OnMasterScroll()
{
    if (m_master && Active())
        MasterChanged();
}

void TOraDataSet::MasterChanged()
{
    Close();
    Open();
}

} // namespace oda
