#pragma once
// Field types of the product databases and the one fixed table that maps a
// column's declared SQLite type to its field type and back. The declared
// types are chosen so that SQLite's type affinity never changes a stored
// value: every text, memo and date column has a declared type containing
// "TEXT" (text affinity, so '00123' stays a text), whole numbers are
// INTEGER.

#include "model/QProductFields.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zelk {

inline constexpr std::uint16_t QDB_BOOLEAN = 1;
inline constexpr std::uint16_t QDB_BYTE = 2;
inline constexpr std::uint16_t QDB_INTEGER = 3;
// QDB_LONG (4), QDB_TEXT (10), QDB_MEMO (12), QDB_TIME (22): model/QProductFields.h
inline constexpr std::uint16_t QDB_CURRENCY = 5;
inline constexpr std::uint16_t QDB_SINGLE = 6;
inline constexpr std::uint16_t QDB_DOUBLE = 7;
inline constexpr std::uint16_t QDB_DATE = 8;
inline constexpr std::uint16_t QDB_LONGBINARY = 11;
inline constexpr std::uint16_t QDB_GUID = 15;
inline constexpr std::uint16_t QDB_DECIMAL = 20;

// Field attribute: the value is given by the database (a row id column).
inline constexpr std::uint32_t QDB_AUTOINCR_FIELD = 0x10;

// The field type of a declared column type (case-insensitive, exact name
// of the table; other names by SQLite's affinity rules: INT whole numbers,
// CHAR/CLOB/TEXT text, REAL/FLOA/DOUB doubles, no type or BLOB binary, the
// rest decimal).
std::uint16_t DaoTypeFromDeclared(std::u16string_view declared);
// The declared type the program gives a column of that field type.
std::u16string_view DeclaredTypeOf(std::uint16_t nDaoType);

bool IsWholeNumberType(std::uint16_t nDaoType);
bool IsDateType(std::uint16_t nDaoType);
bool IsTextType(std::uint16_t nDaoType);

}  // namespace zelk
