/*
 * Checks reading and writing of INI-style profiles on real files in a temporary folder, and at the
 * end on a profile held only in memory. Reading tests write known bytes and look values up;
 * writing tests compare the whole file with the bytes expected, so a stray change to another line
 * shows as well. The encoding tests run one set of lines through four encodings and two kinds of
 * line end. Within a writing test the steps build on each other, since later expectations include
 * what earlier writes left. Modes, inodes and users are checked with POSIX calls.
 */
#include "platform/QProfile.h"

#include "model/util/PathForm.h"
#include "model/util/QTextEncoding.h"
#include "tests/model/util/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace zelk;
using zelk::testing::ReadBytes;
using zelk::testing::TempFolder;
using zelk::testing::WriteBytes;

namespace {

// Reads the digits two at a time, so "835c" gives the two bytes 83 5C. Each pair is copied into a
// string first because strtoul needs terminated text. A single digit left at the end is ignored by
// the loop condition, and an empty input gives an empty string.
std::string FromHex(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out += static_cast<char>(std::strtoul(std::string(hex.substr(i, 2)).c_str(), nullptr, 16));
    }
    return out;
}

// Puts the low byte first: "ソ", U+30BD, becomes BD 30. Units are written one by one without
// looking at surrogates, so a lone D800 passes through unchanged, which the raw line of the UTF-16
// case needs.
std::string Utf16Le(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// Serves two purposes: it makes UTF-8 file content, and it turns wide text into narrow strings
// that the failure messages can show.
std::string U8(std::u16string_view text) { return WideToUtf8(text); }

// The mask drops the file type bits, so the result compares directly with the number given to
// chmod. stat follows links, so for a link this is the mode of its target. 0 stands for a failed
// call.
mode_t ModeOf(std::u16string_view path) {
    struct stat st {};
    if (::stat(ToFsPath(path).c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Tells whether a path still leads to the very same file: one renamed over it would bring its own
// inode, even with equal bytes. 0 stands for a failed call.
ino_t InodeOf(std::u16string_view path) {
    struct stat st {};
    if (::stat(ToFsPath(path).c_str(), &st) != 0) return 0;
    return st.st_ino;
}

// ---- Reading ---------------------------------------------------------------

// One UTF-8 file exercising the profile rules; every case reads it with the
// default "?".
constexpr char kRulesFile[] =
    "top=before any section\n"
    "[General]\n"
    "Name = Value with spaces  \n"
    "\tTabbed\t=\tvalue\t\n"
    "Quoted = \"  padded  \"\n"
    "Single='single'\n"
    "Mismatch=\"left only\n"
    "Mixed=\"a'\n"
    "Inner=a \"b\" c\n"
    "Empty=\n"
    "NoEquals\n"
    "Equals=a=b\n"
    "Dup=first\n"
    "dup=second\n"
    " ; comment=not a key\n"
    ";skip=1\n"
    "[ second ]\n"
    "Key=in second\n"
    "[general]\n"
    "Late=from the duplicate section\n"
    "[日本語]\n"
    "キー=値\n"
    "ｷｰ=half-width\n"
    "Ｋｅｙ=full-width\n"
    "[Unclosed\n"
    "u=1\n";

// The default "?" is what tells a missing key from an empty value: "Empty" and "NoEquals" must
// give an empty string, while "Missing" must give "?".
TEST(ProfileRead, RulesTable) {
    TempFolder dir;
    const std::u16string path = dir / u"rules.ini";
    WriteBytes(path, kRulesFile);
    struct Case {
        std::u16string section;
        std::u16string key;
        std::u16string expected;
    };
    // Some rows traced: "Quoted" loses the blanks outside its quotes, then the quotes, and keeps
    // the blanks inside. "Mismatch" and "Mixed" have no matching pair at both ends and stay whole.
    // "a=b" survives because the line splits at its first "=". "[ second ]" is trimmed in the
    // file, but the name asked for is not, so " second " finds nothing. The "top" line lies before
    // the first section and cannot be reached, not even with an empty section name.
    const Case cases[] = {
        {u"General", u"Name", u"Value with spaces"},
        {u"GENERAL", u"nAmE", u"Value with spaces"},
        {u"General", u"Tabbed", u"value"},
        {u"General", u"Quoted", u"  padded  "},
        {u"General", u"Single", u"single"},
        {u"General", u"Mismatch", u"\"left only"},
        {u"General", u"Mixed", u"\"a'"},
        {u"General", u"Inner", u"a \"b\" c"},
        {u"General", u"Empty", u""},
        {u"General", u"NoEquals", u""},
        {u"General", u"Equals", u"a=b"},
        {u"General", u"DUP", u"first"},
        {u"General", u"; comment", u"?"},
        {u"General", u";skip", u"?"},
        {u"General", u"skip", u"?"},
        {u"General", u"Key", u"?"},
        {u"second", u"key", u"in second"},
        {u" second ", u"key", u"?"},
        // Only the first section of a name is read.
        {u"General", u"Late", u"?"},
        {u"General", u"top", u"?"},
        {u"", u"top", u"?"},
        {u"日本語", u"キー", u"値"},
        {u"日本語", u"ｷｰ", u"half-width"},
        {u"日本語", u"Ｋｅｙ", u"full-width"},
        // Only A to Z fold: full-width letters and kana compare exactly.
        {u"日本語", u"ｋｅｙ", u"?"},
        {u"日本語", u"キ", u"?"},
        {u"Unclosed", u"u", u"1"},
        {u"Missing", u"Name", u"?"},
        {u"General", u"Missing", u"?"},
        {u"General", u"", u"?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(U8(ReadProfileString(path, c.section, c.key, u"?")), U8(c.expected))
            << "[" << U8(c.section) << "] " << U8(c.key);
    }
    // A file that cannot be read counts like a missing key: the caller's default comes back.
    EXPECT_EQ(U8(ReadProfileString(dir / u"missing.ini", u"General", u"Name", u"dflt")), "dflt");
    EXPECT_EQ(U8(ReadProfileString(dir.Path(), u"General", u"Name", u"dflt")), "dflt");  // a folder
}

TEST(ProfileRead, SectionsAndSectionNames) {
    TempFolder dir;
    const std::u16string path = dir / u"rules.ini";
    WriteBytes(path, kRulesFile);

    std::vector<std::u16string> names;
    ASSERT_TRUE(ReadProfileSectionNames(path, names));
    // "[general]" is absent because it repeats "General" apart from case. The names come in file
    // order, in the spelling of their first header and without the blanks inside the brackets.
    const std::vector<std::u16string> expectedNames = {u"General", u"second", u"日本語", u"Unclosed"};
    EXPECT_EQ(names, expectedNames);

    std::vector<ProfileEntry> entries;
    // The section is found whatever its case, while the key comes back as the file spells it.
    ASSERT_TRUE(ReadProfileSection(path, u"SECOND", entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(U8(entries[0].key), "Key");
    EXPECT_EQ(U8(entries[0].value), "in second");

    // Emptied first, so that the count below covers the entries of this one call.
    entries.clear();
    ASSERT_TRUE(ReadProfileSection(path, u"general", entries));
    // The twelve run from "Name" to "dup". "Late" is not among them, because it stands under the
    // second header of the same name, which is not merged into the first.
    ASSERT_EQ(entries.size(), 12u);  // duplicates included, comments not
    EXPECT_EQ(U8(entries[0].key), "Name");
    EXPECT_EQ(U8(entries[10].key), "Dup");
    EXPECT_EQ(U8(entries[11].key), "dup");
    EXPECT_EQ(U8(entries[11].value), "second");

    // A section that does not exist is reported by false, so a caller can tell it from one that
    // has no keys.
    EXPECT_FALSE(ReadProfileSection(path, u"Missing", entries));
    EXPECT_FALSE(ReadProfileSectionNames(dir / u"missing.ini", names));
}

// Sizes count UTF-16 units and include room for a terminator, as with a C buffer: the default
// limit of 1024 leaves 1023 units of text. The lengths 1023, 1024 and 1500 lie just inside, just
// outside and well outside it.
TEST(ProfileRead, ValuesAreCutToTheBufferWithoutSplittingAPair) {
    TempFolder dir;
    const std::u16string path = dir / u"long.ini";
    const std::u16string pair = u"\U00020BB7";  // 𠮷, two units
    std::string file = "[s]\r\n";
    file += "a1023=" + std::string(1023, 'a') + "\r\n";
    file += "a1024=" + std::string(1024, 'b') + "\r\n";
    file += "a1500=" + std::string(1500, 'c') + "\r\n";
    // The pair takes units 1023 and 1024 of the value. A cut after 1023 units would keep only its
    // first half, so the result must stop at 1022.
    file += "pair=" + std::string(1022, 'd') + U8(pair) + "e\r\n";
    // 1100 kana are 3300 bytes in UTF-8 but 1100 units once decoded. Getting 1023 of them back
    // shows that the limit is applied to units and not to bytes.
    file += "kana=" + U8(std::u16string(1100, u'ソ')) + "\r\n";
    WriteBytes(path, file);

    EXPECT_EQ(ReadProfileString(path, u"s", u"a1023", u"?"), std::u16string(1023, u'a'));
    EXPECT_EQ(ReadProfileString(path, u"s", u"a1024", u"?"), std::u16string(1023, u'b'));
    EXPECT_EQ(ReadProfileString(path, u"s", u"a1500", u"?"), std::u16string(1023, u'c'));
    EXPECT_EQ(ReadProfileString(path, u"s", u"pair", u"?"), std::u16string(1022, u'd'));
    EXPECT_EQ(ReadProfileString(path, u"s", u"kana", u"?"), std::u16string(1023, u'ソ'));
    EXPECT_EQ(ReadProfileString(path, u"s", u"a1023", u"?", 11), std::u16string(10, u'a'));
    // The default is cut by the same rule as a value read from the file: a size of 4 leaves three
    // units.
    EXPECT_EQ(ReadProfileString(path, u"s", u"missing", u"default", 4), u"def");

    // Sizes 0 and 1 both leave no room for text. Zero has to be handled apart, since taking one
    // off an unsigned 0 would wrap to a huge length.
    EXPECT_EQ(CutProfileValue(u"abc", 0), u"");
    EXPECT_EQ(CutProfileValue(u"abc", 1), u"");
    EXPECT_EQ(CutProfileValue(u"abc", 3), u"ab");
    EXPECT_EQ(CutProfileValue(u"abc", 4), u"abc");
    // "a" and the pair are three units. Size 3 leaves room for two, which would split the pair, so
    // only "a" remains; size 4 holds all three.
    EXPECT_EQ(CutProfileValue(u"a" + pair, 3), u"a");
    EXPECT_EQ(CutProfileValue(u"a" + pair, 4), u"a" + pair);
}

// Parsing takes blanks, one sign and then digits, and stops at the first other character without
// an error: "12abc" gives 12, "0x10" gives 0, and "--1" gives 0 because the second sign is no
// digit.
TEST(ProfileRead, Integers) {
    struct Case {
        std::u16string text;
        std::int32_t value;
    };
    // 4294967297 is 2^32 + 1, so 1 is left after wrapping. The smallest value is written as a
    // subtraction because 2147483648 does not fit in a 32-bit int before the minus is applied.
    const Case cases[] = {
        {u"42", 42},           {u"-3", -3},         {u"+7", 7},       {u"12abc", 12},
        {u"abc", 0},           {u"", 0},            {u"?", 0},        {u"-", 0},
        {u" 5", 5},            {u"0x10", 0},        {u"1 2", 1},      {u"--1", 0},
        {u"2147483647", 2147483647},                {u"-2147483648", -2147483647 - 1},
        {u"4294967297", 1},  // wraps modulo 2^32
        {u"１２", 0},          // full-width digits are not digits here
    };
    for (const Case& c : cases) EXPECT_EQ(ParseProfileInt(c.text), c.value) << U8(c.text);

    TempFolder dir;
    const std::u16string path = dir / u"n.ini";
    // "signed" and "quoted" reach the number parser only after the blanks and quotes around them
    // are gone, so they give -3 and 8.
    WriteBytes(path, "[n]\nplain=12\nsigned = -3 \nquoted=\"8\"\nword=many\nempty=\n");
    EXPECT_EQ(ReadProfileInt(path, u"N", u"plain", 99), 12);
    EXPECT_EQ(ReadProfileInt(path, u"n", u"signed", 99), -3);
    EXPECT_EQ(ReadProfileInt(path, u"n", u"quoted", 99), 8);
    // The default is only for a key that is not there. A key whose value holds no digits gives 0,
    // not 99, and so does an empty value.
    EXPECT_EQ(ReadProfileInt(path, u"n", u"word", 99), 0);
    EXPECT_EQ(ReadProfileInt(path, u"n", u"empty", 99), 0);
    EXPECT_EQ(ReadProfileInt(path, u"n", u"missing", 99), 99);
    EXPECT_EQ(ReadProfileInt(dir / u"none.ini", u"n", u"plain", -5), -5);
}

// ---- Encodings ---------------------------------------------------------------

// CP932 bytes of every line the tests use, made with python3's
// "...".encode("cp932"), not with the program's converter.
const std::map<std::u16string, std::string>& Cp932Lines() {
    // Many of these characters have a second byte that is ASCII punctuation: "ソ" (83 5C) and "表"
    // (95 5C) end in a backslash, "ー" (81 5B) in "[" and "ゾ" (83 5D) in "]". Code that parsed the
    // raw bytes would find brackets and separators inside them. The keys are whole lines, so a
    // test that needs a new line in CP932 must add it here with its bytes.
    static const std::map<std::u16string, std::string> lines = {
        {u"[ゾーン]", "5b835d815b83935d"},
        {u"ソース=表示ー", "835c815b83583d955c8ea6815b"},
        {u" Path = C:\\ソフト\\表 ", "2050617468203d20433a5c835c837483675c955c20"},
        {u"ア=1", "83413d31"},
        {u"ヂ=2", "83613d32"},
        {u"", ""},
        {u"[FTP]", "5b4654505d"},
        {u"Host=example", "486f73743d6578616d706c65"},
        {u" Path = D:\\ソ", "2050617468203d20443a5c835c"},
        {u"キー=値ー", "834c815b3d926c815b"},
        {u"[新しい]", "5b905682b582a25d"},
        {u"k=v", "6b3d76"},
        {u"ア=2", "83413d32"},
    };
    return lines;
}

// Describes one way of storing the same text. The mark is kept apart from the encoder because it
// appears once per file, while the encoder is called for each line.
struct EncodingCase {
    const char* name;
    ProfileEncoding encoding;
    std::string bom;
    std::function<std::string(std::u16string_view)> encode;
    std::string rawLine;  // a line whose bytes a rewrite must keep as they are
};

std::vector<EncodingCase> EncodingCases() {
    // An unknown line marks the test as failed and yields an empty string. ADD_FAILURE is used
    // because the ASSERT macros return without a value, which a function with a result cannot do.
    auto cp932 = [](std::u16string_view text) {
        const auto it = Cp932Lines().find(std::u16string(text));
        if (it == Cp932Lines().end()) {
            ADD_FAILURE() << "no CP932 bytes for " << U8(text);
            return std::string();
        }
        return FromHex(it->second);
    };
    auto utf8 = [](std::u16string_view text) { return U8(text); };
    // The raw lines depend on how each encoding is recognised. With a mark, UTF-8 may hold invalid
    // bytes such as FF C0, because the mark decides. Without one, the line has to be valid UTF-8,
    // or the file would be taken for CP932.
    return {
        // FD and FE are no CP932 bytes: they decode to U+FFFD and must survive.
        {"CP932", ProfileEncoding::Cp932, "", cp932, "; \xFD\xFE raw"},
        {"UTF-8", ProfileEncoding::Utf8, "", utf8, "; コメント"},
        {"UTF-8 BOM", ProfileEncoding::Utf8WithBom, "\xEF\xBB\xBF", utf8, "; \xFF\xC0 raw"},
        {"UTF-16LE", ProfileEncoding::Utf16Le, "\xFF\xFE", Utf16Le, Utf16Le(u"; \xD800 lone")},
    };
}

// The test file: lines joined by the line end, each ended by it.
std::string Compose(const EncodingCase& e, const std::string& eol, const std::vector<std::string>& lines) {
    // The lines and the line end must already be in the file's encoding; for UTF-16LE a CRLF is
    // the four bytes 0D 00 0A 00. The mark is written once, before the first line.
    std::string out = e.bom;
    for (const std::string& line : lines) out += line + eol;
    return out;
}

std::vector<std::string> BaseLines(const EncodingCase& e) {
    return {e.encode(u"[ゾーン]"), e.encode(u"ソース=表示ー"), e.encode(u" Path = C:\\ソフト\\表 "),
            e.encode(u"ア=1"),     e.encode(u"ヂ=2"),           e.rawLine,
            e.encode(u""),         e.encode(u"[FTP]"),         e.encode(u"Host=example")};
}

TEST(ProfileEncoding, EachEncodingReadsTheSameValues) {
    TempFolder dir;
    for (const EncodingCase& e : EncodingCases()) {
        for (const std::string eolText : {"\r\n", "\n"}) {
            SCOPED_TRACE(std::string(e.name) + (eolText.size() == 2 ? " CRLF" : " LF"));
            // eolText is the line end as text, to compare with what the profile reports; eol is
            // the same line end as bytes for the file.
            const std::string eol = e.encoding == ProfileEncoding::Utf16Le ? Utf16Le(Utf8ToWide(eolText)) : eolText;
            const std::u16string path = dir / u"enc.ini";
            WriteBytes(path, Compose(e, eol, BaseLines(e)));

            QProfile profile;
            // The loaded profile is used only to check which encoding and line end were
            // recognised. The reads below take the path and so go through the file again.
            ASSERT_TRUE(QProfile::LoadFile(path, profile));
            EXPECT_EQ(profile.GetEncoding(), e.encoding);
            EXPECT_EQ(U8(profile.GetLineEnd()), eolText);

            EXPECT_EQ(U8(ReadProfileString(path, u"ゾーン", u"ソース", u"?")), "表示ー");
            EXPECT_EQ(U8(ReadProfileString(path, u"ゾーン", u"path", u"?")), "C:\\ソフト\\表");
            // "ア" (83 41) and "ヂ" (83 61) differ only by a trail byte that
            // byte-wise ASCII folding would take for "A" and "a".
            EXPECT_EQ(U8(ReadProfileString(path, u"ゾーン", u"ア", u"?")), "1");
            EXPECT_EQ(U8(ReadProfileString(path, u"ゾーン", u"ヂ", u"?")), "2");
            EXPECT_EQ(U8(ReadProfileString(path, u"ftp", u"HOST", u"?")), "example");
            // A name that is only the beginning of a section's name must not match.
            EXPECT_EQ(U8(ReadProfileString(path, u"ゾ", u"ソース", u"?")), "?");
            std::vector<std::u16string> names;
            ASSERT_TRUE(ReadProfileSectionNames(path, names));
            // Just two names: the bytes 5B and 5D inside the Japanese characters must not be taken
            // for further headers in the CP932 file.
            EXPECT_EQ(names, (std::vector<std::u16string>{u"ゾーン", u"FTP"}));
        }
    }
}

TEST(ProfileEncoding, WriteBackChangesOnlyItsKeyAndKeepsEncodingAndLineEnds) {
    TempFolder dir;
    for (const EncodingCase& e : EncodingCases()) {
        for (const std::string eolText : {"\r\n", "\n"}) {
            SCOPED_TRACE(std::string(e.name) + (eolText.size() == 2 ? " CRLF" : " LF"));
            const std::string eol = e.encoding == ProfileEncoding::Utf16Le ? Utf16Le(Utf8ToWide(eolText)) : eolText;
            const std::u16string path = dir / u"write.ini";
            // Holds the expected file line by line. After each write the same change is made here
            // and the whole file is compared, so any side effect on another line, the raw one
            // included, makes the test fail.
            std::vector<std::string> lines = BaseLines(e);
            WriteBytes(path, Compose(e, eol, lines));

            // An existing key keeps its spelling and the blanks around "=".
            ASSERT_TRUE(WriteProfileString(path, u"ゾーン", u"PATH", u"D:\\ソ"));
            lines[2] = e.encode(u" Path = D:\\ソ");
            EXPECT_EQ(ReadBytes(path), Compose(e, eol, lines));

            // A new key goes after the section's last key, before the comment.
            ASSERT_TRUE(WriteProfileString(path, u"ゾーン", u"キー", u"値ー"));
            // Index 5 is the place right after "ヂ=2", the last key of the section. The raw line,
            // the blank line and the next section move down by one.
            lines.insert(lines.begin() + 5, e.encode(u"キー=値ー"));
            EXPECT_EQ(ReadBytes(path), Compose(e, eol, lines));

            // A new section goes at the end.
            ASSERT_TRUE(WriteProfileString(path, u"新しい", u"k", u"v"));
            // The section did not exist, so one call adds two lines, its header and its key.
            lines.push_back(e.encode(u"[新しい]"));
            lines.push_back(e.encode(u"k=v"));
            EXPECT_EQ(ReadBytes(path), Compose(e, eol, lines));

            // Index 3 still holds "ア" because the earlier insertion came after it. In CP932 this
            // key and "ヂ" differ by 20 hex in one byte, the distance between upper and lower case,
            // so the reads below check that "ヂ" is still 2.
            ASSERT_TRUE(WriteProfileString(path, u"ゾーン", u"ア", u"2"));
            lines[3] = e.encode(u"ア=2");
            EXPECT_EQ(ReadBytes(path), Compose(e, eol, lines));

            EXPECT_EQ(U8(ReadProfileString(path, u"ゾーン", u"キー", u"?")), "値ー");
            EXPECT_EQ(U8(ReadProfileString(path, u"ゾーン", u"ヂ", u"?")), "2");
            EXPECT_EQ(U8(ReadProfileString(path, u"新しい", u"K", u"?")), "v");
        }
    }
}

// A mark decides at once. Without one, a file is UTF-8 only if its bytes are valid and decode to
// something beyond ASCII and accented Latin, with no C1 control; otherwise it is CP932. So "café"
// alone is CP932, and adding "値" makes it UTF-8.
TEST(ProfileEncoding, DetectionRule) {
    struct Case {
        const char* name;
        std::string bytes;
        ProfileEncoding encoding;
        // The number of bytes the mark takes up, which are not part of the text.
        std::size_t bom;
    };
    // The UTF-16 row gives its length of 8 explicitly, because a string built from the bare
    // literal would end at the first zero byte.
    const Case cases[] = {
        {"empty", "", ProfileEncoding::Cp932, 0},
        {"ASCII", "[a]\r\nk=v\r\n", ProfileEncoding::Cp932, 0},
        {"UTF-8 Japanese", "[設定]\nキー=値\n", ProfileEncoding::Utf8, 0},
        {"UTF-8 mark", "\xEF\xBB\xBF[a]\n", ProfileEncoding::Utf8WithBom, 3},
        {"UTF-16LE mark", std::string("\xFF\xFE[\0a\0]\0", 8), ProfileEncoding::Utf16Le, 2},
        {"CP932 Japanese", FromHex("5b835d815b83935d0d0a835c815b83583d955c8ea6815b0d0a"), ProfileEncoding::Cp932, 0},
        // Half-width "ﾃｽ" (C3 BD) is also valid UTF-8 "ý": taken as CP932.
        {"CP932 half-width kana", "[a]\r\nk=\xC3\xBD\r\n", ProfileEncoding::Cp932, 0},
        // "ﾃア" (C3 83 41) is also valid UTF-8 "ÃA".
        {"CP932 kana before a lead byte", "k=\xC3\x83\x41", ProfileEncoding::Cp932, 0},
        // "ﾂア" (C2 83 41) decodes to the C1 control U+0083.
        {"C1 control", "k=\xC2\x83\x41 \xE5\x80\xA4", ProfileEncoding::Cp932, 0},
        {"truncated UTF-8", "k=\xE5\x80", ProfileEncoding::Cp932, 0},
        {"overlong UTF-8", "k=\xE0\x80\xAF", ProfileEncoding::Cp932, 0},
        {"UTF-8 surrogate", "k=\xED\xA0\x80", ProfileEncoding::Cp932, 0},
        {"UTF-8 four bytes", "k=\xF0\xA0\xAE\xB7", ProfileEncoding::Utf8, 0},
        // The price of the rule: accented Latin alone reads as CP932.
        {"UTF-8 Latin only", "k=caf\xC3\xA9", ProfileEncoding::Cp932, 0},
        {"UTF-8 Latin and Japanese", "k=caf\xC3\xA9 \xE5\x80\xA4", ProfileEncoding::Utf8, 0},
    };
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so a call that left it unset would fail even
        // where 0 is right.
        std::size_t bom = 99;
        EXPECT_EQ(DetectProfileEncoding(c.bytes, bom), c.encoding) << c.name;
        EXPECT_EQ(bom, c.bom) << c.name;
    }
}

TEST(ProfileEncoding, Utf16KeepsSurrogatePairsAndCp932KeepsItsBackslashes) {
    TempFolder dir;
    const std::u16string path = dir / u"u16.ini";
    WriteBytes(path, "\xFF\xFE" + Utf16Le(u"[s]\r\nname=\U00020BB7野家\r\n"));
    // U+20BB7 lies outside the 16-bit range and takes two units. It must come back as the same
    // pair, and the write below puts another pair in its place.
    EXPECT_EQ(ReadProfileString(path, u"s", u"name", u"?"), u"\U00020BB7野家");
    ASSERT_TRUE(WriteProfileString(path, u"s", u"name", u"\U0001F600"));
    EXPECT_EQ(ReadBytes(path), "\xFF\xFE" + Utf16Le(u"[s]\r\nname=\U0001F600\r\n"));

    // A UTF-16 file cut in the middle of a unit is not rewritten.
    WriteBytes(path, "\xFF\xFE" + Utf16Le(u"[s]\r\nk=v") + "x");
    // The whole units before the stray byte can still be read. Writing is refused, since half a
    // unit has no text form that could be written back.
    EXPECT_EQ(U8(ReadProfileString(path, u"s", u"k", u"?")), "v");
    EXPECT_FALSE(WriteProfileString(path, u"s", u"k", u"w"));
}

// ---- Writing -----------------------------------------------------------------

TEST(ProfileWrite, NothingIsEverCreated) {
    TempFolder dir;
    const std::u16string missing = dir / u"missing.ini";
    EXPECT_FALSE(WriteProfileString(missing, u"s", u"k", u"v"));
    EXPECT_FALSE(std::filesystem::exists(ToFsPath(missing)));
    // The missing folders must not be made on the way to the file, so the first of them is checked
    // afterwards.
    EXPECT_FALSE(WriteProfileString(dir / u"no\\such\\folder.ini", u"s", u"k", u"v"));
    EXPECT_FALSE(std::filesystem::exists(ToFsPath(dir / u"no")));
    EXPECT_FALSE(WriteProfileString(dir.Path(), u"s", u"k", u"v"));  // a folder
    EXPECT_FALSE(WriteProfileString(u"", u"s", u"k", u"v"));
    // Only the one file: no temporary file is left behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.FsPath()));

    // An empty existing file is written.
    const std::u16string empty = dir / u"empty.ini";
    // Created only after the check for an empty folder, which it would otherwise upset.
    WriteBytes(empty, "");
    ASSERT_TRUE(WriteProfileString(empty, u"s", u"k", u"v"));
    // An empty file has no line break to copy, so CRLF is used.
    EXPECT_EQ(ReadBytes(empty), "[s]\r\nk=v\r\n");
}

TEST(ProfileWrite, EndsWithoutLineBreakAndSectionWithoutKeys) {
    TempFolder dir;
    const std::u16string path = dir / u"open.ini";
    // The last line has no break and section "b" has no keys; each of the three writes below meets
    // one of these edges.
    WriteBytes(path, "[a]\nx=1\n[b]\n\n[c]\ny=2");
    ASSERT_TRUE(WriteProfileString(path, u"b", u"k", u"v"));
    // With no key to follow, the new line goes directly under the header and before the blank
    // line, so it does not drift towards the next section.
    EXPECT_EQ(ReadBytes(path), "[a]\nx=1\n[b]\nk=v\n\n[c]\ny=2");
    ASSERT_TRUE(WriteProfileString(path, u"c", u"z", u"3"));
    // The break is put in front of the new key, and the file still ends without one, as before.
    EXPECT_EQ(ReadBytes(path), "[a]\nx=1\n[b]\nk=v\n\n[c]\ny=2\nz=3");
    ASSERT_TRUE(WriteProfileString(path, u"d", u"w", u"4"));
    // A new section first closes the open last line, then ends its own lines with breaks.
    EXPECT_EQ(ReadBytes(path), "[a]\nx=1\n[b]\nk=v\n\n[c]\ny=2\nz=3\n[d]\nw=4\n");

    // Keys without "=", empty values, and the first of duplicate keys and
    // sections are the ones rewritten.
    WriteBytes(path, "[s]\r\nbare  \r\nk = old\r\nK=dup\r\n[S]\r\nk=late\r\n");
    ASSERT_TRUE(WriteProfileString(path, u"s", u"BARE", u"now"));
    ASSERT_TRUE(WriteProfileString(path, u"S", u"k", u""));
    // "bare" loses its trailing blanks when it gets its "=". "k = old" keeps the blank before the
    // sign, but with an empty value nothing follows it. "K=dup" and the second section stay
    // untouched, although their names match when case is ignored.
    EXPECT_EQ(ReadBytes(path), "[s]\r\nbare=now\r\nk =\r\nK=dup\r\n[S]\r\nk=late\r\n");
    EXPECT_EQ(U8(ReadProfileString(path, u"s", u"k", u"?")), "");
}

TEST(ProfileWrite, MixedLineEndsUseTheFirstBreak) {
    TempFolder dir;
    const std::u16string path = dir / u"mixed.ini";
    WriteBytes(path, "[a]\nx=1\r\n[b]\r\n");
    ASSERT_TRUE(WriteProfileString(path, u"b", u"k", u"v"));
    // The first break in the file is LF, so the new line gets LF even though the line before it
    // ends in CRLF. Existing lines keep the breaks they have.
    EXPECT_EQ(ReadBytes(path), "[a]\nx=1\r\n[b]\r\nk=v\n");
    WriteBytes(path, "[a]\rx=1\r");  // old Mac line ends
    EXPECT_EQ(U8(ReadProfileString(path, u"a", u"x", u"?")), "1");
    ASSERT_TRUE(WriteProfileString(path, u"a", u"y", u"2"));
    EXPECT_EQ(ReadBytes(path), "[a]\rx=1\ry=2\r");
}

TEST(ProfileWrite, ValuesThatReadingWouldChangeAreQuoted) {
    TempFolder dir;
    const std::u16string path = dir / u"q.ini";
    WriteBytes(path, "[s]\n");
    // Reading trims blanks and removes one matching pair of quotes, so the first five values would
    // come back changed if written bare. The last two have no matching pair around them and check
    // that such text survives too.
    const std::u16string values[] = {u"  padded ", u"\"quoted\"", u"'single'", u"\t", u"\"", u"a \"b\" c", u"'a\""};
    // Each round replaces the value of the round before, so replacing one that is already quoted
    // is covered as well.
    for (const std::u16string& v : values) {
        ASSERT_TRUE(WriteProfileString(path, u"s", u"k", v)) << U8(v);
        EXPECT_EQ(U8(ReadProfileString(path, u"s", u"k", u"?")), U8(v));
    }
    ASSERT_TRUE(WriteProfileString(path, u"s", u"k", u" x"));
    EXPECT_EQ(ReadBytes(path), "[s]\nk=\" x\"\n");
    ASSERT_TRUE(WriteProfileString(path, u"s", u"k", u"plain text"));
    // The quotes belong to the value, not to the line: once a value needs none, those of the
    // previous one disappear.
    EXPECT_EQ(ReadBytes(path), "[s]\nk=plain text\n");
}

TEST(ProfileWrite, UnsafeNamesAndValuesAreRefused) {
    TempFolder dir;
    const std::u16string path = dir / u"r.ini";
    // The names "s" and "k" exist, so a refusal below comes from the one bad part in each row and
    // not from a missing key.
    const std::string original = "[s]\r\nk=v\r\n";
    WriteBytes(path, original);
    struct Case {
        std::u16string section;
        std::u16string key;
        std::u16string value;
    };
    // Each row would be read back as something else: "]" ends a header early, "=" ends a key
    // early, ";" makes the line a comment, "[" makes it a header, outer blanks are trimmed, and a
    // line break starts a new line. The last row needs its length of 5, as the string would
    // otherwise stop at the zero.
    const Case cases[] = {
        {u"", u"k", u"v"},
        {u" s", u"k", u"v"},
        {u"s ", u"k", u"v"},
        {u"a]b", u"k", u"v"},
        {u"a\nb", u"k", u"v"},
        {u"s", u"", u"v"},
        {u"s", u"k=x", u"v"},
        {u"s", u"[k", u"v"},
        {u"s", u";k", u"v"},
        {u"s", u"k ", u"v"},
        {u"s", u"k\r", u"v"},
        {u"s", u"k", u"v\r\n[s]\r\nk=injected"},
        {u"s", u"k", u"line\nbreak"},
        {u"s", u"k", std::u16string(u"nul\0x", 5)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(WriteProfileString(path, c.section, c.key, c.value))
            << "[" << U8(c.section) << "] " << U8(c.key) << "=" << U8(c.value);
    }
    EXPECT_EQ(ReadBytes(path), original);
}

TEST(ProfileWrite, Cp932RefusesWhatItCannotHold) {
    TempFolder dir;
    const std::u16string path = dir / u"sjis.ini";
    const std::string original = FromHex("5b835d815b83935d0d0a83413d310d0a");  // [ゾーン] ア=1
    WriteBytes(path, original);
    // The value, the key and the section are tried in turn with characters CP932 lacks. Storing
    // "?" in their place would lose the text without notice, so the whole write is refused.
    EXPECT_FALSE(WriteProfileString(path, u"ゾーン", u"ア", u"한국어"));
    EXPECT_FALSE(WriteProfileString(path, u"ゾーン", u"키", u"1"));
    EXPECT_FALSE(WriteProfileString(path, u"😀", u"ア", u"1"));
    EXPECT_EQ(ReadBytes(path), original);
    // A literal "?" is fine, and the wave dash takes CP932's one form.
    ASSERT_TRUE(WriteProfileString(path, u"ゾーン", u"ア", u"?〜?"));
    EXPECT_EQ(ReadBytes(path), FromHex("5b835d815b83935d0d0a83413d3f81603f0d0a"));

    // An ASCII file is CP932; a value whose CP932 bytes would make the file
    // read as UTF-8 ("瘁ア" is E1 81 83 41, also UTF-8 "၃A") is refused
    // rather than changing the meaning of the file.
    const std::u16string ascii = dir / u"ascii.ini";
    WriteBytes(ascii, "[a]\r\nk=v\r\n");
    EXPECT_FALSE(WriteProfileString(ascii, u"a", u"k", u"瘁ア"));
    EXPECT_EQ(ReadBytes(ascii), "[a]\r\nk=v\r\n");
    ASSERT_TRUE(WriteProfileString(ascii, u"a", u"k", u"ｶﾅ"));  // half-width: stays CP932
    EXPECT_EQ(U8(ReadProfileString(ascii, u"a", u"k", u"?")), "ｶﾅ");
    // B6 cannot start a character in UTF-8, so these bytes are still read as CP932 and the write
    // is allowed.
    EXPECT_EQ(ReadBytes(ascii), "[a]\r\nk=\xB6\xC5\r\n");

    // Likewise a C1 control would turn a UTF-8 file into CP932.
    const std::u16string utf8 = dir / u"utf8.ini";
    WriteBytes(utf8, "[設定]\nk=v\n");
    EXPECT_FALSE(WriteProfileString(utf8, u"設定", u"k", u"\u0085"));
    EXPECT_EQ(ReadBytes(utf8), "[設定]\nk=v\n");
}

TEST(ProfileWrite, PermissionsOwnerAndLinks) {
    TempFolder dir;
    const std::u16string path = dir / u"perm.ini";
    WriteBytes(path, "[s]\nk=v\n");
    // 0640 is neither the common 0644 nor the private 0600, so keeping it shows that the mode was
    // carried over from this file.
    ASSERT_EQ(::chmod(ToFsPath(path).c_str(), 0640), 0);
    ASSERT_TRUE(WriteProfileString(path, u"s", u"k", u"w"));
    EXPECT_EQ(ModeOf(path), 0640u);

    // An unchanged value leaves the very same file (no rewrite).
    const ino_t inode = InodeOf(path);
    ASSERT_TRUE(WriteProfileString(path, u"S", u"K", u"w"));
    EXPECT_EQ(InodeOf(path), inode);

    // A link is written through and stays a link.
    const std::u16string link = dir / u"link.ini";
    std::filesystem::create_symlink(ToFsPath(path), ToFsPath(link));
    ASSERT_TRUE(WriteProfileString(link, u"s", u"k", u"via link"));
    EXPECT_TRUE(std::filesystem::is_symlink(ToFsPath(link)));
    // Read through the real path, which shows that the target changed and not a copy standing in
    // place of the link.
    EXPECT_EQ(ReadBytes(path), "[s]\nk=via link\n");
    EXPECT_EQ(ModeOf(path), 0640u);

    // A write into a folder we may not write to fails and leaves the file.
    if (::geteuid() != 0) {
        const std::u16string locked = dir / u"locked\\l.ini";
        WriteBytes(locked, "[s]\nk=v\n");
        // The file itself stays writable; only the folder refuses new entries. Root ignores folder
        // permissions, hence the condition around this part.
        ASSERT_EQ(::chmod(ToFsPath(dir / u"locked").c_str(), 0500), 0);
        EXPECT_FALSE(WriteProfileString(locked, u"s", u"k", u"w"));
        EXPECT_EQ(ReadBytes(locked), "[s]\nk=v\n");
    }
}

// A file that may not be written is refused whole: false, the same bytes,
// mode and file, whatever the value and whether or not it changes, in a
// folder that would let a new file be renamed over it. The owner's missing
// write bit counts for root as well, under which the tests run.
TEST(ProfileWrite, ReadOnlyFilesAreRefusedInAWritableFolder) {
    TempFolder dir;
    const std::string content = "[s]\nk=v\n[FTP]\nパスワード=AF57\n";
    struct Case {
        const char* what;
        mode_t mode;
        const char16_t* section;
        const char16_t* key;
        const char16_t* value;
    };
    // The third row differs from a writable file, where storing the value already held succeeds
    // without a rewrite. In the fourth, the usual tightening to 0600 must not happen either. In
    // 0466 group and others may write, but the owner may not, and that is enough to refuse.
    const Case cases[] = {
        {"0444, a new value", 0444, u"s", u"k", u"changed"},
        {"0444, a new key", 0444, u"s", u"new", u"1"},
        {"0444, the value it holds", 0444, u"s", u"k", u"v"},
        {"0444, a password, which would make it 0600", 0444, u"FTP", u"パスワード", u"AF57"},
        {"0400", 0400, u"s", u"k", u"changed"},
        {"0466: the owner's bit counts", 0466, u"s", u"k", u"changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One path serves all rows. The previous round left the file read-only, so it is made
        // writable before its content is set again; on the first round there is no file yet and
        // the result of chmod is not looked at.
        const std::u16string path = dir / u"readonly.ini";
        ::chmod(ToFsPath(path).c_str(), 0644);
        WriteBytes(path, content);
        ASSERT_EQ(::chmod(ToFsPath(path).c_str(), c.mode), 0);
        const ino_t inode = InodeOf(path);
        EXPECT_FALSE(WriteProfileString(path, c.section, c.key, c.value));
        EXPECT_EQ(ReadBytes(path), content);
        EXPECT_EQ(ModeOf(path), c.mode);
        EXPECT_EQ(InodeOf(path), inode);
    }
    // Through a link as well.
    const std::u16string target = dir / u"target.ini";
    WriteBytes(target, content);
    // The read-only bit is set on the target, so the write has to judge the file behind the link.
    ASSERT_EQ(::chmod(ToFsPath(target).c_str(), 0444), 0);
    const std::u16string link = dir / u"link.ini";
    std::filesystem::create_symlink(ToFsPath(target), ToFsPath(link));
    EXPECT_FALSE(WriteProfileString(link, u"s", u"k", u"changed"));
    EXPECT_EQ(ReadBytes(target), content);

    // Given its write bit back, the same file is written.
    ASSERT_EQ(::chmod(ToFsPath(target).c_str(), 0644), 0);
    EXPECT_TRUE(WriteProfileString(link, u"s", u"k", u"changed"));
    EXPECT_EQ(U8(ReadProfileString(target, u"s", u"k", u"?")), "changed");
}

// A user who may not write a file (it is another's) cannot replace it
// through a folder that everybody may write. Run as another user in a child
// process, which needs root to become one.
TEST(ProfileWrite, AnotherUsersFileIsRefusedInAnOpenFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TempFolder dir;
    // Everybody may create and rename files here, so the folder gives no reason for a refusal;
    // only the file's own permissions can.
    ASSERT_EQ(::chmod(dir.FsPath().c_str(), 0777), 0);
    const std::u16string path = dir / u"theirs.ini";
    WriteBytes(path, "[s]\nk=v\n");
    ASSERT_EQ(::chmod(ToFsPath(path).c_str(), 0644), 0);
    const std::u16string own = dir / u"own.ini";
    WriteBytes(own, "[s]\nk=v\n");
    // The counterpart: the same user must succeed on a file of their own in the same folder, which
    // shows that the refusal is not caused by the user or the folder.
    ASSERT_EQ(::chown(ToFsPath(own).c_str(), 65534, 65534), 0);

    // The change of user cannot be undone, so it is made in a child. A failed expectation there
    // would not reach the parent's test result, so the child reports through its exit code.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. _exit runs no destructors, so the temporary folder is left to the parent.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
        if (WriteProfileString(path, u"s", u"k", u"changed")) ::_exit(11);
        if (!WriteProfileString(own, u"s", u"k", u"changed")) ::_exit(12);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code, so this is checked before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no other user, 11: another's file written, 12: own file refused";
    EXPECT_EQ(ReadBytes(path), "[s]\nk=v\n");
    EXPECT_EQ(U8(ReadProfileString(own, u"s", u"k", u"?")), "changed");
}

TEST(ProfileWrite, PasswordsMakeTheFilePrivate) {
    // The word may stand anywhere in the key, and letters match in either case, as "db_PASSWD"
    // shows. "pass" alone is not enough.
    EXPECT_TRUE(IsSecretProfileKey(u"パスワード"));
    EXPECT_TRUE(IsSecretProfileKey(u"FTPパスワード"));
    EXPECT_TRUE(IsSecretProfileKey(u"Password"));
    EXPECT_TRUE(IsSecretProfileKey(u"db_PASSWD"));
    EXPECT_FALSE(IsSecretProfileKey(u"ユーザーID"));
    EXPECT_FALSE(IsSecretProfileKey(u"pass"));

    TempFolder dir;
    // Writing a password key tightens the mode, even to an unchanged value.
    const std::u16string a = dir / u"a.ini";
    WriteBytes(a, "[FTP]\nパスワード=AF57\n");
    ASSERT_EQ(::chmod(ToFsPath(a).c_str(), 0644), 0);
    ASSERT_TRUE(WriteProfileString(a, u"FTP", u"パスワード", u"AF57"));
    // The value was already AF57, yet the mode drops from 0644 to 0600: an unchanged value does
    // not skip the tightening.
    EXPECT_EQ(ModeOf(a), 0600u);

    // Any write into a file that holds a password does as well.
    const std::u16string b = dir / u"b.ini";
    WriteBytes(b, "[FTP]\nパスワード=AF57\n[アフィリエイト]\n販売店ID=1\n");
    ASSERT_EQ(::chmod(ToFsPath(b).c_str(), 0664), 0);
    ASSERT_TRUE(WriteProfileString(b, u"アフィリエイト", u"販売店ID", u"2"));
    // The key written here is no password. The one elsewhere in the file is enough to take all
    // access from group and others.
    EXPECT_EQ(ModeOf(b), 0600u);

    // A file without a password keeps its mode.
    const std::u16string c = dir / u"c.ini";
    // The password key is there but empty, which counts as holding no password, so 0664 stays.
    WriteBytes(c, "[FTP]\nパスワード=\n[アフィリエイト]\n販売店ID=1\n");
    ASSERT_EQ(::chmod(ToFsPath(c).c_str(), 0664), 0);
    ASSERT_TRUE(WriteProfileString(c, u"アフィリエイト", u"販売店ID", u"2"));
    EXPECT_EQ(ModeOf(c), 0664u);
}

TEST(ProfileMemory, SetStringWorksWithoutAFile) {
    // A profile that was never loaded starts empty, as CP932 and with CRLF line ends, and can be
    // filled and turned into bytes without touching the disk.
    QProfile profile;
    EXPECT_EQ(profile.GetEncoding(), ProfileEncoding::Cp932);
    ASSERT_TRUE(profile.SetString(u"s", u"k", u"v"));
    std::u16string value;
    ASSERT_TRUE(profile.Find(u"S", u"K", value));
    EXPECT_EQ(U8(value), "v");
    EXPECT_TRUE(profile.HasSection(u"s"));
    // Asked before and after the password is added, so the answer has to follow the current
    // content.
    EXPECT_FALSE(profile.HoldsSecret());
    ASSERT_TRUE(profile.SetString(u"s", u"Password", u"x"));
    EXPECT_TRUE(profile.HoldsSecret());
    // The second key joins the section made by the first call and does not start another.
    EXPECT_EQ(profile.GetBytes(), "[s]\r\nk=v\r\nPassword=x\r\n");
}

}  // namespace
