// Percent-encoding of links: what a page, a PHP redirect and a sitemap
// need encoded, and the Japanese letters a reader wants to see kept.

#include "model/util/QTextEncoding.h"
#include "model/util/UriText.h"

#include <gtest/gtest.h>

using namespace zelk;

TEST(UriText, LinksEncodeWhatAUriCannotHoldAndKeepJapaneseLetters) {
    struct Case {
        std::u16string text, expected;
    } cases[] = {
        {u"./goods/item.html", u"./goods/item.html"},
        {u"../news #1.html", u"../news%20%231.html"},
        {u"./q?x.html", u"./q%3Fx.html"},
        {u"./p%41.html", u"./p%2541.html"},
        {u"./商品/お知らせ.html", u"./商品/お知らせ.html"},
        // Blanks beyond ASCII and controls are invisible: encoded.
        {u"a\u3000b\u00A0c\td\r\n", u"a%E3%80%80b%C2%A0c%09d%0D%0A"},
        {u"x\u200By\uFEFF\u0085", u"x%E2%80%8By%EF%BB%BF%C2%85"},
        // Nothing that breaks an attribute, a PHP string or XML stays.
        {u"a\"b'c<d>e&f\\g", u"a%22b%27c%3Cd%3Ee%26f%5Cg"},
        {u"[a]{b}|c^d`e", u"%5Ba%5D%7Bb%7D%7Cc%5Ed%60e"},
        // What a path holds as written stays.
        {u"a-b_c.d~e!$()*+,;=:@/f", u"a-b_c.d~e!$()*+,;=:@/f"},
        // Beyond the basic plane, and a lone surrogate.
        {u"\U0001F600.html", u"\U0001F600.html"},
        {std::u16string(u"a") + char16_t(0xD800) + u"b", u"a%EF%BF%BDb"},
        {u"", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(WideToUtf8(EncodeLinkText(c.text)), WideToUtf8(c.expected)) << WideToUtf8(c.text);
}

TEST(UriText, AsciiLinksEscapeEverythingBeyondAscii) {
    EXPECT_EQ(WideToUtf8(EncodeAsciiLinkText(u"商品 #1/a&b.html")), "%E5%95%86%E5%93%81%20%231/a%26b.html");
    EXPECT_EQ(WideToUtf8(EncodeAsciiLinkText(u"./goods/item.html")), "./goods/item.html");
}

TEST(UriText, EscapesDecodeToTheBytesTheyStandFor) {
    struct Case {
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {u"news%20%231.html", "news #1.html"},
        {u"p%2541", "p%41"},
        {u"%E5%95%86%e5%93%81", "\xE5\x95\x86\xE5\x93\x81"},
        {u"商品", "\xE5\x95\x86\xE5\x93\x81"},
        {u"50%", "50%"},
        {u"%4", "%4"},
        {u"%zz%2", "%zz%2"},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodePercentEscapes(c.text), c.bytes) << WideToUtf8(c.text);

    // Every link decodes back to the name it was made from.
    for (const std::u16string name : {u"news #1", u"q?x", u"p%41", u"a b&c'd\"e", u"商品　一覧#2"})
        EXPECT_EQ(DecodePercentEscapes(EncodeLinkText(name)), WideToUtf8(name)) << WideToUtf8(name);
}
