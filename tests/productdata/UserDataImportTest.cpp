// The user data import on real SQLite files made by each test, and on the
// genuine Access fixture read in place: merging by product id, refusing the
// program's own databases and unknown field names before any write, and
// one transaction that leaves the target as it was when a record fails.

#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "productdata/QDaoDatabase.h"
#include "productdata/QDaoRecordset.h"
#include "productdata/QDatabasePool.h"
#include "productdata/QProductDatabase.h"
#include "productdata/QUserDataImport.h"
#include "tests/productdata/ProductDbFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace zelk;
using zelk::testing::AccessFixturePath;
using zelk::testing::RunSql;
using zelk::testing::TempFolder;
using zelk::testing::ReadBytes;
using zelk::testing::Utf8;

namespace {

constexpr char16_t kText1[] = u"ユーザー商品紹介１";

// Every target row as "id:text" in record order, "|" between rows.
std::string Rows(const std::u16string& path) {
    QDaoDatabase database;
    database.SetPath(path);
    EXPECT_TRUE(database.Open(false)) << Utf8(database.GetLastError());
    QDaoRecordset recordset(&database);
    const int nCount = OpenRecordsetReadOnly(recordset, u"SELECT * FROM \"商品紹介\";", true);
    EXPECT_GE(nCount, 0) << Utf8(recordset.GetLastError());
    std::string rows;
    for (int i = 0; i < nCount; ++i) {
        std::u16string id, text;
        GetRecordFieldText(recordset, i, u"商品ID", id);
        GetRecordFieldText(recordset, i, kText1, text);
        if (i) rows += "|";
        rows += Utf8(id) + ":" + Utf8(text);
    }
    return rows;
}

struct ImportFiles {
    ImportFiles() {
        std::u16string error;
        EXPECT_TRUE(CreateBlankUserDatabase(target, error)) << Utf8(error);
        RunSql(target, u"INSERT INTO \"商品紹介\" (\"データID\", \"商品ID\", \"ユーザー商品紹介１\") VALUES "
                       u"(1, 10, '古い紹介'), (2, 20, 'そのまま');");
    }
    TempFolder folder;
    std::u16string target = folder.Path() + u"/user.mdb";
    std::u16string source = folder.Path() + u"/source.mdb";
};

}  // namespace

// An existing id overwrites, a new one appends, twice for a repeated new id;
// a negative id is skipped; a first field "商品ID" still matches but is not
// copied; a missing target is made from the blank copy first.
TEST(UserDataImportTest, MergesTextsByProductId) {
    ImportFiles files;
    RunSql(files.source,
           u"CREATE TABLE \"商品紹介\" (\"データID\" INTEGER, \"商品ID\" INTEGER, \"ユーザー商品紹介１\" TEXT);"
           u"INSERT INTO \"商品紹介\" VALUES (7, 10, '新しい紹介'), (8, 30, '追加A'), (9, 30, '追加B'), (5, -1, '無視');");
    std::u16string message;
    EXPECT_EQ(ImportUserData(files.source, files.target, u"", message), QUserImportResult::Done) << Utf8(message);
    EXPECT_EQ(message, u"");
    EXPECT_EQ(Rows(files.target), "10:新しい紹介|20:そのまま|30:追加A|30:追加B");

    const std::u16string blank = files.folder.Path() + u"/blank.mdb";
    const std::u16string fresh = files.folder.Path() + u"/fresh.mdb";
    std::u16string error;
    ASSERT_TRUE(CreateBlankUserDatabase(blank, error)) << Utf8(error);
    const std::u16string idFirst = files.folder.Path() + u"/idfirst.mdb";
    RunSql(idFirst, u"CREATE TABLE \"商品紹介\" (\"商品ID\" INTEGER, \"データID\" INTEGER, \"ユーザー商品紹介１\" TEXT);"
                    u"INSERT INTO \"商品紹介\" VALUES (40, 1, '先頭がID');");
    EXPECT_EQ(ImportUserData(idFirst, fresh, blank, message), QUserImportResult::Done) << Utf8(message);
    EXPECT_EQ(Rows(fresh), "40:先頭がID");
    EXPECT_EQ(Rows(blank), "");
}

