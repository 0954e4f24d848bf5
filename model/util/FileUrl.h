#pragma once
// The crossing between local files and the "file:" addresses a web view
// shows. Pages are previewed by address, and the tools that open the shown
// page need its file back; names hold blanks, Japanese text, "#", "%" and
// anything else a file name may hold, so both directions percent-encode the
// UTF-8 bytes of the path properly instead of patching single characters.
//
// Paths are in the program's "\" form (PathForm.h).

#include <string>
#include <string_view>

namespace zelk {

// "file://" and the absolute path with "/" separators, every byte of its
// UTF-8 form percent-encoded except the letters, digits, "-", ".", "_", "~"
// and "/". A fragment, when not empty, follows after "#", encoded the same
// way. Empty for a path that is empty or not absolute (it must start with a
// separator).
std::u16string PathToFileUrl(std::u16string_view path, std::u16string_view fragment = {});

// The local file of a "file:" address (the scheme in any case), in "\" form:
// the host must be empty or "localhost", the query and the fragment are cut
// off and the percent escapes are decoded as UTF-8 ("%" without two hex
// digits stays as written). false, with out unchanged, for any other scheme,
// a blank text, another host, a path that is not absolute, or escapes that
// decode to a NUL byte or to bytes that are not UTF-8.
bool FileUrlToPath(std::u16string_view url, std::u16string& out);

}  // namespace zelk
