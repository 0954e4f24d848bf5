// Databases and database sets: kinds, serial ids, opening and its failures,
// schemas, and the blank databases the program makes.

#include "productdata/QDaoDatabase.h"
#include "productdata/QDaoDatabaseSet.h"
#include "productdata/QDaoFieldType.h"
#include "productdata/QProductDatabase.h"
#include "tests/productdata/ProductDbFixtures.h"

#include "model/QDataSourceList.h"
#include "model/QProductFields.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

using namespace zelk;
using namespace zelk::testing;

// Runs databases against real files in temporary folders and checks what can be seen afterwards:
// return values, the last-error text, the schema and the bytes on disk. A QDaoDatabase gets its
// path first and is then opened, with a flag that decides whether the schema is read at once or
// left for ReadSchema. A QDaoDatabaseSet hands out ids and leaves the opening to its caller.
// RunSql and a second QSqlConnection prepare or lock files from outside the class under test, and
// the blank databases are reopened through QDaoDatabase, so that making and reading check each
// other.
TEST(DaoDatabase, KindComesFromTheLastThreeCharactersOfThePath) {
    // Case is ignored and no dot is needed: "xmdb" ends in "mdb" and counts as Access, while
    // "data.mdbx" ends in "dbx" and counts as nothing. "db" and the empty path are shorter than
    // three characters and must give QDK_NONE too.
    struct Case {
        const char16_t* path;
        int kind;
    } cases[] = {
        {u"\\d\\Zelmart.mdb", QDK_ACCESS}, {u"\\d\\ZELMART.MDB", QDK_ACCESS}, {u"\\d\\book.xls", QDK_EXCEL},
        {u"\\d\\Book.XLS", QDK_EXCEL},     {u"\\d\\data.csv", QDK_TEXT},      {u"\\d\\data.mdbx", QDK_NONE},
        {u"\\d\\data.txt", QDK_NONE},      {u"\\d\\xmdb", QDK_ACCESS},        {u"db", QDK_NONE},
        {u"", QDK_NONE},
    };
    for (const Case& c : cases) {
        QDaoDatabase database;
        database.SetPath(c.path);
        // Nothing has been opened, so the kind has to be known from the path alone.
        EXPECT_EQ(database.GetKind(), c.kind) << Utf8(c.path);
    }
}

TEST(DaoDatabase, SerialIdsAreUniqueAcrossThreads) {
    // One list per thread: the pushes need no lock, and what the threads compete for is the id
    // counter.
    std::vector<std::vector<int>> ids(4);
    std::vector<std::thread> threads;
    // The outer vector has its final size before a thread starts; growing it later would move the
    // lists that the lambdas hold by reference.
    for (auto& list : ids)
        threads.emplace_back([&list] {
            // The temporary database dies at the end of the statement, so this also shows that an
            // id is not used again once its owner is gone.
            for (int i = 0; i < 200; ++i) list.push_back(QDaoDatabase().GetId());
        });
    for (auto& t : threads) t.join();
    std::set<int> all;
    for (const auto& list : ids) all.insert(list.begin(), list.end());
    // 4 threads times 200 ids; a single duplicate would leave the set below 800.
    EXPECT_EQ(all.size(), 800u);
    // The set is sorted, so its first element is the smallest id. 0 has to stay free, because
    // QDaoDatabaseSet::Open returns it for a failed add.
    EXPECT_GT(*all.begin(), 0);
    // The two are initialised from left to right and the threads have ended, so nothing can take
    // an id in between.
    int a = QDaoDatabase().GetId(), b = QDaoDatabase().GetId();
    EXPECT_EQ(b, a + 1);
}

