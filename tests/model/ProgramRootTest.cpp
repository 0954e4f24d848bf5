// Filling the program root from the installed defaults.

#include "model/QProgramRoot.h"

#include "model/util/PathForm.h"
#include "tests/model/RootFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

using namespace zelk;
using zelk::testing::ReadBytes;
using zelk::testing::ScopedEnv;
using zelk::testing::TempFolder;
using zelk::testing::WriteBytes;

namespace fs = std::filesystem;

namespace {

// Every regular file below the folder, by relative path, with its bytes.
std::map<std::string, std::string> FilesBelow(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // On a directory entry, is_regular_file looks through a link to its target, so links need
        // a test of their own. Folders are skipped too, which means a missing empty folder would
        // not show in a comparison.
        if (!entry.is_regular_file() || entry.is_symlink()) continue;
        // Keys are relative to the folder walked, so the maps of two trees in different places
        // compare equal when names and bytes agree.
        files[entry.path().lexically_relative(folder).string()] = ReadBytes(FromFsPath(entry.path()));
    }
    return files;
}

mode_t ModeOf(const fs::path& path) {
    // lstat reports on a link itself rather than its target. The mask drops the file type bits, so
    // 0100600 becomes 0600, and a path that cannot be examined gives 0, which matches none of the
    // modes expected below.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Folder arguments end in a backslash, the same form in which GetDefaultsFolder and
// PrepareProgramRoot return theirs.
std::u16string Folder(const TempFolder& dir, std::u16string_view relative) { return dir / relative + u"\\"; }

}  // namespace

TEST(ProgramRoot, AnEmptyRootReceivesEveryShippedFile) {
    const std::u16string defaults = GetDefaultsFolder();
    ASSERT_FALSE(defaults.empty());
    const fs::path shipped = ToFsPath(defaults);
    const auto expected = FilesBelow(shipped);
    // Without these two checks an empty defaults folder would let the comparisons below pass while
    // proving nothing.
    ASSERT_TRUE(expected.count("sitova.ini"));
    ASSERT_TRUE(expected.count("tools.ini"));

    TempFolder dir;
    const std::u16string root = Folder(dir, u"root");
    EXPECT_TRUE(NeedsFirstFill(root));
    // The result counts copied files only, not the folders made for them.
    EXPECT_EQ(FillProgramRoot(root, defaults), static_cast<int>(expected.size()));
    EXPECT_EQ(FilesBelow(dir.FsPath() / "root"), expected);
    EXPECT_FALSE(NeedsFirstFill(root));
    // A second fill finds everything there.
    EXPECT_EQ(FillProgramRoot(root, defaults), 0);
}

TEST(ProgramRoot, AUsersFilesAreNeverReplaced) {
    TempFolder dir;
    WriteBytes(dir / u"defaults\\sitova.ini", "[URL]\n");
    WriteBytes(dir / u"defaults\\tools.ini", "[ツールパス]\nブラウザ1=/usr/bin/firefox-esr\n");
    WriteBytes(dir / u"defaults\\template\\default\\define.txt", "#名称(標準);");
    WriteBytes(dir / u"defaults\\data_source\\zelk.ini", "[FTP]\nユーザーID=u\n");

    WriteBytes(dir / u"root\\tools.ini", "[ツールパス]\nブラウザ1=/opt/mine\n");
    WriteBytes(dir / u"root\\template\\default\\define.txt", "#名称(私の);");
    fs::create_directories(dir.FsPath() / "root" / "data_source" / "zelk.ini");  // a folder in the way

    // Four defaults meet three taken names, one of them taken by a folder, so only sitova.ini is
    // copied and the count is 1.
    EXPECT_EQ(FillProgramRoot(Folder(dir, u"root"), Folder(dir, u"defaults")), 1);
    EXPECT_EQ(ReadBytes(dir / u"root\\tools.ini"), "[ツールパス]\nブラウザ1=/opt/mine\n");
    EXPECT_EQ(ReadBytes(dir / u"root\\template\\default\\define.txt"), "#名称(私の);");
    EXPECT_TRUE(fs::is_directory(dir.FsPath() / "root" / "data_source" / "zelk.ini"));
    EXPECT_EQ(ReadBytes(dir / u"root\\sitova.ini"), "[URL]\n");
}

