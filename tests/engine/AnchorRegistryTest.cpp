// The anchor registry and the sites' anchor tables: registering, looking up,
// the sorted order, moving an id to its newest page, withdrawing a site's
// anchors; and the pages of a site in build order.

#include "engine/QAnchorRegistry.h"

#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QPage.h"
#include "model/QSite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zelk {
namespace {

// The registry is program-wide: every test starts and ends with it empty.
class AnchorRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { QAnchorRegistry::Instance().Clear(); }
    void TearDown() override { QAnchorRegistry::Instance().Clear(); }

    static QAnchorRegistry& Registry() { return QAnchorRegistry::Instance(); }

    static std::vector<std::uint32_t> Ids() {
        std::vector<std::uint32_t> ids;
        for (int i = 0; i < Registry().GetCount(); ++i) ids.push_back(Registry().GetAt(i)->m_nId);
        return ids;
    }
};

TEST_F(AnchorRegistryTest, RegisteredIdsAreKeptSortedAndMoveToTheirNewestPage) {
    QSite site;
    const QObjectId content(10, 1);
    EXPECT_EQ(site.RegisterAnchor(content, 5, u"/out/a.html", u"five"), 1);
    site.RegisterAnchor(content, 1, u"/out/a.html", u"one");
    site.RegisterAnchor(content, 3, u"/out/a.html", u"three");
    EXPECT_EQ(Ids(), (std::vector<std::uint32_t>{1, 3, 5}));

    std::u16string owner, name;
    ASSERT_TRUE(Registry().Lookup(3, owner, name));
    EXPECT_EQ(owner, u"/out/a.html");
    EXPECT_EQ(name, u"three");

    // The same id on another page file of the same content: one entry,
    // naming the new file and name, and gone from the old owner's list.
    site.RegisterAnchor(content, 3, u"/out/a_0002.html", u"three again");
    EXPECT_EQ(Ids(), (std::vector<std::uint32_t>{1, 3, 5}));
    ASSERT_TRUE(Registry().Lookup(3, owner, name));
    EXPECT_EQ(owner, u"/out/a_0002.html");
    EXPECT_EQ(name, u"three again");
    const QObjectAnchors* pAnchors = site.m_anchors.Find(content);
    ASSERT_NE(pAnchors, nullptr);
    ASSERT_EQ(pAnchors->m_owners.size(), 2u);
    EXPECT_EQ(pAnchors->m_owners[0]->m_ids, (std::vector<std::uint32_t>{5, 1}));
    EXPECT_EQ(pAnchors->m_owners[1]->m_ids, (std::vector<std::uint32_t>{3}));

    // Registering an id again under its own owner keeps it there once.
    site.RegisterAnchor(content, 5, u"/out/a.html", u"five");
    EXPECT_EQ(pAnchors->m_owners[0]->m_ids, (std::vector<std::uint32_t>{1, 5}));

    EXPECT_FALSE(Registry().Lookup(4, owner, name));
    EXPECT_EQ(owner, u"/out/a_0002.html") << "a failed lookup leaves the outputs";
}

TEST_F(AnchorRegistryTest, EveryAnchorIsFoundWhateverTheCount) {
    for (const int nCount : {1, 2, 3, 7, 11, 19, 35, 100}) {
        Registry().Clear();
        // Odd ids from 1, inserted from the largest down.
        for (int i = nCount - 1; i >= 0; --i) Registry().FindOrAdd(static_cast<std::uint32_t>(2 * i + 1), u"a");
        ASSERT_EQ(Registry().GetCount(), nCount);
        for (int i = 0; i < nCount; ++i) {
            EXPECT_EQ(Registry().IndexOf(static_cast<std::uint32_t>(2 * i + 1)), i) << nCount;
            int nPos = -1;
            // The even id before each odd one is absent, with its place.
            EXPECT_FALSE(Registry().FindInsertPos(static_cast<std::uint32_t>(2 * i), nPos));
            EXPECT_EQ(nPos, i) << nCount;
        }
        int nPos = -1;
        EXPECT_FALSE(Registry().FindInsertPos(static_cast<std::uint32_t>(2 * nCount + 1), nPos));
        EXPECT_EQ(nPos, nCount);
        EXPECT_EQ(Registry().IndexOf(0xFFFFFFFFu), -1);
    }
    // Ids compare unsigned.
    Registry().Clear();
    Registry().FindOrAdd(0x80000000u, u"high");
    Registry().FindOrAdd(1, u"low");
    EXPECT_EQ(Ids(), (std::vector<std::uint32_t>{1, 0x80000000u}));
    int nPos = -1;
    EXPECT_FALSE(Registry().FindInsertPos(0, nPos));
    EXPECT_EQ(nPos, 0);
}

