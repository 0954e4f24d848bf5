#pragma once
// A product filter data set over a real SQLite product database, for the
// filter editor's tests with and without windows: the shipped "ZELK" data
// source in a fresh program root, the product-data services installed and
// the pool set up, and a data object of that source holding the data set.
//
// Products (商品ID 商品名 / キャッチコピー 価格 在庫 公開 商品ジャンル ショップ名 メーカー名 サムネイル):
//   101 赤い靴 / 軽い         1200 1 0 靴>スニーカー 雑貨店 山田製作所 http://img.example/101.jpg
//   102 青い靴 / 丈夫         8000 1 0 靴>革靴       靴の店 川村工房   javascript:alert(1)
//   103 赤と青の傘 / 雨の日   3000 1 0 雨具>傘       雑貨店 山田製作所 (none)
//   104 <b>太字</b>の靴 / T4&T2  500 1 0 靴>スニーカー 靴の店 川村工房   https://img.example/T2.png
//   105 緑の帽子 / 夏向き      800 0 0 帽子          靴の店 川村工房   (none)
//   106 白い帽子 / 冬向き     2500 1 1 帽子          雑貨店 山田製作所 (none)

#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QDataSource.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "model/util/StringUtil.h"
#include "productdata/QProductDataServices.h"
#include "productdata/QProductDatabase.h"
#include "tests/productdata/ProductDbFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace zelk::testing {

inline constexpr char16_t kFilterEditorProducts[] =
    u"INSERT INTO 商品 (データID, 商品ID, 商品名, キャッチコピー, 価格, 在庫フラグ, 公開フラグ, 商品ジャンル, "
    u"ショップ名, メーカー名, 商品写真サムネイルＵＲＬ１) VALUES "
    u"(1, 101, '赤い靴', '軽い', 1200, 1, 0, '靴>スニーカー', '雑貨店', '山田製作所', 'http://img.example/101.jpg'), "
    u"(2, 102, '青い靴', '丈夫', 8000, 1, 0, '靴>革靴', '靴の店', '川村工房', 'javascript:alert(1)'), "
    u"(3, 103, '赤と青の傘', '雨の日', 3000, 1, 0, '雨具>傘', '雑貨店', '山田製作所', ''), "
    u"(4, 104, '<b>太字</b>の靴', 'T4&T2', 500, 1, 0, '靴>スニーカー;帽子', '靴の店', '川村工房', "
    u"'https://img.example/T2.png'), "
    u"(5, 105, '緑の帽子', '夏向き', 800, 0, 0, '帽子', '靴の店', '川村工房', ''), "
    u"(6, 106, '白い帽子', '冬向き', 2500, 1, 1, '帽子', '雑貨店', '山田製作所', '');";

// 19 more products for paging, ids 201 to 219 (names 品0 to 品18, prices 100
// to 118), all in stock and published: 25 products with the six above.
inline std::u16string NineteenMoreProducts() {
    std::u16string sql = u"INSERT INTO 商品 (データID, 商品ID, 商品名, 価格, 在庫フラグ, 公開フラグ) VALUES ";
    for (int i = 0; i < 19; ++i)
        sql += Format(u"%s(%d, %d, '品%d', %d, 1, 0)", i ? u", " : u"", 7 + i, 201 + i, i, 100 + i);
    return sql + u";";
}

class FilterEditorFixture {
public:
    // The workspace is the caller's (the window tests use the program's
    // own). extraSql adds products after the six above.
    explicit FilterEditorFixture(QWorkspace& workspace, std::u16string_view extraSql = {})
        : m_workspace(workspace), m_sourcesReset{workspace} {
        m_workspace.m_strRootFolder = m_folder.Path() + u"\\";
        EXPECT_TRUE(m_workspace.m_dataSources.Add(
            FromFsPath(std::filesystem::path(ZELK_SOURCE_DIR) / "res" / "root" / "data_source" / "zelk.ini"),
            u"ZELK"));
        const std::u16string productPath = m_workspace.GetProductDataPath(0);
        EXPECT_TRUE(CreateFolderChain(productPath));
        std::u16string error;
        EXPECT_TRUE(CreateBlankProductDatabase(productPath, error)) << Utf8(error);
        RunSql(productPath, kFilterEditorProducts);
        if (!extraSql.empty()) RunSql(productPath, extraSql);
        SetProductData(&m_services);
        m_services.OpenDataSources(m_workspace);
        m_data.Init();
        m_data.SetSourceZelk();
        auto pDataSet = std::make_unique<QDataSet>();
        pDataSet->InitNew();
        m_pDataSet = pDataSet.get();
        std::unique_ptr<QNode> pNode = std::move(pDataSet);
        EXPECT_EQ(m_data.AddDataSet(pNode), 1);
    }

    QDataSet& DataSet() { return *m_pDataSet; }

    // The workspace's data sources are emptied last, once nothing uses them.
    struct SourcesReset {
        QWorkspace& workspace;
        ~SourcesReset() { workspace.m_dataSources.Clear(); }
    };

    TempFolder m_folder;
    QWorkspace& m_workspace;
    SourcesReset m_sourcesReset;
    QProductDataServices m_services;  // uninstalls itself at the end
    QData m_data;
    QDataSet* m_pDataSet = nullptr;
};

}  // namespace zelk::testing
