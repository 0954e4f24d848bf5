// The project tree's context menu on the model: the popup of each kind and
// its commands, which creation commands a class offers, and what each
// command creates, copies or deletes and where, including the commands
// that do not fit their object and the removals that fail.

#include "PageFixtures.h"
#include "RootFixture.h"
#include "SampleTree.h"
#include "TreeWalk.h"

#include "model/QTreeCommands.h"
#include "model/util/FileUtil.h"
#include "model/util/PathForm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace zelk::test {
namespace {

namespace fs = std::filesystem;
using zelk::testing::ReadBytes;
using zelk::testing::WriteBytes;

// ---- The menu ---------------------------------------------------------------

TEST(TreePopups, EachKindHasItsPopupWithTheCommandsInMenuOrder) {
    // Texts are compared character for character, including the space between the kind and the
    // verb, so a changed label in the popup tables has to be changed here as well.
    struct Item {
        int nCommand;
        std::u16string_view text;
    };
    struct Case {
        std::int32_t nKind;
        QTreePopup popup;
        std::u16string_view name;
        std::vector<Item> items;
    };
    // The cases stand in the order of the QTreePopup values, because the loop below takes a case's
    // index as the expected value of its popup. A new popup has to be inserted at the position of
    // its value, not simply appended.
    const Case cases[] = {
        {QK_PROJECT, QTP_PROJECT, u"PROJECT", {{32807, u"新規 サイト登録"}}},
        {QK_SITE, QTP_SITE, u"SITE", {{32808, u"サイト複製"}, {32809, u"サイト削除"}}},
        {QK_CLASS,
         QTP_CLASS,
         u"CLASS",
         {{32810, u"子 メニュー 作成"},
          {32836, u"子 ページ 作成"},
          {32811, u"子 プラグインページ 作成"},
          {32812, u"子 データ 作成"}}},
        {QK_MENU,
         QTP_CATEGORY,
         u"CATEGORY",
         {{32813, u"子 メニュー 作成"}, {32814, u"子 ページ 作成"}, {32815, u"メニュー の複製"},
          {32830, u"メニュー の削除"}}},
        {QK_PAGE,
         QTP_QPAGE,
         u"QPAGE",
         {{32818, u"子 コンテンツ 作成"}, {32819, u"ページ の複製"}, {32831, u"ページ の削除"}}},
        {QK_CONTENT,
         QTP_CONTENT,
         u"CONTENT",
         {{32821, u"子 コンテンツ 作成"}, {32822, u"コンテンツ の複製"}, {32832, u"コンテンツ の削除"}}},
        {QK_DATA,
         QTP_DATA,
         u"DATA",
         {{32825, u"子 データセット 作成"}, {32826, u"データ の複製"}, {32833, u"データ の削除"}}},
        {QK_DATASET,
         QTP_DATASET,
         u"DATASET",
         {{32845, u"子 データセット 作成"}, {32828, u"データセット の複製"}, {32834, u"データセット の削除"}}},
    };
    // Shared by all cases rather than reset for each, so that a command number used by two
    // different popups is found.
    std::set<int> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.name));
        EXPECT_EQ(TreePopupOfKind(c.nKind), c.popup);
        // The pointer difference is the index of the case: QTP_PROJECT must be 0, QTP_CLASS 2,
        // QTP_DATASET 7. It works only because the loop variable is a reference into the array; a
        // copy would have an unrelated address.
        EXPECT_EQ(static_cast<int>(c.popup), &c - cases) << "popups are indexed in menu order";
        EXPECT_EQ(TreePopupName(c.popup), c.name);
        const auto items = TreePopupItems(c.popup);
        // The sizes must match before the loop starts, since the loop indexes the expected items
        // with the index of the actual ones.
        ASSERT_EQ(items.size(), c.items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].m_nCommand, c.items[i].nCommand);
            EXPECT_EQ(items[i].m_strText, c.items[i].text);
            // This is the reverse lookup, from command to popup. It has to agree with the table
            // read forwards, so both directions are checked on each entry.
            EXPECT_EQ(TreePopupOfCommand(items[i].m_nCommand), c.popup);
            // insert() reports false in second when the number is already in the set, so the
            // expectation fails at the second popup that claims a command.
            EXPECT_TRUE(seen.insert(items[i].m_nCommand).second) << "command in two popups";
        }
    }
    // The total is the sum over the popups: project 1, site 2, class 4, menu 4, page 3, content 3,
    // data 3 and data set 3 make 23.
    EXPECT_EQ(seen.size(), 23u);

    // The object box (and anything else) has no popup: the tree says so.
    for (const std::int32_t nKind : {QK_OBJECTBOX, 0, 0x2}) {
        EXPECT_EQ(TreePopupOfKind(nKind), QTP_NONE);
    }
    EXPECT_TRUE(TreePopupItems(QTP_NONE).empty());
    EXPECT_TRUE(TreePopupName(QTP_NONE).empty());
    // 32839 is in none of the popups above. The same number serves as the unknown command in the
    // test of commands that do not fit their object.
    EXPECT_EQ(TreePopupOfCommand(32839), QTP_NONE);
    QProject project;
    project.InitNew();
    // Asking for the menu of an object without a popup is allowed: the result is QTP_NONE with an
    // empty entry list, not an error.
    const QTreeContextMenu boxMenu = TreeContextMenuFor(project.m_objectBox);
    EXPECT_EQ(boxMenu.m_popup, QTP_NONE);
    EXPECT_TRUE(boxMenu.m_entries.empty());
    EXPECT_EQ(kTreeUnknownObjectMessage, u"右クリックされたオブジェクトが判定できませんでした。");
}

