/*
 * Reads and edits INI-style text files while leaving the bytes around an edit as they were. A
 * QProfile holds the raw bytes plus a list of parsed lines whose offsets point into those bytes,
 * so the list is valid only until the bytes change. Lookups walk the parsed lines; SetString
 * splices newly encoded text into a copy of the bytes, checks the result, stores it and parses
 * again. The path-level functions load the file afresh on each call. Writing then checks
 * permission, edits in memory and renames a finished temporary file over the old one.
 */
#include "platform/QProfile.h"

#include "model/util/PathForm.h"
#include "model/util/QTextEncoding.h"
#include "model/util/StringUtil.h"
#include "model/util/Utf8File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <random>

namespace zelk {

namespace {

// Serves both as "not found" in a text and as "no such line" for indexes into m_lines.
constexpr std::size_t npos = std::u16string::npos;

// CR and LF are left out because Parse has already split the lines at them.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f'; }

// Returns a view into the caller's text, which must outlive it. For all-blank text the first loop
// runs to the end and the result is empty.
std::u16string_view Trim(std::u16string_view text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

bool IsQuote(char16_t c) { return c == u'"' || c == u'\''; }

// Takes off one matching pair only: "a" in quotes becomes a, while a lone quote or two different
// quotes stay. QuoteForWriting relies on the inner pair surviving.
std::u16string_view Unquote(std::u16string_view text) {
    if (text.size() >= 2 && IsQuote(text.front()) && text.back() == text.front()) {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

// A value that reading would change is written inside double quotes.
std::u16string QuoteForWriting(std::u16string_view value) {
    // The test for empty comes first because front() and back() need at least one unit. A value
    // that is itself quoted gets a second pair, of which Unquote later removes just the outer one.
    const bool needs = !value.empty() &&
                       (IsBlank(value.front()) || IsBlank(value.back()) ||
                        (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()));
    if (!needs) return std::u16string(value);
    std::u16string out;
    out.reserve(value.size() + 2);
    out += u'"';
    out += value;
    out += u'"';
    return out;
}

// The length 3 is given explicitly; without it the literal would end at its NUL and NUL would not
// be searched for.
bool HasLineBreakOrNul(std::u16string_view text) {
    return text.find_first_of(std::u16string_view(u"\r\n\0", 3)) != npos;
}

// Parse trims names, so one with outer blanks could be written but never found again under that
// spelling.
bool IsStorableName(std::u16string_view name) {
    return !name.empty() && !HasLineBreakOrNul(name) && !IsBlank(name.front()) && !IsBlank(name.back());
}

// Parse ends a section name at the first "]", so a name holding one would read back shortened.
bool IsStorableSection(std::u16string_view section) {
    return IsStorableName(section) && section.find(u']') == npos;
}

// Parse splits at the first "=" and tells sections and comments by their first character, so such
// a key would come back as something else.
bool IsStorableKey(std::u16string_view key) {
    return IsStorableName(key) && key.find(u'=') == npos && key.front() != u'[' && key.front() != u';';
}

// Strict UTF-8 as the detection needs it (see the header): valid, with no
// C1 control, and with at least one sequence of three or four bytes. A
// two-byte sequence proves nothing: its lead C2 to DF is a CP932 half-width
// katakana and its trail a half-width katakana or a CP932 lead byte, so
// "ﾃｽ" reads as "ý" and "ﾃア" as "ÃA".
bool LooksLikeUtf8(std::string_view bytes) {
    // Unsigned, because plain char may be signed and bytes from 0x80 up would then compare as
    // negative.
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    bool unambiguous = false;
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        // lo and hi bound the second byte only; any later bytes are checked against the plain 80
        // to BF range.
        unsigned lo = 0x80;
        unsigned hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c == 0xE0) {
            extra = 2;
            // A lower second byte would be an overlong form of a character that fits in two bytes.
            lo = 0xA0;
        } else if (c >= 0xE1 && c <= 0xEC) {
            extra = 2;
        } else if (c == 0xED) {
            extra = 2;
            hi = 0x9F;  // no surrogates
        } else if (c >= 0xEE && c <= 0xEF) {
            extra = 2;
        } else if (c == 0xF0) {
            extra = 3;
            // As with E0, this keeps out overlong forms, here of characters that fit in three
            // bytes.
            lo = 0x90;
        } else if (c >= 0xF1 && c <= 0xF3) {
            extra = 3;
        } else if (c == 0xF4) {
            extra = 3;
            // F4 90 and above would lie beyond U+10FFFF, the last code point.
            hi = 0x8F;
        } else {
            // 80 to C1 and F5 to FF cannot start a valid sequence.
            return false;
        }
        // i + extra is the index of the sequence's last byte. With n = 3, i = 1 and extra = 2 that
        // is 3, one past the end.
        if (i + static_cast<std::size_t>(extra) >= n) return false;  // cut short
        if (s[i + 1] < lo || s[i + 1] > hi) return false;
        for (int k = 2; k <= extra; ++k) {
            if (s[i + k] < 0x80 || s[i + k] > 0xBF) return false;
        }
        if (c == 0xC2 && s[i + 1] <= 0x9F) return false;  // U+0080 to U+009F
        if (extra > 1) unambiguous = true;
        i += static_cast<std::size_t>(extra) + 1;
    }
    // Pure ASCII also ends here with false, so a file without a mark and with nothing but ASCII is
    // handled as CP932.
    return unambiguous;
}

// The file's first line break as text, CR LF when it has none.
template <typename UnitAt>
std::u16string FirstLineEnd(std::size_t begin, std::size_t end, std::size_t unit, UnitAt unitAt) {
    // Steps by whole units, so in UTF-16 a 0x0A that is merely half of another character is not
    // taken for a line break.
    for (std::size_t i = begin; i + unit <= end; i += unit) {
        const char16_t u = unitAt(i);
        if (u == u'\n') return u"\n";
        if (u == u'\r') {
            if (i + 2 * unit <= end && unitAt(i + unit) == u'\n') return u"\r\n";
            return u"\r";
        }
    }
    return u"\r\n";
}

// Writes the bytes over an existing regular file, atomically.
bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes, bool makePrivate) {
    std::error_code ec;
    std::filesystem::path target = path;
    // rename() would replace the link itself with a regular file, so the link is resolved and the
    // file behind it is replaced.
    if (std::filesystem::is_symlink(path, ec)) {
        target = std::filesystem::canonical(path, ec);
        if (ec) return false;
    }
    struct stat st {};
    // The file has to exist already; st also supplies the owner and mode that the new file takes
    // over.
    if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;

    static std::atomic<unsigned> s_counter{0};
    std::random_device device;
    std::filesystem::path tempPath;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // The name only makes a clash unlikely. O_EXCL is what ensures a new file, and a clash
        // (EEXIST) leads to another try with a new counter and random number.
        const std::string name = "." + target.filename().string() + ".tmp" + std::to_string(::getpid()) +
                                 "-" + std::to_string(s_counter++) + "-" + std::to_string(device());
        // Same folder as the target, since rename() works only within one file system.
        tempPath = target.parent_path() / name;
        // 0600 from the start: the file may hold a password before its
        // final mode is set.
        fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    bool ok = true;
    std::size_t done = 0;
    // write() may take fewer bytes than asked, so done advances by what was taken. An interrupted
    // call leaves ok set and is simply repeated.
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno != EINTR) ok = false;
            continue;
        }
        done += static_cast<std::size_t>(n);
    }
    if (ok && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) {
        // Keeping the owner is possible only for a privileged process or the
        // owner's own group; without it the file still belongs to us.
        [[maybe_unused]] const int ignored = ::fchown(fd, st.st_uid, st.st_gid);
    }
    const mode_t mode = makePrivate ? mode_t{0600} : static_cast<mode_t>(st.st_mode & 07777);
    // Comes after fchown, which can clear the set-user-ID and set-group-ID bits. Unlike the mode
    // given to open, this one is not reduced by the umask.
    if (ok) ok = ::fchmod(fd, mode) == 0;
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (ok) ok = ::fsync(fd) == 0;
    // Closed whether or not an earlier step failed, so the descriptor does not leak; an error
    // reported only here still stops the rename.
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(tempPath.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tempPath.c_str());
        return false;
    }
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    // Syncing the folder makes the rename itself durable. A failure here is ignored because the
    // new contents are already in place.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// Whether the program may change the file. Without a write bit for its
