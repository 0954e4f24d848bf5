#pragma once
// A search for one folded pattern in many texts, as the filter language's
// "@" and "=" compare them: each text is folded unit by unit as it is read
// (NormalizeSearchUnit), so a text kept as read and the same text stored
// folded give the same answer, folding a folded text changing nothing.
//
// The units that fold to the pattern's first unit are worked out once; a
// text is then scanned for any of them eight units at a time, and only at
// those places compared further. Everything is inline so that a loop over
// many rows keeps the prepared units in registers.

#include "productdata/QSearchText.h"

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelk {

// A 64-bit summary of the folded units a text holds, one bit per unit (many
// units share a bit). A text can hold a pattern only when its summary has
// every bit of the pattern's, so most rows are passed over without reading
// their text.
inline int FoldedUnitBit(char16_t folded) {
    // Mixed first, so that neighbouring units (the kana of one word) rarely
    // share a bit.
    std::uint32_t x = folded;
    x ^= x >> 7;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    return static_cast<int>(x >> 26);
}

inline std::uint64_t FoldedUnitSummary(std::u16string_view text) {
    std::uint64_t summary = 0;
    for (char16_t c : text) summary |= std::uint64_t{1} << FoldedUnitBit(NormalizeSearchUnit(c));
    return summary;
}

class QFoldedSearch {
public:
    // The pattern must be folded already.
    explicit QFoldedSearch(std::u16string_view pattern) : m_pattern(pattern) {
        m_nSummary = FoldedUnitSummary(pattern);
        if (pattern.empty()) return;
        // Only these can fold to a unit f: f itself, its full-width form,
        // and for a small letter its ASCII and full-width capitals.
        const int f = pattern[0];
        for (int c : {f, f + 0xFEE0, f - 0x20, f - 0x20 + 0xFEE0})
            if (c >= 0 && c <= 0xFFFF && NormalizeSearchUnit(static_cast<char16_t>(c)) == f)
                m_sources[m_nSources++] = static_cast<char16_t>(c);
        // Unused places repeat the first, so that a scan compares with all four.
        for (int i = m_nSources; i < 4; ++i) m_sources[i] = m_sources[0];
    }

    // The bits a text's summary must have to hold the pattern.
    std::uint64_t GetSummary() const { return m_nSummary; }

    // Whether the text holds the pattern (an empty pattern is in every text).
    bool FoundIn(std::u16string_view text) const {
        const std::size_t nPattern = m_pattern.size();
        if (nPattern == 0) return true;
        if (nPattern > text.size() || m_nSources == 0) return false;
        const char16_t* pText = text.data();
        const std::size_t nStarts = text.size() - nPattern + 1;  // places a match can begin
#if defined(__SSE2__)
        if (text.size() >= 8) {
            const __m128i s0 = _mm_set1_epi16(static_cast<short>(m_sources[0]));
            const __m128i s1 = _mm_set1_epi16(static_cast<short>(m_sources[1]));
            const __m128i s2 = _mm_set1_epi16(static_cast<short>(m_sources[2]));
            const __m128i s3 = _mm_set1_epi16(static_cast<short>(m_sources[3]));
            // The last load is moved back to end at the text's end, never
            // reading past it, and skips the places already looked at.
            for (std::size_t i = 0; i < nStarts; i += 8) {
                const std::size_t nAt = i + 8 <= text.size() ? i : text.size() - 8;
                const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pText + nAt));
                const __m128i hits =
                    _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, s0), _mm_cmpeq_epi16(units, s1)),
                                 _mm_or_si128(_mm_cmpeq_epi16(units, s2), _mm_cmpeq_epi16(units, s3)));
                std::uint32_t mask = static_cast<std::uint32_t>(_mm_movemask_epi8(hits));  // two bits a unit
                mask &= 0xFFFFu << (2 * (i - nAt));
                while (mask) {
                    const std::size_t nPos = nAt + static_cast<std::size_t>(std::countr_zero(mask)) / 2;
                    if (nPos >= nStarts) break;
                    if (RestMatches(pText + nPos)) return true;
                    mask &= mask - 1;
                    mask &= mask - 1;
                }
            }
            return false;
        }
#endif
        for (std::size_t i = 0; i < nStarts; ++i) {
            const char16_t c = pText[i];
            if ((c == m_sources[0] || c == m_sources[1] || c == m_sources[2] || c == m_sources[3]) &&
                RestMatches(pText + i))
                return true;
        }
        return false;
    }

    // Whether the folded text is the pattern.
    bool Equals(std::u16string_view text) const {
        if (text.size() != m_pattern.size()) return false;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (NormalizeSearchUnit(text[i]) != m_pattern[i]) return false;
        return true;
    }

private:
    bool RestMatches(const char16_t* pAt) const {
        for (std::size_t k = 1; k < m_pattern.size(); ++k)
            if (NormalizeSearchUnit(pAt[k]) != m_pattern[k]) return false;
        return true;
    }

    std::u16string m_pattern;
    char16_t m_sources[4] = {};
    int m_nSources = 0;
    std::uint64_t m_nSummary = 0;
};

}  // namespace zelk
