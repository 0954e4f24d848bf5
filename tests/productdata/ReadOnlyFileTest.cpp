// The read-only ways in: a genuine Access database (read in place from the
// shared fixtures), Excel workbooks and CSV files the tests make. Each lists
// its tables, fields and rows through record sets, and refuses writes.

#include "productdata/QDaoDatabase.h"
#include "productdata/QDaoError.h"
#include "productdata/QDaoFieldType.h"
#include "productdata/QDaoRecordset.h"
#include "tests/productdata/ProductDbFixtures.h"

#include "model/util/QTextEncoding.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace zelk;
using namespace zelk::testing;

namespace {

// Every row of the open record set as texts, fields joined by "|".
std::vector<std::string> Rows(QDaoRecordset& rs) {
    std::vector<std::string> rows;
    for (int r = 0; r < rs.GetRecordCount(); ++r) {
        std::u16string line;
        for (int f = 0; f < rs.GetFieldCount(); ++f) {
            // Declared anew for every field, so a field that yields no text adds an empty string
            // and not the text of the field before it.
            std::u16string text;
            GetRecordFieldTextAt(rs, r, f, text);
            // The bar goes before each field but the first, so empty fields still count: five
            // fields with only the first two filled read as "2|みかん|||".
            if (f) line += u"|";
            line += text;
        }
        rows.push_back(Utf8(line));
    }
    return rows;
}

// Tries each way of writing on an already opened database: changing a field, adding and deleting a
// record, and plain SQL. Opening for edit is itself expected to succeed; the refusal shows in
// CanUpdate and in the calls after it. The query must give at least one row, since record 0 is the
// one written to. A failed ASSERT leaves only this helper, and the calling test goes on.
void ExpectWritesRefused(QDaoDatabase& database, std::u16string_view sql, std::u16string_view field) {
    QDaoRecordset rs(&database);
    ASSERT_GT(OpenRecordsetForEdit(rs, sql, true), 0) << Utf8(rs.GetLastError());
    EXPECT_FALSE(rs.CanUpdate());
    EXPECT_FALSE(SetRecordFieldString(rs, 0, field, u"x"));
    // Read straight after the refused change, before another call can set a different error.
    EXPECT_EQ(rs.GetLastError(), kErrReadOnlyDatabase);
    EXPECT_FALSE(rs.AddNewRecord());
    EXPECT_FALSE(rs.DeleteRecord(0));
    // This goes past the record set, so the database object has to refuse it by itself. No source
    // used here has a table "x", so a name clash cannot be the cause.
    EXPECT_FALSE(database.Execute(u"CREATE TABLE x (a TEXT)"));
}

}  // namespace

TEST(ReadOnlyFile, AGenuineAccessDatabaseListsItsTablesColumnsAndRows) {
    std::u16string path = AccessFixturePath();
    if (path.empty()) GTEST_SKIP() << "the shared Access fixture is not beside this checkout";
    // The fixture is shared and read in place, so its bytes are kept to prove at the end that
    // neither the reads nor the refused writes changed it.
    std::string before = ReadBytes(path);
    QDaoDatabase database;
    database.SetPath(path);
    ASSERT_TRUE(database.Open(true)) << Utf8(database.GetLastError());
    EXPECT_TRUE(database.IsReadOnly());
    ASSERT_EQ(database.GetSchema().size(), 1u);
    const QTableSchema& table = database.GetSchema()[0];
    EXPECT_EQ(table.m_info.m_strName, u"DateTest");
    EXPECT_EQ(table.m_info.m_nRecordCount, 6);  // what libmdb and the file's own row count say
    EXPECT_FALSE(table.m_info.m_bUpdatable);
    struct Field {
        const char16_t* name;
        std::uint16_t type;
    } fields[] = {{u"IDCol", QDB_LONG},  {u"DateTimeCol", QDB_DATE}, {u"DateCol", QDB_DATE},
                  {u"TimeCol", QDB_DATE}, {u"LongTextCol", QDB_MEMO}, {u"ShortTextCol", QDB_TEXT}};
    // ASSERT, because the loop below indexes six fields.
    ASSERT_EQ(table.GetFieldCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(table.m_fields[std::size_t(i)].m_strName, fields[i].name);
        EXPECT_EQ(table.m_fields[std::size_t(i)].m_nType, fields[i].type) << Utf8(fields[i].name);
    }
    QDaoRecordset rs(&database);
    // The ORDER BY ties the rows to the order of the expected list; the call returns the row
    // count.
    ASSERT_EQ(OpenRecordsetReadOnly(rs, u"SELECT * FROM DateTest ORDER BY IDCol", true), 6);
    // The three date columns all read as date and time, with midnight written out and years padded
    // to four digits, as in "0632". Row 5 holds the typed characters backslash, r, backslash, n,
    // while the long text of row 6 holds a real line break; the two must stay distinct.
    std::vector<std::string> expected{
        "1|2021-12-02 00:00:00|2021-12-02 00:00:00|2021-12-02 00:00:00|Hello|Hello",
        "2|9999-01-01 00:00:00|9999-01-01 00:00:00|9999-01-01 00:00:00|Year 9999|Year 1999",
        "3|1898-01-01 00:00:00|1899-01-01 00:00:00|1900-01-01 00:00:00|Pre-1900 years|Pre-1900 years",
        "4|0632-01-01 00:00:00|0633-01-01 00:00:00|0634-01-01 00:00:00|Pre-1000 years|Pre-1000 years",
        "5|2021-12-02 00:00:00|2021-12-02 00:00:00|2021-12-02 00:00:00|Escaped new line \\r\\n in field|Escaped new line \\r\\n in field",
        "6|2021-12-02 00:00:00|2021-12-02 00:00:00|2021-12-02 00:00:00|New line\r\nin field|No new line",
    };
    EXPECT_EQ(Rows(rs), expected);
    // The joined texts above cannot show a value's type, so the number and the date are also read
    // as variants.
    QVariant v;
    ASSERT_TRUE(rs.GetValue(0, u"IDCol", v));
    EXPECT_EQ(v.m_vt, QVT_I4);
    ASSERT_TRUE(rs.GetValue(0, u"DateTimeCol", v));
    EXPECT_EQ(v.m_vt, QVT_DATE);
    ExpectWritesRefused(database, u"SELECT * FROM DateTest", u"ShortTextCol");
    EXPECT_EQ(ReadBytes(path), before);
}

