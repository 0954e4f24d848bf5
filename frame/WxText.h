/*
 * Each function walks its input once and appends to a fresh string. ToWx joins a surrogate pair
 * into one code point and FromWx splits it again, so well-formed text survives the round trip
 * unchanged.
 */
#pragma once
// The one crossing between the core's text (UTF-16, std::u16string) and the
// toolkit's wxString. A lone surrogate, which no wxString can hold, becomes
// U+FFFD.

#include <wx/string.h>

#include <string>
#include <string_view>

namespace zelk {

inline wxString ToWx(std::u16string_view text) {
    wxString result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Steps over the low half as well, so the loop doesn't meet it again as a lone
            // surrogate. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            const char32_t low = text[++i];
            result += wxUniChar(static_cast<wxUint32>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            result += wxUniChar(static_cast<wxUint32>(0xFFFD));
        } else {
            result += wxUniChar(static_cast<wxUint32>(unit));
        }
    }
    return result;
}

inline std::u16string FromWx(const wxString& text) {
    std::u16string result;
    result.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        const wxUint32 code = static_cast<wxUint32>((*it).GetValue());
        // Code points above U+FFFF need two units: U+1F600 leaves 0xF600, whose top bits give D83D
        // and low ten bits DE00.
        if (code >= 0x10000 && code <= 0x10FFFF) {
            result += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            result += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            result += u'\uFFFD';
        } else {
            result += static_cast<char16_t>(code);
        }
    }
    return result;
}

}  // namespace zelk
