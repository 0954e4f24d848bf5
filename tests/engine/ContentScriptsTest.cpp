// The content scripts of a page and the NAME-block values they give. The
// scripts are real ".content" files in the site's content template folder
// (under a program root in a fresh folder), loaded by the site's template
// cache and run with the page script environment, for the page "list" of
// menu A1 of the site built in code.

#include "engine/QContentScripts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SiteScriptFixtures.h"
#include "engine/QSiteScriptCallback.h"
#include "engine/QTemplateCache.h"
#include "model/QDataSource.h"
#include "model/QWorkspace.h"

using namespace zelk;
using namespace zelk::test;

namespace {

using Texts = std::vector<std::u16string>;

// Builds pages whose contents each name a script, runs those scripts once per page run, and checks
// what is left in the contents. AddScript must come before Run, because Run takes the scripts from
// the site's template cache. Run stores one value per run in a content's m_values and returns the
// page's run count; Fill then reads the values of one run into a dictionary keyed by NAME block.
// The fixture tests share the output path in m_strOutput and the global workspace, while the tests
// at the end check the value holder, the dictionary and the run file names without a site.
std::vector<std::string> U8s(const Texts& texts) {
    std::vector<std::string> out;
    for (const auto& t : texts) out.push_back(U8(t));
    return out;
}

class ContentScriptsTest : public ::testing::Test {
protected:
    // The five product rows A to E are records 0 to 4 of the paging test. The page is moved into
    // the list of menu a1, so m_page is a plain pointer that is good only while m_site lives. The
    // output path is copied after BeginBuild has been given the page.
    ContentScriptsTest()
        : m_products({{{u"商品名", u"A"}}, {{u"商品名", u"B"}}, {{u"商品名", u"C"}}, {{u"商品名", u"D"}},
                      {{u"商品名", u"E"}}}) {
        auto pPage = std::make_unique<QPage>();
        pPage->SetSubKind(QPAGE_NORMAL);
        pPage->m_strFileName = u"list";
        m_page = Keep(m_site.a1->m_pages, m_site.a1, std::move(pPage));
        m_site.BeginBuild(*m_page);
        m_strOutput = m_site.site.m_strPagePath;
    }
    // g_workspace is global and outlives the fixture. A data source left in it would give the next
    // test a seller ID where it expects none.
    ~ContentScriptsTest() override { g_workspace.m_dataSources.Clear(); }

    // Writes a content script into the site's content template folder and
    // loads it into the site's template cache.
    void AddScript(std::u16string_view file, std::u16string_view text) {
        const std::u16string path = m_site.site.GetContentTemplateFolder() + u"\\" + std::u16string(file);
        zelk::testing::WriteBytes(path, U8(text));
        ASSERT_GT(m_site.site.m_templateCache.LoadFile(path), 0) << U8(path);
    }

    // A content of the page (or of pParent) showing the template.
    QContent* AddContent(std::u16string_view templateFile, QContent* pParent = nullptr,
                         std::u16string_view title = u"見出し") {
        auto p = NewContent(title);
        // The name is set directly and not looked up, so a test can name a template that was never
        // loaded. The content also has no choices yet, which leaves the naming of its values to
        // the script.
        p->m_strTemplateName = templateFile;
        if (pParent) return Keep(pParent->m_contents, pParent, std::move(p));
        return Keep(m_page->m_contents, m_page, std::move(p));
    }

    // Returns the number of runs of the page, which is the largest count among its contents and
    // not their sum. m_strOutput is passed anew on each call, so a test may change it between two
    // runs.
    int Run() { return m_page->RunContentScripts(m_site.site, m_strOutput); }

    // The NAME-block texts of page run i.
    QNameBlockDictionary Fill(int nRun) const {
        // The loop visits the top-level contents only. Values of sub-contents arrive through the
        // FillNameBlocks call of their parent, so one parent with one child can give two keys.
        QNameBlockDictionary dictionary;
        for (int i = 0; i < m_page->m_contents.GetCount(); ++i)
            m_page->m_contents.GetAt(i)->FillNameBlocks(dictionary, nRun);
        return dictionary;
    }

