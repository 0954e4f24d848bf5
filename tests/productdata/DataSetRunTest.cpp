// Data sets run over a real SQLite product database through the installed
// product-data services: selection and order, the product marks and the
// record lists, nested data sets, reading result fields, a data source
// whose database is missing, and the change stamp that page builds rely on.

#include "model/QCondition.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QDataSource.h"
#include "model/QProductData.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "platform/QSqlConnection.h"
#include "productdata/QDataSetRunner.h"
#include "productdata/QProductDataServices.h"
#include "productdata/QProductDatabase.h"
#include "productdata/QQueryResult.h"
#include "tests/engine/EngineFixtures.h"
#include "tests/productdata/ProductDbFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace zelk;
using zelk::testing::RunSql;
using zelk::testing::TempFolder;
using zelk::testing::Utf8;
using zelk::test::RecordingNotifier;

namespace {

std::u16string ShippedDefinition(std::u16string_view file) {
    return FromFsPath(std::filesystem::path(ZELK_SOURCE_DIR) / "res" / "root" / "data_source" / std::u16string(file));
}

std::vector<std::int32_t> Ids(const QRecordIdList& list) { return list.GetIds(); }

// A workspace with the shipped "ZELK" source over a product database of six
// products (ids 101 to 106, prices 600 to 3100), the services installed and
// the pool set up; a data object of that source owns the data sets.
class DataSetRun : public ::testing::Test {
protected:
    DataSetRun() {
        m_workspace.m_strRootFolder = m_folder.Path() + u"\\";
        EXPECT_TRUE(m_workspace.m_dataSources.Add(ShippedDefinition(u"zelk.ini"), u"ZELK"));
        const std::u16string path = m_workspace.GetProductDataPath(0);
        EXPECT_TRUE(CreateFolderChain(path));
        std::u16string error;
        EXPECT_TRUE(CreateBlankProductDatabase(path, error)) << Utf8(error);
        RunSql(path,
               u"INSERT INTO 商品 (データID, 商品ID, 商品名, 価格, 在庫フラグ) VALUES "
               u"(1, 101, '木の皿', 1100, 1), (2, 102, '竹のかご', 600, 1), (3, 103, '煎茶', 3100, 0), "
               u"(4, 104, '土鍋', 2100, 1), (5, 105, '手ぬぐい', 800, 1), (6, 106, '湯のみ', 1600, 1);");
        SetProductData(&m_services);
        m_services.OpenDataSources(m_workspace);
        m_data.Init();
        m_data.SetSourceZelk();
    }
    ~DataSetRun() override { SetProductData(nullptr); }

    // A product filter data set with one query of that filter text and nine
    // conditions, the last holding the marks.
    QDataSet& AddDataSet(QChildList<QDataSet>& list, QNode* pParent, std::u16string_view filter,
                         std::vector<std::int32_t> marks = {}) {
        std::unique_ptr<QNode> pNode = std::make_unique<QDataSet>();
        auto& dataSet = static_cast<QDataSet&>(*pNode);
        dataSet.InitNew();
        EXPECT_EQ(dataSet.AddQuery(u"SQL ZELK", filter), 1);
        QDataSetQuery& query = *dataSet.GetQuery(0);
        for (int i = 0; i <= QDQ_MARKS; ++i) query.AddCondition(QCondition());
        query.GetCondition(QDQ_MARKS)->m_numbers = std::move(marks);
        list.Add(pParent, std::unique_ptr<QDataSet>(static_cast<QDataSet*>(pNode.release())));
        return *list.GetAt(list.GetCount() - 1);
    }

    std::vector<std::u16string> Names(QDataSet& dataSet) {
        std::vector<std::u16string> names;
        std::u16string name;
        for (int p = 0; dataSet.GetResultField(0, p, u"商品名", name); ++p) names.push_back(name);
        return names;
    }

