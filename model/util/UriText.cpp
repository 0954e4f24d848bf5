/*
 * Escapes UTF-16 text as "%XX" sequences, turns such text back into bytes, and tests web
 * addresses. AppendPercentEncoded walks the text by code point and lets the keep callback decide
 * about each one; both Encode functions rest on it and differ only in the test they pass. Decoding
 * is a separate path that finds escapes with IsPercentEscapeAt and yields bytes, because a single
 * escape may be just a part of a multi-byte UTF-8 character.
 */
#include "model/util/UriText.h"

#include "model/util/QTextEncoding.h"

namespace zelk {
namespace {

// -1 marks a character that is no hex digit; callers must rule it out before they combine digits
// into a byte.
int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

void AppendEscape(std::u16string& out, unsigned char byte) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    out += u'%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

// U+3042, for example, takes the three-byte branch: 0xE3, 0x81, 0x82, written as "%E3%81%82".
// Surrogate values must not be passed in, since that branch would encode them like any other
// character.
void AppendUtf8Escapes(std::u16string& out, char32_t c) {
    if (c < 0x80) {
        AppendEscape(out, static_cast<unsigned char>(c));
    } else if (c < 0x800) {
        AppendEscape(out, static_cast<unsigned char>(0xC0 | (c >> 6)));
        AppendEscape(out, static_cast<unsigned char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        AppendEscape(out, static_cast<unsigned char>(0xE0 | (c >> 12)));
        AppendEscape(out, static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
        AppendEscape(out, static_cast<unsigned char>(0x80 | (c & 0x3F)));
    } else {
        AppendEscape(out, static_cast<unsigned char>(0xF0 | (c >> 18)));
        AppendEscape(out, static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F)));
        AppendEscape(out, static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
        AppendEscape(out, static_cast<unsigned char>(0x80 | (c & 0x3F)));
    }
}

// Characters beyond ASCII that a reader cannot see or that no IRI holds:
// the C1 controls, the blanks, the direction marks and embeddings, the
// byte-order mark and the non-characters.
bool IsHiddenOrBlank(char32_t c) {
    if (c >= 0x80 && c <= 0xA0) return true;
    if (c == 0x1680 || c == 0x180E || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF) return true;
    if (c >= 0x2000 && c <= 0x200F) return true;
    if (c >= 0x2028 && c <= 0x202E) return true;
    if (c >= 0x2060 && c <= 0x206F) return true;
    if (c >= 0xFDD0 && c <= 0xFDEF) return true;
    // The mask ignores bit 0 and the plane bits, so this catches the last two code points of each
    // plane: U+FFFE, U+FFFF, U+1FFFE and so on.
    if ((c & 0xFFFE) == 0xFFFE) return true;
    return false;
}

}  // namespace

void AppendPercentEncoded(std::u16string& out, std::u16string_view text, QUriKeepTest keep) {
    out.reserve(out.size() + text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        char32_t c = unit;
        std::size_t units = 1;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            units = 2;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // keep is not asked here, so it never sees a surrogate.
            AppendUtf8Escapes(out, 0xFFFD);
            continue;
        }
        if (keep(c))
            out.append(text.substr(i, units));
        else
            AppendUtf8Escapes(out, c);
        // The loop itself advances by one; a pair needs one step more, or its second half would be
        // taken for a lone surrogate.
        i += units - 1;
    }
}

bool IsUriUnreserved(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U'-' ||
           c == U'.' || c == U'_' || c == U'~';
}

bool IsLinkCharacter(char32_t c) {
    if (c >= 0x80) return !IsHiddenOrBlank(c);
    if (IsUriUnreserved(c)) return true;
    switch (c) {
        case U'!': case U'$': case U'(': case U')': case U'*': case U'+': case U',': case U';':
        case U'=': case U':': case U'@': case U'/':
            return true;
        default:
            return false;
    }
}

// "%" is no link character, so text that is already escaped gets escaped again: "%20" becomes
// "%2520".
std::u16string EncodeLinkText(std::u16string_view text) {
    std::u16string out;
    AppendPercentEncoded(out, text, IsLinkCharacter);
    return out;
}

std::u16string EncodeAsciiLinkText(std::u16string_view text) {
    std::u16string out;
    AppendPercentEncoded(out, text, [](char32_t c) { return c < 0x80 && IsLinkCharacter(c); });
    return out;
}

bool IsPercentEscapeAt(std::u16string_view text, std::size_t at) {
    return at + 2 < text.size() && text[at] == u'%' && HexValue(text[at + 1]) >= 0 && HexValue(text[at + 2]) >= 0;
}

std::string DecodePercentEscapes(std::u16string_view text) {
    std::string bytes;
    std::size_t plainStart = 0;
    // Converts a whole run at once, so that both halves of a surrogate pair reach WideToUtf8
    // together.
    auto flushPlain = [&](std::size_t end) { bytes += WideToUtf8(text.substr(plainStart, end - plainStart)); };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsPercentEscapeAt(text, i)) continue;
        flushPlain(i);
        bytes += static_cast<char>((HexValue(text[i + 1]) << 4) | HexValue(text[i + 2]));
        i += 2;
        // Decoding resumes behind the escape and never looks at its own output: "%2541" gives
        // "%41", not "A".
        plainStart = i + 1;
    }
    flushPlain(text.size());
    return bytes;
}

bool IsWebAddress(std::u16string_view url) {
    auto startsNoCase = [url](std::u16string_view prefix) {
        // This also keeps url[i] below in range.
        if (url.size() <= prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char16_t c = url[i];
            // Only the address is folded, so the prefixes must be given in lower case.
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    if (!startsNoCase(u"http://") && !startsNoCase(u"https://")) return false;
    for (char16_t c : url)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace zelk
