#pragma once
// The texts of one searchable string column, packed into large zero-filled
// blocks (16-byte aligned, handed out in 16-byte units) instead of one
// allocation per string. A pool holds at most 2048 blocks; when they are all
// used it refuses further strings and never reuses stored space.

#include <array>
#include <cstddef>

namespace zelk {

class QStringPool {
public:
    static constexpr int kMaxBlocks = 2048;

    // Block 0 is made at once.
    explicit QStringPool(int nBlockBytes);
    ~QStringPool();
    QStringPool(const QStringPool&) = delete;
    QStringPool& operator=(const QStringPool&) = delete;

    // Zero-filled room for that many bytes, null when it cannot be given.
    void* Alloc(std::size_t nBytes);
    int GetBlockCount() const { return m_nCurrent + 1; }
    int GetUnitsPerBlock() const { return m_nUnitsPerBlock; }

private:
    bool NewBlock();

    int m_nUnitsPerBlock;
    std::array<unsigned char*, kMaxBlocks> m_blocks{};
    int m_nCurrent = -1;
    int m_nUsed = 0;
};

}  // namespace zelk
