// The whole product data update against a real pyftpdlib server on
// 127.0.0.1 holding real zip archives of CSV files in its login folder and a
// sub-folder: download, unpack, conversion, difference file, user texts,
// lists, the pool set up again and a data set's results run anew; a second
// run fetches nothing. Then a table of failures, each of which must be told
// and must leave the previous product database as it was.
//
// The definition is the shipped "ZELK" file, copied into the test's root
// with at least 27 CSV columns (the difference files carry their change
// code in column 27); the rows are made for whatever count it then holds.

#include "model/QClass.h"
#include "model/QCondition.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QGenreNode.h"
#include "model/QIniFile.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "model/util/QTextEncoding.h"
#include "productdata/QCsvConversion.h"
#include "productdata/QDaoDatabaseSet.h"
#include "productdata/QDaoRecordset.h"
#include "productdata/QDataUpdatePipeline.h"
#include "productdata/QProductDataServices.h"
#include "productdata/QProductDatabase.h"
#include "tests/engine/EngineFixtures.h"
#include "tests/platform/FtpTestServer.h"
#include "tests/productdata/ProductDbFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace zelk {
namespace {

using zelk::test::RecordingNotifier;
using zelk::testing::FtpTestServer;
using zelk::testing::RunSql;
using zelk::testing::TempFolder;
using zelk::testing::Utf8;
using zelk::testing::WriteZip;

// Stands in for the window that hosts the pipeline. No real timer runs behind it: it notes what
// the pipeline asks for, and the test itself fires the pending step, as UpdateRoot::Run does.
class RecordingHost : public QDataUpdateHost {
public:
    // Keeps each text in order, since a later status replaces an earlier one in the pipeline and
    // Showed must still find a message from the middle of a run.
    void SetStatusText(const std::u16string& text) override { m_texts.push_back(text); }
    void EnableControls(bool bEnable) override { m_bEnabled = bEnable; }
    // The delay is dropped and only the ID kept, so m_timers lists the steps in the order the
    // pipeline asked for them.
    void SetTimer(int nId, int) override { m_timers.push_back(nId); }
    void KillTimer(int) override {}
    // Compares the whole text, line breaks included; part of a message does not count as shown.
    bool Showed(std::u16string_view text) const {
        for (const std::u16string& shown : m_texts)
            if (shown == text) return true;
        return false;
    }
    std::vector<std::u16string> m_texts;
    std::vector<int> m_timers;
    bool m_bEnabled = true;
};

// One product row of the definition's column layout: ID, shop, name,
// maker, price and three genre levels; the change code in column 27.
std::string Row(int nColumns, const std::string& id, const std::string& shop, const std::string& name,
                const std::string& maker, const std::string& price, std::vector<std::string> genre,
                const std::string& code = "") {
    // Columns not set below hold "0". nColumns must be at least 22 for the genre fields and at
    // least 27 when a change code is given; UpdateRoot raises the definition's count to ensure
    // this.
    std::vector<std::string> fields(static_cast<std::size_t>(nColumns), "0");
    fields[0] = id;
    fields[1] = "7";
    fields[2] = shop;
    fields[3] = name;
    fields[4] = maker;
    fields[8] = price;
    fields[12] = "http://example.jp/" + id;
    // Fills columns 20 to 22, counted from one. The genre list must hold at least three names, as
    // its size is not checked.
    for (std::size_t i = 0; i < 3; ++i) fields[19 + i] = genre[i];
    // Index 26 is column 27 counted from one. Without a code the column keeps its "0".
    if (!code.empty()) fields[26] = code;
    std::string line;
    // Fields are joined without quotes, so a value holding a comma would shift the columns after
    // it.
    for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + fields[i];
    // The literals are UTF-8 here, but the CSV file is written in the ANSI code page, so a search
    // for a name's bytes in such a file must convert it the same way.
    return WideToAnsi(Utf8ToWide(line)) + "\r\n";
}

using Products = std::map<std::string, std::string>;  // ID: name and user text

// One temporary folder holds both sides of a test: "site" is the server's login folder and "root"
// is the workspace's own. A test first puts archives under "site" and, if wanted, a previous
// database in place, then builds a pipeline on the members and hands it to Run.
class UpdateRoot {
public:
    // The server takes its path from m_folder, which works because m_folder is declared, and so
    // constructed, before m_server.
    UpdateRoot() : m_server(m_folder.FsPath() / "site", "shop", "pass") {
        m_workspace.m_strRootFolder = m_folder.Path() + u"\\root\\";
        const std::filesystem::path definition = m_folder.FsPath() / "root" / "data_source" / "zelk.ini";
        std::filesystem::create_directories(definition.parent_path());
        // The settings are changed in this copy, so the shipped definition stays as it is.
        std::filesystem::copy_file(std::filesystem::path(ZELK_SOURCE_DIR) / "res/root/data_source/zelk.ini",
                                   definition);
        QIniFile ini;
        EXPECT_TRUE(ini.SetPathIfExists(FromFsPath(definition)));
        // Raises the count only when it is too small: 22 would become 27, while 30 stays 30. It is
        // done before the data source is added, so the source found below carries the raised
        // count.
        if (ini.GetInt(u"フィールド変換", u"CSVカラム数") < 27) {
            EXPECT_TRUE(ini.WriteString(u"フィールド変換", u"CSVカラム数", u"27"));
        }
        EXPECT_TRUE(m_workspace.m_dataSources.Add(FromFsPath(definition), u"ZELK"));
        const QDataSource& source = *m_workspace.m_dataSources.Find(u"ZELK");
        // The column count and the name parts come from the loaded source and not from constants,
        // so rows and file names made by the tests follow whatever the definition says.
        m_nColumns = source.m_db.m_nCsvColumns;
        m_dataTest = WideToUtf8(source.m_ftp.m_strDataFileTest);
        m_diffTest = WideToUtf8(source.m_ftp.m_strDiffFileTest);
        m_database = m_workspace.GetProductDataPath(0);
        CreateFolderChain(m_database);
        SetProductData(&m_services);
        m_services.OpenDataSources(m_workspace);
        m_settings.m_strHost = m_server.Host();
        m_settings.m_strUser = u"shop";
        m_settings.m_strPassword = u"pass";
    }
    // Clears the shared pointer while m_services still exists; members are destroyed only after
    // this body has run.
    ~UpdateRoot() { SetProductData(nullptr); }

