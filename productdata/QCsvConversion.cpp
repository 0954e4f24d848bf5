#include "productdata/QCsvConversion.h"

#include "model/QJobStatus.h"
#include "model/QProductFields.h"
#include "model/QWorkspace.h"
#include "model/util/PathForm.h"
#include "model/util/StringUtil.h"
#include "model/util/QTextEncoding.h"
#include "platform/QIdleThread.h"
#include "productdata/QDaoDatabaseSet.h"
#include "productdata/QDaoRecordset.h"
#include "productdata/QProductDatabase.h"
#include "productdata/QVariant.h"

#include <filesystem>
#include <system_error>
#include <unordered_map>

namespace zelk {

// ---- splitting -------------------------------------------------------------

int FindCsvFieldEnd(std::u16string_view line, int nStart, int nEndBound) {
    const int nLength = static_cast<int>(line.size());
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

std::u16string UndoubleQuotes(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        if (text[i] == u'"' && i + 1 < text.size() && text[i + 1] == u'"') ++i;
    }
    return out;
}

}  // namespace

int SplitCsvRecord(std::u16string_view line, std::vector<std::u16string>& fields) {
    const int nLength = static_cast<int>(line.size());
    int nCount = 0;
    int nStart = 0;
    while (nStart < nLength) {
        const int nEnd = FindCsvFieldEnd(line, nStart, nLength + 1);
        if (nEnd == 0) {
            if (nStart == 0) {
                fields.emplace_back();
                ++nCount;
            }
            ++nStart;
        } else if (nEnd == nStart) {
            fields.emplace_back();
            ++nCount;
            ++nStart;
        } else if (nEnd > nStart) {
            std::u16string_view field = line.substr(static_cast<std::size_t>(nStart),
                                                    static_cast<std::size_t>(nEnd - nStart));
            if (field.size() >= 2 && field.front() == u'"' && field.back() == u'"')
                field = field.substr(1, field.size() - 2);
            fields.push_back(UndoubleQuotes(field));
            ++nCount;
            nStart = nEnd + 1;
        } else {
            ++nStart;
        }
    }
    return nCount;
}

int ConvertCsvRow(std::vector<std::u16string>& values, const QDataSourceDb& definition,
                  const std::vector<std::u16string>& fields) {
    auto fieldText = [&](int nColumn) -> std::u16string {
        return nColumn >= 0 && static_cast<std::size_t>(nColumn) < fields.size() ? fields[static_cast<std::size_t>(nColumn)]
                                                                                  : std::u16string();
    };
    const int nEntries = static_cast<int>(definition.m_columnCodes.size());
    std::vector<int> columns;
    for (int i = 0; i < nEntries; ++i) {
        bool bGenerated = false;
        if (!definition.GetFieldColumns(i, bGenerated, columns)) {
            values.emplace_back();
            continue;
        }
        if (bGenerated) {
            const std::uint32_t vt = static_cast<std::size_t>(i) < definition.m_fieldVarTypes.size()
                                         ? definition.m_fieldVarTypes[static_cast<std::size_t>(i)]
                                         : QVT_BSTR;
            if (vt == QVT_I4) values.emplace_back(i == 0 ? u"AUTO" : u"0");
            else if (vt == QVT_DATE) values.push_back(CurrentDateText());
            else values.emplace_back();
        } else if (IsMultiColumnCode(definition.m_columnCodes[static_cast<std::size_t>(i)])) {
            std::u16string path = u"・";
            for (int nColumn : columns) path += fieldText(nColumn) + u">";
            values.push_back(std::move(path));
        } else {
            values.push_back(fieldText(columns.empty() ? -1 : columns.front()));
        }
    }
    return nEntries;
}

// ---- reading ---------------------------------------------------------------

QCp932LineReader::~QCp932LineReader() {
    if (m_pFile) std::fclose(m_pFile);
}

bool QCp932LineReader::Open(std::u16string_view path) {
    if (m_pFile) std::fclose(m_pFile);
    m_pFile = std::fopen(ToFsPath(path).c_str(), "rb");
    return m_pFile != nullptr;
}

bool QCp932LineReader::ReadLine(std::u16string& line) {
    line.clear();
    if (!m_pFile) return false;
    std::string bytes;
    int c = std::fgetc(m_pFile);
    if (c == EOF) return false;
    while (c != EOF && c != '\n') {
        bytes.push_back(static_cast<char>(c));
        c = std::fgetc(m_pFile);
    }
    if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    line = AnsiToWide(bytes);
    return true;
}

