/*
 * Opens a product database file, reads its table layout and runs its transactions over one SQLite
 * connection. SetPath fixes the kind, from which Open chooses between working on the file itself
 * and importing it into memory. ReadSchema lists the tables and has GetTableFields describe each;
 * that method also serves single lookups without a schema read. Two flags keep write transactions
 * and read batches from overlapping on the connection. Failures of the engine pass through
 * NoteConnectionError, which turns the connection's error into the kept text.
 */
#include "productdata/QDaoDatabase.h"

#include "model/util/FileUtil.h"
#include "model/util/StringUtil.h"
#include "productdata/QDaoError.h"
#include "productdata/QDaoFieldType.h"
#include "productdata/QReadOnlyImport.h"

#include <atomic>

namespace zelk {

namespace {

// Atomic because each thread makes databases of its own, and two of them must not get the same id.
std::atomic<int> s_nLastDatabaseId{0};

// The size follows from the type alone: a text field reports 255 whatever length its declaration
// gives, and a type not listed reports 0.
std::int32_t FieldSizeOf(std::uint16_t nType) {
    switch (nType) {
        case QDB_BOOLEAN:
        case QDB_BYTE: return 1;
        case QDB_INTEGER: return 2;
        case QDB_LONG:
        case QDB_SINGLE: return 4;
        case QDB_CURRENCY:
        case QDB_DOUBLE:
        case QDB_DATE:
        case QDB_TIME: return 8;
        case QDB_TEXT: return 255;
        case QDB_GUID: return 16;
        case QDB_DECIMAL: return 17;
        default: return 0;
    }
}

}  // namespace

QDaoDatabase::QDaoDatabase() : m_nId(++s_nLastDatabaseId) {}

QDaoDatabase::~QDaoDatabase() { Close(); }

void QDaoDatabase::SetPath(std::u16string_view path) {
    m_strPath = path;
    // A path shorter than three characters is taken whole; without the test the subtraction would
    // wrap round and substr would throw.
    std::u16string ext(path.substr(path.size() >= 3 ? path.size() - 3 : 0));
    for (char16_t& c : ext) c = FoldAsciiCase(c);
    if (ext == u"mdb")
        m_nKind = QDK_ACCESS;
    else if (ext == u"xls")
        m_nKind = QDK_EXCEL;
    else if (ext == u"csv")
        m_nKind = QDK_TEXT;
    else
        m_nKind = QDK_NONE;
}

bool QDaoDatabase::Open(bool bReadSchema) {
    if (IsOpen()) return true;
    if (m_strPath.empty() || m_nKind == QDK_NONE) return false;
    if (FolderExists(m_strPath)) {
        m_strLastError = u"フォルダはデータベースとして開けません。\r\n" + m_strPath;
        return false;
    }
    if (!FileExists(m_strPath)) {
        m_strLastError = u"データベースファイルが見つかりません。\r\n" + m_strPath;
        return false;
    }
    bool bOpened = false;
    // For an "mdb" path the file's header decides, not its name: a SQLite file is opened in place,
    // an Access file is imported, and one with neither header is turned away. Workbooks and CSV
    // files go straight to the import.
    if (m_nKind == QDK_ACCESS && HasSqliteHeader(m_strPath))
        bOpened = OpenSqliteFile();
    else if (m_nKind == QDK_ACCESS && !HasAccessHeader(m_strPath))
        m_strLastError = u"データベースのファイルではないか、ファイルが壊れています。\r\n" + m_strPath;
    else
        bOpened = OpenThroughCopy();
    if (!bOpened) return false;
    if (bReadSchema) ReadSchema();
    return true;
}

bool QDaoDatabase::OpenSqliteFile() {
    m_bReadOnly = false;
    if (!m_connection.Open(m_strPath, QSqlConnection::Mode::ReadWrite, m_nBusyTimeoutMs)) {
        NoteConnectionError();
        return false;
    }
    // The engine reads a file lazily: one look at its catalogue tells a
    // damaged or foreign file (and a locked one) at once.
    QSqlStatement probe;
    // Only a failed Step needs NoteEngineError first; probe.IsValid() tells it from a failed
    // Prepare.
    if (!m_connection.Prepare(u"SELECT count(*) FROM sqlite_master", probe) || probe.Step() != kSqlRow) {
        if (probe.IsValid()) m_connection.NoteEngineError();
        NoteConnectionError();
        // SQLite does not fully close a connection that still has statements, so the probe is
        // finalized first.
        probe.Finalize();
        m_connection.Close();
        return false;
    }
    return true;
}

// Nothing is written back to the source file: the import fills a database in memory, and a failed
// import closes it again so that IsOpen stays false.
bool QDaoDatabase::OpenThroughCopy() {
    m_bReadOnly = true;
    if (!m_connection.Open(u"", QSqlConnection::Mode::Memory, m_nBusyTimeoutMs)) {
        NoteConnectionError();
        return false;
    }
    std::u16string error;
    bool bDone = false;
    switch (m_nKind) {
        case QDK_ACCESS: bDone = ImportAccessFile(m_strPath, m_connection, error); break;
        case QDK_EXCEL: bDone = ImportExcelFile(m_strPath, m_connection, error); break;
        case QDK_TEXT: bDone = ImportCsvFile(m_strPath, m_connection, error); break;
        default: break;
    }
    if (!bDone) {
        m_strLastError = error + u"\r\n" + m_strPath;
        m_connection.Close();
        return false;
    }
    // Has to follow the import, which must still create and fill its tables on this connection.
    m_connection.SetQueryOnly();
    return true;
}

// An open database or an empty path gives false with the error text unchanged; a name already
// taken gives a text.
bool QDaoDatabase::Create() {
    if (IsOpen() || m_strPath.empty()) return false;
    if (FileExists(m_strPath) || FolderExists(m_strPath)) {
        m_strLastError = u"同じ名前のファイルがすでにあるため、データベースを作成できません。\r\n" + m_strPath;
        return false;
    }
    m_bReadOnly = false;
    if (!m_connection.Open(m_strPath, QSqlConnection::Mode::Create, m_nBusyTimeoutMs)) {
        NoteConnectionError();
        return false;
    }
    return true;
}

// The flags must fall with the connection, because SQLite rolls back an unfinished transaction
// when it closes. The schema last read and the error text remain.
void QDaoDatabase::Close() {
    m_connection.Close();
    m_bInTransaction = false;
    m_bInReadBatch = false;
    m_bReadOnly = false;
}

void QDaoDatabase::NoteConnectionError() { m_strLastError = DescribeSqlError(m_connection, m_strPath); }

// Lists tables only, whereas FindTable accepts views too, so GetTableFields can describe a view
// that GetSchema does not hold. A failure at any table empties the whole list rather than leaving
// part of it.
int QDaoDatabase::ReadSchema() {
    if (!IsOpen()) return -1;
    m_schema.clear();
    QSqlStatement tables;
    if (!m_connection.Prepare(u"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid", tables)) {
        NoteConnectionError();
        return -1;
    }
    std::vector<std::u16string> names;
    int rc;
    while ((rc = tables.Step()) == kSqlRow) names.push_back(tables.ColumnText(0));
    if (rc != kSqlDone) {
        m_connection.NoteEngineError();
        NoteConnectionError();
        return -1;
    }
    for (const std::u16string& name : names) {
        QTableSchema table;
        if (!GetTableFields(name, table)) {
            m_schema.clear();
            return -1;
        }
        QSqlStatement count;
        // SQLite counts by walking the table or an index of it, so reading the schema takes longer
        // as the rows grow.
        if (!m_connection.Prepare(u"SELECT count(*) FROM " + QuoteSqlIdentifier(name), count) ||
            count.Step() != kSqlRow) {
            if (count.IsValid()) m_connection.NoteEngineError();
            NoteConnectionError();
            m_schema.clear();
            return -1;
        }
        table.m_info.m_nRecordCount = count.ColumnInt(0);
        m_schema.push_back(std::move(table));
    }
    return static_cast<int>(m_schema.size());
}

// exact receives the spelling stored in the catalogue, which later statements and messages use in
// place of the caller's.
bool QDaoDatabase::FindTable(std::u16string_view name, std::u16string& exact) {
    QSqlStatement find;
    if (!m_connection.Prepare(
            u"SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?1 COLLATE NOCASE", find))
        return false;
    find.BindText(1, name);
    if (find.Step() != kSqlRow) return false;
    exact = find.ColumnText(0);
    return true;
}

bool QDaoDatabase::GetTableFields(std::u16string_view table, QTableSchema& out) {
    out.Clear();
    std::u16string exact;
    if (!IsOpen() || !FindTable(table, exact)) {
        m_strLastError = u"テーブル「" + std::u16string(table) + u"」がありません。\r\n" + m_strPath;
        return false;
    }
    QSqlStatement columns;
    if (!m_connection.Prepare(u"PRAGMA table_info(" + QuoteSqlIdentifier(exact) + u")", columns)) {
        NoteConnectionError();
        return false;
    }
    out.m_info.m_strName = exact;
    out.m_info.m_bSystem = exact.starts_with(u"sqlite_");
    out.m_info.m_bUpdatable = !m_bReadOnly && !out.m_info.m_bSystem;
    int nPrimaryKeys = 0;
    int nRowIdField = -1;
    int rc;
    while ((rc = columns.Step()) == kSqlRow) {
        QFieldInfo field;
        field.m_strName = columns.ColumnText(1);
        std::u16string declared = columns.ColumnText(2);
        field.m_nType = DaoTypeFromDeclared(declared);
        field.m_nSize = FieldSizeOf(field.m_nType);
        field.m_nOrdinalPosition = static_cast<std::int32_t>(out.m_fields.size());
        field.m_bRequired = columns.ColumnInt(3) != 0;
        // The default arrives as SQL text; a column without one gives NULL and leaves the member
        // empty.
        if (columns.ColumnType(4) != kSqlNull) field.m_strDefaultValue = columns.ColumnText(4);
        field.m_strSourceField = field.m_strName;
        field.m_strSourceTable = exact;
        // The place counts from 1, and 0 means outside the key. A key over two columns therefore
        // raises nPrimaryKeys to 2, and neither is marked as automatically numbered.
        if (columns.ColumnInt(5) > 0) {
            ++nPrimaryKeys;
            // SQLite makes a row id only of the exact type INTEGER; a key declared INT is an
            // ordinary column.
            if (EqualsNoCaseAscii(declared, u"INTEGER")) nRowIdField = field.m_nOrdinalPosition;
        }
        out.m_fieldNames.push_back(field.m_strName);
        out.m_fields.push_back(std::move(field));
    }
    if (rc != kSqlDone) {
        m_connection.NoteEngineError();
        NoteConnectionError();
        out.Clear();
        return false;
    }
    // An INTEGER primary key of its own is the row id: the engine numbers it.
    if (nPrimaryKeys == 1 && nRowIdField >= 0)
        out.m_fields[static_cast<std::size_t>(nRowIdField)].m_nAttributes |= QDB_AUTOINCR_FIELD;
    return true;
}

bool QDaoDatabase::Execute(std::u16string_view sql) {
    if (!IsOpen()) return false;
    if (!m_connection.Execute(sql)) {
        NoteConnectionError();
        return false;
    }
    return true;
}

bool QDaoDatabase::BeginTrans() {
    // IMMEDIATE takes the write lock at once, so a wait for another writer happens here and not at
    // the first change. An open transaction or read batch is refused, as SQLite does not nest
    // BEGIN.
    if (m_bInTransaction || m_bInReadBatch || !Execute(u"BEGIN IMMEDIATE")) return false;
    m_bInTransaction = true;
    return true;
}

bool QDaoDatabase::CommitTrans() {
    // When COMMIT fails the flag stays set, so the caller can try again or call Rollback.
    if (!m_bInTransaction || !Execute(u"COMMIT")) return false;
    m_bInTransaction = false;
    return true;
}

bool QDaoDatabase::Rollback() {
    if (!m_bInTransaction) return false;
    // Cleared before the statement runs, since SQLite may already have rolled back by itself after
    // an error, and ROLLBACK then fails.
    m_bInTransaction = false;
    return Execute(u"ROLLBACK");
}

void QDaoDatabase::BeginReadBatch() {
    // A plain BEGIN takes no lock until the first read. If it fails the flag stays false, and
    // EndReadBatch then sends no COMMIT.
    if (IsOpen() && !m_bInTransaction && !m_bInReadBatch) m_bInReadBatch = m_connection.Execute(u"BEGIN");
}

void QDaoDatabase::EndReadBatch() {
    if (m_bInReadBatch) m_connection.Execute(u"COMMIT");
    m_bInReadBatch = false;
}

void QDaoDatabase::SetBusyTimeout(int nMs) {
    // Kept as well as applied, so that a later Open or Create uses it too.
    m_nBusyTimeoutMs = nMs;
    m_connection.SetBusyTimeout(nMs);
}

}  // namespace zelk
