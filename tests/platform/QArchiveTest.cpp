/*
 * Pins down the binary archive byte by byte: what storing produces, what loading gives back, and
 * how errors stick. Expected bytes come from hex text joined by small helpers rather than from the
 * archive, so a mistake shared by its writing and reading sides still shows. An archive built from
 * bytes loads, a default-constructed one stores, and the format tests mostly compare stored bytes
 * before reading the same expected bytes back. The last tests go through real files in a temporary
 * folder.
 */
#include "platform/QArchive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace zelk;
using Bytes = std::vector<std::uint8_t>;

namespace {

// "FF FE 00" -> bytes; the fixtures below are written from the file format's
// tables, not from our writer.
Bytes Hex(std::string_view text) {
    Bytes out;
    std::string digits;
    for (char c : text) {
        if (c == ' ') continue;
        // Spaces are skipped before pairing, so they only group digits: "FF FEFF 00" gives the
        // four bytes FF FE FF 00. The text needs an even number of digits, because a lone last one
        // adds no byte.
        digits += c;
        if (digits.size() == 2) {
            out.push_back(static_cast<std::uint8_t>(std::strtoul(digits.c_str(), nullptr, 16)));
            digits.clear();
        }
    }
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// n UTF-16 units 'a' + i % 26, and their little-endian bytes.
std::u16string Letters(std::size_t n) {
    std::u16string s;
    // The cycling letters make a lost or shifted unit visible, which a run of one repeated letter
    // would hide.
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char16_t>(u'a' + i % 26);
    return s;
}
Bytes Units(std::u16string_view s) {
    Bytes out;
    for (char16_t c : s) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}

Bytes Stored(std::u16string_view s) {
    QArchive ar;
    ar.WriteString(s);
    EXPECT_FALSE(ar.Failed());
    return ar.TakeBuffer();
}

// Uses EXPECT, so the calling test goes on after a mismatch and can still check what the failed
// archive returns.
void ExpectFailedWithText(const QArchive& ar) {
    EXPECT_TRUE(ar.Failed());
    EXPECT_FALSE(ar.GetErrorText().empty());
}

class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/zelk-archive-XXXXXX";
        m_path = ::mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace

TEST(Archive, NumbersAreLittleEndian) {
    QArchive ar;
    ar.WriteByte(0xAB);
    ar.WriteWord(0x1234);
    ar.WriteInt32(-2);
    ar.WriteUInt32(0xDEADBEEF);
    ar.WriteInt64(-3);
    ar.WriteDouble(1.5);
    ar.WriteBytes("xy", 2);
    // Low bytes come first: -2 is FFFFFFFE and becomes FEFFFFFF, and 1.5 is the double
    // 3FF8000000000000, hence the closing F83F. The raw block 7879 has no length in front, so the
    // reader must know to ask for 2 bytes.
    const Bytes expected = Hex("AB 3412 FEFFFFFF EFBEADDE FDFFFFFFFFFFFFFF 000000000000F83F 7879");
    EXPECT_EQ(ar.GetBuffer(), expected);

    QArchive in(expected);
    EXPECT_TRUE(in.IsLoading());
    EXPECT_EQ(in.ReadByte(), 0xAB);
    EXPECT_EQ(in.ReadWord(), 0x1234);
    EXPECT_EQ(in.ReadInt32(), -2);
    EXPECT_EQ(in.ReadUInt32(), 0xDEADBEEFu);
    EXPECT_EQ(in.ReadInt64(), -3);
    EXPECT_EQ(in.ReadDouble(), 1.5);
    EXPECT_EQ(in.ReadBlock(2), Hex("7879"));
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_FALSE(in.Failed());
}

// Every length prefix of the UTF-16 string form, at the edges of its ranges.
TEST(Archive, StringFormAtEveryLengthRange) {
    // After the mark FF FEFF comes the number of units: one byte up to 254, FF and 16 bits up to
    // 0xFFFD, then FF FFFF and 32 bits. Length 0xFFFE already takes the 32-bit form; as a 16-bit
    // word it would be the same FEFF that the mark uses. 0x12345 is stored as 45230100.
    struct Case {
        std::size_t length;
        Bytes prefix;
    } cases[] = {
        {0, Hex("FF FEFF 00")},
        {1, Hex("FF FEFF 01")},
        {254, Hex("FF FEFF FE")},
        {255, Hex("FF FEFF FF FF00")},
        {0xFFFD, Hex("FF FEFF FF FDFF")},
        {0xFFFE, Hex("FF FEFF FF FFFF FEFF0000")},
        {0x12345, Hex("FF FEFF FF FFFF 45230100")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::u16string text = Letters(c.length);
        const Bytes expected = Concat({c.prefix, Units(text)});
        EXPECT_EQ(Stored(text), expected);
        QArchive in(expected);
        EXPECT_EQ(in.ReadString(), text);
        EXPECT_FALSE(in.Failed());
        EXPECT_EQ(in.BytesLeft(), 0u);
    }
}

TEST(Archive, StringKeepsCharactersOutsideTheBasicPlane) {
    // A long string (32-bit length) ending in U+1F600 as its surrogate pair.
    const std::u16string text = Letters(0x10000) + u"\U0001F600";
    ASSERT_EQ(text.size(), 0x10002u);
    // The length counts UTF-16 units, not characters: 0x10000 letters plus the two surrogates D83D
    // and DE00 make 0x10002, stored as 02000100.
    const Bytes expected = Concat({Hex("FF FEFF FF FFFF 02000100"), Units(Letters(0x10000)), Hex("3DD8 00DE")});
    EXPECT_EQ(Stored(text), expected);
    QArchive in(expected);
    EXPECT_EQ(in.ReadString(), text);
    EXPECT_FALSE(in.Failed());

    // Unpaired surrogates survive as they are.
    const std::u16string odd = {u'x', char16_t(0xDC00), char16_t(0xD800)};
    QArchive in2(Stored(odd));
    EXPECT_EQ(in2.ReadString(), odd);
}

TEST(Archive, ReadsTheOtherLengthFormsOfOlderWriters) {
    // These forms are only read, not compared with stored output. Without the mark the length
    // counts bytes, not characters: 04 covers 93FA 967B, which decode to two characters, and FF
    // 2C01 announces 300 bytes. The BytesLeft check below shows that the whole prefix and text
    // were consumed.
    struct Case {
        const char* what;
        Bytes bytes;
        std::u16string text;
    } cases[] = {
        // A 16-bit length that a byte would have held.
        {"wide, 16-bit length 2", Concat({Hex("FF FEFF FF 0200"), Units(u"ab")}), u"ab"},
        // The 64-bit form that follows a 32-bit length of 0xFFFFFFFF.
        {"wide, 64-bit length 3", Concat({Hex("FF FEFF FF FFFF FFFFFFFF 0300000000000000"), Units(u"abc")}), u"abc"},
        // Single-byte text in the Japanese code page, without the mark.
        {"CP932, byte length", Hex("04 93FA 967B"), u"日本"},
        {"CP932, empty", Hex("00"), u""},
        {"CP932, 16-bit length", Concat({Hex("FF 2C01"), Bytes(300, 'x')}), std::u16string(300, u'x')},
        {"CP932, 32-bit length", Concat({Hex("FF FFFF 02000000"), Hex("B1 5C")}), u"ｱ\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QArchive in(c.bytes);
        EXPECT_EQ(in.ReadString(), c.text);
        EXPECT_FALSE(in.Failed());
        EXPECT_EQ(in.BytesLeft(), 0u);
    }
}

TEST(Archive, DamagedInputFailsWithoutCrashOrHugeAllocation) {
    // Each unit takes two bytes, so a length of 5 needs 10 where only 8 follow. A length of
    // 0x8000000000000000 doubled wraps to 0 in 64 bits, so a limit check on the product alone
    // would accept it.
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty input", Hex("")},
        {"mark cut off", Hex("FF FE")},
        {"length cut off", Hex("FF FEFF FF 01")},
        {"wide length beyond the input", Concat({Hex("FF FEFF 05"), Units(u"abcd")})},
        {"huge 32-bit length", Hex("FF FEFF FF FFFF FEFFFF7F 4100")},
        {"huge 64-bit length", Hex("FF FEFF FF FFFF FFFFFFFF FFFFFFFFFFFFFFFF 4100")},
        {"64-bit length times two overflows", Hex("FF FEFF FF FFFF FFFFFFFF 0000000000000080 4100")},
        {"huge CP932 length", Hex("FF FFFF FFFFFF7F 41")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QArchive in(c.bytes);
        EXPECT_EQ(in.ReadString(), u"");
        ExpectFailedWithText(in);
        // Sticky: later reads give nothing, even where bytes would remain.
        EXPECT_EQ(in.ReadByte(), 0);
        EXPECT_EQ(in.ReadString(), u"");
        EXPECT_EQ(in.BytesLeft(), 0u);
    }
}

TEST(Archive, ShortReadsGiveZeroAndKeepTheFirstError) {
    QArchive in(Hex("010203"));
    EXPECT_EQ(in.ReadInt32(), 0);
    ExpectFailedWithText(in);
    const std::u16string first = in.GetErrorText();
    // A later error must not replace the first text, which names the original cause.
    in.Fail(u"後のエラー");
    EXPECT_EQ(in.GetErrorText(), first);
    // Two bytes would fit in the three given, but a failed archive yields zero for later reads.
    EXPECT_EQ(in.ReadWord(), 0);

    QArchive block(Hex("0102"));
    EXPECT_TRUE(block.ReadBlock(3).empty());
    ExpectFailedWithText(block);

    QArchive huge(Hex("0102"));
    // The size has to be refused before memory is requested, since an attempt to allocate 2^62
    // bytes would throw instead of returning an empty block.
    EXPECT_TRUE(huge.ReadBlock(std::size_t(1) << 62).empty());
    ExpectFailedWithText(huge);

    QArchive raw(Hex("0102"));
    // Starting from nines proves that a failed read clears the output: out[0] becomes 0, not the
    // 01 that was available.
    std::uint8_t out[4] = {9, 9, 9, 9};
    EXPECT_FALSE(raw.ReadBytes(out, 4));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[3], 0);
}

TEST(Archive, CallsInTheWrongDirectionFail) {
    QArchive loading(Hex("01020304"));
    loading.WriteInt32(5);
    ExpectFailedWithText(loading);
    // The refused write must leave the loaded bytes as they were.
    EXPECT_EQ(loading.GetBuffer(), Hex("01020304"));

    QArchive storing;
    EXPECT_EQ(storing.ReadInt32(), 0);
    ExpectFailedWithText(storing);
    storing.WriteInt32(1);  // ignored once failed
    EXPECT_TRUE(storing.GetBuffer().empty());
}

TEST(Archive, CheckCountAgainstTheBytesLeft) {
    QArchive in(Bytes(40, 0));
    EXPECT_TRUE(in.CheckCount(0, 8));
    EXPECT_TRUE(in.CheckCount(5, 8));   // exactly fits
    // Items of size 0 need no input, so the bytes left put no limit on their count.
    EXPECT_TRUE(in.CheckCount(1000, 0));
    EXPECT_FALSE(in.Failed());
    // 6 * 8 = 48 exceeds the 40 bytes. Failure is sticky, so the refusals below each start from a
    // fresh archive.
    EXPECT_FALSE(in.CheckCount(6, 8));
    ExpectFailedWithText(in);

    QArchive negative(Bytes(40, 0));
    EXPECT_FALSE(negative.CheckCount(-1, 1));
    ExpectFailedWithText(negative);

    QArchive huge(Bytes(40, 0));
    EXPECT_FALSE(huge.CheckCount(0x7FFFFFFF, 1));
    ExpectFailedWithText(huge);
}

TEST(Archive, NestingIsCapped) {
    QArchive in(Bytes(4, 0));
    for (int i = 0; i < QArchive::kMaxNesting; ++i) ASSERT_TRUE(in.EnterNesting());
    EXPECT_FALSE(in.Failed());
    EXPECT_FALSE(in.EnterNesting());
    ExpectFailedWithText(in);
    // The refused entry is not counted, so the level stays at the cap instead of going one past
    // it.
    EXPECT_EQ(in.GetNesting(), QArchive::kMaxNesting);

    QArchive scoped(Bytes(4, 0));
    {
        // Each guard adds one level and gives it back when it is destroyed, so the level is 2
        // inside the block and 0 after it.
        QArchiveNesting outer(scoped);
        QArchiveNesting inner(scoped);
        EXPECT_TRUE(inner.Ok());
        EXPECT_EQ(scoped.GetNesting(), 2);
    }
    EXPECT_EQ(scoped.GetNesting(), 0);
}

TEST(Archive, SaveReplacesTheFileAtomicallyAndLoadReadsItBack) {
    TempFolder folder;
    const auto path = folder.Path() / "プロジェクト.kvq";
    {
        std::ofstream old(path, std::ios::binary);
        // If saving wrote over the start of the old file without cutting it, the tail of this
        // longer text would show up in the buffer comparison below.
        old << "old contents that are longer than the new ones";
    }
    // 0640 differs from 0644, usual for new files, and from 0600, which mkstemp gives, so finding
    // it after the save shows that the old file's mode was carried over.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    QArchive ar;
    ar.WriteString(u"日本");
    ar.WriteInt32(7);
    ASSERT_TRUE(ar.SaveToFile(path));
    EXPECT_FALSE(ar.Failed());

    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Only the file itself remains: no temporary beside it.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder.Path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);

    QArchive in = QArchive::LoadFromFile(path);
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(in.GetBuffer(), Hex("FF FEFF 02 E565 2C67 07000000"));
    EXPECT_EQ(in.ReadString(), u"日本");
    EXPECT_EQ(in.ReadInt32(), 7);
}

TEST(Archive, FileErrorsGiveAFailedArchive) {
    TempFolder folder;
    QArchive missing = QArchive::LoadFromFile(folder.Path() / "none.kvq");
    EXPECT_TRUE(missing.IsLoading());
    ExpectFailedWithText(missing);
    EXPECT_EQ(missing.ReadInt32(), 0);

    // On Linux a folder can be opened for reading and only the read itself fails, so this is a
    // different error from the missing file above.
    QArchive folderAsFile = QArchive::LoadFromFile(folder.Path());
    ExpectFailedWithText(folderAsFile);

    QArchive ar;
    ar.WriteInt32(1);
    EXPECT_FALSE(ar.SaveToFile(folder.Path() / "no-such-folder" / "x.kvq"));
    ExpectFailedWithText(ar);

    QArchive loading(Hex("01"));
    // Saving is for storing archives only; the refusal must come before a file is created.
    EXPECT_FALSE(loading.SaveToFile(folder.Path() / "y.kvq"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "y.kvq"));
}

TEST(Archive, SaveThroughALinkWritesTheLinkedFile) {
    TempFolder folder;
    const auto real = folder.Path() / "real.kvq";
    const auto link = folder.Path() / "link.kvq";
    { std::ofstream(real) << "x"; }
    std::filesystem::create_symlink(real, link);
    QArchive ar;
    ar.WriteByte(0x42);
    // The replacement has to happen at the link's target. Replacing the path as given would turn
    // the link into a plain file and leave "x" in the real one.
    ASSERT_TRUE(ar.SaveToFile(link));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(QArchive::LoadFromFile(real).GetBuffer(), Hex("42"));
}
