#pragma once
// Reading and writing INI files ("sitova.ini", "tools.ini", the data-source
// definition files) with the semantics of the Windows profile functions, so
// that files written on either system mean the same on the other.
//
// Reading
// - A line (after leading blanks) that starts with "[" opens a section named
//   by the text up to the first "]" (the rest of the line when there is
//   none), trimmed. A line that starts with ";" is a comment. Any other
//   non-blank line is a key: the text before the first "=", trimmed; its
//   value is the text after it, trimmed, with one pair of matching outer
//   quotes ("..." or '...') removed. A line without "=" is a key with an
//   empty value. Lines before the first section belong to no section.
// - Section and key names compare exactly except for the case of the ASCII
//   letters A to Z (so Japanese names compare exactly).
// - The first section of a name is that section: a later section of the
//   same name is never read or written. Within it the first key of a name
//   wins.
// - Blanks are space, tab, vertical tab and form feed.
//
// Encodings (decided once per file from its bytes)
// - FF FE at the start: UTF-16LE (the mark is kept on writing).
// - EF BB BF at the start: UTF-8 (the mark is kept on writing).
// - Otherwise UTF-8 when the bytes are valid UTF-8 (no overlong forms, no
//   surrogates, nothing above U+10FFFF), decode to no C1 control (U+0080 to
//   U+009F), and hold at least one character of three or four bytes (U+0800
//   and above: all of Japanese); else CP932. Why: CP932 Japanese text is
//   almost never valid UTF-8, since its most common lead bytes 0x81 to 0x9F
//   are UTF-8 continuation bytes. The accidental matches come from the
//   half-width katakana A1 to DF: one followed by a lead byte decodes to a
//   C1 control ("ﾂア") or a Latin letter ("ﾃア" is "ÃA"), two in a row to a
//   Latin letter ("ﾃｽ" is "ý"). Two-byte UTF-8 characters therefore prove
//   nothing, and ambiguity resolves to CP932, the Windows program's own
//   encoding, at the price that a UTF-8 file whose only non-ASCII
//   characters lie below U+0800 (accented Latin, Greek, Cyrillic) reads as
//   CP932. A pure ASCII file is CP932, as the Windows profile functions take
//   it; the two agree on ASCII.
// - The text is decoded before it is parsed, so the CP932 trail bytes 0x5B
//   ("[") and 0x5C ("\") of characters such as "ー" and "ソ" are never taken
//   for syntax.
//
// Writing
// - Only an existing regular file is written (a symbolic link is followed);
//   nothing is ever created. A file that the process may not write, or
//   whose owner has no write permission (a read-only file, also for root),
//   is refused even when its folder is writable, and even when the value
//   is already there.
// - The first key of that name in the section gets the new value on its own
//   line (the key's spelling and the blanks around "=" stay as they were);
//   a missing key is added after the section's last key; a missing section
//   is added at the end of the file. Every other byte of the file stays as
//   it was, in the file's own encoding and line ends (those of its first
//   line break; CR LF for a file without one).
// - A value that reading would change (outer blanks, outer matching quotes)
//   is written inside double quotes, so it reads back exactly.
// - Refused (false, file untouched): empty names, names with outer blanks,
//   a section name with "]", a key name with "=" or starting with "[" or
//   ";", any text with CR, LF or NUL (which would inject lines), and in a
//   CP932 file any text that CP932 cannot hold (it would be stored as "?").
// - The file is replaced atomically (a temporary file beside it, synced,
//   then renamed over it) and keeps its permission bits and, where the
//   process may, its owner. A file that holds a password (a key that
//   IsSecretProfileKey names, with a value) or that gets a password key
//   written is left with mode 0600.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

enum class ProfileEncoding { Cp932, Utf8, Utf8WithBom, Utf16Le };

// Profile files larger than this are not read (they count as unreadable).
inline constexpr std::size_t kMaxProfileFileBytes = std::size_t{8} << 20;

// The buffer size, in UTF-16 units, that the program's reads use: a value is
// cut to one unit less.
inline constexpr std::size_t kProfileBufferUnits = 1024;

struct ProfileEntry {
    std::u16string key;
    std::u16string value;
};

// The encoding of a profile file's bytes (see above); bomBytes receives the
// length of the byte-order mark (0, 2 or 3).
ProfileEncoding DetectProfileEncoding(std::string_view bytes, std::size_t& bomBytes);

