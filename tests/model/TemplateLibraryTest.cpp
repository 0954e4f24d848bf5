// The templates of a site and of the program's library as the site settings
// dialog handles them: found by the "define.txt" of a direct sub-folder,
// the current one matched by its whole folder name, deleted only inside the
// site's templates folder, added through a complete copy that replaces an
// old folder only at the end; and the settings the small dialogs write
// (tool paths, seller ID) reaching only files that exist.

#include "tests/model/RootFixture.h"

#include "engine/QTemplateCache.h"
#include "model/QAppSettings.h"
#include "model/QDataSource.h"
#include "model/QDataSourceList.h"
#include "model/QIniFile.h"
#include "model/QSellerId.h"
#include "model/QSite.h"
#include "model/QTemplateLibrary.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zelk {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::ScopedRoot;
using testing::TempFolder;
using testing::Utf8;
using testing::WriteBytes;

std::string Define(const std::string& name) { return "#名称(" + name + ");\r\n#構成(2);\r\n#階層(3);\r\n"; }

// A template folder with its definition, one style sheet and a page.
void MakeTemplate(const std::u16string& folder, const std::string& name, const std::string& css = "style.css") {
    WriteBytes(folder + u"\\define.txt", Define(name));
    WriteBytes(folder + u"\\css\\" + Utf8ToWide(css), "body{}");
    WriteBytes(folder + u"\\ページテンプレート\\標準.html", "<html>" + name + "</html>");
}

std::vector<std::u16string> Names(const QTemplateCache& cache) {
    std::vector<std::u16string> names;
    for (int i = 0; i < cache.GetDefineCount(); ++i) names.push_back(GetTemplateNameOf(*cache.GetDefineAt(i)));
    return names;
}

// A site with its work folder in a fresh root; its templates folder holds
// only what each test puts there.
class SiteTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedRoot = g_workspace.m_strRootFolder;
        g_workspace.m_strRootFolder = m_root.Root();
        m_site.InitNew();
        m_templates = GetSiteTemplatesFolder(m_site);
        ASSERT_FALSE(m_templates.empty());
        fs::create_directories(ToFsPath(m_templates));
        m_library = m_root / u"template";
    }
    void TearDown() override { g_workspace.m_strRootFolder = m_savedRoot; }

    std::u16string Registered(std::u16string_view name) const { return m_templates + u"\\" + std::u16string(name); }

    ScopedRoot m_root;
    std::u16string m_savedRoot;
    QSite m_site;
    std::u16string m_templates;
    std::u16string m_library;
};

TEST_F(SiteTemplates, TemplatesAreTheDirectSubfoldersWithADefinition) {
    EXPECT_EQ(m_templates, m_site.GetWorkFolder() + u"\\template");
    MakeTemplate(Registered(u"beta"), "ベータ");
    MakeTemplate(Registered(u"alpha"), "アルファ");
    WriteBytes(Registered(u"no_define\\css\\x.css"), "");
    // A definition deeper down is part of its template, not one of its own.
    WriteBytes(Registered(u"group\\inner\\define.txt"), Define("奥"));
    WriteBytes(Registered(u"alpha\\サンプルサイト\\define.txt"), Define("見本"));
    WriteBytes(m_templates + u"\\define.txt", Define("自分"));
    // A folder name that could not be a template name.
    WriteBytes(Registered(u"a..b\\define.txt"), Define("点"));

    QTemplateCache cache;
    EXPECT_EQ(LoadTemplateDefinitions(cache, m_templates), 2);
    EXPECT_EQ(Names(cache), (std::vector<std::u16string>{u"alpha", u"beta"}));
    EXPECT_EQ(cache.GetDefineAt(0)->m_strName, u"アルファ");
    EXPECT_EQ(cache.GetDefineAt(0)->m_nComposition, 2);
    EXPECT_EQ(cache.GetDefineAt(0)->m_nHierarchy, 3);
    EXPECT_EQ(GetTemplateFolderOf(*cache.GetDefineAt(1)), Registered(u"beta"));

    // Scanning again starts afresh; a missing folder gives nothing.
    EXPECT_EQ(LoadTemplateDefinitions(cache, m_templates), 2);
    EXPECT_EQ(LoadTemplateDefinitions(cache, m_templates + u"\\gone"), 0);
    EXPECT_EQ(cache.GetDefineCount(), 0);
}

