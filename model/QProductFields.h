#pragma once
// The product table's fields that a data-source definition may name, with
// the variant type (how a value is held) and the database column type (how
// the product table declares it) of each. The table is fixed: the product
// database, the conversion of the service's CSV files and the definition
// files all agree on these 37 names.

#include <cstdint>
#include <span>
#include <string_view>

namespace zelk {

// Variant types of a field's value.
inline constexpr std::uint32_t QVT_I4 = 3;    // 32-bit integer
inline constexpr std::uint32_t QVT_DATE = 7;  // date and time
inline constexpr std::uint32_t QVT_BSTR = 8;  // text

// Database column types.
inline constexpr std::uint16_t QDB_LONG = 4;   // long integer
inline constexpr std::uint16_t QDB_TEXT = 10;  // text
inline constexpr std::uint16_t QDB_MEMO = 12;  // memo (long text)
inline constexpr std::uint16_t QDB_TIME = 22;  // time stamp

struct QProductField {
    std::u16string_view m_strName;
    std::uint32_t m_nVarType;
    std::uint16_t m_nDaoType;
};

// The entry whose name equals the text exactly (UTF-16 units, no trimming,
// no case folding), null when there is none.
const QProductField* FindProductField(std::u16string_view name);

// The whole table, in its fixed order.
std::span<const QProductField> GetProductFields();

}  // namespace zelk