namespace {

// Makes a real Excel 97 workbook with Debian's python3-xlwt; false when the
// writer is not installed.
bool MakeWorkbook(const TempFolder& folder, std::u16string_view path) {
    std::u16string script = folder / u"make_xls.py";
    // The header row has a blank fifth name and a repeated 商品名, to bring out the names made up for
    // them. Excel keeps dates as numbers, so the date cells need the date format to be recognised
    // as dates. A None is not written at all, which leaves a truly missing cell, and the sheet 空
    // gets no cells.
    WriteBytes(script,
               "import sys, datetime, xlwt\n"
               "book = xlwt.Workbook(encoding='utf-8')\n"
               "sheet = book.add_sheet('商品')\n"
               "dates = xlwt.easyxf(num_format_str='yyyy-mm-dd')\n"
               "rows = [['商品ID', '商品名', '価格', '発売日', '', '商品名'],\n"
               "        [101, 'りんご', 300.5, datetime.date(2024, 1, 2), 'x', '00123'],\n"
               "        [102, 'ＭＩＫＡＮ', 150, datetime.date(1999, 12, 31), None, 'b']]\n"
               "for r, row in enumerate(rows):\n"
               "    for c, v in enumerate(row):\n"
               "        if v is None: continue\n"
               "        if isinstance(v, datetime.date): sheet.write(r, c, v, dates)\n"
               "        else: sheet.write(r, c, v)\n"
               "book.add_sheet('空')\n"
               "book.save(sys.argv[1])\n");
    // The quotes keep each path one shell argument; the second path reaches the script as
    // sys.argv[1]. Python's messages are dropped, as the exit status is all that counts.
    std::string command = "/usr/bin/python3 '" + ToFsPath(script).string() + "' '" + ToFsPath(path).string() +
                          "' 2>/dev/null";
    // Any failure gives false, be it no python3, no xlwt or an error in the script itself, and the
    // test is then skipped rather than failed.
    return std::system(command.c_str()) == 0;
}

}  // namespace

TEST(ReadOnlyFile, AnExcelWorkbookGivesOneTablePerSheet) {
    TempFolder folder;
    std::u16string path = folder / u"products.xls";
    if (!MakeWorkbook(folder, path)) GTEST_SKIP() << "python3-xlwt is not installed";
    QDaoDatabase database;
    database.SetPath(path);
    ASSERT_EQ(database.GetKind(), QDK_EXCEL);
    ASSERT_TRUE(database.Open(true)) << Utf8(database.GetLastError());
    ASSERT_EQ(database.GetSchema().size(), 1u);  // the empty sheet has no fields
    const QTableSchema& table = database.GetSchema()[0];
    EXPECT_EQ(table.m_info.m_strName, u"商品$");
    // A blank header is named after its position counted from 1, so the fifth column becomes F5,
    // and the second 商品名 gets the suffix _2.
    EXPECT_EQ(table.m_fieldNames,
              (std::vector<std::u16string>{u"商品ID", u"商品名", u"価格", u"発売日", u"F5", u"商品名_2"}));
    // The types follow the cells: 101 and 102 make a whole-number column, while 300.5 beside 150
    // makes a double one. The last column is text, which keeps the zeros of "00123".
    std::uint16_t types[] = {QDB_LONG, QDB_TEXT, QDB_DOUBLE, QDB_DATE, QDB_TEXT, QDB_TEXT};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(table.m_fields[std::size_t(i)].m_nType, types[i]) << i;
    QDaoRecordset rs(&database);
    ASSERT_EQ(OpenRecordsetReadOnly(rs, u"SELECT * FROM [商品$]", true), 2);
    EXPECT_EQ(Rows(rs), (std::vector<std::string>{"101|りんご|300.5|2024-01-02 00:00:00|x|00123",
                                                 "102|ＭＩＫＡＮ|150|1999-12-31 00:00:00||b"}));
    ExpectWritesRefused(database, u"SELECT * FROM [商品$]", u"商品名");
}

