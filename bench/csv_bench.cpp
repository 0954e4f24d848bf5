// Measures the product CSV conversion: 300,000 synthetic CP932 records in
// the service's layout that the shipped "ZELK" definition reads (a quarter of
// the IDs duplicated) into a new product database, then 10,000 difference
// records over it.

#include "model/QDataSource.h"
#include "model/QJobStatus.h"
#include "model/util/PathForm.h"
#include "model/util/QTextEncoding.h"
#include "productdata/QCsvConversion.h"
#include "productdata/QCsvDifference.h"
#include "productdata/QProductDatabase.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

using namespace zelk;

namespace {

// One record of the 27 columns; the change code is the last.
std::string Row(unsigned id, std::mt19937& random, int nColumns, const char* code) {
    std::string line = std::to_string(id) + ",77,髙橋ｶﾅ店,\"商品,表示 " + std::to_string(random() % 1000) +
                       "\",メーカー①,表 ソ 能,説明～－,コメント," + std::to_string(random() % 9000 + 100) +
                       ",1,翌日,1,http://example.jp/" + std::to_string(id);
    for (int i = 13; i < 19; ++i) line += ",http://img.example.jp/" + std::to_string(id) + "/" + std::to_string(i);
    const char* genres[] = {"家電", "食品", "雑貨", "本"};
    line += std::string(",") + genres[random() % 4] + ",分類,細目";
    for (int i = 22; i < nColumns - 1; ++i) line += ",0";
    line += std::string(",") + code;
    return line + "\r\n";
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zelk-csv-bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    QDataSource source;
    if (!source.LoadDefinition(FromFsPath(std::filesystem::path(ZELK_DEFAULTS_DIR) / "data_source" / "zelk.ini"), u"")) return 1;
    const int nColumns = source.m_db.m_nCsvColumns;
    std::mt19937 random(20);
    {
        std::ofstream out(folder / "data.csv", std::ios::binary);
        for (unsigned i = 0; i < 300000; ++i)
            out << WideToAnsi(Utf8ToWide(Row(i % 4 == 3 ? i - 1 + 1000 : i + 1000, random, nColumns, "0")));
    }
    const std::u16string database = FromFsPath(folder / "Zelmart.mdb");
    std::u16string error;
    if (!CreateBlankProductDatabase(database, error)) return 1;
    QJobStatus status;
    QCsvConversionJob job;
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
    std::printf("bench: csv_convert_300k_s %.2f s\n", Seconds(start));
    if (status.GetState() != QJS_FINISHED) return 1;

    {
        std::ofstream out(folder / "diff.csv", std::ios::binary);
        const char* codes[] = {"1", "2", "3"};
        for (unsigned i = 0; i < 10000; ++i) {
            const int c = static_cast<int>(i % 3);
            out << WideToAnsi(Utf8ToWide(Row(c == 0 ? 500000 + i : 1000 + i * 29, random, nColumns, codes[c])));
        }
    }
    start = std::chrono::steady_clock::now();
    const int nApplied = ApplyDifferenceCsv(source.m_db, FromFsPath(folder / "diff.csv"), database, u"商品", nColumns);
    std::printf("bench: diff_10k_s %.2f s\n", Seconds(start));
    std::filesystem::remove_all(folder);
    return nApplied > 0 ? 0 : 1;
}
