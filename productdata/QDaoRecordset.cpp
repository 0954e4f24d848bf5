/*
 * Runs a SELECT and offers its result as numbered records that can be read and, for a plain query
 * on one table, changed. Open picks one of two modes: a keyset holds just the row ids and fetches
 * a record when it is asked for, while other queries are copied whole into memory and stay
 * read-only. Reads pass through LoadRow, which caches one record of a keyset, and its cells are
 * converted when first wanted. Writes go through CheckWritable, Coerce and RunWrite, which drops
 * that cache. Failures return false or -1, in most cases after leaving a text in m_strLastError.
 */
#include "productdata/QDaoRecordset.h"

#include "model/util/QTextEncoding.h"
#include "model/util/StringUtil.h"
#include "productdata/QDaoDatabase.h"
#include "productdata/QDaoError.h"
#include "productdata/QDaoFieldType.h"
#include "productdata/QFieldValueCoercion.h"
#include "productdata/QSelectText.h"

#include <limits>

namespace zelk {

namespace {

// Parameter numbers start at 1. Dates and decimals are bound as text, so they are stored in the
// form that Coerce produced; the default branch takes the kinds that keep their value in m_nValue,
// such as whole numbers and booleans.
void BindValue(QSqlStatement& statement, int nIndex, const QVariant& v) {
    switch (v.m_vt) {
        case QVT_EMPTY:
        case QVT_NULL: statement.BindNull(nIndex); break;
        case QVT_R4:
        case QVT_R8: statement.BindDouble(nIndex, v.m_dValue); break;
        case QVT_ARRAY_UI1: statement.BindBlob(nIndex, v.m_bytes.data(), v.m_bytes.size()); break;
        case QVT_BSTR:
        case QVT_DATE:
        case QVT_DECIMAL: statement.BindText(nIndex, v.m_strValue); break;
        default: statement.BindInt(nIndex, v.m_nValue); break;
    }
}

// Shapes a stored integer for the column's field type. The 32-bit range test stands before the
// text test, so 3000000000 comes out as a QVT_R8 even in a text column, whereas 42 there becomes
// the text "42". An integer found in a double column stays a QVT_I4.
void IntegerValue(std::int64_t n, std::uint16_t nType, QVariant& out) {
    out.m_nValue = n;
    if (nType == QDB_BOOLEAN) out.m_vt = QVT_BOOL, out.m_nValue = n != 0 ? 1 : 0;
    else if (nType == QDB_BYTE) out.m_vt = QVT_UI1;
    else if (nType == QDB_INTEGER) out.m_vt = QVT_I2;
    else if (nType == QDB_CURRENCY) out.m_vt = QVT_CY;
    else if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
        out.m_vt = QVT_R8, out.m_dValue = static_cast<double>(n);
    else if (IsTextType(nType)) out.m_vt = QVT_BSTR, out.m_strValue = Utf8ToWide(std::to_string(n));
    else out.m_vt = QVT_I4;
}

// Decodes well-formed UTF-8 into out (replacing it). false for anything
// else, and for U+FFFE and U+FFFF, which the engine's own reading as UTF-16
// would not give back as they are: such a text is read through the engine.
bool DecodeWellFormedUtf8(std::string_view bytes, std::u16string& out) {
    // On a false return, out may hold the part decoded so far, so a caller must replace it and not
    // use it.
    out.clear();
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        std::size_t nTrail;
        char32_t cp;
        char32_t min;
        // Lead bytes C0 and C1 are left out because they could only start overlong forms of ASCII.
        // min is the smallest code point that needs this many bytes.
        if (c >= 0xC2 && c <= 0xDF) nTrail = 1, cp = c & 0x1F, min = 0x80;
        else if (c >= 0xE0 && c <= 0xEF) nTrail = 2, cp = c & 0x0F, min = 0x800;
        else if (c >= 0xF0 && c <= 0xF4) nTrail = 3, cp = c & 0x07, min = 0x10000;
        else return false;
        // The lead byte and its nTrail followers must all be present: with 2 bytes left and nTrail
        // 2, the text is cut short and the loop below would read past its end.
        if (n - i <= nTrail) return false;
        for (std::size_t k = 1; k <= nTrail; ++k) {
            const unsigned char trail = s[i + k];
            if ((trail & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (trail & 0x3F);
        }
        // The comparison with min refuses overlong forms: E0 80 80 decodes to 0, below 0x800.
        // Surrogates are not valid in UTF-8 either.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
            return false;
        // Code points above U+FFFF need a surrogate pair. U+1F600 leaves 0xF600, whose upper bits
        // 0x3D give D83D and whose lower ten bits 0x200 give DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += nTrail + 1;
    }
    return true;
}

// Whether the connection's database keeps its texts in UTF-8.
bool HoldsUtf8Text(QSqlConnection& connection) {
    // A failed or empty answer counts as no, which makes LoadRow take the slower way of reading
    // texts through the engine.
    QSqlStatement encoding;
    return connection.Prepare(u"PRAGMA encoding", encoding) && encoding.Step() == kSqlRow &&
           encoding.ColumnText(0) == u"UTF-8";
}

}  // namespace

QDaoRecordset::QDaoRecordset(QDaoDatabase* pDatabase) { Attach(pDatabase); }

QDaoRecordset::~QDaoRecordset() { Reset(); }

// Closes whatever was open on the previous database before switching. The database is just pointed
// to and not deleted here, so it has to outlive its use by this recordset.
void QDaoRecordset::Attach(QDaoDatabase* pDatabase) {
    Reset();
    m_pDatabase = pDatabase;
}

// Goes further than CloseRecordset: it also forgets the query text, the options and the field
// list, and detaches from the database, so Attach is needed before the next Open.
void QDaoRecordset::Reset() {
    CloseRecordset();
    m_nFieldCount = 0;
    m_nOptions = 0;
    m_pDatabase = nullptr;
    m_strSql.clear();
    m_fieldDescription.Clear();
}

// Drops the rows and the prepared statements but keeps the database attached, so Open can start
// afresh.
void QDaoRecordset::CloseRecordset() {
    m_bOpen = false;
    m_bKeyset = false;
    m_strTable.clear();
    m_columns.clear();
    m_rowIds.clear();
    m_rows.clear();
    m_readRow.Finalize();
    // The keys of these statements contain column numbers, which mean other columns in the next
    // query; a statement kept from here could write to the wrong field.
    m_writes.clear();
    m_nPosition = -1;
    m_cachedCells.clear();
    m_cachedValues.clear();
    m_bUtf8Text = false;
    DropRowCache();
}

// Returns false so that a caller can record the text and leave in one statement.
bool QDaoRecordset::Fail(std::u16string_view text) {
    m_strLastError = text;
    return false;
}

// Serves failures met while stepping a statement; a failed Prepare describes the error directly.
// Callers must have made sure that m_pDatabase is set.
bool QDaoRecordset::FailFromEngine() {
    QSqlConnection& connection = m_pDatabase->GetConnection();
    connection.NoteEngineError();
    return Fail(DescribeSqlError(connection, m_pDatabase->GetPath()));
}

// Returns the number of records, 0 for an empty result, or -1 on failure. The members that
// describe an open recordset are set at the end, so a failed call leaves it closed.
int QDaoRecordset::Open(std::u16string_view sql, int nOptions, bool bCollectFields) {
    m_nFieldCount = 0;
    m_nOptions = 0;
    m_strSql.clear();
    m_fieldDescription.Clear();
    // Without a database nothing can be open, because Attach and Reset close the recordset before
    // the pointer changes.
    if (!m_pDatabase) return -1;
    CloseRecordset();
    if (!m_pDatabase->IsOpen()) {
        Fail(u"データベースが開いていません。\r\n" + m_pDatabase->GetPath());
        return -1;
    }
    QSqlConnection& connection = m_pDatabase->GetConnection();
    QSqlStatement query;
    if (!connection.Prepare(sql, query)) {
        Fail(DescribeSqlError(connection, m_pDatabase->GetPath()));
        return -1;
    }
    // Both tests must pass: the text has to be a SELECT, and the engine has to report that the
    // prepared statement does not write.
    QSelectText text = ScanSelectText(sql);
    if (!text.m_bSelect || !query.IsReadOnly()) {
        Fail(u"レコードセットは SELECT 文でしか開けません。");
        return -1;
    }

    const int nColumns = query.ColumnCount();
    std::vector<Column> columns(static_cast<std::size_t>(nColumns));
    // A keyset needs one table and columns that all come straight from it. An expression such as
    // COUNT(*) has no origin name, so a query containing it is read whole.
    bool bRowForRow = text.m_bSingleTable;
    for (int i = 0; i < nColumns; ++i) {
        Column& column = columns[static_cast<std::size_t>(i)];
        column.m_strName = query.ColumnName(i);
        column.m_strOrigin = query.ColumnOriginName(i);
        std::u16string declared = query.ColumnDeclaredType(i);
        // An expression has no declared type and is treated as text here; DaoTypeFromDeclared
        // would call an empty name binary.
        column.m_nType = declared.empty() ? QDB_TEXT : DaoTypeFromDeclared(declared);
        if (column.m_strOrigin.empty() || !EqualsNoCaseAscii(query.ColumnTableName(i), text.m_strTable))
            bRowForRow = false;
    }

    QTableSchema table;
    if (bRowForRow && !m_pDatabase->GetTableFields(text.m_strTable, table)) bRowForRow = false;
    QSqlStatement keyset;
    if (bRowForRow) {
        std::u16string from = text.m_strFromPart;
        // SQL promises no order without ORDER BY, so row id order is added to give the record
        // numbers a fixed meaning. An order in the query is kept.
        if (!text.m_bHasOrder) from.insert(text.m_nOrderInsert, u" ORDER BY rowid ");
        // The first statement collects row ids and keeps the select list, so that an ORDER BY on
        // an alias still resolves. The second fetches one row by id without the query's WHERE, so
        // a record whose edit no longer fits the filter can still be read.
        if (!connection.Prepare(u"SELECT rowid," + text.m_strList + u" FROM " + from, keyset) ||
            !connection.Prepare(u"SELECT" + text.m_strList + u" FROM " + text.m_strTableText + u" WHERE rowid = ?1",
                                m_readRow))
            bRowForRow = false;  // a table without row ids: read it whole
    }

    int rc;
    // In this mode the statement in query has served for column details alone and is never
    // stepped; the record set is fixed to the ids found now.
    if (bRowForRow) {
        while ((rc = keyset.Step()) == kSqlRow) m_rowIds.push_back(keyset.ColumnInt(0));
    } else {
        m_readRow.Finalize();
        while ((rc = query.Step()) == kSqlRow) {
            std::vector<QVariant> row;
            row.reserve(static_cast<std::size_t>(nColumns));
            for (int i = 0; i < nColumns; ++i) ColumnValue(query, i, columns[std::size_t(i)].m_nType, row.emplace_back());
            m_rows.push_back(std::move(row));
        }
    }
    // A result that broke off midway is thrown away entirely. The message is taken first, before
    // closing finalizes statements on the same connection.
    if (rc != kSqlDone) {
        FailFromEngine();
        CloseRecordset();
        return -1;
    }

    for (Column& column : columns) {
        QFieldInfo info;
        info.m_strName = column.m_strName;
        info.m_nType = column.m_nType;
        // The origin name is looked up and not the visible one, so a column renamed with AS still
        // finds its table field. A column without a match stays readable but not writable.
        int nTableField = bRowForRow ? table.IndexOfField(column.m_strOrigin) : -1;
        if (nTableField >= 0) {
            table.GetFieldInfo(nTableField, info);
            // GetFieldInfo fills in the whole description, so the query's own name is put back;
            // with "SELECT Price AS P" the field is listed as P.
            info.m_strName = column.m_strName;
            column.m_nType = info.m_nType;
            column.m_bWritable = true;
        }
        // When fields are collected, the list runs parallel to m_columns. Append depends on that,
        // using a position in the list as a column number.
        info.m_nOrdinalPosition = m_fieldDescription.GetFieldCount();
        if (bCollectFields) {
            m_fieldDescription.m_fieldNames.push_back(info.m_strName);
            m_fieldDescription.m_fields.push_back(std::move(info));
        }
    }
    // Everything that can fail is over, so the new state is taken over now. m_bKeyset and m_bOpen
    // have to be set before GetRecordCount is asked for the first position.
    m_columns = std::move(columns);
    m_bKeyset = bRowForRow;
    m_bUtf8Text = bRowForRow && HoldsUtf8Text(connection);
    m_strTable = table.m_info.m_strName;
    m_bOpen = true;
    m_nFieldCount = nColumns;
    m_nOptions = nOptions;
    m_strSql = sql;
    m_nPosition = GetRecordCount() > 0 ? 0 : -1;
    return GetRecordCount();
}

// Counts what Open found plus later appends and deletions made here, without asking the database
// again. -1 means closed, 0 means open but empty.
int QDaoRecordset::GetRecordCount() const {
    if (!m_pDatabase || !m_bOpen) return -1;
    return static_cast<int>(m_bKeyset ? m_rowIds.size() : m_rows.size());
}

int QDaoRecordset::GetPosition() const {
    if (!m_pDatabase || !m_bOpen) return -1;
    return m_nPosition;
}

// An exact match anywhere beats a match that ignores case: with the columns "id" and "ID", asking
// for "ID" gives 1, not 0. If a name occurs twice, the first column wins.
int QDaoRecordset::IndexOfField(std::u16string_view name) const {
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].m_strName == name) return static_cast<int>(i);
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (EqualsNoCaseAscii(m_columns[i].m_strName, name)) return static_cast<int>(i);
    return -1;
}