TEST_F(SiteTemplates, TheCurrentTemplateIsMatchedByItsWholeFolderName) {
    for (const char16_t* name : {u"default", u"mydefault", u"Default2"}) MakeTemplate(Registered(name), "t");
    QTemplateCache cache;
    ASSERT_EQ(LoadTemplateDefinitions(cache, m_templates), 3);
    ASSERT_EQ(Names(cache), (std::vector<std::u16string>{u"default", u"Default2", u"mydefault"}));
    struct Case {
        const char16_t* name;
        int nIndex;
    };
    for (const Case& c : {Case{u"default", 0}, Case{u"mydefault", 2}, Case{u"Default2", 1}, Case{u"fault", -1},
                          Case{u"Default", -1}, Case{u"", -1}, Case{u"my\\default", -1}}) {
        SCOPED_TRACE(Utf8(c.name));
        EXPECT_EQ(FindTemplateByName(cache, c.name), c.nIndex);
    }
}

TEST_F(SiteTemplates, StyleSheetsWithTheirSamplePagesAndPictures) {
    const std::u16string folder = Registered(u"shop");
    MakeTemplate(folder, "店", "blue.css");
    WriteBytes(folder + u"\\css\\Red.css", "");
    WriteBytes(folder + u"\\css\\notes.txt", "");
    EXPECT_EQ(ListTemplateStyleSheets(folder), (std::vector<std::u16string>{u"blue.css", u"Red.css"}));
    EXPECT_TRUE(ListTemplateStyleSheets(Registered(u"none")).empty());
    EXPECT_EQ(GetStyleSamplePagePath(folder, u"blue.css"), folder + u"\\サンプルサイト\\blue.html");
    EXPECT_EQ(GetStylePreviewImagePath(folder, u"blue.css"), folder + u"\\サンプルサイト\\プレビューイメージ\\blue.jpg");
    EXPECT_EQ(GetStyleSamplePagePath(folder, u"a.css.css"), folder + u"\\サンプルサイト\\a.html.html");
}

TEST_F(SiteTemplates, DeletingRemovesOnlyATemplateOfTheSite) {
    for (const char16_t* name : {u"a", u"b", u"c", u"d", u"e"}) MakeTemplate(Registered(name), "t");
    QTemplateCache cache;
    ASSERT_EQ(LoadTemplateDefinitions(cache, m_templates), 5);

    // The third of five goes; the list then selects the second.
    EXPECT_EQ(DeleteSiteTemplate(m_site, GetTemplateFolderOf(*cache.GetDefineAt(2))), QTemplateDeleteResult::Deleted);
    EXPECT_EQ(LoadTemplateDefinitions(cache, m_templates), 4);
    EXPECT_EQ(Names(cache), (std::vector<std::u16string>{u"a", u"b", u"d", u"e"}));
    EXPECT_EQ(RowAfterDelete(2), 1);
    EXPECT_EQ(RowAfterDelete(0), 0);

    // Outside the templates folder, the folder itself, a deeper folder, a
    // link that leads out: all refused, all kept.
    TempFolder outside;
    WriteBytes(outside / u"keep.txt", "keep");
    fs::create_symlink(outside.FsPath(), ToFsPath(Registered(u"link")));
    WriteBytes(m_site.GetWorkFolder() + u"\\user\\files\\x.txt", "x");
    for (const std::u16string& path :
         {outside.Path(), m_templates, Registered(u"a\\css"), Registered(u"link"), Registered(u"a\\..\\..\\user"),
          m_site.GetWorkFolder() + u"\\user", Registered(u"missing"), std::u16string()}) {
        SCOPED_TRACE(Utf8(path));
        EXPECT_EQ(DeleteSiteTemplate(m_site, path), QTemplateDeleteResult::NotInSite);
    }
    EXPECT_EQ(ReadBytes(outside / u"keep.txt"), "keep");
    EXPECT_TRUE(FolderExists(Registered(u"a\\css")));
    EXPECT_TRUE(FileExists(m_site.GetWorkFolder() + u"\\user\\files\\x.txt"));
    EXPECT_EQ(LoadTemplateDefinitions(cache, m_templates), 4);
}

