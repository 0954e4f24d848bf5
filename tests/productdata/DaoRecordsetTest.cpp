// Record sets over real SQLite files: counts, moves, reads and writes by
// name and index, appends, deletes, field information, and the failures
// that come back as texts.

#include "productdata/QDaoDatabase.h"
#include "productdata/QDaoError.h"
#include "productdata/QDaoFieldType.h"
#include "productdata/QDaoRecordset.h"
#include "productdata/QProductDatabase.h"
#include "tests/productdata/ProductDbFixtures.h"

#include <gtest/gtest.h>

using namespace zelk;
using namespace zelk::testing;

namespace {

// Reads and edits the product table through QDaoRecordset, on a fresh database file for each test.
// SetUp makes the blank file and opens it without its schema, AddProducts puts rows in through a
// record set of its own, and the tests then open record sets on the same m_database to see what
// was stored. Record and field numbers start at 0, and the position is -1 while no record is
// current. A failed open gives -1 and other failures give false, mostly checked together with the
// text in GetLastError. Opening a record set again replaces its query and its rows.
class RecordsetTest : public ::testing::Test {
protected:
    // A failed assertion in here keeps the test body from running, so the tests can rely on an
    // open database.
    void SetUp() override {
        std::u16string error;
        ASSERT_TRUE(CreateBlankProductDatabase(m_strPath, error)) << Utf8(error);
        m_database.SetPath(m_strPath);
        ASSERT_TRUE(m_database.Open(false));
    }

    // Appends products with id, name and price through a record set.
    void AddProducts(std::initializer_list<std::tuple<int, const char16_t*, int>> products) {
        // A failed ASSERT in this helper returns from the helper alone; the calling test goes on.
        QDaoRecordset rs(&m_database);
        // Counts from 0 up are successes, as the table may already hold rows. The true asks for
        // the field description, which appends need to fill required fields.
        ASSERT_GE(OpenRecordsetForEdit(rs, u"SELECT * FROM 商品", true), 0) << Utf8(rs.GetLastError());
        for (auto [id, name, price] : products) {
            // The row is inserted at once, not held back until its fields are set, so the id goes
            // in with the append and the other fields are written into the stored row.
            ASSERT_TRUE(rs.AddNewRecordWithValue(u"商品ID", QVariant::Int(id))) << Utf8(rs.GetLastError());
            int n = rs.GetPosition();
            ASSERT_EQ(n, rs.GetRecordCount() - 1);  // the appended row is current and last
            ASSERT_TRUE(SetRecordFieldString(rs, n, u"商品名", name));
            ASSERT_TRUE(SetRecordFieldInt(rs, n, u"価格", price));
        }
    }

    // The order of the members matters: m_strPath is built from m_folder, and as members are
    // destroyed in reverse, the database goes before its folder.
    TempFolder m_folder;
    std::u16string m_strPath = m_folder / u"Zelmart.mdb";
    QDaoDatabase m_database;
};

}  // namespace

TEST_F(RecordsetTest, AnEmptySetCountsZeroAndAMoveFailsWithATextNotAWindow) {
    QDaoRecordset rs(&m_database);
    // The semicolon at the end of a single statement is accepted. 0 is a successful open without
    // rows, unlike the -1 of a failed one.
    EXPECT_EQ(OpenRecordsetReadOnly(rs, u"SELECT * FROM 商品;", false), 0);
    EXPECT_EQ(rs.GetPosition(), -1);
    EXPECT_FALSE(rs.MoveTo(0));
    EXPECT_EQ(rs.GetLastError(), u"レコードがありません。移動できません。");
    QVariant v;
    EXPECT_FALSE(rs.GetValue(0, u"商品名", v));
    // Not attached or not open: -1 and false.
    QDaoRecordset loose;
    // Without a database there is nothing to query, so the open fails and the count stays at -1
    // instead of 0.
    EXPECT_EQ(loose.Open(u"SELECT * FROM 商品", QDAO_READ_ONLY, false), -1);
    EXPECT_EQ(loose.GetRecordCount(), -1);
    EXPECT_FALSE(loose.MoveTo(0));
}