TEST(ReadOnlyFile, CsvFilesInUtf8OrCp932ReadAsOneTableOfTexts) {
    TempFolder folder;
    // One body covers the awkward cases: a blank and a repeated header, a comma, a line break and
    // doubled quotes inside quoted fields, a short row ended by a bare line feed, and a last row
    // with no line end.
    const std::string body = "商品ID,商品名,,説明,商品ID\r\n"
                             "00123,\"りんご, 青森\",x,\"二行\r\nの\"\"説明\"\"\",1\r\n"
                             "2,みかん\n"
                             "3,ぶどう,y,z,w";
    // The same body in three encodings must give the same names and rows. With the byte order
    // mark, the first field must still be called 商品ID, without the mark stuck to it.
    struct Case {
        const char16_t* name;
        std::string bytes;
    } cases[] = {
        {u"utf8.csv", body},
        {u"bom.csv", "\xEF\xBB\xBF" + body},
        {u"sjis.csv", WideToAnsi(Utf8ToWide(body))},
    };
    for (const Case& c : cases) {
        std::u16string path = folder / c.name;
        WriteBytes(path, c.bytes);
        QDaoDatabase database;
        database.SetPath(path);
        ASSERT_TRUE(database.Open(true)) << Utf8(c.name) << ": " << Utf8(database.GetLastError());
        ASSERT_EQ(database.GetSchema().size(), 1u);
        // The four characters of ".csv" are cut and "#csv" is put on, so "utf8.csv" becomes
        // "utf8#csv". The # is why the queries below quote the name.
        std::u16string table = std::u16string(c.name).substr(0, std::u16string(c.name).size() - 4) + u"#csv";
        EXPECT_EQ(database.GetSchema()[0].m_info.m_strName, table);
        EXPECT_EQ(database.GetSchema()[0].m_fieldNames,
                  (std::vector<std::u16string>{u"商品ID", u"商品名", u"F3", u"説明", u"商品ID_2"}));
        QDaoRecordset rs(&database);
        ASSERT_EQ(OpenRecordsetReadOnly(rs, u"SELECT * FROM " + QuoteSqlIdentifier(table), false), 3);
        // No column is turned into numbers, so "00123" keeps its zeros, and the short row is
        // filled up with empty fields.
        EXPECT_EQ(Rows(rs), (std::vector<std::string>{"00123|りんご, 青森|x|二行\r\nの\"説明\"|1", "2|みかん|||",
                                                     "3|ぶどう|y|z|w"}))
            << Utf8(c.name);
        ExpectWritesRefused(database, u"SELECT * FROM " + QuoteSqlIdentifier(table), u"商品名");
    }
}

TEST(ReadOnlyFile, MalformedCsvFilesAreRefusedWithTheLine) {
    TempFolder folder;
    std::string wide = "a";
    for (int i = 0; i < 5000; ++i) wide += ",a";
    struct Case {
        const char16_t* name;
        std::string bytes;
        const char16_t* expected;
    } cases[] = {
        {u"quote.csv", "a,b\r\n1,2\r\n3,\"open\r\nstill open", u"3 行目: 引用符"},
        {u"wide.csv", "a\r\n" + wide, u"2 行目: フィールドの数が多すぎます"},
    };
    for (const Case& c : cases) {
        std::u16string path = folder / c.name;
        WriteBytes(path, c.bytes);
        QDaoDatabase database;
        database.SetPath(path);
        EXPECT_FALSE(database.Open(true));
        EXPECT_NE(database.GetLastError().find(c.expected), std::u16string::npos)
            << Utf8(c.name) << ": " << Utf8(database.GetLastError());
        // A refused file must also be left byte for byte as it was.
        EXPECT_EQ(ReadBytes(path), c.bytes);
    }
    // An empty file is one table with one blank field and no rows.
    WriteBytes(folder / u"empty.csv", "");
    QDaoDatabase empty;
    empty.SetPath(folder / u"empty.csv");
    ASSERT_TRUE(empty.Open(true)) << Utf8(empty.GetLastError());
    EXPECT_EQ(empty.GetSchema()[0].m_info.m_nRecordCount, 0);
}
