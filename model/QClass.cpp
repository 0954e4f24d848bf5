#include "model/QClass.h"

#include "platform/QArchive.h"

namespace zelk {

namespace {

constexpr int kImageItem = 7;
constexpr int kImageSelected = 6;
constexpr int kImageDisabled = 8;

// Re-parents each child of the list to the holder and gives it and its
// subtree new identifiers.
template <class T>
void AssignNewIdsBelow(QNode& holder, QChildList<T>& list) {
    for (int i = 0; i < list.GetCount(); ++i) {
        T* pChild = list.GetAt(i);
        pChild->SetParent(&holder);
        pChild->AssignNewIds();
    }
}

template <class T>
void AddListToTree(QChildList<T>& list, std::int32_t nKind, QTreeItem parent, QTreeSink& tree,
                   std::vector<QTreeItem>& items) {
    for (int i = 0; i < list.GetCount(); ++i) {
        T* pChild = list.GetAt(i);
        if (pChild->m_nKind == nKind) pChild->AddToTree(parent, tree, items);
    }
}

template <class T>
QNode* FindInList(QChildList<T>& list, const QObjectId& id) {
    for (int i = 0; i < list.GetCount(); ++i)
        if (QNode* p = list.GetAt(i)->FindById(id)) return p;
    return nullptr;
}

}  // namespace

QClass::QClass() { QClass::Init(); }

QClass::~QClass() = default;

std::unique_ptr<QNode> QClass::RemoveChild(QNode* pChild) {
    if (!pChild) return nullptr;
    switch (pChild->m_nKind) {
    case QK_MENU: return m_menus.Detach(pChild);
    case QK_PAGE: return m_pages.Detach(pChild);
    case QK_DATA: return m_data.Detach(pChild);
    default: return nullptr;
    }
}

int QClass::GetImageIndex(bool bNormal) const {
    if (!IsEnabled()) return kImageDisabled;
    return bNormal ? kImageItem : kImageSelected;
}

void QClass::Init() {
    QNode::Init();
    m_nKind = QK_CLASS;
    SetSubKind(QCLASS_MENUS);
    Stamp();
    m_menus.Clear();
    m_pages.Clear();
    m_data.Clear();
}

bool QClass::StoreMembers(QArchive& ar) {
    if (!ar.IsStoring() || ar.Failed()) return false;
    const bool bMenus = m_menus.Store(ar);
    const bool bPages = m_pages.Store(ar);
    const bool bData = m_data.Store(ar);
    return bMenus && bPages && bData && !ar.Failed();
}

bool QClass::LoadMembers(QArchive& ar) {
    if (!ar.IsLoading() || ar.Failed()) return false;
    return m_menus.Load(ar, this) && m_pages.Load(ar, this) && m_data.Load(ar, this);
}

bool QClass::AddToTree(QTreeItem parent, QTreeSink& tree, std::vector<QTreeItem>& items) {
    const QTreeItem item = InsertTreeItem(parent, tree, items);
    AddListToTree(m_menus, QK_MENU, item, tree, items);
    AddListToTree(m_pages, QK_PAGE, item, tree, items);
    AddListToTree(m_data, QK_DATA, item, tree, items);
    return true;
}

QNode* QClass::FindById(const QObjectId& id) { return FindById(id, true); }

QNode* QClass::FindById(const QObjectId& id, bool bSearchAll) {
    if (m_id == id) return this;
    if (QNode* p = FindInList(m_menus, id)) return p;
    if (!bSearchAll) return nullptr;
    if (QNode* p = FindInList(m_pages, id)) return p;
    return FindInList(m_data, id);
}

void QClass::AssignFrom(const QNode& source) {
    if (const auto* pClass = dynamic_cast<const QClass*>(&source))
        Assign(*pClass);
    else
        CopyCommonFields(source);
}

QClass& QClass::Assign(const QClass& source) {
    if (&source == this) return *this;
    CopyCommonFields(source);
    CopyCategoriesFrom(m_menus, source.m_menus);
    CopyPagesFrom(m_pages, source.m_pages);
    CopyDataFrom(m_data, source.m_data);
    return *this;
}

void QClass::AssignNewIds() {
    m_id.Renew();
    AssignNewIdsBelow(*this, m_menus);
    AssignNewIdsBelow(*this, m_pages);
    AssignNewIdsBelow(*this, m_data);
}

int QClass::AddMenu(std::unique_ptr<QCategory>&& pMenu) {
    if (!pMenu || pMenu->m_nKind != QK_MENU) return -1;
    return m_menus.Add(this, std::move(pMenu));
}

int QClass::AddMenu(std::unique_ptr<QNode>& pMenu) {
    auto* pTyped = dynamic_cast<QCategory*>(pMenu.get());
    if (!pTyped || pTyped->m_nKind != QK_MENU) return -1;
    pMenu.release();
    return AddMenu(std::unique_ptr<QCategory>(pTyped));
}

int QClass::AddPlugInPage(std::unique_ptr<QPage>&& pPage) {
    if (!pPage || pPage->m_nKind != QK_PAGE) return -1;
    pPage->SetSubKind(QPAGE_PLUGIN);
    pPage->Stamp();
    return m_pages.Add(this, std::move(pPage));
}

int QClass::AddPlugInPage(std::unique_ptr<QNode>& pPage) {
    auto* pTyped = dynamic_cast<QPage*>(pPage.get());
    if (!pTyped || pTyped->m_nKind != QK_PAGE) return -1;
    pPage.release();
    return AddPlugInPage(std::unique_ptr<QPage>(pTyped));
}

int QClass::RemovePage(const QNode* pPage, std::unique_ptr<QPage>& removed) {
    if (!pPage || pPage->m_nKind != QK_PAGE) return -1;
    return m_pages.Detach(pPage, removed);
}

int QClass::AddData(std::unique_ptr<QData>&& pData) {
    if (!pData || pData->m_nKind != QK_DATA) return -1;
    return m_data.Add(this, std::move(pData));
}

int QClass::AddData(std::unique_ptr<QNode>& pData) {
    auto* pTyped = dynamic_cast<QData*>(pData.get());
    if (!pTyped || pTyped->m_nKind != QK_DATA) return -1;
    pData.release();
    return AddData(std::unique_ptr<QData>(pTyped));
}

int QClass::RemoveData(const QNode* pData, std::unique_ptr<QData>& removed) {
    if (!pData || pData->m_nKind != QK_DATA) return -1;
    return m_data.Detach(pData, removed);
}

void QClass::ClearPathMarks() {
    m_nPathMark = 0;
    for (int i = 0; i < m_menus.GetCount(); ++i) m_menus.GetAt(i)->ClearPathMarks();
}

void QClass::CollectDataSets(std::vector<QNode*>& out) {
    for (int i = 0; i < m_data.GetCount(); ++i) {
        QData* pData = m_data.GetAt(i);
        for (int j = 0; j < pData->m_dataSets.GetCount(); ++j) pData->m_dataSets.GetAt(j)->CollectDataSets(out);
    }
}

QChildList<QClass>& CopyClassesFrom(QChildList<QClass>& dst, const QChildList<QClass>& src) {
    return dst.CopyFrom(src);
}

}  // namespace zelk
