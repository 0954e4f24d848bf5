// The filter language and query results over a small catalogue in a real
// SQLite file, loaded into the in-memory table: every operator on integer,
// searchable and plain string columns, negation, strictly left-to-right
// connectives, nested groups, sort keys, malformed texts, bounds, nested
// evaluation and results that outlive their table's contents.

#include "productdata/QFilterExpression.h"
#include "productdata/QQueryResult.h"

#include "model/QDataSource.h"
#include "model/QWorkspace.h"
#include "productdata/QDaoDatabase.h"
#include "productdata/QDaoRecordset.h"
#include "productdata/QMemoryTable.h"
#include "tests/productdata/ProductDbFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>

using namespace zelk;
using namespace zelk::testing;

namespace {

// Rows (record numbers 0 to 5):
//   ID  価格        在庫  店 (STRING)    名前 (WSTRING)   メモ (STRING, ranks only)
//   10  300         1     青森ストア     りんごジュース   b
//   11  100         0     ＳＨＯＰ山梨   Apple パイ       a
//   12  200         1     shop愛媛       みかんゼリー     c
//   13  5000        0     (empty)        (empty)          d
//   14  3000000000  1     青森ストア     ＡＰＰＬＥ飴     e
//   15  1000        2     愛媛マート     apple            f
class FilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunSql(m_strPath,
               u"CREATE TABLE 商品 (ID INTEGER, 価格 INTEGER, 在庫 INTEGER, 店 TEXT, 名前 TEXT, メモ TEXT);"
               u"INSERT INTO 商品 VALUES (10, 300, 1, '青森ストア', 'りんごジュース', 'b');"
               u"INSERT INTO 商品 VALUES (11, 100, 0, 'ＳＨＯＰ山梨', 'Apple パイ', 'a');"
               u"INSERT INTO 商品 VALUES (12, 200, 1, 'shop愛媛', 'みかんゼリー', 'c');"
               u"INSERT INTO 商品 VALUES (13, 5000, 0, '', '', 'd');"
               u"INSERT INTO 商品 VALUES (14, 3000000000, 1, '青森ストア', 'ＡＰＰＬＥ飴', 'e');"
               u"INSERT INTO 商品 VALUES (15, 1000, 2, '愛媛マート', 'apple', 'f');");
        m_database.SetPath(m_strPath);
        ASSERT_TRUE(m_database.Open(false));
        ASSERT_EQ(Load(), 6) << Utf8(m_table.GetLastError());
        ASSERT_EQ(m_result.Build(m_table), 6);
    }

    int Load() {
        QDaoRecordset rs(&m_database);
        return m_table.Load(u"商品", {u"ID", u"価格", u"在庫", u"店", u"名前", u"メモ"},
                            {QMF_UINT | QMF_SEARCH, QMF_UINT | QMF_SEARCH | QMF_SORT, QMF_UINT | QMF_SEARCH,
                             QMF_STRING | QMF_SEARCH | QMF_SORT, QMF_WSTRING | QMF_SEARCH | QMF_SORT,
                             QMF_STRING | QMF_SORT},
                            rs, m_workspace);
    }

    // The rows of the result in their order.
    static std::vector<int> RowsOf(const QQueryResult& result) {
        std::vector<int> rows;
        for (int p = 0; p < result.GetMatchCount(); ++p) rows.push_back(result.GetRow(p));
        return rows;
    }

    std::vector<int> Run(std::u16string_view filter) {
        m_result.Evaluate(nullptr, filter, &m_recordset);
        return RowsOf(m_result);
    }

    TempFolder m_folder;
    std::u16string m_strPath = m_folder / u"filter.mdb";
    QDaoDatabase m_database;
    QDaoRecordset m_recordset{&m_database};
    QWorkspace m_workspace;
    QMemoryTable m_table;
    QQueryResult m_result;
};

using Rows = std::vector<int>;
const Rows kAll = {0, 1, 2, 3, 4, 5};

