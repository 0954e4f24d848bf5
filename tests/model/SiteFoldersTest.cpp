// The folders of a site on disk and its current template: the work and
// output folders, a new site's folders and default template (the shipped
// library of res/root, copied into a fresh root), the template preparation
// with its cache, the template folders of pages and contents, and the guards
// that keep names and links from leading outside the root.

#include "util/TempFolder.h"

#include "engine/QScriptCompiler.h"
#include "engine/QScriptVariableList.h"
#include "engine/QTemplateCache.h"
#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QPage.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "model/util/QNotifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelk::test {
namespace {

namespace fs = std::filesystem;
using zelk::testing::ReadBytes;
using zelk::testing::TempFolder;
using zelk::testing::Utf8;
using zelk::testing::WriteBytes;

// The tests read the library straight from the source tree, so the counts and names they expect
// follow the shipped template files. Adding a page, content or menu file there changes what the
// cache tests must expect.
const fs::path kLibrary = fs::path(ZELK_SOURCE_DIR) / "res" / "root" / "template";

// Records every message instead of showing it.
class RecordingNotifier : public QNotifier {
public:
    // The recorder installs itself on construction and clears the notifier on destruction. It does
    // not put an earlier notifier back, so two recorders with overlapping lifetimes would leave
    // none installed once the inner one ends.
    RecordingNotifier() { SetNotifier(this); }
    ~RecordingNotifier() override { SetNotifier(nullptr); }
    // Answers QID_OK at once, so the code under test goes on without waiting for a user. The
    // caption and the flags are dropped; the tests look at the texts and at how many there are.
    int ShowMessage(std::u16string_view text, std::u16string_view, unsigned) override {
        m_messages.emplace_back(text);
        return QID_OK;
    }
    std::vector<std::u16string> m_messages;
};

// Points ZELK_SITOVA_HOME at a path for the test's lifetime.
class HomeScope {
public:
    // The path goes into the environment exactly as given, so trailing separators survive. Scopes
    // can be nested: an inner one remembers the value set by the outer one and puts it back.
    explicit HomeScope(const fs::path& home) {
        // The text is copied into m_old before setenv runs, because the pointer from getenv may no
        // longer be valid after the variable changes. An empty m_old means the variable was not
        // set at all.
        if (const char* old = std::getenv("ZELK_SITOVA_HOME")) m_old = old;
        ::setenv("ZELK_SITOVA_HOME", home.c_str(), 1);
    }
    ~HomeScope() {
        // A variable that was not set is removed again rather than set to an empty text, since the
        // two are different states for whoever reads it next.
        if (m_old)
            ::setenv("ZELK_SITOVA_HOME", m_old->c_str(), 1);
        else
            ::unsetenv("ZELK_SITOVA_HOME");
    }
    // A copy would restore the variable a second time, possibly after another scope had changed
    // it, so copying is ruled out.
    HomeScope(const HomeScope&) = delete;
    HomeScope& operator=(const HomeScope&) = delete;

private:
    std::optional<std::string> m_old;
};

// A fresh root holding the shipped template library, as the first start
// leaves it.
class SiteFolders : public ::testing::Test {
protected:
    // The environment already points at the fresh root before the library is copied. Any site a
    // test creates therefore resolves its folders inside this root and not in a real installation.
    SiteFolders() : m_home(m_root.FsPath()) {
        fs::copy(kLibrary, m_root.FsPath() / "template", fs::copy_options::recursive);
    }

    // The root in the program's form, with the trailing "\".
    std::u16string Root() const { return m_root.Path() + u"\\"; }
    // The program writes paths with backslashes, while std::filesystem needs the form of the
    // platform; the checks on disk below go through this conversion.
    fs::path Fs(std::u16string_view path) const { return ToFsPath(path); }
    bool IsFolder(std::u16string_view path) const { return fs::is_directory(Fs(path)); }
    bool IsFile(std::u16string_view path) const { return fs::is_regular_file(Fs(path)); }

