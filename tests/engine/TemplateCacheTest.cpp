// The template cache over a real template folder written by the tests:
// which files it takes, the marker scan of page templates, the directives
// of definition files, script names, and the refresh rule with a clock the
// test sets. File times are set explicitly, so nothing sleeps.

#include "engine/QTemplateCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/QScriptNode.h"
#include "model/util/PathForm.h"
#include "model/util/QTextEncoding.h"

using namespace zelk;
namespace fs = std::filesystem;

namespace {

std::string U8(std::u16string_view text) { return WideToUtf8(text); }

constexpr std::int64_t kFileTime = 1700000000;

class TemplateFolder {
public:
    TemplateFolder() {
        std::string pattern = (fs::temp_directory_path() / "zelk-tpl-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        m_root = pattern;
    }
    ~TemplateFolder() {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    TemplateFolder(const TemplateFolder&) = delete;
    TemplateFolder& operator=(const TemplateFolder&) = delete;

    std::u16string Root() const { return FromFsPath(m_root); }
    // The "\" form of a relative path written with "\".
    std::u16string Path(std::u16string_view relative) const { return Root() + u"\\" + std::u16string(relative); }
    fs::path Fs(std::u16string_view relative) const { return ToFsPath(Path(relative)); }

    std::u16string Write(std::u16string_view relative, std::u16string_view text, std::int64_t time = kFileTime) {
        return WriteBytes(relative, U8(text), time);
    }
    std::u16string WriteBytes(std::u16string_view relative, const std::string& bytes,
                              std::int64_t time = kFileTime) {
        const fs::path path = Fs(relative);
        fs::create_directories(path.parent_path());
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        SetTime(relative, time);
        return Path(relative);
    }
    void SetTime(std::u16string_view relative, std::int64_t seconds) const {
        const auto sys = std::chrono::sys_seconds{std::chrono::seconds{seconds}};
        fs::last_write_time(Fs(relative), std::chrono::file_clock::from_sys(sys));
    }

private:
    fs::path m_root;
};

std::vector<std::string> PathsOf(const auto& list, const TemplateFolder& folder) {
    std::vector<std::string> out;
    const size_t skip = folder.Root().size() + 1;
    for (const auto& record : list) out.push_back(U8(record->m_strPath.substr(skip)));
    return out;
}

// A record made in memory, for the scans that need no file.
template <typename Record>
void SetText(Record& record, std::u16string_view text) {
    record.m_strText = text;
    record.m_nCharCount = static_cast<int32_t>(text.size());
}

// ---- File kinds ---------------------------------------------------------------

TEST(TemplateFileKind, ByExtensionIgnoringCase) {
    const struct {
        std::u16string_view path;
        int kind;
    } cases[] = {
        {u"\\t\\a.content", QTF_CONTENT}, {u"\\t\\TOP.MENU", QTF_MENU}, {u"\\t\\A.HTML", QTF_HTML},
        {u"\\t\\s.Css", QTF_CSS},         {u"\\t\\define.txt", QTF_DEFINE}, {u"\\t\\picture.JPG", QTF_NONE},
        {u"\\t\\readme", QTF_NONE},       {u"\\t\\a.htm", QTF_NONE},      {u"\\t\\a.sequence", QTF_NONE},
        {u"\\t\\x.html\\readme", QTF_NONE}, {u"", QTF_NONE},
    };
    for (const auto& c : cases) EXPECT_EQ(GetTemplateFileKind(c.path), c.kind) << U8(c.path);
}

// ---- Loading a folder -----------------------------------------------------------

constexpr std::u16string_view kPage =
    u"<html><head><!--__スタイルシート指定メタ開始__--><link><!--__スタイルシート指定メタ終了__--></head>"
    u"<body><h1><!--__サイト名__-->(既定)</h1></body></html>";

constexpr std::u16string_view kDefine =
    u"テンプレートの定義\r\n#名称(標準);\r\n#構成(3);\r\n#階層(2);\r\n#解説(説明\r\n文);\r\n"
    u"#カテゴリ(ショップ);\r\n#カテゴリ(ブログ);\r\n#スタイルクラス(ul.menu,ol.list);\r\n"
    u"#スタイルイメージ(1,見出し,<img src=\"*\">,<h2><img src=\"*\"></h2>,a.png,b.png);\r\n"
    u"#スタイルメニューボタン(0,<img src=\"*\">,_on,m1.png,m2.png);\r\n";

class TemplateCacheFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder.Write(u"ページテンプレート\\index.html", kPage);
        m_folder.Write(u"ページテンプレート\\A.HTML", u"<p>大文字</p>");
        m_folder.Write(u"ページテンプレート\\empty.html", u"");
        m_folder.Write(u"コンテンツテンプレート\\list.content", u"name(一覧,詳細);\nreplace(\"x\");");
        m_folder.Write(u"コンテンツテンプレート\\top.menu", u"name(メニュー);");
        m_folder.Write(u"css\\style.css", u"body { color: red; }");
        m_folder.Write(u"define.txt", kDefine);
        m_folder.Write(u"picture.JPG", u"<!--__サイト名__-->(x)");
        m_folder.Write(u"readme", u"not a template");
        m_folder.Write(u"サンプルサイト\\sample.html", u"<p>sample</p>");
        m_folder.Write(u"サンプルサイト\\img\\x.css", u"p {}");
        m_folder.Write(u"プレビューイメージ\\p.txt", u"#名称(preview);");
        m_cache.AddExcludedFolder(QTC_SAMPLE_SITE_FOLDER);
        m_cache.AddExcludedFolder(QTC_PREVIEW_IMAGE_FOLDER);
        m_cache.SetClock([this] { return m_now; });
    }

