#include "model/QSortedIdSet.h"

#include <algorithm>

namespace zelk {

QSortedIdSet::QSortedIdSet() = default;
QSortedIdSet::~QSortedIdSet() = default;

bool QSortedIdSet::Find(std::uint32_t id, int* pIndex) const {
    // The first value not less than id: its position is both the index of a
    // present identifier and the insertion point of an absent one.
    const auto it = std::lower_bound(m_ids.begin(), m_ids.end(), id);
    if (pIndex) *pIndex = static_cast<int>(it - m_ids.begin());
    return it != m_ids.end() && *it == id;
}

bool QSortedIdSet::Contains(std::uint32_t id) const { return Find(id, nullptr); }

int QSortedIdSet::Insert(std::uint32_t id) {
    int nIndex = 0;
    if (Find(id, &nIndex)) return nIndex;
    m_ids.insert(m_ids.begin() + nIndex, id);
    return -1;
}

}  // namespace zelk
