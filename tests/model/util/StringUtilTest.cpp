/*
 * Pins down the text helpers for UTF-16 strings: splitting, replacing, reading numbers, sorting
 * names, comparing without case and printf-style formatting. Most tests walk a table of inputs and
 * expected results. The splitters append to the caller's list, and ReplaceAll and the sorts change
 * their argument in place, so the tests take a fresh list or copy where old content would matter.
 * The number readers differ on purpose in how strict they are, and their tables show where.
 */
#include "model/util/StringUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelk;
using List = std::vector<std::u16string>;

// There is one piece more than there are separators, so an empty text still gives one empty piece.
// In "x::y::::z" the separator is found at 1, 4 and 6, and the empty piece lies between the last
// two.
TEST(SplitString, PiecesBetweenSeparators) {
    struct Case {
        std::u16string text, separator;
        List pieces;
    } cases[] = {
        {u"a,,b", u",", {u"a", u"", u"b"}},
        {u"", u",", {u""}},
        {u"abc", u",", {u"abc"}},
        {u"a,b,", u",", {u"a", u"b", u""}},
        {u",a", u",", {u"", u"a"}},
        {u"one\r\ntwo\r\nthree", u"\r\n", {u"one", u"two", u"three"}},
        {u"x::y::::z", u"::", {u"x", u"y", u"", u"z"}},
        {u"日本>語>", u">", {u"日本", u"語", u""}},
        {u"abc", u"", {u"abc"}},  // an empty separator does not loop forever
    };
    for (const auto& c : cases) {
        List list;
        EXPECT_EQ(SplitString(list, c.text, c.separator), static_cast<int>(c.pieces.size()));
        EXPECT_EQ(list, c.pieces) << "text " << ::testing::PrintToString(c.text);
    }
}

TEST(SplitString, AppendsToTheListAndReturnsItsSize) {
    List list = {u"kept"};
    // The result is the size of the whole list, 1 kept and 2 new, and not the number of pieces
    // added.
    EXPECT_EQ(SplitString(list, u"a.b", u"."), 3);
    EXPECT_EQ(list, (List{u"kept", u"a", u"b"}));
}

// The result counts the non-empty pieces: "a,,b" puts three in the list but returns 2. Quotes and
// backslashes stay in the pieces. In the row with the escaped quote inside a quoted run, that
// quote does not end the run, so the comma before "b" is still protected and only the one before
// "c" splits.
TEST(SplitOutsideQuotes, SeparatorsInsideQuotesDoNotSplit) {
    struct Case {
        std::u16string text;
        int result;
        List pieces;
    } cases[] = {
        {u"\"x,y\",z", 2, {u"\"x,y\"", u"z"}},
        {u"abc", 0, {}},  // no separator: nothing at all
        {u"a,b", 2, {u"a", u"b"}},
        {u"a,,b", 2, {u"a", u"", u"b"}},  // empty pieces are kept but not counted
        {u"a,", 1, {u"a", u""}},
        {u"\"a,b\"", 0, {}},
        // An escaped quote does not open a quoted run.
        {u"\\\"a,b", 2, {u"\\\"a", u"b"}},
        {u"\"a\\\",b\",c", 2, {u"\"a\\\",b\"", u"c"}},
        {u" a , b ", 2, {u" a ", u" b "}},  // nothing trimmed
    };
    for (const auto& c : cases) {
        List list;
        EXPECT_EQ(SplitOutsideQuotes(c.text, list, u','), c.result) << ::testing::PrintToString(c.text);
        EXPECT_EQ(list, c.pieces) << ::testing::PrintToString(c.text);
    }
}

TEST(SplitOutsideQuotes, RestIsAppendedToANonEmptyList) {
    List list = {u"earlier"};
    // The same "abc" leaves an empty list empty in the table above; it is added here because the
    // list already holds something. The result 2 includes the earlier entry.
    EXPECT_EQ(SplitOutsideQuotes(u"abc", list, u','), 2);
    EXPECT_EQ(list, (List{u"earlier", u"abc"}));
}

