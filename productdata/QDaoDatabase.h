#pragma once
// One database file of the product data: its path, its kind (from the
// extension), the text of its last failure and, on request, a copy of its
// schema. The program's own databases are SQLite files whatever their name;
// a genuine Access file, an Excel ".xls" workbook and a ".csv" text file are
// opened read-only, their tables copied into a database in memory.
//
// Failures never raise: Open and ReadSchema return false or -1 and keep a
// Japanese text naming the failure in GetLastError (a later success does
// not clear it); the caller decides what to show. One thread uses a
// database at a time; each thread opens its own.

#include "platform/QSqlConnection.h"
#include "productdata/QTableSchema.h"

#include <string>
#include <string_view>
#include <vector>

namespace zelk {

inline constexpr int QDK_NONE = 0;
inline constexpr int QDK_ACCESS = 1;
inline constexpr int QDK_EXCEL = 2;
inline constexpr int QDK_TEXT = 3;

// How long a database that another connection holds locked is waited for.
inline constexpr int kDefaultBusyTimeoutMs = 5000;

class QDaoDatabase {
public:
    // Takes the next program-wide serial id (the first is 1).
    QDaoDatabase();
    virtual ~QDaoDatabase();
    QDaoDatabase(const QDaoDatabase&) = delete;
    QDaoDatabase& operator=(const QDaoDatabase&) = delete;

    int GetId() const { return m_nId; }
    // Stores the path and takes the kind from its last three characters,
    // lower-cased: "mdb" 1, "xls" 2, "csv" 3, else 0. Opens nothing.
    void SetPath(std::u16string_view path);
    const std::u16string& GetPath() const { return m_strPath; }
    int GetKind() const { return m_nKind; }

    // Opens the file by its kind. true at once when already open (the
    // schema is then not read again). false for an empty path or kind 0
    // (error text unchanged) and for a file that cannot be opened (with the
    // error text). With readSchema the schema is read; its result does not
    // change the outcome.
    bool Open(bool bReadSchema);
    // Makes a new, empty SQLite database at the path (which must not exist
    // yet) and opens it.
    bool Create();
    bool IsOpen() const { return m_connection.IsOpen(); }
    void Close();
    // true for a database opened through a copy in memory.
    bool IsReadOnly() const { return m_bReadOnly; }

    // Reads every table (the engine's own included) with its fields; the
    // number of tables, -1 when not open or on an engine error (then the
    // schema is empty and the database stays open).
    int ReadSchema();
    const std::vector<QTableSchema>& GetSchema() const { return m_schema; }

    // The fields of one table of the open database (whether or not the
    // schema was read); false when there is no such table.
    bool GetTableFields(std::u16string_view table, QTableSchema& out);
    // The name of the table that matches the text, compared as the engine
    // compares names (ASCII letters without case); false when none.
    bool FindTable(std::u16string_view name, std::u16string& exact);

    const std::u16string& GetLastError() const { return m_strLastError; }
    void SetLastError(std::u16string_view text) { m_strLastError = text; }
    // Keeps the connection's last failure as the error text.
    void NoteConnectionError();

    // Statements of the program's own (schema set-up); identifiers quoted
    // by the caller, no values.
    bool Execute(std::u16string_view sql);
    bool BeginTrans();
    bool CommitTrans();
    bool Rollback();
    bool InTransaction() const { return m_bInTransaction; }
    // One read transaction over many reads, so that the file is locked once
    // instead of once a row; nothing when a transaction is open already.
    // Writers of other connections wait until EndReadBatch.
    void BeginReadBatch();
    void EndReadBatch();

    void SetBusyTimeout(int nMs);
    QSqlConnection& GetConnection() { return m_connection; }

private:
    bool OpenSqliteFile();
    bool OpenThroughCopy();

    int m_nId = 0;
    std::u16string m_strPath;
    int m_nKind = QDK_NONE;
    std::u16string m_strLastError;
    std::vector<QTableSchema> m_schema;
    QSqlConnection m_connection;
    bool m_bReadOnly = false;
    bool m_bInTransaction = false;
    bool m_bInReadBatch = false;
    int m_nBusyTimeoutMs = kDefaultBusyTimeoutMs;
};

}  // namespace zelk
