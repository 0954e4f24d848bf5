// Read-only preparation on a real SQLite file: texts that only read are
// prepared, anything that would change the database (or its connection) is
// refused before it can run, and the file is the same afterwards.

#include "platform/QSqlConnection.h"
#include "tests/model/util/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

using namespace zelk;
using zelk::testing::TempFolder;
using zelk::testing::Utf8;

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with its own database
// holding the same two rows.
class SqlReadOnly : public ::testing::Test {
protected:
    SqlReadOnly() {
        m_path = m_folder.Path() + u"\\products.db";
        // Fatal assertions cannot be used in a constructor, so a failed setup is reported here and
        // the test body still runs.
        EXPECT_TRUE(m_connection.Open(m_path, QSqlConnection::Mode::Create, 1000));
        EXPECT_TRUE(m_connection.Execute(
            u"CREATE TABLE 商品 (商品ID INTEGER, 商品名 TEXT, 価格 INTEGER);"
            u"INSERT INTO 商品 VALUES (1, '木の皿', 1100), (2, '竹のかご', 600);"));
    }

    // Joins all rows and all schema names into one comparable text, here
    // "1:木の皿:1100,2:竹のかご:600|商品". It goes through the ordinary Prepare, so it does not depend on
    // the read-only path under test.
    std::u16string Snapshot() {
        QSqlStatement dump;
        std::u16string text;
        EXPECT_TRUE(m_connection.Prepare(
            u"SELECT group_concat(商品ID || ':' || 商品名 || ':' || 価格, ',') FROM 商品", dump));
        if (dump.Step() == kSqlRow) text = dump.ColumnText(0);
        QSqlStatement tables;
        EXPECT_TRUE(m_connection.Prepare(u"SELECT group_concat(name) FROM sqlite_master", tables));
        if (tables.Step() == kSqlRow) text += u"|" + tables.ColumnText(0);
        return text;
    }

    TempFolder m_folder;
    std::u16string m_path;
    // Declared last so that it is destroyed first, while the folder object still exists.
    QSqlConnection m_connection;
};

TEST_F(SqlReadOnly, OnlyASingleReadingStatementIsPrepared) {
    // A closing semicolon or comment does not count as a second statement, but any further
    // statement does, even one that only reads. That refusal has the generic code and is
    // recognised by its message. For accepted texts the last two fields are not looked at.
    const struct {
        const char16_t* sql;
        bool prepared;
        int code;  // of the refusal
        bool second;
    } cases[] = {
        {u"SELECT * FROM 商品;", true, 0, false},
        {u"SELECT 商品名, length(商品名) FROM 商品 WHERE 価格 > 700 ORDER BY 価格 -- note", true, 0, false},
        {u"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3) SELECT x FROM n", true, 0,
         false},
        {u"DELETE FROM 商品", false, kSqlAuth, false},
        {u"UPDATE 商品 SET 価格 = 0", false, kSqlAuth, false},
        {u"INSERT INTO 商品 VALUES (3, 'x', 1)", false, kSqlAuth, false},
        {u"DROP TABLE 商品", false, kSqlAuth, false},
        {u"CREATE TABLE t (a)", false, kSqlAuth, false},
        {u"PRAGMA query_only = 0", false, kSqlAuth, false},
        {u"ATTACH DATABASE ':memory:' AS other", false, kSqlAuth, false},
        {u"BEGIN", false, kSqlAuth, false},
        {u"SELECT * FROM 商品; DELETE FROM 商品", false, kSqlErrorGeneric, true},
        {u"SELECT * FROM 商品; SELECT 1", false, kSqlErrorGeneric, true},
    };
    const std::u16string before = Snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.sql));
        QSqlStatement statement;
        const bool bPrepared = m_connection.PrepareReadOnly(c.sql, statement);
        EXPECT_EQ(bPrepared, c.prepared) << Utf8(m_connection.GetErrorMessage());
        if (bPrepared) {
            // Runs the accepted text to its end, so the final snapshot covers execution as well as
            // preparation.
            while (statement.Step() == kSqlRow) {
            }
            continue;
        }
        EXPECT_FALSE(statement.IsValid());
        EXPECT_EQ(m_connection.GetErrorCode(), c.code);
        EXPECT_EQ(m_connection.GetErrorMessage() == kSqlSecondStatement, c.second);
    }
    EXPECT_EQ(Snapshot(), before);

    // The authorizer is gone again: the connection's own writes still work.
    EXPECT_TRUE(m_connection.Execute(u"UPDATE 商品 SET 価格 = 0 WHERE 商品ID = 2"));
    // The price of row 2 goes from 600 to 0. This also proves that Snapshot notices a change,
    // which gives the equality above its meaning.
    EXPECT_NE(Snapshot(), before);
}

// Texts bound as UTF-8 are stored exactly as the same texts bound as UTF-16,
// through one statement reused row after row with its buffer rewritten.
TEST(SqlStatement, TextsBoundAsUtf8AreStoredAsTheSameTextsInUtf16) {
    TempFolder folder;
    QSqlConnection connection;
    ASSERT_TRUE(connection.Open(folder.Path() + u"\\texts.db", QSqlConnection::Mode::Create, 1000));
    ASSERT_TRUE(connection.Execute(u"CREATE TABLE t (u TEXT, w TEXT)"));
    // "00123" would lose its zeros if treated as a number, 𠀋 takes four bytes in UTF-8 and a
    // surrogate pair in UTF-16, and the quotes need no escaping because the values are bound.
    const std::u16string texts[] = {u"", u"00123", u"木の皿", u"表ソ能", u"～－①", u"𠀋", u"a'b\"c", u"ｶﾅ 髙"};
    QSqlStatement insert;
    ASSERT_TRUE(connection.Prepare(u"INSERT INTO t VALUES (?1, ?2)", insert));
    // Must stay alive and unchanged from BindUtf8 until Step has written the row. Overwriting it
    // afterwards exposes any later use, as x's would appear in the rows read back.
    std::string bytes;
    for (const std::u16string& text : texts) {
        bytes = Utf8(text);
        // SQLite refuses new bindings on a statement that has been stepped until it is reset.
        insert.Reset();
        ASSERT_TRUE(insert.BindUtf8(1, bytes));
        ASSERT_TRUE(insert.BindText(2, text));
        ASSERT_EQ(insert.Step(), kSqlDone) << Utf8(text);
        bytes.assign(bytes.size(), 'x');  // the row is written: the buffer is free again
    }
    QSqlStatement rows;
    // Rowid order is insertion order, so the rows line up with texts. typeof(u) would tell a NULL
    // or a number from a text.
    ASSERT_TRUE(connection.Prepare(u"SELECT u, typeof(u), u = w FROM t ORDER BY rowid", rows));
    for (const std::u16string& text : texts) {
        ASSERT_EQ(rows.Step(), kSqlRow);
        EXPECT_EQ(rows.ColumnText(0), text);
        EXPECT_EQ(rows.ColumnText(1), u"text");
        EXPECT_EQ(rows.ColumnInt(2), 1) << Utf8(text);
    }
    EXPECT_EQ(rows.Step(), kSqlDone);
}

}  // namespace
