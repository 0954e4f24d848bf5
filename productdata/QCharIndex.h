#pragma once
// The character index of a searchable string column: one row bitmap per
// distinct UTF-16 unit that occurs in the column, so that a contains-search
// narrows to the rows holding every unit of the pattern with a few ANDs
// before any text is compared.

#include "productdata/QRowBitmap.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace zelk {

inline constexpr std::uint16_t kNoCharIndex = 0xFFFF;

class QCharIndex {
public:
    // Builds the index over the rows' strings (null pointers are empty).
    bool Build(const std::vector<const char16_t*>& strings, const std::vector<int>& lengths, int nRows);
    void Clear();

    // The rows whose string holds every unit of the (already folded)
    // pattern, ascending, in out; their number. 0 at once when a unit occurs
    // in no row.
    int FindCandidates(std::u16string_view pattern, std::vector<int>& out);

    // The dense number of the unit, kNoCharIndex when it occurs nowhere.
    std::uint16_t NumberOf(char16_t c) const { return m_pMap ? m_pMap[c] : kNoCharIndex; }
    int GetDistinctCount() const { return m_nDistinct; }
    const QRowBitmap* GetBitmap(int nNumber) const;

private:
    std::unique_ptr<std::uint16_t[]> m_pMap;
    std::vector<QRowBitmap> m_bitmaps;
    QRowBitmap m_scratch;
    int m_nDistinct = 0;
    int m_nRows = 0;
};

}  // namespace zelk
