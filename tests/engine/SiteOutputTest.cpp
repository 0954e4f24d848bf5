// The whole-site output: both build passes into the web folder, the files
// of "sitemap.txt" with their addresses and anchors, the PHP files filled
// (and still sound PHP whatever the project, the template or the product
// data hold), the copy into the chosen folder with its refusals and
// failures, the command with its folder dialog and file manager, and the
// golden files of the default template's site published.
//
// Sites are made in code over small templates written into a fresh program
// root; the golden test uses the program's default template.
// ZELK_UPDATE_GOLDEN=1 rewrites the golden files instead of comparing.

#include "engine/QSiteOutput.h"

#include "engine/QAnchorRegistry.h"
#include "engine/QSiteGenerator.h"
#include "engine/QSitemap.h"
#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QDataSource.h"
#include "model/QPage.h"
#include "model/QProductData.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "model/util/PathForm.h"
#include "model/util/QNotifier.h"
#include "model/util/QShellServices.h"
#include "model/util/QTextEncoding.h"
#include "model/util/UriText.h"
#include "tests/engine/EngineFixtures.h"
#include "tests/engine/PublishedSiteChecks.h"
#include "tests/engine/ScriptedShell.h"
#include "tests/model/util/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zelk::test {
namespace {

namespace fs = std::filesystem;
using zelk::testing::ReadBytes;
using zelk::testing::ScopedEnv;
using zelk::testing::TempFolder;
using zelk::testing::WriteBytes;

std::u16string W(std::string_view text) { return Utf8ToWide(text); }

// The error_code overload turns a missing path or a file system error into false. The throwing
// form would end the test with an exception instead of a failed check.
bool IsFile(std::u16string_view path) {
    std::error_code ec;
    return fs::is_regular_file(ToFsPath(path), ec);
}
// Answers false for a path that does not exist, so tests also use it to show that a refused folder
// was not created.
bool IsFolder(std::u16string_view path) {
    std::error_code ec;
    return fs::is_directory(ToFsPath(path), ec);
}

// ---- The environment of a test ------------------------------------------------------

// A program root and a home folder (the user's documents) in fresh folders.
class Machine {
public:
    // Points HOME and the configuration folder at the temporary user folder, so that "Documents"
    // and any settings are looked up there and not in the home of whoever runs the tests. Both
    // initialisers read m_user, which is therefore declared before the two variables.
    Machine()
        : m_userHome("HOME", m_user.FsPath().string()),
          m_config("XDG_CONFIG_HOME", (m_user.FsPath() / ".config").string()) {}
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Declaration order matters: the folders are constructed before the environment variables that
    // name them and destroyed after them.
    ProgramRoot m_root;
    TempFolder m_user;

private:
    ScopedEnv m_userHome;
    ScopedEnv m_config;
};

// The "ZELK" data source with an access key, in the workspace's list for
// the object's life.
class ZelkSource {
public:
    // Needs an empty source list, because the destructor clears the whole list and not just the
    // entry added here. The expectation reports a source left over from elsewhere.
    explicit ZelkSource(std::u16string_view accessKey) {
        EXPECT_EQ(g_workspace.m_dataSources.GetSize(), 0);
        auto pSource = std::make_unique<QDataSource>();
        pSource->m_db.m_strPrefix = u"ZELK";
        pSource->m_affiliate.m_strAccessKey = accessKey;
        g_workspace.m_dataSources.Append(std::move(pSource));
    }
    ~ZelkSource() { g_workspace.m_dataSources.Clear(); }
    ZelkSource(const ZelkSource&) = delete;
    ZelkSource& operator=(const ZelkSource&) = delete;
};

using testing::ScriptedShell;

// The project tree with one selected object.
class SelectedTree : public QProjectTree {
public:
    // Remembers the tree that was installed and takes its place. Two such objects must be
    // destroyed in the reverse order of their creation, or the workspace ends up pointing at a
    // tree that is gone.
    explicit SelectedTree(QNode* pSelected) : m_pSelected(pSelected), m_pPrevious(g_workspace.m_pProjectTree) {
        g_workspace.m_pProjectTree = this;
    }
    ~SelectedTree() override { g_workspace.m_pProjectTree = m_pPrevious; }
    SelectedTree(const SelectedTree&) = delete;
    SelectedTree& operator=(const SelectedTree&) = delete;

    // Tree items play no part in these tests. Only the selected object is answered, so insertions
    // yield an empty item and are forgotten.
    QTreeItem InsertItem(QTreeItem, std::u16string_view, int, int, void*) override { return {}; }
    void Expand(QTreeItem) override {}
    QNode* GetSelectedObject() const override { return m_pSelected; }

private:
    QNode* m_pSelected;
    QProjectTree* m_pPrevious;
};

// The project's document, counting the times it is marked modified.
class CountingDocument : public QProjectDocument {
public:
    // Installs itself in the workspace and puts the previous document back on destruction, the
    // same way as SelectedTree does.
    CountingDocument() : m_pPrevious(g_workspace.m_pDocument) { g_workspace.m_pDocument = this; }
    ~CountingDocument() override { g_workspace.m_pDocument = m_pPrevious; }
    CountingDocument(const CountingDocument&) = delete;
    CountingDocument& operator=(const CountingDocument&) = delete;
    // Counts calls that set the flag. A call with false leaves the count alone, so m_nMarked tells
    // how often the project was marked, not whether it is marked now.
    void SetModifiedFlag(bool bModified) override { m_nMarked += bModified ? 1 : 0; }
    int m_nMarked = 0;

private:
    QProjectDocument* m_pPrevious;
};

// Runs a command; its output, and its exit status in status.
std::string RunCommand(const std::string& command, int& status) {
    // The command goes through the shell, so paths in it must pass through Quote first. Standard
    // error is merged into the output, which lets a failed check show the tool's own message.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        status = -1;
        return "could not start " + command;
    }
    std::string output;
    // Reads at most 511 characters at a time. A longer line arrives in several pieces, which the
    // loop joins again.
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    // This is the raw wait status of pclose, not the bare exit code. Zero still means a normal
    // exit with code 0, and that is the one value the callers compare with.
    status = ::pclose(pipe);
    return output;
}

// Makes one shell word of any text. Nothing is special inside single quotes except the quote
// itself, so each one closes the word, adds an escaped quote and opens it again: o'k becomes
// 'o'\''k'.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// php -l on the file: empty when the syntax is sound, else what php said.
std::string PhpLint(std::u16string_view file) {
    // Callers compare the result with an empty string, so a failed check prints what php reported
    // along with the file's content.
    int status = 0;
    const std::string output = RunCommand("php -l " + Quote(ToFsPath(file).string()), status);
    return status == 0 ? std::string() : output;
}

// The shell returns a non-zero status when there is no php to start, so tests can skip their PHP
// part instead of failing on a machine without it.
bool HasPhp() { return std::system("php -v > /dev/null 2>&1") == 0; }

// ---- A site over a small template -----------------------------------------------------

constexpr const char* kPageTemplate =
    "<html><head><!--__スタイルシート指定メタ開始__-->css<!--__スタイルシート指定メタ終了__-->"
    "</head>\n<body><!--__本文開始__--><!--__本文終了__--></body></html>\n";

// Registers every visible product as an anchor of the page and shows it.
constexpr const char* kProductsScript =
    "name(本文);\n"
    "int n = データセット.データ数;\n"
    "int i = 0;\n"
    "int r = 0;\n"
    "for (i = 0; i < n; i++) {\n"
    "\tr = データセット.レコード[i];\n"
    "\tregister_id(データセット[r].商品ID,ページ番号);\n"
    "\tput(<p id=\"ID);\n"
    "\treplace(データセット[r].商品ID);\n"
    "\tput(\">);\n"
    "\treplace(データセット[r].商品名);\n"
    "\tput(</p>);\n"
    "}\n";

// Links to the anchor of product 9, which a later page registers.
constexpr const char* kLinkScript = "name(本文);\nput(<a href=\");\naddress_id(\"9\");\nput(\">9</a>);\n";

// The path array placeholder stands as a statement with its own semicolon. After filling, that
// semicolon remains behind the inserted lines, which explains the lone ";" in the expected texts.
constexpr const char* kItemPhp =
    "<?php\n$PATH_ARR = array();\n__SET_PATH_ARRAY__;\n"
    "define('SITE', '__SITE_URL__');\ndefine('KEY', '__WS_ACCESSKEY__');\n";

