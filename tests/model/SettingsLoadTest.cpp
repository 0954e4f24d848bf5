// The one-time start-up load on a program root made by each test.

#include "engine/QScriptCompiler.h"
#include "model/QProductData.h"
#include "model/QProgramRoot.h"
#include "model/QWorkspace.h"
#include "model/util/PathForm.h"
#include "model/util/QNotifier.h"
#include "tests/model/RootFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace zelk;
using zelk::testing::ReadBytes;
using zelk::testing::ScopedEnv;
using zelk::testing::ScopedRoot;
using zelk::testing::TempFolder;
using zelk::testing::WriteBytes;

namespace fs = std::filesystem;

namespace {

// Catches the messages the load would show to the user. It installs itself for its own lifetime
// and puts the previous notifier back afterwards, so such objects must end in the reverse order of
// their creation. Copying is disabled because the copy's destructor would restore the notifier a
// second time.
class RecordingNotifier : public QNotifier {
public:
    RecordingNotifier() : m_pPrevious(GetNotifier()) { SetNotifier(this); }
    ~RecordingNotifier() override { SetNotifier(m_pPrevious); }
    RecordingNotifier(const RecordingNotifier&) = delete;
    RecordingNotifier& operator=(const RecordingNotifier&) = delete;
    int ShowMessage(std::u16string_view text, std::u16string_view, unsigned style) override {
        // The text and the style are appended together, so the same index in both lists belongs to
        // one message. The answer is OK at once, which lets the load go on without a user.
        m_messages.emplace_back(text);
        m_styles.push_back(style);
        return QID_OK;
    }
    std::vector<std::u16string> m_messages;
    std::vector<unsigned> m_styles;

private:
    QNotifier* m_pPrevious;
};

// Stands in for the product-data layer, which comes later: records what the
// load hands it and answers the product lists as told.
class StartupServices : public QProductData {
public:
    // These overrides give fixed answers to satisfy the interface. The tests look at the two
    // functions further down, which the load calls.
    int RunQuery(QDataSet&, int) override { return -1; }
    bool GetResultField(QDataSet&, int, int, std::u16string_view, std::u16string&) override { return false; }
    bool BuildFilterText(QDataSetQuery&) override { return false; }
    void UpdateMarkedRecordLists(QDataSet&) override {}
    void PruneGenreConditions(int, QDataSet&) override {}
    void PruneShopConditions(int, QDataSet&) override {}
    void PruneMakerConditions(int, QDataSet&) override {}
    QDatabaseSlot* FindDatabaseSlot(std::u16string_view) override { return nullptr; }

    void OpenDataSources(QWorkspace& workspace) override {
        m_calls.push_back("open");
        // The state is recorded at the moment of the call, because it is different once the load
        // has ended: the file "temporary\old" is gone by then. The flag means something just in a
        // test that wrote that file first.
        m_nSourcesAtOpen = workspace.m_dataSources.GetSize();
        m_bTemporaryUntouchedAtOpen = fs::exists(ToFsPath(workspace.GetRootFolder()) / "temporary" / "old");
    }
    int LoadProductLists(QWorkspace&) override {
        m_calls.push_back("lists");
        // Notes whether the script grammar was already built when the lists are asked for, so the
        // order of the two steps can be checked afterwards.
        m_bGrammarAtLists = IsScriptGrammarBuilt();
        return m_nListsResult;
    }

    std::vector<std::string> m_calls;
    // -1 tells "never opened" apart from "opened with no data sources".
    int m_nSourcesAtOpen = -1;
    bool m_bTemporaryUntouchedAtOpen = false;
    bool m_bGrammarAtLists = false;
    // 1 stands for lists that loaded; a test sets 0 to provoke the message about missing lists.
    int m_nListsResult = 1;
};

class RecordingImages : public QTreeImageList {
public:
    // The span does not own its numbers, so they are copied. Each call adds one entry, which lets
    // a test see that the icons were loaded once.
    void LoadIcons(std::span<const int> ids) override { m_loads.emplace_back(ids.begin(), ids.end()); }
    std::vector<std::vector<int>> m_loads;
};

// The tests compare the beginning of this message, since more text follows after the line break.
const std::u16string kListsMessageFirstLine = u"Zelmartデータを処理するために必要なファイルの準備が必要です。";

// substr stops at the end of the text, so a text shorter than the head compares unequal instead of
// throwing.
bool StartsWith(std::u16string_view text, std::u16string_view head) { return text.substr(0, head.size()) == head; }

// A program root in a fresh folder, with the settings flag cleared for the
// test and the installed defaults pointed at nothing, so the root holds only
// what the test writes.
class SettingsLoadTest : public ::testing::Test {
protected:
    // The folder "no-defaults" is not created, so no default files can be copied into the root.
    // The loaded flag is program-wide and would still be set by an earlier test, in which case
    // LoadSettings would do nothing.
    SettingsLoadTest() : m_defaults("ZELK_SITOVA_DEFAULTS", (m_root.FsPath() / "no-defaults").string()) {
        g_bSettingsLoaded = false;
    }
    ~SettingsLoadTest() override {
        g_bSettingsLoaded = false;
        // The tests install a StartupServices that lives on their own stack. It is gone by the
        // time this destructor runs, so the pointer must not stay registered for the next test.
        SetProductData(nullptr);
    }

