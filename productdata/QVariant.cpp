/*
 * Builds, compares and converts tagged field values. Each factory sets the type code and the one
 * member that belongs to it, and comparison and text conversion choose the member by that code.
 * The date functions turn user text, OLE day numbers and the clock into the same fixed-width text,
 * so equal moments to the second compare equal as strings.
 */
#include "productdata/QVariant.h"

#include "model/util/QTextEncoding.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace zelk {

QVariant QVariant::Null() {
    QVariant v;
    v.m_vt = QVT_NULL;
    return v;
}

QVariant QVariant::Int(std::int32_t nValue) { return Typed(QVT_I4, nValue); }

// The code is stored unchecked; the caller must pass one whose value lives in m_nValue, or
// comparison and conversion will read another member.
QVariant QVariant::Typed(std::uint16_t vt, std::int64_t nValue) {
    QVariant v;
    v.m_vt = vt;
    v.m_nValue = nValue;
    return v;
}

QVariant QVariant::Double(std::uint16_t vt, double dValue) {
    QVariant v;
    v.m_vt = vt;
    v.m_dValue = dValue;
    return v;
}

QVariant QVariant::Text(std::u16string_view text) {
    QVariant v;
    v.m_vt = QVT_BSTR;
    v.m_strValue = text;
    return v;
}

QVariant QVariant::Date(std::u16string_view isoText) {
    QVariant v;
    v.m_vt = QVT_DATE;
    v.m_strValue = isoText;
    return v;
}

QVariant QVariant::Bytes(std::vector<std::uint8_t> bytes) {
    QVariant v;
    v.m_vt = QVT_ARRAY_UI1;
    v.m_bytes = std::move(bytes);
    return v;
}

bool QVariant::operator==(const QVariant& other) const {
    // Types are not converted for the comparison: 5 as I2 differs from 5 as I4, and null differs
    // from empty although IsNull is true for both.
    if (m_vt != other.m_vt) return false;
    switch (m_vt) {
        case QVT_EMPTY:
        case QVT_NULL: return true;
        case QVT_R4:
        case QVT_R8: return m_dValue == other.m_dValue;
        case QVT_BSTR:
        case QVT_DATE:
        case QVT_DECIMAL: return m_strValue == other.m_strValue;
        case QVT_ARRAY_UI1: return m_bytes == other.m_bytes;
        default: return m_nValue == other.m_nValue;
    }
}

bool MakeByteArrayVariant(int nCount, const std::uint8_t* pBytes, QVariant& out) {
    // A null pointer with a count of 0 is accepted and gives an empty array.
    if (nCount < 0 || (nCount > 0 && !pBytes)) return false;
    out = QVariant::Bytes(std::vector<std::uint8_t>(pBytes, pBytes + nCount));
    return true;
}

namespace {

std::u16string NumberText(double d) {
    char buffer[64];
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 becomes "0.3".
    std::snprintf(buffer, sizeof buffer, "%.15g", d);
    return Utf8ToWide(buffer);
}

}  // namespace

bool VariantToText(const QVariant& value, std::u16string& out) {
    switch (value.m_vt) {
        case QVT_BSTR: {
            std::u16string::size_type nul = value.m_strValue.find(u'\0');
            // Without a NUL, find returns npos and substr takes the whole string.
            out = value.m_strValue.substr(0, nul);
            return true;
        }
        case QVT_EMPTY:
        case QVT_NULL: out.clear(); return true;
        case QVT_I4: out = Utf8ToWide(std::to_string(value.m_nValue)); return true;
        case QVT_I2:
        case QVT_UI1:
        case QVT_CY: out = Utf8ToWide(std::to_string(value.m_nValue)); return false;
        case QVT_BOOL: out = value.m_nValue ? u"True" : u"False"; return false;
        case QVT_R4:
        case QVT_R8: out = NumberText(value.m_dValue); return false;
        case QVT_DATE:
        case QVT_DECIMAL: out = value.m_strValue; return false;
        default: out.clear(); return false;
    }
}