    TempFolder m_folder;
    RecordingNotifier m_log;
    QWorkspace m_workspace;
    QProductDataServices m_services;
    QData m_data;
};

}  // namespace

// The filter selects and orders; fields read by result position, and the
// result answers its fields by index and name.
TEST_F(DataSetRun, SelectsOrdersAndReadsFields) {
    QDataSet& dataSet = AddDataSet(m_data.m_dataSets, &m_data, u"価格 >= $1000 && 在庫フラグ = $1 ↓価格;");
    EXPECT_EQ(dataSet.GetResultCount(0), 0);
    ASSERT_NE(GetMemoryTable(m_data), nullptr);
    EXPECT_FALSE(GetMemoryTable(m_data)->IsLoaded());  // loaded by the first run
    ASSERT_EQ(dataSet.RunQuery(0), 3) << (m_log.m_messages.empty() ? "" : Utf8(m_log.m_messages.front()));
    EXPECT_EQ(dataSet.GetResultCount(0), 3);
    EXPECT_EQ(GetMemoryTable(m_data)->GetRowCount(), 6);
    EXPECT_EQ(Names(dataSet), (std::vector<std::u16string>{u"土鍋", u"湯のみ", u"木の皿"}));
    std::u16string text = u"前";
    EXPECT_TRUE(dataSet.GetResultField(0, 0, u"価格", text));
    EXPECT_EQ(text, u"2100");
    text = u"前";
    EXPECT_FALSE(dataSet.GetResultField(0, 3, u"商品名", text));  // the match count itself
    EXPECT_FALSE(dataSet.GetResultField(0, -1, u"商品名", text));
    EXPECT_FALSE(dataSet.GetResultField(0, 0, u"ない項目", text));
    EXPECT_FALSE(dataSet.GetResultField(1, 0, u"商品名", text));
    EXPECT_EQ(text, u"前");
    EXPECT_EQ(dataSet.RunQuery(1), -1);

    QQueryResult* pResult = QDataSetRunner::ResultOf(dataSet, 0);
    ASSERT_NE(pResult, nullptr);
    EXPECT_EQ(pResult->GetFieldCount(), 24);
    const int nName = pResult->GetFieldIndex(u"商品名");
    ASSERT_GE(nName, 0);
    EXPECT_EQ(pResult->GetFieldIndex(u"商品Id"), -1);  // exact, unlike the engine's own lookup
    EXPECT_EQ(pResult->GetRecordset()->IndexOfField(u"商品id"), pResult->GetRecordset()->IndexOfField(u"商品ID"));
    EXPECT_EQ(pResult->GetRecordset()->GetFieldIndex(u"商品id"), -1);
    std::u16string name = u"前";
    EXPECT_TRUE(pResult->GetFieldName(nName, name));
    EXPECT_EQ(name, u"商品名");
    EXPECT_FALSE(pResult->GetFieldName(24, name));
    EXPECT_FALSE(pResult->GetFieldName(-1, name));
    EXPECT_EQ(name, u"商品名");
    EXPECT_TRUE(pResult->GetFieldText(2, nName, text));
    EXPECT_EQ(text, u"木の皿");
    EXPECT_FALSE(pResult->GetFieldText(3, nName, text));
    EXPECT_FALSE(pResult->GetFieldText(-1, nName, text));
    EXPECT_EQ(text, u"木の皿");

    // A copied query keeps the filter tree but no rows until it runs.
    QDataSetQuery copy(*dataSet.GetQuery(0));
    ASSERT_NE(copy.GetResult(), nullptr);
    EXPECT_EQ(copy.GetResult()->GetMatchCount(), 0);
    EXPECT_TRUE(m_log.m_messages.empty());
}

