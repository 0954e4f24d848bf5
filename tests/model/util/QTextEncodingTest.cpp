#include "model/util/QTextEncoding.h"

#include <gtest/gtest.h>

using namespace zelk;

TEST(TextEncoding, Utf8RoundTripsEveryPlane) {
    const std::u16string text = u"abc 日本語 \U0001F600 ～";
    EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
    EXPECT_EQ(WideToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8Length(text), WideToUtf8(text).size());
}

TEST(TextEncoding, InvalidUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(Utf8ToWide("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(Utf8ToWide("\xE6\x97"), u"\uFFFD");          // truncated sequence
    EXPECT_EQ(Utf8ToWide("\xC0\xAF"), u"\uFFFD\uFFFD");    // overlong form
    EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(TextEncoding, Cp932KeepsWindowsCharacters) {
    // The wave dash, the yen-free backslash and an NEC extension round-trip
    // as Windows writes them.
    struct Case { std::u16string wide; std::string bytes; } cases[] = {
        {u"～", "\x81\x60"},
        {u"\\", "\\"},
        {u"①", "\x87\x40"},
        {u"日本", "\x93\xFA\x96\x7B"},
        {u"ｱ", "\xB1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WideToAnsi(c.wide), c.bytes);
        EXPECT_EQ(AnsiToWide(c.bytes), c.wide);
    }
}

TEST(TextEncoding, Cp932ReplacesWhatItCannotHold) {
    EXPECT_EQ(WideToAnsi(u"a\U0001F600b"), "a?b");
    EXPECT_EQ(WideToAnsi(u"a한b"), "a?b");
    EXPECT_EQ(AnsiToWide("a\x81"), u"a\uFFFD");  // lead byte without its trail byte
    EXPECT_EQ(AnsiToWide(""), u"");
}
