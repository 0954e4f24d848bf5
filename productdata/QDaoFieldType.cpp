/*
 * Translates between the declared SQLite type of a column and a field type number by searching one
 * fixed table from the top, in both directions. A declared name that equals an entry takes its
 * type; other names fall through substring tests whose order decides the result. Small predicates
 * at the end group the field types that callers treat alike.
 */
#include "productdata/QDaoFieldType.h"

#include "model/util/StringUtil.h"

#include <array>

namespace zelk {

namespace {

struct DeclaredType {
    std::u16string_view m_strName;
    std::uint16_t m_nDaoType;
};

// The first entry of a type is the one the program writes.
constexpr std::array kDeclaredTypes{
    DeclaredType{u"BOOLEAN", QDB_BOOLEAN},   DeclaredType{u"TINYINT", QDB_BYTE},
    DeclaredType{u"SMALLINT", QDB_INTEGER},  DeclaredType{u"INTEGER", QDB_LONG},
    DeclaredType{u"CURRENCY", QDB_CURRENCY}, DeclaredType{u"FLOAT", QDB_SINGLE},
    DeclaredType{u"DOUBLE", QDB_DOUBLE},     DeclaredType{u"DATE_TEXT", QDB_DATE},
    DeclaredType{u"TEXT", QDB_TEXT},         DeclaredType{u"BLOB", QDB_LONGBINARY},
    DeclaredType{u"LONGTEXT", QDB_MEMO},     DeclaredType{u"GUID_TEXT", QDB_GUID},
    DeclaredType{u"DECIMAL", QDB_DECIMAL},   DeclaredType{u"TIME_TEXT", QDB_TIME},
    DeclaredType{u"INT", QDB_LONG},          DeclaredType{u"REAL", QDB_DOUBLE},
};

bool ContainsNoCase(std::u16string_view text, std::u16string_view part) {
    if (part.size() > text.size()) return false;
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i)
        if (EqualsNoCaseAscii(text.substr(i, part.size()), part)) return true;
    return false;
}

}  // namespace

std::uint16_t DaoTypeFromDeclared(std::u16string_view declared) {
    for (const DeclaredType& t : kDeclaredTypes)
        if (EqualsNoCaseAscii(t.m_strName, declared)) return t.m_nDaoType;
    // Runs after the exact search, so TINYINT is already a byte here, while BIGINT lands on
    // QDB_LONG. INT is tested before the other parts as in SQLite, which also makes "FLOATING
    // POINT" a whole number.
    if (ContainsNoCase(declared, u"INT")) return QDB_LONG;
    if (ContainsNoCase(declared, u"CHAR") || ContainsNoCase(declared, u"CLOB") || ContainsNoCase(declared, u"TEXT"))
        return QDB_TEXT;
    // An empty name matches none of the tests above, since it is shorter than each part searched
    // for.
    if (declared.empty() || ContainsNoCase(declared, u"BLOB")) return QDB_LONGBINARY;
    if (ContainsNoCase(declared, u"REAL") || ContainsNoCase(declared, u"FLOA") || ContainsNoCase(declared, u"DOUB"))
        return QDB_DOUBLE;
    return QDB_DECIMAL;
}

std::u16string_view DeclaredTypeOf(std::uint16_t nDaoType) {
    for (const DeclaredType& t : kDeclaredTypes)
        if (t.m_nDaoType == nDaoType) return t.m_strName;
    // A field type without a table entry is declared as text, whose affinity keeps strings such as
    // '007' unchanged.
    return u"TEXT";
}

bool IsWholeNumberType(std::uint16_t t) {
    return t == QDB_BOOLEAN || t == QDB_BYTE || t == QDB_INTEGER || t == QDB_LONG;
}

bool IsDateType(std::uint16_t t) { return t == QDB_DATE || t == QDB_TIME; }

bool IsTextType(std::uint16_t t) { return t == QDB_TEXT || t == QDB_MEMO || t == QDB_GUID; }

}  // namespace zelk