TEST(DaoDatabaseSet, AddsExistingPathsAndFindsThemByIdAndPath) {
    TempFolder folder;
    std::u16string path = folder / u"Zelmart.mdb";
    RunSql(path, u"CREATE TABLE t (a TEXT)");
    QDaoDatabaseSet set;
    // A path where nothing exists gives 0 in place of an id and adds no entry.
    EXPECT_EQ(set.Open(folder / u"missing.mdb"), 0);
    EXPECT_EQ(set.GetCount(), 0);
    int first = set.Open(path);
    // The same path may be added twice; each add makes an entry with its own id, here at indexes 0
    // and 1.
    int second = set.Open(path);
    ASSERT_NE(first, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(set.GetCount(), 2);
    EXPECT_EQ(set.FindById(second), set.GetAt(1));
    EXPECT_EQ(set.FindById(0), nullptr);
    EXPECT_FALSE(set.FindById(first)->IsOpen());  // adding opens nothing
    // Raises ASCII letters by 0x20 ('a' 0x61 becomes 'A' 0x41) to show that the path search
    // ignores case. Both entries match, and the first one, index 0, is the answer.
    std::u16string upper = path;
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 0x20);
    EXPECT_EQ(set.IndexOfPath(upper), 0);
    EXPECT_EQ(set.IndexOfPath(folder / u"other.mdb"), -1);
    EXPECT_EQ(set.GetAt(2), nullptr);
    // A folder passes the existence test; opening it then fails with a text.
    int nFolder = set.Open(folder.Path());
    // Has to stop the test on 0: FindById(0) gives null, and the pointer is used right after.
    ASSERT_NE(nFolder, 0);
    QDaoDatabase* pFolder = set.FindById(nFolder);
    EXPECT_EQ(pFolder->GetKind(), QDK_NONE);
    EXPECT_FALSE(pFolder->Open(false));
    set.DeleteAll();
    EXPECT_EQ(set.GetCount(), 0);
}

// Every file that cannot be opened leaves a Japanese text, stays unchanged
// and leaves the database closed, ready to be opened again.
TEST(DaoDatabase, OpenFailuresGiveAClearTextAndWriteNothing) {
    TempFolder folder;
    std::string damaged(4096, '\x5A');
    // The signature is 15 characters and a zero byte, hence the explicit length 16. With it the
    // file passes as SQLite at first sight, but the header fields behind it are filler, so the
    // text must speak of damage and not of a foreign file.
    damaged.replace(0, 16, std::string("SQLite format 3\0", 16));
    // The expected text is a fragment of the message. "empty.mdb" holds one zero byte, because an
    // empty string in this table means that no file is written.
    struct Case {
        const char16_t* name;
        std::string bytes;  // empty: no file
        const char16_t* expected;
    } cases[] = {
        {u"missing.mdb", "", u"見つかりません"},
        {u"text.mdb", "this is a plain text, not a database\n", u"データベースのファイルではない"},
        {u"empty.mdb", std::string("\0", 1), u"データベースのファイルではない"},
        {u"damaged.mdb", damaged, u"壊れている"},
        {u"broken.xls", "not a workbook", u"Excel"},
        {u"folder.mdb", "", u"フォルダ"},
    };
    // A folder named like a database has a known kind, so the refusal must come from the attempt
    // to open it.
    std::filesystem::create_directories(ToFsPath(folder / u"folder.mdb"));
    for (const Case& c : cases) {
        std::u16string path = folder / c.name;
        if (!c.bytes.empty()) WriteBytes(path, c.bytes);
        QDaoDatabase database;
        database.SetPath(path);
        EXPECT_FALSE(database.Open(true)) << Utf8(c.name);
        EXPECT_FALSE(database.IsOpen());
        EXPECT_NE(database.GetLastError().find(c.expected), std::u16string::npos)
            << Utf8(c.name) << ": " << Utf8(database.GetLastError());
        if (!c.bytes.empty()) {
            EXPECT_EQ(ReadBytes(path), c.bytes) << Utf8(c.name);
        }
    }
    // An unknown kind opens nothing and says nothing.
    QDaoDatabase unknown;
    // The path is set before the file is written; the file exists by the time of Open, so the
    // failure is due to the kind and not to a missing file.
    unknown.SetPath(folder / u"data.txt");
    WriteBytes(folder / u"data.txt", "x");
    EXPECT_FALSE(unknown.Open(false));
    EXPECT_TRUE(unknown.GetLastError().empty());
}

TEST(DaoDatabase, ALockedDatabaseFailsWithATextAndOpensOnceItIsFree) {
    TempFolder folder;
    std::u16string path = folder / u"Zelmart.mdb";
    RunSql(path, u"CREATE TABLE t (a TEXT)");
    {
        QSqlConnection other;
        ASSERT_TRUE(other.Open(path, QSqlConnection::Mode::ReadWrite, 0));
        // In rollback-journal mode an exclusive transaction shuts out readers as well, which BEGIN
        // IMMEDIATE would not do, so even opening the database fails.
        ASSERT_TRUE(other.Execute(u"BEGIN EXCLUSIVE; INSERT INTO t VALUES ('x');"));
        QDaoDatabase database;
        database.SetPath(path);
        // Kept short because this same thread holds the lock, which cannot go away while Open
        // waits.
        database.SetBusyTimeout(50);
        EXPECT_FALSE(database.Open(false));
        EXPECT_NE(database.GetLastError().find(u"ロック"), std::u16string::npos) << Utf8(database.GetLastError());
        ASSERT_TRUE(other.Execute(u"ROLLBACK"));
        EXPECT_TRUE(database.Open(false));
        // The text may stem from an earlier failure, so callers must judge by the return value of
        // Open and not by an empty text.
        EXPECT_NE(database.GetLastError().find(u"ロック"), std::u16string::npos);  // a success clears nothing
    }
}

