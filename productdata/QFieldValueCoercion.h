#pragma once
// How a value written into a field of a given type is checked and turned
// into what the field stores, with the messages that refuse it. The record
// sets and the conversion's row writer both write through these, so a text
// is stored, or refused, the same way on either road.
//
// A number field takes only a decimal number in ASCII (blanks around it are
// dropped, an empty text is no value) and a whole-number field rounds it and
// keeps to its range; a date field takes only a date; a binary field takes no
// text; any other field takes any text.

#include <cstdint>
#include <string>
#include <string_view>

namespace zelk {

enum class QCoercedKind {
    Null,   // no value
    Whole,  // m_nWhole
    Real,   // m_dReal
    Date,   // m_strDate, the stored form of the date
    Text,   // the written text itself, as it stands
};

struct QCoercedValue {
    QCoercedKind m_kind = QCoercedKind::Null;
    std::int64_t m_nWhole = 0;
    double m_dReal = 0;
    std::u16string m_strDate;
};

// true for a field type that takes numbers.
bool IsNumberFieldType(std::uint16_t nType);

// A text written into field (named for the messages) of type nType. A text
// stops at its first NUL. false with the refusal in error.
bool CoerceFieldText(std::uint16_t nType, std::u16string_view field, std::u16string_view text, QCoercedValue& out,
                     std::u16string& error);

// A number (not a text) written into a number field; shown is the number as
// a refusal names it.
bool CoerceFieldNumber(std::uint16_t nType, std::u16string_view field, double dValue, std::u16string_view shown,
                       QCoercedValue& out, std::u16string& error);

// The refusals that also meet values other than texts.
std::u16string NotADateMessage(std::u16string_view field, std::u16string_view shown);
std::u16string BinaryOnlyMessage(std::u16string_view field);

}  // namespace zelk
