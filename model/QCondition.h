#pragma once
// QCondition is one search condition of a data-set query: a column and the
// values that select or order products by it. The product-data layer turns
// the active conditions of a query into filter text; the filter editor
// fills them. A condition travels in the project file as its own record.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QArchive;

// Condition type codes.
inline constexpr std::int32_t QCOND_PARAMETER = 0x1;             // column equals m_nValue
inline constexpr std::int32_t QCOND_RANGE = 0x10;                // m_nMin <= column <= m_nMax
inline constexpr std::int32_t QCOND_SORT_ASCENDING = 0x1000;     // order by the column
inline constexpr std::int32_t QCOND_SORT_DESCENDING = 0x2000;    // order by the column, largest first
inline constexpr std::int32_t QCOND_TEXT_EQUAL = 0x10000;        // column equals m_strValue
inline constexpr std::int32_t QCOND_PARAMETER_NOT = 0x10000001;  // column differs from m_nValue
inline constexpr std::int32_t QCOND_KEYWORDS = 0x100000;         // words of m_strValue searched in the column
inline constexpr std::int32_t QCOND_SQL_TEXT = 0x1000000;        // m_strValue is the condition itself
inline constexpr std::int32_t QCOND_JOIN = 0x2000000;            // join text; the product marks live here

class QCondition {
public:
    // An empty condition: every integer 0 (inactive, type 0), empty texts
    // and lists.
    QCondition() = default;
    virtual ~QCondition() = default;
    // Copies are deep (the lists are values).
    QCondition(const QCondition& source) { CopyFrom(source); }
    QCondition& operator=(const QCondition& source) {
        CopyFrom(source);
        return *this;
    }

    // Back to the empty condition.
    void Clear();

    // The condition record: active, field, type, value text, upper bound,
    // lower bound, integer value, the text list (count, strings), the
    // number list (count, numbers). False for an archive of the other
    // direction or one that has failed.
    virtual bool Store(QArchive& ar) const;
    // Clears the condition, then reads a record. Counts are checked against
    // the bytes left; false when the archive fails.
    virtual bool Load(QArchive& ar);

    // The typed initialisers: each clears the condition first, so the new
    // condition is inactive until an editor sets m_bActive.
    void InitSqlText(std::u16string_view text);
    void InitJoin(std::u16string_view text);
    void InitParameter(std::u16string_view field, std::int32_t nValue);
    void InitRange(std::u16string_view field, std::int32_t nLower, std::int32_t nUpper);
    void InitKeywords(std::u16string_view field, std::u16string_view text);
    void InitSort(bool bDescending, std::u16string_view field);

    // Every field of source, the lists entry by entry.
    void CopyFrom(const QCondition& source);

    int GetIntCount() const { return static_cast<int>(m_numbers.size()); }
    // The number at the index, -1 outside the list.
    std::int32_t GetIntAt(int nIndex) const;
    // A copy of the text at the index, empty outside the list.
    std::u16string GetString(int nIndex) const;
    // Each removes the entry at the index and returns the new count; -1
    // (nothing removed) outside the list.
    int RemoveStringAt(int nIndex);
    int RemoveIntAt(int nIndex);

    bool operator==(const QCondition&) const = default;

    std::int32_t m_bActive = 0;
    std::u16string m_strField;
    std::int32_t m_nType = 0;
    std::u16string m_strValue;
    std::int32_t m_nMax = 0;
    std::int32_t m_nMin = 0;
    std::int32_t m_nValue = 0;
    // The genres, shops or makers of the list conditions, each led by a
    // mark character ("●" selected, "○" not).
    std::vector<std::u16string> m_texts;
    // One number per genre in the genre condition; (product id, mark bits)
    // pairs in the mark condition.
    std::vector<std::int32_t> m_numbers;
};

}  // namespace zelk
