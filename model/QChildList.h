#pragma once
// QChildList<T> holds the children of one kind of an object, in their order.
// It owns them: clearing or destroying the list deletes them (and each its
// own children). It stores and loads them as a list record of the project
// file (a 32-bit count, then one object record per child) and gives the
// operations that the kinds, the tree view's commands and the generator
// use: index access, search by identifier, add, insert, detach, move with
// wrap-around and deep copy.
//
// The list does not know its owner: operations that set a child's parent
// take the owner as an argument, or keep the parent the child already names.
// Every entry through Add or InsertAt makes the owner the child's parent and
// stamps the child. A list never holds null.

#include "model/QNode.h"
#include "platform/QArchive.h"

#include <concepts>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace zelk {

template <class T>
class QChildList {
public:
    // T may still be incomplete where the list is declared (a menu holds a
    // list of menus); it must be complete wherever the list is used.
    QChildList() = default;
    QChildList(const QChildList&) = delete;
    QChildList& operator=(const QChildList&) = delete;
    ~QChildList() { static_assert(std::derived_from<T, QNode>, "a child list holds project objects"); }

    int GetCount() const { return static_cast<int>(m_children.size()); }

    // Null for an index out of range.
    T* GetAt(int nIndex) const {
        if (nIndex < 0 || nIndex >= GetCount()) return nullptr;
        return m_children[static_cast<std::size_t>(nIndex)].get();
    }

    // Index of the first child with that identifier, -1 when none.
    int FindById(const QObjectId& id) const {
        for (int i = 0; i < GetCount(); ++i)
            if (m_children[static_cast<std::size_t>(i)]->m_id == id) return i;
        return -1;
    }

    // -1 for a negative index; 0 when the index is past the end, the object
    // is null or the child there is another object (even one with the same
    // identifier); 1 when it is that very object.
    int IsAt(int nIndex, const QNode* pObject) const {
        if (nIndex < 0) return -1;
        const T* pChild = GetAt(nIndex);
        if (!pChild || !pObject || pChild != pObject) return 0;
        return pChild->m_id == pObject->m_id ? 1 : 0;
    }

    // Makes pOwner the child's parent (none when null), appends the child and
    // returns the new count. A null child is ignored.
    template <class U>
        requires std::derived_from<U, T>
    int Add(QNode* pOwner, std::unique_ptr<U>&& pChild) {
        if (!pChild) return GetCount();
        pChild->SetParent(pOwner);
        m_children.push_back(std::unique_ptr<T>(pChild.release()));
        return GetCount();
    }

    // -1 for a negative index and the count for an index past the count:
    // then nothing is done and pChild stays with the caller, untouched.
    // Otherwise makes pOwner the child's parent, inserts it before the child
    // at the index (appends it at the count) and returns the new count.
    template <class U>
        requires std::derived_from<U, T>
    int InsertAt(int nIndex, std::unique_ptr<U>&& pChild, QNode* pOwner) {
        if (nIndex < 0) return -1;
        if (nIndex > GetCount() || !pChild) return GetCount();
        pChild->SetParent(pOwner);
        m_children.insert(m_children.begin() + nIndex, std::unique_ptr<T>(pChild.release()));
        return GetCount();
    }

    // -1 for a negative index, the unchanged count for an index past the
    // end. Otherwise detaches the child (no parent, stamped), takes it out
    // of the list into removed without deleting it and returns the new count.
    int RemoveAt(int nIndex, std::unique_ptr<T>& removed) {
        if (nIndex < 0) return -1;
        if (nIndex >= GetCount()) return GetCount();
        removed = std::move(m_children[static_cast<std::size_t>(nIndex)]);
        m_children.erase(m_children.begin() + nIndex);
        removed->SetParent(nullptr);
        return GetCount();
    }

    // The detaching of the kinds' RemoveChild: finds pChild by identifier,
    // checks that the child found is that very object and removes it. Gives
    // the new count with the child in removed, or -1 with nothing changed.
    int Detach(const QNode* pChild, std::unique_ptr<T>& removed) {
        if (!pChild) return -1;
        const int nIndex = FindById(pChild->m_id);
        if (nIndex < 0 || IsAt(nIndex, pChild) != 1) return -1;
        return RemoveAt(nIndex, removed);
    }

    // The same, returning the detached child (null when pChild is not held).
    std::unique_ptr<T> Detach(const QNode* pChild) {
        std::unique_ptr<T> removed;
        Detach(pChild, removed);
        return removed;
    }

