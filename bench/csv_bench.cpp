// Measures the product CSV conversion: 300,000 synthetic CP932 records in
// the service's layout that the shipped "ZELK" definition reads (a quarter of
// the IDs duplicated) into a new product database, against Debian's sqlite3
// importing the same CSV (in UTF-8) into a table of its columns, then 10,000
// difference records over the product database.

#include "model/QDataSource.h"
#include "model/QJobStatus.h"
#include "model/QProductFields.h"
#include "model/util/PathForm.h"
#include "model/util/QTextEncoding.h"
#include "productdata/QCsvConversion.h"
#include "productdata/QCsvDifference.h"
#include "platform/QSqlConnection.h"
#include "productdata/QDaoFieldType.h"
#include "productdata/QProductDatabase.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace zelk;

namespace {

// One record of the 27 columns; the change code is the last.
std::string Row(unsigned id, std::mt19937& random, int nColumns, const char* code) {
    // The values strain the parser and the text conversion: the quoted name contains a comma, 髙
    // and ① lie outside plain JIS X 0208, and 表, ソ and 能 end in the byte 0x5C in CP932, which is
    // also the backslash. This part writes columns 0 to 12, with a price from 100 to 9099 in
    // column 8.
    std::string line = std::to_string(id) + ",77,髙橋ｶﾅ店,\"商品,表示 " + std::to_string(random() % 1000) +
                       "\",メーカー①,表 ソ 能,説明～－,コメント," + std::to_string(random() % 9000 + 100) +
                       ",1,翌日,1,http://example.jp/" + std::to_string(id);
    // Columns 13 to 18 are picture addresses, and the genre levels follow as 19 to 21.
    for (int i = 13; i < 19; ++i) line += ",http://img.example.jp/" + std::to_string(id) + "/" + std::to_string(i);
    const char* genres[] = {"家電", "食品", "雑貨", "本"};
    line += std::string(",") + genres[random() % 4] + ",分類,細目";
    // Zeros fill the rest up to the last column. With 27 columns they are 22 to 25, and the code
    // lands in 26; a layout of fewer than 23 columns would not fit this record.
    for (int i = 22; i < nColumns - 1; ++i) line += ",0";
    line += std::string(",") + code;
    return line + "\r\n";
}

// The steady clock is used because a change of the system time cannot disturb it.
double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A table of the CSV's columns, each named and typed as the product field
// the definition reads from it ("列N" as text for the others).
std::string ImportTableSql(const QDataSourceDb& definition) {
    std::vector<std::string> columns(static_cast<std::size_t>(definition.m_nCsvColumns));
    // Each column starts as plain text, so that those no product field reads still have a place in
    // the table; the import needs one table column for each CSV column.
    for (std::size_t i = 0; i < columns.size(); ++i) columns[i] = "\"列" + std::to_string(i) + "\" TEXT";
    for (int i = 0; i < static_cast<int>(definition.m_fieldNames.size()); ++i) {
        bool bGenerated = false;
        std::vector<int> from;
        const QProductField* pField = FindProductField(definition.m_fieldNames[static_cast<std::size_t>(i)]);
        // Fields without a product column, and those the definition marks as generated, have no
        // CSV column to name.
        if (!pField || !definition.GetFieldColumns(i, bGenerated, from) || bGenerated) continue;
        // A field read from several columns gets one table column for each, numbered from 1 to
        // keep the names distinct. If two fields read the same CSV column, the later one names it.
        for (std::size_t k = 0; k < from.size(); ++k)
            columns[static_cast<std::size_t>(from[k])] =
                "\"" + WideToUtf8(pField->m_strName) + (from.size() > 1 ? std::to_string(k + 1) : "") + "\" " +
                WideToUtf8(DeclaredTypeOf(pField->m_nDaoType));
    }
    std::string sql = "CREATE TABLE \"商品\" (";
    for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + columns[i];
    return sql + ");\n";
}

// Seconds that Debian's sqlite3 takes to import the UTF-8 CSV into a new
// database; negative when it is not installed or imported too few rows.
double SqliteImportSeconds(const std::filesystem::path& folder, const QDataSourceDb& definition, std::int64_t nRows) {
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) return -1;
    const std::filesystem::path script = folder / "import.sql", database = folder / "import.db";
    {
        // The inner scope closes the script before the shell reads it. The table exists by the
        // time of the import, so sqlite3 takes the first CSV line as data and not as column names.
        std::ofstream out(script, std::ios::binary);
        out << ImportTableSql(definition) << ".import --csv '" << (folder / "data-utf8.csv").string() << "' 商品\n";
    }
    const std::string command = "sqlite3 '" + database.string() + "' < '" + script.string() + "'";
    const auto start = std::chrono::steady_clock::now();
    // The time covers the whole sqlite3 process, including its start and the creation of the
    // table.
    if (std::system(command.c_str()) != 0) return -1;
    const double dSeconds = Seconds(start);
    QSqlConnection connection;
    QSqlStatement count;
    // The exit status alone does not show that the rows arrived, so they are counted too; any
    // count other than nRows discards the time.
    if (!connection.Open(FromFsPath(database), QSqlConnection::Mode::ReadWrite, 1000) ||
        !connection.Prepare(u"SELECT count(*) FROM 商品", count) || count.Step() != kSqlRow || count.ColumnInt(0) != nRows)
        return -1;
    return dSeconds;
}

}  // namespace

