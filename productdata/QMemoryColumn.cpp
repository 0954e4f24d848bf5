/*
 * Stores one table column in the form its tag asks for and trims it once loading is over. Create
 * makes one of three stores, rows are then appended in order up to a fixed capacity, and Finish
 * derives the search and sort data before dropping what the tag does not keep. A row number is the
 * position in the store's arrays, so text rows that are empty or could not be stored still take a
 * place.
 */
#include "productdata/QMemoryColumn.h"

#include "model/QDataSource.h"
#include "productdata/QFoldedSearch.h"
#include "productdata/QSearchText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace zelk {

namespace {

constexpr std::uint32_t kTagFunctionBits = 0x0F000000u;

void* AlignedZeroed(std::size_t nBytes) {
    // aligned_alloc wants a size that is a multiple of the alignment, so 20 bytes become 32. A
    // size of zero becomes 16, which lets a null result mean only that memory ran out.
    nBytes = (nBytes + 15) / 16 * 16;
    if (nBytes == 0) nBytes = 16;
    void* p = std::aligned_alloc(16, nBytes);
    if (p) std::memset(p, 0, nBytes);
    return p;
}

// Every pair of blanks becomes one blank.
void CollapseBlankPairs(std::u16string& text) {
    // A run of blanks is halved, rounding up: four become two, three become two, and a single
    // blank stays.
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == u' ' && i + 1 < text.size() && text[i + 1] == u' ') ++i;
    }
    text = std::move(out);
}

}  // namespace

std::uint32_t MemoryTagType(std::uint32_t nTag) { return nTag & ~kTagFunctionBits; }

// ---- QIntColumnData -------------------------------------------------------

QIntColumnData::QIntColumnData(int nCapacity) : m_nCapacity(std::max(nCapacity, 0)) {
    m_pValues = static_cast<std::uint32_t*>(AlignedZeroed(static_cast<std::size_t>(m_nCapacity) * 4));
    // With no array the capacity drops to 0, so Add refuses every value instead of writing through
    // a null pointer.
    if (!m_pValues) m_nCapacity = 0;
}

QIntColumnData::~QIntColumnData() { std::free(m_pValues); }

bool QIntColumnData::Add(std::uint32_t nValue) {
    if (m_nCount >= m_nCapacity) return false;
    m_pValues[m_nCount++] = nValue;
    return true;
}

// ---- QStringColumnData ----------------------------------------------------

QStringColumnData::QStringColumnData(int nCapacity, int nBlockBytes)
    : m_pPool(std::make_unique<QStringPool>(nBlockBytes)), m_nCapacity(std::max(nCapacity, 0)),
      m_nBlockBytes(nBlockBytes) {
    m_strings.reserve(static_cast<std::size_t>(m_nCapacity));
    m_lengths.reserve(static_cast<std::size_t>(m_nCapacity));
}

bool QStringColumnData::AddValue(std::u16string text) {
    if (GetCount() >= m_nCapacity || !m_pPool) return false;
    NormalizeSearchText(text);
    // The longest text that fits one block together with its terminator: a block of 64 bytes holds
    // 31 units and the closing zero.
    const std::size_t nMaxUnits = static_cast<std::size_t>(m_nBlockBytes / 2 - 1);
    // Only an over-long text loses blanks, in the hope of avoiding the cut below. Two passes bring
    // a run of up to four blanks down to one; five blanks become three, then two.
    if (text.size() > nMaxUnits) {
        CollapseBlankPairs(text);
        CollapseBlankPairs(text);
    }
    if (text.empty()) {
        m_strings.push_back(nullptr);
        m_lengths.push_back(0);
        return true;
    }
    if (text.size() * 2 >= static_cast<std::size_t>(m_nBlockBytes)) text.resize(nMaxUnits);
    auto* p = static_cast<char16_t*>(m_pPool->Alloc((text.size() + 1) * 2));
    // The row is added even though its text is lost, so that later rows keep the same numbers as
    // in the other columns.
    if (!p) {
        m_strings.push_back(nullptr);
        m_lengths.push_back(0);
        return false;
    }
    std::memcpy(p, text.data(), text.size() * 2);  // the zero-filled block gives the terminator
    m_strings.push_back(p);
    m_lengths.push_back(static_cast<int>(text.size()));
    return true;
}

// Reads the stored texts, so it has to run before DropTexts.
void QStringColumnData::BuildCharIndex() { m_charIndex.Build(m_strings, m_lengths, GetCount()); }

void QStringColumnData::BuildSortRanks() {
    // The views point into the pool, so sorting moves no text, but the texts must still be there
    // while the ranks are built.
    struct Entry {
        std::u16string_view m_text;
        bool m_bNull;
        int m_nRow;
    };
    const int nRows = GetCount();
    std::vector<Entry> order;
    order.reserve(static_cast<std::size_t>(nRows));
    for (int r = 0; r < nRows; ++r) {
        const char16_t* p = m_strings[static_cast<std::size_t>(r)];
        order.push_back({std::u16string_view(p ? p : u"", static_cast<std::size_t>(m_lengths[static_cast<std::size_t>(r)])),
                         p == nullptr, r});
    }
    // Texts in code-unit order, empty ones after all of them; equal texts
    // share the rank of the first of them, so their order does not matter.
    std::sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
        // Two empty rows compare as equal, which std::sort needs for a consistent order; a text
        // comes before an empty row.
        if (a.m_bNull || b.m_bNull) return !a.m_bNull && b.m_bNull;
        return a.m_text < b.m_text;
    });
    m_sortRanks.assign(static_cast<std::size_t>(nRows), 0);
    // A rank is the sorted position of the first equal text. Rows "b", "a", "b" and an empty one
    // sort to a, b, b, empty and get the ranks 1, 0, 1 and 3, so a tie leaves a gap after it.
    for (std::size_t i = 0; i < order.size(); ++i) {
        int rank = static_cast<int>(i);
        if (i > 0 && order[i].m_bNull == order[i - 1].m_bNull && order[i].m_text == order[i - 1].m_text)
            rank = m_sortRanks[static_cast<std::size_t>(order[i - 1].m_nRow)];
        m_sortRanks[static_cast<std::size_t>(order[i].m_nRow)] = rank;
    }
}

