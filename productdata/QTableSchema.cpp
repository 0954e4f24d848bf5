/*
 * Reads a table description by checked position or by exact name, and empties its information,
 * fields and names together.
 */
#include "productdata/QTableSchema.h"

namespace zelk {

bool QTableSchema::GetFieldInfo(int nIndex, QFieldInfo& out) const {
    if (nIndex < 0 || nIndex >= GetFieldCount()) return false;
    out = m_fields[static_cast<std::size_t>(nIndex)];
    return true;
}

int QTableSchema::IndexOfField(std::u16string_view name) const {
    // With duplicate names the lowest index wins.
    for (std::size_t i = 0; i < m_fieldNames.size(); ++i)
        if (m_fieldNames[i] == name) return static_cast<int>(i);
    return -1;
}

void QTableSchema::Clear() {
    m_info = QTableDefInfo{};
    m_fields.clear();
    m_fieldNames.clear();
}

}  // namespace zelk
