#pragma once
// A data source's product table, loaded once into a column store in memory
// so that filters and sorts run without the database. Which fields are
// loaded, and how, comes from the definition's "オンメモリ" section (names
// and tags). Row r of the table is record number r of the record set that
// loaded it.
//
// Loading and reading happen on the user-interface thread; the progress is
// shown through the workspace's progress state, changed only under its lock.

#include "productdata/QMemoryColumn.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QDaoRecordset;
class QWorkspace;

inline constexpr int kMaxMemoryColumns = 1000;
inline constexpr int kMemoryBlockBytes = 102400;

// One entry of the sorts' scratch array.
struct QSortPair {
    std::int32_t m_nKey = 0;
    std::int32_t m_nRow = 0;
};

class QMemoryTable {
public:
    QMemoryTable();
    virtual ~QMemoryTable();
    QMemoryTable(const QMemoryTable&) = delete;
    QMemoryTable& operator=(const QMemoryTable&) = delete;

    // Loads the named fields of the table through the record set (attached
    // to the product database) and returns the number of rows, 0 on
    // failure. The table and field names are checked against the database's
    // schema and quoted before they go into the query. A failure before
    // anything is read (1 to 1000 names and as many tags, a table or field
    // that does not exist, a query that does not open) leaves the table as
    // it was, with the reason in GetLastError.
    int Load(std::u16string_view table, const std::vector<std::u16string>& names,
             const std::vector<std::uint32_t>& tags, QDaoRecordset& recordset, QWorkspace& workspace);
    void Clear();

    bool IsLoaded() const { return m_bLoaded; }
    int GetColumnCount() const { return m_nColumnCount; }
    int GetRowCount() const { return m_nRowCount; }
    QMemoryColumn* GetColumn(int nIndex) const;
    // Index of the column of exactly that name, -1 when none.
    int IndexOfColumn(std::u16string_view name) const;
    const std::vector<std::u16string>& GetColumnNames() const { return m_columnNames; }
    const std::vector<std::uint32_t>& GetColumnTags() const { return m_columnTags; }
    std::vector<QSortPair>& GetSortScratch() { return m_sortScratch; }
    const std::u16string& GetLastError() const { return m_strLastError; }
    // Changes whenever the table is cleared or loaded, and is never the same
    // for two tables, so that a result built on earlier contents can tell.
    std::uint64_t GetGeneration() const { return m_nGeneration; }

private:
    bool m_bLoaded = false;
    std::unique_ptr<QMemoryColumn[]> m_pColumns;
    int m_nColumnCount = 0;
    int m_nRowCount = 0;
    std::vector<std::u16string> m_columnNames;
    std::vector<std::uint32_t> m_columnTags;
    std::vector<QSortPair> m_sortScratch;
    std::u16string m_strLastError;
    std::uint64_t m_nGeneration;
};

}  // namespace zelk
