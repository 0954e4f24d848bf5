#include "productdata/QFilterTerm.h"

#include "productdata/QMemoryTable.h"
#include "productdata/QFoldedSearch.h"

#include <string_view>
#include <vector>

namespace zelk {

namespace {

// Sets the bit of every row below nRows for which selects(row) holds,
// building each 32-row word at once. With pCare, words without a row to care
// about are passed over (they come out 0).
template <typename Predicate>
void SelectRows(QRowBitmap& bitmap, int nRows, const QRowBitmap* pCare, Predicate selects) {
    std::uint32_t* pWords = bitmap.Words();
    const std::uint32_t* pCareWords = pCare ? pCare->Words() : nullptr;
    if (!pWords) return;
    for (int base = 0; base < nRows; base += 32) {
        std::uint32_t word = 0;
        if (!pCareWords || pCareWords[base / 32]) {
            const int nEnd = base + 32 < nRows ? base + 32 : nRows;
            for (int r = base; r < nEnd; ++r)
                if (selects(r)) word |= 0x80000000u >> (r - base);
        }
        pWords[base / 32] = word;
    }
}

// The rows below nRows (of those set in pCare, all when null) whose unit
// summary has every bit of the pattern's, ascending.
void ListSummaryCandidates(const std::uint64_t* pSummaries, std::uint64_t pattern, int nRows, const QRowBitmap* pCare,
                           std::vector<int>& out) {
    out.clear();
    const std::uint32_t* pCareWords = pCare ? pCare->Words() : nullptr;
    for (int base = 0; base < nRows; base += 32) {
        std::uint32_t word = pCareWords ? pCareWords[base / 32] : 0xFFFFFFFFu;
        if (nRows - base < 32) word &= ~(0xFFFFFFFFu >> (nRows - base));
        while (word) {
            const int bit = __builtin_clz(word);
            word &= ~(0x80000000u >> bit);
            if ((pSummaries[base + bit] & pattern) == pattern) out.push_back(base + bit);
        }
    }
}

// Sets the bits of the listed rows (ascending) for which selects(row) holds.
// The texts of listed rows lie scattered over the column, and waiting for
// each in turn costs more than testing it, so each row's text is fetched
// some rows ahead.
template <typename Predicate>
void SelectListedRows(QRowBitmap& bitmap, const std::vector<int>& rows, const char16_t* const* pStrings,
                      Predicate selects) {
    constexpr std::size_t kAhead = 16;
    const std::size_t nListed = rows.size();
    for (std::size_t i = 0; i < nListed; ++i) {
        if (i + kAhead < nListed) __builtin_prefetch(pStrings[rows[i + kAhead]]);
        if (selects(rows[i])) bitmap.Set(rows[i]);
    }
}

}  // namespace

std::unique_ptr<QFilterTerm> QFilterTerm::Clone() const {
    auto pCopy = std::make_unique<QFilterTerm>();
    pCopy->m_nOperator = m_nOperator;
    pCopy->m_nConnective = m_nConnective;
    pCopy->m_nColumn = m_nColumn;
    pCopy->m_nIntOperand = m_nIntOperand;
    pCopy->m_strOperand = m_strOperand;
    pCopy->m_nRowCount = m_nRowCount;
    if (m_bitmap.IsAllocated()) pCopy->m_bitmap.CopyFrom(m_bitmap, m_nRowCount);
    pCopy->m_nMatchCount = m_nMatchCount;
    return pCopy;
}

int QFilterTerm::Evaluate(const QMemoryTable& table, const QRowBitmap* pCare) {
    m_nRowCount = table.GetRowCount();
    m_bitmap.Clear(m_nRowCount);
    m_nMatchCount = 0;
    if (!table.GetColumn(m_nColumn)) return 0;
    if (pCare && !pCare->IsAllocated()) pCare = nullptr;
    if (m_nOperator & QFO_STRING)
        SelectTexts(table, pCare);
    else
        SelectIntegers(table, pCare);
    m_nMatchCount = m_bitmap.Count(m_nRowCount);
    return m_nMatchCount;
}

void QFilterTerm::SelectIntegers(const QMemoryTable& table, const QRowBitmap* pCare) {
    const QIntColumnData* pData = table.GetColumn(m_nColumn)->GetInts();
    if (!pData || !pData->Values()) return;
    const std::uint32_t* pValues = pData->Values();
    const int nRows = pData->GetCount() < m_nRowCount ? pData->GetCount() : m_nRowCount;
    const std::uint32_t operand = static_cast<std::uint32_t>(m_nIntOperand);
    switch (m_nOperator) {
        case QFO_EQUAL: SelectRows(m_bitmap, nRows, pCare, [&](int r) { return pValues[r] == operand; }); break;
        case QFO_EQUAL | QFO_NOT: SelectRows(m_bitmap, nRows, pCare, [&](int r) { return pValues[r] != operand; }); break;
        case QFO_GREATER: SelectRows(m_bitmap, nRows, pCare, [&](int r) { return pValues[r] > operand; }); break;
        case QFO_GREATER_EQUAL: SelectRows(m_bitmap, nRows, pCare, [&](int r) { return pValues[r] >= operand; }); break;
        case QFO_LESS: SelectRows(m_bitmap, nRows, pCare, [&](int r) { return pValues[r] < operand; }); break;
        case QFO_LESS_EQUAL: SelectRows(m_bitmap, nRows, pCare, [&](int r) { return pValues[r] <= operand; }); break;
        default: break;  // contains, or no operator: no meaning for a number
    }
}

void QFilterTerm::SelectTexts(const QMemoryTable& table, const QRowBitmap* pCare) {
    const std::int32_t nTest = m_nOperator & ~QFO_NOT;
    if (nTest != (QFO_STRING | QFO_EQUAL) && nTest != (QFO_STRING | QFO_CONTAINS)) return;
    const bool bContains = nTest == (QFO_STRING | QFO_CONTAINS);
    const std::u16string_view operand = m_strOperand;
    const QMemoryColumn* pColumn = table.GetColumn(m_nColumn);
    if (!operand.empty()) {
        const QFoldedSearch search(operand);
        const char16_t* const* pStrings = nullptr;
        const int* pLengths = nullptr;
        std::vector<int> rows;  // the rows whose text is compared
        if (QStringColumnData* pData = pColumn->GetStrings(); pData && pData->HasTexts()) {
            // Only rows holding every unit of the operand can match.
            pData->CharIndex().FindCandidates(operand, rows);
            std::erase_if(rows, [&](int r) { return r >= m_nRowCount || (pCare && !pCare->Test(r)); });
            pStrings = pData->Strings().data();
            pLengths = pData->Lengths().data();
        } else if (QStringRowsData* pRows = pColumn->GetRows(); pRows && pRows->HasTexts()) {
            // Plain texts are kept as read; they are folded as they are
            // compared, so that the operand's folding finds them too. Their
            // unit summaries pass over most rows unread.
            pStrings = pRows->Strings().data();
            pLengths = pRows->Lengths().data();
            const int nRows = pRows->GetCount() < m_nRowCount ? pRows->GetCount() : m_nRowCount;
            ListSummaryCandidates(pRows->Summaries().data(), search.GetSummary(), nRows, pCare, rows);
        }
        SelectListedRows(m_bitmap, rows, pStrings, [&](int r) {
            const char16_t* pText = pStrings[r];
            if (!pText) return false;
            const std::u16string_view text(pText, static_cast<std::size_t>(pLengths[r]));
            return bContains ? search.FoundIn(text) : search.Equals(text);
        });
    }
    if (m_nOperator & QFO_NOT) m_bitmap.Invert(m_nRowCount);
}

}  // namespace zelk