// owner a file is read-only (chmod a-w, a file manager's "read-only"), also
// for a process that the kernel lets write anything (root); and a file
// that the process may not write (its permissions, a read-only mount, an
// immutable file) is not replaced by renaming a new file over it, which a
// writable folder alone would allow.
bool MayChangeFile(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if ((st.st_mode & S_IWUSR) == 0) return false;
    // AT_EACCESS asks for the effective user, the one that the later open and rename act as; plain
    // access() would test the real user.
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// An unchanged file that must become private: its mode alone changes.
bool MakeFilePrivate(const std::filesystem::path& path) {
    // A file already at 0600 succeeds without chmod, which would fail for a process that does not
    // own it.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    if ((st.st_mode & 07777) == 0600) return true;
    return ::chmod(path.c_str(), 0600) == 0;
}

}  // namespace

// ---- Encoding -------------------------------------------------------------

ProfileEncoding DetectProfileEncoding(std::string_view bytes, std::size_t& bomBytes) {
    // Byte-order marks decide first; only a file without one is judged by its contents.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        bomBytes = 2;
        return ProfileEncoding::Utf16Le;
    }
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
        static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF) {
        bomBytes = 3;
        return ProfileEncoding::Utf8WithBom;
    }
    bomBytes = 0;
    return LooksLikeUtf8(bytes) ? ProfileEncoding::Utf8 : ProfileEncoding::Cp932;
}

