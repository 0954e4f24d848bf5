#pragma once
// The FTP password of a data source is kept in its definition file
// (section "FTP", key "パスワード") as upper-case hexadecimal text of its RC4
// ciphertext, under a key derived from the FTP user ID of the same file, so
// that files move between this program and the Windows one.
//
// Stored form: 4 × (n + 1) hexadecimal digits for a password of n UTF-16
// units: the ciphertext of the n units (little-endian) and one zero unit.
// The RC4 key is the first 16 bytes of the SHA-1 digest of the first m bytes
// of the user ID's UTF-16LE form, m being the user ID's length in units
// (m bytes, not 2m: that is how the stored files were made).
//
// This hides the password from a casual look only; the definition file is
// kept private (mode 0600) because the protection is weak. Nothing here
// logs or shows a password, and working buffers are wiped after use.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelk {

class QIniFile;

// The longest password that can be stored: its stored form must fit the
// 1023 units that reading a definition file keeps (4 × (254 + 1) = 1020).
inline constexpr std::size_t kMaxProtectedPasswordUnits = 254;

inline constexpr char16_t kPasswordSection[] = u"FTP";
inline constexpr char16_t kPasswordKey[] = u"パスワード";

// On success sets out to the stored form of the password under the key and
// returns true. false, with out unchanged, when the password is longer than
// kMaxProtectedPasswordUnits (its stored form would be cut on reading and
// never decrypt). A caller must not store anything on false.
[[nodiscard]] bool EncryptPassword(std::u16string& out, std::u16string_view password, std::u16string_view key);

// Appends the decrypted password to out (callers pass an empty string) and
// returns true; false, out unchanged, when the text has an odd length.
// Nothing is verified: a wrong key or a text that EncryptPassword did not
// make gives some other text and true. A text of fewer than four digits
// gives the empty password.
bool DecryptPassword(std::u16string& out, std::u16string_view text, std::u16string_view key);

// "0" to "9" for 0 to 9, "A" to "F" for 10 to 15, "-" for anything else.
char16_t HexDigitChar(int nibble);
// 0 to 15 for "0" to "9" and "A" to "F"; 45 for any other character (lower
// case included).
std::uint8_t HexDigitValue(char16_t c);
// Two HexDigitChar per byte, high nibble first; "" for a count of 0 or less.
std::u16string BytesToHex(const std::uint8_t* data, int count);

// Encrypts the password under the user ID and writes it as "パスワード" of
// section "FTP" into the file, which becomes private (0600). false, and the
// file untouched, when the encryption fails, when a non-empty password has
// an empty user ID (the loader would never decrypt it), or when the write
// fails: a failure never leaves an empty or damaged password in the file.
[[nodiscard]] bool WriteProtectedPassword(QIniFile& file, std::u16string_view password, std::u16string_view userId);

}  // namespace zelk
