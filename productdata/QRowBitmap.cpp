/*
 * Keeps a set of row numbers as bits in one owned, aligned array and combines such sets a word at
 * a time. The array appears with Allocate or with the first call that needs it, and moving hands
 * it over and leaves the source empty. The object does not store the row count, so callers pass
 * the same one to each call; access is checked against the array's size in And, Or, CopyFrom, Set
 * and Test.
 */
#include "productdata/QRowBitmap.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace zelk {

namespace {

// Counted in place: built for any x86-64, the compiler's own count is a
// library call per word.
int BitsSet(std::uint32_t x) {
    // Sums bits in pairs, then in fours, then in bytes; the multiplication adds the four byte
    // counts into the top byte. 0xF0000001 has byte counts 4, 0, 0 and 1, giving 5.
    x -= (x >> 1) & 0x55555555u;
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0Fu;
    return static_cast<int>((x * 0x01010101u) >> 24);
}

}  // namespace

QRowBitmap::~QRowBitmap() { Free(); }

QRowBitmap::QRowBitmap(QRowBitmap&& other) noexcept
    : m_pWords(std::exchange(other.m_pWords, nullptr)), m_nBytes(std::exchange(other.m_nBytes, 0)) {}

QRowBitmap& QRowBitmap::operator=(QRowBitmap&& other) noexcept {
    if (this != &other) {
        Free();
        m_pWords = std::exchange(other.m_pWords, nullptr);
        m_nBytes = std::exchange(other.m_nBytes, 0);
    }
    return *this;
}

void QRowBitmap::Free() {
    std::free(m_pWords);
    m_pWords = nullptr;
    m_nBytes = 0;
}

std::size_t QRowBitmap::ByteSize(int nRows) {
    std::size_t nBytes = (static_cast<std::size_t>(nRows > 0 ? nRows : 0) + 7) / 8;
    // 100 rows need 13 bytes and get 16; 129 rows need 17 and get 32.
    return (nBytes + 15) / 16 * 16;
}

bool QRowBitmap::Allocate(int nRows) {
    Free();
    std::size_t nBytes = ByteSize(nRows);
    if (nBytes == 0) nBytes = 16;  // an empty table still has an array to point at
    // aligned_alloc wants a size that is a multiple of the alignment, which the rounding in
    // ByteSize provides.
    m_pWords = static_cast<std::uint32_t*>(std::aligned_alloc(16, nBytes));
    if (!m_pWords) return false;
    std::memset(m_pWords, 0, nBytes);
    m_nBytes = nBytes;
    return true;
}

void QRowBitmap::Clear(int nRows) {
    if (!m_pWords) Allocate(nRows);
    // Covers the whole array; nRows matters just for a first allocation.
    if (m_pWords) std::memset(m_pWords, 0, m_nBytes);
}

void QRowBitmap::SetAll(int nRows) {
    if (!m_pWords) Allocate(nRows);
    if (m_pWords) std::memset(m_pWords, 0xFF, m_nBytes);
}

void QRowBitmap::Invert(int nRows) {
    if (!m_pWords) Allocate(nRows);
    // After a failed allocation m_nBytes is 0 and the loop does nothing.
    for (std::size_t i = 0; i < m_nBytes / 4; ++i) m_pWords[i] = ~m_pWords[i];
}

bool QRowBitmap::Fits(const QRowBitmap& other, int nRows) const {
    std::size_t nBytes = ByteSize(nRows);
    // A larger array passes too; And, Or and CopyFrom then touch just the words that nRows needs.
    return m_pWords && other.m_pWords && m_nBytes >= nBytes && other.m_nBytes >= nBytes;
}

bool QRowBitmap::And(const QRowBitmap& other, int nRows) {
    if (!Fits(other, nRows)) return false;
    for (std::size_t i = 0; i < ByteSize(nRows) / 4; ++i) m_pWords[i] &= other.m_pWords[i];
    return true;
}

bool QRowBitmap::Or(const QRowBitmap& other, int nRows) {
    if (!Fits(other, nRows)) return false;
    for (std::size_t i = 0; i < ByteSize(nRows) / 4; ++i) m_pWords[i] |= other.m_pWords[i];
    return true;
}

bool QRowBitmap::CopyFrom(const QRowBitmap& other, int nRows) {
    if (!m_pWords || m_nBytes < ByteSize(nRows)) Allocate(nRows);
    if (!Fits(other, nRows)) return false;
    std::memcpy(m_pWords, other.m_pWords, ByteSize(nRows));
    return true;
}

void QRowBitmap::Set(int nRow) {
    if (!m_pWords || nRow < 0 || static_cast<std::size_t>(nRow / 32) >= m_nBytes / 4) return;
    // Row 33 is word 1, mask 0x40000000.
    m_pWords[nRow / 32] |= 0x80000000u >> (nRow % 32);
}

bool QRowBitmap::Test(int nRow) const {
    if (!m_pWords || nRow < 0 || static_cast<std::size_t>(nRow / 32) >= m_nBytes / 4) return false;
    return (m_pWords[nRow / 32] & (0x80000000u >> (nRow % 32))) != 0;
}

int QRowBitmap::ListRows(int nRows, std::vector<int>& out) {
    out.clear();
    if (!m_pWords) Allocate(nRows);
    if (!m_pWords) return 0;
    const int nWords = (nRows + 31) / 32;
    for (int w = 0; w < nWords; ++w) {
        std::uint32_t word = m_pWords[w];
        while (word) {
            // The count of leading zeros is undefined for 0, which the loop condition rules out.
            int bit = __builtin_clz(word);
            int row = w * 32 + bit;
            // Bits come in ascending row order, so the first one past the end means the rest of
            // this last word is past it too.
            if (row >= nRows) break;
            out.push_back(row);
            word &= ~(0x80000000u >> bit);
        }
    }
    return static_cast<int>(out.size());
}

int QRowBitmap::Count(int nRows) const {
    if (!m_pWords || nRows <= 0) return 0;
    const int nFull = nRows / 32;
    int n = 0;
    for (int w = 0; w < nFull; ++w) n += BitsSet(m_pWords[w]);
    // With 36 rows the mask is 0xF0000000, the top four bits of word 1. With a multiple of 32 the
    // next word is not read, as it may lie outside the array.
    if (int rest = nRows % 32) n += BitsSet(m_pWords[nFull] & ~(0xFFFFFFFFu >> rest));
    return n;
}

}  // namespace zelk
