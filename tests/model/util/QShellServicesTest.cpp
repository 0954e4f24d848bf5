/*
 * Checks that the free functions for folder browsing and view selection hand their arguments to
 * the one installed QShellServices object, and that they report a cancel when none is installed.
 * ScriptedShell returns prepared answers and keeps what it was given, while ShellInstalled sets
 * the global pointer for the length of a test and then puts null back. The first test relies on
 * that null. The selection is also filtered against real files in a temporary folder, by the same
 * kind of test that the last case covers.
 */
#include "model/util/QShellServices.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zelk;
using namespace zelk::testing;

namespace {

// Stands in for the frame layer's dialogs, which need a display.
class ScriptedShell : public QShellServices {
public:
    std::u16string BrowseForFolder(void* owner, std::u16string_view start, std::u16string_view title,
                                   unsigned flags) override {
        m_pOwner = owner;
        // The views are copied into strings, so the test can compare them after the call has
        // returned, when the caller's text may be gone.
        m_strStart = start;
        m_strTitle = title;
        m_nFlags = flags;
        return m_strAnswer;
    }
    std::vector<std::u16string> GetSelectedPaths(void* view) override {
        m_pView = view;
        return m_selection;
    }

    // Set before the call. Left empty, it gives the same result as a cancelled dialog.
    std::u16string m_strAnswer;
    std::vector<std::u16string> m_selection;
    void* m_pOwner = nullptr;
    void* m_pView = nullptr;
    std::u16string m_strStart, m_strTitle;
    unsigned m_nFlags = 0;
};

// Create it after the shell it installs: locals are destroyed in reverse order, so the global
// pointer is cleared before the shell goes away. This also holds when an ASSERT leaves the test
// early.
class ShellInstalled {
public:
    explicit ShellInstalled(QShellServices* shell) { SetShellServices(shell); }
    ~ShellInstalled() { SetShellServices(nullptr); }
};

}  // namespace

TEST(QShellServices, WithoutAnImplementationEverythingIsCancelled) {
    // An ASSERT, because the checks below mean nothing if another implementation is still
    // installed.
    ASSERT_EQ(GetShellServices(), nullptr);
    // Only the address matters: it stands for a window handle and is never read through.
    int window = 0;
    EXPECT_EQ(BrowseForFolder(&window, u"\\tmp", u"Website HTML 出力パス選択", BIF_RETURNONLYFSDIRS), u"");
    std::vector<std::u16string> list;
    EXPECT_FALSE(GetShellViewSelection(&window, list));
    EXPECT_TRUE(list.empty());
}

TEST(QShellServices, CallsReachTheInstalledImplementation) {
    ScriptedShell shell;
    ShellInstalled installed(&shell);
    shell.m_strAnswer = u"\\home\\u\\out";
    int window = 0;
    EXPECT_EQ(BrowseForFolder(&window, u"\\home\\u", u"Website HTML 出力パス選択", BIF_RETURNONLYFSDIRS),
              u"\\home\\u\\out");
    EXPECT_EQ(shell.m_pOwner, &window);
    EXPECT_EQ(shell.m_strStart, u"\\home\\u");
    EXPECT_EQ(shell.m_strTitle, u"Website HTML 出力パス選択");
    EXPECT_EQ(shell.m_nFlags, BIF_RETURNONLYFSDIRS);
}

TEST(QShellServices, SelectionKeepsOnlyFiles) {
    TempFolder dir;
    WriteBytes(dir / u"a.jpg", "x");
    WriteBytes(dir / u"b.zip", "PK");
    std::filesystem::create_directory(ToFsPath(dir / u"folder"));
    ScriptedShell shell;
    ShellInstalled installed(&shell);
    // The folder and the missing file lie between the two real files, so the result shows both the
    // filtering and that the order is kept.
    shell.m_selection = {dir / u"a.jpg", dir / u"folder", dir / u"missing.png", dir / u"b.zip"};
    int view = 0;
    std::vector<std::u16string> list;
    EXPECT_TRUE(GetShellViewSelection(&view, list));
    EXPECT_EQ(shell.m_pView, &view);
    EXPECT_EQ(list, (std::vector<std::u16string>{dir / u"a.jpg", dir / u"b.zip"}));

    // The folder is filtered out and nothing remains, which counts as no selection: the result is
    // false although the shell returned one entry.
    shell.m_selection = {dir / u"folder"};
    std::vector<std::u16string> none;
    EXPECT_FALSE(GetShellViewSelection(&view, none));
}

TEST(QShellServices, IsFileSystemFileMeansARegularFile) {
    TempFolder dir;
    WriteBytes(dir / u"f.txt", "x");
    std::filesystem::create_directory(ToFsPath(dir / u"d"));
    // Links are followed: the link counts as a file because its target is one.
    std::filesystem::create_symlink(ToFsPath(dir / u"f.txt"), ToFsPath(dir / u"link"));
    EXPECT_TRUE(IsFileSystemFile(dir / u"f.txt"));
    EXPECT_TRUE(IsFileSystemFile(dir / u"link"));
    EXPECT_FALSE(IsFileSystemFile(dir / u"d"));
    EXPECT_FALSE(IsFileSystemFile(dir / u"missing"));
    EXPECT_FALSE(IsFileSystemFile(u""));
}