// The rows a parsed group selects, worked out plainly: every term evaluated
// on its own over all rows, joined in text order by its connective.
std::vector<bool> ReferenceRows(const QFilterGroup& group, const QMemoryTable& table) {
    const std::size_t nRows = static_cast<std::size_t>(table.GetRowCount());
    std::vector<bool> rows(nRows, true);
    bool bFirst = true;
    for (const QFilterGroup::Item& item : group.GetOrder()) {
        std::vector<bool> itemRows(nRows);
        int nConnective;
        if (item.bGroup) {
            const QFilterGroup& child = *group.m_groups[static_cast<std::size_t>(item.nIndex)];
            itemRows = ReferenceRows(child, table);
            nConnective = child.m_nConnective;
        } else {
            std::unique_ptr<QFilterTerm> pTerm = group.m_terms[static_cast<std::size_t>(item.nIndex)]->Clone();
            pTerm->Evaluate(table);
            for (std::size_t r = 0; r < nRows; ++r) itemRows[r] = pTerm->m_bitmap.Test(static_cast<int>(r));
            nConnective = pTerm->m_nConnective;
        }
        for (std::size_t r = 0; r < nRows; ++r) {
            if (bFirst) rows[r] = itemRows[r];
            else if (nConnective == QFC_AND) rows[r] = rows[r] && itemRows[r];
            else if (nConnective == QFC_OR) rows[r] = rows[r] || itemRows[r];
        }
        bFirst = false;
    }
    return rows;
}

}  // namespace

TEST_F(FilterTest, TextsSelectAndOrderRows) {
    struct Case {
        std::u16string filter;
        Rows rows;
    } cases[] = {
        // No term: every row.
        {u"", kAll},
        {u"価格 && 店 ||", kAll},
        {u"価格>=$100", kAll},  // one whole name, no term
        // Integer operators, compared unsigned.
        {u"価格 = $200", {2}},
        {u"価格 == $200", {2}},
        {u"価格 != $200", {0, 1, 3, 4, 5}},
        {u"価格 > $300", {3, 4, 5}},
        {u"価格 >= $300", {0, 3, 4, 5}},
        {u"価格 < $300", {1, 2}},
        {u"価格 <= $300", {0, 1, 2}},
        {u"価格 >= $100 && 価格 <= $1000", {0, 1, 2, 5}},
        {u"価格 > $2147483647", {4}},
        {u"在庫 != $0", {0, 2, 4, 5}},
        {u"在庫 = $0", {1, 3}},
        {u"! 在庫 = $0", {0, 2, 4, 5}},  // "!" negates the next "="
        {u"在庫 ! > $0", {0, 2, 4, 5}},  // and has no effect on ">"
        // Searchable strings: both sides folded.
        {u"店 = '青森ストア'", {0, 4}},
        {u"店 = \"青森ストア\"", {0, 4}},
        {u"店 = '青森'", {}},
        {u"店 != '青森ストア'", {1, 2, 3, 5}},
        {u"店 @ 'shop'", {1, 2}},
        {u"店 @ 'ＳＨＯＰ'", {1, 2}},
        {u"店 @ 'SHOP山'", {1}},
        {u"店 !@ 'shop'", {0, 3, 4, 5}},
        {u"店 @ ''", {}},
        {u"店 !@ ''", kAll},
        {u"店 = ''", {}},
        {u"店 @ 'ストアx'", {}},  // a unit found in no row
        // Plain strings: the row texts are folded as they are compared.
        {u"名前 @ 'apple'", {1, 4, 5}},
        {u"名前 @ 'ＡＰＰＬＥ'", {1, 4, 5}},
        {u"名前 = 'apple'", {5}},
        {u"名前 = 'APPLE パイ'", {1}},
        {u"名前 !@ 'apple'", {0, 2, 3}},
        {u"名前 @ 'ゼリー'", {2}},
        {u"名前 !@ ''", kAll},
        // Strictly left to right: ((a || b) && c), never a || (b && c).
        {u"在庫 = $1 || 在庫 = $2 && 価格 > $300", {4, 5}},
        {u"( 在庫 = $1 || 在庫 = $2 ) && 価格 > $300", {4, 5}},
        {u"在庫 = $1 || ( 在庫 = $2 && 価格 > $300 )", {0, 2, 4, 5}},
        {u"価格 > $300 && 在庫 = $1 || 在庫 = $2", {4, 5}},
        // Nested groups, and terms and groups mixed in one group.
        {u"( 在庫 = $0 || ( 店 @ '青森' && 価格 < $1000 ) ) && ID != $13", {0, 1}},
        {u"店 @ '愛媛' && ( 価格 < $300 || 価格 > $2000 )", {2}},
        {u"( 在庫 = $0 ) || 価格 = $200 && ( 店 @ 'shop' )", {1, 2}},
        {u"((( 価格 = $100 )))", {1}},
        {u"( )", kAll},
        // The name stays current for later terms.
        {u"価格 > $100 && < $1000", {0, 2}},
        // Sort keys: each re-sorts the list; earlier keys decide ties.
        {u"↑価格", {1, 2, 0, 5, 3, 4}},
        {u"↓価格 ;", {4, 3, 5, 0, 2, 1}},
        {u"在庫 = $1 ↓価格", {4, 0, 2}},
        {u"↑店", {1, 2, 5, 0, 4, 3}},
        {u"↓店", {3, 0, 4, 5, 2, 1}},
        {u"↓価格 ↑店", {1, 2, 5, 4, 0, 3}},
        {u"↑店 ↓価格", {4, 3, 5, 0, 2, 1}},
        {u"↓メモ", {5, 4, 3, 2, 0, 1}},  // ranks kept without the texts
        {u"↑名前", kAll},                // plain strings have no ranks
        {u"↑ID ↑在庫", {1, 3, 0, 2, 4, 5}},
        {u"↑不明 ↓在庫", {5, 0, 2, 4, 1, 3}},  // an unknown key is dropped
        // Malformed pieces select nothing.
        {u"不明 = $1", {}},
        {u"不明 = $1 && 価格 > $0", {}},
        {u"不明 = $1 || 価格 = $100", {1}},
        {u"価格 @ $100", {}},
        {u"価格 !@ $100", {}},
        {u"価格 $100", {}},
        {u"価格 = '100'", {}},
        {u"店 = $1", {}},
        {u"店 > '青森'", {}},
        {u"店 '青森ストア'", {}},
        {u"メモ @ 'a'", {}},  // kept no texts
        {u"メモ !@ 'a'", kAll},
        {u"価格 = $4294967496", {2}},  // wraps at 32 bits
        {u"価格 = $-1", {}},
        // Skipped pieces and the end of the filter.
        {u"価格 = $100 & 価格 = $200", {1}},  // a single "&" joins nothing
        {u"価格 = $100 | 価格 = $200", {1}},
        {u"価格 = $200 ; 価格 = $100", {2}},
        {u"; 価格 = $200", kAll},
        {u"店 = '青森ストア", {0, 4}},            // unclosed literal runs to the end
        {u"( 価格 = $100 || 価格 = $200", {1, 2}},  // unclosed group
        {u"価格 = $100 ) || 価格 = $200", {1, 2}},  // a ")" too many keeps the terms
        {u") ) ( ↓価格", {4, 3, 5, 0, 2, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.filter), c.rows) << Utf8(c.filter);
        EXPECT_EQ(m_result.GetMatchCount(), static_cast<int>(c.rows.size())) << Utf8(c.filter);
    }
}