int main() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zelk-csv-bench";
    // Clears what an earlier run left behind, since the early returns below do not remove the
    // folder.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    QDataSource source;
    if (!source.LoadDefinition(FromFsPath(std::filesystem::path(ZELK_DEFAULTS_DIR) / "data_source" / "zelk.ini"), u"")) return 1;
    const int nColumns = source.m_db.m_nCsvColumns;
    std::mt19937 random(20);
    {
        std::ofstream out(folder / "data.csv", std::ios::binary);
        // Each fourth record repeats the ID before it: i = 2 and i = 3 both give 1002. That leaves
        // 225,000 distinct IDs between 1000 and 300998. The repeated record draws its own random
        // values, so the two can differ.
        for (unsigned i = 0; i < 300000; ++i)
            out << WideToAnsi(Utf8ToWide(Row(i % 4 == 3 ? i - 1 + 1000 : i + 1000, random, nColumns, "0")));
    }
    const std::u16string database = FromFsPath(folder / "Zelmart.mdb");
    std::u16string error;
    if (!CreateBlankProductDatabase(database, error)) return 1;
    QJobStatus status;
    QCsvConversionJob job;
    // The job holds only a pointer, so the status must outlive the conversion; here the conversion
    // is called directly and returns before main goes on.
    job.m_pStatus = &status;
    job.m_definition = source.m_db;
    job.m_bHasDefinition = true;
    status.m_strSourceFile = FromFsPath(folder / "data.csv");
    status.m_strDatabaseFile = database;
    status.m_strTableName = u"商品";
    status.m_nColumnCount = nColumns;
    status.SetState(QJS_RUNNING);
    auto start = std::chrono::steady_clock::now();
    CsvConversionThread(job);
    const double dConvert = Seconds(start);
    std::printf("bench: csv_convert_300k_s %.2f s\n", dConvert);
    // The time is printed before this check, so it counts only if the program exits with 0.
    if (status.GetState() != QJS_FINISHED) return 1;

    // The same CSV in UTF-8, made before the clock starts.
    {
        std::ofstream out(folder / "data-utf8.csv", std::ios::binary);
        // Converted from the written file, because calling Row again would draw other random
        // values.
        out << WideToUtf8(AnsiToWide(ReadBytes(folder / "data.csv")));
    }
    const double dImport = SqliteImportSeconds(folder, source.m_db, 300000);
    // A missing sqlite3 only drops the comparison; the benchmark itself goes on.
    if (dImport > 0) {
        std::printf("bench: sqlite_import_300k_s %.2f s\n", dImport);
        std::printf("bench: csv_vs_sqlite_import %.2f x\n", dConvert / dImport);
    } else {
        std::fprintf(stderr, "csv_bench: no comparison: sqlite3 is not installed or its import failed\n");
    }

    {
        std::ofstream out(folder / "diff.csv", std::ios::binary);
        const char* codes[] = {"1", "2", "3"};
        for (unsigned i = 0; i < 10000; ++i) {
            const int c = static_cast<int>(i % 3);
            // Code 1 goes with IDs from 500000, above all those converted. Codes 2 and 3 go with
            // 1000 + i * 29, spread over the converted range: i = 1 gives 1029. Some of these,
            // such as 1203 for i = 7, fall on the IDs skipped by the repeats above.
            out << WideToAnsi(Utf8ToWide(Row(c == 0 ? 500000 + i : 1000 + i * 29, random, nColumns, codes[c])));
        }
    }
    start = std::chrono::steady_clock::now();
    const int nApplied = ApplyDifferenceCsv(source.m_db, FromFsPath(folder / "diff.csv"), database, u"商品", nColumns);
    std::printf("bench: diff_10k_s %.2f s\n", Seconds(start));
    std::filesystem::remove_all(folder);
    return nApplied > 0 ? 0 : 1;
}