// The site
//   TOP: index            (links to anchor 9)
//     A (folder "goods"): item   (registers the products 9 and 7)
// over the template "t", whose script folder holds the PHP files given.
class SiteOutput : public ::testing::Test {
protected:
    // Product 9 comes before product 7 on purpose. Whatever is listed in id order must then differ
    // from the order of the rows, so a missing sort shows up.
    SiteOutput() : m_products({{{u"商品ID", u"9"}, {u"商品名", u"九"}}, {{u"商品ID", u"7"}, {u"商品名", u"七"}}}) {
        m_site.InitNewDefaults();
        m_site.m_strTemplateName = u"t";
        m_site.m_strUrl = u"http://shop.example.jp/";
        // Paths are kept in the program's form with backslashes. ToFsPath converts them wherever
        // the test itself touches the file system.
        m_work = m_site.GetWorkFolder();
        m_web = m_work + u"\\web";
        // The template is written straight into the site's work folder, under TemplateFolder(),
        // and not into the program root. This has to happen before PrepareTemplate below.
        WriteTemplate(u"ページテンプレート\\a.html", kPageTemplate);
        WriteTemplate(u"コンテンツテンプレート\\商品.content", kProductsScript);
        WriteTemplate(u"コンテンツテンプレート\\リンク.content", kLinkScript);
        WriteTemplate(u"css\\style.css", "body{}");
        WriteTemplate(u"script\\zelk.js", "//");
        WriteTemplate(u"template_image\\logo.png", "png");
        fs::create_directories(ToFsPath(m_work + u"\\temporary"));
        m_site.PrepareTemplate();

        // The first class of a new site holds the menus, and its first menu is the top one. The
        // third class, used further down, takes the data.
        QCategory* pTop = m_site.m_classes.GetAt(0)->m_menus.GetAt(0);
        m_pIndex = AddPage(*pTop, u"index");
        AddContent(*m_pIndex, u"リンク.content");
        m_pGoods = AddMenu(*pTop, u"A", u"goods");
        m_pItem = AddPage(*m_pGoods, u"item");
        QContent* pProducts = AddContent(*m_pItem, u"商品.content");
        // Marks the content as one that shows product data. Which data set it shows is fixed at
        // the end of the constructor, once that set has its id.
        pProducts->SetDataContent();

        QClass* pDataClass = m_site.m_classes.GetAt(2);
        auto pData = std::make_unique<QData>();
        pData->SetSourceZelk();
        // The raw pointer is taken before the move, since AddData receives the owning pointer and
        // pData is empty afterwards.
        QData* data = pData.get();
        pDataClass->AddData(std::move(pData));
        // AddDataSet is handed this very pointer as an lvalue, so it has to be held as a pointer
        // to QNode. The set is reached through casts, and its raw pointer is saved before the
        // call.
        std::unique_ptr<QNode> pSet = std::make_unique<QDataSet>();
        static_cast<QDataSet&>(*pSet).InitNew();
        QDataSet* dataSet = static_cast<QDataSet*>(pSet.get());
        data->AddDataSet(pSet);
        QDataSetQuery& query = dataSet->AddQuery();
        // The record list holds positions in the product rows, not product ids: 0 is product 9 and
        // 1 is product 7.
        query.GetRecordList(QRL_VISIBLE).Append(0);
        query.GetRecordList(QRL_VISIBLE).Append(1);
        // Content and data set are tied by id and not by pointer, so the set must have its id from
        // InitNew before this line.
        pProducts->SetDataSetId(dataSet->m_id);
    }
    // The anchor registry is shared by the whole process and outlives the fixture. Without
    // clearing it, the next test would count this site's anchors too. The body runs before the
    // members, so the site still exists while this happens.
    ~SiteOutput() override {
        m_site.m_anchors.Clear();
        QAnchorRegistry::Instance().Clear();
    }

    std::u16string TemplateFolder() const { return m_work + u"\\template\\t"; }
    void WriteTemplate(std::u16string_view relative, std::string_view text) {
        WriteBytes(TemplateFolder() + u"\\" + std::u16string(relative), text);
    }
    // PHP files go into the template's script folder and, since the
    // template was prepared already, count from the next build.
    void WritePhp(std::u16string_view name, std::string_view text) {
        WriteTemplate(u"script\\" + std::u16string(name), text);
    }

    // Adds a menu below the parent and returns a plain pointer to it. The parent owns the menu, so
    // the pointer is good for as long as the site is.
    static QCategory* AddMenu(QCategory& parent, std::u16string_view name, std::u16string_view folder) {
        auto p = std::make_unique<QCategory>();
        p->SetName(name);
        p->SetTitle(name);
        p->m_strFolder = folder;
        QCategory* raw = p.get();
        parent.AddCategory(std::move(p));
        return raw;
    }
    // Each page uses the same page template, "a.html". What makes the pages differ is the content
    // added to them.
    static QPage* AddPage(QCategory& menu, std::u16string_view file) {
        auto p = std::make_unique<QPage>();
        p->m_strFileName = file;
        p->m_strTemplateName = u"a.html";
        QPage* raw = p.get();
        menu.AddPage(std::move(p));
        return raw;
    }
    static QContent* AddContent(QPage& page, std::u16string_view templateName) {
        auto p = std::make_unique<QContent>();
        p->m_strTemplateName = templateName;
        QContent* raw = p.get();
        page.AddChild(std::move(p));
        return raw;
    }

    // The folder is named but not created here, so an output also has to make its destination. The
    // name is Japanese, which takes the copy through paths outside ASCII.
    std::u16string Destination() const { return m_dest.Path() + u"\\公開"; }

    RecordingNotifier m_notifier;
    Machine m_machine;
    MemoryProductData m_products;
    QSite m_site;
    std::u16string m_work;
    std::u16string m_web;
    QPage* m_pIndex = nullptr;
    QPage* m_pItem = nullptr;
    QCategory* m_pGoods = nullptr;
    TempFolder m_dest;
};

// ---- The build and "sitemap.txt" ------------------------------------------------------

TEST_F(SiteOutput, PublishesBothPassesAndListsEveryFileWithItsAddressOrAnchors) {
    WritePhp(u"item.php", kItemPhp);
    const std::u16string dest = Destination();
    // An assertion and not an expectation, because the checks below read files that exist only
    // after a complete output.
    ASSERT_EQ(OutputSiteHtml(m_site, dest), QPublishResult::kDone);
    // The streamed text is evaluated only when the check fails, that is when there is at least one
    // message, so front() is not called on an empty list.
    EXPECT_TRUE(m_notifier.m_messages.empty()) << U8(m_notifier.m_messages.front());
    // Publishing switches the output mode for its build and must put it back. Otherwise the next
    // preview would be written as a published site.
    EXPECT_EQ(m_site.m_nOutputMode, QSITE_OUTPUT_PREVIEW);
    EXPECT_EQ(U8(m_site.GetPublishFolder()), U8(dest));

    // The second pass links the top page to an anchor that only a later
    // page registers.
    EXPECT_NE(ReadBytes(dest + u"\\index.html").find("<a href=\"./goods/item.html#ID9\">9</a>"), std::string::npos)
        << ReadBytes(dest + u"\\index.html");
    // Checks each file twice: it exists in the web folder, and the destination holds the same
    // bytes. The PHP file is among them, so it is copied as filled and not as it stands in the
    // template.
    for (const char16_t* file : {u"goods\\item.html", u"css\\style.css", u"script\\zelk.js",
                                 u"template_image\\logo.png", u"script\\item.php"}) {
        EXPECT_TRUE(IsFile(m_web + u"\\" + file)) << U8(file);
        EXPECT_EQ(ReadBytes(dest + u"\\" + file), ReadBytes(m_web + u"\\" + file)) << U8(file);
    }

    // One entry per file without anchors, one per anchor (in id order)
    // for a file with anchors, CR LF after every line; the anchors point at
    // the PHP page that took the path array, outside the script folder.
    EXPECT_EQ(ReadBytes(dest + u"\\sitemap.txt"),
              U8(dest + u"\\index.html\r\nhttp://shop.example.jp/index.html\r\n" + dest +
                 u"\\goods\\item.html\r\nhttp://shop.example.jp/script/item.php?id=7\r\n" + dest +
                 u"\\goods\\item.html\r\nhttp://shop.example.jp/script/item.php?id=9\r\n"));
    // Two anchors give two array lines, each ending in CR LF, followed by the template's own ";".
    // KEY is empty because this test puts no data source into the workspace.
    EXPECT_EQ(ReadBytes(dest + u"\\script\\item.php"),
              "<?php\n$PATH_ARR = array();\n"
              "$PATH_ARR['7'] = 'goods/item.html#ID7';\r\n$PATH_ARR['9'] = 'goods/item.html#ID9';\r\n;\n"
              "define('SITE', 'http://shop.example.jp/');\ndefine('KEY', '');\n");
    // The web folder never holds the list of the destination.
    EXPECT_FALSE(IsFile(m_web + u"\\sitemap.txt"));
}

