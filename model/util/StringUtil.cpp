/*
 * Splits, parses, compares, sorts and formats UTF-16 text. ParseSignedDecimal and ParseInteger
 * share one digit table, so decimal digits of many scripts count, while KeepDigits and
 * SortNamesByDigits look at ASCII digits only. The name order rests on FoldNameCase, with an exact
 * comparison to settle ties. Formatting reads a printf-style format once from left to right, takes
 * arguments in order and lets the kind stored in each FormatArg, not the conversion letter alone,
 * decide how it is printed. The two split functions append to the list they are given.
 */
#include "model/util/StringUtil.h"

#include "model/util/QTextEncoding.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace zelk {

// ---- Splitting ----------------------------------------------------------

void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
    // An empty search text would match at every position without moving pos forward, so the loop
    // would not end.
    if (from.empty()) return;
    std::size_t at = text.find(from);
    if (at == std::u16string::npos) return;
    // The result grows in a string of its own, so inserted text is not searched again, and from
    // and to may even be views into text. "aaa" with "aa" replaced by "b" gives "ba".
    std::u16string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (; at != std::u16string::npos; at = text.find(from, pos)) {
        out.append(text, pos, at - pos);
        out.append(to);
        pos = at + from.size();
    }
    out.append(text, pos, std::u16string::npos);
    text = std::move(out);
}

// Entries already in the list stay and are included in the returned count. Empty pieces are kept:
// "a,,b" split at "," adds "a", "" and "b", and an empty text adds one empty entry.
int SplitString(std::vector<std::u16string>& list, std::u16string_view text,
                std::u16string_view separator) {
    if (separator.empty()) {
        list.emplace_back(text);
        return static_cast<int>(list.size());
    }
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(separator, from);
        if (at == std::u16string_view::npos) break;
        list.emplace_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    list.emplace_back(text.substr(from));
    return static_cast<int>(list.size());
}

// Returns the number of non-empty entries in the whole list, not its size: "a,,b" fills an empty
// list with three entries and returns 2.
int SplitOutsideQuotes(std::u16string_view text, std::vector<std::u16string>& list,
                       char16_t separator) {
    bool quoted = false;
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'"') {
            // A quote directly after a backslash does not open or close a quoted part. The quotes
            // and backslashes themselves stay in the pieces.
            if (i == 0 || text[i - 1] != u'\\') quoted = !quoted;
        } else if (c == separator && !quoted) {
            list.emplace_back(text.substr(from, i - from));
            from = i + 1;
        }
    }
    // When no separator was found and the list came in empty, it stays empty and the result is 0;
    // the text is not added as a single piece.
    if (!list.empty()) list.emplace_back(text.substr(from));
    return static_cast<int>(
        std::count_if(list.begin(), list.end(), [](const std::u16string& s) { return !s.empty(); }));
}

// ---- Numbers ------------------------------------------------------------

