// The genre, shop and maker list files: rebuilt on the worker thread from a
// real SQLite product database, compared byte for byte with the files of
// tests/fixtures/lists (written from the record formats by
// make_fixtures.py), read again at start-up, reused while they are newer
// than the database, and kept when the database cannot be read.

#include "model/QJobStatus.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "productdata/QProductDataServices.h"
#include "productdata/QProductDatabase.h"
#include "productdata/QProductListFiles.h"
#include "productdata/QProductListRebuild.h"
#include "tests/productdata/ProductDbFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace zelk;
using zelk::testing::ReadBytes;
using zelk::testing::RunSql;
using zelk::testing::SetWriteTime;
using zelk::testing::TempFolder;
using zelk::testing::Utf8;
using zelk::testing::WriteBytes;

namespace {

std::u16string FixturePath(std::u16string_view name) {
    return FromFsPath(std::filesystem::path(ZELK_FIXTURES) / "lists") + u"\\" + std::u16string(name);
}

// A program root with the shipped "ZELK" definition and a blank product
// database in its data folder.
struct ListRoot {
    ListRoot() {
        workspace.m_strRootFolder = folder.Path() + u"\\";
        const auto definition =
            FromFsPath(std::filesystem::path(ZELK_SOURCE_DIR) / "res" / "root" / "data_source" / "zelk.ini");
        EXPECT_TRUE(workspace.m_dataSources.Add(definition, u"ZELK"));
        paths = GetProductListPaths(workspace);
        CreateFolderChain(paths.m_strProductDatabase);
    }
    void MakeDatabase(std::u16string_view rows) {
        std::u16string error;
        ASSERT_TRUE(CreateBlankProductDatabase(paths.m_strProductDatabase, error)) << Utf8(error);
        if (!rows.empty())
            RunSql(paths.m_strProductDatabase,
                   u"INSERT INTO 商品 (データID, 商品ジャンル, ショップ名, メーカー名) VALUES " + std::u16string(rows) +
                       u";");
    }
    // Runs the rebuild to its end; the final job status.
    QJobSnapshot Rebuild(QProductListRebuild& rebuild) {
        EXPECT_TRUE(rebuild.Start(workspace));
        const auto start = std::chrono::steady_clock::now();
        while (workspace.m_jobStatus.GetState() == QJS_RUNNING &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return workspace.m_jobStatus.GetSnapshot();
    }

    TempFolder folder;
    QWorkspace workspace;
    QProductListPaths paths;
};

// The sample table of make_fixtures.py: two paths in one product, a
// product without a genre (">>>>>>"), one without a maker, a path of one
// level and a product without any genre text.
constexpr char16_t kSampleRows[] =
    u"(1, '食品>菓子>和菓子;本>雑誌', '雑貨店', '山田製菓'), "
    u"(2, '食品>菓子>洋菓子', '雑貨店', '田中食品'), "
    u"(3, '食品>飲料', '茶舗', NULL), "
    u"(4, '>>>>>>', '茶舗', '山田製菓'), "
    u"(5, '本', '書店', '出版社'), "
    u"(6, NULL, '書店', '出版社')";

void ExpectSampleLists(const QWorkspace& workspace) {
    const QGenreNode& root = *workspace.m_pGenreRoot;
    EXPECT_EQ(root.GetName(), u"TOP");
    ASSERT_EQ(root.GetChildCount(), 2);
    EXPECT_EQ(root.GetChild(0)->GetName(), u"本");
    EXPECT_EQ(root.GetChild(1)->GetName(), u"食品");
    EXPECT_EQ(root.GetChild(1)->GetParent(), &root);
    EXPECT_EQ(root.GetChild(1)->GetChild(0)->GetChildCount(), 2);
    EXPECT_EQ(workspace.m_shopList.GetNames().GetCount(), 3);
    EXPECT_EQ(workspace.m_makerList.GetNames().GetCount(), 4);
    const QGenreNameList& shops = workspace.m_shopList;
    const int index = shops.FindItem(u"本::");
    ASSERT_GE(index, 0);
    EXPECT_EQ(shops.GetItem(index)->m_names.GetIds(), (std::vector<std::int32_t>{0, 2}));
}

void ExpectFilesEqualFixtures(const QProductListPaths& paths) {
    EXPECT_EQ(ReadBytes(paths.m_strGenreFile), ReadBytes(FixturePath(u"genre.dat")));
    EXPECT_EQ(ReadBytes(paths.m_strShopFile), ReadBytes(FixturePath(u"shop.dat")));
    EXPECT_EQ(ReadBytes(paths.m_strMakerFile), ReadBytes(FixturePath(u"maker.dat")));
}

void CopyFixturesInto(const QProductListPaths& paths) {
    WriteBytes(paths.m_strGenreFile, ReadBytes(FixturePath(u"genre.dat")));
    WriteBytes(paths.m_strShopFile, ReadBytes(FixturePath(u"shop.dat")));
    WriteBytes(paths.m_strMakerFile, ReadBytes(FixturePath(u"maker.dat")));
}

void SetListFileTimes(const QProductListPaths& paths, time_t seconds) {
    for (const std::u16string* p : {&paths.m_strGenreFile, &paths.m_strShopFile, &paths.m_strMakerFile})
        SetWriteTime(*p, seconds);
}

TEST(ProductLists, RebuildWritesTheFixtureFilesAndTheStartUpReadsThemBack) {
    ListRoot root;
    root.MakeDatabase(kSampleRows);
    // The lists of an earlier load stay in use while the worker builds.
    root.workspace.m_shopList.AddNameUnderKey(u"::", u"前の店");

    QProductListRebuild rebuild;
    const QJobSnapshot end = root.Rebuild(rebuild);
    EXPECT_EQ(end.nState, QJS_FINISHED);
    EXPECT_EQ(end.nPhase, QJP_LISTS_WRITTEN);
    EXPECT_EQ(end.nTotal, 6);  // the name pass reads every product
    EXPECT_EQ(root.workspace.m_shopList.GetNames().GetEntry(0)->m_strName, u"前の店");
    ExpectFilesEqualFixtures(root.paths);

    ASSERT_TRUE(rebuild.Finish());
    ExpectSampleLists(root.workspace);
    EXPECT_FALSE(rebuild.Finish());  // nothing left to put in place

    // The start-up load into a fresh workspace, through the services.
    ListRoot next;
    CopyFixturesInto(next.paths);
    next.workspace.m_makerList.AddNameUnderKey(u"::", u"古い");
    QProductDataServices services;
    EXPECT_EQ(services.LoadProductLists(next.workspace), 1);
    ExpectSampleLists(next.workspace);
    // Saving what was loaded gives the same bytes again.
    QProductListSet set;
    ASSERT_TRUE(set.LoadFiles(next.paths));
    ListRoot third;
    ASSERT_TRUE(set.SaveFiles(third.paths));
    ExpectFilesEqualFixtures(third.paths);
}

TEST(ProductLists, StartUpLoadNeedsAllThreeWholeFiles) {
    ListRoot root;
    QProductDataServices services;
    root.workspace.m_shopList.AddNameUnderKey(u"::", u"古い");
    EXPECT_EQ(services.LoadProductLists(root.workspace), 0);  // no files
    EXPECT_EQ(root.workspace.m_shopList.GetItemCount(), 0);

    CopyFixturesInto(root.paths);
    std::filesystem::remove(ToFsPath(root.paths.m_strMakerFile));
    EXPECT_EQ(services.LoadProductLists(root.workspace), 0);
    EXPECT_EQ(root.workspace.m_pGenreRoot->GetChildCount(), 0);

    // A damaged shop file: nothing of the three is kept.
    CopyFixturesInto(root.paths);
    std::string shop = ReadBytes(root.paths.m_strShopFile);
    shop.resize(shop.size() - 3);
    WriteBytes(root.paths.m_strShopFile, shop);
    EXPECT_EQ(services.LoadProductLists(root.workspace), 0);
    EXPECT_EQ(root.workspace.m_pGenreRoot->GetChildCount(), 0);
    EXPECT_EQ(root.workspace.m_shopList.GetNames().GetCount(), 0);
    EXPECT_EQ(root.workspace.m_makerList.GetNames().GetCount(), 0);

    // Without a "ZELK" source there is nothing to read.
    QWorkspace bare;
    EXPECT_EQ(services.LoadProductLists(bare), 0);
}

TEST(ProductLists, FilesNewerThanTheDatabaseAreReadInsteadOfRebuilt) {
    ListRoot root;
    // A database whose lists would differ from the fixtures.
    root.MakeDatabase(u"(1, '家具>椅子', '家具店', '木工所')");
    CopyFixturesInto(root.paths);
    SetWriteTime(root.paths.m_strProductDatabase, 1'000'000'000);
    SetListFileTimes(root.paths, 1'000'000'001);

    QProductListRebuild rebuild;
    EXPECT_EQ(root.Rebuild(rebuild).nState, QJS_FINISHED);
    ASSERT_TRUE(rebuild.Finish());
    ExpectSampleLists(root.workspace);

    // Touching the database (newer than one file) forces the rebuild.
    SetWriteTime(root.paths.m_strShopFile, 1'000'000'000);
    EXPECT_EQ(root.Rebuild(rebuild).nState, QJS_FINISHED);
    ASSERT_TRUE(rebuild.Finish());
    ASSERT_EQ(root.workspace.m_pGenreRoot->GetChildCount(), 1);
    EXPECT_EQ(root.workspace.m_pGenreRoot->GetChild(0)->GetName(), u"家具");
    EXPECT_EQ(root.workspace.m_makerList.GetNames().GetEntry(0)->m_strName, u"木工所");

    // A damaged file that is newer than the database is rebuilt too.
    WriteBytes(root.paths.m_strGenreFile, std::string("\x01\x02", 2));
    SetWriteTime(root.paths.m_strProductDatabase, 1'000'000'000);
    SetListFileTimes(root.paths, 1'000'000'001);
    EXPECT_EQ(root.Rebuild(rebuild).nState, QJS_FINISHED);
    ASSERT_TRUE(rebuild.Finish());
    EXPECT_EQ(root.workspace.m_pGenreRoot->GetChild(0)->GetName(), u"家具");
}

// A database that is missing or cannot be read is a failure: the job ends
// with a negative state, no file is written or emptied, and the lists in
// use stay as they were.
TEST(ProductLists, AnUnreadableDatabaseIsAFailureThatKeepsTheLastLists) {
    struct Case {
        const char* what;
        std::string databaseBytes;  // empty: no database file
        const char16_t* sql;        // run on a blank database when set
        std::int32_t state;
    } cases[] = {
        {"no database", "", nullptr, QJS_NO_DATABASE_FILE},
        {"not a database", "this is not a database file, only some text to fill a page", nullptr,
         QJS_DATABASE_UNREADABLE},
        {"no product table", "", u"DROP TABLE 商品;", QJS_DATABASE_UNREADABLE},
    };
    for (const Case& c : cases) {
        ListRoot root;
        if (c.sql) {
            root.MakeDatabase(u"");
            RunSql(root.paths.m_strProductDatabase, c.sql);
        } else if (!c.databaseBytes.empty()) {
            WriteBytes(root.paths.m_strProductDatabase, c.databaseBytes);
        }
        CopyFixturesInto(root.paths);
        // Older than the database, so the worker goes to the database.
        SetListFileTimes(root.paths, 1'000'000'000);
        QProductDataServices services;
        ASSERT_EQ(services.LoadProductLists(root.workspace), 1) << c.what;

        const QJobSnapshot end = [&]() {
            EXPECT_TRUE(services.StartProductListRebuild(root.workspace)) << c.what;
            while (root.workspace.m_jobStatus.GetState() == QJS_RUNNING)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return root.workspace.m_jobStatus.GetSnapshot();
        }();
        EXPECT_EQ(end.nState, c.state) << c.what;
        EXPECT_EQ(end.nPhase, QJP_LISTS_WRITTEN) << c.what;
        EXPECT_FALSE(services.FinishProductListRebuild()) << c.what;
        ExpectFilesEqualFixtures(root.paths);
        ExpectSampleLists(root.workspace);
    }
}

TEST(ProductLists, AFileThatCannotBeWrittenIsReportedButTheListsAreUsed) {
    ListRoot root;
    root.MakeDatabase(kSampleRows);
    // A folder where the shop file belongs cannot be replaced by a file.
    std::filesystem::create_directories(ToFsPath(root.paths.m_strShopFile));
    QProductListRebuild rebuild;
    EXPECT_EQ(root.Rebuild(rebuild).nState, QJS_LISTS_NOT_WRITTEN);
    ASSERT_TRUE(rebuild.Finish());
    ExpectSampleLists(root.workspace);
    EXPECT_EQ(ReadBytes(root.paths.m_strMakerFile), ReadBytes(FixturePath(u"maker.dat")));
}

TEST(ProductLists, TheJobRunsOnlyFromStateOne) {
    ListRoot root;
    root.MakeDatabase(kSampleRows);
    QProductListRebuild rebuild;
    // Another job is running: no second one.
    root.workspace.m_jobStatus.SetState(QJS_RUNNING);
    EXPECT_FALSE(rebuild.Start(root.workspace));
    EXPECT_FALSE(rebuild.Finish());

    // The worker's body started without state 1.
    QListRebuildJob job;
    job.m_pStatus = &root.workspace.m_jobStatus;
    job.m_paths = root.paths;
    root.workspace.m_jobStatus.SetState(QJS_FINISHED);
    EXPECT_EQ(RebuildProductListsThread(job), 0u);
    EXPECT_EQ(root.workspace.m_jobStatus.GetState(), QJS_NOT_STARTED);
    EXPECT_FALSE(FileExists(root.paths.m_strGenreFile));

    // With state 1 it runs here as on its thread.
    root.workspace.m_jobStatus.SetState(QJS_RUNNING);
    EXPECT_EQ(RebuildProductListsThread(job), 1u);
    EXPECT_TRUE(job.m_bListsBuilt);
    ExpectFilesEqualFixtures(root.paths);
}

TEST(ProductLists, ProgressCountsEveryHundredthRecordOfEachPass) {
    ListRoot root;
    std::u16string rows;
    for (int i = 0; i < 250; ++i) {
        const std::string n = std::to_string(i);
        const std::u16string number(n.begin(), n.end());
        // 250 genre texts; one shop in every product.
        rows += (i ? u", (" : u"(") + number + u", 'G" + number + u">H', '同じ店', 'M" + number + u"')";
    }
    root.MakeDatabase(rows);
    QProductListRebuild rebuild;
    const QJobSnapshot end = root.Rebuild(rebuild);
    EXPECT_EQ(end.nState, QJS_FINISHED);
    EXPECT_EQ(end.nTotal, 250);
    EXPECT_EQ(end.nCurrent, 200);
    ASSERT_TRUE(rebuild.Finish());
    EXPECT_EQ(root.workspace.m_pGenreRoot->GetChildCount(), 250);
    // The shop of every product is stored once and listed once per key.
    const QGenreNameList& shops = root.workspace.m_shopList;
    EXPECT_EQ(shops.GetNames().GetCount(), 1);
    EXPECT_EQ(shops.GetItemCount(), 1 + 250 + 250);
    EXPECT_EQ(shops.GetItem(0)->m_names.GetCount(), 1);
    EXPECT_EQ(root.workspace.m_makerList.GetItem(0)->m_names.GetCount(), 250);
}

}  // namespace
