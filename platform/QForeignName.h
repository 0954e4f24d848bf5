#pragma once
// Names that come from outside as raw bytes (an FTP listing, a zip entry)
// carry no reliable encoding: servers and archivers on Windows write the
// Japanese ANSI code page, newer ones UTF-8. Valid UTF-8 is taken as such,
// anything else as CP932.

#include <string>
#include <string_view>

namespace zelk {

std::u16string DecodeForeignName(std::string_view bytes);

}  // namespace zelk