TEST_F(SiteOutput, SecondPassFilesOnlyAndTheBuildLeavesPreviewMode) {
    QPublishBuild build;
    ASSERT_TRUE(BuildSiteForPublishing(m_site, build));
    EXPECT_EQ(m_site.m_nOutputMode, QSITE_OUTPUT_PREVIEW);
    // Two pages are counted and two files listed, although the site is built in two passes. The
    // first pass must not add to either.
    EXPECT_EQ(build.m_nPagesBuilt, 2);
    EXPECT_EQ(U8(build.m_strWebFolder), U8(m_web));
    // Compared as UTF-8 text so that a failure prints readable paths.
    std::vector<std::string> files;
    for (const std::u16string& file : build.m_files) files.push_back(U8(file));
    EXPECT_EQ(files, (std::vector<std::string>{U8(m_web + u"\\index.html"), U8(m_web + u"\\goods\\item.html")}));

    // The registry holds exactly this build's anchors, sorted by id.
    const QAnchorRegistry& registry = QAnchorRegistry::Instance();
    // Products 9 and 7 give two anchors. Four would mean that those of the first pass were still
    // there.
    ASSERT_EQ(registry.GetCount(), 2);
    std::uint32_t nId = 0;
    std::u16string target;
    // Index 0 is the lowest id, so product 7 comes first although product 9 was registered before
    // it.
    ASSERT_TRUE(GetAnchorTarget(registry, 0, nId, target));
    EXPECT_EQ(nId, 7u);
    EXPECT_EQ(U8(target), U8(m_web + u"\\goods\\item.html#ID7"));
    // With two anchors the valid indexes are 0 and 1. An index past the end is answered with
    // false.
    EXPECT_FALSE(GetAnchorTarget(registry, 2, nId, target));

    // The page is found by its path in any letter case.
    std::vector<std::u16string> names;
    std::vector<std::uint32_t> ids;
    std::u16string upper = m_web + u"\\GOODS\\Item.HTML";
    // Lists the anchors of one page in id order. The path differs from the registered one in
    // letter case alone.
    EXPECT_TRUE(FindAnchorsByPage(registry, upper, names, ids));
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{7, 9}));
    // The top page links to an anchor but registers none itself, and a page without anchors is
    // answered with false.
    EXPECT_FALSE(FindAnchorsByPage(registry, m_web + u"\\index.html", names, ids));

    // Without a PHP page the anchors keep their ids in brackets.
    EXPECT_EQ(U8(build.ComposeSitemapText(u"\\d\\")),
              "\\d\\index.html\r\nhttp://shop.example.jp/index.html\r\n"
              "\\d\\goods\\item.html\r\n[7]\r\n\\d\\goods\\item.html\r\n[9]\r\n");
}

TEST_F(SiteOutput, AnOutputReplacesTheAnchorsOfEarlierBuilds) {
    // Anchors of this site from a preview, and one of a page long gone.
    ASSERT_EQ(m_site.BuildHtml(), 2);
    QAnchorOwner stale(u"\\elsewhere\\old.html", 0, QAnchorRegistry::Instance());
    // This owner belongs to no page of the site. Clearing the site's own anchors would leave id 5
    // behind, so the check below needs the whole registry to be emptied.
    QAnchorRegistry::Instance().Register(stale, 5, u"5");
    QPublishBuild build;
    ASSERT_TRUE(BuildSiteForPublishing(m_site, build));
    const QAnchorRegistry& registry = QAnchorRegistry::Instance();
    // Ids 7 and 9 of the new build are what may remain. The loop then checks the owners, since the
    // right count could also come from stale entries.
    ASSERT_EQ(registry.GetCount(), 2);
    for (int i = 0; i < registry.GetCount(); ++i)
        EXPECT_EQ(U8(registry.GetAt(i)->m_pOwner->m_strName), U8(m_web + u"\\goods\\item.html"));
}

// The scheme has to survive in both kinds of address: the plain page address and the PHP address
// with a product id.
TEST_F(SiteOutput, HttpsAddressesKeepTheirScheme) {
    m_site.m_strUrl = u"https://shop.example.jp/";
    WritePhp(u"item.php", kItemPhp);
    const std::u16string dest = Destination();
    ASSERT_EQ(OutputSiteHtml(m_site, dest), QPublishResult::kDone);
    EXPECT_EQ(ReadBytes(dest + u"\\sitemap.txt"),
              U8(dest + u"\\index.html\r\nhttps://shop.example.jp/index.html\r\n" + dest +
                 u"\\goods\\item.html\r\nhttps://shop.example.jp/script/item.php?id=7\r\n" + dest +
                 u"\\goods\\item.html\r\nhttps://shop.example.jp/script/item.php?id=9\r\n"));
}

// Needs no fixture: the functions get the file path, the web folder and the site address as
// arguments, and no file is created at these paths.
TEST(SiteOutputAddresses, PublicAndPhpAddresses) {
    const std::u16string web = u"\\w\\site_1_2\\web";
    const std::u16string script = web + u"\\script";
    // One site address with one page below the web folder, and the two addresses expected for
    // them. The PHP file is the same in each case, so the php column depends on the site address
    // alone.
    struct Case {
        const char16_t* url;
        const char16_t* page;  // below the web folder
        const char* address;
        const char* php;  // of item.php
    };
    const Case cases[] = {
        {u"http://shop.example.jp/", u"\\goods\\item.html", "http://shop.example.jp/goods/item.html",
         "http://shop.example.jp/script/item.php"},
        {u"http://shop.example.jp", u"\\index.html", "http://shop.example.jp/index.html",
         "http://shop.example.jp/script/item.php"},
        {u"https://shop.example.jp/", u"\\goods\\item.html", "https://shop.example.jp/goods/item.html",
         "https://shop.example.jp/script/item.php"},
        {u"https://shop.example.jp//sub//", u"\\a.html", "https://shop.example.jp/sub/a.html",
         "https://shop.example.jp/sub/script/item.php"},
        // A mistyped scheme is repaired as before.
        {u"http:/shop.example.jp/", u"\\a.html", "http://shop.example.jp/a.html",
         "http://shop.example.jp/script/item.php"},
        // The default address of a new site.
        {u"http://", u"\\a.html", "http://a.html", "http://script/item.php"},
        // A site address without scheme: the PHP address gets one.
        {u"shop.example.jp/", u"\\a.html", "shop.example.jp/a.html", "http://shop.example.jp/script/item.php"},
        // The names below the web folder are encoded; the site's own
        // address stays as written.
        {u"https://shop.example.jp/~s%41/", u"\\news #1\\q?x p%41&'.html",
         "https://shop.example.jp/~s%41/news%20%231/q%3Fx%20p%2541%26%27.html",
         "https://shop.example.jp/~s%41/script/item.php"},
        {u"https://shop.example.jp/", u"\\商品\\お知らせ.html", "https://shop.example.jp/商品/お知らせ.html",
         "https://shop.example.jp/script/item.php"},
    };
    for (const Case& c : cases) {
        // Only the part below the web folder is encoded. In "q?x p%41&'.html" the question mark
        // becomes %3F, the blank %20, the percent sign %25, the ampersand %26 and the quote %27,
        // while "%41" in the site address stays. Japanese letters are left as they are.
        EXPECT_EQ(U8(MakePublicAddress(web + c.page, web, c.url)), c.address) << U8(c.url);
        EXPECT_EQ(U8(MakePhpAddress(script + u"\\item.php", web, c.url)), c.php) << U8(c.url);
    }

    // One character before ".php" is too few and two are enough. The extension need not be the end
    // of the name, so "list.php.bak" counts as well.
    EXPECT_FALSE(IsPhpFileName(u"a.php"));
    EXPECT_FALSE(IsPhpFileName(u"item.txt"));
    EXPECT_TRUE(IsPhpFileName(u"ab.php"));
    EXPECT_TRUE(IsPhpFileName(u"list.php.bak"));
}

// ---- The PHP files -----------------------------------------------------------------

