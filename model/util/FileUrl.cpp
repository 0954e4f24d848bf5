/*
 * Converts by swapping separators and percent-encoding in one direction, and in the other by
 * peeling off scheme, query, fragment and host before any escape is decoded. No state is kept, and
 * the way back writes its result only after the last check has passed.
 */
#include "model/util/FileUrl.h"

#include "model/util/QTextEncoding.h"
#include "model/util/StringUtil.h"
#include "model/util/UriText.h"

namespace zelk {
namespace {

constexpr std::u16string_view kFileScheme = u"file:";

bool IsPathCharacter(char32_t c) { return IsUriUnreserved(c) || c == U'/'; }

}  // namespace

std::u16string PathToFileUrl(std::u16string_view path, std::u16string_view fragment) {
    if (path.empty() || (path.front() != u'\\' && path.front() != u'/')) return {};
    std::u16string slashed(path);
    for (char16_t& c : slashed) {
        if (c == u'\\') c = u'/';
    }
    std::u16string url(u"file://");
    AppendPercentEncoded(url, slashed, IsPathCharacter);
    if (!fragment.empty()) {
        url += u'#';
        AppendPercentEncoded(url, fragment, IsUriUnreserved);
    }
    return url;
}

bool FileUrlToPath(std::u16string_view url, std::u16string& out) {
    if (url.size() < kFileScheme.size() || !EqualsNoCaseAscii(url.substr(0, kFileScheme.size()), kFileScheme))
        return false;
    std::u16string_view rest = url.substr(kFileScheme.size());
    // Cut before decoding, so that an escaped "%23" or "%3F" stays part of a file name while a
    // bare "#" or "?" ends the path.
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

    const std::string bytes = DecodePercentEscapes(rest);
    if (bytes.find('\0') != std::string::npos) return false;
    // A "\" inside a name would become a separator of the "\" form and so
    // name another file.
    if (bytes.find('\\') != std::string::npos) return false;
    std::u16string path = Utf8ToWide(bytes);
    // Converting back must give the same bytes, or the path would name a different file from the
    // one in the address.
    if (WideToUtf8(path) != bytes) return false;  // not UTF-8
    for (char16_t& c : path) {
        if (c == u'/') c = u'\\';
    }
    out = std::move(path);
    return true;
}

}  // namespace zelk