TEST_F(FilterTest, ParsedFormKeepsOperatorsOperandsAndConnectives) {
    QFilterExpression& expression = const_cast<QFilterExpression&>(*m_result.GetExpression());
    expression.Parse(u"店 !@ 'ＡＢＣ' || ( 価格 != $7 && 在庫 >= $1 ) 不明 < $2 ↓価格 ↑なし ↑店");
    const QFilterGroup& top = expression.GetTopGroup();
    ASSERT_EQ(top.m_terms.size(), 2u);
    ASSERT_EQ(top.m_groups.size(), 1u);
    const QFilterTerm& first = *top.m_terms[0];
    EXPECT_EQ(first.m_nOperator, 0x10001200);
    EXPECT_EQ(first.m_nColumn, 3);
    EXPECT_EQ(first.m_strOperand, u"abc");
    EXPECT_EQ(first.m_nIntOperand, -1);
    EXPECT_EQ(first.m_nConnective, QFC_NONE);
    const QFilterGroup& group = *top.m_groups[0];
    EXPECT_EQ(group.m_nConnective, QFC_OR);
    EXPECT_EQ(group.m_pParent, &top);
    ASSERT_EQ(group.m_terms.size(), 2u);
    EXPECT_EQ(group.m_terms[0]->m_nOperator, 0x10000001);
    EXPECT_EQ(group.m_terms[0]->m_nIntOperand, 7);
    EXPECT_EQ(group.m_terms[1]->m_nOperator, 0x11);
    EXPECT_EQ(group.m_terms[1]->m_nConnective, QFC_AND);
    EXPECT_EQ(top.m_terms[1]->m_nColumn, -1);
    EXPECT_EQ(top.m_terms[1]->m_nOperator, 0x20);
    EXPECT_EQ(expression.GetSortKeys(), (std::vector<std::uint32_t>{0x21930001, 0x21910003}));
}

