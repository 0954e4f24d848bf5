/*
 * Serializes numbers, strings and byte blocks into a memory buffer and reads them back, with
 * loading and saving of whole files around it. An archive either stores, appending to m_bytes, or
 * loads, moving m_nPos through m_bytes. The first error is kept; from then on writes do nothing
 * and reads give zeros or empty values, so a caller may run a series of reads and check for
 * failure afterwards. Numbers are laid out lowest byte first, whatever the byte order of the
 * machine.
 */
#include "platform/QArchive.h"

#include "model/util/QTextEncoding.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace zelk {

namespace {

constexpr char16_t kTextTruncated[] = u"ファイルが壊れています。データが途中で終わっています。";
constexpr char16_t kTextLength[] = u"ファイルが壊れています。文字列またはデータの長さが残りのデータを超えています。";
constexpr char16_t kTextCount[] = u"ファイルが壊れています。件数が正しくありません。";
constexpr char16_t kTextNesting[] = u"ファイルが壊れています。データの入れ子が深すぎます。";
constexpr char16_t kTextWriteOnLoading[] = u"内部エラー: 読み込み用のアーカイブに書き込もうとしました。";
constexpr char16_t kTextReadOnStoring[] = u"内部エラー: 書き込み用のアーカイブから読み込もうとしました。";
constexpr char16_t kTextSaveOnLoading[] = u"内部エラー: 読み込み用のアーカイブを保存しようとしました。";
// The texts that end in a colon and a blank get the path appended.
constexpr char16_t kTextOpenFailed[] = u"ファイルを開けません: ";
constexpr char16_t kTextReadFailed[] = u"ファイルを読み込めません: ";
constexpr char16_t kTextWriteFailed[] = u"ファイルを書き込めません: ";

std::u16string PathText(const std::filesystem::path& path) {
    return Utf8ToWide(path.string());
}

// Writes all bytes, resuming after interrupted or partial writes.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Opens a new, uniquely named file in the folder of target. The name starts
// with "." so that an interrupted save leaves no visible stray file.
int CreateTemporaryBeside(const std::filesystem::path& target, std::filesystem::path& tempPath) {
    static std::atomic<unsigned> s_counter{0};
    std::random_device device;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The process id keeps programs apart, the counter keeps saves within one process apart,
        // and the random number makes a clash with a leftover file unlikely.
        const std::string name = "." + target.filename().string() + ".tmp" + std::to_string(::getpid()) +
                                 "-" + std::to_string(s_counter++) + "-" + std::to_string(device());
        // The file must lie in the target's folder because rename cannot move a file across file
        // systems.
        tempPath = target.parent_path() / name;
        // O_EXCL makes the call fail when the name exists, so no existing file is opened and
        // overwritten.
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name clash is worth another attempt; other errors are handed to the caller at
        // once.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

QArchive::QArchive() = default;

QArchive::QArchive(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)), m_bStoring(false) {}

// Returns a loading archive in every case; a failure shows only in its error state, which the
// caller has to check.
QArchive QArchive::LoadFromFile(const std::filesystem::path& path) {
    QArchive ar{std::vector<std::uint8_t>{}};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ar.Fail(kTextOpenFailed + PathText(path));
        return ar;
    }
    struct stat st {};
    // Opening a folder for reading succeeds on POSIX systems, so the file type needs its own test.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        ar.Fail(kTextOpenFailed + PathText(path));
        return ar;
    }
    std::vector<std::uint8_t> bytes;
    // The size is only a hint for the allocation. The loop reads until the end of the file, so a
    // file that grows or shrinks meanwhile is taken as it is found.
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            ar.Fail(kTextReadFailed + PathText(path));
            return ar;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    ar.m_bytes = std::move(bytes);
    return ar;
}

// Writes the buffer to a temporary file and renames that over the target as the last step that can
// fail, so a failed save leaves the old file as it was.
bool QArchive::SaveToFile(const std::filesystem::path& path) {
    if (!m_bStoring) {
        Fail(kTextSaveOnLoading);
        return false;
    }
    // After an error the buffer may lack data, so it must not replace a good file.
    if (m_bFailed) return false;

    // Replacing a symbolic link would cut the link; write where it points.
    std::filesystem::path target = path;
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        const auto resolved = std::filesystem::canonical(path, ec);
        if (!ec) target = resolved;
    }

    std::filesystem::path tempPath;
    const int fd = CreateTemporaryBeside(target, tempPath);
    if (fd < 0) {
        Fail(kTextWriteFailed + PathText(path));
        return false;
    }
    bool ok = WriteAll(fd, m_bytes.data(), m_bytes.size());
    struct stat st {};
    // The rename puts a new file in place of the old one, so the old permissions are carried over:
    // a target with mode 0640 keeps it. For a target that does not exist yet the mode from
    // creation stays.
    if (ok && ::stat(target.c_str(), &st) == 0) ok = ::fchmod(fd, st.st_mode & 07777) == 0;
    // The data must be on disk before the rename; otherwise a crash could leave the target's name
    // on an incomplete file.
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(tempPath.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tempPath.c_str());
        Fail(kTextWriteFailed + PathText(path));
        return false;
    }
    // Make the rename itself durable; a folder that cannot be synced does
    // not undo the save.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

