#include "productdata/QFilterGroup.h"

#include "productdata/QMemoryTable.h"

namespace zelk {

QFilterGroup* QFilterGroup::AddGroup(int nConnective) {
    m_groups.push_back(std::make_unique<QFilterGroup>(nConnective, this));
    m_order.push_back({true, static_cast<int>(m_groups.size()) - 1});
    return m_groups.back().get();
}

QFilterTerm* QFilterGroup::AddTerm() {
    m_terms.push_back(std::make_unique<QFilterTerm>());
    m_order.push_back({false, static_cast<int>(m_terms.size()) - 1});
    return m_terms.back().get();
}

void QFilterGroup::RemoveAll() {
    m_groups.clear();
    m_terms.clear();
    m_order.clear();
}

void QFilterGroup::Evaluate(const QMemoryTable& table) {
    m_nRowCount = table.GetRowCount();
    for (auto& pGroup : m_groups) pGroup->Evaluate(table);
    for (auto& pTerm : m_terms) pTerm->Evaluate(table);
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
    m_bitmap.CopyFrom(bitmapOf(m_order.front()), m_nRowCount);
    // The first item joined with itself would change nothing.
    for (std::size_t i = 1; i < m_order.size(); ++i) {
        const QRowBitmap& other = bitmapOf(m_order[i]);
        switch (connectiveOf(m_order[i])) {
            case QFC_AND: m_bitmap.And(other, m_nRowCount); break;
            case QFC_OR: m_bitmap.Or(other, m_nRowCount); break;
            default: break;
        }
    }
    for (const Item& item : m_order) bitmapOf(item) = QRowBitmap();
}

std::unique_ptr<QFilterGroup> QFilterGroup::Clone(QFilterGroup* pParent) const {
    auto pCopy = std::make_unique<QFilterGroup>(m_nConnective, pParent);
    for (const auto& pGroup : m_groups) pCopy->m_groups.push_back(pGroup->Clone(pCopy.get()));
    for (const auto& pTerm : m_terms) pCopy->m_terms.push_back(pTerm->Clone());
    pCopy->m_order = m_order;
    pCopy->m_nRowCount = m_nRowCount;
    if (m_bitmap.IsAllocated()) pCopy->m_bitmap.CopyFrom(m_bitmap, m_nRowCount);
    return pCopy;
}

}  // namespace zelk