// Unlike IndexOfField, this accepts the exact spelling only.
int QDaoRecordset::GetFieldIndex(std::u16string_view name) const {
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].m_strName == name) return static_cast<int>(i);
    return -1;
}

bool QDaoRecordset::GetFieldName(int nField, std::u16string& out) const {
    if (nField < 0 || static_cast<std::size_t>(nField) >= m_columns.size()) return false;
    out = m_columns[static_cast<std::size_t>(nField)].m_strName;
    return true;
}

// Decides without leaving an error text; CheckWritable words the reason. Appending and deleting
// ask for more, namely the option QDAO_CONSISTENT.
bool QDaoRecordset::CanUpdate() const {
    return m_pDatabase && m_bOpen && m_bKeyset && !m_pDatabase->IsReadOnly() && m_nOptions != QDAO_READ_ONLY;
}

// Record numbers start at 0. A refused move leaves the position where it was.
bool QDaoRecordset::MoveTo(int nRecord) {
    if (!m_pDatabase || !m_bOpen) return Fail(kErrNotOpen);
    int nCount = GetRecordCount();
    if (nCount < 1) return Fail(kErrNoRecords);
    if (nRecord < 0 || nRecord >= nCount) return Fail(kErrRecordOutOfRange);
    m_nPosition = nRecord;
    return true;
}

