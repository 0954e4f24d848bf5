// The database pool on real SQLite files in a program root made by each
// test: the shipped "ZELK" definition, slot limits, missing and damaged
// files, and reading a database again after its file was replaced.

#include "model/QDataSource.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "model/QProductData.h"
#include "productdata/QDatabasePool.h"
#include "productdata/QProductDataServices.h"
#include "productdata/QProductDatabase.h"
#include "productdata/QQueryResult.h"
#include "tests/engine/EngineFixtures.h"
#include "tests/productdata/ProductDbFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace zelk;
using zelk::testing::RunSql;
using zelk::testing::TempFolder;
using zelk::testing::Utf8;
using zelk::testing::WriteBytes;
using zelk::test::RecordingNotifier;
using zelk::testing::ScopedEnv;
using zelk::testing::ScopedRoot;

namespace {

// A workspace whose root is a fresh folder.
struct PoolRoot {
    PoolRoot() { workspace.m_strRootFolder = folder.Path() + u"\\"; }
    TempFolder folder;
    QWorkspace workspace;
};

std::u16string ShippedZelkDefinition() {
    return FromFsPath(std::filesystem::path(ZELK_SOURCE_DIR) / "res" / "root" / "data_source" / "zelk.ini");
}

std::u16string Number(int n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// A data source held in memory: base folder "s<n>", product file "p.mdb"
// with table "t" and fields id, a, b; user file "u.mdb" with table "ut" and
// fields id, note.
std::unique_ptr<QDataSource> SmallSource(int n) {
    auto pSource = std::make_unique<QDataSource>();
    QDataSourceDb& db = pSource->m_db;
    db.m_strPrefix = u"S" + Number(n);
    db.m_strBaseFolder = u"s" + Number(n);
    db.m_strProductFile = u"p.mdb";
    db.m_strProductTable = u"t";
    db.m_fieldNames = {u"id", u"a", u"b"};
    db.m_strUserFile = u"u.mdb";
    db.m_strUserTable = u"ut";
    db.m_userFieldNames = {u"id", u"note"};
    return pSource;
}

void MakeSmallProductDb(const std::u16string& path, std::u16string_view a) {
    RunSql(path, u"CREATE TABLE t (id INTEGER, a TEXT, b TEXT); INSERT INTO t VALUES (1, '" + std::u16string(a) +
                     u"', 'x');");
}

void MakeSmallUserDb(const std::u16string& path) {
    RunSql(path, u"CREATE TABLE ut (id INTEGER, note TEXT); INSERT INTO ut VALUES (1, 'メモ');");
}

std::u16string ProductText(QDatabaseSlot& slot, int nRecord, std::u16string_view field) {
    std::u16string text;
    EXPECT_TRUE(GetRecordFieldText(slot.m_productRecordset, nRecord, field, text));
    return text;
}

}  // namespace

// The shipped definition over a product database of three rows: both parts
// open with the definition's fields, the table loads into memory and
// answers reads, the slot is found by its code, and the start-up services
// also make the blank databases the update copies from.
TEST(DatabasePoolTest, OpensTheShippedZelkSourceAndAnswersReadsAndQueries) {
    PoolRoot root;
    RecordingNotifier log;
    ASSERT_TRUE(root.workspace.m_dataSources.Add(ShippedZelkDefinition(), u"ZELK"));
    const std::u16string productPath = root.workspace.GetProductDataPath(0);
    const std::u16string userPath = root.workspace.GetUserDataPath(0);
    EXPECT_EQ(productPath, root.folder / u"data\\zelmart\\Zelmart.mdb");
    ASSERT_TRUE(CreateFolderChain(productPath));
    std::u16string error;
    ASSERT_TRUE(CreateBlankProductDatabase(productPath, error)) << Utf8(error);
    ASSERT_TRUE(CreateBlankUserDatabase(userPath, error)) << Utf8(error);
    RunSql(productPath,
           u"INSERT INTO 商品 (データID, 商品ID, ショップID, ショップ名, 商品名, 価格) VALUES "
           u"(1, 101, 7, '雑貨店', '木の皿', 1200), (2, 102, 7, '雑貨店', '竹のかご', 800), "
           u"(3, 103, 9, '茶舗', '煎茶', 1500);");
    RunSql(userPath, u"INSERT INTO 商品紹介 (データID, 商品ID, ユーザー商品紹介１) VALUES (1, 102, '手編み');");

    QProductDataServices services;
    services.OpenDataSources(root.workspace);
    EXPECT_TRUE(log.m_messages.empty()) << Utf8(log.m_messages.front());
    EXPECT_TRUE(FileExists(root.folder / u"other\\data_source\\Zelmart.mdb"));
    EXPECT_TRUE(FileExists(root.folder / u"other\\data_source\\ZelmartUser.mdb"));

    QDatabasePool& pool = services.GetPool();
    QDatabaseSlot* pSlot = services.FindDatabaseSlot(u"ZELK");
    ASSERT_EQ(pSlot, pool.GetSlot(0));
    EXPECT_EQ(services.FindDatabaseSlot(u"zelk"), nullptr);
    EXPECT_EQ(pSlot->m_pDataSource, root.workspace.m_dataSources.GetAt(0));
    ASSERT_TRUE(pSlot->m_productRecordset.IsOpen()) << Utf8(pSlot->m_strProductError);
    ASSERT_TRUE(pSlot->m_userRecordset.IsOpen()) << Utf8(pSlot->m_strUserError);
    EXPECT_TRUE(pSlot->m_productRecordset.CanUpdate());
    EXPECT_TRUE(pSlot->m_productRecordset.GetSql().starts_with(u"SELECT \"作成日時\",\"更新日時\",\"商品ID\","));
    EXPECT_TRUE(pSlot->m_productRecordset.GetSql().ends_with(u",\"公開フラグ\" FROM \"商品\";"));
    EXPECT_EQ(pSlot->m_productRecordset.GetFieldCount(), 24);
    EXPECT_EQ(pSlot->m_productRecordset.GetRecordCount(), 3);
    EXPECT_EQ(ProductText(*pSlot, 1, u"商品名"), u"竹のかご");
    EXPECT_EQ(pSlot->m_userRecordset.GetFieldCount(), 14);
    std::u16string note;
    EXPECT_TRUE(GetRecordFieldText(pSlot->m_userRecordset, 0, u"ユーザー商品紹介１", note));
    EXPECT_EQ(note, u"手編み");

    // What the first data-set run does: the in-memory table through a record
    // set of its own on the slot's product database.
    QDaoDatabase* pDatabase = pool.GetProductDatabase(*pSlot);
    ASSERT_NE(pDatabase, nullptr);
    const QDataSourceDb& db = pSlot->m_pDataSource->m_db;
    QDaoRecordset loader(pDatabase);
    ASSERT_EQ(pSlot->m_memoryTable.Load(db.m_strProductTable, db.m_memoryFieldNames, db.m_memoryFieldSpecs, loader,
                                        root.workspace),
              3)
        << Utf8(pSlot->m_memoryTable.GetLastError());
    const int nPrice = pSlot->m_memoryTable.IndexOfColumn(u"価格");
    ASSERT_GE(nPrice, 0);
    const std::uint32_t* pPrices = pSlot->m_memoryTable.GetColumn(nPrice)->GetInts()->Values();
    EXPECT_EQ(pPrices[0], 1200u);
    EXPECT_EQ(pPrices[2], 1500u);

    // The loaded table answers a data set's filter text, and its rows read
    // back through the slot's record set.
    QQueryResult result;
    ASSERT_EQ(result.Build(pSlot->m_memoryTable), 3);
    ASSERT_EQ(result.Evaluate(nullptr, u"価格 >= $1000 ↓価格", &pSlot->m_productRecordset), 2);
    EXPECT_EQ(ProductText(*pSlot, result.GetRow(0), u"商品名"), u"煎茶");
    EXPECT_EQ(ProductText(*pSlot, result.GetRow(1), u"商品名"), u"木の皿");

    // A second set-up keeps the record sets on the same databases and only
    // empties the table.
    const int nProductId = pSlot->m_nProductDatabaseId;
    const int nUserId = pSlot->m_nUserDatabaseId;
    services.OpenDataSources(root.workspace);
    EXPECT_EQ(pSlot->m_nProductDatabaseId, nProductId);
    EXPECT_EQ(pSlot->m_nUserDatabaseId, nUserId);
    EXPECT_TRUE(pSlot->m_productRecordset.IsOpen());
    EXPECT_TRUE(pSlot->m_userRecordset.IsOpen());
    EXPECT_FALSE(pSlot->m_memoryTable.IsLoaded());
    EXPECT_EQ(ProductText(*pSlot, 2, u"商品名"), u"煎茶");
    EXPECT_TRUE(log.m_messages.empty());

    pool.CloseAll();
    EXPECT_FALSE(pSlot->m_productRecordset.IsOpen());
    EXPECT_FALSE(pSlot->m_userRecordset.IsOpen());
    EXPECT_NE(pool.GetProductDatabase(*pSlot), nullptr);
}

// Twelve sources set up slots 0 to 9 only; a source without its product
// file gets only its user record set, silently; a source before the first
// set-up, or beyond the tenth, has no slot.
TEST(DatabasePoolTest, TenSlotsAtMostAndMissingFilesLeaveTheirPartEmpty) {
    PoolRoot root;
    RecordingNotifier log;
    QDatabasePool pool;
    EXPECT_EQ(pool.FindSlot(u"S0"), nullptr);
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(root.workspace.m_dataSources.Append(SmallSource(i)), i);
        const std::u16string productPath = root.workspace.GetProductDataPath(i);
        CreateFolderChain(productPath);
        if (i != 3) MakeSmallProductDb(productPath, u"品" + Number(i));
        MakeSmallUserDb(root.workspace.GetUserDataPath(i));
    }
    pool.OpenDataSources(root.workspace);
    EXPECT_TRUE(log.m_messages.empty());
    EXPECT_EQ(pool.GetDatabaseSet().GetCount(), 19);  // 10 user and 9 product databases
    for (int i = 0; i < kMaxDatabaseSlots; ++i) {
        QDatabaseSlot* pSlot = pool.GetSlot(i);
        ASSERT_NE(pSlot, nullptr);
        EXPECT_EQ(pSlot, pool.FindSlot(u"S" + Number(i)));
        EXPECT_TRUE(pSlot->m_userRecordset.IsOpen()) << i;
        EXPECT_EQ(pSlot->m_productRecordset.IsOpen(), i != 3) << i;
        if (i == 3) continue;
        EXPECT_EQ(pSlot->m_productRecordset.GetSql(), u"SELECT \"a\",\"b\" FROM \"t\";");
        EXPECT_EQ(ProductText(*pSlot, 0, u"a"), u"品" + Number(i));
    }
    QDatabaseSlot* pMissing = pool.GetSlot(3);
    EXPECT_EQ(pMissing->m_nProductDatabaseId, 0);
    EXPECT_FALSE(pMissing->m_productRecordset.IsAttached());
    EXPECT_NE(pMissing->m_strProductError.find(u"がありません"), std::u16string::npos);
    EXPECT_EQ(pool.GetProductDatabase(*pMissing), nullptr);
    EXPECT_EQ(pool.FindSlot(u"S10"), nullptr);
    EXPECT_EQ(pool.FindSlot(u"S11"), nullptr);
    EXPECT_EQ(pool.GetSlot(10), nullptr);
    EXPECT_EQ(pool.GetSlot(-1), nullptr);
}

