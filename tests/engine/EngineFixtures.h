#pragma once
// The environment the engine tests run in: a notifier that records the
// messages instead of showing them, the product-data services over a small
// table held in memory, a program root in a fresh folder, and the process's
// time zone set for a scope.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "model/QDataSet.h"
#include "model/QProductData.h"
#include "model/QWorkspace.h"
#include "model/util/QNotifier.h"
#include "model/util/QTextEncoding.h"
#include "tests/model/RootFixture.h"

namespace zelk::test {

using zelk::testing::ScopedRoot;

inline std::string U8(std::u16string_view text) { return WideToUtf8(text); }

// Records every message instead of showing it; installed for its life.
class RecordingNotifier : public QNotifier {
public:
    RecordingNotifier() : m_pPrevious(GetNotifier()) { SetNotifier(this); }
    ~RecordingNotifier() override { SetNotifier(m_pPrevious); }
    RecordingNotifier(const RecordingNotifier&) = delete;
    RecordingNotifier& operator=(const RecordingNotifier&) = delete;

    int ShowMessage(std::u16string_view text, std::u16string_view, unsigned) override {
        m_messages.emplace_back(text);
        return QID_OK;
    }
    std::vector<std::u16string> m_messages;

private:
    QNotifier* m_pPrevious;
};

// The product-data services over a few products held in memory: row i of
// the table is result position i of query 0, the only query that answers.
// Installed for its life.
class MemoryProductData : public QProductData {
public:
    using Row = std::map<std::u16string, std::u16string>;

    explicit MemoryProductData(std::vector<Row> rows) : m_rows(std::move(rows)), m_pPrevious(GetProductData()) {
        SetProductData(this);
    }
    ~MemoryProductData() override { SetProductData(m_pPrevious); }
    MemoryProductData(const MemoryProductData&) = delete;
    MemoryProductData& operator=(const MemoryProductData&) = delete;

    int RunQuery(QDataSet&, int nQuery) override { return nQuery == 0 ? static_cast<int>(m_rows.size()) : -1; }
    bool GetResultField(QDataSet&, int nQuery, int nPosition, std::u16string_view field,
                        std::u16string& out) override {
        if (nQuery != 0 || nPosition < 0 || static_cast<std::size_t>(nPosition) >= m_rows.size()) return false;
        const Row& row = m_rows[static_cast<std::size_t>(nPosition)];
        const auto it = row.find(std::u16string(field));
        if (it == row.end()) return false;
        out = it->second;
        return true;
    }
    bool BuildFilterText(QDataSetQuery&) override { return false; }
    void UpdateMarkedRecordLists(QDataSet&) override {}
    void PruneGenreConditions(int, QDataSet&) override {}
    void PruneShopConditions(int, QDataSet&) override {}
    void PruneMakerConditions(int, QDataSet&) override {}
    QDatabaseSlot* FindDatabaseSlot(std::u16string_view) override { return nullptr; }

    // Follows the rows however a test changes them: a number made of every
    // field of every row.
    std::optional<std::uint64_t> GetChangeStamp() const override {
        std::uint64_t stamp = 1469598103934665603ull;
        const auto mix = [&stamp](std::u16string_view text) {
            stamp = (stamp ^ std::hash<std::u16string_view>{}(text)) * 1099511628211ull;
        };
        for (const Row& row : m_rows) {
            mix(u"\n");
            for (const auto& [field, value] : row) {
                mix(field);
                mix(value);
            }
        }
        return stamp;
    }

    std::vector<Row> m_rows;

private:
    QProductData* m_pPrevious;
};

// The time zone of the process for the object's life.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> m_old;
};

// The installed defaults of a program root (res/root of the sources).
inline std::filesystem::path InstalledDefaults() { return std::filesystem::path(ZELK_SOURCE_DIR) / "res" / "root"; }

// A program root in a fresh folder named by $ZELK_SITOVA_HOME, which the
// workspace looks up afresh: its remembered root is cleared for the
// object's life and put back at the end.
class ProgramRoot : public ScopedRoot {
public:
    enum Content { kEmpty, kDefaults };

    // kDefaults fills the folder with the installed defaults, as the first
    // start fills it.
    explicit ProgramRoot(Content content = kEmpty) : m_savedRoot(g_workspace.m_strRootFolder) {
        if (content == kDefaults) FillWithDefaults();
        g_workspace.m_strRootFolder.clear();
    }
    ~ProgramRoot() { g_workspace.m_strRootFolder = m_savedRoot; }
    ProgramRoot(const ProgramRoot&) = delete;
    ProgramRoot& operator=(const ProgramRoot&) = delete;

    void FillWithDefaults() {
        std::filesystem::copy(InstalledDefaults(), FsPath(), std::filesystem::copy_options::recursive);
    }

private:
    std::u16string m_savedRoot;
};

// Golden-file helpers shared by the generation and publishing tests.

// Every file below a folder by its relative path with "/" separators, sorted.
inline std::vector<std::string> ListFiles(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    if (!std::filesystem::is_directory(folder)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(folder).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

// What identifies a file's content on disk: a file that is written again
// gets a new modification time (or inode, when replaced).
struct FileStamp {
    ino_t inode = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t size = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of every file below a folder, by its ListFiles path.
inline std::map<std::string, FileStamp> StampFiles(const std::filesystem::path& folder) {
    std::map<std::string, FileStamp> stamps;
    for (const std::string& file : ListFiles(folder)) {
        struct stat info {};
        if (::stat((folder / file).c_str(), &info) != 0) continue;
        stamps[file] = {info.st_ino,
                        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                        static_cast<std::int64_t>(info.st_size)};
    }
    return stamps;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The first line where two texts differ, for a readable failure.
inline std::string FirstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream e(expected), a(actual);
    std::string le, la;
    for (int line = 1;; ++line) {
        const bool he = static_cast<bool>(std::getline(e, le));
        const bool ha = static_cast<bool>(std::getline(a, la));
        if (!he && !ha) return "texts differ in line endings only";
        if (he != ha || le != la)
            return "line " + std::to_string(line) + ":\n  expected: " + (he ? le : "<end>") +
                   "\n  actual:   " + (ha ? la : "<end>");
    }
}

}  // namespace zelk::test