TEST_F(AnchorRegistryTest, FindOrAddKeepsTheNameAndAnOwnerlessAnchorIsNotFound) {
    QAnchor* const pFirst = Registry().FindOrAdd(8, u"first");
    QAnchor* const pAgain = Registry().FindOrAdd(8, u"second");
    EXPECT_EQ(pFirst, pAgain);
    EXPECT_EQ(pAgain->m_strName, u"first");
    EXPECT_EQ(pAgain->m_pOwner, nullptr);
    std::u16string owner = u"o", name = u"n";
    EXPECT_FALSE(Registry().Lookup(8, owner, name));
    EXPECT_EQ(owner, u"o");

    // Registering gives the anchor its owner and the registration's name.
    QAnchorOwner pageOwner(u"/p.html", QAnchorOwner::NameSum(u"/p.html"), Registry());
    EXPECT_EQ(Registry().Register(pageOwner, 8, u"third"), 1);
    EXPECT_EQ(pageOwner.m_ids, std::vector<std::uint32_t>{8});
    ASSERT_TRUE(Registry().Lookup(8, owner, name));
    EXPECT_EQ(owner, u"/p.html");
    EXPECT_EQ(name, u"first") << "an anchor without an owner keeps the name it was made with";
}

TEST_F(AnchorRegistryTest, OwnersPerObjectAndPerPageFile) {
    QSite site;
    const QObjectId contentA(1, 1), contentB(1, 2);
    EXPECT_EQ(site.RegisterAnchor(contentA, 10, u"/out/p.html", u"a"), 1);
    EXPECT_EQ(site.RegisterAnchor(contentB, 11, u"/out/p.html", u"b"), 2);
    EXPECT_EQ(site.RegisterAnchor(contentA, 12, u"/out/q.html", u"c"), 2);
    EXPECT_EQ(site.m_anchors.Find(contentA)->m_owners.size(), 2u);
    EXPECT_EQ(site.m_anchors.Find(contentB)->m_owners.size(), 1u);
    EXPECT_EQ(site.m_anchors.Find(QObjectId(9, 9)), nullptr);
    EXPECT_EQ(site.m_anchors.GetOrAdd(contentA), site.m_anchors.Find(contentA));

    QObjectAnchors& anchors = *site.m_anchors.Find(contentA);
    EXPECT_EQ(anchors.FindOwner(u"/out/q.html", QAnchorOwner::NameSum(u"/out/q.html")), 1);
    EXPECT_EQ(anchors.FindOwner(u"/out/q.html", 0), -1) << "the sum must match too";
    // Two names with the same sum are told apart by the text.
    EXPECT_EQ(QAnchorOwner::NameSum(u"/out/p.html"), QAnchorOwner::NameSum(u"/out/.phtml"));
    EXPECT_EQ(anchors.FindOwner(u"/out/.phtml", QAnchorOwner::NameSum(u"/out/.phtml")), -1);
    EXPECT_EQ(QAnchorOwner::NameSum(std::u16string(70000, u'\xFFFF')),
              static_cast<std::uint32_t>(70000ull * 0xFFFF));
}

