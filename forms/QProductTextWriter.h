#pragma once
// The user texts of one product that the content editor reads and writes in
// place: a field of the product table (read by product id, and written into
// the database and into the data source's in-memory table), and the same
// field of the user's product-introduction table, with its update time,
// appended when the product has no row there yet. Every product id goes into
// the SQL as a bound parameter.
//
// User-interface thread only, like the database pool.

#include <cstdint>
#include <string>
#include <string_view>

namespace zelk {

class QDatabasePool;
class QDatabaseSlot;

// The field's text of the one product row with that id: false when there
// is not exactly one such row or the field cannot be read. A NULL reads as
// an empty text; any stored text, "null" included, as it is.
bool ReadProductText(QDatabasePool& pool, QDatabaseSlot& slot, std::uint32_t nProductId, std::u16string_view field,
                     std::u16string& out);

struct QProductTextWrite {
    bool bProduct = false;  // the product table's row was written
    bool bMemory = false;   // and the in-memory table's row
    bool bUser = false;     // the user table's row was written or appended
    // Why a part was not written (empty when all were); Japanese, for the
    // user.
    std::u16string error;
};

// Writes the text into the field of the product (the product table only
// when exactly one row has the id; the user table's row, appended when
// there is none, unless there are several). Tells the product-data services
// of the change when anything was written.
QProductTextWrite WriteProductText(QDatabasePool& pool, QDatabaseSlot& slot, std::uint32_t nProductId,
                                   std::u16string_view field, std::u16string_view text);

}  // namespace zelk
