/*
 * Appends named variables to a list and reads or changes integers in it by position. The additions
 * return the new count, so a new entry's index is one less than the result.
 */
#include "engine/QScriptVariableList.h"

namespace zelk {

int QScriptVariableList::AddInt(std::u16string_view name, int32_t value) {
    QScriptVariable v;
    v.m_nKind = QSV_INT;
    v.m_strName = name;
    v.m_nValue = value;
    m_items.push_back(std::move(v));
    return GetCount();
}

int QScriptVariableList::AddString(std::u16string_view name, std::u16string_view text) {
    QScriptVariable v;
    v.m_nKind = QSV_STRING;
    v.m_strName = name;
    v.m_strText = text;
    m_items.push_back(std::move(v));
    return GetCount();
}

int QScriptVariableList::IndexOf(std::u16string_view name) const {
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].m_strName == name) return static_cast<int>(i);
    }
    return -1;
}

bool QScriptVariableList::SetIntAt(int index, std::u16string_view name, int32_t value) {
    // The name must match as well as the index, so an index kept from before the list changed is
    // refused instead of reaching another variable. The kind is not checked.
    if (index < 0 || index >= GetCount() || m_items[index].m_strName != name) return false;
    m_items[index].m_nValue = value;
    return true;
}

bool QScriptVariableList::GetIntAt(int index, std::u16string_view name, int32_t& value) const {
    // On failure the caller's value is left untouched.
    if (index < 0 || index >= GetCount() || m_items[index].m_strName != name) return false;
    value = m_items[index].m_nValue;
    return true;
}

}  // namespace zelk
