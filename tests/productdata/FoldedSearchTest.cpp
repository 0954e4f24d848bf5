// The folded text search behind "@" and "=" on string columns: texts of
// every length around the eight-unit steps of the scan, every unit that
// folds to a pattern's first unit, and random texts against a plain
// fold-then-find, with the unit summaries that let a search pass rows over.

#include "productdata/QFoldedSearch.h"

#include "tests/productdata/ProductDbFixtures.h"

#include <gtest/gtest.h>

#include <random>

using namespace zelk;
using namespace zelk::testing;

namespace {

std::u16string Folded(std::u16string text) {
    NormalizeSearchText(text);
    return text;
}

// What the search must answer, worked out plainly.
bool ReferenceContains(std::u16string_view text, std::u16string_view pattern) {
    return Folded(std::u16string(text)).find(pattern) != std::u16string::npos;
}

bool SummaryAdmits(std::u16string_view text, const QFoldedSearch& search) {
    return (FoldedUnitSummary(text) & search.GetSummary()) == search.GetSummary();
}

}  // namespace

TEST(FoldedSearch, FindsPatternsAroundTheScanSteps) {
    struct Case {
        std::u16string text, pattern;
        bool bContains, bEquals;
    } cases[] = {
        {u"", u"a", false, false},
        {u"a", u"", true, false},
        {u"", u"", true, true},
        {u"abc", u"abcd", false, false},
        {u"ABC", u"abc", true, true},
        {u"ＡＢＣ", u"abc", true, true},
        {u"ａbＣ", u"abc", true, true},
        {u"１２３", u"23", true, false},
        {u"あいうえおかき", u"き", true, false},           // 7 units: no eight-unit step
        {u"あいうえおかきく", u"く", true, false},         // the last unit of one step
        {u"あいうえおかきくけ", u"けこ", false, false},   // a pattern running off the end
        {u"あいうえおかきくけ", u"くけ", true, false},     // across the step's end
        {u"あいうえおかきくけこさしすせそた", u"た", true, false},  // 16 units
        {u"あいうえおかきくけこさしすせそたち", u"ち", true, false},  // 17: the last step moved back
        {u"あいうえおかきくけこさしすせそたち", u"きく", true, false},
        {u"ああああああああああああああああい", u"あい", true, false},
        {u"ああああああああああああああああ", u"あい", false, false},
        {u"xxxxxxxxxxxxApple", u"apple", true, false},
        {u"xxxxxxxxxxxxＡｐｐｌｅ", u"apple", true, false},
        {u"xxxxxxxxxxxxappl", u"apple", false, false},
        {u"xxxxxxxxx\uFF61xxxx", u"\u0081x", true, false},  // half-width forms fold down too
        {u"りんごジュース 1kg 【1000123】", u"【1000", true, false},
        {u"りんごジュース 1kg 【1000123】", u"１２３】", true, false},
    };
    for (const Case& c : cases) {
        const QFoldedSearch search(Folded(c.pattern));
        EXPECT_EQ(search.FoundIn(c.text), c.bContains) << Utf8(c.text) << " / " << Utf8(c.pattern);
        EXPECT_EQ(search.Equals(c.text), c.bEquals) << Utf8(c.text) << " / " << Utf8(c.pattern);
        if (c.bContains) {
            EXPECT_TRUE(SummaryAdmits(c.text, search)) << Utf8(c.text);
        }
    }
}

TEST(FoldedSearch, EveryUnitIsFoundByItsFoldedForm) {
    // Each unit, in a text short enough to be scanned unit by unit and in
    // one long enough for the eight-unit steps, at a step's start, inside
    // and in the moved-back last step.
    for (int c = 1; c <= 0xFFFF; ++c) {
        const char16_t unit = static_cast<char16_t>(c);
        const char16_t folded = NormalizeSearchUnit(unit);
        const char16_t filler = folded == u'あ' ? u'い' : u'あ';
        const QFoldedSearch search(std::u16string(1, folded));
        for (std::size_t nLength : {3u, 8u, 13u, 20u}) {
            for (std::size_t nAt : {std::size_t{0}, nLength / 2, nLength - 1}) {
                std::u16string text(nLength, filler);
                text[nAt] = unit;
                ASSERT_TRUE(search.FoundIn(text)) << c << " at " << nAt << " of " << nLength;
                ASSERT_TRUE(SummaryAdmits(text, search)) << c;
            }
            ASSERT_FALSE(search.FoundIn(std::u16string(nLength, filler))) << c;
        }
    }
}

TEST(FoldedSearch, RandomTextsAnswerAsFoldThenFind) {
    static const char16_t kUnits[] = {u'a', u'A', u'\uFF41', u'\uFF21', u'b', u'1', u'\uFF11', u'\uFF61',
                                      u'\u0081', u'う', u'ど', u'ん', u' '};
    std::mt19937 random(104);
    auto pick = [&] { return kUnits[random() % std::size(kUnits)]; };
    for (int n = 0; n < 20000; ++n) {
        std::u16string text(random() % 41, u' ');
        for (char16_t& c : text) c = pick();
        std::u16string pattern(1 + random() % 4, u' ');
        for (char16_t& c : pattern) c = pick();
        // Patterns taken from the text as often as made up.
        if (n % 2 && !text.empty()) {
            const std::size_t nFrom = random() % text.size();
            pattern = text.substr(nFrom, 1 + random() % (text.size() - nFrom));
        }
        pattern = Folded(pattern);
        const QFoldedSearch search(pattern);
        const bool bExpected = ReferenceContains(text, pattern);
        ASSERT_EQ(search.FoundIn(text), bExpected) << Utf8(text) << " / " << Utf8(pattern);
        ASSERT_EQ(search.Equals(text), Folded(text) == pattern) << Utf8(text) << " / " << Utf8(pattern);
        if (bExpected) {
            ASSERT_TRUE(SummaryAdmits(text, search)) << Utf8(text) << " / " << Utf8(pattern);
        }
    }
}
