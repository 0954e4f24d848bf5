// The editing operations of the project tree: new objects with their
// defaults, copies that get new identifiers for the whole subtree, detaching,
// duplicating, deleting into the object box and emptying it, moving up and
// down with wrap-around, and dropping by the drop rules.

#include "PageFixtures.h"
#include "SampleTree.h"
#include "TreeWalk.h"

#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QEditOperations.h"
#include "model/QPage.h"
#include "model/QProject.h"
#include "model/QSite.h"
#include "model/util/StringUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zelk::test {
namespace {

// ASSERT_TRUE ends the test on a null result, because the lines after it read through p. The kind
// is streamed into the failure message so that the failing entry of the list can be identified.
TEST(NewObjects, EveryKindHasItsClassAndDefaults) {
    const std::int32_t kinds[] = {QK_SITE, QK_CLASS, QK_MENU, QK_PAGE, QK_CONTENT, QK_DATA, QK_DATASET};
    for (const std::int32_t nKind : kinds) {
        std::unique_ptr<QNode> p = CreateObjectOfKind(nKind);
        ASSERT_TRUE(p) << nKind;
        EXPECT_EQ(p->m_nKind, nKind);
        EXPECT_TRUE(p->IsEnabled());
        EXPECT_EQ(p->m_pParent, nullptr);
    }
    // Codes outside the creatable set yield a null pointer, not a fallback object. The project and
    // the object box have kind codes of their own, yet they are refused here just like 0.
    for (const std::int32_t nKind : {0, QK_PROJECT, QK_OBJECTBOX, 0x2}) EXPECT_FALSE(CreateObjectOfKind(nKind));

    QContent content;
    content.InitNew();
    // The default name joins the whole identifier as text, while the title just below uses the
    // serial number alone: serial 7 would give a title ending in 7. The expected values are built
    // from the object's own id because the test does not fix which id it gets.
    EXPECT_EQ(content.m_strName, u"コンテンツ" + content.m_id.ToString());
    EXPECT_EQ(content.m_strTitle, Format(u"タイトル%d", content.m_id.m_nSerial));
    EXPECT_EQ(content.m_strBody, u"<p>文章</p>");
    QCategory menu;
    menu.InitNew();
    EXPECT_EQ(menu.m_strName, u"メニュー");
    EXPECT_EQ(menu.m_strTitle, u"メニュー");
    EXPECT_EQ(menu.m_strFolder, Format(u"folder%d", menu.m_id.m_nSerial));
    EXPECT_EQ(menu.m_nButtonStyle, 0);
    QPage page;
    page.InitNew();
    EXPECT_EQ(page.GetSubKind(), QPAGE_NORMAL);
    // The file name uses both parts of the identifier, so a time of 100 and a serial of 3 give
    // page100_3. Two new pages share a default file name only when both parts agree.
    EXPECT_EQ(page.m_strFileName, Format(u"page%d_%d", page.m_id.m_nTime, page.m_id.m_nSerial));
    QDataSet dataSet;
    dataSet.InitNew();
    EXPECT_EQ(dataSet.m_strName, u"データセット");
    EXPECT_EQ(dataSet.GetSubKind(), QDATASET_ZELMART);
}

TEST(NewObjects, NewChildrenEnterTheirListsThroughTheDropRules) {
    SampleTree t;
    // A new menu and page of the menu-and-page class go under its top menu.
    auto pMenu = std::make_unique<QCategory>();
    pMenu->InitNew();
    // std::move empties pMenu and the tree takes ownership, so the later checks have to go through
    // the raw pointer that AddTo returns. The target passed in is the class, but the parent
    // checked next is its top menu: the place where an object lands may differ from the target
    // named.
    QCategory* const pMenuRaw = AddTo(*t.menus, std::move(pMenu));
    EXPECT_EQ(pMenuRaw->m_pParent, t.top);
    // The new menu is expected at the end of the list, behind the children that were already
    // there.
    EXPECT_EQ(t.top->m_subMenus.GetAt(t.top->m_subMenus.GetCount() - 1), pMenuRaw);
    auto pPlugin = std::make_unique<QPage>();
    pPlugin->InitNewPlugin();
    QPage* const pPluginRaw = AddTo(*t.plugins, std::move(pPlugin));
    EXPECT_EQ(pPluginRaw->GetSubKind(), QPAGE_PLUGIN);
    EXPECT_EQ(t.plugins->m_pages.GetCount(), 2);
    auto pContent = std::make_unique<QContent>();
    pContent->InitNew();
    QContent* const pContentRaw = AddTo(*t.p2, std::move(pContent));
    EXPECT_EQ(pContentRaw->m_parentId, t.p2->m_id);
}

TEST(Detach, OnlyAParentThatHoldsTheObjectGivesItUp) {
    SampleTree t;
    EXPECT_FALSE(DetachFromParent(nullptr));
    QPage loose;
    EXPECT_FALSE(DetachFromParent(&loose));
    // A page that names a menu as parent without being in its list.
    QPage stray;
    // SetParent fills in the upward link and leaves the parent's list alone. Detaching must
    // therefore search the list and not trust the link; the count of 2 below shows that the real
    // pages were not disturbed.
    stray.SetParent(t.m1);
    EXPECT_FALSE(DetachFromParent(&stray));
    EXPECT_EQ(t.m1->m_pages.GetCount(), 2);

    // Ownership passes from the menu's list to the returned unique_ptr. The object itself is the
    // same, so t.p2 remains usable for as long as pDetached lives. Both the parent pointer and the
    // parent identifier are cleared.
    std::unique_ptr<QNode> pDetached = DetachFromParent(t.p2);
    ASSERT_EQ(pDetached.get(), t.p2);
    EXPECT_EQ(pDetached->m_pParent, nullptr);
    EXPECT_TRUE(pDetached->m_parentId.IsNull());
    EXPECT_EQ(t.m1->m_pages.GetCount(), 1);
}

TEST(Copies, CopyObjectGivesTheWholeSubtreeNewIdentifiers) {
    SampleTree t;
    // The list type is spelled out because the entries are pointers to different node classes,
    // from which a braced list cannot deduce a common type.
    for (QNode* pSource : std::initializer_list<QNode*>{t.m1, t.p1, t.c1, t.d, t.s, t.site}) {
        // The snapshot holds node pointers, so the later comparison notices a node of the source
        // that was added, removed or reordered, but not a changed field inside one.
        const std::vector<QNode*> before = Subtree(*pSource);
        std::unique_ptr<QNode> pCopy = CopyObject(*pSource);
        ASSERT_TRUE(pCopy) << U8(pSource->m_strName);
        EXPECT_EQ(pCopy->m_pParent, nullptr);
        EXPECT_TRUE(pCopy->m_parentId.IsNull());
        ExpectFreshCopy(*pSource, *pCopy);
        // The source is left as it was.
        EXPECT_EQ(Subtree(*pSource), before);
    }
    QProject project;
    EXPECT_FALSE(CopyObject(project));
    EXPECT_FALSE(CopyObject(project.m_objectBox));
    // A plain QNode that merely carries the page code is refused, so the kind code alone does not
    // decide what gets copied.
    QNode fake;
    fake.m_nKind = QK_PAGE;
    EXPECT_FALSE(CopyObject(fake));
}

TEST(Copies, AssignNewIdsReParentsACopyThatNamesItsSourcesParents) {
    SampleTree t;
    QCategory copy;
    copy.Assign(*t.m1);
    // Before: the copy carries its source's identifiers and its children
    // name the source's objects.
    EXPECT_EQ(copy.m_id, t.m1->m_id);
    EXPECT_EQ(copy.m_pages.GetAt(0)->m_pParent, t.m1);
    // Until this call, walking up from a child of the copy leads into the source tree, and a
    // search by identifier could not tell the two apart. The call must renew identifiers and
    // parent links together at each level, which is why both a direct child and a grandchild are
    // checked below.
    AssignNewIds(copy);
    EXPECT_NE(copy.m_id, t.m1->m_id);
    ExpectFreshCopy(*t.m1, copy);
    EXPECT_EQ(copy.m_subMenus.GetAt(0)->m_pParent, &copy);
    EXPECT_EQ(copy.m_pages.GetAt(0)->m_contents.GetAt(0)->m_pParent, copy.m_pages.GetAt(0));
}

TEST(Duplicate, EachKindGoesBackIntoItsOwnParentsList) {
    // The lambdas capture nothing, so they convert to plain function pointers. Each states QNode*
    // as its return type because the conversion needs an exact match and the members have more
    // derived types. The tree is passed in because every row runs on a fresh one.
    struct Case {
        const char* what;
        QNode* (*object)(SampleTree&);
        int nExpectedCount;  // of the parent's list after the duplicate; 0 refused
    };
    const Case cases[] = {
        {"menu under a menu", [](SampleTree& t) -> QNode* { return t.m1; }, 2},
        {"page in a menu", [](SampleTree& t) -> QNode* { return t.p1; }, 3},
        {"plug-in page", [](SampleTree& t) -> QNode* { return t.pp; }, 2},
        {"content in a page", [](SampleTree& t) -> QNode* { return t.c1; }, 2},
        {"content in a content", [](SampleTree& t) -> QNode* { return t.c1a; }, 2},
        {"data object", [](SampleTree& t) -> QNode* { return t.d; }, 2},
        {"data set in a data object", [](SampleTree& t) -> QNode* { return t.s; }, 2},
        {"data set in a data set", [](SampleTree& t) -> QNode* { return t.s1; }, 2},
        {"site", [](SampleTree& t) -> QNode* { return t.site; }, 2},
        {"top menu (its parent is a class)", [](SampleTree& t) -> QNode* { return t.top; }, 0},
        {"class", [](SampleTree& t) -> QNode* { return t.menus; }, 0},
    };
    for (const Case& c : cases) {
        SampleTree t;
        QNode* const pSource = c.object(t);
        // The parent is read before duplicating, so the checks below compare against where the
        // source stood at the start.
        QNode* const pParent = pSource->m_pParent;
        QNode* pCopy = nullptr;
        // The result is the length of the parent's list afterwards: a menu holding P1 and P2
        // reports 3 once P1 is duplicated. Zero can stand for a refusal because a list that has
        // just gained a copy is never empty. pCopy starts as null so that refused rows can check
        // that no object came out.
        const int nCount = DuplicateObject(*pSource, &pCopy);
        EXPECT_EQ(nCount, c.nExpectedCount) << c.what;
        if (c.nExpectedCount == 0) {
            EXPECT_EQ(pCopy, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(pCopy, nullptr) << c.what;
        EXPECT_EQ(pCopy->m_pParent, pParent) << c.what;
        EXPECT_EQ(pCopy->m_parentId, pParent->m_id) << c.what;
        EXPECT_EQ(pParent->FindById(pCopy->m_id), pCopy) << c.what;
        ExpectFreshCopy(*pSource, *pCopy);
    }
    // A page that is a normal page does not go into the plug-in class.
    SampleTree t;
    // The page stays in the plug-in list while its kind no longer fits there. Duplicating refuses
    // such a page, whereas dropping a normal page on the plug-in class converts it.
    t.pp->SetSubKind(QPAGE_NORMAL);
    EXPECT_EQ(DuplicateObject(*t.pp), 0);
    EXPECT_EQ(t.plugins->m_pages.GetCount(), 1);
    QPage loose;
    EXPECT_EQ(DuplicateObject(loose), 0);
}

TEST(Delete, ObjectsGoIntoTheObjectBoxWithTheirSubtrees) {
    SampleTree t;
    QObjectBox& box = t.project.m_objectBox;
    // The result is the number of objects directly in the box, so it climbs from 1 to 5 over the
    // accepted deletions. A page with nested contents counts once, because its subtree stays
    // attached below it.
    EXPECT_EQ(DeleteIntoObjectBox(t.project, *t.p1), 1);
    EXPECT_EQ(t.m1->m_pages.GetCount(), 1);
    EXPECT_EQ(t.p1->m_pParent, &box);
    EXPECT_EQ(t.p1->m_parentId, box.m_id);
    EXPECT_EQ(t.p1->m_contents.GetAt(0), t.c1);
    EXPECT_EQ(t.c1->m_contents.GetAt(0), t.c1a);
    EXPECT_EQ(box.FindById(t.c1a->m_id), t.c1a);
    // A search from the project does not reach into the box, so a deleted object can be found
    // through the box alone.
    EXPECT_EQ(t.project.FindById(t.c1a->m_id), nullptr);

    EXPECT_EQ(DeleteIntoObjectBox(t.project, *t.m2), 2);
    EXPECT_EQ(DeleteIntoObjectBox(t.project, *t.pp), 3);
    // This has to come before the deletion of t.d: afterwards the data set would already be in the
    // box as part of that subtree.
    EXPECT_EQ(DeleteIntoObjectBox(t.project, *t.s1), 4);
    EXPECT_EQ(t.s->m_dataSets.GetCount(), 0);
    EXPECT_EQ(DeleteIntoObjectBox(t.project, *t.d), 5);

    // What may not be deleted stays where it is.
    EXPECT_EQ(DeleteIntoObjectBox(t.project, *t.top), -1);
    EXPECT_EQ(DeleteIntoObjectBox(t.project, *t.menus), -1);
    EXPECT_EQ(DeleteIntoObjectBox(t.project, t.project), -1);
    // An object already in the box is refused and not added a second time. Refusals give -1 here,
    // unlike duplicating and dropping, which report 0.
    EXPECT_EQ(DeleteIntoObjectBox(t.project, *t.p1), -1) << "held by the box";
    QPage stray;
    stray.SetParent(t.m1);
    EXPECT_EQ(DeleteIntoObjectBox(t.project, stray), -1);
    EXPECT_EQ(box.m_objects.GetCount(), 5);

    // A deleted page goes back to a menu by dragging it out of the box.
    EXPECT_EQ(DropObject(*t.p1, *t.m1, false), 2);
    EXPECT_EQ(t.p1->m_pParent, t.m1);
    EXPECT_EQ(box.m_objects.GetCount(), 4);

    // Emptying the box deletes what it holds.
    t.project.EmptyObjectBox();
    // The pointers in t to objects that were still in the box, such as t.m2 and t.d, dangle from
    // here on. The remaining checks use t.m1, t.p1 and t.c1, which live in the tree.
    EXPECT_EQ(box.m_objects.GetCount(), 0);
    EXPECT_EQ(box.m_strName, u"ゴミ箱");
    EXPECT_EQ(t.m1->m_pages.GetAt(1), t.p1);
    EXPECT_EQ(t.p1->m_contents.GetAt(0), t.c1);
}

TEST(Delete, ASiteLeavesTheProjectForTheBox) {
    SampleTree t;
    QProject other;
    other.InitNew();
    // The refusal must leave the site in its own project, otherwise the accepted deletion that
    // follows would have nothing to move.
    EXPECT_EQ(DeleteIntoObjectBox(other, *t.site), -1) << "not this project's site";
    EXPECT_EQ(DeleteIntoObjectBox(t.project, *t.site), 1);
    EXPECT_EQ(t.project.m_sites.GetCount(), 0);
    EXPECT_EQ(t.site->m_pParent, &t.project.m_objectBox);
}

TEST(Move, UpAndDownWrapAround) {
    SampleTree t;
    QPage* const p4 = AddTo(*t.m1, Named<QPage>(u"P4"));
    const auto names = [](const QChildList<QPage>& list) {
        std::u16string out;
        for (int i = 0; i < list.GetCount(); ++i) out += list.GetAt(i)->m_strName;
        return out;
    };
    ASSERT_EQ(names(t.m1->m_pages), u"P1P2P4");
    // The result is the new index. Wrapping is a rotation and not a swap of the two ends: P1P2P4
    // becomes P2P4P1, where a swap would have given P4P2P1. Moving down from the last place undoes
    // it exactly.
    EXPECT_EQ(MoveObjectUp(*t.p1), 2);
    EXPECT_EQ(names(t.m1->m_pages), u"P2P4P1");
    EXPECT_EQ(MoveObjectDown(*t.p1), 0);
    EXPECT_EQ(names(t.m1->m_pages), u"P1P2P4");
    EXPECT_EQ(MoveObjectDown(*t.p2), 2);
    EXPECT_EQ(names(t.m1->m_pages), u"P1P4P2");
    EXPECT_EQ(MoveObjectUp(*p4), 0);
    EXPECT_EQ(names(t.m1->m_pages), u"P4P1P2");
    EXPECT_EQ(t.p1->m_pParent, t.m1);

    // A list of one keeps its only child.
    EXPECT_EQ(MoveObjectUp(*t.p3), 0);
    EXPECT_EQ(MoveObjectDown(*t.m2), 0);
    EXPECT_EQ(MoveObjectUp(*t.s), 0);
    EXPECT_EQ(MoveObjectDown(*t.s2), 0);
    EXPECT_EQ(MoveObjectUp(*t.d), 0);
    EXPECT_EQ(MoveObjectUp(*t.c1a), 0);
    EXPECT_EQ(MoveObjectUp(*t.pp), 0);
    EXPECT_EQ(MoveObjectUp(*t.top), 0);
    // Sites, classes and the project do not move.
    EXPECT_EQ(MoveObjectUp(*t.site), -1);
    EXPECT_EQ(MoveObjectDown(*t.menus), -1);
    EXPECT_EQ(MoveObjectUp(t.project), -1);
    QPage stray;
    stray.SetParent(t.m1);
    EXPECT_EQ(MoveObjectUp(stray), -1);
}

TEST(Drop, TheRulesAndWhatEachAddDoes) {
    {
        SampleTree t;
        // The count returned belongs to the list that received the object, here the top menu's and
        // not the class's: it held one menu and now holds two.
        EXPECT_EQ(DropObject(*t.m2, *t.menus, false), 2) << "a menu onto the class goes under its top menu";
        EXPECT_EQ(t.m2->m_pParent, t.top);
        EXPECT_EQ(t.m1->m_subMenus.GetCount(), 0);
    }
    {
        SampleTree t;
        EXPECT_EQ(DropObject(*t.pp, *t.m2, false), 2);
        EXPECT_EQ(t.pp->GetSubKind(), QPAGE_NORMAL) << "a plug-in page dropped on a menu becomes a normal page";
        // The plug-in page left this class in the drop above, so the list was empty and the count
        // is 1. The page kind follows the list that a page enters, in both directions.
        EXPECT_EQ(DropObject(*t.p3, *t.plugins, false), 1);
        EXPECT_EQ(t.p3->GetSubKind(), QPAGE_PLUGIN);
        EXPECT_EQ(DropObject(*t.p2, *t.menus, false), 1);
        EXPECT_EQ(t.p2->m_pParent, t.top);
    }
    {
        SampleTree t;
        // The order matters: once c1a has moved to another page it is no longer below c1, so c1
        // may then be dropped on it. Without this first step the next drop would be refused as a
        // drop into its own subtree.
        EXPECT_EQ(DropObject(*t.c1a, *t.p2, false), 1);
        EXPECT_EQ(DropObject(*t.c1, *t.c1a, false), 1) << "a content onto a content";
        EXPECT_EQ(DropObject(*t.s2, *t.d, false), 2);
        EXPECT_EQ(DropObject(*t.s, *t.s2, true), 1) << "a copy of S into S2, which S no longer holds";
    }
    {
        SampleTree t;
        // Refused: nothing moves.
        EXPECT_EQ(DropObject(*t.m1, *t.m2, false), 0) << "a menu into its own sub-menu";
        EXPECT_EQ(DropObject(*t.m1, *t.m1, false), 0) << "onto itself";
        EXPECT_EQ(DropObject(*t.s, *t.s2, false), 0) << "a data set into its own descendant";
        EXPECT_EQ(DropObject(*t.site, t.project, false), 0);
        EXPECT_EQ(DropObject(*t.menus, *t.site, false), 0);
        EXPECT_EQ(DropObject(*t.p1, *t.data, false), 0);
        EXPECT_EQ(DropObject(*t.p1, *t.p2, false), 0);
        EXPECT_EQ(DropObject(*t.c1, *t.m1, false), 0);
        EXPECT_EQ(DropObject(*t.d, *t.menus, false), 0);
        EXPECT_EQ(DropObject(*t.s, *t.plugins, false), 0);
        EXPECT_EQ(DropObject(*t.m1, *t.plugins, false), 0);
        EXPECT_EQ(t.m1->m_pParent, t.top);
        EXPECT_EQ(t.p1->m_pParent, t.m1);
        EXPECT_EQ(t.s->m_pParent, t.d);
        // A menu-and-page class whose first menu is not the top menu takes
        // no menus or pages.
        t.top->SetNormalMenu();
        // The class hands menus and pages on to its top menu, so when its first menu has become a
        // normal one there is no place to put them and the page stays where it was.
        EXPECT_EQ(DropObject(*t.p3, *t.menus, false), 0);
        EXPECT_EQ(t.p3->m_pParent, t.m2);
        // A node that only carries a page's kind code is not a page.
        QNode loose;
        loose.m_nKind = QK_PAGE;
        EXPECT_FALSE(CanDropOn(loose, *t.m1));
    }
}

TEST(Drop, CopyModeLeavesTheDraggedObjectAndAddsAFreshCopy) {
    SampleTree t;
    // Not even a copy goes into the dragged object's own subtree.
    EXPECT_EQ(DropObject(*t.m1, *t.m2, true), 0);
    EXPECT_EQ(t.m2->m_subMenus.GetCount(), 0);

    const std::vector<QNode*> before = Subtree(*t.m1);
    EXPECT_EQ(DropObject(*t.m1, *t.menus, true), 2);
    EXPECT_EQ(t.m1->m_pParent, t.top);
    EXPECT_EQ(Subtree(*t.m1), before);
    // The copy is appended behind the original, so it sits at index 1 and the count is 2.
    QCategory* const pCopy = t.top->m_subMenus.GetAt(1);
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->m_pParent, t.top);
    EXPECT_EQ(pCopy->m_parentId, t.top->m_id);
    ExpectFreshCopy(*t.m1, *pCopy);
}

TEST(Drop, OwnDescendantsTheObjectBoxAndFixedObjectsAreRefused) {
    struct Case {
        const char* what;
        QNode* (*dragged)(SampleTree&);
        QNode* (*target)(SampleTree&);
    };
    const Case cases[] = {
        {"a content into its own sub-content", [](SampleTree& t) -> QNode* { return t.c1; },
         [](SampleTree& t) -> QNode* { return t.c1a; }},
        {"a menu into a page of its sub-menu (no rule either)", [](SampleTree& t) -> QNode* { return t.m1; },
         [](SampleTree& t) -> QNode* { return t.p3; }},
        {"a page onto the object box", [](SampleTree& t) -> QNode* { return t.p1; },
         [](SampleTree& t) -> QNode* { return &t.project.m_objectBox; }},
        {"the object box onto a menu", [](SampleTree& t) -> QNode* { return &t.project.m_objectBox; },
         [](SampleTree& t) -> QNode* { return t.m1; }},
        {"the project onto a menu", [](SampleTree& t) -> QNode* { return &t.project; },
         [](SampleTree& t) -> QNode* { return t.m1; }},
        {"a class onto another class", [](SampleTree& t) -> QNode* { return t.data; },
         [](SampleTree& t) -> QNode* { return t.menus; }},
        {"a site onto a menu", [](SampleTree& t) -> QNode* { return t.site; },
         [](SampleTree& t) -> QNode* { return t.m1; }},
    };
    for (const Case& c : cases) {
        // Each pair runs in both modes with a new tree each time, so a wrong change made by one
        // run cannot hide or cause a failure in the next. The trace adds the case and mode to any
        // failure message.
        for (const bool bCopy : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (bCopy ? " (copy)" : " (move)"));
            SampleTree t;
            QNode* const pDragged = c.dragged(t);
            const std::vector<QNode*> before = Subtree(t.project);
            // The box gets a snapshot of its own, so an object that slipped into it would show
            // even if the walk of the project does not reach there.
            const std::vector<QNode*> boxBefore = Subtree(t.project.m_objectBox);
            // CanDropOn and DropObject are checked on the same pair because the question and the
            // action must agree.
            EXPECT_FALSE(CanDropOn(*pDragged, *c.target(t)));
            EXPECT_EQ(DropObject(*pDragged, *c.target(t), bCopy), 0);
            EXPECT_EQ(Subtree(t.project), before);
            EXPECT_EQ(Subtree(t.project.m_objectBox), boxBefore);
        }
    }
}

TEST(Drop, ACopiedPageTakesThePageKindOfItsNewListAndTheSourceKeepsItsOwn) {
    SampleTree t;
    EXPECT_EQ(DropObject(*t.p1, *t.plugins, true), 2);
    QPage* const pPluginCopy = t.plugins->m_pages.GetAt(1);
    ASSERT_NE(pPluginCopy, nullptr);
    EXPECT_EQ(pPluginCopy->GetSubKind(), QPAGE_PLUGIN);
    EXPECT_EQ(t.p1->GetSubKind(), QPAGE_NORMAL);
    EXPECT_EQ(t.p1->m_pParent, t.m1);
    // The two pages compared here differ in page kind on purpose, so ExpectFreshCopy must not
    // demand equal sub-kinds.
    ExpectFreshCopy(*t.p1, *pPluginCopy);

    // The opposite direction: the plug-in page is copied behind the page already in the menu, the
    // copy becomes a normal page, and the source keeps both its kind and its parent.
    EXPECT_EQ(DropObject(*t.pp, *t.m2, true), 2);
    QPage* const pNormalCopy = t.m2->m_pages.GetAt(1);
    ASSERT_NE(pNormalCopy, nullptr);
    EXPECT_EQ(pNormalCopy->GetSubKind(), QPAGE_NORMAL);
    EXPECT_EQ(t.pp->GetSubKind(), QPAGE_PLUGIN);
    EXPECT_EQ(t.pp->m_pParent, t.plugins);
    ExpectFreshCopy(*t.pp, *pNormalCopy);
}

}  // namespace
}  // namespace zelk::test
