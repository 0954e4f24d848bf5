// End to end: a small shop site, built in code the way a user builds it in
// the project tree, is generated from the program's default template into
// its preview folder, and every page is compared with the golden files in
// tests/fixtures/generation/. The site uses every marker, block and token of
// the template: value markers, the breadcrumb, style images, menu script
// blocks with sub-menus, NAME blocks, keywords, a plug-in page, a paged
// product list over a data set, product anchors linked from another page,
// and links to objects, user files and resized user images. The products
// come from a real SQLite product database that the test writes: the
// program's product-data services run the data set over it, with
// recommendation, pickup and exclusion marks.
//
// ZELK_UPDATE_GOLDEN=1 rewrites the golden files from the run instead of
// comparing; read them before keeping them.
//
// The default template's PHP files are checked with php -l, as shipped and
// with their placeholders filled in as the whole-site output fills them.

#include "tests/engine/EngineFixtures.h"
#include "tests/model/util/TempFolder.h"

#include "engine/QAnchorRegistry.h"
#include "engine/QScriptCompiler.h"
#include "engine/QSiteGenerator.h"
#include "engine/QTemplateCache.h"
#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QCondition.h"
#include "model/QContent.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QPage.h"
#include "model/QProductData.h"
#include "model/QProject.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "model/util/PathForm.h"
#include "model/util/QNotifier.h"
#include "model/util/QTextEncoding.h"
#include "platform/QSqlConnection.h"
#include "productdata/QDataSetRunner.h"
#include "productdata/QProductDataServices.h"
#include "productdata/QProductDatabase.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zelk::test {
namespace {

namespace fs = std::filesystem;
using zelk::testing::ReadBytes;
using zelk::testing::TempFolder;
using zelk::testing::WriteBytes;

const fs::path kDefaults = InstalledDefaults();
const fs::path kTemplate = kDefaults / "template" / "default";
const fs::path kGolden = fs::path(ZELK_FIXTURES) / "generation";

// The identifiers of the objects: one creation time, serials by object.
constexpr std::int32_t kIdTime = 1700000000;
QObjectId Id(std::int32_t serial) { return QObjectId(kIdTime, serial); }

// 2024-06-15 12:00 UTC: the year is 2024 in every time zone.
constexpr std::int64_t kBuildTime = 1718452800;

bool UpdateGolden() {
    const char* value = std::getenv("ZELK_UPDATE_GOLDEN");
    return value && std::string(value) == "1";
}

// ---- The environment of a run ----------------------------------------------------

// Twelve products of a small household shop, in table order.
std::vector<MemoryProductData::Row> ShopProducts() {
    struct Item {
        const char16_t* id;
        const char16_t* name;
        const char16_t* catchCopy;
        const char16_t* price;
        const char16_t* taxIncluded;
        const char16_t* inStock;
        const char16_t* thumbnail;
    };
    const Item items[] = {
        {u"20001", u"ステンレス製 保温マグ 350ml", u"朝のコーヒーが昼まで温か", u"2980", u"1", u"1", u"mug_s.jpg"},
        {u"20002", u"手織り コットン ランチョンマット", u"", u"1200", u"1", u"1", u"mat_s.jpg"},
        {u"20003", u"国産ひのき まな板（大）", u"抗菌・軽量のひのき材", u"4800", u"1", u"1", u"board_s.jpg"},
        {u"20004", u"琺瑯 ミルクパン 14cm", u"直火とIHに対応", u"3520", u"0", u"0", u"null"},
        {u"20005", u"リネン キッチンクロス 3枚組", u"", u"1650", u"1", u"1", u"cloth_s.jpg"},
        {u"20006", u"LED デスクライト 調光式", u"目にやさしい光", u"12800", u"1", u"1", u"light_s.jpg"},
        {u"20007", u"ウォールナット 時計", u"", u"8900", u"1", u"0", u"clock_s.jpg"},
        {u"20008", u"大型 ソファ 3人掛け", u"送料無料", u"128000", u"1", u"1", u"sofa_s.jpg"},
        {u"20009", u"アロマ ディフューザー", u"", u"5400", u"0", u"1", u"aroma_s.jpg"},
        {u"20010", u"北欧柄 クッションカバー", u"季節の新柄", u"980", u"1", u"1", u"cushion_s.jpg"},
        {u"20011", u"廃番 グラス", u"", u"500", u"1", u"0", u"glass_s.jpg"},
        {u"20012", u"ダイニングテーブル 天然木", u"", u"1250000", u"1", u"1", u"table_s.jpg"},
    };
    std::vector<MemoryProductData::Row> rows;
    for (const Item& item : items) {
        MemoryProductData::Row row;
        row[u"商品ID"] = item.id;
        row[u"商品名"] = item.name;
        row[u"キャッチコピー"] = item.catchCopy;
        row[u"価格"] = item.price;
        row[u"税込みフラグ"] = item.taxIncluded;
        row[u"在庫フラグ"] = item.inStock;
        row[u"リンクＵＲＬ"] = std::u16string(u"https://zelmart.example.jp/item/") + item.id;
        row[u"商品写真サムネイルＵＲＬ１"] =
            item.thumbnail == std::u16string_view(u"null")
                ? std::u16string(u"null")
                : std::u16string(u"https://img.example.jp/") + item.thumbnail;
        row[u"商品写真ＵＲＬ１"] = std::u16string(u"https://img.example.jp/large/") + item.id + u".jpg";
        row[u"ショップ名"] = u"ゼルク雑貨卸";
        row[u"メーカー名"] = u"null";
        row[u"配送間隔"] = u"3日以内に発送";
        row[u"商品詳細"] = u"&lt;b&gt;人気の定番&lt;/b&gt; ★毎日使える丈夫なつくりです。";
        row[u"商品コメント"] = u"";
        rows.push_back(std::move(row));
    }
    rows[3][u"メーカー名"] = u"ホーロー工房";
    rows[3][u"商品コメント"] = u"店長のひとこと: 毎朝これでミルクを温めています。";
    return rows;
}

// The shop's products in the product database of the shipped "ZELK" source
// below the program root, and the program's product-data services over it,
// installed for the object's life.
class ShopProductData {
public:
    explicit ShopProductData(const ProgramRoot& root) : m_pPrevious(GetProductData()) {
        m_workspace.m_strRootFolder = root.Root();
        EXPECT_TRUE(m_workspace.m_dataSources.Add(root / u"data_source\\zelk.ini", u"ZELK"));
        WriteProducts(m_workspace.GetProductDataPath(0));
        SetProductData(&m_services);
        m_services.OpenDataSources(m_workspace);
    }
    ~ShopProductData() { SetProductData(m_pPrevious); }
    ShopProductData(const ShopProductData&) = delete;
    ShopProductData& operator=(const ShopProductData&) = delete;