// Marks become record lists: exclusion wins, recommendation and pickup may
// both hold a product, an odd last int and products outside the result are
// left alone, and the visible list skips the exclusions.
TEST_F(DataSetRun, MarksBecomeSortedRecordLists) {
    // Result by ascending price: 102, 105, 101, 106, 104, 103.
    QDataSet& dataSet = AddDataSet(m_data.m_dataSets, &m_data, u"↑価格;",
                                   {106, 0x110, 105, 0x101, 104, 0x100, 999, 1, 103, 0x001, 101, 0x10, 102});
    ASSERT_EQ(dataSet.RunQuery(0), 6);
    dataSet.UpdateMarkedRecordLists();
    const QDataSetQuery& query = *dataSet.GetQuery(0);
    EXPECT_EQ(Ids(query.GetRecordList(QRL_EXCLUSION)), (std::vector<std::int32_t>{1, 5}));
    EXPECT_EQ(Ids(query.GetRecordList(QRL_RECOMMENDATION)), (std::vector<std::int32_t>{3, 4}));
    EXPECT_EQ(Ids(query.GetRecordList(QRL_PICKUP)), (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(Ids(query.GetRecordList(QRL_VISIBLE)), (std::vector<std::int32_t>{0, 2, 3, 4}));

    // Another filter: the marks follow the products to their new positions.
    dataSet.GetQuery(0)->m_strFilter = u"価格 >= $1000 ↓価格;";  // 103, 104, 106, 101
    ASSERT_EQ(dataSet.RunQuery(0), 4);
    dataSet.UpdateMarkedRecordLists();
    EXPECT_EQ(Ids(query.GetRecordList(QRL_EXCLUSION)), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(Ids(query.GetRecordList(QRL_RECOMMENDATION)), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(Ids(query.GetRecordList(QRL_PICKUP)), (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(Ids(query.GetRecordList(QRL_VISIBLE)), (std::vector<std::int32_t>{1, 2, 3}));

    // Not a product filter: the lists are left as they are.
    dataSet.SetFilterKind(QDATASET_SQL);
    dataSet.GetQuery(0)->GetCondition(QDQ_MARKS)->m_numbers.clear();
    dataSet.UpdateMarkedRecordLists();
    EXPECT_EQ(query.GetRecordList(QRL_VISIBLE).GetCount(), 3);
}

// A child searches within its parent's result and takes its parent's marks
// (not its grandparent's); running a parent runs its first-child chain
// once each, top down, and leaves a second child alone.
TEST_F(DataSetRun, NestedDataSetsSearchWithinTheirParent) {
    QDataSet& top = AddDataSet(m_data.m_dataSets, &m_data, u"在庫フラグ = $1;", {102, 1});
    QDataSet& child = AddDataSet(top.m_dataSets, &top, u"価格 <= $1600 ↑価格;", {105, 0x100});
    QDataSet& second = AddDataSet(top.m_dataSets, &top, u";");
    QDataSet& grandchild = AddDataSet(child.m_dataSets, &child, u"価格 >= $800;", {});

    ASSERT_EQ(top.RunQuery(0), 5);
    EXPECT_EQ(Names(child), (std::vector<std::u16string>{u"竹のかご", u"手ぬぐい", u"木の皿", u"湯のみ"}));
    EXPECT_EQ(grandchild.GetResultCount(0), 3);
    EXPECT_EQ(second.GetResultCount(0), 0);

    grandchild.UpdateMarkedRecordLists();
    const QDataSetQuery& grand = *grandchild.GetQuery(0);
    // The child's recommendation of 105 comes down; the top's exclusion of
    // 102 does not (102 is not within the grandchild anyway: price 600).
    EXPECT_EQ(Ids(grand.GetRecordList(QRL_RECOMMENDATION)).size(), 1u);
    child.UpdateMarkedRecordLists();
    EXPECT_EQ(Ids(child.GetQuery(0)->GetRecordList(QRL_EXCLUSION)), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(Ids(child.GetQuery(0)->GetRecordList(QRL_RECOMMENDATION)), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(Ids(child.GetQuery(0)->GetRecordList(QRL_VISIBLE)), (std::vector<std::int32_t>{1, 2, 3}));

    // A second child runs on its own, within the top's result.
    EXPECT_EQ(second.RunQuery(0), 5);

    // A child whose parent never ran selects nothing.
    QData other;
    other.Init();
    other.SetSourceZelk();
    QDataSet& lonelyTop = AddDataSet(other.m_dataSets, &other, u";");
    QDataSet& lonelyChild = AddDataSet(lonelyTop.m_dataSets, &lonelyTop, u";");
    EXPECT_EQ(lonelyChild.RunQuery(0), 0);
    EXPECT_TRUE(m_log.m_messages.empty());
}

// Without a data object, a slot or a query there is nothing to run; a data
// source whose database is missing selects nothing and says so once.
TEST_F(DataSetRun, MissingPiecesAndAMissingDatabase) {
    QDataSet loose;
    loose.InitNew();
    loose.AddQuery(u"SQL ZELK", u";");
    EXPECT_EQ(loose.RunQuery(0), -1);
    std::u16string text;
    EXPECT_FALSE(loose.GetResultField(0, 0, u"商品名", text));

    QData unknown;
    unknown.Init();
    unknown.SetSourceQzve();  // no such source registered
    EXPECT_EQ(GetMemoryTable(unknown), nullptr);
    QDataSet& noSlot = AddDataSet(unknown.m_dataSets, &unknown, u";");
    EXPECT_EQ(noSlot.RunQuery(0), -1);

    // A second source, registered without its database file.
    auto pSource = std::make_unique<QDataSource>();
    ASSERT_TRUE(pSource->LoadDefinition(ShippedDefinition(u"zelk.ini"), u"ZELK"));
    pSource->m_db.m_strPrefix = u"SITOVA";
    pSource->m_db.m_strBaseFolder = u"gone";
    ASSERT_EQ(m_workspace.m_dataSources.Append(std::move(pSource)), 1);
    m_services.OpenDataSources(m_workspace);
    QData missing;
    missing.Init();
    missing.SetSourceSitova();
    ASSERT_NE(missing.GetDatabaseSlot(), nullptr);
    QDataSet& empty = AddDataSet(missing.m_dataSets, &missing, u";");
    EXPECT_EQ(empty.RunQuery(0), 0);
    ASSERT_EQ(m_log.m_messages.size(), 1u);
    EXPECT_NE(m_log.m_messages[0].find(u"データセット「データセット」の商品データを読み込めませんでした"),
              std::u16string::npos);
    EXPECT_NE(m_log.m_messages[0].find(u"がありません"), std::u16string::npos) << Utf8(m_log.m_messages[0]);
    EXPECT_EQ(empty.RunQuery(0), 0);
    EXPECT_EQ(m_log.m_messages.size(), 1u);
    EXPECT_FALSE(empty.GetResultField(0, 0, u"商品名", text));
    empty.UpdateMarkedRecordLists();
    EXPECT_EQ(empty.GetQuery(0)->GetRecordList(QRL_VISIBLE).GetCount(), 0);
    // The other source still runs.
    QDataSet& fine = AddDataSet(m_data.m_dataSets, &m_data, u";");
    EXPECT_EQ(fine.RunQuery(0), 6);
}

// The text of an SQL data set reaches the product database only to be
// checked: a write or a second statement is refused with a message and
// selects nothing, and the file keeps every row; a reading text (or filter
// text kept from another kind) runs as any data set does.
TEST_F(DataSetRun, AnSqlDataSetOnlyReads) {
    QDataSet& dataSet = AddDataSet(m_data.m_dataSets, &m_data, u";");
    ASSERT_TRUE(dataSet.SetFilterKind(QDATASET_SQL));
    const struct {
        const char16_t* text;
        int count;
        const char16_t* told;  // a piece of the refusal, null when it runs
    } cases[] = {
        {u"SELECT * FROM 商品;", 6, nullptr},
        {u"価格 >= $1000 && 在庫フラグ = $1 ↓価格;", 3, nullptr},
        {u"DELETE FROM 商品;", 0, u"読み出すだけの SELECT 文に限られます"},
        {u"UPDATE 商品 SET 価格 = 0;", 0, u"読み出すだけの SELECT 文に限られます"},
        {u"DROP TABLE 商品;", 0, u"読み出すだけの SELECT 文に限られます"},
        {u"PRAGMA writable_schema = 1;", 0, u"読み出すだけの SELECT 文に限られます"},
        {u"SELECT * FROM 商品; DELETE FROM 商品;", 0, u"SQL 文は一つだけ書けます"},
        {u"SELECT 商品名 FROM 商品 WHERE 価格 > 1000;", 6, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.text));
        m_log.m_messages.clear();
        dataSet.GetQuery(0)->m_strFilter = c.text;
        EXPECT_EQ(dataSet.RunQuery(0), c.count);
        EXPECT_EQ(dataSet.GetResultCount(0), c.count);
        if (c.told) {
            ASSERT_EQ(m_log.m_messages.size(), 1u);
            EXPECT_NE(m_log.m_messages[0].find(u"データセット「データセット」の SQL 文は実行しませんでした"),
                      std::u16string::npos);
            EXPECT_NE(m_log.m_messages[0].find(c.told), std::u16string::npos) << Utf8(m_log.m_messages[0]);
            std::u16string text;
            EXPECT_FALSE(dataSet.GetResultField(0, 0, u"商品名", text));
        } else {
            EXPECT_TRUE(m_log.m_messages.empty());
        }
    }
    QSqlConnection check;
    ASSERT_TRUE(check.Open(m_workspace.GetProductDataPath(0), QSqlConnection::Mode::ReadWrite, 1000));
    QSqlStatement rows;
    ASSERT_TRUE(check.Prepare(u"SELECT count(*), sum(価格) FROM 商品", rows));
    ASSERT_EQ(rows.Step(), kSqlRow);
    EXPECT_EQ(rows.ColumnInt(0), 6);
    EXPECT_EQ(rows.ColumnInt(1), 9300);

    // The same texts in a product filter data set are filter text only.
    ASSERT_TRUE(dataSet.SetFilterKind(QDATASET_ZELMART));
    m_log.m_messages.clear();
    dataSet.GetQuery(0)->m_strFilter = u"DELETE FROM 商品;";
    EXPECT_EQ(dataSet.RunQuery(0), 6);
    EXPECT_TRUE(m_log.m_messages.empty());
}

// The stamp stays while nothing changes, and moves when a table is loaded,
// when the pool is set up again (which empties the tables) and when a
// writer tells of a change; after a set-up a result reads nothing until it
// runs again.
TEST_F(DataSetRun, ChangeStampFollowsTheTables) {
    QDataSet& dataSet = AddDataSet(m_data.m_dataSets, &m_data, u";");
    const auto before = m_services.GetChangeStamp();
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(m_services.GetChangeStamp(), before);
    ASSERT_EQ(dataSet.RunQuery(0), 6);
    const auto loaded = m_services.GetChangeStamp();
    EXPECT_NE(loaded, before);
    ASSERT_EQ(dataSet.RunQuery(0), 6);
    EXPECT_EQ(m_services.GetChangeStamp(), loaded);

    m_services.NoteProductDataChanged();
    const auto noted = m_services.GetChangeStamp();
    EXPECT_NE(noted, loaded);

    m_services.OpenDataSources(m_workspace);
    EXPECT_NE(m_services.GetChangeStamp(), noted);
    std::u16string text;
    EXPECT_FALSE(dataSet.GetResultField(0, 0, u"商品名", text));
    ASSERT_EQ(dataSet.RunQuery(0), 6);
    EXPECT_TRUE(dataSet.GetResultField(0, 0, u"商品名", text));
    EXPECT_EQ(text, u"木の皿");
}

// The list editing of conditions, queries and data sets.
// A build reads its fields inside one read of the product database, which
// writers of other connections wait for; the read ends with the outermost
// bracket, never later.
TEST_F(DataSetRun, BracketedReadsShareOneReadThatEndsWithTheBrackets) {
    QDataSet& dataSet = AddDataSet(m_data.m_dataSets, &m_data, u"↑価格;");
    ASSERT_EQ(dataSet.RunQuery(0), 6);
    QSqlConnection writer;
    ASSERT_TRUE(writer.Open(m_workspace.GetProductDataPath(0), QSqlConnection::Mode::ReadWrite, 0));
    auto canWrite = [&writer](int nPrice) {
        return writer.Execute(u"UPDATE 商品 SET 価格 = " + Utf8ToWide(std::to_string(nPrice)) + u" WHERE データID = 6");
    };
    const std::vector<std::u16string> names = {u"竹のかご", u"手ぬぐい", u"木の皿", u"湯のみ", u"土鍋", u"煎茶"};

    m_services.BeginReads();
    EXPECT_TRUE(canWrite(1700));  // nothing read yet
    m_services.BeginReads();
    EXPECT_EQ(Names(dataSet), names);
    EXPECT_FALSE(canWrite(1800));
    m_services.EndReads();
    EXPECT_FALSE(canWrite(1800));  // the inner bracket leaves the read open
    EXPECT_EQ(Names(dataSet), names);
    m_services.EndReads();
    EXPECT_TRUE(canWrite(1800));
    m_services.EndReads();  // one too many changes nothing
    // Outside the brackets every read ends at once.
    EXPECT_EQ(Names(dataSet), names);
    EXPECT_TRUE(canWrite(1900));
    std::u16string price;
    ASSERT_TRUE(dataSet.GetResultField(0, 3, u"価格", price));
    EXPECT_EQ(price, u"1900");
}

TEST(DataSetLists, RemoveEntriesAndAddQueries) {
    QCondition condition;
    condition.m_texts = {u"●食品", u"○雑貨"};
    condition.m_numbers = {7, 8, 9};
    EXPECT_EQ(condition.GetString(1), u"○雑貨");
    EXPECT_EQ(condition.GetString(2), u"");
    EXPECT_EQ(condition.RemoveStringAt(2), -1);
    EXPECT_EQ(condition.RemoveStringAt(0), 1);
    EXPECT_EQ(condition.GetString(0), u"○雑貨");
    EXPECT_EQ(condition.RemoveIntAt(-1), -1);
    EXPECT_EQ(condition.RemoveIntAt(1), 2);
    EXPECT_EQ(condition.m_numbers, (std::vector<std::int32_t>{7, 9}));
    QCondition copy(condition);
    EXPECT_EQ(copy, condition);

    QDataSetQuery query;
    for (int i = 0; i < 19; ++i) {
        QCondition c;
        c.m_nValue = i;
        query.AddCondition(c);
    }
    EXPECT_EQ(query.RemoveConditionAt(9), 18);
    EXPECT_EQ(query.GetCondition(9)->m_nValue, 10);
    EXPECT_EQ(query.RemoveConditionAt(18), -1);
    EXPECT_EQ(query.GetConditionCount(), 18);

    QDataSet dataSet;
    dataSet.InitNew();
    EXPECT_EQ(dataSet.AddQuery(u"", u";"), 0);
    EXPECT_EQ(dataSet.AddQuery(u"SQL ZELK", u""), 0);
    EXPECT_EQ(dataSet.AddQuery(u"SQL ZELK", u"価格 > $0;"), 1);
    EXPECT_EQ(dataSet.GetQuery(0)->m_pOwner, &dataSet);
    EXPECT_EQ(dataSet.GetQuery(0)->m_strFilter, u"価格 > $0;");
}
