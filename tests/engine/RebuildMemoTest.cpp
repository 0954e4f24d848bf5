// Rebuilding from the memo of page builds: a small shop over the program's
// default template (a top page whose featured products link to the anchors
// of a paged product list, a page with a user image, a resized image and a
// user file, a plain page) is built into its preview folder; a rebuild with
// nothing changed runs no page script and writes nothing, and each kind of
// change builds again what it must. After every build with the memo, a
// build without it must leave every file as it is: the memo's build gave
// exactly what a full build gives.

#include "tests/engine/EngineFixtures.h"
#include "tests/model/util/TempFolder.h"

#include "engine/QAnchorRegistry.h"
#include "engine/QPageBuildMemo.h"
#include "engine/QSiteGenerator.h"
#include "engine/QSiteOutput.h"
#include "engine/QTemplateCache.h"
#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QPage.h"
#include "model/QProject.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "model/util/PathForm.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zelk::test {
namespace {

namespace fs = std::filesystem;
using zelk::testing::ReadBytes;
using zelk::testing::WriteBytes;

const fs::path kTemplate = InstalledDefaults() / "template" / "default";

// 2024-06-15 12:00 UTC and a year later: the years differ in every zone.
constexpr std::int64_t kBuildTime = 1718452800;
constexpr std::int64_t kNextYear = kBuildTime + 366 * 24 * 3600;

std::vector<MemoryProductData::Row> Products() {
    std::vector<MemoryProductData::Row> rows;
    for (int i = 0; i < 6; ++i) {
        const std::u16string id = u"3000" + std::u16string(1, static_cast<char16_t>(u'1' + i));
        rows.push_back({{u"商品ID", id},
                        {u"商品名", u"木の器 " + id},
                        {u"価格", u"1200"},
                        {u"税込みフラグ", u"1"},
                        {u"在庫フラグ", u"1"},
                        {u"リンクＵＲＬ", u"https://zelmart.example.jp/item/" + id}});
    }
    return rows;
}

// The product data of a layer that cannot tell when its rows change.
class UnstampedProducts : public MemoryProductData {
public:
    using MemoryProductData::MemoryProductData;
    std::optional<std::uint64_t> GetChangeStamp() const override { return std::nullopt; }
};

// The shop: a site of the workspace's project, built in code.
class MemoShop {
public:
    MemoShop() {
        auto pSite = std::make_unique<QSite>();
        pSite->InitNew();
        m_site = pSite.get();
        g_workspace.m_project.AddSite(std::move(pSite));
        QSite& site = *m_site;
        site.SetName(u"木工房");
        site.m_strUrl = u"http://wood.example.jp/";

        auto pData = std::make_unique<QData>();
        pData->Init();
        pData->SetSourceZelk();
        QData* data = pData.get();
        site.m_classes.GetAt(2)->AddData(std::move(pData));
        std::unique_ptr<QNode> pSet = std::make_unique<QDataSet>();
        static_cast<QDataSet&>(*pSet).InitNew();
        m_dataSet = static_cast<QDataSet*>(pSet.get());
        data->AddDataSet(pSet);
        QDataSetQuery& query = m_dataSet->AddQuery();
        for (int i = 0; i < 6; ++i) query.GetRecordList(QRL_VISIBLE).Append(i);
        query.GetRecordList(QRL_RECOMMENDATION).Append(4);

        QCategory& top = *site.m_classes.GetAt(0)->m_menus.GetAt(0);
        m_goods = AddMenu(top, u"商品", u"goods");
        QCategory* shop = AddMenu(top, u"工房", u"shop");

        m_index = AddPage(top, u"index", u"表紙.html");
        AddContent(*m_index, u"ようこそ", u"本文.content", u"<p>手作りの器の店です。</p>");
        AddContent(*m_index, u"おすすめ", u"特選商品.content", u"1")->SetDataContent();
        m_index->m_contents.GetAt(1)->SetDataSetId(m_dataSet->m_id);

        m_list = AddPage(*m_goods, u"list", u"標準.html");
        QContent* list = AddContent(*m_list, u"器の一覧", u"販売商品一覧.content", u"");
        list->SetDataContent();
        list->SetDataSetId(m_dataSet->m_id);
        list->SetFieldText(QP_CONTENT_PAGE_DATA_COUNT, u"2");

        m_about = AddPage(*shop, u"about", u"標準.html");
        m_aboutText = AddContent(*m_about, u"工房のこと",
                                 u"本文.content", u"<p>看板 <img src=\"_IMAGE_FOLDER(shop/sign.png)\"> が目印です。</p>");
        AddContent(*m_about, u"工房の中", u"画像.content", u"shop/inside.png");
        AddContent(*m_about, u"カタログ", u"資料.content", u"catalog.pdf");
        m_info = AddPage(*shop, u"info", u"標準.html");
        AddContent(*m_info, u"営業日", u"本文.content", u"<p>土日のみ開いています。</p>");

        const std::u16string work = site.GetWorkFolder();
        fs::create_directories(ToFsPath(work + u"\\user\\image\\shop"));
        fs::copy_file(kTemplate / "template_image" / "logo.png", ToFsPath(work + u"\\user\\image\\shop\\sign.png"));
        fs::copy_file(kTemplate / "template_image" / "main_image.png",
                      ToFsPath(work + u"\\user\\image\\shop\\inside.png"));
        WriteBytes(work + u"\\user\\files\\catalog.pdf", "%PDF-1.4\n% catalogue\n");
    }
    ~MemoShop() {
        std::unique_ptr<QSite> removed;
        g_workspace.m_project.RemoveSite(m_site, removed);
        QAnchorRegistry::Instance().Clear();
    }
    MemoShop(const MemoShop&) = delete;
    MemoShop& operator=(const MemoShop&) = delete;

