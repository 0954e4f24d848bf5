#pragma once
// The last data step of a product data update: the user's own product
// texts (the user database's "商品紹介") go into the freshly built product
// database, as a copy of the table "商品紹介" there and into the user text
// fields of every product whose "商品ID" the user table holds. Everything
// happens in one transaction of the product database: a merge that fails
// leaves it as it was.

#include <string>
#include <string_view>

namespace zelk {

// false with a Japanese text in error when either database or its table
// cannot be read or the product database cannot be written.
bool MergeUserTexts(std::u16string_view productDatabase, std::u16string_view userDatabase, std::u16string& error);

}  // namespace zelk
