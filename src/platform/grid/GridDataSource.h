// The data-source interface the grid widgets read: fields, rows fetched so far, fetch on demand,
// values and display texts, editing and the current row. The data-access layer's data sets are
// adapted to it (OdaGridSource); MemoryDataSource holds rows of its own.
#pragma once
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

namespace vgrid {

// The field classes the grid and its helpers tell apart.
enum class FieldKind {
    Unknown,
    String,     // VARCHAR2, CHAR
    WideString, // NVARCHAR2, NCHAR
    Integer,    // numbers without decimals that fit 64 bits
    Float,      // floating-point numbers (BINARY_DOUBLE, NUMBER without scale)
    Number,     // exact decimal numbers (NUMBER(p,s))
    Boolean,
    DateTime,   // DATE
    Timestamp,  // Oracle TIMESTAMP variants
    Interval,   // Oracle INTERVAL variants
    Memo,       // LONG
    WideMemo,
    Blob,       // LOBs; see BlobSubtype
    Xml,
    VarBytes,   // RAW
    Object,     // ADT
    RowId,
};

enum class BlobSubtype { None, Memo, OraBlob, OraClob, Binary };

// Flag bits that the table grid keeps in a field's tag; the grid reads a few of them.
enum FieldFlag : int {
    flTriggered = 0x1,
    flRequired = 0x2,
    flForeignKey = 0x4,
    flMemo = 0x8,
    flReadOnly = 0x10,
    flBlob = 0x20,
    flXmlType = 0x40,
    flNumericScale = 0x80,
    flXmlDirect = 0x100,
    flKeyField = 0x200,
    flUniqueKey = 0x400,
    flIndexed = 0x800,
};

struct GridField
{
    QString name;
    QString caption;        // display label; the name when empty
    FieldKind kind = FieldKind::String;
    BlobSubtype blobType = BlobSubtype::None;
    int size = 0;           // characters for strings, bytes for RAW
    int displayWidth = 0;   // characters; 0 lets the grid choose from the size
    int precision = 0;
    int scale = 0;
    int tag = 0;            // FieldFlag bits, position * 4096
    bool readOnly = false;
    bool visible = true;
    bool required = false;
    QString displayFormat;  // number format ("0.00", "#,##0.00") or date format; empty for default

    QString label() const { return caption.isEmpty() ? name : caption; }
    bool isNumeric() const { return kind == FieldKind::Integer || kind == FieldKind::Float || kind == FieldKind::Number; }
    bool isDateTime() const { return kind == FieldKind::DateTime || kind == FieldKind::Timestamp; }
    // Memo and LOB fields: values the server cannot sort or compare.
    bool isBlobClass() const { return kind == FieldKind::Memo || kind == FieldKind::WideMemo || kind == FieldKind::Blob || kind == FieldKind::Xml; }
    bool isStringClass() const { return kind == FieldKind::String || kind == FieldKind::WideString; }
    // Whether the grid may sort and compare its values on the client without reading LOBs.
    bool isClientComparable() const { return !isBlobClass() && kind != FieldKind::Object; }
};

enum class SortOrder { None, Ascending, Descending };

struct SortSpec
{
    int field = -1;
    SortOrder order = SortOrder::Ascending;
    bool operator==(const SortSpec &o) const { return field == o.field && order == o.order; }
};

enum class EditState { Inactive, Browse, Edit, Insert };

// Base class of every data source. Rows are numbered 0..rowCount()-1 in the order the source
// holds them; the grid keeps its own order and filter on top. Failures are thrown as exceptions
// (std::exception); the grid reports them and keeps its state.
class GridDataSource : public QObject
{
    Q_OBJECT
public:
    explicit GridDataSource(QObject *parent = nullptr) : QObject(parent) {}
    ~GridDataSource() override;

    virtual bool isOpen() const = 0;
    virtual int fieldCount() const = 0;
    virtual const GridField &field(int index) const = 0;
    int fieldIndex(const QString &name) const; // -1 when none; exact first, then without regard to case

