/*
 * Converts text between UTF-16, UTF-8 and CP932. The UTF-8 side is written by hand: encoding goes
 * through one walk over code points that repairs unpaired surrogates, and decoding puts U+FFFD
 * where bytes do not fit. The CP932 side exchanges little-endian UTF-16 bytes with one of two
 * shared iconv channels, one per direction, and each conversion holds its channel's lock from
 * start to end. Errors reach a handler that writes a substitute and says how many input bytes to
 * skip.
 */
#include "model/util/QTextEncoding.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace zelk {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Expects a code point up to U+10FFFF. U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D and
// lower ten bits 0x200 give the pair D83D DE00.
void AppendCodePoint(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// The lead byte carries the length and the top bits, each later byte six more: U+3042 becomes E3
// 81 82.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Walks UTF-16 code points, replacing unpaired surrogates.
template <typename Visit>
void ForEachCodePoint(std::u16string_view text, Visit visit) {
    // A high surrogate at the very end has no next unit to test, so it falls through to the second
    // branch and counts as unpaired.
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            visit(0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            visit(kReplacement);
        } else {
            visit(u);
        }
    }
}

// iconv descriptors are not thread-safe; the conversions are also used from
// worker threads, so each direction gets its own descriptor under a lock.
class IconvChannel {
public:
    IconvChannel(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~IconvChannel() {
        if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
    }
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts a whole input; on an invalid or unconvertible unit, calls
    // onError(in, left, out) which must consume input and may write output.
    template <typename OnError>
    std::string Convert(const char* data, size_t size, size_t unit, OnError onError) {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::string out;
        if (!ok()) return out;
        // The descriptor outlives the call, so any shift state left by the previous conversion is
        // cleared first.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(data);
        size_t left = size;
        std::string buffer(4096, '\0');
        while (left > 0) {
            char* dst = buffer.data();
            size_t room = buffer.size();
            size_t rc = iconv(m_cd, &in, &left, &dst, &room);
            // Units converted before an error are already in the buffer, so they are kept before
            // the return code is looked at.
            out.append(buffer.data(), buffer.size() - room);
            if (rc == static_cast<size_t>(-1)) {
                // The buffer was merely full; in and left have moved on, and the next round
                // resumes there with an empty buffer.
                if (errno == E2BIG) continue;
                // EILSEQ or EINVAL (truncated sequence at the end).
                size_t skip = onError(out, left);
                // The skip is held between one unit and what is left, so the loop moves forward on
                // every error and never runs past the input.
                if (skip > left) skip = left;
                if (skip == 0) skip = unit <= left ? unit : left;
                in += skip;
                left -= skip;
                iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return out;
    }

private:
    iconv_t m_cd;
    std::mutex m_mutex;
};

IconvChannel& Cp932ToUtf16() {
    // Opened on first use and kept for later calls; the language makes this initialization safe
    // when several threads arrive together.
    static IconvChannel channel("UTF-16LE", "CP932");
    return channel;
}

IconvChannel& Utf16ToCp932() {
    static IconvChannel channel("CP932", "UTF-16LE");
    return channel;
}

}  // namespace

std::u16string Utf8ToWide(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        int extra;
        char32_t cp;
        char32_t min;
        // C0 and C1 could only start overlong forms and F5 upwards only values past U+10FFFF, so
        // none of them is accepted as a lead byte.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool good = true;
        for (int k = 0; k < extra; ++k, ++j) {
            // A byte that does not continue the sequence is left for the next round: E3 81 41
            // gives one U+FFFD and then "A".
            if (j >= n || (s[j] & 0xC0) != 0x80) {
                good = false;
                break;
            }
            cp = (cp << 6) | (s[j] & 0x3F);
        }
        // A complete sequence can still be wrong: E0 80 80 yields 0, below the minimum 0x800 for
        // three bytes, and becomes a single U+FFFD.
        if (!good || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
            // Skip the lead byte and the continuation bytes it had claimed.
            i = good ? j : (j > i + 1 ? j : i + 1);
            continue;
        }
        AppendCodePoint(out, cp);
        i = j;
    }
    return out;
}

// Counts the bytes WideToUtf8 would produce without building them, three for an unpaired surrogate
// because it is visited as U+FFFD.
std::u16string::size_type Utf8Length(std::u16string_view text) {
    std::u16string::size_type n = 0;
    ForEachCodePoint(text, [&](char32_t cp) { n += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; });
    return n;
}

std::string WideToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 3 / 2);
    ForEachCodePoint(text, [&](char32_t cp) { AppendUtf8(out, cp); });
    return out;
}

std::u16string AnsiToWide(std::string_view cp932) {
    // FD FF is U+FFFD in little-endian order, matching the channel's output; one input byte is
    // dropped per error.
    std::string bytes = Cp932ToUtf16().Convert(cp932.data(), cp932.size(), 1, [](std::string& out, size_t) {
        out.push_back(static_cast<char>(0xFD));
        out.push_back(static_cast<char>(0xFF));
        return size_t{1};
    });
    std::u16string out(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i) {
        // The units are put together from single bytes, so the result does not depend on the byte
        // order of the machine.
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return out;
}

std::string WideToAnsi(std::u16string_view text) {
    std::string le;
    le.reserve(text.size() * 2);
    // Going through code points first turns unpaired surrogates into U+FFFD, so iconv receives
    // well-formed UTF-16.
    ForEachCodePoint(text, [&](char32_t cp) {
        std::u16string units;
        AppendCodePoint(units, cp);
        for (char16_t u : units) {
            le.push_back(static_cast<char>(u & 0xFF));
            le.push_back(static_cast<char>(u >> 8));
        }
    });
    return Utf16ToCp932().Convert(le.data(), le.size(), 2, [&](std::string& out, size_t left) {
        out.push_back('?');
        // A surrogate pair is one character: skip both halves at once.
        const size_t pos = le.size() - left;
        // In little-endian order the second byte of a unit is its high byte, and D8 to DB there
        // marks the first half of a pair.
        const auto hi = static_cast<unsigned char>(le[pos + 1]);
        return (hi >= 0xD8 && hi <= 0xDB && left >= 4) ? size_t{4} : size_t{2};
    });
}

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t nTrail = 0;
        // The second byte's range rules out overlong forms (E0, F0),
        // surrogates (ED) and code points past U+10FFFF (F4).
        unsigned char nLow = 0x80, nHigh = 0xBF;
        if (c < 0x80) nTrail = 0;
        else if (c >= 0xC2 && c <= 0xDF) nTrail = 1;
        else if (c >= 0xE0 && c <= 0xEF) nTrail = 2;
        else if (c >= 0xF0 && c <= 0xF4) nTrail = 3;
        else return false;
        if (c == 0xE0) nLow = 0xA0;
        if (c == 0xED) nHigh = 0x9F;
        if (c == 0xF0) nLow = 0x90;
        if (c == 0xF4) nHigh = 0x8F;
        for (std::size_t k = 1; k <= nTrail; ++k) {
            if (i + k >= bytes.size()) return false;
            const auto t = static_cast<unsigned char>(bytes[i + k]);
            // Only the first trailing byte has the narrowed range; the later ones need just the
            // 10xxxxxx form. ED A0 80 fails here because A0 is above 9F.
            if (k == 1 ? (t < nLow || t > nHigh) : (t & 0xC0) != 0x80) return false;
        }
        i += nTrail + 1;
    }
    return true;
}

}  // namespace zelk