    std::u16string GetDatabasePath() { return m_workspace.GetProductDataPath(0); }

private:
    static void WriteProducts(const std::u16string& path) {
        ASSERT_TRUE(CreateFolderChain(path));
        std::u16string error;
        ASSERT_TRUE(CreateBlankProductDatabase(path, error)) << U8(error);
        QSqlConnection connection;
        ASSERT_TRUE(connection.Open(path, QSqlConnection::Mode::ReadWrite, 1000));
        const std::set<std::u16string> numbers = {u"商品ID", u"価格", u"税込みフラグ", u"在庫フラグ"};
        int nDataId = 0;
        for (const MemoryProductData::Row& row : ShopProducts()) {
            std::u16string columns = u"データID";
            std::u16string values = U16(std::to_string(++nDataId));
            for (const auto& [field, value] : row) {
                columns += u", " + QuoteSqlIdentifier(field);
                if (numbers.count(field)) {
                    values += u", " + value;
                    continue;
                }
                std::u16string quoted;
                for (char16_t c : value) quoted += c == u'\'' ? std::u16string(u"''") : std::u16string(1, c);
                values += u", '" + quoted + u"'";
            }
            ASSERT_TRUE(connection.Execute(u"INSERT INTO 商品 (" + columns + u") VALUES (" + values + u");"))
                << U8(connection.GetErrorMessage());
        }
    }
    static std::u16string U16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