TEST_F(FilterTest, MalformedAndOverlongTextsNeverCrash) {
    // Beyond the bounds a text selects nothing.
    std::u16string deep(QFilterExpression::kMaxDepth, u'(');
    EXPECT_EQ(Run(deep + u" 価格 = $100"), Rows{1});
    EXPECT_EQ(Run(deep + u"( 価格 = $100"), Rows{});
    EXPECT_TRUE(m_result.GetExpression()->IsRefused());
    std::u16string many;
    for (int i = 0; i < QFilterExpression::kMaxItems; ++i) many += u"価格 = $100 || ";
    EXPECT_EQ(Run(many), Rows{1});
    EXPECT_EQ(Run(many + u"価格 = $200"), Rows{});
    std::u16string keys;
    for (int i = 0; i < QFilterExpression::kMaxSortKeys; ++i) keys += u"↑価格 ";
    EXPECT_EQ(Run(keys), (Rows{1, 2, 0, 5, 3, 4}));
    EXPECT_EQ(Run(keys + u"↑店"), Rows{});
    EXPECT_EQ(Run(std::u16string(QFilterExpression::kMaxTextLength + 1, u' ')), Rows{});
    EXPECT_EQ(Run(std::u16string(QFilterExpression::kMaxTextLength, u' ')), kAll);
    EXPECT_FALSE(m_result.GetExpression()->IsRefused());

    // Random texts of the language's own pieces: whatever they select is a
    // set of rows in range, listed once each, ascending when no key sorts.
    static const char16_t* const kPieces[] = {u"(", u")", u"!", u"&", u"&&", u"|", u"||", u"=", u"<", u">=",
                                              u"@", u"'", u"\"", u"$", u"$12", u"↑", u"↓価格", u";", u"価格",
                                              u"店", u"名前", u"メモ", u"'ap'", u"\xD800", u"\0", u" ", u"x", u"$100",
                                              u"$300", u"'青森'", u"'apple'", u"!@", u"!=", u"在庫", u"$1"};
    std::mt19937 random(16);
    for (int n = 0; n < 3000; ++n) {
        std::u16string text;
        const int nPieces = static_cast<int>(random() % 24);
        for (int i = 0; i < nPieces; ++i) {
            text += std::u16string(kPieces[random() % std::size(kPieces)]);
            if (random() % 4) text += u' ';
        }
        Rows rows = Run(text);
        Rows sorted = rows;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) << Utf8(text);
        for (int r : rows) ASSERT_TRUE(r >= 0 && r < 6) << Utf8(text);
        if (m_result.GetExpression()->GetSortKeys().empty()) {
            EXPECT_EQ(rows, sorted) << Utf8(text);
        }
        // The evaluation, which reads each item only where it can still
        // change its group, selects what the plain working-out selects.
        if (m_result.GetExpression()->IsRefused()) continue;
        Rows expected;
        std::vector<bool> reference = ReferenceRows(m_result.GetExpression()->GetTopGroup(), m_table);
        for (int r = 0; r < 6; ++r)
            if (reference[static_cast<std::size_t>(r)]) expected.push_back(r);
        ASSERT_EQ(sorted, expected) << Utf8(text);
        // Within a base, the same rows less those the base leaves out.
        QQueryResult base;
        base.Build(m_table);
        base.Evaluate(nullptr, n % 2 ? u"在庫 = $1" : u"店 @ 'shop' || 価格 = $5000", &m_recordset);
        QQueryResult nested;
        nested.Build(m_table);
        nested.Evaluate(&base, text, &m_recordset);
        Rows within = RowsOf(nested), baseRows = RowsOf(base), expectedWithin;
        std::sort(within.begin(), within.end());
        std::set_intersection(expected.begin(), expected.end(), baseRows.begin(), baseRows.end(),
                              std::back_inserter(expectedWithin));
        ASSERT_EQ(within, expectedWithin) << Utf8(text);
    }
}