// Every occurrence, left to right, without overlaps; a replacement that
// holds the searched text is not searched again; an empty search is no-op.
TEST(ReplaceAll, ReplacesEveryOccurrenceOnce) {
    struct Case {
        std::u16string text, from, to, expected;
    };
    // In the first row the run of three backslashes becomes two: the first pair shrinks to one,
    // and the third has no partner left.
    const Case cases[] = {
        {u"a\\\\b\\\\\\c", u"\\\\", u"\\", u"a\\b\\\\c"},
        {u"aaa", u"a", u"aa", u"aaaaaa"},
        {u"aaaa", u"aa", u"b", u"bb"},
        {u"http://x//y", u"//", u"/", u"http:/x/y"},
        {u"商品::名::", u"::", u"", u"商品名"},
        {u"abc", u"", u"x", u"abc"},
        {u"", u"a", u"b", u""},
        {u"abc", u"d", u"e", u"abc"},
    };
    // Taken by value because ReplaceAll edits the text in place and the table is const.
    for (Case c : cases) {
        ReplaceAll(c.text, c.from, c.to);
        EXPECT_EQ(c.text, c.expected);
    }
}

// The whole text must fit, with no blanks, plus sign or trailing text, but digits are not
// required: "" and "-" succeed with 0. Decimal digits of several scripts are accepted and may be
// mixed.
TEST(ParseSignedDecimal, AcceptsOnlyAnOptionalMinusAndDigits) {
    struct Case {
        std::u16string text;
        bool ok;
        int32_t value;
    } cases[] = {
        {u"-12", true, -12},
        {u"0", true, 0},
        {u"007", true, 7},
        {u"", true, 0},
        {u"-", true, 0},
        {u"１２", true, 12},      // full-width digits
        {u"-３4", true, -34},     // mixed widths
        {u"٣٤", true, 34},        // Arabic-Indic digits
        {u"१०", true, 10},        // Devanagari digits
        {u"2147483647", true, 2147483647},
        {u"-2147483648", true, INT32_MIN},
        {u"12a", false, 0},
        {u"+5", false, 0},
        {u" 5", false, 0},
        {u"--5", false, 0},
        {u"1.5", false, 0},
        {u"²", false, 0},         // a superscript is not a decimal digit
        {u"Ⅻ", false, 0},
    };
    for (const auto& c : cases) {
        // No row expects 777, so finding it afterwards proves that a failed call did not write to
        // the output.
        int32_t out = 777;
        EXPECT_EQ(ParseSignedDecimal(c.text, out), c.ok) << ::testing::PrintToString(c.text);
        EXPECT_EQ(out, c.ok ? c.value : 777) << ::testing::PrintToString(c.text);
    }
}

// Too many digits are no error: the value is kept modulo 2^32 and read as signed. 4294967297 is
// 2^32 + 1 and leaves 1, and with a minus in front it leaves -1.
TEST(ParseSignedDecimal, ValuesBeyond32BitsWrap) {
    struct Case {
        std::u16string text;
        int32_t value;
    } cases[] = {
        {u"2147483648", INT32_MIN},
        {u"4294967295", -1},
        {u"4294967296", 0},
        {u"4294967297", 1},
        {u"-4294967297", -1},
        {u"99999999999999999999", static_cast<int32_t>(1661992959u)},  // 10^20 - 1 mod 2^32
    };
    for (const auto& c : cases) {
        int32_t out = 0;
        EXPECT_TRUE(ParseSignedDecimal(c.text, out));
        EXPECT_EQ(out, c.value) << ::testing::PrintToString(c.text);
    }
}

// Skips blanks, takes an optional sign and reads digits until one does not fit the base. No digits
// and an invalid base both give 0, so a caller cannot tell them from a real zero. Base 0 chooses
// by prefix: "0x10" is read as hexadecimal, "010" as octal and "10" as decimal. Ten hexadecimal
// "f" are 40 one bits, of which the low 32 remain, giving -1.
TEST(ParseInteger, ReadsTheLeadingNumber) {
    struct Case {
        std::u16string text;
        int base;
        int32_t value;
    } cases[] = {
        {u"42", 10, 42},
        {u"  -42xyz", 10, -42},
        {u"\t+7", 10, 7},
        {u"\u3000" u"8", 10, 8},    // ideographic space is a blank
        {u"１２３円", 10, 123},       // full-width digits
        {u"abc", 10, 0},
        {u"", 10, 0},
        {u"-", 10, 0},
        {u"- 5", 10, 0},
        {u"12 34", 10, 12},
        {u"ff", 16, 255},
        {u"0x1F", 16, 31},
        {u"0xg", 16, 0},            // the "0" is the number
        {u"FF", 10, 0},
        {u"777", 8, 511},
        {u"0x10", 0, 16},
        {u"010", 0, 8},
        {u"10", 0, 10},
        {u"z", 36, 35},
        {u"101", 2, 5},
        {u"12", 1, 0},              // invalid bases
        {u"12", 37, 0},
        {u"12", -2, 0},
        {u"4294967296", 10, 0},     // wraps modulo 2^32
        {u"4294967295", 10, -1},
        {u"-2147483648", 10, INT32_MIN},
        {u"ffffffffff", 16, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseInteger(c.text, c.base), c.value)
            << ::testing::PrintToString(c.text) << " base " << c.base;
    }
}

