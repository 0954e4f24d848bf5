// The comment markers of page templates on a real site: menu script blocks
// run from a compiled ".menu" file of a template folder, the seven value
// markers with the menu path and an injected clock, style image blocks from
// a real "define.txt", and the removal of blocks that nothing filled.

#include "engine/QTemplateMarkers.h"

#include "tests/engine/EngineFixtures.h"
#include "tests/model/util/TempFolder.h"

#include "engine/QTemplateCache.h"
#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QPage.h"
#include "model/QProject.h"
#include "model/QSite.h"
#include "model/util/QTextBuffer.h"
#include "model/util/QTextEncoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace zelk {
namespace {

using zelk::testing::TempFolder;
using zelk::testing::WriteBytes;

using test::U8;
using zelk::testing::ScopedRoot;

// 2024-06-15 12:00 UTC: the same year in every time zone.
constexpr std::int64_t kMid2024 = 1718452800;
// 1999-06-15 12:00 UTC.
constexpr std::int64_t kMid1999 = 929448000;

// A project with one site (the defaults of a new site: the top menu "TOP"
// in the first class), in a fresh program root.
class MarkerSite : public ::testing::Test {
protected:
    // The site is filled before any test body runs, so each test starts from the same name, author
    // and description and changes only what it is about.
    MarkerSite() {
        auto site = std::make_unique<QSite>();
        site->InitNewDefaults();
        // The plain pointer has to be taken before the move: afterwards the project owns the site
        // and the local unique_ptr is empty.
        m_pSite = site.get();
        m_project.AddSite(std::move(site));
        m_pSite->SetName(u"ゼルク商店");
        // Holds all three kinds of line break, \r\n, \n and a trailing \r, so the one-line
        // description test covers each of them and expects 一行目二行目三行目.
        m_pSite->m_strDescription = u"一行目\r\n二行目\n三行目\r";
        m_pSite->m_strAuthor = u"作者";
    }

    // Relies on InitNewDefaults having made the first class with a menu in it. The menu belongs to
    // the site, so callers must not delete it.
    QCategory* Top() const { return m_pSite->m_classes.GetAt(0)->m_menus.GetAt(0); }

    // Returns a pointer that does not own the menu; the parent takes it over in AddCategory. The
    // folder name is set apart from the title because links are built from folders and files,
    // while the title is only the text shown.
    QCategory* AddMenu(QCategory* parent, std::u16string_view title, std::u16string_view folder) {
        auto menu = std::make_unique<QCategory>();
        menu->SetTitle(title);
        menu->m_strFolder = folder;
        QCategory* p = menu.get();
        parent->AddCategory(std::move(menu));
        return p;
    }

    // Each page gets a summary with a line break inside, so the summary marker has something to
    // join: "概要\r\nの続き" is expected as 概要の続き. The menu takes ownership and the returned pointer
    // only refers to the page.
    QPage* AddPage(QCategory* menu, std::u16string_view file, std::u16string_view title = u"ページ") {
        auto page = std::make_unique<QPage>();
        page->m_strFileName = file;
        page->SetTitle(title);
        page->m_strSummary = u"概要\r\nの続き";
        QPage* p = page.get();
        menu->AddPage(std::move(page));
        return p;
    }

    // Writes a template file and loads the template folder into the cache.
    void LoadTemplate(std::u16string_view relative, std::u16string_view text) {
        // Script and definition texts are written as UTF-8, the encoding the cache tests also
        // write their template files in.
        WriteBytes(m_template / relative, U8(text));
        // Clearing first drops the records of an earlier load, so the counts the tests assert are
        // those of the folder as it is now.
        m_pSite->m_templateCache.Clear();
        m_pSite->m_templateCache.LoadFolder(m_template.Path());
    }

    // Callers append a file name straight to this, so the folder has to end with its separator.
    std::u16string Out() const { return m_pSite->GetOutputFolder(); }