// One profile file held in memory: its bytes and their parse.
class QProfile {
public:
    // An empty CP932 file with CR LF line ends.
    QProfile();
    explicit QProfile(std::string bytes);

    // Reads a regular file of at most kMaxProfileFileBytes; false (out
    // unchanged) when it cannot be read.
    static bool LoadFile(std::u16string_view path, QProfile& out);

    ProfileEncoding GetEncoding() const { return m_encoding; }
    // u"\r\n", u"\n" or u"\r".
    std::u16string_view GetLineEnd() const { return m_strLineEnd; }
    const std::string& GetBytes() const { return m_bytes; }

    // The whole value (trimmed and unquoted, not cut); false when the
    // section or the key is missing.
    bool Find(std::u16string_view section, std::u16string_view key, std::u16string& value) const;
    bool HasSection(std::u16string_view section) const;
    // The key lines of the section in file order, duplicates included;
    // false when the section is missing.
    bool GetSection(std::u16string_view section, std::vector<ProfileEntry>& entries) const;
    // Every section name once, in file order, as the file spells it first.
    std::vector<std::u16string> GetSectionNames() const;
    // true when any section has a password key with a non-empty value.
    bool HoldsSecret() const;

    // Sets the key as WriteProfileString does, in memory only. false (and
    // nothing changed) for names or values that cannot be stored (see above),
    // and for a UTF-16 file with an odd number of bytes.
    bool SetString(std::u16string_view section, std::u16string_view key, std::u16string_view value);

private:
    struct Line {
        enum class Kind { Blank, Comment, Section, Key };
        Kind kind = Kind::Blank;
        std::size_t nBegin = 0;  // content bytes, without the line end
        std::size_t nEnd = 0;
        std::size_t nNext = 0;   // after the line end
        std::u16string strText;  // the decoded content
        std::u16string strName;  // section or key name
        std::u16string strValue;
        std::size_t nEquals = std::u16string::npos;  // position of "=" in the text
    };

    void Parse();
    std::size_t FindSectionLine(std::u16string_view section) const;  // npos when missing
    std::size_t SectionEnd(std::size_t header) const;                // line after the section
    bool Encode(std::u16string_view text, std::string& bytes) const;
    std::u16string Decode(std::string_view bytes) const;

    std::string m_bytes;
    ProfileEncoding m_encoding = ProfileEncoding::Cp932;
    std::size_t m_nBomBytes = 0;
    std::u16string m_strLineEnd = u"\r\n";
    std::vector<Line> m_lines;
};

// GetPrivateProfileString: the value cut to bufferUnits - 1 units (a
// surrogate pair is never split), or the default, cut the same way, when the
// file, the section or the key is missing.
std::u16string ReadProfileString(std::u16string_view path, std::u16string_view section,
                                 std::u16string_view key, std::u16string_view defaultValue,
                                 std::size_t bufferUnits = kProfileBufferUnits);

// GetPrivateProfileInt: the default when the file, the section or the key is
// missing, else ParseProfileInt of the value.
std::int32_t ReadProfileInt(std::u16string_view path, std::u16string_view section,
                            std::u16string_view key, std::int32_t defaultValue);

// GetPrivateProfileSection: appends the section's entries; false when the
// file cannot be read or has no such section.
bool ReadProfileSection(std::u16string_view path, std::u16string_view section,
                        std::vector<ProfileEntry>& entries);

// Appends the file's section names; false when the file cannot be read.
bool ReadProfileSectionNames(std::u16string_view path, std::vector<std::u16string>& names);

// WritePrivateProfileString into an existing file that may be written; true
// when the file holds the value afterwards (an unchanged file is not
// rewritten).
bool WriteProfileString(std::u16string_view path, std::u16string_view section,
                        std::u16string_view key, std::u16string_view value);

// The leading decimal number of the text: leading blanks, one optional sign,
// ASCII digits up to the first other character; 0 without digits. Values
// beyond 32 bits wrap modulo 2^32.
std::int32_t ParseProfileInt(std::u16string_view text);

// The value cut to at most bufferUnits - 1 units without splitting a
// surrogate pair; empty for a buffer of 0 or 1 unit.
std::u16string CutProfileValue(std::u16string_view value, std::size_t bufferUnits);

// Keys that hold a password: those containing "パスワード", or "password" or
// "passwd" in any ASCII case.
bool IsSecretProfileKey(std::u16string_view key);

}  // namespace zelk
