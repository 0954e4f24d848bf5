#include "model/util/FileUrl.h"

#include "model/util/QTextEncoding.h"
#include "model/util/StringUtil.h"

namespace zelk {
namespace {

constexpr std::u16string_view kFileScheme = u"file:";

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

void AppendEncoded(std::u16string& out, std::string_view utf8, bool bKeepSlash) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c) || (bKeepSlash && c == '/')) {
            out += static_cast<char16_t>(c);
        } else {
            out += u'%';
            out += static_cast<char16_t>(kHex[c >> 4]);
            out += static_cast<char16_t>(kHex[c & 0x0F]);
        }
    }
}

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

// The bytes the escaped text stands for: each "%XX" one byte, every other
// character its UTF-8 form.
std::string DecodeEscapes(std::u16string_view text) {
    std::string bytes;
    std::u16string_view::size_type plainStart = 0;
    auto flushPlain = [&](std::u16string_view::size_type end) {
        bytes += WideToUtf8(text.substr(plainStart, end - plainStart));
    };
    for (std::u16string_view::size_type i = 0; i < text.size(); ++i) {
        if (text[i] != u'%' || i + 2 >= text.size()) continue;
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) continue;
        flushPlain(i);
        bytes += static_cast<char>((high << 4) | low);
        i += 2;
        plainStart = i + 1;
    }
    flushPlain(text.size());
    return bytes;
}

}  // namespace

std::u16string PathToFileUrl(std::u16string_view path, std::u16string_view fragment) {
    if (path.empty() || (path.front() != u'\\' && path.front() != u'/')) return {};
    std::string utf8 = WideToUtf8(path);
    for (char& c : utf8) {
        if (c == '\\') c = '/';
    }
    std::u16string url(u"file://");
    AppendEncoded(url, utf8, true);
    if (!fragment.empty()) {
        url += u'#';
        AppendEncoded(url, WideToUtf8(fragment), false);
    }
    return url;
}

bool FileUrlToPath(std::u16string_view url, std::u16string& out) {
    if (url.size() < kFileScheme.size() || !EqualsNoCaseAscii(url.substr(0, kFileScheme.size()), kFileScheme))
        return false;
    std::u16string_view rest = url.substr(kFileScheme.size());
    rest = rest.substr(0, rest.find_first_of(u"?#"));
    if (rest.starts_with(u"//")) {
        rest.remove_prefix(2);
        const auto slash = rest.find(u'/');
        const std::u16string_view host = rest.substr(0, slash);
        if (!host.empty() && !EqualsNoCaseAscii(host, u"localhost")) return false;
        if (slash == std::u16string_view::npos) return false;
        rest.remove_prefix(slash);
    }
    if (rest.empty() || rest.front() != u'/') return false;

    const std::string bytes = DecodeEscapes(rest);
    if (bytes.find('\0') != std::string::npos) return false;
    // A "\" inside a name would become a separator of the "\" form and so
    // name another file.
    if (bytes.find('\\') != std::string::npos) return false;
    std::u16string path = Utf8ToWide(bytes);
    if (WideToUtf8(path) != bytes) return false;  // not UTF-8
    for (char16_t& c : path) {
        if (c == u'/') c = u'\\';
    }
    out = std::move(path);
    return true;
}

}  // namespace zelk