TEST_F(AnchorRegistryTest, DeletingASiteWithdrawsOnlyTheAnchorsThatStillNameItsOwners) {
    auto pSiteA = std::make_unique<QSite>();
    QSite siteB;
    pSiteA->RegisterAnchor(QObjectId(1, 1), 1, u"/a/x.html", u"a1");
    pSiteA->RegisterAnchor(QObjectId(1, 1), 2, u"/a/x.html", u"a2");
    siteB.RegisterAnchor(QObjectId(2, 1), 3, u"/b/y.html", u"b3");
    // Id 2 moves to site B; site A's owner still lists it.
    siteB.RegisterAnchor(QObjectId(2, 1), 2, u"/b/y.html", u"b2");
    EXPECT_EQ(Ids(), (std::vector<std::uint32_t>{1, 2, 3}));

    pSiteA.reset();
    EXPECT_EQ(Ids(), (std::vector<std::uint32_t>{2, 3}));
    std::u16string owner, name;
    ASSERT_TRUE(Registry().Lookup(2, owner, name));
    EXPECT_EQ(owner, u"/b/y.html");

    // Clearing the table withdraws the rest.
    siteB.m_anchors.Clear();
    EXPECT_EQ(Registry().GetCount(), 0);
}

TEST_F(AnchorRegistryTest, AClearedRegistryLeavesTheTablesSafe) {
    QSite site;
    site.RegisterAnchor(QObjectId(1, 1), 4, u"/p.html", u"x");
    Registry().Clear();
    EXPECT_EQ(Registry().GetCount(), 0);
    // The owner still lists the id; a new anchor of the same id belongs to
    // another owner and survives the old table.
    EXPECT_EQ(site.m_anchors.Find(QObjectId(1, 1))->m_owners[0]->m_ids, std::vector<std::uint32_t>{4});
    QAnchorOwner other(u"/q.html", QAnchorOwner::NameSum(u"/q.html"), Registry());
    Registry().Register(other, 4, u"y");
    site.m_anchors.Clear();
    EXPECT_EQ(Registry().IndexOf(4), 0);
    other.UnregisterAnchors();
    EXPECT_EQ(Registry().GetCount(), 0);
    EXPECT_TRUE(other.m_ids.empty());
    EXPECT_EQ(other.RemoveId(4), 0);
}

// ---- The pages of a site in build order ----

QPage* AddPage(QCategory& menu, std::u16string_view name) {
    auto p = std::make_unique<QPage>();
    p->m_strName.assign(name);
    QPage* const pRaw = p.get();
    menu.AddPage(std::move(p));
    return pRaw;
}

QCategory* AddMenu(QCategory& parent, std::u16string_view name) {
    auto p = std::make_unique<QCategory>();
    p->m_strName.assign(name);
    QCategory* const pRaw = p.get();
    parent.AddCategory(std::move(p));
    return pRaw;
}

std::u16string Names(const std::vector<QPage*>& pages) {
    std::u16string out;
    for (const QPage* p : pages) out += p->m_strName + u" ";
    return out;
}

TEST(SitePages, CollectPagesGivesTheBuildOrder) {
    QSite site;
    site.InitNewDefaults();
    QCategory& top = *site.m_classes.GetAt(0)->m_menus.GetAt(0);
    AddPage(top, u"t1");
    QCategory* const pA = AddMenu(top, u"A");
    AddPage(*pA, u"a1");
    QCategory* const pA1 = AddMenu(*pA, u"A1");
    AddPage(*pA1, u"a1x");
    AddPage(*pA, u"a2");
    QCategory* const pLink = AddMenu(top, u"L");
    pLink->SetLinkUrl(u"https://example.jp/");
    AddPage(*AddMenu(*pLink, u"L1"), u"l1x");
    AddPage(top, u"t2");
    // A second menu of the class itself, after the top menu.
    auto pSecond = std::make_unique<QCategory>();
    QCategory* const pSecondRaw = pSecond.get();
    site.m_classes.GetAt(0)->AddMenu(std::move(pSecond));
    AddPage(*pSecondRaw, u"s1");
    auto pPlugin = std::make_unique<QPage>();
    pPlugin->m_strName = u"plug";
    site.m_classes.GetAt(1)->AddPlugInPage(std::move(pPlugin));

    std::vector<QPage*> pages;
    EXPECT_EQ(site.CollectPages(pages, false), 7);
    EXPECT_EQ(Names(pages), u"t1 t2 a1 a2 a1x l1x s1 ");
    pages.clear();
    EXPECT_EQ(site.CollectPages(pages, true), 8);
    EXPECT_EQ(Names(pages), u"t1 t2 a1 a2 a1x l1x s1 plug ");
    // The list is appended to.
    EXPECT_EQ(site.CollectPages(pages, false), 15);
}

}  // namespace
}  // namespace zelk
