/*
 * Keeps a list of table ids together with a map from each id to its first position. Append and
 * Clear change both, so the two stay in step, and FindEntry answers from the map after asking the
 * bound table which indexes carry the name. The table must be bound and filled before Load, which
 * checks ids against it.
 */
#include "model/QNameIdList.h"

#include "model/QNameTable.h"
#include "platform/QArchive.h"

namespace zelk {

QNameIdList::~QNameIdList() = default;

bool QNameIdList::Save(QArchive& ar) const {
    if (!ar.IsStoring()) return false;
    ar.WriteInt32(static_cast<std::int32_t>(m_ids.size()));
    for (std::int32_t nId : m_ids) ar.WriteInt32(nId);
    return !ar.Failed();
}

bool QNameIdList::Load(QArchive& ar) {
    if (!ar.IsLoading()) return false;
    Clear();
    const std::int32_t count = ar.ReadInt32();
    if (ar.Failed() || !ar.CheckCount(count, 4)) return false;
    // Without a table the limit is 0, so only a record with no ids loads.
    const std::int32_t nLimit = m_pTable ? m_pTable->GetCount() : 0;
    m_ids.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t nId = ar.ReadInt32();
        if (ar.Failed()) break;
        if (nId < 0 || nId >= nLimit) {
            ar.Fail(kNameIdOutOfRangeText);
            break;
        }
        Append(nId);
    }
    if (ar.Failed()) {
        Clear();
        return false;
    }
    return true;
}

int QNameIdList::FindEntry(const QNameTableEntry& entry) const {
    if (!m_pTable) return -1;
    // The ids that can match are the indexes of the table's entries of that
    // name and hash; the earliest position among them is the answer.
    int best = -1;
    for (int index : m_pTable->IndexesOfName(entry.m_strName)) {
        if (m_pTable->GetEntry(index)->m_nHash != entry.m_nHash) continue;
        const auto found = m_firstPosition.find(index);
        if (found != m_firstPosition.end() && (best < 0 || found->second < best)) best = found->second;
    }
    return best;
}

void QNameIdList::Append(std::int32_t nId) {
    // Runs before push_back, while the size is still the new id's position. emplace ignores
    // repeats: appending 5, 7, 5 leaves 5 at position 0 and 7 at 1.
    m_firstPosition.emplace(nId, static_cast<int>(m_ids.size()));
    m_ids.push_back(nId);
}

void QNameIdList::Assign(const QNameIdList& source) {
    if (&source != this) *this = source;
}

void QNameIdList::Clear() {
    m_ids.clear();
    m_firstPosition.clear();
}

}  // namespace zelk
