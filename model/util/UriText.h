#pragma once
// Percent-encoding, the one way the program writes and reads "%XX" escapes:
// file addresses for the web view, the links of generated pages and the
// addresses of the sitemap all go through here, each with its own set of
// characters that stay as written.

#include <string>
#include <string_view>

namespace zelk {

// Whether a character (a Unicode code point) stays as written.
using QUriKeepTest = bool (*)(char32_t c);

// Appends text with every character that keep refuses written as the "%XX"
// escapes (upper-case hex) of its UTF-8 bytes. A lone surrogate is written
// as the escapes of U+FFFD.
void AppendPercentEncoded(std::u16string& out, std::u16string_view text, QUriKeepTest keep);

// The unreserved characters of RFC 3986: A-Z, a-z, 0-9, "-", ".", "_", "~".
bool IsUriUnreserved(char32_t c);

// The characters a link in a page holds as written: the unreserved and the
// reserved ones that mean nothing special inside a path or a fragment
// ("!$()*+,;=:@/"), and every character beyond ASCII (Japanese letters stay
// as they are) except controls, blanks, invisible direction marks and
// non-characters. Everything else is encoded: controls, blanks, "%", "#",
// "?", the characters no URI holds ("\"<>[\\]^`{|}") and "&" and "'", so
// that a link is safe in any attribute, in a PHP string and in XML.
bool IsLinkCharacter(char32_t c);

// An address the program hands to a browser or shows as a link or an image:
// "http://" or "https://" (any case) followed by something, without control
// characters (they could confuse whatever the address is passed on to).
bool IsWebAddress(std::u16string_view url);

// A piece of a link, the "/" path or the fragment after "#", with every
// character that is no link character percent-encoded ("/" stays, a "#"
// is encoded). Encode the pieces before they are joined.
std::u16string EncodeLinkText(std::u16string_view text);

// EncodeLinkText with every character beyond ASCII escaped as well, for an
// address that must be ASCII (an HTTP header).
std::u16string EncodeAsciiLinkText(std::u16string_view text);

// The bytes an escaped text stands for: each "%XX" one byte, every other
// character its UTF-8 form ("%" without two hex digits after it stays).
std::string DecodePercentEscapes(std::u16string_view text);

// True when text[at] is "%" followed by two hex digits.
bool IsPercentEscapeAt(std::u16string_view text, std::size_t at);

}  // namespace zelk
