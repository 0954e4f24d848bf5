#pragma once
// The filter language of data sets: a text of terms over the columns of a
// data source's in-memory product table, joined by "&&" and "||" strictly
// left to right, grouped by parentheses, followed by sort keys ("↑名前",
// "↓名前") and ended by ";" or the end of the text.
//
//   商品名 @ 'りんご' && ( 価格 >= $1000 || 在庫フラグ != $0 ) ↓価格 ;
//
// Names, operators and literals are separated by blanks: a name runs up to
// the next blank, "(", ")" or ";" and swallows whatever else stands against
// it. Malformed pieces degrade quietly into terms that select nothing (or
// are skipped); a text with no term selects every row. The text comes from
// users and project files, so its length, the number of its groups, terms
// and sort keys, and its nesting are bounded: a text beyond the bounds
// selects nothing.

#include "productdata/QFilterGroup.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QMemoryTable;

// The arrows of sort keys, in a key's high 16 bits.
inline constexpr std::uint32_t QFS_ASCENDING = 0x2191;   // "↑"
inline constexpr std::uint32_t QFS_DESCENDING = 0x2193;  // "↓"

class QFilterExpression {
public:
    static constexpr std::size_t kMaxTextLength = 262144;
    static constexpr int kMaxDepth = 64;
    static constexpr int kMaxItems = 10000;  // groups and terms together
    static constexpr int kMaxSortKeys = 32;

    explicit QFilterExpression(int nRowCount = 0);
    QFilterExpression(const QFilterExpression&) = delete;
    QFilterExpression& operator=(const QFilterExpression&) = delete;

    // The names that terms and sort keys may use, and the column each
    // stands for.
    void SetColumns(std::vector<std::u16string> names, std::vector<int> numbers);
    // The column of exactly that name (case-sensitive), -1 when none.
    int FindColumn(std::u16string_view name) const;

    // Reads the text into groups, terms and sort keys.
    void Parse(std::u16string_view text);

    // Evaluates the text over the table (which must have the row count the
    // expression was made for) and lists the selected rows ascending; their
    // number. Within a base: only rows that the base expression's last
    // evaluation selected, and none when the base has not been evaluated on a
    // table of the same size.
    int EvaluateAll(const QMemoryTable& table, std::vector<int>& rows);
    int EvaluateWithin(const QMemoryTable& table, const QFilterExpression* pBase, std::vector<int>& rows);

    // A deep copy: text, groups and terms with their bitmaps, row count,
    // columns and sort keys.
    void CopyFrom(const QFilterExpression& other);

    const std::u16string& GetText() const { return m_strText; }
    const QFilterGroup& GetTopGroup() const { return *m_pTop; }
    int GetRowCount() const { return m_nRowCount; }
    // High 16 bits the arrow, low 16 bits the column number, in text order.
    const std::vector<std::uint32_t>& GetSortKeys() const { return m_sortKeys; }
    const std::vector<std::u16string>& GetColumnNames() const { return m_columnNames; }
    // True when the last text went beyond the bounds (it then selects
    // nothing).
    bool IsRefused() const { return m_bRefused; }

private:
    int ListSelection(const QMemoryTable& table, const QFilterExpression* pBase, bool bWithin, std::vector<int>& rows);

    std::u16string m_strText;
    std::unique_ptr<QFilterGroup> m_pTop;
    int m_nRowCount;
    std::vector<std::uint32_t> m_sortKeys;
    std::vector<std::u16string> m_columnNames;
    std::vector<int> m_columnNumbers;
    bool m_bRefused = false;
};

}  // namespace zelk
