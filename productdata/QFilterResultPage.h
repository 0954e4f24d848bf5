#pragma once
// The two pages of the product filter editor, as HTML text: one page of the
// search result (a block per product with its three mark check boxes,
// thumbnail, price, a link with its name and its catch copy) and the detail
// table of one product. Both are put into the editor's page template at the
// marker "<!--__コンテンツ__-->".
//
// Product data never becomes markup: every text read from the products is
// escaped, and only http and https addresses become images or links.

#include <cstdint>
#include <string>
#include <string_view>

namespace zelk {

class QDataSet;

inline constexpr char16_t kFilterPageMarker[] = u"<!--__コンテンツ__-->";
inline constexpr char16_t kNoResultPage[] =
    u"<html><body><table><tr><td>SQL<br>検索結果が０件でした。</td></tr></table></body></html>";

// The number of pages of count products, per on each; 0 for no products.
int FilterPageCount(int nCount, int nPerPage);
// The text of the count label ("%d 件").
std::u16string FilterCountText(int nCount);


// One page (0-based) of query 0's result of the data set, per products on
// it, in the template; the no-result page when the result is empty. Empty
// when the data set has no query 0 or its text is empty (nothing to show).
std::u16string BuildFilterResultPage(std::u16string_view templateText, QDataSet& dataSet, int nPage, int nPerPage);

// Every field of the product with that id in query 0's result, as a table
// in the template; a product not in the result lists the field names with
// empty values. Empty when there is no result to read.
std::u16string BuildFilterDetailPage(std::u16string_view templateText, QDataSet& dataSet, std::int32_t nProductId);

}  // namespace zelk