// Files that exist but do not open, or whose table does not, are told in
// one Japanese message naming each; the other parts and sources still open.
TEST(DatabasePoolTest, DamagedDatabasesAreToldOnceAndTheRestOpens) {
    PoolRoot root;
    RecordingNotifier log;
    QDatabasePool pool;
    for (int i = 0; i < 3; ++i) root.workspace.m_dataSources.Append(SmallSource(i));
    for (int i = 0; i < 3; ++i) CreateFolderChain(root.workspace.GetProductDataPath(i));
    // Source 0: a product file that is no database; its user file is fine.
    WriteBytes(root.workspace.GetProductDataPath(0), "this is not a database file at all, only text\n");
    MakeSmallUserDb(root.workspace.GetUserDataPath(0));
    // Source 1: a product database without the table; a user file cut short.
    RunSql(root.workspace.GetProductDataPath(1), u"CREATE TABLE other (id INTEGER);");
    WriteBytes(root.workspace.GetUserDataPath(1), std::string("SQLite format 3\0", 16) + std::string(50, '\x01'));
    // Source 2: whole.
    MakeSmallProductDb(root.workspace.GetProductDataPath(2), u"無事");
    MakeSmallUserDb(root.workspace.GetUserDataPath(2));

    pool.OpenDataSources(root.workspace);
    ASSERT_EQ(log.m_messages.size(), 1u);
    const std::u16string& message = log.m_messages.front();
    EXPECT_NE(message.find(u"開けませんでした"), std::u16string::npos);
    for (const std::u16string& path : {root.workspace.GetProductDataPath(0), root.workspace.GetProductDataPath(1),
                                       root.workspace.GetUserDataPath(1)})
        EXPECT_NE(message.find(path), std::u16string::npos) << Utf8(path);
    EXPECT_NE(message.find(u"テーブル「t」"), std::u16string::npos);
    EXPECT_EQ(message.find(root.workspace.GetUserDataPath(0)), std::u16string::npos);

    EXPECT_FALSE(pool.GetSlot(0)->m_productRecordset.IsOpen());
    EXPECT_FALSE(pool.GetSlot(0)->m_strProductError.empty());
    EXPECT_TRUE(pool.GetSlot(0)->m_userRecordset.IsOpen());
    // The database opened, the query did not: the record set stays attached.
    EXPECT_TRUE(pool.GetSlot(1)->m_productRecordset.IsAttached());
    EXPECT_FALSE(pool.GetSlot(1)->m_productRecordset.IsOpen());
    EXPECT_FALSE(pool.GetSlot(1)->m_userRecordset.IsOpen());
    EXPECT_EQ(ProductText(*pool.GetSlot(2), 0, u"a"), u"無事");
}

