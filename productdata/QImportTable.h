#pragma once
// One table being copied into the in-memory database of a read-only file:
// it makes the table with unique, non-empty column names ("F1", "F2", ...
// for a blank name, as spreadsheets number them) and appends rows through
// one prepared statement.

#include "platform/QSqlConnection.h"
#include "productdata/QVariant.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QImportTable {
public:
    bool Create(QSqlConnection& connection, std::u16string_view table, const std::vector<std::u16string>& names,
                const std::vector<std::uint16_t>& types, std::u16string& error);
    // Values beyond the column count are dropped, missing ones are null.
    bool AddRow(const std::vector<QVariant>& values, std::u16string& error);

private:
    QSqlConnection* m_pConnection = nullptr;
    QSqlStatement m_insert;
    std::size_t m_nColumns = 0;
};

// Makes each name unique against the earlier ones (ignoring ASCII case) by
// appending "_2", "_3", ...; a blank name becomes "F<n>" (1-based).
std::vector<std::u16string> MakeUniqueNames(const std::vector<std::u16string>& names);

// Runs the import inside one transaction of the connection.
bool RunInTransaction(QSqlConnection& connection, std::u16string& error, const std::function<bool()>& import);

}  // namespace zelk