TEST_F(RecordsetTest, ReadsByNameAndIndexInRowOrder) {
    AddProducts({{101, u"りんご", 300}, {102, u"みかん", 150}, {103, u"ぶどう", 800}});
    QDaoRecordset rs(&m_database);
    // Field indexes follow the SELECT list and not the table: 0 is 商品ID, 1 is 商品名, 2 is 価格 and 3
    // is メーカー名.
    ASSERT_EQ(OpenRecordsetReadOnly(rs, u"SELECT 商品ID, 商品名, 価格, メーカー名 FROM 商品", true), 3);
    EXPECT_EQ(rs.GetFieldCount(), 4);
    std::u16string text;
    ASSERT_TRUE(GetRecordFieldText(rs, 2, u"商品名", text));
    EXPECT_EQ(text, u"ぶどう");
    ASSERT_TRUE(GetRecordFieldTextAt(rs, 0, 1, text));
    EXPECT_EQ(text, u"りんご");
    // Reading a field makes its record current: the position was 2 after the first read and is 0
    // after this one.
    EXPECT_EQ(rs.GetPosition(), 0);
    std::int32_t n = 0;
    ASSERT_TRUE(GetRecordFieldInt(rs, 1, u"商品ID", n));
    EXPECT_EQ(n, 102);
    QVariant v;
    // GetValueAt takes the field before the record, the reverse of GetRecordFieldTextAt: field 2
    // of record 1 is the price 150.
    ASSERT_TRUE(rs.GetValueAt(2, 1, v));
    EXPECT_EQ(v, QVariant::Int(150));
    ASSERT_TRUE(rs.GetValue(0, u"メーカー名", v));  // never written: null, read as an empty text
    EXPECT_EQ(v.m_vt, QVT_NULL);
    // A marker, so that the empty text below is known to have been written by the read.
    text = u"x";
    EXPECT_TRUE(GetRecordFieldText(rs, 0, u"メーカー名", text));
    EXPECT_EQ(text, u"");
    // Out of range: false, the output untouched.
    text = u"keep";
    // Three ways to miss: record 3 of three, field 4 of four, and a name the query does not have.
    EXPECT_FALSE(GetRecordFieldText(rs, 3, u"商品名", text));
    EXPECT_FALSE(GetRecordFieldTextAt(rs, 0, 4, text));
    EXPECT_FALSE(GetRecordFieldText(rs, 0, u"無い", text));
    EXPECT_EQ(text, u"keep");
    // The query's own order gives the record numbers.
    ASSERT_EQ(OpenRecordsetReadOnly(rs, u"SELECT 商品名 FROM 商品 ORDER BY 価格 DESC", false), 3);
    // The prices run 800, 300, 150, so record 0 is product 103 and record 2 is product 102.
    ASSERT_TRUE(GetRecordFieldTextAt(rs, 0, 0, text));
    EXPECT_EQ(text, u"ぶどう");
    ASSERT_TRUE(GetRecordFieldTextAt(rs, 2, 0, text));
    EXPECT_EQ(text, u"みかん");
}