    // The root in the program's form, with its trailing "\".
    std::u16string Root() const { return m_root.Root(); }
    // Paths given to Write use the program's backslash form, while Exists below takes an ordinary
    // path with forward slashes.
    void Write(std::u16string_view relative, std::string_view text) { WriteBytes(m_root / relative, text); }
    bool Exists(const fs::path& relative) const { return fs::exists(m_root.FsPath() / relative); }

    // A definition that loads: only its own prefix and base folder.
    void WriteDefinition(std::u16string_view relative, std::string_view prefix, std::string_view base) {
        // The prefix written here is the one by which the data source is found later. It is
        // separate from the prefix that sitova.ini lists beside the file name.
        Write(relative, std::string("[データベース]\nプリフィックス=") + std::string(prefix) +
                            "\nベースフォルダ名=" + std::string(base) + "\nユーザー商品紹介データファイル名=user.mdb\n");
    }

    // The order of these members matters: m_defaults is built from the path of m_root. Destruction
    // runs the other way, so the notifier and the variable are restored before the folder is
    // removed.
    ScopedRoot m_root;
    ScopedEnv m_defaults;
    RecordingNotifier m_notifier;
};

TEST_F(SettingsLoadTest, ReadsUrlsAndDataSourcesLeavingOutDefinitionsThatFail) {
    // Four definitions are listed: one whose file does not exist, one good, one broken and one
    // more good. The key for the help page is left out on purpose.
    Write(u"sitova.ini",
          "[URL]\n"
          "トップページ=https://top.example/\n"
          "ブログページ=https://blog.example/\n"
          "テンプレートアドレス1=t1\nテンプレートアドレス2=t2\nテンプレートアドレス3=t3\n"
          "アップデートアドレス1=u1\nアップデートアドレス2=u2\nアップデートアドレス3=u3\n"
          "[アフィリエイト]\n"
          "設定数=4\n"
          "INIファイル1=data_source\\missing.ini\nプリフィックス1=M\n"
          "INIファイル2=data_source\\first.ini\nプリフィックス2=F\n"
          "INIファイル3=data_source\\broken.ini\nプリフィックス3=B\n"
          "INIファイル4=data_source\\second.ini\nプリフィックス4=S\n");
    WriteDefinition(u"data_source\\first.ini", "FIRST", "first");
    // The file names its prefix correctly but has a field entry that the load rejects, so the
    // whole definition must be left out, not just that field.
    Write(u"data_source\\broken.ini",
          "[データベース]\nプリフィックス=BROKEN\n[フィールド変換]\nテーブル項目数=1\nフィールド0=商品名:2:3\n");
    // The base folder is written with a backslash at both ends here and with none in first.ini, to
    // show what each form does to the finished path.
    WriteDefinition(u"data_source\\second.ini", "SECOND", "\\second\\");

    QWorkspace workspace;
    workspace.LoadSettings();

    EXPECT_TRUE(g_bSettingsLoaded);
    EXPECT_EQ(workspace.GetRootFolder(), Root());
    const QAppSettings& s = workspace.m_settings;
    EXPECT_EQ(s.m_strTopPage, u"https://top.example/");
    EXPECT_EQ(s.m_strHelpPage, u"?");  // the key is missing
    EXPECT_EQ(s.m_strBlogPage, u"https://blog.example/");
    EXPECT_EQ(s.m_strTemplateAddress1 + s.m_strTemplateAddress2 + s.m_strTemplateAddress3, u"t1t2t3");
    EXPECT_EQ(s.m_strUpdateAddress1 + s.m_strUpdateAddress2 + s.m_strUpdateAddress3, u"u1u2u3");
    // The settings keep all four entries as listed, including those that fail to load. Their
    // indexes therefore do not match those of m_dataSources, which holds just two.
    EXPECT_EQ(s.m_nDataSourceCount, 4);
    EXPECT_EQ(s.m_definitionFiles,
              (std::vector<std::u16string>{u"data_source\\missing.ini", u"data_source\\first.ini",
                                           u"data_source\\broken.ini", u"data_source\\second.ini"}));
    EXPECT_EQ(s.m_prefixes, (std::vector<std::u16string>{u"M", u"F", u"B", u"S"}));

    // The missing file is skipped silently, the broken one with its message;
    // the two that load take indexes 0 and 1.
    ASSERT_EQ(workspace.m_dataSources.GetSize(), 2);
    EXPECT_EQ(workspace.m_dataSources.IndexOf(u"FIRST"), 0);
    EXPECT_EQ(workspace.m_dataSources.IndexOf(u"SECOND"), 1);
    EXPECT_EQ(workspace.m_dataSources.IndexOf(u"BROKEN"), -1);
    // "S" is the prefix from sitova.ini, while the search above goes by "SECOND" from the
    // definition itself.
    EXPECT_EQ(workspace.m_dataSources.GetAt(1)->m_strSettingsPrefix, u"S");
    // The leading backslash of the base folder does not double the separator, and a trailing one
    // is kept: "first" gives data\first, and "\second\" gives data\second\. The user file is
    // joined with a single backslash, and an index past the end gives an empty path.
    EXPECT_EQ(workspace.GetDataFolder(0), Root() + u"data\\first");
    EXPECT_EQ(workspace.GetDataFolder(1), Root() + u"data\\second\\");
    EXPECT_EQ(workspace.GetUserDataPath(1), Root() + u"data\\second\\user.mdb");
    EXPECT_EQ(workspace.GetDataFolder(2), u"");

    // ASSERT ends the test when the number is wrong, so the indexing below cannot reach past the
    // end.
    ASSERT_EQ(m_notifier.m_messages.size(), 2u);
    EXPECT_EQ(m_notifier.m_messages[0],
              Root() + u"data_source\\broken.ini\r\n[フィールド変換] フィールド0\r\nパラメータが不正です。");
    // No product-data layer is installed: the lists are missing.
    EXPECT_TRUE(StartsWith(m_notifier.m_messages[1], kListsMessageFirstLine + u"\r\n"));
    EXPECT_EQ(m_notifier.m_styles[1], QMB_OK);
}

TEST_F(SettingsLoadTest, ToolPathsComeFromToolsIniWhenItExistsElseFromSitovaIni) {
    // The values begin with "s-", so each result shows which of the two files it came from.
    const std::string sitova =
        "[ツールパス]\n"
        "ブラウザ1=s-b1\nブラウザ2=s-b2\nブラウザ3=s-b3\n"
        "テキストエディタ1=s-t1\nテキストエディタ2=s-t2\nテキストエディタ3=s-t3\n"
        "グラフィックエディタ1=s-g1\nグラフィックエディタ2=s-g2\nグラフィックエディタ3=s-g3\n";
    const std::string tools =
        "[ツールパス]\n"
        "ブラウザ1=/usr/bin/firefox-esr\nブラウザ3=b3\n"
        "テキストエディタ1=/usr/bin/gedit\nテキストエディタ2=t2\nテキストエディタ3=t3\n"
        "グラフィックエディタ1=g1\nグラフィックエディタ2=g2\nグラフィックエディタ3=g3\n";
    // The presence of tools.ini decides for all nine paths together; there is no fallback for a
    // single key.
    struct Case {
        bool bToolsIni;
        std::array<std::u16string, 3> browsers, editors, graphics;
    };
    const Case cases[] = {
        // "ブラウザ2" is missing from tools.ini: "?", and sitova.ini is not consulted.
        {true, {u"/usr/bin/firefox-esr", u"?", u"b3"}, {u"/usr/bin/gedit", u"t2", u"t3"}, {u"g1", u"g2", u"g3"}},
        {false, {u"s-b1", u"s-b2", u"s-b3"}, {u"s-t1", u"s-t2", u"s-t3"}, {u"s-g1", u"s-g2", u"s-g3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bToolsIni ? "with tools.ini" : "without tools.ini");
        // This root takes over the home variable from the fixture's root for one pass, and the
        // fixture's value returns at the end of it. Each pass thus starts from an empty folder.
        ScopedRoot root;
        WriteBytes(root / u"sitova.ini", sitova);
        if (c.bToolsIni) WriteBytes(root / u"tools.ini", tools);
        // The first pass leaves the flag set, and the second would then load nothing.
        g_bSettingsLoaded = false;
        QWorkspace workspace;
        workspace.LoadSettings();
        EXPECT_EQ(workspace.m_toolPaths.m_strBrowsers, c.browsers);
        EXPECT_EQ(workspace.m_toolPaths.m_strTextEditors, c.editors);
        EXPECT_EQ(workspace.m_toolPaths.m_strGraphicEditors, c.graphics);
    }
}

TEST_F(SettingsLoadTest, MissingSettingsFilesLeaveEverythingEmpty) {
    // An old site folder with a page in it is put in place, so that the renewal has something to
    // remove even though no settings file exists.
    fs::create_directories(m_root.FsPath() / "temporary" / "site_1_2");
    Write(u"temporary\\site_1_2\\page.html", "old");

    QWorkspace workspace;
    workspace.LoadSettings();

    const QAppSettings& s = workspace.m_settings;
    // A missing file gives empty strings, whereas a key missing from an existing file gives "?".
    // Code that reads these values has to expect both.
    EXPECT_EQ(s.m_strTopPage + s.m_strHelpPage + s.m_strBlogPage + s.m_strTemplateAddress1 + s.m_strUpdateAddress3,
              u"");
    EXPECT_EQ(s.m_nDataSourceCount, 0);
    EXPECT_TRUE(s.m_definitionFiles.empty());
    for (const auto& p : workspace.m_toolPaths.m_strBrowsers) EXPECT_EQ(p, u"");
    for (const auto& p : workspace.m_toolPaths.m_strGraphicEditors) EXPECT_EQ(p, u"");
    EXPECT_EQ(workspace.m_dataSources.GetSize(), 0);
    // The temporary folder is renewed all the same, and the lists are missing.
    EXPECT_TRUE(fs::is_directory(m_root.FsPath() / "temporary"));
    EXPECT_FALSE(Exists("temporary/site_1_2"));
    ASSERT_EQ(m_notifier.m_messages.size(), 1u);
    EXPECT_TRUE(StartsWith(m_notifier.m_messages[0], kListsMessageFirstLine));
}

TEST_F(SettingsLoadTest, DamagedDataSourceCountsGiveNoDataSources) {
    WriteDefinition(u"one.ini", "ONE", "one");
    // The counts are negative, not a number, empty, and the largest int32. The first three must be
    // taken as 0, although a valid definition is listed below them.
    for (const char* count : {"-3", "abc", "", "2147483647"}) {
        SCOPED_TRACE(count);
        // The huge count names more entries than the section has lines: only
        // those are read, and the one definition still loads.
        const bool bHuge = std::string(count) == "2147483647";
        Write(u"sitova.ini", std::string("[アフィリエイト]\n設定数=") + count + "\nINIファイル1=one.ini\nプリフィックス1=P\n");
        g_bSettingsLoaded = false;
        QWorkspace workspace;
        workspace.LoadSettings();
        EXPECT_EQ(workspace.m_dataSources.GetSize(), bHuge ? 1 : 0);
        // The stored count must agree with the list that was read, so a loop running up to the
        // count stays inside it, even when the file claimed 2147483647.
        EXPECT_EQ(workspace.m_settings.m_definitionFiles.size(),
                  static_cast<std::size_t>(workspace.m_settings.m_nDataSourceCount));
        if (!bHuge) {
            EXPECT_EQ(workspace.m_settings.m_nDataSourceCount, 0);
        }
    }
}

TEST_F(SettingsLoadTest, RenewsOnlyTheRootsOwnTemporaryFolder) {
    // This is the file whose presence StartupServices checks when the data sources are opened.
    Write(u"temporary\\old", "preview");
    Write(u"temporary\\site_1_2\\web\\index.html", "page");
    Write(u"keep.txt", "mine");
    Write(u"data\\zelmart\\genre.dat", "lists");

    StartupServices services;
    SetProductData(&services);
    QWorkspace workspace;
    workspace.LoadSettings();

    EXPECT_TRUE(fs::is_directory(m_root.FsPath() / "temporary"));
    // The folder must exist again but hold nothing, while files beside it in the root and in the
    // data folder keep their contents.
    EXPECT_TRUE(fs::is_empty(m_root.FsPath() / "temporary"));
    EXPECT_EQ(ReadBytes(m_root / u"keep.txt"), "mine");
    EXPECT_EQ(ReadBytes(m_root / u"data\\zelmart\\genre.dat"), "lists");
    // The databases are opened before the purge.
    EXPECT_TRUE(services.m_bTemporaryUntouchedAtOpen);
}

// The renewal replaces an existing folder and does not create a first one. Compare the test with
// missing settings files, where the folder was there beforehand and is there afterwards.
TEST_F(SettingsLoadTest, NoTemporaryFolderIsMadeWhenThereWasNone) {
    QWorkspace workspace;
    workspace.LoadSettings();
    EXPECT_FALSE(Exists("temporary"));
}

// Calls the renewal directly, without the fixture or a workspace, since it deletes files and its
// limits have to be pinned down one by one.
TEST(RenewTemporaryFolder, TouchesNothingOutsideTheRootAndFollowsNoLink) {
    TempFolder dir;
    const fs::path base = dir.FsPath();
    WriteBytes(dir / u"outside\\precious.txt", "keep");

    // A root that did not resolve (empty) or is not absolute purges nothing,
    // even where a "temporary" folder lies in the current folder.
    WriteBytes(dir / u"cwd\\temporary\\file", "keep");
    // The current folder belongs to the whole process. It is put back before the temporary folder
    // is removed, and the checks in between are EXPECTs, so a failure does not skip that step.
    const fs::path previous = fs::current_path();
    fs::current_path(base / "cwd");
    // Relative to the current folder, each of these three would lead to the prepared "temporary"
    // folder, so the file inside it shows whether the refusal held.
    EXPECT_FALSE(RenewTemporaryFolder(u""));
    EXPECT_FALSE(RenewTemporaryFolder(u"."));
    EXPECT_FALSE(RenewTemporaryFolder(u".\\"));
    fs::current_path(previous);
    EXPECT_EQ(ReadBytes(dir / u"cwd\\temporary\\file"), "keep");

    // A link named "temporary" is replaced by a real folder; what it points
    // to stays.
    fs::create_directories(base / "root");
    fs::create_directory_symlink(base / "outside", base / "root" / "temporary");
    // The root is passed once with a trailing backslash and further down once without; both forms
    // must work.
    EXPECT_TRUE(RenewTemporaryFolder(dir / u"root\\"));
    EXPECT_FALSE(fs::is_symlink(base / "root" / "temporary"));
    EXPECT_TRUE(fs::is_directory(base / "root" / "temporary"));
    EXPECT_TRUE(fs::is_empty(base / "root" / "temporary"));
    EXPECT_EQ(ReadBytes(dir / u"outside\\precious.txt"), "keep");

    // Links inside the folder go, their targets stay.
    fs::create_symlink(base / "outside" / "precious.txt", base / "root" / "temporary" / "link.txt");
    EXPECT_TRUE(RenewTemporaryFolder(dir / u"root"));
    EXPECT_TRUE(fs::is_empty(base / "root" / "temporary"));
    EXPECT_EQ(ReadBytes(dir / u"outside\\precious.txt"), "keep");

    // A file named "temporary" is not a folder: left alone.
    WriteBytes(dir / u"root2\\temporary", "a file");
    // The false result says that nothing was renewed, and the contents of the file show that
    // nothing was replaced.
    EXPECT_FALSE(RenewTemporaryFolder(dir / u"root2\\"));
    EXPECT_EQ(ReadBytes(dir / u"root2\\temporary"), "a file");
}

TEST_F(SettingsLoadTest, ASecondCallDoesNothing) {
    Write(u"sitova.ini", "[URL]\nトップページ=first\n");
    QWorkspace workspace;
    workspace.LoadSettings();
    ASSERT_EQ(workspace.m_settings.m_strTopPage, u"first");
    // The first load already reported the missing product lists, so the later check compares with
    // this number and not with zero.
    const std::size_t nMessages = m_notifier.m_messages.size();

    // The changed setting and the new page would each betray a second run: one through a new
    // value, the other by being purged.
    Write(u"sitova.ini", "[URL]\nトップページ=second\n");
    Write(u"temporary\\site_1_2\\page.html", "kept");
    workspace.LoadSettings();
    EXPECT_EQ(workspace.m_settings.m_strTopPage, u"first");
    EXPECT_EQ(ReadBytes(m_root / u"temporary\\site_1_2\\page.html"), "kept");
    EXPECT_EQ(m_notifier.m_messages.size(), nMessages);

    // The flag is program-wide: another workspace does not load either.
    QWorkspace other;
    other.LoadSettings();
    // The second workspace does not even learn its root folder, so code that creates a workspace
    // after the first load cannot rely on its settings being filled.
    EXPECT_EQ(other.GetRootFolder(), u"");
    EXPECT_EQ(other.m_settings.m_strTopPage, u"");
}

TEST_F(SettingsLoadTest, HandsTheDataSourcesToTheProductDataAndShowsNoMessageWhenListsLoad) {
    WriteDefinition(u"a.ini", "ZELK", "zelmart");
    Write(u"sitova.ini", "[アフィリエイト]\n設定数=1\nINIファイル1=a.ini\nプリフィックス1=ZELK\n");
    StartupServices services;
    SetProductData(&services);
    // Declared before the workspace, which keeps a pointer to it, so that it outlives the
    // workspace.
    RecordingImages images;
    QWorkspace workspace;
    workspace.m_pTreeImages = &images;
    workspace.LoadSettings();

    // The data sources must be opened before the lists are loaded, and by then the one definition
    // is already in place.
    EXPECT_EQ(services.m_calls, (std::vector<std::string>{"open", "lists"}));
    EXPECT_EQ(services.m_nSourcesAtOpen, 1);
    EXPECT_TRUE(services.m_bGrammarAtLists);
    EXPECT_TRUE(m_notifier.m_messages.empty());
    ASSERT_EQ(images.m_loads.size(), 1u);
    // The icons are handed over in one call, in the order of kTreeIconResources. The two checks
    // below fix single positions as well, because comparing the table with itself would not notice
    // a change in the table.
    EXPECT_EQ(images.m_loads[0], std::vector<int>(std::begin(kTreeIconResources), std::end(kTreeIconResources)));
    EXPECT_EQ(images.m_loads[0][12], 161);
    EXPECT_EQ(images.m_loads[0][29], 158);

    // Lists that do not load: the message, and the load ends normally.
    g_bSettingsLoaded = false;
    services.m_nListsResult = 0;
    QWorkspace second;
    second.LoadSettings();
    ASSERT_EQ(m_notifier.m_messages.size(), 1u);
    EXPECT_TRUE(StartsWith(m_notifier.m_messages[0], kListsMessageFirstLine));
    // Failing lists do not discard the data source that was read before them.
    EXPECT_EQ(second.m_dataSources.GetSize(), 1);
}

TEST_F(SettingsLoadTest, FirstStartFillsTheRootFromTheShippedDefaults) {
    // Removes the variable that the fixture pointed at an empty place, so the program looks for
    // its defaults where it normally does. Both variables return to the fixture's values when the
    // test ends.
    ScopedEnv defaults("ZELK_SITOVA_DEFAULTS", std::nullopt);
    // The folder is not created here, so the load has to make it. It lies inside the fixture's
    // folder and is removed along with it.
    const fs::path root = m_root.FsPath() / "fresh";
    ScopedEnv home("ZELK_SITOVA_HOME", root.string());

    QWorkspace workspace;
    workspace.LoadSettings();

    EXPECT_TRUE(fs::exists(root / "sitova.ini"));
    EXPECT_TRUE(fs::exists(root / "tools.ini"));
    EXPECT_EQ(workspace.m_settings.m_nDataSourceCount, 1);
    // The shipped definition of "ZELK" loads without a message.
    ASSERT_EQ(workspace.m_dataSources.GetSize(), 1);
    EXPECT_EQ(workspace.m_dataSources.IndexOf(u"ZELK"), 0);
    EXPECT_EQ(workspace.m_toolPaths.m_strBrowsers[0], u"/usr/bin/xdg-open");
    // "?" would mean that the key is missing from the installed sitova.ini.
    EXPECT_NE(workspace.m_settings.m_strTopPage, u"?");
    EXPECT_NE(workspace.m_settings.m_strHelpPage, u"?");
    ASSERT_EQ(m_notifier.m_messages.size(), 1u);  // only the missing product lists
    EXPECT_TRUE(StartsWith(m_notifier.m_messages[0], kListsMessageFirstLine));
}

}  // namespace
