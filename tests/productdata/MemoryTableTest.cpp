// The in-memory product table over a real product database: loading a
// synthetic Japanese catalogue, text folding, the character index, sort
// ranks, what each column keeps, the string pool, and bad definitions.

#include "productdata/QMemoryTable.h"

#include "model/QDataSource.h"
#include "model/QWorkspace.h"
#include "productdata/QDaoDatabase.h"
#include "productdata/QDaoRecordset.h"
#include "productdata/QFoldedSearch.h"
#include "productdata/QProductDatabase.h"
#include "productdata/QSearchText.h"
#include "productdata/QStringPool.h"
#include "tests/productdata/ProductDbFixtures.h"

#include <gtest/gtest.h>

#include <set>

using namespace zelk;
using namespace zelk::testing;

TEST(SearchText, FoldsFullWidthFormsAndAsciiCapitals) {
    // Units from U+FF01 to U+FFE5 are lowered by 0xFEE0, and capitals then become small letters: Ａ
    // is 0xFF21, gives 0x41 and ends as 0x61. The neighbours U+FF00 and U+FFE6 mark the ends of
    // the range and stay, as does the wide blank U+3000.
    struct Case {
        std::u16string in, out;
    } cases[] = {
        {u"ＡＢＣ", u"abc"},   {u"ａｂｃ", u"abc"},  {u"ABC", u"abc"},      {u"１２３", u"123"},
        {u"！～", u"!~"},      {u"Ｚ", u"z"},        {u"\uFF61", u"\u0081"}, {u"\uFFE5", u"\u0105"},
        {u"\uFFE6", u"\uFFE6"}, {u"\uFF00", u"\uFF00"}, {u"　", u"　"},    {u"カタカナ漢字ｶﾅ", u"カタカナ漢字\uFF76\uFF85"},
    };
    // The half-width katakana lie in the shifted range too.
    cases[11].out = u"カタカナ漢字";
    // Gives 0x96 here and 0xA5 for the next one, replacing the expectation written in the table.
    // The index 11 means the last row, so a row inserted above it would shift the target.
    cases[11].out += static_cast<char16_t>(0xFF76 - 0xFEE0);
    cases[11].out += static_cast<char16_t>(0xFF85 - 0xFEE0);
    for (Case& c : cases) {
        std::u16string text = c.in;
        NormalizeSearchText(text);
        EXPECT_EQ(text, c.out) << Utf8(c.in);
    }
    // Only full and mixed are folded; ascii is already in the form both must reach.
    std::u16string full = u"ＳＨＯＰ１２", ascii = u"shop12", mixed = u"Shop12";
    NormalizeSearchText(full);
    NormalizeSearchText(mixed);
    EXPECT_EQ(full, ascii);
    EXPECT_EQ(mixed, ascii);
}

TEST(StringPool, RefusesStringsOnceEveryBlockIsUsedAndNeverReusesSpace) {
    QStringPool pool(64);  // 4 units a block; a block's last unit stays free
    std::set<void*> seen;
    int n = 0;
    // Each 16-byte string takes one unit, so a block yields three before the next one is begun.
    // The loop ends with the first nullptr, once kMaxBlocks blocks are used up.
    while (void* p = pool.Alloc(16)) {
        // insert reports false for an address handed out before, which would mean two strings
        // sharing space.
        EXPECT_TRUE(seen.insert(p).second);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
        ++n;
    }
    EXPECT_EQ(n, QStringPool::kMaxBlocks * 3);
    EXPECT_EQ(pool.GetBlockCount(), QStringPool::kMaxBlocks);
    // Even one byte is refused, although the last unit of each block is still free.
    EXPECT_EQ(pool.Alloc(1), nullptr);
    QStringPool small(64);
    // The refusal costs the pool nothing: the next request, which fits exactly, is met.
    EXPECT_EQ(small.Alloc(65), nullptr);  // larger than a block
    EXPECT_NE(small.Alloc(64), nullptr);  // a whole block of its own
}

namespace {

// A product database with a small catalogue, and the columns of a
// definition like the shipped one plus searchable string columns.
class MemoryTableTest : public ::testing::Test {
protected:
    struct Product {
        int id;
        std::u16string name, shop, maker;
        int price;
    };

