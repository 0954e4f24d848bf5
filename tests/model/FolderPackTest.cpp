// Folder packs on real folders: the exact bytes of a record, the way back
// onto disk, what is left out when storing, and damaged records that must
// be refused before anything is made.

#include "FolderPackFixtures.h"
#include "util/TempFolder.h"

#include "model/QFolderPack.h"
#include "platform/QArchive.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zelk::test {
namespace {

namespace fs = std::filesystem;
using zelk::testing::ReadBytes;
using zelk::testing::TempFolder;
using zelk::testing::Utf8;
using zelk::testing::WriteBytes;

// A work folder in a fresh temporary folder, in the program's "\" form.
class FolderPack : public ::testing::Test {
protected:
    // Naming the folder does not make it: Work() and Other() are paths inside m_temp, and each
    // exists only once a test or an unpacking creates it. The damaged record test relies on this
    // when it checks that Work() still does not exist.
    std::u16string Work() const { return m_temp / u"work"; }
    std::u16string Other() const { return m_temp / u"other"; }
    fs::path Fs(std::u16string_view path) const { return ToFsPath(path); }

    // The user folder of the ordering test, three levels deep.
    void MakeUserTree(std::u16string_view work) {
        // No folder is made here before the first file goes in, so the tree depends on WriteBytes
        // making missing parent folders. The folder "files" holds no file and has to be made by
        // itself.
        const std::u16string user = std::u16string(work) + u"\\user";
        WriteBytes(user + u"\\b.txt", "B");
        WriteBytes(user + u"\\A.txt", "a");
        WriteBytes(user + u"\\empty.dat", "");
        WriteBytes(user + u"\\image\\p.png", "PP");
        WriteBytes(user + u"\\image\\thumbs\\t.png", "T");
        fs::create_directories(Fs(user + u"\\files"));
    }

    // Packs Work()\folderName with paths relative to Work(), so the head reads "user" and not the
    // temporary path. The check is EXPECT_TRUE because ASSERT_TRUE cannot be used in a function
    // that returns a value.
    Bytes Store(std::u16string_view folderName, QFolderPackReport& report, unsigned nOptions = 0) {
        QArchive ar;
        EXPECT_TRUE(StoreFolderTree(ar, Work() + u"\\" + std::u16string(folderName), Work(), report, nOptions));
        return ar.TakeBuffer();
    }

