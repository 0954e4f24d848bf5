/*
 * Reads a zip archive's directory once on opening and keeps it as a list whose positions serve as
 * entry numbers; extraction walks the same directory again to reach a number. Both use one minizip
 * handle with a single current entry, so an archive must be opened before extraction. Closing
 * drops the handle and the list together.
 */
#include "platform/QZipReader.h"

#include "model/util/PathForm.h"
#include "model/util/QTextEncoding.h"
#include "platform/QForeignName.h"

#include <minizip/unzip.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace zelk {

namespace {

constexpr unsigned long kUtf8NameFlag = 1u << 11;
constexpr std::size_t kReadBlock = 64 * 1024;

}  // namespace

QZipReader::~QZipReader() { Close(); }

void QZipReader::Close() {
    if (m_pZip) unzClose(static_cast<unzFile>(m_pZip));
    m_pZip = nullptr;
    m_entries.clear();
}

bool QZipReader::Open(std::u16string_view path) {
    Close();
    const std::string fsPath = ToFsPath(path).string();
    unzFile zip = unzOpen64(fsPath.c_str());
    if (!zip) return false;
    m_pZip = zip;
    int nResult = unzGoToFirstFile(zip);
    while (nResult == UNZ_OK) {
        unz_file_info64 info{};
        char name[4096];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK) {
            Close();
            return false;
        }
        // The stored length can exceed the buffer: a name of 5000 bytes is cut to its first 4095.
        const std::string_view bytes(name, info.size_filename < sizeof(name) ? info.size_filename : sizeof(name) - 1);
        QZipEntry entry;
        entry.strName = (info.flag & kUtf8NameFlag) ? Utf8ToWide(bytes) : DecodeForeignName(bytes);
        entry.nSize = info.uncompressed_size;
        entry.bFolder = !bytes.empty() && (bytes.back() == '/' || bytes.back() == '\\');
        m_entries.push_back(std::move(entry));
        nResult = unzGoToNextFile(zip);
    }
    // Only the end-of-list code proves that the whole directory was read; any other stop discards
    // the partial list.
    if (nResult != UNZ_END_OF_LIST_OF_FILE) {
        Close();
        return false;
    }
    return true;
}

bool QZipReader::ExtractEntry(std::size_t nIndex, std::u16string_view destination) {
    unzFile zip = static_cast<unzFile>(m_pZip);
    if (!zip || nIndex >= m_entries.size()) return false;
    if (unzGoToFirstFile(zip) != UNZ_OK) return false;
    // minizip is moved entry by entry from the first, so the list and this walk must keep the same
    // order.
    for (std::size_t i = 0; i < nIndex; ++i)
        if (unzGoToNextFile(zip) != UNZ_OK) return false;
    if (unzOpenCurrentFile(zip) != UNZ_OK) return false;

    const std::filesystem::path target = ToFsPath(destination);
    std::filesystem::path temporary = target;
    temporary += ".unzipping";
    std::error_code error;
    std::filesystem::remove(temporary, error);
    std::FILE* pFile = std::fopen(temporary.c_str(), "wb");
    bool bOk = pFile != nullptr;
    std::uint64_t nWritten = 0;
    std::vector<char> buffer(kReadBlock);
    while (bOk) {
        const int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) bOk = false;
        if (n <= 0) break;
        nWritten += static_cast<std::uint64_t>(n);
        // An entry that inflates beyond what it declared is not what it says.
        if (nWritten > m_entries[nIndex].nSize) bOk = false;
        else if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), pFile) != static_cast<std::size_t>(n))
            bOk = false;
    }
    // Closing the entry checks its CRC once it was read to the end.
    if (unzCloseCurrentFile(zip) != UNZ_OK) bOk = false;
    // Buffered bytes may reach the disk only on closing, so a full disk can show up here first.
    if (pFile && std::fclose(pFile) != 0) bOk = false;
    // The loop stops entries that grow too long; this catches those that end short of their
    // declared size.
    if (bOk && nWritten != m_entries[nIndex].nSize) bOk = false;
    if (bOk) {
        // The temporary file lies in the target's folder, so the rename replaces the target
        // without copying any data.
        std::filesystem::rename(temporary, target, error);
        bOk = !error;
    }
    if (!bOk) std::filesystem::remove(temporary, error);
    return bOk;
}

}  // namespace zelk
