#include "model/QFolderPack.h"

#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "model/util/PathForm.h"
#include "model/util/QTextEncoding.h"
#include "model/util/SafeName.h"
#include "model/util/StringUtil.h"
#include "platform/QArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

namespace zelk {

namespace fs = std::filesystem;

namespace {

// The smallest records a reader can meet: an empty single-byte string and
// the numbers. Counts read from a file are checked against them.
constexpr std::size_t kMinFolderRecordBytes = 1 + 4 + 4;
constexpr std::size_t kMinFileRecordBytes = 1 + 4;

constexpr std::uint64_t kMaxFileBytes = std::numeric_limits<std::uint32_t>::max();

// How many paths one message lists before it only counts the rest.
constexpr std::size_t kMessagePaths = 20;

constexpr char16_t kTextBadFolderPath[] = u"ファイルが壊れています。フォルダのパスが正しくありません: ";
constexpr char16_t kTextBadFileName[] = u"ファイルが壊れています。ファイル名が正しくありません: ";

std::u16string Join(std::u16string_view folder, std::u16string_view name) {
    std::u16string out(folder);
    out += u'\\';
    out += name;
    return out;
}

// The path as the user knows it on this system, for messages.
std::u16string Shown(std::u16string_view path) { return Utf8ToWide(ToFsPath(path).string()); }

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The work folder's own sub-folders that a pack must never write into:
// product databases, preview and publishing output are not part of a
// project file.
bool IsReservedTopName(std::u16string_view name) {
    return EqualsNoCaseAscii(name, DataFolderName()) || EqualsNoCaseAscii(name, TemporaryFolderName()) ||
           EqualsNoCaseAscii(name, WebFolderName());
}

// ---- Storing ----------------------------------------------------------------

struct Listing {
    std::vector<std::u16string> folders;
    std::vector<std::u16string> files;
};

// The real sub-folders and regular files of a folder, sorted; everything
// else (links, special files, names a pack cannot carry) goes to the report.
Listing ListPackable(std::u16string_view folder, QFolderPackReport& report, unsigned nOptions) {
    Listing listing;
    std::error_code ec;
    fs::directory_iterator it(ToFsPath(folder), ec);
    if (ec) return listing;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const std::string raw = it->path().filename().native();
        if (raw == "." || raw == "..") continue;
        std::u16string name = Utf8ToWide(raw);
        const std::u16string path = Join(folder, name);
        std::error_code typeError;
        const fs::file_status status = it->symlink_status(typeError);
        if (typeError) {
            report.m_unreadable.push_back(path);
            continue;
        }
        const bool bFolder = fs::is_directory(status);
        const bool bFile = fs::is_regular_file(status);
        if (bFile && (nOptions & QPACK_SKIP_SCRIPT_CACHES) && IsScriptCacheName(name)) continue;
        if ((!bFolder && !bFile) || WideToUtf8(name) != raw || !IsPackableName(name)) {
            report.m_leftOut.push_back(path);
            continue;
        }
        (bFolder ? listing.folders : listing.files).push_back(std::move(name));
    }
    SortNames(listing.folders);
    SortNames(listing.files);
    return listing;
}

// Reads a regular file whole, without following a link; false when it
// cannot be read or does not fit a record's 32-bit length.
enum class ReadResult { Ok, Unreadable, TooLarge };

ReadResult ReadWholeFile(std::u16string_view path, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    const fs::path fsPath = ToFsPath(path);
    const int fd = ::open(fsPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return ReadResult::Unreadable;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return ReadResult::Unreadable;
    }
    if (static_cast<std::uint64_t>(info.st_size) > kMaxFileBytes) {
        ::close(fd);
        return ReadResult::TooLarge;
    }
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            bytes.clear();
            return ReadResult::Unreadable;
        }
        if (n == 0) break;
        // A file that grows while it is read is cut at nothing: it is
        // refused once it no longer fits.
        if (bytes.size() + static_cast<std::size_t>(n) > kMaxFileBytes) {
            ::close(fd);
            bytes.clear();
            return ReadResult::TooLarge;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    return ReadResult::Ok;
}

// One entry of a record in the order it is written: a real one (by its
// index in the listing) or a held one.
struct RecordEntry {
    std::u16string_view name;
    std::size_t nIndex = 0;
    const QHeldPackEntry* pHeld = nullptr;
};

// The real entries' names and the held entries in one name order.
std::vector<RecordEntry> InNameOrder(const std::vector<std::u16string_view>& names,
                                     const std::vector<const QHeldPackEntry*>& held) {
    std::vector<RecordEntry> entries;
    entries.reserve(names.size() + held.size());
    for (std::size_t i = 0; i < names.size(); ++i) entries.push_back({names[i], i, nullptr});
    for (const QHeldPackEntry* pEntry : held) entries.push_back({pEntry->m_strName, 0, pEntry});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const RecordEntry& a, const RecordEntry& b) { return CompareNames(a.name, b.name) < 0; });
    return entries;
}

