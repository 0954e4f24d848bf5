// Filter texts built from the conditions of a data set's default query,
// byte for byte, each one parsed and evaluated by the filter language over
// the in-memory table of a real SQLite product database opened through the
// product-data services; the genre, shop and maker fragments; literals that
// cannot end early; parts that cannot reach into the conditions after them.

#include "productdata/QDefaultQuery.h"
#include "productdata/QFilterTextBuilder.h"

#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QDataSource.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "productdata/QProductDataServices.h"
#include "productdata/QProductDatabase.h"
#include "productdata/QQueryResult.h"
#include "tests/engine/EngineFixtures.h"
#include "tests/productdata/ProductDbFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace zelk;
using zelk::test::RecordingNotifier;
using zelk::testing::RunSql;
using zelk::testing::TempFolder;
using zelk::testing::Utf8;

namespace {

using Ids = std::vector<std::u16string>;

// Products (商品ID 商品名 / キャッチコピー 価格 在庫 公開 商品ジャンル ショップ名 メーカー名):
//   101 赤い靴 / 軽い            1200  1 0 靴>スニーカー 雑貨店      山田製作所
//   102 青い靴 / 丈夫            8000  0 0 靴>革靴       靴の店      川村工房
//   103 赤と青の傘 / 雨の日      3000  1 1 雨具>傘       雑貨店      山田製作所
//   104 5"ディスプレイ / 大画面 15000  1 0 家電          電器店"A"   Tom's
//   105 緑の帽子 / 夏向き         800  1 0 帽子          靴の店      川村工房
class FilterTextTest : public ::testing::Test {
protected:
    // Builds the fixture in dependency order: the product file and its rows exist before the
    // services open it, the memory table is loaded before the result is built over it, and the
    // data set comes last. Every ASSERT here is fatal, so a failed step keeps the test body from
    // running and Evaluate is never reached with a null m_pSlot.
    void SetUp() override {
        m_workspace.m_strRootFolder = m_folder.Path() + u"\\";
        ASSERT_TRUE(m_workspace.m_dataSources.Add(
            FromFsPath(std::filesystem::path(ZELK_SOURCE_DIR) / "res" / "root" / "data_source" / "zelk.ini"),
            u"ZELK"));
        // Index 0 is the data source added just above, the first one in this workspace.
        const std::u16string productPath = m_workspace.GetProductDataPath(0);
        ASSERT_TRUE(CreateFolderChain(productPath));
        std::u16string error;
        ASSERT_TRUE(CreateBlankProductDatabase(productPath, error)) << Utf8(error);
        // The doubled apostrophe is SQL escaping, so the maker of 104 is stored as Tom's. Row 104
        // also has a double quote in its name and its shop, which gives both quoting forms a row
        // to find. The rows go in by ascending 商品ID, the order that unsorted results are expected
        // in.
        RunSql(productPath,
               u"INSERT INTO 商品 (データID, 商品ID, 商品名, キャッチコピー, 価格, 在庫フラグ, 公開フラグ, 商品ジャンル, "
               u"ショップ名, メーカー名) VALUES "
               u"(1, 101, '赤い靴', '軽い', 1200, 1, 0, '靴>スニーカー', '雑貨店', '山田製作所'), "
               u"(2, 102, '青い靴', '丈夫', 8000, 0, 0, '靴>革靴', '靴の店', '川村工房'), "
               u"(3, 103, '赤と青の傘', '雨の日', 3000, 1, 1, '雨具>傘', '雑貨店', '山田製作所'), "
               u"(4, 104, '5\"ディスプレイ', '大画面', 15000, 1, 0, '家電', '電器店\"A\"', 'Tom''s'), "
               u"(5, 105, '緑の帽子', '夏向き', 800, 1, 0, '帽子', '靴の店', '川村工房');");
        SetProductData(&m_services);
        m_services.OpenDataSources(m_workspace);
        m_pSlot = m_services.FindDatabaseSlot(u"ZELK");
        ASSERT_NE(m_pSlot, nullptr);
        ASSERT_TRUE(m_pSlot->m_productRecordset.IsOpen()) << Utf8(m_pSlot->m_strProductError);
        const QDataSourceDb& db = m_pSlot->m_pDataSource->m_db;
        // A second recordset on the same pooled database does the loading and ends with SetUp. The
        // slot's own recordset stays open for Evaluate, which reads the 商品ID values through it.
        QDaoRecordset loader(m_services.GetPool().GetProductDatabase(*m_pSlot));
        // The expected return value is the number of rows inserted above; anything else prints the
        // table's own error text.
        ASSERT_EQ(m_pSlot->m_memoryTable.Load(db.m_strProductTable, db.m_memoryFieldNames, db.m_memoryFieldSpecs,
                                              loader, m_workspace),
                  5)
            << Utf8(m_pSlot->m_memoryTable.GetLastError());
        ASSERT_EQ(m_result.Build(m_pSlot->m_memoryTable), 5);

        m_data.Init();
        // InitDefaultQuery works only for a data set whose data object belongs to a source with an
        // open slot, so the data object is bound to ZELK before any query is made.
        m_data.SetSourceZelk();
        auto pDataSet = std::make_unique<QDataSet>();
        pDataSet->InitNew();
        pDataSet->m_strName = u"靴の特集";
        // The plain pointer is taken before ownership moves into m_data. AddDataSet wants an
        // lvalue of unique_ptr<QNode>, hence the extra move into a base-class pointer.
        m_pDataSet = pDataSet.get();
        std::unique_ptr<QNode> pNode = std::move(pDataSet);
        ASSERT_EQ(m_data.AddDataSet(pNode), 1);
    }

