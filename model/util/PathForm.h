#pragma once
// The program holds every path as a UTF-16 string in Windows form, with "\"
// as the separator, because paths are stored in that form inside project
// files and the path algorithms work on it literally. A Linux path
// /home/u/x.html is held as u"\\home\\u\\x.html".
//
// These two functions are the only crossing between that form and the file
// system; every utility that touches the disk goes through them.

#include <filesystem>
#include <string>
#include <string_view>

namespace zelk {

// "\" and "/" both become "/"; the text is encoded as UTF-8.
std::filesystem::path ToFsPath(std::u16string_view path);

// The UTF-8 bytes of the path are decoded and every "/" becomes "\".
// A name that is not valid UTF-8 decodes with U+FFFD and so does not lead
// back to the same file.
std::u16string FromFsPath(const std::filesystem::path& path);

}  // namespace zelk
