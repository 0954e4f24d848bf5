#pragma once
// A set of unsigned 32-bit product identifiers kept as an ascending list
// without duplicates. The product-data conversion keeps two of them to tell
// identifiers it has seen before.

#include <cstdint>
#include <vector>

namespace zelk {

class QSortedIdSet {
public:
    QSortedIdSet();
    virtual ~QSortedIdSet();

    // -1 when the identifier was added; its index when it was already there
    // (nothing is added then). A result of 0 or more means a duplicate.
    int Insert(std::uint32_t id);

    // true with the identifier's index when present; false with the index
    // at which it would be inserted (0 for an empty set or an identifier
    // below the first, the size for one above the last). pIndex may be null.
    bool Find(std::uint32_t id, int* pIndex) const;
    bool Contains(std::uint32_t id) const;

    int GetSize() const { return static_cast<int>(m_ids.size()); }
    const std::vector<std::uint32_t>& GetIds() const { return m_ids; }
    void Clear() { m_ids.clear(); }

private:
    std::vector<std::uint32_t> m_ids;
};

}  // namespace zelk
