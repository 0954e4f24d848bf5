#pragma once
// The description of one table (or of the fields of one query): the table's
// information and its fields in field order.

#include <cstdint>
#include <string>
#include <vector>

namespace zelk {

struct QFieldInfo {
    std::u16string m_strName;
    std::uint16_t m_nType = 0;        // QDB_* field type
    std::int32_t m_nSize = 0;         // bytes of a fixed-size type, 255 for text, 0 for memo and binary
    std::uint32_t m_nAttributes = 0;  // QDB_AUTOINCR_FIELD
    std::int32_t m_nOrdinalPosition = 0;
    bool m_bRequired = false;
    bool m_bAllowZeroLength = true;
    std::u16string m_strSourceField;  // the table column behind a query field
    std::u16string m_strSourceTable;
    std::u16string m_strDefaultValue;  // as the schema writes it, empty for none
};

struct QTableDefInfo {
    std::u16string m_strName;
    bool m_bUpdatable = false;
    bool m_bSystem = false;  // a table of the engine itself
    std::int64_t m_nRecordCount = 0;
};

class QTableSchema {
public:
    // Copies field i; false when i is out of range.
    bool GetFieldInfo(int nIndex, QFieldInfo& out) const;
    int GetFieldCount() const { return static_cast<int>(m_fields.size()); }
    // Index of the field of exactly that name, -1 when none.
    int IndexOfField(std::u16string_view name) const;
    void Clear();

    QTableDefInfo m_info;
    std::vector<QFieldInfo> m_fields;
    std::vector<std::u16string> m_fieldNames;
};

}  // namespace zelk