    // Gives a name without extension: "20240101" becomes "zelmart", the definition's data file
    // mark, then "_20240101". Callers add ".zip" or ".csv".
    std::string DataName(const std::string& digits) const { return "zelmart" + m_dataTest + "_" + digits; }
    std::string DiffName(const std::string& digits) const { return "zelmart" + m_diffTest + "_" + digits; }
    std::filesystem::path Site(const std::string& relative) const { return m_folder.FsPath() / "site" / relative; }
    std::filesystem::path DataFolder() const { return ToFsPath(m_workspace.GetDataFolder(0)); }

    // The service's usual offer: a data archive in the login folder and a
    // difference archive in a sub-folder.
    void OfferUsualData() {
        WriteZip(Site(DataName("20240101") + ".zip"),
                 {{DataName("20240101") + ".csv",
                   Row(m_nColumns, "1001", "家電店", "冷蔵庫A", "メーカーA", "50000", {"家電", "冷蔵庫", "大型"}) +
                       Row(m_nColumns, "1002", "家電店", "電池", "メーカーB", "300", {"家電", "小物", "電池"}) +
                       Row(m_nColumns, "1003", "雑貨店", "鍋", "メーカーC", "2000", {"雑貨", "台所", "鍋"})}});
        // The last field is the change code: 1 adds product 1004, 2 changes the name and price of
        // 1003, and 3 deletes 1002. Together with the data archive this leaves 1001, 1003 and
        // 1004.
        WriteZip(Site("diff/" + DiffName("20240102") + ".zip"),
                 {{DiffName("20240102") + ".csv",
                   Row(m_nColumns, "1004", "雑貨店", "土鍋", "メーカーC", "3000", {"雑貨", "台所", "土鍋"}, "1") +
                       Row(m_nColumns, "1003", "雑貨店", "鍋改", "メーカーC", "2500", {"雑貨", "台所", "鍋"}, "2") +
                       Row(m_nColumns, "1002", "家電店", "電池", "メーカーB", "300", {"家電", "小物", "電池"}, "3")}});
    }

