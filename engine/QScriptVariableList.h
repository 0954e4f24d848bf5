#pragma once
// Script variables: the variables a compiled scope declares, the caller's
// environment list, and the saved-value table all share this list type.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

constexpr uint32_t QSV_INT = 0x1;
constexpr uint32_t QSV_DOUBLE = 0x10;
constexpr uint32_t QSV_STRING = 0x100;

struct QScriptVariable {
    uint32_t m_nKind = 0;
    std::u16string m_strName;
    std::u16string m_strText;
    int32_t m_nValue = 0;
    double m_dValue = 0.0;
    // The page build (counted by QScriptInterpreter::BeginPageBuild) whose
    // run last assigned the value; kept for declared variables only.
    uint32_t m_nBuild = 0;
};

// Ordered by insertion; lookups are linear by exact name and the first entry
// with a name wins, so a later duplicate stays hidden.
class QScriptVariableList {
public:
    int AddInt(std::u16string_view name, int32_t value);
    int AddString(std::u16string_view name, std::u16string_view text);
    bool Has(std::u16string_view name) const { return IndexOf(name) >= 0; }
    int IndexOf(std::u16string_view name) const;
    bool SetIntAt(int index, std::u16string_view name, int32_t value);
    bool GetIntAt(int index, std::u16string_view name, int32_t& value) const;

    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    void Clear() { m_items.clear(); }

    std::vector<QScriptVariable> m_items;
};

}  // namespace zelk