namespace {

// Reads at most nMaxDigits digits and leaves pos behind them, also when it returns false. The
// limit keeps n small: from "12345" with a limit of 4 it reads 1234, and the caller then meets the
// 5 where it expects a separator.
bool ReadNumber(std::u16string_view text, std::size_t& pos, int nMinDigits, int nMaxDigits, int& out) {
    int n = 0, digits = 0;
    while (pos < text.size() && digits < nMaxDigits && text[pos] >= u'0' && text[pos] <= u'9') {
        n = n * 10 + (text[pos] - u'0');
        ++pos;
        ++digits;
    }
    out = n;
    return digits >= nMinDigits;
}

bool IsValidDate(int y, int m, int d) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    int nMax = days[m - 1];
    // Century years are leap years only when divisible by 400: 2000 has a February 29, 1900 does
    // not.
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) nMax = 29;
    return d <= nMax;
}

}  // namespace

bool ParseDateText(std::u16string_view text, std::u16string& out) {
    while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
    std::size_t pos = 0;
    int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
    if (!ReadNumber(text, pos, 4, 4, y) || pos >= text.size() || (text[pos] != u'-' && text[pos] != u'/'))
        return false;
    // The second separator must equal the first, so "2024-1/5" is rejected.
    char16_t sep = text[pos++];
    if (!ReadNumber(text, pos, 1, 2, m) || pos >= text.size() || text[pos++] != sep) return false;
    if (!ReadNumber(text, pos, 1, 2, d)) return false;
    // Without a time part the time stays at midnight: "2024/1/5" becomes "2024-01-05 00:00:00".
    if (pos < text.size()) {
        if (text[pos] != u' ' && text[pos] != u'T') return false;
        ++pos;
        if (!ReadNumber(text, pos, 1, 2, hh) || pos >= text.size() || text[pos++] != u':') return false;
        if (!ReadNumber(text, pos, 2, 2, mm)) return false;
        if (pos < text.size()) {
            if (text[pos++] != u':' || !ReadNumber(text, pos, 2, 2, ss)) return false;
        }
        if (pos != text.size()) return false;
    }
    // ReadNumber only limits the digit count, so the ranges are checked here. The output is
    // written after this point and stays unchanged on failure.
    if (!IsValidDate(y, m, d) || hh > 23 || mm > 59 || ss > 59) return false;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, hh, mm, ss);
    out = Utf8ToWide(buffer);
    return true;
}

namespace {

// Days since 1970-01-01 to the civil date (proleptic Gregorian).
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    // Moves the origin to 0000-03-01. With years starting in March the leap day comes last, so
    // month lengths follow one formula. Day 0 becomes 719468, which gives era 4, year 369 of the
    // era, day 306 and month index 10, that is 1970-01-01.
    z += 719468;
    // The adjustment makes the division round down for negative values too; an era is 400 years or
    // 146097 days.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year before, so they need one year added.
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

}  // namespace

bool OleDateToText(double dDate, std::u16string& out) {
    // Written as a negated condition so that NaN, which fails every comparison, is refused as
    // well.
    if (!(dDate >= -657434.0 && dDate < 2958466.0)) return false;
    // The day is cut toward zero and the fraction counts forward even for negative values: -1.25
    // is 1899-12-29 06:00:00.
    double dDays = std::trunc(dDate);
    auto nSeconds = static_cast<std::int64_t>(std::llround(std::fabs(dDate - dDays) * 86400.0));
    auto nDays = static_cast<std::int64_t>(dDays);
    if (nSeconds >= 86400) {
        nSeconds -= 86400;
        nDays += dDate < 0 ? -1 : 1;
    }
    int y = 0, m = 0, d = 0;
    CivilFromDays(nDays - 25569, y, m, d);  // 1899-12-30 is 25569 days before 1970-01-01
    // Needed in spite of the range check above: rounding up the last half second of 9999-12-31
    // gives year 10000.
    if (y < 100 || y > 9999) return false;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, static_cast<int>(nSeconds / 3600),
                  static_cast<int>(nSeconds / 60 % 60), static_cast<int>(nSeconds % 60));
    out = Utf8ToWide(buffer);
    return true;
}

std::u16string CurrentDateText() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills the local structure instead of the shared one that localtime returns, so other threads
    // cannot overwrite it.
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return Utf8ToWide(buffer);
}

}  // namespace zelk
