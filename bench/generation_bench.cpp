// Measures the preview build of synthetic shop sites of 100, 1,000 and 5,000
// pages from the program's default template: text pages below ten menus of
// ten sub-menus each (every page links to another page through _ID_LINK),
// a top page with recommended products, and a product list that pages
// through 10,000 products, 100 to a file. The products are those of a
// synthetic SQLite product database of the shipped "ZELK" source, selected
// by a data set that the program's product-data services run over its
// in-memory table, and read through its record set. Each site is built
// twice; the second build of the unchanged site writes no file and takes
// every page whose inputs are those of its first build from that build
// (the top page is built again: the product anchors that it links to are
// registered by the list, which the first build made after it). Prints one
// line per figure.

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/SyntheticCatalogue.h"
#include "bench/SyntheticSite.h"
#include "engine/QPageBuildMemo.h"
#include "model/QProductData.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "model/util/PathForm.h"
#include "productdata/QProductDataServices.h"

using namespace zelk;

namespace {

namespace fs = std::filesystem;

using namespace zelk::synthetic;

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Run {
    double firstSeconds = 0;
    double rebuildSeconds = 0;
    // The pages whose scripts the second build ran.
    std::uint64_t rebuiltPages = 0;
};

Run BuildTwice(int nPages) {
    QSite* site = MakeSite(nPages, kProducts, kProductsPerFile, ProductSource::kDatabase);
    Run run;
    auto start = std::chrono::steady_clock::now();
    const int built = site->BuildHtml();
    run.firstSeconds = Seconds(start);
    const std::uint64_t builtBefore = GetPageBuildCounts().m_nBuilt;
    start = std::chrono::steady_clock::now();
    site->BuildHtml();
    run.rebuildSeconds = Seconds(start);
    run.rebuiltPages = GetPageBuildCounts().m_nBuilt - builtBefore;
    if (built != nPages) std::fprintf(stderr, "generation_bench: %d of %d pages built\n", built, nPages);
    RemoveSite(site);
    return run;
}

// The peak resident size of the process, in MB.
double PeakMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main() {
    // A program root of its own, filled with the installed defaults.
    char pattern[] = "/tmp/zelk-generation-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("generation_bench: mkdtemp");
        return 1;
    }
    const fs::path root = pattern;
    std::error_code ec;
    fs::copy(ZELK_DEFAULTS_DIR, root, fs::copy_options::recursive, ec);
    if (ec) {
        std::fprintf(stderr, "generation_bench: cannot copy %s: %s\n", ZELK_DEFAULTS_DIR, ec.message().c_str());
        return 1;
    }
    ::setenv("ZELK_SITOVA_HOME", root.c_str(), 1);
    g_workspace.m_strRootFolder.clear();

    // The product database below the root, and the services over it.
    QWorkspace productWorkspace;
    productWorkspace.m_strRootFolder = FromFsPath(root) + u"\\";
    if (!productWorkspace.m_dataSources.Add(FromFsPath(root / "data_source" / "zelk.ini"), u"ZELK")) {
        std::fprintf(stderr, "generation_bench: the shipped definition does not load\n");
        return 1;
    }
    const std::u16string database = productWorkspace.GetProductDataPath(0);
    std::u16string error;
    if (!CreateFolderChain(database) || !WriteCatalogue(database, kProducts, error)) {
        std::fprintf(stderr, "generation_bench: %s\n", WideToUtf8(error).c_str());
        return 1;
    }
    QProductDataServices products;
    SetProductData(&products);
    products.OpenDataSources(productWorkspace);

    const Run small = BuildTwice(100);
    const Run medium = BuildTwice(1000);
    const Run large = BuildTwice(5000);

    SetProductData(nullptr);
    fs::remove_all(root, ec);

    std::printf("bench: generate_100_pages_per_s %.1f pages/s\n", 100 / small.firstSeconds);
    std::printf("bench: generate_1000_pages_per_s %.1f pages/s\n", 1000 / medium.firstSeconds);
    std::printf("bench: generate_5000_pages_per_s %.1f pages/s\n", 5000 / large.firstSeconds);
    std::printf("bench: rebuild_1000_speedup %.2f x\n", medium.firstSeconds / medium.rebuildSeconds);
    std::printf("bench: rebuild_1000_pages_built %llu pages\n", static_cast<unsigned long long>(medium.rebuiltPages));
    std::printf("bench: generate_5000_vs_1000 %.2f x\n", large.firstSeconds / medium.firstSeconds);
    std::printf("bench: generate_peak_mb %.1f MB\n", PeakMegabytes());
    return 0;
}
