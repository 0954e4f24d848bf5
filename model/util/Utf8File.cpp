/*
 * Moves whole files between disk and memory, as raw bytes or as UTF-8 text. Writing first asks
 * FileHoldsText, which reads the file back through ReadFileBytes, and opens the file for writing
 * only on a mismatch. The functions that return a number give 0 for an empty text as well as for a
 * failure, so a caller cannot tell the two apart.
 */
#include "model/util/Utf8File.h"

#include "model/util/PathForm.h"
#include "model/util/PosixFile.h"
#include "model/util/QTextEncoding.h"

#include <sys/stat.h>

namespace zelk {

bool ReadFileBytes(std::u16string_view path, std::string& bytes, std::size_t maxBytes) {
    struct stat info {};
    PosixFile file = PosixFile::OpenRegular(path, info);
    if (!file.IsOpen()) return false;
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > maxBytes) return false;
    std::string buffer(static_cast<std::size_t>(info.st_size), '\0');
    const long long n = file.Read(buffer.data(), buffer.size());
    if (n < 0) return false;
    buffer.resize(static_cast<std::size_t>(n));  // the file may have shrunk meanwhile
    bytes = std::move(buffer);
    return true;
}

int ReadUtf8File(std::u16string_view path, std::u16string& text) {
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) return 0;
    const std::size_t zero = bytes.find('\0');
    if (zero != std::string::npos) bytes.resize(zero);
    text = Utf8ToWide(bytes);
    return static_cast<int>(text.size());
}

int FileHoldsText(std::u16string_view path, std::u16string_view text) {
    if (text.empty() || path.empty()) return 0;
    // Bytes, not decoded text, are compared: a file whose bytes differ from
    // what a write would produce (invalid sequences, data after a zero byte,
    // a byte-order mark) must be rewritten.
    const std::string expected = WideToUtf8(text);
    struct stat info {};
    // Comparing the sizes first spares reading a file that cannot match.
    if (::stat(ToFsPath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<unsigned long long>(info.st_size) != expected.size()) {
        return 0;
    }
    std::string bytes;
    if (!ReadFileBytes(path, bytes, expected.size()) || bytes != expected) return 0;
    return static_cast<int>(text.size());
}

int WriteUtf8FileIfChanged(std::u16string_view path, std::u16string_view text) {
    if (const int held = FileHoldsText(path, text)) return held;
    const std::string bytes = WideToUtf8(text);
    PosixFile file = PosixFile::Create(path);
    if (!file.IsOpen()) return 0;
    const bool written = file.WriteAll(bytes);
    // Closed even after a failed write; an error reported only on closing counts as a failure too.
    const bool closed = file.Close();
    if (!written || !closed || bytes.empty()) return 0;
    // The result counts bytes here but UTF-16 units when the file was left alone: for "あ" a write
    // returns 4, an unchanged file 1.
    return static_cast<int>(bytes.size() + 1);
}

}  // namespace zelk