// A replaced file is read once the pool lets go of the old one: after
// ReleaseDatabases, or after its database was closed (as the product data
// update does); a file gone meanwhile leaves its part empty.
TEST(DatabasePoolTest, ReadsTheNewFileAfterItWasReplaced) {
    PoolRoot root;
    RecordingNotifier log;
    QDatabasePool pool;
    root.workspace.m_dataSources.Append(SmallSource(0));
    const std::u16string productPath = root.workspace.GetProductDataPath(0);
    const std::u16string userPath = root.workspace.GetUserDataPath(0);
    CreateFolderChain(productPath);
    MakeSmallProductDb(productPath, u"古い");
    MakeSmallUserDb(userPath);
    pool.OpenDataSources(root.workspace);
    QDatabaseSlot& slot = *pool.GetSlot(0);
    ASSERT_EQ(ProductText(slot, 0, u"a"), u"古い");

    // The update writes the new database beside the old and moves it over.
    auto replace = [&](std::u16string_view text) {
        const std::u16string fresh = productPath + u".new";
        MakeSmallProductDb(fresh, text);
        std::filesystem::rename(ToFsPath(fresh), ToFsPath(productPath));
    };
    replace(u"新しい");
    pool.OpenDataSources(root.workspace);
    EXPECT_EQ(ProductText(slot, 0, u"a"), u"古い");

    const int nOldId = slot.m_nProductDatabaseId;
    pool.ReleaseDatabases();
    EXPECT_EQ(pool.GetDatabaseSet().GetCount(), 0);
    EXPECT_FALSE(slot.m_productRecordset.IsAttached());
    pool.OpenDataSources(root.workspace);
    EXPECT_NE(slot.m_nProductDatabaseId, nOldId);
    EXPECT_EQ(ProductText(slot, 0, u"a"), u"新しい");
    EXPECT_TRUE(slot.m_userRecordset.IsOpen());

    replace(u"三つ目");
    pool.GetProductDatabase(slot)->Close();
    pool.OpenDataSources(root.workspace);
    EXPECT_EQ(ProductText(slot, 0, u"a"), u"三つ目");

    // Deleted behind the pool's back and gone from disk: nothing is left
    // pointing at the deleted database.
    pool.GetDatabaseSet().DeleteAll();
    std::filesystem::remove(ToFsPath(productPath));
    pool.OpenDataSources(root.workspace);
    EXPECT_EQ(slot.m_nProductDatabaseId, 0);
    EXPECT_FALSE(slot.m_productRecordset.IsAttached());
    EXPECT_TRUE(slot.m_userRecordset.IsOpen());
    EXPECT_TRUE(log.m_messages.empty());
}

