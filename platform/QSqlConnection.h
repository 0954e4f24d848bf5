#pragma once
// A thin owner of one SQLite connection and its prepared statements, the
// stand-in for the database engine under the product-data layer. Texts go in
// and come out as UTF-16; values are always bound, never pasted into SQL.
//
// A connection belongs to one thread at a time; each thread opens its own.
// Every connection refuses double-quoted string literals, so that a quoted
// identifier naming no column is an error instead of a silent text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace zelk {

// Result codes the callers test (the engine's own values).
inline constexpr int kSqlOk = 0;
inline constexpr int kSqlRow = 100;
inline constexpr int kSqlDone = 101;

// Storage classes of a column value.
inline constexpr int kSqlInteger = 1;
inline constexpr int kSqlFloat = 2;
inline constexpr int kSqlText = 3;
inline constexpr int kSqlBlob = 4;
inline constexpr int kSqlNull = 5;

class QSqlStatement {
public:
    QSqlStatement() = default;
    ~QSqlStatement();
    QSqlStatement(QSqlStatement&& other) noexcept;
    QSqlStatement& operator=(QSqlStatement&& other) noexcept;
    QSqlStatement(const QSqlStatement&) = delete;
    QSqlStatement& operator=(const QSqlStatement&) = delete;

    bool IsValid() const { return m_pStmt != nullptr; }
    void Finalize();
    // Rewinds the statement and clears its bindings.
    void Reset();

    // Parameters count from 1.
    bool BindNull(int nIndex);
    bool BindInt(int nIndex, std::int64_t nValue);
    bool BindDouble(int nIndex, double dValue);
    bool BindText(int nIndex, std::u16string_view text);
    // Text already in UTF-8, the engine's own storage form, bound without a
    // copy or a conversion: the bytes must stay unchanged until the
    // statement has been stepped and reset (or bound anew).
    bool BindUtf8(int nIndex, std::string_view utf8);
    bool BindBlob(int nIndex, const void* pData, std::size_t nSize);

    // kSqlRow, kSqlDone or an error code.
    int Step();

    // Columns count from 0.
    int ColumnCount() const;
    int ColumnType(int nColumn) const;
    std::int64_t ColumnInt(int nColumn) const;
    double ColumnDouble(int nColumn) const;
    std::u16string ColumnText(int nColumn) const;
    std::u16string_view ColumnTextView(int nColumn) const;  // valid until the next step
    std::string ColumnBlob(int nColumn) const;
    std::u16string ColumnName(int nColumn) const;
    // The declared type of the table column behind a result column, the
    // table and the column it comes from; empty for an expression.
    std::u16string ColumnDeclaredType(int nColumn) const;
    std::u16string ColumnTableName(int nColumn) const;
    std::u16string ColumnOriginName(int nColumn) const;

    // true for a statement that cannot change the database.
    bool IsReadOnly() const;

private:
    friend class QSqlConnection;
    sqlite3_stmt* m_pStmt = nullptr;
};

class QSqlConnection {
public:
    enum class Mode { ReadWrite, Create, Memory };

    QSqlConnection() = default;
    ~QSqlConnection();
    QSqlConnection(const QSqlConnection&) = delete;
    QSqlConnection& operator=(const QSqlConnection&) = delete;

    // Opens an existing file (ReadWrite; the path in the program's form),
    // opens or makes one (Create) or an empty database in memory (the path
    // is ignored). A busy database is waited for up to the timeout.
    bool Open(std::u16string_view path, Mode mode, int nBusyTimeoutMs);
    void Close();
    bool IsOpen() const { return m_pDb != nullptr; }
    // true when writes are refused (a read-only file, or SetQueryOnly).
    bool IsReadOnly() const;
    // From now on every statement that would write fails.
    void SetQueryOnly();
    void SetBusyTimeout(int nMs);

    // Runs SQL without parameters (one or more statements).
    bool Execute(std::u16string_view sql);
    // Prepares exactly one statement; the text after it may hold only
    // blanks, semicolons and comments, else the preparation fails with
    // kSqlSecondStatement as its message.
    bool Prepare(std::u16string_view sql, QSqlStatement& out);
    // The same for a text that must only read: while it is prepared an
    // authorizer allows reading tables and calling functions and nothing
    // else, so a statement that would write, change the schema, set a
    // pragma, attach a file or open a transaction fails with kSqlAuth.
    bool PrepareReadOnly(std::u16string_view sql, QSqlStatement& out);

    // The code and the engine's message of the last failure on this
    // connection (also of a failed Open).
    int GetErrorCode() const { return m_nErrorCode; }
    const std::u16string& GetErrorMessage() const { return m_strErrorMessage; }
    // Takes over the last error of the engine after a statement failed.
    void NoteEngineError();
    void SetError(int nCode, std::u16string_view message);

    std::int64_t LastInsertRowId() const;

private:
    sqlite3* m_pDb = nullptr;
    int m_nErrorCode = 0;
    std::u16string m_strErrorMessage;
};

// The message of a preparation refused for a second statement in its text.
inline constexpr char16_t kSqlSecondStatement[] = u"more than one statement";

// An identifier for SQL: in double quotes, inner quotes doubled.
std::u16string QuoteSqlIdentifier(std::u16string_view name);

// The primary result codes the callers tell apart.
inline constexpr int kSqlErrorGeneric = 1;
inline constexpr int kSqlBusy = 5;
inline constexpr int kSqlLocked = 6;
inline constexpr int kSqlReadOnly = 8;
inline constexpr int kSqlCorrupt = 11;
inline constexpr int kSqlFull = 13;
inline constexpr int kSqlCantOpen = 14;
inline constexpr int kSqlConstraint = 19;
inline constexpr int kSqlAuth = 23;
inline constexpr int kSqlNotADatabase = 26;

}  // namespace zelk
