// The site generator's own rules: one file per page run under "%s_%04d.html"
// names, the generated-file list, unchanged pages left alone, the plug-in
// copies that live only while a page is built, the object path with its path
// marks and level lists, the build-wide state (current site, saved values),
// the template choice, the style sheet and script references, the keyword
// list, every write kept inside the output folder, and one report to the user
// per build. Sites are made in code over a small template written into a
// fresh program root.

#include "engine/QSiteGenerator.h"

#include "engine/QScriptInterpreter.h"
#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QPage.h"
#include "model/QSite.h"
#include "model/util/QNotifier.h"
#include "model/util/QTextBuffer.h"
#include "model/util/QTextEncoding.h"
#include "tests/engine/EngineFixtures.h"
#include "tests/model/util/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zelk::test {
namespace {

namespace fs = std::filesystem;
using zelk::testing::ReadBytes;
using zelk::testing::SetWriteTime;
using zelk::testing::TempFolder;
using zelk::testing::WriteBytes;
using zelk::testing::WriteTimeOf;

std::u16string W(std::string_view text) { return Utf8ToWide(text); }

// The error_code overload returns false for a missing path instead of throwing. It is also false
// for a folder, which matters here because some tests put a folder where a page file belongs.
bool IsFile(std::u16string_view path) {
    std::error_code ec;
    return fs::is_regular_file(ToFsPath(path), ec);
}

// The page template of most tests: style sheet and script references, a
// keyword marker, one NAME block per content script name and an unfilled
// block of no name.
constexpr const char* kPageTemplate =
    "<head><!--__スタイルシート指定メタ開始__-->css<!--__スタイルシート指定メタ終了__-->"
    "<!--__外部JavaScriptファイル開始__-->js<!--__外部JavaScriptファイル終了__-->"
    "<meta name=\"keywords\" content=\"<!--__ページキーワード__-->(既定)\"></head>\n"
    "<body>[<!--__頁開始__-->頁の見本<!--__頁終了__-->]"
    "[<!--__本文開始__-->本文の見本<!--__本文終了__-->]"
    "[<!--__余白開始__-->消える<!--__余白終了__-->]</body>\n";

// A content script that asks for nextPages further page runs and writes the
// run's number.
std::string PagingScript(int nextPages) {
    // The run number starts at 0 and the script asks for another run while it is below nextPages.
    // With 2, runs 0 and 1 ask and run 2 does not, so a page gets three files: nextPages + 1.
    return "name(頁);\nput(run);\nreplace(ページ番号);\nif (ページ番号 < " + std::to_string(nextPages) +
           ") {\n次ページ = 1;\n}\n";
}

// Writes the content's own body into the 本文 block and never asks for a further run, so a content
// with this script has exactly one run of its own.
constexpr const char* kBodyScript = "name(本文);\nreplace(コンテンツ.内容);\n";

// A site over a template "t" of its own, with the menu tree
//   TOP: index            (a page of the top menu)
//     A (folder "goods"): item
//       B (folder "sub"): deep
// and nothing in the plug-in class.
class SiteGenerator : public ::testing::Test {
protected:
    // The template files have to be on disk before PrepareTemplate runs, since pages are built
    // from what it took in, not from later edits. A test that writes a page template or rewrites a
    // script afterwards calls PrepareTemplate again before building.
    SiteGenerator() {
        m_site.InitNewDefaults();
        m_site.m_strTemplateName = u"t";
        m_work = m_site.GetWorkFolder();
        m_output = m_work + u"\\temporary\\";
        WriteTemplate(u"ページテンプレート\\a.html", kPageTemplate);
        WriteTemplate(u"コンテンツテンプレート\\頁.content", PagingScript(2));
        WriteTemplate(u"コンテンツテンプレート\\本文.content", kBodyScript);
        WriteTemplate(u"css\\style.css", "body{}");
        WriteTemplate(u"script\\zelk.js", "//");
        WriteTemplate(u"template_image\\logo.png", "png");
        fs::create_directories(ToFsPath(m_work + u"\\temporary"));
        m_site.PrepareTemplate();

        // The menus and pages belong to the site's tree; the fixture keeps plain pointers to them,
        // valid as long as m_site lives and nothing removes them.
        m_pTop = m_site.m_classes.GetAt(0)->m_menus.GetAt(0);
        m_pIndex = AddPage(*m_pTop, u"index");
        m_pA = AddMenu(*m_pTop, u"A", u"goods");
        m_pItem = AddPage(*m_pA, u"item");
        m_pB = AddMenu(*m_pA, u"B", u"sub");
        m_pDeep = AddPage(*m_pB, u"deep");
    }
    // The clock is set through a free function and not held by the fixture, so it is emptied here
    // to keep a test's setting from reaching the next one.
    ~SiteGenerator() override { SetPageBuildClock({}); }

