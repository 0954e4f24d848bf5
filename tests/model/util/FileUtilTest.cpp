// The file and folder functions against real files in a fresh temporary
// folder per test.
#include "model/util/FileUtil.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

using namespace zelk;
using namespace zelk::testing;
namespace fs = std::filesystem;
using List = std::vector<std::u16string>;

namespace {

// Sets (or unsets) an environment variable for the length of a scope.
class ScopedEnv {
public:
    // The old value is copied into a string before setenv runs, because the pointer getenv returns
    // may stop being valid once the environment changes. An empty optional removes the variable
    // instead of setting it to nothing.
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    // Puts back the state found at construction. A variable that was absent is removed again, not
    // left as an empty string. Several of these in one scope unwind in reverse order, so each
    // restores what it saw.
    ~ScopedEnv() {
        if (m_old) ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    // Empty when the variable was not set at all, which differs from being set to an empty string.
    std::optional<std::string> m_old;
};

// Makes missing parents as well and accepts a folder that already exists. A real failure throws
// and so fails the test.
void MakeFolder(std::u16string_view path) { fs::create_directories(ToFsPath(path)); }

bool IsFolder(std::u16string_view path) { return fs::is_directory(ToFsPath(path)); }

// A small tree: files and folders created out of name order.
void MakeTree(const TempFolder& dir) {
    // The tests rely on the totals of this tree: five files, and four folders below src (empty, m,
    // z and z\deep). Adding an entry here changes the expected counts of the listing and copy
    // tests.
    WriteBytes(dir / u"src\\b.txt", "b");
    WriteBytes(dir / u"src\\A.html", "A");
    WriteBytes(dir / u"src\\c", "no extension");
    WriteBytes(dir / u"src\\z\\deep\\d.txt", "d");
    WriteBytes(dir / u"src\\m\\e.txt", "e");
    // Holds no file, so it shows up only where folders themselves are listed or copied.
    MakeFolder(dir / u"src\\empty");
}

}  // namespace

TEST(Listing, NamesAreSortedWhateverTheCreationOrder) {
    TempFolder dir;
    for (const char16_t* name : {u"b.txt", u"C.txt", u"a.txt", u"B.TXT", u"_x.txt", u"日本.txt", u"10.txt", u"9.txt"}) {
        WriteBytes(dir / name, "x");
    }
    MakeFolder(dir / u"Sub");
    MakeFolder(dir / u"alpha");
    // The entry already present shows that names are appended to the list, while the returned 8
    // counts only the new ones.
    List files = {u"kept"};
    EXPECT_EQ(ListFileNames(dir / u"*.*", files), 8);
    // Names compare character by character with case folded to lower. "10" precedes "9" because
    // '1' is below '9', and '_' (0x5F) precedes 'a' (0x61), which folding to upper case would
    // reverse. "B.TXT" and "b.txt" tie when folded, so their plain character codes decide.
    EXPECT_EQ(files, (List{u"kept", u"10.txt", u"9.txt", u"_x.txt", u"a.txt", u"B.TXT", u"b.txt",
                           u"C.txt", u"日本.txt"}));
    List folders;
    EXPECT_EQ(ListSubfolderNames(dir / u"*", folders), 2);  // "." and ".." never appear
    // Without case folding 'S' (0x53) would sort before 'a' (0x61) and the two would swap.
    EXPECT_EQ(folders, (List{u"alpha", u"Sub"}));
}

TEST(Listing, PatternsFollowWindowsWildcards) {
    TempFolder dir;
    for (const char16_t* name : {u"index.html", u"Page.HTML", u"page.htm", u"README", u"x.html.bak"}) {
        WriteBytes(dir / name, "x");
    }
    MakeFolder(dir / u"dir.html");
    struct Case {
        std::u16string pattern;
        List names;
    } cases[] = {
        {u"*.html", {u"index.html", u"Page.HTML"}},  // folders are not files
        {u"*.*", {u"index.html", u"page.htm", u"Page.HTML", u"README", u"x.html.bak"}},
        {u"*", {u"index.html", u"page.htm", u"Page.HTML", u"README", u"x.html.bak"}},
        {u"page.*", {u"page.htm", u"Page.HTML"}},
        {u"????.htm?", {u"Page.HTML"}},  // "?" is exactly one character
        {u"readme", {u"README"}},  // a plain name matches case-insensitively
        {u"nothing*", {}},
    };
    for (const auto& c : cases) {
        List names;
        EXPECT_EQ(ListFileNames(dir / c.pattern, names), static_cast<int>(c.names.size()));
        EXPECT_EQ(names, c.names) << Utf8(c.pattern);
    }
    List folders;
    // The same kind of pattern that skipped this folder in the file listing finds it here, and the
    // two matching files are left out in turn.
    EXPECT_EQ(ListSubfolderNames(dir / u"*.html", folders), 1);
    EXPECT_EQ(folders, List{u"dir.html"});
    List none;
    // A folder that does not exist gives an empty result, the same as a folder without matches.
    EXPECT_EQ(ListFileNames(dir / u"missing\\*.*", none), 0);
    EXPECT_EQ(ListFileNames(dir / u"", none), 0);  // a pattern ending in "\" matches nothing
    EXPECT_TRUE(none.empty());
}

TEST(Listing, NamesTheBackslashFormCannotHoldAreLeftOut) {
    TempFolder dir;
    WriteBytes(dir / u"good.txt", "x");
    // A backslash is an ordinary character in a POSIX file name, but in the program's path form it
    // would read as a separator between "back" and "slash.txt". The stream is opened on the native
    // path because the backslash form cannot express this name.
    std::ofstream(dir.FsPath() / "back\\slash.txt") << "x";
    // A lone 0xE9 byte followed by a dot is not valid UTF-8, so the name has no faithful UTF-16
    // spelling.
    std::ofstream(dir.FsPath() / "latin1-\xE9.txt") << "x";
    List names;
    EXPECT_EQ(ListFileNames(dir / u"*.*", names), 1);
    EXPECT_EQ(names, List{u"good.txt"});
}

TEST(Existence, FileExistsWithAndWithoutWildcards) {
    TempFolder dir;
    WriteBytes(dir / u"a\\define.txt", "x");
    EXPECT_TRUE(FileExists(dir / u"a\\define.txt"));
    EXPECT_TRUE(FileExists(dir / u"a"));  // folders count too
    EXPECT_TRUE(FileExists(dir / u"a\\*.txt"));
    // Wildcard lookups ignore case, so "DEF*" finds define.txt, unlike the plain lookup at the end
    // of this test.
    EXPECT_TRUE(FileExists(dir / u"a\\DEF*"));
    // The one-character name here is the folder "a", so a wildcard match counts folders as well.
    EXPECT_TRUE(FileExists(dir / u"?"));
    EXPECT_FALSE(FileExists(dir / u"a\\*.html"));
    EXPECT_FALSE(FileExists(dir / u"a\\missing.txt"));
    EXPECT_FALSE(FileExists(u""));
    // A plain path is looked up as it will be opened: exactly.
    EXPECT_FALSE(FileExists(dir / u"a\\DEFINE.TXT"));
}

TEST(Existence, FolderExistsTrimsTrailingSeparators) {
    TempFolder dir;
    MakeFolder(dir / u"sub");
    WriteBytes(dir / u"file.txt", "x");
    EXPECT_TRUE(FolderExists(dir / u"sub"));
    EXPECT_TRUE(FolderExists(dir / u"sub\\"));
    // Any run of mixed "/" and "\" at the end is trimmed, not just one character.
    EXPECT_TRUE(FolderExists(dir / u"sub/\\/"));
    EXPECT_TRUE(FolderExists(dir.Path() + u"/sub"));
    EXPECT_FALSE(FolderExists(dir / u"file.txt"));
    EXPECT_FALSE(FolderExists(dir / u"missing"));
    EXPECT_FALSE(FolderExists(u""));
}

TEST(WriteTimes, WholeSecondsAndTheFirstMatch) {
    TempFolder dir;
    WriteBytes(dir / u"b.txt", "b");
    WriteBytes(dir / u"a.txt", "a");
    // The file that sorts first gets the older time and was written second, so the wildcard check
    // below can succeed neither by taking the newest file nor by taking the first one created.
    SetWriteTime(dir / u"a.txt", 1200000000);
    SetWriteTime(dir / u"b.txt", 1300000000);
    int64_t t = 0;
    ASSERT_TRUE(GetFileWriteTime(dir / u"b.txt", t));
    EXPECT_EQ(t, 1300000000);
    ASSERT_TRUE(GetFileWriteTime(dir / u"*.txt", t));  // "a.txt" comes first by name
    EXPECT_EQ(t, 1200000000);
    // A marker value: it must survive both failing calls, which shows that the output is written
    // only on success here.
    t = 5;
    EXPECT_FALSE(GetFileWriteTime(dir / u"*.html", t));
    EXPECT_FALSE(GetFileWriteTime(dir / u"missing", t));
    EXPECT_EQ(t, 5);

    // Fractions of a second are dropped.
    const struct timespec times[2] = {{1300000000, 900000000}, {1300000000, 900000000}};
    // Sets both access and modification time to 1300000000.9. Rounding to nearest would give
    // 1300000001, so the expected 1300000000 proves truncation. The variable still holds 5
    // beforehand, so the result must come from the next call.
    ASSERT_EQ(::utimensat(AT_FDCWD, ToFsPath(dir / u"b.txt").c_str(), times, 0), 0);
    ASSERT_TRUE(GetFileWriteTime(dir / u"b.txt", t));
    EXPECT_EQ(t, 1300000000);
}

TEST(WriteTimes, IsFileOlderIsStrict) {
    TempFolder dir;
    WriteBytes(dir / u"old", "x");
    WriteBytes(dir / u"new", "x");
    WriteBytes(dir / u"same", "x");
    SetWriteTime(dir / u"old", 1000);
    SetWriteTime(dir / u"new", 2000);
    SetWriteTime(dir / u"same", 1000);
    EXPECT_TRUE(IsFileOlder(dir / u"old", dir / u"new"));
    EXPECT_FALSE(IsFileOlder(dir / u"new", dir / u"old"));
    EXPECT_FALSE(IsFileOlder(dir / u"old", dir / u"same"));
    // A missing file on either side gives false, so a caller cannot tell "not older" from "not
    // there" by this result alone.
    EXPECT_FALSE(IsFileOlder(dir / u"old", dir / u"missing"));
    EXPECT_FALSE(IsFileOlder(dir / u"missing", dir / u"new"));
    // Less than a second apart is the same time.
    const struct timespec later[2] = {{1000, 500000000}, {1000, 500000000}};
    // The file now stands at 1000.5 seconds, which truncates to 1000 and ties with "old".
    ASSERT_EQ(::utimensat(AT_FDCWD, ToFsPath(dir / u"same").c_str(), later, 0), 0);
    EXPECT_FALSE(IsFileOlder(dir / u"old", dir / u"same"));
}

TEST(FolderTree, DepthFirstWithFoldersBeforeTheirContents) {
    TempFolder dir;
    MakeTree(dir);
    const std::u16string src = dir / u"src";
    List folders, files;
    // The result counts files only. The four folders are reported through the list but do not add
    // to the 5.
    EXPECT_EQ(ListFolderTree(folders, files, src), 5);
    EXPECT_EQ(folders, (List{src + u"\\empty", src + u"\\m", src + u"\\z", src + u"\\z\\deep"}));
    // Within a folder its own files come first, then those of each subfolder in name order. That
    // is why src\c precedes src\m\e.txt.
    EXPECT_EQ(files, (List{src + u"\\A.html", src + u"\\b.txt", src + u"\\c", src + u"\\m\\e.txt",
                           src + u"\\z\\deep\\d.txt"}));
    List none1, none2;
    EXPECT_EQ(ListFolderTree(none1, none2, u""), 0);
    EXPECT_EQ(ListFolderTree(none1, none2, dir / u"missing"), 0);
    EXPECT_TRUE(none1.empty());
}

TEST(FolderTree, LinksBackIntoTheTreeAreNotWalkedAgain) {
    TempFolder dir;
    WriteBytes(dir / u"t\\a\\f.txt", "x");
    // The link points at its own ancestor, so following it would lead through t\a\loop\a\loop and
    // on without end.
    fs::create_directory_symlink(dir.FsPath() / "t", dir.FsPath() / "t" / "a" / "loop");
    List folders, files;
    EXPECT_EQ(ListFolderTree(folders, files, dir / u"t"), 1);
    // The link is still listed as a folder; it is just not entered. f.txt is therefore counted
    // once instead of again below "loop".
    EXPECT_EQ(folders, (List{dir / u"t\\a", dir / u"t\\a\\loop"}));
    List found;
    EXPECT_EQ(FindFilesInTree(found, dir / u"t", u"*.txt"), 1);
}

TEST(FolderTree, FindFilesInTreeByNameOrPattern) {
    TempFolder dir;
    MakeTree(dir);
    WriteBytes(dir / u"src\\z\\B.TXT", "x");
    const std::u16string src = dir / u"src";
    List found = {u"kept"};
    // This result is the size of the whole list, including the entry that was there before: 1 kept
    // plus 4 matches. ListFileNames differs, as it returned only the number of names it added.
    EXPECT_EQ(FindFilesInTree(found, src, u"*.txt"), 5);
    EXPECT_EQ(found, (List{u"kept", src + u"\\b.txt", src + u"\\m\\e.txt", src + u"\\z\\B.TXT",
                           src + u"\\z\\deep\\d.txt"}));
    List exact;
    // The trailing separator must not be doubled in the results, which is why the path expected
    // below has a single one after src.
    EXPECT_EQ(FindFilesInTree(exact, src + u"\\", u"d.txt"), 1);  // with a trailing "\" too
    EXPECT_EQ(exact, List{src + u"\\z\\deep\\d.txt"});
    List none;
    EXPECT_EQ(FindFilesInTree(none, u"", u"*.*"), 0);
    EXPECT_TRUE(none.empty());
}

TEST(CreateFolderChain, CreatesEveryFolderButTheLeaf) {
    TempFolder dir;
    // The last component is taken as a file name and left alone, so a caller can pass the path of
    // a file it is about to write.
    EXPECT_TRUE(CreateFolderChain(dir / u"a\\b\\test.dat"));
    EXPECT_TRUE(IsFolder(dir / u"a"));
    EXPECT_TRUE(IsFolder(dir / u"a\\b"));
    EXPECT_FALSE(fs::exists(ToFsPath(dir / u"a\\b\\test.dat")));

    // "/" works as well, and doubled separators are tolerated.
    EXPECT_TRUE(CreateFolderChain(dir.Path() + u"/c//d/\\e\\folder"));
    // The last name, "folder", has no extension and still counts as the leaf. What decides is its
    // position, not how it looks.
    EXPECT_TRUE(IsFolder(dir / u"c\\d\\e"));
    EXPECT_FALSE(fs::exists(ToFsPath(dir / u"c\\d\\e\\folder")));

    // A file in the way is ignored, not an error.
    WriteBytes(dir / u"f", "x");
    // "g" cannot be created below a plain file, yet the call returns true. A true result therefore
    // does not prove that the folders exist, and callers must still handle a failing open.
    EXPECT_TRUE(CreateFolderChain(dir / u"f\\g\\x.dat"));
    EXPECT_FALSE(IsFolder(dir / u"f"));
}

TEST(DeleteFolderTree, DeletesTheFolderAndItsContents) {
    TempFolder dir;
    MakeTree(dir);
    EXPECT_TRUE(DeleteFolderTree(dir / u"src\\"));
    EXPECT_FALSE(fs::exists(ToFsPath(dir / u"src")));
    // Only the named folder goes; its parent stays.
    EXPECT_TRUE(fs::exists(dir.FsPath()));
    MakeTree(dir);
    EXPECT_TRUE(DeleteFolderTree(dir.Path() + u"//src"));  // "/" and doubled "\" are mended
    EXPECT_FALSE(fs::exists(ToFsPath(dir / u"src")));
    MakeTree(dir);
    // The dots are resolved before anything is deleted: src\m\..\. is src, so the whole tree goes,
    // including the "m" that the path passes through.
    EXPECT_TRUE(DeleteFolderTree(dir / u"src\\m\\..\\."));
    EXPECT_FALSE(fs::exists(ToFsPath(dir / u"src")));
}

TEST(DeleteFolderTree, RefusesWhatIsNotAFolderTree) {
    TempFolder dir;
    WriteBytes(dir / u"file.txt", "x");
    EXPECT_FALSE(DeleteFolderTree(u""));
    EXPECT_FALSE(DeleteFolderTree(u"\\"));
    EXPECT_FALSE(DeleteFolderTree(u"/"));
    EXPECT_FALSE(DeleteFolderTree(dir / u"missing"));
    EXPECT_FALSE(DeleteFolderTree(dir / u"file.txt"));
    // A refusal must leave the file in place, so the return value alone is not enough to check.
    EXPECT_TRUE(fs::exists(ToFsPath(dir / u"file.txt")));
    // A link that resolves to the root is refused.
    fs::create_directory_symlink("/", dir.FsPath() / "root");
    EXPECT_FALSE(DeleteFolderTree(dir / u"root"));
    // is_symlink looks at the link itself. Even the link stays here, whereas a link to an ordinary
    // folder is removed by the same call.
    EXPECT_TRUE(fs::is_symlink(dir.FsPath() / "root"));
}

TEST(DeleteFolderTree, ALinkIsRemovedNotFollowed) {
    TempFolder dir;
    WriteBytes(dir / u"target\\keep.txt", "x");
    fs::create_directory_symlink(dir.FsPath() / "target", dir.FsPath() / "link");
    EXPECT_TRUE(DeleteFolderTree(dir / u"link"));
    // symlink_status does not follow the link, so a link left dangling would still count as
    // existing and fail this check.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.FsPath() / "link")));
    EXPECT_TRUE(fs::exists(ToFsPath(dir / u"target\\keep.txt")));
}

TEST(IsSameFileContent, ComparesBytes) {
    TempFolder dir;
    WriteBytes(dir / u"a", "same bytes");
    WriteBytes(dir / u"b", "same bytes");
    // Has the same ten-byte length as "a" and differs in the last byte, so comparing sizes cannot
    // settle it. File "d" below covers the case of unequal sizes.
    WriteBytes(dir / u"c", "same bytez");
    WriteBytes(dir / u"d", "same");
    WriteBytes(dir / u"e1", "");
    WriteBytes(dir / u"e2", "");
    // The two large files have equal size and differ only in their final byte, at index 299999. A
    // comparison that stops after a first block would call them equal.
    std::string big(300000, 'x');
    WriteBytes(dir / u"big1", big);
    big[299999] = 'y';
    WriteBytes(dir / u"big2", big);
    EXPECT_TRUE(IsSameFileContent(dir / u"a", dir / u"b"));
    EXPECT_FALSE(IsSameFileContent(dir / u"a", dir / u"c"));
    EXPECT_FALSE(IsSameFileContent(dir / u"a", dir / u"d"));
    EXPECT_TRUE(IsSameFileContent(dir / u"e1", dir / u"e2"));
    EXPECT_FALSE(IsSameFileContent(dir / u"big1", dir / u"big2"));
    EXPECT_TRUE(IsSameFileContent(dir / u"a", dir / u"a"));
    EXPECT_FALSE(IsSameFileContent(dir / u"a", dir / u"missing"));
    EXPECT_FALSE(IsSameFileContent(dir.Path(), dir.Path()));  // folders are not files
}

// Gives each test a fresh tree as the source. The destination lies two levels below the temporary
// folder and neither level exists at the start, so the copy has to create both.
class CopyFolderIfChangedTest : public ::testing::Test {
protected:
    void SetUp() override { MakeTree(m_dir); }
    std::u16string Src() const { return m_dir / u"src"; }
    std::u16string Dst() const { return m_dir / u"out\\dst"; }
    TempFolder m_dir;
};

TEST_F(CopyFolderIfChangedTest, FirstCopyMirrorsTheTree) {
    SetWriteTime(Src() + u"\\b.txt", 1234567890);
    // The destination is the first argument. The 5 counts files; created folders, such as the
    // empty one checked below, add nothing.
    EXPECT_EQ(CopyFolderIfChanged(Dst(), Src()), 5);
    EXPECT_EQ(ReadBytes(Dst() + u"\\z\\deep\\d.txt"), "d");
    EXPECT_EQ(ReadBytes(Dst() + u"\\c"), "no extension");
    EXPECT_TRUE(IsFolder(Dst() + u"\\empty"));
    // The copy keeps the source's last-write time.
    EXPECT_EQ(WriteTimeOf(Dst() + u"\\b.txt"), 1234567890);
}

TEST_F(CopyFolderIfChangedTest, UnchangedTreeCopiesNothing) {
    ASSERT_EQ(CopyFolderIfChanged(Dst(), Src()), 5);
    // Serves as a marker: copying carries over the source's time, so b.txt would lose the value
    // 1000 if it were written again.
    SetWriteTime(Dst() + u"\\b.txt", 1000);
    // Time stamps do not matter, only bytes.
    SetWriteTime(Src() + u"\\A.html", 2000000000);
    EXPECT_EQ(CopyFolderIfChanged(Dst(), Src()), 0);
    EXPECT_EQ(WriteTimeOf(Dst() + u"\\b.txt"), 1000);
}

TEST_F(CopyFolderIfChangedTest, OnlyTheChangedFileIsCopied) {
    ASSERT_EQ(CopyFolderIfChanged(Dst() + u"\\", Src() + u"\\"), 5);
    SetWriteTime(Dst() + u"\\b.txt", 1000);
    WriteBytes(Src() + u"\\m\\e.txt", "changed");
    // A file known only to the destination must survive, because the copy adds and updates but
    // does not delete.
    WriteBytes(Dst() + u"\\only-here.txt", "stays");
    EXPECT_EQ(CopyFolderIfChanged(Dst(), Src()), 1);
    EXPECT_EQ(ReadBytes(Dst() + u"\\m\\e.txt"), "changed");
    EXPECT_EQ(WriteTimeOf(Dst() + u"\\b.txt"), 1000);
    EXPECT_EQ(ReadBytes(Dst() + u"\\only-here.txt"), "stays");
}

TEST_F(CopyFolderIfChangedTest, MissingSourceCreatesNothing) {
    // -1 means that the copy could not start, as distinct from 0, where everything was already up
    // to date.
    EXPECT_EQ(CopyFolderIfChanged(Dst(), m_dir / u"missing"), -1);
    // The source has to be checked before any destination folder is made, or an empty "out" would
    // be left behind.
    EXPECT_FALSE(fs::exists(ToFsPath(m_dir / u"out")));
    EXPECT_EQ(CopyFolderIfChanged(Dst(), u""), -1);
    EXPECT_EQ(CopyFolderIfChanged(u"", Src()), -1);  // never a copy into the root
}

TEST_F(CopyFolderIfChangedTest, FailedCopiesAreNotCounted) {
    // A folder stands where b.txt should go, and the source holds a FIFO
    // that cannot be copied (and must not block the walk).
    MakeFolder(Dst() + u"\\b.txt");
    // Opening a FIFO for reading normally waits until some process opens it for writing, so a
    // plain open would hang the test.
    ASSERT_EQ(::mkfifo(ToFsPath(Src() + u"\\pipe").c_str(), 0600), 0);
    // The source offers six entries that are not folders, the five files and the pipe. b.txt and
    // the pipe fail, which leaves 4.
    EXPECT_EQ(CopyFolderIfChanged(Dst(), Src()), 4);
    EXPECT_TRUE(IsFolder(Dst() + u"\\b.txt"));
    EXPECT_EQ(ReadBytes(Dst() + u"\\A.html"), "A");
    // The next run tries the failing ones again and again counts nothing.
    EXPECT_EQ(CopyFolderIfChanged(Dst(), Src()), 0);
}

TEST_F(CopyFolderIfChangedTest, DestinationsAreMappedByPrefix) {
    // The source folder's own text recurs inside the tree: only the leading
    // occurrence is the source folder.
    std::u16string nested = Src() + Src();
    // With a source of \T\src this file lies at \T\src\T\src\n.txt. Only the first \T\src may be
    // swapped for the destination.
    WriteBytes(nested + u"\\n.txt", "nested");
    EXPECT_EQ(CopyFolderIfChanged(Dst(), Src()), 6);
    EXPECT_EQ(ReadBytes(Dst() + Src() + u"\\n.txt"), "nested");
    // Replacing every occurrence of the source text would have put the file below this doubled
    // destination path.
    EXPECT_FALSE(fs::exists(ToFsPath(Dst() + Dst())));
}

TEST(ProgramFolders, ModuleFolderIsTheRoot) {
    TempFolder dir;
    std::u16string out;
    {
        // The value ends in "/" and the result must still end in exactly one "\". This variable
        // names the folder directly, with no program name appended.
        ScopedEnv home("ZELK_SITOVA_HOME", dir.FsPath().native() + "/");
        ASSERT_TRUE(GetModuleFolder(out));
        EXPECT_EQ(out, dir.Path() + u"\\");
    }
    {
        // The override has to be absent here, or it would win over XDG_DATA_HOME, which is the
        // next choice.
        ScopedEnv home("ZELK_SITOVA_HOME", std::nullopt);
        ScopedEnv data("XDG_DATA_HOME", dir.FsPath().native() + "/data");
        ASSERT_TRUE(GetModuleFolder(out));
        EXPECT_EQ(out, dir.Path() + u"\\data\\zelk-sitova\\");
    }
    {
        ScopedEnv home("ZELK_SITOVA_HOME", std::nullopt);
        // A relative value is passed over, and the search falls through to .local/share below
        // HOME.
        ScopedEnv data("XDG_DATA_HOME", "relative/is/ignored");
        ScopedEnv user("HOME", dir.FsPath().native());
        ASSERT_TRUE(GetModuleFolder(out));
        EXPECT_EQ(out, dir.Path() + u"\\.local\\share\\zelk-sitova\\");
    }
    EXPECT_EQ(GetOsVersionCode(), 0);
}

TEST(ProgramFolders, SpecialFoldersFromTheUserDirsFile) {
    TempFolder dir;
    // Both variables are redirected so that the test neither reads the real user's settings nor
    // creates folders in the real home.
    ScopedEnv home("HOME", dir.FsPath().native());
    ScopedEnv config("XDG_CONFIG_HOME", dir.FsPath().native() + "/cfg");
    // Covers a comment line, a path relative to $HOME with non-ASCII characters, and an absolute
    // path. The desktop entry is left out so that its default is used below.
    WriteBytes(dir / u"cfg\\user-dirs.dirs",
               "# written by xdg-user-dirs-update\n"
               "XDG_DOCUMENTS_DIR=\"$HOME/文書\"\n"
               "XDG_PICTURES_DIR=\"" + dir.FsPath().native() + "/pics\"\n");
    std::u16string out;
    ASSERT_TRUE(GetSpecialFolderPath(CSIDL_PERSONAL, out));
    EXPECT_EQ(out, dir / u"文書");
    EXPECT_TRUE(IsFolder(out));  // created when missing
    ASSERT_TRUE(GetSpecialFolderPath(CSIDL_MYPICTURES, out));
    EXPECT_EQ(out, dir / u"pics");
    EXPECT_TRUE(IsFolder(out));
    // Not in the file: the default under the home folder.
    ASSERT_TRUE(GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY, out));
    EXPECT_EQ(out, dir / u"Desktop");
    // An id that is not supported must return false and leave the output as it was.
    out = u"unchanged";
    EXPECT_FALSE(GetSpecialFolderPath(0x1234, out));
    EXPECT_EQ(out, u"unchanged");
}

