/*
 * Decides by a scan over UTF-16 units whether a name can serve as one path component, and wraps
 * that silent test in a second function that shows a message when the name is refused.
 */
#include "model/util/SafeName.h"

#include "model/util/QNotifier.h"
#include "model/util/StringUtil.h"

#include <string>

namespace zelk {

namespace {

bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

bool IsSafePathComponent(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..") return false;
    // Two dots in a row are refused anywhere, so "a..b" fails too, while single dots as in "a.b"
    // pass.
    if (name.find(u"..") != std::u16string_view::npos) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (c == u'/' || c == u'\\' || IsControl(c)) return false;
        if (IsHighSurrogate(c)) {
            // A file name must survive the conversion to UTF-8 unchanged.
            if (i + 1 >= name.size() || !IsLowSurrogate(name[i + 1])) return false;
            // The low half is stepped over with its high half, so a low surrogate that the loop
            // itself meets has no partner.
            ++i;
        } else if (IsLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

bool AcceptSafePathComponent(std::u16string_view name, std::u16string_view what) {
    if (IsSafePathComponent(name)) return true;
    std::u16string text;
    if (name.empty())
        text = Format(u"%sが空です。\r\n名前を入力してください。", what);
    else
        text = Format(u"%s「%s」は使えません。\r\n"
                      u"\"/\"、\"\\\"、\"..\"、制御文字を含まない名前を指定してください。",
                      what, name);
    NotifyUser(text, QMB_OK | QMB_ICONWARNING);
    return false;
}

}  // namespace zelk