    // A script written again gets a time of its own, so that the compiled
    // file beside it, made within the same second, is not taken as current.
    void WriteScript(std::u16string_view name, std::string_view text) {
        // The new text counts only after another PrepareTemplate, which the caller has to run.
        const std::u16string path = TemplateFolder() + u"\\コンテンツテンプレート\\" + std::u16string(name);
        WriteBytes(path, text);
        // The time is a fixed value, so a second rewrite of the same script within one test would
        // carry the same time as the first.
        SetWriteTime(path, 1200000000);
    }
    std::u16string TemplateFolder() const { return m_work + u"\\template\\t"; }
    void WriteTemplate(std::u16string_view relative, std::string_view text) {
        WriteBytes(TemplateFolder() + u"\\" + std::u16string(relative), text);
    }

    // The name serves as the title too. The raw pointer is taken before the move, because the
    // parent owns the menu afterwards and p is empty.
    static QCategory* AddMenu(QCategory& parent, std::u16string_view name, std::u16string_view folder) {
        auto p = std::make_unique<QCategory>();
        p->SetName(name);
        p->SetTitle(name);
        p->m_strFolder = folder;
        QCategory* raw = p.get();
        parent.AddCategory(std::move(p));
        return raw;
    }
    // Sets only the file name and the template. An empty template name is not an error: the build
    // then picks a template itself.
    static QPage* AddPage(QCategory& menu, std::u16string_view file, std::u16string_view templateName = u"a.html") {
        auto p = std::make_unique<QPage>();
        p->m_strFileName = file;
        p->m_strTemplateName = templateName;
        QPage* raw = p.get();
        menu.AddPage(std::move(p));
        return raw;
    }
    // Contents are appended, so a test that adds several gets them in the order of its calls. An
    // empty body is enough for scripts that never read it.
    static QContent* AddContent(QPage& page, std::u16string_view templateName, std::u16string_view body = u"") {
        auto p = std::make_unique<QContent>();
        p->m_strTemplateName = templateName;
        p->SetBody(body);
        QContent* raw = p.get();
        page.AddChild(std::move(p));
        return raw;
    }

    // Builds the page through its Generate chain, as the browser pane does.
    bool Build(QNode& object, std::u16string* pOut = nullptr) {
        // The build starts from the caller's text and the result is copied back even on failure.
        // That lets a test put a known value in and see that a refused build left it alone.
        std::u16string out = pOut ? *pOut : std::u16string();
        std::vector<QNode*> path;
        const bool bBuilt = GenerateObject(object, out, path, -1);
        if (pOut) *pOut = out;
        return bBuilt;
    }

    // Reads from the preview folder only. A page built in publish mode lies under "web" and has to
    // be read through the path the build returned.
    std::string Page(std::u16string_view relative) const { return ReadBytes(m_output + std::u16string(relative)); }

