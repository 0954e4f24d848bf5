// The budget of script work of a page build, on real page builds: a runaway
// loop and an output bomb are stopped, told once with the script's file
// name, and the page is written without the rest of the script's output;
// loops that end (a nested loop of 1,001 x 1,000 passes, a product list
// over 300,000 products) always complete. Last, a project file whose
// template's menu script appends for ever opens in bounded time and memory.
//
// Where a script stops is a count of work, never of time, so the tests
// assert what was counted; the time bounds are loose, for slower machines.

#include "engine/QScriptInterpreter.h"
#include "engine/QSiteGenerator.h"
#include "engine/QTemplateCache.h"
#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QPage.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "tests/engine/EngineFixtures.h"
#include "tests/model/util/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zelk::test {
namespace {

namespace fs = std::filesystem;
using zelk::testing::ReadBytes;
using zelk::testing::WriteBytes;

std::u16string W(std::string_view text) { return Utf8ToWide(text); }

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::size_t CountOf(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
    return n;
}

// A size of the process's memory from /proc/self/status, in bytes: "VmRSS"
// what it holds now, "VmHWM" its peak, which ResetPeakMemory sets back to
// what it holds now (Linux: clear_refs 5).
std::int64_t MemoryBytes(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::stoll(line.substr(field.size() + 1)) * 1024;
    return -1;
}
bool ResetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return clear.good();
}

// A page template with one menu block and one NAME block.
constexpr const char* kPageTemplate =
    "<html><body>\n<ul><!--__メニュー開始__-->menu<!--__メニュー終了__--></ul>\n"
    "<div><!--__本文開始__-->本文の見本<!--__本文終了__--></div>\n</body></html>\n";
constexpr const char* kPlainMenu = "name(メニュー);\nput(<li>menu</li>);\n";

// The four scripts of the table. Each writes a mark at its end: the page is
// complete when the mark is in it.
constexpr const char* kEndMark = "<p id=\"end\"></p>";

std::string ContentScript(std::string_view body) {
    return "name(本文);\nint i;\nint j;\nint n;\nint r;\nint total;\nput(<p id=\"start\"></p>);\n" +
           std::string(body) + "\nput(" + kEndMark + ");\n";
}

// A loop whose counter k was never declared: it reads 0 for ever.
const std::string kRunawayLoop = "for (k = 0; k < 10; k++) {\nn++;\n}";
const std::string kOutputBomb = "for (k = 0; k < 10; k++) {\nput(" + std::string(64, 'x') + ");\n}";
const std::string kNestedLoop =
    "for (i = 0; i < 1001; i++) {\nfor (j = 0; j < 1000; j++) {\nn++;\n}\n}\nreplace(n);";
const std::string kProductList =
    "total = データセット.データ数;\nput(<ul>);\nfor (i = 0; i < total; i++) {\nr = データセット.レコード[i];\n"
    "put(<li>);\nreplace(データセット[r].商品名);\nput(</li>\\r\\n);\n}\nput(</ul>);";

constexpr int kProducts = 300000;

std::vector<MemoryProductData::Row> ManyProducts() {
    std::vector<MemoryProductData::Row> rows(kProducts);
    for (int i = 0; i < kProducts; ++i) rows[static_cast<std::size_t>(i)][u"商品名"] = u"商品" + W(std::to_string(i));
    return rows;
}

// One site over a template of its own: a page "index" of the top menu with
// one data content whose script is the case's, over a product filter data
// set that shows every product of the product data.
class GuardSite {
public:
    GuardSite(const std::string& contentScript, const std::string& menuScript) {
        m_site.InitNewDefaults();
        m_site.m_strTemplateName = u"t";
        const std::u16string work = m_site.GetWorkFolder();
        const std::u16string folder = work + u"\\template\\t\\";
        WriteBytes(folder + u"ページテンプレート\\a.html", kPageTemplate);
        WriteBytes(folder + u"コンテンツテンプレート\\メニュー.menu", menuScript);
        WriteBytes(folder + u"コンテンツテンプレート\\case.content", contentScript);
        WriteBytes(folder + u"css\\style.css", "body{}");
        WriteBytes(folder + u"script\\zelk.js", "//");
        fs::create_directories(ToFsPath(work + u"\\temporary"));
        m_site.PrepareTemplate();

        QCategory* top = m_site.m_classes.GetAt(0)->m_menus.GetAt(0);
        auto pPage = std::make_unique<QPage>();
        pPage->m_strFileName = u"index";
        pPage->m_strTemplateName = u"a.html";
        m_page = pPage.get();
        top->AddPage(std::move(pPage));

        QClass* pDataClass = m_site.m_classes.GetAt(2);
        auto pData = std::make_unique<QData>();
        pData->Init();
        pData->SetSourceZelk();
        QData* data = pData.get();
        pDataClass->AddData(std::move(pData));
        std::unique_ptr<QNode> pSet = std::make_unique<QDataSet>();
        auto& dataSet = static_cast<QDataSet&>(*pSet);
        dataSet.InitNew();
        QRecordIdList& visible = dataSet.AddQuery().GetRecordList(QRL_VISIBLE);
        for (int i = 0; i < kProducts; ++i) visible.Append(i);
        data->AddDataSet(pSet);

        auto pContent = std::make_unique<QContent>();
        pContent->m_strTemplateName = u"case.content";
        QContent* content = pContent.get();
        m_page->AddChild(std::move(pContent));
        content->SetDataContent();
        content->SetDataSetId(dataSet.m_id);
    }