TEST_F(RecordsetTest, TextsStayTextsAndNumbersAreCheckedOnWrite) {
    AddProducts({{1, u"a", 10}});
    QDaoRecordset rs(&m_database);
    ASSERT_EQ(OpenRecordsetForEdit(rs, u"SELECT * FROM 商品", true), 1);
    std::u16string text;
    // The field holds text, so the leading zeros must survive; a detour through a number would
    // leave "123".
    ASSERT_TRUE(SetRecordFieldString(rs, 0, u"配送間隔", u"00123"));
    ASSERT_TRUE(GetRecordFieldText(rs, 0, u"配送間隔", text));
    EXPECT_EQ(text, u"00123");
    // A text that is no number never reaches a number field.
    EXPECT_FALSE(SetRecordFieldString(rs, 0, u"価格", u"高い"));
    EXPECT_NE(rs.GetLastError().find(u"数値"), std::u16string::npos) << Utf8(rs.GetLastError());
    ASSERT_TRUE(GetRecordFieldText(rs, 0, u"価格", text));
    EXPECT_EQ(text, u"10");
    // Blanks around a number are dropped before it is stored.
    EXPECT_TRUE(SetRecordFieldString(rs, 0, u"価格", u" 2500 "));
    ASSERT_TRUE(GetRecordFieldText(rs, 0, u"価格", text));
    EXPECT_EQ(text, u"2500");
    // The value lies far above 2147483647, the largest signed 32-bit number; it is refused and not
    // cut down.
    EXPECT_FALSE(SetRecordFieldString(rs, 0, u"価格", u"99999999999"));
    // Dates are stored in one form and refused when they are none.
    ASSERT_TRUE(SetRecordFieldDate(rs, 0, u"作成日時", u"2024/1/2 3:04"));
    QVariant v;
    ASSERT_TRUE(rs.GetValue(0, u"作成日時", v));
    // Month, day and hour are padded to two digits and the missing seconds become 00.
    EXPECT_EQ(v, QVariant::Date(u"2024-01-02 03:04:00"));
    // False does not mean an untouched output here: the text of the date is delivered all the
    // same, unlike a read out of range.
    EXPECT_FALSE(GetRecordFieldText(rs, 0, u"作成日時", text));  // a date is not a text
    EXPECT_EQ(text, u"2024-01-02 03:04:00");
    // February 2024 has 29 days; the 30th is refused and not carried over into March.
    EXPECT_FALSE(SetRecordFieldDate(rs, 0, u"作成日時", u"2024/02/30"));
    EXPECT_FALSE(rs.SetValue(0, u"更新日時", QVariant::Text(u"昨日")));
    EXPECT_TRUE(SetRecordFieldNow(rs, 0, u"更新日時"));
    // A double read as text gives its text and false.
    ASSERT_TRUE(rs.SetValue(0, u"価格", QVariant::Double(QVT_R8, 12.6)));
    // The write has turned 12.6 into a whole number, so this read meets an integer and returns
    // true, unlike the read of the date above.
    ASSERT_TRUE(GetRecordFieldText(rs, 0, u"価格", text));
    EXPECT_EQ(text, u"13");  // rounded into the whole-number field
}

TEST_F(RecordsetTest, UpdateFieldsWritesFromFirstAndSkipsTheKey) {
    AddProducts({{7, u"old", 1}});
    QDaoRecordset rs(&m_database);
    ASSERT_EQ(OpenRecordsetForEdit(rs, u"SELECT * FROM 商品", false), 1);
    // Names and values are parallel lists; entry i of one belongs to entry i of the other.
    std::vector<std::u16string> names{u"ショップ名", u"商品名", u"メーカー名", u"商品ID", u"価格"};
    std::vector<std::u16string> values{u"S", u"新しい名前", u"M", u"999", u"500"};
    // Record 0, first entry 1, key entry 3: entries 1, 2 and 4 are written. "S" at entry 0 lies
    // before the first and stays out, and the key keeps 7 instead of taking "999".
    ASSERT_TRUE(rs.UpdateFields(names, 0, 1, 3, values)) << Utf8(rs.GetLastError());
    std::u16string text;
    struct Expect {
        const char16_t* field;
        const char16_t* text;
    } expects[] = {{u"ショップ名", u""}, {u"商品名", u"新しい名前"}, {u"メーカー名", u"M"}, {u"商品ID", u"7"}, {u"価格", u"500"}};
    for (const Expect& e : expects) {
        ASSERT_TRUE(GetRecordFieldText(rs, 0, e.field, text));
        EXPECT_EQ(text, e.text) << Utf8(e.field);
    }
    // One bad value writes none of them.
    values[4] = u"x";
    EXPECT_FALSE(rs.UpdateFields(names, 0, 1, 3, values));
    // The price is valid again, so the unknown field name alone causes the next failure. The new
    // name at entry 1 stands before the bad entry 2 and would show up if the fields were written
    // one by one.
    values[4] = u"600";
    values[1] = u"別名";
    names[2] = u"無いフィールド";
    EXPECT_FALSE(rs.UpdateFields(names, 0, 1, 3, values));
    ASSERT_TRUE(GetRecordFieldText(rs, 0, u"商品名", text));
    EXPECT_EQ(text, u"新しい名前");
}