TEST(SiteOutputPhp, ValuesAreLiteralsAndNothingPutInIsSearchedAgain) {
    // Quote and backslash get a backslash in front, while CR, LF, tab and the byte 7F are dropped.
    // The literal is split before the last "f", because that letter would otherwise be read as
    // another digit of the hexadecimal escape.
    EXPECT_EQ(U8(EscapePhpSingleQuoted(u"a'b\\c\r\nd\te\x7f" u"f")), "a\\'b\\\\cdef");

    // Receives whether the path array was put in. The first text has it after other characters, so
    // "$A;" is inserted and the text's own semicolon makes it "$A;;".
    bool bFilled = false;
    // The site address names another placeholder: it stays text.
    EXPECT_EQ(FillPhpPlaceholders("x('__SITE_URL__'); __SET_PATH_ARRAY__;", u"k", u"h'__SET_PATH_ARRAY__",
                                  u"$A;", bFilled),
              "x('h\\'__SET_PATH_ARRAY__'); $A;;");
    EXPECT_TRUE(bFilled);
    // A path array at the very start is kept, with every later one.
    EXPECT_EQ(FillPhpPlaceholders("__SET_PATH_ARRAY__ '__WS_ACCESSKEY__' __SET_PATH_ARRAY__", u"k'", u"u", u"$A;",
                                  bFilled),
              "__SET_PATH_ARRAY__ 'k\\'' __SET_PATH_ARRAY__");
    // The access key was filled in this text, yet the result is false: the flag speaks of the path
    // array alone.
    EXPECT_FALSE(bFilled);
    // Runs of underscores, and bytes of another encoding, stay as they were.
    const std::string cp932 = "// \x83\x65\x83\x58\x83\x67\n";
    // Of the three underscores on either side, two belong to the placeholder and one is left over,
    // so '___SITE_URL___' becomes '_U_'.
    EXPECT_EQ(FillPhpPlaceholders(cp932 + "'___SITE_URL___'", u"", u"U", u"", bFilled), cp932 + "'_U_'");
}

// Each file stands for one rule: "a.php" has too short a name, "list.php.bak" has ".php" inside
// its name, "top.php" begins with the path array placeholder, and "notes.txt" is no PHP file.
TEST_F(SiteOutput, OnlyQualifyingPhpFilesAreFilledAndTheFirstTakesTheAnchors) {
    WritePhp(u"a.php", "<?php // __SITE_URL__ __SET_PATH_ARRAY__\n");
    WritePhp(u"item.php", kItemPhp);
    WritePhp(u"list.php.bak", "<?php echo '__SITE_URL__';\n");
    WritePhp(u"second.php", "<?php\n__SET_PATH_ARRAY__;\n");
    WritePhp(u"top.php", "__SET_PATH_ARRAY__<?php echo '__SITE_URL__';\n");
    WritePhp(u"notes.txt", "__SITE_URL__");
    // The source must be in the workspace before the build, which takes the access key from it.
    ZelkSource source(u"0123abcd");

    QPublishBuild build;
    ASSERT_TRUE(BuildSiteForPublishing(m_site, build));
    const std::u16string script = m_web + u"\\script\\";
    EXPECT_EQ(ReadBytes(script + u"a.php"), "<?php // __SITE_URL__ __SET_PATH_ARRAY__\n");
    EXPECT_EQ(ReadBytes(script + u"list.php.bak"), "<?php echo 'http://shop.example.jp/';\n");
    EXPECT_EQ(ReadBytes(script + u"top.php"), "__SET_PATH_ARRAY__<?php echo 'http://shop.example.jp/';\n");
    EXPECT_EQ(ReadBytes(script + u"notes.txt"), "__SITE_URL__");
    const std::string pathArray = "$PATH_ARR['7'] = 'goods/item.html#ID7';\r\n$PATH_ARR['9'] = 'goods/item.html#ID9';\r\n";
    // A second file with the placeholder gets the same array. Being first decides only which file
    // the anchors' addresses lead to.
    EXPECT_EQ(ReadBytes(script + u"second.php"), "<?php\n" + pathArray + ";\n");
    EXPECT_NE(ReadBytes(script + u"item.php").find("define('KEY', '0123abcd');"), std::string::npos);
    // The four are item.php, list.php.bak, second.php and top.php. The last one counts although
    // its path array stayed unfilled, because its site address was put in.
    EXPECT_EQ(build.m_nPhpFilesFilled, 4);
    // Both item.php and second.php took the array, and the first of them by name is kept. The
    // other filled files do not come into question.
    EXPECT_EQ(U8(build.m_strPathArrayPage), "http://shop.example.jp/script/item.php");

    // The web folder takes the template's PHP files again on every output;
    // the published copy of an unchanged site is left as it is.
    const std::u16string published = Destination() + u"\\script\\item.php";
    ASSERT_EQ(CopyPublishedSite(m_site, build, Destination()), QPublishResult::kDone);
    // The word struct is required, since stat is also the name of the function called next.
    struct stat before {};
    ASSERT_EQ(::stat(ToFsPath(published).c_str(), &before), 0);
    // Runs the complete output again: the web folder is rebuilt and its PHP files are filled once
    // more, and the result is compared with the copy that is already there.
    ASSERT_EQ(OutputSiteHtml(m_site, Destination()), QPublishResult::kDone);
    struct stat after {};
    ASSERT_EQ(::stat(ToFsPath(published).c_str(), &after), 0);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    // A file written anew and moved into place would have another inode. An equal one, together
    // with the unchanged time, shows that the copy was skipped.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(ReadBytes(published), ReadBytes(script + u"item.php"));
}

// Quotes and backslashes in the site address, the access key, a menu
// folder, a page file and in anchor names from the product data: the PHP
// files stay sound, and PHP reads every value back exactly as it was.
TEST_F(SiteOutput, PhpFilesReadBackEveryValueWhateverItHolds) {
    if (!HasPhp()) GTEST_SKIP() << "php-cli is needed (scripts/install-deps installs it)";
    // The data set was filled with positions 0 and 1 by the fixture, so the new rows must again be
    // two. The first id would end a single-quoted PHP text and start a statement of its own if it
    // were put in unescaped.
    m_products.m_rows = {
        {{u"商品ID", u"7'); echo 'PWNED'; //"}, {u"商品名", u"a"}},
        {{u"商品ID", u"9\\'\\\\x\""}, {u"商品名", u"b"}},
    };
    // Set after the fixture has built the site and before the build, which is when the address,
    // the folder and the file name are used.
    m_site.m_strUrl = u"http://shop.example.jp/o'k\\';echo 1;//";
    m_pGoods->m_strFolder = u"g'o\"ods";
    m_pItem->m_strFileName = u"it'em";
    ZelkSource source(u"k'\\");
    // Prints the values as PHP sees them after parsing, which a comparison of the source text
    // could not show: the address, the key, then one line per array entry.
    WritePhp(u"dump.php",
             "<?php\n$PATH_ARR = array();\n__SET_PATH_ARRAY__;\n$url = '__SITE_URL__';\n$key = '__WS_ACCESSKEY__';\n"
             "echo $url, \"\\n\", $key, \"\\n\";\n"
             "foreach ($PATH_ARR as $id => $target) { echo $id, ' ', $target, \"\\n\"; }\n");
    // The program's own PHP files are filled with the same values, so that their placeholders are
    // tested in the places where they really stand.
    WritePhp(u"item.php", ReadBytes(W(ZELK_SOURCE_DIR) + u"\\res\\root\\template\\default\\script\\item.php"));
    WritePhp(u"config.php", ReadBytes(W(ZELK_SOURCE_DIR) + u"\\res\\root\\template\\default\\script\\config.php"));

    QPublishBuild build;
    ASSERT_TRUE(BuildSiteForPublishing(m_site, build));
    const std::u16string script = m_web + u"\\script\\";
    // The syntax is checked before dump.php is run, so that a broken literal is reported with the
    // file's text and not just as odd output.
    for (const char16_t* name : {u"dump.php", u"item.php", u"config.php"})
        EXPECT_EQ(PhpLint(script + name), "") << U8(name) << ":\n" << ReadBytes(script + name);

    // Address and key must come back without any of the added backslashes. The key is the three
    // characters k, quote and backslash.
    std::string expected = "http://shop.example.jp/o'k\\';echo 1;//\nk'\\\n";
    const QAnchorRegistry& registry = QAnchorRegistry::Instance();
    ASSERT_EQ(registry.GetCount(), 2);
    // The registry is sorted by id and the array is written in the same order. PHP walks an array
    // in the order of insertion, so the lines can be compared one by one.
    for (int i = 0; i < registry.GetCount(); ++i) {
        const QAnchor& anchor = *registry.GetAt(i);
        // The target is an address: the page and the anchor name come back
        // percent-encoded.
        expected += std::to_string(anchor.m_nId) + " g%27o%22ods/it%27em.html#ID" +
                    U8(EncodeAsciiLinkText(anchor.m_strName)) + "\n";
    }
    int status = 0;
    // RunCommand merges standard error into the output, so anything php writes there breaks the
    // comparison too.
    EXPECT_EQ(RunCommand("php " + Quote(ToFsPath(script + u"dump.php").string()), status), expected);
    EXPECT_EQ(status, 0);
}

