/*
 * Implements the fields and the archive record that every node kind shares. Store writes kind,
 * version, ids, flags, time, four texts and attributes, then calls StoreMembers; Load reads the
 * same order and ends with LoadMembers, so any change to one side needs its match in the other.
 * The text setters, SetEnabled and SetParent go through Stamp, which renews the modification time
 * and raises a change counter shared by all nodes. Loading and copying take over the source's time
 * and do not stamp.
 */
#include "model/QNode.h"

#include "platform/QArchive.h"

#include <atomic>
#include <ctime>

namespace zelk {

namespace {

constexpr char16_t kTextWrongKind[] =
    u"ファイルが壊れています。オブジェクトの種類が読み込み先と一致しません。";
constexpr char16_t kTextWrongVersion[] =
    u"ファイルが壊れているか、対応していない形式です。オブジェクトのバージョンが正しくありません。";

// The smallest attribute entry: two numbers and two empty single-byte strings.
constexpr std::size_t kMinAttributeBytes = 4 + 1 + 1 + 4;

}  // namespace

// No derived override can run during base construction, so the kind is 0 until a derived class
// sets it.
QNode::QNode() { QNode::Init(); }

QNode::~QNode() = default;

std::unique_ptr<QNode> QNode::RemoveChild(QNode* /*pChild*/) { return nullptr; }

int QNode::GetImageIndex(bool /*bNormal*/) const { return 0; }

// Init also stamps, so creating a node raises the change counter.
void QNode::Init() {
    m_nKind = 0;
    m_nVersion = QNODE_VERSION_CURRENT;
    m_dwFlags = QNF_ENABLED;
    m_id.Renew();
    m_parentId = QObjectId::Null();
    Stamp();
    m_strName.clear();
    m_strTitle.clear();
    m_strBody.clear();
    m_strTags.clear();
    m_pParent = nullptr;
    m_nPathMark = 0;
    m_attributes.clear();
}

void QNode::Reset() { Init(); }

bool QNode::Store(QArchive& ar) {
    if (!ar.IsStoring() || ar.Failed()) return false;
    // A node loaded from the old version is saved in the current layout, which includes the
    // attribute list.
    m_nVersion = QNODE_VERSION_CURRENT;
    ar.WriteInt32(m_nKind);
    ar.WriteInt32(m_nVersion);
    const bool bIds = m_id.Store(ar) && m_parentId.Store(ar);
    ar.WriteUInt32(m_dwFlags);
    // The record has room for 32 bits only; the low half is what the file
    // format keeps (readers take it as unsigned).
    ar.WriteUInt32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(m_tModified)));
    ar.WriteString(m_strName);
    ar.WriteString(m_strTitle);
    ar.WriteString(m_strBody);
    ar.WriteString(m_strTags);
    ar.WriteInt32(static_cast<std::int32_t>(m_attributes.size()));
    for (const QNodeAttribute& a : m_attributes) {
        ar.WriteInt32(a.m_nNumber1);
        ar.WriteString(a.m_strText1);
        ar.WriteString(a.m_strText2);
        ar.WriteInt32(a.m_nNumber2);
    }
    // The common fields are already in the archive here, so a false result does not mean that
    // nothing was written.
    if (!IsKnownKind(m_nKind)) return false;
    const bool bMembers = StoreMembers(ar);
    return bIds && bMembers && !ar.Failed();
}

bool QNode::Load(QArchive& ar) {
    if (!ar.IsLoading() || ar.Failed()) return false;
    // Records nest through the child lists of their members.
    QArchiveNesting nesting(ar);
    if (!nesting.Ok()) return false;

    const std::int32_t nKind = ar.ReadInt32();
    const std::int32_t nVersion = ar.ReadInt32();
    if (ar.Failed()) return false;
    // Compared before any field is assigned, so a record of the wrong kind leaves this node as it
    // was.
    if (nKind != m_nKind) {
        // This class's LoadMembers would misread another kind's members.
        ar.Fail(kTextWrongKind);
        return false;
    }
    m_nVersion = nVersion;
    if (nVersion != QNODE_VERSION_CURRENT && nVersion != QNODE_VERSION_OLD) {
        ar.Fail(kTextWrongVersion);
        return false;
    }

    const bool bIds = m_id.Load(ar) && m_parentId.Load(ar);
    m_dwFlags = ar.ReadUInt32();
    // Read as unsigned into the 64-bit field, so a stored 2147483648 stays positive instead of
    // turning negative.
    m_tModified = ar.ReadUInt32();
    m_strName = ar.ReadString();
    m_strTitle = ar.ReadString();
    m_strBody = ar.ReadString();
    m_strTags = ar.ReadString();
    // The old layout has no attribute count; reading one would consume the first bytes of the
    // members.
    if (nVersion == QNODE_VERSION_CURRENT) {
        const std::int32_t nCount = ar.ReadInt32();
        if (nCount > 0 && ar.CheckCount(nCount, kMinAttributeBytes)) {
            m_attributes.reserve(m_attributes.size() + static_cast<std::size_t>(nCount));
            for (std::int32_t i = 0; i < nCount && !ar.Failed(); ++i) {
                QNodeAttribute a;
                a.m_nNumber1 = ar.ReadInt32();
                a.m_strText1 = ar.ReadString();
                a.m_strText2 = ar.ReadString();
                a.m_nNumber2 = ar.ReadInt32();
                // An entry is kept only when all four of its values were read.
                if (!ar.Failed()) m_attributes.push_back(std::move(a));
            }
        }
    }
    // Stops before LoadMembers can interpret bytes from a failed archive. Common fields already
    // assigned are not rolled back.
    if (ar.Failed()) return false;
    if (!IsKnownKind(m_nKind)) return false;
    const bool bMembers = LoadMembers(ar);
    return bIds && bMembers && !ar.Failed();
}