TEST(TreePopups, AClassOffersTheCreationsThatFitItsFirstClassBit) {
    // The four flags follow the order of the entries in the class popup, so bMenu belongs to entry
    // 0 and bData to entry 3.
    struct Case {
        const char* what;
        std::uint32_t dwSubKind;
        bool bMenu, bPage, bPlugin, bData;  // 32810, 32836, 32811, 32812
    };
    // The bits are tried in the order menus, plug-ins, data, and the first one set decides alone.
    // With menus and plug-ins both set, entries 0 and 1 are enabled and entry 2 stays disabled,
    // although its bit is present.
    const Case cases[] = {
        {"menu-and-page class", QCLASS_MENUS, true, true, false, false},
        {"plug-in class", QCLASS_PLUGINS, false, false, true, false},
        {"data class", QCLASS_DATA, false, false, false, true},
        {"menus and plug-ins: the menu bit wins", QCLASS_MENUS | QCLASS_PLUGINS, true, true, false, false},
        {"plug-ins and data: the plug-in bit wins", QCLASS_PLUGINS | QCLASS_DATA, false, false, true, false},
        {"no class bit: none of the four can act", 0, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The class stands alone, without a site or project around it: whether its entries are
        // enabled depends on its own bits and its own menus.
        QClass cls;
        cls.SetSubKind(c.dwSubKind);
        // A class's menus and pages are made in its top menu.
        auto pTop = std::make_unique<QCategory>();
        // The first menu has to be a top menu, or the menu and page entries would be disabled even
        // for a class with the menu bit. The next test shows that with SetNormalMenu().
        pTop->SetSubKind(QMENU_TOP);
        cls.m_menus.Add(&cls, std::move(pTop));
        const QTreeContextMenu menu = TreeContextMenuFor(cls);
        ASSERT_EQ(menu.m_popup, QTP_CLASS);
        // Commands that cannot act stay in the list as disabled entries, so the size is 4 for each
        // class bit and the fixed indexes below are valid.
        ASSERT_EQ(menu.m_entries.size(), 4u);
        EXPECT_EQ(menu.m_entries[0].m_bEnabled, c.bMenu);
        EXPECT_EQ(menu.m_entries[1].m_bEnabled, c.bPage);
        EXPECT_EQ(menu.m_entries[2].m_bEnabled, c.bPlugin);
        EXPECT_EQ(menu.m_entries[3].m_bEnabled, c.bData);
        EXPECT_EQ(menu.m_entries[2].m_strText, u"子 プラグインページ 作成");
        // The class's popup holds none of the other popups' commands.
        EXPECT_FALSE(IsTreeCommandEnabled(cls, ID_TREE_MENU_NEW_MENU));
    }
    // Objects where every command of their popup can act have all enabled,
    // and only their own popup's commands.
    SampleTree t;
    // The element type is spelled out because the pointers have different static types, from which
    // a plain braced list could not deduce a common one. The top menu and the classes are left
    // out, as some of their commands are disabled.
    for (QNode* pObject : std::initializer_list<QNode*>{&t.project, t.site, t.m1, t.m2, t.p1, t.pp, t.c1, t.c1a,
                                                        t.d, t.s, t.s1}) {
        const QTreeContextMenu menu = TreeContextMenuFor(*pObject);
        // Without this check an object with no entries would pass the loop below without a single
        // expectation being run.
        ASSERT_FALSE(menu.m_entries.empty());
        for (const QTreeMenuEntry& entry : menu.m_entries) EXPECT_TRUE(entry.m_bEnabled) << entry.m_nCommand;
        // None of the objects in the list is a class, so a creation command of the class popup has
        // to be disabled for each of them.
        EXPECT_FALSE(IsTreeCommandEnabled(*pObject, ID_TREE_CLASS_NEW_DATA));
    }
}

// A command that could not act on its object is grayed: enabled exactly
// when running it changes the model.
TEST(TreePopups, ACommandThatCannotActIsDisabled) {
    // The object function picks an object from a fresh tree and may first change that tree to set
    // up the case. Lambdas without captures convert to this plain function pointer, so the tree
    // has to come in as the argument.
    struct Case {
        const char* what;
        QNode* (*object)(SampleTree&);
        std::vector<int> disabled;
        std::vector<int> enabled;
    };
    const Case cases[] = {
        {"the top menu 'TOP' is neither duplicated nor deleted", [](SampleTree& t) -> QNode* { return t.top; },
         {ID_TREE_DUPLICATE_MENU, ID_TREE_DELETE_MENU}, {ID_TREE_MENU_NEW_MENU, ID_TREE_MENU_NEW_PAGE}},
        {"a normal page in the plug-in class",
         [](SampleTree& t) -> QNode* {
             // The page stays in the plug-in class's list and only its sub-kind changes. That
             // alone is enough to disable duplicate and delete, while adding a content, which
             // concerns only the page itself, remains possible.
             t.pp->SetSubKind(QPAGE_NORMAL);
             return t.pp;
         },
         {ID_TREE_DUPLICATE_PAGE, ID_TREE_DELETE_PAGE}, {ID_TREE_PAGE_NEW_CONTENT}},
        {"the menu class whose first menu is no top menu",
         [](SampleTree& t) -> QNode* {
             // The menu stays the first one of its class but is no longer a top menu, so the class
             // has no place for new menus and pages.
             t.top->SetNormalMenu();
             return t.menus;
         },
         {ID_TREE_CLASS_NEW_MENU, ID_TREE_CLASS_NEW_PAGE}, {}},
        {"a page in the object box",
         [](SampleTree& t) -> QNode* {
             // EXPECT is used because an ASSERT macro returns without a value on failure, which
             // does not compile in a lambda that returns a pointer.
             EXPECT_GT(DeleteIntoObjectBox(t.project, *t.p2), 0);
             return t.p2;
         },
         {ID_TREE_DUPLICATE_PAGE, ID_TREE_DELETE_PAGE}, {ID_TREE_PAGE_NEW_CONTENT}},
        {"a data set without a parent", [](SampleTree& t) -> QNode* { return t.Loose<QDataSet>(); },
         {ID_TREE_DUPLICATE_DATASET, ID_TREE_DELETE_DATASET}, {ID_TREE_DATASET_NEW_DATASET}},
        {"a site outside a project", [](SampleTree& t) -> QNode* { return t.Loose<QSite>(); },
         {ID_TREE_DUPLICATE_SITE, ID_TREE_DELETE_SITE}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleTree t;
        // The setup in the function may already move objects, so it has to run before the
        // snapshots below are taken.
        QNode* const pObject = c.object(t);
        for (int nCommand : c.disabled) {
            EXPECT_FALSE(IsTreeCommandEnabled(*pObject, nCommand)) << nCommand;
            // Run all the same, it changes nothing.
            const std::vector<QNode*> before = Subtree(t.project);
            // The object box gets a snapshot of its own, so that a command which moved something
            // into it, or added a second entry, is noticed there too.
            const std::vector<QNode*> boxBefore = Subtree(t.project.m_objectBox);
            // Only m_bRan is checked, because these cases differ in what they report: deleting a
            // page that lies in the object box gives a failure text, while a data set without a
            // parent is passed over in silence.
            EXPECT_FALSE(RunTreeCommand(t.project, pObject, nCommand).m_bRan) << nCommand;
            EXPECT_EQ(Subtree(t.project), before) << nCommand;
            EXPECT_EQ(Subtree(t.project.m_objectBox), boxBefore) << nCommand;
        }
        // The enabled commands are only queried, not run. They see the same tree as the disabled
        // ones did, since those changed nothing.
        for (int nCommand : c.enabled) EXPECT_TRUE(IsTreeCommandEnabled(*pObject, nCommand)) << nCommand;
    }
}

// Deleting a site and emptying the object box ask first, naming what is
// lost; nothing else asks.
TEST(TreeQuestions, ASiteDeleteAndEmptyingTheBoxNameWhatIsLost) {
    SampleTree t;
    t.site->SetName(u"雑貨の店");
    const std::u16string question = TreeCommandQuestion(*t.site, ID_TREE_DELETE_SITE);
    // The question is searched for its parts instead of being compared as a whole, so the wording
    // around the site's name and the warning that it cannot be undone may change freely.
    EXPECT_NE(question.find(u"サイト「雑貨の店」を削除しますか?"), std::u16string::npos) << U8(question);
    EXPECT_NE(question.find(u"元に戻せません"), std::u16string::npos) << U8(question);
    for (QNode* pObject : std::initializer_list<QNode*>{t.m1, t.p1, t.c1, t.d, t.s})
        for (const QTreeMenuEntry& entry : TreeContextMenuFor(*pObject).m_entries)
            EXPECT_TRUE(TreeCommandQuestion(*pObject, entry.m_nCommand).empty()) << entry.m_nCommand;
    EXPECT_TRUE(TreeCommandQuestion(*t.site, ID_TREE_DUPLICATE_SITE).empty());
    // No question is asked when the command would do nothing anyway: this site has no project, so
    // its delete command is disabled.
    EXPECT_TRUE(TreeCommandQuestion(*t.Loose<QSite>(), ID_TREE_DELETE_SITE).empty()) << "a delete that cannot act";

    // An empty question means that there is nothing to confirm, the same convention that
    // TreeCommandQuestion follows.
    EXPECT_TRUE(EmptyObjectBoxQuestion(t.project.m_objectBox).empty()) << "an empty box loses nothing";
    ASSERT_GT(DeleteIntoObjectBox(t.project, *t.p1), 0);
    ASSERT_GT(DeleteIntoObjectBox(t.project, *t.m2), 0);
    const std::u16string box = EmptyObjectBoxQuestion(t.project.m_objectBox);
    // Each object is named by its kind and its name, so that equal names of different kinds can be
    // told apart.
    EXPECT_NE(box.find(u"ページ「P1」"), std::u16string::npos) << U8(box);
    EXPECT_NE(box.find(u"メニュー「M2」"), std::u16string::npos) << U8(box);
    // With two objects in the box both are named, so the phrase that counts the remaining ones
    // must not appear.
    EXPECT_EQ(box.find(u"ほか"), std::u16string::npos) << U8(box);
    // A full box names its first ten and counts the rest.
    for (int i = 0; i < 11; ++i) ASSERT_TRUE(RunTreeCommand(t.project, t.m1, ID_TREE_MENU_NEW_PAGE).m_bRan);
    while (t.m1->m_pages.GetCount() > 0) ASSERT_GT(DeleteIntoObjectBox(t.project, *t.m1->m_pages.GetAt(0)), 0);
    // The loop above deletes the first page until the list is empty, as each delete shortens it by
    // one. Ten named objects and a rest of 4 make 14: P1, M2, the eleven new pages and one page
    // that M1 still held.
    const std::u16string full = EmptyObjectBoxQuestion(t.project.m_objectBox);
    EXPECT_NE(full.find(u"ほか 4 個"), std::u16string::npos) << U8(full);
}

// ---- Creating ---------------------------------------------------------------

// The object a command made, checked against the list that must hold it
// (as its last entry).
template <class T>
T* LastOf(const QChildList<T>& list) {
    // An empty list gives null instead of an index of -1, so a caller can check the result before
    // using it.
    return list.GetCount() > 0 ? list.GetAt(list.GetCount() - 1) : nullptr;
}

TEST(TreeCommands, EachCreationCommandAddsItsNewObjectWhereTheMenuSays) {
    // Both expected and holder are functions because the new object exists only after the command
    // has run; they are evaluated on the changed tree. A dwSubKind of 0 means that the sub-kind is
    // not compared.
    struct Case {
        const char* what;
        QNode* (*context)(SampleTree&);
        int nCommand;
        // The object that should now end the list that takes it.
        QNode* (*expected)(SampleTree&);
        QNode* (*holder)(SampleTree&);
        std::int32_t nKind;
        std::uint32_t dwSubKind;
        std::u16string_view name;  // a prefix of the new object's name
    };
    // The context and the holder differ for the first two cases: the command is run on the class,
    // but the new object belongs to the class's top menu. In the other cases the object clicked
    // takes the new one itself.
    const Case cases[] = {
        {"class: menu under the top menu", [](SampleTree& t) -> QNode* { return t.menus; }, 32810,
         [](SampleTree& t) -> QNode* { return LastOf(t.top->m_subMenus); },
         [](SampleTree& t) -> QNode* { return t.top; }, QK_MENU, QMENU_NORMAL, u"メニュー"},
        {"class: page under the top menu", [](SampleTree& t) -> QNode* { return t.menus; }, 32836,
         [](SampleTree& t) -> QNode* { return LastOf(t.top->m_pages); },
         [](SampleTree& t) -> QNode* { return t.top; }, QK_PAGE, QPAGE_NORMAL, u"ページ"},
        {"class: plug-in page", [](SampleTree& t) -> QNode* { return t.plugins; }, 32811,
         [](SampleTree& t) -> QNode* { return LastOf(t.plugins->m_pages); },
         [](SampleTree& t) -> QNode* { return t.plugins; }, QK_PAGE, QPAGE_PLUGIN, u"ページ"},
        {"class: data object", [](SampleTree& t) -> QNode* { return t.data; }, 32812,
         [](SampleTree& t) -> QNode* { return LastOf(t.data->m_data); },
         [](SampleTree& t) -> QNode* { return t.data; }, QK_DATA, QDATA_SUBKIND_PRODUCT, u"データ"},
        {"menu: sub-menu", [](SampleTree& t) -> QNode* { return t.m1; }, 32813,
         [](SampleTree& t) -> QNode* { return LastOf(t.m1->m_subMenus); },
         [](SampleTree& t) -> QNode* { return t.m1; }, QK_MENU, QMENU_NORMAL, u"メニュー"},
        {"top menu: sub-menu", [](SampleTree& t) -> QNode* { return t.top; }, 32813,
         [](SampleTree& t) -> QNode* { return LastOf(t.top->m_subMenus); },
         [](SampleTree& t) -> QNode* { return t.top; }, QK_MENU, QMENU_NORMAL, u"メニュー"},
        {"menu: page", [](SampleTree& t) -> QNode* { return t.m2; }, 32814,
         [](SampleTree& t) -> QNode* { return LastOf(t.m2->m_pages); },
         [](SampleTree& t) -> QNode* { return t.m2; }, QK_PAGE, QPAGE_NORMAL, u"ページ"},
        {"page: content", [](SampleTree& t) -> QNode* { return t.p1; }, 32818,
         [](SampleTree& t) -> QNode* { return LastOf(t.p1->m_contents); },
         [](SampleTree& t) -> QNode* { return t.p1; }, QK_CONTENT, 0, u"コンテンツ"},
        {"plug-in page: content", [](SampleTree& t) -> QNode* { return t.pp; }, 32818,
         [](SampleTree& t) -> QNode* { return LastOf(t.pp->m_contents); },
         [](SampleTree& t) -> QNode* { return t.pp; }, QK_CONTENT, 0, u"コンテンツ"},
        {"content: sub-content", [](SampleTree& t) -> QNode* { return t.c1; }, 32821,
         [](SampleTree& t) -> QNode* { return LastOf(t.c1->m_contents); },
         [](SampleTree& t) -> QNode* { return t.c1; }, QK_CONTENT, 0, u"コンテンツ"},
        {"data object: data set", [](SampleTree& t) -> QNode* { return t.d; }, 32825,
         [](SampleTree& t) -> QNode* { return LastOf(t.d->m_dataSets); },
         [](SampleTree& t) -> QNode* { return t.d; }, QK_DATASET, QDATASET_ZELMART, u"データセット"},
        {"data set: child data set", [](SampleTree& t) -> QNode* { return t.s2; }, 32845,
         [](SampleTree& t) -> QNode* { return LastOf(t.s2->m_dataSets); },
         [](SampleTree& t) -> QNode* { return t.s2; }, QK_DATASET, QDATASET_ZELMART, u"データセット"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleTree t;
        // Only the number of objects is kept. Together with the check of the list's last entry it
        // shows that one object was added, and that it is the one the result names.
        const std::size_t nBefore = Subtree(t.project).size();
        const QTreeCommandResult result = RunTreeCommand(t.project, c.context(t), c.nCommand);
        EXPECT_TRUE(result.m_bRan);
        EXPECT_TRUE(result.m_strFailure.empty()) << U8(result.m_strFailure);
        // Creating does not ask the caller to notify the parent, unlike deleting, which sets this
        // flag.
        EXPECT_FALSE(result.m_bNotifyParent);
        EXPECT_EQ(Subtree(t.project).size(), nBefore + 1) << "exactly one new object";
        QNode* const pNew = c.expected(t);
        ASSERT_NE(pNew, nullptr);
        EXPECT_EQ(result.m_objectId, pNew->m_id) << "the result names the new object";
        // Finding the object by its id from the project shows that it is reachable through the
        // tree's lists and not merely constructed.
        EXPECT_EQ(t.project.FindById(pNew->m_id), pNew);
        EXPECT_EQ(pNew->m_nKind, c.nKind);
        EXPECT_EQ(pNew->m_pParent, c.holder(t));
        // The parent is kept twice, as a pointer and as an id, and both have to name the same
        // holder. An object with only the pointer set would pass the line before and fail here.
        EXPECT_EQ(pNew->m_parentId, c.holder(t)->m_id);
        if (c.dwSubKind != 0) {
            EXPECT_EQ(pNew->GetSubKind(), c.dwSubKind);
        }
        // substr(0, n) shortens to what is there, so a name shorter than the prefix compares
        // unequal instead of reading past its end. Whatever follows the kind's word in the name is
        // left open.
        EXPECT_EQ(std::u16string_view(pNew->m_strName).substr(0, c.name.size()), c.name);
    }
}

TEST(TreeCommands, ANewProductDataObjectCarriesTheProductCode) {
    SampleTree t;
    // The data class of the sample tree is the context, so the new object is the last entry of its
    // list and can be fetched from there.
    ASSERT_TRUE(RunTreeCommand(t.project, t.data, ID_TREE_CLASS_NEW_DATA).m_bRan);
    QData* const pData = LastOf(t.data->m_data);
    ASSERT_NE(pData, nullptr);
    // The source is held as bits and also read as a code text; both views of the new object have
    // to say the same source.
    EXPECT_EQ(pData->GetSourceBits(), QDATA_SOURCE_ZELK);
    EXPECT_EQ(U8(pData->GetSourceCode()), "ZELK");
    EXPECT_EQ(pData->m_pParent, t.data);
}

// ---- Commands that do not fit their object ------------------------------------

TEST(TreeCommands, ACommandThatDoesNotFitItsObjectChangesNothingAndSaysNothing) {
    // These cases are ignored in silence, unlike the failing removals and duplicates further down,
    // which return a message. For example, a page without a parent is passed over here, but
    // duplicating a page that lies in the object box is reported as a failure.
    struct Case {
        const char* what;
        QNode* (*context)(SampleTree&);
        int nCommand;
    };
    const Case cases[] = {
        {"no object", [](SampleTree&) -> QNode* { return nullptr; }, 32813},
        {"the object box", [](SampleTree& t) -> QNode* { return &t.project.m_objectBox; }, 32813},
        {"another popup's command", [](SampleTree& t) -> QNode* { return t.m1; }, 32818},
        {"an unknown command", [](SampleTree& t) -> QNode* { return t.p1; }, 32839},
        {"top menu cannot be duplicated", [](SampleTree& t) -> QNode* { return t.top; }, 32815},
        {"top menu cannot be deleted", [](SampleTree& t) -> QNode* { return t.top; }, 32830},
        {"menu and page creation on the plug-in class", [](SampleTree& t) -> QNode* { return t.plugins; }, 32810},
        {"page creation on the data class", [](SampleTree& t) -> QNode* { return t.data; }, 32836},
        {"plug-in page on the menu-and-page class", [](SampleTree& t) -> QNode* { return t.menus; }, 32811},
        {"data object on the plug-in class", [](SampleTree& t) -> QNode* { return t.plugins; }, 32812},
        {"menu creation when the first menu is no top menu",
         [](SampleTree& t) -> QNode* {
             // Changing the sub-kind happens inside the function, before the snapshots, so it does
             // not count as a change made by the command.
             t.top->SetNormalMenu();
             return t.menus;
         },
         32810},
        {"a class is not a site", [](SampleTree& t) -> QNode* { return t.menus; }, 32809},
        {"detached page: nothing to duplicate into",
         [](SampleTree& t) -> QNode* { return t.Loose<QPage>(); },
         32819},
        {"a data set without a parent is left alone",
         [](SampleTree& t) -> QNode* { return t.Loose<QDataSet>(); },
         32834},
        {"a content in the object box is not duplicated",
         [](SampleTree& t) -> QNode* {
             EXPECT_GT(DeleteIntoObjectBox(t.project, *t.c1), 0);
             return t.c1;
         },
         32822},
        {"a data object in the object box is not deleted",
         [](SampleTree& t) -> QNode* {
             EXPECT_GT(DeleteIntoObjectBox(t.project, *t.d), 0);
             return t.d;
         },
         32833},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleTree t;
        // May be null, as in the first case: RunTreeCommand has to accept a missing object and
        // return an empty result.
        QNode* const pContext = c.context(t);
        const std::vector<QNode*> before = Subtree(t.project);
        const std::vector<QNode*> boxBefore = Subtree(t.project.m_objectBox);
        const QTreeCommandResult result = RunTreeCommand(t.project, pContext, c.nCommand);
        EXPECT_FALSE(result.m_bRan);
        EXPECT_TRUE(result.m_strFailure.empty()) << U8(result.m_strFailure);
        EXPECT_FALSE(result.m_bNotifyParent);
        // A command that did not run names no object. Callers can therefore take a null id as
        // nothing to select or refresh.
        EXPECT_TRUE(result.m_objectId.IsNull());
        // The snapshots are compared as lists of pointers, so a reordered list, a replaced object
        // or an extra one would each be noticed.
        EXPECT_EQ(Subtree(t.project), before);
        EXPECT_EQ(Subtree(t.project.m_objectBox), boxBefore);
    }
}

// ---- Duplicating ---------------------------------------------------------------

TEST(TreeCommands, EachDuplicateCommandAppendsAFreshCopyToTheParentsList) {
    // last is evaluated after the command. A copy is appended at the end of the list that holds
    // its source, not inserted next to the source.
    struct Case {
        const char* what;
        QNode* (*source)(SampleTree&);
        int nCommand;
        QNode* (*last)(SampleTree&);  // the end of the parent's list afterwards
    };
    const Case cases[] = {
        {"menu", [](SampleTree& t) -> QNode* { return t.m2; }, 32815,
         [](SampleTree& t) -> QNode* { return LastOf(t.m1->m_subMenus); }},
        {"page of a menu", [](SampleTree& t) -> QNode* { return t.p1; }, 32819,
         [](SampleTree& t) -> QNode* { return LastOf(t.m1->m_pages); }},
        {"plug-in page", [](SampleTree& t) -> QNode* { return t.pp; }, 32819,
         [](SampleTree& t) -> QNode* { return LastOf(t.plugins->m_pages); }},
        {"content of a page", [](SampleTree& t) -> QNode* { return t.c1; }, 32822,
         [](SampleTree& t) -> QNode* { return LastOf(t.p1->m_contents); }},
        {"content of a content", [](SampleTree& t) -> QNode* { return t.c1a; }, 32822,
         [](SampleTree& t) -> QNode* { return LastOf(t.c1->m_contents); }},
        {"data object", [](SampleTree& t) -> QNode* { return t.d; }, 32826,
         [](SampleTree& t) -> QNode* { return LastOf(t.data->m_data); }},
        {"data set of a data object", [](SampleTree& t) -> QNode* { return t.s; }, 32828,
         [](SampleTree& t) -> QNode* { return LastOf(t.d->m_dataSets); }},
        {"data set of a data set", [](SampleTree& t) -> QNode* { return t.s1; }, 32828,
         [](SampleTree& t) -> QNode* { return LastOf(t.s->m_dataSets); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleTree t;
        QNode* const pSource = c.source(t);
        QNode* const pParent = pSource->m_pParent;
        // Taken before the command runs, so that objects moved out of the source into the copy,
        // instead of being copied, would show afterwards.
        const std::vector<QNode*> sourceBefore = Subtree(*pSource);
        const QTreeCommandResult result = RunTreeCommand(t.project, pSource, c.nCommand);
        EXPECT_TRUE(result.m_bRan);
        EXPECT_TRUE(result.m_strFailure.empty()) << U8(result.m_strFailure);
        EXPECT_FALSE(result.m_bNotifyParent);
        QNode* const pCopy = c.last(t);
        // If nothing had been appended, the last entry could still be the source itself, for
        // example when it is the only one in its list. The comparison stops the case before the
        // source is checked against itself.
        ASSERT_NE(pCopy, pSource);
        EXPECT_EQ(result.m_objectId, pCopy->m_id);
        EXPECT_EQ(pCopy->m_pParent, pParent);
        EXPECT_EQ(pSource->m_pParent, pParent);
        EXPECT_EQ(Subtree(*pSource), sourceBefore) << "the source is untouched";
        ExpectFreshCopy(*pSource, *pCopy);
    }
}

// ---- Deleting ------------------------------------------------------------------

TEST(TreeCommands, EachDeleteCommandMovesTheObjectWithItsSubtreeIntoTheObjectBox) {
    // The cases cover both places where a content or a data set can hang, under its page or data
    // object and under another of its own kind, since the removal has to go through a different
    // parent each time.
    struct Case {
        const char* what;
        QNode* (*object)(SampleTree&);
        int nCommand;
    };
    const Case cases[] = {
        {"site", [](SampleTree& t) -> QNode* { return t.site; }, 32809},
        {"menu", [](SampleTree& t) -> QNode* { return t.m1; }, 32830},
        {"page of a menu", [](SampleTree& t) -> QNode* { return t.p1; }, 32831},
        {"plug-in page", [](SampleTree& t) -> QNode* { return t.pp; }, 32831},
        {"content of a page", [](SampleTree& t) -> QNode* { return t.c1; }, 32832},
        {"content of a content", [](SampleTree& t) -> QNode* { return t.c1a; }, 32832},
        {"data object", [](SampleTree& t) -> QNode* { return t.d; }, 32833},
        {"data set of a data object", [](SampleTree& t) -> QNode* { return t.s; }, 32834},
        {"data set of a data set", [](SampleTree& t) -> QNode* { return t.s2; }, 32834},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleTree t;
        QNode* const pObject = c.object(t);
        // The pointers stay valid after the command, because deleting moves the objects to a new
        // owner and does not destroy them.
        const std::vector<QNode*> subtree = Subtree(*pObject);
        const QTreeCommandResult result = RunTreeCommand(t.project, pObject, c.nCommand);
        EXPECT_TRUE(result.m_bRan);
        EXPECT_TRUE(result.m_strFailure.empty()) << U8(result.m_strFailure);
        // Set after a delete, because the parent's list has changed; creating and duplicating
        // leave it unset.
        EXPECT_TRUE(result.m_bNotifyParent);
        EXPECT_EQ(result.m_objectId, pObject->m_id);
        EXPECT_EQ(pObject->m_pParent, &t.project.m_objectBox);
        // Only the deleted object itself becomes an entry of the box. Its children stay in its own
        // lists, so even a whole site counts as one.
        EXPECT_EQ(t.project.m_objectBox.m_objects.GetCount(), 1);
        EXPECT_EQ(Subtree(*pObject), subtree) << "the subtree goes along";
        // The id search of the project does not reach into the object box, so neither the deleted
        // object nor one of its descendants can be found by id any more.
        for (QNode* p : subtree) EXPECT_EQ(t.project.FindById(p->m_id), nullptr) << U8(p->m_strName);
    }
}

// A removal that fails leaves the object where it was and puts nothing into
// the object box, so that no object ever has two owners.
TEST(TreeCommands, ARemovalThatFailsReportsAndPutsNothingIntoTheBox) {
    // Loose() with an argument makes an object whose parent pointer is set but which is in none of
    // that parent's lists. The delete command accepts it, asks the parent for it and gets nothing
    // back, which is the failure wanted here.
    struct Case {
        const char* what;
        QNode* (*object)(SampleTree&);  // names a parent that does not hold it
        int nCommand;
        std::u16string_view message;
    };
    const Case cases[] = {
        {"stray menu", [](SampleTree& t) -> QNode* { return t.Loose<QCategory>(t.m1); }, 32830,
         u"メニュー削除に失敗しました。"},
        {"stray page", [](SampleTree& t) -> QNode* { return t.Loose<QPage>(t.m1); }, 32831,
         u"ページ削除に失敗しました。"},
        {"stray content", [](SampleTree& t) -> QNode* { return t.Loose<QContent>(t.p1); }, 32832,
         u"コンテンツ削除に失敗しました。"},
        {"stray data object", [](SampleTree& t) -> QNode* { return t.Loose<QData>(t.data); }, 32833,
         u"データ削除に失敗しました。"},
        {"stray data set", [](SampleTree& t) -> QNode* { return t.Loose<QDataSet>(t.d); }, 32834,
         u"データセット削除に失敗しました。"},
        {"a normal page in the plug-in class",
         [](SampleTree& t) -> QNode* {
             // The class still holds this page, yet the removal fails and the page must remain in
             // the list, as the snapshots show.
             t.pp->SetSubKind(QPAGE_NORMAL);
             return t.pp;
         },
         32831, u"ページ削除に失敗しました。"},
        {"a page in the object box",
         [](SampleTree& t) -> QNode* {
             // The first delete succeeds and makes the object box the page's parent. The command
             // under test is then a second delete of the same page, which must not add it to the
             // box again.
             EXPECT_GT(DeleteIntoObjectBox(t.project, *t.p2), 0);
             return t.p2;
         },
         32831, u"ページ削除に失敗しました。"},
        {"a data set in the object box",
         [](SampleTree& t) -> QNode* {
             EXPECT_GT(DeleteIntoObjectBox(t.project, *t.s1), 0);
             return t.s1;
         },
         32834, u"データセット削除に失敗しました。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleTree t;
        QNode* const pObject = c.object(t);
        // Read after the setup: for the objects already deleted this is the object box, and they
        // have to stay there.
        QNode* const pParent = pObject->m_pParent;
        const std::vector<QNode*> before = Subtree(t.project);
        const std::vector<QNode*> boxBefore = Subtree(t.project.m_objectBox);
        const QTreeCommandResult result = RunTreeCommand(t.project, pObject, c.nCommand);
        EXPECT_FALSE(result.m_bRan);
        EXPECT_EQ(result.m_strFailure, c.message);
        // The flag is set by a failed removal too, so it cannot be taken as a sign of success;
        // only m_bRan tells that.
        EXPECT_TRUE(result.m_bNotifyParent);
        EXPECT_EQ(pObject->m_pParent, pParent);
        EXPECT_EQ(Subtree(t.project), before);
        EXPECT_EQ(Subtree(t.project.m_objectBox), boxBefore);
    }
    // A site of another project is not this project's to delete.
    SampleTree t;
    QProject other;
    other.InitNew();
    // The site's parent is t.project, while the command runs on the other project. The site must
    // neither leave its owner nor appear in the other object box.
    const QTreeCommandResult result = RunTreeCommand(other, t.site, ID_TREE_DELETE_SITE);
    EXPECT_FALSE(result.m_bRan);
    EXPECT_EQ(result.m_strFailure, u"サイトの削除に失敗しました。");
    EXPECT_EQ(t.site->m_pParent, &t.project);
    EXPECT_EQ(other.m_objectBox.m_objects.GetCount(), 0);
}

// Failed duplicates differ from failed deletes in one point: the parent is not to be notified,
// because its list was never touched.
TEST(TreeCommands, AFailedDuplicateReportsAndAddsNothing) {
    struct Case {
        const char* what;
        QNode* (*object)(SampleTree&);
        int nCommand;
        std::u16string_view message;
    };
    const Case cases[] = {
        {"a normal page in the plug-in class",
         [](SampleTree& t) -> QNode* {
             // A duplicate would have to go into the list that holds the source. With the normal
             // sub-kind the plug-in class does not take the page, so the command reports the
             // failure and adds no copy.
             t.pp->SetSubKind(QPAGE_NORMAL);
             return t.pp;
         },
         32819, u"ページ複製に失敗しました。"},
        {"a page in the object box",
         [](SampleTree& t) -> QNode* {
             EXPECT_GT(DeleteIntoObjectBox(t.project, *t.p2), 0);
             return t.p2;
         },
         32819, u"ページ複製に失敗しました。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleTree t;
        QNode* const pObject = c.object(t);
        const std::vector<QNode*> before = Subtree(t.project);
        const std::vector<QNode*> boxBefore = Subtree(t.project.m_objectBox);
        const QTreeCommandResult result = RunTreeCommand(t.project, pObject, c.nCommand);
        EXPECT_FALSE(result.m_bRan);
        EXPECT_EQ(result.m_strFailure, c.message);
        EXPECT_FALSE(result.m_bNotifyParent);
        EXPECT_EQ(Subtree(t.project), before);
        EXPECT_EQ(Subtree(t.project.m_objectBox), boxBefore);
    }
}

// ---- Sites and page templates on a real program root ---------------------------

// A root with the shipped template library and a project with one new site,
// as a new project has it.
class TreeCommandsOnDisk : public ::testing::Test {
protected:
    // The template library has to be in place before the site's InitNew() runs, because that is
    // when the site fills its template cache. The root itself exists already, as members are built
    // before this body.
    TreeCommandsOnDisk() {
        fs::copy(fs::path(ZELK_SOURCE_DIR) / "res" / "root" / "template", m_root.FsPath() / "template",
                 fs::copy_options::recursive);
        m_project.InitNew();
        auto pSite = std::make_unique<QSite>();
        pSite->InitNew();
        // Kept before the move: afterwards pSite is empty and the project owns the site. The raw
        // pointer is valid as long as the project keeps the site.
        m_pSite = pSite.get();
        m_project.AddSite(std::move(pSite));
    }

    // The model's paths are UTF-16 with backslashes, so they go through ToFsPath before the
    // standard library can look them up.
    static bool IsFile(std::u16string_view path) { return fs::is_regular_file(ToFsPath(path)); }

    // Members are destroyed in reverse order, so the root, declared first, outlives the notifier
    // and the project that work on it.
    zelk::testing::ScopedRoot m_root;
    RecordingNotifier m_messages;
    QProject m_project;
    QSite* m_pSite = nullptr;
};

TEST_F(TreeCommandsOnDisk, NewSiteIsAppendedWithItsFoldersAndTemplate) {
    // This checks the fixture itself. If the library had not been copied, the expectation on the
    // new site's templates below would fail for a reason outside the command.
    ASSERT_GT(m_pSite->m_templateCache.GetHtmlCount(), 0) << "the shipped template has page templates";
    // Reset to zero so that any stamp can be told from the old value, whatever the clock's
    // resolution.
    m_project.m_tModified = 0;
    const QTreeCommandResult result = RunTreeCommand(m_project, &m_project, ID_TREE_NEW_SITE);
    ASSERT_TRUE(result.m_bRan);
    ASSERT_EQ(m_project.m_sites.GetCount(), 2);
    QSite* const pNew = m_project.m_sites.GetAt(1);
    EXPECT_EQ(result.m_objectId, pNew->m_id);
    EXPECT_EQ(pNew->m_pParent, &m_project);
    EXPECT_NE(m_project.m_tModified, 0) << "the project is stamped";
    EXPECT_GT(pNew->m_templateCache.GetHtmlCount(), 0);
    // A new site comes with its classes already made. The test of page templates below relies on
    // their order, menus at index 0 and plug-ins at index 1.
    EXPECT_EQ(pNew->m_classes.GetCount(), 3);
    EXPECT_TRUE(m_messages.m_messages.empty());
}

TEST_F(TreeCommandsOnDisk, DuplicatedSiteMirrorsTheWorkFolderAndPreparesItsTemplate) {
    // A user image and a file of the site's own template that only the work
    // folder holds: the copy must have them as its own files.
    const std::u16string work = m_pSite->GetWorkFolder();
    // Both files are written after the site was set up and are not in the shipped library, so a
    // copy built only from the library could not have them.
    WriteBytes(work + u"\\user\\image\\logo.png", "png bytes");
    WriteBytes(work + u"\\template\\default\\extra.txt", "own template file");
    const QTreeCommandResult result = RunTreeCommand(m_project, m_pSite, ID_TREE_DUPLICATE_SITE);
    ASSERT_TRUE(result.m_bRan) << U8(result.m_strFailure);
    ASSERT_EQ(m_project.m_sites.GetCount(), 2);
    QSite* const pCopy = m_project.m_sites.GetAt(1);
    EXPECT_EQ(result.m_objectId, pCopy->m_id);
    ExpectFreshCopy(*m_pSite, *pCopy);

    const std::u16string copyWork = pCopy->GetWorkFolder();
    // Stops here if both sites share a folder, since the reads below would then find the source's
    // files and pass without a copy having been made.
    ASSERT_NE(copyWork, work);
    EXPECT_EQ(ReadBytes(copyWork + u"\\user\\image\\logo.png"), "png bytes");
    EXPECT_EQ(ReadBytes(copyWork + u"\\template\\default\\extra.txt"), "own template file");
    // Prepared: the cache is loaded from the copy's own folder and the
    // preview folder holds the template's style sheet.
    ASSERT_GT(pCopy->m_templateCache.GetHtmlCount(), 0);
    const std::u16string firstTemplate = pCopy->m_templateCache.GetHtmlAt(0)->m_strPath;
    // rfind with a start position of 0 can match only at the beginning, so a result of 0 means
    // that the path starts with the copy's folder. The cached paths must not point into the
    // source's folder.
    EXPECT_EQ(firstTemplate.rfind(copyWork, 0), 0u) << U8(firstTemplate);
    EXPECT_TRUE(IsFile(copyWork + u"\\temporary\\css\\style.css"));
    // The source's files are its own still.
    EXPECT_EQ(ReadBytes(work + u"\\user\\image\\logo.png"), "png bytes");
    // The source's cache must still point into its own folder, so preparing the copy may not
    // redirect it.
    EXPECT_EQ(m_pSite->m_templateCache.GetHtmlAt(0)->m_strPath.rfind(work, 0), 0u);
}

TEST_F(TreeCommandsOnDisk, PagesMadeThroughAClassTakeTheFirstPageTemplate) {
    std::u16string expected;
    // The cache holds full paths, but a page stores just the file name of its template, so the
    // folder is cut off before comparing.
    ASSERT_TRUE(GetFileName(expected, m_pSite->m_templateCache.GetHtmlAt(0)->m_strPath));
    QClass* const pMenus = m_pSite->m_classes.GetAt(0);
    QClass* const pPlugins = m_pSite->m_classes.GetAt(1);
    QCategory* const pTop = pMenus->m_menus.GetAt(0);

    ASSERT_TRUE(RunTreeCommand(m_project, pMenus, ID_TREE_CLASS_NEW_PAGE).m_bRan);
    EXPECT_EQ(U8(LastOf(pTop->m_pages)->GetTemplateName()), U8(expected));
    ASSERT_TRUE(RunTreeCommand(m_project, pPlugins, ID_TREE_CLASS_NEW_PLUGIN_PAGE).m_bRan);
    EXPECT_EQ(U8(LastOf(pPlugins->m_pages)->GetTemplateName()), U8(expected));
    // A page made under a menu keeps InitNew's template name.
    QPage reference;
    // A page initialised on its own gives the default name to compare with, so the test does not
    // depend on what that name is.
    reference.InitNew();
    ASSERT_TRUE(RunTreeCommand(m_project, pTop, ID_TREE_MENU_NEW_PAGE).m_bRan);
    EXPECT_EQ(U8(LastOf(pTop->m_pages)->GetTemplateName()), U8(reference.GetTemplateName()));

    // A site whose template has no page templates leaves the name alone.
    m_pSite->m_templateCache.Clear();
    ASSERT_TRUE(RunTreeCommand(m_project, pMenus, ID_TREE_CLASS_NEW_PAGE).m_bRan);
    EXPECT_EQ(U8(LastOf(pTop->m_pages)->GetTemplateName()), U8(reference.GetTemplateName()));
}

}  // namespace
}  // namespace zelk::test