TEST_F(SiteTemplates, AddingCopiesTheWholeTemplateAndOverwritesOnlyWhenAsked) {
    MakeTemplate(m_library + u"\\fresh", "新しい");
    WriteBytes(m_library + u"\\fresh\\template_image\\logo.png", "png");
    EXPECT_EQ(AddTemplateToSite(m_site, m_library + u"\\fresh", false), QTemplateAddResult::Added);
    EXPECT_EQ(ReadBytes(Registered(u"fresh\\template_image\\logo.png")), "png");
    QTemplateCache cache;
    EXPECT_EQ(LoadTemplateDefinitions(cache, m_templates), 1);

    // The library's copy changed; without leave the site's stays as it is.
    WriteBytes(Registered(u"fresh\\mine.txt"), "mine");
    WriteBytes(m_library + u"\\fresh\\define.txt", Define("更新"));
    EXPECT_EQ(AddTemplateToSite(m_site, m_library + u"\\fresh", false), QTemplateAddResult::AlreadyThere);
    EXPECT_EQ(ReadBytes(Registered(u"fresh\\mine.txt")), "mine");

    // Overwriting replaces the folder whole.
    EXPECT_EQ(AddTemplateToSite(m_site, m_library + u"\\fresh\\", true), QTemplateAddResult::Added);
    EXPECT_FALSE(FileExists(Registered(u"fresh\\mine.txt")));
    EXPECT_EQ(ReadBytes(Registered(u"fresh\\define.txt")), Define("更新"));

    // Nothing of the copy's working folders is left in the work folder.
    std::vector<std::u16string> workFolders;
    ListSubfolderNames(m_site.GetWorkFolder() + u"\\*", workFolders);
    for (const std::u16string& name : workFolders) EXPECT_NE(name.front(), u'~') << Utf8(name);

    EXPECT_EQ(AddTemplateToSite(m_site, m_library + u"\\absent", false), QTemplateAddResult::NoSource);
    EXPECT_EQ(AddTemplateToSite(m_site, u"", false), QTemplateAddResult::NoSource);
}

TEST_F(SiteTemplates, AFailedCopyLeavesTheSitesTemplateAsItWas) {
    MakeTemplate(m_library + u"\\broken", "壊れ");
    MakeTemplate(Registered(u"broken"), "元");
    WriteBytes(Registered(u"broken\\mine.txt"), "mine");
    // A file of the library template that cannot be read.
    fs::create_symlink("/nonexistent/file", ToFsPath(m_library + u"\\broken\\css\\lost.css"));

    for (bool bOverwrite : {true, false}) {
        const QTemplateAddResult result = AddTemplateToSite(m_site, m_library + u"\\broken", bOverwrite);
        EXPECT_EQ(result, bOverwrite ? QTemplateAddResult::CopyFailed : QTemplateAddResult::AlreadyThere);
        EXPECT_EQ(ReadBytes(Registered(u"broken\\mine.txt")), "mine");
        EXPECT_EQ(ReadBytes(Registered(u"broken\\define.txt")), Define("元"));
    }
    // A new name whose copy fails leaves no folder of that name.
    fs::rename(ToFsPath(m_library + u"\\broken"), ToFsPath(m_library + u"\\other"));
    EXPECT_EQ(AddTemplateToSite(m_site, m_library + u"\\other", false), QTemplateAddResult::CopyFailed);
    EXPECT_FALSE(FileExists(Registered(u"other")));
    std::vector<std::u16string> workFolders;
    ListSubfolderNames(m_site.GetWorkFolder() + u"\\*", workFolders);
    for (const std::u16string& name : workFolders) EXPECT_NE(name.front(), u'~') << Utf8(name);
}

