/*
 * Keeps numeric anchor ids with their names and current owners in one process-wide list sorted by
 * id, so that a lookup is a binary search. The registry owns the anchors, while an owner holds
 * just the ids it registered and a plain pointer back. QAnchorTable leads from an object id to its
 * QObjectAnchors, which finds or creates the owner by name and registers the id for it. A later
 * registration takes an id over from its former owner. Destroying an owner withdraws the ids it
 * still holds.
 */
#include "engine/QAnchorRegistry.h"

#include <algorithm>

namespace zelk {

QAnchorRegistry::~QAnchorRegistry() = default;

QAnchorRegistry& QAnchorRegistry::Instance() {
    // Sites live in the workspace, a static object whose destruction order
    // against this one is unknown; a registry that never goes keeps their
    // withdrawal safe. The process's end reclaims it.
    static QAnchorRegistry* const s_pRegistry = new QAnchorRegistry();
    return *s_pRegistry;
}

// Sets nPos in both cases: to the match, or to the place where the id must be inserted to keep the
// order. With ids 10, 20, 30, looking for 20 gives true and 1, 25 gives false and 2, 40 gives
// false and 3.
bool QAnchorRegistry::FindInsertPos(std::uint32_t nId, int& nPos) const {
    const auto it = std::lower_bound(m_anchors.begin(), m_anchors.end(), nId,
                                     [](const std::unique_ptr<QAnchor>& a, std::uint32_t id) { return a->m_nId < id; });
    nPos = static_cast<int>(it - m_anchors.begin());
    return it != m_anchors.end() && (*it)->m_nId == nId;
}

int QAnchorRegistry::IndexOf(std::uint32_t nId) const {
    int nPos = 0;
    return FindInsertPos(nId, nPos) ? nPos : -1;
}

// An id already present is returned with its old name; the caller decides whether to rename it.
// The pointer survives later insertions, since the vector moves the unique_ptrs and not the
// anchors.
QAnchor* QAnchorRegistry::FindOrAdd(std::uint32_t nId, std::u16string_view name) {
    int nPos = 0;
    if (FindInsertPos(nId, nPos)) return m_anchors[static_cast<std::size_t>(nPos)].get();
    auto pAnchor = std::make_unique<QAnchor>();
    pAnchor->m_nId = nId;
    pAnchor->m_strName.assign(name);
    QAnchor* const pResult = pAnchor.get();
    m_anchors.insert(m_anchors.begin() + nPos, std::move(pAnchor));
    return pResult;
}

int QAnchorRegistry::Register(QAnchorOwner& owner, std::uint32_t nId, std::u16string_view name) {
    QAnchor* const pAnchor = FindOrAdd(nId, name);
    if (!pAnchor) return -1;
    if (pAnchor->m_pOwner) {
        // The former owner must drop the id before m_pOwner is overwritten, or it would go on
        // listing an anchor it lost. When the same owner registers an id again, this removes the
        // old entry before the new one is appended.
        pAnchor->m_pOwner->RemoveId(nId);
        pAnchor->m_nId = nId;
        pAnchor->m_strName.assign(name);
    }
    pAnchor->m_pOwner = &owner;
    owner.m_ids.push_back(nId);
    return static_cast<int>(owner.m_ids.size());
}

// Both strings are left untouched when the result is false.
bool QAnchorRegistry::Lookup(std::uint32_t nId, std::u16string& ownerName, std::u16string& anchorName) const {
    const int nIndex = IndexOf(nId);
    if (nIndex < 0) return false;
    const QAnchor& anchor = *m_anchors[static_cast<std::size_t>(nIndex)];
    if (!anchor.m_pOwner) return false;
    ownerName = anchor.m_pOwner->m_strName;
    anchorName = anchor.m_strName;
    return true;
}

// Owners keep their id lists; withdrawing those ids later finds nothing here and does nothing.
void QAnchorRegistry::Clear() { m_anchors.clear(); }

// The owner check protects an id that another owner has taken over in the meantime.
bool QAnchorRegistry::RemoveIfOwnedBy(std::uint32_t nId, const QAnchorOwner* pOwner) {
    const int nIndex = IndexOf(nId);
    if (nIndex < 0 || m_anchors[static_cast<std::size_t>(nIndex)]->m_pOwner != pOwner) return false;
    m_anchors.erase(m_anchors.begin() + nIndex);
    return true;
}

// The index is a position in id order, so it shifts when anchors are added or removed.
const QAnchor* QAnchorRegistry::GetAt(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetCount()) return nullptr;
    return m_anchors[static_cast<std::size_t>(nIndex)].get();
}