    void SetUp() override {
        std::u16string error;
        // The file has to exist before it can be opened. A failed ASSERT in SetUp also keeps the
        // test body from running.
        ASSERT_TRUE(CreateBlankProductDatabase(m_strPath, error)) << Utf8(error);
        m_database.SetPath(m_strPath);
        ASSERT_TRUE(m_database.Open(false));
    }

    // Adds all products in one transaction, each in two steps: a record with its ID, then the
    // other fields at the position of that new record. A failing ASSERT leaves this helper but not
    // the test that called it; the row count checked after Load would then show the gap.
    void Write(const std::vector<Product>& products) {
        ASSERT_TRUE(m_database.BeginTrans());
        QDaoRecordset rs(&m_database);
        ASSERT_EQ(OpenRecordsetForEdit(rs, u"SELECT * FROM 商品", false), 0);
        for (const Product& p : products) {
            ASSERT_TRUE(rs.AddNewRecordWithValue(u"商品ID", QVariant::Int(p.id)));
            int n = rs.GetPosition();
            ASSERT_TRUE(rs.UpdateFields({u"商品名", u"ショップ名", u"メーカー名", u"価格"}, n, 0, -1,
                                        {p.name, p.shop, p.maker, Price(p.price)}))
                << Utf8(rs.GetLastError());
        }
        ASSERT_TRUE(m_database.CommitTrans());
    }

    static std::u16string Price(int n) { return Utf8ToWide(std::to_string(n)); }

    // Names and tags belong together by position. Each call uses a fresh record set, and the
    // result is the number of rows loaded, 0 if the definition is refused.
    int Load(const std::vector<std::u16string>& names, const std::vector<std::uint32_t>& tags) {
        QDaoRecordset rs(&m_database);
        return m_table.Load(u"商品", names, tags, rs, m_workspace);
    }

    static std::u16string TextOf(const QStringColumnData& data, int row) {
        const char16_t* p = data.Strings()[static_cast<std::size_t>(row)];
        // An empty text is stored as a null pointer, so it has to be caught before a string is
        // built from it.
        return p ? std::u16string(p, static_cast<std::size_t>(data.Lengths()[static_cast<std::size_t>(row)])) : u"";
    }

    // The path is made from the folder, so the folder comes first. Destruction runs the other way,
    // and the database object is gone before the folder is.
    TempFolder m_folder;
    std::u16string m_strPath = m_folder / u"Zelmart.mdb";
    QDaoDatabase m_database;
    QWorkspace m_workspace;
    QMemoryTable m_table;
};

// A tag joins one storage type with the functions the column is to offer; the type alone decides
// whether GetInts, GetRows or GetStrings has the data.
constexpr std::uint32_t kUint = QMF_UINT | QMF_SEARCH | QMF_SORT;
constexpr std::uint32_t kString = QMF_STRING | QMF_SEARCH | QMF_SORT;
constexpr std::uint32_t kWstring = QMF_WSTRING | QMF_SEARCH;

}  // namespace