    // The relative paths of every file below a folder, sorted.
    static std::vector<std::string> FilesBelow(const fs::path& folder) {
        // Paths are made relative to the folder so that the lists of two different folders can be
        // compared directly. A folder without files gives an empty list; a folder that does not
        // exist makes the iterator throw, which fails the test.
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(folder).string());
        // Directory iteration has no defined order, so without sorting two equal folders could
        // give different lists.
        std::sort(files.begin(), files.end());
        return files;
    }

    // The declaration order matters: m_root is constructed before m_home, which needs its path,
    // and is destroyed after it. The environment thus stops naming the folder before the folder
    // object goes away.
    TempFolder m_root;
    HomeScope m_home;
};

// ---- Work and output folders ------------------------------------------------

TEST_F(SiteFolders, WorkFolderIsNamedAfterTheIdentifier) {
    QSite site;
    site.m_id = QObjectId(12, 7);
    EXPECT_EQ(Utf8(site.GetWorkFolder()), Utf8(Root() + u"temporary\\site_12_7"));
    // The same site object gets a second identifier, which shows that the folder name is worked
    // out from the present m_id at each call. A negative first part keeps its sign, so {-3, 40}
    // gives "site_-3_40".
    site.m_id = QObjectId(-3, 40);
    EXPECT_EQ(Utf8(site.GetWorkFolder()), Utf8(Root() + u"temporary\\site_-3_40"));
}

TEST_F(SiteFolders, RootWithTrailingSeparatorsGivesSingleBackslashes) {
    // Overrides the fixture's value with the same root plus two extra separators. The result has
    // to equal the path of the plain root, so the separators must collapse into one before
    // "temporary" is appended.
    HomeScope home(m_root.FsPath().string() + "//");
    QSite site;
    site.m_id = QObjectId(12, 7);
    const std::u16string work = site.GetWorkFolder();
    EXPECT_EQ(work.find(u"\\\\"), std::u16string::npos) << Utf8(work);
    EXPECT_EQ(Utf8(work), Utf8(Root() + u"temporary\\site_12_7"));
}

// Once the settings load has set the workspace's root, that root counts,
// whatever the environment says later.
TEST_F(SiteFolders, WorkspaceRootIsUsedOnceLoaded) {
    // The environment still names the fixture's root here, so a result below the other folder can
    // come only from the workspace.
    TempFolder other;
    const std::u16string saved = g_workspace.m_strRootFolder;
    g_workspace.m_strRootFolder = other.Path() + u"\\";
    QSite site;
    site.m_id = QObjectId(12, 7);
    const std::u16string work = site.GetWorkFolder();
    // g_workspace is shared by all tests in the process. The path is kept in a local and the old
    // root put back before the check, so later tests again find the value they started with.
    g_workspace.m_strRootFolder = saved;
    EXPECT_EQ(Utf8(work), Utf8(other.Path() + u"\\temporary\\site_12_7"));
}

TEST_F(SiteFolders, OutputFolderFollowsTheOutputMode) {
    QSite site;
    site.m_id = QObjectId(12, 7);
    const std::u16string work = Root() + u"temporary\\site_12_7";
    // Both known modes give a folder inside the site's work folder, with a trailing backslash that
    // GetWorkFolder itself does not add. For site {12, 7} the preview folder is
    // "temporary\site_12_7\temporary\" below the root. Values on either side of the known modes
    // give an empty text rather than some default folder.
    const struct {
        std::int32_t mode;
        std::u16string expected;
    } cases[] = {
        {QSITE_OUTPUT_PREVIEW, work + u"\\temporary\\"},
        {QSITE_OUTPUT_PUBLISH, work + u"\\web\\"},
        {2, u""},
        {-1, u""},
    };
    for (const auto& c : cases) {
        site.m_nOutputMode = c.mode;
        EXPECT_EQ(Utf8(site.GetOutputFolder()), Utf8(c.expected)) << "mode " << c.mode;
    }
}

