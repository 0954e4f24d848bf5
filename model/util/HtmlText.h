#pragma once
// Text that the generator puts into a page inside an attribute value is
// escaped for that value; text put in as page content stays as written
// (the templates and contents are HTML themselves).

#include <cstddef>
#include <string>
#include <string_view>

namespace zelk {

// Where the end of a piece of HTML stands: outside any tag, or inside an
// attribute value of a start tag (quoted with '"' or '\'', or unquoted).
enum class QHtmlPlace { kContent, kDoubleQuoted, kSingleQuoted, kUnquoted };

// A start tag longer than this is taken for content.
inline constexpr std::size_t QHTML_MAX_TAG_LENGTH = 4096;

// The place at the end of html. When the last "<" or ">" of its last
// QHTML_MAX_TAG_LENGTH characters is a "<" that begins a start tag (a
// letter follows), the attributes after it are walked with their quotes;
// otherwise, and for a comment, an end tag or a "<" that begins no tag, the
// end is content. (A ">" inside an earlier quoted value of the same tag
// therefore counts as the tag's end: generated values never hold one.)
QHtmlPlace HtmlPlaceAtEnd(std::u16string_view html);

// The place at the end of a text that only grows, such as a page that a
// script appends to piece by piece: each call looks only at what was added
// since the last one, so a long run of appends stays linear. A text that got
// shorter or moved is looked at afresh.
class QHtmlPlaceTracker {
public:
    QHtmlPlace PlaceAtEnd(std::u16string_view html);
    void Reset();

private:
    const char16_t* m_pData = nullptr;
    std::size_t m_nScanned = 0;
    std::size_t m_nLastMark = std::u16string_view::npos;
};

// text escaped for an attribute value at that place: "&", "<", ">" and '"'
// always become references; "'" too in a single-quoted or unquoted value,
// and blanks, "=" and "`" in an unquoted one. Content is returned as it is.
std::u16string EscapeHtmlAttribute(std::u16string_view text, QHtmlPlace place = QHtmlPlace::kDoubleQuoted);

// Appends text to html, escaped for the place where html ends.
void AppendHtmlAtPlace(std::u16string& html, std::u16string_view text);

}  // namespace zelk
