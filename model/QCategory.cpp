/*
 * Implements the menu node of the site tree, which owns two child lists, pages and sub-menus.
 * Saving, loading, tree display, search, copying and renumbering handle the pages first and then
 * recurse into the sub-menus. The kind bits decide whether a menu acts as a holder of pages or as
 * a link, and setting a link target switches the kind with it. Button lookups climb the parents to
 * the site, take the first definition of its template cache and match the menu's depth, so they
 * find nothing while the menu is detached from a site.
 */
#include "model/QCategory.h"

#include "engine/QTemplateCache.h"
#include "model/QSite.h"
#include "model/util/SafeName.h"
#include "model/util/StringUtil.h"
#include "platform/QArchive.h"

namespace zelk {

namespace {

constexpr int kImageNormal = 10;
constexpr int kImageNormalSelected = 9;
constexpr int kImageNormalDisabled = 11;
constexpr int kImageLink = 13;
constexpr int kImageLinkSelected = 12;
constexpr int kImageLinkDisabled = 14;
constexpr int kImageTop = 0;

// The object itself is tested before its parents. The first node tagged as a site ends the climb,
// and the result is null if its type does not agree with the tag.
const QSite* FindHoldingSite(const QNode* pObject) {
    for (const QNode* p = pObject; p; p = p->m_pParent)
        if (p->m_nKind == QK_SITE) return dynamic_cast<const QSite*>(p);
    return nullptr;
}

// The first definition record of the template cache of the site that holds
// the menu; null when there is no site or no record.
const QTemplateDefine* FindMenuDefine(const QCategory& menu) {
    const QSite* pSite = FindHoldingSite(&menu);
    return pSite ? pSite->m_templateCache.GetDefineAt(0) : nullptr;
}

}  // namespace

// The qualified name states which Init runs: during construction a virtual call would not reach an
// override in a derived class either.
QCategory::QCategory() { QCategory::Init(); }

QCategory::~QCategory() = default;

// The kind tag selects the list to search, and the returned pointer hands ownership of the
// detached child to the caller.
std::unique_ptr<QNode> QCategory::RemoveChild(QNode* pChild) {
    if (!pChild) return nullptr;
    if (pChild->m_nKind == QK_MENU) return m_subMenus.Detach(pChild);
    if (pChild->m_nKind == QK_PAGE) return m_pages.Detach(pChild);
    return nullptr;
}

// The order of the tests sets the priority: the top menu shows its image even when disabled, and
// for the others being disabled outweighs being selected.
int QCategory::GetImageIndex(bool bNormal) const {
    if (IsTopMenu()) return kImageTop;
    const bool bEnabled = IsEnabled();
    if (m_dwFlags & (QMENU_OBJECT_LINK | QMENU_URL_LINK)) {
        if (!bEnabled) return kImageLinkDisabled;
        return bNormal ? kImageLink : kImageLinkSelected;
    }
    if (!bEnabled) return kImageNormalDisabled;
    return bNormal ? kImageNormal : kImageNormalSelected;
}

// The base runs first so that the kind and sub-kind set here stand. The folder name uses the
// serial m_id holds at this point: serial 7 gives "category0007", and serials above 9999 simply
// make it longer.
void QCategory::Init() {
    QNode::Init();
    m_nKind = QK_MENU;
    SetSubKind(QMENU_NORMAL);
    m_pages.Clear();
    m_subMenus.Clear();
    m_linkId = QObjectId::Null();
    m_strLinkUrl.clear();
    m_strFolder = Format(u"category%04d", m_id.m_nSerial);
    m_nButtonStyle = 0;
    Stamp();
}

// The order of the writes is the file layout, and LoadMembers must read the same fields in the
// same order. A failure in the pages does not skip the sub-menus; both results are joined at the
// end.
bool QCategory::StoreMembers(QArchive& ar) {
    if (!ar.IsStoring() || ar.Failed()) return false;
    const bool bPages = m_pages.Store(ar);
    const bool bMenus = m_subMenus.Store(ar);
    m_linkId.Store(ar);
    ar.WriteString(m_strLinkUrl);
    ar.WriteString(m_strFolder);
    ar.WriteInt32(m_nButtonStyle);
    return bPages && bMenus && !ar.Failed();
}

bool QCategory::LoadMembers(QArchive& ar) {
    if (!ar.IsLoading() || ar.Failed()) return false;
    // A list that fails ends the load at once, because the fields after it could no longer be read
    // from the right place. The menu may then be only partly filled.
    if (!m_pages.Load(ar, this)) return false;
    if (!m_subMenus.Load(ar, this)) return false;
    m_linkId.Load(ar);
    m_strLinkUrl = ar.ReadString();
    m_strFolder = ar.ReadString();
    // The folder becomes a path of the builds; a file written elsewhere may
    // hold anything. Empty stays empty (the top menu has no folder).
    if (!m_strFolder.empty() && !IsSafePathComponent(m_strFolder))
        m_strFolder = Format(u"category%04d", m_id.m_nSerial);
    m_nButtonStyle = ar.ReadInt32();
    return !ar.Failed();
}

bool QCategory::AddToTree(QTreeItem parent, QTreeSink& tree, std::vector<QTreeItem>& items) {
    // The menu's own item must exist before the children, which are inserted below it.
    const QTreeItem item = InsertTreeItem(parent, tree, items);
    for (int i = 0; i < m_pages.GetCount(); ++i) {
        QPage* pPage = m_pages.GetAt(i);
        if (pPage->m_nKind == QK_PAGE) pPage->AddToTree(item, tree, items);
    }
    for (int i = 0; i < m_subMenus.GetCount(); ++i) {
        QCategory* pMenu = m_subMenus.GetAt(i);
        if (pMenu->m_nKind == QK_MENU) pMenu->AddToTree(item, tree, items);
    }
    return true;
}

// The search is depth-first and stops at the first hit. A copy made by Assign shares its
// identifiers with the source until AssignNewIds runs, so while both are in the tree the one met
// first is returned.
QNode* QCategory::FindById(const QObjectId& id) {
    if (m_id == id) return this;
    for (int i = 0; i < m_pages.GetCount(); ++i)
        if (QNode* p = m_pages.GetAt(i)->FindById(id)) return p;
    for (int i = 0; i < m_subMenus.GetCount(); ++i)
        if (QNode* p = m_subMenus.GetAt(i)->FindById(id)) return p;
    return nullptr;
}

// nCodes is a mask, and one call may set several properties from the same text. With both link
// bits set, the address and the identifier are each stored and the count is 2, but the menu ends
// as an object link because that step runs last.
int QCategory::SetProperty(std::uint32_t nCodes, std::u16string_view text) {
    int nCount = 0;
    if (nCodes & QP_MENU_FOLDER) {
        // The folder names the output sub-folder of the menu's pages.
        if (AcceptSafePathComponent(text, u"フォルダ名")) {
            m_strFolder.assign(text);
            ++nCount;
        }
    }
    if (nCodes & QP_MENU_LINK_URL) {
        SetLinkUrl(text);
        ++nCount;
    }
    if (nCodes & QP_MENU_LINK_ID) {
        // A text that does not parse leaves a fresh identifier that names
        // no object, so the menu links nowhere rather than somewhere old.
        QObjectId id;
        QObjectId::Parse(text, id);
        SetLinkObject(id);
        ++nCount;
    }
    return nCount;
}

// Only one value fits in out, so the first matching bit wins: 0x60000 names both links and yields
// the address. When no bit matches, out is left untouched.
bool QCategory::GetProperty(std::uint32_t nCode, std::u16string& out) const {
    if (nCode & QP_MENU_FOLDER) {
        out = m_strFolder;
        return true;
    }
    if (nCode & QP_MENU_LINK_URL) {
        out = m_strLinkUrl;
        return true;
    }
    if (nCode & QP_MENU_LINK_ID) {
        out = m_linkId.ToString();
        return true;
    }
    return false;
}

void QCategory::AssignFrom(const QNode& source) {
    if (const auto* pMenu = dynamic_cast<const QCategory*>(&source))
        Assign(*pMenu);
    else
        CopyCommonFields(source);
}

void QCategory::InitNew() {
    // Init resets everything, so the new name, title and folder must follow it. With serial 7 the
    // folder goes from "category0007" to "folder7".
    Init();
    SetName(u"メニュー");
    SetTitle(u"メニュー");
    m_strFolder = Format(u"folder%d", m_id.m_nSerial);
    m_nButtonStyle = 0;
}

QCategory& QCategory::Assign(const QCategory& source) {
    if (&source == this) return *this;
    CopyCommonFields(source);
    m_linkId = source.m_linkId;
    m_strLinkUrl = source.m_strLinkUrl;
    m_strFolder = source.m_strFolder;
    m_nButtonStyle = source.m_nButtonStyle;
    // The sub-menus last: the source may be one of them.
    CopyPagesFrom(m_pages, source.m_pages);
    // Replacing the sub-menus may delete source itself, so nothing may read source after this
    // call.
    CopyCategoriesFrom(m_subMenus, source.m_subMenus);
    return *this;
}

// Only identifiers and parents change. The menu's m_linkId and m_strFolder stay as they are, so a
// link in a copied menu goes on naming the object it named before.
void QCategory::AssignNewIds() {
    m_id.Renew();
    for (int i = 0; i < m_pages.GetCount(); ++i) {
        QPage* pPage = m_pages.GetAt(i);
        // The parent is set before descending, since copied children may still point to another
        // holder, and lookups such as GetMenuDepth climb through m_pParent.
        pPage->SetParent(this);
        pPage->AssignNewIds();
    }
    for (int i = 0; i < m_subMenus.GetCount(); ++i) {
        QCategory* pMenu = m_subMenus.GetAt(i);
        pMenu->SetParent(this);
        pMenu->AssignNewIds();
    }
}

int QCategory::AddCategory(std::unique_ptr<QCategory>&& pMenu) {
    if (!pMenu || pMenu->m_nKind != QK_MENU) return -1;
    return m_subMenus.Add(this, std::move(pMenu));
}

int QCategory::AddCategory(std::unique_ptr<QNode>& pMenu) {
    auto* pCategory = dynamic_cast<QCategory*>(pMenu.get());
    if (!pCategory || pCategory->m_nKind != QK_MENU) return -1;
    // Ownership is given up only after both the type and the kind have passed, so a refused object
    // stays in the caller's pointer. From here pCategory is the sole handle until the next
    // statement wraps it again.
    pMenu.release();
    return AddCategory(std::unique_ptr<QCategory>(pCategory));
}

int QCategory::RemoveCategory(const QNode* pMenu, std::unique_ptr<QCategory>& removed) {
    if (!pMenu || pMenu->m_nKind != QK_MENU) return -1;
    return m_subMenus.Detach(pMenu, removed);
}

int QCategory::AddPage(std::unique_ptr<QPage>&& pPage) {
    if (!pPage || pPage->m_nKind != QK_PAGE) return -1;
    // Whatever sub-kind the page had before is overwritten as it joins the menu. AddCategory, by
    // contrast, leaves the sub-kind of an added menu alone.
    pPage->SetSubKind(QPAGE_NORMAL);
    pPage->Stamp();
    return m_pages.Add(this, std::move(pPage));
}

int QCategory::AddPage(std::unique_ptr<QNode>& pPage) {
    auto* pTyped = dynamic_cast<QPage*>(pPage.get());
    if (!pTyped || pTyped->m_nKind != QK_PAGE) return -1;
    pPage.release();
    return AddPage(std::unique_ptr<QPage>(pTyped));
}

int QCategory::RemovePage(const QNode* pPage, std::unique_ptr<QPage>& removed) {
    if (!pPage || pPage->m_nKind != QK_PAGE) return -1;
    return m_pages.Detach(pPage, removed);
}

void QCategory::ClearPathMarks() {
    // A mark that stayed set would make GetButtonImageName add the path suffix for a menu that is
    // no longer on the path.
    m_nPathMark = 0;
    for (int i = 0; i < m_subMenus.GetCount(); ++i) m_subMenus.GetAt(i)->ClearPathMarks();
    for (int i = 0; i < m_pages.GetCount(); ++i) m_pages.GetAt(i)->ClearPathMarks();
}

// Like the two setters below, this changes only the kind. m_linkId and m_strLinkUrl are kept, so a
// menu switched back to a link kind still has its earlier target.
void QCategory::SetNormalMenu() {
    SetSubKind(QMENU_NORMAL);
    Stamp();
}

void QCategory::SetObjectLinkMenu() {
    SetSubKind(QMENU_OBJECT_LINK);
    Stamp();
}

void QCategory::SetUrlLinkMenu() {
    SetSubKind(QMENU_URL_LINK);
    Stamp();
}

void QCategory::SetLinkObject(const QObjectId& id) {
    m_linkId = id;
    SetObjectLinkMenu();
}

void QCategory::SetLinkUrl(std::u16string_view url) {
    m_strLinkUrl.assign(url);
    SetUrlLinkMenu();
}

// The labels are appended in the order that the indexes returned below assume, so the result fits
// only a list that was empty on entry.
int QCategory::GetMenuKindLabels(std::vector<std::u16string>& labels) const {
    labels.emplace_back(kMenuLabelNormal);
    labels.emplace_back(kMenuLabelObjectLink);
    labels.emplace_back(kMenuLabelUrlLink);
    // This compares the whole sub-kind, unlike the bit tests of IsNormalMenu and IsTopMenu, so a
    // sub-kind that combines bits falls to -1.
    switch (GetSubKind()) {
    case QMENU_NORMAL: return 0;
    case QMENU_OBJECT_LINK: return 1;
    case QMENU_URL_LINK: return 2;
    default: return -1;
    }
}

// Choosing the label of the kind the menu already has still stamps it.
bool QCategory::SetMenuKindByLabel(std::u16string_view label) {
    if (label == kMenuLabelNormal)
        SetNormalMenu();
    else if (label == kMenuLabelObjectLink)
        SetObjectLinkMenu();
    else if (label == kMenuLabelUrlLink)
        SetUrlLinkMenu();
    else
        return false;
    return true;
}

// A sub-menu that is a link returns null, so its whole subtree is passed over and the search goes
// on with the next one. A page held directly wins over pages deeper down.
QPage* QCategory::FindFirstPage() const {
    if (!IsNormalMenu()) return nullptr;
    if (m_pages.GetCount() > 0) return m_pages.GetAt(0);
    for (int i = 0; i < m_subMenus.GetCount(); ++i)
        if (QPage* pPage = m_subMenus.GetAt(i)->FindFirstPage()) return pPage;
    return nullptr;
}

namespace {

// The button style entry of the menu: the first style of the menu's level
// that has an image at the menu's index. A negative index (from a damaged
// file) has none.
const QMenuButtonStyle* FindButtonStyle(const QCategory& menu) {
    const QTemplateDefine* pDefine = FindMenuDefine(menu);
    if (!pDefine || menu.m_nButtonStyle < 0) return nullptr;
    const int nDepth = GetMenuDepth(&menu);
    // The negative check above has to come first: converted to an unsigned size, -1 would become a
    // huge index.
    const auto nIndex = static_cast<std::size_t>(menu.m_nButtonStyle);
    for (int i = 0; i < pDefine->GetMenuButtonStyleCount(); ++i) {
        const QMenuButtonStyle* pStyle = pDefine->GetMenuButtonStyle(i);
        // A style of the right level with too few images is passed over in favour of a later one.
        // For index 2 a style needs at least three images.
        if (pStyle && pStyle->m_nLevel == nDepth && pStyle->m_images.size() > nIndex) return pStyle;
    }
    return nullptr;
}

}  // namespace

bool QCategory::GetButtonTagTemplate(std::u16string& out) const {
    const QMenuButtonStyle* pStyle = FindButtonStyle(*this);
    if (!pStyle) return false;
    out = pStyle->m_strTagText;
    return true;
}

bool QCategory::GetButtonImageName(std::u16string& out) const {
    const QMenuButtonStyle* pStyle = FindButtonStyle(*this);
    if (!pStyle) return false;
    // The index needs no further check, because FindButtonStyle returns only styles that have an
    // image at it.
    out = pStyle->m_images[static_cast<std::size_t>(m_nButtonStyle)];
    if (m_nPathMark != 0) out += pStyle->m_strPathSuffix;
    return true;
}

void QCategory::SetButtonStyle(int nIndex) {
    // The reset comes first, so a refused index or a menu without a template ends at 0 rather than
    // at its old style.
    m_nButtonStyle = 0;
    const QTemplateDefine* pDefine = FindMenuDefine(*this);
    if (!pDefine || nIndex < 0) return;
    const int nDepth = GetMenuDepth(this);
    for (int i = 0; i < pDefine->GetMenuButtonStyleCount(); ++i) {
        const QMenuButtonStyle* pStyle = pDefine->GetMenuButtonStyle(i);
        // This is the condition FindButtonStyle uses, so an index accepted here finds its style
        // again as long as the menu's depth and the template stay the same. Further matches store
        // the same index.
        if (pStyle && pStyle->m_nLevel == nDepth && static_cast<std::size_t>(nIndex) < pStyle->m_images.size())
            m_nButtonStyle = nIndex;
    }
}

int GetMenuDepth(const QNode* pObject) {
    if (!pObject) return 0;
    int nDepth = 0;
    // The object itself is not counted, and the climb stops at the top menu or at the first parent
    // that is not a menu. A menu directly under the top menu has depth 0 and its sub-menu depth 1,
    // the figure compared with a style's m_nLevel.
    for (const QNode* p = pObject->m_pParent; p && p->m_nKind == QK_MENU && !(p->m_dwFlags & QMENU_TOP);
         p = p->m_pParent)
        ++nDepth;
    return nDepth;
}

QChildList<QCategory>& CopyCategoriesFrom(QChildList<QCategory>& dst, const QChildList<QCategory>& src) {
    return dst.CopyFrom(src);
}

}  // namespace zelk
