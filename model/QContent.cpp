#include "model/QContent.h"

#include "engine/QTemplateCache.h"
#include "model/QSite.h"
#include "model/util/StringUtil.h"
#include "platform/QArchive.h"

#include <cstdint>
#include <limits>

namespace zelk {

namespace {

constexpr int kImageItem = 19;
constexpr int kImageSelected = 18;
constexpr int kImageDisabled = 20;

// The smallest choice entry: an empty single-byte string.
constexpr std::size_t kMinChoiceBytes = 1;

// The site that holds the object: the object itself or its nearest ancestor
// of the site kind.
const QSite* FindHoldingSite(const QNode* pObject) {
    for (const QNode* p = pObject; p; p = p->m_pParent)
        if (p->m_nKind == QK_SITE) return dynamic_cast<const QSite*>(p);
    return nullptr;
}

// A text of decimal digits only, as a value from 1 to the largest int32.
bool ParsePageDataCount(std::u16string_view text, std::int32_t& out) {
    if (text.empty()) return false;
    std::int64_t nValue = 0;
    for (char16_t c : text) {
        const int nDigit = DecimalDigitValue(c);
        if (nDigit < 0) return false;
        nValue = nValue * 10 + nDigit;
        if (nValue > std::numeric_limits<std::int32_t>::max()) return false;
    }
    if (nValue < 1) return false;
    out = static_cast<std::int32_t>(nValue);
    return true;
}

}  // namespace

QContent::QContent() { QContent::Init(); }

QContent::~QContent() {
    if (m_ppEditorSlot && *m_ppEditorSlot == this) *m_ppEditorSlot = nullptr;
}

std::unique_ptr<QNode> QContent::RemoveChild(QNode* pChild) {
    if (!pChild) return nullptr;
    Stamp();
    if (pChild->m_nKind != QK_CONTENT) return nullptr;
    return m_contents.Detach(pChild);
}

int QContent::GetImageIndex(bool bNormal) const {
    if (!IsEnabled()) return kImageDisabled;
    return bNormal ? kImageItem : kImageSelected;
}

void QContent::Init() {
    QNode::Init();
    m_nKind = QK_CONTENT;
    m_dwFlags |= QCONTENT_GENERAL;
    Stamp();
    m_strTemplateName.clear();
    m_dataSetId = QObjectId::Null();
    m_nPageDataCount = kDefaultPageDataCount;
    m_choices.clear();
    m_nChoice = 0;
    m_nEditorPage = 0;
    m_nEditorRow = 0;
    m_nEditorField = 0;
    m_bPreviewTarget = 0;
    m_nSelectedRecord = -1;
    m_strSelectedField.clear();
    // m_ppEditorSlot stays: while the editor shows this content, the
    // destructor must still be able to clear the editor's pointer.
}

void QContent::Reset() {
    Init();
    m_contents.Clear();
}

bool QContent::StoreMembers(QArchive& ar) {
    if (!ar.IsStoring() || ar.Failed()) return false;
    const bool bList = m_contents.Store(ar);
    ar.WriteString(m_strTemplateName);
    ar.WriteInt32(static_cast<std::int32_t>(m_choices.size()));
    for (const std::u16string& choice : m_choices) ar.WriteString(choice);
    ar.WriteInt32(m_nChoice);
    m_dataSetId.Store(ar);
    ar.WriteInt32(m_nPageDataCount);
    return bList && !ar.Failed();
}

bool QContent::LoadMembers(QArchive& ar) {
    if (!ar.IsLoading() || ar.Failed()) return false;
    const bool bList = m_contents.Load(ar, this);
    if (!bList) return false;
    m_strTemplateName = ar.ReadString();
    m_choices.clear();
    const std::int32_t nChoices = ar.ReadInt32();
    if (nChoices > 0 && ar.CheckCount(nChoices, kMinChoiceBytes)) {
        m_choices.reserve(static_cast<std::size_t>(nChoices));
        for (std::int32_t i = 0; i < nChoices && !ar.Failed(); ++i) m_choices.push_back(ar.ReadString());
    }
    m_nChoice = ar.ReadInt32();
    // The builds index the choices by it; a negative value from a damaged
    // file is as unusable as one past the end.
    if (m_nChoice < 0 || m_nChoice >= static_cast<std::int32_t>(m_choices.size())) m_nChoice = 0;
    m_dataSetId.Load(ar);
    m_nPageDataCount = ar.ReadInt32();
    return !ar.Failed();
}

bool QContent::AddToTree(QTreeItem parent, QTreeSink& tree, std::vector<QTreeItem>& items) {
    const QTreeItem item = InsertTreeItem(parent, tree, items);
    AddContentsToTree(m_contents, item, tree, items);
    return true;
}

QNode* QContent::FindById(const QObjectId& id) {
    if (m_id == id) return this;
    return FindInContents(m_contents, id);
}

int QContent::SetProperty(std::uint32_t nCodes, std::u16string_view text) {
    int nCount = 0;
    if (nCodes & QP_CONTENT_TEMPLATE) {
        SetTemplate(text);
        ++nCount;
    }
    if (nCodes & QP_CONTENT_PAGE_DATA_COUNT) {
        if (ParsePageDataCount(text, m_nPageDataCount)) ++nCount;
    }
    return nCount;
}

bool QContent::GetProperty(std::uint32_t nCode, std::u16string& out) const {
    if (nCode & QP_CONTENT_CHOICE) {
        out = m_strTemplateName;
        return true;
    }
    if (nCode & QP_CONTENT_PAGE_DATA_COUNT) {
        out = Format(u"%d", m_nPageDataCount);
        return true;
    }
    return false;
}

void QContent::AssignFrom(const QNode& source) {
    if (const auto* pContent = dynamic_cast<const QContent*>(&source))
        Assign(*pContent);
    else
        CopyCommonFields(source);
}

void QContent::InitNew() {
    Init();
    SetName(u"コンテンツ" + m_id.ToString());
    SetTitle(Format(u"タイトル%d", m_id.m_nSerial));
    SetBody(u"<p>文章</p>");
}

QContent& QContent::Assign(const QContent& source) {
    if (&source == this) return *this;
    Reset();
    CopyCommonFields(source);
    CopyContentsFrom(m_contents, source.m_contents);
    m_strTemplateName = source.m_strTemplateName;
    m_choices = source.m_choices;
    m_nChoice = source.m_nChoice;
    m_dataSetId = source.m_dataSetId;
    m_nPageDataCount = source.m_nPageDataCount;
    return *this;
}

void QContent::AssignNewIds() {
    m_id.Renew();
    for (int i = 0; i < m_contents.GetCount(); ++i) {
        QContent* pChild = m_contents.GetAt(i);
        pChild->SetParent(this);
        pChild->AssignNewIds();
    }
}

int QContent::AddChild(std::unique_ptr<QContent>&& pChild) {
    if (!pChild || pChild->m_nKind != QK_CONTENT) return -1;
    const int nCount = m_contents.Add(this, std::move(pChild));
    Stamp();
    return nCount;
}

int QContent::AddChild(std::unique_ptr<QNode>& pChild) {
    auto* pContent = dynamic_cast<QContent*>(pChild.get());
    if (!pContent || pContent->m_nKind != QK_CONTENT) return -1;
    pChild.release();
    return AddChild(std::unique_ptr<QContent>(pContent));
}

int QContent::RemoveContent(const QNode* pContent, std::unique_ptr<QContent>& removed) {
    return RemoveContentFrom(m_contents, *this, pContent, removed);
}

void QContent::ClearPathMarks() {
    m_nPathMark = 0;
    for (int i = 0; i < m_contents.GetCount(); ++i) m_contents.GetAt(i)->ClearPathMarks();
}

void QContent::SetTemplate(std::u16string_view name) {
    m_choices.clear();
    m_nChoice = 0;
    m_strTemplateName.assign(name);
    if (const QSite* pSite = FindHoldingSite(this)) {
        if (const QCachedScript* pScript = pSite->m_templateCache.FindContentTemplate(name)) {
            if (pScript->m_strName.find(u',') != std::u16string::npos)
                SplitString(m_choices, pScript->m_strName, u",");
            else
                m_choices.push_back(pScript->m_strName);
        }
    }
    Stamp();
}

void QContent::SetGeneralContent() {
    SetSubKind(QCONTENT_GENERAL);
    Stamp();
}

void QContent::SetDataContent() {
    SetSubKind(QCONTENT_DATA);
    Stamp();
}

bool QContent::SetChoiceIndex(int nIndex) {
    if (nIndex < 0 || nIndex >= static_cast<int>(m_choices.size())) return false;
    m_nChoice = nIndex;
    return true;
}

bool QContent::GetDataSetName(std::u16string& out) const {
    const QSite* pSite = FindHoldingSite(m_pParent);
    if (!pSite) return false;
    if (!IsDataContent() || m_dataSetId.m_nSerial == 0) return false;
    const QNode* pDataSet = pSite->FindDataSetById(m_dataSetId);
    if (!pDataSet || pDataSet->m_nKind != QK_DATASET) return false;
    out = pDataSet->m_strName;
    return true;
}

const QContent* QContent::FindPlugInContent(std::u16string_view templateName) const {
    if (IsPlugInContent() && m_strTemplateName == templateName) return this;
    for (int i = 0; i < m_contents.GetCount(); ++i)
        if (const QContent* p = m_contents.GetAt(i)->FindPlugInContent(templateName)) return p;
    return nullptr;
}

void QContent::CollectTags(std::u16string& out) const {
    if (!m_strTags.empty()) {
        if (!out.empty()) out += u',';
        out += m_strTags;
    }
    for (int i = 0; i < m_contents.GetCount(); ++i) m_contents.GetAt(i)->CollectTags(out);
}

QChildList<QContent>& CopyContentsFrom(QChildList<QContent>& dst, const QChildList<QContent>& src) {
    return dst.CopyFrom(src);
}

void AddContentsToTree(const QChildList<QContent>& contents, QTreeItem parent, QTreeSink& tree,
                       std::vector<QTreeItem>& items) {
    for (int i = 0; i < contents.GetCount(); ++i) {
        QContent* pContent = contents.GetAt(i);
        if (pContent->m_nKind == QK_CONTENT) pContent->AddToTree(parent, tree, items);
    }
}

QNode* FindInContents(const QChildList<QContent>& contents, const QObjectId& id) {
    for (int i = 0; i < contents.GetCount(); ++i)
        if (QNode* p = contents.GetAt(i)->FindById(id)) return p;
    return nullptr;
}

int RemoveContentFrom(QChildList<QContent>& contents, QNode& owner, const QNode* pContent,
                      std::unique_ptr<QContent>& removed) {
    if (!pContent || pContent->m_nKind != QK_CONTENT) return -1;
    const int nIndex = contents.FindById(pContent->m_id);
    if (nIndex < 0 || contents.IsAt(nIndex, pContent) != 1) return -1;
    const int nCount = contents.RemoveAt(nIndex, removed);
    owner.Stamp();
    return nCount;
}

}  // namespace zelk
