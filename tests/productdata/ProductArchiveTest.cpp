// Unpacking the service's archives: which entries are written, passed over
// or make the archive refused, and that a refused or damaged archive
// writes nothing.

#include "model/util/QTextEncoding.h"
#include "productdata/QProductArchive.h"
#include "tests/model/util/TempFolder.h"
#include "tests/platform/FtpTestServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zelk {
namespace {

using zelk::testing::DamageFile;
using zelk::testing::ReadBytes;
using zelk::testing::TempFolder;
using zelk::testing::Utf8;
using zelk::testing::WriteBytes;
using zelk::testing::WriteZip;

// Gives the regular files below a folder as sorted paths relative to it, the state both tests
// compare with after unpacking. Sorting is needed because directory iteration has no fixed order.
// Subfolders are searched as well, so a file unpacked into "sub" would show up as an extra name,
// while a folder without files leaves no trace in the result.
std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) names.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ProductArchive, EntriesTable) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
        QUnzipResult result;
        std::vector<std::string> files;  // in the destination afterwards
        // Name of the entry that made the archive refused, exactly as stored in it; empty when the
        // result is Done.
        const char* refused;
    };
    // A good entry ahead of a bad one, as with "ok.csv" before "../x.csv", must not be left behind
    // either. "sub/../../x.csv" starts with a folder yet is expected to be refused, not passed
    // over like "sub/inner.csv". In "a\x01.csv" the dot ends the hex escape; a hex digit there
    // would become part of it.
    const Case cases[] = {
        {"one data file", {{"data_all_1.csv", "a"}}, QUnzipResult::Done, {"data_all_1.csv"}, ""},
        {"folders and their files are passed over",
         {{"top.CSV", "t"}, {"sub/", ""}, {"sub/inner.csv", "i"}, {"sub/deeper/x.txt", "x"}},
         QUnzipResult::Done, {"top.CSV"}, ""},
        {"a name leading out of the folder", {{"ok.csv", "o"}, {"../x.csv", "x"}}, QUnzipResult::Refused, {},
         "../x.csv"},
        {"a name leading out through a folder", {{"sub/../../x.csv", "x"}}, QUnzipResult::Refused, {}, "sub/../../x.csv"},
        {"a rooted name", {{"/tmp/x.csv", "x"}}, QUnzipResult::Refused, {}, "/tmp/x.csv"},
        {"a drive name", {{"C:x.csv", "x"}}, QUnzipResult::Refused, {}, "C:x.csv"},
        {"a backslash path", {{"..\\x.csv", "x"}}, QUnzipResult::Refused, {}, "..\\x.csv"},
        {"a file like the product database", {{"data_all_1.csv", "a"}, {"Zelmart.mdb", "db"}}, QUnzipResult::Refused,
         {}, "Zelmart.mdb"},
        {"a control character", {{"a\x01.csv", "x"}}, QUnzipResult::Refused, {}, "a\x01.csv"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const auto archive = folder.FsPath() / "archive.zip";
        WriteZip(archive, c.entries);
        // One level below the temporary folder, so that "../x.csv" and "sub/../../x.csv" would
        // both land on the folder's own "x.csv", which the last check of the loop looks for. It
        // also keeps archive.zip out of the listing.
        const auto destination = folder.FsPath() / "out";
        std::filesystem::create_directories(destination);
        std::vector<std::u16string> written;
        std::u16string refused;
        EXPECT_EQ(UnzipProductArchive(FromFsPath(archive), FromFsPath(destination), written, refused), c.result)
            << c.what;
        EXPECT_EQ(FilesIn(destination), c.files) << c.what;
        EXPECT_EQ(written.size(), c.files.size()) << c.what;
        EXPECT_EQ(Utf8(refused), c.refused) << c.what;
        EXPECT_FALSE(std::filesystem::exists(folder.FsPath() / "x.csv")) << c.what;
    }
}

TEST(ProductArchive, DamagedOrForeignFilesWriteNothing) {
    TempFolder folder;
    const auto archive = folder.FsPath() / "bad.zip";
    WriteZip(archive, {{"first.csv", "first entry bytes"}, {"second.csv", "second entry bytes"}});
    // Only the second entry's content is hit. The first is still whole, so an unpacker that wrote
    // entries as it went would leave first.csv behind.
    DamageFile(archive, "second entry");
    std::vector<std::u16string> written;
    std::u16string entry;
    EXPECT_EQ(UnzipProductArchive(FromFsPath(archive), folder.Path(), written, entry), QUnzipResult::Damaged);
    EXPECT_EQ(entry, u"second.csv");
    EXPECT_TRUE(written.empty());
    // The archive lies in the destination itself, so it is the one file expected there.
    EXPECT_EQ(FilesIn(folder.FsPath()), std::vector<std::string>{"bad.zip"});

    WriteBytes(folder / u"plain.zip", "PK but not really");
    EXPECT_EQ(UnzipProductArchive(folder / u"plain.zip", folder.Path(), written, entry), QUnzipResult::NotOpened);
}

}  // namespace
}  // namespace zelk
