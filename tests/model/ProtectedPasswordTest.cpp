#include "model/QProtectedPassword.h"

#include "model/QIniFile.h"
#include "model/util/PathForm.h"
#include "model/util/QTextEncoding.h"
#include "tests/model/util/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

using namespace zelk;
using zelk::testing::ReadBytes;
using zelk::testing::TempFolder;
using zelk::testing::WriteBytes;

namespace {

std::string U8(std::u16string_view text) { return WideToUtf8(text); }

// Stored forms computed outside the program with python3:
//   import hashlib
//   def stored(pw, user):
//       material = user.encode("utf-16-le")[:len(user)]      # m bytes, not 2m
//       key = hashlib.sha1(material).digest()[:16]
//       block = pw.encode("utf-16-le") + b"\0\0"
//       return rc4(key, block).hex().upper()
// with rc4 the few lines quoted in tests/platform/CryptoTest.cpp.
struct Vector {
    std::u16string password;
    std::u16string user;
    std::u16string stored;
};
const Vector kVectors[] = {
    {u"secret", u"zelk", u"DC5798DC2C15FD17E851D41D547F"},
    {u"", u"zelk", u"AF57"},
    {u"pass1234", u"shop01", u"9F6D879A8240DD1672FC3A5DED8ABFB25D00"},
    {u"パスワード", u"店長", u"53E5709E701CEB46AB408410"},
    {u"x", u"abc", u"F0A89C2A"},  // odd m: the low byte of "b" is the last one hashed
    {u"secret", u"", u"C7F2689D6C03ADF63087F5D13A2D"},  // nothing hashed
    // "zeXY" shares its first four bytes (z 00 e 00) with "zelk": same key.
    {u"secret", u"zeXY", u"DC5798DC2C15FD17E851D41D547F"},
};

TEST(HexCodec, DigitsAndBytes) {
    struct CharCase {
        int nibble;
        char16_t digit;
    };
    const CharCase chars[] = {{0, u'0'}, {9, u'9'}, {10, u'A'}, {15, u'F'}, {16, u'-'}, {-1, u'-'}, {255, u'-'}};
    for (const CharCase& c : chars) EXPECT_EQ(HexDigitChar(c.nibble), c.digit) << c.nibble;

    struct ValueCase {
        char16_t digit;
        int value;
    };
    const ValueCase values[] = {{u'0', 0}, {u'9', 9}, {u'A', 10}, {u'F', 15}, {u'a', 45},
                                {u'f', 45}, {u'G', 45}, {u'-', 45}, {u'０', 45}, {u'?', 45}};
    for (const ValueCase& c : values) EXPECT_EQ(HexDigitValue(c.digit), c.value) << static_cast<int>(c.digit);

    const std::uint8_t bytes[] = {0x0F, 0xA0, 0x00, 0xFF};
    EXPECT_EQ(BytesToHex(bytes, 2), u"0FA0");
    EXPECT_EQ(BytesToHex(bytes, 4), u"0FA000FF");
    EXPECT_EQ(BytesToHex(bytes, 0), u"");
    EXPECT_EQ(BytesToHex(bytes, -1), u"");
    EXPECT_EQ(BytesToHex(nullptr, 3), u"");
}

TEST(ProtectedPassword, EncryptsToVectorsMadeOutsideTheProgram) {
    for (const Vector& v : kVectors) {
        std::u16string out = u"unchanged?";
        ASSERT_TRUE(EncryptPassword(out, v.password, v.user)) << U8(v.user);
        EXPECT_EQ(U8(out), U8(v.stored)) << U8(v.user);
        // Layout: 4 × (n + 1) upper-case hexadecimal digits.
        EXPECT_EQ(out.size(), 4 * (v.password.size() + 1));
        EXPECT_EQ(out.find_first_not_of(u"0123456789ABCDEF"), std::u16string::npos);

        std::u16string plain;
        ASSERT_TRUE(DecryptPassword(plain, v.stored, v.user));
        EXPECT_TRUE(plain == v.password) << U8(v.user);
    }
}

TEST(ProtectedPassword, RoundTrips) {
    const std::u16string passwords[] = {
        u"", u"a", u"p@ss word!", u"日本語のパスワード", u"\U0001F600\U00020BB7", std::u16string(u"nul\0in", 6),
        std::u16string(kMaxProtectedPasswordUnits, u'z'),
    };
    const std::u16string keys[] = {u"zelk", u"k", u"", u"ユーザー", std::u16string(300, u'u')};
    for (const std::u16string& key : keys) {
        for (const std::u16string& password : passwords) {
            std::u16string stored;
            ASSERT_TRUE(EncryptPassword(stored, password, key));
            std::u16string plain;
            ASSERT_TRUE(DecryptPassword(plain, stored, key));
            EXPECT_TRUE(plain == password) << "length " << password.size() << ", key length " << key.size();
        }
    }
    // The longest password still fits the 1023 units a definition file read keeps.
    std::u16string longest;
    ASSERT_TRUE(EncryptPassword(longest, std::u16string(kMaxProtectedPasswordUnits, u'z'), u"k"));
    EXPECT_EQ(longest.size(), 1020u);
}

TEST(ProtectedPassword, EncryptionFailureLeavesTheOutputAlone) {
    std::u16string out = u"previous";
    EXPECT_FALSE(EncryptPassword(out, std::u16string(kMaxProtectedPasswordUnits + 1, u'z'), u"zelk"));
    EXPECT_EQ(out, u"previous");
}

TEST(ProtectedPassword, DecryptionEdgeCases) {
    std::u16string out = u"kept";
    EXPECT_FALSE(DecryptPassword(out, u"ABC", u"zelk"));  // odd length
    EXPECT_FALSE(DecryptPassword(out, u"?", u"zelk"));    // what a missing key reads as
    EXPECT_EQ(out, u"kept");

    // Fewer than two units decrypt to nothing.
    std::u16string empty;
    EXPECT_TRUE(DecryptPassword(empty, u"", u"zelk"));
    EXPECT_TRUE(DecryptPassword(empty, u"AF", u"zelk"));
    EXPECT_TRUE(DecryptPassword(empty, u"AF57", u"zelk"));
    EXPECT_EQ(empty, u"");

    // The result is appended.
    std::u16string appended = u">";
    ASSERT_TRUE(DecryptPassword(appended, u"DC5798DC2C15FD17E851D41D547F", u"zelk"));
    EXPECT_TRUE(appended == u">secret");

    // Nothing is verified: another key, or lower-case digits (each worth
    // 45), give some other text and success.
    std::u16string wrong;
    EXPECT_TRUE(DecryptPassword(wrong, u"DC5798DC2C15FD17E851D41D547F", u"other"));
    EXPECT_EQ(wrong.size(), 6u);
    EXPECT_FALSE(wrong == u"secret");
    std::u16string lower;
    EXPECT_TRUE(DecryptPassword(lower, u"dc5798dc2c15fd17e851d41d547f", u"zelk"));
    EXPECT_FALSE(lower == u"secret");

    // A length of 2 modulo 4 leaves half a unit, which is dropped.
    std::u16string odd;
    ASSERT_TRUE(DecryptPassword(odd, u"DC5798DC2C15FD17E851D41D54", u"zelk"));
    EXPECT_TRUE(odd == u"secre");
}

TEST(ProtectedPassword, WriteStoresOnlyWhatEncrypted) {
    TempFolder dir;
    const std::u16string path = dir / u"zelk.ini";
    const std::string original = "[FTP]\r\nユーザーID=zelk\r\nパスワード=AF57\r\n";
    WriteBytes(path, original);
    ASSERT_EQ(::chmod(ToFsPath(path).c_str(), 0644), 0);
    QIniFile ini;
    ASSERT_TRUE(ini.SetPathIfExists(path));

    // Failures leave the stored password as it was: no empty value.
    EXPECT_FALSE(WriteProtectedPassword(ini, std::u16string(kMaxProtectedPasswordUnits + 1, u'z'), u"zelk"));
    EXPECT_FALSE(WriteProtectedPassword(ini, u"secret", u""));  // could never be decrypted
    EXPECT_EQ(ReadBytes(path), original);

    ASSERT_TRUE(WriteProtectedPassword(ini, u"secret", u"zelk"));
    EXPECT_EQ(ReadBytes(path), "[FTP]\r\nユーザーID=zelk\r\nパスワード=DC5798DC2C15FD17E851D41D547F\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(ToFsPath(path).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // An empty password with an empty user is stored as the Windows program does.
    ASSERT_TRUE(WriteProtectedPassword(ini, u"", u""));
    std::u16string stored = ini.GetString(u"FTP", u"パスワード");
    EXPECT_EQ(stored.size(), 4u);

    QIniFile missing;
    EXPECT_FALSE(WriteProtectedPassword(missing, u"secret", u"zelk"));
}

}  // namespace
