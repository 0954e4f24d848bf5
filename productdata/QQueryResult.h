#pragma once
// The result of a data set's filter text over a data source's in-memory
// product table: the expression, and the selected record numbers in the
// order of its sort keys. The fields of a selected row are read through the
// product record set of the last evaluation, whose record numbers are the
// table's rows.
//
// A result remembers the generation of the table it was built for: once the
// table is cleared or loaded again, its rows are not read any more, and the
// next evaluation builds the result afresh for the new contents.

#include "model/QProductData.h"
#include "productdata/QFilterExpression.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace zelk {

class QDaoRecordset;
class QMemoryTable;

class QQueryResult : public QQueryResultData {
public:
    QQueryResult() = default;
    // A copy is made as Assign makes it.
    QQueryResult(const QQueryResult& other);
    QQueryResult& operator=(const QQueryResult&) = delete;

    // Binds the result to the table: a fresh expression for its row count
    // and columns, an empty row list. The table's row count.
    int Build(QMemoryTable& table);
    // Parses and evaluates the filter text (within the base result's
    // selection when one is given), then applies its sort keys in text
    // order. The match count; 0 when the result was never built, its table
    // is no longer loaded or the base is the result itself.
    int Evaluate(const QQueryResult* pBase, std::u16string_view filter, QDaoRecordset* pRecordset);
    // Orders the rows by a key (high 16 bits the arrow, low 16 bits the
    // column). The order of earlier keys decides among rows of equal value,
    // so the last key is the main one.
    void Sort(std::uint32_t nKey);

    // The row at a position, -1 when there is none (no record set, a
    // position outside the matches, a table changed since the evaluation).
    int GetRow(int nPosition) const;
    // The first table column of exactly that name, -1 when none.
    int GetColumnIndex(std::u16string_view name) const;
    // The first position whose row holds the value in the integer column,
    // -1 when none (or the column holds no integers).
    int FindRowPosition(int nColumn, std::uint32_t value);

    // The fields of the product record set of the last evaluation.
    // The index of the field of exactly that name, -1 when none (or no
    // record set).
    int GetFieldIndex(std::u16string_view name) const;
    // The record set's field count, -1 without an open record set.
    int GetFieldCount() const;
    // False (out untouched) for an index outside the fields.
    bool GetFieldName(int nField, std::u16string& out) const;
    // Field nField of the record at a result position, read as text (as
    // GetRecordFieldTextAt reads it); false (out untouched) for a position
    // outside the matches.
    bool GetFieldText(int nPosition, int nField, std::u16string& out) const;

    // Takes the other's table, record set and a deep copy of its expression;
    // the rows come back with the next evaluation.
    void Assign(const QQueryResult& other);
    // Forgets the table, the expression and the rows.
    void Reset();

    int GetMatchCount() const override { return m_nMatchCount; }
    std::unique_ptr<QQueryResultData> Clone() const override;

    QMemoryTable* GetTable() const { return m_pTable; }
    QDaoRecordset* GetRecordset() const { return m_pRecordset; }
    const QFilterExpression* GetExpression() const { return m_pExpression.get(); }
    // True while the table holds the contents the result was built for.
    bool IsCurrent() const;

private:
    void ForgetPositionIndex() { m_nIndexedColumn = -1; }

    QMemoryTable* m_pTable = nullptr;          // not owned
    std::uint64_t m_nTableGeneration = 0;
    QDaoRecordset* m_pRecordset = nullptr;     // not owned
    std::unique_ptr<QFilterExpression> m_pExpression;
    std::vector<int> m_rows;                   // room for every row of the table
    std::vector<int> m_sortedRows;             // the sorts' second buffer
    int m_nMatchCount = 0;
    // (value, position) of the matches, sorted, for FindRowPosition.
    std::vector<std::pair<std::uint32_t, int>> m_positionIndex;
    int m_nIndexedColumn = -1;
};

}  // namespace zelk