bool ReadCsvRecord(QCp932LineReader& reader, int nColumns, std::vector<std::u16string>& fields, bool& bComplete) {
    fields.clear();
    bComplete = false;
    std::u16string record, line;
    if (!reader.ReadLine(record)) return false;
    SplitCsvRecord(record, fields);
    while (static_cast<int>(fields.size()) < nColumns) {
        if (!reader.ReadLine(line)) return true;
        record += line;
        fields.clear();
        SplitCsvRecord(record, fields);
    }
    bComplete = true;
    // The free-text fields 11 to 13 may hold unquoted commas.
    const int nExtra = static_cast<int>(fields.size()) - nColumns;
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

void StoreCounts(QJobStatus& status, const QConvertCounts& counts) {
    auto lock = status.Lock();
    status.m_nAddedRecords = counts.nAdded;
    status.m_nErrors = counts.nErrors;
}

// Every CSV record as one product row; false when the table cannot be
// opened.
bool ConvertRecords(QDaoDatabase& database, QCsvConversionJob& job, QCp932LineReader& reader,
                    const std::u16string& table, int nColumns, QConvertCounts& counts) {
    QJobStatus& status = *job.m_pStatus;
    QDaoRecordset records(&database);
    if (OpenRecordsetForEdit(records, u"SELECT * FROM " + table, true) < 0) return false;
    std::vector<std::u16string> fields, values;
    bool bComplete = false;
    while (ReadCsvRecord(reader, nColumns, fields, bComplete)) {
        if (!bComplete || static_cast<int>(fields.size()) != nColumns) {
            ++counts.nErrors;
        } else if (!records.AddNewRecord()) {
            ++counts.nErrors;
        } else {
            const int nRecord = records.GetPosition();
            values.clear();
            ConvertCsvRow(values, job.m_definition, fields);
            if (records.UpdateFields(job.m_definition.m_fieldNames, nRecord, 1, -1, values)) {
                ++counts.nAdded;
            } else {
                // A row the table refuses is not half kept with defaults.
                records.DeleteRecord(nRecord);
                ++counts.nErrors;
            }
        }
        if ((counts.nAdded + counts.nErrors) % 1000 == 0) StoreCounts(status, counts);
        if (!bComplete) break;
    }
    StoreCounts(status, counts);
    return true;
}

// Products of one ID become one row whose genre lists every row's genre,
// each followed by ";"; the others get the ID 0 and are deleted.
bool MergeDuplicates(QDaoDatabase& database, QJobStatus& status, const std::u16string& table) {
    Log(status, u"重複IDのデータを１つにまとめています。");
    status.SetPhase(QJP_MERGING);
    {
        QDaoRecordset records(&database);
        const int nCount = OpenRecordsetForEdit(records, u"SELECT 商品ID,商品ジャンル FROM " + table + u";", true);
        if (nCount < 0) return false;
        std::unordered_map<std::uint32_t, std::vector<int>> rowsById;
        std::vector<std::uint32_t> order;
        std::u16string text;
        for (int r = 0; r < nCount; ++r) {
            if (!GetRecordFieldTextAt(records, r, 0, text)) continue;
            const auto id = static_cast<std::uint32_t>(DigitsToInt(text));
            auto& rows = rowsById[id];
            if (rows.empty()) order.push_back(id);
            rows.push_back(r);
        }
        int nMerged = 0;
        for (std::uint32_t id : order) {
            const std::vector<int>& rows = rowsById[id];
            if (rows.size() < 2) continue;
            std::u16string genres;
            for (int r : rows) {
                text.clear();
                GetRecordFieldTextAt(records, r, 1, text);
                genres += text + u";";
            }
            for (std::size_t i = 1; i < rows.size(); ++i) {
                if (!SetRecordFieldInt(records, rows[i], u"商品ID", 0)) return false;
                auto lock = status.Lock();
                status.m_nRecords = ++nMerged;
            }
            if (!SetRecordFieldString(records, rows.front(), u"商品ジャンル", genres)) return false;
        }
    }
    Log(status, u"重複IDのデータを削除しています。");
    QDaoRecordset records(&database);
    const int nCount = OpenRecordsetForEdit(records, u"SELECT * FROM " + table + u" WHERE 商品ID=0;", true);
    if (nCount < 0) return false;
    int nDeleted = 0;
    for (int r = nCount - 1; r >= 0; --r) {
        {
            auto lock = status.Lock();
            status.m_nRecords = r;
        }
        if (records.CanUpdate() && records.MoveTo(r) && records.DeleteRecord(r)) ++nDeleted;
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
    if (!pDatabase->IsOpen() && !pDatabase->Open(true)) {
        Log(status, pDatabase->GetLastError());
        return QJS_DATABASE_UNREADABLE;
    }
    status.SetPhase(QJP_CONVERTING);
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
        if (pDatabase->InTransaction()) pDatabase->Rollback();
        return QJS_DATABASE_UNREADABLE;
    }
    pDatabase->Close();
    return QJS_FINISHED;
}

}  // namespace

