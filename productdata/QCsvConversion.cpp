/*
 * Turns a CP932 CSV file into rows of a product table and, on a separate thread, replaces the
 * database file with the result. Start fills the job and the shared status and launches
 * CsvConversionThread, which copies the database, has ConvertInto work on the copy and renames it
 * over the original on success. Records pass from QCp932LineReader through ReadCsvRecord and
 * FillCsvRow into one prepared insert; MergeDuplicates then folds rows with the same ID. Both
 * threads touch the job status, so its texts and counts are used under its lock. The last
 * functions look up the recorded source file name.
 */
#include "productdata/QCsvConversion.h"

#include "model/QJobStatus.h"
#include "model/QProductFields.h"
#include "model/QWorkspace.h"
#include "model/util/PathForm.h"
#include "model/util/StringUtil.h"
#include "model/util/QTextEncoding.h"
#include "platform/QIdleThread.h"
#include "productdata/QDaoDatabaseSet.h"
#include "productdata/QCsvRowWriter.h"
#include "productdata/QDaoRecordset.h"
#include "productdata/QProductDatabase.h"
#include "productdata/QVariant.h"

#include <bit>
#include <ctime>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <unordered_map>

namespace zelk {

// ---- splitting -------------------------------------------------------------

int FindCsvFieldEnd(std::u16string_view line, int nStart, int nEndBound) {
    // Returns the index of the comma that ends the field, or the line's length for the last field;
    // 0 means an unclosed quote or no end before the bound. For "x,y",z from 0 the quoted part
    // hides the comma at 2 and closes at 4, so the result is 5; from 6 it is the length, 7.
    const int nLength = static_cast<int>(line.size());
    // SplitFields passes a bound one beyond the length, so the scan also looks at the position
    // just after the text, which reads as NUL here.
    auto at = [&](int n) { return n < nLength ? line[static_cast<std::size_t>(n)] : u'\0'; };
    int n = nStart;
    while (n < nEndBound) {
        const char16_t c = at(n);
        if (c == u'"') {
            ++n;
            bool bClosed = false;
            while (n < nEndBound) {
                if (at(n) == u'"') {
                    if (at(n + 1) == u'"' && n + 1 < nLength) {
                        n += 2;
                        continue;
                    }
                    // Scanning goes on after the closing quote, so text behind it still belongs to
                    // the field, and a quoted part may also begin in the middle of one.
                    ++n;
                    bClosed = true;
                    break;
                }
                ++n;
            }
            if (!bClosed) return 0;
            continue;
        }
        if (c == u',') return n;
        if (n == nLength) return n;
        ++n;
    }
    return 0;
}

namespace {

// The field's text into out, reusing its storage, with every pair of double
// quotes made one (also in unquoted fields).
void AssignUndoubled(std::u16string& out, std::u16string_view text) {
    // The text must not view into out, which is emptied before the text is read.
    out.clear();
    std::size_t n = 0;
    while (true) {
        const std::size_t nPair = text.find(u"\"\"", n);
        if (nPair == std::u16string_view::npos) {
            out.append(text.substr(n));
            return;
        }
        // Copies up to and including the first quote of the pair and skips the second: a""b is
        // copied as a" and then b. Four quotes in a row become two.
        out.append(text.substr(n, nPair + 1 - n));
        n = nPair + 2;
    }
}

// Calls field(text) for each field of the line in order, text being the
// field without its enclosing quotes; the number of fields.
template <typename OnField>
int SplitFields(std::u16string_view line, OnField field) {
    const int nLength = static_cast<int>(line.size());
    int nCount = 0;
    int nStart = 0;
    // A comma at the very end opens no further field: "a," gives one field and "a,," two. An empty
    // line gives none.
    while (nStart < nLength) {
        const int nEnd = FindCsvFieldEnd(line, nStart, nLength + 1);
        // At the start of the line, 0 is either a comma at index 0 or an unclosed quote, and both
        // give an empty field. Further on it can only be an unclosed quote; the scan resumes one
        // character later without reporting a field, so a,"b gives a and b.
        if (nEnd == 0) {
            if (nStart == 0) {
                field(std::u16string_view());
                ++nCount;
            }
            ++nStart;
        } else if (nEnd == nStart) {
            field(std::u16string_view());
            ++nCount;
            ++nStart;
        } else if (nEnd > nStart) {
            std::u16string_view text = line.substr(static_cast<std::size_t>(nStart),
                                                   static_cast<std::size_t>(nEnd - nStart));
            // Only a field quoted at both ends loses its quotes; "a"b keeps them.
            if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') text = text.substr(1, text.size() - 2);
            field(text);
            ++nCount;
            nStart = nEnd + 1;
        } else {
            ++nStart;
        }
    }
    return nCount;
}

// The record's fields in place of the list's, reusing the strings' storage.
void SplitInto(std::u16string_view line, std::vector<std::u16string>& fields) {
    std::size_t n = 0;
    SplitFields(line, [&](std::u16string_view text) {
        if (n == fields.size()) fields.emplace_back();
        AssignUndoubled(fields[n++], text);
    });
    // Strings left over from a longer record before this one are dropped only now, so the earlier
    // ones keep their storage.
    fields.resize(n);
}

}  // namespace

// Appends to the list without clearing it, unlike SplitInto, and returns only the number of fields
// added.
int SplitCsvRecord(std::u16string_view line, std::vector<std::u16string>& fields) {
    return SplitFields(line, [&](std::u16string_view text) { AssignUndoubled(fields.emplace_back(), text); });
}

namespace {

// CurrentDateText, read from the clock once a second.
const std::u16string& NowText() {
    // Each thread keeps its own text, so no lock is needed. The reference changes its content with
    // a later call, so callers copy it.
    thread_local std::time_t nLast = -1;
    thread_local std::u16string text;
    const std::time_t now = std::time(nullptr);
    if (now != nLast) {
        text = CurrentDateText();
        nLast = now;
    }
    return text;
}

}  // namespace

// Fills values in parallel with the definition's column codes, one entry each. An entry whose
// columns cannot be resolved stays an empty text, and so does one that names a column the record
// lacks.
void FillCsvRow(std::vector<std::u16string>& values, const QDataSourceDb& definition,
                const std::vector<std::u16string>& fields) {
    auto fieldText = [&](int nColumn) -> std::u16string_view {
        return nColumn >= 0 && static_cast<std::size_t>(nColumn) < fields.size()
                   ? std::u16string_view(fields[static_cast<std::size_t>(nColumn)])
                   : std::u16string_view();
    };
    const std::size_t nEntries = definition.m_columnCodes.size();
    values.resize(nEntries);
    std::vector<int> columns;
    for (std::size_t i = 0; i < nEntries; ++i) {
        std::u16string& value = values[i];
        // The caller reuses the vector from record to record; without this an entry left unset
        // would keep the previous record's text.
        value.clear();
        bool bGenerated = false;
        if (!definition.GetFieldColumns(static_cast<int>(i), bGenerated, columns)) continue;
        if (bGenerated) {
            // An entry beyond the list of types counts as QVT_BSTR and, like any generated type
            // other than the two below, stays empty.
            const std::uint32_t vt = i < definition.m_fieldVarTypes.size() ? definition.m_fieldVarTypes[i] : QVT_BSTR;
            if (vt == QVT_I4) {
                value = i == 0 ? u"AUTO" : u"0";
            } else if (vt == QVT_DATE) {
                value = NowText();
            }
        } else if (IsMultiColumnCode(definition.m_columnCodes[i])) {
            // Several columns are packed into one text with a leading mark and a closing ">" after
            // each: columns holding x and y give ・x>y>.
            value = u"・";
            for (int nColumn : columns) (value += fieldText(nColumn)) += u'>';
        } else {
            value = fieldText(columns.empty() ? -1 : columns.front());
        }
    }
}

// Adds the new row behind what values already holds, where FillCsvRow overwrites, and returns the
// number of entries added.
int ConvertCsvRow(std::vector<std::u16string>& values, const QDataSourceDb& definition,
                  const std::vector<std::u16string>& fields) {
    std::vector<std::u16string> row;
    FillCsvRow(row, definition, fields);
    values.insert(values.end(), std::make_move_iterator(row.begin()), std::make_move_iterator(row.end()));
    return static_cast<int>(row.size());
}

// ---- reading ---------------------------------------------------------------

static_assert(std::endian::native == std::endian::little, "iconv writes UTF-16LE into char16_t");

namespace {

constexpr std::size_t kReadBlock = 1 << 20;
// The Unicode replacement character, written once for each byte that iconv refuses.
constexpr char16_t kNotCp932 = 0xFFFD;

}  // namespace

QCp932LineReader::~QCp932LineReader() { Close(); }

// The value -1, iconv's own failure result, marks a missing converter. Close can therefore run
// repeatedly, and also after an Open that failed halfway.
void QCp932LineReader::Close() {
    if (m_pFile) std::fclose(m_pFile);
    m_pFile = nullptr;
    if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
    m_cd = reinterpret_cast<iconv_t>(-1);
}

bool QCp932LineReader::Open(std::u16string_view path) {
    Close();
    // The buffer may still hold the tail of the previous file, which must not be read as the start
    // of this one.
    m_nPos = m_nEnd = 0;
    m_cd = iconv_open("UTF-16LE", "CP932");
    if (m_cd == reinterpret_cast<iconv_t>(-1)) return false;
    m_pFile = std::fopen(ToFsPath(path).c_str(), "rb");
    if (!m_pFile) return false;
    m_buffer.resize(kReadBlock);
    return true;
}

// Collects one line without its LF, joining pieces when it crosses the end of a block. bAny tells
// an empty line from the end of the file, so a last line without LF is still delivered, while a
// file ending in LF gives no extra empty line.
bool QCp932LineReader::ReadLineBytes() {
    m_bytes.clear();
    bool bAny = false;
    while (true) {
        if (m_nPos == m_nEnd) {
            m_nPos = 0;
            m_nEnd = std::fread(m_buffer.data(), 1, m_buffer.size(), m_pFile);
            if (m_nEnd == 0) return bAny;
        }
        bAny = true;
        const char* pStart = m_buffer.data() + m_nPos;
        // Searching the raw bytes is correct because the second byte of a CP932 character is never
        // 0x0A.
        const auto* pLf = static_cast<const char*>(std::memchr(pStart, '\n', m_nEnd - m_nPos));
        if (pLf) {
            m_bytes.append(pStart, static_cast<std::size_t>(pLf - pStart));
            m_nPos += static_cast<std::size_t>(pLf - pStart) + 1;
            return true;
        }
        m_bytes.append(pStart, m_nEnd - m_nPos);
        m_nPos = m_nEnd;
    }
}

// ASCII bytes are the same characters in CP932 and are copied; the rest
// goes to iconv in runs that end before an ASCII byte following another
// ASCII byte, where a character always begins (a second byte follows a
// first byte, which is never ASCII).
void QCp932LineReader::Decode(std::string_view bytes, std::u16string& out) {
    out.resize(bytes.size());  // CP932 gives at most one UTF-16 unit a byte
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t nOut = 0;
    std::size_t i = 0;
    while (i < n) {
        if (s[i] < 0x80) {
            out[nOut++] = s[i++];
            continue;
        }
        // For the bytes 83 41 42 43 the run stops at 42, whose predecessor 41 is also below 0x80.
        // iconv gets 83 41, and the loop above copies 42 and 43.
        std::size_t j = i + 1;
        while (j < n && !(s[j] < 0x80 && s[j - 1] < 0x80)) ++j;
        char* pIn = const_cast<char*>(bytes.data() + i);
        std::size_t nInLeft = j - i;
        while (nInLeft > 0) {
            // Computed anew on each turn, since a resize below may have moved the storage.
            char* pOut = reinterpret_cast<char*>(out.data() + nOut);
            std::size_t nRoom = (out.size() - nOut) * sizeof(char16_t);
            const std::size_t rc = iconv(m_cd, &pIn, &nInLeft, &pOut, &nRoom);
            // iconv advances its pointers and counts even when it fails, so the units written
            // before the trouble are kept and the next turn continues where it stopped.
            nOut = out.size() - nRoom / sizeof(char16_t);
            if (rc != static_cast<std::size_t>(-1)) break;
            if (errno == E2BIG) {
                out.resize(out.size() + nInLeft + 16);
                continue;
            }
            // Not CP932, or a first byte at the line's end: one byte is lost.
            if (nOut == out.size()) out.resize(out.size() + nInLeft + 16);
            out[nOut++] = kNotCp932;
            ++pIn;
            --nInLeft;
            // Returns the converter to its initial state, so the refused byte has no effect on
            // what follows.
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        i = j;
    }
    out.resize(nOut);
}

bool QCp932LineReader::ReadLine(std::u16string& line) {
    line.clear();
    if (!m_pFile || !ReadLineBytes()) return false;
    // Files with CRLF and with LF alone thus give the same lines; one CR at most is removed.
    if (!m_bytes.empty() && m_bytes.back() == '\r') m_bytes.pop_back();
    Decode(m_bytes, line);
    return true;
}

// Reads lines until the record has at least nColumns fields. It returns false only when no line
// was left to begin with; true with bComplete false means that the file ended inside a record.
bool ReadCsvRecord(QCp932LineReader& reader, int nColumns, std::vector<std::u16string>& fields, bool& bComplete) {
    bComplete = false;
    std::u16string record, line;
    if (!reader.ReadLine(record)) {
        fields.clear();
        return false;
    }
    SplitInto(record, fields);
    while (static_cast<int>(fields.size()) < nColumns) {
        if (!reader.ReadLine(line)) return true;
        // The lines are joined without a break and split again from the start, because a quote
        // opened on one line may close on the next. With 3 columns, a,"b and c",d first give two
        // fields, then a, bc and d.
        record += line;
        SplitInto(record, fields);
    }
    bComplete = true;
    // The free-text fields 11 to 13 may hold unquoted commas.
    const int nExtra = static_cast<int>(fields.size()) - nColumns;
    // With 20 columns and 22 fields, the fields at index 11 and 12 are added to index 10 with
    // their commas and then erased, leaving 20. A larger surplus stays, and ConvertRecords counts
    // such a record as an error by its size.
    if ((nExtra == 1 || nExtra == 2) && nColumns >= 11) {
        for (int i = 0; i < nExtra; ++i) fields[10] += u"," + fields[11 + static_cast<std::size_t>(i)];
        fields.erase(fields.begin() + 11, fields.begin() + 11 + nExtra);
    }
    return true;
}

// ---- the worker ------------------------------------------------------------

namespace {

void Log(QJobStatus& status, std::u16string_view line) { status.AppendLog(line); }

std::u16string FileNameOf(std::u16string_view path) {
    const std::size_t n = path.find_last_of(u"/\\");
    return std::u16string(n == std::u16string_view::npos ? path : path.substr(n + 1));
}

std::u16string Number(int n) { return Utf8ToWide(std::to_string(n)); }

// Records the source file name as the one row of "データファイル".
bool RecordSourceFile(QDaoDatabase& database, QJobStatus& status, const std::u16string& csvPath) {
    QDaoRecordset records(&database);
    const int nCount = OpenRecordsetForEdit(records, u"SELECT * FROM データファイル;", true);
    if (nCount < 0) return false;
    // Deleting from the last row down keeps the positions of the rows still to be deleted
    // unchanged.
    for (int r = nCount - 1; r >= 0; --r)
        if (!records.DeleteRecord(r)) return false;
    if (!records.AddNewRecord()) return false;
    const std::u16string name = FileNameOf(csvPath);
    if (!SetRecordFieldString(records, records.GetPosition(), kDataFileField, name)) return false;
    Log(status, u"ソース CSV ファイル [" + name + u"]");
    return true;
}

struct QConvertCounts {
    int nAdded = 0;
    int nErrors = 0;
};

// Both numbers change under one lock, so a reader who holds it sees a matching pair.
void StoreCounts(QJobStatus& status, const QConvertCounts& counts) {
    auto lock = status.Lock();
    status.m_nAddedRecords = counts.nAdded;
    status.m_nErrors = counts.nErrors;
}

// Every CSV record as one product row, through one prepared statement;
// false when the table cannot be written at all.
bool ConvertRecords(QDaoDatabase& database, QCsvConversionJob& job, QCp932LineReader& reader,
                    const std::u16string& table, int nColumns, QConvertCounts& counts) {
    QJobStatus& status = *job.m_pStatus;
    // The first field, the table's own ID, is never written.
    QCsvRowWriter writer;
    if (!writer.PrepareInsert(database, table, job.m_definition.m_fieldNames, 1, -1, {})) {
        Log(status, writer.GetLastError());
        return false;
    }
    std::vector<std::u16string> fields, values;
    bool bComplete = false;
    while (ReadCsvRecord(reader, nColumns, fields, bComplete)) {
        // Covers both a record cut off by the end of the file and one with too many fields;
        // neither reaches the table.
        if (!bComplete || static_cast<int>(fields.size()) != nColumns) {
            ++counts.nErrors;
        } else {
            FillCsvRow(values, job.m_definition, fields);
            const QRowWrite result = writer.Write(values);
            if (result == QRowWrite::Failed) {
                Log(status, writer.GetLastError());
                StoreCounts(status, counts);
                return false;
            }
            // A row the table refuses is an error, not a row of defaults.
            ++(result == QRowWrite::Written ? counts.nAdded : counts.nErrors);
        }
        // Progress is published every 1000 records to avoid taking the lock for each one; the call
        // after the loop delivers the remainder.
        if ((counts.nAdded + counts.nErrors) % 1000 == 0) StoreCounts(status, counts);
        if (!bComplete) break;
    }
    StoreCounts(status, counts);
    return true;
}

// Copies a failure from the connection to the database object, where callers fetch it with
// GetLastError.
bool Prepared(QDaoDatabase& database, const std::u16string& sql, QSqlStatement& statement) {
    if (database.GetConnection().Prepare(sql, statement)) return true;
    database.NoteConnectionError();
    return false;
}

// One run of a statement that returns no rows; its failure stays on the
// connection.
bool StepDone(QSqlStatement& statement) {
    const int rc = statement.Step();
    // Runs after a failure too, and clears the bindings, so each run must bind its parameters
    // again.
    statement.Reset();
    return rc == kSqlDone;
}

// The product ID of a row as its text reads through DigitsToInt; false for
// a value that is no 32-bit whole number or null, which takes no part.
bool ReadProductId(const QSqlStatement& rows, int nColumn, std::uint32_t& id) {
    // Null reads as 0. Integers outside 32 bits, floats and blobs return false, and
    // MergeDuplicates then leaves the row out of its groups.
    const int nType = rows.ColumnType(nColumn);
    if (nType == kSqlNull) {
        id = 0;
        return true;
    }
    if (nType == kSqlInteger) {
        const std::int64_t n = rows.ColumnInt(nColumn);
        if (n < INT32_MIN || n > INT32_MAX) return false;
    } else if (nType != kSqlText) {
        return false;
    }
    id = static_cast<std::uint32_t>(DigitsToInt(rows.ColumnTextView(nColumn)));
    return true;
}

// Products of one ID become one row whose genre lists every row's genre,
// each followed by ";"; the others are deleted, and so is every row whose
// product ID is 0.
bool MergeDuplicates(QDaoDatabase& database, QJobStatus& status, const std::u16string& table) {
    // Works in two passes: all row numbers are first collected by product ID, then the table is
    // changed, so the reading query never runs over rows being deleted. It opens no transaction;
    // after a failure the table may be half merged, and the caller must roll back.
    Log(status, u"重複IDのデータを１つにまとめています。");
    status.SetPhase(QJP_MERGING);
    const std::u16string quoted = QuoteSqlIdentifier(table);
    const std::u16string zeroIds = u" FROM " + quoted + u" WHERE 商品ID = 0";
    QSqlStatement rows, readGenre, writeGenre, removeRow, countZeroIds, removeZeroIds;
    // All six statements are prepared before the first change, so a missing column or table is
    // found while the rows are still untouched.
    if (!Prepared(database, u"SELECT rowid, 商品ID FROM " + quoted + u" ORDER BY rowid", rows) ||
        !Prepared(database, u"SELECT 商品ジャンル FROM " + quoted + u" WHERE rowid = ?1", readGenre) ||
        !Prepared(database, u"UPDATE " + quoted + u" SET 商品ジャンル = ?1 WHERE rowid = ?2", writeGenre) ||
        !Prepared(database, u"DELETE FROM " + quoted + u" WHERE rowid = ?1", removeRow) ||
        !Prepared(database, u"SELECT count(*)" + zeroIds, countZeroIds) ||
        !Prepared(database, u"DELETE" + zeroIds, removeZeroIds)) {
        Log(status, database.GetLastError());
        return false;
    }
    std::unordered_map<std::uint32_t, std::vector<std::int64_t>> rowsById;
    // The map has no order of its own; this list keeps the IDs in the order they first appear, so
    // groups are handled in row order.
    std::vector<std::uint32_t> order;
    int rc;
    while ((rc = rows.Step()) == kSqlRow) {
        std::uint32_t id = 0;
        if (!ReadProductId(rows, 1, id)) continue;
        auto& ids = rowsById[id];
        if (ids.empty()) order.push_back(id);
        ids.push_back(rows.ColumnInt(0));
    }
    rows.Reset();
    // After a failed step the message passes from the engine to the connection and on to the
    // database object, from which it is logged.
    auto failed = [&] {
        database.GetConnection().NoteEngineError();
        database.NoteConnectionError();
        Log(status, database.GetLastError());
        return false;
    };
    if (rc != kSqlDone) return failed();
    int nMerged = 0;
    for (std::uint32_t id : order) {
        const std::vector<std::int64_t>& ids = rowsById[id];
        if (ids.size() < 2) continue;
        std::u16string genres;
        for (std::int64_t nRowId : ids) {
            readGenre.BindInt(1, nRowId);
            // The text view lasts only until the statement moves on, so it is appended before the
            // reset. Rows 4 and 9 with genres A and B give A;B; on row 4, and row 9 is deleted.
            if (readGenre.Step() == kSqlRow) genres += readGenre.ColumnTextView(0);
            readGenre.Reset();
            genres += u";";
        }
        // The first row of the group survives and later receives the joined genres.
        for (std::size_t i = 1; i < ids.size(); ++i) {
            removeRow.BindInt(1, ids[i]);
            if (!StepDone(removeRow)) return failed();
            auto lock = status.Lock();
            status.m_nRecords = ++nMerged;
        }
        writeGenre.BindText(1, genres);
        writeGenre.BindInt(2, ids.front());
        if (!StepDone(writeGenre)) return failed();
    }
    Log(status, u"重複IDのデータを削除しています。");
    if (countZeroIds.Step() != kSqlRow) return failed();
    // The count is taken before the deletion, when these rows can still be seen. Three rows
    // holding the number 0 count as two merged and one removed here, together three.
    const int nDeleted = nMerged + static_cast<int>(countZeroIds.ColumnInt(0));
    countZeroIds.Reset();
    if (!StepDone(removeZeroIds)) return failed();
    {
        auto lock = status.Lock();
        status.m_nRecords = 0;
    }
    Log(status, Number(nDeleted) + u" 個の重複レコードを処理しました。");
    return true;
}

// The conversion into the working copy; the end state.
std::int32_t ConvertInto(const std::u16string& workPath, QCsvConversionJob& job, const std::u16string& csvPath,
                         const std::u16string& table, int nColumns) {
    QJobStatus& status = *job.m_pStatus;
    QDaoDatabaseSet databases;
    const int nId = databases.Open(workPath);
    QDaoDatabase* pDatabase = nId > 0 ? databases.FindById(nId) : nullptr;
    if (!pDatabase) return QJS_DATABASE_UNREADABLE;
    if (!pDatabase->IsOpen() && !pDatabase->Open(false)) {
        Log(status, pDatabase->GetLastError());
        return QJS_DATABASE_UNREADABLE;
    }
    status.SetPhase(QJP_CONVERTING);
    // The working copy is thrown away when anything fails, so its undo
    // journal may stay in memory; a larger page cache writes the growing
    // file in fewer, longer runs.
    if (!pDatabase->Execute(u"PRAGMA journal_mode = MEMORY; PRAGMA cache_size = -65536;")) {
        Log(status, pDatabase->GetLastError());
        return QJS_DATABASE_UNREADABLE;
    }
    // One transaction: the file is written once, not once a row.
    if (!pDatabase->BeginTrans()) {
        Log(status, pDatabase->GetLastError());
        return QJS_DATABASE_UNREADABLE;
    }
    if (!RecordSourceFile(*pDatabase, status, csvPath)) {
        Log(status, u"ERROR : ソース CSV ファイル名を記録できませんでした。");
        pDatabase->Rollback();
        return QJS_SOURCE_NOT_RECORDED;
    }
    QCp932LineReader reader;
    if (!reader.Open(csvPath)) {
        pDatabase->Rollback();
        return QJS_NO_SOURCE_FILE;
    }
    Log(status, u"CSVファイルをMDBへ変換しています。");
    QConvertCounts counts;
    if (!ConvertRecords(*pDatabase, job, reader, table, nColumns, counts)) {
        pDatabase->Rollback();
        return QJS_DATABASE_UNREADABLE;
    }
    Log(status, u" 追加レコード [" + Number(counts.nAdded) + u"]\r\n エラーデータ [" + Number(counts.nErrors) + u"]");
    if (!MergeDuplicates(*pDatabase, status, table) || !pDatabase->CommitTrans()) {
        // A failed merge leaves the transaction open, while a failed commit may already have ended
        // it, so the rollback depends on its state.
        if (pDatabase->InTransaction()) pDatabase->Rollback();
        return QJS_DATABASE_UNREADABLE;
    }
    // The file is closed before success is reported, since the caller then renames it.
    pDatabase->Close();
    return QJS_FINISHED;
}

}  // namespace

// Beside the database, with its extension, which says how it is opened.
std::u16string WorkingCopyPath(std::u16string_view databasePath) {
    const std::size_t nDot = databasePath.find_last_of(u'.');
    const std::size_t nSlash = databasePath.find_last_of(u"/\\");
    // A dot in a folder name is no extension: /data.v1/base becomes /data.v1/base.converting,
    // while /data/base.mdb becomes /data/base.converting.mdb.
    if (nDot == std::u16string_view::npos || (nSlash != std::u16string_view::npos && nDot < nSlash))
        return std::u16string(databasePath) + u".converting";
    return std::u16string(databasePath.substr(0, nDot)) + u".converting" + std::u16string(databasePath.substr(nDot));
}

namespace {

void EndJob(QJobStatus& status, std::int32_t nState) {
    // The message is logged before the state changes, so whoever sees the end state finds the line
    // already in the log.
    if (nState != QJS_FINISHED)
        Log(status, u"ERROR : 商品データベースを作成できませんでした。以前のデータベースはそのまま残っています。");
    status.SetState(nState);
}

}  // namespace

// Runs one whole job on its thread and returns the number of added records, or 0 when it ends
// before the conversion. Expects the state to be QJS_RUNNING already, as Start sets it; otherwise,
// or without a definition, it does nothing but report QJS_NOT_STARTED.
unsigned CsvConversionThread(QCsvConversionJob& job) {
    QJobStatus& status = *job.m_pStatus;
    if (status.GetState() != QJS_RUNNING || !job.m_bHasDefinition) {
        status.SetState(QJS_NOT_STARTED);
        return 0;
    }
    std::u16string csvPath, databasePath, table;
    int nColumns = 0;
    {
        // The inputs are copied under the lock once, so the long work below runs on its own texts
        // without holding it.
        auto lock = status.Lock();
        csvPath = status.m_strSourceFile;
        databasePath = status.m_strDatabaseFile;
        table = status.m_strTableName;
        nColumns = status.m_nColumnCount;
    }
    status.SetPhase(QJP_CONVERT_STARTED);
    std::error_code error;
    if (!std::filesystem::is_regular_file(ToFsPath(csvPath), error)) return status.SetState(QJS_NO_SOURCE_FILE), 0;
    if (!std::filesystem::is_regular_file(ToFsPath(databasePath), error))
        return status.SetState(QJS_NO_DATABASE_FILE), 0;
    if (nColumns < 1) return status.SetState(QJS_BAD_COLUMN_COUNT), 0;

    const std::u16string workPath = WorkingCopyPath(databasePath);
    const std::filesystem::path work = ToFsPath(workPath);
    // A copy left by an interrupted run would make copy_file fail, as it does not overwrite by
    // default.
    std::filesystem::remove(work, error);
    if (!std::filesystem::copy_file(ToFsPath(databasePath), work, error)) {
        EndJob(status, QJS_DATABASE_UNREADABLE);
        return 0;
    }
    std::int32_t nState = ConvertInto(workPath, job, csvPath, table, nColumns);
    if (nState == QJS_FINISHED) {
        // Until this rename the original database is unchanged; the finished copy then takes its
        // name.
        std::filesystem::rename(work, ToFsPath(databasePath), error);
        if (error) nState = QJS_DATABASE_UNREADABLE;
    }
    // After a successful rename nothing is left to remove; in the other cases this discards the
    // working copy.
    std::filesystem::remove(work, error);
    EndJob(status, nState);
    auto lock = status.Lock();
    return static_cast<unsigned>(status.m_nAddedRecords);
}

// The thread uses the job and the workspace's status through plain pointers, so it must end before
// this object goes, and the workspace must live at least as long.
QCsvConversion::~QCsvConversion() { Wait(); }

void QCsvConversion::Wait() {
    if (m_thread.joinable()) m_thread.join();
}

bool QCsvConversion::Start(QWorkspace& workspace, std::u16string_view csvPath, std::u16string_view databasePath,
                           std::u16string_view table, int nColumns) {
    QJobStatus& status = workspace.m_jobStatus;
    if (status.GetState() == QJS_RUNNING) return false;
    // A state other than running does not mean that the old thread has returned: it still touches
    // its job after setting the end state. Joining it first makes it possible to replace the job.
    Wait();
    m_pJob = std::make_unique<QCsvConversionJob>();
    m_pJob->m_pStatus = &status;
    // The definition is copied into the job, so the thread never reads the workspace's data
    // sources. Without a ZELK source the flag stays false and the thread ends with
    // QJS_NOT_STARTED.
    if (const QDataSource* pSource = workspace.m_dataSources.Find(u"ZELK")) {
        m_pJob->m_definition = pSource->m_db;
        m_pJob->m_bHasDefinition = true;
    }
    {
        auto lock = status.Lock();
        status.m_strSourceFile = csvPath;
        status.m_strDatabaseFile = databasePath;
        status.m_strTableName = table;
        status.m_nColumnCount = nColumns;
        status.m_nAddedRecords = status.m_nRecords = status.m_nErrors = status.m_nSpareCount = 0;
        status.m_strLog.clear();
        status.m_strText2.clear();
        status.m_strText3.clear();
        status.m_nPhase.store(QJP_CONVERT_STARTED);
        // The running state is set before the thread starts, because the thread checks it first.
        status.m_nState.store(QJS_RUNNING);
    }
    QCsvConversionJob* pJob = m_pJob.get();
    if (!StartIdleThread([pJob]() { CsvConversionThread(*pJob); }, m_thread)) {
        // Takes back the running state, which would otherwise make every later Start return false.
        status.SetState(QJS_NOT_STARTED);
        return false;
    }
    return true;
}

// ---- the recorded data file --------------------------------------------------

std::u16string FindRecordedDataFile(std::u16string_view databasePath, std::u16string_view testString) {
    // Returns the first recorded name that contains the test string, else the last name that could
    // be read, else an empty text. For rows a.csv and b.csv the test a gives a.csv, and the test x
    // gives b.csv.
    QDaoDatabaseSet databases;
    const int nId = databases.Open(databasePath);
    QDaoDatabase* pDatabase = nId > 0 ? databases.FindById(nId) : nullptr;
    if (!pDatabase || (!pDatabase->IsOpen() && !pDatabase->Open(false))) return {};
    std::u16string result;
    {
        // The inner block ends the recordset's life before the database it points to is closed.
        QDaoRecordset records(pDatabase);
        const int nCount = OpenRecordsetReadOnly(records, u"SELECT * FROM データファイル;", true);
        std::u16string name;
        for (int r = 0; r < nCount; ++r) {
            name.clear();
            if (!GetRecordFieldText(records, r, kDataFileField, name)) continue;
            result = name;
            if (name.find(testString) != std::u16string::npos) break;
        }
    }
    pDatabase->Close();
    return result;
}

// Takes the test string from the ZELK data source and returns the caller's own out, which is empty
// when there is no such source.
std::u16string& FindRecordedDataFile(QWorkspace& workspace, std::u16string& out, std::u16string_view databasePath) {
    out.clear();
    const QDataSource* pSource = workspace.m_dataSources.Find(u"ZELK");
    if (pSource) out = FindRecordedDataFile(databasePath, pSource->m_ftp.m_strDataFileTest);
    return out;
}

}  // namespace zelk
