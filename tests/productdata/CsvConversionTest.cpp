// The product CSV reader, splitter and record assembly, and the conversion
// of a CP932 fixture into a real SQLite product database with the shipped
// "ZELK" definition file and its column count.

#include "model/QDataSource.h"
#include "model/QJobStatus.h"
#include "model/QWorkspace.h"
#include "model/util/QTextEncoding.h"
#include "productdata/QCsvConversion.h"
#include "productdata/QDaoDatabaseSet.h"
#include "productdata/QDaoRecordset.h"
#include "productdata/QProductDatabase.h"
#include "tests/productdata/ProductDbFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace zelk {
namespace {

using zelk::testing::TempFolder;

// Brackets keep empty fields and field borders visible: the fields a and an empty one become
// "[a][]".
std::string Joined(const std::vector<std::u16string>& fields) {
    std::string out;
    for (const auto& f : fields) out += "[" + WideToUtf8(f) + "]";
    return out;
}

TEST(CsvSplit, TableOfLines) {
    struct Case {
        const char* line;
        int nFields;
        const char* fields;
    } cases[] = {
        {"", 0, ""},
        {"a,\"b,c\",,\"d\"\"e\"", 4, "[a][b,c][][d\"e]"},
        {"a,", 1, "[a]"},                      // a last separator adds no field
        {",a", 2, "[][a]"},                    // a first separator gives an empty field
        {"a,,b", 3, "[a][][b]"},
        {"x\"\"y,z", 2, "[x\"y][z]"},          // pairs of quotes halve in unquoted fields too
        {"\"ab\"cd,e", 2, "[\"ab\"cd][e]"},    // text after the closing quote stays in the field
        {"\"open,x", 3, "[][open][x]"},           // an unclosed quote is skipped
        {"表,ソ,能", 3, "[表][ソ][能]"},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> fields;
        EXPECT_EQ(SplitCsvRecord(Utf8ToWide(c.line), fields), c.nFields) << c.line;
        EXPECT_EQ(Joined(fields), c.fields) << c.line;
    }
    // The end of a field is the index of its separator, 2 in "ab,c", or the length of the text for
    // the last field, 4. An unclosed quote gives back its own position, 0, which fits the table's
    // case of an open quote, where an empty field comes first.
    EXPECT_EQ(FindCsvFieldEnd(u"ab,c", 0, 5), 2);
    EXPECT_EQ(FindCsvFieldEnd(u"ab,c", 3, 5), 4);
    EXPECT_EQ(FindCsvFieldEnd(u"\"a,b", 0, 5), 0);
}

void WriteCp932(const std::u16string& path, std::u16string_view text) {
    // Binary mode keeps the line ends as given; in text mode Windows would turn each \n into \r\n.
    // The stream closes on return, so a reader opened next finds the whole file.
    std::ofstream out(ToFsPath(path), std::ios::binary);
    out << WideToAnsi(text);
}

// Lines are gathered until a record has at least nColumns fields. "a,b," counts as two fields
// because a last separator adds none, so with three columns the next line is appended and the
// record ends with five.
TEST(CsvRecord, AssemblyTable) {
    struct Case {
        const char16_t* text;
        int nColumns;
        std::vector<std::string> records;  // "!" marks a record the file ended inside
    } cases[] = {
        {u"a,b,c\r\nd,e,f\r\n", 3, {"[a][b][c]", "[d][e][f]"}},
        {u"a,\"b\nc\",d\n", 3, {"[a][bc][d]"}},          // the quoted line break disappears
        {u"\r\na,b,c\n", 3, {"[a][b][c]"}},              // an empty line joins the next record
        {u"a,b,\r\nc,d,e\r\n", 3, {"[a][b][c][d][e]"}},  // a trailing comma pulls in the next line
        {u"a,b\n", 3, {"![a][b]"}},
        {u"表ソ能,～－①,髙ｶﾅ\n", 3, {"[表ソ能][～－①][髙ｶﾅ]"}},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        const std::u16string path = folder.Path() + u"/r.csv";
        WriteCp932(path, c.text);
        QCp932LineReader reader;
        ASSERT_TRUE(reader.Open(path));
        std::vector<std::string> got;
        std::vector<std::u16string> fields;
        bool bComplete = false;
        // ReadCsvRecord also returns true for a record cut off by the end of the file. bComplete
        // tells it from a whole one, as with "a,b", where two of three fields arrived.
        while (ReadCsvRecord(reader, c.nColumns, fields, bComplete))
            got.push_back((bComplete ? "" : "!") + Joined(fields));
        EXPECT_EQ(got, c.records) << WideToUtf8(c.text);
    }
    // The free-text fields 11 to 13 take one or two extra fields.
    std::u16string line;
    // The line holds 14 fields, 0 to 13. With 13 columns one is too many, so 10 and 11 share index
    // 10 and 12 moves to index 11. With 12 columns 10, 11 and 12 are joined and 13 follows. The
    // commas between joined fields are kept.
    for (int i = 0; i < 14; ++i) line += (i ? u"," : u"") + Utf8ToWide(std::to_string(i));
    for (auto [nColumns, field10] : {std::pair{13, "10,11"}, std::pair{12, "10,11,12"}}) {
        const std::u16string path = folder.Path() + u"/j.csv";
        WriteCp932(path, line + u"\n");
        QCp932LineReader reader;
        ASSERT_TRUE(reader.Open(path));
        std::vector<std::u16string> fields;
        bool bComplete = false;
        ASSERT_TRUE(ReadCsvRecord(reader, nColumns, fields, bComplete));
        ASSERT_EQ(static_cast<int>(fields.size()), nColumns);
        EXPECT_EQ(WideToUtf8(fields[10]), field10);
        EXPECT_EQ(WideToUtf8(fields[11]), nColumns == 13 ? "12" : "13");
    }
}

// The line reader against the whole-text conversion: the same lines, the
// same characters, whatever the bytes and wherever its reading blocks end.
TEST(CsvRecord, LinesReadAsTheirWholeTextConverts) {
    const std::string big(3 << 19, 'a');  // beyond one reading block
    // Some literals are cut in two, as after \x80, because a hex escape would take the following b
    // as one more digit. The text with NUL bytes is given its length, or it would end at the first
    // one.
    const std::string cases[] = {
        "表\x95\\ソ\x83\\能\x94\\,ｶﾅ\xb6\xc5\r\nabc\r\n",  // second bytes that are backslashes
        "a\x81\r\n\x81",            // a first byte before the line end, and at the file's end
        "\x81 a\x80" "b\xa0" "c\xfd\xfe\xff\n",  // bytes that are no CP932
        "\x81\x81\x41\x42\x82\xa0" "A",        // an unmapped pair, then a first byte with a letter after it
        "x\ry\r\n\r\n\n",             // a lone CR stays; empty lines stay
        big + "\x95\\" + big + "\n髙",
        std::string("\0a\0", 3) + "\n",
    };
    TempFolder folder;
    for (const std::string& bytes : cases) {
        const std::u16string path = folder.Path() + u"/l.csv";
        {
            std::ofstream out(ToFsPath(path), std::ios::binary);
            out << bytes;
        }
        std::vector<std::u16string> expected;
        // The expected lines come from cutting the bytes first and converting each piece. That
        // works because 0x0A is never the second byte of a CP932 character. The loop stops once
        // start reaches the size, so a final line break adds no empty line.
        for (std::size_t start = 0; start < bytes.size();) {
            std::size_t end = bytes.find('\n', start);
            if (end == std::string::npos) end = bytes.size();
            std::string line = bytes.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            expected.push_back(AnsiToWide(line));
            start = end + 1;
        }
        QCp932LineReader reader;
        ASSERT_TRUE(reader.Open(path));
        std::vector<std::u16string> got;
        std::u16string line;
        while (reader.ReadLine(line)) got.push_back(line);
        EXPECT_EQ(got, expected) << bytes.substr(0, 40);
    }
}

QDataSourceDb ShippedDefinition() {
    QDataSource source;
    EXPECT_TRUE(source.LoadDefinition(Utf8ToWide(ZELK_SOURCE_DIR "/res/root/data_source/zelk.ini"), u""));
    return source.m_db;
}

std::u16string FixturePath() { return Utf8ToWide(ZELK_SOURCE_DIR "/tests/fixtures/csv/products.csv"); }

// Runs the worker function on the calling thread, so the result is there on return. The job holds
// only a pointer to the status. One status can serve several runs, since the inputs and the state
// are set anew each time.
std::int32_t RunConversion(QJobStatus& status, const QDataSourceDb& definition, const std::u16string& csv,
                           const std::u16string& database, int nColumns) {
    QCsvConversionJob job;
    job.m_pStatus = &status;
    job.m_definition = definition;
    job.m_bHasDefinition = true;
    status.m_strSourceFile = csv;
    status.m_strDatabaseFile = database;
    status.m_strTableName = u"商品";
    status.m_nColumnCount = nColumns;
    // Set last, when the inputs are in place: CsvConversionThread does nothing unless it finds the
    // running state.
    status.SetState(QJS_RUNNING);
    CsvConversionThread(job);
    return status.GetState();
}

using Rows = std::map<std::string, std::map<std::string, std::string>>;

// Reads the products back by product ID and then field name, in UTF-8. Two records with the same
// ID would fall together here, the later one winning, so the log and the genre lists also matter
// when checking the merge.
Rows ReadProducts(const std::u16string& database) {
    QDaoDatabaseSet databases;
    QDaoDatabase* pDatabase = databases.FindById(databases.Open(database));
    EXPECT_TRUE(pDatabase && pDatabase->Open(true));
    Rows rows;
    if (!pDatabase) return rows;
    QDaoRecordset records(pDatabase);
    const int nCount = OpenRecordsetReadOnly(records, u"SELECT * FROM 商品;", true);
    for (int r = 0; r < nCount; ++r) {
        std::map<std::string, std::string> row;
        for (const char* field : {"商品ID", "ショップ名", "商品名", "メーカー名", "キャッチコピー", "商品詳細", "価格",
                                  "配送間隔", "リンクＵＲＬ", "商品ジャンル"}) {
            std::u16string text;
            GetRecordFieldText(records, r, Utf8ToWide(field), text);
            row[field] = WideToUtf8(text);
        }
        rows[row["商品ID"]] = row;
    }
    return rows;
}

TEST(CsvConversion, FixtureIntoProductDatabase) {
    TempFolder folder;
    const std::u16string database = folder.Path() + u"/Zelmart.mdb";
    std::u16string error;
    ASSERT_TRUE(CreateBlankProductDatabase(database, error)) << WideToUtf8(error);
    const QDataSourceDb definition = ShippedDefinition();
    QJobStatus status;
    ASSERT_EQ(RunConversion(status, definition, FixturePath(), database, definition.m_nCsvColumns), QJS_FINISHED)
        << WideToUtf8(status.GetSnapshot().strLog);
    const QJobSnapshot snapshot = status.GetSnapshot();
    EXPECT_EQ(snapshot.nAddedRecords, 7);
    EXPECT_EQ(snapshot.nErrors, 2);  // three extra fields; the trailing comma at the file's end
    // Seven records go in and two are merged away as duplicates, which leaves the five products
    // below. The whole log is compared, so a changed wording or order of steps fails here.
    EXPECT_EQ(WideToUtf8(snapshot.strLog),
              "ソース CSV ファイル [products.csv]\r\n"
              "CSVファイルをMDBへ変換しています。\r\n"
              " 追加レコード [7]\r\n エラーデータ [2]\r\n"
              "重複IDのデータを１つにまとめています。\r\n"
              "重複IDのデータを削除しています。\r\n"
              "2 個の重複レコードを処理しました。\r\n");
    EXPECT_FALSE(std::filesystem::exists(ToFsPath(WorkingCopyPath(database))));

    const Rows rows = ReadProducts(database);
    ASSERT_EQ(rows.size(), 5u);
    const auto& p1 = rows.at("1001");
    // 髙 and the ① further down are characters that CP932 has and JIS X 0208 lacks, so a plain
    // Shift_JIS table would lose them.
    EXPECT_EQ(p1.at("ショップ名"), "髙橋ｶﾅ店");
    EXPECT_EQ(p1.at("商品名"), "表示,ソ能 \"特価\"");
    EXPECT_EQ(p1.at("メーカー名"), "メーカー①");
    EXPECT_EQ(p1.at("キャッチコピー"), "表 ソ 能");
    // CP932 maps these two signs to the full-width tilde and hyphen-minus. Other Shift_JIS tables
    // give U+301C and U+2212, and the comparison would fail.
    EXPECT_EQ(p1.at("商品詳細"), "波～ダッシュ－");
    EXPECT_EQ(p1.at("価格"), "1980");
    EXPECT_EQ(p1.at("リンクＵＲＬ"), "http://example.jp/1001");
    // The genres of the records merged under 1001 are strung together with semicolons. A product
    // with a single genre, such as 1002, has none at the end.
    EXPECT_EQ(p1.at("商品ジャンル"), "・家電>冷蔵庫>大型>;・雑貨>台所>鍋>;・本>文庫>小説>;");
    EXPECT_EQ(rows.at("1002").at("商品詳細"), "一行目二行目");
    EXPECT_EQ(rows.at("1002").at("商品ジャンル"), "・家電>小物>電池>");
    EXPECT_EQ(rows.at("1003").at("配送間隔"), "翌日,発送");
    EXPECT_EQ(rows.at("1003").at("商品ジャンル"), "・食品>菓子>飴>");
    EXPECT_EQ(rows.at("1005").at("商品ジャンル"), "・>>他>");
    EXPECT_EQ(rows.at("1007").at("配送間隔"), "翌日,午前,発送");
    // "zzz" plays no part in the answer while a name is recorded; the next test asks with an empty
    // text and gets the same file.
    EXPECT_EQ(FindRecordedDataFile(database, u"zzz"), u"products.csv");
}

TEST(CsvConversion, FailuresLeaveThePreviousDatabase) {
    TempFolder folder;
    const std::u16string database = folder.Path() + u"/Zelmart.mdb";
    std::u16string error;
    ASSERT_TRUE(CreateBlankProductDatabase(database, error));
    const QDataSourceDb definition = ShippedDefinition();
    const int nColumns = definition.m_nCsvColumns;
    QJobStatus status;
    ASSERT_EQ(RunConversion(status, definition, FixturePath(), database, nColumns), QJS_FINISHED);
    const Rows before = ReadProducts(database);

    // A missing source, a missing database and a column count of 0 each get their own state.
    // RunConversion puts the shared status back to running before each call.
    EXPECT_EQ(RunConversion(status, definition, folder.Path() + u"/none.csv", database, nColumns), QJS_NO_SOURCE_FILE);
    EXPECT_EQ(RunConversion(status, definition, FixturePath(), folder.Path() + u"/none.mdb", nColumns),
              QJS_NO_DATABASE_FILE);
    EXPECT_EQ(RunConversion(status, definition, FixturePath(), database, 0), QJS_BAD_COLUMN_COUNT);
    // A table that is not there: the conversion fails and says so.
    QJobStatus failed;
    // Set up by hand because RunConversion always names the table 商品.
    QCsvConversionJob job;
    job.m_pStatus = &failed;
    job.m_definition = definition;
    job.m_bHasDefinition = true;
    failed.m_strSourceFile = FixturePath();
    failed.m_strDatabaseFile = database;
    failed.m_strTableName = u"存在しない";
    failed.m_nColumnCount = nColumns;
    failed.SetState(QJS_RUNNING);
    CsvConversionThread(job);
    EXPECT_EQ(failed.GetState(), QJS_DATABASE_UNREADABLE);
    EXPECT_NE(WideToUtf8(failed.GetSnapshot().strLog).find("以前のデータベースはそのまま"), std::string::npos);
    EXPECT_EQ(ReadProducts(database), before);
    EXPECT_EQ(FindRecordedDataFile(database, u""), u"products.csv");
    // A job that finds no state 1 does not run.
    QJobStatus idle;
    QCsvConversionJob idleJob;
    idleJob.m_pStatus = &idle;
    idleJob.m_bHasDefinition = true;
    CsvConversionThread(idleJob);
    EXPECT_EQ(idle.GetState(), QJS_NOT_STARTED);
}

TEST(CsvConversion, RefusedRowsAreErrors) {
    TempFolder folder;
    const std::u16string database = folder.Path() + u"/Zelmart.mdb";
    std::u16string error;
    ASSERT_TRUE(CreateBlankProductDatabase(database, error));
    const QDataSourceDb definition = ShippedDefinition();
    // Gives a full row: nine fields written out, with the price at index 8, then "1" from index 9
    // up to the definition's column count. A shorter row would draw in the next line.
    auto row = [&](std::u16string_view id, std::u16string_view price) {
        std::u16string line = std::u16string(id) + u",1,店,品,製,キ,詳,コ," + std::u16string(price);
        for (int i = 9; i < definition.m_nCsvColumns; ++i) line += u",1";
        return line + u"\r\n";
    };
    const std::u16string csv = folder.Path() + u"/bad.csv";
    // The bad price stands in the middle, so product 3 shows that the conversion goes on after a
    // refused row: two added, one error.
    WriteCp932(csv, row(u"1", u"100") + row(u"2", u"高い") + row(u"3", u"300"));
    QJobStatus status;
    ASSERT_EQ(RunConversion(status, definition, csv, database, definition.m_nCsvColumns), QJS_FINISHED);
    EXPECT_EQ(status.GetSnapshot().nAddedRecords, 2);
    EXPECT_EQ(status.GetSnapshot().nErrors, 1);
    const Rows rows = ReadProducts(database);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.at("3").at("価格"), "300");
}