TEST_F(SiteFolders, TemplateLibraryLiesInTheRoot) {
    EXPECT_EQ(Utf8(GetTemplateLibraryFolder()), Utf8(Root() + u"template"));
}

// ---- A new site ---------------------------------------------------------------

TEST_F(SiteFolders, NewSiteGetsItsFoldersTextsAndDefaultTemplate) {
    // Installed before InitNew so that a message raised while the folders are made or the template
    // is prepared is caught; the last check expects none.
    RecordingNotifier notifier;
    QSite site;
    site.InitNew();
    const std::u16string id = site.m_id.ToString();
    std::u16string idFolder = id;
    // The identifier's text joins its two parts with "::", which the folder name replaces by one
    // underscore: "12::7" becomes "12_7". The first argument is the position found, the 2 is the
    // length of the separator.
    idFolder.replace(idFolder.find(u"::"), 2, u"_");

    const std::u16string work = site.GetWorkFolder();
    EXPECT_EQ(Utf8(work), Utf8(Root() + u"temporary\\site_" + idFolder));
    for (const char16_t* folder :
         {u"template", u"data", u"temporary", u"user", u"user\\image", u"user\\files", u"template\\default"})
        EXPECT_TRUE(IsFolder(work + u"\\" + folder)) << Utf8(folder);
    // The publishing folder is the whole-site output's to make.
    EXPECT_FALSE(IsFolder(work + u"\\web"));

    // The library's default template, file for file and byte for byte (the
    // compiled scripts the cache wrote beside the copies aside).
    const fs::path copy = Fs(work + u"\\template\\default");
    // Preparing the template leaves ".sequence" files beside the copied ones. They are taken out
    // of the list first, as the library has no counterpart for them and the comparison of the
    // names would fail.
    std::vector<std::string> copied = FilesBelow(copy);
    std::erase_if(copied, [](const std::string& f) { return f.ends_with(".sequence"); });
    EXPECT_EQ(copied, FilesBelow(kLibrary / "default"));
    for (const std::string& file : copied)
        EXPECT_EQ(ReadBytes(FromFsPath(copy / file)), ReadBytes(FromFsPath(kLibrary / "default" / file))) << file;

    // The template's style, script and image folders in the preview folder.
    for (const char16_t* file :
         {u"temporary\\css\\style.css", u"temporary\\script\\zelk.js", u"temporary\\template_image\\logo.png"})
        EXPECT_TRUE(IsFile(work + u"\\" + file)) << Utf8(file);

    // Name and title keep the identifier as it is written, with "::", while the label takes the
    // underscore form that is also used for the folder.
    EXPECT_EQ(Utf8(site.m_strName), Utf8(u"サイト_" + id));
    EXPECT_EQ(Utf8(site.m_strTitle), Utf8(u"サイト_" + id));
    EXPECT_EQ(Utf8(site.m_strLabel), Utf8(u"サイト_" + idFolder));
    EXPECT_EQ(Utf8(site.m_strDescription), "サイト概要");
    EXPECT_EQ(Utf8(site.m_strAuthor), "サイト製作者");
    EXPECT_EQ(Utf8(site.m_strTags), "サイト共通タグ");
    EXPECT_EQ(Utf8(site.m_strUrl), "http://");
    EXPECT_EQ(Utf8(site.m_strTemplateName), "default");
    EXPECT_EQ(Utf8(site.m_strTemplatePath), "template\\default");
    EXPECT_EQ(Utf8(site.m_strTemplateFolder), "template");
    EXPECT_EQ(Utf8(site.m_strStyleSheet), "style.css");
    EXPECT_EQ(Utf8(site.m_strUserFolder), "user");
    EXPECT_EQ(Utf8(site.m_strImageFolder), "image");
    EXPECT_EQ(Utf8(site.m_strFilesFolder), "files");
    EXPECT_EQ(Utf8(site.m_levelNames[9]), "レベル１０");

    ASSERT_EQ(site.m_classes.GetCount(), 3);
    EXPECT_EQ(Utf8(site.m_classes.GetAt(0)->m_strName), "メニュー＆ページ");
    EXPECT_EQ(Utf8(site.m_classes.GetAt(1)->m_strName), "プラグイン");
    EXPECT_EQ(Utf8(site.m_classes.GetAt(2)->m_strName), "データ");
    ASSERT_EQ(site.m_classes.GetAt(0)->m_menus.GetCount(), 1);
    const QCategory* top = site.m_classes.GetAt(0)->m_menus.GetAt(0);
    EXPECT_EQ(Utf8(top->m_strName), "TOP");
    // The kind of a menu sits in the low byte of the flags, so the other bits are masked off
    // before the comparison.
    EXPECT_EQ(top->m_dwFlags & 0xFF, QMENU_TOP);
    EXPECT_TRUE(top->m_strFolder.empty());

    // The cache is already filled when InitNew returns; the site needs no separate PrepareTemplate
    // call before its templates can be looked up.
    EXPECT_EQ(site.m_templateCache.GetHtmlCount(), 2);
    EXPECT_TRUE(notifier.m_messages.empty());
}