    // GoogleTest builds a new fixture object for each test, so no test sees files that another one
    // left.
    TempFolder m_temp;
};

TEST_F(FolderPack, SubFoldersComeDepthFirstBeforeTheFilesInListingOrder) {
    MakeUserTree(Work());
    QFolderPackReport report;
    // A head counts direct children only: "user" has 2 folders and 3 files although 5 files lie
    // below it. Each sub-folder's whole record is finished before the next begins, which puts
    // t.png of the inner "thumbs" ahead of p.png of "image".
    const Bytes stored = Store(u"user", report);
    EXPECT_TRUE(report.IsEmpty());

    // Sub-folders before the folder's own files; names sorted without
    // regard to case ("A.txt" before "b.txt"); an empty file and an empty
    // folder still have their records.
    const Bytes expected = Concat({
        FolderHead(u"user", 2, 3),
        FolderHead(u"user\\files", 0, 0),
        FolderHead(u"user\\image", 1, 1),
        FolderHead(u"user\\image\\thumbs", 0, 1),
        FileRecord(u"t.png", "T"),
        FileRecord(u"p.png", "PP"),
        FileRecord(u"A.txt", "a"),
        FileRecord(u"b.txt", "B"),
        FileRecord(u"empty.dat", ""),
    });
    EXPECT_EQ(stored, expected);
}

// Storing a missing folder succeeds, since Store() expects true, and gives a head with both counts
// zero. A reader then finds the same record as for a folder that is there but empty.
TEST_F(FolderPack, AFolderThatIsMissingIsAnEmptyRecord) {
    QFolderPackReport report;
    EXPECT_EQ(Store(u"user", report), FolderHead(u"user", 0, 0));
}

TEST_F(FolderPack, UnpackingRecreatesTheTreeWithEmptyFilesAndFolders) {
    MakeUserTree(Work());
    // The length 4 is needed because the data has a zero byte; without it the string would end
    // after the first two bytes.
    WriteBytes(Work() + u"\\user\\画像\\写真１.jpg", std::string("\xFF\xD8\x00\x01", 4));
    QFolderPackReport report;
    const Bytes stored = Store(u"user", report);

    // The braces matter: with round brackets the line would declare a function named in with a
    // parameter called stored. The archive gets a copy, so stored stays as it was.
    QArchive in{Bytes(stored)};
    ASSERT_TRUE(LoadFolderTree(in, Other(), u"user", report)) << Utf8(in.GetErrorText());
    // Loading must use up exactly the record, so that whatever follows it in a larger archive
    // starts at the right place.
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_TRUE(report.IsEmpty());
    EXPECT_EQ(Snapshot(Fs(Other())), Snapshot(Fs(Work())));
    // Snapshot gives an empty map for a folder that is missing, so two missing trees would compare
    // equal. These direct checks also pin down that the empty file and the empty folder are really
    // there.
    EXPECT_TRUE(fs::is_regular_file(Fs(Other() + u"\\user\\empty.dat")));
    EXPECT_TRUE(fs::is_directory(Fs(Other() + u"\\user\\files")));
}

TEST_F(FolderPack, UnpackingReplacesFilesOfTheSameNameAndKeepsTheOthers) {
    MakeUserTree(Work());
    // The old content is longer than the single byte that replaces it, so a write that did not cut
    // the file first would leave a tail and fail the comparison below.
    WriteBytes(Other() + u"\\user\\A.txt", "old text, longer than the new");
    WriteBytes(Other() + u"\\user\\extra.txt", "keep");
    QFolderPackReport report;
    QArchive in(Store(u"user", report));
    ASSERT_TRUE(LoadFolderTree(in, Other(), u"user", report));
    EXPECT_EQ(ReadBytes(Other() + u"\\user\\A.txt"), "a");
    EXPECT_EQ(ReadBytes(Other() + u"\\user\\extra.txt"), "keep");
}

TEST_F(FolderPack, StoringLeavesOutLinksSpecialFilesAndNamesAPackCannotCarry) {
    const std::u16string user = Work() + u"\\user";
    WriteBytes(user + u"\\kept.txt", "k");
    // The links below lead out of the user folder to these targets. Following one would bring
    // "outside" or the folder "dir" into the pack.
    WriteBytes(Other() + u"\\secret.txt", "outside");
    fs::create_directories(Fs(Other() + u"\\dir"));
    fs::create_symlink(Fs(Other() + u"\\secret.txt"), Fs(user + u"\\link.txt"));
    fs::create_directory_symlink(Fs(Other() + u"\\dir"), Fs(user + u"\\linkdir"));
    // Opening a pipe for reading normally waits for a writer, so storing has to recognise it by
    // its type; trying to read it would hang the test.
    ASSERT_EQ(::mkfifo(Fs(user + u"\\pipe").c_str(), 0600), 0);
    // All three are legal file names on this system, but IsPackableName refuses them: one has two
    // dots in a row, one starts like a drive, one contains a control character.
    for (const char16_t* name : {u"a..b.txt", u"C:drive.txt", u"line\nbreak.txt"})
        WriteBytes(user + u"\\" + name, "x");

    QFolderPackReport report;
    const Bytes stored = Store(u"user", report);
    EXPECT_EQ(stored, Concat({FolderHead(u"user", 0, 1), FileRecord(u"kept.txt", "k")}));
    // Six entries: link.txt, linkdir, the pipe and the three names that cannot be packed. They are
    // kept apart from files that could not be read, and the head above counts just the one file
    // written.
    EXPECT_EQ(report.m_leftOut.size(), 6u);
    EXPECT_TRUE(report.m_unreadable.empty());

    const auto messages = FolderPackMessages(report);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(Utf8(messages[0]).find("link.txt"), std::string::npos);
}

TEST_F(FolderPack, ScriptCachesAreLeftOutOnlyWithTheOption) {
    WriteBytes(Work() + u"\\template\\t\\本文.content", "{}");
    WriteBytes(Work() + u"\\template\\t\\本文.sequence", "compiled");
    WriteBytes(Work() + u"\\template\\t\\OLD.SEQUENCE", "compiled");
    QFolderPackReport report;
    const Bytes kept = Store(u"template", report);
    // The same tree is stored twice. With the option the count in the head of "template\t" drops
    // from 3 to 1 along with the records, and OLD.SEQUENCE shows that the ending is matched
    // without regard to case.
    const Bytes skipped = Store(u"template", report, QPACK_SKIP_SCRIPT_CACHES);
    EXPECT_EQ(skipped, Concat({FolderHead(u"template", 1, 0), FolderHead(u"template\\t", 0, 1),
                               FileRecord(u"本文.content", "{}")}));
    EXPECT_EQ(kept, Concat({FolderHead(u"template", 1, 0), FolderHead(u"template\\t", 0, 3),
                            FileRecord(u"OLD.SEQUENCE", "compiled"), FileRecord(u"本文.content", "{}"),
                            FileRecord(u"本文.sequence", "compiled")}));
    EXPECT_TRUE(report.IsEmpty());

    // Reading with the option takes a file's caches as if they were not
    // there, so nothing stale stands beside the scripts.
    QArchive in{Bytes(kept)};
    QPackedFolder pack;
    // The record still says 3 files, so the reader has to step over the two caches to stay in
    // position while it hands back one file.
    ASSERT_TRUE(ReadFolderPack(in, u"template", pack, QPACK_SKIP_SCRIPT_CACHES));
    ASSERT_EQ(pack.m_folders.size(), 1u);
    ASSERT_EQ(pack.m_folders[0].m_files.size(), 1u);
    EXPECT_EQ(Utf8(pack.m_folders[0].m_files[0].m_strName), "本文.content");
}

TEST_F(FolderPack, FoldersDeeperThanAReaderTakesAreLeftOutAndTheRestReadsBack) {
    std::u16string folder = Work() + u"\\user";
    // The chain is "user" plus kMaxNesting + 5 folders, well past what a reader nests.
    for (int i = 0; i < QArchive::kMaxNesting + 5; ++i) folder += u"\\d";
    fs::create_directories(Fs(folder));
    QFolderPackReport report;
    const Bytes stored = Store(u"user", report);
    // The folder where the limit is reached is reported once, and those below it add no entries of
    // their own.
    EXPECT_EQ(report.m_leftOut.size(), 1u);
    QArchive in{Bytes(stored)};
    QPackedFolder pack;
    EXPECT_TRUE(ReadFolderPack(in, u"user", pack)) << Utf8(in.GetErrorText());
}

TEST_F(FolderPack, UnreadableFilesAreLeftOutOfTheCount) {
    // Root is not held back by permission bits, so the file would be read and the test would prove
    // nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    WriteBytes(Work() + u"\\user\\a.txt", "a");
    WriteBytes(Work() + u"\\user\\b.txt", "b");
    fs::permissions(Fs(Work() + u"\\user\\a.txt"), fs::perms::none);
    QFolderPackReport report;
    // The head says 1 file, not 2. A count that included the unreadable file would make a reader
    // look for a record that is not there.
    EXPECT_EQ(Store(u"user", report), Concat({FolderHead(u"user", 0, 1), FileRecord(u"b.txt", "b")}));
    ASSERT_EQ(report.m_unreadable.size(), 1u);
    const auto messages = FolderPackMessages(report);
    ASSERT_EQ(messages.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(Utf8(messages[0]).rfind("ファイルオープン失敗\r\n", 0), 0u);
}

// ---- Damaged records ---------------------------------------------------------

struct DamagedCase {
    const char* label;
    Bytes bytes;
    // The folder name the caller asks for. Where a case sets it to the same text as in the record,
    // the two agree, and the refusal must come from the name itself and not from a mismatch.
    std::u16string top = u"user";
};

std::vector<DamagedCase> DamagedCases() {
    std::vector<DamagedCase> cases;
    // The head and the data are in order here, so the file name is the one thing that can cause
    // the refusal. The next helper does the same for a sub-folder path.
    const auto file = [](std::u16string_view name) {
        return Concat({FolderHead(u"user", 0, 1), FileRecord(name, "x")});
    };
    const auto sub = [](std::u16string_view path) {
        return Concat({FolderHead(u"user", 1, 0), FolderHead(path, 0, 0)});
    };
    cases.push_back({"top path other than the site's folder", FolderHead(u"other", 0, 0)});
    cases.push_back({"top path into the data folder", FolderHead(u"data", 0, 0), u"data"});
    cases.push_back({"top path into the preview folder", FolderHead(u"temporary", 0, 0), u"temporary"});
    cases.push_back({"top path ..", FolderHead(u"..", 0, 0), u".."});
    cases.push_back({"top path rooted", FolderHead(u"\\user", 0, 0), u"\\user"});
    cases.push_back({"top path with a drive", FolderHead(u"C:\\user", 0, 0), u"C:\\user"});
    cases.push_back({"sub-folder ..", sub(u"user\\..")});
    cases.push_back({"sub-folder going up", sub(u"user\\..\\..\\etc")});
    cases.push_back({"sub-folder under another folder", sub(u"other\\x")});
    cases.push_back({"sub-folder rooted", sub(u"\\user\\x")});
    cases.push_back({"sub-folder with a drive", sub(u"user\\C:x")});
    // The head of "user" announces a direct child, so a path that skips a level is refused even
    // though it stays below "user".
    cases.push_back({"sub-folder two levels down", sub(u"user\\a\\b")});
    cases.push_back({"sub-folder with a slash", sub(u"user\\a/b")});
    cases.push_back({"sub-folder with an empty name", sub(u"user\\")});
    cases.push_back({"sub-folder same as parent", sub(u"user")});
    for (const char16_t* name : {u"..", u"../x", u"..\\x", u"\\etc\\passwd", u"/etc/passwd", u"C:\\x", u"C:x",
                                 u"a\\b", u"a/b", u"", u"bell\a"})
        cases.push_back({"file name", file(name)});
    // The largest positive 32-bit count with no bytes behind it. Such a count must fail against
    // the bytes left, not drive a loop or an allocation.
    cases.push_back({"huge sub-folder count", FolderHead(u"user", 0x7FFFFFFF, 0)});
    cases.push_back({"huge file count", FolderHead(u"user", 0, 0x7FFFFFFF)});
    // Read as signed 32-bit values, 0xFFFFFFFF is -1 and 0x80000000 in the next case is the lowest
    // negative number.
    cases.push_back({"negative sub-folder count", FolderHead(u"user", 0xFFFFFFFF, 0)});
    cases.push_back({"negative file count", FolderHead(u"user", 0, 0x80000000)});
    {
        Bytes b = FolderHead(u"user", 0, 1);
        AnyStr(b, u"big.bin");
        // The record claims 4294967295 bytes and 3 follow.
        Le32(b, 0xFFFFFFFF);
        b.insert(b.end(), {1, 2, 3});
        cases.push_back({"file longer than the bytes left", b});
    }
    {
        // One level more than a reader nests.
        Bytes b;
        std::u16string path = u"user";
        // The loop writes kMaxNesting + 1 heads, each with one child except the last, which has
        // none. The counts are therefore complete, and depth alone is wrong.
        for (int i = 0; i <= QArchive::kMaxNesting; ++i) {
            Append(b, FolderHead(path, i < QArchive::kMaxNesting ? 1 : 0, 0));
            path += u"\\d";
        }
        cases.push_back({"nesting too deep", b});
    }
    return cases;
}

TEST_F(FolderPack, DamagedRecordsAreRefusedBeforeAnythingIsMade) {
    for (const DamagedCase& c : DamagedCases()) {
        QArchive in{Bytes(c.bytes)};
        QFolderPackReport report;
        // The checks are EXPECT, not ASSERT, so one failing case does not hide those after it, and
        // the label tells which one failed.
        EXPECT_FALSE(LoadFolderTree(in, Work(), c.top, report)) << c.label;
        EXPECT_TRUE(in.Failed()) << c.label;
        EXPECT_FALSE(in.GetErrorText().empty()) << c.label;
        EXPECT_FALSE(fs::exists(Fs(Work()))) << c.label;
    }
}

// Each name sits close to a refused one: a single dot instead of two, a leading dot, and a colon
// after two characters, where a drive has one letter before it.
TEST_F(FolderPack, WellFormedNeighboursOfTheDamagedCasesAreRead) {
    // The checks refuse exactly the damage: names that only look alike pass.
    const Bytes ok = Concat({FolderHead(u"user", 1, 2), FolderHead(u"user\\a.b", 0, 1), FileRecord(u".hidden", "h"),
                             FileRecord(u"ab:c.txt", "1"), FileRecord(u"12:30.txt", "2")});
    QArchive in{Bytes(ok)};
    QFolderPackReport report;
    ASSERT_TRUE(LoadFolderTree(in, Work(), u"user", report)) << Utf8(in.GetErrorText());
    EXPECT_TRUE(report.IsEmpty());
    EXPECT_EQ(ReadBytes(Work() + u"\\user\\a.b\\.hidden"), "h");
    EXPECT_EQ(ReadBytes(Work() + u"\\user\\12:30.txt"), "2");
}

TEST_F(FolderPack, EveryTruncationOfAPackIsRefused) {
    MakeUserTree(Work());
    QFolderPackReport report;
    const Bytes stored = Store(u"user", report);
    // The loop stops short of the full size, which is the one length that must load. The last
    // record is the empty file, so the longest cut leaves three of the four bytes of its length
    // field and still has to fail. ReadFolderPack is used since it takes no target folder.
    for (std::size_t n = 0; n < stored.size(); ++n) {
        QArchive in(Bytes(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(n)));
        QPackedFolder pack;
        EXPECT_FALSE(ReadFolderPack(in, u"user", pack)) << "cut at " << n;
        EXPECT_TRUE(in.Failed()) << "cut at " << n;
    }
}

// ---- Writing confined to the work folder --------------------------------------

TEST_F(FolderPack, LinksInTheWorkFolderAreReplacedNotFollowed) {
    MakeUserTree(Work());
    QFolderPackReport report;
    const Bytes stored = Store(u"user", report);

    // The target's user folder is a link to a folder outside, and a file
    // in the image folder is a link to a file outside.
    const std::u16string base = m_temp / u"base";
    fs::create_directories(Fs(Other() + u"\\outside"));
    WriteBytes(Other() + u"\\target.png", "must stay");
    fs::create_directories(Fs(base));
    fs::create_directory_symlink(Fs(Other() + u"\\outside"), Fs(base + u"\\user"));
    // Reading moves through the archive, so each of the two loads gets its own copy of the bytes.
    QArchive first{Bytes(stored)};
    ASSERT_TRUE(LoadFolderTree(first, base, u"user", report));
    // is_symlink looks at the entry itself without following it, so this shows that "user" is now
    // a real folder. The empty "outside" shows that nothing was written through the link.
    EXPECT_FALSE(fs::is_symlink(Fs(base + u"\\user")));
    EXPECT_TRUE(fs::is_empty(Fs(Other() + u"\\outside")));

    // The first load left a regular file here; it has to go before a link can take its name.
    fs::remove(Fs(base + u"\\user\\image\\p.png"));
    fs::create_symlink(Fs(Other() + u"\\target.png"), Fs(base + u"\\user\\image\\p.png"));
    QArchive second{Bytes(stored)};
    ASSERT_TRUE(LoadFolderTree(second, base, u"user", report));
    EXPECT_FALSE(fs::is_symlink(Fs(base + u"\\user\\image\\p.png")));
    EXPECT_EQ(ReadBytes(base + u"\\user\\image\\p.png"), "PP");
    EXPECT_EQ(ReadBytes(Other() + u"\\target.png"), "must stay");
    EXPECT_TRUE(report.IsEmpty());
}

// Here the link is the work folder itself, one level above the links of the test before. It too is
// replaced, and the folder it pointed to stays empty.
TEST_F(FolderPack, AWorkFolderThatIsALinkIsReplacedByARealFolder) {
    MakeUserTree(Work());
    QFolderPackReport report;
    const Bytes stored = Store(u"user", report);
    const std::u16string base = m_temp / u"linked";
    fs::create_directories(Fs(Other()));
    fs::create_directory_symlink(Fs(Other()), Fs(base));
    QArchive in{Bytes(stored)};
    ASSERT_TRUE(LoadFolderTree(in, base, u"user", report));
    EXPECT_FALSE(fs::is_symlink(Fs(base)));
    EXPECT_EQ(ReadBytes(base + u"\\user\\A.txt"), "a");
    EXPECT_TRUE(fs::is_empty(Fs(Other())));
}

TEST_F(FolderPack, AFileThatCannotBeMadeIsReportedAndTheOthersAreWritten) {
    MakeUserTree(Work());
    QFolderPackReport report;
    const Bytes stored = Store(u"user", report);
    // A folder already has the name of a file in the pack, so that file cannot be opened for
    // writing.
    fs::create_directories(Fs(Other() + u"\\user\\A.txt"));
    QArchive in{Bytes(stored)};
    // One file that cannot be made does not fail the load: the result is still true, and the
    // caller learns of the problem from the report.
    ASSERT_TRUE(LoadFolderTree(in, Other(), u"user", report));
    ASSERT_EQ(report.m_notCreated.size(), 1u);
    EXPECT_EQ(report.m_notCreated[0], Other() + u"\\user\\A.txt");
    EXPECT_EQ(ReadBytes(Other() + u"\\user\\b.txt"), "B");

    const auto messages = FolderPackMessages(report);
    ASSERT_EQ(messages.size(), 1u);
    // The report keeps the path in the "\" form, while the message shows it in the form of this
    // system.
    EXPECT_EQ(Utf8(messages[0]), "ファイル作成失敗\r\n" + Fs(Other() + u"\\user\\A.txt").string());
}

// Entries whose names this system cannot hold are held, unpacked nowhere,
// and stored again exactly where they were, byte for byte, among what the
// folders hold by then.
TEST_F(FolderPack, EntriesWithNamesTooLongHereAreHeldAndStoredAgain) {
    // Names that a Windows system holds (at most 255 UTF-16 units) but this
    // one cannot (more than 255 bytes in UTF-8).
    const std::u16string longFile = std::u16string(100, u'あ') + u".txt";  // 104 units, 304 bytes
    const std::u16string longFolder(100, u'フ');                          // 100 units, 300 bytes
    ASSERT_GT(WideToUtf8(longFile).size(), 255u);
    // As a Windows system would have packed it, in name order; later with
    // a file "b.txt" added.
    const auto userPack = [&](bool bWithB) {
        // An empty Bytes adds nothing when Concat joins the parts, so without "b.txt" only the
        // count in the head and that one record differ.
        return Concat({
            FolderHead(u"user", 2, bWithB ? 3 : 2),
            FolderHead(u"user\\image", 0, 1),
            FileRecord(u"p.png", "PP"),
            FolderHead(u"user\\" + longFolder, 1, 1),
            FolderHead(u"user\\" + longFolder + u"\\sub", 0, 1),
            FileRecord(u"deep.txt", "deep"),
            FileRecord(u"inside.txt", "inside"),
            FileRecord(u"a.txt", "a"),
            bWithB ? FileRecord(u"b.txt", "b") : Bytes(),
            FileRecord(longFile, std::string("\0held bytes\xFF", 12)),
        });
    };
    const Bytes packed = userPack(false);

    QArchive in{Bytes(packed)};
    QPackedFolder pack;
    ASSERT_TRUE(ReadFolderPack(in, u"user", pack)) << Utf8(in.GetErrorText());
    QFolderPackReport report;
    std::vector<QHeldPackEntry> held;
    // The span does not own the bytes, so the archive must stay alive and unchanged up to the last
    // WriteFolderPack at the end of the test.
    const std::span<const std::uint8_t> source(in.GetBuffer().data(), in.GetBuffer().size());
    // The long folder counts once, together with the sub-folder and the two files in it; the long
    // file is the second.
    EXPECT_EQ(WriteFolderPack(pack, source, Work(), report, &held), 2);

    // The rest is unpacked; the two are held and named once, apart from
    // files that failed.
    EXPECT_EQ(Snapshot(Fs(Work() + u"\\user")),
              (TreeSnapshot{{"a.txt", "a"}, {"image/", ""}, {"image/p.png", "PP"}}));
    EXPECT_TRUE(report.m_notCreated.empty());
    EXPECT_EQ(report.m_held, (std::vector<std::u16string>{Work() + u"\\user\\" + longFolder,
                                                          Work() + u"\\user\\" + longFile}));
    const auto messages = FolderPackMessages(report);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(Utf8(messages[0]).find("名前が長すぎるため展開できませんでした"), std::string::npos);
    EXPECT_NE(Utf8(messages[0]).find(WideToUtf8(longFile)), std::string::npos);
    ASSERT_EQ(held.size(), 2u);

    // Stored again unchanged: the very same bytes, and nothing to report.
    QFolderPackReport storeReport;
    QArchive out;
    // On disk "user" now has one sub-folder and one file. The held entries raise both counts in
    // its head to 2 and go back in at their places in name order.
    ASSERT_TRUE(StoreFolderTree(out, Work() + u"\\user", Work(), storeReport, 0, held));
    EXPECT_EQ(out.GetBuffer(), packed);
    EXPECT_TRUE(storeReport.IsEmpty());

    // A file added since takes its place in name order ("b.txt" after
    // "a.txt", before the Japanese name); a folder deleted since takes its
    // held entries with it.
    WriteBytes(Work() + u"\\user\\b.txt", "b");
    QArchive again;
    ASSERT_TRUE(StoreFolderTree(again, Work() + u"\\user", Work(), storeReport, 0, held));
    EXPECT_EQ(again.GetBuffer(), userPack(true));
    fs::remove_all(Fs(Work() + u"\\user"));
    QArchive gone;
    // The folder is gone, so this gives the empty record of a missing folder even though held
    // entries are passed in.
    ASSERT_TRUE(StoreFolderTree(gone, Work() + u"\\user", Work(), storeReport, 0, held));
    EXPECT_EQ(gone.GetBuffer(), FolderHead(u"user", 0, 0));

    // Without a place to hold them they are files that could not be made.
    QFolderPackReport unheld;
    // The last argument is left out this time. The long folder is again one entry, not one for
    // each file in it.
    WriteFolderPack(pack, source, Other(), unheld);
    EXPECT_TRUE(unheld.m_held.empty());
    EXPECT_EQ(unheld.m_notCreated.size(), 2u);
}

TEST(FolderPackMessages, ListAScreenfulOfPathsThenCountTheRest) {
    QFolderPackReport report;
    // The names run from "fa" to "fy". The first 20 end at "ft" and are listed; "fu" is the 21st
    // and falls under the 5 that are only counted.
    for (int i = 0; i < 25; ++i) report.m_notCreated.push_back(u"\\w\\f" + std::u16string(1, char16_t(u'a' + i)));
    const auto messages = FolderPackMessages(report);
    ASSERT_EQ(messages.size(), 1u);
    const std::string text = Utf8(messages[0]);
    EXPECT_NE(text.find("/w/ft\r\n"), std::string::npos);
    EXPECT_EQ(text.find("/w/fu"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\r\nほか 5 件"));
}

TEST(FolderPackNames, WhatAPackMayCarry) {
    struct Case {
        const char16_t* name;
        bool packable;
        bool top;
    };
    // The names "data", "Temporary" and "WEB" may be carried inside a pack but not as its top
    // folder, and capitals make no difference. A single letter before a colon is taken as a drive,
    // so "c:x" is refused while "ab:c" passes.
    const Case cases[] = {
        {u"user", true, true},         {u"template", true, true},  {u"写真.jpg", true, true},
        {u".hidden", true, true},      {u"ab:c", true, true},       {u"data", true, false},
        {u"Temporary", true, false},   {u"WEB", true, false},      {u"", false, false},
        {u".", false, false},          {u"..", false, false},      {u"a..b", false, false},
        {u"a\\b", false, false},       {u"a/b", false, false},     {u"C:", false, false},
        {u"c:x", false, false},        {u"\\x", false, false},     {u"tab\t", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPackableName(c.name), c.packable) << Utf8(c.name);
        EXPECT_EQ(IsPackTopName(c.name), c.top) << Utf8(c.name);
    }
    // The name has to end in ".sequence", in capitals or not; the bare word without the dot is no
    // cache.
    EXPECT_TRUE(IsScriptCacheName(u"a.sequence"));
    EXPECT_TRUE(IsScriptCacheName(u"A.Sequence"));
    EXPECT_FALSE(IsScriptCacheName(u"a.sequence.txt"));
    EXPECT_FALSE(IsScriptCacheName(u"sequence"));
}

}  // namespace
}  // namespace zelk::test
