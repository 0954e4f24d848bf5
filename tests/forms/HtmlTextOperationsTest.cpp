// The content editor's text operations without a window: inserting, wrapping,
// lists and replacements on a text and its selection, the key chords and
// tag commands, where a data content's products lie, the choice between an
// in-place preview and a full build, and the blog templates' names.

#include "forms/QHtmlTextOperations.h"
#include "model/util/QTextEncoding.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zelk {
namespace {

// Runs the editor's text operations as plain functions, with no control involved. In the editing
// tests a marked string is parsed into a text with two offsets, the operation returns an edit
// computed from that state, ApplyTextEdit carries it out, and the result is written back as a
// marked string to compare with the expected one. The remaining tests call lookup and naming
// functions directly. Strings that may hold Japanese or markup are converted to UTF-8 here, so
// that a failed comparison prints readable text.
std::string U8(std::u16string_view text) { return WideToUtf8(text); }

// "[" and "]" mark the selection (or "|" the caret) of a state written as
// one string, so the cases read as the user sees them.
QTextState Parse(std::u16string_view marked) {
    QTextState state;
    for (const char16_t c : marked) {
        // Marks are not copied into the text, so the size so far is the offset the mark stands
        // for: "ab[cd]ef" gives "abcdef" with 2 and 4. A case text therefore cannot contain
        // brackets or bars of its own.
        if (c == u'[') {
            state.nStart = static_cast<int>(state.text.size());
        } else if (c == u']') {
            state.nEnd = static_cast<int>(state.text.size());
        } else if (c == u'|') {
            state.nStart = state.nEnd = static_cast<int>(state.text.size());
        } else {
            state.text += c;
        }
    }
    return state;
}

// The reverse of Parse, for a state whose start is not beyond its end. The closing mark goes in
// first, since inserting at the start would shift the end by one. An empty selection comes out as
// a bar.
std::u16string Show(const QTextState& state) {
    std::u16string out = state.text;
    if (state.nStart == state.nEnd) return out.insert(static_cast<std::size_t>(state.nStart), u"|");
    out.insert(static_cast<std::size_t>(state.nEnd), u"]");
    return out.insert(static_cast<std::size_t>(state.nStart), u"[");
}

// The edit is computed from the state before anything changes, then applied to that same state.
// The operation is a plain function pointer, so the lambdas in the case tables must not capture
// anything.
std::u16string After(std::u16string_view marked, QTextEdit (*op)(const QTextState&)) {
    QTextState state = Parse(marked);
    ApplyTextEdit(state, op(state));
    return Show(state);
}

struct EditCase {
    const char* name;
    std::u16string_view before;
    QTextEdit (*op)(const QTextState&);
    std::u16string_view after;
};

TEST(HtmlTextOperations, EditsOfTextAndSelection) {
    // The control's form has a single \n per break, so inserting <br>\r\n at 1 adds five
    // characters and the caret lands at 6. In the lists a final break opens no further item, while
    // an empty line between two others does. Escaping must not revisit its own output: if < were
    // converted before &, it would end as &amp;lt; instead of &lt;. The reversed case parses to
    // start 4 and end 2 and must still wrap "cd".
    const EditCase cases[] = {
        {"insert lands after the selection, caret after it", u"ab[cd]ef",
         [](const QTextState& s) { return InsertTextEdit(s, u"<br>"); }, u"abcd<br>|ef"},
        {"insert at the start puts the caret at least at 1", u"|", [](const QTextState& s) { return InsertTextEdit(s, u""); },
         u"|"},
        {"insert carries line breaks in the control's form", u"a|b",
         [](const QTextState& s) { return InsertTextEdit(s, u"<br>\r\n"); }, u"a<br>\n|b"},
        {"wrap with nothing selected inserts the empty pair", u"x|y",
         [](const QTextState& s) { return WrapSelectionEdit(s, u"<b>", u"</b>"); }, u"x<b></b>|y"},
        {"wrap puts the caret after the closing tag", u"x[mid]y",
         [](const QTextState& s) { return WrapSelectionEdit(s, u"<p>", u"</p>\r\n"); }, u"x<p>mid</p>\n|y"},
        {"a list of two lines ending in a break has two items", u"[one\ntwo\n]",
         [](const QTextState& s) { return InsertListEdit(s, u"<ul>", u"<li>", u"</li>", u"</ul>"); },
         u"<ul>\n<li>one</li>\n<li>two</li>\n</ul>|"},
        {"an empty line in the middle is an empty item", u"[a\n\nb]",
         [](const QTextState& s) { return InsertListEdit(s, u"<ol>", u"<li>", u"</li>", u"</ol>"); },
         u"<ol>\n<li>a</li>\n<li></li>\n<li>b</li>\n</ol>|"},
        {"a list without a selection is the empty list", u"|",
         [](const QTextState& s) { return InsertListEdit(s, u"<ul>", u"<li>", u"</li>", u"</ul>"); },
         u"<ul><li></li></ul>|"},
        {"replace keeps the new text selected", u"a [b c] d",
         [](const QTextState& s) { return ReplaceInSelectionEdit(s, u" ", u"&nbsp;"); }, u"a [b&nbsp;c] d"},
        {"replace without a selection changes nothing", u"a |b c",
         [](const QTextState& s) { return ReplaceInSelectionEdit(s, u" ", u"&nbsp;"); }, u"a |b c"},
        {"every character is converted once, the ampersand first", u"[<a href=\"x\">&\\ </a>]",
         [](const QTextState& s) { return EscapeAllEdit(s); },
         u"[&lt;a&nbsp;href=&quot;x&quot;&gt;&amp;&yen;&nbsp;&lt;/a&gt;]"},
        {"made entities are not converted again", u"[&lt;]", [](const QTextState& s) { return EscapeAllEdit(s); },
         u"[&amp;lt;]"},
        {"the angle conversion does both", u"[<i>]", [](const QTextState& s) { return RunEscapeCommand(s, 0); },
         u"[&lt;i&gt;]"},
        {"escapes without a selection do nothing", u"<|>", [](const QTextState& s) { return RunEscapeCommand(s, 5); },
         u"<|>"},
        {"a reversed selection counts as the same range", u"ab]cd[ef",
         [](const QTextState& s) { return WrapSelectionEdit(s, u"<i>", u"</i>"); }, u"ab<i>cd</i>|ef"},
    };
    for (const EditCase& c : cases) EXPECT_EQ(U8(After(c.before, c.op)), U8(c.after)) << c.name;
}

TEST(HtmlTextOperations, LineBreaksConvertBetweenControlAndModel) {
    // The pair \r\n must become one break, not two, and a lone \r counts as a break as well. In
    // the other direction a \r\n already there must not gain a second \r.
    EXPECT_EQ(ToControlText(u"a\r\nb\rc\nd"), u"a\nb\nc\nd");
    EXPECT_EQ(ToModelText(u"a\nb\r\nc"), u"a\r\nb\r\nc");
    // The round trip is exact for text that uses \r\n throughout; a lone \r or \n would come back
    // as \r\n.
    EXPECT_EQ(ToModelText(ToControlText(u"<p>\r\n</p>\r\n")), u"<p>\r\n</p>\r\n");
}

TEST(HtmlTextOperations, KeyChordsInsertOrWrap) {
    struct ChordCase {
        bool bShift;
        QChordKey key;
        std::u16string_view after;  // applied to "[x]"
    };
    // Inserting chords keep the selected x and add after it, wrapping chords surround it, and both
    // leave a bare caret at the end. Enter, C and P have a Shift form here, and P's differs in
    // kind: without Shift it wraps, with Shift it closes one paragraph and opens the next.
    const ChordCase cases[] = {
        {true, QChordKey::Enter, u"x<br clear=\"all\">\n|"},
        {true, QChordKey::C, u"<p align=\"center\">x</p>\n|"},
        {true, QChordKey::P, u"x</p>\n<p>|"},
        {false, QChordKey::Enter, u"x<br>\n|"},
        {false, QChordKey::Space, u"x&nbsp;|"},
        {false, QChordKey::Two, u"x&quot;|"},
        {false, QChordKey::Six, u"x&amp;|"},
        {false, QChordKey::B, u"<blockquote>x</blockquote>\n|"},
        {false, QChordKey::D, u"<div class=\"\">x</div>|"},
        {false, QChordKey::P, u"<p>x</p>|"},
        {false, QChordKey::S, u"<span class=\"\">x</span>|"},
        {false, QChordKey::Comma, u"x&lt;|"},
        {false, QChordKey::Period, u"x&gt;|"},
        {false, QChordKey::Yen, u"x&yen;|"},
        // Shift without a Shift form of its own: as without Shift.
        {true, QChordKey::B, u"<blockquote>x</blockquote>\n|"},
    };
    for (const ChordCase& c : cases) {
        QTextState state = Parse(u"[x]");
        const QTextCommand command = FindKeyChord(c.bShift, c.key);
        // None is the answer for an unknown chord, so a missing entry stops the test here instead
        // of showing up as a wrong text.
        ASSERT_NE(command.kind, QTextCommand::None);
        ApplyTextEdit(state, RunTextCommand(state, command));
        EXPECT_EQ(U8(Show(state)), U8(c.after)) << static_cast<int>(c.key) << " shift " << c.bShift;
    }
}

TEST(HtmlTextOperations, TagCommandTableCoversEveryRowOnce) {
    std::set<int> rows;
    for (const QTagCommandInfo& info : GetTagCommands()) {
        // insert() reports false in second when the row is already in the set, which exposes two
        // commands sharing a row.
        EXPECT_TRUE(rows.insert(info.nRow).second) << info.nRow;
        EXPECT_FALSE(info.description.empty());
    }
    EXPECT_EQ(rows.size(), std::size_t(kTagCommandCount));
    // Distinct rows counted from 0, as many as there are commands and with this highest value,
    // leave no gap in the numbering.
    EXPECT_EQ(*rows.rbegin(), kTagCommandCount - 1);

    // Indexed by group. The sizes add up to 34, which agrees with row 33 for the last command of
    // group 9 below.
    const int expectedSizes[kTagGroupCount] = {2, 4, 2, 6, 9, 2, 1, 1, 1, 6};
    for (int g = 0; g < kTagGroupCount; ++g) {
        const auto commands = GetGroupCommands(g);
        ASSERT_EQ(static_cast<int>(commands.size()), expectedSizes[g]) << g;
        // A command's nIndex is its place within the group, so a group and index pair names the
        // same command in the lookups as in this list.
        for (int i = 0; i < static_cast<int>(commands.size()); ++i) EXPECT_EQ(commands[std::size_t(i)].nIndex, i);
    }
    EXPECT_TRUE(GetGroupCommands(10).empty());
    EXPECT_TRUE(GetGroupCommands(-1).empty());
    // The third row of group 4 is code.
    EXPECT_TRUE(GetGroupCommands(4)[2].description.starts_with(u"<code>-</code>\r\n"));
    // Row order is not group order: row 0 belongs to group 1, so the commands of group 0 lie
    // further down.
    EXPECT_EQ(GetGroupCommands(1)[0].nRow, 0);
    EXPECT_EQ(GetGroupCommands(9)[5].nRow, 33);
}

TEST(HtmlTextOperations, PlainTagCommandsWrapTheirTags) {
    struct TagCase {
        int nGroup, nIndex;
        std::u16string_view after;  // applied to "[t]"
    };
    // The first case inserts its tag after the selected text, as <br> has nothing to enclose; the
    // others wrap it.
    const TagCase cases[] = {
        {1, 0, u"t<br>|"},          {1, 3, u"<pre>t</pre>|"},       {2, 1, u"<tt>t</tt>|"},
        {3, 4, u"<sup>t</sup>|"},   {4, 6, u"<blockquote>t</blockquote>|"}, {4, 8, u"<ins>t</ins>|"},
    };
    for (const TagCase& c : cases) {
        QTextState state = Parse(u"[t]");
        ApplyTextEdit(state, RunTextCommand(state, FindPlainTagCommand(c.nGroup, c.nIndex)));
        EXPECT_EQ(U8(Show(state)), U8(c.after)) << c.nGroup << "/" << c.nIndex;
    }
    // The commands with a dialog, and unknown ones, are no plain tags.
    for (const auto& [g, i] : {std::pair{0, 0}, {5, 1}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {3, 6}, {1, -1}})
        EXPECT_EQ(FindPlainTagCommand(g, i).kind, QTextCommand::None) << g << "/" << i;
    // Group 9 has six commands, so index 5 is the last escape and 6 is already outside.
    EXPECT_TRUE(IsEscapeCommand(9, 5));
    EXPECT_FALSE(IsEscapeCommand(9, 6));
}

TEST(HtmlTextOperations, PlacementOfProductsOnPages) {
    // Three per page: positions 10.. on page 0, 20.. on page 1 (two only).
    const QPlacementList placements = {{0, 10}, {0, 11}, {0, 12}, {1, 20}, {1, 21}};
    EXPECT_EQ(CountPlacedPages(placements), 2);
    EXPECT_EQ(CountPlacedPages({}), 0);
    // The expected values fit page * 3 + product as an index into the list: page 0, product 2 is
    // entry 2, position 12, and page 1, product 1 is entry 4, position 21. Page 1, product 2 would
    // be entry 5, past the end, and gives -1.
    EXPECT_EQ(PlacedPosition(placements, 3, 0, 2), 12);
    EXPECT_EQ(PlacedPosition(placements, 3, 1, 1), 21);
    EXPECT_EQ(PlacedPosition(placements, 3, 1, 2), -1);
    EXPECT_EQ(PlacedPosition(placements, 3, -1, 0), -1);

    struct ChoiceCase {
        QEditorChoice in;
        QEditorChoice out;
    };
    const ChoiceCase cases[] = {
        {{1, 1, 3}, {1, 1, 3}},  // inside everything
        {{2, 0, 0}, {0, 0, 0}},  // beyond the pages
        {{0, 3, 1}, {0, 0, 0}},  // beyond a page's products
        {{1, 2, 1}, {0, 0, 0}},  // beyond the product count (5)
        {{0, 0, 4}, {0, 0, 0}},  // beyond the fields
    };
    for (const ChoiceCase& c : cases) {
        // The limits are 2 pages, 3 products a page, 5 products and the field count. One value out
        // of range resets all three: {1, 2, 1} fits its page and field limits, but 1 * 3 + 2 = 5
        // is no product, so page and field fall back to 0 too.
        const QEditorChoice got = ValidateEditorChoice(c.in, 2, 3, 5, kUserFieldCount);
        EXPECT_EQ(got.nPage, c.out.nPage);
        EXPECT_EQ(got.nProduct, c.out.nProduct);
        EXPECT_EQ(got.nField, c.out.nField);
    }
    EXPECT_EQ(UserFieldName(3), u"ユーザー商品キーワード１");
    EXPECT_EQ(UserFieldLabel(0), u"商品紹介１");
    // An index past the last field gives an empty name, not an error.
    EXPECT_TRUE(UserFieldName(4).empty());
}

TEST(HtmlTextOperations, InPlacePreviewNeedsTheSamePageSet) {
    const std::vector<std::u16string> built = {u"C:\\w\\temporary\\a.html", u"C:\\w\\temporary\\b.html"};
    EXPECT_TRUE(CanUpdateInPlace(built, built));
    // Two equal but empty lists are refused: without a built page there is nothing to update.
    EXPECT_FALSE(CanUpdateInPlace({}, {}));
    EXPECT_FALSE(CanUpdateInPlace(built, {built[0]}));
    // Names are compared with their case, so B.html is another page than b.html and calls for a
    // full build.
    EXPECT_FALSE(CanUpdateInPlace(built, {built[0], u"C:\\w\\temporary\\B.html"}));

    EXPECT_EQ(PagedFileName(u"/t/list.html", 0), u"/t/list.html");
    // Page 0 keeps the plain name. Later pages get their number before the extension, padded to
    // four digits but not cut to them, as 12345 shows.
    EXPECT_EQ(PagedFileName(u"/t/list.html", 3), u"/t/list_0003.html");
    EXPECT_EQ(PagedFileName(u"/t/list.html", 12345), u"/t/list_12345.html");
    // The anchor's name works as an address fragment.
    EXPECT_EQ(InPlacePreviewHtml(u"<p>x</p>"), u"<a name=\"target_content\"></a><p>x</p>");
}

TEST(HtmlTextOperations, BlogTemplateNamesAndDescriptions) {
    EXPECT_EQ(BlogTemplateName(u"C:\\root\\other\\template\\紹介.content"), u"紹介.content");
    EXPECT_EQ(BlogTemplateName(u"plain.content"), u"plain.content");
    struct DescriptionCase {
        std::u16string_view text;
        std::u16string_view description;
    };
    // The description ends at the first ); after its own opening. In the last case an earlier );
    // stands inside put(), so a search from the start of the text would stop too soon. A missing,
    // empty or unclosed description gives an empty string alike, so the result does not tell them
    // apart.
    const DescriptionCase cases[] = {
        {u"name(a);\r\ndescription(商品を紹介します);\r\nput(x);", u"商品を紹介します"},
        {u"description();", u""},
        {u"name(a); put(x);", u""},
        {u"description(never closed", u""},
        {u"put(\");\"); description(second);", u"second"},
    };
    for (const DescriptionCase& c : cases) EXPECT_EQ(U8(BlogTemplateDescription(c.text)), U8(c.description));
}

}  // namespace
}  // namespace zelk