    // A product database from before, with one product.
    void MakePreviousDatabase() {
        std::u16string error;
        // The pool must let go of the database before the file under it is removed and made anew.
        m_services.GetPool().ReleaseDatabases();
        // A file that is not there is no error, so this also works for a root that never had a
        // database.
        std::filesystem::remove(ToFsPath(m_database));
        // A failed assertion leaves only this function; the calling test goes on.
        ASSERT_TRUE(CreateBlankProductDatabase(m_database, error)) << Utf8(error);
        // The old product costs 5000, so it passes a filter of 1000 and up. The recorded file name
        // differs from those DataName makes, so a run cannot take its data for already converted.
        RunSql(m_database, u"INSERT INTO 商品 (データID, 商品ID, 商品名, 価格) VALUES (1, 9, '旧商品', 5000);"
                           u"INSERT INTO データファイル VALUES ('zelmart_old_1.csv');");
        // Opened once more so that the pool serves the database just made.
        m_services.OpenDataSources(m_workspace);
    }

    // A product filter data set of a data object of the project's site.
    QDataSet& AddDataSet(std::u16string_view filter) {
        m_workspace.NewProject(nullptr);
        auto pData = std::make_unique<QData>();
        pData->Init();
        pData->SetSourceZelk();
        // The reference is taken before pData is moved from. It names the object itself, so it
        // stays valid once the class owns the data.
        QData& data = *pData;
        m_workspace.m_project.m_sites.GetAt(0)->m_classes.GetAt(2)->AddData(std::move(pData));
        auto pSet = std::make_unique<QDataSet>();
        pSet->InitNew();
        EXPECT_EQ(pSet->AddQuery(u"SQL ZELK", filter), 1);
        // The bound is included, so the query gets QDQ_MARKS + 1 conditions and QDQ_MARKS itself
        // is a valid index.
        for (int i = 0; i <= QDQ_MARKS; ++i) pSet->GetQuery(0)->AddCondition(QCondition());
        std::unique_ptr<QNode> pNode(pSet.release());
        EXPECT_GT(data.AddDataSet(pNode), 0);
        // The data set belongs to the workspace's project, so the reference is good only as long
        // as that project is kept.
        return *data.m_dataSets.GetAt(0);
    }

    // Runs the pipeline to its end, ticking each step at once.
    bool Run(QDataUpdatePipeline& pipeline) {
        // The return value tells only whether the run started. Whether it reached its goal is
        // asked with Succeeded.
        const bool bStarted = pipeline.Start();
        const auto start = std::chrono::steady_clock::now();
        // The limit turns a pipeline that never ends into a failed expectation below and not into
        // a test that hangs.
        while (pipeline.IsRunning() && std::chrono::steady_clock::now() - start < std::chrono::seconds(120)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Hands back whichever timer is pending, without waiting for the delay the pipeline
            // asked for.
            pipeline.OnTimer(pipeline.GetPendingTimer());
        }
        EXPECT_FALSE(pipeline.IsRunning());
        return bStarted;
    }

    // Reads the database file through a set of its own and not through the pool, so the result
    // shows what is on disk. A database that cannot be opened gives an empty map, which callers
    // must tell apart from real content.
    Products ReadProducts() {
        QDaoDatabaseSet databases;
        QDaoDatabase* pDatabase = databases.FindById(databases.Open(m_database));
        Products rows;
        if (!pDatabase || !pDatabase->Open(true)) return rows;
        QDaoRecordset records(pDatabase);
        const int nCount = OpenRecordsetReadOnly(records, u"SELECT * FROM 商品;", true);
        for (int r = 0; r < nCount; ++r) {
            std::u16string id, name, text;
            GetRecordFieldText(records, r, u"商品ID", id);
            GetRecordFieldText(records, r, u"商品名", name);
            GetRecordFieldText(records, r, u"ユーザー商品紹介１", text);
            // A product with user text reads "name/text", as in "鍋改/手入れが楽"; one without is the
            // bare name. Rows with the same ID would fall together, the last one staying.
            rows[WideToUtf8(id)] = WideToUtf8(name + (text.empty() ? u"" : u"/" + text));
        }
        return rows;
    }