TEST_F(FilterTest, TextsWrittenIntoPlainRowsAreSearchedAsWritten) {
    // The content editor writes user texts into the loaded rows.
    QStringRowsData* pNames = m_table.GetColumn(4)->GetRows();
    ASSERT_TRUE(pNames);
    ASSERT_TRUE(pNames->Replace(0, u"ＮＥＷ　みかん入り 限定セット"));
    ASSERT_TRUE(pNames->Replace(2, u""));
    ASSERT_TRUE(pNames->Replace(3, u"Apple Pie"));
    struct Case {
        std::u16string filter;
        Rows rows;
    } cases[] = {
        {u"名前 @ 'new'", {0}},
        {u"名前 @ 'みかん'", {0}},
        {u"名前 @ 'ジュース'", {}},
        {u"名前 @ 'ゼリー'", {}},
        {u"名前 @ 'apple'", {1, 3, 4, 5}},
        {u"名前 = 'apple pie'", {3}},
        {u"名前 !@ 'apple'", {0, 2}},
        {u"名前 @ 'セット' && 価格 = $300", {0}},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.filter), c.rows) << Utf8(c.filter);
    // A row written back to its first text is found by it again.
    ASSERT_TRUE(pNames->Replace(0, u"りんごジュース"));
    EXPECT_EQ(Run(u"名前 @ 'ジュース'"), Rows{0});
}

TEST_F(FilterTest, NestedResultSelectsWithinItsBase) {
    QQueryResult base;
    base.Build(m_table);
    QQueryResult nested;
    nested.Build(m_table);
    // A base that never ran gives nothing.
    EXPECT_EQ(nested.Evaluate(&base, u"", &m_recordset), 0);
    // The base's selection counts, not its order.
    EXPECT_EQ(base.Evaluate(nullptr, u"在庫 = $1 ↑価格", &m_recordset), 3);
    EXPECT_EQ(nested.Evaluate(&base, u"↓価格", &m_recordset), 3);
    EXPECT_EQ(RowsOf(nested), (Rows{4, 0, 2}));
    EXPECT_EQ(nested.Evaluate(&base, u"店 @ '青森'", &m_recordset), 2);
    EXPECT_EQ(RowsOf(nested), (Rows{0, 4}));
    EXPECT_EQ(nested.Evaluate(&base, u"不明 = $0", &m_recordset), 0);
    EXPECT_EQ(base.Evaluate(&base, u"", &m_recordset), 0);
}

TEST_F(FilterTest, ResultReadsRowsPositionsAndColumns) {
    QQueryResult never;
    EXPECT_EQ(never.Evaluate(nullptr, u"", &m_recordset), 0);
    EXPECT_EQ(never.GetRow(0), -1);
    EXPECT_EQ(never.GetColumnIndex(u"価格"), -1);
    EXPECT_EQ(never.FindRowPosition(0, 10), -1);

    // Without a record set no row can be read.
    EXPECT_EQ(m_result.Evaluate(nullptr, u"↓価格", nullptr), 6);
    EXPECT_EQ(m_result.GetRow(0), -1);
    EXPECT_EQ(m_result.FindRowPosition(0, 14), -1);

    EXPECT_EQ(Run(u"↓価格"), (Rows{4, 3, 5, 0, 2, 1}));
    EXPECT_EQ(m_result.GetRow(6), -1);
    EXPECT_EQ(m_result.GetRow(-1), -1);
    EXPECT_EQ(m_result.GetColumnIndex(u"店"), 3);
    EXPECT_EQ(m_result.GetColumnIndex(u"みせ"), -1);
    EXPECT_EQ(m_result.GetColumnIndex(u""), -1);
    // Positions of product ids in the sorted list.
    EXPECT_EQ(m_result.FindRowPosition(0, 14), 0);
    EXPECT_EQ(m_result.FindRowPosition(0, 11), 5);
    EXPECT_EQ(m_result.FindRowPosition(0, 99), -1);
    EXPECT_EQ(m_result.FindRowPosition(2, 1), 0);  // the first of several
    EXPECT_EQ(m_result.FindRowPosition(3, 0), -1);  // not an integer column
    EXPECT_EQ(m_result.FindRowPosition(9, 0), -1);
    // The index follows a new order.
    m_result.Sort(QFS_ASCENDING << 16 | 1);
    EXPECT_EQ(m_result.FindRowPosition(0, 11), 0);
    EXPECT_EQ(m_result.FindRowPosition(2, 1), 1);
    m_result.Sort(QFS_DESCENDING << 16 | 200);  // no such column: unchanged
    EXPECT_EQ(RowsOf(m_result), (Rows{1, 2, 0, 5, 3, 4}));
    EXPECT_EQ(Run(u"在庫 = $0"), (Rows{1, 3}));
    EXPECT_EQ(m_result.FindRowPosition(0, 14), -1);
    EXPECT_EQ(m_result.FindRowPosition(0, 13), 1);
}

