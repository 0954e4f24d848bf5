#pragma once
// A fresh temporary folder for one test, removed with everything in it when
// the test ends. Paths are offered in the program's "\" form.

#include "model/util/PathForm.h"
#include "model/util/QTextEncoding.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace zelk::testing {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zelk-util-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        m_fsPath = pattern;
        m_strPath = FromFsPath(m_fsPath);
    }
    ~TempFolder() {
        std::error_code ec;
        // Folders made read-only by a test must be writable again to be removed.
        for (auto it = std::filesystem::recursive_directory_iterator(m_fsPath, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec)) {
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
            }
        }
        std::filesystem::remove_all(m_fsPath, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder in "\" form, without a trailing "\".
    const std::u16string& Path() const { return m_strPath; }
    // A path inside the folder; relative may use "\" separators.
    std::u16string operator/(std::u16string_view relative) const {
        return m_strPath + u"\\" + std::u16string(relative);
    }
    const std::filesystem::path& FsPath() const { return m_fsPath; }

private:
    std::filesystem::path m_fsPath;
    std::u16string m_strPath;
};

// Writes raw bytes, making the parent folders.
inline void WriteBytes(std::u16string_view path, std::string_view bytes) {
    const auto fsPath = ToFsPath(path);
    std::filesystem::create_directories(fsPath.parent_path());
    std::ofstream out(fsPath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << WideToUtf8(path);
}

inline std::string ReadBytes(std::u16string_view path) {
    std::ifstream in(ToFsPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets a file's last-write time to whole seconds since 1970.
inline void SetWriteTime(std::u16string_view path, time_t seconds) {
    struct utimbuf times {seconds, seconds};
    ASSERT_EQ(::utime(ToFsPath(path).c_str(), &times), 0) << WideToUtf8(path);
}

inline time_t WriteTimeOf(std::u16string_view path) {
    struct stat info {};
    if (::stat(ToFsPath(path).c_str(), &info) != 0) return -1;
    return info.st_mtime;
}

inline std::string Utf8(std::u16string_view text) { return WideToUtf8(text); }

}  // namespace zelk::testing
