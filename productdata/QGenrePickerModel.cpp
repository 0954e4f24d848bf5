/*
 * Keeps two forms of one genre choice in step: check flags on a copied tree and marked path
 * strings in a copied condition. Begin turns the strings into flags, RebuildChosenList turns the
 * flags back into strings, and Accept pairs the strings with numbers and copies the result to the
 * condition that Begin was given. That condition is held by pointer, so it must still exist when
 * Accept runs.
 */
#include "productdata/QGenrePickerModel.h"

#include "model/QNameChoice.h"
#include "model/util/StringUtil.h"

namespace zelk {

namespace {

// Every node whose check is set, parent before children, in tree order.
void CollectChecked(QGenreNode& node, std::vector<QGenreNode*>& out) {
    // Children are pushed last to first, so the first child is popped next and its whole branch is
    // finished before its sibling starts.
    std::vector<QGenreNode*> stack{&node};
    while (!stack.empty()) {
        QGenreNode* pNode = stack.back();
        stack.pop_back();
        if (pNode->m_bChecked) out.push_back(pNode);
        for (auto it = pNode->m_children.rbegin(); it != pNode->m_children.rend(); ++it) stack.push_back(it->get());
    }
}

// The entry's genre path below TOP, without marks and trailing ">".
std::u16string EntryPath(std::u16string_view entry) {
    std::u16string path(entry);
    ReplaceAll(path, std::u16string(1, kMarkChecked), u"");
    ReplaceAll(path, std::u16string(1, kMarkUnchecked), u"");
    while (!path.empty() && path.back() == u'>') path.pop_back();
    return path;
}

}  // namespace

std::u16string QGenrePickerModel::PathText(const QGenreNode& node) {
    std::vector<const QGenreNode*> chain;
    for (const QGenreNode* p = &node; p; p = p->GetParent()) chain.push_back(p);
    std::u16string text;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!text.empty()) text += u'>';
        text += (*it)->GetName();
    }
    return text;
}

void QGenrePickerModel::Begin(const QGenreNode& tree, QCondition& target) {
    m_root.CopyTree(tree);
    m_condition.CopyFrom(target);
    m_pTarget = &target;
    for (const std::u16string& entry : m_condition.m_texts) {
        std::vector<std::u16string> levels;
        SplitString(levels, u"TOP>" + EntryPath(entry), u">");
        int nDepth = 0;
        // An entry whose path the tree lacks checks no node, so the next RebuildChosenList drops
        // it.
        if (QGenreNode* pNode = m_root.FindPath(levels, nDepth)) pNode->m_bChecked = 1;
    }
}

void QGenrePickerModel::RebuildChosenList() {
    // Gathered before the list is cleared, and spelled with the checked mark, because the rebuilt
    // entries start out checked and are compared as whole strings below.
    std::vector<std::u16string> unchecked;
    for (const std::u16string& entry : m_condition.m_texts)
        if (!entry.empty() && entry[0] == kMarkUnchecked) unchecked.push_back(kMarkChecked + entry.substr(1));
    m_condition.m_texts.clear();
    std::vector<QGenreNode*> nodes;
    CollectChecked(m_root, nodes);
    for (const QGenreNode* pNode : nodes) {
        std::u16string path = PathText(*pNode);
        ReplaceAll(path, u"TOP>", u"");
        m_condition.m_texts.push_back(kMarkChecked + path);
    }
    for (std::u16string& entry : m_condition.m_texts)
        for (const std::u16string& was : unchecked)
            if (entry == was) entry[0] = kMarkUnchecked;
}

void QGenrePickerModel::Accept() {
    if (!m_pTarget) return;
    // If the target holds A with 6 and B with 2 and the new choice is B and C, B takes over 2 and
    // C keeps the default 6.
    m_condition.m_numbers.assign(m_condition.m_texts.size(), kNewGenreBits);
    for (std::size_t j = 0; j < m_pTarget->m_texts.size(); ++j) {
        const std::u16string before = MarkedName(m_pTarget->m_texts[j]);
        for (std::size_t k = 0; k < m_condition.m_texts.size(); ++k)
            if (MarkedName(m_condition.m_texts[k]) == before && j < m_pTarget->m_numbers.size())
                m_condition.m_numbers[k] = m_pTarget->m_numbers[j];
    }
    m_pTarget->CopyFrom(m_condition);
}

}  // namespace zelk