TEST_F(SiteFolders, NewSiteWithoutRootFolderMakesNothing) {
    // The root is named but never created. The check afterwards shows that InitNew does not create
    // a missing root on its own, and that the cache then stays empty instead of failing the whole
    // call.
    const fs::path missing = m_root.FsPath() / "not-made";
    HomeScope home(missing);
    QSite site;
    site.InitNew();
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(site.m_templateCache.GetHtmlCount(), 0);
    // The texts and classes do not need the disk.
    EXPECT_EQ(site.m_classes.GetCount(), 3);
    EXPECT_EQ(Utf8(site.m_strTemplatePath), "template\\default");
}

// ---- Template preparation -----------------------------------------------------

class PreparedSite : public SiteFolders {
protected:
    // Runs after the base fixture's constructor, which InitNew depends on: the root must be set
    // and the library copied before a default template can be taken from it. The work folder is
    // read afterwards, because InitNew gives the site its identifier.
    PreparedSite() {
        m_site.InitNew();
        m_work = m_site.GetWorkFolder();
    }
    QSite m_site;
    std::u16string m_work;
};

TEST_F(PreparedSite, CacheHoldsTheTemplateWithoutSamplePages) {
    const QTemplateCache& cache = m_site.m_templateCache;
    // Files below these folders are left out of the cache. They are checked first because the page
    // count that follows depends on them.
    EXPECT_EQ(cache.GetExcludedFolders(), (std::vector<std::u16string>{u"サンプルサイト", u"プレビューイメージ"}));

    // The sample page is an ".html" file too, but its folder is skipped.
    ASSERT_EQ(cache.GetHtmlCount(), 2);
    // The markers are gathered as names and then searched one by one, so the test asks that each
    // expected marker exists but leaves their order, repetitions and additional markers open.
    const QCachedFile* page = cache.GetHtmlAt(0);
    EXPECT_EQ(Utf8(page->m_strPath), Utf8(m_site.GetPageTemplateFolder() + u"\\標準.html"));
    std::vector<std::string> markers;
    for (const QTemplateMarker& marker : page->m_markers) markers.push_back(Utf8(marker.m_strName));
    for (const char* name : {"サイト名", "サイト概要", "サイト作者", "製作年", "メニュー階層", "ページタイトル", "ページ概要",
                             "ページキーワード", "スタイルシート指定メタ", "外部JavaScriptファイル", "メニュー", "本文", "ロゴ"})
        EXPECT_NE(std::find(markers.begin(), markers.end(), name), markers.end()) << name;

    ASSERT_EQ(cache.GetStyleSheetCount(), 1);
    EXPECT_EQ(Utf8(cache.GetStyleSheetAt(0)->m_strPath), Utf8(m_work + u"\\template\\default\\css\\style.css"));

    ASSERT_EQ(cache.GetContentCount(), 7);
    // One content file can offer several names, written with commas between them. Looking it up by
    // file name gives the same object as looking it up by index, so both ways share one cache
    // entry.
    EXPECT_EQ(Utf8(cache.GetContentFile(0)->m_strName), "本文,サイド");
    EXPECT_EQ(cache.FindContentTemplate(u"本文.content"), cache.GetContentFile(0));
    ASSERT_EQ(cache.GetMenuCount(), 2);
    EXPECT_EQ(Utf8(cache.GetMenuFile(0)->m_strName), "メニュー");

    ASSERT_EQ(cache.GetDefineCount(), 1);
    // An index outside the range gives null on both sides: with one definition, -1 and 1 are
    // refused and 0 is the only valid index.
    EXPECT_EQ(cache.GetDefineAt(-1), nullptr);
    EXPECT_EQ(cache.GetDefineAt(1), nullptr);
    const QTemplateDefine* define = cache.GetDefineAt(0);
    EXPECT_EQ(Utf8(define->m_strName), "デフォルト");
    EXPECT_EQ(define->m_nComposition, 2);
    EXPECT_EQ(define->m_nHierarchy, 3);
    EXPECT_EQ(define->m_categories, (std::vector<std::u16string>{u"ショップ", u"2カラム"}));
    EXPECT_EQ(Utf8(define->m_strDescription),
              "新しいサイトが最初に受け取る標準のショップテンプレートです。トップページ向けの「表紙」と、メニューとサブメニューを"
              "横の欄に置く「標準」の2つのページテンプレート（メニューは3階層まで）に、商品一覧（ページ送り付き）、おすすめ商品、"
              "商品の詳しい紹介、画像、資料のダウンロード、案内ボタンのコンテンツを備えています。");
    EXPECT_EQ(define->m_styleClasses,
              (std::vector<std::u16string>{u"class.note", u"class.caution", u"class.price", u"class.sale", u"class.new",
                                           u"ul.check", u"ol.step", u"table.spec", u"table.price"}));
    ASSERT_EQ(define->GetStyleImageCount(), 2);
    const QStyleImage* logo = define->GetStyleImage(0);
    EXPECT_EQ(Utf8(logo->m_strName), "ロゴ");
    EXPECT_EQ(logo->m_nSelected, 0);
    EXPECT_EQ(Utf8(logo->m_strTagText),
              "<span class=\"logo-image\" data-image=\"*\" role=\"img\" aria-label=\"ロゴ\"></span>");
    EXPECT_EQ(logo->m_images, (std::vector<std::u16string>{u"logo.png", u"logo_navy.png"}));
    EXPECT_EQ(Utf8(define->GetStyleImage(1)->m_strName), "メインイメージ");
    ASSERT_EQ(define->GetMenuButtonStyleCount(), 3);
    // The style holds a tag text with a "*" in it, the base names to choose from and a suffix. The
    // menu script test below uses such a pair of class names: "menu_blue" for one entry and
    // "menu_blue_on" for the other.
    const QMenuButtonStyle* button = define->GetMenuButtonStyle(0);
    EXPECT_EQ(button->m_nLevel, 0);
    EXPECT_EQ(Utf8(button->m_strTagText), "<li class=\"*\">");
    EXPECT_EQ(Utf8(button->m_strPathSuffix), "_on");
    EXPECT_EQ(button->m_images, (std::vector<std::u16string>{u"menu_blue", u"menu_gray", u"menu_green"}));
}

