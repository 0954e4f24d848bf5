// The texts of the list type dialog, the table maker and the CSS class
// chooser: which markers and template classes each offers, and the preview
// pages, whose placeholders are filled without touching the style sheet or
// other inserted text.

#include "model/util/QTagMakerText.h"
#include "model/util/QTextEncoding.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace zelk {
namespace {

// Char16_t text cannot be streamed into SCOPED_TRACE or a failure message, so it is turned into
// UTF-8 first.
std::string U8(std::u16string_view text) { return WideToUtf8(text); }

// Counts matches that do not overlap: each search resumes behind the whole previous match, so "aa"
// is found once in "aaa". The piece must not be empty, because the search would then stay at the
// same place forever.
size_t CountOf(std::u16string_view text, std::u16string_view piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::u16string_view::npos; at = text.find(piece, at + piece.size()))
        ++n;
    return n;
}

TEST(TagMakerTextTest, StyleClassesAreFilteredByTheirLeadingPrefix) {
    // The near misses matter here. "xclass.y" holds the prefix but not at its start, "Class.upper"
    // differs in case, and "class." leaves no name once the prefix is cut. In "ul.aul.b" only the
    // leading "ul." goes, which leaves "aul.b".
    const std::vector<std::u16string> classes{u"class.note", u"ul.menu", u"table.x", u"ol.steps", u"class.",
                                              u"xclass.y",   u"ul.aul.b", u"table.class.wide", u"Class.upper"};
    struct Case {
        std::u16string_view prefix;
        std::vector<std::u16string> offered;
    };
    const std::vector<Case> cases{
        {u"class.", {u"note"}},
        {u"ul.", {u"menu", u"aul.b"}},
        {u"ol.", {u"steps"}},
        {u"table.", {u"x", u"class.wide"}},
        {u"", {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(U8(test.prefix));
        EXPECT_EQ(FilterStyleClasses(classes, test.prefix), test.offered);
    }
    EXPECT_EQ(ListClassPrefix(QLIST_UNORDERED), u"ul.");
    EXPECT_EQ(ListClassPrefix(QLIST_ORDERED), u"ol.");
    // An unknown list kind gives the empty prefix, and the last case above shows that an empty
    // prefix offers no classes rather than all of them.
    EXPECT_TRUE(ListClassPrefix(2).empty());
}

TEST(TagMakerTextTest, ListMarkersFollowTheListKind) {
    std::set<int> ids;
    std::set<int> unordered;
    std::set<int> ordered;
    // The marker is bound by reference because FindListMarker is compared by address below: it
    // must return the very entry of the list, and a copy made here would never match.
    for (const QListMarker& marker : ListMarkers()) {
        ids.insert(marker.m_nId);
        if (IsListMarkerOffered(marker, QLIST_UNORDERED)) unordered.insert(marker.m_nId);
        if (IsListMarkerOffered(marker, QLIST_ORDERED)) ordered.insert(marker.m_nId);
        EXPECT_FALSE(IsListMarkerOffered(marker, 2)) << marker.m_nId;
        EXPECT_EQ(FindListMarker(marker.m_nId), &marker);
    }
    // The set drops repeated ids, so 19 means 19 different markers. The two kinds add up to this:
    // 9 unordered plus 13 ordered, less the shared 1124, 1113 and 1114. A marker offered to
    // neither kind would break that sum.
    EXPECT_EQ(ids.size(), 19u);
    EXPECT_EQ(unordered, (std::set<int>{1124, 1131, 1132, 1133, 1113, 1115, 1116, 1117, 1114}));
    EXPECT_EQ(ordered, (std::set<int>{1124, 1126, 1127, 1128, 1129, 1130, 1113, 1120, 1122, 1123, 1118, 1119, 1114}));
    EXPECT_EQ(FindListMarker(1000), nullptr);

    // ASSERT ends the test on a null result, before the next line dereferences it.
    ASSERT_NE(DefaultListMarker(QLIST_UNORDERED), nullptr);
    EXPECT_EQ(DefaultListMarker(QLIST_UNORDERED)->m_attributes, u"type=\"disc\"");
    ASSERT_NE(DefaultListMarker(QLIST_ORDERED), nullptr);
    EXPECT_EQ(DefaultListMarker(QLIST_ORDERED)->m_attributes, u"type=\"1\"");
    EXPECT_EQ(DefaultListMarker(5), nullptr);
    EXPECT_EQ(FindListMarker(1122)->m_attributes, u"style=\"list-style-type: lower-alpha\"");
    EXPECT_TRUE(FindListMarker(1113)->m_attributes.empty());
    EXPECT_TRUE(FindListMarker(1113)->m_bStyleColumn);
    EXPECT_FALSE(FindListMarker(1124)->m_bStyleColumn);
}

TEST(TagMakerTextTest, ListPreviewPage) {
    EXPECT_EQ(U8(BuildListPreviewPage(u"li { color: red; }", QLIST_ORDERED, u"type=\"1\"", u"steps")),
              "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
              "\"http://www.w3.org/TR/html4/loose.dtd\"><html>\r\n<head>\r\n\r\n"
              "<meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">"
              "<meta http-equiv=\"content-language\" content=\"ja\">\r\n"
              "<style type=\"text/css\"><!--\r\nli { color: red; }\r\n--></style>\r\n</head>\r\n<body>\r\n"
              "<div id=\"main\">\r\n<div class=\"steps\">\r\n"
              "<ol type=\"1\"><li>リスト１</li><li>リスト２</li><li>リスト３</li><li>リスト４</li><li>リスト５</li></ol>\r\n"
              "</div>\r\n</div>\r\n</body>\r\n</html>\r\n");
    // No marker keeps the blank before ">" as the tag stands in the page.
    const std::u16string plain = BuildListPreviewPage(u"", QLIST_UNORDERED, u"", u"");
    EXPECT_NE(plain.find(u"<ul ><li>"), std::u16string::npos);
    // An empty class name keeps the div and its empty attribute, unlike ApplyTableClass, which
    // then adds no attribute.
    EXPECT_NE(plain.find(u"<div class=\"\">"), std::u16string::npos);
}

TEST(TagMakerTextTest, InsertedTextsAreNeverRewritten) {
    // The style sheet is full of the words that serve as placeholders. Filling them one after
    // another over the whole page would replace these as well.
    const std::u16string css = u"/* TAG CLASS LIST CSS META1 DOCTYPE TABLE テスト文字列 */ .x { }";
    struct Case {
        const char* name;
        std::u16string page;
        // A view into css, sample or table, which are declared before the cases and so outlive
        // them.
        std::u16string_view kept;
    };
    const std::u16string sample = u"CLASS と TAG と テスト文字列";
    const std::u16string table = u"<table><tr><td>TD CSS</td></tr></table>";
    const std::vector<Case> cases{
        {"list", BuildListPreviewPage(css, QLIST_ORDERED, u"type=\"a\"", u"LIST"), css},
        {"class", BuildClassPreviewPage(css, sample, u"CLASS"), css},
        {"class sample", BuildClassPreviewPage(css, sample, u"CLASS"), sample},
        {"table", BuildTablePreviewPage(kTablePreviewTemplate, css, table, true), css},
        {"table itself", BuildTablePreviewPage(kTablePreviewTemplate, css, table, true), table},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Exactly one: none would mean the inserted text was altered, two that it was inserted
        // twice.
        EXPECT_EQ(CountOf(test.page, test.kept), 1u) << U8(test.page);
    }
    // The class name is inserted text too and must stay "LIST". The index relies on the list page
    // being the first case.
    EXPECT_NE(cases[0].page.find(u"<div class=\"LIST\">"), std::u16string::npos);
}

TEST(TagMakerTextTest, ClassNamesAreEscapedInAttributes) {
    // Unescaped, the first quote would close the attribute and start a new one. The expected text
    // also shows that the "&" of "&quot;" is not escaped a second time.
    const std::u16string hostile = u"x\" onclick=\"alert(1)<b>&";
    const std::u16string escaped = u"x&quot; onclick=&quot;alert(1)&lt;b&gt;&amp;";
    EXPECT_NE(BuildListPreviewPage(u"", QLIST_UNORDERED, u"", hostile).find(u"class=\"" + escaped + u"\""),
              std::u16string::npos);
    EXPECT_NE(BuildClassPreviewPage(u"", u"s", hostile).find(u"class=\"" + escaped + u"\""), std::u16string::npos);
    const std::u16string table = u"\r\n<table>\r\n<tr><td>TD</td></tr>\r\n\r\n</table>\r\n";
    EXPECT_EQ(ApplyTableClass(table, hostile),
              u"\r\n<table class=\"" + escaped + u"\">\r\n<tr><td>TD</td></tr>\r\n\r\n</table>\r\n");
    EXPECT_EQ(ApplyTableClass(table, u"spec"), u"\r\n<table class=\"spec\">\r\n<tr><td>TD</td></tr>\r\n\r\n</table>\r\n");
    // Without a class the table text comes back unchanged.
    EXPECT_EQ(ApplyTableClass(table, u""), table);
}

TEST(TagMakerTextTest, ClassAndTablePreviewPages) {
    const std::u16string classPage = BuildClassPreviewPage(u".note { }", u"選んだ<b>文</b>", u"note");
    EXPECT_NE(classPage.find(u"<div class=\"note\">選んだ<b>文</b></div>"), std::u16string::npos)
        << "the sample is the editor's HTML and stays HTML";
    EXPECT_EQ(classPage.find(kClassSampleText), std::u16string::npos);
    // A backward search starting at 0 can match only at the front, so this tests that the page
    // begins with the doctype.
    EXPECT_EQ(classPage.rfind(kPreviewDoctype, 0), 0u);

    EXPECT_EQ(U8(BuildTablePreviewPage(kTablePreviewTemplate, u"td { }", u"<table></table>", true)),
              "<html><head><style type=\"text/css\"><!--\r\ntd { }\r\n--></style></head><body><div id=\"main\">\r\n"
              "<table></table>\r\n</div></body></html>");
    // Without a class the site's styles stay out of the preview.
    const std::u16string plain = BuildTablePreviewPage(kTablePreviewTemplate, u"td { }", u"<table></table>", false);
    // With false as the last argument the word CSS itself stays in the style element.
    EXPECT_NE(plain.find(u"<!--\r\nCSS\r\n-->"), std::u16string::npos);
    EXPECT_EQ(plain.find(u"td { }"), std::u16string::npos);
    // A template of the user's own: every placeholder is filled.
    EXPECT_EQ(BuildTablePreviewPage(u"<style>CSS</style>TABLE<hr>TABLE", u"a{}", u"<t>", true),
              u"<style>a{}</style><t><hr><t>");
}

TEST(TagMakerTextTest, PlaceholdersFillInOnePass) {
    // META1 becomes "a", META2 becomes "META1", and that new text is not searched again. META also
    // fits at the first two places but is taken only at the third, giving "aMETA1 m".
    EXPECT_EQ(FillPlaceholders(u"META1META2 META", {{u"META1", u"a"}, {u"META2", u"META1"}, {u"META", u"m"}}),
              u"aMETA1 m");
    // The result follows the order of the text, not of the list: TABLE gives 2, then TAG gives 1.
    EXPECT_EQ(FillPlaceholders(u"TABLETAG", {{u"TAG", u"1"}, {u"TABLE", u"2"}}), u"21");
    EXPECT_EQ(FillPlaceholders(u"", {{u"A", u"b"}}), u"");
    // An empty name would match at every position without using up any text, so it is ignored.
    EXPECT_EQ(FillPlaceholders(u"AB", {{u"", u"x"}}), u"AB");
}

}  // namespace
}  // namespace zelk
