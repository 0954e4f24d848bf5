#pragma once
// The names seen under one genre key: ids of the entries of a name table
// (QNameTable), each used as an index into that table, in first-seen order.
//
// Record: the id count (int32), then each id (int32). Loading is bounded:
// the count is checked against the bytes left and every id must name an
// entry of the bound table.

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace zelk {

class QArchive;
class QNameTable;
struct QNameTableEntry;

class QNameIdList {
public:
    // Bound to the table whose entries the ids designate (not owned).
    explicit QNameIdList(const QNameTable* pTable = nullptr) : m_pTable(pTable) {}
    virtual ~QNameIdList();
    QNameIdList(const QNameIdList&) = default;
    QNameIdList& operator=(const QNameIdList&) = default;

    virtual bool Save(QArchive& ar) const;
    // Empties the ids and reads a record; false for a storing archive and
    // for a damaged record (the archive is failed and the list left empty).
    virtual bool Load(QArchive& ar);

    // Position of the first id whose table entry has the hash and name of
    // the given entry, -1 when none (an id outside the table matches
    // nothing).
    int FindEntry(const QNameTableEntry& entry) const;
    void Append(std::int32_t nId);
    void Clear();
    // Takes the ids of source and the table it is bound to.
    void Assign(const QNameIdList& source);

    const std::vector<std::int32_t>& GetIds() const { return m_ids; }
    int GetCount() const { return static_cast<int>(m_ids.size()); }
    const QNameTable* GetTable() const { return m_pTable; }
    void Bind(const QNameTable* pTable) { m_pTable = pTable; }

private:
    const QNameTable* m_pTable = nullptr;
    std::vector<std::int32_t> m_ids;
    // The first position of each id, so that FindEntry need not walk a key
    // that lists thousands of shops.
    std::unordered_map<std::int32_t, int> m_firstPosition;
};

}  // namespace zelk
