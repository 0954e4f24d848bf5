#pragma once
// Helpers of the folder pack and project file tests: pack records written
// by hand, field by field, a snapshot of a folder tree on disk, and a
// notifier that records the messages instead of showing them.

#include "TestNodes.h"

#include "model/util/PathForm.h"
#include "model/util/QNotifier.h"
#include "model/util/QTextEncoding.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::test {

// A string in the UTF-16 archive form, of any length.
inline void AnyStr(Bytes& b, std::u16string_view s) {
    b.insert(b.end(), {0xFF, 0xFE, 0xFF});
    if (s.size() < 0xFF) {
        b.push_back(static_cast<std::uint8_t>(s.size()));
    } else {
        b.push_back(0xFF);
        b.push_back(static_cast<std::uint8_t>(s.size() & 0xFF));
        b.push_back(static_cast<std::uint8_t>(s.size() >> 8));
    }
    for (char16_t c : s) {
        b.push_back(static_cast<std::uint8_t>(c & 0xFF));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
}

// The head of a folder record: relative path, sub-folder count, file count.
inline Bytes FolderHead(std::u16string_view relative, std::uint32_t nFolders, std::uint32_t nFiles) {
    Bytes b;
    AnyStr(b, relative);
    Le32(b, nFolders);
    Le32(b, nFiles);
    return b;
}

// A file record: name, length, bytes.
inline Bytes FileRecord(std::u16string_view name, std::string_view data) {
    Bytes b;
    AnyStr(b, name);
    Le32(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& part : parts) Append(b, part);
    return b;
}

// Everything below a folder: each folder as "path/" and each regular file
// as "path" with its bytes, relative and sorted, so that two trees compare
// with one ==. Files whose names end in skipSuffix are left out.
using TreeSnapshot = std::map<std::string, std::string>;

inline TreeSnapshot Snapshot(const std::filesystem::path& folder, std::string_view skipSuffix = {}) {
    namespace fs = std::filesystem;
    TreeSnapshot out;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string relative = it->path().lexically_relative(folder).string();
        if (it->is_symlink()) {
            out[relative + "@"] = fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            out[relative + "/"] = "";
        } else {
            if (!skipSuffix.empty() && relative.ends_with(skipSuffix)) continue;
            std::ifstream in(it->path(), std::ios::binary);
            out[relative] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return out;
}

// Records every message instead of showing it; the previous notifier comes
// back at the end of the scope.
class MessageLog : public QNotifier {
public:
    MessageLog() : m_pPrevious(GetNotifier()) { SetNotifier(this); }
    ~MessageLog() override { SetNotifier(m_pPrevious); }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    int ShowMessage(std::u16string_view text, std::u16string_view, unsigned) override {
        m_messages.emplace_back(text);
        return QID_OK;
    }
    // The messages in UTF-8, one string.
    std::string All() const {
        std::string out;
        for (const auto& m : m_messages) out += WideToUtf8(m) + "\n";
        return out;
    }

    std::vector<std::u16string> m_messages;

private:
    QNotifier* m_pPrevious;
};

}  // namespace zelk::test