// The defaults succeed without touching the archive, since Store and Load report success only when
// this step does.
bool QNode::StoreMembers(QArchive& /*ar*/) { return true; }

bool QNode::LoadMembers(QArchive& /*ar*/) { return true; }

QTreeItem QNode::InsertTreeItem(QTreeItem parent, QTreeSink& tree, std::vector<QTreeItem>& items) {
    // The item's data is this node's address, so the node has to outlive the item.
    const QTreeItem item = tree.InsertItem(parent, m_strName, GetImageIndex(true), GetImageIndex(false), this);
    items.push_back(item);
    return item;
}

bool QNode::AddToTree(QTreeItem parent, QTreeSink& tree, std::vector<QTreeItem>& items) {
    InsertTreeItem(parent, tree, items);
    return true;
}

// Tests this node alone and looks at no children.
QNode* QNode::FindById(const QObjectId& id) { return m_id == id ? this : nullptr; }

int QNode::SetProperty(std::uint32_t /*nCodes*/, std::u16string_view /*text*/) { return 0; }

bool QNode::GetProperty(std::uint32_t /*nCode*/, std::u16string& /*out*/) const { return false; }

void QNode::AssignFrom(const QNode& source) { CopyCommonFields(source); }

// Stamps even when the text is the same as before.
void QNode::SetName(std::u16string_view text) {
    m_strName.assign(text);
    Stamp();
}

void QNode::SetTitle(std::u16string_view text) {
    m_strTitle.assign(text);
    Stamp();
}

void QNode::SetBody(std::u16string_view text) {
    m_strBody.assign(text);
    Stamp();
}

void QNode::SetEnabled(bool bEnabled) {
    if (bEnabled)
        m_dwFlags |= QNF_ENABLED;
    else
        m_dwFlags &= ~QNF_ENABLED;
    Stamp();
}

// The pointer is not part of the record; the parent's id, copied here, is what Store writes for
// the link.
void QNode::SetParent(QNode* pParent) {
    m_pParent = pParent;
    Stamp();
    m_parentId = pParent ? pParent->m_id : QObjectId::Null();
}

void QNode::SetSubKind(std::uint32_t nSubKind) {
    // Bits of nSubKind outside the mask are dropped and the other flags kept. Unlike SetEnabled,
    // this does not stamp.
    m_dwFlags = (m_dwFlags & ~QNF_SUBKIND_MASK) | (nSubKind & QNF_SUBKIND_MASK);
}

namespace {
std::atomic<std::uint64_t> s_nChangeCount{0};
}

// The time has whole seconds, so two changes within one second look alike there; the counter still
// tells them apart. Relaxed order is enough for a bare count, but it orders no other data between
// threads.
void QNode::Stamp() {
    m_tModified = static_cast<std::int64_t>(std::time(nullptr));
    s_nChangeCount.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t QNode::GetChangeCount() { return s_nChangeCount.load(std::memory_order_relaxed); }

// nCodes may combine several bits: QP_NAME | QP_TAGS sets both fields and counts 2, plus whatever
// SetProperty reports for the same bits.
int QNode::SetFieldText(std::uint32_t nCodes, std::u16string_view text) {
    int nCount = 0;
    std::u16string* const fields[] = {&m_strName, &m_strTitle, &m_strBody, &m_strTags};
    const std::uint32_t codes[] = {QP_NAME, QP_TITLE, QP_BODY, QP_TAGS};
    for (int i = 0; i < 4; ++i) {
        if (nCodes & codes[i]) {
            fields[i]->assign(text);
            Stamp();
            ++nCount;
        }
    }
    if (IsKnownKind(m_nKind)) nCount += SetProperty(nCodes, text);
    return nCount;
}

// Only one field is returned, the first match in this order: QP_TITLE | QP_TAGS yields the title.
bool QNode::GetFieldText(std::uint32_t nCode, std::u16string& out) const {
    if (nCode & QP_NAME) {
        out = m_strName;
        return true;
    }
    if (nCode & QP_TITLE) {
        out = m_strTitle;
        return true;
    }
    if (nCode & QP_BODY) {
        out = m_strBody;
        return true;
    }
    if (nCode & QP_TAGS) {
        out = m_strTags;
        return true;
    }
    return IsKnownKind(m_nKind) && GetProperty(nCode, out);
}

// The copy takes the same id, time and parent pointer as the source, so both then answer to one
// id. The parent is not told of the copy.
void QNode::CopyCommonFields(const QNode& source) {
    if (&source == this) return;
    m_nKind = source.m_nKind;
    m_nVersion = source.m_nVersion;
    m_id = source.m_id;
    m_parentId = source.m_parentId;
    m_dwFlags = source.m_dwFlags;
    m_tModified = source.m_tModified;
    m_strName = source.m_strName;
    m_strTitle = source.m_strTitle;
    m_strBody = source.m_strBody;
    m_strTags = source.m_strTags;
    m_pParent = source.m_pParent;
    m_nPathMark = source.m_nPathMark;
    m_attributes = source.m_attributes;
}

}  // namespace zelk