TEST_F(RecordsetTest, DeleteMovesLaterRecordsDownAndReadOnlySetsRefuseWrites) {
    AddProducts({{1, u"a", 1}, {2, u"b", 2}, {3, u"c", 3}});
    QDaoRecordset rs(&m_database);
    ASSERT_EQ(OpenRecordsetReadOnly(rs, u"SELECT * FROM 商品", true), 3);
    EXPECT_FALSE(rs.CanUpdate());
    EXPECT_FALSE(rs.AddNewRecord());
    EXPECT_FALSE(rs.DeleteRecord(0));
    EXPECT_FALSE(SetRecordFieldString(rs, 0, u"商品名", u"z"));
    EXPECT_FALSE(rs.GetLastError().empty());
    // The same object is opened again for editing; whether it may write is settled by each open.
    ASSERT_EQ(OpenRecordsetForEdit(rs, u"SELECT * FROM 商品", true), 3);
    ASSERT_TRUE(rs.DeleteRecord(1));
    EXPECT_EQ(rs.GetRecordCount(), 2);
    // No record is current after a delete. Record 2 has become record 1, so numbers kept from
    // before the delete are stale.
    EXPECT_EQ(rs.GetPosition(), -1);
    std::u16string text;
    ASSERT_TRUE(GetRecordFieldText(rs, 1, u"商品名", text));
    EXPECT_EQ(text, u"c");
    // A second record set shows that the row is gone from the database and not just from the list
    // of the first.
    QDaoRecordset again(&m_database);
    EXPECT_EQ(OpenRecordsetReadOnly(again, u"SELECT * FROM 商品", false), 2);
}

