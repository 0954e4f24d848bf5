#pragma once
// The texts of one plain string column, stored one after another, each with
// its terminator, in a few large blocks instead of one allocation per text:
// a scan over the column then reads memory in order. Blocks grow from small
// to large, so a small table stays small; a text longer than a block gets a
// block of its own. Stored texts never move and are freed only all at once.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace zelk {

class QTextArena {
public:
    static constexpr std::size_t kFirstBlockUnits = 2048;
    static constexpr std::size_t kLargestBlockUnits = 256 * 1024;

    // A copy of the text followed by a 0 unit; null when memory runs out.
    const char16_t* Store(std::u16string_view text);
    void Clear();
    std::size_t GetBlockCount() const { return m_blocks.size(); }

private:
    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    char16_t* m_pFree = nullptr;
    std::size_t m_nFreeUnits = 0;
    std::size_t m_nNextBlockUnits = kFirstBlockUnits;
};

}  // namespace zelk
