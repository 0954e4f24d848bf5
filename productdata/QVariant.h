#pragma once
// A field value as the product-data layer passes it around: a tagged value
// with the variant type codes of the stored formats. A date is held as its
// text "YYYY-MM-DD HH:MM:SS", the form the databases store.

#include "model/QProductFields.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

inline constexpr std::uint16_t QVT_EMPTY = 0;
inline constexpr std::uint16_t QVT_NULL = 1;
inline constexpr std::uint16_t QVT_I2 = 2;
inline constexpr std::uint16_t QVT_R4 = 4;
inline constexpr std::uint16_t QVT_R8 = 5;
inline constexpr std::uint16_t QVT_CY = 6;
inline constexpr std::uint16_t QVT_BOOL = 11;
inline constexpr std::uint16_t QVT_DECIMAL = 14;
inline constexpr std::uint16_t QVT_UI1 = 17;
inline constexpr std::uint16_t QVT_ARRAY_UI1 = 0x2011;

struct QVariant {
    std::uint16_t m_vt = QVT_EMPTY;
    std::int64_t m_nValue = 0;  // I2, I4, UI1, BOOL, CY (whole units)
    double m_dValue = 0.0;      // R4, R8
    std::u16string m_strValue;  // BSTR, DATE, DECIMAL
    std::vector<std::uint8_t> m_bytes;  // ARRAY_UI1

    static QVariant Null();
    static QVariant Int(std::int32_t nValue);
    static QVariant Typed(std::uint16_t vt, std::int64_t nValue);
    static QVariant Double(std::uint16_t vt, double dValue);
    static QVariant Text(std::u16string_view text);
    static QVariant Date(std::u16string_view isoText);
    static QVariant Bytes(std::vector<std::uint8_t> bytes);

    bool IsNull() const { return m_vt == QVT_NULL || m_vt == QVT_EMPTY; }
    // Equal type and value (the members the type does not use are ignored).
    bool operator==(const QVariant& other) const;
};

// Makes a one-element-per-byte array value of the bytes; false (out
// unchanged) for a negative count or a null pointer with a count.
bool MakeByteArrayVariant(int nCount, const std::uint8_t* pBytes, QVariant& out);

// The value as text: a string up to its first NUL, empty for null, the
// decimal text of a 32-bit integer; these give true. Every other type is
// converted too (numbers, dates, "True"/"False") but gives false.
bool VariantToText(const QVariant& value, std::u16string& out);

// Reads a date and time text: "YYYY-MM-DD", "YYYY/MM/DD", each optionally
// followed by a blank and "H:MM" or "H:MM:SS"; also a date already in the
// stored form. true with the stored form in out.
bool ParseDateText(std::u16string_view text, std::u16string& out);

// An OLE date (days since 1899-12-30; the fraction is the time of day, also
// for days before that) in the stored form; false outside the years 100 to
// 9999.
bool OleDateToText(double dDate, std::u16string& out);

// The current local date and time in the stored form.
std::u16string CurrentDateText();

}  // namespace zelk
