#pragma once
// Reads zip archives through minizip. An archive from outside is untrusted:
// entry names are only read here, and an entry is written only to the path
// its caller chose, through a temporary file beside it that takes the
// final name once the whole entry was read and its CRC checked, so a
// damaged archive never leaves a half-written or unchecked file behind.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

struct QZipEntry {
    // The name as stored, decoded (UTF-8 when the archive says so or the
    // bytes are valid UTF-8, else CP932), with "/" separators as stored.
    std::u16string strName;
    std::uint64_t nSize = 0;  // uncompressed size the archive declares
    bool bFolder = false;     // a folder entry (name ending in "/")
};

class QZipReader {
public:
    QZipReader() = default;
    ~QZipReader();
    QZipReader(const QZipReader&) = delete;
    QZipReader& operator=(const QZipReader&) = delete;

    // Opens the archive and reads its directory; false for a file that is
    // missing or not a zip archive.
    bool Open(std::u16string_view path);
    void Close();

    const std::vector<QZipEntry>& GetEntries() const { return m_entries; }

    // Writes entry n to the destination (replacing a file there) through a
    // temporary file; false, with nothing left at the destination's
    // temporary path and the destination as it was, when the entry cannot
    // be read, is larger than it declared, fails its CRC check or cannot be
    // written.
    bool ExtractEntry(std::size_t nIndex, std::u16string_view destination);

private:
    void* m_pZip = nullptr;
    std::vector<QZipEntry> m_entries;
};

}  // namespace zelk
