#include "productdata/QTextArena.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zelk {

const char16_t* QTextArena::Store(std::u16string_view text) {
    const std::size_t nUnits = text.size() + 1;
    char16_t* p = nullptr;
    if (nUnits <= m_nFreeUnits) {
        p = m_pFree;
        m_pFree += nUnits;
        m_nFreeUnits -= nUnits;
    } else if (nUnits > m_nNextBlockUnits / 2) {
        // A text this long would waste most of a new block: it gets its own,
        // and the current block keeps its free room for the texts after it.
        p = new (std::nothrow) char16_t[nUnits];
        if (!p) return nullptr;
        m_blocks.emplace_back(p);
    } else {
        auto* pBlock = new (std::nothrow) char16_t[m_nNextBlockUnits];
        if (!pBlock) return nullptr;
        m_blocks.emplace_back(pBlock);
        p = pBlock;
        m_pFree = pBlock + nUnits;
        m_nFreeUnits = m_nNextBlockUnits - nUnits;
        m_nNextBlockUnits = std::min(m_nNextBlockUnits * 2, kLargestBlockUnits);
    }
    std::memcpy(p, text.data(), text.size() * sizeof(char16_t));
    p[text.size()] = u'\0';
    return p;
}

void QTextArena::Clear() {
    std::vector<std::unique_ptr<char16_t[]>>().swap(m_blocks);
    m_pFree = nullptr;
    m_nFreeUnits = 0;
    m_nNextBlockUnits = kFirstBlockUnits;
}

}  // namespace zelk