void QArchive::Fail(std::u16string_view text) {
    // Later errors are often mere consequences of the first, so its text is the one kept.
    if (m_bFailed) return;
    m_bFailed = true;
    m_strError.assign(text);
}

std::vector<std::uint8_t> QArchive::TakeBuffer() {
    std::vector<std::uint8_t> out = std::move(m_bytes);
    // A moved-from vector has no specified content; clearing it makes the archive definitely
    // empty. The error state is not reset.
    m_bytes.clear();
    m_nPos = 0;
    return out;
}

std::size_t QArchive::BytesLeft() const {
    if (m_bStoring || m_bFailed) return 0;
    return m_bytes.size() - m_nPos;
}

// ---- storing ----

bool QArchive::CanWrite() {
    if (!m_bStoring) Fail(kTextWriteOnLoading);
    return !m_bFailed;
}

void QArchive::Append(const void* data, std::size_t size) {
    // CanWrite comes first, so even an empty write to a loading archive records the error.
    if (!CanWrite() || size == 0) return;
    const auto* p = static_cast<const std::uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + size);
}

void QArchive::WriteByte(std::uint8_t value) { Append(&value, 1); }

void QArchive::WriteWord(std::uint16_t value) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    Append(b, 2);
}

void QArchive::WriteUInt32(std::uint32_t value) {
    std::uint8_t b[4];
    // 0x12345678 becomes the bytes 78 56 34 12.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(value >> (8 * i));
    Append(b, 4);
}

void QArchive::WriteInt32(std::int32_t value) { WriteUInt32(static_cast<std::uint32_t>(value)); }

void QArchive::WriteUInt64(std::uint64_t value) {
    std::uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(value >> (8 * i));
    Append(b, 8);
}

void QArchive::WriteInt64(std::int64_t value) { WriteUInt64(static_cast<std::uint64_t>(value)); }

void QArchive::WriteDouble(double value) {
    std::uint64_t bits;
    static_assert(sizeof bits == sizeof value);
    // Copies the bit pattern, so every value, infinities and NaNs included, is stored exactly.
    std::memcpy(&bits, &value, sizeof bits);
    WriteUInt64(bits);
}

void QArchive::WriteBytes(const void* data, std::size_t size) { Append(data, size); }

// Writes the UTF-16 mark FF FE FF, the length in units, then the units, low byte first: "ab"
// becomes FF FE FF 02 61 00 62 00. In the length, the highest value of each width announces the
// next wider one, so 255 units are written as FF FF 00 after the mark. ReadStringLength must
// follow the same steps.
void QArchive::WriteString(std::u16string_view text) {
    if (!CanWrite()) return;
    const std::uint64_t length = text.size();
    WriteByte(0xFF);
    WriteWord(0xFFFE);
    if (length < 0xFF) {
        WriteByte(static_cast<std::uint8_t>(length));
    } else if (length < 0xFFFE) {
        WriteByte(0xFF);
        WriteWord(static_cast<std::uint16_t>(length));
    } else if (length < 0xFFFFFFFFu) {
        WriteByte(0xFF);
        WriteWord(0xFFFF);
        WriteUInt32(static_cast<std::uint32_t>(length));
    } else {
        WriteByte(0xFF);
        WriteWord(0xFFFF);
        WriteUInt32(0xFFFFFFFFu);
        WriteUInt64(length);
    }
    const std::size_t start = m_bytes.size();
    // Growing the buffer once and filling it in place avoids an Append for every unit; CanWrite at
    // the top has already covered the check.
    m_bytes.resize(start + text.size() * 2);
    std::uint8_t* p = m_bytes.data() + start;
    for (char16_t unit : text) {
        *p++ = static_cast<std::uint8_t>(unit);
        *p++ = static_cast<std::uint8_t>(unit >> 8);
    }
}

// ---- loading ----

bool QArchive::CanRead(std::size_t size) {
    if (m_bStoring) Fail(kTextReadOnStoring);
    if (m_bFailed) return false;
    // Written as a subtraction because m_nPos + size could overflow for a huge size; m_nPos never
    // exceeds the buffer size, so the difference cannot wrap.
    if (size > m_bytes.size() - m_nPos) {
        Fail(kTextTruncated);
        return false;
    }
    return true;
}

void QArchive::ReadRaw(void* data, std::size_t size) {
    if (CanRead(size)) {
        if (size > 0) std::memcpy(data, m_bytes.data() + m_nPos, size);
        m_nPos += size;
    } else if (size > 0) {
        // A failed read hands out zeros, never uninitialized memory.
        std::memset(data, 0, size);
    }
}

