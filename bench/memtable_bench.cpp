// Measures the in-memory product table over synthetic Japanese catalogues of
// 100,000 and 300,000 products in the product schema: the load with the
// shipped definition's "オンメモリ" fields (and once more with the text
// fields made searchable, which builds character indexes and sort ranks),
// the peak memory of each load, and field reads by record number through a
// record set (100 products x 10 fields at a time). Prints one line per
// figure.

#include "bench/SyntheticCatalogue.h"
#include "model/QDataSource.h"
#include "model/QWorkspace.h"
#include "model/util/PathForm.h"
#include "productdata/QDaoDatabase.h"
#include "productdata/QDaoRecordset.h"
#include "productdata/QMemoryTable.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

using namespace zelk;

namespace {

namespace fs = std::filesystem;

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Starts a new peak of the resident set (Linux: writing 5 to clear_refs).
void ResetPeakMemory() {
    // The temporary stream closes at the end of this statement, which flushes the write before the
    // caller goes on. If the file cannot be opened nothing is reported, and the peak then still
    // covers everything since the process started.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Reads the high-water mark that ResetPeakMemory restarts. The number follows the six characters
// of "VmHWM:" and is in kB; atof skips the blanks before it and stops at the unit, so "VmHWM:
// 204800 kB" gives 200. Without such a line the result is -1.
double PeakMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

// peakMb is the resident peak of the whole process during the load, not the size of the table
// alone.
struct Load {
    double seconds = 0;
    double peakMb = 0;
    int rows = 0;
};

Load LoadTable(QDaoDatabase& database, const QDataSourceDb& definition, const std::vector<std::uint32_t>& tags,
               QWorkspace& workspace) {
    Load result;
    ResetPeakMemory();
    // The clock starts after the peak reset, so that write is not part of the load time.
    auto start = std::chrono::steady_clock::now();
    {
        // This scope destroys the table and record set before the function returns, so a following
        // load does not begin with this one's memory still held. The time and peak are taken
        // inside it, which leaves the teardown out of the time.
        QMemoryTable table;
        QDaoRecordset recordset(&database);
        result.rows = table.Load(definition.m_strProductTable, definition.m_memoryFieldNames, tags, recordset, workspace);
        result.seconds = Seconds(start);
        result.peakMb = PeakMegabytes();
        // The error text has to be fetched here, while the table still exists.
        if (result.rows == 0) std::fprintf(stderr, "memtable_bench: %s\n", WideToUtf8(table.GetLastError()).c_str());
    }
    return result;
}

// Counts only the reads that succeed, at most 200 rounds x 100 records x 10 fields = 200,000, and
// divides by the elapsed time. A query that does not yield exactly nProducts records gives 0.
double FieldReadsPerSecond(QDaoDatabase& database, int nProducts) {
    QDaoRecordset recordset(&database);
    if (OpenRecordsetReadOnly(recordset, u"SELECT * FROM 商品", false) != nProducts) return 0;
    const int kFields[] = {3, 5, 6, 7, 8, 11, 15, 16, 22, 24};
    // The fixed seed makes every run read the same sequence of records, so figures of different
    // runs compare.
    std::mt19937 random(7);
    long reads = 0;
    auto start = std::chrono::steady_clock::now();
    // One variant is reused for all reads, which keeps its construction out of the loop.
    QVariant value;
    for (int round = 0; round < 200; ++round)
        for (int p = 0; p < 100; ++p) {
            int record = static_cast<int>(random() % static_cast<unsigned>(nProducts));
            for (int field : kFields)
                if (recordset.GetValueAt(field, record, value)) ++reads;
        }
    return reads / Seconds(start);
}

}  // namespace

int main() {
    std::string pattern = (fs::temp_directory_path() / "zelk-memtable-bench-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so the folder path may be taken from pattern
    // only after this call.
    if (!::mkdtemp(pattern.data())) {
        std::perror("memtable_bench: mkdtemp");
        return 1;
    }
    const fs::path folder = pattern;
    QDataSource source;
    if (!source.LoadDefinition(FromFsPath(fs::path(ZELK_DEFAULTS_DIR) / "data_source" / "zelk.ini"), u"ZELK")) {
        std::fprintf(stderr, "memtable_bench: the shipped definition does not load\n");
        return 1;
    }
    // A reference into source, which therefore has to live until the last load.
    const QDataSourceDb& definition = source.m_db;
    // The same fields with every text field searchable and sortable.
    std::vector<std::uint32_t> searchable = definition.m_memoryFieldSpecs;
    // The tags stay in the order of the field names they are passed with; only their values
    // change. A text tag is replaced as a whole, other types keep theirs.
    for (std::uint32_t& tag : searchable)
        if ((tag & QMF_TYPE_MASK) == QMF_WSTRING) tag = QMF_STRING | QMF_SEARCH | QMF_SORT;

    QWorkspace workspace;
    // A failure inside the loop sets status and breaks instead of returning, so the folder is
    // still removed below.
    int status = 0;
    for (int nProducts : {100000, 300000}) {
        std::u16string path = FromFsPath(folder / ("catalogue_" + std::to_string(nProducts) + ".mdb"));
        std::u16string error;
        auto start = std::chrono::steady_clock::now();
        if (!synthetic::WriteCatalogue(path, nProducts, error)) {
            std::fprintf(stderr, "memtable_bench: %s\n", WideToUtf8(error).c_str());
            status = 1;
            break;
        }
        // Goes to stderr because writing the catalogue is preparation; stdout carries only the
        // "bench:" lines.
        std::fprintf(stderr, "memtable_bench: %d products written in %.1f s\n", nProducts, Seconds(start));
        QDaoDatabase database;
        database.SetPath(path);
        if (!database.Open(false)) {
            std::fprintf(stderr, "memtable_bench: %s\n", WideToUtf8(database.GetLastError()).c_str());
            status = 1;
            break;
        }
        const std::string k = std::to_string(nProducts / 1000) + "k";
        // Both loads read the same open database, and each restarts the peak, so the two memory
        // figures are separate.
        Load plain = LoadTable(database, definition, definition.m_memoryFieldSpecs, workspace);
        Load indexed = LoadTable(database, definition, searchable, workspace);
        // A short load makes the exit code 1, though its figures are still printed.
        if (plain.rows != nProducts || indexed.rows != nProducts) status = 1;
        std::printf("bench: memtable_load_%s_s %.2f s\n", k.c_str(), plain.seconds);
        std::printf("bench: memtable_peak_mb_%s %.0f MB\n", k.c_str(), plain.peakMb);
        std::printf("bench: memtable_load_%s_searchable_s %.2f s\n", k.c_str(), indexed.seconds);
        std::printf("bench: memtable_peak_mb_%s_searchable %.0f MB\n", k.c_str(), indexed.peakMb);
        if (nProducts == 300000)
            std::printf("bench: field_reads_per_s %.0f 1/s\n", FieldReadsPerSecond(database, nProducts));
    }
    std::error_code ec;
    // The overload with an error code does not throw on a file system error, so the exit code
    // still reflects the measurements.
    fs::remove_all(folder, ec);
    return status;
}
