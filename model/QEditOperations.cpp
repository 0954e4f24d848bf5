/*
 * Carries out the edits of the object tree: create, copy, drop, duplicate, reorder and delete into
 * the object box. A drop asks DropHolder which object receives the dragged one, and AddToHolder
 * then calls that holder's own add operation. Duplicating and deleting skip the drop rules and ask
 * FitsOwnParent whether the object sits where its kind belongs. Ownership travels in a unique_ptr
 * passed by reference, so an object refused before an add operation is reached still belongs to
 * the caller.
 */
#include "model/QEditOperations.h"

#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QNodeCast.h"
#include "model/QPage.h"
#include "model/QProject.h"
#include "model/QSite.h"

#include <utility>

namespace zelk {

namespace {


// True when the object is of the class that its kind code names.
bool HasKindClass(const QNode& object) {
    // CopyObject picks the class to create from the kind code alone, so an object whose code and
    // class disagree has to be stopped here first. A project has no case and gets false, which
    // keeps it out of copying and dropping.
    switch (object.m_nKind) {
    case QK_SITE: return As<QSite>(&object, QK_SITE) != nullptr;
    case QK_CLASS: return As<QClass>(&object, QK_CLASS) != nullptr;
    case QK_MENU: return As<QCategory>(&object, QK_MENU) != nullptr;
    case QK_PAGE: return As<QPage>(&object, QK_PAGE) != nullptr;
    case QK_CONTENT: return As<QContent>(&object, QK_CONTENT) != nullptr;
    case QK_DATA: return As<QData>(&object, QK_DATA) != nullptr;
    case QK_DATASET: return As<QDataSet>(&object, QK_DATASET) != nullptr;
    default: return false;
    }
}

// A class that has menus as well as plug-ins does not count: DropHolder sends a page dropped there
// to the top menu, not to the class itself.
bool IsPluginOnlyClass(const QClass& cls) {
    return HasClassBits(cls, QCLASS_PLUGINS) && !HasClassBits(cls, QCLASS_MENUS);
}

bool IsPluginPage(const QNode& object) { return (object.m_dwFlags & QPAGE_PLUGIN) != 0; }

// Counts of refused adds come back as -1 from the kinds; the callers here
// see 0 for every refusal.
int Normalize(int nCount) { return nCount > 0 ? nCount : 0; }

// Adds the object to the list of holder that takes its kind: the adds of
// the kinds, which set the page kind where a list asks for it.
int AddToHolder(QNode& holder, std::unique_ptr<QNode>& pObject) {
    if (!pObject) return 0;
    QNode* const pHolder = &holder;
    // The object's kind selects the case and the holder's class selects the add, so a page goes
    // either to a menu or to a class's plug-in pages. A holder of an unsuitable class falls
    // through to the final 0 with pObject untouched. The kind QK_CLASS has no case and is refused.
    switch (pObject->m_nKind) {
    case QK_SITE:
        if (QProject* pProject = AsProject(pHolder)) return Normalize(pProject->AddSite(pObject));
        break;
    case QK_MENU:
        if (QCategory* pMenu = AsMenu(pHolder)) return Normalize(pMenu->AddCategory(pObject));
        break;
    case QK_PAGE:
        if (QCategory* pMenu = AsMenu(pHolder)) return Normalize(pMenu->AddPage(pObject));
        if (QClass* pClass = AsClass(pHolder)) return Normalize(pClass->AddPlugInPage(pObject));
        break;
    case QK_CONTENT:
        if (QPage* pPage = AsPage(pHolder)) return Normalize(pPage->AddChild(pObject));
        if (QContent* pContent = AsContent(pHolder)) return Normalize(pContent->AddChild(pObject));
        break;
    case QK_DATA:
        if (QClass* pClass = AsClass(pHolder)) return Normalize(pClass->AddData(pObject));
        break;
    case QK_DATASET:
        if (QData* pData = AsData(pHolder)) return Normalize(pData->AddDataSet(pObject));
        if (QDataSet* pDataSet = AsDataSet(pHolder)) return Normalize(pDataSet->AddDataSet(pObject));
        break;
    default:
        break;
    }
    return 0;
}

// The object that takes a dropped object by the drop rules (the target
// itself, or the top menu of a menu-and-page class); null when no rule fits.
QNode* DropHolder(const QNode& dragged, QNode& target) {
    QNode* const pTarget = &target;
    // Sites and classes have no case, so neither can be dropped anywhere; a site reaches
    // AddToHolder only by way of DuplicateObject.
    switch (dragged.m_nKind) {
    case QK_MENU:
        if (AsMenu(pTarget)) return pTarget;
        if (QClass* pClass = AsClass(pTarget)) return TopMenuOf(*pClass);
        return nullptr;
    case QK_PAGE:
        if (AsMenu(pTarget)) return pTarget;
        if (QClass* pClass = AsClass(pTarget)) {
            // The top menu has priority. Without one, the class takes the page itself only if it
            // is plug-in only; a class with menu bits but no top menu refuses the page.
            if (QCategory* pTop = TopMenuOf(*pClass)) return pTop;
            if (IsPluginOnlyClass(*pClass)) return pTarget;
        }
        return nullptr;
    case QK_CONTENT:
        return AsPage(pTarget) || AsContent(pTarget) ? pTarget : nullptr;
    case QK_DATA: {
        QClass* const pClass = AsClass(pTarget);
        return pClass && HasClassBits(*pClass, QCLASS_DATA) ? pTarget : nullptr;
    }
    case QK_DATASET:
        return AsData(pTarget) || AsDataSet(pTarget) ? pTarget : nullptr;
    default:
        return nullptr;
    }
}

// True when pObject is pAncestor or lies below it.
bool IsWithin(const QNode* pObject, const QNode* pAncestor) {
    // The walk starts at the object itself, so an object counts as lying within itself. The drop
    // checks need this: an object added to itself or to its own descendant would close a ring of
    // ownership cut off from the tree.
    for (const QNode* p = pObject; p; p = p->m_pParent)
        if (p == pAncestor) return true;
    return false;
}

}  // namespace

// Tells whether the parent is one that RemoveFromOwnParent can handle for this kind. A menu fits
// only under another menu, so a menu held directly by a class gets false and can be neither
// duplicated nor deleted into the object box, although MoveObject still reorders it.
bool FitsOwnParent(const QNode& object) {
    QNode* const pParent = object.m_pParent;
    if (!pParent || !HasKindClass(object)) return false;
    switch (object.m_nKind) {
    case QK_SITE: return AsProject(pParent) != nullptr;
    case QK_MENU: return AsMenu(pParent) != nullptr;
    case QK_PAGE: {
        if (AsMenu(pParent)) return true;
        QClass* const pClass = AsClass(pParent);
        // Directly under a class, a page needs both sides to agree: the class has the plug-in bits
        // and the page carries the plug-in flag.
        return pClass && HasClassBits(*pClass, QCLASS_PLUGINS) && IsPluginPage(object);
    }
    case QK_CONTENT: return AsPage(pParent) || AsContent(pParent);
    case QK_DATA: {
        QClass* const pClass = AsClass(pParent);
        return pClass && HasClassBits(*pClass, QCLASS_DATA);
    }
    case QK_DATASET: return AsData(pParent) || AsDataSet(pParent);
    default: return false;
    }
}

namespace {

// Removes the object from its parent with the kind's remove operation.
std::unique_ptr<QNode> RemoveFromOwnParent(QNode& object) {
    // The casts below are used without a null test, and this check is what permits it. If a kind
    // gains a new parent class in FitsOwnParent, its case here must handle that class too.
    if (!FitsOwnParent(object)) return nullptr;
    QNode* const pParent = object.m_pParent;
    switch (object.m_nKind) {
    case QK_SITE: {
        // The remove operation hands ownership to a pointer of the concrete class, and the return
        // converts it to a QNode pointer. If the operation leaves it empty, the caller gets null.
        std::unique_ptr<QSite> removed;
        AsProject(pParent)->RemoveSite(&object, removed);
        return removed;
    }
    case QK_MENU: {
        std::unique_ptr<QCategory> removed;
        AsMenu(pParent)->RemoveCategory(&object, removed);
        return removed;
    }
    case QK_PAGE: {
        std::unique_ptr<QPage> removed;
        // FitsOwnParent lets a page through only under a menu or a class, so when the menu cast
        // fails the parent must be a class.
        if (QCategory* pMenu = AsMenu(pParent))
            pMenu->RemovePage(&object, removed);
        else
            AsClass(pParent)->RemovePage(&object, removed);
        return removed;
    }
    case QK_CONTENT: {
        std::unique_ptr<QContent> removed;
        if (QPage* pPage = AsPage(pParent))
            pPage->RemoveContent(&object, removed);
        else
            AsContent(pParent)->RemoveContent(&object, removed);
        return removed;
    }
    case QK_DATA: {
        std::unique_ptr<QData> removed;
        AsClass(pParent)->RemoveData(&object, removed);
        return removed;
    }
    case QK_DATASET: {
        std::unique_ptr<QDataSet> removed;
        // The parent may be a QData or a QDataSet, so it is passed as a plain node to one static
        // function instead of being cast here.
        QData::RemoveDataSet(&object, pParent, removed);
        return removed;
    }
    default:
        return nullptr;
    }
}

// Moves the object one step within its list. Finding the ID is not enough: IsAt must also answer 1
// for this very object at the found index, otherwise nothing moves and the result is -1.
template <class T>
int MoveInList(QChildList<T>& list, const QNode& object, bool bUp) {
    const int nIndex = list.FindById(object.m_id);
    if (nIndex < 0 || list.IsAt(nIndex, &object) != 1) return -1;
    return bUp ? list.MoveUp(nIndex) : list.MoveDown(nIndex);
}

// Picks the list by kind and parent class without asking FitsOwnParent, so its rules differ
// slightly: menus directly under a class can be moved, while sites have no case and give -1.
int MoveObject(QNode& object, bool bUp) {
    QNode* const pParent = object.m_pParent;
    if (!pParent) return -1;
    switch (object.m_nKind) {
    case QK_PAGE:
        if (QCategory* pMenu = AsMenu(pParent)) return MoveInList(pMenu->m_pages, object, bUp);
        if (QClass* pClass = AsClass(pParent); pClass && HasClassBits(*pClass, QCLASS_PLUGINS))
            return MoveInList(pClass->m_pages, object, bUp);
        return -1;
    case QK_MENU:
        if (QCategory* pMenu = AsMenu(pParent)) return MoveInList(pMenu->m_subMenus, object, bUp);
        if (QClass* pClass = AsClass(pParent); pClass && HasClassBits(*pClass, QCLASS_MENUS))
            return MoveInList(pClass->m_menus, object, bUp);
        return -1;
    case QK_CONTENT:
        if (QPage* pPage = AsPage(pParent)) return MoveInList(pPage->m_contents, object, bUp);
        if (QContent* pContent = AsContent(pParent)) return MoveInList(pContent->m_contents, object, bUp);
        return -1;
    case QK_DATASET:
        if (QData* pData = AsData(pParent)) return MoveInList(pData->m_dataSets, object, bUp);
        if (QDataSet* pDataSet = AsDataSet(pParent)) return MoveInList(pDataSet->m_dataSets, object, bUp);
        return -1;
    case QK_DATA:
        if (QClass* pClass = AsClass(pParent); pClass && HasClassBits(*pClass, QCLASS_DATA))
            return MoveInList(pClass->m_data, object, bUp);
        return -1;
    default:
        return -1;
    }
}

}  // namespace

// Returns a new object without a parent link set here, owned by the caller. A project or an
// unknown kind gives null, which CopyObject tests for.
std::unique_ptr<QNode> CreateObjectOfKind(std::int32_t nKind) {
    switch (nKind) {
    case QK_SITE: return std::make_unique<QSite>();
    case QK_CLASS: return std::make_unique<QClass>();
    case QK_MENU: return std::make_unique<QCategory>();
    case QK_PAGE: return std::make_unique<QPage>();
    case QK_CONTENT: return std::make_unique<QContent>();
    case QK_DATA: return std::make_unique<QData>();
    case QK_DATASET: return std::make_unique<QDataSet>();
    default: return nullptr;
    }
}

// Goes through the parent's RemoveChild and, unlike RemoveFromOwnParent, makes no check of kinds.
// The parent link is cleared afterwards so that a later walk up from the detached object, as in
// IsWithin, ends there and does not run on into the old tree.
std::unique_ptr<QNode> DetachFromParent(QNode* pObject) {
    if (!pObject || !pObject->m_pParent) return nullptr;
    std::unique_ptr<QNode> pDetached = pObject->m_pParent->RemoveChild(pObject);
    if (pDetached) pDetached->SetParent(nullptr);
    return pDetached;
}

// Hands over to the renewal of the object's own class; an object of none of these classes gets
// just its own ID renewed.
void AssignNewIds(QNode& object) {
    QNode* const p = &object;
    if (QSite* pSite = AsSite(p))
        pSite->AssignNewIds();
    else if (QClass* pClass = AsClass(p))
        pClass->AssignNewIds();
    else if (QCategory* pMenu = AsMenu(p))
        pMenu->AssignNewIds();
    else if (QPage* pPage = AsPage(p))
        pPage->AssignNewIds();
    else if (QContent* pContent = AsContent(p))
        pContent->AssignNewIds();
    else if (QData* pData = AsData(p))
        pData->AssignNewIds();
    else if (QDataSet* pDataSet = AsDataSet(p))
        pDataSet->AssignNewIds();
    else
        object.m_id.Renew();
}

std::unique_ptr<QNode> CopyObject(const QNode& source) {
    if (!HasKindClass(source)) return nullptr;
    std::unique_ptr<QNode> pCopy = CreateObjectOfKind(source.m_nKind);
    if (!pCopy) return nullptr;
    pCopy->AssignFrom(source);
    // Has to follow AssignFrom, so that no ID written by the assignment survives. MoveInList
    // searches by ID, and a copy sharing its source's ID in the same list could be found in its
    // place.
    AssignNewIds(*pCopy);
    // The copy names the source's parent until a list takes it.
    pCopy->SetParent(nullptr);
    return pCopy;
}

// Applies the same tests as AddToTarget without changing anything; the const_cast is needed only
// because DropHolder returns a holder meant for adding, and here the result is merely compared
// with null. Dropping onto the object itself or below it is refused for a copy as well as for a
// move.
bool CanDropOn(const QNode& dragged, const QNode& target) {
    if (!HasKindClass(dragged) || IsWithin(&target, &dragged)) return false;
    return DropHolder(dragged, const_cast<QNode&>(target)) != nullptr;
}

int AddToTarget(QNode& target, std::unique_ptr<QNode>& pObject) {
    // Works for a detached object too: the walk goes up from the target, so a target inside the
    // detached subtree still leads to its root.
    if (!pObject || !HasKindClass(*pObject) || IsWithin(&target, pObject.get())) return 0;
    QNode* const pHolder = DropHolder(*pObject, target);
    if (!pHolder) return 0;
    return AddToHolder(*pHolder, pObject);
}

int DropObject(QNode& dragged, QNode& target, bool bCopy) {
    if (!CanDropOn(dragged, target)) return 0;
    if (bCopy) {
        std::unique_ptr<QNode> pCopy = CopyObject(dragged);
        return pCopy ? AddToTarget(target, pCopy) : 0;
    }
    // Must be read before detaching, because DetachFromParent clears the link and the way back
    // would be lost.
    QNode* const pFormerParent = dragged.m_pParent;
    std::unique_ptr<QNode> pDetached = DetachFromParent(&dragged);
    if (!pDetached) return 0;
    // The target may be the parent the object has just left: a page dropped on its own menu passes
    // CanDropOn, is detached and is then added to that menu again.
    const int nCount = AddToTarget(target, pDetached);
    // The rules were checked above, so this only guards against an add that
    // refuses for a reason of its own: the object goes back, not away.
    if (nCount <= 0 && pDetached && pFormerParent) AddToHolder(*pFormerParent, pDetached);
    return nCount;
}

int DuplicateObject(QNode& source, QNode** ppCopy) {
    // Cleared first, so the caller sees null after every refusal.
    if (ppCopy) *ppCopy = nullptr;
    // Also guarantees that the parent is not null, which the add below relies on when it
    // dereferences it.
    if (!FitsOwnParent(source)) return 0;
    std::unique_ptr<QNode> pCopy = CopyObject(source);
    if (!pCopy) return 0;
    // Taken before the add, since a list that accepts the copy takes ownership out of pCopy. It is
    // passed on only for a positive count; after a refusal the copy is not handed out.
    QNode* const pRaw = pCopy.get();
    const int nCount = AddToHolder(*source.m_pParent, pCopy);
    if (nCount > 0 && ppCopy) *ppCopy = pRaw;
    return nCount;
}

int DeleteIntoObjectBox(QProject& project, QNode& object) {
    // FitsOwnParent checks only that a site's parent is some project. This test makes sure it is
    // the given one, so a site of another project does not end up in this project's object box.
    if (object.m_nKind == QK_SITE && object.m_pParent != &project) return -1;
    std::unique_ptr<QNode> pRemoved = RemoveFromOwnParent(object);
    if (!pRemoved) return -1;
    return project.AddToObjectBox(pRemoved);
}

int MoveObjectUp(QNode& object) { return MoveObject(object, true); }

int MoveObjectDown(QNode& object) { return MoveObject(object, false); }

// ---- Adding to an object's first child list ------------------------------

int AddChild(QNode& owner, std::unique_ptr<QNode>& pChild) {
    // Unlike AddToTarget, this applies no drop rules and returns the add's result as it comes, so
    // a refusal can be -1 and not 0. Only pages, contents and projects are accepted as owner.
    if (!pChild) return -1;
    if (auto* pPage = As<QPage>(&owner, QK_PAGE)) return pPage->AddChild(pChild);
    if (auto* pContent = As<QContent>(&owner, QK_CONTENT)) return pContent->AddChild(pChild);
    if (auto* pProject = As<QProject>(&owner, QK_PROJECT)) return pProject->AddSite(pChild);
    return -1;
}

}  // namespace zelk
