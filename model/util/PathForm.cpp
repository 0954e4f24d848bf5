/*
 * Converts paths between the program's "\" form and the "/" form of the file system.
 */
#include "model/util/PathForm.h"

#include "model/util/QTextEncoding.h"

namespace zelk {

std::filesystem::path ToFsPath(std::u16string_view path) {
    std::string bytes = WideToUtf8(path);
    // In UTF-8 the byte of "\" never occurs inside a longer character.
    for (char& c : bytes) {
        if (c == '\\') c = '/';
    }
    return std::filesystem::path(std::move(bytes));
}

std::u16string FromFsPath(const std::filesystem::path& path) {
    std::u16string text = Utf8ToWide(path.native());
    for (char16_t& c : text) {
        if (c == u'/') c = u'\\';
    }
    return text;
}

}  // namespace zelk
