/*
 * Hands out zero-filled storage by moving a unit counter forward through the current block;
 * nothing is given back singly, and the destructor frees all blocks together.
 */
#include "productdata/QStringPool.h"

#include <cstdlib>
#include <cstring>

namespace zelk {

QStringPool::QStringPool(int nBlockBytes) : m_nUnitsPerBlock(nBlockBytes / 16) { NewBlock(); }

QStringPool::~QStringPool() {
    for (int i = 0; i <= m_nCurrent; ++i) std::free(m_blocks[static_cast<std::size_t>(i)]);
}

bool QStringPool::NewBlock() {
    // With a block size below 16 bytes there are no units, so no block is ever made and Alloc
    // returns null.
    if (m_nCurrent + 1 >= kMaxBlocks || m_nUnitsPerBlock <= 0) return false;
    std::size_t nBytes = static_cast<std::size_t>(m_nUnitsPerBlock) * 16;
    auto* pBlock = static_cast<unsigned char*>(std::aligned_alloc(16, nBytes));
    if (!pBlock) return false;
    std::memset(pBlock, 0, nBytes);
    m_blocks[static_cast<std::size_t>(++m_nCurrent)] = pBlock;
    m_nUsed = 0;
    return true;
}

void* QStringPool::Alloc(std::size_t nBytes) {
    // Rounds up to whole units, which keeps each returned address 16-byte aligned: 17 bytes take 2
    // units.
    std::size_t nUnits = (nBytes + 15) / 16;
    if (nUnits > static_cast<std::size_t>(m_nUnitsPerBlock) || m_nCurrent < 0) return nullptr;
    if (static_cast<std::size_t>(m_nUsed) + nUnits >= static_cast<std::size_t>(m_nUnitsPerBlock)) {
        if (!NewBlock()) return nullptr;
    }
    unsigned char* p = m_blocks[static_cast<std::size_t>(m_nCurrent)] + static_cast<std::size_t>(m_nUsed) * 16;
    m_nUsed += static_cast<int>(nUnits);
    return p;
}

}  // namespace zelk