    QWorkspace m_workspace;
    QProductDataServices m_services;
    QProductData* m_pPrevious;
};

// ---- The shop ------------------------------------------------------------------------

std::unique_ptr<QCategory> Menu(std::int32_t serial, std::u16string_view name, std::u16string_view title,
                                std::u16string_view folder) {
    auto p = std::make_unique<QCategory>();
    p->Init();
    p->m_id = Id(serial);
    p->SetName(name);
    p->SetTitle(title);
    p->m_strFolder = folder;
    p->SetNormalMenu();
    return p;
}

std::unique_ptr<QPage> Page(std::int32_t serial, std::u16string_view file, std::u16string_view title,
                            std::u16string_view summary, std::u16string_view templateName) {
    auto p = std::make_unique<QPage>();
    p->InitNew();
    p->m_id = Id(serial);
    p->SetName(title);
    p->SetTitle(title);
    p->m_strFileName = file;
    p->m_strSummary = summary;
    p->m_strTemplateName = templateName;
    return p;
}

// A shop site of the project in the workspace (the project that _ID_LINK
// searches). Every object has a fixed identifier, except the site, whose
// identifier names its work folder and never reaches a page.
class Shop {
public:
    Shop() {
        auto pSite = std::make_unique<QSite>();
        pSite->InitNew();
        m_site = pSite.get();
        g_workspace.m_project.AddSite(std::move(pSite));

        QSite& site = *m_site;
        site.SetName(u"ゼルク雑貨店");
        site.SetTitle(u"ゼルク雑貨店");
        site.m_strDescription = u"暮らしを彩る雑貨とキッチン用品のお店です。\r\n平日14時までのご注文は当日発送します。";
        site.m_strAuthor = u"ゼルク商店";
        site.m_strUrl = u"http://shop.example.jp";
        site.m_strTags = u"雑貨,キッチン用品,通販";

        QClass* pMenus = site.m_classes.GetAt(0);
        QClass* pPlugins = site.m_classes.GetAt(1);
        QClass* pDataClass = site.m_classes.GetAt(2);
        pMenus->m_id = Id(1);
        pPlugins->m_id = Id(2);
        pDataClass->m_id = Id(3);
        QCategory* top = pMenus->m_menus.GetAt(0);
        top->m_id = Id(4);
        top->SetTitle(u"ホーム");

        // The data: the product filter data set with its record lists.
        auto pData = std::make_unique<QData>();
        pData->Init();
        pData->m_id = Id(5);
        pData->SetName(u"商品データ");
        pData->SetSourceZelk();
        m_data = pData.get();
        pDataClass->AddData(std::move(pData));
        std::unique_ptr<QNode> pSet = std::make_unique<QDataSet>();
        static_cast<QDataSet&>(*pSet).InitNew();
        pSet->m_id = Id(6);
        pSet->SetName(u"取扱商品");
        m_dataSet = static_cast<QDataSet*>(pSet.get());
        m_data->AddDataSet(pSet);
        // Every product from 500 yen up, in table order: all twelve. The
        // marks: three recommendations, one pickup and one exclusion, which
        // leaves 20011 out of the visible records.
        m_dataSet->AddQuery(u"SQL ZELK", u"価格 >= $500;");
        QDataSetQuery& query = *m_dataSet->GetQuery(0);
        for (int i = 0; i <= QDQ_MARKS; ++i) query.AddCondition(QCondition());
        query.GetCondition(QDQ_MARKS)->m_numbers = {20006, QMARK_RECOMMENDATION, 20003, QMARK_RECOMMENDATION,
                                                         20010, QMARK_RECOMMENDATION, 20004, QMARK_PICKUP,
                                                         20011, QMARK_EXCLUSION};
        EXPECT_EQ(m_dataSet->RunQuery(0), 12);
        m_dataSet->UpdateMarkedRecordLists();

        // TOP: the top page.
        m_index = AddPage(*top, Page(10, u"index", u"トップページ", u"季節のおすすめと、お店からのお知らせです。",
                                     u"表紙.html"));
        m_index->m_strTags = u"トップ";
        AddText(*m_index, 11, u"ようこそ",
                u"<p>ゼルク雑貨店へようこそ。毎日の暮らしに寄り添う道具を選んでいます。</p>");
        AddData(*m_index, 12, u"今月の注目商品", u"注目商品.content", u"");
        AddContent(*m_index, 13, u"商品一覧を見る", u"関連リンク.content", Id(31).ToString());
        QContent* hours = AddText(*m_index, 14, u"営業時間",
                                  u"<p>平日 10:00〜18:00<br>土日祝日はお休みです。</p>");
        hours->SetChoiceIndex(1);

        // A second page of the top menu, in the top page's layout, with
        // nothing for the side column: that block goes.
        m_feature = AddPage(*top, Page(15, u"feature", u"夏の特集", u"涼しく過ごす道具を集めました。", u"表紙.html"));
        AddText(*m_feature, 16, u"夏の特集", u"<p>麻と竹の道具で、夏を涼しく。</p>");

        // The first-level menus: a link to the top page, the goods with
        // their sub-menus, the shop, a link to a content and an address.
        QCategory* home = AddMenu(*top, Menu(20, u"ホーム", u"ホーム", u"home"));
        home->SetLinkObject(m_index->m_id);
        QCategory* goods = AddMenu(*top, Menu(21, u"商品", u"商品のご案内", u"goods"));
        goods->m_strTags = u"商品一覧";
        QCategory* kitchen = AddMenu(*goods, Menu(22, u"キッチン", u"キッチン用品", u"kitchen"));
        QCategory* interior = AddMenu(*goods, Menu(23, u"インテリア", u"インテリア", u"interior"));
        interior->SetButtonStyle(1);
        QCategory* light = AddMenu(*interior, Menu(24, u"照明", u"照明", u"light"));
        QCategory* shop = AddMenu(*top, Menu(25, u"お店", u"お店について", u"shop"));
        QCategory* faq = AddMenu(*top, Menu(26, u"配送", u"配送について", u"faq"));
        QCategory* postage = AddMenu(*top, Menu(28, u"送料", u"送料のご案内", u"postage"));
        postage->SetLinkObject(Id(72));
        QCategory* company = AddMenu(*top, Menu(27, u"運営会社", u"運営会社", u"company"));
        company->SetLinkUrl(u"https://corp.example.co.jp//about/");
        company->SetButtonStyle(1);

        // Goods: the paged list, 4 products a page.
        m_list = AddPage(*goods, Page(31, u"list", u"商品一覧", u"取り扱い商品の一覧です。", u"標準.html"));
        QContent* list = AddData(*m_list, 32, u"取扱商品", u"販売商品一覧.content", u"");
        list->SetFieldText(QP_CONTENT_PAGE_DATA_COUNT, u"4");

        // Kitchen: recommendations that link to the products on the list,
        // a text with a sub-content, and a content that is switched off.
        m_kitchen =
            AddPage(*kitchen, Page(40, u"kitchen", u"キッチン用品", u"毎日の料理が楽しくなる道具。", u"標準.html"));
        AddData(*m_kitchen, 41, u"スタッフのおすすめ", u"特選商品.content", u"2");
        QContent* care =
            AddText(*m_kitchen, 42, u"お手入れのこつ", u"<p>木の道具は使ったあとすぐに乾かしましょう。</p>");
        auto pSub = std::make_unique<QContent>();
        pSub->InitNew();
        pSub->m_id = Id(43);
        pSub->SetTitle(u"琺瑯の場合");
        pSub->SetBody(u"<p>焦げ付きは重曹でやさしく落とします。</p>");
        QContent* sub = pSub.get();
        care->AddChild(std::move(pSub));
        sub->SetTemplate(u"本文.content");
        QContent* off = AddText(*m_kitchen, 44, u"準備中", u"<p>このコンテンツは表示されません。</p>");
        off->SetEnabled(false);

        // Lighting: a page two menus deep, below a menu without pages.
        m_light = AddPage(*light, Page(50, u"light", u"照明", u"", u"標準.html"));
        AddText(*m_light, 51, u"照明の選び方", u"<p>お部屋の広さに合わせて選びましょう。</p>");

        // The shop: an image of the user's image folder, the catalogue of
        // the user's files folder and links to another page's content.
        m_about = AddPage(*shop, Page(60, u"about", u"お店について", u"ゼルク雑貨店のご紹介です。", u"標準.html"));
        AddText(*m_about, 61, u"ごあいさつ",
                u"<p>2010年に小さな雑貨店として始まりました。"
                u"配送については<a href=\"_ID_LINK(" +
                    Id(72).ToString() + u")\">配送料金</a>をご覧ください。</p>\r\n"
                u"<p class=\"note\"><img src=\"_IMAGE_FOLDER(shop/sign.png)\" alt=\"\" width=\"32\" height=\"32\"> "
                u"看板が目印です。</p>");
        AddContent(*m_about, 62, u"店内の様子", u"画像.content", u"shop/inside.png");
        AddContent(*m_about, 63, u"総合カタログ（PDF）", u"資料.content", u"catalog/2024.pdf");

        // Delivery: a page without template name takes the first template.
        m_delivery = AddPage(*faq, Page(70, u"delivery", u"配送について", u"送料とお届け日数", u""));
        AddText(*m_delivery, 71, u"お届け日数", u"<p>ご注文から3日以内に発送します。</p>");
        AddText(*m_delivery, 72, u"配送料金",
                u"<table class=\"price\">\r\n<tr><th>全国一律</th><td>600円</td></tr>\r\n"
                u"<tr><th>5,000円以上</th><td>無料</td></tr>\r\n</table>");
        faq->SetButtonStyle(2);

        // The plug-in page: its contents go into every page of the standard
        // template; the disabled one only into published pages.
        auto pPlugin = std::make_unique<QPage>();
        pPlugin->InitNewPlugin();
        pPlugin->m_id = Id(80);
        pPlugin->m_strTemplateName = u"標準.html";
        QPage* plugin = pPlugin.get();
        pPlugins->AddPlugInPage(std::move(pPlugin));
        QContent* news = AddText(*plugin, 81, u"お知らせ", u"<p>夏季休業: 8月13日〜16日</p>");
        news->SetChoiceIndex(1);
        QContent* sale = AddText(*plugin, 82, u"開店記念セール", u"<p class=\"sale\">全品10%オフ</p>");
        sale->SetChoiceIndex(1);
        sale->SetEnabled(false);

        // The user's files that the tokens bring into the output folder.
        const std::u16string work = site.GetWorkFolder();
        fs::create_directories(ToFsPath(work + u"\\user\\image\\shop"));
        fs::copy_file(kTemplate / "template_image" / "main_image.png",
                      ToFsPath(work + u"\\user\\image\\shop\\inside.png"));
        fs::copy_file(kTemplate / "template_image" / "logo.png", ToFsPath(work + u"\\user\\image\\shop\\sign.png"));
        WriteBytes(work + u"\\user\\files\\catalog\\2024.pdf", "%PDF-1.4\n% catalogue\n");
    }

