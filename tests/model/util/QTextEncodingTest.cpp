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

namespace zelk {
namespace {

TEST(Utf8Check, AcceptsWellFormedTextOnly) {
    const struct {
        const char* bytes;
        bool bValid;
    } cases[] = {
        {"", true},
        {"abc", true},
        {"\xE5\x95\x86\xE5\x93\x81", true},      // 商品
        {"\xF0\x9F\x98\x80", true},              // beyond the basic plane
        {"\xEF\xBF\xBF", true},                  // a non-character is still UTF-8
        {"\xC0\xAF", false},                     // overlong "/"
        {"\xE0\x80\x80", false},                 // overlong NUL
        {"\xED\xA0\x80", false},                 // a surrogate
        {"\xF4\x90\x80\x80", false},             // past U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\x83\x5C", false},                     // CP932 ソ
        {"\xE5\x95", false},                     // cut short
        {"\xE5\x95\x41", false},                 // a trail byte missing
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.bValid) << c.bytes;
}

}  // namespace
}  // namespace zelk