// Expects bytes after the byte-order mark, as Parse passes them, one line at a time.
std::u16string QProfile::Decode(std::string_view bytes) const {
    switch (m_encoding) {
        case ProfileEncoding::Utf16Le: {
            std::u16string out;
            out.reserve(bytes.size() / 2);
            // Stops before an odd last byte, which has no partner to form a unit. The low byte
            // comes first: 42 30 gives U+3042.
            for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
                out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                    (static_cast<unsigned char>(bytes[i + 1]) << 8)));
            }
            return out;
        }
        case ProfileEncoding::Utf8:
        case ProfileEncoding::Utf8WithBom:
            return Utf8ToWide(bytes);
        case ProfileEncoding::Cp932:
            break;
    }
    return AnsiToWide(bytes);
}

// Fails only for CP932, when a character has no place there. No byte-order mark is added;
// SetString keeps the one in m_bytes.
bool QProfile::Encode(std::u16string_view text, std::string& bytes) const {
    switch (m_encoding) {
        case ProfileEncoding::Utf16Le:
            bytes.clear();
            bytes.reserve(text.size() * 2);
            for (char16_t c : text) {
                bytes.push_back(static_cast<char>(c & 0xFF));
                bytes.push_back(static_cast<char>(c >> 8));
            }
            return true;
        case ProfileEncoding::Utf8:
        case ProfileEncoding::Utf8WithBom:
            bytes = WideToUtf8(text);
            return true;
        case ProfileEncoding::Cp932:
            break;
    }
    // Handled apart because the check at the end takes empty output for a failed conversion.
    if (text.empty()) {
        bytes.clear();
        return true;
    }
    bytes = WideToAnsi(text);
    // A character that CP932 cannot hold comes out as "?"; the byte 0x3F is
    // never a trail byte, so counting it finds them.
    const auto asked = std::count(text.begin(), text.end(), u'?');
    const auto made = std::count(bytes.begin(), bytes.end(), '?');
    // Text with one real "?" and one character that CP932 lacks gives asked 1 and made 2, and is
    // refused.
    return !bytes.empty() && asked == made;
}

// ---- Parsing --------------------------------------------------------------

QProfile::QProfile() = default;

QProfile::QProfile(std::string bytes) : m_bytes(std::move(bytes)) { Parse(); }

// out is assigned only after a successful read, so a failure leaves it as it was.
bool QProfile::LoadFile(std::u16string_view path, QProfile& out) {
    std::string bytes;
    if (path.empty() || !ReadFileBytes(path, bytes, kMaxProfileFileBytes)) return false;
    out = QProfile(std::move(bytes));
    return true;
}

