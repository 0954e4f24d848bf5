/*
 * Manages a page: the contents it owns, its summary, template and file names, and the temporary
 * copies it takes from a plug-in page. The record holds the contents followed by the three
 * strings; the list of plug-in copies is not written. InsertPluginContents appends copies and
 * notes their identifiers, and RemovePluginContents uses those notes to take the copies out again.
 * Keyword collection climbs the parent pointers, so it needs a page that is linked up to its site.
 */
#include "model/QPage.h"

#include "model/util/SafeName.h"
#include "model/util/StringUtil.h"
#include "platform/QArchive.h"

namespace zelk {

namespace {

constexpr int kImageItem = 16;
constexpr int kImageSelected = 15;
constexpr int kImageDisabled = 17;

}  // namespace

QPage::QPage() { QPage::Init(); }

QPage::~QPage() = default;

std::unique_ptr<QNode> QPage::RemoveChild(QNode* pChild) {
    // Contents are the only children a page has, so other kinds are turned away before the list is
    // searched.
    if (!pChild || pChild->m_nKind != QK_CONTENT) return nullptr;
    return m_contents.Detach(pChild);
}

int QPage::GetImageIndex(bool bNormal) const {
    if (!IsEnabled()) return kImageDisabled;
    return bNormal ? kImageItem : kImageSelected;
}

void QPage::Init() {
    // This must run first: it assigns the new identifier whose serial goes into the file name
    // below, for example "page_7_" for serial 7.
    QNode::Init();
    m_nKind = QK_PAGE;
    m_contents.Clear();
    m_strSummary.clear();
    m_strTemplateName.clear();
    m_strFileName = Format(u"page_%d_", m_id.m_nSerial);
    Stamp();
    m_pluginCopies.clear();
}

bool QPage::StoreMembers(QArchive& ar) {
    if (!ar.IsStoring() || ar.Failed()) return false;
    // A failed list is remembered but does not stop the strings from being written; the result
    // reports either failure.
    const bool bList = m_contents.Store(ar);
    ar.WriteString(m_strSummary);
    ar.WriteString(m_strTemplateName);
    ar.WriteString(m_strFileName);
    return bList && !ar.Failed();
}

bool QPage::LoadMembers(QArchive& ar) {
    if (!ar.IsLoading() || ar.Failed()) return false;
    // The strings follow the list in the stream, so after a failed list their position is unknown
    // and reading stops.
    if (!m_contents.Load(ar, this)) return false;
    m_strSummary = ar.ReadString();
    m_strTemplateName = ar.ReadString();
    m_strFileName = ar.ReadString();
    // Both names become paths of the builds; a file written elsewhere may
    // hold anything, so a name that would leave its folder is not taken.
    // The builds then choose the first page template again.
    if (!m_strFileName.empty() && !IsSafePathComponent(m_strFileName))
        m_strFileName = Format(u"page_%d_", m_id.m_nSerial);
    if (!m_strTemplateName.empty() && !IsSafePathComponent(m_strTemplateName)) m_strTemplateName.clear();
    return !ar.Failed();
}

bool QPage::AddToTree(QTreeItem parent, QTreeSink& tree, std::vector<QTreeItem>& items) {
    const QTreeItem item = InsertTreeItem(parent, tree, items);
    AddContentsToTree(m_contents, item, tree, items);
    return true;
}

QNode* QPage::FindById(const QObjectId& id) {
    if (m_id == id) return this;
    return FindInContents(m_contents, id);
}

int QPage::SetProperty(std::uint32_t nCodes, std::u16string_view text) {
    int nCount = 0;
    // The file name and the template name both become file names; one
    // notice is enough when a text is refused for both.
    const bool bNamesFile = (nCodes & (QP_PAGE_FILE | QP_PAGE_TEMPLATE)) != 0;
    // The text is checked only when a name is being set, so a summary alone may hold any
    // characters. When both names are asked for, the check uses the file name's label.
    const bool bSafe =
        bNamesFile && AcceptSafePathComponent(text, (nCodes & QP_PAGE_FILE) ? u"ファイル名" : u"テンプレート名");
    // A refused text blocks the names but not the summary: with the file and summary codes
    // together, only the summary changes and the result is 1.
    if ((nCodes & QP_PAGE_FILE) && bSafe) {
        m_strFileName.assign(text);
        Stamp();
        ++nCount;
    }
    if ((nCodes & QP_PAGE_TEMPLATE) && bSafe) {
        m_strTemplateName.assign(text);
        Stamp();
        ++nCount;
    }
    if (nCodes & QP_PAGE_SUMMARY) {
        m_strSummary.assign(text);
        Stamp();
        ++nCount;
    }
    return nCount;
}

bool QPage::GetProperty(std::uint32_t nCode, std::u16string& out) const {
    // When a code has several bits, one property is answered: file name before template name
    // before summary.
    if (nCode & QP_PAGE_FILE) {
        out = m_strFileName;
        return true;
    }
    if (nCode & QP_PAGE_TEMPLATE) {
        out = m_strTemplateName;
        return true;
    }
    if (nCode & QP_PAGE_SUMMARY) {
        out = m_strSummary;
        return true;
    }
    return false;
}

void QPage::AssignFrom(const QNode& source) {
    // A source of another class has no page members to offer, so only the common fields are taken
    // from it.
    if (const auto* pPage = dynamic_cast<const QPage*>(&source))
        Assign(*pPage);
    else
        CopyCommonFields(source);
}

void QPage::InitNew() {
    Init();
    SetName(u"ページ");
    SetTitle(u"ページタイトル");
    SetSubKind(QPAGE_NORMAL);
    Stamp();
    m_strSummary = u"ページ概要";
    Stamp();
    // This replaces the name given by Init with one that uses both halves of the identifier: {12,
    // 3} gives "page12_3".
    m_strFileName = Format(u"page%d_%d", m_id.m_nTime, m_id.m_nSerial);
    Stamp();
}

void QPage::InitNewPlugin() {
    Init();
    SetName(u"ページ");
    SetTitle(u"ページ");
    SetSubKind(QPAGE_PLUGIN);
    m_strFileName = Format(u"plug_%d_%d", m_id.m_nTime, m_id.m_nSerial);
    Stamp();
}

QPage& QPage::Assign(const QPage& source) {
    // Without this test, the page's content list would be both source and destination of the copy.
    if (&source == this) return *this;
    // The identifier is copied too, so a copy that is to live beside its source needs AssignNewIds
    // afterwards.
    CopyCommonFields(source);
    CopyContentsFrom(m_contents, source.m_contents);
    m_strSummary = source.m_strSummary;
    m_strTemplateName = source.m_strTemplateName;
    m_strFileName = source.m_strFileName;
    m_pluginCopies = source.m_pluginCopies;
    return *this;
}

void QPage::AssignNewIds() {
    // The page's own identifier is renewed before the loop because SetParent stores the parent's
    // identifier in each child; the other order would leave the children naming the old one.
    m_id.Renew();
    for (int i = 0; i < m_contents.GetCount(); ++i) {
        QContent* pChild = m_contents.GetAt(i);
        pChild->SetParent(this);
        pChild->AssignNewIds();
    }
}

int QPage::AddChild(std::unique_ptr<QContent>&& pChild) {
    // The content is moved from only after this test, so a refused one stays with the caller.
    if (!pChild || pChild->m_nKind != QK_CONTENT) return -1;
    const int nCount = m_contents.Add(this, std::move(pChild));
    Stamp();
    return nCount;
}

int QPage::AddChild(std::unique_ptr<QNode>& pChild) {
    auto* pContent = dynamic_cast<QContent*>(pChild.get());
    if (!pContent || pContent->m_nKind != QK_CONTENT) return -1;
    // Ownership passes from the generic pointer to a typed one. It is released only after class
    // and kind have been tested, so the other overload cannot refuse the object and have it
    // destroyed with the temporary pointer.
    pChild.release();
    return AddChild(std::unique_ptr<QContent>(pContent));
}

int QPage::RemoveContent(const QNode* pContent, std::unique_ptr<QContent>& removed) {
    return RemoveContentFrom(m_contents, *this, pContent, removed);
}

void QPage::ClearPathMarks() {
    m_nPathMark = 0;
    for (int i = 0; i < m_contents.GetCount(); ++i) m_contents.GetAt(i)->ClearPathMarks();
}

void QPage::SetTemplateName(std::u16string_view name) {
    m_strTemplateName.assign(name);
    Stamp();
}

int QPage::GetKeywords(std::u16string& out) const {
    // The climb starts at the page and stops at the nearest site. Without one the result is 0 and
    // out is left as it was.
    const QNode* pSite = this;
    while (pSite && pSite->m_nKind != QK_SITE) pSite = pSite->m_pParent;
    if (!pSite) return 0;

    // Tags are joined in the order site, menus from the nearest outwards, page, contents. With
    // site "a", menu "b", page ",c," and content "d" the text is "a,b,,c,,d"; it is reduced to
    // "a,b,c,d" and the result is 4.
    std::u16string text = pSite->m_strTags;
    for (const QNode* p = m_pParent; p; p = p->m_pParent) {
        if (p->m_nKind != QK_MENU || p->m_strTags.empty()) continue;
        if (!text.empty()) text += u',';
        text += p->m_strTags;
    }
    // The separator is added even if the page has no tags; the clean-up below removes the surplus.
    if (!text.empty()) text += u',';
    text += m_strTags;
    for (int i = 0; i < m_contents.GetCount(); ++i) {
        const QContent* pContent = m_contents.GetAt(i);
        if (pContent->m_nKind != QK_CONTENT) continue;
        std::u16string collected;
        pContent->CollectTags(collected);
        if (!collected.empty()) {
            text += u',';
            text += collected;
        }
    }
    // Tags that begin or end with "," leave runs of commas; each run stands
    // for one separator, so no keyword comes out empty.
    std::u16string list;
    list.reserve(text.size());
    for (char16_t c : text)
        if (c != u',' || list.empty() || list.back() != u',') list += c;
    // If nothing but commas was collected, there is no keyword, and out is emptied.
    const std::size_t nFirst = list.find_first_not_of(u',');
    if (nFirst == std::u16string::npos) {
        out.clear();
        return 0;
    }
    // Runs are already single commas, so this trims at most one from each end. Each comma left
    // then stands between two keywords, hence the count plus one.
    const std::size_t nLast = list.find_last_not_of(u',');
    out = list.substr(nFirst, nLast - nFirst + 1);
    int nCommas = 0;
    for (char16_t c : out)
        if (c == u',') ++nCommas;
    return nCommas + 1;
}

bool QPage::HasPlugInContent(std::u16string_view templateName) const {
    for (int i = 0; i < m_contents.GetCount(); ++i)
        if (m_contents.GetAt(i)->FindPlugInContent(templateName)) return true;
    return false;
}

// The result counts all copies the page holds at present, those of earlier calls included, because
// the list of copies is not emptied here.
int QPage::InsertPluginContents(const QPage* pPluginPage, bool bPublishing) {
    // A page never takes copies of its own contents.
    if (!pPluginPage || pPluginPage == this || !pPluginPage->IsPluginPage())
        return static_cast<int>(m_pluginCopies.size());
    for (int i = 0; i < pPluginPage->m_contents.GetCount(); ++i) {
        const QContent* pSource = pPluginPage->m_contents.GetAt(i);
        // The test looks at the page's own contents and at copies added earlier in this loop, so a
        // template already found there is not brought in again.
        if (HasPlugInContent(pSource->m_strTemplateName)) continue;
        // The source's identifier is noted because the copy keeps it; RemovePluginContents finds
        // the copy by it.
        m_pluginCopies.push_back(pSource->m_id);
        auto pCopy = std::make_unique<QContent>();
        pCopy->Assign(*pSource);
        // For publishing, the copy is enabled even where its source is disabled. The source itself
        // is not touched; otherwise the copy keeps the source's state.
        if (bPublishing) {
            pCopy->m_dwFlags |= QNF_ENABLED;
            pCopy->Stamp();
        }
        m_contents.Add(this, std::move(pCopy));
    }
    return static_cast<int>(m_pluginCopies.size());
}

int QPage::RemovePluginContents() {
    int nRemoved = 0;
    for (const QObjectId& id : m_pluginCopies) {
        // The copies were appended after the page's own contents, so the
        // last content with the identifier is the copy even when a content
        // of the page itself carries the same identifier.
        for (int i = m_contents.GetCount() - 1; i >= 0; --i) {
            QContent* pContent = m_contents.GetAt(i);
            if (pContent->m_id != id) continue;
            std::unique_ptr<QContent> removed;
            if (pContent->m_nKind == QK_CONTENT && m_contents.RemoveAt(i, removed) >= 0 && removed) {
                Stamp();
                ++nRemoved;
            }
            // One content is taken out per noted identifier, so an earlier content with the same
            // identifier stays in the page.
            break;
        }
    }
    // With the notes gone, a second call removes nothing and returns 0, and the next insertion
    // starts counting afresh.
    m_pluginCopies.clear();
    return nRemoved;
}

QChildList<QPage>& CopyPagesFrom(QChildList<QPage>& dst, const QChildList<QPage>& src) {
    return dst.CopyFrom(src);
}

}  // namespace zelk
