#pragma once
// One bit for each row of an in-memory product table. Row r is bit
// (0x80000000 >> (r % 32)) of 32-bit word r / 32, so the first row of a word
// is its most significant bit. The array is 16-byte aligned and holds
// (R + 7) / 8 bytes rounded up to a multiple of 16. Bits beyond the row count
// may be set (after SetAll or Invert); every reader stops at the row count.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelk {

class QRowBitmap {
public:
    QRowBitmap() = default;
    ~QRowBitmap();
    QRowBitmap(QRowBitmap&& other) noexcept;
    QRowBitmap& operator=(QRowBitmap&& other) noexcept;
    QRowBitmap(const QRowBitmap&) = delete;
    QRowBitmap& operator=(const QRowBitmap&) = delete;

    // The bytes of a bitmap for that many rows.
    static std::size_t ByteSize(int nRows);

    // Frees the old array and makes a zero-filled one; false when memory
    // runs out (the bitmap is then empty).
    bool Allocate(int nRows);
    // All bits 0, or all 1; each allocates first when there is no array.
    void Clear(int nRows);
    void SetAll(int nRows);
    void Invert(int nRows);
    // Word by word with a bitmap of the same row count; a bitmap of another
    // size (or none) changes nothing and gives false.
    bool And(const QRowBitmap& other, int nRows);
    bool Or(const QRowBitmap& other, int nRows);
    // Copies the other bitmap's bits (allocating as needed).
    bool CopyFrom(const QRowBitmap& other, int nRows);

    void Set(int nRow);
    bool Test(int nRow) const;
    // The rows whose bit is set, ascending, below nRows, written to out
    // (which is resized); their number. Allocates an empty bitmap first when
    // there is none.
    int ListRows(int nRows, std::vector<int>& out);
    // The number of set bits below nRows.
    int Count(int nRows) const;

    bool IsAllocated() const { return m_pWords != nullptr; }
    std::uint32_t* Words() const { return m_pWords; }

private:
    void Free();
    bool Fits(const QRowBitmap& other, int nRows) const;

    std::uint32_t* m_pWords = nullptr;
    std::size_t m_nBytes = 0;
};

}  // namespace zelk