    // A fresh default query 0 of the data set.
    QDataSetQuery& DefaultQuery() {
        // Clearing destroys the previous query, so a reference returned by an earlier call is dead
        // after the next one. Each case of a loop must fetch its own.
        m_pDataSet->m_queries.clear();
        QDataSetQuery& query = m_pDataSet->AddQuery();
        InitDefaultQuery(query, m_pDataSet);
        return query;
    }

    // The 商品ID of the selected products in result order.
    Ids Evaluate(std::u16string_view filter) {
        // Runs the filter on the shared m_result, then maps each match position p to its row and
        // reads the 商品ID there. Each call has to start again from all five products: the case
        // after one that selects 101, 102 and 103 expects 102, 104 and 105.
        m_result.Evaluate(nullptr, filter, &m_pSlot->m_productRecordset);
        Ids ids;
        for (int p = 0; p < m_result.GetMatchCount(); ++p) {
            std::u16string id;
            // A failed read is reported but still adds an entry, so the list keeps one element per
            // match and the comparison in the caller fails visibly as well.
            EXPECT_TRUE(GetRecordFieldText(m_pSlot->m_productRecordset, m_result.GetRow(p), u"商品ID", id));
            ids.push_back(id);
        }
        return ids;
    }

    // Members are destroyed in reverse order. Declared first, the folder outlives the services
    // that hold its database open, and the workspace outlives the services that were opened with
    // it.
    TempFolder m_folder;
    QWorkspace m_workspace;
    QProductDataServices m_services;  // uninstalls itself at the end
    // Borrowed from m_services and valid only while the services live.
    QDatabaseSlot* m_pSlot = nullptr;
    QQueryResult m_result;
    QData m_data;
    // Borrowed as well; m_data owns the data set.
    QDataSet* m_pDataSet = nullptr;
};

const Ids kAll = {u"101", u"102", u"103", u"104", u"105"};

// A marked entry with its bits word.
void AddEntry(QCondition& condition, std::u16string_view entry, std::int32_t bits) {
    // Texts and bits are parallel lists: entry i takes its bits from number i, so both must grow
    // together.
    condition.m_texts.emplace_back(entry);
    condition.m_numbers.push_back(bits);
}

// An active text equality appended after the layout.
void AddTextEquality(QDataSetQuery& query, std::u16string_view field, std::u16string_view value) {
    // The value is stored raw, without quotes. Choosing the quote character is the builder's work,
    // and that choice is what the callers check.
    QCondition condition;
    condition.m_nType = QCOND_TEXT_EQUAL;
    condition.m_strField = field;
    condition.m_strValue = value;
    condition.m_bActive = 1;
    query.AddCondition(condition);
}

void SetKeywords(QDataSetQuery& query, int nIndex, std::u16string_view text) {
    // The same two assignments as in SetSqlText. What the text means depends on the condition type
    // that the default layout gave to nIndex: search words at 0 and 1, SQL text at the genre, shop
    // and maker positions.
    query.GetCondition(nIndex)->m_strValue = text;
    query.GetCondition(nIndex)->m_bActive = 1;
}

void SetSqlText(QDataSetQuery& query, int nIndex, std::u16string_view text) {
    query.GetCondition(nIndex)->m_strValue = text;
    query.GetCondition(nIndex)->m_bActive = 1;
}

void SetSort(QDataSetQuery& query, int nSlot, bool bDescending, std::u16string_view field) {
    // nSlot counts from 0 within the sort conditions and must stay below QDQ_SORT_COUNT. The
    // active flag is set after InitSort, so it holds whatever InitSort leaves in it.
    QCondition* pSort = query.GetCondition(QDQ_FIRST_SORT + nSlot);
    pSort->InitSort(bDescending, field);
    pSort->m_bActive = 1;
}

}  // namespace