// Each step multiplies by ten and adds the character's distance from '0', whatever the character
// is. "1a" gives 10 + 49 = 59, and "1 " gives 10 - 16 = -6, so callers must pass digits only if
// they want a true number.
TEST(DigitsToInt, ComputesWithoutChecksInUnsignedArithmetic) {
    EXPECT_EQ(DigitsToInt(u""), 0);
    EXPECT_EQ(DigitsToInt(u"123"), 123);
    EXPECT_EQ(DigitsToInt(u"0042"), 42);
    // A letter counts with its distance from '0'.
    EXPECT_EQ(DigitsToInt(u"1a"), 10 + ('a' - '0'));
    // A character below '0' gives a negative step, defined by wrap-around.
    EXPECT_EQ(DigitsToInt(u"1 "), 10 + (' ' - '0'));
    // 2^32 wraps to 0, and one less has all 32 bits set, which reads as -1.
    EXPECT_EQ(DigitsToInt(u"4294967296"), 0);
    EXPECT_EQ(DigitsToInt(u"4294967295"), -1);
}

// Leading zeros stay, since the result is text. Full-width digits are dropped here although
// ParseSignedDecimal reads them.
TEST(KeepDigits, KeepsAsciiDigitsOnly) {
    EXPECT_EQ(KeepDigits(u"a1b2c3"), u"123");
    EXPECT_EQ(KeepDigits(u"１２3"), u"3");
    EXPECT_EQ(KeepDigits(u"abc"), u"");
    EXPECT_EQ(KeepDigits(u"page_0007.html"), u"0007");
}

// img2, b02 and a2 all count as 2 and keep their input order, so neither the letters nor the
// leading zero matter. top.jpg has no digits and does not count as 0; otherwise it would stand
// before img0.jpg, which comes later in the input.
TEST(SortNamesByDigits, OrdersByNumberAndKeepsTiesStable) {
    List names = {u"img10.jpg", u"img2.jpg", u"top.jpg", u"img1.jpg", u"b02.jpg",
                  u"a2.jpg",    u"x99999999999.jpg", u"img0.jpg"};
    SortNamesByDigits(names);
    EXPECT_EQ(names, (List{u"img0.jpg", u"img1.jpg", u"img2.jpg", u"b02.jpg", u"a2.jpg",
                           u"img10.jpg", u"top.jpg", u"x99999999999.jpg"}));
}

TEST(CaseFolding, AsciiFoldingTouchesOnlyAToZ) {
    EXPECT_TRUE(EqualsNoCaseAscii(u"C:\\Site", u"c:\\SITE"));
    EXPECT_FALSE(EqualsNoCaseAscii(u"Ä", u"ä"));
    EXPECT_FALSE(EqualsNoCaseAscii(u"ａ", u"Ａ"));
    EXPECT_FALSE(EqualsNoCaseAscii(u"ab", u"abc"));
    // By plain code units 'a' (0x61) would come after 'B' (0x42), so the negative result shows
    // that case is folded before ordering.
    EXPECT_LT(CompareNoCaseAscii(u"apple", u"BANANA"), 0);
    EXPECT_EQ(CompareNoCaseAscii(u"Index", u"iNDEX"), 0);
    // When one text is the beginning of the other, the shorter comes first.
    EXPECT_GT(CompareNoCaseAscii(u"ab", u"A"), 0);
}