    QSite& Site() { return *m_site; }
    std::u16string Work() { return m_site->GetWorkFolder(); }
    fs::path Preview() { return ToFsPath(Work() + u"\\temporary"); }
    std::string Page(const char16_t* file) { return ReadBytes(Work() + u"\\temporary\\" + file); }

    QDataSet* m_dataSet = nullptr;
    QCategory* m_goods = nullptr;
    QPage *m_index = nullptr, *m_list = nullptr, *m_about = nullptr, *m_info = nullptr;
    QContent* m_aboutText = nullptr;

private:
    QCategory* AddMenu(QCategory& parent, std::u16string_view title, std::u16string_view folder) {
        auto pMenu = std::make_unique<QCategory>();
        pMenu->InitNew();
        pMenu->SetName(title);
        pMenu->SetTitle(title);
        pMenu->m_strFolder = folder;
        QCategory* p = pMenu.get();
        parent.AddCategory(std::move(pMenu));
        return p;
    }
    QPage* AddPage(QCategory& menu, std::u16string_view file, std::u16string_view templateName) {
        auto pPage = std::make_unique<QPage>();
        pPage->InitNew();
        pPage->SetTitle(file);
        pPage->m_strFileName = file;
        pPage->m_strTemplateName = templateName;
        QPage* p = pPage.get();
        menu.AddPage(std::move(pPage));
        return p;
    }
    QContent* AddContent(QPage& page, std::u16string_view title, std::u16string_view templateName,
                         std::u16string_view body) {
        auto pContent = std::make_unique<QContent>();
        pContent->InitNew();
        pContent->SetTitle(title);
        pContent->SetBody(body);
        QContent* p = pContent.get();
        page.AddChild(std::move(pContent));
        p->SetTemplate(templateName);
        return p;
    }

    QSite* m_site = nullptr;
};

// The files whose stamp differs between two listings, or that only one has.
std::vector<std::string> ChangedFiles(const std::map<std::string, FileStamp>& before,
                                      const std::map<std::string, FileStamp>& after) {
    std::vector<std::string> changed;
    for (const auto& [file, stamp] : after) {
        const auto it = before.find(file);
        if (it == before.end() || !(it->second == stamp)) changed.push_back(file);
    }
    for (const auto& [file, stamp] : before)
        if (!after.count(file)) changed.push_back(file);
    return changed;
}

// What one page's Generate gives back.
struct PageResult {
    bool bBuilt = false;
    std::u16string outPath;
    std::vector<std::u16string> files;
    bool operator==(const PageResult&) const = default;
};

std::uint64_t PagesBuilt() { return GetPageBuildCounts().m_nBuilt; }

class RebuildMemo : public ::testing::Test {
protected:
    RebuildMemo() : m_products(Products()) { SetClockTo(kBuildTime); }
    ~RebuildMemo() override {
        SetPageBuildClock({});
        SetPageBuildMemoEnabled(true);
    }