// Goes by how the cell is really stored and not by the column's type alone, because SQLite lets
// one column hold different kinds of value. Members not belonging to the resulting m_vt may keep
// old contents, so m_vt has to be looked at first.
void QDaoRecordset::ColumnValue(QSqlStatement& statement, int nColumn, std::uint16_t nType, QVariant& out) const {
    // Filled in place, so that a value read again and again keeps its buffers.
    switch (statement.ColumnType(nColumn)) {
        case kSqlNull: out.m_vt = QVT_NULL; return;
        case kSqlInteger: IntegerValue(statement.ColumnInt(nColumn), nType, out); return;
        case kSqlFloat:
            out.m_vt = nType == QDB_SINGLE ? QVT_R4 : QVT_R8;
            out.m_dValue = statement.ColumnDouble(nColumn);
            return;
        case kSqlBlob: {
            std::string bytes = statement.ColumnBlob(nColumn);
            out.m_vt = QVT_ARRAY_UI1;
            out.m_bytes.assign(bytes.begin(), bytes.end());
            return;
        }
        default:
            out.m_vt = IsDateType(nType) ? QVT_DATE : QVT_BSTR;
            out.m_strValue.assign(statement.ColumnTextView(nColumn));
            return;
    }
}

// Steps the row statement onto the cached record (kSqlRow when it is
// there); the caller resets it.
int QDaoRecordset::StepCachedRow() {
    // Needs a valid m_nCachedRecord, which LoadRow sets. The row is fetched anew, so its contents
    // are those of this moment.
    m_readRow.Reset();
    m_readRow.BindInt(1, m_rowIds[static_cast<std::size_t>(m_nCachedRecord)]);
    return m_readRow.Step();
}