    // Works on its own copy of the text, because ExpandValueMarkers changes its argument in place.
    // The output path is fixed to index.html in the output folder, so a test whose links depend on
    // a deeper page must call ExpandValueMarkers or BuildMenuPath itself.
    std::u16string Expand(std::u16string text, const QNode* page, std::int64_t now = kMid2024) {
        m_pSite->ExpandValueMarkers(text, Out() + u"index.html", page, [now] { return now; });
        return text;
    }

    // Members are built in this order and destroyed in reverse: the root exists before the
    // constructor body makes the site, and the project with its site goes before both folders.
    ScopedRoot m_root;
    TempFolder m_template;
    QProject m_project;
    // Not owned: the project holds the site, and this pointer is valid as long as the project
    // keeps it.
    QSite* m_pSite = nullptr;
};

// ---- Menu script blocks -----------------------------------------------------

constexpr std::u16string_view kMenuScript =
    u"name(品目);\r\n"
    u"put(<ul>);\r\n"
    u"replace(品目名);\r\n"
    u"put(</ul>);\r\n";

// The expected text is the two put calls around the callback's answer: <ul>, then りんご for 品目名,
// then </ul>. The markers and the sample between them disappear, while text outside the block is
// untouched.
TEST_F(MarkerSite, MenuScriptBlocksAreReplacedByTheScriptsOutput) {
    LoadTemplate(u"コンテンツテンプレート\\品目.menu", kMenuScript);
    // Stops here if the script was not taken into the cache; otherwise every case below would fail
    // for a reason that has nothing to do with blocks.
    ASSERT_EQ(m_pSite->m_templateCache.GetMenuCount(), 1);

    const struct {
        const char* what;
        std::u16string text;
        std::u16string expected;
        int runs;
    } cases[] = {
        {"block at the very start", u"<!--__品目開始__-->x<!--__品目終了__-->後", u"<ul>りんご</ul>後", 1},
        {"block inside the page", u"前<!--__品目開始__-->\r\n<li>見本</li>\r\n<!--__品目終了__-->後",
         u"前<ul>りんご</ul>後", 1},
        {"only the first block", u"<!--__品目開始__-->a<!--__品目終了__-->|<!--__品目開始__-->b<!--__品目終了__-->",
         u"<ul>りんご</ul>|<!--__品目開始__-->b<!--__品目終了__-->", 1},
        {"no block: the script does not run", u"<p>本文</p>", u"<p>本文</p>", 0},
        {"start marker without end", u"<!--__品目開始__-->残る", u"<!--__品目開始__-->残る", 0},
        {"another name", u"<!--__品目X開始__-->a<!--__品目X終了__-->", u"<!--__品目X開始__-->a<!--__品目X終了__-->", 0},
    };
    // The name must match in full: a block named 品目X is left alone by the script 品目.
    for (const auto& c : cases) {
        int runs = 0;
        // The script has a single replace call, so counting the answers for 品目名 counts the runs of
        // the script. Other names and kinds return 0 without touching the output text or the
        // count.
        auto callback = [&runs](const std::u16string& name, std::int32_t&, std::u16string& textOut, int kind) {
            if (kind != 0 || name != u"品目名") return 0;
            ++runs;
            textOut = u"りんご";
            return 0x100;
        };
        QTextBuffer page(c.text);
        // True is expected for pages without a matching block too, so the result does not tell
        // whether anything was replaced.
        EXPECT_TRUE(m_pSite->ExpandScriptBlocks(page, callback));
        EXPECT_EQ(U8(page.m_strText), U8(c.expected)) << c.what;
        EXPECT_EQ(runs, c.runs) << c.what;
    }
}

// Without a callback of its own the block runs in the page script
// environment, which answers from the site being built.
TEST_F(MarkerSite, MenuScriptsRunInThePageScriptEnvironmentByDefault) {
    // No callback is passed in this test, so MENU.タイトル can only be answered by the default
    // environment.
    LoadTemplate(u"コンテンツテンプレート\\見出し.menu",
                 u"name(見出し);\r\nput(<h1>);\r\nreplace(MENU.タイトル);\r\nput(</h1>);\r\n");
    const std::u16string text = u"<!--__見出し開始__--><!--__見出し終了__-->";

    // This pointer is static and outlives the fixture, so it is set for one call only and reset
    // before the checks. Left set, it would also spoil the second half, which needs no current
    // site.
    QSite::s_pCurrentSite = m_pSite;
    QTextBuffer built(text);
    m_pSite->ExpandScriptBlocks(built);
    QSite::s_pCurrentSite = nullptr;
    EXPECT_EQ(U8(built.m_strText), U8(u"<h1>ゼルク商店</h1>"));

    // With no current site the replace call yields nothing, but the put calls still write their
    // text, which leaves an empty heading.
    QTextBuffer outside(text);
    m_pSite->ExpandScriptBlocks(outside);
    EXPECT_EQ(U8(outside.m_strText), "<h1></h1>");
}

// ---- Value markers ------------------------------------------------------------

TEST_F(MarkerSite, ValueMarkersTakeTheirValuesWithThePlaceholder) {
    QPage* page = AddPage(Top(), u"index", u"トップページ");
    // The placeholder runs to the first ")" and brackets are not paired: of "(a(b)c)" the part
    // "(a(b)" goes and "c)" stays. Without any ")" neither the marker nor the text after it
    // changes.
    const struct {
        const char* what;
        std::u16string text;
        std::u16string expected;
    } cases[] = {
        {"site name", u"<h1><!--__サイト名__-->(ここにサイト名)</h1>", u"<h1>ゼルク商店</h1>"},
        {"placeholder ends at the first )", u"<!--__サイト名__-->(a(b)c)", u"ゼルク商店c)"},
        {"no ) after it: stays", u"<!--__サイト名__-->(まだ", u"<!--__サイト名__-->(まだ"},
        {"every occurrence, each its own placeholder", u"[<!--__サイト名__-->(1)][<!--__サイト名__-->(22)]",
         u"[ゼルク商店][ゼルク商店]"},
        {"description on one line", u"<!--__サイト概要__-->()", u"一行目二行目三行目"},
        {"author", u"<!--__サイト作者__-->(作者名)", u"作者"},
        {"year", u"&copy;<!--__製作年__-->(2000)", u"&copy;2024"},
        {"page title", u"<title><!--__ページタイトル__-->(t)</title>", u"<title>トップページ</title>"},
        {"page summary on one line", u"<!--__ページ概要__-->(s)", u"概要の続き"},
        {"unknown names stay", u"<!--__ほかの名前__-->(x)", u"<!--__ほかの名前__-->(x)"},
        {"a marker inside a block", u"<!--__A開始__--><!--__サイト名__-->(x)<!--__A終了__-->",
         u"<!--__A開始__-->ゼルク商店<!--__A終了__-->"},
        {"a comment before the marker", u"<!--__x__--> <!--__サイト作者__-->(a)", u"<!--__x__--> 作者"},
    };
    for (const auto& c : cases) EXPECT_EQ(U8(Expand(c.text, page)), U8(c.expected)) << c.what;
}

// A value that lands inside an attribute is escaped for it; as content it
// stays as written (a page title may hold markup on purpose).
TEST_F(MarkerSite, ValuesInsideAttributesAreEscapedForThem) {
    // Holds both kinds of quote, an ampersand and angle brackets, so that each escape shows up or
    // is seen to be left out.
    const std::u16string title = u"\"特価\" & <new> 'A'";
    QPage* page = AddPage(Top(), u"index", title);
    page->m_strSummary = u"19\" & 'x'";
    // The quote that opened the attribute decides about the apostrophe: it stays inside double
    // quotes and becomes &#39; inside single ones, while the double quote is escaped in both. In
    // the last case the attribute is already closed, so the title goes in as content.
    const struct {
        std::u16string text, expected;
    } cases[] = {
        {u"<title><!--__ページタイトル__-->(t)</title>", u"<title>" + title + u"</title>"},
        {u"<meta name=\"description\" content=\"<!--__ページ概要__-->(s)\">",
         u"<meta name=\"description\" content=\"19&quot; &amp; 'x'\">"},
        {u"<meta content='<!--__ページ概要__-->(s)'>", u"<meta content='19&quot; &amp; &#39;x&#39;'>"},
        {u"<img alt=\"<!--__ページタイトル__-->(t) / <!--__ページタイトル__-->(t)\">",
         u"<img alt=\"&quot;特価&quot; &amp; &lt;new&gt; 'A' / &quot;特価&quot; &amp; &lt;new&gt; 'A'\">"},
        {u"<a title=\"x\"><!--__ページタイトル__-->(t)</a>", u"<a title=\"x\">" + title + u"</a>"},
    };
    for (const auto& c : cases) EXPECT_EQ(U8(Expand(c.text, page)), U8(c.expected)) << U8(c.text);
}

// Menu folders and page names are encoded in the menu path's links.
TEST_F(MarkerSite, MenuPathLinksAreEncoded) {
    // The percent sign in the page name must itself be encoded: "%41" becomes "%2541", or a
    // browser would read it as "A". The space turns into %20 and the question mark into %3F. The
    // title is link text and keeps its markup. The folder does not show up, since the link is
    // relative to a page in that same folder.
    QCategory* goods = AddMenu(Top(), u"商品 & <特価>", u"商品 #1");
    QPage* list = AddPage(goods, u"list ?a%41");
    EXPECT_EQ(U8(BuildMenuPath(*m_pSite, *list, Out() + u"商品 #1\\list ?a%41.html")),
              U8(u" > <a href=\"./list%20%3Fa%2541.html\">商品 & <特価></a>"));
}

// A value is not searched again, so markers after an empty value are all
// replaced and a value that looks like a marker is written as it is.
TEST_F(MarkerSite, ValuesAreNotExpandedAgain) {
    QPage* page = AddPage(Top(), u"index");
    // With an empty value the second marker moves to the very position where the first one stood,
    // so a search that resumed even one character later would miss it.
    m_pSite->m_strAuthor.clear();
    EXPECT_EQ(U8(Expand(u"<!--__サイト作者__-->(a)<!--__サイト作者__-->(b)|", page)), "|");
    // The site name is now itself a complete marker with placeholder. Searching the inserted text
    // again would find the same marker every time.
    m_pSite->SetName(u"<!--__サイト名__-->(x)");
    EXPECT_EQ(U8(Expand(u"<!--__サイト名__-->(1)", page)), U8(u"<!--__サイト名__-->(x)"));
}

// The year is right-aligned in four places, which shows only for short values: 0 comes out as
// three spaces and a digit.
TEST_F(MarkerSite, YearComesFromTheClock) {
    QPage* page = AddPage(Top(), u"index");
    EXPECT_EQ(U8(FormatProductionYear([] { return kMid1999; })), "1999");
    EXPECT_EQ(U8(Expand(u"<!--__製作年__-->(y)", page, kMid1999)), "1999");
    // A time that local time cannot show gives 0, in four places.
    EXPECT_EQ(U8(FormatProductionYear([] { return std::numeric_limits<std::int64_t>::max(); })), "   0");
    // Without a clock the system's is read: four digits for current dates.
    EXPECT_EQ(FormatProductionYear({}).size(), 4u);
}

TEST_F(MarkerSite, OnlyPagesGetValuesAndEmptyInputStays) {
    QPage* page = AddPage(Top(), u"index");
    auto content = std::make_unique<QContent>();
    QContent* pContent = content.get();
    // The content hangs below a real page, so the check shows that the object itself must be a
    // page; its parent is not used in its place.
    page->AddChild(std::move(content));
    const std::u16string text = u"<!--__サイト名__-->(x)";
    EXPECT_EQ(U8(Expand(text, pContent)), U8(text));
    EXPECT_EQ(U8(Expand(text, nullptr)), U8(text));
    EXPECT_EQ(Expand(u"", page), u"");
}

// ---- Menu path --------------------------------------------------------------

TEST_F(MarkerSite, MenuPathLinksEveryMenuThatHoldsPages) {
    // The tree is TOP > 商品 (goods) > 小物 (small), with 準備中 (soon) beside 小物 and 下 (below) under it.
    // Only 準備中 has no page of its own.
    QPage* topPage = AddPage(Top(), u"index");
    QCategory* goods = AddMenu(Top(), u"商品", u"goods");
    QPage* first = AddPage(goods, u"list");
    QCategory* small = AddMenu(goods, u"小物", u"small");
    QPage* item = AddPage(small, u"item");
    QCategory* empty = AddMenu(goods, u"準備中", u"soon");
    QCategory* below = AddMenu(empty, u"下", u"below");
    QPage* deep = AddPage(below, u"deep");
    auto loose = std::make_unique<QPage>();
    QPage* pLoose = loose.get();
    // Added to the second class as a plug-in page, so it has no menu above it and its path is
    // expected to be empty.
    m_pSite->m_classes.GetAt(1)->AddPlugInPage(std::move(loose));

    const std::u16string out = Out();
    // Each link leads to the page of that menu, written relative to the output path. From
    // goods\soon\below\deep.html the list of 商品 is two folders up, hence ../../list.html. TOP
    // appears only for a page directly in it; deeper paths start at the first level below.
    const struct {
        const char* what;
        const QPage* page;
        std::u16string outputPath;
        std::u16string expected;
    } cases[] = {
        {"page of the top menu", topPage, out + u"index.html", u" > <a href=\"./index.html\">TOP</a>"},
        {"first-level menu", first, out + u"goods\\list.html", u" > <a href=\"./list.html\">商品</a>"},
        {"second level, links relative to the page", item, out + u"goods\\small\\item.html",
         u" > <a href=\"../list.html\">商品</a> > <a href=\"./item.html\">小物</a>"},
        {"a menu without pages is not linked", deep, out + u"goods\\soon\\below\\deep.html",
         u" > <a href=\"../../list.html\">商品</a> > 準備中 > <a href=\"./deep.html\">下</a>"},
        {"a page without menu", pLoose, out + u"plug.html", u""},
    };
    // Every path is checked twice, built directly and through its marker. The placeholder contains
    // a ">" on purpose, as only ")" ends it, and an empty path still removes marker and
    // placeholder.
    for (const auto& c : cases) {
        EXPECT_EQ(U8(BuildMenuPath(*m_pSite, *c.page, c.outputPath)), U8(c.expected)) << c.what;
        std::u16string text = u"<p><!--__メニュー階層__-->(TOP > ...)</p>";
        m_pSite->ExpandValueMarkers(text, c.outputPath, c.page, [] { return kMid2024; });
        EXPECT_EQ(U8(text), U8(u"<p>" + c.expected + u"</p>")) << c.what;
    }
    // The same vector serves both calls. The second must start it afresh, since appending would
    // leave TOP at index 1. The order is from the outermost menu inwards, and TOP is counted here
    // although deeper menu paths leave it out.
    std::vector<const QCategory*> chain;
    EXPECT_EQ(CollectMenuChainOf(*Top(), chain), 1);
    EXPECT_EQ(CollectMenuChainOf(*below, chain), 4);
    EXPECT_EQ(chain[1], goods);
    EXPECT_EQ(chain[3], below);
}

// ---- Style image blocks -------------------------------------------------------

TEST_F(MarkerSite, StyleImageBlocksTakeTheChosenImageOrTheirInnerText) {
    // The first number of each directive is the zero-based choice among its images: 1 of a.png,
    // b.png picks b.png. The other two are out of range on purpose, 5 with one image and -1.
    LoadTemplate(u"define.txt",
                 u"#名称(試験);\r\n"
                 u"#スタイルイメージ(1,ロゴ,<img src=\"p/*\">,<img src=\"*\" alt=\"*\">,a.png,b.png);\r\n"
                 u"#スタイルイメージ(5,帯,<p>*</p>,<div>*</div>,x.png);\r\n"
                 u"#スタイルイメージ(-1,枠,-,<i>*</i>,y.png);\r\n");
    ASSERT_EQ(m_pSite->m_templateCache.GetDefineCount(), 1);
    QPage* page = AddPage(Top(), u"index");
    auto content = std::make_unique<QContent>();
    QContent* pContent = content.get();
    page->AddChild(std::move(content));

    // Without a usable image the markers go and the inner text stays, less the block's own name:
    // 帯の<b>見本</b> becomes の<b>見本</b>. As with scripts, a second block of the same name is not
    // touched.
    const struct {
        const char* what;
        std::u16string text;
        std::u16string expected;
    } cases[] = {
        {"chosen image, every * of the tag", u"<!--__ロゴ開始__--><img src=\"logo.png\"><!--__ロゴ終了__-->",
         u"<img src=\"b.png\" alt=\"b.png\">"},
        {"only the first block",
         u"<!--__ロゴ開始__-->1<!--__ロゴ終了__--><!--__ロゴ開始__-->2<!--__ロゴ終了__-->",
         u"<img src=\"b.png\" alt=\"b.png\"><!--__ロゴ開始__-->2<!--__ロゴ終了__-->"},
        {"index beyond the images: the inner text, the name removed too",
         u"[<!--__帯開始__-->帯の<b>見本</b><!--__帯終了__-->]", u"[の<b>見本</b>]"},
        {"negative index", u"<!--__枠開始__-->中身<!--__枠終了__-->", u"中身"},
        {"no block", u"<p>ロゴ</p>", u"<p>ロゴ</p>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(U8(Expand(c.text, page)), U8(c.expected)) << c.what;
        // Style images do not depend on the object being a page.
        EXPECT_EQ(U8(Expand(c.text, pContent)), U8(c.expected)) << c.what;
    }
}

// ---- Unfilled blocks ----------------------------------------------------------

TEST(UnfilledBlocks, AreRemovedWithTheirContent) {
    // The count is of different block texts, not of places: two identical blocks go in one step
    // and count 1, two with the same name but other content count 2. A start marker without its
    // end is passed over and the search goes on, so the Y block after an open X is still removed.
    const struct {
        const char* what;
        std::u16string text;
        std::u16string expected;
        int removed;
    } cases[] = {
        {"one block", u"a<!--__X開始__-->中<!--__X終了__-->b", u"ab", 1},
        {"two blocks side by side", u"<!--__X開始__-->1<!--__X終了__--><!--__Y開始__-->2<!--__Y終了__-->|", u"|", 2},
        {"the same block text twice goes at once",
         u"<!--__X開始__-->1<!--__X終了__-->|<!--__X開始__-->1<!--__X終了__-->", u"|", 1},
        {"same name, other content: each removed",
         u"<!--__X開始__-->1<!--__X終了__-->|<!--__X開始__-->2<!--__X終了__-->", u"|", 2},
        {"start marker without an end stays", u"a<!--__X開始__-->b<!--__Y開始__-->c<!--__Y終了__-->",
         u"a<!--__X開始__-->b", 1},
        {"a block inside another goes with it",
         u"<!--__A開始__-->x<!--__B開始__-->y<!--__B終了__-->z<!--__A終了__-->!", u"!", 1},
        {"a value marker before a block stays", u"<!--__サイト名__-->(n)<!--__A開始__-->x<!--__A終了__-->",
         u"<!--__サイト名__-->(n)", 1},
        {"no block", u"<p>text</p>", u"<p>text</p>", 0},
        {"an end marker alone stays", u"<!--__X終了__-->", u"<!--__X終了__-->", 0},
    };
    for (const auto& c : cases) {
        // The buffer is changed in place and the count is returned, so both have to be checked.
        QTextBuffer page(c.text);
        EXPECT_EQ(RemoveUnfilledBlocks(page), c.removed) << c.what;
        EXPECT_EQ(U8(page.m_strText), U8(c.expected)) << c.what;
    }
}

// The name stands directly against 開始 and 終了, with "*" in the place of the content. Line breaks
// are dropped, not turned into spaces, and a \r\n pair leaves nothing behind.
TEST(BlockPattern, NamesStartAndEndMarkers) {
    EXPECT_EQ(U8(MakeBlockPattern(u"名")), U8(u"<!--__名開始__-->*<!--__名終了__-->"));
    EXPECT_EQ(U8(RemoveLineBreaks(u"a\r\nb\rc\n")), "abc");
}

}  // namespace
}  // namespace zelk
