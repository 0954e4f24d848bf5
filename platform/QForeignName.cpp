/*
 * Picks the decoder by checking the whole name for valid UTF-8.
 */
#include "platform/QForeignName.h"

#include "model/util/QTextEncoding.h"

namespace zelk {

std::u16string DecodeForeignName(std::string_view bytes) {
    return IsValidUtf8(bytes) ? Utf8ToWide(bytes) : AnsiToWide(bytes);
}

}  // namespace zelk