// ---- The copy -------------------------------------------------------------------------

TEST_F(SiteOutput, DestinationsInsideAWorkFolderAreRefused) {
    QPublishBuild build;
    ASSERT_TRUE(BuildSiteForPublishing(m_site, build));
    std::u16string temporary;
    // The parent of the work folder is refused as well, because the work folders of other sites
    // lie below it.
    ASSERT_TRUE(GetParentPath(m_work, temporary));
    // The cases are the web folder with and without a closing separator, a folder below it, the
    // work folder, a folder in it, a sibling of it, and a path that is not absolute.
    for (const std::u16string& dest : {m_web, m_web + u"\\", m_web + u"\\out", m_work, m_work + u"\\user\\x",
                                       temporary + u"\\elsewhere", std::u16string(u"relative\\out")}) {
        EXPECT_EQ(CopyPublishedSite(m_site, build, dest), QPublishResult::kDestinationRefused) << U8(dest);
        // A refused folder must not become the publish folder, or the next folder dialog would
        // start there.
        EXPECT_TRUE(m_site.GetPublishFolder().empty());
    }
    // The refusal comes before anything is written: neither the folders nor the list of files may
    // appear.
    EXPECT_FALSE(IsFolder(m_web + u"\\out"));
    EXPECT_FALSE(IsFolder(temporary + u"\\elsewhere"));
    EXPECT_FALSE(IsFile(m_web + u"\\sitemap.txt"));
    // An empty destination means that the user chose nothing. It is told apart from a refusal, so
    // that no message has to follow.
    EXPECT_EQ(CopyPublishedSite(m_site, build, u""), QPublishResult::kCancelled);
}

TEST_F(SiteOutput, AFailedCopyIsReportedAndNotRemembered) {
    const std::u16string dest = Destination();
    // A folder where the page file has to go: no copy can replace it.
    fs::create_directories(ToFsPath(dest + u"\\goods\\item.html"));
    // Receives the destination paths of the files that could not be written, not their sources in
    // the web folder.
    std::vector<std::u16string> notCopied;
    EXPECT_EQ(OutputSiteHtml(m_site, dest, &notCopied), QPublishResult::kCopyFailed);
    ASSERT_EQ(notCopied.size(), 1u);
    EXPECT_EQ(U8(notCopied[0]), U8(dest + u"\\goods\\item.html"));
    EXPECT_TRUE(m_site.GetPublishFolder().empty());
    // The list of files is left out after a failure, so its presence tells that the copy was
    // complete. Files that could be copied stay where they are; nothing is rolled back.
    EXPECT_FALSE(IsFile(dest + u"\\sitemap.txt"));
    EXPECT_TRUE(IsFile(dest + u"\\index.html"));
}

// ---- The command ----------------------------------------------------------------------

TEST_F(SiteOutput, CommandAsksForTheFolderCopiesAndOpensIt) {
    ScriptedShell shell;
    CountingDocument document;
    // The scripted dialog returns this folder, as if the user had picked it.
    shell.m_strAnswer = Destination();
    // Only the address of this variable matters. It stands for the owner window and is compared
    // with what reached the dialog.
    int owner = 0;
    EXPECT_EQ(RunSiteHtmlOutput(m_site, &owner), QPublishResult::kDone);
    // The project file keeps the publish folder.
    EXPECT_EQ(document.m_nMarked, 1);
    EXPECT_EQ(shell.m_nBrowsed, 1);
    EXPECT_EQ(shell.m_pOwner, &owner);
    EXPECT_EQ(U8(shell.m_strTitle), "Website HTML 出力パス選択");
    // The flag limits the dialog to folders of the file system, since the answer must be a path
    // that files can be copied to.
    EXPECT_EQ(shell.m_nFlags, BIF_RETURNONLYFSDIRS);
    // The first output starts in the documents, in a folder for the site.
    const std::u16string start = FromFsPath(m_machine.m_user.FsPath() / "Documents" / "ZELK SITOVA") + u"\\" +
                                 m_site.m_strName;
    EXPECT_EQ(U8(shell.m_strStart), U8(start));
    // The start folder is created before the dialog opens, because a dialog cannot start in a
    // folder that does not exist.
    EXPECT_TRUE(IsFolder(start));
    ASSERT_EQ(shell.m_opened.size(), 1u);
    EXPECT_EQ(U8(shell.m_opened[0]), U8(Destination()));
    EXPECT_TRUE(IsFile(Destination() + u"\\sitemap.txt"));
    EXPECT_TRUE(m_notifier.m_messages.empty());

    // The next output starts at the publish folder, which stays.
    EXPECT_EQ(RunSiteHtmlOutput(m_site, &owner), QPublishResult::kDone);
    EXPECT_EQ(U8(shell.m_strStart), U8(Destination()));
    // Choosing the same folder again changes nothing in the project, so it is not marked modified
    // a second time.
    EXPECT_EQ(document.m_nMarked, 1);
}

TEST_F(SiteOutput, CancelBuildsTheWebFolderButCopiesNothing) {
    // No answer is scripted, which the command takes as a cancelled dialog.
    ScriptedShell shell;
    EXPECT_EQ(RunSiteHtmlOutput(m_site, nullptr), QPublishResult::kCancelled);
    EXPECT_EQ(shell.m_nBrowsed, 1);
    // The build runs before the folder is asked for, so the web folder is complete even though
    // nothing is copied.
    EXPECT_TRUE(IsFile(m_web + u"\\goods\\item.html"));
    EXPECT_TRUE(shell.m_opened.empty());
    EXPECT_TRUE(m_site.GetPublishFolder().empty());
    EXPECT_EQ(m_site.m_nOutputMode, QSITE_OUTPUT_PREVIEW);
    EXPECT_TRUE(m_notifier.m_messages.empty());
}

TEST_F(SiteOutput, CommandTellsAFailedCopyOrARefusedFolderAndOpensNothing) {
    ScriptedShell shell;
    shell.m_strAnswer = Destination();
    // A folder in the place of the page file makes this one copy fail, as in the test of the copy
    // without the command.
    fs::create_directories(ToFsPath(Destination() + u"\\goods\\item.html"));
    EXPECT_EQ(RunSiteHtmlOutput(m_site, nullptr), QPublishResult::kCopyFailed);
    ASSERT_EQ(m_notifier.m_messages.size(), 1u);
    // The message is the fixed text followed by the path of the failed file on a line of its own.
    EXPECT_EQ(U8(m_notifier.m_messages[0]),
              U8(std::u16string(QOUT_MSG_NOT_COPIED) + u"\r\n" + Destination() + u"\\goods\\item.html"));
    EXPECT_TRUE(shell.m_opened.empty());

    // The notifier still holds the first message, so the refusal must be the second one.
    shell.m_strAnswer = m_web + u"\\copy";
    EXPECT_EQ(RunSiteHtmlOutput(m_site, nullptr), QPublishResult::kDestinationRefused);
    ASSERT_EQ(m_notifier.m_messages.size(), 2u);
    EXPECT_EQ(U8(m_notifier.m_messages[1]), U8(QOUT_MSG_INSIDE_WORK_FOLDER));
    EXPECT_TRUE(shell.m_opened.empty());
    EXPECT_FALSE(IsFolder(m_web + u"\\copy"));
}

TEST_F(SiteOutput, OnlyASelectedSiteIsOutput) {
    ScriptedShell shell;
    shell.m_strAnswer = Destination();
    // No selection, a class and a page: none of them is a site, so the command must end before
    // both the build and the dialog.
    for (QNode* pSelected : {static_cast<QNode*>(nullptr), static_cast<QNode*>(m_site.m_classes.GetAt(0)),
                             static_cast<QNode*>(m_pItem)}) {
        // Lives for one round of the loop, so the previous tree is back before the next selection
        // is installed.
        SelectedTree tree(pSelected);
        OutputSelectedSiteHtml(nullptr);
    }
    EXPECT_EQ(shell.m_nBrowsed, 0);
    // Nothing has been built in this test so far, so a missing web folder proves that the command
    // did not start a build.
    EXPECT_FALSE(IsFolder(m_web));

    SelectedTree tree(&m_site);
    OutputSelectedSiteHtml(nullptr);
    EXPECT_EQ(shell.m_nBrowsed, 1);
    EXPECT_TRUE(IsFile(Destination() + u"\\sitemap.txt"));
}

