// Measures the whole-site output of the synthetic 1,000-page shop site
// (bench/SyntheticSite.h) whose product list registers one anchor per
// product: 10,000 anchors, and 50,000 for the growth figure. Per run it
// times the preview build, the publishing build (both passes, the PHP files
// and the sitemap entries), the anchor steps alone (the PHP path array and
// the text of "sitemap.txt"), the copy into a destination with its
// "sitemap.txt", "sitemap.xml", and a second output of the unchanged site.
// Prints one line per figure.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/SyntheticSite.h"
#include "engine/QAnchorRegistry.h"
#include "engine/QSiteOutput.h"
#include "engine/QSitemap.h"
#include "model/QProductData.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "model/util/PathForm.h"

using namespace zelk;
using namespace zelk::synthetic;

namespace {

namespace fs = std::filesystem;

constexpr int kPages = 1000;

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Figures {
    int anchors = 0;
    int files = 0;
    double preview = 0;
    double build = 0;
    double anchorSteps = 0;
    double copy = 0;
    double sitemapXml = 0;
    double again = 0;

    double Publish() const { return build + copy + sitemapXml; }
};

bool Publish(int nProducts, const fs::path& destination, Figures& figures) {
    SyntheticProducts products(nProducts);
    SetProductData(&products);
    QSite* site = MakeSite(kPages, nProducts, kProductsPerFile);
    bool bOk = true;

    auto start = std::chrono::steady_clock::now();
    site->BuildHtml();
    figures.preview = Seconds(start);

    QPublishBuild build;
    start = std::chrono::steady_clock::now();
    bOk = BuildSiteForPublishing(*site, build) && bOk;
    figures.build = Seconds(start);
    figures.anchors = QAnchorRegistry::Instance().GetCount();
    figures.files = static_cast<int>(build.m_files.size());

    const std::u16string dest = FromFsPath(destination);
    start = std::chrono::steady_clock::now();
    const std::u16string pathArray = MakePathArrayText(QAnchorRegistry::Instance(), build.m_strWebFolder + u"\\");
    const std::u16string sitemapText = build.ComposeSitemapText(dest);
    figures.anchorSteps = Seconds(start);
    if (pathArray.empty() || sitemapText.empty()) bOk = false;

    start = std::chrono::steady_clock::now();
    bOk = CopyPublishedSite(*site, build, dest) == QPublishResult::kDone && bOk;
    figures.copy = Seconds(start);

    start = std::chrono::steady_clock::now();
    bOk = WriteSitemapXml(dest) == QSitemapResult::kWritten && bOk;
    figures.sitemapXml = Seconds(start);

    start = std::chrono::steady_clock::now();
    bOk = OutputSiteHtml(*site, dest) == QPublishResult::kDone && bOk;
    figures.again = Seconds(start);

    RemoveSite(site);
    SetProductData(nullptr);
    std::error_code ec;
    fs::remove_all(destination, ec);
    return bOk;
}

void Print(const char* label, const Figures& f) {
    std::printf("bench: publish_%s_anchors %d\n", label, f.anchors);
    std::printf("bench: publish_%s_files %d\n", label, f.files);
    std::printf("bench: publish_%s_preview_build %.3f s\n", label, f.preview);
    std::printf("bench: publish_%s_publishing_build %.3f s\n", label, f.build);
    std::printf("bench: publish_%s_anchor_steps %.1f ms\n", label, f.anchorSteps * 1000);
    std::printf("bench: publish_%s_copy %.3f s\n", label, f.copy);
    std::printf("bench: publish_%s_sitemap_xml %.1f ms\n", label, f.sitemapXml * 1000);
    std::printf("bench: publish_%s_unchanged_again %.3f s\n", label, f.again);
}

}  // namespace

int main() {
    // A program root of its own, filled with the installed defaults, and a
    // destination beside it.
    char pattern[] = "/tmp/zelk-publish-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("publish_bench: mkdtemp");
        return 1;
    }
    const fs::path folder = pattern;
    const fs::path root = folder / "root";
    std::error_code ec;
    fs::create_directories(root, ec);
    fs::copy(ZELK_DEFAULTS_DIR, root, fs::copy_options::recursive, ec);
    if (ec) {
        std::fprintf(stderr, "publish_bench: cannot copy %s: %s\n", ZELK_DEFAULTS_DIR, ec.message().c_str());
        return 1;
    }
    ::setenv("ZELK_SITOVA_HOME", root.c_str(), 1);
    g_workspace.m_strRootFolder.clear();

    Figures base, large;
    const bool bOk = Publish(10000, folder / "shop", base) && Publish(50000, folder / "shop50000", large);
    fs::remove_all(folder, ec);
    if (!bOk) {
        std::fprintf(stderr, "publish_bench: an output did not finish\n");
        return 1;
    }

    Print("10000", base);
    Print("50000", large);
    std::printf("bench: publish_vs_preview %.2f x\n", base.Publish() / base.preview);
    std::printf("bench: anchors_50000_vs_10000 %.2f x\n", large.Publish() / base.Publish());
    std::printf("bench: anchor_steps_50000_vs_10000 %.2f x\n", large.anchorSteps / base.anchorSteps);
    return 0;
}
