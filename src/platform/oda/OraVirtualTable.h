// TVirtualTable: an in-memory data set. The caller defines the fields, then appends, edits and
// deletes rows; sort, the client filter, locate and navigation come from the data-set base.
// Dialogs use it as a grid's source for lists that come from no query.
#pragma once
#include "platform/oda/OraDataSet.h"

#include <QVariantList>

namespace oda {

class TVirtualTable : public TOraDataSet
{
    Q_OBJECT
public:
    explicit TVirtualTable(QObject *parent = nullptr);
    ~TVirtualTable() override;

    // --- field definitions (only while closed). size: characters for strings, bytes for RAW,
    // the scale for Number. Throws EOraError for a duplicate or empty name or a kind that an
    // in-memory table cannot hold ("Data type is not supported").
    TOraField *AddField(const QString &name, TFieldType type, int size = 0, bool required = false);
    // Removes every field definition and every row (only while closed).
    void DeleteFields();
    int FieldDefCount() const { return int(m_defs.size()); }

    // --- rows
    // Appends a record with values in field-definition order (missing values are NULL); the
    // values are converted to the fields' kinds, and a bad value appends nothing.
    void AppendRecord(const QVariantList &values);
    // Removes every row; the fields stay.
    void Clear();
    // Rows held, whether open or not, filter ignored.
    int RowCount() const;

    // --- sort: "NAME; SAL DESC" (ASC by default). Empty: the order rows were added in stays.
    void SortByFields(const QString &fields, bool caseInsensitive = false);

protected:
    void InternalOpen() override;
    void InternalClose() override;
    bool InternalFetch(int maxRows) override;
    void InternalPost(bool inserting) override;
    void InternalDelete() override;

private:
    QVariant Convert(int column, const QVariant &v) const;

    std::vector<ColumnDesc> m_defs;
    std::vector<char> m_required;
    std::vector<std::vector<QVariant>> m_data; // the rows while closed
    bool m_loaded = false;
};

} // namespace oda
