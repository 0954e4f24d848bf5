// The confinement of a folder panel to its root (canonical paths, compared
// component by component), its moves up, back and to typed paths, and
// copying into a folder without overwriting anything unasked.

#include "model/util/FolderCopy.h"
#include "model/util/FolderNavigation.h"
#include "tests/model/util/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace zelk {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::Utf8;
using testing::WriteBytes;
namespace fs = std::filesystem;

// root "r" with "r/sub/deep", a sibling "rc" whose name starts with the
// root's, a folder "out" beside them and links inside the root pointing
// out of it and within it.
class ConfinedTree : public ::testing::Test {
protected:
    // EXPECT is used at the end because the ASSERT macros return from the function, which a
    // constructor does not allow.
    ConfinedTree() {
        fs::create_directories(m_temp.FsPath() / "r" / "sub" / "deep");
        fs::create_directories(m_temp.FsPath() / "rc");
        fs::create_directories(m_temp.FsPath() / "out");
        fs::create_directory_symlink(m_temp.FsPath() / "out", m_temp.FsPath() / "r" / "escape");
        fs::create_directory_symlink(m_temp.FsPath() / "r" / "sub" / "deep", m_temp.FsPath() / "r" / "inward");
        m_root = m_temp / u"r";
        // The root is set before the first move, so that move is already checked against it. Every
        // test then starts in "r" with nothing to go back to.
        m_nav.SetRoot(m_root);
        EXPECT_EQ(m_nav.Navigate(m_root), QFolderMove::Moved);
    }

    TempFolder m_temp;
    std::u16string m_root;
    QFolderNavigation m_nav;
};