    bool Build() {
        std::u16string out;
        std::vector<QNode*> path;
        return GenerateObject(*m_page, out, path, -1);
    }
    std::string Page() const { return ReadBytes(m_site.GetWorkFolder() + u"\\temporary\\index.html"); }
    std::int32_t IntOfScript(std::u16string_view file, std::u16string_view name) const {
        const QCachedScript* pScript =
            m_site.m_templateCache.FindScript(m_site.GetWorkFolder() + u"\\template\\t\\コンテンツテンプレート\\" +
                                              std::u16string(file));
        if (!pScript) return -1;
        const QScriptVariableList& variables = pScript->m_script.m_variables;
        std::int32_t value = -1;
        variables.GetIntAt(variables.IndexOf(name), name, value);
        return value;
    }

private:
    QSite m_site;
    QPage* m_page = nullptr;
};

class ScriptWorkGuard : public ::testing::Test {
protected:
    RecordingNotifier m_notifier;
    ProgramRoot m_root;
    MemoryProductData m_products{ManyProducts()};
};

TEST_F(ScriptWorkGuard, StopsRunawaysAndCompletesEveryPageThatEnds) {
    const std::string kMessage = "スクリプトの繰り返しが上限を超えたため中止しました。";
    // What each case counted, checked after its build.
    const auto sameCountEveryBuild = [](GuardSite& site, const std::string&) {
        // The runaway stops after the same number of passes in every build.
        const std::int32_t passes = site.IntOfScript(u"case.content", u"n");
        EXPECT_GT(passes, QSCRIPT_MAX_WORK / 20);
        EXPECT_LT(passes, QSCRIPT_MAX_WORK / 5);
        ASSERT_TRUE(site.Build());
        EXPECT_EQ(site.IntOfScript(u"case.content", u"n"), 2 * passes);
    };
    const auto stoppedAtTheBytes = [](GuardSite&, const std::string& page) {
        // The menu, the start mark and the scripts' name entries took a few
        // hundred bytes of the budget; the bomb all the rest it could.
        const std::size_t pieces = CountOf(page, std::string(64, 'x'));
        EXPECT_LT(pieces * 64, static_cast<std::size_t>(QSCRIPT_MAX_APPENDED_BYTES));
        EXPECT_GT(pieces * 64, static_cast<std::size_t>(QSCRIPT_MAX_APPENDED_BYTES) - 1024);
    };
    const auto everyPass = [](GuardSite&, const std::string& page) {
        EXPECT_NE(page.find("<p id=\"start\"></p>1001000<p id=\"end\"></p>"), std::string::npos);
    };
    const auto everyProduct = [](GuardSite&, const std::string& page) {
        EXPECT_EQ(CountOf(page, "<li>商品"), static_cast<std::size_t>(kProducts));
        EXPECT_NE(page.find("<li>商品299999</li>\r\n</ul>"), std::string::npos);
    };
    struct Case {
        const char* name;
        std::string content;
        double maxSeconds;
        bool stopped;
        std::function<void(GuardSite&, const std::string&)> counted;
    };
    const Case cases[] = {
        {"runaway loop", ContentScript(kRunawayLoop), 60, true, sameCountEveryBuild},
        {"output bomb", ContentScript(kOutputBomb), 60, true, stoppedAtTheBytes},
        {"nested loop 1,001 x 1,000", ContentScript(kNestedLoop), 60, false, everyPass},
        {"300,000-product list", ContentScript(kProductList), 120, false, everyProduct},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_notifier.m_messages.clear();
        GuardSite site(c.content, kPlainMenu);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(site.Build());
        const double seconds = SecondsSince(start);
        const std::string page = site.Page();
        const bool completed = page.find(kEndMark) != std::string::npos;
        std::printf("guard: %-28s %6.2f s (bound %3.0f s)  page completed: %s  page %zu bytes\n", c.name, seconds,
                    c.maxSeconds, completed ? "yes" : "no ", page.size());
        EXPECT_LT(seconds, c.maxSeconds);
        // Whatever the script did, the rest of the page is there.
        EXPECT_NE(page.find("<li>menu</li>"), std::string::npos);
        EXPECT_NE(page.find("<p id=\"start\"></p>"), std::string::npos);
        EXPECT_NE(page.find("</div>\n</body></html>"), std::string::npos);
        EXPECT_EQ(completed, !c.stopped);
        if (c.stopped) {
            ASSERT_EQ(m_notifier.m_messages.size(), 1u);
            EXPECT_EQ(U8(m_notifier.m_messages[0]), kMessage + "\r\ncase.content");
        } else {
            EXPECT_TRUE(m_notifier.m_messages.empty()) << U8(m_notifier.m_messages.front());
        }
        c.counted(site, page);
    }
}

