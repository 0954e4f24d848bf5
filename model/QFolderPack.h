#pragma once
// Folder packs: a site's template folder and user folder travel inside the
// project file as one record each, after the object tree.
//
// Folder record: relative path (string, relative to the site's work folder,
// "\" between components: "template", "template\default", ...), sub-folder
// count (int32), file count (int32), the sub-folder records, then the file
// records. File record: bare name (string), length (uint32), the bytes.
// Sub-folders and files appear in listing order (sorted, FileUtil.h).
//
// Storing packs real folders and regular files only: links are not
// followed, and entries whose names a pack cannot carry back (see
// IsPackableName), files larger than 32 bits can count and folders deeper
// than a reader accepts are left out and reported. A file that cannot be
// read is left out of its folder's count, so the stream always stays
// readable.
//
// Loading is split in two so that a damaged file changes nothing on disk:
// ReadFolderPack checks a whole record (names, paths, counts and lengths
// against the bytes left, nesting) and keeps where each file's bytes lie in
// the archive; WriteFolderPack then makes the folders and files under the
// work folder. Every path stays inside the folder the pack names: a
// relative path or file name that is rooted, carries a drive letter, holds
// ".." or a separator where it must not, or leaves its parent is refused,
// and nothing is written through a link found on the way.
//
// An entry that this system cannot make under its name (a name longer than
// the file system allows, such as 100 Japanese letters: 104 UTF-16 units
// where the project was made, 304 bytes in UTF-8 here) is not lost: its
// record is held as read, byte for byte, and written back into its folder's
// record at the next save. It stays out of the folders meanwhile, and the
// open tells the user which entries were held.
//
// Compiled script caches (".sequence" files beside the template's
// scripts) are neither stored nor unpacked with the option
// QPACK_SKIP_SCRIPT_CACHES: they are rebuilt from the scripts, and one
// taken from a file could stand in for a script that says otherwise.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QArchive;

// Options of the pack operations.
inline constexpr unsigned QPACK_SKIP_SCRIPT_CACHES = 0x1;

// A file record as read: its name and where its bytes lie in the archive's
// buffer (the record starts at m_nRecordOffset, the file's bytes at
// m_nOffset).
struct QPackedFile {
    std::u16string m_strName;
    std::size_t m_nRecordOffset = 0;
    std::size_t m_nOffset = 0;
    std::uint32_t m_nLength = 0;
};

// A folder record as read, with its sub-folders and files, and where the
// whole record lies in the archive's buffer.
struct QPackedFolder {
    std::u16string m_strRelativePath;
    std::vector<QPackedFolder> m_folders;
    std::vector<QPackedFile> m_files;
    std::size_t m_nRecordOffset = 0;
    std::size_t m_nRecordEnd = 0;
};

// A record that could not be unpacked because this system cannot hold its
// name: a file record, or a folder record with all it holds, as the bytes
// it was read from.
struct QHeldPackEntry {
    std::u16string m_strFolder;  // relative path of the folder record that holds it
    std::u16string m_strName;
    bool m_bFolder = false;
    std::vector<std::uint8_t> m_record;
};

// What a pack operation could not do, for one message to the user.
struct QFolderPackReport {
    // Files that could not be read while storing (missing, unreadable, too
    // large for the record's 32-bit length).
    std::vector<std::u16string> m_unreadable;
    // Entries left out while storing: links, special files, names a pack
    // cannot carry, folders too deep to read back.
    std::vector<std::u16string> m_leftOut;
    // Folders and files that could not be made while unpacking.
    std::vector<std::u16string> m_notCreated;
    // Entries held in the project file while unpacking, their names being
    // more than this system can hold.
    std::vector<std::u16string> m_held;

    bool IsEmpty() const {
        return m_unreadable.empty() && m_leftOut.empty() && m_notCreated.empty() && m_held.empty();
    }
};

// True for a name that may stand as one file or folder name in a pack: one
// safe path component (SafeName.h) without a drive letter ("C:...").
bool IsPackableName(std::u16string_view name);

// True for the relative path of a pack's own record: one packable name that
// does not name the work folder's "data", "temporary" or "web" folder
// (databases and output are never part of a project file).
bool IsPackTopName(std::u16string_view name);

// True for a ".sequence" file name (any letter case), the compiled script
// caches that QPACK_SKIP_SCRIPT_CACHES leaves out.
bool IsScriptCacheName(std::u16string_view name);

// Writes the folder record of folder (a folder of base, the site's work
// folder; both in "\" form without trailing "\"). A folder that does not
// exist is written as an empty record. Held entries go back into the
// records of their folders (as long as those folders exist), in name order
// with the rest. false only when the archive fails.
bool StoreFolderTree(QArchive& ar, std::u16string_view folder, std::u16string_view base, QFolderPackReport& report,
                     unsigned nOptions = 0, std::span<const QHeldPackEntry> held = {});

// A folder record without sub-folders and files.
void StoreEmptyFolderRecord(QArchive& ar, std::u16string_view relativePath);

// Reads one folder record whose relative path must be topPath (a pack top
// name), checking it
// whole, into pack. false, with the archive failed and a Japanese text in
// it, for any damage; nothing is made on disk.
bool ReadFolderPack(QArchive& ar, std::u16string_view topPath, QPackedFolder& pack, unsigned nOptions = 0);

// Makes the folders and files of a pack read from source (the archive's
// buffer) under base, replacing files of the same names; files already
// there stay. A file of length 0 is made empty. With pHeld, an entry whose
// name this system cannot hold is appended there (and listed in the
// report's m_held); what else cannot be made is listed in the report and
// the rest goes on. Returns the number of files written.
int WriteFolderPack(const QPackedFolder& pack, std::span<const std::uint8_t> source, std::u16string_view base,
                    QFolderPackReport& report, std::vector<QHeldPackEntry>* pHeld = nullptr);

// ReadFolderPack, then WriteFolderPack from the archive's buffer. false
// when the record is damaged (nothing written).
bool LoadFolderTree(QArchive& ar, std::u16string_view base, std::u16string_view topPath, QFolderPackReport& report,
                    unsigned nOptions = 0);

// The report as message texts for the user, one per kind of problem, each
// listing its paths (at most a screenful, then how many more).
std::vector<std::u16string> FolderPackMessages(const QFolderPackReport& report);

}  // namespace zelk