TEST(DaoDatabase, ReadSchemaListsTablesAndFieldsWithTheirInformation) {
    TempFolder folder;
    std::u16string path = folder / u"a.mdb";
    RunSql(path,
           u"CREATE TABLE \"商品\" (id INTEGER PRIMARY KEY, \"名前\" TEXT NOT NULL, \"説明\" LONGTEXT DEFAULT 'なし',"
           u" \"価格\" INTEGER, \"日時\" TIME_TEXT, \"写真\" BLOB);"
           u"INSERT INTO \"商品\" (\"名前\") VALUES ('a'), ('b');"
           u"CREATE TABLE \"データファイル\" (\"データファイル名\" TEXT);");
    QDaoDatabase database;
    database.SetPath(path);
    EXPECT_EQ(database.ReadSchema(), -1);  // not open
    ASSERT_TRUE(database.Open(false));
    // Open(false) leaves the schema unread, and a later Open(true) on the open database returns
    // true without reading it; ReadSchema has to be called.
    EXPECT_TRUE(database.GetSchema().empty());
    EXPECT_TRUE(database.Open(true));  // already open: the schema is not read
    EXPECT_TRUE(database.GetSchema().empty());
    ASSERT_EQ(database.ReadSchema(), 2);
    const QTableSchema& table = database.GetSchema()[0];
    EXPECT_EQ(table.m_info.m_strName, u"商品");
    EXPECT_EQ(table.m_info.m_nRecordCount, 2);
    EXPECT_TRUE(table.m_info.m_bUpdatable);
    ASSERT_EQ(table.GetFieldCount(), 6);
    QFieldInfo info;
    ASSERT_TRUE(table.GetFieldInfo(0, info));
    EXPECT_EQ(info.m_nType, QDB_LONG);
    // SQLite fills an INTEGER PRIMARY KEY column by itself, so it counts as auto-increment without
    // that word in the SQL.
    EXPECT_TRUE(info.m_nAttributes & QDB_AUTOINCR_FIELD);
    ASSERT_TRUE(table.GetFieldInfo(1, info));
    EXPECT_EQ(info.m_strName, u"名前");
    EXPECT_EQ(info.m_nType, QDB_TEXT);
    EXPECT_TRUE(info.m_bRequired);
    ASSERT_TRUE(table.GetFieldInfo(2, info));
    EXPECT_EQ(info.m_nType, QDB_MEMO);
    // The default is kept as the SQL text of the declaration, quotes included, not as the value it
    // yields.
    EXPECT_EQ(info.m_strDefaultValue, u"'なし'");
    EXPECT_FALSE(info.m_bRequired);
    ASSERT_TRUE(table.GetFieldInfo(4, info));
    EXPECT_EQ(info.m_nType, QDB_TIME);
    ASSERT_TRUE(table.GetFieldInfo(5, info));
    EXPECT_EQ(info.m_nType, QDB_LONGBINARY);
    EXPECT_FALSE(table.GetFieldInfo(6, info));
    EXPECT_FALSE(table.GetFieldInfo(-1, info));
    EXPECT_EQ(database.GetSchema()[1].m_fieldNames, std::vector<std::u16string>{u"データファイル名"});
}

TEST(DaoDatabase, DeclaredTypesMapToFieldTypesByOneTable) {
    // INTEGER maps to QDB_LONG, while QDB_INTEGER belongs to SMALLINT. Case does not matter,
    // "varchar(20)" is a text despite its length, and a column without a declared type counts as
    // binary.
    struct Case {
        const char16_t* declared;
        std::uint16_t type;
    } cases[] = {
        {u"INTEGER", QDB_LONG},     {u"TEXT", QDB_TEXT},          {u"LONGTEXT", QDB_MEMO},
        {u"TIME_TEXT", QDB_TIME},   {u"DATE_TEXT", QDB_DATE},     {u"BOOLEAN", QDB_BOOLEAN},
        {u"TINYINT", QDB_BYTE},     {u"SMALLINT", QDB_INTEGER},   {u"CURRENCY", QDB_CURRENCY},
        {u"FLOAT", QDB_SINGLE},     {u"DOUBLE", QDB_DOUBLE},      {u"BLOB", QDB_LONGBINARY},
        {u"GUID_TEXT", QDB_GUID},   {u"DECIMAL", QDB_DECIMAL},    {u"varchar(20)", QDB_TEXT},
        {u"bigint", QDB_LONG},      {u"", QDB_LONGBINARY},        {u"integer", QDB_LONG},
    };
    for (const Case& c : cases) EXPECT_EQ(DaoTypeFromDeclared(c.declared), c.type) << Utf8(c.declared);
    // What the program declares maps back to the same type.
    for (std::uint16_t t : {QDB_LONG, QDB_TEXT, QDB_MEMO, QDB_TIME, QDB_DATE, QDB_DOUBLE, QDB_LONGBINARY})
        EXPECT_EQ(DaoTypeFromDeclared(DeclaredTypeOf(t)), t);
}

