// Row bitmaps: sizes, bit order, set operations and listing.

#include "productdata/QRowBitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

using namespace zelk;

// Sizes round up to whole blocks of 128 rows: 129 rows need two blocks, 32 bytes, and 100000 rows
// need 782 blocks, since 781 hold only 99968, which gives 12512 bytes.
TEST(RowBitmap, SizesAreWholeSixteenByteBlocks) {
    struct Case {
        int rows;
        std::size_t bytes;
    } cases[] = {{0, 0}, {1, 16}, {33, 16}, {128, 16}, {129, 32}, {100000, 12512}};
    for (const Case& c : cases) EXPECT_EQ(QRowBitmap::ByteSize(c.rows), c.bytes) << c.rows;
    QRowBitmap bitmap;
    ASSERT_TRUE(bitmap.Allocate(33));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bitmap.Words()) % 16, 0u);
}

// Row r lies in word r / 32 under the mask 0x80000000 >> (r % 32), so row 32 is the top bit of the
// second word. Setting 32 before 0 shows that the listing ascends whatever the order of the calls.
TEST(RowBitmap, TheFirstRowOfAWordIsItsMostSignificantBit) {
    QRowBitmap bitmap;
    bitmap.Clear(33);
    bitmap.Set(32);
    bitmap.Set(0);
    EXPECT_EQ(bitmap.Words()[0], 0x80000000u);
    EXPECT_EQ(bitmap.Words()[1], 0x80000000u);
    std::vector<int> rows;
    EXPECT_EQ(bitmap.ListRows(33, rows), 2);
    EXPECT_EQ(rows, (std::vector<int>{0, 32}));
}

TEST(RowBitmap, ListingStopsAtTheRowCount) {
    QRowBitmap bitmap;
    // 33 rows fill one word and a single bit of the next, so a listing or count that worked in
    // whole words would go past the end.
    bitmap.SetAll(33);
    std::vector<int> rows;
    ASSERT_EQ(bitmap.ListRows(33, rows), 33);
    std::vector<int> expected(33);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(rows, expected);
    // Counting stops at the row count too, in whole and partial words.
    for (int n : {0, 1, 31, 32, 33}) EXPECT_EQ(bitmap.Count(n), n);
    bitmap.Invert(33);
    EXPECT_EQ(bitmap.ListRows(33, rows), 0);
    EXPECT_EQ(bitmap.Count(33), 0);
    EXPECT_EQ(QRowBitmap().Count(33), 0);
    // A bitmap without an array lists nothing (and gets one).
    QRowBitmap none;
    EXPECT_EQ(none.ListRows(10, rows), 0);
    EXPECT_TRUE(none.IsAllocated());
}

TEST(RowBitmap, AndOrAndInvertWorkWordByWord) {
    const int n = 200;
    QRowBitmap even, low;
    even.Clear(n);
    low.Clear(n);
    // The 100 even rows cut down to those below 10 leave five; the union brings back all ten, and
    // inverting 200 rows leaves 190, from 10 to 199.
    for (int r = 0; r < n; r += 2) even.Set(r);
    for (int r = 0; r < 10; ++r) low.Set(r);
    QRowBitmap both;
    ASSERT_TRUE(both.CopyFrom(even, n));
    ASSERT_TRUE(both.And(low, n));
    std::vector<int> rows;
    both.ListRows(n, rows);
    EXPECT_EQ(rows, (std::vector<int>{0, 2, 4, 6, 8}));
    ASSERT_TRUE(both.Or(low, n));
    EXPECT_EQ(both.ListRows(n, rows), 10);
    both.Invert(n);
    EXPECT_EQ(both.ListRows(n, rows), 190);
    EXPECT_EQ(rows.front(), 10);
    EXPECT_EQ(rows.back(), 199);
    // Bitmaps of different tables do not mix.
    QRowBitmap small;
    small.Clear(10);
    // A refused operation must leave the left side as it was, which the unchanged 190 shows.
    EXPECT_FALSE(both.And(small, n));
    EXPECT_EQ(both.ListRows(n, rows), 190);
}
