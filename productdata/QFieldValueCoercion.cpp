/*
 * Checks a text or a number bound for a typed field and either yields the kind of value to store
 * or fills in the message that refuses it. A text for a number field is trimmed, read by
 * ReadNumber and passed on to CoerceFieldNumber, which rounds and checks the range, so texts and
 * plain numbers meet the same limits. On success m_kind tells which member of the result to read;
 * the others keep what they held before.
 */
#include "productdata/QFieldValueCoercion.h"

#include "productdata/QDaoFieldType.h"
#include "productdata/QVariant.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zelk {

namespace {

std::u16string_view TrimBlanks(std::u16string_view text) {
    while (!text.empty() && (text.front() == u' ' || text.front() == 0x3000)) text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == 0x3000)) text.remove_suffix(1);
    return text;
}

// A decimal number in ASCII (sign, digits, one point, exponent) making up
// the whole text.
bool ReadNumber(std::u16string_view text, double& out) {
    // Plain digits, the usual case, read exactly without strtod.
    if (!text.empty() && text.size() <= 15 &&
        std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
        std::int64_t n = 0;
        // At most fifteen digits stay below 2^53, so the sum cannot overflow and the double holds
        // it exactly.
        for (char16_t c : text) n = n * 10 + (c - u'0');
        out = static_cast<double>(n);
        return true;
    }
    std::string ascii;
    for (char16_t c : text) {
        // Screening the characters first keeps out forms that strtod would take, such as "inf",
        // "nan", "0x1F" or leading white space, and makes the narrowing to char lossless.
        const bool bNumberChar = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'e' ||
                                 c == u'E';
        if (!bNumberChar) return false;
        ascii += static_cast<char>(c);
    }
    char* pEnd = nullptr;
    out = std::strtod(ascii.c_str(), &pEnd);
    // "1e" is refused because strtod stops after the 1, and "1e999" because it becomes infinity.
    return !ascii.empty() && pEnd == ascii.c_str() + ascii.size() && std::isfinite(out);
}

std::u16string FieldName(std::u16string_view field) { return u"フィールド「" + std::u16string(field) + u"」"; }

}  // namespace

bool IsNumberFieldType(std::uint16_t nType) {
    return IsWholeNumberType(nType) || nType == QDB_CURRENCY || nType == QDB_SINGLE || nType == QDB_DOUBLE ||
           nType == QDB_DECIMAL;
}

std::u16string NotADateMessage(std::u16string_view field, std::u16string_view shown) {
    return FieldName(field) + u"は日付のフィールドです。日付でない値「" + std::u16string(shown) + u"」は書き込めません。";
}

std::u16string BinaryOnlyMessage(std::u16string_view field) {
    return FieldName(field) + u"にはバイナリの値しか書き込めません。";
}

bool CoerceFieldNumber(std::uint16_t nType, std::u16string_view field, double dValue, std::u16string_view shown,
                       QCoercedValue& out, std::u16string& error) {
    if (!IsWholeNumberType(nType) && nType != QDB_CURRENCY) {
        out.m_kind = QCoercedKind::Real;
        out.m_dReal = dValue;
        return true;
    }
    // Rounding comes before the range check: for a byte field 255.4 becomes 255 and passes, 255.6
    // becomes 256 and is refused. In the default rounding mode a half goes to the even neighbour,
    // so 2.5 gives 2.
    const double d = std::nearbyint(dValue);
    double lo = -2147483648.0, hi = 2147483647.0;
    if (nType == QDB_BYTE) lo = 0, hi = 255;
    if (nType == QDB_INTEGER) lo = -32768, hi = 32767;
    if (nType == QDB_CURRENCY) lo = -9.2e14, hi = 9.2e14;
    // Written as a negated "inside" test so that NaN, which fails both comparisons, is refused
    // before the cast to an integer.
    if (!(d >= lo && d <= hi)) {
        error = FieldName(field) + u"の範囲を超える値「" + std::u16string(shown) + u"」は書き込めません。";
        return false;
    }
    out.m_kind = QCoercedKind::Whole;
    out.m_nWhole = static_cast<std::int64_t>(d);
    return true;
}

bool CoerceFieldText(std::uint16_t nType, std::u16string_view field, std::u16string_view text, QCoercedValue& out,
                     std::u16string& error) {
    // Without a NUL, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find(u'\0'));
    if (IsNumberFieldType(nType)) {
        const std::u16string_view number = TrimBlanks(text);
        if (number.empty()) {
            out.m_kind = QCoercedKind::Null;
            return true;
        }
        double d = 0;
        if (!ReadNumber(number, d)) {
            error = FieldName(field) + u"は数値のフィールドです。数値でない値「" + std::u16string(text) +
                    u"」は書き込めません。";
            return false;
        }
        return CoerceFieldNumber(nType, field, d, text, out, error);
    }
    if (IsDateType(nType)) {
        if (!ParseDateText(text, out.m_strDate)) {
            error = NotADateMessage(field, text);
            return false;
        }
        out.m_kind = QCoercedKind::Date;
        return true;
    }
    if (nType == QDB_LONGBINARY) {
        error = BinaryOnlyMessage(field);
        return false;
    }
    out.m_kind = QCoercedKind::Text;
    return true;
}

}  // namespace zelk