TEST_F(ConfinedTree, RootCheckComparesWholeComponentsOfCanonicalPaths) {
    // Comparing text by prefix would wrongly accept "rc", and comparing paths before links and
    // ".." are resolved would accept "escape" and "r\sub\..\..\out". The table holds one case for
    // each of these.
    struct Case {
        std::u16string folder;
        bool bInside;
    };
    const Case cases[] = {
        {m_temp / u"r", true},
        {m_temp / u"r\\", true},
        {m_temp / u"r\\sub\\deep", true},
        {m_temp / u"rc", false},                    // shares the root's name as a prefix only
        {m_temp / u"out", false},
        {m_temp / u"r\\escape", false},             // a link inside the root that leads out
        {m_temp / u"r\\inward", true},              // a link that stays inside
        {m_temp / u"r\\sub\\..\\..\\out", false},   // ".." names walk out
        {m_temp / u"r\\sub\\..", true},
        {m_temp / u"r\\missing", false},            // nothing to be inside
        {m_temp.Path(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsFolderInsideRoot(m_root, c.folder), c.bInside) << Utf8(c.folder);
    // A root given with ".." or through a link is judged by where it leads.
    EXPECT_TRUE(IsFolderInsideRoot(m_temp / u"r\\sub\\..", m_temp / u"r\\sub"));
    // The root is resolved as well: "escape" leads to "out", so "out" is the root itself and
    // counts as inside.
    EXPECT_TRUE(IsFolderInsideRoot(m_temp / u"r\\escape", m_temp / u"out"));
    // No root: any existing folder.
    EXPECT_TRUE(IsFolderInsideRoot(u"", m_temp / u"out"));
    // Leaving out the root lifts the confinement, but the folder must still exist.
    EXPECT_FALSE(IsFolderInsideRoot(u"", m_temp / u"none"));
}

TEST_F(ConfinedTree, UpStopsAtTheRoot) {
    // Starting two levels below the root allows exactly two moves up, deep to sub and sub to r.
    // The third is refused.
    ASSERT_EQ(m_nav.Navigate(m_temp / u"r\\sub\\deep"), QFolderMove::Moved);
    EXPECT_EQ(m_nav.GoUp(), QFolderMove::Moved);
    EXPECT_EQ(Utf8(m_nav.GetCurrentFolder()), Utf8(FromFsPath(m_temp.FsPath() / "r" / "sub")));
    EXPECT_EQ(m_nav.GoUp(), QFolderMove::Moved);
    EXPECT_EQ(m_nav.GoUp(), QFolderMove::OutsideRoot);
    // A refused move leaves the current folder where it was.
    EXPECT_EQ(Utf8(m_nav.GetCurrentFolder()), Utf8(FromFsPath(m_temp.FsPath() / "r")));
}

TEST_F(ConfinedTree, TypedPathsAndLinksCannotLeadOut) {
    struct Case {
        std::u16string typed;
        QFolderMove result;
    };
    const Case cases[] = {
        {u"..", QFolderMove::OutsideRoot},
        {u"sub\\..\\..\\out", QFolderMove::OutsideRoot},
        {u"escape", QFolderMove::OutsideRoot},
        {m_temp / u"out", QFolderMove::OutsideRoot},
        {m_temp / u"rc", QFolderMove::OutsideRoot},
        {u"/", QFolderMove::OutsideRoot},
        {u"nothing-here", QFolderMove::NotAFolder},
        {u"", QFolderMove::NotAFolder},
    };
    // Every entry is refused, so the folder stays at "r" and each relative path in the table
    // starts from there. For example "sub\..\..\out" goes r, sub, r, the parent and then out.
    for (const Case& c : cases) {
        EXPECT_EQ(m_nav.NavigateTyped(c.typed), c.result) << Utf8(c.typed);
        EXPECT_EQ(Utf8(m_nav.GetCurrentFolder()), Utf8(FromFsPath(m_temp.FsPath() / "r"))) << Utf8(c.typed);
    }
    // Inside the root, typed paths and links work; a link is shown where it leads.
    EXPECT_EQ(m_nav.NavigateTyped(u"sub/deep"), QFolderMove::Moved);
    // The ".." starts from r\sub\deep, where the line before arrived, and so ends in r\sub.
    EXPECT_EQ(m_nav.NavigateTyped(u".."), QFolderMove::Moved);
    EXPECT_EQ(Utf8(m_nav.GetCurrentFolder()), Utf8(FromFsPath(m_temp.FsPath() / "r" / "sub")));
    EXPECT_EQ(m_nav.Navigate(m_temp / u"r\\inward"), QFolderMove::Moved);
    EXPECT_EQ(Utf8(m_nav.GetCurrentFolder()), Utf8(FromFsPath(m_temp.FsPath() / "r" / "sub" / "deep")));
}

TEST_F(ConfinedTree, BackRetracesMovesAndSkipsVanishedFolders) {
    // The move to the root made by the fixture is the first one and leaves no history, since there
    // was no folder before it.
    EXPECT_FALSE(m_nav.CanGoBack());
    EXPECT_EQ(m_nav.GoBack(), QFolderMove::NowhereToGo);
    fs::create_directories(m_temp.FsPath() / "r" / "gone");
    // After these three moves the history holds r, sub and gone, with deep as the current folder.
    ASSERT_EQ(m_nav.Navigate(m_temp / u"r\\sub"), QFolderMove::Moved);
    ASSERT_EQ(m_nav.Navigate(m_temp / u"r\\gone"), QFolderMove::Moved);
    ASSERT_EQ(m_nav.Navigate(m_temp / u"r\\sub\\deep"), QFolderMove::Moved);
    // A refused move is not remembered.
    ASSERT_EQ(m_nav.Navigate(m_temp / u"out"), QFolderMove::OutsideRoot);
    // The first step back then finds "gone" missing, drops it and lands in sub, still as a single
    // successful move. The second reaches r and the third has nothing left.
    fs::remove(m_temp.FsPath() / "r" / "gone");
    EXPECT_EQ(m_nav.GoBack(), QFolderMove::Moved);
    EXPECT_EQ(Utf8(m_nav.GetCurrentFolder()), Utf8(FromFsPath(m_temp.FsPath() / "r" / "sub")));
    EXPECT_EQ(m_nav.GoBack(), QFolderMove::Moved);
    EXPECT_EQ(Utf8(m_nav.GetCurrentFolder()), Utf8(FromFsPath(m_temp.FsPath() / "r")));
    EXPECT_EQ(m_nav.GoBack(), QFolderMove::NowhereToGo);
}

TEST_F(ConfinedTree, VanishedFolderFallsBackToNearestAncestorInsideRoot) {
    ASSERT_EQ(m_nav.Navigate(m_temp / u"r\\sub\\deep"), QFolderMove::Moved);
    // This link points into the part being deleted and goes first, so that no dangling link is
    // left in the root.
    fs::remove(m_temp.FsPath() / "r" / "inward");
    fs::remove_all(m_temp.FsPath() / "r" / "sub");
    // Both deep and its parent sub are gone, so the search climbs two levels to r.
    ASSERT_TRUE(m_nav.RecoverFromVanishedFolder());
    EXPECT_EQ(Utf8(m_nav.GetCurrentFolder()), Utf8(FromFsPath(m_temp.FsPath() / "r")));
    // With the root gone there is no ancestor left that is still inside it. The recovery must fail
    // instead of settling in the folder above.
    fs::remove_all(m_temp.FsPath() / "r");
    EXPECT_FALSE(m_nav.RecoverFromVanishedFolder());
}

// ---- Copying -------------------------------------------------------------

class CopyInto : public ::testing::Test {
protected:
    // a.png exists on both sides with different content, so it is the one clash among the plain
    // files. The link in "pack" leads back to its own ancestor and would trap a copy that follows
    // links.
    CopyInto() {
        WriteBytes(m_temp / u"src\\a.png", "new a");
        WriteBytes(m_temp / u"src\\b.txt", "b");
        WriteBytes(m_temp / u"src\\pack\\inner\\c.zip", "c");
        WriteBytes(m_temp / u"dest\\a.png", "old a");
        fs::create_directory_symlink(m_temp.FsPath() / "src", m_temp.FsPath() / "src" / "pack" / "loop");
    }
    // The names are taken by value because they are rewritten into full source paths. The callback
    // records each question and gives the same answer to all of them.
    QCopyReport Copy(std::vector<std::u16string> names, QClashChoice choice) {
        for (auto& name : names) name = m_temp / (u"src\\" + name);
        return CopyItemsIntoFolder(names, m_temp / u"dest", [&](std::u16string_view name, std::u16string_view) {
            m_asked.emplace_back(name);
            return choice;
        });
    }

    TempFolder m_temp;
    // Names the copy asked about, in order. Copy does not clear it, so a test that copies more
    // than once must do so itself.
    std::vector<std::u16string> m_asked;
};

TEST_F(CopyInto, ClashesAreAskedAndNeverOverwrittenUnasked) {
    struct Case {
        QClashChoice choice;
        std::string aAfter;
        bool bCopyMade;
        int nSkipped;
    };
    const Case cases[] = {
        {QClashChoice::KeepBoth, "old a", true, 0},
        {QClashChoice::Skip, "old a", false, 1},
        {QClashChoice::Overwrite, "new a", false, 0},
    };
    for (const Case& c : cases) {
        // The destination is rebuilt each round. Otherwise b.txt and "a (2).png" from the round
        // before would cause further clashes and questions.
        fs::remove_all(m_temp.FsPath() / "dest");
        WriteBytes(m_temp / u"dest\\a.png", "old a");
        m_asked.clear();
        const QCopyReport report = Copy({u"a.png", u"b.txt"}, c.choice);
        // b.txt has no counterpart in the destination, so it is copied without a question.
        ASSERT_EQ(m_asked.size(), 1u);
        EXPECT_EQ(Utf8(m_asked[0]), "a.png");
        EXPECT_EQ(ReadBytes(m_temp / u"dest\\a.png"), c.aAfter);
        // The number goes before the extension, so the second copy keeps its file type.
        EXPECT_EQ(fs::exists(m_temp.FsPath() / "dest" / "a (2).png"), c.bCopyMade);
        if (c.bCopyMade) {
            EXPECT_EQ(ReadBytes(m_temp / u"dest\\a (2).png"), "new a");
        }
        EXPECT_EQ(ReadBytes(m_temp / u"dest\\b.txt"), "b");
        EXPECT_EQ(report.m_nSkipped, c.nSkipped);
        // Skipping is the user's choice: it is counted separately and is not a problem.
        EXPECT_TRUE(report.m_problems.empty());
    }
    // Cancel stops the rest.
    fs::remove_all(m_temp.FsPath() / "dest");
    WriteBytes(m_temp / u"dest\\a.png", "old a");
    // The question comes up at a.png, the first item, so nothing has been copied when the answer
    // stops the run.
    const QCopyReport cancelled = Copy({u"a.png", u"b.txt"}, QClashChoice::Cancel);
    EXPECT_TRUE(cancelled.m_bCancelled);
    EXPECT_FALSE(fs::exists(m_temp.FsPath() / "dest" / "b.txt"));
    EXPECT_EQ(ReadBytes(m_temp / u"dest\\a.png"), "old a");
}

TEST_F(CopyInto, FoldersCopyWholeWithoutFollowingLinks) {
    const QCopyReport report = Copy({u"pack"}, QClashChoice::Skip);
    // The report holds one entry for the folder that was asked for, not one for each file inside
    // it.
    ASSERT_EQ(report.m_copied.size(), 1u);
    EXPECT_EQ(ReadBytes(m_temp / u"dest\\pack\\inner\\c.zip"), "c");
    // The link is neither followed nor recreated. symlink_status would reveal even a dangling one,
    // which a plain existence check would miss.
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_temp.FsPath() / "dest" / "pack" / "loop")));
    // Copied again with "overwrite", the folder is merged, asking per clash.
    WriteBytes(m_temp / u"src\\pack\\inner\\d.txt", "d");
    m_asked.clear();
    const QCopyReport again = Copy({u"pack"}, QClashChoice::Overwrite);
    // "pack", "inner" and "c.zip" clash; "d.txt" is new.
    EXPECT_EQ(m_asked.size(), 3u);
    EXPECT_EQ(ReadBytes(m_temp / u"dest\\pack\\inner\\d.txt"), "d");
    // For a folder, "overwrite" means merging into the existing one, so no numbered copy appears
    // beside it.
    EXPECT_FALSE(fs::exists(m_temp.FsPath() / "dest" / "pack (2)"));
}