// Beside the database, with its extension, which says how it is opened.
std::u16string WorkingCopyPath(std::u16string_view databasePath) {
    const std::size_t nDot = databasePath.find_last_of(u'.');
    const std::size_t nSlash = databasePath.find_last_of(u"/\\");
    if (nDot == std::u16string_view::npos || (nSlash != std::u16string_view::npos && nDot < nSlash))
        return std::u16string(databasePath) + u".converting";
    return std::u16string(databasePath.substr(0, nDot)) + u".converting" + std::u16string(databasePath.substr(nDot));
}

namespace {

void EndJob(QJobStatus& status, std::int32_t nState) {
    if (nState != QJS_FINISHED)
        Log(status, u"ERROR : 商品データベースを作成できませんでした。以前のデータベースはそのまま残っています。");
    status.SetState(nState);
}

}  // namespace

unsigned CsvConversionThread(QCsvConversionJob& job) {
    QJobStatus& status = *job.m_pStatus;
    if (status.GetState() != QJS_RUNNING || !job.m_bHasDefinition) {
        status.SetState(QJS_NOT_STARTED);
        return 0;
    }
    std::u16string csvPath, databasePath, table;
    int nColumns = 0;
    {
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
    std::filesystem::remove(work, error);
    if (!std::filesystem::copy_file(ToFsPath(databasePath), work, error)) {
        EndJob(status, QJS_DATABASE_UNREADABLE);
        return 0;
    }
    std::int32_t nState = ConvertInto(workPath, job, csvPath, table, nColumns);
    if (nState == QJS_FINISHED) {
        std::filesystem::rename(work, ToFsPath(databasePath), error);
        if (error) nState = QJS_DATABASE_UNREADABLE;
    }
    std::filesystem::remove(work, error);
    EndJob(status, nState);
    auto lock = status.Lock();
    return static_cast<unsigned>(status.m_nAddedRecords);
}

QCsvConversion::~QCsvConversion() { Wait(); }

void QCsvConversion::Wait() {
    if (m_thread.joinable()) m_thread.join();
}

bool QCsvConversion::Start(QWorkspace& workspace, std::u16string_view csvPath, std::u16string_view databasePath,
                           std::u16string_view table, int nColumns) {
    QJobStatus& status = workspace.m_jobStatus;
    if (status.GetState() == QJS_RUNNING) return false;
    Wait();
    m_pJob = std::make_unique<QCsvConversionJob>();
    m_pJob->m_pStatus = &status;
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
        status.m_nState.store(QJS_RUNNING);
    }
    QCsvConversionJob* pJob = m_pJob.get();
    if (!StartIdleThread([pJob]() { CsvConversionThread(*pJob); }, m_thread)) {
        status.SetState(QJS_NOT_STARTED);
        return false;
    }
    return true;
}

// ---- the recorded data file --------------------------------------------------

std::u16string FindRecordedDataFile(std::u16string_view databasePath, std::u16string_view testString) {
    QDaoDatabaseSet databases;
    const int nId = databases.Open(databasePath);
    QDaoDatabase* pDatabase = nId > 0 ? databases.FindById(nId) : nullptr;
    if (!pDatabase || (!pDatabase->IsOpen() && !pDatabase->Open(true))) return {};
    std::u16string result;
    {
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

std::u16string& FindRecordedDataFile(QWorkspace& workspace, std::u16string& out, std::u16string_view databasePath) {
    out.clear();
    const QDataSource* pSource = workspace.m_dataSources.Find(u"ZELK");
    if (pSource) out = FindRecordedDataFile(databasePath, pSource->m_ftp.m_strDataFileTest);
    return out;
}

}  // namespace zelk
