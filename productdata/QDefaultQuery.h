#pragma once
// The fixed layout of the first query of a product filter data set: nineteen
// conditions that the filter editor, the product marks and the list re-check
// address by position, and the default initialisation that gives a query
// that layout.

#include "model/QDataSetQuery.h"

namespace zelk {

class QDataSet;

// Positions of the conditions in the default layout.
inline constexpr int QDQ_PRODUCT_NAME = 0;   // keywords in 商品名
inline constexpr int QDQ_CATCH_COPY = 1;     // keywords in キャッチコピー
inline constexpr int QDQ_PRICE = 2;          // 価格 range
inline constexpr int QDQ_GENRE = 3;          // SQL text of the selected genres
inline constexpr int QDQ_SHOP = 4;           // SQL text of the selected shops
inline constexpr int QDQ_MAKER = 5;          // SQL text of the selected makers
inline constexpr int QDQ_STOCK = 6;          // 在庫フラグ parameter
inline constexpr int QDQ_PUBLISHED = 7;      // 公開フラグ parameter
inline constexpr int QDQ_MARKS = 8;          // join text; (product id, mark bits) pairs
inline constexpr int QDQ_FIRST_SORT = 9;     // ten sort slots follow
inline constexpr int QDQ_SORT_COUNT = 10;
inline constexpr int QDQ_CONDITION_COUNT = 19;

// Gives the query the default name ("SQL " and the data source's prefix),
// the SQL statement over the source's product table and the nineteen
// inactive conditions of the layout, with marker 1 and the data set as
// owner. Does nothing when pDataSet is null or not a data set, has no data
// object above it, or that object has no database slot with a data source.
void InitDefaultQuery(QDataSetQuery& query, QDataSet* pDataSet);

}  // namespace zelk
