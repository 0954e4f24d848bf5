#include "model/util/Utf8File.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zelk;
using namespace zelk::testing;

TEST(ReadUtf8File, ReadsTheWholeFileAsText) {
    TempFolder dir;
    WriteBytes(dir / u"a.html", "abc \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80");
    std::u16string text;
    EXPECT_EQ(ReadUtf8File(dir / u"a.html", text), 9);  // the emoji is two units
    EXPECT_EQ(text, u"abc 日本 \U0001F600");
}

TEST(ReadUtf8File, KeepsTheByteOrderMarkAsACharacter) {
    TempFolder dir;
    WriteBytes(dir / u"bom.txt", "\xEF\xBB\xBFx");
    std::u16string text;
    EXPECT_EQ(ReadUtf8File(dir / u"bom.txt", text), 2);
    EXPECT_EQ(text, u"\uFEFFx");
}

TEST(ReadUtf8File, StopsAtTheFirstZeroByte) {
    TempFolder dir;
    WriteBytes(dir / u"z.txt", std::string("ab\0cd", 5));
    std::u16string text;
    EXPECT_EQ(ReadUtf8File(dir / u"z.txt", text), 2);
    EXPECT_EQ(text, u"ab");
}

TEST(ReadUtf8File, FailureLeavesTheTextUnchanged) {
    TempFolder dir;
    std::u16string text = u"before";
    EXPECT_EQ(ReadUtf8File(dir / u"missing.txt", text), 0);
    EXPECT_EQ(text, u"before");
    EXPECT_EQ(ReadUtf8File(dir.Path(), text), 0);  // a folder is not a file
    EXPECT_EQ(text, u"before");
    EXPECT_EQ(ReadUtf8File(u"", text), 0);
    EXPECT_EQ(text, u"before");
    // A FIFO must neither block nor be read.
    ASSERT_EQ(::mkfifo(ToFsPath(dir / u"fifo").c_str(), 0600), 0);
    EXPECT_EQ(ReadUtf8File(dir / u"fifo", text), 0);
    EXPECT_EQ(text, u"before");
    // An empty file is read: the text becomes empty.
    WriteBytes(dir / u"empty.txt", "");
    EXPECT_EQ(ReadUtf8File(dir / u"empty.txt", text), 0);
    EXPECT_EQ(text, u"");
}

TEST(ReadUtf8File, InvalidBytesDoNotFailTheRead) {
    TempFolder dir;
    WriteBytes(dir / u"bad.txt", "a\xFF" "b");
    std::u16string text;
    EXPECT_EQ(ReadUtf8File(dir / u"bad.txt", text), 3);
    EXPECT_EQ(text, u"a\uFFFDb");
}

TEST(WriteUtf8FileIfChanged, WritesUtf8WithoutMarkOrTerminator) {
    TempFolder dir;
    const std::u16string path = dir / u"page.html";
    EXPECT_EQ(WriteUtf8FileIfChanged(path, u"日本"), 7);  // six bytes and the terminator
    EXPECT_EQ(ReadBytes(path), "\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(FileHoldsText(path, u"日本"), 2);
    EXPECT_EQ(FileHoldsText(path, u"日"), 0);
}

TEST(WriteUtf8FileIfChanged, UnchangedTextLeavesTheFileAlone) {
    TempFolder dir;
    const std::u16string path = dir / u"page.html";
    WriteBytes(path, "same text");
    SetWriteTime(path, 1000000000);
    EXPECT_EQ(WriteUtf8FileIfChanged(path, u"same text"), 9);  // the character count
    EXPECT_EQ(WriteTimeOf(path), 1000000000);
    // A changed text is written and the time moves on.
    EXPECT_EQ(WriteUtf8FileIfChanged(path, u"other text"), 11);
    EXPECT_NE(WriteTimeOf(path), 1000000000);
    EXPECT_EQ(ReadBytes(path), "other text");
}

TEST(WriteUtf8FileIfChanged, ByteOrderMarkRoundTrips) {
    TempFolder dir;
    WriteBytes(dir / u"bom.txt", "\xEF\xBB\xBFx");
    SetWriteTime(dir / u"bom.txt", 1000000000);
    std::u16string text;
    ASSERT_EQ(ReadUtf8File(dir / u"bom.txt", text), 2);
    // Writing the same text back changes nothing ...
    EXPECT_EQ(WriteUtf8FileIfChanged(dir / u"bom.txt", text), 2);
    EXPECT_EQ(WriteTimeOf(dir / u"bom.txt"), 1000000000);
    // ... and into another file it writes the mark as U+FEFF's UTF-8 form.
    EXPECT_EQ(WriteUtf8FileIfChanged(dir / u"copy.txt", text), 5);
    EXPECT_EQ(ReadBytes(dir / u"copy.txt"), "\xEF\xBB\xBFx");
    // The text without the mark differs from a file with it.
    EXPECT_EQ(WriteUtf8FileIfChanged(dir / u"bom.txt", u"x"), 2);
    EXPECT_EQ(ReadBytes(dir / u"bom.txt"), "x");
}

TEST(WriteUtf8FileIfChanged, EmptyTextTruncatesAndGivesZero) {
    TempFolder dir;
    const std::u16string path = dir / u"e.txt";
    WriteBytes(path, "old content");
    EXPECT_EQ(WriteUtf8FileIfChanged(path, u""), 0);
    EXPECT_TRUE(std::filesystem::exists(ToFsPath(path)));
    EXPECT_EQ(std::filesystem::file_size(ToFsPath(path)), 0u);
    EXPECT_EQ(WriteUtf8FileIfChanged(dir / u"new.txt", u""), 0);
    EXPECT_TRUE(std::filesystem::exists(ToFsPath(dir / u"new.txt")));
    EXPECT_EQ(FileHoldsText(path, u""), 0);  // an empty text never counts as held
}

TEST(WriteUtf8FileIfChanged, BytesThatOnlyDecodeAlikeAreRewritten) {
    TempFolder dir;
    const std::u16string path = dir / u"p.html";
    // Decoded, these files read as "ab" and "a\uFFFD"; their bytes are not
    // what writing those texts gives, so they must be rewritten.
    WriteBytes(path, std::string("ab\0junk", 7));
    EXPECT_EQ(FileHoldsText(path, u"ab"), 0);
    EXPECT_EQ(WriteUtf8FileIfChanged(path, u"ab"), 3);
    EXPECT_EQ(ReadBytes(path), "ab");
    WriteBytes(path, "a\xFF");
    EXPECT_EQ(WriteUtf8FileIfChanged(path, u"a\uFFFD"), 5);
    EXPECT_EQ(ReadBytes(path), "a\xEF\xBF\xBD");
}

TEST(WriteUtf8FileIfChanged, FailsWhenTheFileCannotBeCreated) {
    TempFolder dir;
    EXPECT_EQ(WriteUtf8FileIfChanged(dir / u"no\\such\\folder\\x.html", u"x"), 0);
    std::filesystem::create_directory(ToFsPath(dir / u"sub"));
    EXPECT_EQ(WriteUtf8FileIfChanged(dir / u"sub", u"x"), 0);  // a folder of that name
    EXPECT_EQ(WriteUtf8FileIfChanged(u"", u"x"), 0);
}