    TemplateFolder m_folder;
    QTemplateCache m_cache;
    std::int64_t m_now = 5000;
};

TEST_F(TemplateCacheFolderTest, TakesTheTemplateFilesInSortedOrder) {
    EXPECT_TRUE(m_cache.LoadFolder(m_folder.Root()));

    EXPECT_EQ(PathsOf(m_cache.GetPageTemplates(), m_folder),
              (std::vector<std::string>{"ページテンプレート\\A.HTML", "ページテンプレート\\index.html"}));
    EXPECT_EQ(PathsOf(m_cache.GetStyleSheets(), m_folder),
              (std::vector<std::string>{"css\\style.css", "サンプルサイト\\img\\x.css"}));
    EXPECT_EQ(PathsOf(m_cache.GetContentScripts(), m_folder),
              (std::vector<std::string>{"コンテンツテンプレート\\list.content"}));
    EXPECT_EQ(PathsOf(m_cache.GetMenuScripts(), m_folder),
              (std::vector<std::string>{"コンテンツテンプレート\\top.menu"}));
    EXPECT_EQ(PathsOf(m_cache.GetDefines(), m_folder), (std::vector<std::string>{"define.txt"}));

    // Records carry what was read.
    const QCachedFile* page = m_cache.Find(m_folder.Path(u"ページテンプレート\\index.html"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_nRecordKind, QCR_FILE);
    EXPECT_EQ(page->m_nFileKind, QTF_HTML);
    EXPECT_EQ(page->m_tWrite, kFileTime);
    EXPECT_EQ(U8(page->m_strText), U8(kPage));
    EXPECT_EQ(page->m_nCharCount, static_cast<int32_t>(kPage.size()));
    ASSERT_EQ(page->m_markers.size(), 2u);
    EXPECT_EQ(U8(page->m_markers[0].m_strName), "スタイルシート指定メタ");
    EXPECT_EQ(U8(page->m_markers[1].m_strName), "サイト名");
    EXPECT_TRUE(m_cache.GetStyleSheetAt(0)->m_markers.empty());

    // Scripts are compiled, named, and their compiled files written beside
    // them with their times.
    const QCachedScript* list = m_cache.GetContentFile(0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->m_nRecordKind, QCR_SCRIPT);
    EXPECT_EQ(U8(list->m_strName), "一覧,詳細");
    EXPECT_EQ(list->m_script.m_nKind, SCRIPT_ROOT);
    EXPECT_FALSE(list->m_script.m_children.empty());
    EXPECT_EQ(U8(m_cache.GetMenuFile(0)->m_strName), "メニュー");
    const fs::path sequence = m_folder.Fs(u"コンテンツテンプレート\\list.sequence");
    ASSERT_TRUE(fs::exists(sequence));
    const auto written = std::chrono::file_clock::to_sys(fs::last_write_time(sequence));
    EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(written).time_since_epoch().count(), kFileTime);

    // The definition file's directives.
    const QTemplateDefine* define = m_cache.GetDefineAt(0);
    ASSERT_NE(define, nullptr);
    EXPECT_EQ(U8(define->m_strName), "標準");
    EXPECT_EQ(define->m_nComposition, 3);
    EXPECT_EQ(define->m_nHierarchy, 2);
    EXPECT_EQ(U8(define->m_strDescription), "説明文");
    EXPECT_EQ(define->m_categories.size(), 2u);
    EXPECT_EQ(define->m_styleClasses.size(), 2u);
    ASSERT_EQ(define->GetStyleImageCount(), 1);
    ASSERT_EQ(define->GetMenuButtonStyleCount(), 1);
    EXPECT_EQ(m_cache.GetDefineAt(-1), nullptr);
    EXPECT_EQ(m_cache.GetDefineAt(1), nullptr);
    EXPECT_EQ(m_cache.GetContentFile(1), nullptr);
}

TEST_F(TemplateCacheFolderTest, ExcludedFoldersAreTheImmediateFolderOnly) {
    EXPECT_TRUE(m_cache.IsExcluded(m_folder.Path(u"サンプルサイト\\sample.html")));
    EXPECT_FALSE(m_cache.IsExcluded(m_folder.Path(u"サンプルサイト\\img\\x.css")));
    EXPECT_TRUE(m_cache.IsExcluded(m_folder.Path(u"プレビューイメージ\\p.txt")));
    EXPECT_FALSE(m_cache.IsExcluded(u"p.txt"));
    EXPECT_EQ(m_cache.LoadFile(m_folder.Path(u"サンプルサイト\\sample.html")), 0);

    // Clear forgets the names as well as the records.
    m_cache.LoadFolder(m_folder.Root());
    m_cache.Clear();
    EXPECT_TRUE(m_cache.GetExcludedFolders().empty());
    EXPECT_EQ(m_cache.GetHtmlCount() + m_cache.GetStyleSheetCount() + m_cache.GetContentCount() +
                  m_cache.GetMenuCount() + m_cache.GetDefineCount(),
              0);
    m_cache.LoadFolder(m_folder.Root());
    EXPECT_EQ(m_cache.GetHtmlCount(), 3);  // the sample page is taken now
    EXPECT_EQ(m_cache.GetDefineCount(), 2);
}

TEST_F(TemplateCacheFolderTest, LoadFileReportsWhatItDid) {
    const auto index = m_folder.Path(u"ページテンプレート\\index.html");
    EXPECT_EQ(m_cache.LoadFile(index), 1);
    EXPECT_EQ(m_cache.LoadFile(index), 0);  // unchanged
    EXPECT_EQ(m_cache.LoadFile(m_folder.Path(u"ページテンプレート\\A.HTML")), 2);
    EXPECT_EQ(m_cache.LoadFile(m_folder.Path(u"missing.html")), 0);
    EXPECT_EQ(m_cache.LoadFile(m_folder.Path(u"readme")), 0);
    EXPECT_EQ(m_cache.LoadFile(m_folder.Path(u"css")), 0);  // a folder
    // An empty file is not kept; the count of its list is still reported.
    EXPECT_EQ(m_cache.LoadFile(m_folder.Path(u"ページテンプレート\\empty.html")), 2);
    EXPECT_EQ(m_cache.GetHtmlCount(), 2);

    // A changed page template gets its markers scanned again.
    m_folder.Write(u"ページテンプレート\\index.html", u"<!--__ページ概要__-->(なし)", kFileTime + 1);
    EXPECT_EQ(m_cache.LoadFile(index), 2);
    const QCachedFile* page = m_cache.Find(index);
    ASSERT_EQ(page->m_markers.size(), 1u);
    EXPECT_EQ(U8(page->m_markers[0].m_strName), "ページ概要");

    // Emptied, it keeps its last markers; only text, time and count change.
    m_folder.Write(u"ページテンプレート\\index.html", u"", kFileTime + 2);
    EXPECT_EQ(m_cache.LoadFile(index), 2);
    EXPECT_TRUE(page->m_strText.empty());
    EXPECT_EQ(page->m_nCharCount, 0);
    EXPECT_EQ(page->m_tWrite, kFileTime + 2);
    EXPECT_EQ(page->m_markers.size(), 1u);
}

TEST_F(TemplateCacheFolderTest, RefreshChecksAtMostEveryTenSeconds) {
    m_cache.LoadFolder(m_folder.Root());
    EXPECT_EQ(m_cache.Refresh(), 0);  // the first check: nothing changed
    EXPECT_EQ(m_cache.GetLastCheckTime(), 5000);

    const auto index = m_folder.Path(u"ページテンプレート\\index.html");
    m_folder.Write(u"ページテンプレート\\index.html", u"<!--__ページタイトル__-->(t)", kFileTime + 30);
    m_folder.Write(u"コンテンツテンプレート\\top.menu", u"name(新メニュー);", kFileTime + 30);
    m_folder.Write(u"ページテンプレート\\added.html", u"<p>new</p>");  // not picked up
    fs::remove(m_folder.Fs(u"css\\style.css"));                       // keeps its record

    m_now = 5009;
    EXPECT_EQ(m_cache.Refresh(), 0);
    EXPECT_EQ(U8(m_cache.Find(index)->m_strText), U8(kPage));

    m_now = 5010;
    EXPECT_EQ(m_cache.Refresh(), 2);
    EXPECT_EQ(U8(m_cache.Find(index)->m_markers.at(0).m_strName), "ページタイトル");
    EXPECT_EQ(U8(m_cache.GetMenuFile(0)->m_strName), "新メニュー");
    EXPECT_EQ(m_cache.GetHtmlCount(), 2);
    EXPECT_EQ(m_cache.Find(m_folder.Path(u"ページテンプレート\\added.html")), nullptr);
    ASSERT_NE(m_cache.Find(m_folder.Path(u"css\\style.css")), nullptr);
    EXPECT_EQ(U8(m_cache.GetStyleSheetAt(0)->m_strText), "body { color: red; }");

    // Nothing changed since: a check finds nothing.
    m_now = 5020;
    EXPECT_EQ(m_cache.Refresh(), 0);

    // A clock set back does not stop the checks until it catches up.
    m_folder.Write(u"define.txt", u"#名称(改);", kFileTime + 40);
    m_now = 100;
    EXPECT_EQ(m_cache.Refresh(), 1);
    EXPECT_EQ(U8(m_cache.GetDefineAt(0)->m_strName), "改");
    EXPECT_EQ(m_cache.GetDefineAt(0)->GetStyleImageCount(), 0);
}

// Writing a record back does not update its time, so the next check reads
// the file again.
TEST_F(TemplateCacheFolderTest, SaveTextWritesBackAndRefreshReadsIt) {
    m_cache.LoadFolder(m_folder.Root());
    QTemplateDefine* define = m_cache.GetDefineAt(0);
    ASSERT_NE(define, nullptr);
    define->m_strText = u"#名称(書き戻し);";
    EXPECT_GT(define->SaveText(), 0);
    m_folder.SetTime(u"define.txt", kFileTime + 3);
    m_now = 6000;
    EXPECT_EQ(m_cache.Refresh(), 1);
    EXPECT_EQ(U8(define->m_strName), "書き戻し");

    QCachedFile blank(QCR_FILE, QTF_HTML);
    EXPECT_EQ(blank.SaveText(), 0);
}

// On a case-sensitive disk "a.html" and "A.html" are two files: each has
// its own record. A look-up in another case still finds one.
TEST_F(TemplateCacheFolderTest, FindPrefersTheExactPath) {
    const auto lower = m_folder.Write(u"p\\a.html", u"<p>lower</p>");
    const auto upper = m_folder.Write(u"p\\A.html", u"<p>upper</p>");
    m_cache.LoadFolder(m_folder.Path(u"p"));
    ASSERT_EQ(m_cache.GetHtmlCount(), 2);
    EXPECT_EQ(U8(m_cache.Find(lower)->m_strText), "<p>lower</p>");
    EXPECT_EQ(U8(m_cache.Find(upper)->m_strText), "<p>upper</p>");
    ASSERT_NE(m_cache.Find(m_folder.Path(u"P\\A.HTML")), nullptr);
    EXPECT_EQ(m_cache.Find(m_folder.Path(u"p\\a.css")), nullptr);
    EXPECT_EQ(m_cache.Find(u"readme"), nullptr);

    // Both keep their own record through a change of either.
    m_folder.Write(u"p\\A.html", u"<p>upper 2</p>", kFileTime + 1);
    EXPECT_EQ(m_cache.LoadFile(upper), 2);
    EXPECT_EQ(U8(m_cache.Find(lower)->m_strText), "<p>lower</p>");
    EXPECT_EQ(U8(m_cache.Find(upper)->m_strText), "<p>upper 2</p>");
}

TEST_F(TemplateCacheFolderTest, FindContentTemplateByFileName) {
    m_cache.LoadFolder(m_folder.Root());
    EXPECT_EQ(m_cache.FindContentTemplate(u"list.content"), m_cache.GetContentFile(0));
    EXPECT_EQ(m_cache.FindContentTemplate(u"LIST.content"), nullptr);  // the path must contain it as typed
    EXPECT_EQ(m_cache.FindContentTemplate(u"コンテンツテンプレート"), nullptr);
    EXPECT_EQ(m_cache.FindContentTemplate(u""), nullptr);
    EXPECT_EQ(m_cache.FindScript(m_folder.Path(u"コンテンツテンプレート\\top.menu")), m_cache.GetMenuFile(0));
    EXPECT_EQ(m_cache.FindScript(m_folder.Path(u"css\\style.css")), nullptr);
    EXPECT_EQ(m_cache.FindDefine(m_folder.Path(u"define.txt")), m_cache.GetDefineAt(0));
}

// Oversized and unreadable files count as empty.
TEST_F(TemplateCacheFolderTest, OversizedFilesAreNotRead) {
    m_folder.Write(u"big\\huge.html", u"");
    fs::resize_file(m_folder.Fs(u"big\\huge.html"), QTC_MAX_FILE_BYTES + 1);
    m_folder.SetTime(u"big\\huge.html", kFileTime);
    EXPECT_EQ(m_cache.LoadFile(m_folder.Path(u"big\\huge.html")), 0);
    EXPECT_EQ(m_cache.GetHtmlCount(), 0);

    // Text stops at a zero byte, as for every UTF-8 file the program reads.
    m_folder.WriteBytes(u"big\\zero.css", std::string("ab\0cd", 5));
    EXPECT_EQ(m_cache.LoadFile(m_folder.Path(u"big\\zero.css")), 1);
    EXPECT_EQ(U8(m_cache.GetStyleSheetAt(0)->m_strText), "ab");
}

// ---- Script names ----------------------------------------------------------------

TEST_F(TemplateCacheFolderTest, ScriptNameIsTheTextInsideTheNameCall) {
    const struct {
        std::u16string_view file;
        std::u16string_view text;
        std::u16string_view name;
    } cases[] = {
        {u"s\\a.content", u"name(一覧,詳細);", u"一覧,詳細"},
        {u"s\\b.content", u"name( Top );", u" Top "},
        {u"s\\c.content", u"name();", u""},
        {u"s\\d.content", u"int a = 1;", u"(kept)"},
    };
    for (const auto& c : cases) {
        const auto path = m_folder.Write(c.file, c.text);
        m_cache.LoadFile(path);
        QCachedScript* script = m_cache.FindScript(path);
        ASSERT_NE(script, nullptr) << U8(c.file);
        if (c.name == u"(kept)") {
            EXPECT_TRUE(script->m_strName.empty());
            script->m_strName = u"(kept)";
            EXPECT_FALSE(script->Compile());
        }
        EXPECT_EQ(U8(script->m_strName), U8(c.name)) << U8(c.file);
    }
}

// ---- Marker scan ---------------------------------------------------------------------

struct MarkerCase {
    std::u16string_view text;
    std::vector<std::tuple<std::string, int, int>> markers;
};

TEST(TemplateMarkerScan, ValueAndBlockMarkers) {
    const std::u16string_view block = u"<!--__B開始__-->x<!--__B終了__-->";  // 14 + 1 + 14
    const std::vector<MarkerCase> cases = {
        // A value marker ends just past the ")" of its default text.
        {u"ab<!--__サイト名__-->(既定)cd", {{"サイト名", 2, 21}}},
        // Anything but "(" right after it: no marker.
        {u"<!--__サイト名__--> (既定)", {}},
        {u"<!--__サイト名__-->", {}},
        // A block runs from its start marker to the end of its end marker.
        {block, {{"B", 0, 29}}},
        // The second block of a name finds the first one's end marker: none.
        {u"<!--__B開始__-->x<!--__B終了__--><!--__B開始__-->y<!--__B終了__-->", {{"B", 0, 29}}},
        // No end marker, or only one before the start.
        {u"<!--__B開始__-->x", {}},
        {u"<!--__B終了__--><!--__B開始__-->", {}},
        // Markers in order of their start, blocks and values mixed.
        {u"<!--__B開始__--><!--__V__-->(d)<!--__B終了__-->", {{"B", 0, 43}, {"V", 14, 29}}},
        {u"", {}},
    };
    for (const auto& c : cases) {
        QCachedFile file(QCR_FILE, QTF_HTML);
        SetText(file, c.text);
        EXPECT_EQ(file.ScanMarkers(), !c.text.empty());
        std::vector<std::tuple<std::string, int, int>> got;
        for (const auto& m : file.m_markers) got.emplace_back(U8(m.m_strName), m.m_nStart, m.m_nEnd);
        EXPECT_EQ(got, c.markers) << U8(c.text);
    }
}

// ---- Definition directives -------------------------------------------------------------

TEST(TemplateDefineParse, DirectiveEdgeCases) {
    auto parse = [](std::u16string_view text) {
        auto define = std::make_unique<QTemplateDefine>();
        SetText(*define, text);
        define->Parse();
        return define;
    };

    // A line break inside the value is dropped; a later directive replaces.
    EXPECT_EQ(U8(parse(u"#名称(My\r\nTemplate);")->m_strName), "MyTemplate");
    EXPECT_EQ(U8(parse(u"#名称(A);#名称(\tB);")->m_strName), "B");
    // A "#" before a directive without "(" in between swallows it.
    EXPECT_EQ(U8(parse(u"#note\r\n#名称(T);")->m_strName), "");
    // Five characters are too short; six give an empty value.
    EXPECT_EQ(parse(u"#a();#カテゴリ(x);")->m_categories, (std::vector<std::u16string>{u"x"}));
    EXPECT_EQ(parse(u"#カテゴリ();")->m_categories, (std::vector<std::u16string>{u""}));
    // Numbers: digits only, as they stand.
    EXPECT_EQ(parse(u"#構成(12);#階層(7);")->m_nComposition, 12);
    EXPECT_EQ(parse(u"#構成(12);#階層(7);")->m_nHierarchy, 7);
    // Style classes: every comma part, empty ones included, across directives.
    EXPECT_EQ(parse(u"#スタイルクラス(ul.a,,ol.b);#スタイルクラス(table.c);")->m_styleClasses,
              (std::vector<std::u16string>{u"ul.a", u"", u"ol.b", u"table.c"}));
    // Unknown keys and an empty key are ignored.
    const auto none = parse(u"#色(赤);#(x);");
    EXPECT_TRUE(none->m_strName.empty());
    EXPECT_TRUE(none->m_categories.empty());

    // Menu button styles need three parts; the rest are its images.
    EXPECT_EQ(parse(u"#スタイルメニューボタン(0,<b>*</b>);")->GetMenuButtonStyleCount(), 0);
    const auto buttons = parse(u"#スタイルメニューボタン(1,<b>*</b>,_on,m1.png,m2.png);");
    ASSERT_EQ(buttons->GetMenuButtonStyleCount(), 1);
    const QMenuButtonStyle* button = buttons->GetMenuButtonStyle(0);
    EXPECT_EQ(button->m_nLevel, 1);
    EXPECT_EQ(U8(button->m_strTagText), "<b>*</b>");
    EXPECT_EQ(U8(button->m_strPathSuffix), "_on");
    EXPECT_EQ(button->m_images, (std::vector<std::u16string>{u"m1.png", u"m2.png"}));
    EXPECT_EQ(buttons->GetMenuButtonStyle(1), nullptr);

    // Style images keep the directive as the file holds it.
    constexpr std::u16string_view imageDirective = u"#スタイルイメージ(2,見出し,<i>*</i>,\r\n<h2>*</h2>,a.png,b.png,c.png);";
    const auto images = parse(std::u16string(u"前文") + std::u16string(imageDirective));
    ASSERT_EQ(images->GetStyleImageCount(), 1);
    const QStyleImage* image = images->GetStyleImage(0);
    EXPECT_EQ(U8(image->m_strDirective), U8(imageDirective));
    EXPECT_EQ(image->m_nSelected, 2);
    EXPECT_EQ(U8(image->m_strName), "見出し");
    EXPECT_EQ(U8(image->m_strPreviewText), "<i>*</i>");
    EXPECT_EQ(U8(image->m_strTagText), "<h2>*</h2>");
    EXPECT_EQ(image->m_images, (std::vector<std::u16string>{u"a.png", u"b.png", u"c.png"}));
    EXPECT_EQ(images->GetStyleImage(-1), nullptr);
    // Three parts: kept, with no tag text and no images; two: ignored.
    const auto three = parse(u"#スタイルイメージ(0,枠,<i>*</i>);#スタイルイメージ(0,枠);");
    ASSERT_EQ(three->GetStyleImageCount(), 1);
    EXPECT_TRUE(three->GetStyleImage(0)->m_strTagText.empty());
    EXPECT_TRUE(three->GetStyleImage(0)->m_images.empty());

    // Parsing again starts from nothing.
    auto again = parse(u"#カテゴリ(x);#スタイルイメージ(0,a,b,c);");
    SetText(*again, u"#名称(n);");
    again->Parse();
    EXPECT_TRUE(again->m_categories.empty());
    EXPECT_EQ(again->GetStyleImageCount(), 0);
    EXPECT_EQ(U8(again->m_strName), "n");
}

}  // namespace
