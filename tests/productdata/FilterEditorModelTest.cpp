// The product filter editor without its window, over a real SQLite product
// database: loading a data set into the editor's controls and storing them
// back, the searches the sections make, the sort rows, the bits words of
// the genre, shop and maker entries, the product marks, the result and
// detail pages, and the genre picker's chosen list.

#include "productdata/QFilterEditorModel.h"
#include "productdata/QFilterResultPage.h"
#include "productdata/QGenrePickerModel.h"

#include "model/QGenreNameList.h"
#include "model/QNameChoice.h"
#include "model/util/StringUtil.h"
#include "productdata/QDefaultQuery.h"
#include "productdata/QQueryResult.h"
#include "tests/engine/EngineFixtures.h"
#include "tests/productdata/FilterEditorFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace zelk;
using zelk::test::RecordingNotifier;
using zelk::testing::FilterEditorFixture;
using zelk::testing::Utf8;

namespace {

using Ids = std::vector<std::u16string>;

// Runs the editor model, without a window, against a data set whose products sit in a real
// database. A test fills the controls with Loaded(), changes them, lets Search() or Store() write
// them into query 0 of the data set, and then reads back the conditions, the filter text or the
// result. Genre, shop and maker entries and the product marks are not part of the controls: tests
// change them in the conditions themselves, which exist only once Loaded() has laid out the query.
class FilterEditorModelTest : public ::testing::Test {
protected:
    // The SQL is run inside the fixture's constructor and the view is not kept, so a derived class
    // may pass a temporary string.
    explicit FilterEditorModelTest(std::u16string_view extraSql = {}) : m_fixture(m_workspace, extraSql) {}

    // Loads the data set (its default layout made on the way).
    QFilterEditorControls Loaded() {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns one.
        QFilterEditorControls controls;
        EXPECT_TRUE(m_model.Load(controls));
        return controls;
    }

    // The 商品ID of query 0's result in result order.
    Ids ResultIds() {
        // Without a result the list stays empty, so a failed search shows up as a mismatch with
        // the expected ids and not as a crash. The loop index is a position in the sorted matches,
        // not a record number of the table.
        Ids ids;
        QQueryResult* pResult = m_model.GetResult();
        if (!pResult) return ids;
        const int nField = pResult->GetFieldIndex(u"商品ID");
        for (int i = 0; i < pResult->GetMatchCount(); ++i) {
            std::u16string id;
            EXPECT_TRUE(pResult->GetFieldText(i, nField, id));
            ids.push_back(id);
        }
        return ids;
    }

    // The pointer is not checked, so the query must already hold condition n: call Loaded() first.
    QCondition& Condition(int n) { return *m_model.GetCondition(n); }
    // A flat list of pairs, product id then mark bits: {101, 0x100, 104, 0x10} is two products.
    // The reference is to the live list, so a test can also write to it.
    std::vector<std::int32_t>& Marks() { return Condition(QDQ_MARKS).m_numbers; }
    // Takes a QRL_ list number, not a QMARK_ bit. The lists cover products of the current result,
    // so they can be shorter than Marks().
    Ids MarkListIds(int nList) {
        Ids ids;
        for (const QMarkListItem& item : m_model.MarkListItems(nList)) ids.push_back(Format(u"%d", item.m_nProductId));
        return ids;
    }

