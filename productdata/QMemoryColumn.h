#pragma once
// One column of the in-memory product table and its data, by the storage
// type of its tag: whole numbers ("UINT"), searchable strings ("STRING":
// folded texts in a block pool with a character index and sort ranks) or
// plain strings ("WSTRING": one string per row, as read). The tag's
// function bits (model/QDataSource.h: QMF_SEARCH, QMF_SORT, QMF_WRITE) say
// what stays after loading.

#include "productdata/QCharIndex.h"
#include "productdata/QStringPool.h"
#include "productdata/QTextArena.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zelk {

// The storage type of a tag (its function bits masked off).
std::uint32_t MemoryTagType(std::uint32_t nTag);

// Whole numbers, one per row, in a 16-byte aligned array.
class QIntColumnData {
public:
    explicit QIntColumnData(int nCapacity);
    ~QIntColumnData();
    QIntColumnData(const QIntColumnData&) = delete;
    QIntColumnData& operator=(const QIntColumnData&) = delete;

    bool Add(std::uint32_t nValue);
    std::uint32_t* Values() const { return m_pValues; }
    int GetCount() const { return m_nCount; }
    int GetCapacity() const { return m_nCapacity; }

private:
    std::uint32_t* m_pValues = nullptr;
    int m_nCapacity = 0;
    int m_nCount = 0;
};

// Searchable strings: folded, in the pool, a null pointer for an empty one.
class QStringColumnData {
public:
    QStringColumnData(int nCapacity, int nBlockBytes);

    // Folds the text, shortens an over-long one and stores it; false when
    // the column is full or its pool refuses (the row is then empty).
    bool AddValue(std::u16string text);
    void BuildCharIndex();
    void BuildSortRanks();
    // Drops the texts and the character index, or the ranks.
    void DropTexts();
    void DropSortRanks();

    const std::vector<const char16_t*>& Strings() const { return m_strings; }
    const std::vector<int>& Lengths() const { return m_lengths; }
    // One rank per row, empty when dropped.
    const std::vector<int>& SortRanks() const { return m_sortRanks; }
    QCharIndex& CharIndex() { return m_charIndex; }
    int GetCount() const { return static_cast<int>(m_strings.size()); }
    int GetCapacity() const { return m_nCapacity; }
    int GetBlockBytes() const { return m_nBlockBytes; }
    bool HasTexts() const { return m_pPool != nullptr; }

private:
    std::unique_ptr<QStringPool> m_pPool;
    std::vector<const char16_t*> m_strings;
    std::vector<int> m_lengths;
    int m_nCapacity = 0;
    int m_nBlockBytes = 0;
    QCharIndex m_charIndex;
    std::vector<int> m_sortRanks;
};

// Plain strings, kept as read (not folded), a null pointer for an empty one.
// The loaded texts lie one after another in the column's text arena, so a
// scan over all rows reads memory in order, and a summary of each text's
// units lets a search pass over most rows unread. A text put in later by Replace
// is held on its own and freed when the row is replaced again, so that
// editing one row over and over does not grow the arena.
class QStringRowsData {
public:
    explicit QStringRowsData(int nCapacity);
    QStringRowsData(const QStringRowsData&) = delete;
    QStringRowsData& operator=(const QStringRowsData&) = delete;

    bool Add(std::u16string_view text);
    // Puts a new text into one row (the content editor writes user texts
    // in place); false, the row unchanged, when out of range or out of memory.
    bool Replace(int nRow, std::u16string_view text);
    void Drop();
    // One pointer per row to its terminated text, and its length in units.
    const std::vector<const char16_t*>& Strings() const { return m_strings; }
    const std::vector<int>& Lengths() const { return m_lengths; }
    // One FoldedUnitSummary per row.
    const std::vector<std::uint64_t>& Summaries() const { return m_summaries; }
    int GetCount() const { return static_cast<int>(m_strings.size()); }
    bool HasTexts() const { return !m_strings.empty(); }

private:
    QTextArena m_arena;
    std::unordered_map<int, std::unique_ptr<char16_t[]>> m_replaced;  // by row
    std::vector<const char16_t*> m_strings;
    std::vector<int> m_lengths;
    std::vector<std::uint64_t> m_summaries;
    int m_nCapacity = 0;
};

class QMemoryColumn {
public:
    // Makes the data for the tag's type (false, nothing changed, for any
    // other type), dropping the old data.
    bool Create(std::uint32_t nTag, std::u16string_view name, int nCapacity, int nBlockBytes);
    // The step after all rows are in: builds the index and ranks of a
    // searchable column, then drops what the tag's functions do not keep.
    void Finish();

    std::uint32_t GetTag() const { return m_nTag; }
    const std::u16string& GetName() const { return m_strName; }
    // The data of the column's type; the others are null.
    QIntColumnData* GetInts() const { return m_pInts.get(); }
    QStringColumnData* GetStrings() const { return m_pStrings.get(); }
    QStringRowsData* GetRows() const { return m_pRows.get(); }

private:
    std::uint32_t m_nTag = 0;
    std::u16string m_strName;
    std::unique_ptr<QIntColumnData> m_pInts;
    std::unique_ptr<QStringColumnData> m_pStrings;
    std::unique_ptr<QStringRowsData> m_pRows;
};

}  // namespace zelk