TEST_F(RecordsetTest, AppendsFillRequiredFieldsWithADefaultOfTheirType) {
    // One required column for each type, so that each default can be seen by itself; opt may be
    // null, and withdefault brings a default of its own.
    RunSql(m_folder / u"types.mdb",
           u"CREATE TABLE t (id INTEGER PRIMARY KEY, b BOOLEAN NOT NULL, y TINYINT NOT NULL, i SMALLINT NOT NULL,"
           u" l INTEGER NOT NULL, c CURRENCY NOT NULL, s FLOAT NOT NULL, d DOUBLE NOT NULL, dt DATE_TEXT NOT NULL,"
           u" \"名前\" TEXT NOT NULL, m LONGTEXT NOT NULL, bin BLOB NOT NULL, g GUID_TEXT NOT NULL,"
           u" dec DECIMAL NOT NULL, opt TEXT, withdefault TEXT NOT NULL DEFAULT 'x')");
    QDaoDatabase database;
    database.SetPath(m_folder / u"types.mdb");
    ASSERT_TRUE(database.Open(false));
    QDaoRecordset rs(&database);
    ASSERT_EQ(OpenRecordsetForEdit(rs, u"SELECT * FROM t", true), 0);
    QFieldInfo info;
    ASSERT_TRUE(rs.GetFieldDescription().GetFieldInfo(0, info));
    EXPECT_TRUE(info.m_nAttributes & QDB_AUTOINCR_FIELD);
    // Counted from id at 0, the column 名前 is field 9.
    ASSERT_TRUE(rs.GetFieldDescription().GetFieldInfo(9, info));
    EXPECT_TRUE(info.m_bRequired);
    EXPECT_EQ(info.m_nType, QDB_TEXT);
    ASSERT_TRUE(rs.AddNewRecord()) << Utf8(rs.GetLastError());
    ASSERT_TRUE(rs.AddNewRecordWithValue(u"l", QVariant::Int(42)));
    EXPECT_EQ(rs.GetPosition(), 1);
    EXPECT_EQ(rs.GetRecordCount(), 2);
    // Numbers become 0, but a boolean becomes true, a text takes the name of its field, and a blob
    // gets one zero byte. The date is the zero day of OLE Automation dates. The engine supplies
    // the id, opt stays null, and the declared default 'x' wins over the field name.
    struct Expect {
        const char16_t* field;
        QVariant value;
    } expects[] = {
        {u"id", QVariant::Int(1)},
        {u"b", QVariant::Typed(QVT_BOOL, 1)},
        {u"y", QVariant::Typed(QVT_UI1, 0)},
        {u"i", QVariant::Typed(QVT_I2, 0)},
        {u"l", QVariant::Int(0)},
        {u"c", QVariant::Typed(QVT_CY, 0)},
        {u"s", QVariant::Double(QVT_R4, 0)},
        {u"d", QVariant::Double(QVT_R8, 0)},
        {u"dt", QVariant::Date(u"1899-12-30 00:00:00")},
        {u"名前", QVariant::Text(u"名前")},
        {u"m", QVariant::Text(u"m")},
        {u"bin", QVariant::Bytes({0})},
        {u"g", QVariant::Text(u"{guid {00000000-0000-0000-0000-000000000000}}")},
        {u"dec", QVariant::Int(0)},
        {u"opt", QVariant::Null()},
        {u"withdefault", QVariant::Text(u"x")},
    };
    for (const Expect& e : expects) {
        QVariant v;
        ASSERT_TRUE(rs.GetValue(0, e.field, v)) << Utf8(e.field);
        EXPECT_EQ(v, e.value) << Utf8(e.field) << " vt " << v.m_vt;
    }
    QVariant v;
    // A value handed over with the append replaces the default of that field, here 42 instead of
    // 0.
    ASSERT_TRUE(rs.GetValue(1, u"l", v));
    EXPECT_EQ(v, QVariant::Int(42));
    // Without the field description nothing is filled, and the engine
    // refuses the row: a text, nothing appended.
    ASSERT_EQ(OpenRecordsetForEdit(rs, u"SELECT * FROM t", false), 2);
    EXPECT_FALSE(rs.AddNewRecord());
    EXPECT_NE(rs.GetLastError().find(u"制約"), std::u16string::npos) << Utf8(rs.GetLastError());
    EXPECT_EQ(rs.GetRecordCount(), 2);
}

TEST_F(RecordsetTest, QueriesOverGroupsOrSeveralTablesAreReadOnly) {
    AddProducts({{1, u"a", 1}, {2, u"a", 2}, {3, u"b", 3}});
    QDaoRecordset rs(&m_database);
    // A grouped row stands for several stored rows, so there is no single row to write to. The
    // open still succeeds, and the set merely becomes read-only; CanUpdate has to be asked.
    ASSERT_EQ(OpenRecordsetForEdit(rs, u"SELECT 商品名 FROM 商品 GROUP BY 商品名;", false), 2);
    EXPECT_FALSE(rs.CanUpdate());
    EXPECT_FALSE(SetRecordFieldString(rs, 0, u"商品名", u"x"));
    EXPECT_EQ(rs.GetLastError(), kErrNotUpdatable);
    std::u16string text;
    ASSERT_TRUE(GetRecordFieldTextAt(rs, 1, 0, text));
    EXPECT_EQ(text, u"b");
    ASSERT_EQ(OpenRecordsetForEdit(rs, u"SELECT count(*) AS n FROM 商品", false), 1);
    EXPECT_FALSE(rs.CanUpdate());
    // The table is joined to itself by id, so each of the three products meets itself once.
    ASSERT_EQ(OpenRecordsetForEdit(rs, u"SELECT a.商品名 FROM 商品 a, 商品 b WHERE a.商品ID = b.商品ID", false), 3);
    EXPECT_FALSE(rs.CanUpdate());
    // An alias, a filter and a limit over one table keep the set updatable. The prices 2 and 3
    // pass the filter.
    ASSERT_EQ(OpenRecordsetForEdit(rs, u"SELECT 商品名 AS n FROM [商品] AS s WHERE 価格 >= 2 LIMIT 5", true), 2);
    EXPECT_TRUE(rs.CanUpdate());
    // The field is addressed by its alias n, and the write lands in 商品名. Record 1 is product 3, as
    // the next query confirms.
    EXPECT_TRUE(SetRecordFieldString(rs, 1, u"n", u"変更"));
    ASSERT_EQ(OpenRecordsetReadOnly(rs, u"SELECT 商品名 FROM 商品 WHERE 商品ID = 3", false), 1);
    ASSERT_TRUE(GetRecordFieldTextAt(rs, 0, 0, text));
    EXPECT_EQ(text, u"変更");
}