    void SetClockTo(std::int64_t t) {
        SetPageBuildClock([t] { return t; });
    }

    // The preview build; the number of pages whose scripts ran.
    std::uint64_t Build(MemoShop& shop) {
        const std::uint64_t before = PagesBuilt();
        EXPECT_EQ(shop.Site().BuildHtml(), 4);
        return PagesBuilt() - before;
    }

    // Builds until no page's inputs change any more: the top page links to
    // anchors that the list, built after it, registers.
    void Settle(MemoShop& shop) {
        Build(shop);
        Build(shop);
        ASSERT_EQ(Build(shop), 0u);
    }

    std::vector<PageResult> BuildPageByPage(MemoShop& shop) {
        std::vector<QPage*> pages;
        shop.Site().CollectPages(pages, false);
        std::vector<PageResult> results;
        for (QPage* page : pages) {
            PageResult result;
            std::vector<QNode*> objectPath;
            result.bBuilt = page->Generate(result.outPath, objectPath, -1);
            result.files = shop.Site().m_generatedFiles;
            results.push_back(std::move(result));
        }
        return results;
    }

    // A build without the memo leaves every file as the memo's last build
    // left it, and gives every page the same results as the memo does
    // (which then takes every page, unless bTrusted is false).
    void ExpectFullBuildChangesNothing(MemoShop& shop, const std::string& label, bool bTrusted = true) {
        const auto before = StampFiles(shop.Preview());
        const std::uint64_t nBuilt = PagesBuilt();
        const std::vector<PageResult> remembered = BuildPageByPage(shop);
        if (bTrusted) {
            EXPECT_EQ(PagesBuilt(), nBuilt) << label;
        }
        SetPageBuildMemoEnabled(false);
        const std::vector<PageResult> full = BuildPageByPage(shop);
        SetPageBuildMemoEnabled(true);
        EXPECT_TRUE(remembered == full) << label;
        EXPECT_EQ(ChangedFiles(before, StampFiles(shop.Preview())), std::vector<std::string>{}) << label;
    }

