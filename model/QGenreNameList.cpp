/*
 * Keeps a table of names and, for each key, an item with the ids of the names that occur under it.
 * AddNameUnderKey enters the name in the table first, then extends the key's item or has AddItem
 * make one. New items go in through AppendItem, which keeps the key index in step with the item
 * vector. Every id list must be bound to the table of the list that owns it, so Load, Assign and
 * Swap take care of that too.
 */
#include "model/QGenreNameList.h"

#include "platform/QArchive.h"

namespace zelk {

namespace {

// The smallest item: an empty key (one length byte) and an empty id list.
constexpr std::size_t kMinItemBytes = 1 + 4;

}  // namespace

QGenreNameList::~QGenreNameList() = default;

bool QGenreNameList::Save(QArchive& ar) const {
    if (!ar.IsStoring()) return false;
    m_names.Save(ar);
    ar.WriteInt32(static_cast<std::int32_t>(m_items.size()));
    for (const auto& pItem : m_items) {
        ar.WriteString(pItem->m_strKey);
        pItem->m_names.Save(ar);
    }
    return !ar.Failed();
}

bool QGenreNameList::Load(QArchive& ar) {
    if (!ar.IsLoading()) return false;
    Clear();
    if (!m_names.Load(ar)) return false;
    const std::int32_t count = ar.ReadInt32();
    // An item takes at least 5 bytes, so a count of 3 needs 15 more; this is checked before memory
    // is reserved.
    if (!ar.Failed() && ar.CheckCount(count, kMinItemBytes)) {
        m_items.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i) {
            auto pItem = std::make_unique<QGenreNameItem>();
            pItem->m_names.Bind(&m_names);
            pItem->m_strKey = ar.ReadString();
            if (ar.Failed() || !pItem->m_names.Load(ar)) break;
            AppendItem(std::move(pItem));
        }
    }
    if (ar.Failed()) {
        Clear();
        return false;
    }
    return true;
}

int QGenreNameList::AddItem(std::u16string_view key, const QNameTableEntry& entry) {
    auto pItem = std::make_unique<QGenreNameItem>();
    pItem->m_strKey = key;
    pItem->m_names.Bind(&m_names);
    if (pItem->m_names.FindEntry(entry) < 0) pItem->m_names.Append(entry.m_nId);
    AppendItem(std::move(pItem));
    return GetItemCount();
}

int QGenreNameList::FindItem(std::u16string_view key) const {
    const auto found = m_firstItemOfKey.find(std::u16string(key));
    return found == m_firstItemOfKey.end() ? -1 : found->second;
}

// The list keeps ownership. Items are allocated singly, so the pointer survives later additions,
// but not Clear, Load or Assign.
QGenreNameItem* QGenreNameList::GetItem(int nIndex) const {
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_items.size()) return nullptr;
    return m_items[static_cast<std::size_t>(nIndex)].get();
}

// Adding one name under "::" and then "A::" to an empty list gives one table entry and two items
// holding its id.
void QGenreNameList::AddNameUnderKey(std::u16string_view key, std::u16string_view name) {
    const QNameTableEntry& entry = *m_names.Add(name);
    const int index = FindItem(key);
    if (index < 0) {
        AddItem(key, entry);
        return;
    }
    QNameIdList& ids = m_items[static_cast<std::size_t>(index)]->m_names;
    if (ids.FindEntry(entry) < 0) ids.Append(entry.m_nId);
}

void QGenreNameList::Clear() {
    m_items.clear();
    m_firstItemOfKey.clear();
    m_names.Clear();
}

void QGenreNameList::Assign(const QGenreNameList& source) {
    if (&source == this) return;
    Clear();
    m_names.Assign(source.m_names);
    m_items.reserve(source.m_items.size());
    for (const auto& pSourceItem : source.m_items) {
        auto pItem = std::make_unique<QGenreNameItem>();
        pItem->m_strKey = pSourceItem->m_strKey;
        pItem->m_names.Assign(pSourceItem->m_names);
        // The copied ids stay valid because the table was copied above; binding last makes them
        // refer to this list's copy.
        pItem->m_names.Bind(&m_names);
        AppendItem(std::move(pItem));
    }
}

void QGenreNameList::Swap(QGenreNameList& other) {
    if (&other == this) return;
    m_names.Swap(other.m_names);
    m_items.swap(other.m_items);
    m_firstItemOfKey.swap(other.m_firstItemOfKey);
    // The tables trade contents but keep their addresses, so the items that changed lists must be
    // bound again.
    for (auto& pItem : m_items) pItem->m_names.Bind(&m_names);
    for (auto& pItem : other.m_items) pItem->m_names.Bind(&other.m_names);
}

void QGenreNameList::AppendItem(std::unique_ptr<QGenreNameItem> pItem) {
    // The size before the push is the new item's index. emplace leaves an existing key alone, so
    // duplicates still find the first item.
    m_firstItemOfKey.emplace(pItem->m_strKey, static_cast<int>(m_items.size()));
    m_items.push_back(std::move(pItem));
}

}  // namespace zelk
