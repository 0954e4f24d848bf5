#include "model/util/QTextBuffer.h"

#include <gtest/gtest.h>

using namespace zelk;

TEST(QTextBuffer, FindMatchesPiecesInOrder) {
    struct Case {
        std::u16string text;
        int start;
        std::u16string pattern;
        int position;
        std::u16string matched;  // "(unchanged)" when the search fails
    } cases[] = {
        {u"<!--__A__--> <!--__B__-->", 0, u"<!--__*__-->", 0, u"<!--__A__-->"},
        {u"<!--__A__--> <!--__B__-->", 1, u"<!--__*__-->", 13, u"<!--__B__-->"},
        {u"a[b]c[d]", 0, u"[*]", 1, u"[b]"},
        {u"axyz", 0, u"x*", 1, u"x"},          // a trailing "*" adds nothing
        {u"abcabc", 2, u"*c", 2, u"c"},        // a leading "*" begins at the start
        {u"abc", 0, u"abc", 0, u"abc"},
        {u"abc", 0, u"abd", -1, u"(unchanged)"},
        {u"abc", 4, u"a", -1, u"(unchanged)"},  // start beyond the length
        {u"abc", -1, u"a", -1, u"(unchanged)"},
        {u"abc", 3, u"", 3, u""},               // an empty pattern matches at once
        {u"abc", 3, u"*", 3, u""},
        {u"<!--__名前開始__-->本文<!--__名前終了__-->後",
         0, u"<!--__名前開始__-->*<!--__名前終了__-->", 0, u"<!--__名前開始__-->本文<!--__名前終了__-->"},
        {u"_ID_LINK(1::2) _ID_LINK(3::4)", 1, u"_ID_LINK(*)", 15, u"_ID_LINK(3::4)"},
        {u"#a(1); #b(2);", 0, u"#*(*);", 0, u"#a(1);"},
        {u"ab", 0, u"a**b", 0, u"ab"},          // empty pieces between stars
        {u"x(", 0, u"(*)", -1, u"(unchanged)"},
        {u"ABC", 0, u"abc", -1, u"(unchanged)"},  // case-sensitive
    };
    for (const auto& c : cases) {
        QTextBuffer buffer(c.text);
        std::u16string matched = u"(unchanged)";
        EXPECT_EQ(buffer.Find(c.start, matched, c.pattern), c.position)
            << ::testing::PrintToString(c.pattern) << " in " << ::testing::PrintToString(c.text);
        EXPECT_EQ(matched, c.matched) << ::testing::PrintToString(c.pattern);
        EXPECT_EQ(buffer.m_strText, c.text);
    }
}

TEST(QTextBuffer, ReplaceFirstReplacesOneOccurrence) {
    struct Case {
        std::u16string text, search;
        int start;
        std::u16string replacement;
        int position;
        std::u16string after;
    } cases[] = {
        {u"cabab", u"ab", 2, u"xyz", 3, u"cabxyz"},
        {u"cabab", u"ab", 0, u"", 1, u"cab"},
        {u"cabab", u"", 0, u"x", -1, u"cabab"},    // an empty search text fails
        {u"cabab", u"ab", 6, u"x", -1, u"cabab"},  // start beyond the length
        {u"cabab", u"ab", -1, u"x", -1, u"cabab"},
        {u"cabab", u"zz", 0, u"x", -1, u"cabab"},
        {u"cabab", u"ab", 5, u"x", -1, u"cabab"},  // start at the end: nothing follows
        {u"日本語", u"本", 0, u"ほん", 1, u"日ほん語"},
    };
    for (const auto& c : cases) {
        QTextBuffer buffer(c.text);
        EXPECT_EQ(buffer.ReplaceFirst(c.search, c.start, c.replacement), c.position)
            << ::testing::PrintToString(c.search) << " in " << ::testing::PrintToString(c.text);
        EXPECT_EQ(buffer.m_strText, c.after);
    }
}

TEST(QTextBuffer, FindAndReplaceLoopFillsEveryMarker) {
    // The way the page engine uses it: find a marker, replace it, go on after
    // the inserted text (which itself looks like a marker and must stay).
    QTextBuffer buffer(u"<p>_ID_LINK(1)</p><p>_ID_LINK(2)</p>");
    int pos = 0;
    std::u16string matched;
    int count = 0;
    while ((pos = buffer.Find(pos, matched, u"_ID_LINK(*)")) >= 0) {
        const std::u16string replacement = u"_ID_LINK(x)";
        buffer.ReplaceFirst(matched, pos, replacement);
        pos += static_cast<int>(replacement.size());
        ++count;
    }
    EXPECT_EQ(count, 2);
    EXPECT_EQ(buffer.m_strText, u"<p>_ID_LINK(x)</p><p>_ID_LINK(x)</p>");
}