void StoreRecord(QArchive& ar, std::u16string_view folder, std::u16string_view relative, int nDepth,
                 QFolderPackReport& report, unsigned nOptions, std::span<const QHeldPackEntry> held) {
    ar.WriteString(relative);

    struct stat info {};
    const bool bExists = ::lstat(ToFsPath(folder).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    Listing listing;
    if (bExists) listing = ListPackable(folder, report, nOptions);

    // Entries held from the open go back into the record of their folder
    // while it exists, unless a real entry of the same name has come since.
    std::vector<const QHeldPackEntry*> heldFolders, heldFiles;
    for (const QHeldPackEntry& entry : held) {
        if (!bExists || entry.m_strFolder != relative) continue;
        const std::vector<std::u16string>& names = entry.m_bFolder ? listing.folders : listing.files;
        if (std::find(names.begin(), names.end(), entry.m_strName) != names.end()) continue;
        (entry.m_bFolder ? heldFolders : heldFiles).push_back(&entry);
    }

    // A reader refuses records nested deeper than the archive allows.
    if (nDepth >= QArchive::kMaxNesting) {
        for (const std::u16string& name : listing.folders) report.m_leftOut.push_back(Join(folder, name));
        for (const QHeldPackEntry* pEntry : heldFolders) report.m_leftOut.push_back(Join(folder, pEntry->m_strName));
        listing.folders.clear();
        heldFolders.clear();
    }

    // The files are read before the counts are written, so that a file that
    // cannot be read is left out of the count instead of breaking the
    // stream.
    std::vector<std::pair<std::u16string, std::vector<std::uint8_t>>> files;
    files.reserve(listing.files.size());
    for (std::u16string& name : listing.files) {
        const std::u16string path = Join(folder, name);
        std::vector<std::uint8_t> bytes;
        switch (ReadWholeFile(path, bytes)) {
        case ReadResult::Ok:
            files.emplace_back(std::move(name), std::move(bytes));
            break;
        case ReadResult::Unreadable:
            report.m_unreadable.push_back(path);
            break;
        case ReadResult::TooLarge:
            report.m_leftOut.push_back(path);
            break;
        }
    }

    ar.WriteInt32(static_cast<std::int32_t>(listing.folders.size() + heldFolders.size()));
    ar.WriteInt32(static_cast<std::int32_t>(files.size() + heldFiles.size()));
    const std::vector<std::u16string_view> folderNames(listing.folders.begin(), listing.folders.end());
    for (const RecordEntry& entry : InNameOrder(folderNames, heldFolders)) {
        if (entry.pHeld) {
            ar.WriteBytes(entry.pHeld->m_record.data(), entry.pHeld->m_record.size());
            continue;
        }
        const std::u16string& name = listing.folders[entry.nIndex];
        StoreRecord(ar, Join(folder, name), Join(relative, name), nDepth + 1, report, nOptions, held);
    }
    std::vector<std::u16string_view> fileNames;
    fileNames.reserve(files.size());
    for (const auto& file : files) fileNames.push_back(file.first);
    for (const RecordEntry& entry : InNameOrder(fileNames, heldFiles)) {
        if (entry.pHeld) {
            ar.WriteBytes(entry.pHeld->m_record.data(), entry.pHeld->m_record.size());
            continue;
        }
        auto& [name, bytes] = files[entry.nIndex];
        ar.WriteString(name);
        ar.WriteUInt32(static_cast<std::uint32_t>(bytes.size()));
        ar.WriteBytes(bytes.data(), bytes.size());
        std::vector<std::uint8_t>().swap(bytes);
    }
}

// ---- Reading ----------------------------------------------------------------

// Moves the read position over size bytes, which the caller has checked
// are there.
void SkipBytes(QArchive& ar, std::size_t size) {
    std::uint8_t chunk[65536];
    while (size > 0 && !ar.Failed()) {
        const std::size_t n = std::min(size, sizeof chunk);
        ar.ReadBytes(chunk, n);
        size -= n;
    }
}

bool ReadRecord(QArchive& ar, const std::u16string* pParent, std::u16string_view topPath, QPackedFolder& pack,
                unsigned nOptions) {
    QArchiveNesting nesting(ar);
    if (!nesting.Ok()) return false;

    pack.m_nRecordOffset = ar.GetPosition();
    pack.m_strRelativePath = ar.ReadString();
    if (ar.Failed()) return false;
    const std::u16string& relative = pack.m_strRelativePath;
    bool bPathOk;
    if (pParent) {
        // A sub-folder's path is its parent's path, "\" and one name.
        bPathOk = relative.size() > pParent->size() + 1 && relative.starts_with(*pParent) &&
                  relative[pParent->size()] == u'\\' && IsPackableName(relative.substr(pParent->size() + 1));
    } else {
        bPathOk = relative == topPath;
    }
    if (!bPathOk) {
        ar.Fail(kTextBadFolderPath + relative);
        return false;
    }

    const std::int32_t nFolders = ar.ReadInt32();
    const std::int32_t nFiles = ar.ReadInt32();
    if (ar.Failed()) return false;
    if (!ar.CheckCount(nFolders, kMinFolderRecordBytes) || !ar.CheckCount(nFiles, kMinFileRecordBytes)) return false;

    for (std::int32_t i = 0; i < nFolders; ++i) {
        QPackedFolder sub;
        if (!ReadRecord(ar, &relative, topPath, sub, nOptions)) return false;
        pack.m_folders.push_back(std::move(sub));
    }
    for (std::int32_t i = 0; i < nFiles; ++i) {
        QPackedFile file;
        file.m_nRecordOffset = ar.GetPosition();
        file.m_strName = ar.ReadString();
        file.m_nLength = ar.ReadUInt32();
        if (ar.Failed()) return false;
        if (!IsPackableName(file.m_strName)) {
            ar.Fail(kTextBadFileName + Join(relative, file.m_strName));
            return false;
        }
        if (!ar.CheckCount(file.m_nLength, 1)) return false;
        file.m_nOffset = ar.GetPosition();
        SkipBytes(ar, file.m_nLength);
        if (ar.Failed()) return false;
        if ((nOptions & QPACK_SKIP_SCRIPT_CACHES) && IsScriptCacheName(file.m_strName)) continue;
        pack.m_files.push_back(std::move(file));
    }
    pack.m_nRecordEnd = ar.GetPosition();
    return true;
}

// ---- Writing ----------------------------------------------------------------

// Makes one folder level below a folder that exists. A link in its place is
// replaced by a real folder, so nothing is written where it points.
bool MakeRealFolder(std::u16string_view path) {
    const fs::path fsPath = ToFsPath(path);
    struct stat info {};
    if (::lstat(fsPath.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return true;
        if (!S_ISLNK(info.st_mode) || ::unlink(fsPath.c_str()) != 0) return false;
    }
    if (::mkdir(fsPath.c_str(), 0777) == 0) return true;
    return errno == EEXIST && ::lstat(fsPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates or replaces a regular file with the bytes; a link of that name is
// replaced, never followed.
bool WriteRealFile(std::u16string_view path, const std::uint8_t* data, std::size_t size) {
    const fs::path fsPath = ToFsPath(path);
    const int nFlags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(fsPath.c_str(), nFlags, 0666);
    if (fd < 0 && errno == ELOOP) {
        if (::unlink(fsPath.c_str()) != 0) return false;
        fd = ::open(fsPath.c_str(), nFlags, 0666);
    }
    if (fd < 0) return false;
    struct stat info {};
    bool bOk = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    while (bOk && size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            bOk = false;
            break;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) bOk = false;
    return bOk;
}

// The error of a name that this system cannot hold: too long for the file
// system (or the whole path too long), or not a name it accepts.
bool IsUnholdableNameError(int nError) { return nError == ENAMETOOLONG || nError == EILSEQ; }

// Holds the record that lies at [nBegin, nEnd) of source as an entry of the
// folder record parent; false when the record does not lie in source.
bool HoldRecord(std::span<const std::uint8_t> source, std::size_t nBegin, std::size_t nEnd,
                std::u16string_view parent, std::u16string_view name, bool bFolder,
                std::vector<QHeldPackEntry>& held) {
    if (nBegin >= nEnd || nEnd > source.size()) return false;
    QHeldPackEntry entry;
    entry.m_strFolder = std::u16string(parent);
    entry.m_strName = std::u16string(name);
    entry.m_bFolder = bFolder;
    entry.m_record.assign(source.begin() + static_cast<std::ptrdiff_t>(nBegin),
                          source.begin() + static_cast<std::ptrdiff_t>(nEnd));
    held.push_back(std::move(entry));
    return true;
}

// Unpacks one record. pParent is the relative path of the record that holds
// it, null for the top.
int WriteRecord(const QPackedFolder& pack, std::span<const std::uint8_t> source, std::u16string_view base,
                QFolderPackReport& report, std::vector<QHeldPackEntry>* pHeld, const std::u16string* pParent) {
    // Each record names one level below its parent (checked when read), so
    // the folder is made as that one level.
    const std::u16string folder = Join(base, pack.m_strRelativePath);
    // errno tells why, when the making fails in a system call; otherwise
    // (something else in the way) it must not say what an earlier call did.
    errno = 0;
    if (!MakeRealFolder(folder)) {
        const int nError = errno;
        const bool bHeld = pHeld && pParent && IsUnholdableNameError(nError) &&
                           HoldRecord(source, pack.m_nRecordOffset, pack.m_nRecordEnd, *pParent,
                                      std::u16string_view(pack.m_strRelativePath).substr(pParent->size() + 1), true,
                                      *pHeld);
        (bHeld ? report.m_held : report.m_notCreated).push_back(folder);
        return 0;
    }
    int nWritten = 0;
    for (const QPackedFolder& sub : pack.m_folders)
        nWritten += WriteRecord(sub, source, base, report, pHeld, &pack.m_strRelativePath);
    for (const QPackedFile& file : pack.m_files) {
        const std::u16string path = Join(folder, file.m_strName);
        const bool bInside = file.m_nOffset <= source.size() && file.m_nLength <= source.size() - file.m_nOffset;
        errno = 0;
        if (bInside && WriteRealFile(path, source.data() + file.m_nOffset, file.m_nLength)) {
            ++nWritten;
            continue;
        }
        const int nError = errno;
        const bool bHeld = bInside && pHeld && IsUnholdableNameError(nError) &&
                           HoldRecord(source, file.m_nRecordOffset, file.m_nOffset + file.m_nLength,
                                      pack.m_strRelativePath, file.m_strName, false, *pHeld);
        (bHeld ? report.m_held : report.m_notCreated).push_back(path);
    }
    return nWritten;
}

void AppendPathList(std::u16string& text, const std::vector<std::u16string>& paths) {
    const std::size_t nShown = std::min(paths.size(), kMessagePaths);
    for (std::size_t i = 0; i < nShown; ++i) {
        text += u"\r\n";
        text += Shown(paths[i]);
    }
    if (paths.size() > nShown) text += Format(u"\r\nほか %d 件", static_cast<std::int64_t>(paths.size() - nShown));
}

}  // namespace

bool IsPackableName(std::u16string_view name) {
    if (!IsSafePathComponent(name)) return false;
    return !(name.size() >= 2 && name[1] == u':' && IsAsciiLetter(name[0]));
}

bool IsScriptCacheName(std::u16string_view name) {
    constexpr std::u16string_view kExtension = u".sequence";
    return name.size() >= kExtension.size() &&
           EqualsNoCaseAscii(name.substr(name.size() - kExtension.size()), kExtension);
}

bool IsPackTopName(std::u16string_view name) { return IsPackableName(name) && !IsReservedTopName(name); }

void StoreEmptyFolderRecord(QArchive& ar, std::u16string_view relativePath) {
    ar.WriteString(relativePath);
    ar.WriteInt32(0);
    ar.WriteInt32(0);
}

bool StoreFolderTree(QArchive& ar, std::u16string_view folder, std::u16string_view base, QFolderPackReport& report,
                     unsigned nOptions, std::span<const QHeldPackEntry> held) {
    if (!ar.IsStoring() || ar.Failed()) return false;
    // The path relative to the work folder: what follows base and its "\".
    std::u16string_view relative;
    if (!base.empty() && folder.size() > base.size() + 1 && folder.starts_with(base) && folder[base.size()] == u'\\')
        relative = folder.substr(base.size() + 1);
    if (relative.empty() || base.empty() || base.front() != u'\\') {
        // Nothing that could be listed safely: the record keeps the stream
        // readable and holds nothing.
        StoreEmptyFolderRecord(ar, relative);
        return !ar.Failed();
    }
    StoreRecord(ar, folder, relative, 1, report, nOptions, held);
    return !ar.Failed();
}

bool ReadFolderPack(QArchive& ar, std::u16string_view topPath, QPackedFolder& pack, unsigned nOptions) {
    pack = QPackedFolder();
    if (!ar.IsLoading() || ar.Failed()) return false;
    if (!IsPackTopName(topPath)) {
        ar.Fail(kTextBadFolderPath + std::u16string(topPath));
        return false;
    }
    return ReadRecord(ar, nullptr, topPath, pack, nOptions);
}

int WriteFolderPack(const QPackedFolder& pack, std::span<const std::uint8_t> source, std::u16string_view base,
                    QFolderPackReport& report, std::vector<QHeldPackEntry>* pHeld) {
    // Only a record that ReadFolderPack accepted may be written; the same
    // checks again keep a hand-made one from leaving the folder.
    const auto valid = [](const auto& self, const QPackedFolder& folder, const std::u16string* pParent) -> bool {
        const std::u16string& path = folder.m_strRelativePath;
        if (pParent) {
            if (path.size() <= pParent->size() + 1 || !path.starts_with(*pParent) || path[pParent->size()] != u'\\' ||
                !IsPackableName(std::u16string_view(path).substr(pParent->size() + 1)))
                return false;
        } else if (!IsPackTopName(path)) {
            return false;
        }
        for (const QPackedFile& file : folder.m_files)
            if (!IsPackableName(file.m_strName)) return false;
        for (const QPackedFolder& sub : folder.m_folders)
            if (!self(self, sub, &path)) return false;
        return true;
    };
    if (base.empty() || base.front() != u'\\' || !valid(valid, pack, nullptr)) {
        report.m_notCreated.push_back(Join(base, pack.m_strRelativePath));
        return 0;
    }
    // The work folder lies in the program's own temporary folder, whose
    // folders above it are the program's to make; the work folder itself
    // must be a real folder, not a link to somewhere else.
    std::error_code ec;
    fs::create_directories(ToFsPath(base).parent_path(), ec);
    if (!MakeRealFolder(base)) {
        report.m_notCreated.push_back(std::u16string(base));
        return 0;
    }
    return WriteRecord(pack, source, base, report, pHeld, nullptr);
}

bool LoadFolderTree(QArchive& ar, std::u16string_view base, std::u16string_view topPath, QFolderPackReport& report,
                    unsigned nOptions) {
    QPackedFolder pack;
    if (!ReadFolderPack(ar, topPath, pack, nOptions)) return false;
    const std::vector<std::uint8_t>& buffer = ar.GetBuffer();
    WriteFolderPack(pack, std::span<const std::uint8_t>(buffer.data(), buffer.size()), base, report);
    return true;
}

std::vector<std::u16string> FolderPackMessages(const QFolderPackReport& report) {
    std::vector<std::u16string> messages;
    if (!report.m_unreadable.empty()) {
        std::u16string text = u"ファイルオープン失敗";
        AppendPathList(text, report.m_unreadable);
        messages.push_back(std::move(text));
    }
    if (!report.m_leftOut.empty()) {
        std::u16string text = u"次のファイルやフォルダはプロジェクト ファイルに入れられないため、保存されませんでした。";
        AppendPathList(text, report.m_leftOut);
        messages.push_back(std::move(text));
    }
    if (!report.m_notCreated.empty()) {
        std::u16string text = u"ファイル作成失敗";
        AppendPathList(text, report.m_notCreated);
        messages.push_back(std::move(text));
    }
    if (!report.m_held.empty()) {
        std::u16string text =
            u"次のファイルやフォルダは名前が長すぎるため展開できませんでした。"
            u"プロジェクト ファイルにはそのまま残り、次の保存でもそのまま保存されます。";
        AppendPathList(text, report.m_held);
        messages.push_back(std::move(text));
    }
    return messages;
}

}  // namespace zelk
