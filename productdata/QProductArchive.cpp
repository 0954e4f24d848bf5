/*
 * Unpacks a product archive in two passes over the same entry list. The first pass classifies each
 * entry and stops at the first refusal, so a bad last entry still leaves the disk untouched. The
 * second extracts the accepted entries in archive order. If one fails, the files written before it
 * are removed again.
 */
#include "productdata/QProductArchive.h"

#include "model/util/PathForm.h"
#include "model/util/SafeName.h"
#include "model/util/StringUtil.h"
#include "platform/QZipReader.h"

#include <filesystem>
#include <system_error>

namespace zelk {

namespace {

enum class EntryKind { Extract, PassOver, Refuse };

// The job counts bytes in 32 bits; an entry that claims more is no product
// file and would only fill the disk.
constexpr std::uint64_t kLargestEntry = 0xFFFFFFFFu;

// The name must be longer than the extension: "a.csv" passes, a bare ".csv" does not.
bool EndsWithCsv(std::u16string_view name) {
    return name.size() > 4 && EqualsNoCaseAscii(name.substr(name.size() - 4), u".csv");
}

// Backslashes count as separators too, so "sub\a.csv" splits into "sub" and "a.csv" and is passed
// over, not written.
EntryKind Classify(const QZipEntry& entry) {
    std::u16string name = entry.strName;
    for (char16_t& c : name)
        if (c == u'\\') c = u'/';
    if (name.empty() || name.front() == u'/' || (name.size() > 1 && name[1] == u':')) return EntryKind::Refuse;
    std::size_t start = 0;
    bool bInFolder = false;
    // start may equal the length: for "sub/" the second round begins at 4 and sees the empty last
    // segment.
    while (start <= name.size()) {
        std::size_t end = name.find(u'/', start);
        const bool bLast = end == std::u16string::npos;
        if (bLast) end = name.size();
        const std::u16string_view segment = std::u16string_view(name).substr(start, end - start);
        // A folder entry ends in "/": its last segment is empty.
        if (!(bLast && segment.empty() && bInFolder) && !IsSafePathComponent(segment)) return EntryKind::Refuse;
        if (bLast) break;
        bInFolder = true;
        start = end + 1;
    }
    // Tested before the extension and size, so those limits bind top-level files only.
    if (bInFolder || entry.bFolder) return EntryKind::PassOver;
    return EndsWithCsv(name) && entry.nSize <= kLargestEntry ? EntryKind::Extract : EntryKind::Refuse;
}

}  // namespace

QUnzipResult UnzipProductArchive(std::u16string_view archivePath, std::u16string_view destinationFolder,
                                 std::vector<std::u16string>& written, std::u16string& refusedEntry) {
    written.clear();
    refusedEntry.clear();
    QZipReader reader;
    if (!reader.Open(archivePath)) return QUnzipResult::NotOpened;
    const std::vector<QZipEntry>& entries = reader.GetEntries();
    for (const QZipEntry& entry : entries) {
        if (Classify(entry) == EntryKind::Refuse) {
            refusedEntry = entry.strName;
            return QUnzipResult::Refused;
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (Classify(entries[i]) != EntryKind::Extract) continue;
        // An Extract entry has no separator in its name, so the joined path stays directly in the
        // destination folder.
        const std::u16string path = std::u16string(destinationFolder) + u"\\" + entries[i].strName;
        if (!reader.ExtractEntry(i, path)) {
            std::error_code ec;
            for (const std::u16string& done : written) std::filesystem::remove(ToFsPath(done), ec);
            written.clear();
            refusedEntry = entries[i].strName;
            return QUnzipResult::Damaged;
        }
        written.push_back(path);
    }
    return QUnzipResult::Done;
}

}  // namespace zelk
