/*
 * Turns the result of a data set's query 0 into HTML, either one page of product blocks or the
 * field table of a single product. Both builders read field texts from the result, escape them,
 * fill small markup templates with them and place the finished piece in the caller's page
 * template. They only read what the query last produced and run nothing themselves, so the query
 * must have been evaluated beforehand; a result that is no longer current counts as having no
 * rows.
 */
#include "productdata/QFilterResultPage.h"

#include "model/QDataSet.h"
#include "model/util/HtmlText.h"
#include "model/util/UriText.h"
#include "model/util/StringUtil.h"
#include "productdata/QDataSetRunner.h"
#include "productdata/QQueryResult.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zelk {

namespace {

// T0 to T4 stand for the check boxes, image, price, link and catch copy. The surrounding markup
// must not contain these pairs of characters, or they would be replaced too.
constexpr char16_t kBlockTemplate[] =
    u"<div class=\"COMMODITY_LIST\">\r\n"
    u"<div class=\"CONTENT\">T0</div>\r\n"
    u"<div class=\"CONTENT\">T1</div>\r\n"
    u"<div class=\"CONTENT\">T2</div>\r\n"
    u"<div class=\"CONTENT\">T3</div>\r\n"
    u"<div class=\"CONTENT\">T4</div>\r\n"
    u"</div>\r\n";
// VALUE stands in all three boxes and takes the same product id each time. Matching is
// case-sensitive, so the attribute name before it is left alone.
constexpr char16_t kCheckBoxes[] =
    u"<input type=\"CHECKBOX\" name=\"RECOMMENDATION\" value=\"VALUE\" CHECKED1 oncheck=\"check();\">おすすめ"
    u"<input type=\"CHECKBOX\" name=\"PICKUP\"\t\t   value=\"VALUE\" CHECKED2 oncheck=\"check();\">ピックアップ"
    u"<input type=\"CHECKBOX\" name=\"EXCLUSION\"      value=\"VALUE\" CHECKED3 oncheck=\"check();\">除外";
constexpr char16_t kDetailRow[] = u"<TR><TH WIDTH=\"30%\">TITLE</TH><TD WIDTH=\"65%\">DATA</TD></TR>";

using Replacements = std::vector<std::pair<std::u16string_view, std::u16string>>;

// Replaces the placeholders in one pass over the text, so that a value put
// in (a product's own text) is never searched for the placeholders after
// it: a product name holding "T4" stays as it is.
std::u16string FillPlaceholders(std::u16string_view text, const Replacements& replacements) {
    std::u16string out;
    out.reserve(text.size() * 2);
    std::size_t nPos = 0;
    while (nPos < text.size()) {
        bool bReplaced = false;
        // The first matching pair wins, so a placeholder that begins with another must be listed
        // before it: with "T1" ahead of "T10", the text "T10" would become T1's value and a "0".
        // No placeholder may be empty, since it would match without moving nPos and the loop would
        // not end.
        for (const auto& [from, to] : replacements) {
            if (text.substr(nPos, from.size()) != from) continue;
            out += to;
            nPos += from.size();
            bReplaced = true;
            break;
        }
        if (!bReplaced) out += text[nPos++];
    }
    return out;
}

std::u16string Escaped(std::u16string_view text) { return EscapeHtmlAttribute(text, QHtmlPlace::kSingleQuoted); }

// The template with the marker replaced by the content (the first marker
// only, as a template holds one).
std::u16string InTemplate(std::u16string_view templateText, std::u16string_view content) {
    std::u16string page(templateText);
    const std::size_t nMarker = page.find(kFilterPageMarker);
    if (nMarker == std::u16string::npos) {
        // A template without the marker shows the content after its text.
        return page + std::u16string(content);
    }
    page.replace(nMarker, std::char_traits<char16_t>::length(kFilterPageMarker), content);
    return page;
}

std::u16string FieldText(const QQueryResult& result, int nPosition, int nField) {
    std::u16string text;
    result.GetFieldText(nPosition, nField, text);
    return text;
}

bool Contains(std::u16string_view text, std::u16string_view piece) {
    return text.find(piece) != std::u16string_view::npos;
}

}  // namespace

int FilterPageCount(int nCount, int nPerPage) {
    if (nCount <= 0 || nPerPage <= 0) return 0;
    // Rounds up so that a partly filled last page counts: 21 products at 10 a page give 30 / 10 =
    // 3, and 20 give 29 / 10 = 2.
    return (nCount + nPerPage - 1) / nPerPage;
}

std::u16string FilterCountText(int nCount) { return Format(u"%d 件", nCount); }