TEST_F(MemoryTableTest, LoadsACatalogueRowForRecordNumber) {
    static const char16_t* const kNames[] = {u"りんごジュース", u"みかんゼリー", u"ぶどうＧＵＭＩ", u"桃の缶詰", u"梨"};
    static const char16_t* const kShops[] = {u"青森ストア", u"愛媛マート", u"ＳＨＯＰ山梨"};
    std::vector<Product> products;
    // Names repeat every 5 rows and shops every 3, so row 2 is the first with both the full-width
    // name and the full-width shop, which the checks below use. Every seventh maker is empty.
    for (int i = 0; i < 2500; ++i)
        products.push_back({1000 + i, std::u16string(kNames[i % 5]) + u" No." + Price(i), kShops[i % 3],
                            i % 7 == 0 ? u"" : u"メーカーA", 100 + i});
    Write(products);
    ASSERT_EQ(Load({u"商品ID", u"商品名", u"ショップ名", u"メーカー名", u"価格"}, {kUint, kWstring, kString, kString, kUint}),
              2500);
    EXPECT_TRUE(m_table.IsLoaded());
    EXPECT_EQ(m_table.GetColumnCount(), 5);
    EXPECT_EQ(m_table.IndexOfColumn(u"ショップ名"), 2);
    EXPECT_EQ(m_table.GetSortScratch().size(), 2500u);
    // One past the last column gives null, not an error.
    EXPECT_EQ(m_table.GetColumn(5), nullptr);
    const QIntColumnData* pIds = m_table.GetColumn(0)->GetInts();
    const QStringRowsData* pNames = m_table.GetColumn(1)->GetRows();
    QStringColumnData* pShops = m_table.GetColumn(2)->GetStrings();
    ASSERT_TRUE(pIds && pNames && pShops);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pIds->Values()) % 16, 0u);

    // Row r of the table is record r of a record set over the same table.
    QDaoRecordset rs(&m_database);
    // Neither this query nor the load names an order, so the comparison relies on both reading the
    // table in the same sequence. Callers use the row number as a record number, hence the check
    // of all 2500.
    ASSERT_EQ(OpenRecordsetReadOnly(rs, u"SELECT 商品ID, 商品名 FROM 商品", false), 2500);
    for (int r = 0; r < 2500; r += 1) {
        std::int32_t id = 0;
        std::u16string name;
        ASSERT_TRUE(GetRecordFieldInt(rs, r, u"商品ID", id));
        ASSERT_TRUE(GetRecordFieldText(rs, r, u"商品名", name));
        ASSERT_EQ(pIds->Values()[r], static_cast<std::uint32_t>(id));
        ASSERT_EQ(std::u16string(pNames->Strings()[std::size_t(r)]), name);  // kept as read, not folded
    }
    EXPECT_EQ(std::u16string(pNames->Strings()[2]), u"ぶどうＧＵＭＩ No.2");
    // The searchable column is folded; the full-width shop name is stored
    // exactly like its ASCII small-letter form.
    EXPECT_EQ(TextOf(*pShops, 2), u"shop山梨");
    // The last row has i = 2499, so its price is 100 + 2499.
    EXPECT_EQ(m_table.GetColumn(4)->GetInts()->Values()[2499], 2599u);
}

TEST(MemoryRowsTest, ReplaceChangesOneRowOnly) {
    QStringRowsData rows(3);
    ASSERT_TRUE(rows.Add(u"一"));
    // An empty text still takes up a row, so the next Add fills row 2.
    ASSERT_TRUE(rows.Add(u""));
    ASSERT_TRUE(rows.Add(u"三"));
    ASSERT_TRUE(rows.Replace(1, u"二番目"));
    // Emptying a row turns its pointer to null and its length to 0; row numbers outside 0 to 2 are
    // refused without touching anything.
    ASSERT_TRUE(rows.Replace(0, u""));
    EXPECT_FALSE(rows.Replace(3, u"x"));
    EXPECT_FALSE(rows.Replace(-1, u"x"));
    EXPECT_EQ(rows.Strings()[0], nullptr);
    EXPECT_EQ(rows.Lengths()[0], 0);
    EXPECT_EQ(std::u16string(rows.Strings()[1]), u"二番目");
    EXPECT_EQ(rows.Lengths()[1], 3);
    EXPECT_EQ(std::u16string(rows.Strings()[2]), u"三");
}