TEST_F(CopyInto, ItemsPastedWhereTheyAreAreKeptBoth) {
    const QCopyReport report =
        CopyItemsIntoFolder({m_temp / u"src\\b.txt", m_temp / u"src\\b.txt"}, m_temp / u"src",
                            [](std::u16string_view, std::u16string_view) { return QClashChoice::Overwrite; });
    // The callback answers Overwrite, yet the source and the destination are the same file, so a
    // new name is chosen instead. The same item given twice takes (2) first and then (3), since
    // (2) is in use by then.
    ASSERT_EQ(report.m_copied.size(), 2u);
    EXPECT_EQ(ReadBytes(m_temp / u"src\\b (2).txt"), "b");
    EXPECT_EQ(ReadBytes(m_temp / u"src\\b (3).txt"), "b");
    EXPECT_EQ(ReadBytes(m_temp / u"src\\b.txt"), "b");
}

TEST_F(CopyInto, FailuresAreReportedAndLeaveNothingHalfCopied) {
    // A folder into itself.
    QCopyReport report = CopyItemsIntoFolder({m_temp / u"src"}, m_temp / u"src\\pack", nullptr);
    // The destination lies inside the folder being copied, so the copy would keep meeting its own
    // output.
    ASSERT_EQ(report.m_problems.size(), 1u);
    EXPECT_EQ(report.m_problems[0].m_nFailure, QCopyFailure::IntoItself);
    // A missing source, and an unreadable one.
    WriteBytes(m_temp / u"src\\secret.txt", "s");
    ::chmod((m_temp.FsPath() / "src" / "secret.txt").c_str(), 0);
    report = Copy({u"missing.txt", u"secret.txt"}, QClashChoice::Skip);
    // Permission bits do not stop root from reading, so secret.txt with mode 0 fails only for
    // other users.
    if (::geteuid() == 0) {
        // root reads anything: only the missing file fails.
        ASSERT_EQ(report.m_problems.size(), 1u);
    } else {
        // Problems are listed in the order of the items, so index 0 is missing.txt and index 1 is
        // secret.txt. One failure does not stop the next item from being tried.
        ASSERT_EQ(report.m_problems.size(), 2u);
        EXPECT_EQ(report.m_problems[1].m_nFailure, QCopyFailure::Unreadable);
    }
    EXPECT_EQ(report.m_problems[0].m_nFailure, QCopyFailure::Unreadable);
    const std::u16string text = DescribeCopyProblems(report.m_problems);
    EXPECT_NE(text.find(u"「missing.txt」を読み込めません。"), std::u16string::npos) << Utf8(text);
    // A destination that is gone.
    report = CopyItemsIntoFolder({m_temp / u"src\\b.txt"}, m_temp / u"nowhere", nullptr);
    ASSERT_EQ(report.m_problems.size(), 1u);
    // A missing destination folder is reported as a failed write; the source itself could be read.
    EXPECT_EQ(report.m_problems[0].m_nFailure, QCopyFailure::WriteFailed);
    // No temporary file is left behind by any of it.
    for (const auto& entry : fs::recursive_directory_iterator(m_temp.FsPath() / "dest"))
        EXPECT_EQ(entry.path().filename().string().find(".copy-"), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace zelk