TEST_F(ScriptWorkGuard, AStoppedMenuScriptStopsTheWholePageAndIsToldOncePerBuild) {
    // Every page of the site runs the same menu block; the preview build of
    // the site tells once, and a stopped page is built again next time (and
    // told again) rather than taken from its last build.
    const std::string bombMenu = "name(メニュー);\nfor (k = 0; k < 10; k++) {\nput(<li>" + std::string(56, 'm') +
                                 "</li>);\n}\n";
    GuardSite site(ContentScript("put(body);"), bombMenu);
    for (int build = 0; build < 2; ++build) {
        m_notifier.m_messages.clear();
        {
            QSiteBuildScope scope;
            ASSERT_TRUE(site.Build());
            ASSERT_TRUE(site.Build());
            EXPECT_TRUE(m_notifier.m_messages.empty());
        }
        ASSERT_EQ(m_notifier.m_messages.size(), 1u);
        EXPECT_EQ(U8(m_notifier.m_messages[0]), "スクリプトの繰り返しが上限を超えたため中止しました。\r\nメニュー.menu");
        // The page build's budget was spent in its menu block: the content
        // script never ran.
        const std::string page = site.Page();
        EXPECT_EQ(page.find("<p id=\"start\"></p>"), std::string::npos);
        EXPECT_NE(page.find("</body></html>"), std::string::npos);
    }
}

TEST(ScriptWorkGuardOpen, AProjectWhoseMenuScriptAppendsForEverOpensInBoundedTimeAndMemory) {
    RecordingNotifier notifier;
    ProgramRoot root(ProgramRoot::kDefaults);
    const std::u16string file = root.Path() + u"\\bomb.kvq";
    constexpr int kPages = 3;
    std::u16string work;
    {
        // A new project of the default template, whose menu block script
        // appends without end, with a few pages that all show the menu.
        QWorkspace ws;
        ws.NewProject(nullptr);
        QSite& site = *ws.m_project.m_sites.GetAt(0);
        work = site.GetWorkFolder();
        QCategory* top = site.m_classes.GetAt(0)->m_menus.GetAt(0);
        for (int i = 0; i < kPages; ++i) {
            auto pPage = std::make_unique<QPage>();
            pPage->InitNew();
            pPage->m_strFileName = u"page" + W(std::to_string(i));
            pPage->m_strTemplateName = u"標準.html";
            top->AddPage(std::move(pPage));
        }
        WriteBytes(work + u"\\template\\default\\コンテンツテンプレート\\メニュー.menu",
                   "name(メニュー);\nfor (i = 0; i < 10; i++) {\nput(<li>" + std::string(200, 'm') + "</li>);\n}\n");
        ASSERT_TRUE(ws.SaveProjectFile(file));
    }
    fs::remove_all(ToFsPath(work));
    notifier.m_messages.clear();

    QWorkspace opened;
    ASSERT_TRUE(ResetPeakMemory());
    const std::int64_t before = MemoryBytes("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(opened.OpenProjectFile(file));
    const double seconds = SecondsSince(start);
    const std::int64_t peak = MemoryBytes("VmHWM") - before;
    std::printf("guard: project open with a menu bomb (%zu-byte file, %d pages): %.2f s, peak %lld MB more\n",
                ReadBytes(file).size(), kPages, seconds, static_cast<long long>(peak >> 20));
    EXPECT_LT(seconds, 120);
    EXPECT_LT(peak, std::int64_t{1} << 30);

    // Told once for the whole open, naming the script.
    ASSERT_EQ(notifier.m_messages.size(), 1u);
    EXPECT_EQ(U8(notifier.m_messages[0]), "スクリプトの繰り返しが上限を超えたため中止しました。\r\nメニュー.menu");
    for (int i = 0; i < kPages; ++i) {
        const fs::path page = ToFsPath(work + u"\\temporary\\page" + W(std::to_string(i)) + u".html");
        ASSERT_TRUE(fs::is_regular_file(page));
        // The menu's output and the template around it.
        EXPECT_LE(fs::file_size(page), static_cast<std::uintmax_t>(QSCRIPT_MAX_APPENDED_BYTES + (64 << 10)));
    }
}

}  // namespace
}  // namespace zelk::test
