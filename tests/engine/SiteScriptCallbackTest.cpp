// The page script environment over a site built in code, while the page
// "pa0" (TOP > A > A0) is being built. Names are asked the way the
// interpreter asks them, and the built-ins run from real script texts.

#include "engine/QSiteScriptCallback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SiteScriptFixtures.h"
#include "engine/QContentScripts.h"
#include "engine/QScriptCompiler.h"
#include "engine/QScriptInterpreter.h"

using namespace zelk;
using namespace zelk::test;

namespace {

// What the callback answered for one name.
struct Answer {
    int result = 0;
    std::int32_t n = 0;
    std::u16string text;
};

// Both outputs start from marker values, so a test can tell an answer that was written from one
// the callback left alone. The name is asked without any script around it, and kind stays 0 unless
// a test imitates a particular built-in, as the dataset() check does.
Answer Ask(std::u16string_view name, int kind = 0) {
    Answer a;
    a.n = -7777;
    a.text = u"(untouched)";
    a.result = SiteScriptCallback(std::u16string(name), a.n, a.text, kind);
    return a;
}

// These are the three results the tables expect. Zero means that the name has no answer, and the
// other two say which of the two outputs carries it.
constexpr int kNothing = 0;
constexpr int kInt = QSCRIPT_INT;
constexpr int kText = QSCRIPT_TEXT;

// One row of an expectation table. Just the member that belongs to the result is compared, so rows
// for numbers and for no answer can leave text null.
struct NameCase {
    const char16_t* name;
    int result;
    std::int32_t n;          // for kInt
    const char16_t* text;    // for kText
};

// Every failure message carries the name that was asked, since all rows of a table share the same
// few assertions and would otherwise look alike.
void ExpectCases(const std::vector<NameCase>& cases) {
    for (const NameCase& c : cases) {
        const Answer a = Ask(c.name);
        EXPECT_EQ(a.result, c.result) << U8(c.name);
        // A wrong kind of answer ends the row here. Comparing further would add noise, and in a
        // text row the value read would be the marker text rather than an answer.
        if (a.result != c.result) continue;
        if (c.result == kInt) {
            EXPECT_EQ(a.n, c.n) << U8(c.name);
        } else if (c.result == kText) {
            EXPECT_EQ(U8(a.text), U8(c.text)) << U8(c.name);
        } else {
            // A name without an answer must leave the caller's text as it was, not clear it.
            EXPECT_EQ(a.text, u"(untouched)") << U8(c.name);
        }
    }
}

class SiteScriptCallbackTest : public ::testing::Test {
protected:
    // Two product records, reached in scripts as 0 and 1. Record 0 has the same raw text as name
    // and as details, so a test can show that the two fields are cleaned differently, and its
    // price is the word "null". Record 1 has marks in the details that call for line breaks.
    SiteScriptCallbackTest()
        : m_products({
              {{u"商品名", u"&lt;b&gt;新品】特価。"}, {u"商品詳細", u"&lt;b&gt;新品】特価。"}, {u"価格", u"null"},
               {u"ユーザー商品タグ１", u"タグ"}},
              {{u"商品名", u"青い靴"}, {u"商品詳細", u"★軽い○丈夫"}, {u"価格", u"1200"},
               {u"ユーザー商品タグ１", u"靴"}},
          }) {
        // Marks pa0, A0, A and TOP as the path and fills the level lists from them. It also leaves
        // the site without a current content, so a test that asks for content or data set names
        // has to set one first.
        m_site.BeginBuild(*m_site.pa0);
    }

    // Compiles and runs a script with the callback under test as its source of names, and returns
    // what the script put out. Variables that a page run would supply come in through pList;
    // without it the script sees just its own variables and the callback's names.
    std::u16string RunText(std::u16string_view script, QScriptVariableList* pList = nullptr) {
        std::u16string name;
        QScriptCompileInfo info;
        QScriptNode root = CompileScriptText(script, name, &info);
        // The compiler reports how far it read. Comparing that with the script's length makes a
        // script that stops parsing halfway fail here, instead of passing with a shortened effect.
        EXPECT_EQ(info.m_nParsedLength, static_cast<int>(script.size())) << U8(script);
        std::u16string output;
        root.Execute(nullptr, output, pList, SiteScriptCallback);
        return output;
    }