// ---- The settings the two small dialogs write --------------------------------

TEST(SettingsWrites, ToolPathsReachOnlyAnExistingToolsFile) {
    TempFolder root;
    const std::u16string rootFolder = root.Path() + u"\\";
    QToolPaths paths;
    paths.m_strBrowsers = {u"/usr/bin/firefox", u"", u"/opt/ブラウザ"};
    paths.m_strTextEditors = {u"/usr/bin/gedit", u"/not/written", u""};
    paths.m_strGraphicEditors = {u"/not/written/either", u"", u""};

    EXPECT_FALSE(WriteToolPaths(rootFolder, paths));
    EXPECT_FALSE(fs::exists(root.FsPath() / "tools.ini"));

    WriteBytes(root / u"tools.ini", "[ツールパス]\r\nブラウザ1=old\r\nテキストエディタ2=keep\r\n");
    EXPECT_TRUE(WriteToolPaths(rootFolder, paths));
    QIniFile file;
    ASSERT_TRUE(file.SetPathIfExists(root / u"tools.ini"));
    QToolPaths read;
    read.Load(file);
    EXPECT_EQ(read.m_strBrowsers, paths.m_strBrowsers);
    EXPECT_EQ(read.m_strTextEditors[0], u"/usr/bin/gedit");
    EXPECT_EQ(read.m_strTextEditors[1], u"keep");
    EXPECT_EQ(read.m_strGraphicEditors[0], u"?");
}

TEST(SettingsWrites, SellerIdIsStoredAsTypedUnlessItWouldBreakTheFile) {
    TempFolder dir;
    const std::u16string path = dir / u"zelk.ini";
    const std::string before = "[アフィリエイト]\r\n販売店ID=old\r\n";
    WriteBytes(path, before);
    QDataSourceList sources;
    EXPECT_EQ(StoreSellerId(sources, u"id"), QSellerIdResult::NoDataSource);

    auto pSource = std::make_unique<QDataSource>();
    pSource->m_strDefinitionFile = path;
    pSource->m_db.m_strPrefix = u"ZELK";
    pSource->m_affiliate.m_strSellerId = u"old";
    QDataSource* pZelk = pSource.get();
    ASSERT_EQ(sources.Append(std::move(pSource)), 0);

    for (const char16_t* bad : {u"a\r\nWSアクセスキー=x", u"a\nb", u"tab\there", u"\x7f", u"c1\x85", u"ls\x2028"}) {
        SCOPED_TRACE(Utf8(bad));
        EXPECT_FALSE(IsAcceptableSellerId(bad));
        EXPECT_EQ(StoreSellerId(sources, bad), QSellerIdResult::Refused);
        EXPECT_EQ(pZelk->m_affiliate.m_strSellerId, u"old");
        EXPECT_EQ(ReadBytes(path), before);
    }
    for (const char16_t* good : {u" 販売店-7 ", u""}) {
        SCOPED_TRACE(Utf8(good));
        EXPECT_EQ(StoreSellerId(sources, good), QSellerIdResult::Stored);
        EXPECT_EQ(pZelk->m_affiliate.m_strSellerId, good);
        QIniFile file;
        ASSERT_TRUE(file.SetPathIfExists(path));
        EXPECT_EQ(file.GetString(u"アフィリエイト", u"販売店ID"), good);
    }

    // Without its file the ID is kept for the run and no file is made.
    pZelk->m_strDefinitionFile = dir / u"gone.ini";
    EXPECT_EQ(StoreSellerId(sources, u"memory"), QSellerIdResult::Stored);
    EXPECT_EQ(pZelk->m_affiliate.m_strSellerId, u"memory");
    EXPECT_FALSE(fs::exists(dir.FsPath() / "gone.ini"));
}

}  // namespace
}  // namespace zelk
