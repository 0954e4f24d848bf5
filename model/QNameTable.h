#pragma once
// The unique names of the shop list or the maker list: each name once, with
// its hash, its id and the selected flag of the check list. Ids are handed
// out in order from 0, so an entry's id is its index in the table; the id
// lists of the genre keys (QNameIdList) use ids as indexes.
//
// Record in "shop.dat" and "maker.dat": the entry count (int32), then per
// entry the hash (int32), the name (archive string form), the id (int32)
// and the selected flag (int32). Loading is bounded: the count is checked
// against the bytes left and every id must lie inside the table.
//
// Lookups by name go through an index kept beside the entries, so that a
// rebuild over many products does not compare every name each time.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zelk {

class QArchive;

// (number of UTF-16 units << 24) | (sum of the units, unsigned 32-bit). The
// two parts are ORed, not added, and nothing is masked: a sum of 2^24 or
// more overlaps the length bits. Stored in the list files, so it stays.
std::uint32_t HashName(std::u16string_view name);

// The archive's failure text for an id that names no entry of its table.
inline constexpr char16_t kNameIdOutOfRangeText[] = u"ファイルが壊れています。名前の番号が一覧の範囲外です。";

struct QNameTableEntry {
    std::u16string m_strName;
    std::uint32_t m_nHash = 0;
    std::int32_t m_nId = 0;
    std::int32_t m_bSelected = 0;
};

class QNameTable {
public:
    QNameTable() = default;
    virtual ~QNameTable();
    QNameTable(const QNameTable&) = delete;
    QNameTable& operator=(const QNameTable&) = delete;

    // Writes the table's record; false (nothing written) for a loading
    // archive.
    virtual bool Save(QArchive& ar) const;
    // Clears the table and reads a record. The next id is then the entry
    // count, so an entry added later gets an id (and index) of its own.
    // false for a storing archive and for a damaged record (the archive is
    // failed and the table left empty).
    virtual bool Load(QArchive& ar);

    // Index of the first entry with that hash and exactly that name, -1
    // when none.
    int Find(std::uint32_t nHash, std::u16string_view name) const;
    // The entry of that name, added (with the next id, not selected) when
    // there is none yet.
    QNameTableEntry* Add(std::u16string_view name);
    // Null for an index outside the table.
    QNameTableEntry* GetEntry(int nIndex) const;
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    // Next id 0, every entry deleted.
    void Clear();

    // Appends every entry whose name equals the text exactly to out; their
    // number.
    int FindAllByName(std::u16string_view name, std::vector<QNameTableEntry*>& out) const;
    // Appends the entries whose selected flag is set, in table order.
    void CollectChecked(std::vector<QNameTableEntry*>& out) const;
    // Copies the next id and every entry of source.
    void Assign(const QNameTable& source);
    // Exchanges the whole content with other; entry addresses stay valid.
    void Swap(QNameTable& other);

    // Indexes of the entries of that name, in table order (empty when none).
    const std::vector<int>& IndexesOfName(std::u16string_view name) const;

    std::int32_t GetNextId() const { return m_nNextId; }

private:
    void Append(std::unique_ptr<QNameTableEntry> pEntry);

    std::int32_t m_nNextId = 0;
    std::vector<std::unique_ptr<QNameTableEntry>> m_entries;
    std::unordered_map<std::u16string, std::vector<int>> m_byName;
};

}  // namespace zelk
