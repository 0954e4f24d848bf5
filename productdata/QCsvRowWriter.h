#pragma once
// Writes product rows from converted CSV values through one prepared
// statement, reused for every row: the fast road of the CSV conversion and
// the difference update, which write hundreds of thousands of rows where a
// record set would build its statement again for each.
//
// A value is checked and converted as the record sets do it for a text
// written into a field of that type (productdata/QFieldValueCoercion.h).
// A row with a value its field refuses is not written.

#include "platform/QSqlConnection.h"
#include "productdata/QFieldValueCoercion.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QDaoDatabase;

enum class QRowWrite {
    Written,
    Refused,  // a value does not fit its field, or the table's rules refuse the row
    Failed,   // the database failed; nothing more should be written
};

class QCsvRowWriter {
public:
    // Writing values[i] into field names[i] for every i from nFirst on
    // except nSkip, and the current time into each stamp field.
    // PrepareInsert appends rows, and a value given for a stamp field wins;
    // PrepareUpdate changes the row of a row id, and the stamp wins. false (GetLastError) when the table or one of the fields
    // is missing, or an appended row would leave a required field empty.
    bool PrepareInsert(QDaoDatabase& database, std::u16string_view table, const std::vector<std::u16string>& names,
                       int nFirst, int nSkip, const std::vector<std::u16string>& stamps);
    bool PrepareUpdate(QDaoDatabase& database, std::u16string_view table, const std::vector<std::u16string>& names,
                       int nFirst, int nSkip, const std::vector<std::u16string>& stamps);

    // values holds one text per name (as ConvertCsvRow makes them);
    // nRowId is the row an update changes.
    QRowWrite Write(const std::vector<std::u16string>& values, std::int64_t nRowId = 0);

    const std::u16string& GetLastError() const { return m_strLastError; }

private:
    struct Target {
        int m_nValue = -1;  // index into the values; -1 for a stamp
        std::uint16_t m_nType = 0;
        std::u16string m_strName;
    };

    bool Prepare(QDaoDatabase& database, std::u16string_view table, const std::vector<std::u16string>& names,
                 int nFirst, int nSkip, const std::vector<std::u16string>& stamps, bool bInsert);
    bool Bind(int nIndex, const Target& target, std::u16string_view text);
    bool BindUtf8(int nIndex, std::u16string_view text);

    QDaoDatabase* m_pDatabase = nullptr;
    QSqlStatement m_statement;
    std::vector<Target> m_targets;
    std::vector<std::string> m_utf8;  // each parameter's text of the row being written
    bool m_bUpdate = false;
    QCoercedValue m_coerced;  // the value being bound, its buffers kept from row to row
    std::u16string m_strDateText;  // the last date text read, and its stored form
    std::u16string m_strStoredDate;
    std::u16string m_strLastError;
};

}  // namespace zelk
