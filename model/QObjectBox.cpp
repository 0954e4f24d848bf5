/*
 * Holds deleted project objects of several kinds in one mixed list and converts between that list
 * and five typed lists in the record. AddObject lets an object in only after AcceptsObject has
 * checked it. Saving sorts the held objects by kind code and writes the groups in a fixed order;
 * loading reads them in that order and merges them again. One kind test governs saving, tree
 * display and search alike, so a held site stays in the list and can be detached, yet those three
 * pass over it.
 */
#include "model/QObjectBox.h"

#include "model/QCategory.h"
#include "model/QContent.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QPage.h"
#include "model/QSite.h"
#include "platform/QArchive.h"

#include <utility>

namespace zelk {

namespace {

// The kinds that the box writes, in the order of their lists in the record.
bool IsSavedKind(std::int32_t nKind) {
    return nKind == QK_MENU || nKind == QK_PAGE || nKind == QK_CONTENT || nKind == QK_DATA || nKind == QK_DATASET;
}

// Moves the objects of a loaded list into the box's own list.
template <class T>
void TakeOver(QChildList<T>& list, QChildList<QNode>& objects, QNode* pBox) {
    for (auto& pObject : list.ReleaseAll()) objects.Add(pBox, std::move(pObject));
}

}  // namespace

// The base constructor has already run, so this call is what turns the plain node into a box with
// its own kind code.
QObjectBox::QObjectBox() { QObjectBox::Init(); }

QObjectBox::~QObjectBox() { QObjectBox::Init(); }

std::unique_ptr<QNode> QObjectBox::RemoveChild(QNode* pChild) { return m_objects.Detach(pChild); }

int QObjectBox::GetImageIndex(bool bNormal) const {
    if (!IsEnabled()) return 29;
    return bNormal ? 28 : 27;
}

void QObjectBox::Init() {
    // The base defaults come first because they set the kind to 0; the box's own code must be
    // assigned after them.
    QNode::Init();
    m_objects.Clear();
    m_nKind = QK_OBJECTBOX;
}

bool QObjectBox::AcceptsObject(const QNode& object) {
    // Kind code and class must agree: StoreMembers picks the list by code alone, while LoadMembers
    // reads each list back as one class.
    switch (object.m_nKind) {
    case QK_SITE: return dynamic_cast<const QSite*>(&object) != nullptr;
    case QK_MENU: return dynamic_cast<const QCategory*>(&object) != nullptr;
    case QK_PAGE: return dynamic_cast<const QPage*>(&object) != nullptr;
    case QK_CONTENT: return dynamic_cast<const QContent*>(&object) != nullptr;
    case QK_DATA: return dynamic_cast<const QData*>(&object) != nullptr;
    case QK_DATASET: return dynamic_cast<const QDataSet*>(&object) != nullptr;
    default: return false;
    }
}

int QObjectBox::AddObject(std::unique_ptr<QNode>& pObject) {
    // The pointer is moved from only after both tests pass, which is why a refused object still
    // belongs to the caller.
    if (!pObject || !AcceptsObject(*pObject)) return -1;
    return m_objects.Add(this, std::move(pObject));
}

bool QObjectBox::StoreMembers(QArchive& ar) {
    if (!ar.IsStoring() || ar.Failed()) return false;
    std::vector<QNode*> menus, pages, contents, data, dataSets;
    for (int i = 0; i < m_objects.GetCount(); ++i) {
        QNode* const pObject = m_objects.GetAt(i);
        if (!IsSavedKind(pObject->m_nKind)) continue;
        // Saving gives each written object the box as parent again and the
        // time of the save, as readers of older files expect.
        pObject->SetParent(this);
        // IsSavedKind has already filtered the kinds, so the default branch can only be a data
        // set. A kind added to that test needs its own case here, or it would land among the data
        // sets.
        switch (pObject->m_nKind) {
        case QK_MENU: menus.push_back(pObject); break;
        case QK_PAGE: pages.push_back(pObject); break;
        case QK_CONTENT: contents.push_back(pObject); break;
        case QK_DATA: data.push_back(pObject); break;
        default: dataSets.push_back(pObject); break;
        }
    }
    // Each call stands to the left of &&, so a failed list does not keep the later ones from being
    // attempted. The order is part of the record format and must match LoadMembers.
    bool bOk = StoreNodeList(ar, menus);
    bOk = StoreNodeList(ar, pages) && bOk;
    bOk = StoreNodeList(ar, contents) && bOk;
    bOk = StoreNodeList(ar, data) && bOk;
    bOk = StoreNodeList(ar, dataSets) && bOk;
    return bOk;
}

bool QObjectBox::LoadMembers(QArchive& ar) {
    if (!ar.IsLoading() || ar.Failed()) return false;
    m_objects.Clear();
    QChildList<QCategory> menus;
    QChildList<QPage> pages;
    QChildList<QContent> contents;
    QChildList<QData> data;
    QChildList<QDataSet> dataSets;
    bool bOk = menus.Load(ar, this);
    bOk = pages.Load(ar, this) && bOk;
    bOk = contents.Load(ar, this) && bOk;
    bOk = data.Load(ar, this) && bOk;
    bOk = dataSets.Load(ar, this) && bOk;
    // The lists are merged even when bOk is false, so the box keeps whatever objects they hold
    // after a failed read.
    TakeOver(menus, m_objects, this);
    TakeOver(pages, m_objects, this);
    TakeOver(contents, m_objects, this);
    TakeOver(data, m_objects, this);
    TakeOver(dataSets, m_objects, this);
    return bOk;
}

bool QObjectBox::AddToTree(QTreeItem parent, QTreeSink& tree, std::vector<QTreeItem>& items) {
    const QTreeItem item = InsertTreeItem(parent, tree, items);
    for (int i = 0; i < m_objects.GetCount(); ++i) {
        QNode* const pObject = m_objects.GetAt(i);
        if (IsSavedKind(pObject->m_nKind)) pObject->AddToTree(item, tree, items);
    }
    return true;
}

QNode* QObjectBox::FindById(const QObjectId& id) {
    if (m_id == id) return this;
    for (int i = 0; i < m_objects.GetCount(); ++i) {
        QNode* const pObject = m_objects.GetAt(i);
        if (!IsSavedKind(pObject->m_nKind)) continue;
        // The search goes through each held object's own FindById, so an object deep inside a
        // deleted subtree is found too where its kind searches its children.
        if (QNode* pFound = pObject->FindById(id)) return pFound;
    }
    return nullptr;
}

}  // namespace zelk