// Moves to the record and, for a keyset, copies its raw cells. Conversion waits for
// ConvertCachedCell, so a reader that wants two fields of a wide row does not pay for the others.
bool QDaoRecordset::LoadRow(int nRecord) {
    if (!MoveTo(nRecord)) return false;
    // The position has moved by now even when nothing is fetched. Rows read whole lie ready in
    // m_rows, and a cached record needs no second query.
    if (!m_bKeyset || m_nCachedRecord == nRecord) return true;
    m_readRow.Reset();
    m_readRow.BindInt(1, m_rowIds[static_cast<std::size_t>(nRecord)]);
    int rc = m_readRow.Step();
    if (rc == kSqlRow) {
        m_cachedCells.resize(m_columns.size());
        m_cachedValues.resize(m_columns.size());
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            StoredCell& cell = m_cachedCells[i];
            const int nColumn = static_cast<int>(i);
            cell.m_nStorage = m_readRow.ColumnType(nColumn);
            // m_cachedValues still holds the value of the record cached before; without clearing
            // this mark, that value would be returned for the new record.
            cell.m_bConverted = false;
            switch (cell.m_nStorage) {
                case kSqlInteger: cell.m_nValue = m_readRow.ColumnInt(nColumn); break;
                case kSqlFloat: cell.m_dValue = m_readRow.ColumnDouble(nColumn); break;
                case kSqlNull: break;
                case kSqlBlob: cell.m_bytes = m_readRow.ColumnBlob(nColumn); break;
                default:
                    if (m_bUtf8Text) {
                        cell.m_bytes = m_readRow.ColumnBlob(nColumn);  // a text's own bytes
                    } else {
                        // In other encodings the text is converted at once, while the statement
                        // still stands on the row.
                        ColumnValue(m_readRow, nColumn, m_columns[i].m_nType, m_cachedValues[i]);
                        cell.m_bConverted = true;
                    }
                    break;
            }
        }
        // Ends the read, so that the statement does not keep a read lock on the database between
        // calls.
        m_readRow.Reset();
        m_nCachedRecord = nRecord;
        return true;
    }
    m_readRow.Reset();
    DropRowCache();
    if (rc == kSqlDone) return Fail(kErrRecordGone);
    return FailFromEngine();
}