QAnchorOwner::QAnchorOwner(std::u16string_view name, std::uint32_t nNameSum, QAnchorRegistry& registry)
    : m_strName(name), m_nNameSum(nNameSum), m_pRegistry(&registry) {}

// Without this withdrawal an anchor would keep a pointer to a destroyed owner, which Register and
// Lookup dereference.
QAnchorOwner::~QAnchorOwner() { UnregisterAnchors(); }

// Adds up the UTF-16 units, wrapping at 32 bits. Different names can share a sum: "ab" and "ba"
// both give 97 + 98 = 195.
std::uint32_t QAnchorOwner::NameSum(std::u16string_view name) {
    std::uint32_t nSum = 0;
    for (const char16_t c : name) nSum += static_cast<std::uint32_t>(c);
    return nSum;
}

// Changes this owner's list alone and leaves the registry as it is, which is why Register can call
// it during a takeover. Returns how many ids remain.
int QAnchorOwner::RemoveId(std::uint32_t nId) {
    const auto it = std::find(m_ids.begin(), m_ids.end(), nId);
    if (it != m_ids.end()) m_ids.erase(it);
    return static_cast<int>(m_ids.size());
}

// RemoveIfOwnedBy does not touch m_ids, so the loop may run over it. The emptied list makes a
// second call harmless.
void QAnchorOwner::UnregisterAnchors() {
    for (const std::uint32_t nId : m_ids) m_pRegistry->RemoveIfOwnedBy(nId, this);
    m_ids.clear();
}

// Returns the number of owners of this object, not of anchors.
int QObjectAnchors::AddAnchor(std::u16string_view ownerName, std::uint32_t nAnchorId,
                              std::u16string_view anchorName) {
    const std::uint32_t nSum = QAnchorOwner::NameSum(ownerName);
    const int nIndex = FindOwner(ownerName, nSum);
    QAnchorOwner* pOwner = nullptr;
    if (nIndex >= 0) {
        pOwner = m_owners[static_cast<std::size_t>(nIndex)].get();
    } else {
        // The owner gets the same registry that the call below registers with, so its destructor
        // withdraws from the right one. Being held by unique_ptr, it keeps its address when the
        // vector grows, as the anchors' pointers to it require.
        m_owners.push_back(std::make_unique<QAnchorOwner>(ownerName, nSum, QAnchorRegistry::Instance()));
        pOwner = m_owners.back().get();
    }
    QAnchorRegistry::Instance().Register(*pOwner, nAnchorId, anchorName);
    return static_cast<int>(m_owners.size());
}

int QObjectAnchors::FindOwner(std::u16string_view name, std::uint32_t nNameSum) const {
    // The sum is a cheap first test; the name comparison decides, because sums can collide.
    for (std::size_t i = 0; i < m_owners.size(); ++i)
        if (m_owners[i]->m_nNameSum == nNameSum && m_owners[i]->m_strName == name) return static_cast<int>(i);
    return -1;
}

QAnchorTable::~QAnchorTable() { Clear(); }

QObjectAnchors* QAnchorTable::Find(const QObjectId& objectId) const {
    for (const auto& pEntry : m_objects)
        if (pEntry->m_objectId == objectId) return pEntry.get();
    return nullptr;
}

QObjectAnchors* QAnchorTable::GetOrAdd(const QObjectId& objectId) {
    if (QObjectAnchors* pEntry = Find(objectId)) return pEntry;
    m_objects.push_back(std::make_unique<QObjectAnchors>(objectId));
    return m_objects.back().get();
}

// Destroys the entries with their owners, and through them withdraws their anchors from the
// registry. Pointers obtained from Find or GetOrAdd are invalid afterwards.
void QAnchorTable::Clear() { m_objects.clear(); }

}  // namespace zelk