TEST_F(PreparedSite, ScriptsCompileWhole) {
    const QTemplateCache& cache = m_site.m_templateCache;
    std::vector<const QCachedScript*> scripts;
    for (const auto& s : cache.GetContentScripts()) scripts.push_back(s.get());
    for (const auto& s : cache.GetMenuScripts()) scripts.push_back(s.get());
    // Seven content scripts and two menu scripts. The count is asserted first, since an empty list
    // would let the loop below pass without compiling anything.
    ASSERT_EQ(scripts.size(), 9u);
    for (const QCachedScript* script : scripts) {
        std::u16string name;
        QScriptCompileInfo info;
        CompileScriptText(script->m_strText, name, &info);
        const std::u16string_view text = script->m_strText;
        // Gives the length of the text without trailing white space. For "abc\r\n" the last other
        // character is at 2, so end is 3 and a parsed length from 3 to 5 passes. For a text of
        // white space alone find_last_not_of gives npos, and adding 1 wraps to 0.
        const std::size_t end = text.find_last_not_of(u" \t\r\n") + 1;
        EXPECT_FALSE(info.m_bTruncated) << Utf8(script->m_strPath);
        EXPECT_GE(static_cast<std::size_t>(info.m_nParsedLength), end) << Utf8(script->m_strPath);
        EXPECT_LE(static_cast<std::size_t>(info.m_nParsedLength), text.size()) << Utf8(script->m_strPath);
    }
}

