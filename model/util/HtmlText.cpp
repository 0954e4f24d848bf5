/*
 * Finds out whether the end of a page lies in content or inside an attribute value of an
 * unfinished start tag, and escapes text to suit. HtmlPlaceAtEnd walks the attributes from the
 * last "<"; QHtmlPlaceTracker remembers where that mark is between calls and hands over only the
 * text from there on. AppendHtmlAtPlace joins the two steps, finding the place before it adds the
 * text.
 */
#include "model/util/HtmlText.h"

#include <algorithm>

namespace zelk {
namespace {

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

bool IsHtmlBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; }

}  // namespace

QHtmlPlace HtmlPlaceAtEnd(std::u16string_view html) {
    // Only the stretch since the last "<" or ">" is looked at, and no more
    // than one tag's worth of it, so that appending piece after piece to a
    // page stays cheap.
    const std::size_t from = html.size() > QHTML_MAX_TAG_LENGTH ? html.size() - QHTML_MAX_TAG_LENGTH : 0;
    const std::size_t mark = html.substr(from).find_last_of(u"<>");
    if (mark == std::u16string_view::npos || html[from + mark] == u'>') return QHtmlPlace::kContent;
    const std::size_t open = from + mark;
    if (open + 1 >= html.size() || !IsAsciiLetter(html[open + 1])) return QHtmlPlace::kContent;

    // The tag name, then attributes: name, optional "=" and value.
    std::size_t i = open + 1;
    while (i < html.size() && !IsHtmlBlank(html[i]) && html[i] != u'>' && html[i] != u'/') ++i;
    while (i < html.size()) {
        const char16_t c = html[i];
        if (c == u'>') return QHtmlPlace::kContent;
        if (IsHtmlBlank(c) || c == u'/') {
            ++i;
            continue;
        }
        // An attribute name.
        while (i < html.size() && !IsHtmlBlank(html[i]) && html[i] != u'=' && html[i] != u'>' && html[i] != u'/')
            ++i;
        while (i < html.size() && IsHtmlBlank(html[i])) ++i;
        // An attribute without a value: in <input checked name="x the blanks after "checked" lead
        // to "n", where the next name starts. A stray "=" counts as an empty name, so each round
        // moves forward.
        if (i >= html.size() || html[i] != u'=') continue;
        ++i;
        while (i < html.size() && IsHtmlBlank(html[i])) ++i;
        // After <a href= the value has not begun, and whatever is appended becomes its unquoted
        // start.
        if (i >= html.size()) return QHtmlPlace::kUnquoted;
        const char16_t quote = html[i];
        if (quote == u'"' || quote == u'\'') {
            const std::size_t close = html.find(quote, i + 1);
            // Only the same quote closes the value; the other kind is part of it.
            if (close == std::u16string_view::npos)
                return quote == u'"' ? QHtmlPlace::kDoubleQuoted : QHtmlPlace::kSingleQuoted;
            i = close + 1;
        } else {
            while (i < html.size() && !IsHtmlBlank(html[i]) && html[i] != u'>') ++i;
            // <a href=x ends inside the value, while a blank after the x would have ended it.
            if (i >= html.size()) return QHtmlPlace::kUnquoted;
        }
    }
    // Inside the tag between attributes: what is put here starts a name.
    return QHtmlPlace::kContent;
}

// Needed when the text was replaced in the same buffer without getting shorter, which address and
// length do not show.
void QHtmlPlaceTracker::Reset() {
    m_pData = nullptr;
    m_nScanned = 0;
    m_nLastMark = std::u16string_view::npos;
}

QHtmlPlace QHtmlPlaceTracker::PlaceAtEnd(std::u16string_view html) {
    const std::size_t size = html.size();
    const std::size_t window = size > QHTML_MAX_TAG_LENGTH ? size - QHTML_MAX_TAG_LENGTH : 0;
    if (html.data() != m_pData || size < m_nScanned) {
        Reset();
        m_pData = html.data();
    }
    // With 4500 characters scanned, a size of 5000 searches from 4500, but a size of 10000
    // searches from 5904, where the window begins.
    const std::size_t from = std::max(m_nScanned, window);
    const std::size_t mark = html.substr(from).find_last_of(u"<>");
    // When the new part holds no mark, the earlier one still stands.
    if (mark != std::u16string_view::npos) m_nLastMark = from + mark;
    m_nScanned = size;
    // A mark that has dropped out of the window counts as content, the same answer HtmlPlaceAtEnd
    // gives for the whole text.
    if (m_nLastMark == std::u16string_view::npos || m_nLastMark < window || html[m_nLastMark] == u'>')
        return QHtmlPlace::kContent;
    return HtmlPlaceAtEnd(html.substr(m_nLastMark));
}

std::u16string EscapeHtmlAttribute(std::u16string_view text, QHtmlPlace place) {
    if (place == QHtmlPlace::kContent) return std::u16string(text);
    std::u16string out;
    out.reserve(text.size() + 8);
    for (const char16_t c : text) {
        switch (c) {
            // continue goes on to the next character; break leads to the tests below. "&" is
            // replaced even in text that is already escaped, so "&amp;" becomes "&amp;amp;".
            case u'&': out += u"&amp;"; continue;
            case u'<': out += u"&lt;"; continue;
            case u'>': out += u"&gt;"; continue;
            case u'"': out += u"&quot;"; continue;
            default: break;
        }
        if (c == u'\'' && place != QHtmlPlace::kDoubleQuoted) {
            out += u"&#39;";
        } else if (place == QHtmlPlace::kUnquoted && (IsHtmlBlank(c) || c == u'=' || c == u'`')) {
            // Two digits are enough: the blanks are 32 or less, "=" is 61 and "`" is 96. A space
            // gives "&#32;", a tab "&#09;".
            out += u"&#";
            out += static_cast<char16_t>(u'0' + c / 10);
            out += static_cast<char16_t>(u'0' + c % 10);
            out += u';';
        } else {
            out += c;
        }
    }
    return out;
}

void AppendHtmlAtPlace(std::u16string& html, std::u16string_view text) {
    const QHtmlPlace place = HtmlPlaceAtEnd(html);
    if (place == QHtmlPlace::kContent)
        html.append(text);
    else
        html += EscapeHtmlAttribute(text, place);
}

}  // namespace zelk
