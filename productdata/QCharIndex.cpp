/*
 * Gives each UTF-16 unit found in a column a dense number and a bitmap of the rows holding it,
 * then answers a search by intersecting the bitmaps of the pattern's units. Build must succeed
 * before a search can find rows. Searches share one scratch bitmap, so they must not overlap.
 */
#include "productdata/QCharIndex.h"

namespace zelk {

bool QCharIndex::Build(const std::vector<const char16_t*>& strings, const std::vector<int>& lengths, int nRows) {
    Clear();
    m_pMap = std::make_unique<std::uint16_t[]>(65536);
    std::vector<bool> seen(65536);
    for (int r = 0; r < nRows; ++r) {
        const char16_t* p = strings[static_cast<std::size_t>(r)];
        for (int i = 0; p && i < lengths[static_cast<std::size_t>(r)]; ++i) seen[p[i]] = true;
    }
    // Numbers follow the order of the units: rows "ba" and "c" give a 0, b 1 and c 2. Counting
    // first lets exactly that many bitmaps be allocated.
    for (std::size_t c = 0; c < 65536; ++c) {
        if (seen[c] && m_nDistinct < kNoCharIndex)
            m_pMap[c] = static_cast<std::uint16_t>(m_nDistinct++);
        else
            m_pMap[c] = kNoCharIndex;
    }
    m_bitmaps.resize(static_cast<std::size_t>(m_nDistinct));
    for (QRowBitmap& bitmap : m_bitmaps)
        if (!bitmap.Allocate(nRows)) return false;
    if (!m_scratch.Allocate(nRows)) return false;
    m_nRows = nRows;
    for (int r = 0; r < nRows; ++r) {
        const char16_t* p = strings[static_cast<std::size_t>(r)];
        for (int i = 0; p && i < lengths[static_cast<std::size_t>(r)]; ++i) {
            std::uint16_t n = m_pMap[p[i]];
            if (n != kNoCharIndex) m_bitmaps[n].Set(r);
        }
    }
    return true;
}

void QCharIndex::Clear() {
    m_pMap.reset();
    m_bitmaps.clear();
    m_scratch = QRowBitmap();
    m_nDistinct = 0;
    m_nRows = 0;
}

const QRowBitmap* QCharIndex::GetBitmap(int nNumber) const {
    if (nNumber < 0 || nNumber >= m_nDistinct) return nullptr;
    return &m_bitmaps[static_cast<std::size_t>(nNumber)];
}

int QCharIndex::FindCandidates(std::u16string_view pattern, std::vector<int>& out) {
    out.clear();
    if (!m_pMap || pattern.empty()) return 0;
    for (char16_t c : pattern)
        if (m_pMap[c] == kNoCharIndex) return 0;
    // With "a" in rows 0, 2 and "b" in rows 2, 3, the pattern "ab" leaves row 2. Order and
    // adjacency are not tested, so a row holding "ba" also remains.
    m_scratch.CopyFrom(m_bitmaps[m_pMap[pattern[0]]], m_nRows);
    for (std::size_t i = 1; i < pattern.size(); ++i) m_scratch.And(m_bitmaps[m_pMap[pattern[i]]], m_nRows);
    return m_scratch.ListRows(m_nRows, out);
}

}  // namespace zelk