    virtual int rowCount() const = 0;     // rows fetched so far
    virtual bool atEnd() const = 0;       // every row fetched
    virtual int fetchMore(int maxRows) = 0; // fetches up to maxRows; returns the number fetched
    virtual int fetchSize() const { return 250; }
    // Fetches every row. While rows arrive by themselves (a non-blocking run), waits for them
    // through the event loop with the busy waiter; false when the user broke the wait off (the
    // run is then broken and the rows so far stay).
    bool fetchAll();

    // True while rows arrive by themselves; fetchMore asks for none then. busyEnded follows.
    virtual bool isBusy() const { return false; }
    // Stops a run that delivers rows by itself.
    virtual void breakFetch() {}
    // Shows the wait to the user: runs until stillRunning() turns false (true) or the user breaks
    // it off (false). The owner installs its running-query dialog; without one a plain progress
    // window with a Break button appears after two seconds.
    using BusyWaiter = std::function<bool(const std::function<bool()> &stillRunning)>;
    void setBusyWaiter(BusyWaiter w) { m_busyWaiter = std::move(w); }
    // Waits while busy; false when broken off.
    bool waitWhileBusy();
    // The total when the source knows it before fetching (row-count query), else -1.
    virtual qint64 totalRowCount() const { return atEnd() ? rowCount() : -1; }

    virtual QVariant value(int row, int field) const = 0; // null QVariant for NULL
    virtual QString displayText(int row, int field) const;
    virtual bool isNull(int row, int field) const { return value(row, field).isNull(); }

    // CLOB and XML cells show their text instead of their type's name (the "Show CLOB and XML
    // content in grid" option); sources without such values ignore it.
    virtual void setShowLobContent(bool on) { Q_UNUSED(on); }

    // The ORDER BY text of the source's statement, when it has one.
    virtual QString orderBy() const { return {}; }

    // Editing. The default source is read-only.
    virtual bool canModify() const { return false; }
    virtual EditState state() const { return isOpen() ? EditState::Browse : EditState::Inactive; }
    virtual int editRow() const { return -1; } // the row being edited or inserted
    virtual void edit(int row);
    virtual void setValue(int row, int field, const QVariant &value);
    virtual void insertRow(int row); // a new row at row (rowCount() appends); state Insert
    virtual void post();
    virtual void cancel();
    virtual void deleteRow(int row);

    // The fields in the order they are shown (field indices), when the source owns that order
    // (a data set's field order); empty when the grid keeps an order of its own.
    virtual std::vector<int> fieldOrder() const { return {}; }
    // Moves a field to a display position (the user moved its column); fieldOrderChanged follows.
    virtual void moveField(int field, int toPosition) { Q_UNUSED(field); Q_UNUSED(toPosition); }
    // fieldOrder(), or the fields by index when the source has no order of its own.
    std::vector<int> fieldsInOrder() const;

    virtual int currentRow() const { return m_currentRow; }
    virtual void setCurrentRow(int row);

    // Formats a value as the grid shows it (shared by sources that format nothing themselves).
    static QString formatValue(const GridField &f, const QVariant &v);

signals:
    void rowsReset();                       // the rows changed (re-fetch, re-sort, filter); fields kept
    // The fields were replaced (a new statement): the grid builds its columns afresh, dropping
    // captions, editors, sort marks and filters of the old ones. Rows are reset too.
    void fieldsReset();
    void rowsAppended(int first, int count);// fetched
    void rowInserted(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void stateChanged();
    void currentRowChanged(int row);
    // A post is about to write the row being edited: views write their open editors into it.
    void aboutToPost();
    // The order of fieldOrder() changed (field indices and everything kept per field stay).
    void fieldOrderChanged();
    void busyEnded();

protected:
    int m_currentRow = -1;

private:
    BusyWaiter m_busyWaiter;
};

} // namespace vgrid
