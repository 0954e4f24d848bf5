#pragma once
// The texts that the list type dialog, the table maker and the CSS class
// chooser build, apart from their windows: the list markers they offer, the
// template classes they offer, and the preview pages they show.
//
// A preview page is a template with placeholder words. All placeholders are
// filled in one pass over the template, so a word that happens to stand in
// an inserted text (a style sheet comment saying "TABLE", a class named
// "CLASS") is never replaced in turn. Class names go into attributes
// escaped; the list attributes, the table and the sample text are HTML of
// their own and go in as they are.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

inline constexpr int QLIST_UNORDERED = 0;
inline constexpr int QLIST_ORDERED = 1;

// One marker choice of the list type dialog: a radio button in the "HTML"
// column (a type attribute) or the "style" column (a list-style-type).
struct QListMarker {
    int m_nId;
    std::u16string_view m_caption;
    bool m_bStyleColumn;
    std::u16string_view m_attributes;  // what replaces "TAG" in the opening tag
    bool m_bUnordered;                 // offered for unordered lists
    bool m_bOrdered;                   // offered for ordered lists
};

// The nineteen markers, the HTML column first, each column top to bottom.
const std::array<QListMarker, 19>& ListMarkers();
// The marker of that control id; null for none.
const QListMarker* FindListMarker(int nId);
// Whether the marker is offered for the list kind (none for a kind that is
// neither unordered nor ordered).
bool IsListMarkerOffered(const QListMarker& marker, int nListKind);
// The marker ticked when the dialog opens: "●" for an unordered list,
// "1 2 3" for an ordered one; null for another kind.
const QListMarker* DefaultListMarker(int nListKind);
// "ul", "ol", or empty for another kind.
std::u16string_view ListTagName(int nListKind);

// The template's classes that begin with the prefix ("ul.", "ol.",
// "table.", "class."), without it: only a prefix at the start counts, and
// only that one is taken off. A class that is nothing but the prefix is
// left out.
std::vector<std::u16string> FilterStyleClasses(const std::vector<std::u16string>& classes,
                                               std::u16string_view prefix);
// The class prefix of the list kind: "ul." or "ol."; empty for another kind.
std::u16string_view ListClassPrefix(int nListKind);

// The document type, content type and language heads of the preview pages.
inline constexpr std::u16string_view kPreviewDoctype =
    u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">";
inline constexpr std::u16string_view kPreviewContentTypeMeta =
    u"<meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">";
inline constexpr std::u16string_view kPreviewLanguageMeta = u"<meta http-equiv=\"content-language\" content=\"ja\">";
// The sample text of the class chooser's page (also its placeholder).
inline constexpr std::u16string_view kClassSampleText = u"テスト文字列";
// The table maker's own preview page, when the program folder offers none.
inline constexpr std::u16string_view kTablePreviewTemplate =
    u"<html><head><style type=\"text/css\"><!--\r\nCSS\r\n--></style></head><body><div id=\"main\">\r\n"
    u"TABLE\r\n</div></body></html>";

struct QPlaceholder {
    std::u16string_view m_name;
    std::u16string_view m_value;
};
// The template with every occurrence of each name replaced by its value,
// left to right in one pass (at one position the longest name wins); the
// values are not looked at again.
std::u16string FillPlaceholders(std::u16string_view templateText, const std::vector<QPlaceholder>& values);

// The list type dialog's page: five sample items in a list of the kind
// with the attributes, inside a div of the class, under the style sheet.
std::u16string BuildListPreviewPage(std::u16string_view styleSheet, int nListKind, std::u16string_view attributes,
                                    std::u16string_view className);
// The class chooser's page: the sample text in a div of the class.
std::u16string BuildClassPreviewPage(std::u16string_view styleSheet, std::u16string_view sampleText,
                                     std::u16string_view className);
// The table with the class on its opening tag (class="..."); unchanged for
// an empty class.
std::u16string ApplyTableClass(std::u16string_view tableHtml, std::u16string_view className);
// The table maker's page from its template: "TABLE" becomes the table;
// "CSS" becomes the style sheet only when a class is chosen (without one the
// table shows without the site's styles).
std::u16string BuildTablePreviewPage(std::u16string_view templateText, std::u16string_view styleSheet,
                                     std::u16string_view tableHtml, bool bWithStyleSheet);

}  // namespace zelk
