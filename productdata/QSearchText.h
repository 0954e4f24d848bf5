#pragma once
// The folding every searchable text gets before it is stored in the
// in-memory table, and that search operands get before they are compared:
// full-width forms U+FF01 to U+FFE5 move down by 0xFEE0 (full-width capitals
// first become small letters), so "ＡＢＣ１" and "abc1" are the same text;
// ASCII capitals become small letters. Nothing else changes (the
// ideographic space U+3000 stays).

#include <string>

namespace zelk {

void NormalizeSearchText(std::u16string& text);

inline char16_t NormalizeSearchUnit(char16_t c) {
    if (c >= 0xFF01 && c <= 0xFFE5) {
        if (c >= 0xFF21 && c <= 0xFF3A) c = static_cast<char16_t>(c + 0x20);
        return static_cast<char16_t>(c - 0xFEE0);
    }
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 0x20);
    return c;
}

}  // namespace zelk
