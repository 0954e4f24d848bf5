#include "platform/QForeignName.h"

#include "model/util/QTextEncoding.h"

namespace zelk {

namespace {

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        std::size_t nTrail = 0;
        if (c < 0x80) nTrail = 0;
        else if (c >= 0xC2 && c <= 0xDF) nTrail = 1;
        else if (c >= 0xE0 && c <= 0xEF) nTrail = 2;
        else if (c >= 0xF0 && c <= 0xF4) nTrail = 3;
        else return false;
        for (std::size_t k = 1; k <= nTrail; ++k)
            if (i + k >= bytes.size() || (static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        i += nTrail + 1;
    }
    return true;
}

}  // namespace

std::u16string DecodeForeignName(std::string_view bytes) {
    return IsValidUtf8(bytes) ? Utf8ToWide(bytes) : AnsiToWide(bytes);
}

}  // namespace zelk