std::uint8_t QArchive::ReadByte() {
    std::uint8_t b = 0;
    ReadRaw(&b, 1);
    return b;
}

std::uint16_t QArchive::ReadWord() {
    std::uint8_t b[2];
    ReadRaw(b, 2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t QArchive::ReadUInt32() {
    std::uint8_t b[4];
    ReadRaw(b, 4);
    std::uint32_t value = 0;
    // Starts at the highest byte, the last one stored, and so mirrors WriteUInt32.
    for (int i = 3; i >= 0; --i) value = (value << 8) | b[i];
    return value;
}

std::int32_t QArchive::ReadInt32() { return static_cast<std::int32_t>(ReadUInt32()); }

std::uint64_t QArchive::ReadUInt64() {
    std::uint8_t b[8];
    ReadRaw(b, 8);
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | b[i];
    return value;
}

std::int64_t QArchive::ReadInt64() { return static_cast<std::int64_t>(ReadUInt64()); }

double QArchive::ReadDouble() {
    const std::uint64_t bits = ReadUInt64();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The result is the state of the whole archive: false also when an earlier read failed, with data
// zeroed in that case.
bool QArchive::ReadBytes(void* data, std::size_t size) {
    ReadRaw(data, size);
    return !m_bFailed;
}

std::vector<std::uint8_t> QArchive::ReadBlock(std::size_t size) {
    if (m_bStoring) Fail(kTextReadOnStoring);
    if (m_bFailed) return {};
    // Tested before the vector is built, so a damaged length cannot cause a huge allocation.
    if (size > m_bytes.size() - m_nPos) {
        Fail(kTextLength);
        return {};
    }
    std::vector<std::uint8_t> out(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_nPos),
                                  m_bytes.begin() + static_cast<std::ptrdiff_t>(m_nPos + size));
    m_nPos += size;
    return out;
}

// The length prefix is the same for both forms; the UTF-16 form puts the
// word 0xFFFE where a 16-bit length would stand and then repeats the prefix.
std::uint64_t QArchive::ReadStringLength(bool& bWide) {
    bWide = false;
    std::uint8_t b = ReadByte();
    if (b < 0xFF) return b;
    std::uint16_t w = ReadWord();
    // In the single-byte form, 03 alone means three bytes of text. FF FE FF switches to UTF-16,
    // and the length then starts over with a byte of its own.
    if (w == 0xFFFE) {
        bWide = true;
        b = ReadByte();
        if (b < 0xFF) return b;
        w = ReadWord();
    }
    if (w < 0xFFFF) return w;
    const std::uint32_t d = ReadUInt32();
    if (d < 0xFFFFFFFFu) return d;
    return ReadUInt64();
}

std::u16string QArchive::ReadString() {
    if (m_bStoring) Fail(kTextReadOnStoring);
    if (m_bFailed) return {};
    bool bWide = false;
    const std::uint64_t length = ReadStringLength(bWide);
    // A failed read yields 0, which looks like a valid length, so the error state has to be tested
    // separately.
    if (m_bFailed) return {};
    const std::size_t unitSize = bWide ? 2 : 1;
    // Dividing the remaining bytes avoids the overflow that length * 2 could have: with 7 bytes
    // left, a UTF-16 string may have at most 3 units.
    if (length > BytesLeft() / unitSize) {
        Fail(kTextLength);
        return {};
    }
    const std::size_t count = static_cast<std::size_t>(length);
    const std::uint8_t* p = m_bytes.data() + m_nPos;
    m_nPos += count * unitSize;
    if (!bWide) return AnsiToWide(std::string_view(reinterpret_cast<const char*>(p), count));
    std::u16string text(count, u'\0');
    for (std::size_t i = 0; i < count; ++i)
        text[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    return text;
}

// Meant for a count just read, before entries are reserved or looped over: with 100 bytes left and
// at least 8 per entry, 12 passes and 13 fails. A minEntryBytes of 0 leaves only the test for
// negative counts.
bool QArchive::CheckCount(std::int64_t count, std::size_t minEntryBytes) {
    if (m_bStoring) Fail(kTextReadOnStoring);
    if (m_bFailed) return false;
    if (count < 0) {
        Fail(kTextCount);
        return false;
    }
    if (minEntryBytes == 0) return true;
    if (static_cast<std::uint64_t>(count) > BytesLeft() / minEntryBytes) {
        Fail(kTextCount);
        return false;
    }
    return true;
}

// Bounds the depth of nested data, which would otherwise be set by the file alone. Call
// LeaveNesting only after a true result, since a refused entry does not raise the depth.
bool QArchive::EnterNesting() {
    if (m_bFailed) return false;
    if (m_nNesting >= kMaxNesting) {
        Fail(kTextNesting);
        return false;
    }
    ++m_nNesting;
    return true;
}

void QArchive::LeaveNesting() {
    // The depth never drops below zero, even when there are more calls to leave than to enter.
    if (m_nNesting > 0) --m_nNesting;
}

}  // namespace zelk