// Expects LoadRow to have cached the record of a keyset. The result is kept beside the raw cell,
// so repeated reads of one field convert it once.
bool QDaoRecordset::ConvertCachedCell(std::size_t nField) {
    StoredCell& cell = m_cachedCells[nField];
    if (cell.m_bConverted) return true;
    QVariant& out = m_cachedValues[nField];
    const std::uint16_t nType = m_columns[nField].m_nType;
    switch (cell.m_nStorage) {
        case kSqlNull: out.m_vt = QVT_NULL; break;
        case kSqlInteger: IntegerValue(cell.m_nValue, nType, out); break;
        case kSqlFloat:
            out.m_vt = nType == QDB_SINGLE ? QVT_R4 : QVT_R8;
            out.m_dValue = cell.m_dValue;
            break;
        case kSqlBlob:
            out.m_vt = QVT_ARRAY_UI1;
            out.m_bytes.assign(cell.m_bytes.begin(), cell.m_bytes.end());
            break;
        default:
            out.m_vt = IsDateType(nType) ? QVT_DATE : QVT_BSTR;
            if (!DecodeWellFormedUtf8(cell.m_bytes, out.m_strValue)) {
                // Bytes that are not plain UTF-8 read as the engine reads them.
                const int rc = StepCachedRow();
                if (rc == kSqlRow) ColumnValue(m_readRow, static_cast<int>(nField), nType, out);
                // The statement is released before the outcome is judged, so it is reset on the
                // failing path too.
                m_readRow.Reset();
                if (rc != kSqlRow) {
                    DropRowCache();
                    return rc == kSqlDone ? Fail(kErrRecordGone) : FailFromEngine();
                }
            }
            break;
    }
    cell.m_bConverted = true;
    return true;
}

// The record is loaded before the field number is checked, so a bad field number still moves the
// position. On failure out is left as it was.
bool QDaoRecordset::GetValueAt(int nField, int nRecord, QVariant& out) {
    if (!LoadRow(nRecord)) return false;
    if (nField < 0 || nField >= m_nFieldCount)
        return Fail(u"フィールド番号が範囲外です。");
    if (m_bKeyset && !ConvertCachedCell(static_cast<std::size_t>(nField))) return false;
    // A keyset has one row of converted values, the cached one; the other mode indexes its rows by
    // record number.
    const std::vector<QVariant>& row = m_bKeyset ? m_cachedValues : m_rows[static_cast<std::size_t>(nRecord)];
    out = row[static_cast<std::size_t>(nField)];
    return true;
}

bool QDaoRecordset::GetValue(int nRecord, std::u16string_view field, QVariant& out) {
    // Loading first lets a bad record number be reported ahead of an unknown field, and makes the
    // same call inside GetValueAt cheap.
    if (!LoadRow(nRecord)) return false;
    int nField = IndexOfField(field);
    if (nField < 0) return Fail(u"フィールド「" + std::u16string(field) + u"」はこのレコードセットにありません。");
    return GetValueAt(nField, nRecord, out);
}

// Goes from the general reason to the particular one, since CanUpdate is false in all these cases
// and could not tell the caller which one applies.
bool QDaoRecordset::CheckWritable() {
    if (!m_pDatabase || !m_bOpen) return Fail(kErrNotOpen);
    if (m_pDatabase->IsReadOnly()) return Fail(kErrReadOnlyDatabase);
    if (!CanUpdate()) return Fail(kErrNotUpdatable);
    return true;
}

// Turns a caller's value into one that fits the column, or fails with a text naming the field.
// Null passes for all types; whether the column allows it is left to the database.
bool QDaoRecordset::Coerce(const QVariant& value, const Column& column, QVariant& out) {
    if (value.IsNull()) {
        out = QVariant::Null();
        return true;
    }
    if (value.m_vt == QVT_ARRAY_UI1 && column.m_nType != QDB_LONGBINARY)
        return Fail(u"フィールド「" + column.m_strName + u"」にバイナリの値は書き込めません。");
    std::u16string text;
    VariantToText(value, text);
    const bool bText = value.m_vt == QVT_BSTR || value.m_vt == QVT_DATE || value.m_vt == QVT_DECIMAL;
    QCoercedValue coerced;
    std::u16string error;
    // Text, dates and decimals are read as text whatever the column's type, so "12" can go into a
    // number column if CoerceFieldText accepts it.
    if (bText) {
        if (!CoerceFieldText(column.m_nType, column.m_strName, text, coerced, error)) return Fail(error);
    } else if (IsNumberFieldType(column.m_nType)) {
        const double d =
            (value.m_vt == QVT_R4 || value.m_vt == QVT_R8) ? value.m_dValue : static_cast<double>(value.m_nValue);
        if (!CoerceFieldNumber(column.m_nType, column.m_strName, d, text, coerced, error)) return Fail(error);
    } else if (IsDateType(column.m_nType)) {
        // Of the values that are not text, a date column takes just floating-point numbers, read
        // as OLE dates: 1.5 is noon on 1899-12-31. A whole number is refused.
        if (!(value.m_vt == QVT_R8 || value.m_vt == QVT_R4) || !OleDateToText(value.m_dValue, coerced.m_strDate))
            return Fail(NotADateMessage(column.m_strName, text));
        coerced.m_kind = QCoercedKind::Date;
    } else if (column.m_nType == QDB_LONGBINARY) {
        if (value.m_vt != QVT_ARRAY_UI1) return Fail(BinaryOnlyMessage(column.m_strName));
        out = value;
        return true;
    } else {
        // A number or boolean meant for a text column is written as the text that VariantToText
        // made of it.
        coerced.m_kind = QCoercedKind::Text;
    }
    switch (coerced.m_kind) {
        case QCoercedKind::Null: out = QVariant::Null(); break;
        case QCoercedKind::Whole: out = QVariant::Typed(QVT_I4, coerced.m_nWhole); break;
        case QCoercedKind::Real: out = QVariant::Double(QVT_R8, coerced.m_dReal); break;
        case QCoercedKind::Date: out = QVariant::Date(coerced.m_strDate); break;
        case QCoercedKind::Text: out = QVariant::Text(text); break;
    }
    return true;
}