TEST(ProgramFolders, SpecialFoldersWithoutAUserDirsFile) {
    TempFolder dir;
    // The slash at the end of HOME must not turn into a doubled separator in the results.
    ScopedEnv home("HOME", dir.FsPath().native() + "/");
    // Without this variable the settings are looked for in the default place below HOME, which is
    // a fresh folder without such a file.
    ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
    std::u16string out;
    ASSERT_TRUE(GetSpecialFolderPath(CSIDL_PERSONAL, out));
    EXPECT_EQ(out, dir / u"Documents");
    ASSERT_TRUE(GetSpecialFolderPath(CSIDL_MYPICTURES, out));
    EXPECT_EQ(out, dir / u"Pictures");
    EXPECT_TRUE(IsFolder(out));
}

TEST(ProgramFolders, CurrentFolderInBackslashForm) {
    TempFolder dir;
    // The current folder belongs to the whole process, so it is saved here and restored before the
    // temporary folder goes away.
    const fs::path before = fs::current_path();
    fs::current_path(dir.FsPath());
    std::u16string out;
    // EXPECT rather than ASSERT, because an early return would skip the restore on the next line.
    EXPECT_TRUE(GetCurrentFolder(out));
    fs::current_path(before);
    // The system reports the current folder with links resolved, so the expected path is made
    // canonical too. The temporary folder may itself be reached through a link.
    EXPECT_EQ(out, FromFsPath(fs::canonical(dir.FsPath())));
}
