/*
 * Turns a filter text into an ordered list of table rows and answers lookups by position in that
 * list. Build binds the object to one table and its generation, Evaluate parses the text, fills
 * the rows and sorts them, and the getters then read them. IsCurrent guards those reads: once the
 * table's generation moves on, they report nothing until the next Evaluate. The table and the
 * record set are borrowed and must outlive their use here. Evaluate and Sort also drop the index
 * that FindRowPosition builds on demand, because both change which row stands at which position.
 */
#include "productdata/QQueryResult.h"

#include "productdata/QDaoRecordset.h"
#include "productdata/QMemoryTable.h"

#include <algorithm>

namespace zelk {

namespace {

// Only the first columns of a table can order its rows.
constexpr int kMaxSortColumn = 127;

}  // namespace

// The base is default-constructed, not copied, so the copy starts with no matches whatever the
// source holds.
QQueryResult::QQueryResult(const QQueryResult& other) : QQueryResultData() { Assign(other); }

std::unique_ptr<QQueryResultData> QQueryResult::Clone() const { return std::make_unique<QQueryResult>(*this); }

bool QQueryResult::IsCurrent() const {
    return m_pTable && m_pTable->IsLoaded() && m_pTable->GetGeneration() == m_nTableGeneration;
}

int QQueryResult::Build(QMemoryTable& table) {
    // Also drops the record set, so GetRow gives -1 after a bare Build until Evaluate sets one.
    Reset();
    m_pTable = &table;
    m_nTableGeneration = table.GetGeneration();
    const int nRows = table.GetRowCount();
    m_pExpression = std::make_unique<QFilterExpression>(nRows);
    std::vector<int> numbers(table.GetColumnNames().size());
    // Each column's number is its index in the table, so the column in a sort key can go straight
    // to GetColumn.
    for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<int>(i);
    m_pExpression->SetColumns(table.GetColumnNames(), std::move(numbers));
    m_rows.assign(static_cast<std::size_t>(nRows), 0);
    m_rows.clear();  // keeps the room, so that evaluations allocate nothing
    // Sort swaps the two buffers, so both need room for the whole table.
    m_sortedRows.reserve(static_cast<std::size_t>(nRows));
    return nRows;
}

int QQueryResult::Evaluate(const QQueryResult* pBase, std::u16string_view filter, QDaoRecordset* pRecordset) {
    // Old matches go before the checks, so each early return below leaves an empty result, not a
    // stale one.
    ForgetPositionIndex();
    m_nMatchCount = 0;
    m_rows.clear();
    if (!m_pExpression || !m_pTable || pBase == this) return 0;  // a query is never nested in itself
    if (!IsCurrent()) {
        // Build takes the table by reference, which stays good although Reset clears the pointer
        // it came from.
        if (!m_pTable->IsLoaded()) return 0;
        // The table was loaded again: build for its new contents, keeping
        // the copied expression's text only as what is parsed below.
        Build(*m_pTable);
    }
    m_pExpression->Parse(filter);
    if (pBase) {
        // A base bound to another table or generation numbers different rows, so its expression is
        // not passed on.
        const bool bBaseCurrent = pBase->IsCurrent() && pBase->m_pTable == m_pTable;
        m_nMatchCount = m_pExpression->EvaluateWithin(*m_pTable, bBaseCurrent ? pBase->m_pExpression.get() : nullptr,
                                                      m_rows);
    } else {
        m_nMatchCount = m_pExpression->EvaluateAll(*m_pTable, m_rows);
    }
    // One full sort for each key: with keys A then B the rows end up ordered by B, and by A where
    // B is equal.
    for (std::uint32_t nKey : m_pExpression->GetSortKeys()) Sort(nKey);
    m_pRecordset = pRecordset;
    return m_nMatchCount;
}

// Works on the current match list and leaves the order as it is when the column is missing, is
// above the limit or has no sort values. Integer columns sort by their values, string columns by
// ranks worked out beforehand, so no texts are compared here.
void QQueryResult::Sort(std::uint32_t nKey) {
    if (!m_pExpression || !IsCurrent()) return;
    ForgetPositionIndex();
    // A key whose low half is 0x0003 sorts by column 3; a high half other than QFS_DESCENDING
    // means ascending.
    const bool bDescending = (nKey >> 16) == QFS_DESCENDING;
    const int nColumn = static_cast<int>(nKey & 0xFFFF);
    if (nColumn > kMaxSortColumn) return;
    const QMemoryColumn* pColumn = m_pTable->GetColumn(nColumn);
    if (!pColumn) return;
    const std::uint32_t* pValues = nullptr;
    const int* pRanks = nullptr;
    std::size_t nValues = 0;
    if (const QIntColumnData* pInts = pColumn->GetInts(); pInts && pInts->Values()) {
        pValues = pInts->Values();
        nValues = static_cast<std::size_t>(pInts->GetCount());
    } else if (const QStringColumnData* pStrings = pColumn->GetStrings(); pStrings && !pStrings->SortRanks().empty()) {
        pRanks = pStrings->SortRanks().data();
        nValues = pStrings->SortRanks().size();
    } else {
        return;  // no sort values
    }
    // The pairs belong to the table and are shared by the results over it, so two of them must not
    // sort at the same time.
    std::vector<QSortPair>& pairs = m_pTable->GetSortScratch();
    const std::size_t nMatches = static_cast<std::size_t>(m_nMatchCount);
    if (pairs.size() < nMatches) return;
    for (std::size_t p = 0; p < nMatches; ++p) {
        const std::size_t row = static_cast<std::size_t>(m_rows[p]);
        std::uint32_t value = 0;
        // A row past the end of the values counts as 0 and so comes first in ascending order.
        if (row < nValues) value = pValues ? pValues[row] : static_cast<std::uint32_t>(pRanks[row]);
        // m_nRow carries the position in the present list, not the table row; it breaks ties and
        // finds the row again afterwards.
        pairs[p] = {static_cast<std::int32_t>(value), static_cast<std::int32_t>(p)};
    }
    // Values compare unsigned; rows of equal value keep their order.
    auto less = [bDescending](const QSortPair& a, const QSortPair& b) {
        // The keys are stored signed, so 0xFFFFFFFF is held as -1; the cast back puts it after 0,
        // not before.
        const auto x = static_cast<std::uint32_t>(a.m_nKey), y = static_cast<std::uint32_t>(b.m_nKey);
        if (x != y) return bDescending ? x > y : x < y;
        return a.m_nRow < b.m_nRow;
    };
    std::sort(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(nMatches), less);
    m_sortedRows.resize(nMatches);
    for (std::size_t p = 0; p < nMatches; ++p) m_sortedRows[p] = m_rows[static_cast<std::size_t>(pairs[p].m_nRow)];
    m_rows.swap(m_sortedRows);
}

int QQueryResult::GetRow(int nPosition) const {
    if (!m_pRecordset || !IsCurrent() || nPosition < 0 || nPosition >= m_nMatchCount) return -1;
    return m_rows[static_cast<std::size_t>(nPosition)];
}

int QQueryResult::GetColumnIndex(std::u16string_view name) const {
    if (!m_pTable || !IsCurrent()) return -1;
    return m_pTable->IndexOfColumn(name);
}

// The index stays in use for calls with the same column until the rows change or another column is
// asked for. Matches with values 7, 5, 7 give the pairs (5,1), (7,0), (7,2), and a search for 7
// returns position 0.
int QQueryResult::FindRowPosition(int nColumn, std::uint32_t value) {
    if (!m_pRecordset || !IsCurrent()) return -1;
    const QMemoryColumn* pColumn = m_pTable->GetColumn(nColumn);
    const QIntColumnData* pInts = pColumn ? pColumn->GetInts() : nullptr;
    if (!pInts || !pInts->Values()) return -1;
    if (m_nIndexedColumn != nColumn) {
        // Marked products are looked up one after another: one sorted index
        // of the matches answers each by a binary search.
        m_positionIndex.clear();
        m_positionIndex.reserve(static_cast<std::size_t>(m_nMatchCount));
        for (int p = 0; p < m_nMatchCount; ++p) {
            const int row = m_rows[static_cast<std::size_t>(p)];
            if (row < pInts->GetCount()) m_positionIndex.emplace_back(pInts->Values()[row], p);
        }
        std::sort(m_positionIndex.begin(), m_positionIndex.end());
        m_nIndexedColumn = nColumn;
    }
    // Positions start at 0, so -1 sorts before every pair of this value and the search lands on
    // its first position.
    auto it = std::lower_bound(m_positionIndex.begin(), m_positionIndex.end(), std::make_pair(value, -1));
    return it != m_positionIndex.end() && it->first == value ? it->second : -1;
}

int QQueryResult::GetFieldIndex(std::u16string_view name) const {
    return m_pRecordset ? m_pRecordset->GetFieldIndex(name) : -1;
}

int QQueryResult::GetFieldCount() const {
    if (!m_pRecordset || !m_pRecordset->IsOpen()) return -1;
    return m_pRecordset->GetFieldCount();
}

bool QQueryResult::GetFieldName(int nField, std::u16string& out) const {
    // Without an open record set the count is -1 and this test fails for every index, so the
    // pointer below is not null.
    if (nField < 0 || nField >= GetFieldCount()) return false;
    return m_pRecordset->GetFieldName(nField, out);
}

bool QQueryResult::GetFieldText(int nPosition, int nField, std::u16string& out) const {
    const int nRow = GetRow(nPosition);
    if (nRow < 0) return false;
    return GetRecordFieldTextAt(*m_pRecordset, nRow, nField, out);
}

void QQueryResult::Assign(const QQueryResult& other) {
    // Without this test, Reset would wipe the source before it is copied.
    if (this == &other) return;
    Reset();
    if (!other.m_pTable || !other.m_pExpression) return;
    m_pTable = other.m_pTable;
    m_nTableGeneration = other.m_nTableGeneration;
    m_pRecordset = other.m_pRecordset;
    m_pExpression = std::make_unique<QFilterExpression>();
    m_pExpression->CopyFrom(*other.m_pExpression);
    // Just room is made: the match count stays 0 until Evaluate runs on the copy.
    m_rows.reserve(static_cast<std::size_t>(m_pExpression->GetRowCount()));
    m_sortedRows.reserve(static_cast<std::size_t>(m_pExpression->GetRowCount()));
}

void QQueryResult::Reset() {
    m_pTable = nullptr;
    m_nTableGeneration = 0;
    m_pRecordset = nullptr;
    m_pExpression.reset();
    m_rows = {};
    m_sortedRows = {};
    m_nMatchCount = 0;
    m_positionIndex = {};
    m_nIndexedColumn = -1;
}

}  // namespace zelk
