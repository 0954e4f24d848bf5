/*
 * Wraps the SQLite C API in two owning classes: a connection that opens a database, runs or
 * prepares SQL and keeps the last error, and a move-only style statement that binds parameters,
 * steps and reads columns. Control goes from Open through Prepare or PrepareReadOnly into a
 * statement, then bind, Step, column reads, and Reset before the next run. Text crosses the
 * boundary as UTF-16, except where the engine call takes UTF-8. Calls on a closed connection or an
 * empty statement mostly fail quietly with false, zero or a misuse code.
 */
#include "platform/QSqlConnection.h"

#include "model/util/PathForm.h"
#include "model/util/QTextEncoding.h"

#include <sqlite3.h>

#include <utility>

namespace zelk {

namespace {

// The engine's name calls return null when there is nothing to report, for example the origin
// table of an expression column; that becomes an empty string. Other input must end in a NUL unit.
std::u16string TextOf(const void* p) {
    if (!p) return {};
    return std::u16string(static_cast<const char16_t*>(p));
}

}  // namespace

// ---- QSqlStatement ------------------------------------------------------

QSqlStatement::~QSqlStatement() { Finalize(); }

QSqlStatement::QSqlStatement(QSqlStatement&& other) noexcept : m_pStmt(std::exchange(other.m_pStmt, nullptr)) {}

// Without the self check, Finalize would destroy the very statement that is being kept.
QSqlStatement& QSqlStatement::operator=(QSqlStatement&& other) noexcept {
    if (this != &other) {
        Finalize();
        m_pStmt = std::exchange(other.m_pStmt, nullptr);
    }
    return *this;
}

void QSqlStatement::Finalize() {
    if (m_pStmt) sqlite3_finalize(m_pStmt);
    m_pStmt = nullptr;
}

// A reset alone keeps the old bindings, so a parameter left unbound in the next run would silently
// reuse its last value. The reset must also come first, since binding to a statement in mid-run is
// refused.
void QSqlStatement::Reset() {
    if (!m_pStmt) return;
    sqlite3_reset(m_pStmt);
    sqlite3_clear_bindings(m_pStmt);
}

// Parameter indexes start at 1, whereas column indexes start at 0.
bool QSqlStatement::BindNull(int nIndex) { return m_pStmt && sqlite3_bind_null(m_pStmt, nIndex) == SQLITE_OK; }

bool QSqlStatement::BindInt(int nIndex, std::int64_t nValue) {
    return m_pStmt && sqlite3_bind_int64(m_pStmt, nIndex, nValue) == SQLITE_OK;
}

bool QSqlStatement::BindDouble(int nIndex, double dValue) {
    return m_pStmt && sqlite3_bind_double(m_pStmt, nIndex, dValue) == SQLITE_OK;
}

// The engine copies the text, so the caller's buffer may go away at once. Lengths are passed in
// bytes: 3 units become 6. A view whose data pointer is null binds SQL NULL, not an empty string.
bool QSqlStatement::BindText(int nIndex, std::u16string_view text) {
    return m_pStmt && sqlite3_bind_text16(m_pStmt, nIndex, text.data(), static_cast<int>(text.size() * 2),
                                          SQLITE_TRANSIENT) == SQLITE_OK;
}

// Unlike BindText, this does not copy: the bytes must stay alive and unchanged until the parameter
// is bound again, cleared by Reset, or the statement is finalized.
bool QSqlStatement::BindUtf8(int nIndex, std::string_view utf8) {
    return m_pStmt && sqlite3_bind_text(m_pStmt, nIndex, utf8.data(), static_cast<int>(utf8.size()), SQLITE_STATIC) ==
                          SQLITE_OK;
}

bool QSqlStatement::BindBlob(int nIndex, const void* pData, std::size_t nSize) {
    return m_pStmt && sqlite3_bind_blob(m_pStmt, nIndex, pData, static_cast<int>(nSize), SQLITE_TRANSIENT) == SQLITE_OK;
}

// A failure shows only in the returned code; the connection's stored error stays as it was until
// NoteEngineError is called.
int QSqlStatement::Step() { return m_pStmt ? sqlite3_step(m_pStmt) : SQLITE_MISUSE; }

int QSqlStatement::ColumnCount() const { return m_pStmt ? sqlite3_column_count(m_pStmt) : 0; }

// Ask for the type before reading the value, because a read that converts the column leaves its
// reported type undefined.
int QSqlStatement::ColumnType(int nColumn) const { return sqlite3_column_type(m_pStmt, nColumn); }

std::int64_t QSqlStatement::ColumnInt(int nColumn) const { return sqlite3_column_int64(m_pStmt, nColumn); }

double QSqlStatement::ColumnDouble(int nColumn) const { return sqlite3_column_double(m_pStmt, nColumn); }

std::u16string QSqlStatement::ColumnText(int nColumn) const { return std::u16string(ColumnTextView(nColumn)); }

// The view points into the engine's memory and ends with the next Step, Reset or Finalize, or with
// a converting read of the same column. The text call comes before the byte count, so the count
// describes the UTF-16 form.
std::u16string_view QSqlStatement::ColumnTextView(int nColumn) const {
    const void* p = sqlite3_column_text16(m_pStmt, nColumn);
    if (!p) return {};
    int nBytes = sqlite3_column_bytes16(m_pStmt, nColumn);
    return std::u16string_view(static_cast<const char16_t*>(p), static_cast<std::size_t>(nBytes) / 2);
}

// SQL NULL and a zero-length blob both give an empty string; ColumnType tells them apart.
std::string QSqlStatement::ColumnBlob(int nColumn) const {
    const void* p = sqlite3_column_blob(m_pStmt, nColumn);
    int nBytes = sqlite3_column_bytes(m_pStmt, nColumn);
    if (!p || nBytes <= 0) return {};
    return std::string(static_cast<const char*>(p), static_cast<std::size_t>(nBytes));
}

std::u16string QSqlStatement::ColumnName(int nColumn) const { return TextOf(sqlite3_column_name16(m_pStmt, nColumn)); }

std::u16string QSqlStatement::ColumnDeclaredType(int nColumn) const {
    return TextOf(sqlite3_column_decltype16(m_pStmt, nColumn));
}

// This and ColumnOriginName need an SQLite library built with SQLITE_ENABLE_COLUMN_METADATA.
std::u16string QSqlStatement::ColumnTableName(int nColumn) const {
    return TextOf(sqlite3_column_table_name16(m_pStmt, nColumn));
}

std::u16string QSqlStatement::ColumnOriginName(int nColumn) const {
    return TextOf(sqlite3_column_origin_name16(m_pStmt, nColumn));
}

// Plain BEGIN and COMMIT count as read-only too, so this verdict alone does not mean that the
// statement is a query.
bool QSqlStatement::IsReadOnly() const { return m_pStmt && sqlite3_stmt_readonly(m_pStmt) != 0; }

// ---- QSqlConnection -----------------------------------------------------

QSqlConnection::~QSqlConnection() { Close(); }

bool QSqlConnection::Open(std::u16string_view path, Mode mode, int nBusyTimeoutMs) {
    Close();
    m_nErrorCode = 0;
    m_strErrorMessage.clear();
    // With this flag the engine takes no lock per connection, so two threads must not use one
    // connection at the same time.
    int flags = SQLITE_OPEN_NOMUTEX;
    std::string name;
    switch (mode) {
        // A missing file is an error here, and a write-protected one may still open for reading,
        // which IsReadOnly then reports.
        case Mode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; name = ToFsPath(path).string(); break;
        case Mode::Create: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; name = ToFsPath(path).string(); break;
        case Mode::Memory: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY; name = ":memory:"; break;
    }
    sqlite3* pDb = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &pDb, flags, nullptr);
    if (rc != SQLITE_OK) {
        m_nErrorCode = rc & 0xFF;
        // A failed open usually still yields a handle that owns the message, so the text is copied
        // before the handle is closed.
        m_strErrorMessage = Utf8ToWide(pDb ? sqlite3_errmsg(pDb) : sqlite3_errstr(rc));
        if (pDb) sqlite3_close(pDb);
        return false;
    }
    m_pDb = pDb;
    sqlite3_extended_result_codes(m_pDb, 0);
    // With both settings off, a double-quoted name that matches no column is an error instead of
    // being taken as a string literal.
    sqlite3_db_config(m_pDb, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(m_pDb, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_busy_timeout(m_pDb, nBusyTimeoutMs);
    return true;
}

void QSqlConnection::Close() {
    // This close variant lets statements outlive the connection object: the engine frees the
    // database once the last of them is finalized.
    if (m_pDb) sqlite3_close_v2(m_pDb);
    m_pDb = nullptr;
}

bool QSqlConnection::IsReadOnly() const {
    if (!m_pDb) return true;
    if (sqlite3_db_readonly(m_pDb, "main") == 1) return true;
    sqlite3_stmt* p = nullptr;
    bool bQueryOnly = false;
    if (sqlite3_prepare_v2(m_pDb, "PRAGMA query_only", -1, &p, nullptr) == SQLITE_OK && sqlite3_step(p) == SQLITE_ROW)
        bQueryOnly = sqlite3_column_int(p, 0) != 0;
    sqlite3_finalize(p);
    return bQueryOnly;
}

void QSqlConnection::SetQueryOnly() {
    if (m_pDb) sqlite3_exec(m_pDb, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
}

void QSqlConnection::SetBusyTimeout(int nMs) {
    if (m_pDb) sqlite3_busy_timeout(m_pDb, nMs);
}

// Call this straight after the failing call, since the next engine call on the connection may
// overwrite the error.
void QSqlConnection::NoteEngineError() {
    if (!m_pDb) return;
    m_nErrorCode = sqlite3_errcode(m_pDb) & 0xFF;
    m_strErrorMessage = TextOf(sqlite3_errmsg16(m_pDb));
}

void QSqlConnection::SetError(int nCode, std::u16string_view message) {
    m_nErrorCode = nCode;
    m_strErrorMessage = message;
}

// Runs every statement in the text and stops at the first error; earlier ones keep their effect
// unless a transaction is rolled back. Success does not clear an older stored error.
bool QSqlConnection::Execute(std::u16string_view sql) {
    if (!m_pDb) return false;
    std::string text = WideToUtf8(sql);
    char* pError = nullptr;
    int rc = sqlite3_exec(m_pDb, text.c_str(), nullptr, nullptr, &pError);
    if (rc != SQLITE_OK) {
        m_nErrorCode = rc & 0xFF;
        m_strErrorMessage = Utf8ToWide(pError ? pError : sqlite3_errstr(rc));
        sqlite3_free(pError);
        return false;
    }
    return true;
}

bool QSqlConnection::Prepare(std::u16string_view sql, QSqlStatement& out) {
    out.Finalize();
    if (!m_pDb) return false;
    const void* pTail = nullptr;
    int nBytes = static_cast<int>(sql.size() * 2);
    sqlite3_stmt* pStmt = nullptr;
    if (sqlite3_prepare16_v2(m_pDb, sql.data(), nBytes, &pStmt, &pTail) != SQLITE_OK) {
        NoteEngineError();
        return false;
    }
    // Text of only blanks or comments compiles without error but yields no statement.
    if (!pStmt) {
        SetError(SQLITE_ERROR, u"empty statement");
        return false;
    }
    // Whatever follows must be blanks, semicolons or comments.
    const char16_t* pEnd = sql.data() + sql.size();
    const char16_t* pRest = static_cast<const char16_t*>(pTail);
    while (pRest && pRest < pEnd) {
        sqlite3_stmt* pNext = nullptr;
        const void* pNextTail = nullptr;
        int rc = sqlite3_prepare16_v2(m_pDb, pRest, static_cast<int>((pEnd - pRest) * 2), &pNext, &pNextTail);
        // An error in the tail also counts as a second statement. "SELECT 1; -- x" passes, as its
        // tail compiles to nothing; "SELECT 1; SELECT 2" is refused and the first statement is
        // freed.
        if (rc != SQLITE_OK || pNext) {
            if (pNext) sqlite3_finalize(pNext);
            sqlite3_finalize(pStmt);
            SetError(SQLITE_ERROR, kSqlSecondStatement);
            return false;
        }
        const char16_t* pAfter = static_cast<const char16_t*>(pNextTail);
        // Stops when the engine makes no progress, which would otherwise loop forever.
        if (!pAfter || pAfter <= pRest) break;
        pRest = pAfter;
    }
    out.m_pStmt = pStmt;
    return true;
}

namespace {

int AllowReadingOnly(void*, int nAction, const char*, const char*, const char*, const char*) {
    switch (nAction) {
        case SQLITE_SELECT:
        case SQLITE_READ:
        case SQLITE_FUNCTION:
        case SQLITE_RECURSIVE: return SQLITE_OK;
        default: return SQLITE_DENY;
    }
}

}  // namespace

bool QSqlConnection::PrepareReadOnly(std::u16string_view sql, QSqlStatement& out) {
    out.Finalize();
    if (!m_pDb) return false;
    // The engine consults the authorizer while compiling, so it is installed just around Prepare
    // and removed on success and failure alike, leaving other statements unrestricted.
    sqlite3_set_authorizer(m_pDb, AllowReadingOnly, nullptr);
    bool bPrepared = Prepare(sql, out);
    sqlite3_set_authorizer(m_pDb, nullptr, nullptr);
    // A statement prepared again later (after a schema change) is no longer
    // seen by the authorizer; the engine's own verdict guards that case.
    if (bPrepared && !out.IsReadOnly()) {
        out.Finalize();
        SetError(SQLITE_AUTH, u"not authorized");
        bPrepared = false;
    }
    return bPrepared;
}

std::int64_t QSqlConnection::LastInsertRowId() const { return m_pDb ? sqlite3_last_insert_rowid(m_pDb) : 0; }

// Doubles inner quotes so that the name stays one identifier: a"b becomes "a""b".
std::u16string QuoteSqlIdentifier(std::u16string_view name) {
    std::u16string out;
    out.reserve(name.size() + 2);
    out += u'"';
    for (char16_t c : name) {
        if (c == u'"') out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

}  // namespace zelk