// Answers the names a script asks for from a table; "[n]" is read as ".n".
QScriptCallback TableCallback(const std::map<std::u16string, std::u16string>& texts,
                              const std::map<std::u16string, int>& ints) {
    // The tables are captured by value because the callers pass temporaries that are gone once the
    // callback has been built; references would dangle when the script runs. Requests of a kind
    // other than 0 are answered with 0, as not found.
    return [texts, ints](const std::u16string& raw, int32_t& intOut, std::u16string& textOut, int kind) {
        if (kind != 0) return 0;
        std::u16string name;
        for (char16_t c : raw) {
            // Turns an indexed name into a flat key: "レベル１[0].タイトル" is looked up as "レベル１.0.タイトル".
            // The closing bracket is simply dropped.
            if (c == u'[') name += u'.';
            else if (c != u']') name += c;
        }
        // The return value tells the script which output was filled: 1 for the number, 0x100 for
        // the text, 0 for neither. Numbers are searched first, so a name in both tables counts as
        // a number.
        if (auto it = ints.find(name); it != ints.end()) {
            intOut = it->second;
            return 1;
        }
        if (auto it = texts.find(name); it != texts.end()) {
            textOut = it->second;
            return 0x100;
        }
        return 0;
    };
}

TEST_F(PreparedSite, ScriptsWriteTheirBlocks) {
    QTemplateCache& cache = m_site.m_templateCache;

    QCachedScript* menu = cache.GetMenuFile(0);
    ASSERT_NE(menu, nullptr);
    std::u16string output;
    QScriptVariableList menuEnvironment;
    // The menu count of 2 matches the two numbered sets of path, title and class name, and the
    // expected output has one list item for each. The scripts write CRLF line ends, which the
    // comparison includes.
    menu->m_script.Execute(nullptr, output, &menuEnvironment,
                           TableCallback({{u"レベル１.0.相対パス", u"./a/p1.html"},
                                          {u"レベル１.1.相対パス", u"./b/p2.html"},
                                          {u"レベル１.0.タイトル", u"商品"},
                                          {u"レベル１.1.タイトル", u"会社"},
                                          {u"レベル１.0.クラス名", u"menu_blue_on"},
                                          {u"レベル１.1.クラス名", u"menu_blue"}},
                                         {{u"MENU.メニュー数", 2}}));
    EXPECT_EQ(Utf8(output), "<ul class=\"menu\">\r\n"
                            "<li class=\"menu_blue_on\"><a href=\"./a/p1.html\">商品</a></li>\r\n"
                            "<li class=\"menu_blue\"><a href=\"./b/p2.html\">会社</a></li>\r\n"
                            "</ul>\r\n");

    QCachedScript* content = cache.GetContentFile(0);
    ASSERT_NE(content, nullptr);
    // The buffer is used again for the second script, so it is emptied to keep the menu's output
    // out of the comparison.
    output.clear();
    QScriptVariableList environment;
    // These variables are given by the environment, not by the callback. "hx" becomes the heading
    // tag, here h3, and with both page values at 0 the expected block has no paging links.
    environment.AddString(u"hx", u"h3");
    environment.AddInt(u"ページ番号", 0);
    environment.AddInt(u"次ページ", 0);
    content->m_script.Execute(
        nullptr, output, &environment,
        TableCallback({{u"コンテンツ.タイトル", u"見出し"}, {u"コンテンツ.内容", u"<p>文章</p>"}}, {}));
    EXPECT_EQ(Utf8(output), "<section class=\"content\" id=\"見出し\">\r\n<h3>見出し</h3>\r\n<p>文章</p>\r\n</section>\r\n");
}

