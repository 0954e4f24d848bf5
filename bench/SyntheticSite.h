#pragma once
// The synthetic shop site the benchmarks build, over the program's default
// template: text pages below ten menus of ten sub-menus each (every page
// links to another page through _ID_LINK), a top page with recommended
// products, and a product list that pages through the products, a given
// number to a file; every listed product registers an anchor of its file.
// The site is a site of the workspace's project.
//
// The products are those of the installed product-data services: made up
// from their position (SyntheticProducts), or selected from a product
// database by a data set that the services run, with its recommendations as
// product marks.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/QAnchorRegistry.h"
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
#include "model/util/PathForm.h"
#include "model/util/StringUtil.h"
#include "productdata/QDataSetRunner.h"

namespace zelk::synthetic {

inline constexpr int kProducts = 10000;
inline constexpr int kProductsPerFile = 100;
inline constexpr int kMenus = 10;
inline constexpr int kSubMenus = 10;

// Product data made up from the result position, nProducts rows.
class SyntheticProducts : public QProductData {
public:
    explicit SyntheticProducts(int nProducts = kProducts) : m_nProducts(nProducts) {}

    int RunQuery(QDataSet&, int nQuery) override { return nQuery == 0 ? m_nProducts : -1; }
    bool GetResultField(QDataSet&, int nQuery, int nPosition, std::u16string_view field,
                        std::u16string& out) override {
        if (nQuery != 0 || nPosition < 0 || nPosition >= m_nProducts) return false;
        if (field == u"商品ID") {
            out = Format(u"%d", 100000 + nPosition);
        } else if (field == u"商品名") {
            out = Format(u"オリジナル雑貨 No.%d 天然素材のシリーズ", nPosition);
        } else if (field == u"キャッチコピー") {
            out = nPosition % 3 ? Format(u"人気の%d番", nPosition % 50) : u"";
        } else if (field == u"価格") {
            out = Format(u"%d", 300 + (nPosition * 37) % 200000);
        } else if (field == u"税込みフラグ" || field == u"在庫フラグ") {
            out = nPosition % 7 ? u"1" : u"0";
        } else if (field == u"リンクＵＲＬ") {
            out = Format(u"https://zelmart.example.jp/item/%d", 100000 + nPosition);
        } else if (field == u"商品写真サムネイルＵＲＬ１") {
            out = nPosition % 11 ? Format(u"https://img.example.jp/s/%d.jpg", 100000 + nPosition) : u"null";
        } else {
            return false;
        }
        return true;
    }
    bool BuildFilterText(QDataSetQuery&) override { return false; }
    void UpdateMarkedRecordLists(QDataSet&) override {}
    void PruneGenreConditions(int, QDataSet&) override {}
    void PruneShopConditions(int, QDataSet&) override {}
    void PruneMakerConditions(int, QDataSet&) override {}
    QDatabaseSlot* FindDatabaseSlot(std::u16string_view) override { return nullptr; }
    // The rows follow from their count alone.
    std::optional<std::uint64_t> GetChangeStamp() const override { return static_cast<std::uint64_t>(m_nProducts); }

private:
    int m_nProducts;
};

inline QContent* AddContent(QPage& page, std::u16string_view title, std::u16string_view templateName,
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

inline QPage* AddPage(QCategory& menu, std::u16string_view file, std::u16string_view title,
                      std::u16string_view templateName) {
    auto pPage = std::make_unique<QPage>();
    pPage->InitNew();
    pPage->m_strFileName = file;
    pPage->SetTitle(title);
    pPage->m_strSummary = std::u16string(title) + u"のご案内";
    pPage->m_strTemplateName = templateName;
    QPage* p = pPage.get();
    menu.AddPage(std::move(pPage));
    return p;
}

inline QCategory* AddMenu(QCategory& parent, std::u16string_view title, std::u16string_view folder) {
    auto pMenu = std::make_unique<QCategory>();
    pMenu->InitNew();
    pMenu->SetName(title);
    pMenu->SetTitle(title);
    pMenu->m_strFolder = folder;
    QCategory* p = pMenu.get();
    parent.AddCategory(std::move(pMenu));
    return p;
}

// Where the products of a site come from.
enum class ProductSource {
    kMadeUp,    // record lists of positions 0 to nProducts - 1
    kDatabase,  // a data set run over the database (its product ids from 1000000 up)
};

// A site of nPages pages in the workspace's project; its product list shows
// nProducts products, nProductsPerFile to a file.
inline QSite* MakeSite(int nPages, int nProducts = kProducts, int nProductsPerFile = kProductsPerFile,
                       ProductSource source = ProductSource::kMadeUp) {
    auto pSite = std::make_unique<QSite>();
    pSite->InitNew();
    QSite* site = pSite.get();
    g_workspace.m_project.AddSite(std::move(pSite));
    site->SetName(u"ベンチ雑貨店");
    site->m_strUrl = u"http://bench.example.jp/";

    QClass* pDataClass = site->m_classes.GetAt(2);
    auto pData = std::make_unique<QData>();
    pData->Init();
    pData->SetSourceZelk();
    QData* data = pData.get();
    pDataClass->AddData(std::move(pData));
    std::unique_ptr<QNode> pSet = std::make_unique<QDataSet>();
    auto* dataSet = static_cast<QDataSet*>(pSet.get());
    dataSet->InitNew();
    data->AddDataSet(pSet);
    if (source == ProductSource::kMadeUp) {
        QDataSetQuery& query = dataSet->AddQuery();
        for (int i = 0; i < nProducts; ++i) query.GetRecordList(QRL_VISIBLE).Append(i);
        for (int i = 0; i < 8; ++i) query.GetRecordList(QRL_RECOMMENDATION).Append(i * 97);
    } else {
        dataSet->AddQuery(u"SQL ZELK", Format(u"商品ID < $%d;", 1000000 + nProducts));
        QDataSetQuery& query = *dataSet->GetQuery(0);
        for (int i = 0; i <= QDQ_MARKS; ++i) query.AddCondition(QCondition());
        for (int i = 0; i < 8; ++i) {
            query.GetCondition(QDQ_MARKS)->m_numbers.push_back(1000000 + i * 97);
            query.GetCondition(QDQ_MARKS)->m_numbers.push_back(QMARK_RECOMMENDATION);
        }
        dataSet->RunQuery(0);
        dataSet->UpdateMarkedRecordLists();
    }

    QCategory* top = site->m_classes.GetAt(0)->m_menus.GetAt(0);
    std::vector<QCategory*> menus;
    std::vector<QCategory*> subMenus;
    for (int m = 0; m < kMenus; ++m) {
        QCategory* menu = AddMenu(*top, Format(u"カテゴリ%02d", m), Format(u"c%02d", m));
        menus.push_back(menu);
        for (int s = 0; s < kSubMenus; ++s)
            subMenus.push_back(AddMenu(*menu, Format(u"分類%02d-%02d", m, s), Format(u"s%02d", s)));
    }

    QPage* index = AddPage(*top, u"index", u"トップページ", u"表紙.html");
    AddContent(*index, u"ようこそ", u"本文.content", u"<p>ベンチ雑貨店へようこそ。</p>");
    QContent* featured = AddContent(*index, u"おすすめ", u"特選商品.content", u"8");
    featured->SetDataContent();
    featured->SetDataSetId(dataSet->m_id);

    QPage* list = AddPage(*menus[0], u"list", u"全商品", u"標準.html");
    QContent* products = AddContent(*list, u"全商品", u"販売商品一覧.content", u"");
    products->SetDataContent();
    products->SetDataSetId(dataSet->m_id);
    products->SetFieldText(QP_CONTENT_PAGE_DATA_COUNT, Format(u"%d", nProductsPerFile));

    QPage* previous = index;
    for (int n = 2; n < nPages; ++n) {
        QCategory& menu = *subMenus[static_cast<std::size_t>(n) % subMenus.size()];
        QPage* page = AddPage(menu, Format(u"p%05d", n), Format(u"商品紹介 %d", n), u"標準.html");
        AddContent(*page, u"ご紹介", u"本文.content",
                   Format(u"<p>このページは %d 番目のご紹介です。素材と作り手にこだわった品を集めました。</p>\r\n"
                          u"<p>前のページは<a href=\"_ID_LINK(%s)\">こちら</a>です。</p>",
                          n, previous->m_id.ToString()));
        AddContent(*page, u"お手入れ", u"本文.content",
                   u"<ul class=\"check\">\r\n<li>水洗いできます</li>\r\n<li>陰干ししてください</li>\r\n</ul>");
        previous = page;
    }
    return site;
}

// Takes the site out of the project and deletes its work folder.
inline void RemoveSite(QSite* site) {
    const std::filesystem::path work = ToFsPath(site->GetWorkFolder());
    std::unique_ptr<QSite> removed;
    g_workspace.m_project.RemoveSite(site, removed);
    // Emptied first, the registry leaves the site's anchor table nothing to
    // withdraw one by one.
    QAnchorRegistry::Instance().Clear();
    removed.reset();
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
}

}  // namespace zelk::synthetic
