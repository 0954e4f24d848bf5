// Marked strings and the name table behind the name choice: which names a
// marked list checks, and how the list is rebuilt when the user changes the
// selection of the table.

#include "model/QNameChoice.h"

#include <gtest/gtest.h>

namespace zelk {
namespace {

TEST(MarkedStrings, TheMarkIsTheFirstCharacterAndOnlyTheBlackDotChecks) {
    EXPECT_TRUE(IsMarkedChecked(u"●a"));
    EXPECT_FALSE(IsMarkedChecked(u"○a"));
    EXPECT_FALSE(IsMarkedChecked(u"xa"));  // no mark: shown unchecked, first character lost
    EXPECT_EQ(MarkedName(u"xa"), u"a");
    EXPECT_FALSE(IsMarkedChecked(u""));
    EXPECT_EQ(MarkedName(u""), u"");
    std::u16string s = u"○名前";
    SetMark(s, true);
    EXPECT_EQ(s, u"●名前");
    std::u16string empty;
    SetMark(empty, true);
    EXPECT_TRUE(empty.empty());
}

TEST(MarkedStrings, RebuildingKeepsEarlierMarksAndChecksNewNames) {
    std::vector<QNameEntry> table = {{u"A"}, {u"B"}, {u"C"}, {u"A"}};
    const std::vector<std::u16string> before = {u"○B", u"●C", u"●gone"};
    SelectMarkedNames(table, before);
    EXPECT_FALSE(table[0].m_bSelected);
    EXPECT_TRUE(table[1].m_bSelected);
    EXPECT_TRUE(table[2].m_bSelected);

    // The user checks A (both entries of that name), unchecks C.
    table[0].m_bSelected = true;
    table[2].m_bSelected = false;
    EXPECT_EQ(MarkSelectedNames(table, before), (std::vector<std::u16string>{u"●A", u"○B"}));
}

}  // namespace
}  // namespace zelk