    // Members are built in declared order, so the program root is there before the site whose
    // template folder lies below it, and it goes away after the site.
    ScopedRoot m_root;
    RecordingNotifier m_notifier;
    MemoryProductData m_products;
    SiteFixture m_site;
    QPage* m_page = nullptr;
    std::u16string m_strOutput;
};

// Runs 0 and 1 ask for a next page and run 2 does not, which gives a0, a1, a2. This also needs the
// request to be cleared between runs: if it stayed set, run 2 would not be the last.
constexpr std::u16string_view kThreeRuns = u"if (ページ番号 < 2) { 次ページ = 1; } put(a); replace(ページ番号);";

TEST_F(ContentScriptsTest, AScriptWithoutNextPageRunsOnce) {
    AddScript(u"once.content", u"name(一覧); put(<p>); replace(コンテンツ.タイトル); put(</p>);");
    QContent* pContent = AddContent(u"once.content");
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(U8s(pContent->m_values.m_values), U8s({u"<p>見出し</p>"}));
    EXPECT_EQ(U8(pContent->m_values.m_strName), U8(u"一覧"));  // the script's name: no choice made
    EXPECT_TRUE(pContent->m_values.m_keywords.empty());
    // The site still points at the content after the run has ended.
    EXPECT_EQ(m_site.site.m_pCurrentContent, pContent);
}

TEST_F(ContentScriptsTest, NextPageRunsTheScriptAgainWithTheNextPageNumber) {
    AddScript(u"three.content", kThreeRuns);
    AddScript(u"once.content", u"put(x);");
    QContent* pOnce = AddContent(u"once.content");
    QContent* pThree = AddContent(u"three.content");
    // Three runs and one run make 3 for the page, not 4. The shorter content keeps its single
    // value and is not padded.
    EXPECT_EQ(Run(), 3);
    EXPECT_EQ(U8s(pThree->m_values.m_values), U8s({u"a0", u"a1", u"a2"}));
    EXPECT_EQ(U8s(pOnce->m_values.m_values), U8s({u"x"}));

    // A second build starts the values afresh.
    EXPECT_EQ(Run(), 3);
    // Six values here would mean that the second build had appended to the first.
    EXPECT_EQ(pThree->m_values.m_values.size(), 3u);
}

TEST_F(ContentScriptsTest, ContentsWithFewerRunsRepeatTheirValuesInTurn) {
    AddScript(u"three.content", kThreeRuns);
    AddScript(u"five.content", u"if (ページ番号 < 4) { 次ページ = 1; } put(b); replace(ページ番号);");
    QContent* pThree = AddContent(u"three.content");
    // The two scripts call no name(), so different choices are what keep their values under
    // separate keys. Under one shared key the texts would be joined.
    pThree->m_choices = {u"左"};
    QContent* pFive = AddContent(u"five.content");
    pFive->m_choices = {u"右"};
    ASSERT_EQ(Run(), 5);

    // Three values are read in turn over five runs: run 3 takes entry 3 % 3 = 0, a0, and run 4
    // takes entry 1, a1.
    const char16_t* left[] = {u"a0", u"a1", u"a2", u"a0", u"a1"};
    for (int i = 0; i < 5; ++i) {
        const QNameBlockDictionary dictionary = Fill(i);
        ASSERT_EQ(dictionary.GetCount(), 2);
        EXPECT_EQ(U8(dictionary.m_keys[0]), U8(u"左"));
        EXPECT_EQ(U8(dictionary.m_values[0]), U8(left[i])) << i;
        EXPECT_EQ(U8(dictionary.m_values[1]), U8(u"b" + std::u16string(1, static_cast<char16_t>(u'0' + i))));
    }
}

TEST_F(ContentScriptsTest, ContentsOfTheSameNameAreJoinedInContentOrder) {
    AddScript(u"x.content", u"put(x);");
    AddScript(u"y.content", u"put(y);");
    AddScript(u"z.content", u"put(z);");
    // The contents are added as y, z, x so that content order differs from file order. The shared
    // key is made by y and stays at index 0, and x is appended to it later, giving "yx".
    for (auto [file, choice] : {std::pair{u"y.content", u"共通"}, {u"z.content", u"別"}, {u"x.content", u"共通"}})
        AddContent(file)->m_choices = {choice};
    Run();
    const QNameBlockDictionary dictionary = Fill(0);
    ASSERT_EQ(dictionary.GetCount(), 2);
    EXPECT_EQ(dictionary.IndexOf(u"共通"), 0);
    EXPECT_EQ(U8(dictionary.m_values[0]), "yx");
    EXPECT_EQ(U8(dictionary.m_values[1]), "z");
}

// Top-level contents start at h3 and each nesting step adds one. The level must come back after a
// sub-tree: p4b is h4 although p5 before it was h5, and p3b is h3 again.
TEST_F(ContentScriptsTest, HeadingLevelsFollowTheNesting) {
    AddScript(u"hx.content", u"replace(hx);");
    QContent* p3 = AddContent(u"hx.content");
    QContent* p4 = AddContent(u"hx.content", p3);
    QContent* p5 = AddContent(u"hx.content", p4);
    QContent* p4b = AddContent(u"hx.content", p3);
    QContent* p3b = AddContent(u"hx.content");
    Run();
    for (auto [content, expected] : {std::pair{p3, u"h3"}, {p4, u"h4"}, {p5, u"h5"}, {p4b, u"h4"}, {p3b, u"h3"}})
        EXPECT_EQ(U8s(content->m_values.m_values), U8s({expected}));
}

TEST_F(ContentScriptsTest, SubContentRunsCountForThePage) {
    AddScript(u"three.content", kThreeRuns);
    AddScript(u"once.content", u"put(x);");
    // The parent runs once and its child three times. The page must still give 3, or the child's
    // later values would have no page to appear on.
    QContent* pParent = AddContent(u"once.content");
    AddContent(u"three.content", pParent);
    EXPECT_EQ(Run(), 3);
}

// A disabled content shows nothing, and neither does anything below it: the
// values its sub-contents kept from an earlier build do not come back.
TEST_F(ContentScriptsTest, ADisabledContentAndItsSubContentsGiveNoValues) {
    AddScript(u"once.content", u"put(x);");
    QContent* pParent = AddContent(u"once.content");
    pParent->m_choices = {u"親"};
    QContent* pChild = AddContent(u"once.content", pParent);
    pChild->m_choices = {u"子"};
    Run();
    EXPECT_EQ(Fill(0).GetCount(), 2);

    pParent->SetEnabled(false);
    // The child is itself enabled, so the planted old value shows that switching off the parent
    // empties what lies below it too.
    pChild->m_values.m_values = {u"古い"};
    Run();
    EXPECT_EQ(Fill(0).GetCount(), 0);
    EXPECT_TRUE(pChild->m_values.m_values.empty());

    // A disabled sub-content alone.
    pParent->SetEnabled(true);
    pChild->SetEnabled(false);
    Run();
    const QNameBlockDictionary dictionary = Fill(0);
    ASSERT_EQ(dictionary.GetCount(), 1);
    EXPECT_EQ(U8(dictionary.m_keys[0]), U8(u"親"));
}

TEST_F(ContentScriptsTest, AContentWithoutItsTemplateRunsTheFirstContentScript) {
    AddScript(u"first.content", u"put(first);");
    AddScript(u"second.content", u"put(second);");
    // Both a name that matches no loaded template and an empty name fall back to the first content
    // script, while a name that is found keeps its own.
    QContent* pMissing = AddContent(u"missing.content");
    QContent* pSecond = AddContent(u"second.content");
    QContent* pNone = AddContent(u"");
    Run();
    EXPECT_EQ(U8s(pMissing->m_values.m_values), U8s({u"first"}));
    EXPECT_EQ(U8s(pSecond->m_values.m_values), U8s({u"second"}));
    EXPECT_EQ(U8s(pNone->m_values.m_values), U8s({u"first"}));
}

// With no content script in the cache nothing runs, and the values of an
// earlier build are not shown again.
TEST_F(ContentScriptsTest, WithoutAnyContentScriptTheContentIsEmptied) {
    QContent* pContent = AddContent(u"gone.content");
    QContent* pChild = AddContent(u"gone.content", pContent);
    pContent->m_values.m_values = {u"古い"};
    // The child gets an old value as well, so that emptying is checked below the content whose
    // RunScript is called.
    pChild->m_values.m_values = {u"古い"};
    int nLevel = QCS_FIRST_HEADING_LEVEL;
    int nRuns = 1;
    // Called directly to see the content's own result: 0 runs, with the heading level left as it
    // was for the next content.
    EXPECT_EQ(pContent->RunScript(m_site.site, m_strOutput, u"list", *m_page, nLevel, nRuns), 0);
    EXPECT_EQ(nLevel, QCS_FIRST_HEADING_LEVEL);
    EXPECT_TRUE(pContent->m_values.m_values.empty());
    EXPECT_TRUE(pChild->m_values.m_values.empty());
    // The page still counts one run although no script ran, so a page without working contents is
    // not dropped.
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(Fill(0).GetCount(), 0);
}

TEST_F(ContentScriptsTest, TheChosenChoiceNamesTheValues) {
    AddScript(u"once.content", u"name(既定); put(x);");
    QContent* pContent = AddContent(u"once.content");
    pContent->m_choices = {u"本文", u"要約"};
    // Index 1 picks the second choice, which takes precedence over the name the script gives.
    pContent->m_nChoice = 1;
    Run();
    EXPECT_EQ(U8(pContent->GetValueName()), U8(u"要約"));
    EXPECT_EQ(U8(pContent->m_values.m_strName), U8(u"要約"));

    // With two choices, 2 is one past the end and -1 is below the start. Either way GetValueName
    // gives an empty text, and the script's own name() is kept.
    for (int nChoice : {2, -1}) {
        pContent->m_nChoice = nChoice;
        EXPECT_EQ(pContent->GetValueName(), u"");
        Run();
        EXPECT_EQ(U8(pContent->m_values.m_strName), U8(u"既定"));
    }
}

TEST_F(ContentScriptsTest, TheEnvironmentGivesFileTitleAndSellerId) {
    AddScript(u"env.content", u"replace(ファイルタイトル); put(,); replace(Zelmart販売店ＩＤ); put(,); replace(ページ番号);");
    QContent* pContent = AddContent(u"env.content");
    Run();
    EXPECT_EQ(U8s(pContent->m_values.m_values), U8s({u"list,,0"}));  // no "ZELK" data source

    auto pSource = std::make_unique<QDataSource>();
    // The prefix is what marks this source as the one whose seller ID the script reads.
    pSource->m_db.m_strPrefix = u"ZELK";
    pSource->m_affiliate.m_strSellerId = u"S-123";
    g_workspace.m_dataSources.Append(std::move(pSource));
    Run();
    EXPECT_EQ(U8s(pContent->m_values.m_values), U8s({u"list,S-123,0"}));

    // Scripts link the runs' files by the title: it comes in link form.
    m_strOutput = u"\\srv\\out\\商品 #1?\\p%41 x.html";
    Run();
    // The title loses folder and extension, leaving "p%41 x". The percent sign becomes %25 and the
    // blank %20, so the title's own "%41" is not decoded to "A" when the link is followed.
    EXPECT_EQ(U8s(pContent->m_values.m_values), U8s({u"p%2541%20x,S-123,0"}));
}

TEST_F(ContentScriptsTest, ADataContentPagesThroughItsRecords) {
    QDataSetQuery& query = *m_site.dataSet->GetQuery(0);
    // Adds records 2 to 4 to the visible list, which brings it to the five records that the script
    // pages through.
    for (int i = 2; i < 5; ++i) query.GetRecordList(QRL_VISIBLE).Append(i);
    AddScript(u"list.content",
              u"name(商品一覧);\r\n"
              u"int i; int first; int last;\r\n"
              u"first = ページ番号 * ページデータ数;\r\n"
              u"last = first + ページデータ数;\r\n"
              u"for (i = first; i < last && i < データセット.データ数; i++) { replace(データセット[i].商品名); put(;); }\r\n"
              u"if (last < データセット.データ数) { 次ページ = 1; }\r\n");
    QContent* pContent = AddContent(u"list.content");
    pContent->SetDataContent();
    pContent->SetDataSetId(m_site.dataSet->m_id);
    // With 2 records a page, run 0 covers 0 to 1 and run 1 covers 2 to 3, each asking for a next
    // page since 2 and 4 are below 5. Run 2 starts at 4 with last = 6, so it stops there, and the
    // check against the record count keeps it from reading record 5.
    pContent->m_nPageDataCount = 2;
    EXPECT_EQ(Run(), 3);
    EXPECT_EQ(U8s(pContent->m_values.m_values), U8s({u"A;B;", u"C;D;", u"E;"}));
}

TEST_F(ContentScriptsTest, KeywordsAreKeptPerPageRun) {
    AddScript(u"kw.content",
              u"if (ページ番号 == 0) { register_id(\"1\",ページ番号,\"a\"); register_id(\"2\",ページ番号,\"b\"); }"
              u" if (ページ番号 == 2) { register_id(\"3\",ページ番号,\"c\"); }"
              u" if (ページ番号 < 2) { 次ページ = 1; } put(r);");
    QContent* pContent = AddContent(u"kw.content");
    pContent->SetDataContent();
    EXPECT_EQ(Run(), 3);
    // Run 1 registers nothing but still holds an empty entry, so the index of an entry equals its
    // run.
    EXPECT_EQ(U8s(pContent->m_values.m_keywords), U8s({u"a,b", u"", u"c"}));

    std::u16string owner, anchor;
    // ID 3 is registered in run 2, so its anchor must belong to that run's numbered file and not
    // to the page's first file.
    ASSERT_TRUE(QAnchorRegistry::Instance().Lookup(3, owner, anchor));
    EXPECT_EQ(U8(owner), U8(GetPageRunFilePath(m_strOutput, 2)));

    // Keywords only in the first run: the later runs have empty entries, so
    // reading the entries in turn never gives run 0's keywords to run 1.
    AddScript(u"kw0.content",
              u"if (ページ番号 == 0) { register_id(\"4\",ページ番号,\"a\"); } if (ページ番号 < 2) { 次ページ = 1; }");
    QContent* pFirstOnly = AddContent(u"kw0.content");
    pFirstOnly->SetDataContent();
    Run();
    EXPECT_EQ(U8s(pFirstOnly->m_values.m_keywords), U8s({u"a", u"", u""}));
}

// The script asks for a next page in every run, so only the limit ends it. Both contents reach the
// limit, yet one page build gives one message, which holds the title and the limit.
TEST_F(ContentScriptsTest, EndlessNextPageStopsAtTheLimitAndIsReportedOnce) {
    AddScript(u"endless.content", u"次ページ = 1; put(x);");
    QContent* pFirst = AddContent(u"endless.content", nullptr, u"無限");
    QContent* pSecond = AddContent(u"endless.content", nullptr, u"無限2");
    EXPECT_EQ(Run(), QCS_MAX_PAGE_RUNS);
    EXPECT_EQ(pFirst->m_values.m_values.size(), static_cast<std::size_t>(QCS_MAX_PAGE_RUNS));
    EXPECT_EQ(pSecond->m_values.m_values.size(), static_cast<std::size_t>(QCS_MAX_PAGE_RUNS));
    ASSERT_EQ(m_notifier.m_messages.size(), 1u);
    EXPECT_NE(m_notifier.m_messages[0].find(u"無限"), std::u16string::npos);
    EXPECT_NE(m_notifier.m_messages[0].find(u"10000"), std::u16string::npos);

    // Each page build reports it again.
    Run();
    EXPECT_EQ(m_notifier.m_messages.size(), 2u);
}

TEST_F(ContentScriptsTest, OnlyAPageRunsContentScripts) {
    // Any other kind gives 0, unlike a page, which counts at least one run even without scripts.
    m_page->m_nKind = QK_CONTENT;
    EXPECT_EQ(Run(), 0);
}

// ---- Holders -----------------------------------------------------------------

TEST(ContentValues, KeywordsGoToTheEntryOfTheRunInProgress) {
    // The number of finished values serves as the index of the run in progress, and AddKeyword
    // returns the number of entries. With no values, a and b share entry 0; with two values, c
    // goes to entry 2 and entry 1 is filled with an empty text.
    QContentValues values;
    EXPECT_EQ(values.AddKeyword(u"a"), 1);
    EXPECT_EQ(values.AddKeyword(u"b"), 1);
    values.m_values = {u"run0", u"run1"};  // two runs ended, the third runs
    EXPECT_EQ(values.AddKeyword(u"c"), 3);
    EXPECT_EQ(U8s(values.m_keywords), U8s({u"a,b", u"", u"c"}));
    values.Clear();
    EXPECT_TRUE(values.m_strName.empty() && values.m_values.empty() && values.m_keywords.empty());
}

// Set returns the index of the key, so a repeated key gives its old index and its texts are
// joined: "1" and then "3" make "13". IndexOf gives -1 for an absent key.
TEST(NameBlockDictionary, SetAppendsToAPresentKey) {
    QNameBlockDictionary dictionary;
    EXPECT_EQ(dictionary.Set(u"A", u"1"), 0);
    EXPECT_EQ(dictionary.Set(u"B", u"2"), 1);
    EXPECT_EQ(dictionary.Set(u"A", u"3"), 0);
    EXPECT_EQ(dictionary.Set(u"a", u"4"), 2);  // keys compare exactly
    EXPECT_EQ(dictionary.IndexOf(u"B"), 1);
    EXPECT_EQ(dictionary.IndexOf(u"C"), -1);
    EXPECT_EQ(U8s(dictionary.m_values), U8s({u"13", u"2", u"4"}));
    dictionary.Clear();
    EXPECT_EQ(dictionary.GetCount(), 0);
}

TEST(PageRunFiles, LaterRunsGetNumberedFiles) {
    // Run numbers are padded to four digits but not cut, so 12 gives _0012 and 12345 keeps all
    // five. The number goes before the final ".html" only; run 0, a negative run, another
    // extension and an empty path come back unchanged.
    const struct {
        const char16_t* path;
        int run;
        const char16_t* file;
    } cases[] = {
        {u"\\o\\a.html", 0, u"\\o\\a.html"},
        {u"\\o\\a.html", 1, u"\\o\\a_0001.html"},
        {u"\\o\\a.html", 12, u"\\o\\a_0012.html"},
        {u"\\o\\a.html", 12345, u"\\o\\a_12345.html"},
        {u"\\o\\x.html\\a.html", 2, u"\\o\\x.html\\a_0002.html"},  // a folder's name stays
        {u"\\o\\a.htm", 1, u"\\o\\a.htm"},
        {u"\\o\\a.html", -1, u"\\o\\a.html"},
        {u"", 3, u""},
    };
    for (const auto& c : cases) EXPECT_EQ(U8(GetPageRunFilePath(c.path, c.run)), U8(c.file)) << U8(c.path) << c.run;
}

}  // namespace
