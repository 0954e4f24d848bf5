/*
 * Replays a CSV file of adds, changes and deletes onto a product table inside one transaction.
 * ApplyDifferenceCsv checks the file's folded name against the recorded ones, then the file
 * itself, prepares a QDifferenceWriter and passes each record with the right field count to
 * ApplyRecord. That looks the product up by ID and acts only when the number of rows found fits
 * the change code; a misfit is passed over, while a database failure ends the loop and rolls back.
 */
#include "productdata/QCsvDifference.h"

#include "model/QDataSource.h"
#include "model/QWorkspace.h"
#include "model/util/PathForm.h"
#include "model/util/QTextEncoding.h"
#include "model/util/StringUtil.h"
#include "platform/QSqlConnection.h"
#include "productdata/QCsvConversion.h"
#include "productdata/QCsvRowWriter.h"
#include "productdata/QDaoDatabaseSet.h"
#include "productdata/QDaoRecordset.h"
#include "productdata/QProductDatabase.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace zelk {

namespace {

constexpr int kChangeCodeField = 26;
constexpr std::uintmax_t kShortestFile = 30;

// Keeps what follows the last slash or backslash and folds ASCII capitals: "in/DIFF01.CSV" gives
// "diff01.csv". This form is both compared and stored, so the same name in another folder or case
// counts as already applied.
std::u16string LowerFileName(std::u16string_view path) {
    const std::size_t n = path.find_last_of(u"/\\");
    std::u16string name(n == std::u16string_view::npos ? path : path.substr(n + 1));
    for (char16_t& c : name) c = FoldAsciiCase(c);
    return name;
}

bool IsDecimal(std::u16string_view text) {
    if (text.empty()) return false;
    for (char16_t c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// 1, 2 or 3 from the code field's first digit after blanks; 0 for anything else.
int ChangeCode(const std::vector<std::u16string>& fields) {
    if (fields.size() <= static_cast<std::size_t>(kChangeCodeField)) return 0;
    const std::u16string& text = fields[kChangeCodeField];
    const std::size_t n = text.find_first_not_of(u' ');
    if (n == std::u16string::npos || text[n] < u'0' || text[n] > u'9') return 0;
    return text[n] - u'0';
}

// bRecorded is meaningful only when this returns true. The stored names are folded too, because
// name arrives folded and a stored capital would otherwise never match.
bool IsRecorded(QDaoDatabase& database, const std::u16string& name, bool& bRecorded) {
    QDaoRecordset records(&database);
    const int nCount = OpenRecordsetReadOnly(records, u"SELECT * FROM データファイル;", true);
    if (nCount < 0) return false;
    bRecorded = false;
    std::u16string text;
    for (int r = 0; r < nCount && !bRecorded; ++r) {
        text.clear();
        GetRecordFieldText(records, r, kDataFileField, text);
        for (char16_t& c : text) c = FoldAsciiCase(c);
        bRecorded = text == name;
    }
    return true;
}

bool Record(QDaoDatabase& database, const std::u16string& name) {
    QDaoRecordset records(&database);
    if (OpenRecordsetForEdit(records, u"SELECT * FROM データファイル;", true) < 0) return false;
    return records.AddNewRecord() && SetRecordFieldString(records, records.GetPosition(), kDataFileField, name);
}

// The statements of one file's changes, prepared once for all its records.
struct QDifferenceWriter {
    bool Prepare(QDaoDatabase& database, const QDataSourceDb& definition, const std::u16string& table, int nGenre) {
        const std::u16string quoted = QuoteSqlIdentifier(table);
        QSqlConnection& connection = database.GetConnection();
        // The first three fields (the table's ID and the two stamps) are
        // never written from a difference file; the stamps are set here.
        return connection.Prepare(u"SELECT rowid FROM " + quoted + u" WHERE 商品ID = ?1", m_find) &&
               connection.Prepare(u"DELETE FROM " + quoted + u" WHERE rowid = ?1", m_delete) &&
               m_add.PrepareInsert(database, table, definition.m_fieldNames, 3, -1, {u"作成日時", u"更新日時"}) &&
               m_change.PrepareUpdate(database, table, definition.m_fieldNames, 3, nGenre, {u"更新日時"});
    }

    // The rows of the product ID: their number, the first one's row id;
    // false when the database failed.
    bool Find(std::uint32_t id, int& nFound, std::int64_t& nRowId) {
        nFound = 0;
        m_find.BindInt(1, id);
        int rc;
        // Steps through all matches instead of stopping at the first, because ApplyRecord must
        // tell one row from several: two rows with the same ID give nFound 2 and the first one's
        // row id, no match leaves nRowId untouched. The reset readies the statement for the next
        // ID.
        while ((rc = m_find.Step()) == kSqlRow)
            if (nFound++ == 0) nRowId = m_find.ColumnInt(0);
        m_find.Reset();
        return rc == kSqlDone;
    }

    bool Delete(std::int64_t nRowId) {
        m_delete.BindInt(1, nRowId);
        const int rc = m_delete.Step();
        m_delete.Reset();
        return rc == kSqlDone;
    }

    QSqlStatement m_find;
    QSqlStatement m_delete;
    QCsvRowWriter m_add;
    QCsvRowWriter m_change;
    std::vector<std::u16string> m_values;
};

// One record's change; a record whose values the table refuses is skipped
// uncounted. false when the database failed, which undoes the whole file.
bool ApplyRecord(QDifferenceWriter& writer, const QDataSourceDb& definition,
                 const std::vector<std::u16string>& fields, int& nApplied) {
    // An empty first field or one with a non-digit, such as a heading, passes the record over;
    // true only tells the caller to go on.
    if (!IsDecimal(fields[0])) return true;
    int nFound = 0;
    std::int64_t nRowId = 0;
    if (!writer.Find(static_cast<std::uint32_t>(DigitsToInt(fields[0])), nFound, nRowId)) return false;
    const int nCode = ChangeCode(fields);
    QRowWrite result = QRowWrite::Written;
    if (nCode == 1 || nCode == 2) {
        // An add needs an unused ID and a change exactly one row: code 1 with nFound 1 is skipped
        // rather than adding a second row, and code 2 with nFound 0 or 2 is skipped for want of a
        // single row to update.
        if (nFound != (nCode == 1 ? 0 : 1)) return true;
        FillCsvRow(writer.m_values, definition, fields);
        // A changed product keeps its genre, which the full conversion may
        // have made a list of several.
        result = nCode == 1 ? writer.m_add.Write(writer.m_values) : writer.m_change.Write(writer.m_values, nRowId);
    } else if (nCode == 3) {
        if (nFound != 1) return true;
        if (!writer.Delete(nRowId)) return false;
    } else {
        return true;
    }
    // A delete leaves result at its initial Written and so is counted below. A result that is
    // neither Failed nor Written is a refused record, after which the file goes on.
    if (result == QRowWrite::Failed) return false;
    if (result == QRowWrite::Written) ++nApplied;
    return true;
}

}  // namespace

int ApplyDifferenceCsv(const QDataSourceDb& definition, std::u16string_view csvPath, std::u16string_view databasePath,
                       std::u16string_view table, int nColumns) {
    QDaoDatabaseSet databases;
    QDaoDatabase* pDatabase = databases.FindById(databases.Open(databasePath));
    if (!pDatabase) return QDIFF_NO_DATABASE;
    if (!pDatabase->IsOpen() && !pDatabase->Open(false)) return QDIFF_DATABASE_FAILED;
    const std::u16string name = LowerFileName(csvPath);
    bool bRecorded = false;
    // Asked before the file is looked at, so a recorded name gives QDIFF_ALREADY_APPLIED even when
    // the CSV file is gone.
    if (!IsRecorded(*pDatabase, name, bRecorded)) return QDIFF_DATABASE_FAILED;
    if (bRecorded) return QDIFF_ALREADY_APPLIED;

    std::error_code error;
    const std::filesystem::path file = ToFsPath(csvPath);
    if (!std::filesystem::exists(file, error)) return QDIFF_NO_FILE;
    QCp932LineReader reader;
    if (!std::filesystem::is_regular_file(file, error) || !reader.Open(csvPath)) return QDIFF_UNREADABLE_FILE;
    if (std::filesystem::file_size(file, error) < kShortestFile) return QDIFF_SHORT_FILE;

    const std::u16string tableName(table);
    // Changes scattered over a large table stay in the page cache until the
    // commit writes them once; the lookups by product ID use an index.
    if (!pDatabase->Execute(u"PRAGMA cache_size = -65536;") ||
        !pDatabase->Execute(u"CREATE INDEX IF NOT EXISTS " + QuoteSqlIdentifier(tableName + u"_商品ID") + u" ON " +
                            QuoteSqlIdentifier(tableName) + u" (商品ID);"))
        return QDIFF_DATABASE_FAILED;
    if (!pDatabase->BeginTrans()) return QDIFF_DATABASE_FAILED;
    QDifferenceWriter writer;
    bool bWritten = writer.Prepare(*pDatabase, definition, tableName, definition.IndexOfField(u"商品ジャンル"));
    int nApplied = 0;
    std::vector<std::u16string> fields;
    bool bComplete = false;
    // bWritten is tested first so that nothing more is read after a failure. A last record cut
    // short by the end of the file ends the loop unapplied, without failing the run.
    while (bWritten && ReadCsvRecord(reader, nColumns, fields, bComplete) && bComplete) {
        if (static_cast<int>(fields.size()) != nColumns) continue;
        bWritten = ApplyRecord(writer, definition, fields, nApplied);
    }
    // The name goes in after the last record and before the commit, so changes and name take
    // effect together. InTransaction is asked because a failed step may already have ended the
    // transaction.
    if (!bWritten || !Record(*pDatabase, name) || !pDatabase->CommitTrans()) {
        if (pDatabase->InTransaction()) pDatabase->Rollback();
        return QDIFF_DATABASE_FAILED;
    }
    pDatabase->Close();
    return nApplied;
}

int ApplyDifferenceCsv(QWorkspace& workspace, std::u16string_view csvPath, std::u16string_view databasePath,
                       std::u16string_view table, const int* pColumns) {
    // A null pColumns gives the same result as a missing definition.
    const QDataSource* pSource = workspace.m_dataSources.Find(u"ZELK");
    if (!pSource || !pColumns) return QDIFF_NO_DATABASE;
    return ApplyDifferenceCsv(pSource->m_db, csvPath, databasePath, table, *pColumns);
}

}  // namespace zelk