// The program's own start-up on a first run from the shipped defaults, with
// the product data already downloaded: the installed services set the pool
// up from the "ZELK" definition and make the blank databases.
TEST(DatabasePoolStartupTest, TheSettingsLoadOpensTheShippedZelkSource) {
    ScopedEnv defaults("ZELK_SITOVA_DEFAULTS", std::nullopt);
    ScopedRoot root;
    const std::u16string productPath = root / u"data\\zelmart\\Zelmart.mdb";
    ASSERT_TRUE(CreateFolderChain(productPath));
    std::u16string error;
    ASSERT_TRUE(CreateBlankProductDatabase(productPath, error)) << Utf8(error);
    RunSql(productPath, u"INSERT INTO 商品 (データID, 商品ID, 商品名) VALUES (1, 101, '木の皿');");

    RecordingNotifier log;
    QProductDataServices services;
    SetProductData(&services);
    g_bSettingsLoaded = false;
    QWorkspace workspace;
    workspace.LoadSettings();
    g_bSettingsLoaded = false;

    QDatabaseSlot* pSlot = services.FindDatabaseSlot(u"ZELK");
    ASSERT_NE(pSlot, nullptr);
    ASSERT_TRUE(pSlot->m_productRecordset.IsOpen()) << Utf8(pSlot->m_strProductError);
    EXPECT_EQ(ProductText(*pSlot, 0, u"商品名"), u"木の皿");
    // No user database was downloaded: that part stays empty, silently.
    EXPECT_FALSE(pSlot->m_userRecordset.IsAttached());
    EXPECT_TRUE(FileExists(root / u"other\\data_source\\Zelmart.mdb"));
    EXPECT_TRUE(FileExists(root / u"other\\data_source\\ZelmartUser.mdb"));
    // Only the request to prepare the product lists, which are not built here.
    EXPECT_EQ(log.m_messages.size(), 1u);
}