    // The order of these members matters. The fixture keeps a reference to the workspace and
    // empties its data sources on destruction, so the workspace must outlive it; the model points
    // into the fixture's data set and so comes last.
    QWorkspace m_workspace;
    RecordingNotifier m_notifier;
    FilterEditorFixture m_fixture;
    QFilterEditorModel m_model{&m_fixture.DataSet()};
};

TEST_F(FilterEditorModelTest, OpeningADataSetWithoutQueryShowsTheDefaults) {
    QDataSet& dataSet = m_fixture.DataSet();
    // The fixture adds a bare data set, so the single query counted after Loaded() was made by the
    // load itself.
    ASSERT_EQ(dataSet.GetQueryCount(), 0);
    const QFilterEditorControls controls = Loaded();
    ASSERT_EQ(dataSet.GetQueryCount(), 1);
    EXPECT_EQ(dataSet.GetQuery(0)->m_nQueryFlag, 1);
    EXPECT_EQ(dataSet.GetQuery(0)->GetConditionCount(), QDQ_CONDITION_COUNT);
    EXPECT_FALSE(controls.m_bProductNameOn || controls.m_bCatchCopyOn || controls.m_bPriceOn ||
                 controls.m_bGenreOn || controls.m_bShopOn || controls.m_bMakerOn || controls.m_bFlagsOn);
    // The sort section starts switched on although it has no rows yet.
    EXPECT_TRUE(controls.m_bSortOn);
    EXPECT_TRUE(controls.m_strProductName.empty());
    EXPECT_EQ(controls.m_nPriceLower, 0);
    EXPECT_EQ(controls.m_nPriceUpper, 10000);
    // The two exclusion boxes start ticked while their section is off, so they filter nothing
    // until the section is switched on.
    EXPECT_TRUE(controls.m_bExcludeNoStock);
    EXPECT_TRUE(controls.m_bExcludeUnpublished);
    EXPECT_TRUE(controls.m_sortRows.empty());

    // A data set of another filter kind is neither loaded nor stored.
    ASSERT_TRUE(dataSet.SetFilterKind(QDATASET_SQL));
    // The text x is a sentinel: it would be lost if a refused load still reset the controls.
    // Search answers -1 for a refusal, which differs from 0, a search that ran and matched
    // nothing.
    QFilterEditorControls untouched;
    untouched.m_strProductName = u"x";
    EXPECT_FALSE(m_model.Load(untouched));
    EXPECT_FALSE(m_model.Store(untouched));
    EXPECT_EQ(untouched.m_strProductName, u"x");
    EXPECT_EQ(m_model.Search(untouched), -1);
}

TEST_F(FilterEditorModelTest, AShortQueryKeepsToTheConditionsItHas) {
    // A layout of only three conditions (keywords, catch copy, price).
    QDataSetQuery& query = m_fixture.DataSet().AddQuery();
    // The full layout is made first so that the query carries the layout marker; the loop then
    // cuts it from the end down to three conditions.
    InitDefaultQuery(query, &m_fixture.DataSet());
    while (query.GetConditionCount() > 3) query.RemoveConditionAt(query.GetConditionCount() - 1);
    QFilterEditorControls controls = Loaded();
    EXPECT_EQ(query.GetConditionCount(), 3) << "a query with the layout marker is not laid out again";
    EXPECT_TRUE(controls.m_sortRows.empty());
    // Only 104 (500) and 105 (800) cost at most 1000, which gives 2. The flag, genre and sort
    // settings below have no condition to be stored in, so they drop out and the filter text holds
    // the price alone.
    controls.m_bPriceOn = true;
    controls.m_nPriceUpper = 1000;
    controls.m_bFlagsOn = true;
    controls.m_bGenreOn = true;
    controls.m_sortRows = {{u"価格", false, true}};
    EXPECT_EQ(m_model.Search(controls), 2);
    EXPECT_EQ(query.m_strFilter, u"(価格 >= $0 && 価格 <= $1000);");
    m_model.SetMark(u"104", QMARK_PICKUP, true);  // no mark condition: nothing to change
    EXPECT_TRUE(m_model.MarkListItems(QRL_PICKUP).empty());
    // The sort keys are conditions too, and this query has none, so moving and deleting report
    // false and do not add any.
    EXPECT_FALSE(m_model.MoveSortRow(0, 1, true));
    EXPECT_FALSE(m_model.DeleteSortRow(0));
    EXPECT_EQ(query.GetConditionCount(), 3);
}

TEST_F(FilterEditorModelTest, StoredControlsComeBackAndMakeTheFilterText) {
    QFilterEditorControls controls = Loaded();
    controls.m_bProductNameOn = true;
    controls.m_strProductName = u"靴";
    controls.m_bCatchCopyOn = true;  // on with an empty text: still active
    controls.m_bPriceOn = true;
    controls.m_nPriceLower = 1000;
    controls.m_nPriceUpper = 5000;
    controls.m_bGenreOn = true;  // on, but nothing chosen: stays inactive
    controls.m_bFlagsOn = true;
    // With both boxes unticked the flag section asks for nothing, so its two conditions stay
    // inactive although the section is on.
    controls.m_bExcludeNoStock = false;
    controls.m_bExcludeUnpublished = false;
    controls.m_sortRows = {{u"価格", true, true}, {u"商品名", false, false}};
    ASSERT_TRUE(m_model.Store(controls));

    EXPECT_EQ(Condition(QDQ_CATCH_COPY).m_bActive, 1);
    EXPECT_EQ(Condition(QDQ_GENRE).m_bActive, 0);
    EXPECT_TRUE(Condition(QDQ_GENRE).m_strValue.empty());
    // Unticked boxes store opposite numbers, 0 for stock and 1 for published, because the flags
    // run opposite ways in the data: 在庫フラグ 1 is in stock, but 公開フラグ 0 is published.
    EXPECT_EQ(Condition(QDQ_STOCK).m_nValue, 0);
    EXPECT_EQ(Condition(QDQ_STOCK).m_bActive, 0);
    EXPECT_EQ(Condition(QDQ_PUBLISHED).m_nValue, 1);
    EXPECT_EQ(Condition(QDQ_PUBLISHED).m_bActive, 0);
    EXPECT_EQ(Condition(QDQ_FIRST_SORT + 1).m_bActive, 0) << "an unchecked row is an inactive key";
    // The catch copy condition is active but has no words, so it adds no term. The unchecked 商品名
    // row adds no sort key, and ↓ marks the descending price.
    EXPECT_EQ(m_fixture.DataSet().GetQuery(0)->m_strFilter,
              u"(商品名 @ \"靴\") && (価格 >= $1000 && 価格 <= $5000) ↓価格;");

    QFilterEditorControls again;
    ASSERT_TRUE(m_model.Load(again));
    EXPECT_TRUE(again.m_bProductNameOn);
    EXPECT_EQ(again.m_strProductName, u"靴");
    EXPECT_TRUE(again.m_bPriceOn);
    EXPECT_EQ(again.m_nPriceLower, 1000);
    EXPECT_FALSE(again.m_bGenreOn);
    EXPECT_FALSE(again.m_bFlagsOn) << "both flag conditions are inactive";
    EXPECT_FALSE(again.m_bExcludeNoStock);
    EXPECT_FALSE(again.m_bExcludeUnpublished);
    // The unchecked row returns as well: being inactive keeps it out of the search, not out of the
    // list.
    EXPECT_EQ(again.m_sortRows, controls.m_sortRows);

    // Switched off, a section keeps its values but leaves the search.
    controls.m_bProductNameOn = false;
    // The new text is there to show that it is not taken: a section that is off only has its
    // condition made inactive, and the old word 靴 stays for when it is switched on again.
    controls.m_strProductName = u"別の言葉";
    ASSERT_TRUE(m_model.Store(controls));
    EXPECT_EQ(Condition(QDQ_PRODUCT_NAME).m_strValue, u"靴");
    EXPECT_EQ(Condition(QDQ_PRODUCT_NAME).m_bActive, 0);
}

TEST_F(FilterEditorModelTest, EachSectionSelectsAndOrdersTheProducts) {
    // The setter gets the model as well as the controls because genre, shop and maker entries are
    // written straight into their conditions.
    struct Case {
        const char* name;
        std::function<void(QFilterEditorControls&, QFilterEditorModel&)> set;
        Ids expected;
    };
    // Text n belongs to bits word n, so both lists must have the same length and order. A leading
    // ● marks a checked entry and ○ an unchecked one.
    auto entries = [](QCondition& c, std::vector<std::u16string> texts, std::vector<std::int32_t> bits) {
        c.m_texts = std::move(texts);
        c.m_numbers = std::move(bits);
    };
    const Case cases[] = {
        {"nothing on, sorted by id", [](auto& c, auto&) { c.m_sortRows = {{u"商品ID", false, true}}; },
         {u"101", u"102", u"103", u"104", u"105", u"106"}},
        {"price range, by price",
         [](auto& c, auto&) {
             // 1200, 2500 and 3000 lie in the range, so the order by price is 101, 106, 103; 102
             // at 8000 is too dear, 104 and 105 are too cheap.
             c.m_bPriceOn = true;
             c.m_nPriceLower = 1000;
             c.m_nPriceUpper = 5000;
             c.m_sortRows = {{u"価格", false, true}};
         },
         {u"101", u"106", u"103"}},
        {"keywords with OR, descending price",
         [](auto& c, auto&) {
             // 赤 is found in 101 and 103, 緑 in 105. Their prices 1200, 3000 and 800 put 103 first
             // in descending order.
             c.m_bProductNameOn = true;
             c.m_strProductName = u"赤 OR 緑";
             c.m_sortRows = {{u"価格", true, true}};
         },
         {u"103", u"101", u"105"}},
        {"a genre affirmed",
         [&](auto& c, auto& m) {
             // No product has the bare genre 靴; the entry matches the genres below it, 靴>スニーカー and
             // 靴>革靴.
             c.m_bGenreOn = true;
             entries(*m.GetCondition(QDQ_GENRE), {u"●靴"}, {6});
             c.m_sortRows = {{u"商品ID", false, true}};
         },
         {u"101", u"102", u"104"}},
        {"a genre and a negated one; an unchecked entry counts for nothing",
         [&](auto& c, auto& m) {
             // Product 104 has two genres, 靴>スニーカー and 帽子. The first entry lets it in, but the
             // word 10 on 帽子 negates that genre and takes it out again, leaving 101 and 102.
             c.m_bGenreOn = true;
             entries(*m.GetCondition(QDQ_GENRE), {u"●靴", u"●帽子", u"○雨具"}, {6, 10, 5});
             c.m_sortRows = {{u"商品ID", false, true}};
         },
         {u"101", u"102"}},
        {"a shop negated",
         [&](auto& c, auto& m) {
             // The word 0x20 negates: 101, 103 and 106 belong to 雑貨店, so the other three remain.
             c.m_bShopOn = true;
             entries(*m.GetCondition(QDQ_SHOP), {u"●雑貨店"}, {0x20});
             c.m_sortRows = {{u"商品ID", false, true}};
         },
         {u"102", u"104", u"105"}},
        {"a maker affirmed within a price range",
         [&](auto& c, auto& m) {
             // The maker has 102, 104 and 105; the price limit of 1000 then removes 102 at 8000.
             c.m_bMakerOn = true;
             entries(*m.GetCondition(QDQ_MAKER), {u"●川村工房"}, {0x10});
             c.m_bPriceOn = true;
             c.m_nPriceLower = 0;
             c.m_nPriceUpper = 1000;
             c.m_sortRows = {{u"商品ID", false, true}};
         },
         {u"104", u"105"}},
        {"the flags leave out products without stock and unpublished ones",
         [](auto& c, auto&) {
             // 105 is the one product out of stock and 106 the one unpublished, so each box
             // removes one product.
             c.m_bFlagsOn = true;
             c.m_bExcludeNoStock = true;
             c.m_bExcludeUnpublished = true;
             c.m_sortRows = {{u"商品ID", false, true}};
         },
         {u"101", u"102", u"103", u"104"}},
        {"an unchecked sort row orders nothing",
         [](auto& c, auto&) { c.m_sortRows = {{u"商品ID", true, false}, {u"価格", false, true}}; },
         {u"104", u"105", u"101", u"106", u"103", u"102"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Dropping the query makes Loaded() lay out a fresh default one, so entries written into
        // the conditions by one case do not reach the next. The setter must run after that, since
        // it needs the new conditions.
        m_fixture.DataSet().m_queries.clear();
        QFilterEditorControls controls = Loaded();
        c.set(controls, m_model);
        const int nCount = m_model.Search(controls);
        EXPECT_EQ(ResultIds(), c.expected) << Utf8(m_fixture.DataSet().GetQuery(0)->m_strFilter);
        EXPECT_EQ(nCount, static_cast<int>(c.expected.size()));
        EXPECT_EQ(m_model.GetMatchCount(), nCount);
    }
    EXPECT_TRUE(m_notifier.m_messages.empty());
}

TEST_F(FilterEditorModelTest, AShopNameThatCannotBeWrittenLeavesTheSectionOut) {
    QFilterEditorControls controls = Loaded();
    controls.m_bShopOn = true;
    // The name holds both kinds of quotation mark, so neither kind can enclose it in the filter
    // text.
    Condition(QDQ_SHOP).m_texts = {u"●a\"b'c"};
    Condition(QDQ_SHOP).m_numbers = {0x10};
    EXPECT_FALSE(m_model.Store(controls));
    // The section is made inactive rather than written broken, and the user is told the name once.
    // Store returns false but has still stored the rest, so the search below can run.
    EXPECT_EQ(Condition(QDQ_SHOP).m_bActive, 0);
    ASSERT_EQ(m_notifier.m_messages.size(), 1u);
    EXPECT_NE(m_notifier.m_messages[0].find(u"a\"b'c"), std::u16string::npos);
    EXPECT_EQ(m_model.Search(controls), 6) << "the other sections still search";
}

TEST_F(FilterEditorModelTest, SortRowsMoveRoundTheEndsAndDeletingKeepsTenSlots) {
    QFilterEditorControls controls = Loaded();
    const std::vector<QSortRow> three = {{u"商品ID", false, true}, {u"価格", true, true}, {u"商品名", false, true}};
    // Reads the rows back from the stored conditions, so the order checked is the one a search
    // would use.
    auto fields = [&] {
        std::vector<std::u16string> out;
        for (const QSortRow& row : m_model.LoadSortRows()) out.push_back(row.m_strField);
        return out;
    };
    struct Case {
        const char* name;
        std::vector<QSortRow> rows;
        int nRow;
        bool bUp;
        std::vector<std::u16string> expected;
    };
    const Case cases[] = {
        {"up on the first trades with the last", three, 0, true, {u"商品名", u"価格", u"商品ID"}},
        {"down on the last trades with the first", three, 2, false, {u"商品名", u"価格", u"商品ID"}},
        {"down in the middle", three, 1, false, {u"商品ID", u"商品名", u"価格"}},
        {"a single row stays", {three[0]}, 0, true, {u"商品ID"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_model.StoreSortRows(c.rows);
        // The two end rows swap places; the list does not rotate. Moving row 0 up turns 商品ID, 価格,
        // 商品名 into 商品名, 価格, 商品ID, where a rotation would give 価格, 商品名, 商品ID. The row count tells
        // the model where the end is.
        EXPECT_TRUE(m_model.MoveSortRow(c.nRow, static_cast<int>(c.rows.size()), c.bUp));
        EXPECT_EQ(fields(), c.expected);
    }
    EXPECT_FALSE(m_model.MoveSortRow(-1, 3, true)) << "no selected row";

    // A row unchecked in the list but not stored comes back checked after
    // a move, which reloads the stored rows.
    m_model.StoreSortRows(three);
    // Moves 価格 from row 1 to row 0. Its check and its descending order must travel with the field
    // name.
    ASSERT_TRUE(m_model.MoveSortRow(1, 3, true));
    EXPECT_TRUE(m_model.LoadSortRows()[0].m_bChecked);
    EXPECT_TRUE(m_model.LoadSortRows()[0].m_bDescending);

    m_model.StoreSortRows(three);
    // Deleting takes the condition out and puts an empty ascending key at the end, so the query
    // keeps its fixed number of conditions and the QDQ_ positions stay valid.
    ASSERT_TRUE(m_model.DeleteSortRow(1));
    EXPECT_EQ(fields(), (std::vector<std::u16string>{u"商品ID", u"商品名"}));
    const QDataSetQuery& query = *m_fixture.DataSet().GetQuery(0);
    ASSERT_EQ(query.GetConditionCount(), QDQ_CONDITION_COUNT);
    EXPECT_EQ(query.GetCondition(QDQ_CONDITION_COUNT - 1)->m_nType, QCOND_SORT_ASCENDING);
    EXPECT_TRUE(query.GetCondition(QDQ_CONDITION_COUNT - 1)->m_strField.empty());

    // Eleven rows: only ten are stored.
    std::vector<QSortRow> eleven(11, three[1]);
    m_model.StoreSortRows(eleven);
    EXPECT_EQ(m_model.LoadSortRows().size(), 10u);
    EXPECT_EQ(query.GetConditionCount(), QDQ_CONDITION_COUNT);
}

TEST(FilterEditorEntries, BitsWordsAndCombosAgree) {
    // The word holds two pairs of bits: 1 or 2 picks connection 0 or 1, and 4 or 8 picks affirm 0
    // or 1. So 6 = 2 + 4 gives 1 and 0, and 9 = 1 + 8 gives 0 and 1. No bit in a pair means no
    // selection, -1; with both set, as in -1, the lower one wins.
    struct GenreCase {
        std::int32_t bits;
        int connection;
        int affirm;
    };
    for (const GenreCase& c : {GenreCase{6, 1, 0}, GenreCase{9, 0, 1}, GenreCase{5, 0, 0}, GenreCase{0, -1, -1},
                               GenreCase{-1, 0, 0}}) {
        SCOPED_TRACE(c.bits);
        // Starting at 9, which is no valid choice, shows that both values are really written, also
        // when the word is 0.
        int nConnection = 9, nAffirm = 9;
        QFilterEditorModel::GenreCombos(c.bits, nConnection, nAffirm);
        EXPECT_EQ(nConnection, c.connection);
        EXPECT_EQ(nAffirm, c.affirm);
    }
    EXPECT_EQ(QFilterEditorModel::GenreBits(1, 0), 6);
    EXPECT_EQ(QFilterEditorModel::GenreBits(0, 1), 9);
    EXPECT_EQ(QFilterEditorModel::GenreBits(-1, -1), 0);
    EXPECT_EQ(QFilterEditorModel::NameCombo(0x10), 0);
    EXPECT_EQ(QFilterEditorModel::NameCombo(0x20), 1);
    EXPECT_EQ(QFilterEditorModel::NameBits(1), 0x20);

    QCondition shops;
    shops.m_texts = {u"●a", u"○b"};
    shops.m_numbers = {0x20, 0x10};
    // Index 2 is past the two words, and the answer is -1. GenreCombos turns that into the first
    // choice of both combos, so an entry lacking a word still shows a selection.
    EXPECT_EQ(QFilterEditorModel::EntryBits(shops, 2), -1);
    // After the name choice: b and a kept their words, c is new.
    const auto texts = shops.m_texts;
    // Both lists are copied before the texts are replaced, because the old words are found again
    // by name: a keeps 0x20 although it moved to the end, and the new c gets 0x10.
    const auto bits = shops.m_numbers;
    shops.m_texts = {u"○b", u"●c", u"●a"};
    QFilterEditorModel::MatchNameBits(shops, texts, bits);
    EXPECT_EQ(shops.m_numbers, (std::vector<std::int32_t>{0x10, 0x10, 0x20}));
    // Text and word are removed together, so the entries behind them stay matched. Two entries are
    // left, which makes index 2 below out of range.
    EXPECT_TRUE(QFilterEditorModel::RemoveEntry(shops, 1));
    EXPECT_EQ(shops.m_texts, (std::vector<std::u16string>{u"○b", u"●a"}));
    EXPECT_EQ(shops.m_numbers, (std::vector<std::int32_t>{0x10, 0x20}));
    EXPECT_FALSE(QFilterEditorModel::RemoveEntry(shops, 2));
}

TEST(FilterEditorEntries, TheShopListBecomesTheNameChoice) {
    QGenreNameList shops;
    shops.AddNameUnderKey(u"::", u"雑貨店");
    shops.AddNameUnderKey(u"::", u"靴の店");
    // The same shop under a second key adds a group but no second name; the group refers to the
    // name by its number, here 1.
    shops.AddNameUnderKey(u"靴::", u"靴の店");
    const QNameChoiceList choice = MakeNameChoiceList(shops);
    ASSERT_EQ(choice.m_names.size(), 2u);
    EXPECT_EQ(choice.m_names[1].m_strName, u"靴の店");
    ASSERT_EQ(choice.m_groups.size(), 2u);
    EXPECT_EQ(choice.m_groups[1].m_strName, u"靴::");
    EXPECT_EQ(choice.m_groups[1].m_ids, std::vector<int>{1});
}

TEST_F(FilterEditorModelTest, MarksFollowTheCheckBoxesAndTheButtons) {
    QFilterEditorControls controls = Loaded();
    controls.m_sortRows = {{u"商品ID", false, true}};
    ASSERT_EQ(m_model.Search(controls), 6);

    // The marks are made after a search because the lists take their products from the result.
    m_model.SetMark(u"101", QMARK_RECOMMENDATION, true);
    EXPECT_EQ(Marks(), (std::vector<std::int32_t>{101, 0x100}));
    EXPECT_EQ(MarkListIds(QRL_RECOMMENDATION), Ids{u"101"});
    m_model.SetMark(u"101", QMARK_PICKUP, true);
    // The bits add up in one pair per product: 0x100 for the recommendation and 0x10 for the
    // pickup make 0x110.
    EXPECT_EQ(m_model.GetMarkBits(101), 0x110);
    EXPECT_EQ(MarkListIds(QRL_PICKUP), Ids{u"101"});
    m_model.SetMark(u"101", QMARK_RECOMMENDATION, false);
    m_model.SetMark(u"101", QMARK_PICKUP, false);
    EXPECT_TRUE(Marks().empty()) << "a pair without bits is removed";

    // Unchecking a product that has no pair, an unknown name, an empty value.
    m_model.SetMark(u"102", QMARK_PICKUP, false);
    m_model.SetMark(u"102", 0, true);
    m_model.SetMark(u"", QMARK_PICKUP, true);
    EXPECT_TRUE(Marks().empty());

    // An exclusion moves a recommended product to the exclusion list.
    m_model.SetMark(u"103", QMARK_RECOMMENDATION, true);
    m_model.SetMark(u"104", QMARK_RECOMMENDATION, true);
    m_model.SetMark(u"104", QMARK_PICKUP, true);
    // The recommendation bit is kept beside the exclusion bit, and only the lists let the
    // exclusion win. That is why removing the exclusion further down leaves 103 with 0x100 again.
    m_model.SetMark(u"103", QMARK_EXCLUSION, true);
    EXPECT_EQ(MarkListIds(QRL_RECOMMENDATION), Ids{u"104"});
    EXPECT_EQ(MarkListIds(QRL_EXCLUSION), Ids{u"103"});
    ASSERT_EQ(m_model.MarkListItems(QRL_EXCLUSION).size(), 1u);
    EXPECT_EQ(m_model.MarkListItems(QRL_EXCLUSION)[0].m_strName, u"赤と青の傘");

    // 削除 in one list; 全て削除 of pickups keeps the recommendations.
    m_model.RemoveMark(103, QMARK_EXCLUSION);
    EXPECT_EQ(m_model.GetMarkBits(103), 0x100);
    m_model.SetMark(u"105", QMARK_PICKUP, true);
    // 104 falls from 0x110 to 0x100 and keeps its pair; 105 had only the pickup, so its pair goes.
    m_model.RemoveMarkFromAll(QMARK_PICKUP);
    EXPECT_EQ(Marks(), (std::vector<std::int32_t>{103, 0x100, 104, 0x100}));
    EXPECT_TRUE(MarkListIds(QRL_PICKUP).empty());

    // クリーニング keeps the marks of products still found.
    controls.m_bPriceOn = true;
    controls.m_nPriceLower = 0;
    controls.m_nPriceUpper = 1000;  // 104 and 105 only
    // The cleaning searches with these controls first. 103 costs 3000 and is no longer found, so
    // it loses its only mark and its pair, while 104 at 500 keeps both.
    m_model.CleanMarks(QMARK_RECOMMENDATION, controls);
    EXPECT_EQ(Marks(), (std::vector<std::int32_t>{104, 0x100}));
    // A search that finds nothing clears the mark from every product.
    controls.m_nPriceUpper = 1;
    m_model.CleanMarks(QMARK_RECOMMENDATION, controls);
    EXPECT_TRUE(Marks().empty());

    // A new pair never pairs with an odd last int.
    Marks() = {101, 0x10, 7};
    m_model.SetMark(u"102", QMARK_EXCLUSION, true);
    EXPECT_EQ(Marks(), (std::vector<std::int32_t>{101, 0x10, 102, 1}));
}

TEST_F(FilterEditorModelTest, OKStoresRunsAndRebuildsTheMarkedLists) {
    QFilterEditorControls controls = Loaded();
    // The flag section is still off here, so the unpublished 106 is in the result and can be
    // listed once it is marked.
    m_model.Search(controls);
    m_model.SetMark(u"106", QMARK_PICKUP, true);
    controls.m_bFlagsOn = true;
    controls.m_bExcludeNoStock = true;
    controls.m_bExcludeUnpublished = true;
    m_model.Finish(controls);
    // 105 and 106 fall to the flags, which leaves four.
    EXPECT_EQ(m_fixture.DataSet().GetResultCount(0), 4);
    EXPECT_TRUE(MarkListIds(QRL_PICKUP).empty()) << "106 is not published, so no longer in the result";
    EXPECT_EQ(Marks(), (std::vector<std::int32_t>{106, 0x10})) << "its mark stays";
}

// 25 products: the six of the fixture and 19 more (ids 201 to 219).
class FilterResultPageTest : public FilterEditorModelTest {
protected:
    // The temporary string lives until the base constructor has finished, and the SQL has been run
    // by then.
    FilterResultPageTest() : FilterEditorModelTest(zelk::testing::NineteenMoreProducts()) {}
};

TEST_F(FilterResultPageTest, PagesShowTheirProductsEscapedWithTheirMarks) {
    // The division rounds up: 25 products at 10 a page need 3 pages, while 30 at 30 fill exactly
    // one. Zero and the -1 of a refused search both give no page.
    EXPECT_EQ(FilterPageCount(25, 10), 3);
    EXPECT_EQ(FilterPageCount(30, 30), 1);
    EXPECT_EQ(FilterPageCount(0, 10), 0);
    EXPECT_EQ(FilterPageCount(-1, 10), 0);
    EXPECT_EQ(FilterCountText(-1), u"-1 件");

    QFilterEditorControls controls = Loaded();
    // Sorting by id makes the positions known: 0 to 5 are 101 to 106, and 6 to 24 are 201 to 219.
    controls.m_sortRows = {{u"商品ID", false, true}};
    ASSERT_EQ(m_model.Search(controls), 25);
    m_model.SetMark(u"104", QMARK_PICKUP, true);
    const std::u16string templ = u"<html><body><h1>一覧</h1><!--__コンテンツ__--></body></html>";
    QDataSet& dataSet = m_fixture.DataSet();

    // Page 3 of 10 per page: positions 20 to 24 (ids 215 to 219).
    const std::u16string third = BuildFilterResultPage(templ, dataSet, 2, 10);
    EXPECT_TRUE(third.starts_with(u"<html><body><h1>一覧</h1>\r\n<div class=\"COMMODITY_LIST\">"));
    EXPECT_NE(third.find(u"value=\"215\""), std::u16string::npos);
    EXPECT_NE(third.find(u"<A HREF=\"219\">品18</A>"), std::u16string::npos);
    // 214 is at position 19, the last one of the page before.
    EXPECT_EQ(third.find(u"value=\"214\""), std::u16string::npos);

    // With an empty template the bare content is returned, so the checks start directly at the
    // list.
    const std::u16string first = BuildFilterResultPage(u"", dataSet, 0, 10);
    EXPECT_TRUE(first.starts_with(u"\r\n<div class=\"COMMODITY_LIST\">\r\n<div class=\"CONTENT\"><input type=\"CHECKBOX\" "
                                  u"name=\"RECOMMENDATION\" value=\"101\"  oncheck=\"check();\">おすすめ"));
    EXPECT_NE(first.find(u"<IMG SRC=\"http://img.example/101.jpg\" HEIGHT=\"120\">"), std::u16string::npos);
    EXPECT_NE(first.find(u"価格 : 1200"), std::u16string::npos);
    // Product data never becomes markup; no script address becomes an image;
    // placeholders in the product's own texts stay as they are.
    EXPECT_EQ(first.find(u"<b>"), std::u16string::npos);
    EXPECT_NE(first.find(u"<A HREF=\"104\">&lt;b&gt;太字&lt;/b&gt;の靴</A>"), std::u16string::npos);
    EXPECT_EQ(first.find(u"javascript"), std::u16string::npos);
    EXPECT_NE(first.find(u"<IMG SRC=\"https://img.example/T2.png\" HEIGHT=\"120\">"), std::u16string::npos);
    EXPECT_NE(first.find(u"<div class=\"CONTENT\">T4&amp;T2</div>"), std::u16string::npos);
    // 104 is picked up: its second box is checked.
    EXPECT_NE(first.find(u"name=\"PICKUP\"\t\t   value=\"104\" CHECKED oncheck"), std::u16string::npos);
    EXPECT_NE(first.find(u"name=\"PICKUP\"\t\t   value=\"103\"  oncheck"), std::u16string::npos);

    // Nothing found: the no-result text with the query text, escaped.
    controls.m_bPriceOn = true;
    // The lower limit is above the upper one, so no price can match; the limits are stored as
    // given and show up in the text.
    controls.m_nPriceLower = 9;
    controls.m_nPriceUpper = 1;
    ASSERT_EQ(m_model.Search(controls), 0);
    EXPECT_EQ(BuildFilterResultPage(u"<p><!--__コンテンツ__--></p>", dataSet, 0, 10),
              u"<p><html><body><table><tr><td>(価格 &gt;= $9 &amp;&amp; 価格 &lt;= $1) ↑商品ID;<br>検索結果が０件でした。"
              u"</td></tr></table></body></html></p>");

    // No query text: nothing to show.
    dataSet.GetQuery(0)->m_strFilter.clear();
    EXPECT_TRUE(BuildFilterResultPage(templ, dataSet, 0, 10).empty());
}

TEST_F(FilterResultPageTest, TheDetailPageListsEveryFieldOfTheProduct) {
    QFilterEditorControls controls = Loaded();
    ASSERT_EQ(m_model.Search(controls), 25);
    QDataSet& dataSet = m_fixture.DataSet();
    // The product is chosen by its id, not by its position in the result.
    const std::u16string page = BuildFilterDetailPage(u"<!--__コンテンツ__-->", dataSet, 104);
    EXPECT_TRUE(page.starts_with(u"<DIV id=\"COMMODITY\"><TABLE>\r\n<TR><TH WIDTH=\"30%\">"));
    EXPECT_TRUE(page.ends_with(u"\r\n</TABLE></DIV>"));
    EXPECT_NE(page.find(u"<TR><TH WIDTH=\"30%\">商品名</TH><TD WIDTH=\"65%\">&lt;b&gt;太字&lt;/b&gt;の靴</TD></TR>"),
              std::u16string::npos);
    // The stored value is 靴>スニーカー;帽子: the semicolon between two genres becomes a line break, and
    // the > within a path is escaped.
    EXPECT_NE(page.find(u">商品ジャンル</TH><TD WIDTH=\"65%\">靴&gt;スニーカー<br>帽子</TD>"), std::u16string::npos);
    EXPECT_NE(page.find(u"<img src=\"https://img.example/T2.png\">"), std::u16string::npos);

    const std::u16string script = BuildFilterDetailPage(u"", dataSet, 102);
    // The address is still shown as text, but only an http or https address is also made into an
    // image.
    EXPECT_EQ(script.find(u"<img src=\"javascript"), std::u16string::npos);
    EXPECT_NE(script.find(u"<TD WIDTH=\"65%\">javascript:alert(1)</TD>"), std::u16string::npos);

    // A product not in the result: the names with empty values.
    const std::u16string missing = BuildFilterDetailPage(u"", dataSet, 999);
    EXPECT_NE(missing.find(u"<TR><TH WIDTH=\"30%\">商品名</TH><TD WIDTH=\"65%\"></TD></TR>"), std::u16string::npos);
}

TEST(GenrePickerModel, ChecksComeBackAsTheChosenListAndOKKeepsTheBits) {
    QGenreNode tree(nullptr, u"TOP");
    // The children of the root follow the order added: A, C, D, E at 0 to 3, with B below A and F
    // below E.
    for (const char16_t* path : {u"A>B", u"C", u"D", u"E>F"}) tree.AddPath(path);
    QCondition caller;
    // One entry to keep, one that is listed but unchecked, and one whose genre the tree does not
    // have, each with its own bits word.
    caller.m_texts = {u"●A>B", u"○C", u"●Gone"};
    caller.m_numbers = {9, 5, 6};

    QGenrePickerModel picker;
    picker.Begin(tree, caller);
    QGenreNode& root = picker.GetRoot();
    QGenreNode* pA = root.GetChild(0);
    EXPECT_TRUE(pA->GetChild(0)->m_bChecked) << "B below A";
    EXPECT_TRUE(root.GetChild(1)->m_bChecked) << "C, though unchecked in the list";
    EXPECT_FALSE(pA->m_bChecked);
    // The path shown includes the root's name, unlike the entries of the list, which start below
    // it.
    EXPECT_EQ(QGenrePickerModel::PathText(*pA->GetChild(0)), u"TOP>A>B");
    EXPECT_FALSE(tree.GetChild(1)->m_bChecked) << "the caller's tree is not touched";

    root.GetChild(2)->m_bChecked = 1;  // D
    picker.RebuildChosenList();
    EXPECT_EQ(picker.GetCondition().m_texts, (std::vector<std::u16string>{u"●A>B", u"○C", u"●D"}))
        << "tree order, C still unchecked, the genre no longer in the tree dropped";
    // Unchecking drops the entry at the next rebuild, and checking again brings it back in its
    // place in the tree, not at the end.
    pA->GetChild(0)->m_bChecked = 0;
    picker.RebuildChosenList();
    EXPECT_EQ(picker.GetCondition().m_texts, (std::vector<std::u16string>{u"○C", u"●D"}));
    pA->GetChild(0)->m_bChecked = 1;
    picker.RebuildChosenList();
    EXPECT_EQ(picker.GetCondition().m_texts, (std::vector<std::u16string>{u"●A>B", u"○C", u"●D"}));
    EXPECT_EQ(caller.m_texts.size(), 3u) << "nothing reaches the caller before OK";

    // Accept takes no argument and writes to the condition given to Begin, so that condition must
    // live as long as the picker is in use.
    picker.Accept();
    EXPECT_EQ(caller.m_texts, (std::vector<std::u16string>{u"●A>B", u"○C", u"●D"}));
    // A>B has its 9 again although it was out of the list for a while, so the old words must not
    // be lost in a rebuild. D was not in the caller's list and gets the default word.
    EXPECT_EQ(caller.m_numbers, (std::vector<std::int32_t>{9, 5, kNewGenreBits}));
}

}  // namespace