    RecordingNotifier m_notifier;
    ProgramRoot m_root{ProgramRoot::kDefaults};
    MemoryProductData m_products;
};

// ---- Nothing changed ----------------------------------------------------------------

TEST_F(RebuildMemo, UnchangedRebuildRunsNoPageScriptAndWritesNothing) {
    MemoShop shop;
    EXPECT_EQ(Build(shop), 4u);
    // Built or taken, a page leaves no current content behind.
    EXPECT_EQ(shop.Site().m_pCurrentContent, nullptr);
    // The top page now finds the product anchors that the list registered
    // after it: only it is built again, and its links appear.
    const auto first = StampFiles(shop.Preview());
    const std::string top = shop.Page(u"index.html");
    EXPECT_EQ(Build(shop), 1u);
    EXPECT_EQ(ChangedFiles(first, StampFiles(shop.Preview())), std::vector<std::string>{"index.html"});
    EXPECT_NE(shop.Page(u"index.html"), top);

    const auto settled = StampFiles(shop.Preview());
    const QPageBuildCounts counts = GetPageBuildCounts();
    EXPECT_EQ(Build(shop), 0u);
    EXPECT_EQ(GetPageBuildCounts().m_nTaken - counts.m_nTaken, 4u);
    EXPECT_EQ(ChangedFiles(settled, StampFiles(shop.Preview())), std::vector<std::string>{});
    EXPECT_EQ(shop.Site().m_generatedFiles, std::vector<std::u16string>{shop.Work() + u"\\temporary\\shop\\info.html"});

    // Page by page, the same answers as without the memo.
    ExpectFullBuildChangesNothing(shop, "unchanged");
    EXPECT_TRUE(m_notifier.m_messages.empty());
}

// ---- Each kind of change ------------------------------------------------------------

TEST_F(RebuildMemo, EveryChangeBuildsWhatItMust) {
    struct ChangeCase {
        const char* label;
        std::function<void(MemoShop&)> change;
        // Checked after the build with the memo.
        std::function<void(MemoShop&)> expect;
        // Pages whose scripts must run again (every page when 4), and in
        // the build after that.
        std::uint64_t nPagesBuilt;
        std::uint64_t nPagesBuiltNext = 0;
    };
    const ChangeCase cases[] = {
        {"a page's text edited",
         [](MemoShop& shop) { shop.m_aboutText->SetBody(u"<p>新しい工房です。</p>"); },
         [](MemoShop& shop) { EXPECT_NE(shop.Page(u"shop\\about.html").find("新しい工房"), std::string::npos); }, 4},
        {"a text changed without a stamp",
         [](MemoShop& shop) { shop.m_aboutText->m_strBody = u"<p>静かな工房です。</p>"; },
         [](MemoShop& shop) { EXPECT_NE(shop.Page(u"shop\\about.html").find("静かな工房"), std::string::npos); }, 4},
        {"a menu renamed",
         [](MemoShop& shop) { shop.m_goods->SetTitle(u"器のいろいろ"); },
         [](MemoShop& shop) {
             for (const char16_t* file : {u"index.html", u"goods\\list.html", u"shop\\about.html", u"shop\\info.html"})
                 EXPECT_NE(shop.Page(file).find("器のいろいろ"), std::string::npos) << U8(file);
         },
         4},
        {"the editor's preview target",
         [](MemoShop& shop) { shop.m_aboutText->m_bPreviewTarget = 1; },
         [](MemoShop& shop) {
             EXPECT_NE(shop.Page(u"shop\\about.html").find("<div id=\"target\">"), std::string::npos);
         },
         4},
        {"a template file touched",
         [](MemoShop& shop) {
             const std::u16string file = shop.Work() + u"\\template\\default\\ページテンプレート\\標準.html";
             std::string text = ReadBytes(file);
             text.insert(text.find("</body>"), "<!-- 手直し -->");
             WriteBytes(file, text);
             const fs::path path = ToFsPath(file);
             fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
             shop.Site().m_templateCache.SetLastCheckTime(0);
         },
         [](MemoShop& shop) {
             EXPECT_NE(shop.Page(u"shop\\info.html").find("手直し"), std::string::npos);
             EXPECT_EQ(shop.Page(u"index.html").find("手直し"), std::string::npos);
         },
         4},
        {"a user image replaced",
         [](MemoShop& shop) {
             const fs::path image = ToFsPath(shop.Work() + u"\\user\\image\\shop\\sign.png");
             fs::copy_file(kTemplate / "template_image" / "logo_navy.png", image, fs::copy_options::overwrite_existing);
             fs::last_write_time(image, fs::last_write_time(image) + std::chrono::seconds(5));
         },
         [](MemoShop& shop) {
             EXPECT_EQ(ReadBytes(shop.Work() + u"\\temporary\\user\\image\\shop\\sign.png"),
                       ReadBytes(FromFsPath(kTemplate / "template_image" / "logo_navy.png")));
         },
         1},
        {"a generated file deleted",
         [](MemoShop& shop) { fs::remove(shop.Preview() / "shop" / "info.html"); },
         [](MemoShop& shop) { EXPECT_TRUE(fs::exists(shop.Preview() / "shop" / "info.html")); }, 1},
        {"a generated file altered, its size and time kept",
         [](MemoShop& shop) {
             const fs::path page = shop.Preview() / "goods" / "list_0001.html";
             const auto time = fs::last_write_time(page);
             std::string text = ReadFile(page);
             text[text.find("<body")] = '[';
             WriteFile(page, text);
             fs::last_write_time(page, time);
         },
         [](MemoShop& shop) { EXPECT_NE(shop.Page(u"goods\\list_0001.html").find("<body"), std::string::npos); }, 1},
        {"the products changed",
         [](MemoShop&) {},  // see below: the rows of the fixture
         [](MemoShop& shop) { EXPECT_NE(shop.Page(u"goods\\list.html").find("改名した器"), std::string::npos); }, 4},
        {"the clock in the next year",
         [](MemoShop&) {},  // see below: the page build clock
         [](MemoShop& shop) { EXPECT_NE(shop.Page(u"shop\\info.html").find("2025"), std::string::npos); }, 4},
        // The top page, built first, no longer finds the product anchors;
        // the list registers them again, and the next build links to them.
        {"the anchors forgotten",
         [](MemoShop& shop) { shop.Site().m_anchors.Clear(); },
         [](MemoShop& shop) { EXPECT_EQ(shop.Page(u"index.html").find("#ID30005"), std::string::npos); }, 2, 1},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.label);
        m_products.m_rows = Products();
        SetClockTo(kBuildTime);
        MemoShop shop;
        Settle(shop);
        c.change(shop);
        if (std::string(c.label) == "the products changed") m_products.m_rows[0][u"商品名"] = u"改名した器";
        if (std::string(c.label) == "the clock in the next year") SetClockTo(kNextYear);
        EXPECT_EQ(Build(shop), c.nPagesBuilt);
        c.expect(shop);
        EXPECT_EQ(Build(shop), c.nPagesBuiltNext);
        ExpectFullBuildChangesNothing(shop, c.label);
    }
    EXPECT_TRUE(m_notifier.m_messages.empty()) << U8(m_notifier.m_messages.front());
}