    ~Shop() {
        std::unique_ptr<QSite> removed;
        g_workspace.m_project.RemoveSite(m_site, removed);
        QAnchorRegistry::Instance().Clear();
    }
    Shop(const Shop&) = delete;
    Shop& operator=(const Shop&) = delete;

    QSite& Site() { return *m_site; }

    // The published build as the whole-site output makes it: publishing
    // mode, the template's folders copied into the web folder, every page
    // built twice so that every anchor is known to every page.
    void BuildPublished() {
        QSite& site = *m_site;
        QSiteBuildScope scope;
        site.m_nOutputMode = QSITE_OUTPUT_PUBLISH;
        const std::u16string output = site.GetOutputFolder();
        for (const std::u16string& name : {CssFolderName(), ScriptFolderName(), TemplateImageFolderName()})
            CopyFolderIfChanged(output + name, site.GetCurrentTemplateFolder() + u"\\" + name);
        std::vector<QPage*> pages;
        site.CollectPages(pages, false);
        for (int pass = 0; pass < 2; ++pass) {
            for (QPage* page : pages) {
                std::u16string path;
                std::vector<QNode*> objectPath;
                EXPECT_TRUE(page->Generate(path, objectPath, -1)) << U8(page->m_strFileName);
            }
        }
        site.m_nOutputMode = QSITE_OUTPUT_PREVIEW;
    }