TEST(ProgramRoot, LinksInTheDefaultsAreNotFollowedAndPasswordsStayPrivate) {
    TempFolder dir;
    const fs::path base = dir.FsPath();
    WriteBytes(dir / u"elsewhere\\secret.txt", "not ours");
    WriteBytes(dir / u"defaults\\sitova.ini", "[URL]\n");
    WriteBytes(dir / u"defaults\\data_source\\with.ini", "[FTP]\nユーザーID=u\nパスワード=0011AABB\n");
    WriteBytes(dir / u"defaults\\data_source\\without.ini", "[FTP]\nユーザーID=u\nパスワード=\n");
    // Both files start with the same mode, so a difference between their copies can come only from
    // the password value.
    fs::permissions(base / "defaults" / "data_source" / "with.ini", fs::perms(0644));
    fs::permissions(base / "defaults" / "data_source" / "without.ini", fs::perms(0644));
    fs::create_symlink(base / "elsewhere" / "secret.txt", base / "defaults" / "linked.txt");
    fs::create_directory_symlink(base / "elsewhere", base / "defaults" / "linked-folder");

    // The three are sitova.ini, with.ini and without.ini. Following the links would add linked.txt
    // and linked-folder/secret.txt and give 5.
    EXPECT_EQ(FillProgramRoot(Folder(dir, u"root"), Folder(dir, u"defaults")), 3);
    // symlink_status does not follow links, so a link copied as a link, even a dangling one, would
    // also be caught.
    EXPECT_FALSE(fs::exists(fs::symlink_status(base / "root" / "linked.txt")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(base / "root" / "linked-folder")));
    EXPECT_EQ(ModeOf(base / "root" / "data_source" / "with.ini"), 0600u);
    // The exact mode is left open: the owner must be able to read and write, and the next check
    // wants some further bit set, so an empty password does not make the copy private.
    EXPECT_EQ(ModeOf(base / "root" / "data_source" / "without.ini") & 0600u, 0600u);
    EXPECT_NE(ModeOf(base / "root" / "data_source" / "without.ini"), 0600u);
}

TEST(ProgramRoot, MissingDefaultsCopyNothing) {
    TempFolder dir;
    // A missing source gives -1, distinct from the 0 of a fill that found everything in place, and
    // the root folder is not created either.
    EXPECT_EQ(FillProgramRoot(Folder(dir, u"root"), Folder(dir, u"none")), -1);
    EXPECT_EQ(FillProgramRoot(u"", Folder(dir, u"none")), -1);
    EXPECT_FALSE(fs::exists(dir.FsPath() / "root"));
}

TEST(ProgramRoot, DefaultsFolderComesFromTheVariableElseTheBuild) {
    {
        ScopedEnv env("ZELK_SITOVA_DEFAULTS", "/opt/zelk/defaults/");
        EXPECT_EQ(GetDefaultsFolder(), u"\\opt\\zelk\\defaults\\");
    }
    ScopedEnv env("ZELK_SITOVA_DEFAULTS", std::nullopt);
    EXPECT_EQ(GetDefaultsFolder(), FromFsPath(fs::path(ZELK_DEFAULTS_DIR).lexically_normal()) + u"\\");
}

TEST(ProgramRoot, PrepareMakesAPrivateRootAndFillsItOnlyOnTheFirstStart) {
    TempFolder dir;
    WriteBytes(dir / u"defaults\\sitova.ini", "[URL]\n");
    WriteBytes(dir / u"defaults\\tools.ini", "[ツールパス]\n");
    // Both folders are redirected into the temporary folder before the first call, so the test
    // does not depend on the installed defaults or the user's own root.
    ScopedEnv defaults("ZELK_SITOVA_DEFAULTS", (dir.FsPath() / "defaults").string());
    ScopedEnv home("ZELK_SITOVA_HOME", (dir.FsPath() / "home" / "zelk").string());

    std::u16string root;
    ASSERT_TRUE(PrepareProgramRoot(root));
    // Neither level of home/zelk exists beforehand, and the variable has no trailing separator;
    // the returned root has one.
    EXPECT_EQ(root, dir / u"home\\zelk\\");
    EXPECT_EQ(ModeOf(dir.FsPath() / "home" / "zelk"), 0700u);
    EXPECT_EQ(ReadBytes(dir / u"home\\zelk\\tools.ini"), "[ツールパス]\n");

    // The user removed "tools.ini" on purpose: a later start keeps it so.
    fs::remove(dir.FsPath() / "home" / "zelk" / "tools.ini");
    // The fill is skipped as a whole because sitova.ini is still present. FillProgramRoot called
    // directly would put tools.ini back, since it copies each default whose name is free.
    ASSERT_TRUE(PrepareProgramRoot(root));
    EXPECT_FALSE(fs::exists(dir.FsPath() / "home" / "zelk" / "tools.ini"));

    // A root without "sitova.ini" (a fill cut short) is completed, keeping
    // what is there.
    fs::remove(dir.FsPath() / "home" / "zelk" / "sitova.ini");
    // The text differs from the default, so an overwrite during the completing fill would show.
    WriteBytes(dir / u"home\\zelk\\tools.ini", "mine");
    ASSERT_TRUE(PrepareProgramRoot(root));
    EXPECT_EQ(ReadBytes(dir / u"home\\zelk\\sitova.ini"), "[URL]\n");
    EXPECT_EQ(ReadBytes(dir / u"home\\zelk\\tools.ini"), "mine");
}