TEST_F(SiteOutput, StartFolderIsOnePlainFolderForTheSite) {
    const std::u16string documents = FromFsPath(m_machine.m_user.FsPath() / "Documents" / "ZELK SITOVA");
    // Used as a folder name, this would lead out of the program's documents folder. A name that is
    // not one plain folder is replaced by the site's id.
    m_site.SetName(u"../外");
    EXPECT_EQ(U8(GetPublishStartFolder(m_site)), U8(documents + u"\\" + m_site.m_id.ToString()));
    // An empty name would give the shared documents folder itself, so the id is used here too.
    m_site.SetName(u"");
    EXPECT_EQ(U8(GetPublishStartFolder(m_site)), U8(documents + u"\\" + m_site.m_id.ToString()));
    EXPECT_FALSE(IsFolder(FromFsPath(m_machine.m_user.FsPath() / "Documents") + u"\\外"));
    // A publish folder that is gone is not offered.
    m_site.m_strPublishFolder = m_dest.Path() + u"\\gone";
    m_site.SetName(u"店");
    EXPECT_EQ(U8(GetPublishStartFolder(m_site)), U8(documents + u"\\店"));
    // A publish folder that exists goes before the folder made from the site's name.
    m_site.m_strPublishFolder = m_dest.Path();
    EXPECT_EQ(U8(GetPublishStartFolder(m_site)), U8(m_dest.Path()));
}

// ---- The default template's site, published -------------------------------------------

const fs::path kDefaults = InstalledDefaults();
// Constants at namespace scope in one source file are initialised in the order of their
// definition, so kDefaults must stand above this line.
const fs::path kDefaultTemplate = kDefaults / "template" / "default";
const fs::path kGolden = fs::path(ZELK_FIXTURES) / "publish";

// Only the exact value "1" rewrites the files. An unset variable or any other value leaves the
// test comparing.
bool UpdateGolden() {
    const char* value = std::getenv("ZELK_UPDATE_GOLDEN");
    return value && std::string(value) == "1";
}




// The files kept as golden text: pages, PHP files and the two sitemaps.
bool IsGoldenText(const std::string& file) {
    // The name must be longer than the extension, so "index.html" counts and a bare ".html" does
    // not. Style sheets, scripts and images are not kept here; they are compared with the template
    // itself.
    for (const char* extension : {".html", ".php", ".txt", ".xml"})
        if (file.size() > std::strlen(extension) &&
            file.compare(file.size() - std::strlen(extension), std::string::npos, extension) == 0)
            return true;
    return false;
}

// The identifiers of the shop's objects: one creation time, serials by
// object.
QObjectId Id(std::int32_t serial) { return QObjectId(1700000000, serial); }

// 2024-06-15 12:00 UTC.
constexpr std::int64_t kBuildTime = 1718452800;
// 2024-06-20 16:30 UTC, the time every published file is given: in Tokyo
// already 01:30 on 21 June.
constexpr std::int64_t kFileTime = 1718901000;

// A small shop on the default template: the top page with a featured
// product, a paged product list (anchors over three files), a page that
// links to products of the list and a page of text.
class PublishedShop : public ::testing::Test {
protected:
    PublishedShop() : m_products(Rows()), m_source(u"ws-0123abcd") {
        // The program root needs the default template before the site is created and its contents
        // look for their templates.
        m_machine.m_root.FillWithDefaults();
        // Pages that show their build date would differ on each day without a fixed clock. The
        // destructor takes the clock away again.
        SetPageBuildClock([] { return kBuildTime; });

        auto pSite = std::make_unique<QSite>();
        pSite->InitNew();
        // The project becomes the owner in the next line. The plain pointer serves the tests and
        // is needed to remove the site again.
        m_site = pSite.get();
        g_workspace.m_project.AddSite(std::move(pSite));
        QSite& site = *m_site;
        site.SetName(u"ゼルク雑貨店");
        site.SetTitle(u"ゼルク雑貨店");
        site.m_strDescription = u"暮らしの道具のお店です。";
        site.m_strAuthor = u"ゼルク商店";
        site.m_strUrl = u"https://shop.example.jp/";
        site.m_strTags = u"雑貨,キッチン用品";

        QClass* pMenus = site.m_classes.GetAt(0);
        // Fixed ids replace those given at creation, so that whatever the output derives from an
        // id is the same in each run.
        pMenus->m_id = Id(1);
        site.m_classes.GetAt(1)->m_id = Id(2);
        QClass* pDataClass = site.m_classes.GetAt(2);
        pDataClass->m_id = Id(3);
        QCategory* top = pMenus->m_menus.GetAt(0);
        top->m_id = Id(4);
        top->SetTitle(u"ホーム");

        auto pData = std::make_unique<QData>();
        pData->Init();
        pData->m_id = Id(5);
        pData->SetName(u"商品データ");
        pData->SetSourceZelk();
        QData* data = pData.get();
        pDataClass->AddData(std::move(pData));
        std::unique_ptr<QNode> pSet = std::make_unique<QDataSet>();
        static_cast<QDataSet&>(*pSet).InitNew();
        pSet->m_id = Id(6);
        pSet->SetName(u"取扱商品");
        m_dataSet = static_cast<QDataSet*>(pSet.get());
        data->AddDataSet(pSet);
        QDataSetQuery& query = m_dataSet->AddQuery();
        // All nine rows are visible. The lists hold positions, so the recommendations 4 and 1 are
        // the products 30005 and 30002, and the pickup 2 is product 30003.
        for (int position = 0; position < 9; ++position) query.GetRecordList(QRL_VISIBLE).Append(position);
        for (int position : {4, 1}) query.GetRecordList(QRL_RECOMMENDATION).Append(position);
        query.GetRecordList(QRL_PICKUP).Append(2);

        QPage* index = AddPage(*top, Page(10, u"index", u"トップページ", u"季節のおすすめです。", u"表紙.html"));
        AddContent(*index, 11, u"ようこそ", u"本文.content", u"<p>ゼルク雑貨店へようこそ。</p>", false);
        AddContent(*index, 12, u"今月の注目商品", u"注目商品.content", u"", true);

        QCategory* goods = AddMenu(*top, Menu(20, u"商品", u"商品のご案内", u"goods"));
        QPage* list = AddPage(*goods, Page(21, u"list", u"商品一覧", u"取り扱い商品の一覧です。", u"標準.html"));
        QContent* listed = AddContent(*list, 22, u"取扱商品", u"販売商品一覧.content", u"", true);
        // Four products per page split the nine into 4, 4 and 1, which makes three files. Links to
        // a product must therefore find the right one of them.
        listed->SetFieldText(QP_CONTENT_PAGE_DATA_COUNT, u"4");
        // This menu lies inside the goods menu, so its page is two folders deep and its links have
        // to climb two levels.
        QCategory* kitchen = AddMenu(*goods, Menu(23, u"キッチン", u"キッチン用品", u"kitchen"));
        QPage* kitchenPage =
            AddPage(*kitchen, Page(24, u"kitchen", u"キッチン用品", u"料理が楽しくなる道具。", u"標準.html"));
        AddContent(*kitchenPage, 25, u"スタッフのおすすめ", u"特選商品.content", u"2", true);

        QCategory* shop = AddMenu(*top, Menu(30, u"お店", u"お店について", u"shop"));
        QPage* about = AddPage(*shop, Page(31, u"about", u"お店について", u"", u"標準.html"));
        AddContent(*about, 32, u"ごあいさつ", u"本文.content", u"<p>2010年に始まった小さなお店です。</p>", false);
    }
    // The site leaves the project, which other tests share, and is held by the local pointer. That
    // pointer is destroyed at the end of the body, after the registry has been cleared.
    ~PublishedShop() override {
        SetPageBuildClock({});
        std::unique_ptr<QSite> removed;
        g_workspace.m_project.RemoveSite(m_site, removed);
        QAnchorRegistry::Instance().Clear();
    }

