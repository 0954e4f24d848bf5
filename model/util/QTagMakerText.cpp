/*
 * Builds the HTML for list, class and table previews and holds the table of list markers on offer.
 * The page builders collect name and value pairs and pass them with a template to
 * FillPlaceholders(), which does the substitution in one scan. The list kind decides the tag name,
 * the class prefix, the default marker and which markers are offered. A kind that is neither
 * ordered nor unordered gets empty or null answers.
 */
#include "model/util/QTagMakerText.h"

#include "model/util/HtmlText.h"

namespace zelk {

namespace {

constexpr std::u16string_view kListPreviewTemplate =
    u"DOCTYPE<html>\r\n<head>\r\n\r\nMETA1META2\r\n<style type=\"text/css\"><!--\r\nCSS\r\n--></style>\r\n"
    u"</head>\r\n<body>\r\n<div id=\"main\">\r\n<div class=\"CLASS\">\r\n"
    u"<LIST TAG><li>リスト１</li><li>リスト２</li><li>リスト３</li><li>リスト４</li><li>リスト５</li></LIST>\r\n"
    u"</div>\r\n</div>\r\n</body>\r\n</html>\r\n";

constexpr std::u16string_view kClassPreviewTemplate =
    u"DOCTYPE<html>\r\n<head>\r\nMETA1\r\nMETA2\r\n<style type=\"text/css\"><!--\r\nCSS\r\n--></style>\r\n"
    u"</head>\r\n<body>\r\n<div id=\"main\">\r\n<div class=\"CLASS\">テスト文字列</div>\r\n</div>\r\n</body>\r\n"
    u"</html>\r\n";

// Rows are found by their id, not by their position. DefaultListMarker() asks for 1131 and 1126,
// so these two rows have to stay, and the array size must follow when rows are added or removed.
const std::array<QListMarker, 19> kListMarkers{{
    {1124, u"指定無し", false, u"", true, true},
    {1126, u"1 2 3", false, u"type=\"1\"", false, true},
    {1127, u"a b c", false, u"type=\"a\"", false, true},
    {1128, u"A B C", false, u"type=\"A\"", false, true},
    {1129, u"ⅰⅱⅲ", false, u"type=\"i\"", false, true},
    {1130, u"ⅠⅡⅢ", false, u"type=\"I\"", false, true},
    {1131, u"●", false, u"type=\"disc\"", true, false},
    {1132, u"○", false, u"type=\"circle\"", true, false},
    {1133, u"■", false, u"type=\"square\"", true, false},
    {1113, u"指定無し", true, u"", true, true},
    {1120, u"1 2 3", true, u"style=\"list-style-type: decimal\"", false, true},
    {1122, u"a b c", true, u"style=\"list-style-type: lower-alpha\"", false, true},
    {1123, u"A B C", true, u"style=\"list-style-type: upper-alpha\"", false, true},
    {1118, u"ⅰⅱⅲ", true, u"style=\"list-style-type: lower-roman\"", false, true},
    {1119, u"ⅠⅡⅢ", true, u"style=\"list-style-type: upper-roman\"", false, true},
    {1115, u"●", true, u"style=\"list-style-type: disc\"", true, false},
    {1116, u"○", true, u"style=\"list-style-type: circle\"", true, false},
    {1117, u"■", true, u"style=\"list-style-type: square\"", true, false},
    {1114, u"マーカー無し", true, u"style=\"list-style-type: none\"", true, true},
}};

// The head of the list and class pages: document type, content type and
// language, and the style sheet.
std::vector<QPlaceholder> PageHeadPlaceholders(std::u16string_view styleSheet) {
    return {{u"DOCTYPE", kPreviewDoctype},
            {u"META1", kPreviewContentTypeMeta},
            {u"META2", kPreviewLanguageMeta},
            {u"CSS", styleSheet}};
}

}  // namespace

const std::array<QListMarker, 19>& ListMarkers() { return kListMarkers; }

// The result points into the constant table, so it stays valid while the program runs and is not
// to be freed. An unknown id gives nullptr.
const QListMarker* FindListMarker(int nId) {
    for (const QListMarker& marker : kListMarkers)
        if (marker.m_nId == nId) return &marker;
    return nullptr;
}

bool IsListMarkerOffered(const QListMarker& marker, int nListKind) {
    if (nListKind == QLIST_UNORDERED) return marker.m_bUnordered;
    if (nListKind == QLIST_ORDERED) return marker.m_bOrdered;
    return false;
}

const QListMarker* DefaultListMarker(int nListKind) {
    if (nListKind == QLIST_UNORDERED) return FindListMarker(1131);
    if (nListKind == QLIST_ORDERED) return FindListMarker(1126);
    return nullptr;
}

std::u16string_view ListTagName(int nListKind) {
    if (nListKind == QLIST_UNORDERED) return u"ul";
    if (nListKind == QLIST_ORDERED) return u"ol";
    return {};
}

std::u16string_view ListClassPrefix(int nListKind) {
    if (nListKind == QLIST_UNORDERED) return u"ul.";
    if (nListKind == QLIST_ORDERED) return u"ol.";
    return {};
}

std::vector<std::u16string> FilterStyleClasses(const std::vector<std::u16string>& classes,
                                               std::u16string_view prefix) {
    std::vector<std::u16string> offered;
    // Every name starts with an empty prefix, so without this test an unknown list kind would
    // offer all classes.
    if (prefix.empty()) return offered;
    // With the prefix "ul.", the name "ul.menu" is offered as "menu" and "ol.steps" is passed
    // over. The size test drops a bare "ul.", which would leave an empty name.
    for (const std::u16string& name : classes)
        if (name.size() > prefix.size() && std::u16string_view(name).starts_with(prefix))
            offered.push_back(name.substr(prefix.size()));
    return offered;
}

// Scans the template once from left to right and never looks again at text it has inserted. A
// style sheet that happens to contain CLASS or LIST therefore comes through unchanged, which
// replacing the names one after another would not ensure.
std::u16string FillPlaceholders(std::u16string_view templateText, const std::vector<QPlaceholder>& values) {
    std::u16string out;
    out.reserve(templateText.size());
    std::size_t i = 0;
    while (i < templateText.size()) {
        const QPlaceholder* pMatch = nullptr;
        for (const QPlaceholder& value : values) {
            if (value.m_name.empty() || !templateText.substr(i).starts_with(value.m_name)) continue;
            // The longest name that fits at this position wins, whatever the order of the list; of
            // two equal names the first one counts.
            if (!pMatch || value.m_name.size() > pMatch->m_name.size()) pMatch = &value;
        }
        if (pMatch) {
            out += pMatch->m_value;
            i += pMatch->m_name.size();
        } else {
            out += templateText[i++];
        }
    }
    return out;
}

std::u16string BuildListPreviewPage(std::u16string_view styleSheet, int nListKind, std::u16string_view attributes,
                                    std::u16string_view className) {
    const std::u16string escapedClass = EscapeHtmlAttribute(className);
    std::vector<QPlaceholder> values = PageHeadPlaceholders(styleSheet);
    // Matching is case-sensitive, so the attribute name class in the template stays and just CLASS
    // is filled in. LIST occurs in both the opening and the closing tag, so an unordered list gets
    // ul in both places.
    values.insert(values.end(), {{u"LIST", ListTagName(nListKind)}, {u"TAG", attributes}, {u"CLASS", escapedClass}});
    return FillPlaceholders(kListPreviewTemplate, values);
}

std::u16string BuildClassPreviewPage(std::u16string_view styleSheet, std::u16string_view sampleText,
                                     std::u16string_view className) {
    const std::u16string escapedClass = EscapeHtmlAttribute(className);
    std::vector<QPlaceholder> values = PageHeadPlaceholders(styleSheet);
    // The sample text goes in as given, markup included; the class name is escaped because it
    // stands inside a quoted attribute.
    values.insert(values.end(), {{kClassSampleText, sampleText}, {u"CLASS", escapedClass}});
    return FillPlaceholders(kClassPreviewTemplate, values);
}

std::u16string ApplyTableClass(std::u16string_view tableHtml, std::u16string_view className) {
    if (className.empty()) return std::u16string(tableHtml);
    const std::u16string opening = u"<table class=\"" + EscapeHtmlAttribute(className) + u"\">";
    // Matches just the bare opening tag that QTableGrid::BuildHtml() writes. A table tag that
    // already has attributes is left alone, so applying a second class to the result changes
    // nothing.
    return FillPlaceholders(tableHtml, {{u"<table>", opening}});
}

std::u16string BuildTablePreviewPage(std::u16string_view templateText, std::u16string_view styleSheet,
                                     std::u16string_view tableHtml, bool bWithStyleSheet) {
    std::vector<QPlaceholder> values{{u"TABLE", tableHtml}};
    // Without the style sheet the name is not in the list at all, so the letters CSS in the
    // template stay as they are instead of becoming empty.
    if (bWithStyleSheet) values.push_back({u"CSS", styleSheet});
    return FillPlaceholders(templateText, values);
}

}  // namespace zelk
