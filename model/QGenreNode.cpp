#include "model/QGenreNode.h"

#include "platform/QArchive.h"

namespace zelk {

namespace {

// The smallest record: an empty name in the single-byte string form (one
// length byte), the check state and the child count.
constexpr std::size_t kMinRecordBytes = 1 + 4 + 4;

// A tree deeper than the archive's nesting limit could be saved but never
// loaded again, so paths stop growing there.
constexpr int kMaxTreeHeight = QArchive::kMaxNesting;

int DepthOf(const QGenreNode* pNode) {
    int depth = 0;
    for (const QGenreNode* p = pNode->m_pParent; p != nullptr && depth <= kMaxTreeHeight; p = p->m_pParent) ++depth;
    return depth;
}

}  // namespace

QGenreNode::QGenreNode(QGenreNode* pParent, std::u16string_view name) : m_pParent(pParent), m_strName(name) {}

QGenreNode::~QGenreNode() { DeleteChildren(); }

void QGenreNode::DeleteChildren() {
    m_children.clear();
    m_pParent = nullptr;
}

void QGenreNode::CopyTree(const QGenreNode& source) {
    if (&source == this) return;
    // The copy is built beside this node and moved in at the end, so a
    // source inside the subtree being replaced is still whole while it is
    // read.
    QGenreNode staging(nullptr, u"");
    struct Pending {
        const QGenreNode* pSource;
        QGenreNode* pCopy;
        int depth;
    };
    std::vector<Pending> pending{{&source, &staging, DepthOf(this)}};
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        if (next.depth + 1 >= kMaxTreeHeight) continue;
        for (const auto& pChild : next.pSource->m_children) {
            next.pCopy->AddChild(std::make_unique<QGenreNode>(nullptr, pChild->m_strName));
            QGenreNode* pCopied = next.pCopy->m_children.back().get();
            pCopied->m_bChecked = pChild->m_bChecked;
            pending.push_back({pChild.get(), pCopied, next.depth + 1});
        }
    }
    m_strName = source.m_strName;
    m_bChecked = source.m_bChecked;
    m_children = std::move(staging.m_children);
    for (auto& pChild : m_children) pChild->m_pParent = this;
}

int QGenreNode::AddChild(std::unique_ptr<QGenreNode> pChild) {
    if (pChild) {
        pChild->m_pParent = this;
        m_children.push_back(std::move(pChild));
    }
    return GetChildCount();
}

int QGenreNode::FindChild(std::u16string_view name) const {
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i]->m_strName == name) return static_cast<int>(i);
    }
    return -1;
}

QGenreNode* QGenreNode::GetChild(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_children.size()) return nullptr;
    return m_children[static_cast<std::size_t>(index)].get();
}

int QGenreNode::AddPath(std::u16string_view path) {
    // Level by level without recursion: a genre text of the product data can
    // be long, and its depth must not reach the stack.
    QGenreNode* pNode = this;
    int depth = DepthOf(this);
    while (true) {
        const std::size_t pos = path.find(u'>');
        const std::u16string_view head = pos == std::u16string_view::npos ? path : path.substr(0, pos);
        const std::u16string_view rest = pos == std::u16string_view::npos ? std::u16string_view() : path.substr(pos + 1);
        if (head.empty()) return 1;
        if (depth + 1 >= kMaxTreeHeight) return 1;
        const int index = pNode->FindChild(head);
        if (index >= 0) {
            pNode = pNode->m_children[static_cast<std::size_t>(index)].get();
        } else {
            pNode->AddChild(std::make_unique<QGenreNode>(pNode, head));
            pNode = pNode->m_children.back().get();
        }
        ++depth;
        if (rest.empty()) return 1;
        path = rest;
    }
}

QGenreNode* QGenreNode::FindPath(const std::vector<std::u16string>& levels, int& nDepth) {
    if (nDepth < 0 || static_cast<std::size_t>(nDepth) >= levels.size()) return nullptr;
    if (m_strName != levels[static_cast<std::size_t>(nDepth)]) return nullptr;
    if (static_cast<std::size_t>(nDepth) + 1 == levels.size()) return this;
    ++nDepth;
    for (const auto& pChild : m_children) {
        if (QGenreNode* pFound = pChild->FindPath(levels, nDepth)) return pFound;
    }
    --nDepth;
    return nullptr;
}

bool QGenreNode::AddToTree(QTreeItem parentItem, QTreeSink& tree, std::vector<QTreeItem>& items) {
    const bool bOwnItem = m_pParent != nullptr;
    QTreeItem item;  // the tree's root for a root node
    if (bOwnItem) {
        item = tree.InsertItem(parentItem, m_strName, kGenreImage, kGenreSelectedImage, this);
        items.push_back(item);
    }
    for (const auto& pChild : m_children) pChild->AddToTree(item, tree, items);
    if (bOwnItem) tree.SetItemChecked(item, m_bChecked != 0);
    return true;
}

bool QGenreNode::Save(QArchive& ar) {
    if (!ar.IsStoring()) return false;
    ar.WriteString(m_strName);
    ar.WriteInt32(m_bChecked);
    ar.WriteInt32(static_cast<std::int32_t>(m_children.size()));
    for (const auto& pChild : m_children) pChild->Save(ar);
    return !ar.Failed();
}

bool QGenreNode::Load(QArchive& ar) {
    if (!ar.IsLoading()) return false;
    // The parent is not part of the record: a node loaded in place keeps
    // its link to the node above.
    QGenreNode* pParent = m_pParent;
    DeleteChildren();
    const bool bOk = LoadRecord(ar);
    m_pParent = pParent;
    return bOk;
}

bool QGenreNode::LoadRecord(QArchive& ar) {
    QArchiveNesting nesting(ar);
    if (!nesting.Ok()) return false;
    m_strName = ar.ReadString();
    m_bChecked = ar.ReadInt32();
    const std::int32_t count = ar.ReadInt32();
    if (ar.Failed() || !ar.CheckCount(count, kMinRecordBytes)) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        auto pChild = std::make_unique<QGenreNode>(nullptr, u"");
        const bool bOk = pChild->LoadRecord(ar);
        // What was read before any damage stays in the tree.
        AddChild(std::move(pChild));
        if (!bOk || ar.Failed()) return false;
    }
    return true;
}

}  // namespace zelk