TEST_F(PreparedSite, PreviewFolderIsEmptiedAndFilledAgain) {
    // A leftover page from an earlier preview. Preparing again must remove it, or pages that no
    // longer exist would remain in the output.
    const std::u16string stale = m_work + u"\\temporary\\page_1_2.html";
    WriteBytes(stale, "old");
    m_site.PrepareTemplate();
    EXPECT_FALSE(IsFile(stale));
    EXPECT_TRUE(IsFile(m_work + u"\\temporary\\css\\style.css"));
    // The count is still 2 after the second preparation, so the cache is rebuilt and not added to.
    EXPECT_EQ(m_site.m_templateCache.GetHtmlCount(), 2);
}

TEST_F(PreparedSite, MissingTemplateLeavesPreviewAndCacheEmpty) {
    RecordingNotifier notifier;
    WriteBytes(m_work + u"\\temporary\\page_1_2.html", "old");
    // The name is a valid path component, but no such folder exists. The old preview must go all
    // the same, as must the cache entries of the previous template; otherwise the site would be
    // shown with a template it no longer has.
    m_site.m_strTemplateName = u"none";
    m_site.PrepareTemplate();
    EXPECT_TRUE(IsFolder(m_work + u"\\temporary"));
    EXPECT_TRUE(fs::is_empty(Fs(m_work + u"\\temporary")));
    EXPECT_EQ(m_site.m_templateCache.GetHtmlCount(), 0);
    EXPECT_EQ(m_site.m_templateCache.GetDefineCount(), 0);
    EXPECT_EQ(Utf8(m_site.m_strTemplatePath), "template\\none");
    EXPECT_TRUE(notifier.m_messages.empty());
}

TEST_F(PreparedSite, LabelUsesTheIdentifierWithUnderscore) {
    // The identifier is changed after InitNew, so the new label shows that an empty label is
    // filled from the present one. The template folder name is reset to "template" even though it
    // was not empty.
    m_site.m_id = QObjectId(12, 7);
    m_site.m_strLabel.clear();
    m_site.m_strTemplateFolder = u"x";
    m_site.PrepareTemplate();
    EXPECT_EQ(Utf8(m_site.m_strLabel), "サイト_12_7");
    EXPECT_EQ(Utf8(m_site.m_strTemplateFolder), "template");
}

// A template name or template folder name that is not one plain path
// component never names a folder: nothing is read from, copied from or
// looked up in the place it points to.
TEST_F(PreparedSite, UnsafeTemplateNamesAreRefused) {
    // A template-like folder outside the site, reachable by climbing out.
    WriteBytes(m_root / u"outside\\css\\evil.css", "x");
    WriteBytes(m_root / u"outside\\ページテンプレート\\evil.html", "<html></html>");

    // Templates are looked up below the work folder's "template". From there the first ".." leads
    // to the work folder, the second to "temporary" and the third to the root, so the second and
    // third names would reach the folder written above. An empty name would stand for the template
    // folder itself, and "a\b" is two components.
    const char16_t* names[] = {u"..", u"..\\..\\..\\outside", u"../../../outside", u"", u"a\\b"};
    for (const char16_t* name : names) {
        m_site.m_strTemplateName = name;
        m_site.PrepareTemplate();
        EXPECT_EQ(m_site.m_templateCache.GetHtmlCount(), 0) << Utf8(name);
        EXPECT_EQ(m_site.m_templateCache.GetStyleSheetCount(), 0) << Utf8(name);
        EXPECT_FALSE(IsFile(m_work + u"\\temporary\\css\\evil.css")) << Utf8(name);
        EXPECT_EQ(Utf8(m_site.GetCurrentTemplateFolder()), "") << Utf8(name);
        EXPECT_EQ(Utf8(m_site.GetPageTemplateFolder()), "") << Utf8(name);
        EXPECT_EQ(Utf8(m_site.GetContentTemplateFolder()), "") << Utf8(name);
    }

    RecordingNotifier notifier;
    // The loop sets the field directly and so tests the guard at the place of use. The setter has
    // a guard of its own, which refuses the name and reports it with one message.
    EXPECT_FALSE(m_site.SetTemplateName(u"..\\..\\..\\outside"));
    EXPECT_EQ(notifier.m_messages.size(), 1u);

    // With a valid template name the folder name alone decides, which shows that each of the two
    // parts of the path is checked.
    m_site.m_strTemplateName = u"default";
    m_site.m_strTemplateFolder = u"..";
    EXPECT_EQ(Utf8(m_site.GetPageTemplateFolder()), "");
}