TEST(MemoryRowsTest, TextsOfEveryLengthSurviveBlocksAndReplaces) {
    // Lengths around the text arena's block sizes, among many short texts
    // that fill block after block.
    static const int kLengths[] = {0, 1, 7, 31, 1023, 1024, 1025, 2047, 2048, 2049, 5000, 131071, 131072, 131073,
                                   262144, 300000};
    auto textOf = [](int nRow, int nLength, int nVersion) {
        std::u16string text(static_cast<std::size_t>(nLength), u' ');
        // Neighbouring units differ, and so do successive versions of a row, so a shifted or
        // mixed-up text is noticed. The values run from ぁ over 80 units and never reach 0, which
        // would end a text early.
        for (int i = 0; i < nLength; ++i) text[static_cast<std::size_t>(i)] = static_cast<char16_t>(u'ぁ' + (nRow * 7 + nVersion * 3 + i) % 80);
        return text;
    };
    constexpr int kRows = 4000;
    std::vector<std::u16string> expected;
    QStringRowsData rows(kRows);
    for (int r = 0; r < kRows; ++r) {
        // Every 25th row takes the next of the 16 lengths, so each length occurs ten times in 4000
        // rows; the rows between have 20 to 32 units.
        const int nLength = r % 25 == 0 ? kLengths[(r / 25) % std::size(kLengths)] : 20 + r % 13;
        expected.push_back(textOf(r, nLength, 0));
        ASSERT_TRUE(rows.Add(expected.back()));
    }
    // The capacity was fixed at kRows when rows was made, so one more is refused.
    EXPECT_FALSE(rows.Add(u"一行多い"));
    // One row written over and over, one emptied and filled again, and a
    // text replaced by a longer and then a shorter one.
    for (int n = 1; n <= 300; ++n) {
        // Row 5 grows from 7 to 2100 units. Row 50 is empty for odd n and has 3000 units for even
        // n, so it ends filled at n = 300.
        expected[5] = textOf(5, n * 7, n);
        ASSERT_TRUE(rows.Replace(5, expected[5]));
        expected[50] = n % 2 ? u"" : textOf(50, 3000, n);
        ASSERT_TRUE(rows.Replace(50, expected[50]));
    }
    expected[75] = textOf(75, 140000, 1);
    ASSERT_TRUE(rows.Replace(75, expected[75]));
    expected[75] = u"短い";
    ASSERT_TRUE(rows.Replace(75, expected[75]));
    // All rows are compared, not just the replaced ones, so that a replacement writing over a
    // neighbour's text would show.
    for (int r = 0; r < kRows; ++r) {
        const std::size_t i = static_cast<std::size_t>(r);
        const char16_t* p = rows.Strings()[i];
        ASSERT_EQ(rows.Lengths()[i], static_cast<int>(expected[i].size())) << r;
        // The stored summary must match one computed afresh from the current text, so Replace has
        // to renew it along with the text.
        ASSERT_EQ(rows.Summaries()[i], FoldedUnitSummary(expected[i])) << r;
        if (expected[i].empty()) {
            ASSERT_EQ(p, nullptr) << r;
            continue;
        }
        ASSERT_EQ(std::u16string_view(p, expected[i].size()), expected[i]) << r;
        ASSERT_EQ(p[expected[i].size()], u'\0') << r;  // terminated
    }
}

TEST_F(MemoryTableTest, CharacterIndexNarrowsSearchesToCandidateRows) {
    Write({{1, u"a", u"りんご", u"", 1}, {2, u"b", u"ごりら", u"", 1}, {3, u"c", u"ＲＩＮ", u"", 1}, {4, u"d", u"", u"", 1},
           {5, u"e", u"りす", u"", 1}});
    ASSERT_EQ(Load({u"ショップ名"}, {kString}), 5);
    QCharIndex& index = m_table.GetColumn(0)->GetStrings()->CharIndex();
    // Dense numbers in ascending code-unit order over the units present.
    std::u16string units = u"inrごすらりん";
    std::sort(units.begin(), units.end());
    units.erase(std::unique(units.begin(), units.end()), units.end());
    ASSERT_EQ(index.GetDistinctCount(), static_cast<int>(units.size()));
    for (std::size_t i = 0; i < units.size(); ++i) EXPECT_EQ(index.NumberOf(units[i]), i);
    EXPECT_EQ(index.NumberOf(u'x'), kNoCharIndex);
    std::vector<int> rows;
    // Rows 0 and 1 both contain り and ご, yet neither holds "りご" as a run. Candidates can thus be
    // false hits, and a caller has to compare the texts itself.
    EXPECT_EQ(index.FindCandidates(u"りご", rows), 2);  // every unit, in any order
    EXPECT_EQ(rows, (std::vector<int>{0, 1}));
    EXPECT_EQ(index.FindCandidates(u"rin", rows), 1);
    EXPECT_EQ(rows, std::vector<int>{2});
    // One unit that occurs nowhere rules out all rows, and the row left from the search before is
    // cleared.
    EXPECT_EQ(index.FindCandidates(u"りx", rows), 0);
    EXPECT_TRUE(rows.empty());
    // A repeated unit asks for no second occurrence: rows 0, 1 and 4 each have a single り.
    EXPECT_EQ(index.FindCandidates(u"りり", rows), 3);
}