    // Declared before m_site so that it is destroyed after it: the site's work folder exists for
    // the whole life of the site.
    ScopedRoot m_root;
    QSite m_site;
    std::u16string m_work;
    std::u16string m_output;
    QCategory* m_pTop = nullptr;
    QCategory* m_pA = nullptr;
    QCategory* m_pB = nullptr;
    QPage* m_pIndex = nullptr;
    QPage* m_pItem = nullptr;
    QPage* m_pDeep = nullptr;
};

// ---- Page runs and the generated files ---------------------------------------------

TEST_F(SiteGenerator, EveryPageRunGetsItsOwnFileInRunOrder) {
    AddContent(*m_pItem, u"頁.content");
    std::u16string out;
    ASSERT_TRUE(Build(*m_pItem, &out));

    // The first run has the plain file name and numbering starts at _0001 with the second. The
    // path handed back and m_strPagePath both name the first run's file, however many runs follow.
    const std::u16string first = m_output + u"goods\\item.html";
    EXPECT_EQ(U8(out), U8(first));
    const std::vector<std::u16string> expected = {first, m_output + u"goods\\item_0001.html",
                                                  m_output + u"goods\\item_0002.html"};
    EXPECT_EQ(m_site.m_generatedFiles, expected);
    EXPECT_EQ(U8(m_site.m_strPagePath), U8(first));

    // Each file shows its own run in the NAME block; the unfilled blocks are
    // gone, the content-less one too.
    for (int run = 0; run < 3; ++run) {
        const std::string text = ReadBytes(expected[static_cast<std::size_t>(run)]);
        EXPECT_NE(text.find("[run" + std::to_string(run) + "]"), std::string::npos) << text;
        // These are the 本文 and 余白 blocks of the template. No content has filled them, and their
        // sample text has to go with the markers, leaving only the brackets.
        EXPECT_NE(text.find("[][]</body>"), std::string::npos) << text;
        EXPECT_EQ(text.find("見本"), std::string::npos) << text;
    }
    // Run 2 fails the script's test 2 < 2, so no fourth run is made.
    EXPECT_FALSE(IsFile(m_output + u"goods\\item_0003.html"));
}

TEST_F(SiteGenerator, ContentsWithFewerRunsRepeatTheirValues) {
    // The first content asks for three runs and the second has only one. The page gets as many
    // files as its longest content needs, and the single value of the second stands in all three.
    AddContent(*m_pIndex, u"頁.content");
    AddContent(*m_pIndex, u"本文.content", u"<p>x</p>");
    ASSERT_TRUE(Build(*m_pIndex));
    ASSERT_EQ(m_site.m_generatedFiles.size(), 3u);
    for (const std::u16string& file : m_site.m_generatedFiles)
        EXPECT_NE(ReadBytes(file).find("[<p>x</p>]"), std::string::npos) << U8(file);
}

TEST_F(SiteGenerator, RunsWithoutEndStopAtTheOneCap) {
    RecordingNotifier notifier;
    // Without a condition every run asks for the next one, so only the cap can end the build.
    WriteScript(u"頁.content", "name(頁);\n次ページ = 1;\n");
    m_site.PrepareTemplate();
    AddContent(*m_pIndex, u"頁.content");
    ASSERT_TRUE(Build(*m_pIndex));
    ASSERT_EQ(m_site.m_generatedFiles.size(), static_cast<std::size_t>(QCS_MAX_PAGE_RUNS));
    // Run 0 has no number, so the last file carries the cap minus one. The number is written here
    // without leading zeros and therefore matches "%04d" only while it has at least four digits.
    const std::string last = "index_" + std::to_string(QCS_MAX_PAGE_RUNS - 1) + ".html";
    EXPECT_EQ(U8(m_site.m_generatedFiles.back()), U8(m_output + W(last)));
    EXPECT_EQ(notifier.m_messages.size(), 1u);  // the content scripts tell it, once
}

TEST_F(SiteGenerator, UnchangedPagesAreNotWrittenAgain) {
    QContent* pBody = AddContent(*m_pIndex, u"本文.content", u"<p>one</p>");
    ASSERT_TRUE(Build(*m_pIndex));
    const std::u16string file = m_output + u"index.html";
    // An old, known time makes any write visible: a rewritten file would get the present time even
    // if its bytes were the same.
    SetWriteTime(file, 1000000000);
    ASSERT_TRUE(Build(*m_pIndex));
    EXPECT_EQ(WriteTimeOf(file), 1000000000);
    EXPECT_EQ(m_site.m_generatedFiles, std::vector<std::u16string>{file});  // listed all the same

    pBody->SetBody(u"<p>two</p>");
    ASSERT_TRUE(Build(*m_pIndex));
    EXPECT_NE(WriteTimeOf(file), 1000000000);
    EXPECT_NE(Page(u"index.html").find("<p>two</p>"), std::string::npos);
}

TEST_F(SiteGenerator, AFileThatCannotBeWrittenIsToldOnceAndNotListed) {
    RecordingNotifier notifier;
    AddContent(*m_pIndex, u"頁.content");
    // A folder where the second run's file belongs.
    fs::create_directories(ToFsPath(m_output + u"index_0001.html"));
    // One run that cannot be written does not fail the page. The runs after it are still written
    // and keep their own numbers, so the list goes from index.html straight to index_0002.html.
    ASSERT_TRUE(Build(*m_pIndex));
    EXPECT_EQ(m_site.m_generatedFiles,
              (std::vector<std::u16string>{m_output + u"index.html", m_output + u"index_0002.html"}));
    ASSERT_EQ(notifier.m_messages.size(), 1u);
    EXPECT_NE(notifier.m_messages[0].find(QLINK_MSG_NOT_WRITTEN), std::u16string::npos);
    EXPECT_NE(notifier.m_messages[0].find(m_output + u"index_0001.html"), std::u16string::npos);
}

TEST_F(SiteGenerator, ThePreviewBuildTellsItsFailuresOnceForAllPages) {
    RecordingNotifier notifier;
    // Two of the three menu pages are blocked by folders of the same name. The deepest page comes
    // after both and must still be built.
    fs::create_directories(ToFsPath(m_output + u"index.html"));
    fs::create_directories(ToFsPath(m_output + u"goods\\item.html"));
    // The count is of pages built, not of files written: it stays 3 although two files could not
    // be made.
    EXPECT_EQ(m_site.BuildHtml(), 3);
    ASSERT_EQ(notifier.m_messages.size(), 1u);
    EXPECT_NE(notifier.m_messages[0].find(m_output + u"index.html"), std::u16string::npos);
    EXPECT_NE(notifier.m_messages[0].find(m_output + u"goods\\item.html"), std::u16string::npos);
    EXPECT_TRUE(IsFile(m_output + u"goods\\sub\\deep.html"));
}

TEST_F(SiteGenerator, RefusedTokensAndUnwrittenFilesShareTheOneMessage) {
    RecordingNotifier notifier;
    // The token's path leads out of the data folder and is refused while the content is made; the
    // blocked file fails later, at the write. Both kinds are collected and told together when the
    // build ends.
    AddContent(*m_pIndex, u"本文.content", u"_DATA_FOLDER(..\\..\\secret.txt)");
    fs::create_directories(ToFsPath(m_output + u"index.html"));
    ASSERT_TRUE(Build(*m_pIndex));
    ASSERT_EQ(notifier.m_messages.size(), 1u);
    EXPECT_NE(notifier.m_messages[0].find(QLINK_MSG_REFUSED), std::u16string::npos);
    EXPECT_NE(notifier.m_messages[0].find(QLINK_MSG_NOT_WRITTEN), std::u16string::npos);
}

// ---- Writes stay inside the output folder ---------------------------------------------

TEST_F(SiteGenerator, NamesThatLeadOutOfTheOutputFolderWriteNothing) {
    struct Case {
        const char* what;
        std::u16string fileName;
        std::u16string folder;
    };
    // The file name and the menu folder are tried separately, since both go into the path. From
    // temporary\goods, for example, three steps up lead to the folder that holds the work folder.
    const Case cases[] = {
        {"file name with ..", u"..\\..\\..\\escape", u"goods"},
        {"file name with a separator", u"x\\escape", u"goods"},
        {"menu folder ..", u"escape", u".."},
        {"menu folder with separators", u"escape", u"..\\..\\.."},
    };
    for (const Case& c : cases) {
        // A notifier for each case, so that the count of one message starts from zero every time.
        RecordingNotifier notifier;
        m_pItem->m_strFileName = c.fileName;
        m_pA->m_strFolder = c.folder;
        // A value that no build would return, to tell "left alone" from "cleared" when the build
        // is refused.
        std::u16string out = u"unchanged";
        EXPECT_FALSE(Build(*m_pItem, &out)) << c.what;
        EXPECT_EQ(U8(out), "unchanged") << c.what;
        EXPECT_TRUE(m_site.m_generatedFiles.empty()) << c.what;
        EXPECT_EQ(notifier.m_messages.size(), 1u) << c.what;
    }
    std::error_code ec;
    // Walks the whole program root and not just the output folder, because a name that got out
    // would land above it. All the cases use "escape" in the file name, so one search covers them.
    for (const auto& entry : fs::recursive_directory_iterator(m_root.FsPath(), ec))
        EXPECT_EQ(entry.path().filename().string().find("escape"), std::string::npos) << entry.path();
}

TEST_F(SiteGenerator, AFolderLinkedOutOfTheOutputFolderIsNotWrittenThrough) {
    RecordingNotifier notifier;
    TempFolder elsewhere;
    // The path's text stays inside the output folder, so only a look at the real folder can tell
    // that it leads elsewhere. The link can be made because no page has been built yet and "goods"
    // does not exist.
    fs::create_directory_symlink(elsewhere.FsPath(), ToFsPath(m_output + u"goods"));
    EXPECT_FALSE(Build(*m_pItem));
    EXPECT_TRUE(fs::is_empty(elsewhere.FsPath()));
    EXPECT_EQ(notifier.m_messages.size(), 1u);
}

// ---- Plug-in contents ---------------------------------------------------------------

TEST_F(SiteGenerator, PluginContentsLiveOnlyWhileThePageIsBuilt) {
    // Class 1 of a new site holds the plug-in pages; class 0 holds the menus.
    QClass& plugins = *m_site.m_classes.GetAt(1);
    auto pPlugin = std::make_unique<QPage>();
    pPlugin->InitNewPlugin();
    pPlugin->m_strTemplateName = u"a.html";
    QPage& plugin = *pPlugin;
    plugins.AddPlugInPage(std::move(pPlugin));
    AddContent(plugin, u"本文.content", u"<p>共通</p>");
    AddContent(*m_pIndex, u"頁.content");
    // Kept to show afterwards that the content left on the page is its own and not a plug-in copy
    // that took its place.
    const QObjectId pageContent = m_pIndex->m_contents.GetAt(0)->m_id;

    RecordingNotifier notifier;
    // The copies must also be taken off the page when part of the build goes wrong, so the second
    // of the three runs is made to fail.
    fs::create_directories(ToFsPath(m_output + u"index_0001.html"));  // one run fails
    ASSERT_TRUE(Build(*m_pIndex));
    EXPECT_NE(Page(u"index.html").find("[<p>共通</p>]"), std::string::npos);
    EXPECT_NE(Page(u"index_0002.html").find("[<p>共通</p>]"), std::string::npos);

    ASSERT_EQ(m_pIndex->m_contents.GetCount(), 1);
    EXPECT_EQ(m_pIndex->m_contents.GetAt(0)->m_id, pageContent);
    EXPECT_TRUE(m_pIndex->m_pluginCopies.empty());
    // The page was given copies: the plug-in page still has its own content for the next page to
    // use.
    EXPECT_EQ(plugin.m_contents.GetCount(), 1);

    // A page with another template gets no copies.
    m_pItem->m_strTemplateName = u"b.html";
    // The template does have a 本文 block, so a copy of the plug-in's content would show before the
    // bar. The output "|" alone proves that none was made for a page whose template differs from
    // the plug-in's.
    WriteTemplate(u"ページテンプレート\\b.html", "<!--__本文開始__--><!--__本文終了__-->|");
    m_site.PrepareTemplate();
    ASSERT_TRUE(Build(*m_pItem));
    EXPECT_EQ(Page(u"goods\\item.html"), "|");
}

// ---- Object path, path marks, level lists and build-wide state ---------------------

TEST_F(SiteGenerator, TheChainCollectsThePathUpToTheClass) {
    QContent* pContent = AddContent(*m_pDeep, u"本文.content");
    std::u16string out;
    std::vector<QNode*> path;
    ASSERT_TRUE(pContent->Generate(out, path, -1));
    QClass* pClass = m_site.m_classes.GetAt(0);
    // The path runs from the object that was asked upwards, each parent adding itself, and ends at
    // the class; the site is not in it.
    EXPECT_EQ(path, (std::vector<QNode*>{pContent, m_pDeep, m_pB, m_pA, m_pTop, pClass}));
    EXPECT_EQ(U8(out), U8(m_output + u"goods\\sub\\deep.html"));

    // Level lists follow the marked menus; marks and the current site are
    // gone afterwards.
    EXPECT_EQ(m_site.m_levelMenus[0], &pClass->m_menus);
    // Level 0 is the class's own list, and each marked menu then adds the list below it: top gives
    // level 1, A level 2, B level 3. B's list is empty and is still entered; the level after the
    // last marked menu is null.
    EXPECT_EQ(m_site.m_levelMenus[1], &m_pTop->m_subMenus);
    EXPECT_EQ(m_site.m_levelMenus[2], &m_pA->m_subMenus);
    EXPECT_EQ(m_site.m_levelMenus[3], &m_pB->m_subMenus);
    EXPECT_EQ(m_site.m_levelMenus[4], nullptr);
    // Marks left behind would make these menus look selected in the build of another page.
    for (QNode* p : path) EXPECT_EQ(p->m_nPathMark, 0);
    EXPECT_EQ(QSite::s_pCurrentSite, nullptr);
    EXPECT_FALSE(IsPageBuildRunning());
}

TEST_F(SiteGenerator, PathMarksAndTheCurrentSiteHoldDuringTheBuild) {
    // A menu block script sees the marks (through the level lists) and the
    // site (through the page script environment).
    WriteTemplate(u"コンテンツテンプレート\\印.menu",
                  "name(印);\nreplace(レベル１.選択番号);\nput(/);\nreplace(MENU.タイトル);\n");
    // The template is nothing but the script's block, so the whole file can be compared with the
    // script's output.
    WriteTemplate(u"ページテンプレート\\a.html", "<!--__印開始__--><!--__印終了__-->");
    m_site.PrepareTemplate();
    m_site.SetName(u"店");
    AddMenu(*m_pTop, u"C", u"c");  // a sibling of A before it, not on the path
    // C was appended at index 1 and moves to 0, which puts A at 1. The expected "1" can then only
    // come from the marked menu, where a 0 might also be an unset value.
    m_pTop->m_subMenus.MoveUp(1);
    ASSERT_TRUE(Build(*m_pItem));
    EXPECT_EQ(Page(u"goods\\item.html"), "1/店");
    EXPECT_EQ(QSite::s_pCurrentSite, nullptr);
    EXPECT_EQ(m_pA->m_nPathMark, 0);
}

TEST_F(SiteGenerator, ObjectsOutsideASiteBuildNothing) {
    // A page without a parent adds itself to the path and the chain ends there, without reaching a
    // site that could build it.
    QPage detached;
    std::u16string out;
    std::vector<QNode*> path;
    EXPECT_FALSE(detached.Generate(out, path, -1));
    EXPECT_EQ(path, std::vector<QNode*>{&detached});

    // A path whose page belongs to another site.
    QSite other;
    // The paths are filled by hand here and given straight to a site, which has to check for
    // itself that there is a page in them and that it is its own.
    other.InitNewDefaults();
    path = {m_pIndex};
    EXPECT_FALSE(other.Generate(out, path, -1));
    // A path without a page.
    path = {m_pA};
    EXPECT_FALSE(m_site.Generate(out, path, -1));
    // An output mode that names no output folder.
    m_site.m_nOutputMode = 2;
    EXPECT_FALSE(Build(*m_pIndex));
    EXPECT_TRUE(m_site.m_generatedFiles.empty());
    EXPECT_EQ(QSite::s_pCurrentSite, nullptr);
}

TEST_F(SiteGenerator, EveryPageBuildStartsWithAnEmptySavedValueTable) {
    // Stands for a value left by an earlier build. The table is shared by all builds, and the
    // index page has no content whose script could fill it again, so it must be empty afterwards.
    QScriptInterpreter::SavedValues().AddInt(u"a", 1);
    ASSERT_TRUE(Build(*m_pIndex));
    EXPECT_EQ(QScriptInterpreter::SavedValues().GetCount(), 0);
}

// ---- Template choice ---------------------------------------------------------------

TEST_F(SiteGenerator, APageWithoutTemplateTakesTheFirstOfTheFolder) {
    // "0first.html" sorts before "a.html", so it shows that the choice goes by name order and not
    // by which template was there first.
    WriteTemplate(u"ページテンプレート\\0first.html", "first");
    m_site.PrepareTemplate();
    m_pIndex->m_strTemplateName.clear();
    // Cleared so that the change can be seen: the chosen name is stored in the page, which counts
    // as an edit of the page and sets its time.
    m_pIndex->m_tModified = 0;
    ASSERT_TRUE(Build(*m_pIndex));
    EXPECT_EQ(U8(m_pIndex->m_strTemplateName), "0first.html");
    EXPECT_NE(m_pIndex->m_tModified, 0);
    EXPECT_EQ(Page(u"index.html"), "first");
}

TEST_F(SiteGenerator, ATemplateMissingFromTheCacheBuildsNothing) {
    for (const char16_t* name : {u"top.htm", u"gone.html"}) {
        m_pIndex->m_strTemplateName = name;
        // Only an empty name lets the build choose a template. A name that is not in the cache
        // stops the build and stays in the page as it was.
        EXPECT_FALSE(Build(*m_pIndex)) << U8(name);
        EXPECT_EQ(U8(m_pIndex->m_strTemplateName), U8(name));
        EXPECT_FALSE(IsFile(m_output + u"index.html"));
    }
}

// ---- References and keywords -------------------------------------------------------

TEST_F(SiteGenerator, ReferencesPointIntoTheOutputFolderFromEveryDepth) {
    // The references are relative to the page's own folder: index.html lies in the output folder
    // and gets "./", while goods\sub\deep.html is two folders down and gets "../../".
    ASSERT_TRUE(Build(*m_pIndex));
    ASSERT_TRUE(Build(*m_pDeep));
    const std::string top = Page(u"index.html");
    EXPECT_NE(top.find("<link rel=\"stylesheet\" href=\"./css/style.css\" type=\"text/css\">"), std::string::npos)
        << top;
    EXPECT_NE(top.find("<script type=\"text/javascript\" charset=\"utf-8\" src=\"./script/zelk.js\"></script>"),
              std::string::npos);
    const std::string deep = Page(u"goods\\sub\\deep.html");
    EXPECT_NE(deep.find("href=\"../../css/style.css\""), std::string::npos) << deep;
    EXPECT_NE(deep.find("src=\"../../script/zelk.js\""), std::string::npos);
}

TEST_F(SiteGenerator, APreviewCopiesAStyleSheetEditedInTheTemplate) {
    const std::u16string copy = m_output + u"css\\style.css";
    const std::u16string source = TemplateFolder() + u"\\css\\style.css";
    // The constructor's PrepareTemplate has already put the copy in place. Its time is set 100
    // before that of the edited source, so the order of the two does not depend on how fast the
    // test runs.
    SetWriteTime(copy, 1000000000);
    WriteBytes(source, "body{color:red}");
    SetWriteTime(source, 1000000100);
    ASSERT_TRUE(Build(*m_pIndex));
    EXPECT_EQ(ReadBytes(copy), "body{color:red}");

    // Publishing copies nothing here.
    m_site.m_nOutputMode = QSITE_OUTPUT_PUBLISH;
    WriteBytes(source, "body{color:blue}");
    // The source is newer than the copy again, so a preview build would copy it. The copy staying
    // red shows that the output mode decides.
    SetWriteTime(source, 1000000200);
    std::u16string out;
    ASSERT_TRUE(Build(*m_pIndex, &out));
    EXPECT_EQ(U8(out), U8(m_work + u"\\web\\index.html"));
    EXPECT_EQ(ReadBytes(copy), "body{color:red}");
    EXPECT_FALSE(IsFile(m_work + u"\\web\\css\\style.css"));
    // The reference is written whether or not the style sheet is in the published folder.
    EXPECT_NE(ReadBytes(out).find("href=\"./css/style.css\""), std::string::npos);
}

TEST(PageKeywordList, RepeatedKeywordsGoAndTheEndsAreTrimmed) {
    struct Case {
        const char16_t* page;
        const char16_t* registered;
        const char* expected;
    };
    const Case cases[] = {
        {u"a,b,a, c", u"b", "a,b, c"},
        {u"a,b", u"", "a,b"},
        {u"", u"x,y", "x,y"},
        {u"", u"", ""},
        {u" a, ,a ,", u"", "a, ,a"},
        {u"a,A", u"a", "a,A"},
    };
    // Pieces are compared exactly as written, spaces and case included: " a" and "a " both stay,
    // as do "a" and "A". Trimming is done on the ends of the finished list, where it takes spaces
    // and commas: " a, ,a ," becomes "a, ,a".
    for (const Case& c : cases) EXPECT_EQ(U8(MakePageKeywordList(c.page, c.registered)), c.expected) << U8(c.page);
}

TEST_F(SiteGenerator, TheKeywordMarkerTakesThePageKeywords) {
    // The same word stands twice in the site's keywords and once more in the page's, and must come
    // out once, beside the one from the menu above the page.
    m_site.m_strTags = u"店,店";
    m_pA->m_strTags = u"商品";
    m_pItem->m_strTags = u"店";
    ASSERT_TRUE(Build(*m_pItem));
    EXPECT_NE(Page(u"goods\\item.html").find("content=\"店,商品\""), std::string::npos);

    m_site.m_strTags.clear();
    m_pA->m_strTags.clear();
    m_pItem->m_strTags.clear();
    ASSERT_TRUE(Build(*m_pItem));
    // With no keywords at all the marker still goes, and with it the default text that follows it
    // in the template, up to the closing quote.
    EXPECT_NE(Page(u"goods\\item.html").find("content=\"\""), std::string::npos);
}

TEST(NameBlockMarkers, OneBlockPerKeyIsFilled) {
    // Three cases in one text: a block to fill, a second block of the same key, and an opening
    // marker without its end. Only the first is filled and counted; the other two keep their
    // markers.
    QTextBuffer page(u"<!--__a開始__-->1<!--__a終了__-->|<!--__a開始__-->2<!--__a終了__-->|<!--__b開始__-->");
    QNameBlockDictionary dictionary;
    dictionary.Set(u"a", u"A");
    dictionary.Set(u"b", u"B");
    EXPECT_EQ(FillNameBlockMarkers(page, dictionary), 1);
    EXPECT_EQ(U8(page.m_strText), "A|<!--__a開始__-->2<!--__a終了__-->|<!--__b開始__-->");
}

// ---- The preview build -----------------------------------------------------------------

TEST_F(SiteGenerator, ThePreviewBuildRefreshesTheFoldersAndBuildsTheMenuPages) {
    QClass& plugins = *m_site.m_classes.GetAt(1);
    auto pPlugin = std::make_unique<QPage>();
    pPlugin->InitNewPlugin();
    pPlugin->m_strTemplateName = u"a.html";
    const std::u16string pluginFile = pPlugin->m_strFileName;
    plugins.AddPlugInPage(std::move(pPlugin));
    // Written after the constructor's PrepareTemplate and not followed by another, so the image
    // can reach the output folder only if BuildHtml refreshes it.
    WriteTemplate(u"template_image\\new.png", "new");
    // Set to the other mode beforehand to show that BuildHtml switches to preview itself and that
    // nothing goes into the "web" folder.
    m_site.m_nOutputMode = QSITE_OUTPUT_PUBLISH;

    // index, item and deep. The plug-in page is not counted and gets no file of its own, as its
    // contents only appear inside other pages.
    EXPECT_EQ(m_site.BuildHtml(), 3);
    EXPECT_EQ(m_site.m_nOutputMode, QSITE_OUTPUT_PREVIEW);
    EXPECT_EQ(ReadBytes(m_output + u"template_image\\new.png"), "new");
    EXPECT_TRUE(IsFile(m_output + u"index.html"));
    EXPECT_TRUE(IsFile(m_output + u"goods\\item.html"));
    EXPECT_TRUE(IsFile(m_output + u"goods\\sub\\deep.html"));
    EXPECT_FALSE(IsFile(m_output + pluginFile + u".html"));
    EXPECT_FALSE(fs::exists(ToFsPath(m_work + u"\\web")));
    // The list is the last page's.
    EXPECT_EQ(m_site.m_generatedFiles, std::vector<std::u16string>{m_output + u"goods\\sub\\deep.html"});
}

}  // namespace
}  // namespace zelk::test