// Runs one prepared write. The key must stand for exactly one SQL text within this recordset,
// because a statement found under it is reused and sql is then ignored. The row id, if wanted,
// takes the parameter after the last value.
bool QDaoRecordset::RunWrite(const std::u16string& key, const std::u16string& sql, const std::vector<QVariant>& values,
                             bool bRowIdLast, std::int64_t nRowId) {
    QSqlStatement& statement = m_writes[key];
    if (!statement.IsValid() && !m_pDatabase->GetConnection().Prepare(sql, statement)) {
        // Removes the empty entry that the lookup above created. The reference to it is dead from
        // here on.
        m_writes.erase(key);
        return Fail(DescribeSqlError(m_pDatabase->GetConnection(), m_pDatabase->GetPath()));
    }
    // SQLite refuses to bind to a statement that has been stepped and not reset.
    statement.Reset();
    int nIndex = 1;
    for (const QVariant& v : values) BindValue(statement, nIndex++, v);
    if (bRowIdLast) statement.BindInt(nIndex, nRowId);
    int rc = statement.Step();
    statement.Reset();
    // The cached record may be the one just written, so it has to be fetched again before the next
    // read.
    DropRowCache();
    if (rc != kSqlDone) return FailFromEngine();
    return true;
}

// Writes one field of one record at once. Refusals before the write leave the position on the
// record, while a failed write sets it to 0.
bool QDaoRecordset::SetValue(int nRecord, std::u16string_view field, const QVariant& value) {
    if (!CheckWritable() || !MoveTo(nRecord)) return false;
    int nField = IndexOfField(field);
    if (nField < 0 || !m_columns[std::size_t(nField)].m_bWritable)
        return Fail(u"フィールド「" + std::u16string(field) + u"」はこのレコードセットで書き込めるフィールドではありません。");
    const Column& column = m_columns[std::size_t(nField)];
    QVariant coerced;
    if (!Coerce(value, column, coerced)) return false;
    // The key uses the table's column name, so two query columns that show the same field share
    // one statement.
    std::u16string key = u"set:" + column.m_strOrigin;
    std::u16string sql = u"UPDATE " + QuoteSqlIdentifier(m_strTable) + u" SET " + QuoteSqlIdentifier(column.m_strOrigin) +
                         u" = ?1 WHERE rowid = ?2";
    if (!RunWrite(key, sql, {coerced}, true, m_rowIds[std::size_t(nRecord)])) {
        m_nPosition = 0;
        return false;
    }
    return true;
}

// Writes several fields in one UPDATE, pairing names and values by index from nFirst on and
// leaving out nSkip. All values are coerced before anything runs, so one refused value means that
// nothing is written.
bool QDaoRecordset::UpdateFields(const std::vector<std::u16string>& names, int nRecord, int nFirst, int nSkip,
                                 const std::vector<std::u16string>& values) {
    if (!CheckWritable() || !MoveTo(nRecord)) return false;
    std::u16string key = u"fields:";
    std::u16string sql = u"UPDATE " + QuoteSqlIdentifier(m_strTable) + u" SET ";
    std::vector<QVariant> bound;
    for (int i = std::max(nFirst, 0); i < static_cast<int>(names.size()); ++i) {
        if (i == nSkip) continue;
        if (i >= static_cast<int>(values.size())) return Fail(u"書き込む値の数がフィールドの数より少ないため、更新できません。");
        int nField = IndexOfField(names[std::size_t(i)]);
        if (nField < 0 || !m_columns[std::size_t(nField)].m_bWritable)
            return Fail(u"フィールド「" + names[std::size_t(i)] + u"」はこのレコードセットで書き込めるフィールドではありません。");
        const Column& column = m_columns[std::size_t(nField)];
        QVariant coerced;
        if (!Coerce(QVariant::Text(values[std::size_t(i)]), column, coerced)) return false;
        // Tests bound and not i, because leading names may have been skipped. With names A, B, C,
        // nFirst 0 and nSkip 1, the text becomes A = ?1, C = ?2, and the row id is ?3.
        if (!bound.empty()) sql += u", ";
        sql += QuoteSqlIdentifier(column.m_strOrigin) + u" = ?" + Utf8ToWide(std::to_string(bound.size() + 1));
        // The comma after each number keeps keys apart: columns 1 and 2 give "1,2,", column 12
        // gives "12,".
        key += Utf8ToWide(std::to_string(nField)) + u",";
        bound.push_back(std::move(coerced));
    }
    // Having no field to write counts as success; an UPDATE with an empty SET would not be valid
    // SQL.
    if (bound.empty()) return true;
    sql += u" WHERE rowid = ?" + Utf8ToWide(std::to_string(bound.size() + 1));
    if (!RunWrite(key, sql, bound, true, m_rowIds[std::size_t(nRecord)])) {
        m_nPosition = 0;
        return false;
    }
    return true;
}

