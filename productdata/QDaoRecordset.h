#pragma once
// The one way of reading and writing rows of a product database: a dynaset
// over an SQL text on a QDaoDatabase, rows addressed by their 0-based record
// number, values read and written by field name or index.
//
// At open the record set takes the row ids of its query's rows in order (the
// query's own order, else the table's row order), so record numbers stay
// put and equal the in-memory table's row numbers; a row is then read by its
// position through one prepared statement, never by running the query
// again. Only a query that reads one table row for row can be written
// through; any other query is read once into memory and is read-only.
//
// Writes coerce values as the field's type demands: a text that is not a
// number is not stored in a number field, a text that is not a date not in a
// date field. Every failure returns -1 or false and leaves a Japanese text
// in GetLastError; nothing here shows a window (the caller decides).

#include "productdata/QTableSchema.h"
#include "productdata/QVariant.h"
#include "platform/QSqlConnection.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QDaoDatabase;

inline constexpr int QDAO_READ_ONLY = 4;   // open for reading
inline constexpr int QDAO_CONSISTENT = 32;  // open for editing: appends and deletes need it

class QDaoRecordset {
public:
    QDaoRecordset() = default;
    explicit QDaoRecordset(QDaoDatabase* pDatabase);
    virtual ~QDaoRecordset();
    QDaoRecordset(const QDaoRecordset&) = delete;
    QDaoRecordset& operator=(const QDaoRecordset&) = delete;

    // Reset, then binds the record set to the database (not owned).
    void Attach(QDaoDatabase* pDatabase);
    // Closes and forgets everything, the database included.
    void Reset();
    // Closes the open query; the database, options and field description stay.
    void CloseRecordset();
    bool IsAttached() const { return m_pDatabase != nullptr; }
    bool IsOpen() const { return m_bOpen; }

    // Opens the SQL text (one SELECT statement) with the options
    // (QDAO_READ_ONLY or QDAO_CONSISTENT); with collectFields the field
    // description is filled. The record count, -1 on failure.
    int Open(std::u16string_view sql, int nOptions, bool bCollectFields);
    int GetRecordCount() const;
    // The record number of the current row, -1 when there is none.
    int GetPosition() const;
    int GetFieldCount() const { return m_nFieldCount; }
    int GetOptions() const { return m_nOptions; }
    const std::u16string& GetSql() const { return m_strSql; }
    const QTableSchema& GetFieldDescription() const { return m_fieldDescription; }
    // Index of the query field of that name (exact, else ignoring ASCII
    // case as the engine does), -1 when none.
    int IndexOfField(std::u16string_view name) const;
    // Index of the query field of exactly that name (case-sensitive), -1
    // when none.
    int GetFieldIndex(std::u16string_view name) const;
    // The name of query field nField; false (out untouched) outside the
    // fields.
    bool GetFieldName(int nField, std::u16string& out) const;
    // true when the rows can be written: one table row for row, a
    // writable database, not opened for reading.
    bool CanUpdate() const;
    QDaoDatabase* GetDatabase() const { return m_pDatabase; }

    bool MoveTo(int nRecord);
    bool GetValue(int nRecord, std::u16string_view field, QVariant& out);
    bool GetValueAt(int nField, int nRecord, QVariant& out);

    bool SetValue(int nRecord, std::u16string_view field, const QVariant& value);
    // Writes values[i] into field names[i] of the record for every i from
    // nFirst to the last name, except nSkip (the key column), in one update.
    bool UpdateFields(const std::vector<std::u16string>& names, int nRecord, int nFirst, int nSkip,
                      const std::vector<std::u16string>& values);
    // Deletes the record; the record numbers after it move down by one and
    // there is no current row until the next move.
    bool DeleteRecord(int nRecord);
    // Appends a row, filling each required field without a default (as the
    // field description lists them) with a value of its type, and makes it
    // the current, last record.
    bool AddNewRecord();
    // The same, with the named field set to the value.
    bool AddNewRecordWithValue(std::u16string_view field, const QVariant& value);