// Rebuilds everything derived from m_bytes: encoding, mark length, line end and lines. It first
// finds line limits in the raw bytes, then decodes and classifies each line.
void QProfile::Parse() {
    m_lines.clear();
    m_encoding = DetectProfileEncoding(m_bytes, m_nBomBytes);
    const std::size_t unit = m_encoding == ProfileEncoding::Utf16Le ? 2 : 1;
    const std::size_t size = m_bytes.size();
    // Bytes can be compared with CR, LF and other controls before decoding, since neither UTF-8
    // nor CP932 uses such values inside a multi-byte character.
    auto unitAt = [&](std::size_t i) -> char16_t {
        if (unit == 1) return static_cast<char16_t>(static_cast<unsigned char>(m_bytes[i]));
        return static_cast<char16_t>(static_cast<unsigned char>(m_bytes[i]) |
                                     (static_cast<unsigned char>(m_bytes[i + 1]) << 8));
    };
    m_strLineEnd = FirstLineEnd(m_nBomBytes, size, unit, unitAt);

    std::vector<std::pair<std::size_t, std::size_t>> spans;  // content, then next
    std::size_t start = m_nBomBytes;
    std::size_t i = m_nBomBytes;
    while (i + unit <= size) {
        const char16_t u = unitAt(i);
        if (u == u'\r' || u == u'\n') {
            std::size_t next = i + unit;
            // CR LF counts as one break. For "a=1", CR LF, "[b]" without a mark, the first line
            // gets begin 0, end 3, next 5 and the second 5, 8, 8.
            if (u == u'\r' && next + unit <= size && unitAt(next) == u'\n') next += unit;
            Line line;
            line.nBegin = start;
            line.nEnd = i;
            line.nNext = next;
            m_lines.push_back(std::move(line));
            start = i = next;
        } else {
            i += unit;
        }
    }
    // A last line without a line break gets nNext equal to nEnd, which is how SetString recognises
    // it.
    if (start < size) {
        Line line;
        line.nBegin = start;
        line.nEnd = size;
        line.nNext = size;
        m_lines.push_back(std::move(line));
    }

    for (Line& line : m_lines) {
        line.strText = Decode(std::string_view(m_bytes).substr(line.nBegin, line.nEnd - line.nBegin));
        const std::u16string_view text = line.strText;
        const std::u16string_view trimmed = Trim(text);
        if (trimmed.empty()) {
            line.kind = Line::Kind::Blank;
        } else if (trimmed.front() == u';') {
            line.kind = Line::Kind::Comment;
        } else if (trimmed.front() == u'[') {
            line.kind = Line::Kind::Section;
            std::u16string_view name = trimmed.substr(1);
            const std::size_t close = name.find(u']');
            // Text after "]" is ignored, and without a "]" the rest of the line is the name.
            if (close != npos) name = name.substr(0, close);
            line.strName = Trim(name);
        } else {
            line.kind = Line::Kind::Key;
            // Searched in the untrimmed text, so that SetString can use the position in strText.
            // The first "=" splits: a=b=c is key a with value b=c.
            line.nEquals = text.find(u'=');
            if (line.nEquals == npos) {
                // A line without "=" is a key with an empty value.
                line.strName = trimmed;
            } else {
                line.strName = Trim(text.substr(0, line.nEquals));
                line.strValue = Unquote(Trim(text.substr(line.nEquals + 1)));
            }
        }
    }
}

// The first of several sections with the same name wins, so keys under a later duplicate are not
// found. Lines before the first header belong to no section and cannot be reached.
std::size_t QProfile::FindSectionLine(std::u16string_view section) const {
    if (section.empty()) return npos;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Line::Kind::Section && EqualsNoCaseAscii(m_lines[i].strName, section)) return i;
    }
    return npos;
}

// header must be the index of a section line. For the last section the result is m_lines.size().
std::size_t QProfile::SectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != Line::Kind::Section) ++i;
    return i;
}

// The first matching key wins, and value is left alone when nothing matches.
bool QProfile::Find(std::u16string_view section, std::u16string_view key, std::u16string& value) const {
    if (key.empty()) return false;
    const std::size_t header = FindSectionLine(section);
    if (header == npos) return false;
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        const Line& line = m_lines[i];
        if (line.kind == Line::Kind::Key && EqualsNoCaseAscii(line.strName, key)) {
            value = line.strValue;
            return true;
        }
    }
    return false;
}

bool QProfile::HasSection(std::u16string_view section) const { return FindSectionLine(section) != npos; }

// Appends to entries without clearing them, in file order and with repeated keys kept.
bool QProfile::GetSection(std::u16string_view section, std::vector<ProfileEntry>& entries) const {
    const std::size_t header = FindSectionLine(section);
    if (header == npos) return false;
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (m_lines[i].kind == Line::Kind::Key) entries.push_back({m_lines[i].strName, m_lines[i].strValue});
    }
    return true;
}

std::vector<std::u16string> QProfile::GetSectionNames() const {
    std::vector<std::u16string> names;
    for (const Line& line : m_lines) {
        if (line.kind != Line::Kind::Section) continue;
        // Names that differ only in ASCII case are listed once, in the spelling met first.
        const bool seen = std::any_of(names.begin(), names.end(),
                                      [&](const std::u16string& n) { return EqualsNoCaseAscii(n, line.strName); });
        if (!seen) names.push_back(line.strName);
    }
    return names;
}