// Asks for QDAO_CONSISTENT on top of CheckWritable, so a recordset opened with another option may
// be able to change fields but not to delete.
bool QDaoRecordset::DeleteRecord(int nRecord) {
    if (!CheckWritable()) return false;
    if (m_nOptions != QDAO_CONSISTENT) return Fail(u"編集用に開いていないレコードセットからは削除できません。");
    if (!MoveTo(nRecord)) return false;
    std::u16string sql = u"DELETE FROM " + QuoteSqlIdentifier(m_strTable) + u" WHERE rowid = ?1";
    if (!RunWrite(u"delete", sql, {}, true, m_rowIds[std::size_t(nRecord)])) return false;
    // Later records move up by one: after deleting record 2, the former record 3 answers to 2.
    // RunWrite has dropped the row cache, so the old numbering does not linger there.
    m_rowIds.erase(m_rowIds.begin() + nRecord);
    // No record is current after a deletion until the next move, read or append.
    m_nPosition = -1;
    return true;
}

bool QDaoRecordset::AddNewRecord() { return Append({}, nullptr); }

bool QDaoRecordset::AddNewRecordWithValue(std::u16string_view field, const QVariant& value) {
    return Append(field, &value);
}

namespace {

// The value an appended row gets in a required field without a default;
// false for a type that has none.
bool RequiredFieldValue(const QFieldInfo& field, QVariant& out) {
    // The values are plain fillers that satisfy NOT NULL, and Append still sends them through
    // Coerce. A type not listed, such as QDB_TIME, makes the append fail.
    switch (field.m_nType) {
        case QDB_BOOLEAN: out = QVariant::Typed(QVT_BOOL, 1); return true;
        case QDB_BYTE: out = QVariant::Typed(QVT_UI1, 0); return true;
        case QDB_INTEGER: out = QVariant::Typed(QVT_I2, 0); return true;
        case QDB_LONG: out = QVariant::Int(0); return true;
        case QDB_CURRENCY: out = QVariant::Typed(QVT_CY, 0); return true;
        case QDB_SINGLE: out = QVariant::Double(QVT_R4, 0.0); return true;
        case QDB_DOUBLE: out = QVariant::Double(QVT_R8, 0.0); return true;
        // Day zero of OLE dates, matching the zero of the number types.
        case QDB_DATE: out = QVariant::Date(u"1899-12-30 00:00:00"); return true;
        // A text field is filled with its own name, so a required field called Code starts as
        // "Code".
        case QDB_TEXT:
        case QDB_MEMO: out = QVariant::Text(field.m_strName); return true;
        case QDB_LONGBINARY: {
            const std::uint8_t zero = 0;
            return MakeByteArrayVariant(1, &zero, out);
        }
        case QDB_GUID: out = QVariant::Text(u"{guid {00000000-0000-0000-0000-000000000000}}"); return true;
        case QDB_DECIMAL: out = QVariant::Text(u"0"); return true;
        default: return false;
    }
}

}  // namespace