TEST_F(RecordsetTest, BadQueriesAndNamesGiveJapaneseTextsAndChangeNothing) {
    AddProducts({{1, u"a", 1}});
    QDaoRecordset rs(&m_database);
    struct Case {
        const char16_t* sql;
        const char16_t* expected;
    } cases[] = {
        {u"SELECT * FROM 無いテーブル", u"テーブル「無いテーブル」がありません"},
        {u"SELECT 無いフィールド FROM 商品", u"フィールド「無いフィールド」がありません"},
        {u"SELECT \"無い\" FROM 商品", u"フィールド「無い」がありません"},  // a quoted name is never a text
        {u"SELEC * FROM 商品", u"SQL 文に誤りがあります"},
        {u"SELECT * FROM 商品; DELETE FROM 商品", u"一つだけ"},
        {u"DELETE FROM 商品", u"SELECT"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rs.Open(c.sql, QDAO_CONSISTENT, true), -1) << Utf8(c.sql);
        EXPECT_NE(rs.GetLastError().find(c.expected), std::u16string::npos)
            << Utf8(c.sql) << ": " << Utf8(rs.GetLastError());
        // One record set serves all the cases, so a failed open must leave it without fields but
        // still attached, ready for the next query.
        EXPECT_EQ(rs.GetFieldCount(), 0);
        EXPECT_TRUE(rs.IsAttached());
    }
    ASSERT_EQ(OpenRecordsetForEdit(rs, u"SELECT * FROM 商品", true), 1);
    // A field name with quotes names no field: nothing runs.
    EXPECT_FALSE(SetRecordFieldString(rs, 0, u"商品名\" = 'x'; DROP TABLE 商品; --", u"y"));
    EXPECT_FALSE(rs.AddNewRecordWithValue(u"商品名\") VALUES ('x'); --", QVariant::Text(u"y")));
    // The table still exists with its one row, so neither the DROP nor the second INSERT hidden in
    // the names took effect.
    EXPECT_EQ(OpenRecordsetReadOnly(rs, u"SELECT * FROM 商品", false), 1);
}

TEST_F(RecordsetTest, AWriteOnALockedDatabaseFailsWithATextAndTheNextOneWorks) {
    AddProducts({{1, u"a", 1}});
    m_database.SetBusyTimeout(50);
    QDaoRecordset rs(&m_database);
    // Opened before the lock is taken, so that the write below is what fails.
    ASSERT_EQ(OpenRecordsetForEdit(rs, u"SELECT * FROM 商品", true), 1);
    QSqlConnection other;
    ASSERT_TRUE(other.Open(m_strPath, QSqlConnection::Mode::ReadWrite, 0));
    // Takes the write lock while leaving readers alone, unlike BEGIN EXCLUSIVE.
    ASSERT_TRUE(other.Execute(u"BEGIN IMMEDIATE"));
    EXPECT_FALSE(SetRecordFieldString(rs, 0, u"商品名", u"b"));
    EXPECT_NE(rs.GetLastError().find(u"ロック"), std::u16string::npos) << Utf8(rs.GetLastError());
    ASSERT_TRUE(other.Execute(u"ROLLBACK"));
    // The record set works on without being opened again after the failed write.
    EXPECT_TRUE(SetRecordFieldString(rs, 0, u"商品名", u"b"));
}