// ---- Never from an earlier build ------------------------------------------------------

TEST_F(RebuildMemo, ProductDataWithoutAStampIsNeverTrusted) {
    UnstampedProducts products(Products());
    MemoShop shop;
    const std::uint64_t nTaken = GetPageBuildCounts().m_nTaken;
    for (int build = 0; build < 3; ++build) EXPECT_EQ(Build(shop), 4u);
    EXPECT_EQ(GetPageBuildCounts().m_nTaken, nTaken);
    ExpectFullBuildChangesNothing(shop, "unstamped", false);
}

// A menu script that counts its runs reads what the build before left: the
// pages that show it are built every time, and show the count going on.
TEST_F(RebuildMemo, PagesWhoseScriptsReadEarlierBuildsAreAlwaysBuilt) {
    MemoShop shop;
    const std::u16string folder = shop.Work() + u"\\template\\default\\";
    WriteBytes(folder + u"コンテンツテンプレート\\回数.menu", "name(回数);\nint c;\nc = c + 1;\nreplace(c);\n");
    WriteBytes(folder + u"ページテンプレート\\数える.html", "<p><!--__回数開始__--><!--__回数終了__--></p>\n");
    shop.Site().PrepareTemplate();
    shop.m_info->m_strTemplateName = u"数える.html";

    EXPECT_EQ(Build(shop), 4u);
    EXPECT_EQ(Build(shop), 2u);  // the top page's links, and the count
    const std::string before = shop.Page(u"shop\\info.html");
    EXPECT_EQ(Build(shop), 1u);
    const std::string after = shop.Page(u"shop\\info.html");
    EXPECT_NE(after, before);
    // Without the memo the count goes on just the same.
    SetPageBuildMemoEnabled(false);
    EXPECT_EQ(Build(shop), 4u);
    EXPECT_NE(shop.Page(u"shop\\info.html"), after);
}

// ---- Publishing ----------------------------------------------------------------------------

TEST_F(RebuildMemo, PublishingBuildsForTheWebFolderAsAFullBuildDoes) {
    MemoShop shop;
    Settle(shop);
    const fs::path web = ToFsPath(shop.Work() + u"\\web");
    const auto pages = [&web] {
        std::map<std::string, std::string> html;
        for (const std::string& file : ListFiles(web))
            if (file.size() > 5 && file.substr(file.size() - 5) == ".html") html[file] = ReadFile(web / file);
        return html;
    };

    // The preview's records are not the web folder's: the first pass builds
    // every page; the second takes every page but the top one, whose links
    // to the product anchors that the first pass registered are new.
    std::uint64_t before = PagesBuilt();
    QPublishBuild build;
    ASSERT_TRUE(BuildSiteForPublishing(shop.Site(), build));
    EXPECT_EQ(PagesBuilt() - before, 5u);
    EXPECT_EQ(build.m_nPagesBuilt, 4);
    const auto published = pages();
    EXPECT_NE(published.at("index.html").find("#ID30005"), std::string::npos);

    // Back in the preview, every page is built again for its own folder.
    EXPECT_EQ(Build(shop), 4u);

    // The output without the memo gives the same pages, files and entries.
    SetPageBuildMemoEnabled(false);
    QPublishBuild full;
    ASSERT_TRUE(BuildSiteForPublishing(shop.Site(), full));
    SetPageBuildMemoEnabled(true);
    EXPECT_EQ(full.m_files, build.m_files);
    EXPECT_EQ(full.ComposeSitemapText(u"\\site"), build.ComposeSitemapText(u"\\site"));
    EXPECT_EQ(pages(), published);
    EXPECT_TRUE(m_notifier.m_messages.empty());
}

}  // namespace
}  // namespace zelk::test