TEST(ProductDatabase, BlankDatabasesHoldTheProductSchema) {
    TempFolder folder;
    std::u16string error;
    std::u16string product = folder / u"Zelmart.mdb";
    std::u16string user = folder / u"ZelmartUser.mdb";
    ASSERT_TRUE(CreateBlankProductDatabase(product, error)) << Utf8(error);
    ASSERT_TRUE(CreateBlankUserDatabase(user, error)) << Utf8(error);
    EXPECT_FALSE(CreateBlankProductDatabase(product, error));  // never over an existing file
    EXPECT_FALSE(error.empty());

    QDaoDatabase database;
    database.SetPath(product);
    ASSERT_TRUE(database.Open(true));
    ASSERT_EQ(database.GetSchema().size(), 2u);
    const QTableSchema& table = database.GetSchema()[0];
    EXPECT_EQ(table.m_info.m_strName, u"商品");
    // The stored table must agree with this list in count, order, name and type, so a field added
    // or moved there has to reach the blank database as well.
    auto fields = GetProductFields();
    ASSERT_EQ(table.GetFieldCount(), static_cast<int>(fields.size()));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(table.m_fields[i].m_strName, fields[i].m_strName);
        EXPECT_EQ(table.m_fields[i].m_nType, fields[i].m_nDaoType) << Utf8(fields[i].m_strName);
    }
    EXPECT_EQ(database.GetSchema()[1].m_info.m_strName, u"データファイル");

    QDaoDatabase userDb;
    userDb.SetPath(user);
    ASSERT_TRUE(userDb.Open(true));
    ASSERT_EQ(userDb.GetSchema().size(), 1u);
    EXPECT_EQ(userDb.GetSchema()[0].m_info.m_strName, u"商品紹介");
    EXPECT_EQ(userDb.GetSchema()[0].GetFieldCount(), 15);
    EXPECT_GE(userDb.GetSchema()[0].IndexOfField(u"ユーザー商品タグ３"), 0);
}

TEST(ProductDatabase, MissingBlankDatabasesOfTheDataSourcesAreMade) {
    TempFolder folder;
    QDataSourceList sources;
    ASSERT_TRUE(sources.Add(FromFsPath(std::filesystem::path(ZELK_DEFAULTS_DIR) / "data_source" / "zelk.ini"), u"ZELK"));
    // Neither folder of this path exists yet, so both have to be made on the way.
    std::u16string target = folder / u"other\\data_source";
    bool ok = false;
    std::u16string error;
    // One source leads to two files, product and user. The result counts the files made and ok
    // tells of success, which is why a later call can return 0 and still succeed.
    EXPECT_EQ(CreateMissingBlankDatabases(target, sources, ok, error), 2);
    EXPECT_TRUE(ok) << Utf8(error);
    for (const char16_t* name : {u"Zelmart.mdb", u"ZelmartUser.mdb"}) {
        QDaoDatabase database;
        database.SetPath(target + u"\\" + name);
        EXPECT_TRUE(database.Open(true)) << Utf8(name);
        EXPECT_FALSE(database.GetSchema().empty());
    }
    // Files that are there stay as they are; names that are no file names are skipped.
    std::string before = ReadBytes(target + u"\\Zelmart.mdb");
    // Joined to the target, this name would land one level up, in "other". It is skipped without
    // making the call fail.
    sources.GetAt(0)->m_db.m_strUserFile = u"..\\escape.mdb";
    EXPECT_EQ(CreateMissingBlankDatabases(target, sources, ok, error), 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ReadBytes(target + u"\\Zelmart.mdb"), before);
    EXPECT_FALSE(std::filesystem::exists(folder.FsPath() / "other" / "escape.mdb"));
}
