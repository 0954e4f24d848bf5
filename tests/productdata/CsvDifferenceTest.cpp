// Difference files applied to a product database converted from the CP932
// fixture, through the shipped "ZELK" definition file: its field list and
// its column count, which is the service's 27-column layout.

#include "model/QDataSource.h"
#include "model/QJobStatus.h"
#include "model/QWorkspace.h"
#include "model/util/QTextEncoding.h"
#include "productdata/QCsvConversion.h"
#include "productdata/QCsvDifference.h"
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
// The service's layout: the change code is the last of 27 columns.
constexpr int kColumns = 27;

std::u16string ShippedDefinitionFile() { return Utf8ToWide(ZELK_SOURCE_DIR "/res/root/data_source/zelk.ini"); }
std::u16string FixtureFile(const char* name) { return Utf8ToWide(std::string(ZELK_SOURCE_DIR "/tests/fixtures/csv/") + name); }

// A difference record: ID, name, genre and change code in a 27-column row.
std::string DiffRow(const std::string& id, const std::string& name, const std::string& code) {
    // "0" fills the fields that do not matter here. The change code at index 26 ends the row; were
    // it empty, the last separator would add no field and the row would count only 26.
    std::vector<std::string> fields(kColumns, "0");
    fields[0] = id;
    fields[3] = name;
    fields[8] = "500";
    fields[19] = "新";
    fields[20] = "分類";
    fields[21] = "細目";
    fields[26] = code;
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + fields[i];
    return line + "\r\n";
}

// A record whose price is no number: the table refuses it.
std::string BadPrice(const std::string& id, const std::string& code) {
    std::string row = DiffRow(id, "不正", code);
    // With both commas in the search text only a whole field can match, and the first one that
    // does is the price at index 8. The 5 covers the commas too, so the row keeps its 27 fields.
    return row.replace(row.find(",500,"), 5, ",abc,");
}

void WriteCp932(const std::u16string& path, const std::string& utf8) {
    std::ofstream out(ToFsPath(path), std::ios::binary);
    out << WideToAnsi(Utf8ToWide(utf8));
}

// The comparison takes in both time stamps, so a record rewritten at a later time differs even
// when its content is the same.
struct Product {
    std::string name, genre, ship, created, updated;
    bool operator==(const Product&) const = default;
};

// A database that cannot be opened gives an empty map and no failure of its own; it shows in the
// callers' checks on the size or on a product.
std::map<std::string, Product> ReadProducts(const std::u16string& database) {
    QDaoDatabaseSet databases;
    QDaoDatabase* pDatabase = databases.FindById(databases.Open(database));
    std::map<std::string, Product> rows;
    if (!pDatabase || !pDatabase->Open(true)) return rows;
    QDaoRecordset records(pDatabase);
    const int nCount = OpenRecordsetReadOnly(records, u"SELECT * FROM 商品;", true);
    for (int r = 0; r < nCount; ++r) {
        std::u16string id, name, genre, ship, created, updated;
        GetRecordFieldText(records, r, u"商品ID", id);
        GetRecordFieldText(records, r, u"商品名", name);
        GetRecordFieldText(records, r, u"商品ジャンル", genre);
        GetRecordFieldText(records, r, u"配送間隔", ship);
        QVariant value;
        records.GetValue(r, u"作成日時", value);
        VariantToText(value, created);
        records.GetValue(r, u"更新日時", value);
        VariantToText(value, updated);
        rows[WideToUtf8(id)] = {WideToUtf8(name), WideToUtf8(genre), WideToUtf8(ship), WideToUtf8(created),
                                WideToUtf8(updated)};
    }
    return rows;
}

// The query has no ORDER BY. The tests expect the name of the converted file first and that of the
// difference file after it.
std::vector<std::string> RecordedNames(const std::u16string& database) {
    QDaoDatabaseSet databases;
    QDaoDatabase* pDatabase = databases.FindById(databases.Open(database));
    std::vector<std::string> names;
    if (!pDatabase || !pDatabase->Open(true)) return names;
    QDaoRecordset records(pDatabase);
    const int nCount = OpenRecordsetReadOnly(records, u"SELECT * FROM データファイル;", true);
    for (int r = 0; r < nCount; ++r) {
        std::u16string name;
        GetRecordFieldText(records, r, kDataFileField, name);
        names.push_back(WideToUtf8(name));
    }
    return names;
}