    QPage *m_index = nullptr, *m_feature = nullptr, *m_list = nullptr, *m_kitchen = nullptr, *m_light = nullptr;
    QPage *m_about = nullptr, *m_delivery = nullptr;
    QDataSet* m_dataSet = nullptr;

private:
    QCategory* AddMenu(QCategory& parent, std::unique_ptr<QCategory> pMenu) {
        QCategory* p = pMenu.get();
        parent.AddCategory(std::move(pMenu));
        return p;
    }
    QPage* AddPage(QCategory& menu, std::unique_ptr<QPage> pPage) {
        QPage* p = pPage.get();
        menu.AddPage(std::move(pPage));
        return p;
    }
    // A content added to the page, given its template (and so its choices)
    // from the site's cache.
    QContent* AddContent(QPage& page, std::int32_t serial, std::u16string_view title,
                         std::u16string_view templateName, std::u16string_view body) {
        auto pContent = std::make_unique<QContent>();
        pContent->InitNew();
        pContent->m_id = Id(serial);
        pContent->SetName(title);
        pContent->SetTitle(title);
        pContent->SetBody(body);
        QContent* p = pContent.get();
        page.AddChild(std::move(pContent));
        p->SetTemplate(templateName);
        return p;
    }
    QContent* AddText(QPage& page, std::int32_t serial, std::u16string_view title, std::u16string_view body) {
        return AddContent(page, serial, title, u"本文.content", body);
    }
    QContent* AddData(QPage& page, std::int32_t serial, std::u16string_view title, std::u16string_view templateName,
                      std::u16string_view body) {
        QContent* p = AddContent(page, serial, title, templateName, body);
        p->SetDataContent();
        p->SetDataSetId(m_dataSet->m_id);
        return p;
    }

