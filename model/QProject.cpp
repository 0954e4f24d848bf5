/*
 * Holds the root of the object tree and passes work on to its site list and its object box. Tree
 * building, searching and clearing of path marks start at the project and go down through the
 * sites in list order. Storing and loading run through the same three parts in the same order,
 * which the file format depends on. Changes to the site list through AddSite and RemoveSite, and
 * to the memo through SetProperty, stamp the project.
 */
#include "model/QProject.h"

#include "platform/QArchive.h"

#include <utility>

namespace zelk {

namespace {

constexpr char16_t kProjectName[] = u"プロジェクト";
constexpr char16_t kObjectBoxName[] = u"ゴミ箱";

}  // namespace

// The qualified name spells out that this class's Init runs: a virtual call in a constructor does
// not reach a derived override.
QProject::QProject() { QProject::Init(); }

QProject::~QProject() = default;

std::unique_ptr<QNode> QProject::RemoveChild(QNode* pChild) {
    if (!pChild || pChild->m_nKind != QK_SITE) return nullptr;
    return m_sites.Detach(pChild);
}

int QProject::GetImageIndex(bool bNormal) const {
    if (!IsEnabled()) return 2;
    return bNormal ? 1 : 0;
}

void QProject::Init() {
    QNode::Init();
    // Set after the base defaults, so the project's kind is what stands.
    m_nKind = QK_PROJECT;
    m_sites.Clear();
    m_strMemo.clear();
    m_objectBox.Reset();
}

void QProject::InitNew() {
    Init();
    SetName(kProjectName);
    SetTitle(kProjectName);
    m_objectBox.SetName(kObjectBoxName);
    m_objectBox.SetTitle(kObjectBoxName);
}

bool QProject::StoreMembers(QArchive& ar) {
    if (!ar.IsStoring() || ar.Failed()) return false;
    // The results are kept rather than returned at once, so the memo and the box are still written
    // after a site list that reports failure.
    const bool bSites = m_sites.Store(ar);
    ar.WriteString(m_strMemo);
    const bool bBox = m_objectBox.Store(ar);
    return bSites && bBox;
}

bool QProject::LoadMembers(QArchive& ar) {
    if (!ar.IsLoading() || ar.Failed()) return false;
    const bool bSites = m_sites.Load(ar, this);
    m_strMemo = ar.ReadString();
    const bool bBox = m_objectBox.Load(ar);
    // The archive is asked once more because reading the memo gives no result that is checked
    // here.
    return bSites && bBox && !ar.Failed();
}

bool QProject::AddToTree(QTreeItem parent, QTreeSink& tree, std::vector<QTreeItem>& items) {
    const QTreeItem item = InsertTreeItem(parent, tree, items);
    for (int i = 0; i < m_sites.GetCount(); ++i) m_sites.GetAt(i)->AddToTree(item, tree, items);
    tree.Expand(item);
    return true;
}

QNode* QProject::FindById(const QObjectId& id) { return FindById(id, true); }

QNode* QProject::FindById(const QObjectId& id, bool bAll) {
    if (m_id == id) return this;
    // Depth first in list order: with a duplicate identifier the earliest site's match wins, and
    // the project itself comes before them all.
    for (int i = 0; i < m_sites.GetCount(); ++i)
        if (QNode* pFound = m_sites.GetAt(i)->FindById(id, bAll)) return pFound;
    return nullptr;
}

void QProject::ClearPathMarks() {
    m_nPathMark = 0;
    for (int i = 0; i < m_sites.GetCount(); ++i) m_sites.GetAt(i)->ClearPathMarks();
}

int QProject::SetProperty(std::uint32_t nCodes, std::u16string_view text) {
    if (!(nCodes & QP_PROJECT_MEMO)) return 0;
    m_strMemo.assign(text);
    Stamp();
    return 1;
}

bool QProject::GetProperty(std::uint32_t nCode, std::u16string& out) const {
    if (!(nCode & QP_PROJECT_MEMO)) return false;
    out = m_strMemo;
    return true;
}

int QProject::AddSite(std::unique_ptr<QNode>& pSite) {
    // Everything is checked before release gives up ownership, so a refused object is still held
    // by the caller's pointer.
    if (!pSite || pSite->m_nKind != QK_SITE || !dynamic_cast<QSite*>(pSite.get())) return -1;
    std::unique_ptr<QSite> pTyped(static_cast<QSite*>(pSite.release()));
    return AddSite(std::move(pTyped));
}

int QProject::AddSite(std::unique_ptr<QSite> pSite) {
    if (!pSite || pSite->m_nKind != QK_SITE) return -1;
    const int nCount = m_sites.Add(this, std::move(pSite));
    Stamp();
    return nCount;
}

int QProject::RemoveSite(const QNode* pSite, std::unique_ptr<QSite>& removed) {
    if (!pSite || pSite->m_nKind != QK_SITE) return -1;
    const int nCount = m_sites.Detach(pSite, removed);
    // A refusal leaves before the stamp, so a failed removal does not mark the project as changed.
    if (nCount < 0) return -1;
    Stamp();
    return nCount;
}

int QProject::AddToObjectBox(std::unique_ptr<QNode>& pObject) { return m_objectBox.AddObject(pObject); }

// The named parameter is an lvalue here and binds to the same AddObject call as above; nothing is
// moved unless the box takes the object.
int QProject::AddToObjectBox(std::unique_ptr<QNode>&& pObject) { return m_objectBox.AddObject(pObject); }

void QProject::TakeContentsOf(QProject& source) {
    // Without this check, Init would delete the very contents that are to be moved.
    if (&source == this) return;
    Init();
    // Follows Init, which would otherwise put the defaults back over the copied fields.
    CopyCommonFields(source);
    // The project is the root of its tree: it has no parent of its own.
    m_pParent = nullptr;
    for (auto& pSite : source.m_sites.ReleaseAll()) m_sites.Add(this, std::move(pSite));
    m_strMemo = std::move(source.m_strMemo);
    m_objectBox.CopyCommonFields(source.m_objectBox);
    m_objectBox.m_pParent = nullptr;
    for (auto& pHeld : source.m_objectBox.m_objects.ReleaseAll())
        m_objectBox.m_objects.Add(&m_objectBox, std::move(pHeld));
    // Resets what the moves leave behind, such as the memo's unspecified text and the copied
    // common fields.
    source.Init();
}

void QProject::EmptyObjectBox() {
    m_objectBox.Reset();
    m_objectBox.SetName(kObjectBoxName);
    m_objectBox.SetTitle(kObjectBoxName);
}

}  // namespace zelk