TEST_F(FilterTextTest, DefaultQueryHasTheNineteenConditionLayout) {
    QDataSetQuery& query = DefaultQuery();
    EXPECT_EQ(query.m_nQueryFlag, 1);
    EXPECT_EQ(query.m_pOwner, m_pDataSet);
    EXPECT_EQ(query.m_strSql, u"SQL ZELK");
    EXPECT_EQ(query.m_strFilter, u"SELECT * FROM 商品;");
    // Fatal on purpose, since the loop below dereferences a condition for each index up to this
    // count.
    ASSERT_EQ(query.GetConditionCount(), QDQ_CONDITION_COUNT);

    struct Expected {
        std::int32_t nType;
        std::u16string field;
        std::int32_t nMin, nMax, nValue;
    };
    // Nine fixed conditions, followed by the sort slots added below. Together they must reach
    // QDQ_CONDITION_COUNT, because the comparison indexes this list by that count. The range, the
    // stock value 1 and the publication value 0 are preset although inactive, so later cases only
    // have to switch a condition on.
    std::vector<Expected> expected = {
        {QCOND_KEYWORDS, u"商品名", 0, 0, 0},     {QCOND_KEYWORDS, u"キャッチコピー", 0, 0, 0},
        {QCOND_RANGE, u"価格", 0, 10000, 0},      {QCOND_SQL_TEXT, u"", 0, 0, 0},
        {QCOND_SQL_TEXT, u"", 0, 0, 0},           {QCOND_SQL_TEXT, u"", 0, 0, 0},
        {QCOND_PARAMETER, u"在庫フラグ", 0, 0, 1}, {QCOND_PARAMETER, u"公開フラグ", 0, 0, 0},
        {QCOND_JOIN, u"", 0, 0, 0},
    };
    for (int i = 0; i < QDQ_SORT_COUNT; ++i) expected.push_back({QCOND_SORT_ASCENDING, u"", 0, 0, 0});
    for (int i = 0; i < QDQ_CONDITION_COUNT; ++i) {
        const QCondition& c = *query.GetCondition(i);
        const Expected& e = expected[static_cast<std::size_t>(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(c.m_bActive, 0);
        EXPECT_EQ(c.m_nType, e.nType);
        EXPECT_EQ(c.m_strField, e.field);
        EXPECT_EQ(c.m_nMin, e.nMin);
        EXPECT_EQ(c.m_nMax, e.nMax);
        EXPECT_EQ(c.m_nValue, e.nValue);
        EXPECT_TRUE(c.m_strValue.empty());
        EXPECT_TRUE(c.m_texts.empty());
        EXPECT_TRUE(c.m_numbers.empty());
    }

    // Again on a query that holds something: it starts over.
    query.GetCondition(0)->m_bActive = 1;
    query.m_strFilter = u"価格 > $1;";
    // The visible-record list is filled too, so starting over has to empty the lists as well as
    // the conditions and the filter text.
    query.GetRecordList(QRL_VISIBLE).Append(3);
    InitDefaultQuery(query, m_pDataSet);
    EXPECT_EQ(query.GetConditionCount(), QDQ_CONDITION_COUNT);
    EXPECT_EQ(query.GetCondition(0)->m_bActive, 0);
    EXPECT_EQ(query.m_strFilter, u"SELECT * FROM 商品;");
    EXPECT_EQ(query.GetRecordList(QRL_VISIBLE).GetCount(), 0);
}

TEST_F(FilterTextTest, DefaultQueryNeedsADataSetUnderADataObjectWithASlot) {
    // One query object passes through all the refused calls. Each must leave it as constructed,
    // with no flag, conditions, SQL text or owner, so anything written by one call would still
    // show in the checks after it.
    auto untouched = [](QDataSetQuery& query) {
        EXPECT_EQ(query.m_nQueryFlag, 0);
        EXPECT_EQ(query.GetConditionCount(), 0);
        EXPECT_EQ(query.m_strSql, u"");
        EXPECT_EQ(query.m_pOwner, nullptr);
    };
    QDataSetQuery query;
    InitDefaultQuery(query, nullptr);
    untouched(query);

    QDataSet loose;  // under no data object
    loose.InitNew();
    InitDefaultQuery(query, &loose);
    untouched(query);

    QData other;  // a data object of a source that has no slot
    other.Init();
    // The workspace of the fixture holds only the ZELK source, so there is no slot to find for
    // this one.
    other.SetSourceQzve();
    auto pDataSet = std::make_unique<QDataSet>();
    pDataSet->InitNew();
    QDataSet* pUnbound = pDataSet.get();
    std::unique_ptr<QNode> pNode = std::move(pDataSet);
    other.AddDataSet(pNode);
    InitDefaultQuery(query, pUnbound);
    untouched(query);

    pUnbound->m_nKind = QK_DATA;  // not a data set any more
    InitDefaultQuery(query, pUnbound);
    untouched(query);
}

// Every condition type, the keyword and SQL-text rules, the fragments of
// the list conditions and the literal forms: the exact text, and what it
// selects over the products.
TEST_F(FilterTextTest, ConditionsBecomeTextsThatSelectTheProducts) {
    // Each case is checked twice: the text the builder writes, and the products which that text
    // selects when the filter language evaluates it. A wrong text that happens to select the right
    // rows fails, and so does an expected text that the language reads differently.
    struct Case {
        const char* name;
        std::function<void(QDataSetQuery&)> setup;
        std::u16string text;
        Ids ids;
    } cases[] = {
        {"nothing active", [](QDataSetQuery&) {}, u";", kAll},
        {"price range", [](QDataSetQuery& q) { q.GetCondition(QDQ_PRICE)->m_bActive = 1; },
         u"(価格 >= $0 && 価格 <= $10000);", {u"101", u"102", u"103", u"105"}},
        {"price range and stock",
         [](QDataSetQuery& q) {
             // The range drops 104 at 15000 and the stock flag drops 102, which leaves 101, 103
             // and 105.
             q.GetCondition(QDQ_PRICE)->m_bActive = 1;
             q.GetCondition(QDQ_STOCK)->m_bActive = 1;
         },
         u"(価格 >= $0 && 価格 <= $10000) && 在庫フラグ = $1;", {u"101", u"103", u"105"}},
        {"publication parameter", [](QDataSetQuery& q) { q.GetCondition(QDQ_PUBLISHED)->m_bActive = 1; },
         u"公開フラグ = $0;", {u"101", u"102", u"104", u"105"}},
        {"parameter inequality",
         [](QDataSetQuery& q) {
             // Only the type changes. Field and value 0 stay from the default layout, so the
             // inequality picks 103, the one product whose flag is 1.
             QCondition* c = q.GetCondition(QDQ_PUBLISHED);
             c->m_nType = QCOND_PARAMETER_NOT;
             c->m_bActive = 1;
         },
         u"公開フラグ != $0;", {u"103"}},
        {"text equality",
         [](QDataSetQuery& q) { AddTextEquality(q, u"ショップ名", u"雑貨店"); },
         u"ショップ名 = \"雑貨店\";", {u"101", u"103"}},
        {"text equality with a double quote",
         [](QDataSetQuery& q) { AddTextEquality(q, u"ショップ名", u"電器店\"A\""); },
         u"ショップ名 = '電器店\"A\"';", {u"104"}},
        {"descending sort", [](QDataSetQuery& q) { SetSort(q, 0, true, u"価格"); }, u" ↓価格;",
         {u"104", u"102", u"103", u"101", u"105"}},
        {"two sorts, the last decides",
         [](QDataSetQuery& q) {
             // All five prices differ, so the second key settles the whole order: 15000, 8000,
             // 3000, 1200, 800. The 商品ID key leaves no trace in the result.
             SetSort(q, 0, false, u"商品ID");
             SetSort(q, 1, true, u"価格");
         },
         u" ↑商品ID ↓価格;", {u"104", u"102", u"103", u"101", u"105"}},
        {"keywords with OR after a full-width blank", [](QDataSetQuery& q) { SetKeywords(q, 0, u"赤\u3000OR 青"); },
         u"(商品名 @ \"赤\" || 商品名 @ \"青\");", {u"101", u"102", u"103"}},
        {"negated keyword", [](QDataSetQuery& q) { SetKeywords(q, 0, u"!赤"); }, u"(商品名 !@ \"赤\");",
         {u"102", u"104", u"105"}},
        {"neighbouring keywords both count", [](QDataSetQuery& q) { SetKeywords(q, 0, u"赤 青"); },
         u"(商品名 @ \"赤\" && 商品名 @ \"青\");", {u"103"}},
        {"neighbouring negated keyword", [](QDataSetQuery& q) { SetKeywords(q, 0, u"靴 !赤"); },
         u"(商品名 @ \"靴\" && 商品名 !@ \"赤\");", {u"102"}},
        {"group then keyword", [](QDataSetQuery& q) { SetKeywords(q, 0, u"(赤 or 緑)靴"); },
         u"((商品名 @ \"赤\" || 商品名 @ \"緑\") && 商品名 @ \"靴\");", {u"101"}},
        {"keyword then group", [](QDataSetQuery& q) { SetKeywords(q, 0, u"靴 (赤 OR 緑)"); },
         u"(商品名 @ \"靴\" && (商品名 @ \"赤\" || 商品名 @ \"緑\"));", {u"101"}},
        {"keyword blanks, line ends and a trailing AND",
         [](QDataSetQuery& q) { SetKeywords(q, 1, u"\u3000 軽い\r\nor  丈夫 AND \u3000"); },
         u"(キャッチコピー @ \"軽い\" || キャッチコピー @ \"丈夫\");", {u"101", u"102"}},
        {"And is a search word", [](QDataSetQuery& q) { SetKeywords(q, 0, u"赤 And"); },
         u"(商品名 @ \"赤\" && 商品名 @ \"And\");", {}},
        {"keyword holding a double quote", [](QDataSetQuery& q) { SetKeywords(q, 0, u"5\""); },
         u"(商品名 @ '5\"');", {u"104"}},
        {"keyword holding an apostrophe and a semicolon", [](QDataSetQuery& q) { SetKeywords(q, 0, u"a';b"); },
         u"(商品名 @ \"a';b\");", {}},
        {"blank keywords give no part", [](QDataSetQuery& q) { SetKeywords(q, 0, u" \u3000 "); }, u";", kAll},
        {"OR alone gives an empty group", [](QDataSetQuery& q) { SetKeywords(q, 0, u"OR"); }, u"();", kAll},
        {"unclosed parenthesis gives no part",
         [](QDataSetQuery& q) {
             // Unbalanced keywords are dropped quietly: Build still succeeds and writes no stray
             // && for them. SQL text with an open group is refused with a message instead. The
             // stock condition shows that the other conditions still count.
             SetKeywords(q, 0, u"(赤 OR 青");
             q.GetCondition(QDQ_STOCK)->m_bActive = 1;
         },
         u"在庫フラグ = $1;", {u"101", u"103", u"104", u"105"}},
        {"parentheses out of order give no part",
         [](QDataSetQuery& q) {
             // As many parentheses open as close here, so counting them is not enough; the first
             // one closes a group that was never opened.
             SetKeywords(q, 0, u")赤(");
             q.GetCondition(QDQ_STOCK)->m_bActive = 1;
         },
         u"在庫フラグ = $1;", {u"101", u"103", u"104", u"105"}},
        {"SQL text with LIKE and stars",
         [](QDataSetQuery& q) { SetSqlText(q, QDQ_GENRE, u"商品名 LIKE '*靴*' AND 価格 > 100"); },
         u"(商品名 @ '靴' && 価格 > 100);", {u"101", u"102"}},
        {"SQL text with NOT LIKE",
         [](QDataSetQuery& q) { SetSqlText(q, QDQ_SHOP, u"商品名 NOT LIKE '*靴*' OR 価格 >= $8000"); },
         u"(商品名 !@ '靴' || 価格 >= $8000);", {u"102", u"103", u"104", u"105"}},
        {"SQL text without LIKE stays as written",
         [](QDataSetQuery& q) { SetSqlText(q, QDQ_MAKER, u"価格 > 100 AND 在庫フラグ = 1"); },
         u"(価格 > 100 AND 在庫フラグ = 1);", kAll},
        {"empty SQL text", [](QDataSetQuery& q) { SetSqlText(q, QDQ_GENRE, u""); }, u"();", kAll},
        {"SQL text of two groups",
         [](QDataSetQuery& q) {
             // The builder wraps SQL text in its own parentheses, so the inner ) closes that
             // wrapper and the inner ( opens a new group that the wrapper's end closes. The depth
             // never falls below zero and the part is accepted. It selects 105 at 800 and 104 at
             // 15000, both in stock.
             SetSqlText(q, QDQ_GENRE, u"価格 < $1000 ) || ( 価格 > $10000");
             q.GetCondition(QDQ_STOCK)->m_bActive = 1;
         },
         u"(価格 < $1000 ) || ( 価格 > $10000) && 在庫フラグ = $1;", {u"104", u"105"}},
        {"join condition adds nothing",
         [](QDataSetQuery& q) {
             // Value, numbers and active flag are all filled in, so the bare ";" comes from the
             // condition's type and not from missing content.
             QCondition* c = q.GetCondition(QDQ_MARKS);
             c->m_strValue = u"価格 = $1";
             c->m_numbers = {101, 0x100};
             c->m_bActive = 1;
         },
         u";", kAll},
        {"everything at once",
         [](QDataSetQuery& q) {
             // The words match 101, 102 and 103, the lowered maximum drops 102 at 8000, and both
             // others are in stock. Descending price then puts 103 at 3000 before 101 at 1200.
             SetKeywords(q, 0, u"靴 OR 傘");
             q.GetCondition(QDQ_PRICE)->m_nMax = 5000;
             q.GetCondition(QDQ_PRICE)->m_bActive = 1;
             q.GetCondition(QDQ_STOCK)->m_bActive = 1;
             // Slots 0 to 2 stay inactive and leave no gap: the text holds a single sort part.
             // Sort parts follow the conditions after a blank, without &&.
             SetSort(q, 3, true, u"価格");
         },
         u"(商品名 @ \"靴\" || 商品名 @ \"傘\") && (価格 >= $0 && 価格 <= $5000) && 在庫フラグ = $1 ↓価格;",
         {u"103", u"101"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDataSetQuery& query = DefaultQuery();
        c.setup(query);
        QFilterTextBuilder builder;
        ASSERT_TRUE(builder.Build(query));
        // Both sides are converted to UTF-8 so that a mismatch prints as readable text.
        EXPECT_EQ(Utf8(builder.GetText()), Utf8(c.text));
        EXPECT_EQ(Evaluate(builder.GetText()), c.ids);
    }

    // Sort parts follow one another, each with its own blank. The shipped
    // definition loads 商品名 as a column without sort ranks, so its key
    // leaves the price order as it is.
    QDataSetQuery& query = DefaultQuery();
    // Ascending price gives 800, 1200, 3000, 8000, 15000, which is 105, 101, 103, 102, 104, and
    // that order must survive the second key.
    SetSort(query, 0, false, u"価格");
    SetSort(query, 1, true, u"商品名");
    QFilterTextBuilder builder;
    ASSERT_TRUE(builder.Build(query));
    EXPECT_EQ(Utf8(builder.GetText()), Utf8(u" \u2191価格 \u2193商品名;"));
    EXPECT_EQ(Evaluate(builder.GetText()), (Ids{u"105", u"101", u"103", u"102", u"104"}));
}

// The fragments the filter editor stores for the genre, shop and maker
// conditions: only selected entries, their connections and affirm or negate
// bits, names written as literals that cannot end early.
TEST_F(FilterTextTest, ListFragmentsSelectByGenreShopAndMaker) {
    struct Case {
        const char* name;
        // Selects the fragment builder, the field name given to it and the condition that receives
        // the fragment.
        int nCondition;
        // The first character marks an entry as selected (●) or not (○) and is not part of the
        // name. For genres, bit 1 joins with || and bit 2 with &&, taken from the entry itself and
        // unused on the first one written; 4 affirms and 8 negates. With neither connection bit
        // the join is &&. For shops and makers 0x10 affirms, and an entry without it is negated,
        // as the maker with bits 0 shows.
        std::vector<std::pair<std::u16string, std::int32_t>> entries;
        std::u16string fragment;
        Ids ids;
    } cases[] = {
        {"genres joined by their connections", QDQ_GENRE,
         {{u"●靴", 1 | 4}, {u"○家電", 1 | 4}, {u"●革靴", 2 | 8}, {u"●傘", 1 | 4}},
         u"商品ジャンル @ \"靴\" && 商品ジャンル !@ \"革靴\" || 商品ジャンル @ \"傘\"", {u"101", u"103"}},
        {"a genre without a connection still counts", QDQ_GENRE, {{u"●靴", 4}, {u"●革靴", 8}},
         u"商品ジャンル @ \"靴\" && 商品ジャンル !@ \"革靴\"", {u"101"}},
        {"affirmed shops", QDQ_SHOP, {{u"●雑貨店", 0x10}, {u"●電器店\"A\"", 0x10}},
         u"ショップ名 = \"雑貨店\" || ショップ名 = '電器店\"A\"'", {u"101", u"103", u"104"}},
        {"affirmed and negated shops", QDQ_SHOP, {{u"●靴の店", 0x10}, {u"○雑貨店", 0x10}, {u"●電器店\"A\"", 0x20}},
         u"(ショップ名 = \"靴の店\") && (ショップ名 != '電器店\"A\"')", {u"102", u"105"}},
        {"negated makers", QDQ_MAKER, {{u"●Tom's", 0x20}, {u"●川村工房", 0}},
         u"メーカー名 != \"Tom's\" && メーカー名 != \"川村工房\"", {u"101", u"103"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDataSetQuery& query = DefaultQuery();
        QCondition& condition = *query.GetCondition(c.nCondition);
        // The entries stay in the condition when the fragment is stored in its m_strValue below.
        // The filter text is still just the wrapped fragment, so the entry list adds nothing by
        // itself.
        for (const auto& [entry, bits] : c.entries) AddEntry(condition, entry, bits);
        std::u16string fragment;
        std::u16string error;
        // Genres are compared with "@", a containment test, since the column holds a path: 靴 has
        // to match both 靴>スニーカー and 靴>革靴. Shops and makers are compared as whole names. Affirmed
        // names are joined with ||, negated ones with &&, and a mix becomes two groups joined with
        // &&.
        const bool bBuilt = c.nCondition == QDQ_GENRE
                                ? QFilterTextBuilder::BuildGenreFragment(condition, fragment, error)
                                : QFilterTextBuilder::BuildNameFragment(
                                      condition, c.nCondition == QDQ_SHOP ? u"ショップ名" : u"メーカー名", fragment,
                                      error);
        ASSERT_TRUE(bBuilt) << Utf8(error);
        EXPECT_EQ(Utf8(fragment), Utf8(c.fragment));
        SetSqlText(query, c.nCondition, fragment);
        // Goes through the query this time, which stores the finished text in m_strFilter, where
        // the earlier test read it from the builder.
        ASSERT_TRUE(query.BuildFilterText());
        EXPECT_EQ(Utf8(query.m_strFilter), Utf8(u"(" + c.fragment + u");"));
        EXPECT_EQ(Evaluate(query.m_strFilter), c.ids);
    }

    // An entry without its bits word counts as every bit set.
    QCondition genres;
    // Two texts but one number, so 傘 has no bits of its own. With every bit set, || wins over &&
    // and affirming wins over negating, as the expected text shows.
    genres.m_texts = {u"●靴", u"●傘"};
    genres.m_numbers = {4};
    std::u16string fragment;
    std::u16string error;
    ASSERT_TRUE(QFilterTextBuilder::BuildGenreFragment(genres, fragment, error));
    EXPECT_EQ(Utf8(fragment), Utf8(u"商品ジャンル @ \"靴\" || 商品ジャンル @ \"傘\""));
}

// Values that no literal can hold, and parts that would reach into the
// text after them, are refused: the user is told which, and the query keeps
// the text it had.
TEST_F(FilterTextTest, UnsafePartsAreRefusedWithAMessage) {
    struct Case {
        const char* name;
        std::function<void(QDataSetQuery&)> setup;
        std::u16string shown;  // part of the message
    } cases[] = {
        {"keyword holding both quotes", [](QDataSetQuery& q) { SetKeywords(q, 0, u"靴 5\"'"); }, u"[ 5\"' ]"},
        {"text equality holding both quotes",
         [](QDataSetQuery& q) { AddTextEquality(q, u"ショップ名", u"\"'"); },
         u"[ \"' ]"},
        {"SQL text with an open literal",
         [](QDataSetQuery& q) { SetSqlText(q, QDQ_GENRE, u"商品名 @ \"靴"); }, u"[ (商品名 @ \"靴) ]"},
        {"SQL text with a semicolon",
         [](QDataSetQuery& q) { SetSqlText(q, QDQ_SHOP, u"価格 > $1 ; 在庫フラグ = $0"); },
         u"[ (価格 > $1 ; 在庫フラグ = $0) ]"},
        {"SQL text with an open group", [](QDataSetQuery& q) { SetSqlText(q, QDQ_MAKER, u"(価格 > $1"); },
         u"[ ((価格 > $1) ]"},
        {"SQL text closing a group it did not open",
         [](QDataSetQuery& q) { SetSqlText(q, QDQ_MAKER, u"価格 > $1 ) ) || ( ("); }, u"[ (価格 > $1 ) ) || ( () ]"},
        {"field name holding a semicolon",
         [](QDataSetQuery& q) {
             // Field names are written without quotes, so a semicolon inside one would end the
             // filter there. The check covers the whole part, name included.
             q.GetCondition(QDQ_STOCK)->m_strField = u"在庫;フラグ";
             q.GetCondition(QDQ_STOCK)->m_bActive = 1;
         },
         u"[ 在庫;フラグ = $1 ]"},
        {"sort on a name that opens a group", [](QDataSetQuery& q) { SetSort(q, 0, false, u"価格(x"); },
         u"[ 価格(x ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDataSetQuery& query = DefaultQuery();
        query.GetCondition(QDQ_PRICE)->m_bActive = 1;  // a sound condition beside the refused one
        c.setup(query);
        // A recognisable earlier text. The active price condition would produce a different one,
        // so even a partly built filter would show as a change.
        query.m_strFilter = u"価格 > $0;";
        // Created anew for each case, so the count below covers this one build and proves that a
        // refusal reports exactly once.
        RecordingNotifier log;
        EXPECT_FALSE(query.BuildFilterText());
        EXPECT_EQ(query.m_strFilter, u"価格 > $0;");
        ASSERT_EQ(log.m_messages.size(), 1u);
        const std::u16string& message = log.m_messages[0];
        EXPECT_TRUE(message.starts_with(u"データセット : 靴の特集\r\n次の絞込み条件は検索に使えません。\r\n"))
            << Utf8(message);
        // Only the refused piece is shown in brackets: for the keywords that is the single word
        // 5"' and not the whole search text, while SQL text appears with the parentheses the
        // builder put around it.
        EXPECT_NE(message.find(c.shown), std::u16string::npos) << Utf8(message);
        EXPECT_TRUE(message.ends_with(u"\r\n\r\nデータセット[ 靴の特集 ] の検索を確認してください。"));
    }

    // A name that no literal can hold makes no fragment.
    QCondition shops;
    AddEntry(shops, u"●雑貨店", 0x10);
    // The first shop could be quoted, yet one name holding both kinds of quote refuses the whole
    // fragment; no shorter list is returned.
    AddEntry(shops, u"●A\"B'C", 0x10);
    // A marker value: on failure the output must stay as it was, and the genre call further down
    // relies on the same text still being there.
    std::u16string fragment = u"kept";
    std::u16string error;
    EXPECT_FALSE(QFilterTextBuilder::BuildNameFragment(shops, u"ショップ名", fragment, error));
    EXPECT_EQ(fragment, u"kept");
    // The message gives the name without its leading mark.
    EXPECT_NE(error.find(u"[ A\"B'C ]"), std::u16string::npos) << Utf8(error);
    QCondition genres;
    AddEntry(genres, u"●\"'", 4);
    EXPECT_FALSE(QFilterTextBuilder::BuildGenreFragment(genres, fragment, error));
    EXPECT_EQ(fragment, u"kept");
}

// Needs no fixture, since both functions are static and work on text alone.
TEST(FilterTextLiterals, QuotesAndSelfContainedParts) {
    // Starts with other content to show that success replaces the output and does not append to
    // it.
    std::u16string out = u"x";
    EXPECT_TRUE(QFilterTextBuilder::QuoteLiteral(u"赤", out));
    EXPECT_EQ(out, u"\"赤\"");
    EXPECT_TRUE(QFilterTextBuilder::QuoteLiteral(u"", out));
    EXPECT_EQ(out, u"\"\"");
    // Double quotes are the normal form. Single quotes are used only when the text itself holds a
    // double quote, because the literals have no escape; a text with both kinds cannot be written
    // at all.
    EXPECT_TRUE(QFilterTextBuilder::QuoteLiteral(u"it's", out));
    EXPECT_EQ(out, u"\"it's\"");
    EXPECT_TRUE(QFilterTextBuilder::QuoteLiteral(u"5\" (;)", out));
    EXPECT_EQ(out, u"'5\" (;)'");
    // On failure the output keeps the literal from the call before.
    EXPECT_FALSE(QFilterTextBuilder::QuoteLiteral(u"\"'", out));
    EXPECT_EQ(out, u"'5\" (;)'");

    // Parentheses and semicolons inside a literal do not count. A quote opens a literal only at
    // the start of a word: in a"b and x' it belongs to the name, while the ' before () does open
    // one.
    for (std::u16string_view text : {u"", u"()", u"(a @ \";)(\" || (b = $1))", u"a\"b = $1", u"x' @ '()'",
                                     u" ↓価格", u"$12;"}) {
        // "$12;" reads the digits up to the ";", which still ends the filter.
        const bool bExpected = text != u"$12;";
        EXPECT_EQ(QFilterTextBuilder::IsSelfContained(text), bExpected) << Utf8(std::u16string(text));
    }
    // Each of these would reach past its own end: a bare semicolon, a group left open, a group
    // closed before it opens, or a literal without its closing quote. In ")(" the counts match and
    // only the order is wrong.
    for (std::u16string_view text : {u";", u"(", u")(", u"a @ \"open", u"a @ 'open", u"((a)", u"↑a(b"})
        EXPECT_FALSE(QFilterTextBuilder::IsSelfContained(text)) << Utf8(std::u16string(text));
}
