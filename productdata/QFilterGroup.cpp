/*
 * Builds a tree of groups and terms and evaluates it to one bitmap of selected rows. Each child is
 * recorded in the list for its kind and in m_order, which alone keeps the order of the text.
 * Evaluation walks m_order and hands each child the rows where its answer still counts, recursing
 * through child groups.
 */
#include "productdata/QFilterGroup.h"

#include "productdata/QMemoryTable.h"

namespace zelk {

QFilterGroup* QFilterGroup::AddGroup(int nConnective) {
    // The child is held by pointer, so the address returned stays valid while m_groups grows,
    // until RemoveAll or the group's end.
    m_groups.push_back(std::make_unique<QFilterGroup>(nConnective, this));
    m_order.push_back({true, static_cast<int>(m_groups.size()) - 1});
    return m_groups.back().get();
}

// Unlike AddGroup it takes no connective: the caller sets it through the returned pointer before
// Evaluate reads it.
QFilterTerm* QFilterGroup::AddTerm() {
    m_terms.push_back(std::make_unique<QFilterTerm>());
    m_order.push_back({false, static_cast<int>(m_terms.size()) - 1});
    return m_terms.back().get();
}

// The three lists are emptied together because m_order holds indexes into the other two.
void QFilterGroup::RemoveAll() {
    m_groups.clear();
    m_terms.clear();
    m_order.clear();
}

void QFilterGroup::Evaluate(const QMemoryTable& table, const QRowBitmap* pCare) {
    m_nRowCount = table.GetRowCount();
    if (pCare && !pCare->IsAllocated()) pCare = nullptr;
    if (m_order.empty()) {
        m_bitmap.SetAll(m_nRowCount);
        return;
    }
    auto bitmapOf = [this](const Item& item) -> QRowBitmap& {
        return item.bGroup ? m_groups[static_cast<std::size_t>(item.nIndex)]->m_bitmap
                           : m_terms[static_cast<std::size_t>(item.nIndex)]->m_bitmap;
    };
    auto connectiveOf = [this](const Item& item) {
        return item.bGroup ? m_groups[static_cast<std::size_t>(item.nIndex)]->m_nConnective
                           : m_terms[static_cast<std::size_t>(item.nIndex)]->m_nConnective;
    };
    auto evaluate = [&](const Item& item, const QRowBitmap* pItemCare) {
        if (item.bGroup)
            m_groups[static_cast<std::size_t>(item.nIndex)]->Evaluate(table, pItemCare);
        else
            m_terms[static_cast<std::size_t>(item.nIndex)]->Evaluate(table, pItemCare);
    };
    // The first item's connective is never looked at.
    evaluate(m_order.front(), pCare);
    m_bitmap.CopyFrom(bitmapOf(m_order.front()), m_nRowCount);
    bitmapOf(m_order.front()) = QRowBitmap();
    // The first item joined with itself would change nothing.
    for (std::size_t i = 1; i < m_order.size(); ++i) {
        const int nConnective = connectiveOf(m_order[i]);
        if (nConnective != QFC_AND && nConnective != QFC_OR) continue;  // joins nothing
        // With rows so far 1100, an "&&" item is evaluated on 1100 and an "||" item on 0011.
        // Whatever it yields elsewhere is masked by the join. A pCare of 1010 narrows these to
        // 1000 and 0010.
        m_care.CopyFrom(m_bitmap, m_nRowCount);
        if (nConnective == QFC_OR) m_care.Invert(m_nRowCount);
        if (pCare) m_care.And(*pCare, m_nRowCount);
        evaluate(m_order[i], &m_care);
        QRowBitmap& other = bitmapOf(m_order[i]);
        if (nConnective == QFC_AND)
            m_bitmap.And(other, m_nRowCount);
        else
            m_bitmap.Or(other, m_nRowCount);
        other = QRowBitmap();
    }
    m_care = QRowBitmap();
}

std::unique_ptr<QFilterGroup> QFilterGroup::Clone(QFilterGroup* pParent) const {
    auto pCopy = std::make_unique<QFilterGroup>(m_nConnective, pParent);
    // Children get the copy as parent, and keeping both lists in sequence keeps the indexes in
    // m_order valid.
    for (const auto& pGroup : m_groups) pCopy->m_groups.push_back(pGroup->Clone(pCopy.get()));
    for (const auto& pTerm : m_terms) pCopy->m_terms.push_back(pTerm->Clone());
    pCopy->m_order = m_order;
    pCopy->m_nRowCount = m_nRowCount;
    if (m_bitmap.IsAllocated()) pCopy->m_bitmap.CopyFrom(m_bitmap, m_nRowCount);
    return pCopy;
}

}  // namespace zelk
