#pragma once
// The shop list or the maker list: every shop (maker) name of the product
// data once, in a name table, and for each genre key the names that occur
// in products of that genre. The keys: "::" for every product, a genre
// path's first level followed by "::", and first level, "::", second level.
// A product of the genre A>B>C adds its shop under ::, A:: and A::B.
//
// Record in "shop.dat" and "maker.dat": the name table's record, the item
// count (int32), then per item its key (archive string form) and its id
// list's record. The workspace holds one list for shops and one for makers.

#include "model/QNameIdList.h"
#include "model/QNameTable.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zelk {

class QArchive;

struct QGenreNameItem {
    std::u16string m_strKey;
    QNameIdList m_names;  // bound to the owning list's name table
};

class QGenreNameList {
public:
    QGenreNameList() = default;
    virtual ~QGenreNameList();
    QGenreNameList(const QGenreNameList&) = delete;
    QGenreNameList& operator=(const QGenreNameList&) = delete;

    virtual bool Save(QArchive& ar) const;
    // Clears the list, then reads the name table and the items. false for
    // a storing archive and for a damaged record (the archive is failed and
    // the list left empty).
    virtual bool Load(QArchive& ar);

    // Appends an item with that key holding the entry's id; the new item
    // count. The item is appended even when the key is there already:
    // callers look it up with FindItem first.
    int AddItem(std::u16string_view key, const QNameTableEntry& entry);
    // Index of the first item with exactly that key, -1 when none.
    int FindItem(std::u16string_view key) const;
    // Null for an index outside the list.
    QGenreNameItem* GetItem(int nIndex) const;
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    // Records the name under the key: its entry in the name table (added
    // when new), then its id in the key's item (made when new) unless the
    // item lists it already.
    void AddNameUnderKey(std::u16string_view key, std::u16string_view name);

    // Deletes every item and clears the name table.
    void Clear();
    // Makes this list a copy of source that shares nothing with it: the
    // name table (with its next id) and every item, each bound to this
    // list's own table.
    void Assign(const QGenreNameList& source);
    // Exchanges the whole content with other; each item stays bound to the
    // table of the list that now holds it.
    void Swap(QGenreNameList& other);

    QNameTable& GetNames() { return m_names; }
    const QNameTable& GetNames() const { return m_names; }

private:
    void AppendItem(std::unique_ptr<QGenreNameItem> pItem);

    QNameTable m_names;
    std::vector<std::unique_ptr<QGenreNameItem>> m_items;
    std::unordered_map<std::u16string, int> m_firstItemOfKey;
};

}  // namespace zelk