    // Declared first so that it is destroyed last: the server, workspace and services that use
    // paths inside it are gone by then.
    TempFolder m_folder;
    FtpTestServer m_server;
    QWorkspace m_workspace;
    QProductDataServices m_services;
    QFtpSettings m_settings;
    RecordingHost m_host;
    RecordingNotifier m_notices;
    int m_nColumns = 0;
    std::string m_dataTest, m_diffTest;
    std::u16string m_database;
};

// Reads result rows from 0 until one has no product name. The names keep the order of the results,
// so comparing them checks the sorting as well.
std::vector<std::u16string> ResultNames(QDataSet& dataSet) {
    std::vector<std::u16string> names;
    std::u16string name;
    for (int p = 0; dataSet.GetResultField(0, p, u"商品名", name); ++p) names.push_back(name);
    return names;
}

// The data set is run by the test only once, on the old product. Its later results can therefore
// change only if the pipeline runs it again.
TEST(DataUpdatePipeline, DownloadsAndBuildsEverythingThenFetchesNothingMore) {
    UpdateRoot root;
    root.OfferUsualData();
    root.MakePreviousDatabase();
    QDataSet& dataSet = root.AddDataSet(u"価格 >= $1000 ↓価格;");
    ASSERT_EQ(dataSet.RunQuery(0), 1);
    EXPECT_EQ(ResultNames(dataSet), std::vector<std::u16string>{u"旧商品"});
    // The user's own text for a product, and a stale archive from before.
    std::u16string error;
    ASSERT_TRUE(CreateBlankUserDatabase(root.m_workspace.GetUserDataPath(0), error));
    // The text lives in the user database, apart from the product database that the run replaces,
    // and must turn up at product 1003 afterwards.
    RunSql(root.m_workspace.GetUserDataPath(0),
           u"INSERT INTO 商品紹介 (データID, 商品ID, ユーザー商品紹介１) VALUES (1, 1003, '手入れが楽');");
    // The server does not offer this archive or its CSV file, so a run with a complete listing has
    // to remove both.
    WriteZip(root.DataFolder() / (root.DataName("20230101") + ".zip"), {{root.DataName("20230101") + ".csv", "x"}});
    zelk::testing::WriteBytes(FromFsPath(root.DataFolder() / (root.DataName("20230101") + ".csv")), "x");

    QDataUpdatePipeline pipeline(root.m_workspace, root.m_services, root.m_settings, root.m_host);
    // The first reading is 1000 and later ones are 5559, as the last value is never erased. The
    // difference of 4559 seconds is 75 minutes and 59 seconds, and the message must say 75: the
    // rest is cut off, not rounded.
    std::vector<std::int64_t> times{1000, 1000 + 75 * 60 + 59};
    pipeline.SetClock([&times] {
        const std::int64_t t = times.front();
        if (times.size() > 1) times.erase(times.begin());
        return t;
    });
    ASSERT_TRUE(root.Run(pipeline)) << Utf8(pipeline.GetStatusText());
    EXPECT_TRUE(pipeline.Succeeded()) << Utf8(pipeline.GetStatusText());
    EXPECT_EQ(pipeline.GetStatusText(), u"データ更新完了しました。\r\n所要時間は 75 分でした。");
    EXPECT_TRUE(root.m_host.m_bEnabled);
    // A run that does everything asks for each of the seven steps once, in this order.
    EXPECT_EQ(root.m_host.m_timers, (std::vector<int>{100, 101, 102, 103, 104, 105, 106}));

    // Product 9 is gone because the database was built anew, 1002 was deleted by the difference
    // file, and 1003 carries both its new name and the user's text.
    EXPECT_EQ(root.ReadProducts(), (Products{{"1001", "冷蔵庫A"}, {"1003", "鍋改/手入れが楽"}, {"1004", "土鍋"}}));
    std::u16string recorded;
    EXPECT_EQ(FindRecordedDataFile(root.m_workspace, recorded, root.m_database),
              Utf8ToWide(root.DataName("20240101") + ".csv"));
    for (const char* gone : {".zip", ".csv"})
        EXPECT_FALSE(std::filesystem::exists(root.DataFolder() / (root.DataName("20230101") + gone))) << gone;
    EXPECT_TRUE(std::filesystem::exists(root.DataFolder() / (root.DiffName("20240102") + ".csv")));
    // The lists were built from the new products, and the pool serves them.
    ASSERT_NE(root.m_workspace.m_pGenreRoot, nullptr);
    std::vector<std::string> genres;
    // Only the top level is checked: the four products left or added share the two first genres.
    // The names are searched and not compared, so a node may show more than the genre.
    for (int i = 0; i < root.m_workspace.m_pGenreRoot->GetChildCount(); ++i)
        genres.push_back(Utf8(root.m_workspace.m_pGenreRoot->GetChild(i)->GetName()));
    // Must stop the test when it fails, since the two lines below index the list.
    ASSERT_EQ(genres.size(), 2u);
    EXPECT_NE(genres[0].find("家電"), std::string::npos);
    EXPECT_NE(genres[1].find("雑貨"), std::string::npos);
    EXPECT_TRUE(root.m_services.GetPool().GetSlot(0)->m_productRecordset.IsOpen());
    // Filtered at 1000 and sorted by falling price: 50000, 3000, then 2500, the price that the
    // difference file gave to 1003.
    EXPECT_EQ(ResultNames(dataSet), (std::vector<std::u16string>{u"冷蔵庫A", u"土鍋", u"鍋改"}));
    EXPECT_TRUE(root.m_notices.m_messages.empty());

    // Again: everything is on disk and recorded, so nothing is fetched,
    // unpacked or converted.
    const auto archiveTime = std::filesystem::last_write_time(root.DataFolder() / (root.DataName("20240101") + ".zip"));
    // A new host, so that its texts and timers are those of the second run alone.
    RecordingHost second;
    QDataUpdatePipeline again(root.m_workspace, root.m_services, root.m_settings, second);
    ASSERT_TRUE(root.Run(again));
    EXPECT_TRUE(again.Succeeded()) << Utf8(again.GetStatusText());
    EXPECT_TRUE(second.Showed(u"MDBは作成済みでした。\r\n差分を確認します。\r\n"));
    // The pipeline works on the job inside the root's settings, so an empty path list here shows
    // that the second run had nothing to download.
    EXPECT_TRUE(root.m_settings.m_job.m_remotePaths.empty());
    // Step 103 is missing: it is the one left out when the product database is already made from
    // the current data file.
    EXPECT_EQ(second.m_timers, (std::vector<int>{100, 101, 102, 104, 105, 106}));
    // An unchanged write time shows that the archive was not fetched again over the same name.
    EXPECT_EQ(std::filesystem::last_write_time(root.DataFolder() / (root.DataName("20240101") + ".zip")),
              archiveTime);
    EXPECT_EQ(root.ReadProducts(), (Products{{"1001", "冷蔵庫A"}, {"1003", "鍋改/手入れが楽"}, {"1004", "土鍋"}}));
}

// Each case spoils one stage of the run. The checks after it are the same for all, so a new
// failure needs only a new row in the table.
TEST(DataUpdatePipeline, FailuresAreToldAndKeepThePreviousProducts) {
    struct Case {
        const char* what;
        // Prepares the server's folder (and the settings) of the case.
        std::function<void(UpdateRoot&)> prepare;
        const char* text;  // found in the final status text
    };
    // Takes the root as a parameter because each case gets its own, and the row must have that
    // root's column count.
    const auto dataEntry = [](UpdateRoot& r) {
        return Row(r.m_nColumns, "1001", "家電店", "冷蔵庫A", "メーカーA", "50000", {"家電", "冷蔵庫", "大型"});
    };
    const Case cases[] = {
        {"bad login", [](UpdateRoot& r) { r.m_settings.m_strPassword = u"wrong"; },
         "商品データのファイルリストが取得できませんでした。"},
        {"missing file",
         [](UpdateRoot& r) {
             // Listed, but the server finds no file to send.
             WriteZip(r.Site("gone_" + r.DataName("20240101") + ".zip"), {{"x.csv", "x"}});
         },
         "ERROR : 商品データのダウンロードに失敗しました。"},
        {"connection dropped mid-file",
         [&](UpdateRoot& r) {
             // The prefix picks the file whose transfer the test server breaks off. The name still
             // contains the data file's name, so the pipeline goes for it.
             WriteZip(r.Site("cut_" + r.DataName("20240101") + ".zip"),
                      {{"cut_" + r.DataName("20240101") + ".csv", dataEntry(r) + std::string(100000, ' ')}});
         },
         "ダウンロードが途中で失敗しました。"},
        {"corrupt zip",
         [&](UpdateRoot& r) {
             const auto path = r.Site(r.DataName("20240101") + ".zip");
             WriteZip(path, {{r.DataName("20240101") + ".csv", dataEntry(r)}});
             // The bytes to damage are looked up in the ANSI code page, the form in which Row
             // wrote the name into the archive.
             zelk::testing::DamageFile(path, WideToAnsi(u"冷蔵庫A"));
         },
         "が壊れています。"},
        {"entry leading out of the folder",
         [&](UpdateRoot& r) { WriteZip(r.Site(r.DataName("20240101") + ".zip"), {{"../x.csv", dataEntry(r)}}); },
         "展開できないファイル [../x.csv]"},
        {"entry like the product database",
         [&](UpdateRoot& r) {
             // The first entry is a good data file. One entry that must not be unpacked is enough
             // to fail the whole run.
             WriteZip(r.Site(r.DataName("20240101") + ".zip"),
                      {{r.DataName("20240101") + ".csv", dataEntry(r)}, {"Zelmart.mdb", "not a database"}});
         },
         "展開できないファイル [Zelmart.mdb]"},
        {"no data file among the CSV files",
         [&](UpdateRoot& r) { WriteZip(r.Site("other_20240101.zip"), {{"other_20240101.csv", dataEntry(r)}}); },
         "商品データファイルが見つかりませんでした。"},
    };
    for (const Case& c : cases) {
        // A new root for each case, so changed settings and leftover files do not reach the next
        // one.
        UpdateRoot root;
        root.MakePreviousDatabase();
        c.prepare(root);
        const Products before = root.ReadProducts();
        // Guards the comparison below: if the database could not be read, two empty maps would
        // compare equal and prove nothing.
        ASSERT_EQ(before.size(), 1u);
        QDataUpdatePipeline pipeline(root.m_workspace, root.m_services, root.m_settings, root.m_host);
        // The result is left unused, because some cases may fail at the start and others only in a
        // later step; Succeeded covers both.
        root.Run(pipeline);
        EXPECT_FALSE(pipeline.Succeeded()) << c.what;
        EXPECT_NE(Utf8(pipeline.GetStatusText()).find(c.text), std::string::npos)
            << c.what << ": " << Utf8(pipeline.GetStatusText());
        // The login password set by UpdateRoot is "pass", and it must not turn up in a text shown
        // to the user.
        EXPECT_EQ(Utf8(pipeline.GetStatusText()).find("pass"), std::string::npos) << c.what;
        EXPECT_EQ(root.ReadProducts(), before) << c.what;
        // This is where "../x.csv" would land if it were unpacked relative to the data folder.
        EXPECT_FALSE(std::filesystem::exists(root.DataFolder().parent_path() / "x.csv")) << c.what;
        EXPECT_TRUE(root.m_host.m_bEnabled) << c.what;
        // The pool gives up its databases for an update, so a failed run too must leave it open on
        // the previous products.
        EXPECT_TRUE(root.m_services.GetPool().GetSlot(0)->m_productRecordset.IsOpen()) << c.what;
    }
}

// A listing cut short (a sub-folder the server will not list) ends the run
// before anything local is removed: archives it did not name stay.
TEST(DataUpdatePipeline, AListingCutShortRemovesNothing) {
    UpdateRoot root;
    root.OfferUsualData();
    // The server refuses to list a folder with this prefix, which breaks the listing after other
    // names may already have come in.
    std::filesystem::create_directories(root.Site("locked_more"));
    // An archive that the server does not offer. After a complete listing it would be removed, as
    // the first test shows.
    const auto kept = root.DataFolder() / (root.DataName("20230101") + ".zip");
    WriteZip(kept, {{root.DataName("20230101") + ".csv", "x"}});
    QDataUpdatePipeline pipeline(root.m_workspace, root.m_services, root.m_settings, root.m_host);
    // The run does not even start: a listing that fails is reported by Start itself.
    EXPECT_FALSE(root.Run(pipeline));
    EXPECT_FALSE(pipeline.Succeeded());
    // A find from the back limited to position 0 asks whether the text begins with the message;
    // more may follow it.
    EXPECT_EQ(Utf8(pipeline.GetStatusText()).rfind("商品データのファイルリストが取得できませんでした。", 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_FALSE(std::filesystem::exists(root.DataFolder() / (root.DataName("20240101") + ".zip")));
    EXPECT_TRUE(root.m_host.m_bEnabled);
}

// A cancelled run stops its download at once and keeps the previous
// products; the pool is set up again.
TEST(DataUpdatePipeline, CancelStopsTheRun) {
    UpdateRoot root;
    root.MakePreviousDatabase();
    // The prefix picks the file whose transfer the server lets hang, so the download is still
    // under way when it is cancelled.
    WriteZip(root.Site("stall_" + root.DataName("20240101") + ".zip"), {{"a.csv", std::string(200000, 'a')}});
    const Products before = root.ReadProducts();
    QDataUpdatePipeline pipeline(root.m_workspace, root.m_services, root.m_settings, root.m_host);
    ASSERT_TRUE(pipeline.Start());
    const auto start = std::chrono::steady_clock::now();
    // Gives the download time to begin, so that Cancel meets a running transfer.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pipeline.Cancel();
    // Cancel does not have to end the run by itself; the pending steps are still ticked until the
    // pipeline reports that it has stopped.
    while (pipeline.IsRunning() && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pipeline.OnTimer(pipeline.GetPendingTimer());
    }
    // Measured from before the wait of 300 milliseconds. The bound is tighter than the loop's 30
    // seconds, so a cancel that waits for the transfer to time out fails here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(pipeline.Succeeded());
    EXPECT_EQ(Utf8(pipeline.GetStatusText()).rfind("データ更新を中止しました。", 0), 0u) << Utf8(pipeline.GetStatusText());
    EXPECT_EQ(root.ReadProducts(), before);
    EXPECT_TRUE(root.m_services.GetPool().GetSlot(0)->m_productRecordset.IsOpen());
}

// A listed name is accepted only with a .zip or .csv ending, in either case, and with something
// before it. A path separator refuses the name even when the ending fits.
TEST(DataUpdatePipeline, ListedNamesThatMayBecomeFiles) {
    const std::pair<const char16_t*, bool> cases[] = {
        {u"data_all_1.zip", true}, {u"DIFF_1.ZIP", true}, {u"a.csv", true},     {u"Zelmart.mdb", false},
        {u".zip", false},          {u"..", false},        {u"a\\b.zip", false}, {u"run.sh", false},
    };
    for (const auto& [name, bAccepted] : cases) EXPECT_EQ(IsProductFileName(name), bAccepted) << Utf8(name);
    // Exactly 4500 seconds, the lower edge of the minute whose upper edge, 4559, the first test
    // uses; both must read 75.
    EXPECT_EQ(UpdateCompletionText(0, 75 * 60), u"データ更新完了しました。\r\n所要時間は 75 分でした。");
}

}  // namespace
}  // namespace zelk