// Folding here goes beyond A-Z, to "ä" and full-width letters. Names equal after folding are
// ordered by their raw code units, so "A.txt" (0x41) comes before "a.txt" (0x61) and the order
// does not depend on the input. "_" (0x5F) lies between the capital and small letters, and it
// sorts before both.
TEST(CompareNames, CaseInsensitiveThenByCodeUnits) {
    List names = {u"b.txt", u"A.txt", u"a.txt", u"C.txt", u"ä.txt", u"Ä.txt", u"_x", u"ａ", u"Ａ"};
    SortNames(names);
    EXPECT_EQ(names, (List{u"_x", u"A.txt", u"a.txt", u"b.txt", u"C.txt", u"Ä.txt", u"ä.txt", u"Ａ", u"ａ"}));
    EXPECT_EQ(CompareNames(u"same", u"same"), 0);
}

// The argument's own type decides its width and sign, and the length prefix does not: -1 under %u
// prints 32 bits as an int and 64 bits as an int64_t, and %I64d prints a uint64_t unsigned.
// Likewise %s takes strings of several types and even a number. A "*" takes its width from the
// arguments first, so 4 and then 1 gives "   1". With %05d the sign counts toward the width, hence
// "-0042".
TEST(Format, PrintfConversions) {
    const std::u16string name = u"ページ";
    struct Case {
        std::u16string got, expected;
    } cases[] = {
        {Format(u"%d 件", 12), u"12 件"},
        {Format(u"%s", name), u"ページ"},
        {Format(u"%s", std::u16string_view(u"view")), u"view"},
        {Format(u"%s", u"literal"), u"literal"},
        {Format(u"%s", "utf-8 日本"), u"utf-8 日本"},
        {Format(u"%04d", 7), u"0007"},
        {Format(u"%d::%d", 1234567890, 3), u"1234567890::3"},
        {Format(u"%s_%04d.html", u"index", 12), u"index_0012.html"},
        {Format(u"%i|%u", -5, 5u), u"-5|5"},
        {Format(u"%u", -1), u"4294967295"},
        {Format(u"%u", int64_t{-1}), u"18446744073709551615"},
        {Format(u"%x %X %#x", 255, 255, 255), u"ff FF 0xff"},
        {Format(u"%x", static_cast<int16_t>(-1)), u"ffff"},
        {Format(u"%lld", int64_t{-9000000000}), u"-9000000000"},
        {Format(u"%I64d", uint64_t{18446744073709551615u}), u"18446744073709551615"},
        {Format(u"%ld", 5L), u"5"},
        {Format(u"[%5d|%-5d|%+d|% d]", 42, 42, 42, 42), u"[   42|42   |+42| 42]"},
        {Format(u"[%05d]", -42), u"[-0042]"},
        {Format(u"[%.3d]", 7), u"[007]"},
        {Format(u"[%.0d]", 0), u"[]"},
        {Format(u"[%*d]", 4, 1), u"[   1]"},
        {Format(u"[%-*d]", 3, 1), u"[1  ]"},
        {Format(u"[%6s|%-6s|%.2s]", u"ab", u"ab", u"abc"), u"[    ab|ab    |ab]"},
        {Format(u"[%c%c]", u'日', 65), u"[日A]"},
        {Format(u"%c", 0x1F600), u"\U0001F600"},
        {Format(u"100%%"), u"100%"},
        {Format(u"%.2f", 3.14159), u"3.14"},
        {Format(u"%s", 12), u"12"},
        {Format(u"%d", true), u"1"},
        {Format(u"%d", static_cast<unsigned char>(200)), u"200"},
        {Format(u"%d %d", 1), u"1 "},              // a missing argument prints nothing
        {Format(u"%q"), u"%q"},                    // unknown conversions are copied
        {Format(u"trailing %"), u"trailing %"},
        {Format(u"%s", static_cast<const char16_t*>(nullptr)), u""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

// Without a limit, a single conversion could ask for about a billion characters of padding. The
// limit must hold for a width written in the format and for one passed as an argument; the exact
// length is left open.
TEST(Format, HugeWidthsAreBounded) {
    EXPECT_LE(Format(u"%999999999d", 1).size(), 4096u);
    EXPECT_LE(Format(u"%*d", 2000000000, 1).size(), 4096u);
}