    QSite* m_site = nullptr;
    QData* m_data = nullptr;
};

// ---- Looking at the output -----------------------------------------------------------


bool IsHtml(const std::string& file) { return file.size() > 5 && file.substr(file.size() - 5) == ".html"; }



// The elements of a page open and close in order: every start tag of an
// element that is not void has its end tag. Returns the first problem.
std::string CheckTagBalance(const std::string& html) {
    static const std::set<std::string> kVoid = {"area", "base", "br",   "col",   "embed", "hr",    "img",
                                                "input", "link", "meta", "param", "source", "track", "wbr"};
    std::vector<std::string> open;
    std::size_t pos = 0;
    while ((pos = html.find('<', pos)) != std::string::npos) {
        if (html.compare(pos, 4, "<!--") == 0) {
            const std::size_t end = html.find("-->", pos);
            if (end == std::string::npos) return "unclosed comment";
            pos = end + 3;
            continue;
        }
        const std::size_t end = html.find('>', pos);
        if (end == std::string::npos) return "unclosed tag at " + std::to_string(pos);
        std::string tag = html.substr(pos + 1, end - pos - 1);
        pos = end + 1;
        if (tag.empty() || tag[0] == '!') continue;
        const bool closing = tag[0] == '/';
        if (closing) tag.erase(0, 1);
        const std::string name = tag.substr(0, tag.find_first_of(" \t\r\n/"));
        if (kVoid.count(name)) continue;
        if (!closing) {
            open.push_back(name);
        } else if (open.empty() || open.back() != name) {
            return "</" + name + "> closes <" + (open.empty() ? std::string("nothing") : open.back()) + ">";
        } else {
            open.pop_back();
        }
        if (name == "script" && !closing) {
            const std::size_t close = html.find("</script>", pos);
            if (close == std::string::npos) return "unclosed script";
            pos = close;
        }
    }
    if (!open.empty()) return "<" + open.back() + "> is never closed";
    return {};
}

// The text that a content of the standard template's side column shows.
std::string SideSection(const std::string& title, const std::string& body) {
    return "<section class=\"content\" id=\"" + title + "\">\r\n<h3>" + title + "</h3>\r\n" + body +
           "\r\n</section>\r\n";
}

class EndToEndGeneration : public ::testing::Test {
protected:
    EndToEndGeneration() : m_products(m_root) { SetPageBuildClock([] { return kBuildTime; }); }
    ~EndToEndGeneration() override { SetPageBuildClock({}); }

    fs::path PreviewFolder() { return ToFsPath(m_shop.Site().GetWorkFolder() + u"\\temporary"); }
    fs::path WebFolder() { return ToFsPath(m_shop.Site().GetWorkFolder() + u"\\web"); }

