// The conversion's row writer against the record sets on a real SQLite file:
// every text is stored, or refused, exactly as a record set stores it in a
// field of that type, so the fast road changes no result.

#include "model/util/QTextEncoding.h"
#include "productdata/QCsvRowWriter.h"
#include "productdata/QDaoDatabase.h"
#include "productdata/QDaoFieldType.h"
#include "productdata/QDaoRecordset.h"
#include "tests/productdata/ProductDbFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelk {
namespace {

using zelk::testing::RunSql;
using zelk::testing::TempFolder;

// Each row as quote(v): the stored type and value.
std::vector<std::string> StoredValues(QDaoDatabase& database, const std::u16string& table) {
    QSqlStatement rows;
    // quote() shows the stored type as well: the number 12 stays bare, the text comes as '12' and
    // a null as NULL. The rowid order is the order of insertion here, so two tables can be
    // compared row by row.
    EXPECT_TRUE(database.GetConnection().Prepare(u"SELECT quote(v) FROM " + table + u" ORDER BY rowid", rows));
    std::vector<std::string> out;
    while (rows.Step() == kSqlRow) out.push_back(WideToUtf8(rows.ColumnText(0)));
    return out;
}

TEST(CsvRowWriter, StoresAndRefusesTextsAsTheRecordSetsDo) {
    // Among these are values on both sides of a limit (2147483647 and 2147483648, 255 and 256),
    // halves for the rounding, full-width digits and a character of two UTF-16 units. The text
    // with a NUL inside is given its length of 3, or it would end after the 7.
    const std::u16string texts[] = {
        u"", u" ", u"　", u"12", u" 12 ", u"+7", u"-3", u"1.5", u"2.5", u"-0.5", u"1e3", u"1,000", u"abc",
        u"１２", u"2147483647", u"2147483648", u"-2147483649", u"0x10", u"12abc", u"00000000000000000012",
        u"255", u"256", u"32768", u".", u"e", u"2026-12-19", u"2026/12/19 10:20", u"2026-12-19 10:20:30",
        u"19/12/2026", std::u16string(u"7\0x", 3), u"表ソ能", u"～－①", u"𠀋"};
    const std::uint16_t types[] = {QDB_LONG, QDB_BYTE,     QDB_INTEGER, QDB_BOOLEAN, QDB_CURRENCY,
                                   QDB_DOUBLE, QDB_TIME, QDB_TEXT, QDB_MEMO};
    TempFolder folder;
    const std::u16string path = folder.Path() + u"/w.mdb";
    for (std::uint16_t nType : types) {
        const std::u16string declared(DeclaredTypeOf(nType));
        // Both tables get the same column type, r for the record set and w for the writer.
        // Database and writer are made anew in each round, after the tables, so nothing prepared
        // for one type reaches the next.
        RunSql(path, u"DROP TABLE IF EXISTS r; DROP TABLE IF EXISTS w; CREATE TABLE r (v " + declared +
                         u"); CREATE TABLE w (v " + declared + u");");
        QDaoDatabase database;
        database.SetPath(path);
        ASSERT_TRUE(database.Open(false));
        QCsvRowWriter writer;
        ASSERT_TRUE(writer.PrepareInsert(database, u"w", {u"v"}, 0, -1, {})) << WideToUtf8(writer.GetLastError());
        ASSERT_TRUE(database.BeginTrans());
        QDaoRecordset records(&database);
        ASSERT_EQ(OpenRecordsetForEdit(records, u"SELECT * FROM r", true), 0);
        for (const std::u16string& text : texts) {
            ASSERT_TRUE(records.AddNewRecord());
            const int nRecord = records.GetPosition();
            const bool bStored = records.UpdateFields({u"v"}, nRecord, 0, -1, {text});
            if (!bStored) {
                // AddNewRecord has already added the refused record; left in place, it would be a
                // row that w lacks and the comparison below would fail.
                ASSERT_TRUE(records.DeleteRecord(nRecord));
            }
            const QRowWrite result = writer.Write({text});
            EXPECT_EQ(result, bStored ? QRowWrite::Written : QRowWrite::Refused)
                << WideToUtf8(declared) << " [" << WideToUtf8(text) << "]";
        }
        // Agreeing on stored or refused is not enough: this finds a text that both accept but
        // store with another type or value. It reads through the connection that wrote the rows,
        // so they are visible before the commit.
        EXPECT_EQ(StoredValues(database, u"w"), StoredValues(database, u"r")) << WideToUtf8(declared);
        ASSERT_TRUE(database.CommitTrans());
    }
}

TEST(CsvRowWriter, PreparationNamesWhatIsMissing) {
    TempFolder folder;
    const std::u16string path = folder.Path() + u"/w.mdb";
    // c and d are both required, but d has a default, so an insert has to name c alone of the two.
    RunSql(path, u"CREATE TABLE t (a INTEGER, b TEXT, c TEXT NOT NULL, d TEXT NOT NULL DEFAULT 'x');");
    QDaoDatabase database;
    database.SetPath(path);
    ASSERT_TRUE(database.Open(false));
    QCsvRowWriter writer;
    EXPECT_FALSE(writer.PrepareInsert(database, u"無い", {u"a"}, 0, -1, {}));
    EXPECT_NE(WideToUtf8(writer.GetLastError()).find("無い"), std::string::npos);
    EXPECT_FALSE(writer.PrepareInsert(database, u"t", {u"a", u"z"}, 0, -1, {}));
    EXPECT_NE(WideToUtf8(writer.GetLastError()).find("「z」"), std::string::npos);
    // A new row would leave c, required and without a default, empty.
    EXPECT_FALSE(writer.PrepareInsert(database, u"t", {u"a", u"b"}, 0, -1, {}));
    EXPECT_NE(WideToUtf8(writer.GetLastError()).find("「c」"), std::string::npos);
    // Skipped and leading names are not written; a change needs no c.
    ASSERT_TRUE(writer.PrepareInsert(database, u"t", {u"a", u"c", u"b"}, 1, 2, {}));
    // With 1 as the first index and 2 as the skipped one, only c is written. The values keep the
    // places of the names, so "no number" does not reach the integer column a.
    EXPECT_EQ(writer.Write({u"no number", u"値", u"skipped"}), QRowWrite::Written);
    ASSERT_TRUE(writer.PrepareUpdate(database, u"t", {u"a", u"b"}, 0, -1, {}));
    // The 1 picks the row to change: the first rowid SQLite gives out in an empty table.
    EXPECT_EQ(writer.Write({u"5", u"変更"}, 1), QRowWrite::Written);
    QSqlStatement row;
    ASSERT_TRUE(database.GetConnection().Prepare(u"SELECT quote(a), quote(b), c, d FROM t", row));
    ASSERT_EQ(row.Step(), kSqlRow);
    EXPECT_EQ(WideToUtf8(row.ColumnText(0) + u"|" + row.ColumnText(1) + u"|" + row.ColumnText(2) + u"|" +
                         row.ColumnText(3)),
              "5|'変更'|値|x");
}

}  // namespace
}  // namespace zelk
