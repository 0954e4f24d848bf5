// The re-check of the genre, shop and maker conditions of product filter
// data sets against the current lists: the rules for each list, the
// messages, what is removed with an entry, and the check that opening a
// project runs over the real services and the lists read from their files.

#include "model/QClass.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "productdata/QListRecheck.h"
#include "productdata/QProductDataServices.h"
#include "productdata/QProductListFiles.h"
#include "tests/engine/EngineFixtures.h"
#include "tests/productdata/ProductDbFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace zelk;
using zelk::test::RecordingNotifier;
using zelk::testing::ReadBytes;
using zelk::testing::TempFolder;
using zelk::testing::Utf8;
using zelk::testing::WriteBytes;

namespace {

using Texts = std::vector<std::u16string>;
using Numbers = std::vector<std::int32_t>;

// The entry is quoted with its mark, just as it stood in the condition, and the data set's name
// appears twice. The wording is spelled out in these three helpers, so a change to the messages
// has to be made here as well.
std::u16string GenreMessage(std::u16string_view dataSet, std::u16string_view entry) {
    return u"データセット : " + std::u16string(dataSet) + u"\r\n絞込み条件 ジャンル指定 : [ " + std::u16string(entry) +
           u" ] は\r\n新しいジャンルリストに存在しませんでしたので削除されました。\r\n\r\nデータセット[ " +
           std::u16string(dataSet) + u" ] の検索を確認してください。";
}
std::u16string ShopMessage(std::u16string_view dataSet, std::u16string_view entry) {
    return u"データセット : " + std::u16string(dataSet) + u"\r\n絞込み条件 ショップ名 : [ " + std::u16string(entry) +
           u" ] は\r\n新しいショップ名リストに存在しませんでしたので削除されました。\r\n\r\nデータセット[ " +
           std::u16string(dataSet) + u" ] の検索を確認してください。";
}
std::u16string MakerMessage(std::u16string_view dataSet, std::u16string_view entry) {
    return u"データセット : " + std::u16string(dataSet) + u"\r\n絞込み条件 メーカー名 : [ " + std::u16string(entry) +
           u" ] は\r\n新しいメーカー名リストに存在しませんでしたので削除されました。\r\n\r\nデータセット[ " +
           std::u16string(dataSet) + u" ] の検索を確認してください。";
}

// A product filter data set named "DS" whose query 0 has nConditions
// conditions; conditions 3, 4 and 5 get the lists given.
std::unique_ptr<QDataSet> MakeDataSet(int nConditions, Texts genres, Numbers genreNumbers, Texts shops = {},
                                      Texts makers = {}) {
    auto pSet = std::make_unique<QDataSet>();
    pSet->InitNew();
    // The messages quote this name, so the tests pass "DS" to the message helpers.
    pSet->SetName(u"DS");
    QDataSetQuery& query = pSet->AddQuery();
    // The count decides which checks find their condition: 4 reaches the genres at index 3, 5 the
    // shops, 6 the makers. Lists given for an index that is not reached are dropped without
    // notice.
    for (int i = 0; i < nConditions; ++i) {
        QCondition condition;
        if (i == 3) {
            condition.m_texts = genres;
            condition.m_numbers = genreNumbers;
        }
        if (i == 4) {
            condition.m_texts = shops;
            // Fixed numbers, whatever the shops are, so that a test can see whether removing a
            // shop touches them.
            condition.m_numbers = {7, 8};
        }
        if (i == 5) condition.m_texts = makers;
        query.AddCondition(condition);
    }
    return pSet;
}

// Dereferences both lookups unchecked, so query 0 and condition n must exist. The reference points
// into the data set and lasts no longer than it.
const QCondition& ConditionOf(QDataSet& dataSet, int n) { return *dataSet.GetQuery(0)->GetCondition(n); }

// TOP > A > B, as the genre file gives it.
struct Tree {
    // The member initializer below has already built TOP when this body runs, so the path is added
    // to a finished root.
    Tree() { root.AddPath(u"A>B"); }
    QGenreNode root{nullptr, u"TOP"};
};

TEST(ListRecheck, GenreEntriesAreLookedUpAsPathsBelowTop) {
    // The marks ● and ○ are ignored wherever they stand, and so are trailing '>' signs. What is
    // left must match step by step from the children of TOP: "○A" stops at an inner node and is
    // kept, "●B" fails as B is not directly below TOP, and "●A>>B" fails on its empty middle step.
    const struct Case {
        const char16_t* entry;
        bool bKept;
    } cases[] = {
        {u"●A>B>", true},  {u"○A>B", true},    {u"●A>B>>>", true}, {u"○A", true},
        {u"●A>C", false},  {u"●B", false},     {u"", false},       {u"●", false},
        {u"●TOP", false},  {u"A>B>C", false},  {u"●A>>B", false},  {u"○●A○>B●", true},
    };
    for (const Case& c : cases) {
        Tree tree;
        // Nothing hands the log to the prune function; it has to be alive while that runs to catch
        // the messages. A new one for each case keeps earlier messages out of the comparison.
        RecordingNotifier log;
        auto pSet = MakeDataSet(4, {c.entry}, {});
        PruneGenreConditions(&tree.root, 0, *pSet);
        // A kept entry stays exactly as written, with its marks and trailing '>' signs.
        const Texts expectedTexts = c.bKept ? Texts{c.entry} : Texts{};
        EXPECT_EQ(ConditionOf(*pSet, 3).m_texts, expectedTexts) << Utf8(c.entry);
        const Texts expectedMessages = c.bKept ? Texts{} : Texts{GenreMessage(u"DS", c.entry)};
        EXPECT_EQ(log.m_messages, expectedMessages) << Utf8(c.entry);
    }
}

TEST(ListRecheck, ARemovedGenreTakesTheNumberAtItsPositionWithIt) {
    Tree tree;
    RecordingNotifier log;
    // Four entries but three numbers: ●X at position 1 takes the 20 with it, while ●Y has no
    // number of its own, so the 30 stays with ○A>B. The unknown shop and maker cause no message,
    // as just the genres are checked.
    auto pSet = MakeDataSet(6, {u"●A", u"●X", u"○A>B", u"●Y"}, {10, 20, 30}, {u"●店"}, {u"●社"});
    PruneGenreConditions(&tree.root, 0, *pSet);
    EXPECT_EQ(ConditionOf(*pSet, 3).m_texts, (Texts{u"●A", u"○A>B"}));
    EXPECT_EQ(ConditionOf(*pSet, 3).m_numbers, (Numbers{10, 30}));
    EXPECT_EQ(log.m_messages, (Texts{GenreMessage(u"DS", u"●X"), GenreMessage(u"DS", u"●Y")}));

    // Numbers beyond the entries stay.
    auto pMore = MakeDataSet(4, {u"●X", u"●A"}, {1, 2, 3});
    // ●X at position 0 takes the 1. The 2 still belongs to ●A, and the 3, which never had an
    // entry, is left as well.
    PruneGenreConditions(&tree.root, 0, *pMore);
    EXPECT_EQ(ConditionOf(*pMore, 3).m_numbers, (Numbers{2, 3}));
}

TEST(ListRecheck, ShopsAndMakersAreLookedUpByNameAfterTheMark) {
    QGenreNameList shops, makers;
    shops.AddNameUnderKey(u"::", u"雑貨店");
    shops.AddNameUnderKey(u"::", u"茶舗");
    makers.AddNameUnderKey(u"::", u"山田製菓");
    RecordingNotifier log;
    auto pSet = MakeDataSet(6, {}, {}, {u"●雑貨店", u"●消えた店", u"", u"○閉じた店", u"X茶舗", u"茶舗"},
                            {u"●山田製菓", u"○山田", u""});
    // One character is cut off unseen and the rest must equal a whole name. "X茶舗" is therefore
    // found, "茶舗" is looked up as "舗" and goes, and "○山田" does not match 山田製菓 by its beginning.
    PruneShopConditions(shops, 0, *pSet);
    PruneMakerConditions(makers, 0, *pSet);
    // The first character is the mark, whatever it is; an empty entry goes
    // without a message.
    EXPECT_EQ(ConditionOf(*pSet, 4).m_texts, (Texts{u"●雑貨店", u"X茶舗"}));
    // Unlike with genres, the numbers stay: four of the six shops went, among them the one at
    // position 1, yet the 8 is still there.
    EXPECT_EQ(ConditionOf(*pSet, 4).m_numbers, (Numbers{7, 8}));
    EXPECT_EQ(ConditionOf(*pSet, 5).m_texts, Texts{u"●山田製菓"});
    // Six entries are removed, but the two empty ones leave no message. Shops come first because
    // their check was called first.
    EXPECT_EQ(log.m_messages, (Texts{ShopMessage(u"DS", u"●消えた店"), ShopMessage(u"DS", u"○閉じた店"),
                                     ShopMessage(u"DS", u"茶舗"), MakerMessage(u"DS", u"○山田")}));
}

TEST(ListRecheck, QueriesWithoutTheConditionAreLeftAlone) {
    Tree tree;
    QGenreNameList empty;
    RecordingNotifier log;
    // Four conditions: genres are checked, shops and makers are not.
    auto pSet = MakeDataSet(4, {u"●X"}, {});
    PruneGenreConditions(&tree.root, 0, *pSet);
    // With an empty list any shop would count as gone, so silence shows that the missing condition
    // was skipped.
    PruneShopConditions(empty, 0, *pSet);
    PruneMakerConditions(empty, 0, *pSet);
    EXPECT_EQ(log.m_messages.size(), 1u);
    // Three conditions, a query number that does not exist, no root.
    auto pShort = MakeDataSet(3, {}, {});
    PruneGenreConditions(&tree.root, 0, *pShort);
    // None of these entries is in a list, so a check that ran against the wrong query would add a
    // message.
    auto pFull = MakeDataSet(6, {u"●X"}, {}, {u"●X"}, {u"●X"});
    for (int n : {-1, 1}) {
        PruneGenreConditions(&tree.root, n, *pFull);
        PruneShopConditions(empty, n, *pFull);
        PruneMakerConditions(empty, n, *pFull);
    }
    // Without a root nothing is known about the genres, so the entry is kept instead of being
    // taken for a vanished one.
    PruneGenreConditions(nullptr, 0, *pFull);
    // The log is shared by the whole test; the one message is still that of the first data set.
    EXPECT_EQ(log.m_messages.size(), 1u);
    EXPECT_EQ(ConditionOf(*pFull, 3).m_texts, Texts{u"●X"});
}

// Opening a project over the real services: the lists read at start-up
// from the fixture files, a saved project whose product filter data set
// names genres, shops and makers that are gone; one message per entry.
TEST(ListRecheck, OpeningAProjectRemovesVanishedEntriesWithOneMessageEach) {
    TempFolder folder;
    const std::u16string path = folder / u"recheck.kvq";
    {
        // This workspace serves to write the file and ends with the block, so the project opened
        // later comes from the file alone.
        QWorkspace ws;
        ws.NewProject(nullptr);
        auto pData = std::make_unique<QData>();
        // Taken before the pointer is moved away; the object stays where it is, so data can still
        // be used once the class holds it.
        QData& data = *pData;
        ws.m_project.m_sites.GetAt(0)->m_classes.GetAt(2)->AddData(std::move(pData));
        // Rewrapped as a QNode pointer, the type AddDataSet is given. One genre, one shop and one
        // maker are missing from the fixture lists.
        std::unique_ptr<QNode> pSet(MakeDataSet(19, {u"●食品>菓子>", u"○家具>椅子", u"●本>雑誌"}, {1, 2, 3},
                                                {u"●雑貨店", u"●消えた店", u"○茶舗"},
                                                {u"●出版社", u"○消えたメーカー"})
                                        .release());
        ASSERT_GT(data.AddDataSet(pSet), 0);
        ASSERT_TRUE(ws.SaveProjectFile(path));
    }

    QWorkspace ws;
    ws.m_strRootFolder = folder.Path() + u"\\";
    ASSERT_TRUE(ws.m_dataSources.Add(
        FromFsPath(std::filesystem::path(ZELK_SOURCE_DIR) / "res" / "root" / "data_source" / "zelk.ini"), u"ZELK"));
    // The paths are asked of the workspace, so its root folder and data source are set first; the
    // list files then have to be in place before LoadProductLists reads them.
    const QProductListPaths paths = GetProductListPaths(ws);
    const auto fixture = [](const char* name) {
        return ReadBytes(FromFsPath(std::filesystem::path(ZELK_FIXTURES) / "lists" / name));
    };
    WriteBytes(paths.m_strGenreFile, fixture("genre.dat"));
    WriteBytes(paths.m_strShopFile, fixture("shop.dat"));
    WriteBytes(paths.m_strMakerFile, fixture("maker.dat"));

    QProductDataServices services;
    QProductData* pPrevious = GetProductData();
    SetProductData(&services);
    ASSERT_EQ(services.LoadProductLists(ws), 1);
    // Created after the lists are loaded, so that it holds just the messages of the opening.
    RecordingNotifier log;
    // The result is kept and asserted after the previous services are back: a failing ASSERT
    // leaves the test at once, and services is destroyed with it.
    const bool bOpened = ws.OpenProjectFile(path);
    SetProductData(pPrevious);
    ASSERT_TRUE(bOpened);

    // Genres are reported first, then shops, then makers.
    EXPECT_EQ(log.m_messages, (Texts{GenreMessage(u"DS", u"○家具>椅子"), ShopMessage(u"DS", u"●消えた店"),
                                     MakerMessage(u"DS", u"○消えたメーカー")}));
    QDataSet& opened = *ws.m_project.m_sites.GetAt(0)->m_classes.GetAt(2)->m_data.GetAt(0)->m_dataSets.GetAt(0);
    EXPECT_EQ(ConditionOf(opened, 3).m_texts, (Texts{u"●食品>菓子>", u"●本>雑誌"}));
    // The 2 went with ○家具>椅子, so the numbers still fit their genres after saving and loading.
    EXPECT_EQ(ConditionOf(opened, 3).m_numbers, (Numbers{1, 3}));
    EXPECT_EQ(ConditionOf(opened, 4).m_texts, (Texts{u"●雑貨店", u"○茶舗"}));
    EXPECT_EQ(ConditionOf(opened, 5).m_texts, Texts{u"●出版社"});
}

}  // namespace
