#pragma once
// What a record set needs to know of its SELECT text: the select list, the
// FROM part, whether it has an order, and whether it reads one table row
// for row (no grouping, no joins, no set operations), so that every row of
// the result is one table row that can be written back. The text is only
// scanned (quotes, brackets, comments and parentheses respected), never
// rewritten beyond the keyset and row statements built from its parts.

#include <string>
#include <string_view>

namespace zelk {

struct QSelectText {
    bool m_bSelect = false;         // starts with SELECT
    bool m_bSingleTable = false;    // one table, row for row
    bool m_bHasOrder = false;       // has ORDER BY at the top level
    std::u16string m_strList;       // between SELECT and FROM
    std::u16string m_strFromPart;   // from the first word after FROM to the end (no final ";")
    std::u16string m_strTableText;  // the table (with its alias) of a single-table text
    std::u16string m_strTable;      // its name, unquoted
    std::size_t m_nOrderInsert = 0;  // where in m_strFromPart an order goes (before LIMIT)
};

QSelectText ScanSelectText(std::u16string_view sql);

}  // namespace zelk