// The row count comes from m_strings, so GetCount returns 0 from here on, and without a pool
// AddValue refuses new texts. The sort ranks are untouched.
void QStringColumnData::DropTexts() {
    m_pPool.reset();
    m_strings = {};
    m_lengths = {};
    m_charIndex.Clear();
}

void QStringColumnData::DropSortRanks() { m_sortRanks = {}; }

// ---- QStringRowsData ------------------------------------------------------

QStringRowsData::QStringRowsData(int nCapacity) : m_nCapacity(std::max(nCapacity, 0)) {
    m_strings.reserve(static_cast<std::size_t>(m_nCapacity));
    m_lengths.reserve(static_cast<std::size_t>(m_nCapacity));
    m_summaries.reserve(static_cast<std::size_t>(m_nCapacity));
}

bool QStringRowsData::Add(std::u16string_view text) {
    if (GetCount() >= m_nCapacity) return false;
    // A null pointer stands both for an empty text and for one the arena could not store. Either
    // way the row is added; the return value tells the two apart.
    const char16_t* p = text.empty() ? nullptr : m_arena.Store(text);
    m_strings.push_back(p);
    m_lengths.push_back(p ? static_cast<int>(text.size()) : 0);
    m_summaries.push_back(p ? FoldedUnitSummary(text) : 0);
    return p || text.empty();
}

bool QStringRowsData::Replace(int nRow, std::u16string_view text) {
    if (nRow < 0 || nRow >= GetCount()) return false;
    std::unique_ptr<char16_t[]> pText;
    if (!text.empty()) {
        // The new copy is made complete before the row is touched, so running out of memory here
        // leaves the old text in place.
        pText.reset(new (std::nothrow) char16_t[text.size() + 1]);
        if (!pText) return false;
        std::memcpy(pText.get(), text.data(), text.size() * sizeof(char16_t));
        pText[text.size()] = u'\0';
    }
    // The row's earlier text goes: its own allocation now, its room in the
    // arena with the arena.
    if (pText) {
        // The slot is looked up first, since inserting into the map can throw and the row must not
        // yet have changed. Moving the copy into the slot frees the row's earlier replacement,
        // while the address stored in m_strings stays valid.
        std::unique_ptr<char16_t[]>& slot = m_replaced[nRow];
        m_strings[static_cast<std::size_t>(nRow)] = pText.get();
        slot = std::move(pText);
    } else {
        m_strings[static_cast<std::size_t>(nRow)] = nullptr;
        m_replaced.erase(nRow);
    }
    m_lengths[static_cast<std::size_t>(nRow)] = static_cast<int>(text.size());
    m_summaries[static_cast<std::size_t>(nRow)] = FoldedUnitSummary(text);
    return true;
}

// Afterwards the row count is 0, so Replace refuses every row number.
void QStringRowsData::Drop() {
    m_strings = {};
    m_lengths = {};
    m_summaries = {};
    m_replaced.clear();
    m_arena.Clear();
}

// ---- QMemoryColumn --------------------------------------------------------

bool QMemoryColumn::Create(std::uint32_t nTag, std::u16string_view name, int nCapacity, int nBlockBytes) {
    // The type is checked before the old stores are reset, which is why a refused tag leaves the
    // column as it was. The whole tag is kept, function bits included, because Finish decides by
    // them.
    std::uint32_t nType = MemoryTagType(nTag);
    if (nType != QMF_UINT && nType != QMF_STRING && nType != QMF_WSTRING) return false;
    m_pInts.reset();
    m_pStrings.reset();
    m_pRows.reset();
    if (nType == QMF_UINT) m_pInts = std::make_unique<QIntColumnData>(nCapacity);
    if (nType == QMF_STRING) m_pStrings = std::make_unique<QStringColumnData>(nCapacity, nBlockBytes);
    if (nType == QMF_WSTRING) m_pRows = std::make_unique<QStringRowsData>(nCapacity);
    m_nTag = nTag;
    m_strName = name;
    return true;
}

void QMemoryColumn::Finish() {
    if (m_pStrings) {
        // Both builds read the texts, so they come before any dropping. A column with QMF_SORT but
        // not QMF_SEARCH ends up with its ranks alone; one with only QMF_SEARCH keeps texts and
        // index.
        m_pStrings->BuildCharIndex();
        m_pStrings->BuildSortRanks();
        if (!(m_nTag & QMF_SEARCH)) m_pStrings->DropTexts();
        if (!(m_nTag & QMF_SORT)) m_pStrings->DropSortRanks();
    }
    if (m_pRows && !(m_nTag & QMF_SEARCH)) m_pRows->Drop();
}

}  // namespace zelk