// The constructor converts the fixture on the calling thread, so each test starts from five
// products and one recorded name, products.csv. The members are initialised before its body runs,
// although they are declared below it.
struct DiffDatabase {
    DiffDatabase() {
        QDataSource source;
        EXPECT_TRUE(source.LoadDefinition(ShippedDefinitionFile(), u""));
        definition = source.m_db;
        // DiffRow builds rows of kColumns fields; with another count in the shipped definition
        // they would be read as too short or too long.
        EXPECT_EQ(definition.m_nCsvColumns, kColumns);
        std::u16string error;
        EXPECT_TRUE(CreateBlankProductDatabase(database, error));
        QJobStatus status;
        QCsvConversionJob job;
        job.m_pStatus = &status;
        job.m_definition = definition;
        job.m_bHasDefinition = true;
        status.m_strSourceFile = FixtureFile("products.csv");
        status.m_strDatabaseFile = database;
        status.m_strTableName = u"商品";
        status.m_nColumnCount = definition.m_nCsvColumns;
        status.SetState(QJS_RUNNING);
        CsvConversionThread(job);
        EXPECT_EQ(status.GetState(), QJS_FINISHED);
    }
    // The answer is the number of products added, changed or deleted, or one of the QDIFF codes
    // when the file was not applied.
    int Apply(const std::u16string& path) {
        return ApplyDifferenceCsv(definition, path, database, u"商品", definition.m_nCsvColumns);
    }
    std::vector<std::string> Recorded() { return RecordedNames(database); }
    // Must stay ahead of database, whose initialiser asks folder for its path: members are
    // initialised in the order of declaration. They are destroyed in reverse, so the folder
    // outlives the rest.
    TempFolder folder;
    std::u16string database = folder.Path() + u"/Zelmart.mdb";
    QDataSourceDb definition;
};

TEST(CsvDifference, EveryChangeCodeAppliedAndRecorded) {
    DiffDatabase db;
    const auto before = ReadProducts(db.database);
    const std::u16string path = db.folder.Path() + u"/Diff_0001.csv";
    // Three of the nine records count: 2001 is added, 1001 changed, with the blanks around its
    // code ignored, and 1002 deleted. The others have an unknown code, change or delete a missing
    // product (9999, 8888), add one that exists (1003) or carry a price that is refused (2002,
    // 1003).
    WriteCp932(path, DiffRow("2001", "新商品～", "1") + DiffRow("1001", "変更後", " 2 ") + DiffRow("1002", "", "3") +
                         DiffRow("1003", "無視", "x") + DiffRow("9999", "無い", "2") + DiffRow("1003", "既存", "1") +
                         DiffRow("8888", "無い", "3") + BadPrice("2002", "1") + BadPrice("1003", "2"));
    EXPECT_EQ(db.Apply(path), 3);  // the refused records count not
    const auto after = ReadProducts(db.database);
    ASSERT_EQ(after.size(), 5u);  // 2001 added, 2002 refused, 1002 deleted
    EXPECT_EQ(after.at("2001").name, "新商品～");
    EXPECT_EQ(after.at("2001").genre, "・新>分類>細目>");
    EXPECT_FALSE(after.at("2001").created.empty());
    EXPECT_FALSE(after.at("2001").updated.empty());
    EXPECT_EQ(after.at("1001").name, "変更後");
    EXPECT_EQ(after.at("1001").genre, "・家電>冷蔵庫>大型>;・雑貨>台所>鍋>;・本>文庫>小説>;");  // merged list kept
    EXPECT_EQ(after.count("1002"), 0u);
    // Three records were aimed at 1003: an unknown code, an addition and a bad price. Whole
    // products are compared, so even its time of change must be the old one.
    EXPECT_EQ(after.at("1003"), before.at("1003"));
    EXPECT_EQ(after.at("1005"), before.at("1005"));
    EXPECT_EQ(after.at("1007"), before.at("1007"));
    // The name is recorded in small letters: Diff_0001.csv becomes diff_0001.csv.
    EXPECT_EQ(db.Recorded(), (std::vector<std::string>{"products.csv", "diff_0001.csv"}));

    // The same file again, also under another case, changes nothing.
    EXPECT_EQ(db.Apply(path), QDIFF_ALREADY_APPLIED);
    const std::u16string upper = db.folder.Path() + u"/DIFF_0001.CSV";
    // The content is new, so the refusal rests on the name alone. Where file names ignore case
    // this writes over the first file; elsewhere it makes a second one.
    WriteCp932(upper, DiffRow("3001", "二度目", "1"));
    EXPECT_EQ(db.Apply(upper), QDIFF_ALREADY_APPLIED);
    EXPECT_EQ(ReadProducts(db.database), after);
}