    RecordingNotifier m_notifier;
    ProgramRoot m_root{ProgramRoot::kDefaults};
    ShopProductData m_products;
    Shop m_shop;
};

// ---- The site as the preview shows it ---------------------------------------------------

TEST_F(EndToEndGeneration, PreviewMatchesTheGoldenFiles) {
    EXPECT_EQ(m_shop.Site().BuildHtml(), 7);
    EXPECT_TRUE(m_notifier.m_messages.empty()) << U8(m_notifier.m_messages.front());

    const fs::path output = PreviewFolder();
    const std::vector<std::string> files = ListFiles(output);
    std::string manifest;
    for (const std::string& file : files) manifest += file + "\n";

    const fs::path golden = kGolden / "preview";
    if (UpdateGolden()) {
        fs::remove_all(golden);
        WriteFile(golden / "files.txt", manifest);
        for (const std::string& file : files)
            if (IsHtml(file)) WriteFile(golden / file, ReadFile(output / file));
        GTEST_SKIP() << "golden files rewritten in " << golden;
    }

    ASSERT_TRUE(fs::exists(golden / "files.txt")) << "no golden files; run with ZELK_UPDATE_GOLDEN=1";
    EXPECT_EQ(manifest, ReadFile(golden / "files.txt")) << "the files of the preview folder";
    for (const std::string& file : ListFiles(golden)) {
        if (!IsHtml(file)) continue;
        const std::string expected = ReadFile(golden / file);
        const std::string actual = ReadFile(output / file);
        EXPECT_TRUE(actual == expected) << file << ": " << FirstDifference(expected, actual);
    }

    // Whatever the golden files say, every page is sound HTML with every
    // marker and token resolved.
    for (const std::string& file : files) {
        if (!IsHtml(file)) continue;
        const std::string html = ReadFile(output / file);
        EXPECT_EQ(CheckTagBalance(html), "") << file;
        for (const char* left : {"<!--__", "__-->", "_ID_LINK(", "_DATA_FOLDER(", "_IMAGE_FOLDER("})
            EXPECT_EQ(html.find(left), std::string::npos) << file << " still holds " << left;
    }
}

TEST_F(EndToEndGeneration, PagedListWritesOneFilePerRun) {
    // The run over the product database turned the marks into the lists.
    const QDataSetQuery& query = *m_shop.m_dataSet->GetQuery(0);
    EXPECT_EQ(query.GetRecordList(QRL_RECOMMENDATION).GetIds(), (std::vector<std::int32_t>{2, 5, 9}));
    EXPECT_EQ(query.GetRecordList(QRL_PICKUP).GetIds(), (std::vector<std::int32_t>{3}));
    EXPECT_EQ(query.GetRecordList(QRL_EXCLUSION).GetIds(), (std::vector<std::int32_t>{10}));
    EXPECT_EQ(query.GetRecordList(QRL_VISIBLE).GetCount(), 11);

    std::u16string path;
    std::vector<QNode*> objectPath;
    ASSERT_TRUE(m_shop.m_list->Generate(path, objectPath, -1));
    const std::u16string folder = m_shop.Site().GetWorkFolder() + u"\\temporary\\goods\\";
    EXPECT_EQ(U8(path), U8(folder + u"list.html"));
    std::vector<std::string> written;
    for (const std::u16string& file : m_shop.Site().m_generatedFiles) written.push_back(U8(file));
    EXPECT_EQ(written, (std::vector<std::string>{U8(folder + u"list.html"), U8(folder + u"list_0001.html"),
                                                 U8(folder + u"list_0002.html")}));

    // Each run shows its own products, and registers them as anchors of
    // its own file.
    const std::string second = ReadFile(ToFsPath(folder + u"list_0001.html"));
    EXPECT_NE(second.find("<li class=\"product-card\" id=\"ID20005\">"), std::string::npos);
    EXPECT_EQ(second.find("id=\"ID20004\""), std::string::npos);
    std::u16string owner, anchor;
    ASSERT_TRUE(QAnchorRegistry::Instance().Lookup(20005, owner, anchor));
    EXPECT_EQ(U8(owner), U8(folder + u"list_0001.html"));
    EXPECT_EQ(U8(anchor), "20005");
    // The product excluded from the visible records is on no page.
    for (const char16_t* name : {u"list.html", u"list_0001.html", u"list_0002.html"})
        EXPECT_EQ(ReadFile(ToFsPath(folder + name)).find("20011"), std::string::npos);
}

TEST_F(EndToEndGeneration, SecondBuildWritesNothing) {
    ASSERT_EQ(m_shop.Site().BuildHtml(), 7);
    const auto before = StampFiles(PreviewFolder());
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(m_shop.Site().BuildHtml(), 7);
    const auto after = StampFiles(PreviewFolder());
    EXPECT_EQ(before.size(), after.size());
    for (const auto& [file, stamp] : before) {
        const auto it = after.find(file);
        ASSERT_NE(it, after.end()) << file;
        EXPECT_TRUE(it->second == stamp) << file << " was written again";
    }
}

TEST_F(EndToEndGeneration, BuildsLeaveTheProductDatabaseFreeForWriters) {
    // The build reads its products inside one read of the database; the
    // updater and the user-data import must find it free once it is done.
    QSqlConnection writer;
    ASSERT_TRUE(writer.Open(m_products.GetDatabasePath(), QSqlConnection::Mode::ReadWrite, 0));
    ASSERT_EQ(m_shop.Site().BuildHtml(), 7);
    EXPECT_TRUE(writer.Execute(u"UPDATE 商品 SET 価格 = 価格")) << U8(writer.GetErrorMessage());
    std::u16string path;
    std::vector<QNode*> objectPath;
    ASSERT_TRUE(m_shop.m_list->Generate(path, objectPath, -1));
    EXPECT_TRUE(writer.Execute(u"UPDATE 商品 SET 価格 = 価格")) << U8(writer.GetErrorMessage());
}

// ---- The published site --------------------------------------------------------------------

TEST_F(EndToEndGeneration, PublishedPagesAddOnlyThePublishedPlugInContent) {
    ASSERT_EQ(m_shop.Site().BuildHtml(), 7);
    m_shop.BuildPublished();
    EXPECT_TRUE(m_notifier.m_messages.empty()) << U8(m_notifier.m_messages.front());

    const fs::path preview = PreviewFolder();
    const fs::path web = WebFolder();
    EXPECT_EQ(ListFiles(web), ListFiles(preview)) << "the same files in both folders";

    // The disabled content of the plug-in page is built into published
    // pages of its template only; otherwise the two builds are the same,
    // since every path in a page is relative.
    const std::string sale = SideSection("開店記念セール", "<p class=\"sale\">全品10%オフ</p>");
    int standardPages = 0;
    for (const std::string& file : ListFiles(preview)) {
        if (!IsHtml(file)) continue;
        const std::string shown = ReadFile(preview / file);
        std::string published = ReadFile(web / file);
        EXPECT_EQ(shown.find(sale), std::string::npos) << file;
        const bool standard = shown.find("<body class=\"page-standard\">") != std::string::npos;
        const std::size_t at = published.find(sale);
        EXPECT_EQ(at != std::string::npos, standard) << file;
        if (at != std::string::npos) {
            published.erase(at, sale.size());
            ++standardPages;
        }
        EXPECT_TRUE(published == shown) << file << ": " << FirstDifference(shown, published);
    }
    EXPECT_EQ(standardPages, 7);
}

// ---- The template's PHP files ---------------------------------------------------------------

// Runs php -l on a file; the output, or empty when the syntax is fine.
std::string PhpLint(const fs::path& file) {
    std::string quoted = "'";
    for (char c : file.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    FILE* pipe = ::popen(("php -l " + quoted + " 2>&1").c_str(), "r");
    if (!pipe) return "php could not be started";
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = ::pclose(pipe);
    return status == 0 ? std::string() : output;
}

TEST(DefaultTemplatePhp, FilesPassPhpLintAsShippedAndFilledIn) {
    ASSERT_EQ(std::system("php -v > /dev/null 2>&1"), 0) << "php-cli is needed (scripts/install-deps installs it)";
    TempFolder folder;
    std::set<std::string> placeholders;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(kTemplate / "script")) {
        if (entry.path().extension() != ".php") continue;
        ++files;
        EXPECT_EQ(PhpLint(entry.path()), "") << entry.path();

        // As the whole-site output leaves it: the site address, the access
        // key and the path array of two anchors (lines ended by CR LF).
        std::string text = ReadFile(entry.path());
        const std::pair<std::string, std::string> fills[] = {
            {"__SITE_URL__", "http://shop.example.jp/"},
            {"__WS_ACCESSKEY__", "0123abcd"},
            {"__SET_PATH_ARRAY__",
             "$PATH_ARR['20001'] = 'goods/list.html#ID20001';\r\n$PATH_ARR['20005'] = "
             "'goods/list_0001.html#ID20005';\r\n"},
        };
        for (const auto& [mark, value] : fills) {
            for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
                placeholders.insert(mark);
                text.replace(at, mark.size(), value);
            }
        }
        const fs::path filled = folder.FsPath() / entry.path().filename();
        WriteFile(filled, text);
        EXPECT_EQ(PhpLint(filled), "") << filled;

        // With no anchor at all the path array is empty.
        std::string empty = ReadFile(entry.path());
        if (const std::size_t at = empty.find("__SET_PATH_ARRAY__"); at != std::string::npos) {
            EXPECT_GT(at, 0u) << "the whole-site output fills the mark only after the first character";
            empty.erase(at, std::string("__SET_PATH_ARRAY__").size());
            WriteFile(filled, empty);
            EXPECT_EQ(PhpLint(filled), "") << filled << " without anchors";
        }
    }
    EXPECT_EQ(files, 2);
    EXPECT_EQ(placeholders, (std::set<std::string>{"__SITE_URL__", "__WS_ACCESSKEY__", "__SET_PATH_ARRAY__"}));
}