// The source is refused, before anything is written, when it is the target
// itself, lacks a key field or names a field the target has not (a hostile
// name included); a genuine Access file without the table opens read-only
// and changes nothing.
TEST(UserDataImportTest, RefusesUnsuitableSourcesWithoutWriting) {
    struct Case {
        const char* name;
        std::u16string createSql;
        QUserImportResult result;
        std::u16string message;
    };
    const Case cases[] = {
        {"no product id", u"CREATE TABLE \"商品紹介\" (\"データID\" INTEGER, \"ユーザー商品紹介１\" TEXT);",
         QUserImportResult::Refused, u"指定データベースにデータIDが、商品IDが存在しませんでした。"},
        {"no data id", u"CREATE TABLE \"商品紹介\" (\"商品ID\" INTEGER, \"ユーザー商品紹介１\" TEXT);",
         QUserImportResult::Refused, u"指定データベースに商品IDが、商品IDが存在しませんでした。"},
        {"neither", u"CREATE TABLE \"商品紹介\" (\"ユーザー商品紹介１\" TEXT);", QUserImportResult::Refused,
         u"指定データベースに商品IDが、商品IDが存在しませんでした。"},
        {"unknown field", u"CREATE TABLE \"商品紹介\" (\"データID\" INTEGER, \"商品ID\" INTEGER, \"メモ\" TEXT);",
         QUserImportResult::Refused, u"フィールド更新に失敗しました。\r\nインポート先にないフィールドがあります: メモ"},
        {"hostile field",
         u"CREATE TABLE \"商品紹介\" (\"データID\" INTEGER, \"商品ID\" INTEGER, "
         u"\"ユーザー商品紹介１\"\" = 0; DROP TABLE \"\"商品紹介\" TEXT);",
         QUserImportResult::Refused,
         u"フィールド更新に失敗しました。\r\nインポート先にないフィールドがあります: "
         u"ユーザー商品紹介１\" = 0; DROP TABLE \"商品紹介"},
        {"no table", u"CREATE TABLE other (x INTEGER);", QUserImportResult::NotOpened, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportFiles files;
        RunSql(files.source, c.createSql);
        if (c.result == QUserImportResult::Refused && c.createSql.find(u"INSERT") == std::u16string::npos)
            RunSql(files.source, u"INSERT INTO \"商品紹介\" DEFAULT VALUES;");
        std::u16string message;
        EXPECT_EQ(ImportUserData(files.source, files.target, u"", message), c.result);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(Rows(files.target), "10:古い紹介|20:そのまま");
    }

    ImportFiles files;
    std::u16string message;
    EXPECT_EQ(ImportUserData(files.target, files.target, u"", message), QUserImportResult::Refused);
    EXPECT_NE(message, u"");
    EXPECT_EQ(Rows(files.target), "10:古い紹介|20:そのまま");

    const std::u16string access = AccessFixturePath();
    if (access.empty()) GTEST_SKIP() << "no Access fixture beside this checkout";
    const std::string before = ReadBytes(access);
    EXPECT_EQ(ImportUserData(access, files.target, u"", message), QUserImportResult::NotOpened);
    EXPECT_EQ(ReadBytes(access), before);
    EXPECT_EQ(Rows(files.target), "10:古い紹介|20:そのまま");
}

// A value the target refuses in the third record undoes the two records
// already copied and the one appended.
TEST(UserDataImportTest, FailureInTheMiddleLeavesTheTargetUnchanged) {
    ImportFiles files;
    RunSql(files.source,
           u"CREATE TABLE \"商品紹介\" (\"データID\" INTEGER, \"商品ID\" INTEGER, \"ユーザー商品紹介１\" TEXT, "
           u"\"更新日時\" TEXT);"
           u"INSERT INTO \"商品紹介\" VALUES (1, 10, '変更', '2026-01-02 03:04:05'), (2, 50, '追加', NULL), "
           u"(3, 20, '壊れる', '日付ではない');");
    std::u16string message;
    EXPECT_EQ(ImportUserData(files.source, files.target, u"", message), QUserImportResult::RolledBack);
    EXPECT_EQ(message, u"フィールド更新に失敗しました。");
    EXPECT_EQ(Rows(files.target), "10:古い紹介|20:そのまま");

    // The records before the bad one were copyable on their own.
    RunSql(files.source, u"DELETE FROM \"商品紹介\" WHERE \"データID\" = 3;");
    EXPECT_EQ(ImportUserData(files.source, files.target, u"", message), QUserImportResult::Done) << Utf8(message);
    EXPECT_EQ(Rows(files.target), "10:変更|20:そのまま|50:追加");
}

// On the workspace: the shipped "ZELK" source's own product and user
// databases are refused as sources, an import reaches the user database,
// and the pool is set up again afterwards, reading the imported rows.
TEST(UserDataImportTest, ImportsIntoTheWorkspaceAndSetsThePoolUpAgain) {
    TempFolder folder;
    QWorkspace workspace;
    workspace.m_strRootFolder = folder.Path() + u"\\";
    ASSERT_TRUE(workspace.m_dataSources.Add(
        FromFsPath(std::filesystem::path(ZELK_SOURCE_DIR) / "res" / "root" / "data_source" / "zelk.ini"), u"ZELK"));
    const std::u16string productPath = workspace.GetProductDataPath(0);
    const std::u16string userPath = workspace.GetUserDataPath(0);
    ASSERT_TRUE(CreateFolderChain(productPath));
    std::u16string error;
    ASSERT_TRUE(CreateBlankProductDatabase(productPath, error)) << Utf8(error);
    ASSERT_TRUE(CreateBlankUserDatabase(userPath, error)) << Utf8(error);
    QDatabasePool pool;
    pool.OpenDataSources(workspace);
    ASSERT_TRUE(pool.GetSlot(0)->m_userRecordset.IsOpen());

    std::u16string message;
    for (const std::u16string& own : {productPath, userPath}) {
        EXPECT_EQ(ImportUserDataIntoWorkspace(workspace, pool, own, message), QUserImportResult::Refused);
        EXPECT_NE(message, u"");
        EXPECT_TRUE(pool.GetSlot(0)->m_userRecordset.IsOpen());
    }

    const std::u16string source = folder.Path() + u"/source.mdb";
    RunSql(source, u"CREATE TABLE \"商品紹介\" (\"データID\" INTEGER, \"商品ID\" INTEGER, \"ユーザー商品紹介１\" TEXT);"
                   u"INSERT INTO \"商品紹介\" VALUES (1, 77, '取り込み');");
    EXPECT_EQ(ImportUserDataIntoWorkspace(workspace, pool, source, message), QUserImportResult::Done)
        << Utf8(message);
    QDatabaseSlot& slot = *pool.GetSlot(0);
    ASSERT_TRUE(slot.m_userRecordset.IsOpen());
    ASSERT_EQ(slot.m_userRecordset.GetRecordCount(), 1);
    std::u16string text;
    EXPECT_TRUE(GetRecordFieldText(slot.m_userRecordset, 0, kText1, text));
    EXPECT_EQ(text, u"取り込み");
}
