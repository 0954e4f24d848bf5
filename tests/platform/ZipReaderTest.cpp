// Real zip archives written with minizip: entry names in UTF-8 and CP932,
// extraction through a temporary file, and damaged or foreign files.

#include "model/util/QTextEncoding.h"
#include "platform/QZipReader.h"
#include "tests/model/util/TempFolder.h"
#include "tests/platform/FtpTestServer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zelk {
namespace {

using zelk::testing::DamageFile;
using zelk::testing::ReadBytes;
using zelk::testing::TempFolder;
using zelk::testing::WriteBytes;
using zelk::testing::WriteZip;

TEST(ZipReader, NamesAndExtraction) {
    TempFolder folder;
    const auto archive = folder.FsPath() / "a.zip";
    // WideToAnsi makes the first name CP932 bytes. "sub/" is an entry without content whose
    // trailing slash marks a folder. The second archive, written with true, takes its name as
    // UTF-8 bytes.
    WriteZip(archive, {{WideToAnsi(u"商品_all.csv"), "1,2\r\n"}, {"sub/", ""}, {"sub/x.csv", "x"}});
    const auto utf8 = folder.FsPath() / "u.zip";
    WriteZip(utf8, {{"差分.csv", "d"}}, true);

    QZipReader reader;
    ASSERT_TRUE(reader.Open(FromFsPath(archive)));
    ASSERT_EQ(reader.GetEntries().size(), 3u);
    EXPECT_EQ(reader.GetEntries()[0].strName, u"商品_all.csv");
    EXPECT_EQ(reader.GetEntries()[0].nSize, 5u);
    EXPECT_TRUE(reader.GetEntries()[1].bFolder);
    EXPECT_EQ(reader.GetEntries()[2].strName, u"sub/x.csv");
    WriteBytes(folder / u"out.csv", "older");
    // The target already holds "older", which the five bytes of the entry must replace completely.
    ASSERT_TRUE(reader.ExtractEntry(0, folder / u"out.csv"));
    EXPECT_EQ(ReadBytes(folder / u"out.csv"), "1,2\r\n");
    // The three entries have the indexes 0 to 2, so 3 is one past the last and must be refused.
    EXPECT_FALSE(reader.ExtractEntry(3, folder / u"none.csv"));

    QZipReader named;
    ASSERT_TRUE(named.Open(FromFsPath(utf8)));
    EXPECT_EQ(named.GetEntries().at(0).strName, u"差分.csv");
}

TEST(ZipReader, DamagedEntriesLeaveNothing) {
    TempFolder folder;
    const auto archive = folder.FsPath() / "bad.zip";
    WriteZip(archive, {{"a.csv", "0123456789abcdef"}});
    // The damage hits the entry's content and not the archive's directory, so Open still succeeds
    // and the fault shows only while unpacking.
    DamageFile(archive, "0123456789");
    QZipReader reader;
    ASSERT_TRUE(reader.Open(FromFsPath(archive)));
    // A file already at the target shows that a failed extraction neither overwrites nor removes
    // it.
    WriteBytes(folder / u"a.csv", "previous");
    EXPECT_FALSE(reader.ExtractEntry(0, folder / u"a.csv"));
    EXPECT_EQ(ReadBytes(folder / u"a.csv"), "previous");
    EXPECT_FALSE(std::filesystem::exists(folder.FsPath() / "a.csv.unzipping"));

    WriteBytes(folder / u"plain.zip", "not an archive at all");
    EXPECT_FALSE(reader.Open(folder / u"plain.zip"));
    EXPECT_FALSE(reader.Open(folder / u"missing.zip"));
    // The reader held the entry of bad.zip before; after the failed opens it must not linger.
    EXPECT_TRUE(reader.GetEntries().empty());
}

}  // namespace
}  // namespace zelk
