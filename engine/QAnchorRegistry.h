#pragma once
// Anchors let a content's script give a record an anchor on the page that
// shows it ("register_id") and let any other page link to that anchor again
// ("address_id"). The program-wide QAnchorRegistry keeps every anchor once,
// sorted by id; each site's QAnchorTable groups the same anchors by the
// object that registered them and by page file, so that they are withdrawn
// together when the object's table goes.
//
// Only the user-interface thread uses these; nothing is locked.

#include "model/QObjectId.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QAnchorOwner;

// One anchor of the registry.
struct QAnchor {
    std::uint32_t m_nId = 0;
    std::u16string m_strName;
    // The page-file group that holds the id now; null only between creation
    // and registration. Not owned.
    QAnchorOwner* m_pOwner = nullptr;
};

class QAnchorRegistry {
public:
    QAnchorRegistry() = default;
    ~QAnchorRegistry();
    QAnchorRegistry(const QAnchorRegistry&) = delete;
    QAnchorRegistry& operator=(const QAnchorRegistry&) = delete;

    // The program-wide registry. It is never destroyed, so that tables of
    // objects that outlive static destruction can still withdraw from it.
    static QAnchorRegistry& Instance();

    // Index of the anchor with that id, -1 when there is none.
    int IndexOf(std::uint32_t nId) const;
    // True with its index when the id is present; false with the index at
    // which a new anchor keeps the order.
    bool FindInsertPos(std::uint32_t nId, int& nPos) const;
    // The anchor with that id; when absent, a new {id, name, no owner} is
    // inserted at its place. An existing anchor keeps its name.
    QAnchor* FindOrAdd(std::uint32_t nId, std::u16string_view name);
    // Gives the id to owner (taking it from its former owner), with the
    // name; returns the owner's id count afterwards.
    int Register(QAnchorOwner& owner, std::uint32_t nId, std::u16string_view name);
    // The owner's page file and the anchor name of an id whose anchor has an
    // owner; false otherwise.
    bool Lookup(std::uint32_t nId, std::u16string& ownerName, std::u16string& anchorName) const;
    // Deletes every anchor (the owners' id lists are not touched).
    void Clear();
    // Deletes the anchor of the id when its entry names that owner; true
    // when one was deleted.
    bool RemoveIfOwnedBy(std::uint32_t nId, const QAnchorOwner* pOwner);

    // The entries in id order.
    int GetCount() const { return static_cast<int>(m_anchors.size()); }
    const QAnchor* GetAt(int nIndex) const;

private:
    std::vector<std::unique_ptr<QAnchor>> m_anchors;
};

// One page file of one object: the ids registered for it, in order.
class QAnchorOwner {
public:
    QAnchorOwner(std::u16string_view name, std::uint32_t nNameSum, QAnchorRegistry& registry);
    // Withdraws the anchors that still name this owner.
    ~QAnchorOwner();
    QAnchorOwner(const QAnchorOwner&) = delete;
    QAnchorOwner& operator=(const QAnchorOwner&) = delete;

    // The sum of the text's UTF-16 units, wrapping: the quick key of the
    // search by name.
    static std::uint32_t NameSum(std::u16string_view name);

    // Removes the first occurrence of the id; returns the remaining count.
    int RemoveId(std::uint32_t nId);
    // Deletes from the registry every anchor of the owner's ids whose entry
    // still names this owner, then empties the list.
    void UnregisterAnchors();

    std::u16string m_strName;
    std::uint32_t m_nNameSum = 0;
    std::vector<std::uint32_t> m_ids;

private:
    QAnchorRegistry* m_pRegistry;  // not owned
};

// The anchors of one project object, one owner per page file.
class QObjectAnchors {
public:
    explicit QObjectAnchors(const QObjectId& objectId) : m_objectId(objectId) {}

    // Registers the anchor in the program-wide registry under the owner of
    // that page file (made when new); returns the number of owners.
    int AddAnchor(std::u16string_view ownerName, std::uint32_t nAnchorId, std::u16string_view anchorName);
    // Index of the owner with that sum and exactly that name, -1 when none.
    int FindOwner(std::u16string_view name, std::uint32_t nNameSum) const;

    QObjectId m_objectId;
    std::vector<std::unique_ptr<QAnchorOwner>> m_owners;
};

// A site's anchors, one entry per object.
class QAnchorTable {
public:
    QAnchorTable() = default;
    ~QAnchorTable();
    QAnchorTable(const QAnchorTable&) = delete;
    QAnchorTable& operator=(const QAnchorTable&) = delete;

    QObjectAnchors* Find(const QObjectId& objectId) const;
    // Find, else a new empty entry appended.
    QObjectAnchors* GetOrAdd(const QObjectId& objectId);
    // Deletes every entry, each owner withdrawing its anchors.
    void Clear();

    int GetCount() const { return static_cast<int>(m_objects.size()); }

    std::vector<std::unique_ptr<QObjectAnchors>> m_objects;
};

}  // namespace zelk