// Builds an INSERT from the caller's value, if there is one, and fillers for required fields, then
// adds the new row as the last record.
bool QDaoRecordset::Append(std::u16string_view field, const QVariant* pValue) {
    if (!CheckWritable()) return false;
    if (m_nOptions != QDAO_CONSISTENT) return Fail(u"編集用に開いていないレコードセットには追加できません。");
    std::vector<int> fields;
    std::vector<QVariant> values;
    // Checks and converts one value, then adds it to both lists together; fields[i] and values[i]
    // must stay a pair, because the parameter numbers follow from i.
    auto put = [&](int nField, const QVariant& value) {
        const Column& column = m_columns[std::size_t(nField)];
        if (!column.m_bWritable)
            return Fail(u"フィールド「" + column.m_strName + u"」はこのレコードセットで書き込めるフィールドではありません。");
        QVariant coerced;
        if (!Coerce(value, column, coerced)) return false;
        fields.push_back(nField);
        values.push_back(std::move(coerced));
        return true;
    };
    bool bValueSet = false;
    for (int i = 0; i < m_fieldDescription.GetFieldCount(); ++i) {
        const QFieldInfo& info = m_fieldDescription.m_fields[std::size_t(i)];
        // The caller's value is tried first, so it takes the place of a filler. Fields with a
        // default or an automatic number are left out of the INSERT, which lets the database
        // supply them.
        if (pValue && info.m_strName == field) {
            if (!put(i, *pValue)) return false;
            bValueSet = true;
        } else if (info.m_bRequired && info.m_strDefaultValue.empty() && !(info.m_nAttributes & QDB_AUTOINCR_FIELD)) {
            QVariant value;
            if (!RequiredFieldValue(info, value))
                return Fail(u"フィールド「" + info.m_strName + u"」の型には既定の値がないため、レコードを追加できません。");
            if (!put(i, value)) return false;
        }
    }
    // Reached when the loop found no exact match, for instance because Open was told not to
    // collect fields and the list is empty, or the name differs in case.
    if (pValue && !bValueSet) {
        int nField = IndexOfField(field);
        if (nField < 0) return Fail(u"フィールド「" + std::u16string(field) + u"」はこのレコードセットにありません。");
        if (!put(nField, *pValue)) return false;
    }
    std::u16string key = u"insert:";
    std::u16string names, marks;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) names += u", ", marks += u", ";
        names += QuoteSqlIdentifier(m_columns[std::size_t(fields[i])].m_strOrigin);
        marks += u"?" + Utf8ToWide(std::to_string(i + 1));
        key += Utf8ToWide(std::to_string(fields[i])) + u",";
    }
    // SQLite does not accept an empty column list, so a row without given values needs DEFAULT
    // VALUES.
    std::u16string sql = u"INSERT INTO " + QuoteSqlIdentifier(m_strTable) +
                         (fields.empty() ? u" DEFAULT VALUES" : u" (" + names + u") VALUES (" + marks + u")");
    if (!RunWrite(key, sql, values, false, 0)) return false;
    // Read straight after the INSERT, before another one on the connection can change it. The
    // record goes to the end whatever the query's order or filter says; a new Open puts it in its
    // proper place.
    m_rowIds.push_back(m_pDatabase->GetConnection().LastInsertRowId());
    m_nPosition = GetRecordCount() - 1;
    return true;
}

// ---- Helpers over a record set -------------------------------------------

int OpenRecordsetReadOnly(QDaoRecordset& recordset, std::u16string_view sql, bool bCollectFields) {
    // With this option CanUpdate is false, so all the writing methods refuse.
    return recordset.Open(sql, QDAO_READ_ONLY, bCollectFields);
}

// QDAO_CONSISTENT is the option that appending and deleting insist on. Opening succeeds even for a
// query that cannot be updated; CanUpdate tells.
int OpenRecordsetForEdit(QDaoRecordset& recordset, std::u16string_view sql, bool bCollectFields) {
    return recordset.Open(sql, QDAO_CONSISTENT, bCollectFields);
}

bool GetRecordFieldText(QDaoRecordset& recordset, int nRecord, std::u16string_view field, std::u16string& out) {
    QVariant value;
    if (!recordset.GetValue(nRecord, field, value)) return false;
    return VariantToText(value, out);
}

bool GetRecordFieldTextAt(QDaoRecordset& recordset, int nRecord, int nField, std::u16string& out) {
    QVariant value;
    if (!recordset.GetValueAt(nField, nRecord, value)) return false;
    return VariantToText(value, out);
}

// Goes through the text form, so a number stored as text is read as well. If the text cannot be
// parsed the result is false, but m_strLastError is not set by that step.
bool GetRecordFieldInt(QDaoRecordset& recordset, int nRecord, std::u16string_view field, std::int32_t& out) {
    std::u16string text;
    if (!GetRecordFieldText(recordset, nRecord, field, text)) return false;
    return ParseSignedDecimal(text, out);
}

bool SetRecordFieldString(QDaoRecordset& recordset, int nRecord, std::u16string_view field,
                          std::u16string_view text) {
    return recordset.SetValue(nRecord, field, QVariant::Text(text));
}

// The column need not be a number: Coerce turns the integer into text for a text column and
// refuses it for a date.
bool SetRecordFieldInt(QDaoRecordset& recordset, int nRecord, std::u16string_view field, std::int32_t nValue) {
    return recordset.SetValue(nRecord, field, QVariant::Int(nValue));
}

// A text that is not a date is turned down before the recordset is touched, so neither its
// position nor m_strLastError changes.
bool SetRecordFieldDate(QDaoRecordset& recordset, int nRecord, std::u16string_view field,
                        std::u16string_view text) {
    std::u16string date;
    if (!ParseDateText(text, date)) return false;
    return recordset.SetValue(nRecord, field, QVariant::Date(date));
}

// Takes the current time as text through the same parsing as any other date, so both are stored in
// one format.
bool SetRecordFieldNow(QDaoRecordset& recordset, int nRecord, std::u16string_view field) {
    return SetRecordFieldDate(recordset, nRecord, field, CurrentDateText());
}

}  // namespace zelk