TEST(CsvConversion, StartRunsTheWorkerForTheWorkspace) {
    TempFolder folder;
    QWorkspace workspace;
    ASSERT_TRUE(workspace.m_dataSources.Add(Utf8ToWide(ZELK_SOURCE_DIR "/res/root/data_source/zelk.ini"), u"ZELK"));
    const std::u16string database = folder.Path() + u"/Zelmart.mdb";
    std::u16string error;
    ASSERT_TRUE(CreateBlankProductDatabase(database, error));
    const int nColumns = workspace.m_dataSources.Find(u"ZELK")->m_db.m_nCsvColumns;
    QCsvConversion conversion;
    ASSERT_TRUE(conversion.Start(workspace, FixturePath(), database, u"商品", nColumns));
    // The worker reports into workspace.m_jobStatus, so the snapshot shows the final result only
    // after Wait.
    conversion.Wait();
    const QJobSnapshot snapshot = workspace.m_jobStatus.GetSnapshot();
    EXPECT_EQ(snapshot.nState, QJS_FINISHED);
    EXPECT_EQ(snapshot.nPhase, QJP_MERGING);
    EXPECT_EQ(snapshot.nAddedRecords, 7);
    EXPECT_EQ(ReadProducts(database).size(), 5u);
    std::u16string name;
    EXPECT_EQ(FindRecordedDataFile(workspace, name, database), u"products.csv");

    // Without a "ZELK" definition the job cannot run, and says so in its state.
    QWorkspace bare;
    ASSERT_TRUE(conversion.Start(bare, FixturePath(), database, u"商品", nColumns));
    // Start returned true although the job cannot run, so the outcome has to be read from the
    // state. Wait comes first because bare must outlive the worker.
    conversion.Wait();
    EXPECT_EQ(bare.m_jobStatus.GetState(), QJS_NOT_STARTED);
}

}  // namespace
}  // namespace zelk