TEST_F(RecordsetTest, BulkAppendsInOneTransaction) {
    ASSERT_TRUE(m_database.BeginTrans());
    QDaoRecordset rs(&m_database);
    ASSERT_EQ(OpenRecordsetForEdit(rs, u"SELECT * FROM 商品", false), 0);
    // Inside one transaction the appends share a single commit; on their own, 2000 rows would mean
    // 2000 commits.
    for (int i = 0; i < 2000; ++i) ASSERT_TRUE(rs.AddNewRecordWithValue(u"商品ID", QVariant::Int(i)));
    ASSERT_TRUE(m_database.Rollback());
    // The set is opened again because the rows it appended went with the rollback.
    EXPECT_EQ(OpenRecordsetReadOnly(rs, u"SELECT * FROM 商品", false), 0);
    ASSERT_TRUE(m_database.BeginTrans());
    ASSERT_EQ(OpenRecordsetForEdit(rs, u"SELECT * FROM 商品", false), 0);
    for (int i = 0; i < 2000; ++i) ASSERT_TRUE(rs.AddNewRecordWithValue(u"商品ID", QVariant::Int(i)));
    ASSERT_TRUE(m_database.CommitTrans());
    ASSERT_EQ(OpenRecordsetReadOnly(rs, u"SELECT * FROM 商品", false), 2000);
    std::int32_t n = 0;
    // The ids start at 0 and were appended in rising order, so the last record, 1999, carries id
    // 1999.
    ASSERT_TRUE(GetRecordFieldInt(rs, 1999, u"商品ID", n));
    EXPECT_EQ(n, 1999);
}

TEST_F(RecordsetTest, DamageInsideTheFileShowsWhenItIsRead) {
    AddProducts({{1, u"a", 1}});
    {
        // The inner block ends this record set before the database under it is closed.
        QDaoRecordset rs(&m_database);
        ASSERT_GE(OpenRecordsetForEdit(rs, u"SELECT * FROM 商品", false), 0);
        ASSERT_TRUE(m_database.BeginTrans());
        for (int i = 0; i < 3000; ++i) ASSERT_TRUE(rs.AddNewRecordWithValue(u"商品名", QVariant::Text(u"長い商品名の例")));
        ASSERT_TRUE(m_database.CommitTrans());
    }
    // Closed first, so that the file is complete on disk and no connection holds it while its
    // bytes are replaced.
    m_database.Close();
    std::string bytes = ReadBytes(m_strPath);
    // Makes sure that the 3000 rows filled enough of the file for the overwritten stretch to hit
    // them, and that the subtraction below cannot wrap around.
    ASSERT_GT(bytes.size(), 40000u);
    for (std::size_t i = 8192; i < bytes.size() - 4096; ++i) bytes[i] = '\x5A';  // page 1 (the catalogue) survives
    WriteBytes(m_strPath, bytes);
    // Opened without the schema, whose record counts would have to come from the damaged part, so
    // the open succeeds.
    ASSERT_TRUE(m_database.Open(false)) << Utf8(m_database.GetLastError());
    QDaoRecordset rs(&m_database);
    EXPECT_EQ(OpenRecordsetReadOnly(rs, u"SELECT * FROM 商品", false), -1);
    EXPECT_NE(rs.GetLastError().find(u"壊れている"), std::u16string::npos) << Utf8(rs.GetLastError());
    // The failed read must leave the file as it was, without an attempt at repair.
    EXPECT_EQ(ReadBytes(m_strPath), bytes);
}