TEST_F(MemoryTableTest, EqualTextsShareARankAndEmptyTextsRankLast) {
    Write({{1, u"", u"b", u"", 0}, {2, u"", u"", u"", 0}, {3, u"", u"a", u"", 0}, {4, u"", u"b", u"", 0},
           {5, u"", u"", u"", 0}, {6, u"", u"Ａ", u"", 0}});
    ASSERT_EQ(Load({u"ショップ名"}, {kString}), 6);
    const std::vector<int>& ranks = m_table.GetColumn(0)->GetStrings()->SortRanks();
    // Sorted: a(3) a(6) b(1) b(4) empty(2) empty(5).
    EXPECT_EQ(ranks, (std::vector<int>{2, 4, 0, 2, 4, 0}));
}

TEST_F(MemoryTableTest, EachColumnKeepsWhatItsFunctionsAsk) {
    Write({{1, u"名前", u"店", u"", 5}});
    // The same field may fill two columns, each with its own tag. Sorting alone keeps the ranks
    // but not the texts, searching keeps the texts but no ranks, and an integer column has its
    // values even without a function.
    ASSERT_EQ(Load({u"ショップ名", u"ショップ名", u"商品名", u"価格", u"メーカー名"},
                   {QMF_STRING | QMF_SORT, QMF_STRING, QMF_WSTRING, QMF_UINT, QMF_STRING | QMF_SEARCH}),
              1);
    QStringColumnData* pSortOnly = m_table.GetColumn(0)->GetStrings();
    EXPECT_FALSE(pSortOnly->HasTexts());
    EXPECT_TRUE(pSortOnly->Strings().empty());
    EXPECT_EQ(pSortOnly->CharIndex().GetDistinctCount(), 0);
    EXPECT_EQ(pSortOnly->SortRanks().size(), 1u);
    QStringColumnData* pNothing = m_table.GetColumn(1)->GetStrings();
    EXPECT_FALSE(pNothing->HasTexts());
    EXPECT_TRUE(pNothing->SortRanks().empty());
    EXPECT_TRUE(m_table.GetColumn(2)->GetRows()->Strings().empty());
    EXPECT_EQ(m_table.GetColumn(3)->GetInts()->Values()[0], 5u);
    QStringColumnData* pSearchOnly = m_table.GetColumn(4)->GetStrings();
    EXPECT_TRUE(pSearchOnly->HasTexts());
    EXPECT_TRUE(pSearchOnly->SortRanks().empty());
    EXPECT_EQ(pSearchOnly->Strings()[0], nullptr);  // an empty text is a null string
    // A tag of no storage type makes no data.
    QMemoryColumn column;
    // A refused Create leaves the column unnamed as well.
    EXPECT_FALSE(column.Create(0x4, u"x", 1, kMemoryBlockBytes));
    EXPECT_TRUE(column.GetName().empty());
}

TEST_F(MemoryTableTest, OverLongTextsLoseDoubleBlanksFirstAndAreThenCut) {
    std::u16string doubled;
    // Six units become three when the blanks collapse to one, so this text is still too long
    // afterwards and is cut too.
    for (int i = 0; i < 20000; ++i) doubled += u"ab    ";  // 120000 units, collapses to 60000
    std::u16string plain(60000, u'x');
    std::u16string shortDoubled = u"a  b";
    Write({{1, u"", doubled, u"", 0}, {2, u"", plain, u"", 0}, {3, u"", shortDoubled, u"", 0}});
    ASSERT_EQ(Load({u"ショップ名"}, {kString}), 3);
    QStringColumnData* pData = m_table.GetColumn(0)->GetStrings();
    std::u16string first = TextOf(*pData, 0);
    // Both long texts end at the same 51199 units, one after collapsing and one by the cut alone.
    EXPECT_EQ(first.size(), 51199u);
    EXPECT_EQ(first.substr(0, 6), u"ab ab ");
    EXPECT_EQ(TextOf(*pData, 1), std::u16string(51199, u'x'));
    EXPECT_EQ(TextOf(*pData, 2), u"a  b");  // short texts keep their blanks
}