std::u16string BuildFilterResultPage(std::u16string_view templateText, QDataSet& dataSet, int nPage, int nPerPage) {
    const QDataSetQuery* pQuery = dataSet.GetQuery(0);
    if (!pQuery || pQuery->m_strFilter.empty()) return {};
    const QQueryResult* pResult = QDataSetRunner::ResultOf(dataSet, 0);
    // A missing or outdated result counts as 0 matches and so leads to the no-result page, not to
    // an empty string.
    const int nCount = pResult && pResult->IsCurrent() ? pResult->GetMatchCount() : 0;
    if (nCount <= 0) {
        std::u16string page = InTemplate(templateText, kNoResultPage);
        // The filter text is shown to the user and commonly holds "&&", "<" or ">", so it is
        // escaped before it goes in.
        ReplaceAll(page, u"SQL", Escaped(pQuery->m_strFilter));
        return page;
    }
    const int nFirst = std::max(nPage, 0) * nPerPage;
    // With 25 matches at 10 a page, page 2 covers positions 20 to 24. Page 3 would start at 30 but
    // end at 25, so the loop adds nothing and the template comes out without blocks. A negative
    // page is shown as page 0.
    const int nLast = std::min((std::max(nPage, 0) + 1) * nPerPage, nCount);
    const int nId = pResult->GetFieldIndex(u"商品ID");
    const int nName = pResult->GetFieldIndex(u"商品名");
    const int nCatch = pResult->GetFieldIndex(u"キャッチコピー");
    const int nPrice = pResult->GetFieldIndex(u"価格");
    const int nThumbnail = pResult->GetFieldIndex(u"商品写真サムネイルＵＲＬ１");
    auto checked = [&](int nList, int nPosition) {
        // The mark lists are asked by the row's position in the result, while the check box itself
        // carries the product id.
        return pQuery->GetRecordList(nList).Contains(nPosition) ? std::u16string(u"CHECKED") : std::u16string();
    };
    std::u16string list;
    for (int i = nFirst; i < nLast; ++i) {
        const std::u16string id = Escaped(FieldText(*pResult, i, nId));
        // Kept unescaped because IsWebAddress has to judge the address itself; it is escaped only
        // when written into the tag.
        const std::u16string thumbnail = FieldText(*pResult, i, nThumbnail);
        // The boxes are filled on their own first and then go into the block as the value of T0,
        // where they are not searched again.
        const std::u16string boxes = FillPlaceholders(kCheckBoxes, {{u"VALUE", id},
                                                                    {u"CHECKED1", checked(QRL_RECOMMENDATION, i)},
                                                                    {u"CHECKED2", checked(QRL_PICKUP, i)},
                                                                    {u"CHECKED3", checked(QRL_EXCLUSION, i)}});
        const std::u16string image =
            IsWebAddress(thumbnail) ? u"<IMG SRC=\"" + Escaped(thumbnail) + u"\" HEIGHT=\"120\">" : std::u16string();
        const std::u16string link =
            u"<A HREF=\"" + id + u"\">" + Escaped(FieldText(*pResult, i, nName)) + u"</A>";
        list += u"\r\n";
        list += FillPlaceholders(kBlockTemplate, {{u"T0", boxes},
                                                  {u"T1", image},
                                                  {u"T2", u"価格 : " + Escaped(FieldText(*pResult, i, nPrice))},
                                                  {u"T3", link},
                                                  {u"T4", Escaped(FieldText(*pResult, i, nCatch))}});
    }
    return InTemplate(templateText, list);
}

// Returns an empty string when there is no usable result, but an unknown product id still gives a
// full table, with the position -1 standing for "not found" and every value left empty.
std::u16string BuildFilterDetailPage(std::u16string_view templateText, QDataSet& dataSet, std::int32_t nProductId) {
    if (!dataSet.GetQuery(0)) return {};
    QQueryResult* pResult = QDataSetRunner::ResultOf(dataSet, 0);
    if (!pResult || !pResult->IsCurrent()) return {};
    const int nFields = pResult->GetFieldCount();
    if (pResult->GetMatchCount() <= 0 || nFields <= 0) return {};
    const int nColumn = pResult->GetColumnIndex(u"商品ID");
    // Integer columns hold unsigned 32-bit values, so the id is compared in that form: -1 is
    // looked up as 4294967295.
    const int nPosition = nColumn >= 0 ? pResult->FindRowPosition(nColumn, static_cast<std::uint32_t>(nProductId)) : -1;
    std::u16string rows;
    for (int f = 0; f < nFields; ++f) {
        std::u16string name;
        pResult->GetFieldName(f, name);
        const std::u16string value = nPosition >= 0 ? FieldText(*pResult, nPosition, f) : std::u16string();
        std::u16string data = Escaped(value);
        // The field's name decides how its value is shown, and the first matching case wins. A
        // picture or link field whose value is not a web address stays as escaped text, whereas
        // the result page leaves such a thumbnail out.
        if (Contains(name, u"サムネイル") || Contains(name, u"写真")) {
            if (IsWebAddress(value)) data = u"<img src=\"" + data + u"\">";
        } else if (name == u"リンクＵＲＬ") {
            if (IsWebAddress(value)) data = u"<a href=\"" + data + u"\">" + data + u"</a>";
        } else if (Contains(name, u"商品ジャンル") && !value.empty()) {
            // Each genre of the list on a line of its own; split before
            // escaping, whose references end in ";" themselves.
            std::vector<std::u16string> genres;
            SplitString(genres, value, u";");
            data.clear();
            // The break goes before every genre but the first, so "食品;果物" becomes "食品<br>果物".
            for (std::size_t k = 0; k < genres.size(); ++k) data += (k ? u"<br>" : u"") + Escaped(genres[k]);
        }
        rows += u"\r\n";
        // The name is escaped here, but data already is finished markup; escaping it again would
        // show its tags as text.
        rows += FillPlaceholders(kDetailRow, {{u"TITLE", Escaped(name)}, {u"DATA", data}});
    }
    return InTemplate(templateText, u"<DIV id=\"COMMODITY\"><TABLE>" + rows + u"\r\n</TABLE></DIV>");
}

}  // namespace zelk