    // Members are built in this order and destroyed in reverse, so the notifier and the product
    // data exist before the site is set up and outlast it.
    RecordingNotifier m_notifier;
    MemoryProductData m_products;
    SiteFixture m_site;
};

// ---- Path rules ----------------------------------------------------------------

TEST_F(SiteScriptCallbackTest, FolderAndOutputPathsOfMenusAndPages) {
    // Folders are joined from the outermost menu inwards. TOP alone gives a single backslash but
    // adds nothing in front of its sub-menus: A is "a\", not "\a\". The last row is A1b, the
    // second sub-menu the fixture adds to A1.
    const struct {
        const QCategory* menu;
        const char16_t* folder;
    } folders[] = {
        {m_site.top, u"\\"}, {m_site.a, u"a\\"}, {m_site.a0, u"a\\a0\\"},
        {m_site.a1->m_subMenus.GetAt(1), u"a\\a1\\a1b\\"},
    };
    for (const auto& f : folders) {
        // Starting from "x" shows that the folder path is appended to the string and does not
        // replace it.
        std::u16string out = u"x";
        f.menu->GetFolderPath(out);
        EXPECT_EQ(U8(out), U8(std::u16string(u"x") + f.folder)) << U8(f.menu->m_strName);
    }

    // Paths run from the innermost node outwards, the order in which BeginBuild collects them. The
    // page may stand behind one of its contents, and the menus may be left out: {pa} alone still
    // gives "a\pa.html", so the folders come from the page's own parents and not from the path.
    const struct {
        std::vector<QNode*> path;
        const QPage* page;
        const char16_t* file;
    } pages[] = {
        {{m_site.pa0, m_site.a0, m_site.a, m_site.top}, m_site.pa0, u"\\srv\\out\\a\\a0\\pa0.html"},
        {{m_site.cy, m_site.pa0, m_site.a0}, m_site.pa0, u"\\srv\\out\\a\\a0\\pa0.html"},
        {{m_site.index, m_site.top}, m_site.index, u"\\srv\\out\\index.html"},  // no folder for TOP
        {{m_site.pa}, m_site.pa, u"\\srv\\out\\a\\pa.html"},
    };
    for (const auto& p : pages) {
        std::u16string out;
        EXPECT_EQ(m_site.site.GetPageOutputPath(p.path, out), p.page);
        EXPECT_EQ(U8(out), U8(p.file));
    }

    std::u16string out;
    EXPECT_EQ(m_site.site.GetPageOutputPath({m_site.a0, m_site.a}, out), nullptr);  // no page on the path
    m_site.site.m_strOutputFolder = u"\\\\\\\\srv\\\\out\\\\\\";                    // pairs go, however many
    // The runs of four, two and three backslashes in the folder each come down to one, so the
    // result equals that of the plain folder above.
    EXPECT_EQ(m_site.site.GetPageOutputPath({m_site.pa}, out), m_site.pa);
    EXPECT_EQ(U8(out), "\\srv\\out\\a\\pa.html");
    // Without an output folder there is no file path, even though the path does hold a page.
    m_site.site.m_strOutputFolder.clear();
    EXPECT_EQ(m_site.site.GetPageOutputPath({m_site.pa}, out), nullptr);
}

TEST(SitePaths, AnchorNamesOfContentTitles) {
    // Blanks and control characters at both ends go, colons are dropped, and inner blanks become
    // underscores: " A: b " is trimmed to "A: b", loses its colon and ends as "A_b". An inner tab
    // stays, and a title of nothing but blanks gives an empty name.
    const struct {
        const char16_t* title;
        const char16_t* anchor;
    } cases[] = {
        {u" A: b ", u"A_b"},         {u"\t\r\n\a商品 一覧\a\n", u"商品_一覧"},
        {u"a::b c", u"ab_c"},        {u"   ", u""},
        {u"", u""},                  {u"中 :間\t空白", u"中_間\t空白"},
    };
    for (const auto& c : cases) {
        QContent content;
        content.m_strTitle = c.title;
        EXPECT_EQ(U8(content.GetAnchorName()), U8(c.anchor)) << U8(c.title);
    }
}

TEST(SitePaths, ProductTextCleanUp) {
    // With false, a line break follows 】 and 。 and precedes the six marks ★☆■□●○, while 【 gets
    // none. With true no breaks are added, but the escaped angle brackets are still turned back.
    EXPECT_EQ(U8(CleanProductText(u"&lt;b&gt;新品】特価。", false)), U8(u"<b>新品】<br>\r\n特価。<br>\r\n"));
    EXPECT_EQ(U8(CleanProductText(u"★☆■□●○【x", false)),
              U8(u"<br>\r\n★<br>\r\n☆<br>\r\n■<br>\r\n□<br>\r\n●<br>\r\n○<br>\r\n【x"));
    EXPECT_EQ(U8(CleanProductText(u"&lt;b&gt;新品】特価。", true)), U8(u"<b>新品】特価。"));
    // The text is replaced in one pass: "&amp;lt;" does not contain "&lt;" and stays as it is, and
    // its ampersand is not unescaped to make one.
    EXPECT_EQ(U8(CleanProductText(u"&amp;lt;", false)), U8(u"&amp;lt;"));
    // Entities that stand next to each other or to marks, and their pieces.
    EXPECT_EQ(U8(CleanProductText(u"&l&lt;t;&&gt;lt;&lt★&gt;。&", false)),
              U8(u"&l<t;&>lt;&lt<br>\r\n★>。<br>\r\n&"));
    EXPECT_EQ(U8(CleanProductText(u"【&lt;】", true)), U8(u"【<】"));
}

// ---- Value names --------------------------------------------------------------

TEST_F(SiteScriptCallbackTest, MenuNamesWalkFromTheTopMenu) {
    // Numbers are zero-based positions in the sub-menu list of the menu reached so far, so
    // "MENU.0.1" goes from TOP to A and then to A1. A missing position anywhere on the way ends
    // the walk without an answer.
    ExpectCases({
        {u"MENU.タイトル", kText, 0, u"テストサイト"},           // the site's name
        {u"MENU.メニュー数", kInt, 6, nullptr},
        {u"MENU.0.タイトル", kText, 0, u"メニューA"},            // the name, not the title
        {u"MENU.0.0.タイトル", kText, 0, u"メニューA0"},
        {u"MENU.0.1.メニュー数", kInt, 2, nullptr},
        {u"MENU[0][1].メニュー数", kInt, 2, nullptr},             // brackets are dots
        {u"MENU.0.概要", kText, 0, u"概要A"},
        {u"MENU.0.1.概要", kNothing, 0, nullptr},                // A1 has no page
        {u"MENU.0.相対パス", kText, 0, u"../pa.html"},
        {u"MENU.0.0.相対パス", kText, 0, u"./pa0.html"},
        {u"MENU.0.1.相対パス", kNothing, 0, nullptr},
        {u"MENU.相対パス", kNothing, 0, nullptr},                // the top menu links nowhere
        {u"MENU.6.タイトル", kNothing, 0, nullptr},              // beyond the list
        {u"MENU.-1.タイトル", kNothing, 0, nullptr},
        {u"MENU.0.9.メニュー数", kNothing, 0, nullptr},
        {u"MENU.0.何か", kNothing, 0, nullptr},
        {u"MENU", kNothing, 0, nullptr},
    });
}

TEST_F(SiteScriptCallbackTest, RelativePathsOfLinkMenus) {
    // Positions 1 to 5 are the menus B, C, D, E and G. C's address is stored as
    // "http:/example.com//shop//item"; the answer has two slashes after the scheme and single ones
    // in the rest.
    ExpectCases({
        {u"MENU.1.相対パス", kText, 0, u"../pa.html#商品_一覧"},   // a content on another page
        {u"MENU.2.相対パス", kText, 0, u"http://example.com/shop/item"},
        {u"MENU.3.相対パス", kText, 0, u"./pa0.html"},           // a page
        {u"MENU.4.相対パス", kNothing, 0, nullptr},              // its target is gone
        {u"MENU.5.相対パス", kText, 0, u"#お知らせ"},              // a content of the page being built
    });

    // Built from the top page, the same links lead down into the folders.
    m_site.BeginBuild(*m_site.index);
    // The same content link as before now needs its file: pa0 is no longer the page being built,
    // so the bare "#お知らせ" gets "./a/a0/pa0.html" in front.
    ExpectCases({
        {u"MENU.1.相対パス", kText, 0, u"./a/pa.html#商品_一覧"},
        {u"MENU.5.相対パス", kText, 0, u"./a/a0/pa0.html#お知らせ"},
    });
}

// The page that holds a linked content is the same page only when its whole
// file path is the built page's: "pa" occurs in "…\a0\pa0.html" but is
// another page.
TEST_F(SiteScriptCallbackTest, ContentLinkToAPageWhoseNameIsPartOfTheBuiltPagesName) {
    auto pPage = std::make_unique<QPage>();
    pPage->m_strFileName = u"pa";
    QPage* pOther = Keep(m_site.a0->m_pages, m_site.a0, std::move(pPage));  // a\a0\pa.html
    QContent* pTarget = Keep(pOther->m_contents, pOther, NewContent(u"目次"));
    // B, at position 1, linked to a content on pa until now. The new target is on a page beside
    // pa0 in A0, so the answer must name that file and may not shrink to a bare anchor.
    m_site.b->SetLinkObject(pTarget->m_id);
    ExpectCases({{u"MENU.1.相対パス", kText, 0, u"./pa.html#目次"}});
}

TEST_F(SiteScriptCallbackTest, LevelNamesAddressTheMenusOnThePath) {
    // Level 1 is TOP's sub-menu list, level 2 that of A and level 3 that of A0, as BeginBuild
    // filled them. Gaps are answered in two ways: a count for a missing level and the selection
    // mark for a missing position are 0, while a selected number or a name that does not exist
    // gives no answer.
    ExpectCases({
        {u"レベル１.メニュー数", kInt, 6, nullptr},   // TOP's sub-menus
        {u"レベル１.選択番号", kInt, 0, nullptr},     // A
        {u"レベル２.メニュー数", kInt, 2, nullptr},   // A's sub-menus
        {u"レベル２.選択番号", kInt, 0, nullptr},     // A0
        {u"レベル３.メニュー数", kInt, 0, nullptr},   // A0 has none
        {u"レベル３.選択番号", kNothing, 0, nullptr},
        {u"レベル４.メニュー数", kInt, 0, nullptr},   // no list at that level
        {u"レベル４.選択番号", kNothing, 0, nullptr},
        {u"レベル１０.メニュー数", kInt, 0, nullptr}, // would be an eleventh list
        {u"レベル１０.0.名前", kNothing, 0, nullptr},
        {u"レベル２.0.選択", kInt, 1, nullptr},
        {u"レベル２.1.選択", kInt, 0, nullptr},
        {u"レベル２.7.選択", kInt, 0, nullptr},
        {u"レベル２.0.名前", kText, 0, u"メニューA0"},
        {u"レベル２.0.タイトル", kText, 0, u"題メニューA0"},   // the title in this form
        {u"レベル２.1.相対パス", kNothing, 0, nullptr},
        {u"レベル１.0.相対パス", kText, 0, u"../pa.html"},
        {u"レベル１[2].相対パス", kText, 0, u"http://example.com/shop/item"},
        {u"レベル１.0.クラス名", kNothing, 0, nullptr},        // the template has no button styles
        {u"レベル２.5.名前", kNothing, 0, nullptr},
        {u"レベル２.0.何か", kNothing, 0, nullptr},
        {u"未知.メニュー数", kNothing, 0, nullptr},
        {u"未知.0.名前", kNothing, 0, nullptr},
        {u"レベル１.0.名前.余分", kNothing, 0, nullptr},
    });
}

TEST_F(SiteScriptCallbackTest, SiteAddressGetsItsSlashWhenLongEnough) {
    const struct {
        const char16_t* url;
        const char16_t* answer;
    } cases[] = {
        {u"http://", u"http://"},        {u"http://a.jp", u"http://a.jp/"}, {u"http://a.jp/", u"http://a.jp/"},
        {u"abcde", u"abcde"},            {u"abcdef", u"abcdef/"},          {u"", u""},
    };
    for (const auto& c : cases) {
        m_site.site.m_strUrl = c.url;
        ExpectCases({{u"サイトＵＲＬ", kText, 0, c.answer}});
    }
}

TEST_F(SiteScriptCallbackTest, ContentNamesNeedACurrentContent) {
    ExpectCases({{u"コンテンツ.タイトル", kNothing, 0, nullptr}, {u"ページデータ数", kNothing, 0, nullptr}});

    m_site.site.m_pCurrentContent = m_site.general;
    // This name fills both outputs: the number 42 that the body starts with, and the whole body as
    // text. ExpectCases compares one of them per row, so the answer is checked by hand.
    const Answer value = Ask(u"コンテンツ.値");
    EXPECT_EQ(value.result, kInt);
    EXPECT_EQ(value.n, 42);
    EXPECT_EQ(U8(value.text), U8(u"42番の本文"));
    ExpectCases({
        {u"コンテンツ.タイトル", kText, 0, u"お知らせ"},
        {u"コンテンツ.内容", kText, 0, u"42番の本文"},
        {u"コンテンツ.他", kNothing, 0, nullptr},
        {u"ページデータ数", kNothing, 0, nullptr},            // only a data content has it
        {u"データセット.データ数", kNothing, 0, nullptr},
        {u"データセット.0.商品名", kNothing, 0, nullptr},
        {u"何か", kNothing, 0, nullptr},
    });

    // The content open in the editor is marked in the preview only.
    m_site.general->m_bPreviewTarget = 1;
    ExpectCases({{u"コンテンツ.内容", kText, 0,
                  u"<div id=\"target\"><a name=\"#target_content\"></a>42番の本文</div>"}});
    // The content is still flagged as the preview target here; the output mode alone takes the
    // marking away.
    m_site.site.m_nOutputMode = QSITE_OUTPUT_PUBLISH;
    ExpectCases({{u"コンテンツ.内容", kText, 0, u"42番の本文"}});
}

TEST_F(SiteScriptCallbackTest, DataSetNamesReadTheContentsDataSet) {
    m_site.site.m_pCurrentContent = m_site.data;
    m_site.data->m_nPageDataCount = 3;
    // The counts follow the fixture's query: two visible records and one recommendation. A number
    // directly after the data set name picks a product record, while a number after a list name
    // picks a place in that list and answers the record number stored there. So the first
    // recommendation answers 1.
    ExpectCases({
        {u"ページデータ数", kInt, 3, nullptr},
        {u"データセット.データ数", kInt, 2, nullptr},
        {u"データセット.おすすめ数", kInt, 1, nullptr},
        {u"データセット.ピックアップ数", kInt, 0, nullptr},
        {u"データセット.除外数", kInt, 0, nullptr},
        {u"データセット.選択レコード番号", kNothing, 0, nullptr},
        {u"データセット.0.商品名", kText, 0, u"<b>新品】特価。"},
        {u"データセット.0.商品詳細", kText, 0, u"<b>新品】<br>\r\n特価。<br>\r\n"},
        {u"データセット[1].商品詳細", kText, 0, u"<br>\r\n★軽い<br>\r\n○丈夫"},
        {u"データセット.1.価格", kText, 0, u"1200"},
        {u"データセット.0.価格", kText, 0, u""},                // "null" reads as empty
        {u"データセット.3.商品名", kNothing, 0, nullptr},         // two records only
        {u"データセット.-1.商品名", kNothing, 0, nullptr},
        {u"データセット.0.無い項目", kNothing, 0, nullptr},
        {u"データセット.レコード.0", kInt, 0, nullptr},
        {u"データセット.レコード.1", kInt, 1, nullptr},
        {u"データセット.レコード.2", kNothing, 0, nullptr},
        {u"データセット.おすすめ.0", kInt, 1, nullptr},
        {u"データセット.ピックアップ.0", kNothing, 0, nullptr},
        {u"データセット.レコード.-1", kNothing, 0, nullptr},
        {u"データセット.他.0", kNothing, 0, nullptr},
        {u"データセット.0.商品名.余分", kNothing, 0, nullptr},
    });

    // dataset() asks the same way.
    const Answer viaDataset = Ask(u"データセット.データ数", QSCRIPT_CALL_DATASET);
    EXPECT_EQ(viaDataset.result, kInt);
    EXPECT_EQ(viaDataset.n, 2);
}

// Three things have to agree before a field is wrapped: the content is flagged, the record is the
// selected one and the field is the selected one. The steps below change one of them or the output
// mode at a time.
TEST_F(SiteScriptCallbackTest, PreviewTargetIsMarkedOnlyInThePreviewAndNotInTagsOrKeywords) {
    m_site.site.m_pCurrentContent = m_site.data;
    m_site.data->m_bPreviewTarget = 1;
    m_site.data->m_nSelectedRecord = 1;
    const std::u16string wrapped = u"<div id=\"target\"><a name=\"#target_content\"></a>青い靴</div>";

    m_site.data->m_strSelectedField = u"商品名";
    ExpectCases({
        {u"データセット.選択レコード番号", kInt, 1, nullptr},
        {u"データセット.1.商品名", kText, 0, wrapped.c_str()},
        {u"データセット.0.商品名", kText, 0, u"<b>新品】特価。"},   // another record
        {u"データセット.1.価格", kText, 0, u"1200"},                 // another field
    });
    // The tag field is now the selected field of the selected record, yet it is answered without
    // the wrapping markup.
    m_site.data->m_strSelectedField = u"ユーザー商品タグ１";
    ExpectCases({{u"データセット.1.ユーザー商品タグ１", kText, 0, u"靴"}});

    m_site.data->m_strSelectedField = u"商品名";
    m_site.site.m_nOutputMode = QSITE_OUTPUT_PUBLISH;
    ExpectCases({{u"データセット.1.商品名", kText, 0, u"青い靴"}});
}

// Counts and fields depend on different parts of the chain from content to data set, query and
// data object. Each step breaks one part and, except for the last, restores it before the next, so
// a failure points to a single part.
TEST_F(SiteScriptCallbackTest, DataSetNamesNeedTheWholeChain) {
    m_site.site.m_pCurrentContent = m_site.data;

    // A data set that is not a product filter has no counts, but its fields
    // still read.
    m_site.dataSet->SetFilterKind(QDATASET_SQL);
    ExpectCases({{u"データセット.データ数", kNothing, 0, nullptr}, {u"データセット.1.価格", kText, 0, u"1200"}});
    m_site.dataSet->SetFilterKind(QDATASET_ZELMART);

    // Fields need the data object of the product data source.
    m_site.dataObject->SetSourceSitova();
    ExpectCases({{u"データセット.1.価格", kNothing, 0, nullptr}, {u"データセット.データ数", kInt, 2, nullptr}});
    m_site.dataObject->SetSourceZelk();

    // A data set the site does not hold, or none at all.
    m_site.data->SetDataSetId(QObjectId(1, 999998));
    ExpectCases({{u"データセット.データ数", kNothing, 0, nullptr}, {u"データセット.1.価格", kNothing, 0, nullptr}});
    m_site.data->SetDataSetId(m_site.dataSet->m_id);

    // A data set without a query.
    m_site.dataSet->m_queries.clear();
    // The product records are still there, but without a query even the fields no longer answer.
    ExpectCases({{u"データセット.データ数", kNothing, 0, nullptr}, {u"データセット.1.価格", kNothing, 0, nullptr}});
}

TEST_F(SiteScriptCallbackTest, NothingAnswersWhileNoSiteIsBuilt) {
    m_site.site.m_pCurrentContent = m_site.data;
    // The current content stays set, so the missing answers come from the missing site alone.
    QSite::s_pCurrentSite = nullptr;
    ExpectCases({
        {u"MENU.タイトル", kNothing, 0, nullptr},
        {u"サイトＵＲＬ", kNothing, 0, nullptr},
        {u"データセット.データ数", kNothing, 0, nullptr},
    });
    // The built-ins must do nothing quietly: no output, no used record and no anchor. The fixture
    // emptied the registry, so a count of 0 shows that this run added nothing.
    EXPECT_EQ(RunText(u"int n = 1; register_id(\"5\",n); using_record(n,n);"), u"");
    EXPECT_TRUE(m_site.data->m_recordPairs.empty());
    EXPECT_EQ(QAnchorRegistry::Instance().GetCount(), 0);
}

// ---- Built-ins from scripts ------------------------------------------------------

TEST_F(SiteScriptCallbackTest, ScriptsReadTheEnvironmentThroughTheInterpreter) {
    m_site.site.m_pCurrentContent = m_site.data;
    // The loop runs twice. Record 0's price "null" reads as empty and leaves just ";", record 1
    // adds "1200;", and then come A's name, the slash and A0's position 0.
    EXPECT_EQ(U8(RunText(u"int i; for (i = 0; i < データセット.データ数; i++) { replace(データセット[i].価格); put(;); }"
                         u" replace(MENU.0.タイトル); put(/); replace(レベル２.選択番号);")),
              U8(u";1200;メニューA/0"));
}

TEST_F(SiteScriptCallbackTest, AnchorsRegisteredByAPageRunAreAddressedFromOtherPages) {
    m_site.site.m_pCurrentContent = m_site.data;
    // The page number reaches the scripts as a variable of this list. Changing it from 0 to 2
    // between the calls makes the second script act as a later run of the same page.
    QScriptVariableList env;
    env.AddInt(QCS_ENV_PAGE_NUMBER, 0);
    RunText(u"register_id(\"11\",ページ番号,\"赤\"); register_id(\"12\",ページ番号,\"青\");", &env);
    env.SetIntAt(0, QCS_ENV_PAGE_NUMBER, 2);
    RunText(u"register_id(\"13\",ページ番号);", &env);

    // Run 0's keyword entry holds both keywords; run 2's id belongs to the
    // file of that run.
    ASSERT_EQ(m_site.data->m_values.m_keywords.size(), 1u);
    EXPECT_EQ(U8(m_site.data->m_values.m_keywords[0]), U8(u"赤,青"));
    std::u16string owner, anchor;
    // Run 0 owns the plain file name, while run 2 gets its number as four digits behind it.
    ASSERT_TRUE(QAnchorRegistry::Instance().Lookup(13, owner, anchor));
    EXPECT_EQ(U8(owner), "\\srv\\out\\a\\a0\\pa0_0002.html");
    EXPECT_EQ(U8(anchor), "13");
    ASSERT_TRUE(QAnchorRegistry::Instance().Lookup(11, owner, anchor));
    EXPECT_EQ(U8(owner), "\\srv\\out\\a\\a0\\pa0.html");

    // From the top page, and from a page of the same folder.
    m_site.BeginBuild(*m_site.index);
    // The ids registered during pa0's build have to outlive the switch to another page. With a
    // text, a whole link is written and PATH in the text is replaced by the address; without one,
    // the bare address is put out. The unknown id 99 adds nothing, so the output ends with the
    // second bar.
    EXPECT_EQ(U8(RunText(u"address_id(\"13\",商品 PATH); put(|); address_id(\"11\"); put(|); address_id(\"99\");")),
              U8(u"<a href=\"./a/a0/pa0_0002.html#ID13\">商品 ./a/a0/pa0_0002.html#ID13</a>|./a/a0/pa0.html#ID11|"));
    m_site.BeginBuild(*m_site.pa0);
    // Id 11 is on the very page being built, and its address still keeps the file name, unlike a
    // menu link to a content of the built page.
    EXPECT_EQ(U8(RunText(u"address_id(\"11\");")), "./pa0.html#ID11");
}

TEST_F(SiteScriptCallbackTest, RegisterIdNeedsAContentAndOnlyADataContentKeepsKeywords) {
    // A menu block script: no content to own the anchor.
    RunText(u"int n = 0; register_id(\"21\",n,\"赤\");");
    EXPECT_EQ(QAnchorRegistry::Instance().IndexOf(21), -1);

    // A general content can own an anchor, so the id is registered this time, but its keyword is
    // dropped.
    m_site.site.m_pCurrentContent = m_site.general;
    RunText(u"int n = 0; register_id(\"22\",n,\"赤\");");
    EXPECT_GE(QAnchorRegistry::Instance().IndexOf(22), 0);
    EXPECT_TRUE(m_site.general->m_values.m_keywords.empty());
}

TEST_F(SiteScriptCallbackTest, UsedRecordsBelongToTheCurrentDataContent) {
    m_site.site.m_pCurrentContent = m_site.data;
    // The third call passes a text where a number belongs and adds no pair. Negative numbers are
    // kept as they are, here made by subtraction.
    RunText(u"int k = 4; int r = 30; int m = 0 - 5; using_record(k,r); using_record(m,k); using_record(k,\"x\");");
    using Pairs = std::vector<std::pair<std::int32_t, std::int32_t>>;
    EXPECT_EQ(m_site.data->m_recordPairs, (Pairs{{4, 30}, {-5, 4}}));
    RunText(u"int one = 1; using_record(one,one);");
    EXPECT_EQ(m_site.data->m_recordPairs.size(), 3u);  // later runs keep appending
    RunText(u"clear_using_record();");
    EXPECT_TRUE(m_site.data->m_recordPairs.empty());

    m_site.site.m_pCurrentContent = m_site.general;
    RunText(u"int one = 1; using_record(one,one);");
    EXPECT_TRUE(m_site.general->m_recordPairs.empty());
    // The pair is put in directly because using_record adds none to a general content. It must
    // survive the clearing call, which leaves such a content alone too.
    m_site.general->m_recordPairs = {{1, 1}};
    RunText(u"clear_using_record();");
    EXPECT_EQ(m_site.general->m_recordPairs.size(), 1u);
}

// The list is filled to one below the bound, so the first call takes the last place. The second
// returns the same count and (1, 2) is still at the end: at the bound the new pair is refused, and
// no older one makes room for it.
TEST(SiteContentRecords, RecordPairsStopGrowingAtTheirBound) {
    QContent content;
    content.m_recordPairs.resize(QCONTENT_MAX_RECORD_PAIRS - 1);
    EXPECT_EQ(content.AddUsedRecord(1, 2), static_cast<int>(QCONTENT_MAX_RECORD_PAIRS));
    EXPECT_EQ(content.AddUsedRecord(3, 4), static_cast<int>(QCONTENT_MAX_RECORD_PAIRS));
    EXPECT_EQ(content.m_recordPairs.back(), std::make_pair(1, 2));
}

}  // namespace