// A work folder that is a link to somewhere outside the root: preparing the
// template must not delete what the link leads to.
TEST_F(SiteFolders, PreparationDeletesNothingThroughALink) {
    // The outside folder has a "temporary" of its own, so through the link it looks exactly like
    // the preview folder that preparation normally empties.
    TempFolder outside;
    WriteBytes(outside / u"temporary\\keep.txt", "keep");
    fs::create_directories(m_root.FsPath() / "temporary");
    fs::create_directory_symlink(outside.FsPath(), m_root.FsPath() / "temporary" / "site_12_7");

    QSite site;
    // InitNewDefaults sets the texts without touching the disk. The identifier is then set to the
    // one in the link's name, so that PrepareTemplate is the first step to meet the link.
    site.InitNewDefaults();
    site.m_id = QObjectId(12, 7);
    site.PrepareTemplate();
    EXPECT_EQ(ReadBytes(outside / u"temporary\\keep.txt"), "keep");
    EXPECT_FALSE(fs::exists(outside.FsPath() / "temporary" / "css"));
}

// ---- Template folders of pages and contents -------------------------------

TEST_F(PreparedSite, PagesAndContentsFindTheirSitesTemplateFolders) {
    // The tree takes ownership when the objects are added, so raw pointers are taken before each
    // move and stay usable while the site lives.
    auto pPage = std::make_unique<QPage>();
    pPage->InitNew();
    auto pContent = std::make_unique<QContent>();
    pContent->InitNew();
    QContent* content = pContent.get();
    pPage->AddChild(std::move(pContent));
    QPage* page = pPage.get();
    QCategory* top = m_site.m_classes.GetAt(0)->m_menus.GetAt(0);
    top->AddPage(std::move(pPage));

    const std::u16string current = m_work + u"\\template\\default";
    // The casts give both pointers one type, which the braced list needs. Page and content must
    // find the same folders, although the content lies one level deeper.
    for (const QNode* object : {static_cast<const QNode*>(page), static_cast<const QNode*>(content)}) {
        EXPECT_EQ(Utf8(GetPageTemplateFolder(object)), Utf8(current + u"\\ページテンプレート"));
        EXPECT_EQ(Utf8(GetContentTemplateFolder(object)), Utf8(current + u"\\コンテンツテンプレート"));
    }
    EXPECT_TRUE(IsFolder(GetPageTemplateFolder(page)));
    EXPECT_TRUE(IsFolder(GetContentTemplateFolder(content)));

    // The content's template choices come from the prepared cache.
    content->SetTemplate(u"本文.content");
    // The file's name list "本文,サイド" is split at the comma into the two choices.
    EXPECT_EQ(content->m_choices, (std::vector<std::u16string>{u"本文", u"サイド"}));

    // A page outside any site has no template folder to find, and a null object is accepted; both
    // give an empty text.
    QPage orphan;
    EXPECT_EQ(Utf8(GetPageTemplateFolder(&orphan)), "");
    EXPECT_EQ(Utf8(GetContentTemplateFolder(nullptr)), "");
}

}  // namespace
}  // namespace zelk::test