bool QProfile::HoldsSecret() const {
    bool inSection = false;
    for (const Line& line : m_lines) {
        // Keys ahead of the first header do not count, just as lookups cannot reach them.
        if (line.kind == Line::Kind::Section) inSection = true;
        if (inSection && line.kind == Line::Kind::Key && !line.strValue.empty() && IsSecretProfileKey(line.strName)) {
            return true;
        }
    }
    return false;
}

// ---- Editing --------------------------------------------------------------

bool QProfile::SetString(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    // Refuses whatever would not read back as the same section, key and value. On each failure
    // m_bytes stays unchanged, because the new text is built in out.
    if (!IsStorableSection(section) || !IsStorableKey(key) || HasLineBreakOrNul(value)) return false;
    // After an odd byte count, text added at the end would be split into units at the wrong byte.
    if (m_encoding == ProfileEncoding::Utf16Le && (m_bytes.size() - m_nBomBytes) % 2 != 0) return false;

    const std::u16string stored = QuoteForWriting(value);
    std::string lineEnd;
    if (!Encode(m_strLineEnd, lineEnd)) return false;

    std::string out;
    const std::size_t header = FindSectionLine(section);
    if (header != npos) {
        const std::size_t end = SectionEnd(header);
        std::size_t keyLine = npos;
        // Starting at the header puts the first key of an empty section right below it. Otherwise
        // a new key follows the last one, ahead of trailing blank lines and comments.
        std::size_t lastKey = header;
        for (std::size_t i = header + 1; i < end; ++i) {
            if (m_lines[i].kind != Line::Kind::Key) continue;
            lastKey = i;
            // Among repeated keys the first is changed, the one that Find returns.
            if (keyLine == npos && EqualsNoCaseAscii(m_lines[i].strName, key)) keyLine = i;
        }
        if (keyLine != npos) {
            // Keep the key as spelled and the blanks around "=".
            const Line& line = m_lines[keyLine];
            std::u16string text;
            if (line.nEquals != npos) {
                std::size_t valueStart = line.nEquals + 1;
                // With "key = old", nEquals is 4 and valueStart moves from 5 to 6, so "key = " is
                // kept before the new value. An empty value skips no blanks and leaves "key =".
                while (!stored.empty() && valueStart < line.strText.size() && IsBlank(line.strText[valueStart])) {
                    ++valueStart;
                }
                text = line.strText.substr(0, valueStart);
            } else {
                std::u16string_view head = line.strText;
                while (!head.empty() && IsBlank(head.back())) head.remove_suffix(1);
                text = std::u16string(head) + u"=";
            }
            text += stored;
            std::string encoded;
            if (!Encode(text, encoded)) return false;
            out.reserve(m_bytes.size() + encoded.size());
            out.append(m_bytes, 0, line.nBegin);
            out += encoded;
            // Resumes at nEnd, not nNext, so the line keeps its own line break.
            out.append(m_bytes, line.nEnd, npos);
        } else {
            std::string encoded;
            if (!Encode(std::u16string(key) + u"=" + stored, encoded)) return false;
            const Line& after = m_lines[lastKey];
            // Behind an unterminated last line the break has to come first, or the new key would
            // join that line; the file then still ends without a break.
            const bool hasLineEnd = after.nNext > after.nEnd;
            out.append(m_bytes, 0, after.nNext);
            if (hasLineEnd) {
                out += encoded;
                out += lineEnd;
            } else {
                out += lineEnd;
                out += encoded;
            }
            out.append(m_bytes, after.nNext, npos);
        }
    } else {
        std::string head;
        std::string entry;
        if (!Encode(u"[" + std::u16string(section) + u"]", head) ||
            !Encode(std::u16string(key) + u"=" + stored, entry)) {
            return false;
        }
        out = m_bytes;
        // An empty file has no lines and gets no leading break, so the section starts right after
        // any byte-order mark.
        const bool endsOpen = !m_lines.empty() && m_lines.back().nNext == m_lines.back().nEnd;
        if (endsOpen) out += lineEnd;
        out += head;
        out += lineEnd;
        out += entry;
        out += lineEnd;
    }

    // A file without a byte-order mark is recognised by its bytes; a change
    // that would make it read in another encoding is refused.
    std::size_t bom = 0;
    // For example, replacing the only three-byte character of an unmarked UTF-8 file with ASCII
    // would make the file read as CP932.
    if (DetectProfileEncoding(out, bom) != m_encoding) return false;
    m_bytes = std::move(out);
    // The old line offsets no longer fit the new bytes.
    Parse();
    return true;
}

