#include "model/QIniFile.h"

#include "model/QProtectedPassword.h"
#include "model/util/PathForm.h"
#include "model/util/QTextEncoding.h"
#include "tests/model/util/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace zelk;
using zelk::testing::ReadBytes;
using zelk::testing::TempFolder;
using zelk::testing::WriteBytes;

namespace {

std::string FromHex(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out += static_cast<char>(std::strtoul(std::string(hex.substr(i, 2)).c_str(), nullptr, 16));
    }
    return out;
}

std::string AsciiHex(std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string U8(std::u16string_view text) { return WideToUtf8(text); }

mode_t ModeOf(std::u16string_view path) {
    struct stat st {};
    if (::stat(ToFsPath(path).c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// A data-source definition file in CP932 with CR LF, as the Windows program
// keeps them; made with python3's str.encode("cp932"):
//   [データベース] プリフィックス=ZELK ベースフォルダ名=zelk 商品データファイル名=product.mdb
//   [フィールド変換] CSVカラム数=37 テーブル項目数=2 フィールド0=商品ID:0 フィールド1=商品ジャンル:10,11,12
//   [アフィリエイト] 販売店ID=
//   [FTP] ホストアドレス=ftp.example.jp ユーザーID=zelk パスワード= データファイルパス=\data\ソース
// with an empty line after each section.
constexpr char kDefinitionHex[] =
    "5b8366815b835e8378815b83585d0d0a8376838a837483428362834e83583d5a454c4b0d0a8378815b835883748348838b83"
    "5f96bc3d7a656c6b0d0a8fa495698366815b835e837483408343838b96bc3d70726f647563742e6d64620d0a0d0a5b837483"
    "42815b838b836895cf8ab75d0d0a435356834a8389838090943d33370d0a8365815b8375838b8d8096da90943d320d0a8374"
    "8342815b838b8368303d8fa4956949443a300d0a83748342815b838b8368313d8fa49569835783838393838b3a31302c3131"
    "2c31320d0a0d0a5b834183748342838a8347834383675d0d0a94cc9484935849443d0d0a0d0a5b4654505d0d0a837a835883"
    "6783418368838c83583d6674702e6578616d706c652e6a700d0a8386815b8355815b49443d7a656c6b0d0a83708358838f81"
    "5b83683d0d0a8366815b835e837483408343838b837083583d5c646174615c835c815b83580d0a";

// The CP932 bytes of two of its lines, "販売店ID=" and "パスワード=".
constexpr char kSellerIdLineHex[] = "94cc9484935849443d";
constexpr char kPasswordLineHex[] = "83708358838f815b83683d";

std::string ReplaceValue(std::string hex, std::string_view keyHex, std::string_view valueHex) {
    const std::size_t at = hex.find(std::string(keyHex) + "0d0a");
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) hex.insert(at + keyHex.size(), valueHex);
    return hex;
}

TEST(QIniFile, PathIsKeptOnlyWhenSomethingExists) {
    TempFolder dir;
    const std::u16string a = dir / u"a.ini";
    const std::u16string star = dir / u"*.ini";
    WriteBytes(a, "[s]\nk=a\n");

    QIniFile ini;
    EXPECT_EQ(ini.GetPath(), u"");
    EXPECT_FALSE(ini.SetPathIfExists(u""));
    EXPECT_FALSE(ini.SetPathIfExists(dir / u"missing.ini"));
    EXPECT_EQ(ini.GetPath(), u"");
    ASSERT_TRUE(ini.SetPathIfExists(a));
    EXPECT_FALSE(ini.SetPathIfExists(dir / u"missing.ini"));
    EXPECT_EQ(ini.GetPath(), a);  // the previous path stays
    // Taken literally: a wildcard that would match a.ini names nothing.
    EXPECT_FALSE(ini.SetPathIfExists(star));
    EXPECT_EQ(U8(ini.GetString(u"s", u"k")), "a");
    // A folder exists too; reading it finds no keys.
    ASSERT_TRUE(ini.SetPathIfExists(dir.Path()));
    EXPECT_EQ(U8(ini.GetString(u"s", u"k")), "?");
    EXPECT_FALSE(ini.WriteString(u"s", u"k", u"v"));
}

TEST(QIniFile, ReadsTableOfCases) {
    TempFolder dir;
    const std::u16string path = dir / u"sitova.ini";
    WriteBytes(path,
               "[URL]\n"
               "トップページ = http://example.jp/  \n"
               "ブログページ=\"  spaced  \"\n"
               "[アフィリエイト]\n"
               "設定数=2\n"
               "INIファイル1=data_source\\zelk.ini\n"
               "負数=-3\n"
               "文字=abc\n"
               "混在=12件\n"
               "長い=" +
                   std::string(1500, 'x') +
                   "\n"
                   "[url]\n"
                   "ヘルプページ=from the second [URL]\n");
    QIniFile ini;
    ASSERT_TRUE(ini.SetPathIfExists(path));

    struct StringCase {
        std::u16string section;
        std::u16string key;
        std::u16string expected;
    };
    const StringCase strings[] = {
        {u"URL", u"トップページ", u"http://example.jp/"},
        {u"url", u"トップページ", u"http://example.jp/"},
        {u"URL", u"ブログページ", u"  spaced  "},
        {u"URL", u"ヘルプページ", u"?"},  // a later duplicate section is not read
        {u"アフィリエイト", u"INIファイル1", u"data_source\\zelk.ini"},
        {u"アフィリエイト", u"INIファイル2", u"?"},
        {u"アフィリエイト", u"長い", std::u16string(1023, u'x')},
        {u"ツールパス", u"ブラウザ1", u"?"},
    };
    for (const StringCase& c : strings) {
        EXPECT_EQ(U8(ini.GetString(c.section, c.key)), U8(c.expected)) << U8(c.section) << " " << U8(c.key);
    }

    struct IntCase {
        std::u16string key;
        int expected;
    };
    const IntCase ints[] = {{u"設定数", 2}, {u"負数", -3}, {u"文字", 0}, {u"混在", 12}, {u"無い", 0}};
    for (const IntCase& c : ints) EXPECT_EQ(ini.GetInt(u"アフィリエイト", c.key), c.expected) << U8(c.key);
}

TEST(QIniFile, WithoutAFileEverythingIsEmptyAndNothingIsWritten) {
    TempFolder dir;
    QIniFile none;
    EXPECT_EQ(U8(none.GetString(u"URL", u"トップページ")), "");
    EXPECT_EQ(none.GetInt(u"アフィリエイト", u"設定数"), 0);
    EXPECT_FALSE(none.WriteString(u"ツールパス", u"ブラウザ1", u"/usr/bin/firefox"));

    // A file that disappears after its path was set.
    const std::u16string path = dir / u"tools.ini";
    WriteBytes(path, "[ツールパス]\nブラウザ1=a\n");
    QIniFile ini;
    ASSERT_TRUE(ini.SetPathIfExists(path));
    std::filesystem::remove(ToFsPath(path));
    EXPECT_EQ(U8(ini.GetString(u"ツールパス", u"ブラウザ1")), "");
    EXPECT_EQ(ini.GetInt(u"ツールパス", u"ブラウザ1"), 0);
    EXPECT_FALSE(ini.WriteString(u"ツールパス", u"ブラウザ1", u"b"));
    EXPECT_FALSE(std::filesystem::exists(ToFsPath(path)));
    EXPECT_TRUE(std::filesystem::is_empty(dir.FsPath()));
}

TEST(QIniFile, DefinitionFileInCp932) {
    TempFolder dir;
    const std::u16string path = dir / u"zelk.ini";
    WriteBytes(path, FromHex(kDefinitionHex));
    ASSERT_EQ(::chmod(ToFsPath(path).c_str(), 0644), 0);

    QIniFile ini;
    ASSERT_TRUE(ini.SetPathIfExists(path));
    EXPECT_EQ(U8(ini.GetString(u"データベース", u"プリフィックス")), "ZELK");
    EXPECT_EQ(U8(ini.GetString(u"データベース", u"ベースフォルダ名")), "zelk");
    EXPECT_EQ(ini.GetInt(u"フィールド変換", u"CSVカラム数"), 37);
    EXPECT_EQ(ini.GetInt(u"フィールド変換", u"テーブル項目数"), 2);
    EXPECT_EQ(U8(ini.GetString(u"フィールド変換", u"フィールド1")), "商品ジャンル:10,11,12");
    EXPECT_EQ(U8(ini.GetString(u"FTP", u"データファイルパス")), "\\data\\ソース");
    EXPECT_EQ(U8(ini.GetString(u"FTP", u"パスワード")), "");
    EXPECT_EQ(U8(ini.GetString(u"ftp", u"ユーザーid")), "zelk");

    // The seller-ID dialog's write changes that one line, in CP932; the file
    // holds no password yet and keeps its mode.
    ASSERT_TRUE(ini.WriteString(u"アフィリエイト", u"販売店ID", u"S123"));
    std::string expected = ReplaceValue(kDefinitionHex, kSellerIdLineHex, AsciiHex("S123"));
    EXPECT_EQ(ReadBytes(path), FromHex(expected));
    EXPECT_EQ(ModeOf(path), 0644u);

    // The update command's password write: one more line, and the file
    // becomes private. Stored form of "secret" under "zelk", computed with
    // python3 (see ProtectedPasswordTest.cpp).
    ASSERT_TRUE(WriteProtectedPassword(ini, u"secret", u"zelk"));
    expected = ReplaceValue(expected, kPasswordLineHex, AsciiHex("DC5798DC2C15FD17E851D41D547F"));
    EXPECT_EQ(ReadBytes(path), FromHex(expected));
    EXPECT_EQ(ModeOf(path), 0600u);

    std::u16string password;
    ASSERT_TRUE(DecryptPassword(password, ini.GetString(u"FTP", u"パスワード"), ini.GetString(u"FTP", u"ユーザーID")));
    EXPECT_TRUE(password == u"secret");  // compared without printing it

    // A later write of another key keeps the file private.
    ASSERT_EQ(::chmod(ToFsPath(path).c_str(), 0644), 0);
    ASSERT_TRUE(ini.WriteString(u"FTP", u"ホストアドレス", u"ftp.example.com"));
    EXPECT_EQ(ModeOf(path), 0600u);
}

}  // namespace
