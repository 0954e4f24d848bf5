#include "productdata/QFilterTerm.h"

#include "productdata/QMemoryTable.h"
#include "productdata/QSearchText.h"

#include <string_view>

namespace zelk {

namespace {

// Sets the bit of every row below nRows for which selects(row) holds,
// building each 32-row word at once.
template <typename Predicate>
void SelectRows(QRowBitmap& bitmap, int nRows, Predicate selects) {
    std::uint32_t* pWords = bitmap.Words();
    if (!pWords) return;
    for (int base = 0; base < nRows; base += 32) {
        const int nEnd = base + 32 < nRows ? base + 32 : nRows;
        std::uint32_t word = 0;
        for (int r = base; r < nEnd; ++r)
            if (selects(r)) word |= 0x80000000u >> (r - base);
        pWords[base / 32] = word;
    }
}

// The same, visiting only the rows set in pCare (all when null); the other
// bits come out 0.
template <typename Predicate>
void SelectCaredRows(QRowBitmap& bitmap, int nRows, const QRowBitmap* pCare, Predicate selects) {
    if (!pCare) return SelectRows(bitmap, nRows, selects);
    std::uint32_t* pWords = bitmap.Words();
    const std::uint32_t* pCareWords = pCare->Words();
    if (!pWords) return;
    for (int base = 0; base < nRows; base += 32) {
        std::uint32_t care = pCareWords[base / 32];
        if (nRows - base < 32) care &= ~(0xFFFFFFFFu >> (nRows - base));
        std::uint32_t word = 0;
        while (care) {
            const int bit = __builtin_clz(care);
            care &= ~(0x80000000u >> bit);
            if (selects(base + bit)) word |= 0x80000000u >> bit;
        }
        pWords[base / 32] = word;
    }
}

constexpr std::size_t kPrefetchRows = 8;

// Whether the text, folded unit by unit as it is read, holds the (folded)
// pattern.
bool ContainsFolded(const char16_t* pText, int nLength, std::u16string_view pattern) {
    const int nPattern = static_cast<int>(pattern.size());
    const char16_t first = pattern[0];
    // Above U+0105 (and outside the full-width forms, which no folded
    // pattern holds) a unit folds only to itself: look for it as it is.
    const bool bOnlyItself = first > 0x105 && (first < 0xFF01 || first > 0xFFE5);
    for (int i = 0; i + nPattern <= nLength; ++i) {
        if (bOnlyItself ? pText[i] != first : NormalizeSearchUnit(pText[i]) != first) continue;
        int k = 1;
        while (k < nPattern && NormalizeSearchUnit(pText[i + k]) == pattern[static_cast<std::size_t>(k)]) ++k;
        if (k == nPattern) return true;
    }
    return false;
}

bool EqualsFolded(const char16_t* pText, int nLength, std::u16string_view pattern) {
    if (nLength != static_cast<int>(pattern.size())) return false;
    for (int i = 0; i < nLength; ++i)
        if (NormalizeSearchUnit(pText[i]) != pattern[static_cast<std::size_t>(i)]) return false;
    return true;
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
    if (m_nOperator & QFO_STRING)
        SelectTexts(table, pCare);
    else
        SelectIntegers(table);
    m_nMatchCount = m_bitmap.Count(m_nRowCount);
    return m_nMatchCount;
}

void QFilterTerm::SelectIntegers(const QMemoryTable& table) {
    const QIntColumnData* pData = table.GetColumn(m_nColumn)->GetInts();
    if (!pData || !pData->Values()) return;
    const std::uint32_t* pValues = pData->Values();
    const int nRows = pData->GetCount() < m_nRowCount ? pData->GetCount() : m_nRowCount;
    const std::uint32_t operand = static_cast<std::uint32_t>(m_nIntOperand);
    switch (m_nOperator) {
        case QFO_EQUAL: SelectRows(m_bitmap, nRows, [&](int r) { return pValues[r] == operand; }); break;
        case QFO_EQUAL | QFO_NOT: SelectRows(m_bitmap, nRows, [&](int r) { return pValues[r] != operand; }); break;
        case QFO_GREATER: SelectRows(m_bitmap, nRows, [&](int r) { return pValues[r] > operand; }); break;
        case QFO_GREATER_EQUAL: SelectRows(m_bitmap, nRows, [&](int r) { return pValues[r] >= operand; }); break;
        case QFO_LESS: SelectRows(m_bitmap, nRows, [&](int r) { return pValues[r] < operand; }); break;
        case QFO_LESS_EQUAL: SelectRows(m_bitmap, nRows, [&](int r) { return pValues[r] <= operand; }); break;
        default: break;  // contains, or no operator: no meaning for a number
    }
}

void QFilterTerm::SelectTexts(const QMemoryTable& table, const QRowBitmap* pCare) {
    if (pCare && !pCare->IsAllocated()) pCare = nullptr;
    const std::int32_t nTest = m_nOperator & ~QFO_NOT;
    if (nTest != (QFO_STRING | QFO_EQUAL) && nTest != (QFO_STRING | QFO_CONTAINS)) return;
    const bool bContains = nTest == (QFO_STRING | QFO_CONTAINS);
    const std::u16string_view operand = m_strOperand;
    const QMemoryColumn* pColumn = table.GetColumn(m_nColumn);
    if (!operand.empty()) {
        if (QStringColumnData* pData = pColumn->GetStrings(); pData && pData->HasTexts()) {
            // Only rows holding every unit of the operand can match.
            std::vector<int> candidates;
            pData->CharIndex().FindCandidates(operand, candidates);
            const auto& strings = pData->Strings();
            const auto& lengths = pData->Lengths();
            for (int r : candidates) {
                if (r >= m_nRowCount || !strings[static_cast<std::size_t>(r)] || (pCare && !pCare->Test(r))) continue;
                std::u16string_view text(strings[static_cast<std::size_t>(r)],
                                         static_cast<std::size_t>(lengths[static_cast<std::size_t>(r)]));
                if (bContains ? text.find(operand) != std::u16string_view::npos : text == operand) m_bitmap.Set(r);
            }
        } else if (QStringRowsData* pRows = pColumn->GetRows(); pRows && !pRows->Strings().empty()) {
            // Plain texts are kept as read; they are folded as they are
            // compared, so that the operand's folding finds them too.
            const auto& strings = pRows->Strings();
            const auto& lengths = pRows->Lengths();
            const int nRows = pRows->GetCount() < m_nRowCount ? pRows->GetCount() : m_nRowCount;
            SelectCaredRows(m_bitmap, nRows, pCare, [&](int r) {
                // Each text lies in its own allocation: fetch ahead of the scan.
                if (static_cast<std::size_t>(r) + kPrefetchRows < strings.size())
                    __builtin_prefetch(strings[static_cast<std::size_t>(r) + kPrefetchRows]);
                const char16_t* pText = strings[static_cast<std::size_t>(r)];
                if (!pText) return false;
                const int nLength = lengths[static_cast<std::size_t>(r)];
                return bContains ? ContainsFolded(pText, nLength, operand) : EqualsFolded(pText, nLength, operand);
            });
        }
    }
    if (m_nOperator & QFO_NOT) m_bitmap.Invert(m_nRowCount);
}

}  // namespace zelk
