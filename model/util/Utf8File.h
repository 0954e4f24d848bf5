#pragma once
// Whole-file reading and writing of UTF-8 text: templates, contents,
// generated pages, PHP files and sitemaps.
//
// Files are written without a byte-order mark and without a terminating
// zero, and only when they do not already hold exactly the text, so that an
// unchanged page keeps its last-write time. A byte-order mark at the start of
// a file that is read stays in the text as U+FEFF.

#include <cstddef>
#include <string>
#include <string_view>

namespace zelk {

// Files larger than this are not read as text (they count as unreadable).
inline constexpr std::size_t kMaxTextFileBytes = std::size_t{256} << 20;

// Reads a whole regular file into bytes. false (bytes unchanged) when the
// path is not a regular file, cannot be opened or read, or is larger than
// maxBytes.
bool ReadFileBytes(std::u16string_view path, std::string& bytes,
                   std::size_t maxBytes = kMaxTextFileBytes);

// The number of UTF-16 units read into the text; 0 when the file cannot be
// read (the text is then left unchanged). Decoding stops at the first zero
// byte; an empty file gives an empty text and 0.
int ReadUtf8File(std::u16string_view path, std::u16string& text);

// The text's length when the file's bytes are exactly the UTF-8 form of the
// text (so an empty text never counts as held); 0 otherwise.
int FileHoldsText(std::u16string_view path, std::u16string_view text);

// When the file already holds the text: its length, and the file is not
// touched. Otherwise the file is created or truncated and gets the UTF-8
// bytes: the byte count plus one (for the terminator that is not written),
// or 0 for an empty text (which leaves an empty file). 0 when the file
// cannot be created or written.
int WriteUtf8FileIfChanged(std::u16string_view path, std::u16string_view text);

}  // namespace zelk
