#pragma once
// String splitting, number parsing, case folding and a printf-style
// formatter for the program's UTF-16 strings.
//
// Functions that fill a list append at its end and never clear it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zelk {

// ---- Splitting ----------------------------------------------------------

// Appends the pieces of the text between occurrences of the separator,
// empty pieces included ("a,,b" gives "a", "", "b"; "" gives one empty
// piece). An empty separator splits nothing: the whole text is one piece.
// Returns the list size.
int SplitString(std::vector<std::u16string>& list, std::u16string_view text,
                std::u16string_view separator);

// Appends the pieces between separators that stand outside double quotes
// (a quote after a backslash does not count); quotes stay in the pieces and
// nothing is trimmed. The rest after the last separator is appended only
// when the list is not empty by then, so a text without a separator outside
// quotes adds nothing to an empty list. Returns the number of non-empty
// entries in the whole list.
int SplitOutsideQuotes(std::u16string_view text, std::vector<std::u16string>& list,
                       char16_t separator);

// ---- Replacing ----------------------------------------------------------

// Replaces every occurrence of from, left to right and without overlaps, in
// time linear in the text; an empty from replaces nothing.
void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to);

// ---- Numbers ------------------------------------------------------------

// The value 0..9 of a decimal digit of any script of the Basic Multilingual
// Plane ("0".."9", full-width "０".."９", Arabic-Indic, Devanagari, ...), or
// -1 for any other character.
int DecimalDigitValue(char16_t c);

// An optional leading "-" followed by decimal digits only (of any script).
// true with the value, or false with out untouched when any other character
// occurs. "" and "-" give true and 0. Values beyond 32 bits wrap modulo
// 2^32, as unsigned arithmetic defines it.
bool ParseSignedDecimal(std::u16string_view text, int32_t& out);

// The number at the start of the text in the given base (2..36, or 0 to
// take 16 after "0x", 8 after "0", else 10); leading blanks and one sign
// are allowed, the rest of the text is ignored. 0 when the text does not
// begin with a number or the base is invalid. Overflow wraps modulo 2^32.
int32_t ParseInteger(std::u16string_view text, int base);

// value = value * 10 + (character - '0') over every character, without any
// check, in unsigned 32-bit arithmetic; 0 for an empty text.
int32_t DigitsToInt(std::u16string_view text);

// A copy holding only the characters '0' to '9', in their order.
std::u16string KeepDigits(std::u16string_view text);

// Stable sort by the unsigned 32-bit number that the ASCII digits of each
// name form; a name without digits, or whose digits exceed 32 bits, sorts
// last.
void SortNamesByDigits(std::vector<std::u16string>& names);

// ---- Case ---------------------------------------------------------------

// Folds the letters A to Z only.
constexpr char16_t FoldAsciiCase(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
}
bool EqualsNoCaseAscii(std::u16string_view a, std::u16string_view b);
int CompareNoCaseAscii(std::u16string_view a, std::u16string_view b);

// Folds the upper-case letters of ASCII, Latin-1, Greek, Cyrillic and the
// full-width Latin letters to lower case; the folding used for file names.
char16_t FoldNameCase(char16_t c);

// Order of names in listings: case-insensitively (FoldNameCase), then by
// code units, so the order never depends on the file system.
int CompareNames(std::u16string_view a, std::u16string_view b);
void SortNames(std::vector<std::u16string>& names);

// ---- Formatting ---------------------------------------------------------

// One argument of Format. Integers of any width, char16_t (a character),
// UTF-16 texts, UTF-8 texts (std::string, const char*) and floating point.
class FormatArg {
public:
    enum class Kind { None, Signed, Unsigned, Char, Text, Double };

    FormatArg() = default;
    template <typename T>
        requires std::is_integral_v<T>
    FormatArg(T value) {  // NOLINT(google-explicit-constructor)
        m_nBits = static_cast<int>(sizeof(T) * 8);
        if constexpr (std::is_same_v<T, bool>) {
            m_kind = Kind::Signed;
            m_nSigned = value ? 1 : 0;
        } else if constexpr (std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t> ||
                             std::is_same_v<T, wchar_t>) {
            m_kind = Kind::Char;
            m_nUnsigned = static_cast<uint64_t>(value);
        } else if constexpr (std::is_signed_v<T>) {
            m_kind = Kind::Signed;
            m_nSigned = value;
        } else {
            m_kind = Kind::Unsigned;
            m_nUnsigned = value;
        }
    }
    template <typename T>
        requires std::is_enum_v<T>
    FormatArg(T value) : FormatArg(static_cast<std::underlying_type_t<T>>(value)) {}
    FormatArg(double value) : m_kind(Kind::Double), m_dValue(value) {}
    FormatArg(std::u16string_view text) : m_kind(Kind::Text), m_text(text) {}
    FormatArg(const std::u16string& text) : m_kind(Kind::Text), m_text(text) {}
    FormatArg(const char16_t* text);
    FormatArg(std::string_view utf8);
    FormatArg(const std::string& utf8) : FormatArg(std::string_view(utf8)) {}
    FormatArg(const char* utf8);

    FormatArg(const FormatArg& other);
    FormatArg& operator=(const FormatArg& other);

    Kind kind() const { return m_kind; }
    int64_t AsSigned() const;
    uint64_t AsUnsigned() const;  // the value's own width, two's complement
    double AsDouble() const;
    std::u16string_view AsText() const;  // only for Kind::Text

private:
    Kind m_kind = Kind::None;
    int m_nBits = 64;
    int64_t m_nSigned = 0;
    uint64_t m_nUnsigned = 0;
    double m_dValue = 0;
    std::u16string_view m_text;
    std::u16string m_strOwned;  // converted UTF-8 text
    bool m_bOwned = false;
};

// printf-style formatting into UTF-16: %d %i %u %x %X %o %s %c %f %e %g %%
// with the flags "-+ 0#", a width and a precision (digits or "*"); length
// modifiers (h, l, ll, I64, ...) are accepted and ignored, since every
// argument carries its own width. %d of an unsigned value prints that value;
// %s of a number prints its decimal text; a missing argument prints
// nothing; an unknown conversion is copied as written.
std::u16string FormatArgs(std::u16string_view format, std::span<const FormatArg> args);

template <typename... Args>
std::u16string Format(std::u16string_view format, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return FormatArgs(format, {});
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        return FormatArgs(format, std::span<const FormatArg>(list, sizeof...(Args)));
    }
}

}  // namespace zelk