// ---- Path-level functions -------------------------------------------------

std::u16string CutProfileValue(std::u16string_view value, std::size_t bufferUnits) {
    // bufferUnits includes a terminating NUL, so 0 or 1 leaves no room for text and 4 leaves room
    // for three units.
    if (bufferUnits <= 1) return {};
    std::size_t keep = std::min(value.size(), bufferUnits - 1);
    // Does not cut a surrogate pair in half: with keep at 3 and a pair at indexes 2 and 3, keep
    // drops to 2.
    if (keep < value.size() && keep > 0 && value[keep - 1] >= 0xD800 && value[keep - 1] <= 0xDBFF &&
        value[keep] >= 0xDC00 && value[keep] <= 0xDFFF) {
        --keep;
    }
    return std::u16string(value.substr(0, keep));
}

std::u16string ReadProfileString(std::u16string_view path, std::u16string_view section, std::u16string_view key,
                                 std::u16string_view defaultValue, std::size_t bufferUnits) {
    QProfile profile;
    std::u16string value;
    // A key that is present but empty yields empty text; the default serves only for a file,
    // section or key that cannot be found.
    if (QProfile::LoadFile(path, profile) && profile.Find(section, key, value)) {
        return CutProfileValue(value, bufferUnits);
    }
    return CutProfileValue(defaultValue, bufferUnits);
}

std::int32_t ReadProfileInt(std::u16string_view path, std::u16string_view section, std::u16string_view key,
                            std::int32_t defaultValue) {
    QProfile profile;
    std::u16string value;
    // A key that is present but holds no number gives 0, not defaultValue.
    if (QProfile::LoadFile(path, profile) && profile.Find(section, key, value)) return ParseProfileInt(value);
    return defaultValue;
}

bool ReadProfileSection(std::u16string_view path, std::u16string_view section, std::vector<ProfileEntry>& entries) {
    QProfile profile;
    return QProfile::LoadFile(path, profile) && profile.GetSection(section, entries);
}

bool ReadProfileSectionNames(std::u16string_view path, std::vector<std::u16string>& names) {
    QProfile profile;
    if (!QProfile::LoadFile(path, profile)) return false;
    // Adds to names without clearing what the caller already has there.
    for (std::u16string& name : profile.GetSectionNames()) names.push_back(std::move(name));
    return true;
}

bool WriteProfileString(std::u16string_view path, std::u16string_view section, std::u16string_view key,
                        std::u16string_view value) {
    QProfile profile;
    // Without a readable file nothing is written, so this never creates one.
    if (!QProfile::LoadFile(path, profile)) return false;
    const std::filesystem::path fsPath = ToFsPath(path);
    if (!MayChangeFile(fsPath)) return false;
    const std::string before = profile.GetBytes();
    if (!profile.SetString(section, key, value)) return false;
    // Asked after the edit, so a value just stored counts. Writing a password key makes the file
    // private even when its value is empty, and so does a secret elsewhere in the file.
    const bool makePrivate = IsSecretProfileKey(key) || profile.HoldsSecret();
    // Unchanged bytes are not written again; at most the mode is tightened.
    if (profile.GetBytes() == before) return !makePrivate || MakeFilePrivate(fsPath);
    return ReplaceFileContents(fsPath, profile.GetBytes(), makePrivate);
}

// Reads blanks, one sign and then digits up to the first other character: "12abc" gives 12, and
// text without digits gives 0.
std::int32_t ParseProfileInt(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Unsigned, so that too many digits wrap modulo 2^32 instead of overflowing a signed type:
    // 4294967295 comes out as -1.
    std::uint32_t value = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        value = value * 10u + static_cast<std::uint32_t>(text[i] - u'0');
        ++i;
    }
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

// Matches anywhere in the key, so "DbPassword" counts. Only ASCII letters are folded, which is
// enough for the two Latin words.
bool IsSecretProfileKey(std::u16string_view key) {
    if (key.find(u"パスワード") != npos) return true;
    std::u16string folded(key);
    for (char16_t& c : folded) c = FoldAsciiCase(c);
    return folded.find(u"password") != npos || folded.find(u"passwd") != npos;
}

}  // namespace zelk