    const std::u16string& GetLastError() const { return m_strLastError; }

private:
    struct Column {
        std::u16string m_strName;
        std::u16string m_strOrigin;  // the table column, empty for an expression
        std::uint16_t m_nType = 0;
        bool m_bWritable = false;
    };

    bool Fail(std::u16string_view text);
    bool FailFromEngine();
    bool CheckWritable();
    bool LoadRow(int nRecord);
    int StepCachedRow();
    bool ConvertCachedCell(std::size_t nField);
    void ColumnValue(QSqlStatement& statement, int nColumn, std::uint16_t nType, QVariant& out) const;
    bool Coerce(const QVariant& value, const Column& column, QVariant& out);
    bool Append(std::u16string_view field, const QVariant* pValue);
    bool RunWrite(const std::u16string& key, const std::u16string& sql, const std::vector<QVariant>& values,
                  bool bRowIdLast, std::int64_t nRowId);
    void DropRowCache() { m_nCachedRecord = -1; }

    int m_nFieldCount = 0;
    int m_nOptions = 0;
    QDaoDatabase* m_pDatabase = nullptr;
    std::u16string m_strSql;
    QTableSchema m_fieldDescription;
    std::u16string m_strLastError;

    bool m_bOpen = false;
    bool m_bKeyset = false;  // rows by row id; else held in m_rows
    std::u16string m_strTable;
    std::vector<Column> m_columns;
    std::vector<std::int64_t> m_rowIds;
    std::vector<std::vector<QVariant>> m_rows;
    QSqlStatement m_readRow;
    std::map<std::u16string, QSqlStatement> m_writes;
    int m_nPosition = -1;
    int m_nCachedRecord = -1;
    // The current row of a keyset as the engine stored it: a column is made
    // into its value (m_cachedValues) only when one of its fields is read,
    // since a row has many columns and a reader usually wants a few.
    struct StoredCell {
        int m_nStorage = 0;  // kSqlNull, kSqlInteger, kSqlFloat, kSqlText or kSqlBlob
        std::int64_t m_nValue = 0;
        double m_dValue = 0.0;
        std::string m_bytes;  // a text in UTF-8, or a blob
        bool m_bConverted = false;
    };
    std::vector<StoredCell> m_cachedCells;
    std::vector<QVariant> m_cachedValues;
    // The database keeps its texts in UTF-8, so that they can be stored as
    // they are and decoded later.
    bool m_bUtf8Text = false;
};

int OpenRecordsetReadOnly(QDaoRecordset& recordset, std::u16string_view sql, bool bCollectFields);
int OpenRecordsetForEdit(QDaoRecordset& recordset, std::u16string_view sql, bool bCollectFields);

// The value as text (VariantToText): true for a text, a null or a 32-bit
// integer; other types give their text and false; a failed read gives false
// and leaves out unchanged.
bool GetRecordFieldText(QDaoRecordset& recordset, int nRecord, std::u16string_view field, std::u16string& out);
bool GetRecordFieldTextAt(QDaoRecordset& recordset, int nRecord, int nField, std::u16string& out);
// The text read as an optional "-" and decimal digits.
bool GetRecordFieldInt(QDaoRecordset& recordset, int nRecord, std::u16string_view field, std::int32_t& out);

bool SetRecordFieldString(QDaoRecordset& recordset, int nRecord, std::u16string_view field,
                          std::u16string_view text);
bool SetRecordFieldInt(QDaoRecordset& recordset, int nRecord, std::u16string_view field, std::int32_t nValue);
// The text read as a date (ParseDateText); false when it is none.
bool SetRecordFieldDate(QDaoRecordset& recordset, int nRecord, std::u16string_view field,
                        std::u16string_view text);
bool SetRecordFieldNow(QDaoRecordset& recordset, int nRecord, std::u16string_view field);

}  // namespace zelk