TEST_F(FilterTest, CopiesKeepTheTreeButNotTheRows) {
    EXPECT_EQ(Run(u"在庫 = $1 || ( 価格 = $100 ) ↓価格").size(), 4u);
    QQueryResult copy(m_result);
    EXPECT_EQ(copy.GetMatchCount(), 0);
    EXPECT_EQ(copy.GetRow(0), -1);
    ASSERT_NE(copy.GetExpression(), m_result.GetExpression());
    const QFilterExpression& a = *m_result.GetExpression();
    const QFilterExpression& b = *copy.GetExpression();
    EXPECT_EQ(b.GetText(), a.GetText());
    EXPECT_EQ(b.GetSortKeys(), a.GetSortKeys());
    EXPECT_EQ(b.GetColumnNames(), a.GetColumnNames());
    ASSERT_EQ(b.GetTopGroup().m_terms.size(), 1u);
    ASSERT_EQ(b.GetTopGroup().m_groups.size(), 1u);
    EXPECT_EQ(b.GetTopGroup().m_groups[0]->m_pParent, &b.GetTopGroup());
    EXPECT_EQ(b.GetTopGroup().m_bitmap.Count(6), 4);
    // Through the model's interface, too.
    std::unique_ptr<QQueryResultData> pClone = m_result.Clone();
    EXPECT_EQ(pClone->GetMatchCount(), 0);
    // The copy serves as a base: its bitmap is the original's selection.
    QQueryResult nested;
    nested.Build(m_table);
    EXPECT_EQ(nested.Evaluate(&copy, u"価格 < $1000", &m_recordset), 3);
    // And runs on its own.
    EXPECT_EQ(copy.Evaluate(nullptr, u"価格 = $100", &m_recordset), 1);
    EXPECT_EQ(copy.GetRow(0), 1);
}

TEST_F(FilterTest, ResultNeverReadsAClearedOrReloadedTable) {
    EXPECT_EQ(Run(u"↓価格").size(), 6u);
    QQueryResult base(m_result);
    base.Evaluate(nullptr, u"", &m_recordset);
    m_table.Clear();
    EXPECT_EQ(m_result.GetMatchCount(), 6);
    EXPECT_EQ(m_result.GetRow(0), -1);
    EXPECT_EQ(m_result.FindRowPosition(0, 14), -1);
    EXPECT_EQ(m_result.GetColumnIndex(u"価格"), -1);
    m_result.Sort(QFS_ASCENDING << 16 | 1);
    EXPECT_EQ(m_result.Evaluate(nullptr, u"", &m_recordset), 0);

    // Loaded again with other rows: the next evaluation builds afresh.
    RunSql(m_strPath, u"DELETE FROM 商品 WHERE ID >= 13;"
                      u"INSERT INTO 商品 VALUES (20, 50, 1, 'z', 'z', 'z');");
    m_database.Close();
    ASSERT_TRUE(m_database.Open(false));
    ASSERT_EQ(Load(), 4);
    EXPECT_EQ(m_result.GetRow(0), -1);
    EXPECT_EQ(Run(u"↑価格"), (Rows{3, 1, 2, 0}));
    EXPECT_EQ(m_result.GetExpression()->GetRowCount(), 4);
    // A base built on the old contents selects nothing any more.
    QQueryResult nested;
    nested.Build(m_table);
    EXPECT_EQ(nested.Evaluate(&base, u"", &m_recordset), 0);
    EXPECT_EQ(nested.Evaluate(&m_result, u"在庫 = $1", &m_recordset), 3);
}