namespace {

// A double turned into an integer: NaN gives 0, values beyond the range
// give its ends.
int64_t ClampToInt64(double v) {
    // NaN is the one value that differs from itself.
    if (!(v == v)) return 0;
    // The bound is 2 to the power 63, one more than the largest int64_t, which a double cannot
    // hold exactly. Casting a value at or above it would be undefined behaviour.
    if (v >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (v <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

// The zero of every block of ten decimal digits (general category Nd) in the
// Basic Multilingual Plane.
constexpr char16_t kDigitZeros[] = {
    0x0030, 0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6,
    0x0C66, 0x0CE6, 0x0D66, 0x0DE6, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x1090, 0x17E0,
    0x1810, 0x1946, 0x19D0, 0x1A80, 0x1A90, 0x1B50, 0x1BB0, 0x1C40, 0x1C50, 0xA620,
    0xA8D0, 0xA900, 0xA9D0, 0xA9F0, 0xAA50, 0xABF0, 0xFF10,
};

bool IsBlank(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x3000;
}

// Digit value in bases up to 36: decimal digits of any script, then the
// letters a-z in either case (ASCII or full-width).
int DigitInBase(char16_t c) {
    const int d = DecimalDigitValue(c);
    if (d >= 0) return d;
    if (c >= u'a' && c <= u'z') return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 0xFF41 + 10;
    if (c >= 0xFF21 && c <= 0xFF3A) return c - 0xFF21 + 10;
    return -1;
}

}  // namespace

int DecimalDigitValue(char16_t c) {
    if (c < 0x30) return -1;
    if (c <= 0x39) return c - 0x30;
    for (char16_t zero : kDigitZeros) {
        // The table must stay in ascending order, because the search gives up at the first zero
        // above c. For U+0665 it passes 0x0030 and stops at 0x0660 with 5.
        if (c < zero) return -1;
        if (c < zero + 10) return c - zero;
    }
    return -1;
}

// Accepts a leading "-" but no "+" or blanks. An empty text or a lone "-" succeeds with 0, and a
// failure leaves out untouched.
bool ParseSignedDecimal(std::u16string_view text, int32_t& out) {
    bool negative = false;
    if (!text.empty() && text.front() == u'-') {
        negative = true;
        text.remove_prefix(1);
    }
    uint32_t value = 0;
    for (char16_t c : text) {
        const int d = DecimalDigitValue(c);
        if (d < 0) return false;
        // Unsigned arithmetic makes overflow wrap at 32 bits instead of being undefined:
        // "4294967297" gives 1.
        value = value * 10u + static_cast<uint32_t>(d);
    }
    out = static_cast<int32_t>(negative ? 0u - value : value);
    return true;
}

// Reads the longest valid number after blanks and a sign, and ignores what follows: "12abc" in
// base 10 gives 12. No digits or an unusable base give 0, and overflow wraps at 32 bits.
int32_t ParseInteger(std::u16string_view text, int base) {
    if (base < 0 || base == 1 || base > 36) return 0;
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // The prefix counts only when a hexadecimal digit follows it. Otherwise "0x" is read as the
    // digit 0, and parsing stops at the "x".
    auto hasHexPrefix = [&] {
        return i + 1 < text.size() && DecimalDigitValue(text[i]) == 0 &&
               (text[i + 1] == u'x' || text[i + 1] == u'X') && i + 2 < text.size() &&
               DigitInBase(text[i + 2]) >= 0 && DigitInBase(text[i + 2]) < 16;
    };
    if (base == 0) {
        if (hasHexPrefix()) {
            base = 16;
            i += 2;
        } else if (i < text.size() && DecimalDigitValue(text[i]) == 0) {
            // The leading 0 is not skipped, as it adds nothing to the value: "010" in base 0 gives
            // 8.
            base = 8;
        } else {
            base = 10;
        }
    } else if (base == 16 && hasHexPrefix()) {
        i += 2;
    }
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const int d = DigitInBase(text[i]);
        if (d < 0 || d >= base) break;
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// Nothing is checked here: the caller must pass ASCII digits only, such as KeepDigits returns,
// since other characters would be added in as if they were digits.
int32_t DigitsToInt(std::u16string_view text) {
    uint32_t value = 0;
    for (char16_t c : text) value = value * 10u + (static_cast<uint32_t>(c) - 0x30u);
    return static_cast<int32_t>(value);
}

std::u16string KeepDigits(std::u16string_view text) {
    std::u16string out;
    for (char16_t c : text) {
        if (c >= u'0' && c <= u'9') out.push_back(c);
    }
    return out;
}

void SortNamesByDigits(std::vector<std::u16string>& names) {
    constexpr uint64_t kLast = std::numeric_limits<uint64_t>::max();
    // The key joins all ASCII digits of the name, so "a1b2" counts as 12 and "p10" sorts after
    // "p2". Names without digits get kLast and go to the end.
    auto key = [](const std::u16string& name) {
        bool any = false;
        uint64_t value = 0;
        for (char16_t c : name) {
            if (c < u'0' || c > u'9') continue;
            any = true;
            value = value * 10 + (c - u'0');
            // Stopping above 32 bits keeps the 64-bit value from overflowing, however many digits
            // follow; such names share the last place.
            if (value > std::numeric_limits<uint32_t>::max()) return kLast;
        }
        return any ? value : kLast;
    };
    std::vector<std::pair<uint64_t, std::u16string>> keyed;
    keyed.reserve(names.size());
    // std::move only casts here, so key still reads the full name; the string is moved later, when
    // the pair is constructed.
    for (auto& name : names) keyed.emplace_back(key(name), std::move(name));
    // Names with equal keys, such as "p1" and "p01", keep their given order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < names.size(); ++i) names[i] = std::move(keyed[i].second);
}

// ---- Case ---------------------------------------------------------------

bool EqualsNoCaseAscii(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAsciiCase(a[i]) != FoldAsciiCase(b[i])) return false;
    }
    return true;
}

int CompareNoCaseAscii(std::u16string_view a, std::u16string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = FoldAsciiCase(a[i]);
        const char16_t y = FoldAsciiCase(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // When one text is the beginning of the other, the shorter comes first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Maps capitals to small letters for ASCII, Latin-1, Greek, Cyrillic and full-width Latin by fixed
// offsets, one unit to one unit, so lengths never change. U+00D7, the multiplication sign, and the
// unassigned U+03A2 lie inside the ranges and are left out.
char16_t FoldNameCase(char16_t c) {
    if (c < 0x80) return FoldAsciiCase(c);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<char16_t>(c + 0x20);
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 0x20);
    // This Cyrillic row lies 0x50 from its small letters, not 0x20: U+0401 becomes U+0451.
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 0x50);
    if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 0x20);
    return c;
}

int CompareNames(std::u16string_view a, std::u16string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = FoldNameCase(a[i]);
        const char16_t y = FoldNameCase(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    // Names equal apart from case are ordered by their exact units, so 0 is returned only for
    // identical names.
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

void SortNames(std::vector<std::u16string>& names) {
    // An unstable sort is enough, since names that compare equal are identical and cannot be told
    // apart.
    std::sort(names.begin(), names.end(),
              [](const std::u16string& a, const std::u16string& b) { return CompareNames(a, b) < 0; });
}

// ---- Formatting ---------------------------------------------------------

FormatArg::FormatArg(const char16_t* text) : m_kind(Kind::Text) {
    if (text) m_text = text;
}

// Converted text has no other owner, so the argument stores it and m_bOwned makes AsText read it
// from there.
FormatArg::FormatArg(std::string_view utf8)
    : m_kind(Kind::Text), m_strOwned(Utf8ToWide(utf8)), m_bOwned(true) {}

FormatArg::FormatArg(const char* utf8) : m_kind(Kind::Text), m_bOwned(true) {
    if (utf8) m_strOwned = Utf8ToWide(utf8);
}

FormatArg::FormatArg(const FormatArg& other) { *this = other; }

// A copy of converted text holds its own string, while a copy of borrowed text still points to the
// caller's.
FormatArg& FormatArg::operator=(const FormatArg& other) {
    m_kind = other.m_kind;
    m_nBits = other.m_nBits;
    m_nSigned = other.m_nSigned;
    m_nUnsigned = other.m_nUnsigned;
    m_dValue = other.m_dValue;
    m_text = other.m_text;
    m_strOwned = other.m_strOwned;
    m_bOwned = other.m_bOwned;
    return *this;
}

int64_t FormatArg::AsSigned() const {
    switch (m_kind) {
    case Kind::Signed: return m_nSigned;
    case Kind::Unsigned:
    case Kind::Char: return static_cast<int64_t>(m_nUnsigned);
    case Kind::Double: return ClampToInt64(m_dValue);
    default: return 0;
    }
}

uint64_t FormatArg::AsUnsigned() const {
    switch (m_kind) {
    case Kind::Signed: {
        uint64_t v = static_cast<uint64_t>(m_nSigned);
        // Only the low m_nBits bits are kept, so -1 with 32 bits prints as ffffffff and not as
        // sixteen f's. At 64 bits the shift would be undefined, hence the test.
        if (m_nBits < 64) v &= (uint64_t{1} << m_nBits) - 1;
        return v;
    }
    case Kind::Unsigned:
    case Kind::Char: return m_nUnsigned;
    case Kind::Double: return static_cast<uint64_t>(ClampToInt64(m_dValue));
    default: return 0;
    }
}

double FormatArg::AsDouble() const {
    switch (m_kind) {
    case Kind::Signed: return static_cast<double>(m_nSigned);
    case Kind::Unsigned:
    case Kind::Char: return static_cast<double>(m_nUnsigned);
    case Kind::Double: return m_dValue;
    default: return 0;
    }
}

// The view is chosen at the call rather than stored, so a copied argument never refers to the
// string of its source. It is valid while the argument lives and is unchanged.
std::u16string_view FormatArg::AsText() const { return m_bOwned ? m_strOwned : m_text; }

namespace {

struct Spec {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int width = 0;
    int precision = -1;
};

// The width counts UTF-16 units and is a minimum; a longer body goes out whole.
void Pad(std::u16string& out, std::u16string_view body, const Spec& spec) {
    const size_t width = spec.width > 0 ? static_cast<size_t>(spec.width) : 0;
    const size_t fill = body.size() < width ? width - body.size() : 0;
    if (!spec.left) out.append(fill, u' ');
    out.append(body);
    if (spec.left) out.append(fill, u' ');
}

std::u16string Digits(uint64_t value, unsigned base, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::u16string digits;
    // The digits come out lowest first and are reversed afterwards. The body runs at least once,
    // so 0 gives "0".
    do {
        digits.push_back(static_cast<char16_t>(set[value % base]));
        value /= base;
    } while (value);
    std::reverse(digits.begin(), digits.end());
    return digits;
}

void FormatInteger(std::u16string& out, const FormatArg& arg, char16_t conv, const Spec& spec) {
    std::u16string sign;
    std::u16string prefix;
    uint64_t magnitude;
    unsigned base = 10;
    bool upper = false;
    if (conv == u'd' || conv == u'i') {
        if (arg.kind() == FormatArg::Kind::Signed && arg.AsSigned() < 0) {
            sign = u"-";
            // Negating after the cast also works for the smallest int64_t, whose magnitude does
            // not fit a signed value.
            magnitude = 0 - static_cast<uint64_t>(arg.AsSigned());
        } else {
            magnitude = arg.AsUnsigned();
            if (spec.plus) sign = u"+";
            else if (spec.space) sign = u" ";
        }
    } else {
        magnitude = arg.AsUnsigned();
        if (conv == u'x' || conv == u'X') {
            base = 16;
            upper = conv == u'X';
            if (spec.alt && magnitude != 0) prefix = upper ? u"0X" : u"0x";
        } else if (conv == u'o') {
            base = 8;
        }
    }
    std::u16string digits;
    // As in printf, the value 0 with precision 0 prints no digits.
    if (!(spec.precision == 0 && magnitude == 0)) digits = Digits(magnitude, base, upper);
    if (conv == u'o' && spec.alt && (digits.empty() || digits[0] != u'0')) digits.insert(0, 1, u'0');
    if (spec.precision > 0 && digits.size() < static_cast<size_t>(spec.precision)) {
        digits.insert(0, static_cast<size_t>(spec.precision) - digits.size(), u'0');
    }
    const size_t head = sign.size() + prefix.size();
    // Zeros go between the sign or prefix and the digits: -5 under "%05d" has a head of 1 and gets
    // three zeros, giving "-0005". Left alignment or an explicit precision turns this off.
    if (spec.zero && !spec.left && spec.precision < 0 && spec.width > 0 &&
        digits.size() + head < static_cast<size_t>(spec.width)) {
        digits.insert(0, static_cast<size_t>(spec.width) - head - digits.size(), u'0');
    }
    Pad(out, sign + prefix + digits, spec);
}

void FormatFloat(std::u16string& out, double value, char16_t conv, const Spec& spec) {
    std::string fmt = "%";
    if (spec.left) fmt += '-';
    if (spec.plus) fmt += '+';
    if (spec.space) fmt += ' ';
    if (spec.alt) fmt += '#';
    if (spec.zero) fmt += '0';
    if (spec.width > 0) fmt += std::to_string(spec.width);
    if (spec.precision >= 0) fmt += "." + std::to_string(spec.precision);
    fmt += static_cast<char>(conv);
    // The first call only measures the text and the second writes it; the extra unit is for the
    // terminator, which resize cuts off again. The width is applied by snprintf, so Pad is not
    // needed.
    const int n = std::snprintf(nullptr, 0, fmt.c_str(), value);
    if (n <= 0) return;
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), fmt.c_str(), value);
    text.resize(static_cast<size_t>(n));
    for (char c : text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

// A width or precision beyond this is bad input, not a layout wish.
constexpr int kMaxField = 4096;

}  // namespace

std::u16string FormatArgs(std::u16string_view format, std::span<const FormatArg> args) {
    std::u16string out;
    size_t next = 0;
    // Once the arguments run out this gives null, and a conversion that needs one then prints
    // nothing.
    auto take = [&]() -> const FormatArg* { return next < args.size() ? &args[next++] : nullptr; };
    auto readNumber = [&](size_t& i) {
        int n = 0;
        while (i < format.size() && format[i] >= u'0' && format[i] <= u'9') {
            // Capping at every digit keeps a long row of digits from overflowing the int.
            n = std::min(n * 10 + (format[i] - u'0'), kMaxField);
            ++i;
        }
        return n;
    };

    for (size_t i = 0; i < format.size(); ++i) {
        const char16_t c = format[i];
        if (c != u'%') {
            out.push_back(c);
            continue;
        }
        // The position of "%" is kept so that an unfinished or unknown specification can be copied
        // out as it stands.
        const size_t start = i++;
        Spec spec;
        // Flags may come in any order and repeat. In "%05d" the 0 is taken here and the 5 is left
        // for the width.
        for (; i < format.size(); ++i) {
            const char16_t f = format[i];
            if (f == u'-') spec.left = true;
            else if (f == u'+') spec.plus = true;
            else if (f == u' ') spec.space = true;
            else if (f == u'#') spec.alt = true;
            else if (f == u'0') spec.zero = true;
            else break;
        }
        // A "*" takes its argument before the value does, and a negative width means left
        // alignment, as in printf.
        if (i < format.size() && format[i] == u'*') {
            ++i;
            const FormatArg* a = take();
            int64_t w = a ? a->AsSigned() : 0;
            if (w < 0) {
                spec.left = true;
                w = -w;
            }
            spec.width = static_cast<int>(std::min<int64_t>(w, kMaxField));
        } else {
            spec.width = readNumber(i);
        }
        if (i < format.size() && format[i] == u'.') {
            ++i;
            if (i < format.size() && format[i] == u'*') {
                ++i;
                const FormatArg* a = take();
                const int64_t p = a ? a->AsSigned() : 0;
                // A negative precision counts as none given, whereas a "." without digits after it
                // means 0.
                spec.precision = p < 0 ? -1 : static_cast<int>(std::min<int64_t>(p, kMaxField));
            } else {
                spec.precision = readNumber(i);
            }
        }
        // Length modifiers: every argument knows its own width.
        while (i < format.size()) {
            const char16_t m = format[i];
            if (m == u'h' || m == u'l' || m == u'L' || m == u'q' || m == u'j' || m == u'z' ||
                m == u't') {
                ++i;
            } else if (m == u'I') {
                ++i;
                if (format.substr(i, 2) == u"64" || format.substr(i, 2) == u"32") i += 2;
            } else {
                break;
            }
        }
        // The format ended inside a specification, so its text is copied from the "%" on.
        if (i >= format.size()) {
            out.append(format.substr(start));
            break;
        }
        const char16_t conv = format[i];
        switch (conv) {
        case u'%':
            out.push_back(u'%');
            break;
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X':
        case u'o': {
            const FormatArg* a = take();
            if (!a) break;
            if (a->kind() == FormatArg::Kind::Double) {
                // A floating-point value loses its fraction first: 3.7 under "%d" prints 3, and
                // NaN prints 0.
                FormatInteger(out, FormatArg(a->AsSigned()), conv, spec);
            } else if (a->kind() == FormatArg::Kind::Text) {
                Pad(out, a->AsText(), spec);
            } else {
                FormatInteger(out, *a, conv, spec);
            }
            break;
        }
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G': {
            const FormatArg* a = take();
            if (!a) break;
            if (a->kind() == FormatArg::Kind::Text) Pad(out, a->AsText(), spec);
            else FormatFloat(out, a->AsDouble(), conv, spec);
            break;
        }
        case u's':
        case u'S': {
            const FormatArg* a = take();
            if (!a) break;
            if (a->kind() == FormatArg::Kind::Text) {
                std::u16string_view text = a->AsText();
                if (spec.precision >= 0 && text.size() > static_cast<size_t>(spec.precision)) {
                    text = text.substr(0, static_cast<size_t>(spec.precision));
                }
                Pad(out, text, spec);
            } else if (a->kind() == FormatArg::Kind::Char) {
                // The inner call turns the character into text without a width, and the padding is
                // applied once, here.
                Pad(out, FormatArgs(u"%c", std::span<const FormatArg>(a, 1)), spec);
            } else if (a->kind() == FormatArg::Kind::Double) {
                // The given width, flags and precision do not apply to a floating-point value
                // under "%s"; 1.5 prints as "1.5".
                Spec plain;
                FormatFloat(out, a->AsDouble(), u'g', plain);
            } else {
                // Only width and alignment carry over, so 7 under "%05s" is padded with blanks,
                // not zeros.
                Spec plain;
                plain.width = spec.width;
                plain.left = spec.left;
                FormatInteger(out, *a, u'd', plain);
            }
            break;
        }
        case u'c':
        case u'C': {
            const FormatArg* a = take();
            if (!a) break;
            std::u16string unit;
            if (a->kind() == FormatArg::Kind::Text) {
                unit = a->AsText().substr(0, 1);
            } else {
                uint64_t cp = a->AsUnsigned();
                // Code points above U+FFFF need two units, and the width then counts both.
                if (cp > 0xFFFF && cp <= 0x10FFFF) {
                    cp -= 0x10000;
                    unit.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
                    unit.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
                } else {
                    unit.push_back(static_cast<char16_t>(cp));
                }
            }
            Pad(out, unit, spec);
            break;
        }
        default:
            // An unknown conversion takes no value argument and appears in the output as written,
            // from the "%" through its letter.
            out.append(format.substr(start, i - start + 1));
            break;
        }
    }
    return out;
}

}  // namespace zelk