// Every script of the template compiles whole: the statements cover the
// text up to its trailing blanks, and nothing stopped the compile early.
TEST(DefaultTemplateScripts, CompileWhole) {
    int scripts = 0;
    for (const auto& entry : fs::directory_iterator(kTemplate / "コンテンツテンプレート")) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".content" && extension != ".menu") continue;
        ++scripts;
        RecordingNotifier notifier;
        const std::u16string text = Utf8ToWide(ReadFile(entry.path()));
        std::u16string name;
        QScriptCompileInfo info;
        CompileScriptText(text, name, &info);
        EXPECT_FALSE(info.m_bTruncated) << entry.path();
        ASSERT_GE(info.m_nParsedLength, 0);
        ASSERT_LE(static_cast<std::size_t>(info.m_nParsedLength), text.size());
        EXPECT_EQ(std::u16string_view(text).substr(static_cast<std::size_t>(info.m_nParsedLength))
                      .find_first_not_of(u" \t\r\n"),
                  std::u16string_view::npos)
            << entry.path() << " stops at " << info.m_nParsedLength;
        EXPECT_NE(name.find(u"name("), std::u16string::npos) << entry.path();
        EXPECT_TRUE(notifier.m_messages.empty()) << entry.path() << ": " << U8(notifier.m_messages.front());
    }
    EXPECT_EQ(scripts, 9);
}

}  // namespace
}  // namespace zelk::test
