#pragma once
// Conversions between the program's UTF-16 strings and the byte encodings of
// its files: UTF-8 (templates, pages, sitemaps) and the Japanese ANSI code
// page CP932 (product CSV files, strings of older project files).
//
// An empty input, or one that cannot be converted, gives an empty result;
// callers treat both alike.

#include <string>
#include <string_view>

namespace zelk {

// Invalid UTF-8 sequences decode to U+FFFD; decoding never fails.
std::u16string Utf8ToWide(std::string_view utf8);
// Whether the bytes are well-formed UTF-8 (no overlong forms, nothing past
// U+10FFFF); names and files of unknown origin are read as UTF-8 only then.
bool IsValidUtf8(std::string_view bytes);

// Unpaired surrogates encode as U+FFFD.
std::u16string::size_type Utf8Length(std::u16string_view text);
std::string WideToUtf8(std::u16string_view text);

// CP932 through iconv. Bytes that are not CP932 decode to U+FFFD; characters
// that CP932 cannot hold encode as "?".
std::u16string AnsiToWide(std::string_view cp932);
std::string WideToAnsi(std::u16string_view text);

}  // namespace zelk