    // Deletes every child.
    void Clear() { m_children.clear(); }

    // Empties the list without deleting or re-parenting anything: the
    // caller takes the children over (for moving them into another list).
    std::vector<std::unique_ptr<T>> ReleaseAll() { return std::exchange(m_children, {}); }

    // Moves one child up one place; the first goes to the end. Returns its
    // new index, -1 for an index out of range. The child is stamped (it is
    // re-inserted with its own parent as owner).
    int MoveUp(int nIndex) {
        if (nIndex < 0 || nIndex >= GetCount()) return -1;
        std::unique_ptr<T> pChild = TakeOut(nIndex);
        QNode* pOwner = pChild->m_pParent;
        if (nIndex > 0) {
            InsertAt(nIndex - 1, std::move(pChild), pOwner);
            return nIndex - 1;
        }
        Add(pOwner, std::move(pChild));
        return GetCount() - 1;
    }

    // Moves one child down one place; the last goes to the front.
    int MoveDown(int nIndex) {
        if (nIndex < 0 || nIndex >= GetCount()) return -1;
        const bool bLast = nIndex == GetCount() - 1;
        std::unique_ptr<T> pChild = TakeOut(nIndex);
        QNode* pOwner = pChild->m_pParent;
        const int nNewIndex = bLast ? 0 : nIndex + 1;
        InsertAt(nNewIndex, std::move(pChild), pOwner);
        return nNewIndex;
    }

    // Replaces the children by deep copies of source's children: each a new
    // T filled by AssignFrom and added with the source child's parent as
    // owner. The copies keep their sources' identifiers until the caller
    // gives the copied subtree new ones. Copying a list onto itself is
    // allowed.
    QChildList& CopyFrom(const QChildList& source) {
        std::vector<std::unique_ptr<T>> copies;
        copies.reserve(source.m_children.size());
        for (const auto& pSource : source.m_children) {
            auto pCopy = std::make_unique<T>();
            pCopy->AssignFrom(*pSource);
            pCopy->SetParent(pSource->m_pParent);
            copies.push_back(std::move(pCopy));
        }
        m_children = std::move(copies);
        return *this;
    }

    // The list record: the count, then each child's record. A child that
    // reports failure does not stop the list; the result is false only for
    // a loading or failed archive.
    bool Store(QArchive& ar) {
        if (!ar.IsStoring() || ar.Failed()) return false;
        ar.WriteInt32(GetCount());
        for (auto& pChild : m_children) pChild->Store(ar);
        return !ar.Failed();
    }

    // Clears the list, then reads a list record, creating a T for each
    // stored child with pOwner as its parent. A count of 0 or less means no
    // children. A count larger than the bytes left, a child record of
    // another kind or version, or any damage fails the archive and the
    // load; the children read before stay in the list, the failed one is
    // not added.
    bool Load(QArchive& ar, QNode* pOwner) {
        if (!ar.IsLoading() || ar.Failed()) return false;
        Clear();
        const std::int32_t nCount = ar.ReadInt32();
        if (ar.Failed()) return false;
        if (nCount <= 0) return true;
        if (!ar.CheckCount(nCount, kMinNodeRecordBytes)) return false;
        for (std::int32_t i = 0; i < nCount; ++i) {
            auto pChild = std::make_unique<T>();
            pChild->SetParent(pOwner);
            if (!pChild->Load(ar)) {
                ar.Fail(u"ファイルが壊れています。オブジェクトを読み込めません。");
                return false;
            }
            Add(pOwner, std::move(pChild));
        }
        return true;
    }

private:
    std::unique_ptr<T> TakeOut(int nIndex) {
        std::unique_ptr<T> pChild = std::move(m_children[static_cast<std::size_t>(nIndex)]);
        m_children.erase(m_children.begin() + nIndex);
        return pChild;
    }

    std::vector<std::unique_ptr<T>> m_children;
};

// Writes a list record of objects that some other list owns (the object box
// writes its held objects grouped by kind this way). Nothing is re-parented
// or stamped; the result is as for QChildList::Store.
inline bool StoreNodeList(QArchive& ar, const std::vector<QNode*>& nodes) {
    if (!ar.IsStoring() || ar.Failed()) return false;
    ar.WriteInt32(static_cast<std::int32_t>(nodes.size()));
    for (QNode* pNode : nodes) pNode->Store(ar);
    return !ar.Failed();
}

}  // namespace zelk