TEST_F(MemoryTableTest, BadDefinitionsLoadNothingAndKeepTheTable) {
    Write({{1, u"a", u"s", u"", 1}, {2, u"b", u"s", u"", 2}});
    ASSERT_EQ(Load({u"商品ID"}, {kUint}), 2);
    // The field exists and there are as many tags as names, so the number of columns is the one
    // thing wrong.
    std::vector<std::u16string> many(1001, u"商品ID");
    struct Case {
        std::vector<std::u16string> names;
        std::vector<std::uint32_t> tags;
        const char16_t* table;
    } cases[] = {
        {{}, {}, u"商品"},
        {many, std::vector<std::uint32_t>(1001, kUint), u"商品"},
        {{u"商品ID", u"価格"}, {kUint}, u"商品"},
        {{u"無いフィールド"}, {kUint}, u"商品"},
        {{u"商品ID\" from 商品; --"}, {kUint}, u"商品"},
        {{u"商品ID"}, {kUint}, u"無いテーブル"},
    };
    for (const Case& c : cases) {
        QDaoRecordset rs(&m_database);
        // Each bad definition returns 0 with an error text and leaves the two rows loaded above in
        // place; this goes for an empty list, too few tags, an unknown field or table, and a field
        // name with a quote in it.
        EXPECT_EQ(m_table.Load(c.table, c.names, c.tags, rs, m_workspace), 0);
        EXPECT_FALSE(m_table.GetLastError().empty());
        EXPECT_TRUE(m_table.IsLoaded());
        EXPECT_EQ(m_table.GetRowCount(), 2);
    }
    m_table.Clear();
    EXPECT_FALSE(m_table.IsLoaded());
    EXPECT_EQ(m_table.GetColumnCount(), 0);
    EXPECT_EQ(m_table.GetColumn(0), nullptr);
}

namespace {

// Kept by the factory and not by the window, so that it can still be read after the window is
// gone.
struct ProgressLog {
    int nOpened = 0, nClosed = 0;
    std::vector<QProgressView> views;
};

class LoggingWindow : public QProgressWindow {
public:
    explicit LoggingWindow(ProgressLog& log) : m_log(log) {}
    bool Open(QProgressState& state) override {
        ++m_log.nOpened;
        m_pState = &state;
        // Records the state as it is at opening, before any later Pump, so views.front() is the
        // first thing shown. The state is kept by pointer and must outlive the window.
        Pump();
        return true;
    }
    void Pump() override {
        QProgressView view;
        // TakeChanges returns false if there is nothing new, so the log has one view per change
        // and not one per call.
        if (m_pState->TakeChanges(view)) m_log.views.push_back(view);
    }
    void Close() override { ++m_log.nClosed; }

private:
    ProgressLog& m_log;
    QProgressState* m_pState = nullptr;
};

class LoggingFactory : public QProgressWindowFactory {
public:
    std::unique_ptr<QProgressWindow> CreateProgressWindow() override { return std::make_unique<LoggingWindow>(m_log); }
    ProgressLog m_log;
};

}  // namespace

TEST_F(MemoryTableTest, ALoadShowsItsProgressAndRestoresAWindowItFinds) {
    Write({{1, u"a", u"s", u"", 1}, {2, u"b", u"t", u"", 2}});
    LoggingFactory factory;
    // The workspace belongs to the fixture and outlives this local factory, so the pointer is
    // taken back at the end of the test.
    m_workspace.SetProgressWindowFactory(&factory);
    ASSERT_EQ(Load({u"商品ID", u"ショップ名"}, {kUint, kString}), 2);
    EXPECT_EQ(factory.m_log.nOpened, 1);
    EXPECT_EQ(factory.m_log.nClosed, 1);
    ASSERT_FALSE(factory.m_log.views.empty());
    EXPECT_EQ(factory.m_log.views.front().strTitle, u"データベース設定中。。。");
    EXPECT_EQ(factory.m_log.views.front().nRange, 2);
    EXPECT_FALSE(m_workspace.m_progress.IsWindowOpen());
    // A window already open is used and gets its range back.
    ASSERT_TRUE(m_workspace.BeginProgress(u"更新中", 77));
    ASSERT_EQ(Load({u"商品ID"}, {kUint}), 2);
    EXPECT_EQ(factory.m_log.nOpened, 2);
    EXPECT_TRUE(m_workspace.m_progress.IsWindowOpen());
    // The caller's range of 77 is back, but the text is still the one the load set last.
    EXPECT_EQ(m_workspace.m_progress.GetRange(), 77);
    EXPECT_EQ(m_workspace.m_progress.m_strText, u"フィールドの機能を設定しています。");
    m_workspace.EndProgress();
    m_workspace.SetProgressWindowFactory(nullptr);
}
