/*
 * Owns the loaded data sources through unique_ptr in one vector. Add and Append both put new
 * entries at the end and only Clear takes entries out, so an index, or a pointer handed out by
 * Find or GetAt, stays good until Clear or the destructor runs.
 */
#include "model/QDataSourceList.h"

namespace zelk {

QDataSourceList::~QDataSourceList() { Clear(); }

bool QDataSourceList::Add(std::u16string_view definitionPath, std::u16string_view settingsPrefix) {
    auto pSource = std::make_unique<QDataSource>();
    if (!pSource->LoadDefinition(definitionPath, settingsPrefix)) return false;
    m_sources.push_back(std::move(pSource));
    return true;
}

int QDataSourceList::Append(std::unique_ptr<QDataSource> pSource) {
    if (!pSource) return -1;
    m_sources.push_back(std::move(pSource));
    return static_cast<int>(m_sources.size()) - 1;
}

int QDataSourceList::IndexOf(std::u16string_view prefix) const {
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        if (m_sources[i] && m_sources[i]->m_db.m_strPrefix == prefix) return static_cast<int>(i);
    }
    return -1;
}

// IndexOf's -1 for an unknown prefix goes straight into GetAt, whose range check turns it into
// null.
QDataSource* QDataSourceList::Find(std::u16string_view prefix) const { return GetAt(IndexOf(prefix)); }

QDataSource* QDataSourceList::GetAt(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_sources.size()) return nullptr;
    return m_sources[static_cast<std::size_t>(index)].get();
}

void QDataSourceList::Clear() {
    m_sources.clear();
    m_sources.shrink_to_fit();
}

}  // namespace zelk