TEST(CsvDifference, FilesNotAppliedAreNotRecorded) {
    DiffDatabase db;
    const auto before = ReadProducts(db.database);
    EXPECT_EQ(db.Apply(db.folder.Path() + u"/missing.csv"), QDIFF_NO_FILE);
    const std::u16string path = db.folder.Path() + u"/diff_0002.csv";
    WriteCp932(path, std::string(29, 'a'));
    EXPECT_EQ(db.Apply(path), QDIFF_SHORT_FILE);
    EXPECT_EQ(db.Recorded(), (std::vector<std::string>{"products.csv"}));
    // The file still holds the 29 letters that were just found too short, yet the answer is the
    // missing database, so that check comes before the one on length.
    EXPECT_EQ(ApplyDifferenceCsv(db.definition, path, db.folder.Path() + u"/none.mdb", u"商品", kColumns),
              QDIFF_NO_DATABASE);
    // A file whose writes fail leaves neither changes nor its name.
    WriteCp932(path, DiffRow("4001", "追加", "1"));
    // The missing table makes the write fail. Since the name is then not recorded, the same file
    // can still be applied later, as the last step shows.
    EXPECT_EQ(ApplyDifferenceCsv(db.definition, path, db.database, u"存在しない", kColumns), QDIFF_DATABASE_FAILED);
    EXPECT_EQ(db.Recorded(), (std::vector<std::string>{"products.csv"}));
    EXPECT_EQ(ReadProducts(db.database), before);
    // Once whole, the same file applies.
    EXPECT_EQ(db.Apply(path), 1);
    EXPECT_EQ(ReadProducts(db.database).at("4001").name, "追加");
}

// The product data update's road: the workspace's definition read from the
// shipped file converts the full data file and then applies the fixture's
// difference file of every change code with the definition's column count.
TEST(CsvDifference, FixtureDifferencesThroughTheShippedDefinition) {
    TempFolder folder;
    QWorkspace workspace;
    ASSERT_TRUE(workspace.m_dataSources.Add(ShippedDefinitionFile(), u"ZELK"));
    const int nColumns = workspace.m_dataSources.Find(u"ZELK")->m_db.m_nCsvColumns;
    const std::u16string database = folder.Path() + u"/Zelmart.mdb";
    std::u16string error;
    ASSERT_TRUE(CreateBlankProductDatabase(database, error));
    // Named as the service names them, so the data file stays the recorded one.
    const std::u16string data = folder.Path() + u"/zelmart_1219_all.csv";
    const std::u16string diff = folder.Path() + u"/zelmart_1220_diff.csv";
    // The fixtures are copied because the recorded name is the file's own name, and theirs do not
    // follow the service's pattern.
    std::filesystem::copy_file(ToFsPath(FixtureFile("products.csv")), ToFsPath(data));
    std::filesystem::copy_file(ToFsPath(FixtureFile("products_diff.csv")), ToFsPath(diff));
    QCsvConversion conversion;
    ASSERT_TRUE(conversion.Start(workspace, data, database, u"商品", nColumns));
    conversion.Wait();
    ASSERT_EQ(workspace.m_jobStatus.GetState(), QJS_FINISHED);
    const auto before = ReadProducts(database);

    // Add 2001 and 2003 (its free text joined), change 1001, delete 1002;
    // the rest names no product, an existing one, no code or a bad price.
    EXPECT_EQ(ApplyDifferenceCsv(workspace, diff, database, u"商品", &nColumns), 4);
    const auto after = ReadProducts(database);
    std::vector<std::string> ids;
    // The map is ordered by ID, so the list comes out sorted: the five products, less 1002, plus
    // 2001 and 2003.
    for (const auto& [id, product] : after) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<std::string>{"1001", "1003", "1005", "1007", "2001", "2003"}));
    EXPECT_EQ(after.at("2001").name, "新商品～");
    EXPECT_EQ(after.at("2001").genre, "・新>分類>細目>");
    EXPECT_EQ(after.at("2003").name, "自由文の追加");
    EXPECT_EQ(after.at("2003").ship, "翌日,発送");
    EXPECT_EQ(after.at("1001").name, "変更後");
    EXPECT_EQ(after.at("1001").genre, before.at("1001").genre);
    for (const char* id : {"1003", "1005", "1007"}) EXPECT_EQ(after.at(id), before.at(id)) << id;
    EXPECT_EQ(RecordedNames(database), (std::vector<std::string>{"zelmart_1219_all.csv", "zelmart_1220_diff.csv"}));
    std::u16string name;
    // Two names are recorded now, and the full data file is still the one found, not the later
    // difference.
    EXPECT_EQ(FindRecordedDataFile(workspace, name, database), u"zelmart_1219_all.csv");

    EXPECT_EQ(ApplyDifferenceCsv(workspace, diff, database, u"商品", &nColumns), QDIFF_ALREADY_APPLIED);
    EXPECT_EQ(ReadProducts(database), after);
}

}  // namespace
}  // namespace zelk
