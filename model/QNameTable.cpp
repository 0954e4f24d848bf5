/*
 * Stores names as separately allocated entries, with a map from each name to its indexes for
 * lookup. Append is the one place that adds to both, so map and vector agree. Add looks a name up
 * before creating it, while Load and Assign empty the table and append entries as they come. Entry
 * pointers survive growth of the table but not Clear, nor a Load or Assign that empties it.
 */
#include "model/QNameTable.h"

#include "platform/QArchive.h"

namespace zelk {

namespace {

// The smallest entry: hash, an empty name in the single-byte string form
// (one length byte), id and selected flag.
constexpr std::size_t kMinEntryBytes = 4 + 1 + 4 + 4;

}  // namespace

// For "AB" the sum is 0x41 + 0x42 = 0x83 and the length 2, giving 0x02000083. An empty name gives
// 0.
std::uint32_t HashName(std::u16string_view name) {
    std::uint32_t sum = 0;
    for (char16_t c : name) sum += c;
    return (static_cast<std::uint32_t>(name.size()) << 24) | sum;
}

QNameTable::~QNameTable() = default;

bool QNameTable::Save(QArchive& ar) const {
    if (!ar.IsStoring()) return false;
    ar.WriteInt32(static_cast<std::int32_t>(m_entries.size()));
    for (const auto& pEntry : m_entries) {
        ar.WriteUInt32(pEntry->m_nHash);
        ar.WriteString(pEntry->m_strName);
        ar.WriteInt32(pEntry->m_nId);
        ar.WriteInt32(pEntry->m_bSelected);
    }
    return !ar.Failed();
}

bool QNameTable::Load(QArchive& ar) {
    if (!ar.IsLoading()) return false;
    Clear();
    const std::int32_t count = ar.ReadInt32();
    // The count is checked before reserve, so a damaged one cannot ask for a huge allocation.
    if (ar.Failed() || !ar.CheckCount(count, kMinEntryBytes)) return false;
    m_entries.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        auto pEntry = std::make_unique<QNameTableEntry>();
        pEntry->m_nHash = ar.ReadUInt32();
        pEntry->m_strName = ar.ReadString();
        pEntry->m_nId = ar.ReadInt32();
        pEntry->m_bSelected = ar.ReadInt32();
        if (ar.Failed()) break;
        if (pEntry->m_nId < 0 || pEntry->m_nId >= count) {
            ar.Fail(kNameIdOutOfRangeText);
            break;
        }
        // Names are not compared here: a record that repeats a name keeps both entries, and Find
        // returns the earlier one.
        Append(std::move(pEntry));
    }
    if (ar.Failed()) {
        // Drops the entries read before the damage, so no partial table remains.
        Clear();
        return false;
    }
    // Ids are indexes: the next new entry takes the next index.
    m_nNextId = count;
    return true;
}

int QNameTable::Find(std::uint32_t nHash, std::u16string_view name) const {
    for (int index : IndexesOfName(name)) {
        if (m_entries[static_cast<std::size_t>(index)]->m_nHash == nHash) return index;
    }
    return -1;
}

QNameTableEntry* QNameTable::Add(std::u16string_view name) {
    const std::uint32_t nHash = HashName(name);
    const int index = Find(nHash, name);
    // A name already present comes back as it is, with its id and selected flag unchanged.
    if (index >= 0) return m_entries[static_cast<std::size_t>(index)].get();
    auto pEntry = std::make_unique<QNameTableEntry>();
    pEntry->m_strName = name;
    pEntry->m_nHash = nHash;
    pEntry->m_nId = m_nNextId++;
    // Taken before the move, which leaves pEntry null.
    QNameTableEntry* pAdded = pEntry.get();
    Append(std::move(pEntry));
    return pAdded;
}

QNameTableEntry* QNameTable::GetEntry(int nIndex) const {
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_entries.size()) return nullptr;
    return m_entries[static_cast<std::size_t>(nIndex)].get();
}

void QNameTable::Clear() {
    m_nNextId = 0;
    m_entries.clear();
    m_byName.clear();
}

int QNameTable::FindAllByName(std::u16string_view name, std::vector<QNameTableEntry*>& out) const {
    const std::vector<int>& indexes = IndexesOfName(name);
    for (int index : indexes) out.push_back(m_entries[static_cast<std::size_t>(index)].get());
    return static_cast<int>(indexes.size());
}

void QNameTable::CollectChecked(std::vector<QNameTableEntry*>& out) const {
    for (const auto& pEntry : m_entries)
        if (pEntry->m_bSelected) out.push_back(pEntry.get());
}

void QNameTable::Assign(const QNameTable& source) {
    if (&source == this) return;
    Clear();
    // Each entry is copied into a new allocation, so later changes to one table do not show in the
    // other. Append rebuilds the name map on the way.
    for (const auto& pEntry : source.m_entries) Append(std::make_unique<QNameTableEntry>(*pEntry));
    m_nNextId = source.m_nNextId;
}

void QNameTable::Swap(QNameTable& other) {
    std::swap(m_nNextId, other.m_nNextId);
    m_entries.swap(other.m_entries);
    m_byName.swap(other.m_byName);
}

const std::vector<int>& QNameTable::IndexesOfName(std::u16string_view name) const {
    // A shared empty vector lets a miss return a reference too. A reference from a hit points into
    // m_byName and dies when the table is cleared.
    static const std::vector<int> kNone;
    const auto found = m_byName.find(std::u16string(name));
    return found == m_byName.end() ? kNone : found->second;
}

void QNameTable::Append(std::unique_ptr<QNameTableEntry> pEntry) {
    // Must come before the push_back: the current size is the new entry's index, and the name is
    // read through a pointer that the next line moves away.
    m_byName[pEntry->m_strName].push_back(static_cast<int>(m_entries.size()));
    m_entries.push_back(std::move(pEntry));
}

}  // namespace zelk