    static std::vector<MemoryProductData::Row> Rows() {
        // The third name already contains HTML entities, as product data may. The golden files
        // show what the pages make of it.
        const char16_t* names[] = {u"保温マグ 350ml", u"ランチョンマット", u"ひのき まな板 &lt;大&gt;",
                                   u"琺瑯 ミルクパン", u"リネン クロス", u"デスクライト",
                                   u"ウォールナット 時計", u"アロマ ディフューザー", u"クッションカバー"};
        std::vector<MemoryProductData::Row> rows;
        for (int i = 0; i < 9; ++i) {
            const std::u16string id = W(std::to_string(30001 + i));
            MemoryProductData::Row row;
            row[u"商品ID"] = id;
            row[u"商品名"] = names[i];
            // Rows vary so that the templates meet more than one case: odd rows have no catch
            // copy, and row 3 is marked as out of stock. Prices run from 980 to 8980 in steps of
            // 1000.
            row[u"キャッチコピー"] = i % 2 ? u"" : u"人気の定番";
            row[u"価格"] = W(std::to_string(980 + 1000 * i));
            row[u"税込みフラグ"] = u"1";
            row[u"在庫フラグ"] = i == 3 ? u"0" : u"1";
            row[u"リンクＵＲＬ"] = u"https://zelmart.example.jp/item/" + id;
            row[u"商品写真サムネイルＵＲＬ１"] = u"https://img.example.jp/" + id + u"_s.jpg";
            row[u"商品写真ＵＲＬ１"] = u"https://img.example.jp/" + id + u".jpg";
            row[u"ショップ名"] = u"ゼルク雑貨卸";
            // The word "null" as plain text, not a missing value. It lets the golden files show
            // how a page treats it.
            row[u"メーカー名"] = u"null";
            row[u"配送間隔"] = u"3日以内に発送";
            row[u"商品詳細"] = u"毎日使える丈夫なつくりです。";
            row[u"商品コメント"] = u"";
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // Builds a menu without attaching it. AddMenu then hands it to its parent, which becomes the
    // owner.
    static std::unique_ptr<QCategory> Menu(std::int32_t serial, std::u16string_view name, std::u16string_view title,
                                           std::u16string_view folder) {
        auto p = std::make_unique<QCategory>();
        p->Init();
        p->m_id = Id(serial);
        p->SetName(name);
        p->SetTitle(title);
        p->m_strFolder = folder;
        p->SetNormalMenu();
        return p;
    }
    // Name and title are given the same text. The file name has no extension here; the build adds
    // it.
    static std::unique_ptr<QPage> Page(std::int32_t serial, std::u16string_view file, std::u16string_view title,
                                       std::u16string_view summary, std::u16string_view templateName) {
        auto p = std::make_unique<QPage>();
        p->InitNew();
        p->m_id = Id(serial);
        p->SetName(title);
        p->SetTitle(title);
        p->m_strFileName = file;
        p->m_strSummary = summary;
        p->m_strTemplateName = templateName;
        return p;
    }
    static QCategory* AddMenu(QCategory& parent, std::unique_ptr<QCategory> pMenu) {
        QCategory* p = pMenu.get();
        parent.AddCategory(std::move(pMenu));
        return p;
    }
    static QPage* AddPage(QCategory& menu, std::unique_ptr<QPage> pPage) {
        QPage* p = pPage.get();
        menu.AddPage(std::move(pPage));
        return p;
    }
    // Not static like the other helpers, because a data content needs the shop's data set. The
    // constructor must therefore create m_dataSet before the first call with bData true.
    QContent* AddContent(QPage& page, std::int32_t serial, std::u16string_view title, std::u16string_view templateName,
                         std::u16string_view body, bool bData) {
        auto pContent = std::make_unique<QContent>();
        pContent->InitNew();
        pContent->m_id = Id(serial);
        pContent->SetName(title);
        pContent->SetTitle(title);
        pContent->SetBody(body);
        // Taken before the move, since the page owns the content from the next line on while the
        // template and the data set are still to be set.
        QContent* p = pContent.get();
        page.AddChild(std::move(pContent));
        p->SetTemplate(templateName);
        if (bData) {
            p->SetDataContent();
            p->SetDataSetId(m_dataSet->m_id);
        }
        return p;
    }

    RecordingNotifier m_notifier;
    Machine m_machine;
    MemoryProductData m_products;
    ZelkSource m_source;
    QSite* m_site = nullptr;
    QDataSet* m_dataSet = nullptr;
    TempFolder m_dest;
};

TEST_F(PublishedShop, PublishedFolderMatchesTheGoldenFiles) {
    // Without the PHP files the golden comparison would fail in many places at once. This names
    // the cause.
    ASSERT_TRUE(fs::exists(kDefaultTemplate / "script" / "item.php")) << "the default template has no PHP files";
    const std::u16string dest = m_dest.Path() + u"\\shop";
    ASSERT_EQ(OutputSiteHtml(*m_site, dest), QPublishResult::kDone);
    EXPECT_TRUE(m_notifier.m_messages.empty()) << U8(m_notifier.m_messages.front());

    // Every published file gets one time, so that "sitemap.xml" has fixed
    // dates, which are those of Tokyo.
    const fs::path folder = ToFsPath(dest);
    for (const std::string& file : ListFiles(folder)) {
        // Access time first, then modification time. Both get the same value.
        const struct utimbuf times {static_cast<time_t>(kFileTime), static_cast<time_t>(kFileTime)};
        ASSERT_EQ(::utime((folder / file).c_str(), &times), 0) << file;
    }
    {
        // The sign of a POSIX zone counts westwards, so "JST-9" is nine hours ahead of UTC: 16:30
        // on 20 June becomes 01:30 on the 21st, and a date taken in UTC would be noticed. The
        // block ends the zone before the comparisons.
        ScopedTimeZone zone("JST-9");
        ASSERT_EQ(WriteSitemapXml(dest), QSitemapResult::kWritten);
    }

    // The destination's path in "sitemap.txt" stands as "{DEST}" in the
    // golden file.
    const std::string destText = U8(dest);
    // Only "sitemap.txt" holds absolute paths, which change with the temporary folder. The search
    // goes on from the place just replaced, and "{DEST}" cannot match the path again, so the loop
    // ends.
    auto normalise = [&](const std::string& file, std::string text) {
        if (file != "sitemap.txt") return text;
        for (std::size_t at = text.find(destText); at != std::string::npos; at = text.find(destText, at))
            text.replace(at, destText.size(), "{DEST}");
        return text;
    };

    // Listed again, since "sitemap.xml" has been added after the times were set.
    const std::vector<std::string> files = ListFiles(folder);
    std::string manifest;
    for (const std::string& file : files) manifest += file + "\n";
    if (UpdateGolden()) {
        // The whole folder is removed first, so that a file no longer published does not linger as
        // a golden file.
        fs::remove_all(kGolden);
        WriteFile(kGolden / "files.txt", manifest);
        for (const std::string& file : files)
            if (IsGoldenText(file)) WriteFile(kGolden / file, normalise(file, ReadFile(folder / file)));
        // Skipped and not passed, so that a run which compared nothing cannot be taken for a
        // successful one.
        GTEST_SKIP() << "golden files rewritten in " << kGolden;
    }

    ASSERT_TRUE(fs::exists(kGolden / "files.txt")) << "no golden files; run with ZELK_UPDATE_GOLDEN=1";
    // The manifest names all published files, including those without golden text, so a missing or
    // an additional file is found here.
    EXPECT_EQ(manifest, ReadFile(kGolden / "files.txt"));
    // Goes through the golden files and not the published ones. A new published file without a
    // golden text has already changed the manifest.
    for (const std::string& file : ListFiles(kGolden)) {
        if (file == "files.txt") continue;
        const std::string expected = ReadFile(kGolden / file);
        const std::string actual = normalise(file, ReadFile(folder / file));
        EXPECT_EQ(actual, expected) << file << ": " << FirstDifference(expected, actual);
    }
    // The copied folders hold the template's own bytes.
    for (const char* sub : {"css", "script", "template_image"}) {
        for (const std::string& file : ListFiles(kDefaultTemplate / sub)) {
            // PHP files are filled in during the build, so their bytes differ from the template's.
            // They are covered by the golden text.
            if (file.ends_with(".php")) continue;
            EXPECT_EQ(ReadFile(folder / sub / file), ReadFile(kDefaultTemplate / sub / file)) << sub << "/" << file;
        }
    }

    // Whatever the golden files say: the PHP files are sound, and
    // "sitemap.xml" is what the Sitemaps schema accepts.
    if (HasPhp()) {
        for (const char* php : {"script/item.php", "script/config.php"})
            EXPECT_EQ(PhpLint(FromFsPath(folder / php)), "") << php;
    }
    const fs::path schema = fs::path(ZELK_SOURCE_DIR) / ".." / "shared" / "schemas" / "sitemap.xsd";
    // Leaves out just the schema check. Expectations that failed above still make the test fail.
    if (!fs::exists(schema)) GTEST_SKIP() << "no schema at " << schema;
    int status = 0;
    const std::string output =
        RunCommand("xmllint --noout --schema " + Quote(schema.string()) + " " + Quote((folder / "sitemap.xml").string()), status);
    EXPECT_EQ(status, 0) << output;
}

// Folder and page names that a link must encode ("#", "?", "%", blanks,
// "&", "'"): every link and image source of every published page leads to
// a file of the published folder, and every address of the two sitemaps,
// asked of a web server that serves the published folder, answers with
// its page or sends the visitor on to the product's page.
TEST_F(PublishedShop, OddNamesLinkToTheirFilesAndEverySitemapAddressAnswers) {
    using namespace zelk::testing;
    if (!HasPhp()) GTEST_SKIP() << "php is not installed";
    // The port is needed long before the server starts, because it is part of the site address
    // that the build writes into the pages and sitemaps.
    const int port = FreeLocalPort();
    ASSERT_GT(port, 0);
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    m_site->m_strUrl = W(origin) + u"/";
    // Finds an object by the serial the constructor gave it. The cast is not checked, so the
    // serial must belong to a menu: 20, 23 or 30.
    auto menu = [this](std::int32_t serial) { return static_cast<QCategory*>(m_site->FindById(Id(serial), false)); };
    auto page = [this](std::int32_t serial) { return static_cast<QPage*>(m_site->FindById(Id(serial), false)); };
    menu(20)->m_strFolder = u"商品 #1?";
    menu(23)->m_strFolder = u"100%";
    menu(30)->m_strFolder = u"お店 & 'x'";
    page(21)->m_strFileName = u"list ?a";
    // A percent sign followed by two hexadecimal digits is the hard case: without encoding, a
    // server would read "p%41" as "pA" and look for the wrong file.
    page(24)->m_strFileName = u"p%41";
    page(31)->m_strFileName = u"news #1";
    // Holds all the characters that matter inside an HTML attribute: both quotes, the ampersand
    // and the angle brackets.
    const std::u16string summary = u"\"特価\" & <new> 'A'";
    page(31)->m_strSummary = summary;

    // The destination has an odd name as well, which must not find its way into links or
    // addresses.
    const std::u16string dest = m_dest.Path() + u"\\公開 #1";
    ASSERT_EQ(OutputSiteHtml(*m_site, dest), QPublishResult::kDone);
    ASSERT_EQ(WriteSitemapXml(dest), QSitemapResult::kWritten);
    const fs::path folder = ToFsPath(dest);

    std::set<std::string> linked;
    int nLinks = 0;
    for (const std::string& file : ListFiles(folder)) {
        if (!file.ends_with(".html")) continue;
        const fs::path pagePath = folder / file;
        for (const std::string& link : LinksOfPage(ReadFile(pagePath))) {
            if (IsExternalLink(link)) continue;
            const fs::path target = LinkedFile(pagePath, link);
            if (target.empty()) continue;
            ++nLinks;
            // Compares the paths as text. A target outside the folder begins with "..", and one
            // with no relation to it gives an empty path, so both fail the check.
            const fs::path relative = target.lexically_relative(folder);
            EXPECT_TRUE(!relative.empty() && *relative.begin() != ".." && fs::is_regular_file(target))
                << file << ": " << link << " leads to " << target;
            linked.insert(relative.generic_string());
        }
    }
    // Guards against a check that passes because no links were recognised at all.
    EXPECT_GT(nLinks, 20);
    // Being a file is not enough: these names must really have been reached through a link,
    // decoded back to what stands on the disk.
    for (const char* file : {"商品 #1?/list ?a.html", "商品 #1?/100%/p%41.html", "お店 & 'x'/news #1.html",
                             "css/style.css", "script/zelk.js"})
        EXPECT_EQ(linked.count(file), 1u) << file << " is linked from no page";

    // The summary stands inside the description's attribute, escaped.
    const std::string news = ReadFile(folder / "お店 & 'x'" / "news #1.html");
    std::smatch description;
    // The raw string needs its own delimiter, because the pattern contains a closing bracket
    // followed by a quote. The group stops at the first quote, so an unescaped one in the summary
    // would cut the text short.
    const std::regex kDescription(R"re(<meta name="description" content="([^"]*)">)re");
    ASSERT_TRUE(std::regex_search(news, description, kDescription)) << news;
    EXPECT_EQ(UnescapeHtml(description[1].str()), U8(summary));

    // The addresses of both sitemaps.
    std::vector<std::string> addresses;
    const std::string xml = ReadFile(folder / "sitemap.xml");
    const std::regex kLoc("<loc>([^<]*)</loc>");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), kLoc); it != std::sregex_iterator(); ++it)
        addresses.push_back(UnescapeHtml((*it)[1].str()));
    // Marks where the addresses of "sitemap.xml" end in the list and those of "sitemap.txt" begin.
    const std::size_t nXml = addresses.size();
    std::istringstream text(ReadFile(folder / "sitemap.txt"));
    // Entries are pairs of lines, the local path and then the address. getline leaves the CR at
    // the end of the address, where it is cut off.
    for (std::string local, address; std::getline(text, local) && std::getline(text, address);)
        addresses.push_back(address.substr(0, address.find('\r')));
    ASSERT_GT(nXml, 0u);
    // Both sitemaps must list the same number of addresses, one per page without anchors and one
    // per anchor.
    EXPECT_EQ(addresses.size(), 2 * nXml);
    // Japanese letters stay in "sitemap.txt"; the sitemap's locations
    // escape them too.
    for (const std::string& address : {origin + "/お店%20%26%20%27x%27/news%20%231.html",
                                      origin + "/商品%20%231%3F/100%25/p%2541.html"})
        EXPECT_NE(std::find(addresses.begin() + static_cast<std::ptrdiff_t>(nXml), addresses.end(), address),
                  addresses.end())
            << address;
    // The same page as above in the other sitemap: the two Japanese letters are written as their
    // six UTF-8 bytes, and the rest is escaped alike.
    EXPECT_NE(xml.find("<loc>" + origin + "/%E3%81%8A%E5%BA%97%20%26%20%27x%27/news%20%231.html</loc>"),
              std::string::npos);
    const fs::path schema = fs::path(ZELK_SOURCE_DIR) / ".." / "shared" / "schemas" / "sitemap.xsd";
    if (fs::exists(schema)) {
        int status = 0;
        const std::string verdict = RunCommand(
            "xmllint --noout --schema " + Quote(schema.string()) + " " + Quote((folder / "sitemap.xml").string()),
            status);
        EXPECT_EQ(status, 0) << verdict;
    }

    PhpServer server(port, folder);
    ASSERT_TRUE(server.IsReady()) << "php -S did not start on port " << port;
    int nProducts = 0;
    for (const std::string& address : addresses) {
        ASSERT_TRUE(address.starts_with(origin + "/")) << address;
        // The origin has no closing slash, so the target keeps its leading one, as a request needs
        // it.
        const std::string target = address.substr(origin.size());
        const HttpAnswer answer = HttpGet(port, target);
        // The redirect itself is examined and not followed, so its location can be compared in
        // parts.
        if (answer.m_nStatus == 301 || answer.m_nStatus == 302) {
            // A product's address sends the visitor to the product on its
            // page.
            ++nProducts;
            // Skips the four characters of "?id=", so "/script/item.php?id=30001" gives "30001".
            const std::string id = target.substr(target.find("?id=") + 4);
            const std::string& location = answer.m_strLocation;
            ASSERT_TRUE(location.starts_with(origin + "/")) << address << " -> " << location;
            const std::size_t hash = location.find('#');
            ASSERT_NE(hash, std::string::npos) << address << " -> " << location;
            // The part from "#" on is for the browser and is not sent to a server, so the page is
            // asked for without it.
            const std::string pageTarget = location.substr(origin.size(), hash - origin.size());
            EXPECT_EQ(DecodeEscapes(location.substr(hash + 1)), "ID" + id) << location;
            // The leading slash is dropped before joining. Appending an absolute path to an
            // fs::path would replace the folder instead of extending it.
            const fs::path file = folder / DecodeEscapes(pageTarget.substr(1));
            ASSERT_TRUE(fs::is_regular_file(file)) << address << " -> " << location;
            // Arriving at a page is not enough, since the list is spread over several files: the
            // anchor must stand in the very file the location names.
            EXPECT_NE(ReadFile(file).find("id=\"ID" + id + "\""), std::string::npos) << file;
            EXPECT_EQ(HttpGet(port, pageTarget).m_nStatus, 200) << location;
        } else {
            EXPECT_EQ(answer.m_nStatus, 200) << address;
            // An answer of 200 could come from another file than the one meant, so the decoded
            // address must also name a file of the folder.
            EXPECT_TRUE(fs::is_regular_file(folder / DecodeEscapes(target.substr(1)))) << address;
        }
    }
    // Makes sure that the redirect branch was taken at all, so that its checks cannot pass unused.
    EXPECT_GT(nProducts, 0);
}

}  // namespace
}  // namespace zelk::test
