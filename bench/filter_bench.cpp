// Measures the filter language over 300,000 synthetic products in memory
// (the shipped definition's "オンメモリ" fields): a typical data-set filter
// (two keywords, a price range, three OR-ed genres, the stock and
// publication flags, two sort keys), a worst case (a keyword of the most
// common character of the product names), and the typical filter against
// the same selection done by SQLite on an in-memory table of the same data
// (LIKE and ORDER BY), measured in the same run. Each figure is the median
// of several runs. The two filters run once more with the text fields loaded
// searchable ("STRING"), where keywords go through the character index.

#include "bench/SyntheticCatalogue.h"
#include "model/QDataSource.h"
#include "model/QWorkspace.h"
#include "model/util/PathForm.h"
#include "platform/QSqlConnection.h"
#include "productdata/QDaoDatabase.h"
#include "productdata/QDaoRecordset.h"
#include "productdata/QMemoryTable.h"
#include "productdata/QQueryResult.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace zelk;

namespace {

namespace fs = std::filesystem;

// Takes at least one run. nRows keeps the result of the last run, and with the nine runs used here
// the middle entry, index 4, is the true median.
double MedianMs(int nRuns, const std::function<int()>& run, int& nRows) {
    std::vector<double> times;
    for (int i = 0; i < nRuns; ++i) {
        auto start = std::chrono::steady_clock::now();
        nRows = run();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The unit that occurs in most product names.
char16_t MostCommonUnit(const QMemoryTable& table, int nColumn) {
    // Counts the rows that contain a unit, not its occurrences, by reducing each name to its
    // distinct units first. The column needs at least one unit other than a space, or there is no
    // maximum to return.
    const QStringRowsData* pRows = table.GetColumn(nColumn)->GetRows();
    std::map<char16_t, int> rowsWith;
    for (int r = 0; r < pRows->GetCount(); ++r) {
        const char16_t* p = pRows->Strings()[static_cast<std::size_t>(r)];
        if (!p) continue;
        std::u16string units(p, static_cast<std::size_t>(pRows->Lengths()[static_cast<std::size_t>(r)]));
        std::sort(units.begin(), units.end());
        units.erase(std::unique(units.begin(), units.end()), units.end());
        // Spaces are left out, since the catalogue puts them in every name and they would tie for
        // the first place.
        for (char16_t c : units)
            if (c != u' ') ++rowsWith[c];
    }
    // The map is ordered by unit and max_element keeps the first of equals, so a tie goes to the
    // lowest unit. In this catalogue that is the digit 1, which starts every product ID and so
    // occurs in every name.
    return std::max_element(rowsWith.begin(), rowsWith.end(), [](auto& a, auto& b) { return a.second < b.second; })
        ->first;
}

}  // namespace

int main() {
    constexpr int kProducts = 300000;
    // mkdtemp replaces the six X characters in place, so the string has to be writable and the
    // folder is taken from it afterwards.
    std::string pattern = (fs::temp_directory_path() / "zelk-filter-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("filter_bench: mkdtemp");
        return 1;
    }
    const fs::path folder = pattern;
    int status = 1;
    // The loop runs once and exists for its breaks: each failure leaves it with status still 1 and
    // reaches the cleanup below. The databases are local to it, so they are destroyed before their
    // folder is removed.
    do {
        QDataSource source;
        if (!source.LoadDefinition(FromFsPath(fs::path(ZELK_DEFAULTS_DIR) / "data_source" / "zelk.ini"), u"ZELK")) {
            std::fprintf(stderr, "filter_bench: the shipped definition does not load\n");
            break;
        }
        const QDataSourceDb& definition = source.m_db;
        const std::u16string path = FromFsPath(folder / "catalogue.mdb");
        std::u16string error;
        if (!synthetic::WriteCatalogue(path, kProducts, error)) {
            std::fprintf(stderr, "filter_bench: %s\n", WideToUtf8(error).c_str());
            break;
        }
        QDaoDatabase database;
        database.SetPath(path);
        if (!database.Open(false)) break;
        QWorkspace workspace;
        QMemoryTable table;
        QDaoRecordset loader(&database);
        // Load returns the number of rows read, and anything but the full catalogue would make the
        // timings incomparable.
        if (table.Load(definition.m_strProductTable, definition.m_memoryFieldNames, definition.m_memoryFieldSpecs,
                       loader, workspace) != kProducts) {
            std::fprintf(stderr, "filter_bench: %s\n", WideToUtf8(table.GetLastError()).c_str());
            break;
        }
        QDaoRecordset recordset(&database);
        QQueryResult result;
        result.Build(table);

        // One kind in twelve and one maker in ten match the two keywords, which leaves about 2,500
        // names. The price range keeps about 70 percent of them and the genres about 45 percent,
        // so roughly 800 rows remain. Both flags are 1 in every row: they cost time but remove
        // nothing.
        const std::u16string typical =
            u"商品名 @ 'うどん' && 商品名 @ '讃岐' && 価格 >= $1000 && 価格 <= $15000 && "
            u"( 商品ジャンル @ '麺類' || 商品ジャンル @ '緑茶' || 商品ジャンル @ '和菓子' ) && "
            u"在庫フラグ = $1 && 公開フラグ = $1 ↑商品ID ↓価格 ;";
        int nTypical = 0;
        const double typicalMs =
            MedianMs(9, [&] { return result.Evaluate(nullptr, typical, &recordset); }, nTypical);

        const char16_t common = MostCommonUnit(table, table.IndexOfColumn(u"商品名"));
        // With a unit found in every name, this selects the whole catalogue and then has to sort
        // it by price.
        const std::u16string worst = u"商品名 @ '" + std::u16string(1, common) + u"' ↓価格";
        int nWorst = 0;
        const double worstMs = MedianMs(9, [&] { return result.Evaluate(nullptr, worst, &recordset); }, nWorst);

        // The same selection by SQLite, over the same columns in memory.
        QSqlConnection sqlite;
        // The chain below relies on its order: the table must exist before the insert into it can
        // be prepared.
        QSqlStatement read, insert;
        if (!sqlite.Open(u"", QSqlConnection::Mode::Memory, 5000) ||
            !sqlite.Execute(u"CREATE TABLE t (商品ID INTEGER, 商品名 TEXT, 価格 INTEGER, 商品ジャンル TEXT, "
                            u"在庫フラグ INTEGER, 公開フラグ INTEGER)") ||
            !sqlite.Execute(u"BEGIN") ||
            !sqlite.Prepare(u"INSERT INTO t VALUES (?, ?, ?, ?, ?, ?)", insert) ||
            !database.GetConnection().Prepare(u"SELECT 商品ID, 商品名, 価格, 商品ジャンル, 在庫フラグ, 公開フラグ "
                                              u"FROM 商品 ORDER BY rowid",
                                              read)) {
            std::fprintf(stderr, "filter_bench: %s\n", WideToUtf8(sqlite.GetErrorMessage()).c_str());
            break;
        }
        // Reading in rowid order into an empty table gives the copies the rowids 1, 2, 3 and so
        // on, which the query below turns into row positions.
        while (read.Step() == kSqlRow) {
            insert.Reset();
            // Columns count from 0 and parameters from 1, so the price in column 2 goes to
            // parameter 3.
            for (int c : {0, 2, 4, 5}) insert.BindInt(c + 1, read.ColumnInt(c));
            // The text view belongs to the current source row, and the insert is stepped before
            // the reader moves on.
            for (int c : {1, 3}) insert.BindText(c + 1, read.ColumnTextView(c));
            insert.Step();
        }
        read.Finalize();
        insert.Finalize();
        sqlite.Execute(u"COMMIT");
        QSqlStatement select;
        // Subtracting 1 from the rowid gives the zero-based row number that GetRow returns. The
        // sort keys stand in the reverse order of the filter text, where the key written last, the
        // price, ranks first. Product IDs are unique, so rows of equal price have one fixed order
        // too.
        if (!sqlite.Prepare(u"SELECT rowid - 1 FROM t WHERE 商品名 LIKE '%うどん%' AND 商品名 LIKE '%讃岐%' "
                            u"AND 価格 >= 1000 AND 価格 <= 15000 AND (商品ジャンル LIKE '%麺類%' OR "
                            u"商品ジャンル LIKE '%緑茶%' OR 商品ジャンル LIKE '%和菓子%') AND 在庫フラグ = 1 "
                            u"AND 公開フラグ = 1 ORDER BY 価格 DESC, 商品ID ASC",
                            select)) {
            std::fprintf(stderr, "filter_bench: %s\n", WideToUtf8(sqlite.GetErrorMessage()).c_str());
            break;
        }
        std::vector<int> sqliteRows;
        int nSqlite = 0;
        const double sqliteMs = MedianMs(9, [&] {
            // Emptied on each run, so that the list ends up with the rows of one run and not of
            // all nine. Fetching the rows is part of the measured time.
            sqliteRows.clear();
            select.Reset();
            while (select.Step() == kSqlRow) sqliteRows.push_back(static_cast<int>(select.ColumnInt(0)));
            return static_cast<int>(sqliteRows.size());
        }, nSqlite);
        // The worst-case filter was the last to run on this result, so the typical one is
        // evaluated again before its rows are read.
        result.Evaluate(nullptr, typical, &recordset);
        std::vector<int> ourRows;
        for (int p = 0; p < result.GetMatchCount(); ++p) ourRows.push_back(result.GetRow(p));
        // Compares the rows and their order, so the ratio is printed only for two equal answers.
        if (ourRows != sqliteRows) {
            std::fprintf(stderr, "filter_bench: the filter selected %d rows, SQLite %d, or in another order\n",
                         nTypical, nSqlite);
            break;
        }
        // The same filter with the text fields loaded searchable ("STRING"),
        // where keywords go through the character index.
        std::vector<std::uint32_t> searchable = definition.m_memoryFieldSpecs;
        // Only the wide text fields change; the other fields keep their tags from the definition.
        // The assignment replaces the whole tag, with any flags it had.
        for (std::uint32_t& tag : searchable)
            if ((tag & QMF_TYPE_MASK) == QMF_WSTRING) tag = QMF_STRING | QMF_SEARCH | QMF_SORT;
        QMemoryTable indexed;
        QDaoRecordset indexLoader(&database);
        if (indexed.Load(definition.m_strProductTable, definition.m_memoryFieldNames, searchable, indexLoader,
                         workspace) != kProducts)
            break;
        QQueryResult indexedResult;
        indexedResult.Build(indexed);
        int nIndexed = 0;
        const double indexedMs =
            MedianMs(9, [&] { return indexedResult.Evaluate(nullptr, typical, &recordset); }, nIndexed);
        int nIndexedWorst = 0;
        const double indexedWorstMs =
            MedianMs(9, [&] { return indexedResult.Evaluate(nullptr, worst, &recordset); }, nIndexedWorst);
        // Compares the row counts only, not which rows they are or their order.
        if (nIndexed != nTypical || nIndexedWorst != nWorst) {
            std::fprintf(stderr, "filter_bench: the searchable columns selected other rows\n");
            break;
        }
        // Goes to the error stream, so that standard output carries nothing but the bench lines.
        std::fprintf(stderr, "filter_bench: typical %d rows, worst ('%s') %d rows\n", nTypical,
                     WideToUtf8(std::u16string(1, common)).c_str(), nWorst);
        std::printf("bench: filter_typical_ms %.2f ms\n", typicalMs);
        std::printf("bench: filter_worst_ms %.2f ms\n", worstMs);
        std::printf("bench: filter_typical_searchable_ms %.2f ms\n", indexedMs);
        std::printf("bench: filter_worst_searchable_ms %.2f ms\n", indexedWorstMs);
        std::printf("bench: filter_sqlite_typical_ms %.2f ms\n", sqliteMs);
        // Below 1, the filter was faster than SQLite.
        std::printf("bench: filter_vs_sqlite %.3f ratio\n", typicalMs / sqliteMs);
        status = 0;
    } while (false);
    // With an error code, remove_all reports a failure there instead of throwing, and the exit
    // status stays that of the measurement.
    std::error_code ec;
    fs::remove_all(folder, ec);
    return status;
}
