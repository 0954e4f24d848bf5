// The project tree control under the virtual display: the icons, rebuilds
// that keep the expanded, selected and checked objects, the selection
// reported to the parent, the context menu and its commands, moving among
// siblings, and drag and drop with the real mouse inside one tree and from
// the object box tree back into the project tree.

#include "frame/QTreeCtrl.h"
#include "frame/QTreeImages.h"
#include "frame/WxText.h"
#include "frame/controls/QControlMessages.h"
#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QEditOperations.h"
#include "model/QPage.h"
#include "model/QSite.h"
#include "model/QTreeCommands.h"
#include "model/QWorkspace.h"
#include "model/util/QTextEncoding.h"
#include "tests/frame/UiTest.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zelk {
namespace {

using testing::PumpEvents;
using testing::PumpUntil;
using testing::RecordingNotifier;

template <class T>
T* AddNamed(QNode& holder, std::u16string_view name) {
    auto pObject = std::make_unique<T>();
    pObject->m_strName.assign(name);
    T* const pRaw = pObject.get();
    std::unique_ptr<QNode> pNode(pObject.release());
    EXPECT_GT(AddToTarget(holder, pNode), 0) << "setting up the tree";
    return pRaw;
}

// The workspace's project with one site: the top menu holds M1 (pages P1
// with content C1, and P2; sub-menu M2 with page P3); the plug-in class the
// plug-in page PP; the data class D with data set S.
struct SampleProject {
    SampleProject() {
        QProject& project = g_workspace.m_project;
        project.InitNew();
        auto pSite = std::make_unique<QSite>();
        pSite->InitNewDefaults();
        site = pSite.get();
        project.AddSite(std::move(pSite));
        menus = site->m_classes.GetAt(0);
        plugins = site->m_classes.GetAt(1);
        data = site->m_classes.GetAt(2);
        top = menus->m_menus.GetAt(0);
        m1 = AddNamed<QCategory>(*top, u"M1");
        p1 = AddNamed<QPage>(*m1, u"P1");
        c1 = AddNamed<QContent>(*p1, u"C1");
        p2 = AddNamed<QPage>(*m1, u"P2");
        m2 = AddNamed<QCategory>(*m1, u"M2");
        p3 = AddNamed<QPage>(*m2, u"P3");
        pp = AddNamed<QPage>(*plugins, u"PP");
        d = AddNamed<QData>(*data, u"D");
        s = AddNamed<QDataSet>(*d, u"S");
    }

    QSite* site;
    QClass *menus, *plugins, *data;
    QCategory *top, *m1, *m2;
    QPage *p1, *p2, *p3, *pp;
    QContent* c1;
    QData* d;
    QDataSet* s;
};

// The parent of the trees: it keeps every selection they report.
class RecordingParent : public wxPanel {
public:
    explicit RecordingParent(wxWindow* pParent) : wxPanel(pParent) {
        Bind(QM_OBJECT_SELECTED, [this](QObjectSelectedEvent& event) {
            m_selections.push_back(event.GetObjectId());
            m_senders.push_back(event.GetId());
        });
    }
    std::vector<QObjectId> m_selections;
    std::vector<int> m_senders;
};

class CountingDocument : public QProjectDocument {
public:
    void SetModifiedFlag(bool bModified) override {
        if (bModified) ++m_nMarked;
    }
    int m_nMarked = 0;
};

// The pre-order list of item texts below the item.
void CollectTexts(const wxTreeCtrl& tree, const wxTreeItemId& item, std::vector<std::u16string>& out) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
         child = tree.GetNextChild(item, cookie)) {
        out.push_back(FromWx(tree.GetItemText(child)));
        CollectTexts(tree, child, out);
    }
}

std::vector<std::u16string> AllTexts(const wxTreeCtrl& tree) {
    std::vector<std::u16string> texts;
    if (tree.GetRootItem().IsOk()) CollectTexts(tree, tree.GetRootItem(), texts);
    return texts;
}

// The list holding a page, as names.
std::vector<std::u16string> PageNames(const QCategory& menu) {
    std::vector<std::u16string> names;
    for (int i = 0; i < menu.m_pages.GetCount(); ++i) names.push_back(menu.m_pages.GetAt(i)->m_strName);
    return names;
}

// A project tree linked to an object box tree, side by side in a frame,
// showing the sample project with the program's icons.
class TreeCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_images.LoadIcons(kTreeIconResources);
        g_workspace.m_pTreeImages = &m_images;
        m_pSample = std::make_unique<SampleProject>();

        m_pFrame = new wxFrame(nullptr, wxID_ANY, "trees", wxPoint(20, 20), wxSize(720, 640));
        m_pParent = new RecordingParent(m_pFrame);
        m_pTree = new QTreeCtrl(m_pParent, 1006, wxPoint(0, 0), wxSize(340, 600));
        m_pBox = new QTreeCtrl(m_pParent, 1007, wxPoint(360, 0), wxSize(340, 600));
        m_pTree->SetDragFlag(true);
        m_pTree->SetLinkedTree(m_pBox, &g_workspace.m_project.m_objectBox);
        m_pBox->SetEditFlag(false);
        m_pBox->SetDragFlag(true);
        m_pFrame->Show();
        ASSERT_TRUE(PumpUntil([this] { return m_pFrame->IsShownOnScreen(); }));
        m_pTree->Rebuild(nullptr);
        PumpEvents(50);
        m_pParent->m_selections.clear();
    }
    void TearDown() override {
        QTreeCtrl::CancelDrag();
        m_pFrame->Destroy();
        PumpEvents(20);
        g_workspace.m_pTreeImages = nullptr;
        g_workspace.m_pDocument = nullptr;
        g_workspace.m_project.Reset();
    }

    wxTreeItemId Item(const QNode* pObject, QTreeCtrl* pTree = nullptr) const {
        return (pTree ? pTree : m_pTree)->FindItemOf(pObject->GetId());
    }
    // Opens every item of the project tree, so that all of them have a place.
    void ExpandAll() {
        m_pTree->ExpandAll();
        PumpEvents(50);
    }
    // The middle of the item's label, in the tree's or the screen's
    // coordinates.
    wxPoint ClientPointOf(QTreeCtrl* pTree, const wxTreeItemId& item) {
        PumpEvents(20);
        wxRect rect;
        EXPECT_TRUE(pTree->GetBoundingRect(item, rect, true));
        return wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
    }
    wxPoint ScreenPointOf(QTreeCtrl* pTree, const wxTreeItemId& item) {
        return pTree->ClientToScreen(ClientPointOf(pTree, item));
    }

    // Presses the left button at one point, moves in steps to the other and
    // releases it there (holding Ctrl at the release when bCopy).
    void RealDrag(const wxPoint& from, const wxPoint& to, bool bCopy = false) {
        wxUIActionSimulator mouse;
        mouse.MouseMove(from);
        PumpEvents(60);
        mouse.MouseDown();
        PumpEvents(60);
        const int nSteps = 8;
        for (int i = 1; i <= nSteps; ++i) {
            mouse.MouseMove(from + wxPoint((to.x - from.x) * i / nSteps, (to.y - from.y) * i / nSteps));
            PumpEvents(30);
        }
        if (bCopy) {
            mouse.KeyDown(WXK_CONTROL);
            PumpEvents(30);
        }
        mouse.MouseUp();
        PumpEvents(100);
        if (bCopy) {
            mouse.KeyUp(WXK_CONTROL);
            PumpEvents(30);
        }
    }

    QTreeImages m_images;
    std::unique_ptr<SampleProject> m_pSample;
    wxFrame* m_pFrame = nullptr;
    RecordingParent* m_pParent = nullptr;
    QTreeCtrl* m_pTree = nullptr;
    QTreeCtrl* m_pBox = nullptr;
};

// ---- Icons ------------------------------------------------------------------

TEST(TreeImages, TheThirtyIconsLoadInResourceOrderAndAMissingFileKeepsItsPlace) {
    QTreeImages images;
    images.LoadIcons(kTreeIconResources);
    ASSERT_EQ(images.GetImageList()->GetImageCount(), 30);
    EXPECT_EQ(images.GetMissingCount(), 0);
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(std::filesystem::is_regular_file(images.IconPath(kTreeIconResources[i]).utf8_string()));
        const wxImage image = images.GetImageList()->GetBitmap(i).ConvertToImage();
        ASSERT_TRUE(image.IsOk());
        EXPECT_EQ(image.GetWidth(), 16);
        EXPECT_EQ(image.GetHeight(), 16);
        int nOpaque = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) nOpaque += !image.HasAlpha() || image.GetAlpha(x, y) > 0;
        EXPECT_GT(nOpaque, 40) << "every icon shows a picture";
    }
    // The normal, selected and disabled looks of a kind differ.
    const auto pixels = [&](int nIndex) {
        const wxImage image = images.GetImageList()->GetBitmap(nIndex).ConvertToImage();
        return std::vector<unsigned char>(image.GetData(), image.GetData() + 16 * 16 * 3);
    };
    EXPECT_NE(pixels(15), pixels(16));
    EXPECT_NE(pixels(16), pixels(17));

    // Loading again makes the list afresh; a folder without the files gives
    // empty pictures that keep every index in its place.
    images.LoadIcons(kTreeIconResources);
    EXPECT_EQ(images.GetImageList()->GetImageCount(), 30);
    QTreeImages missing(wxString::FromUTF8("/nonexistent/tree-icons"));
    missing.LoadIcons(kTreeIconResources);
    EXPECT_EQ(missing.GetImageList()->GetImageCount(), 30);
    EXPECT_EQ(missing.GetMissingCount(), 30);
}

// ---- Rebuild --------------------------------------------------------------------

TEST_F(TreeCtrlTest, RebuildShowsTheProjectWithTheKindsIconsAndTheLinkedObjectBox) {
    const std::vector<std::u16string> expected = {
        u"プロジェクト", m_pSample->site->m_strName, u"メニュー＆ページ", u"TOP", u"M1", u"P1", u"C1", u"P2", u"M2",
        u"P3", u"プラグイン", u"PP", u"データ", u"D", u"S"};
    EXPECT_EQ(AllTexts(*m_pTree), expected);
    EXPECT_EQ(m_pTree->GetItems().size(), expected.size());
    EXPECT_EQ(m_pTree->GetRoot(), &g_workspace.m_project);
    EXPECT_EQ(m_pTree->GetImageList(), m_images.GetImageList());

    // Each item carries its object and that object's icons.
    for (const wxTreeItemId& item : m_pTree->GetItems()) {
        const QNode* pObject = m_pTree->GetItemObject(item);
        ASSERT_NE(pObject, nullptr);
        EXPECT_EQ(FromWx(m_pTree->GetItemText(item)), pObject->m_strName);
        EXPECT_EQ(m_pTree->GetItemImage(item, wxTreeItemIcon_Normal), pObject->GetImageIndex(true));
        EXPECT_EQ(m_pTree->GetItemImage(item, wxTreeItemIcon_Selected), pObject->GetImageIndex(false));
    }
    EXPECT_EQ(m_pTree->GetItemImage(Item(m_pSample->top)), 0) << "the top menu";
    EXPECT_EQ(m_pTree->GetItemImage(Item(m_pSample->p1)), 16);

    EXPECT_EQ(AllTexts(*m_pBox), std::vector<std::u16string>{u"ゴミ箱"});
    EXPECT_EQ(m_pBox->GetRoot(), &g_workspace.m_project.m_objectBox);
}

TEST_F(TreeCtrlTest, TreesLinkedToEachOtherRebuildEachOnce) {
    SampleProject& s = *m_pSample;
    m_pBox->SetLinkedTree(m_pTree, nullptr);
    AddNamed<QPage>(*s.m2, u"P9");
    m_pBox->Rebuild(&g_workspace.m_project.m_objectBox);
    EXPECT_TRUE(Item(s.m2->m_pages.GetAt(1)).IsOk()) << "the box's link rebuilt the project tree";
    m_pTree->Rebuild(nullptr);
    EXPECT_EQ(AllTexts(*m_pBox), std::vector<std::u16string>{u"ゴミ箱"});
}

TEST_F(TreeCtrlTest, ARootOfAnUnknownKindLeavesTheTreeEmptyWithAMessage) {
    RecordingNotifier notifier;
    QNode plain;
    m_pBox->Rebuild(&plain);
    EXPECT_TRUE(AllTexts(*m_pBox).empty());
    EXPECT_EQ(notifier.CountContaining(u"判定できないクラスがTreeCtrlの先頭として配置されました。"), 1);
    m_pBox->Rebuild(&g_workspace.m_project.m_objectBox);
    EXPECT_EQ(AllTexts(*m_pBox).size(), 1u);
}

TEST_F(TreeCtrlTest, RebuildKeepsTheExpandedSelectedAndCheckedItemsOfObjectsThatRemain) {
    SampleProject& s = *m_pSample;
    m_pTree->Expand(Item(s.m1));
    m_pTree->Expand(Item(s.p1));
    m_pTree->SelectItem(Item(s.p2));
    m_pTree->SetItemChecked(QTreeItem(Item(s.m2).GetID()), true);
    ASSERT_FALSE(m_pTree->IsExpanded(Item(s.m2)));

    // The model changes: a new page and a new sub-menu with a page.
    QPage* pNew = AddNamed<QPage>(*s.m1, u"P4");
    QCategory* pNewMenu = AddNamed<QCategory>(*s.m1, u"M3");
    AddNamed<QPage>(*pNewMenu, u"P5");
    m_pTree->Rebuild(nullptr);

    EXPECT_TRUE(m_pTree->IsExpanded(Item(s.m1)));
    EXPECT_TRUE(m_pTree->IsExpanded(Item(s.p1)));
    EXPECT_FALSE(m_pTree->IsExpanded(Item(s.m2)));
    EXPECT_EQ(m_pTree->GetSelectedObject(), s.p2);
    EXPECT_TRUE(m_pTree->IsItemChecked(Item(s.m2)));
    EXPECT_FALSE(m_pTree->IsItemChecked(Item(s.p1)));
    // New objects start closed and unselected.
    ASSERT_TRUE(Item(pNew).IsOk());
    EXPECT_FALSE(m_pTree->IsSelected(Item(pNew)));
    EXPECT_FALSE(m_pTree->IsExpanded(Item(pNewMenu)));

    // The state follows the object, not the place: P2 moved into M2 is still
    // selected there, and a second rebuild changes nothing.
    ASSERT_GT(DropObject(*s.p2, *s.m2, false), 0);
    m_pTree->Rebuild(nullptr);
    m_pTree->Rebuild(nullptr);
    EXPECT_EQ(m_pTree->GetSelectedObject(), s.p2);
    EXPECT_EQ(m_pTree->GetItemParent(m_pTree->GetSelection()), Item(s.m2));
    EXPECT_TRUE(m_pTree->IsExpanded(Item(s.m2))) << "selecting an item opens its branch";

    // An object that went into the object box leaves no selection behind.
    ASSERT_GT(DeleteIntoObjectBox(g_workspace.m_project, *s.p2), 0);
    m_pTree->Rebuild(nullptr);
    EXPECT_EQ(m_pTree->GetSelectedObject(), nullptr);
    EXPECT_FALSE(Item(s.p2).IsOk());
    EXPECT_TRUE(Item(s.p2, m_pBox).IsOk());
}

TEST_F(TreeCtrlTest, AnItemWhoseObjectIsGoneLeadsNowhere) {
    SampleProject& s = *m_pSample;
    const wxTreeItemId item = Item(s.p3);
    ASSERT_EQ(m_pTree->GetItemObject(item), s.p3);
    // The model loses the page without the tree being rebuilt yet.
    std::unique_ptr<QNode> pGone = DetachFromParent(s.p3);
    pGone.reset();
    EXPECT_EQ(m_pTree->GetItemObject(item), nullptr);
    m_pTree->SelectItem(item);
    EXPECT_EQ(m_pTree->GetSelectedObject(), nullptr);
}

// ---- Selection ------------------------------------------------------------------

TEST_F(TreeCtrlTest, EverySelectionChangeIsPostedToTheParentAndChangesNothing) {
    CountingDocument document;
    g_workspace.m_pDocument = &document;
    SampleProject& s = *m_pSample;

    m_pTree->SelectItem(Item(s.p1));
    EXPECT_TRUE(m_pParent->m_selections.empty()) << "posted, not sent";
    ASSERT_TRUE(PumpUntil([&] { return m_pParent->m_selections.size() == 1; }));
    EXPECT_EQ(m_pParent->m_selections[0], s.p1->GetId());
    EXPECT_EQ(m_pParent->m_senders[0], 1006);
    EXPECT_EQ(document.m_nMarked, 0) << "choosing an object changes nothing of the project";

    // A rebuild that selects the item again reports it again.
    m_pTree->Rebuild(nullptr);
    ASSERT_TRUE(PumpUntil([&] { return m_pParent->m_selections.size() == 2; }));
    EXPECT_EQ(m_pParent->m_selections[1], s.p1->GetId());
    EXPECT_EQ(document.m_nMarked, 0);

    // With the edit flag off nothing is reported or marked.
    m_pTree->SetEditFlag(false);
    m_pTree->SelectItem(Item(s.p2));
    PumpEvents(100);
    EXPECT_EQ(m_pParent->m_selections.size(), 2u);
    EXPECT_EQ(document.m_nMarked, 0);
    m_pTree->SetEditFlag(true);

    // A tree left without a selection by a rebuild reports nothing by itself
    // (the toolkit's own choice of its hidden root is no selection).
    m_pParent->m_selections.clear();
    ASSERT_GT(DeleteIntoObjectBox(g_workspace.m_project, *s.p2), 0);
    m_pTree->Rebuild(nullptr);
    PumpEvents(150);
    EXPECT_TRUE(m_pParent->m_selections.empty());
    EXPECT_EQ(m_pTree->GetSelectedObject(), nullptr);
    m_pTree->NotifyParent();
    ASSERT_TRUE(PumpUntil([&] { return m_pParent->m_selections.size() == 1; }));
    EXPECT_TRUE(m_pParent->m_selections[0].IsNull());
}

// ---- The context menu ------------------------------------------------------------

TEST_F(TreeCtrlTest, TheContextMenuOfEachObjectIsItsKindsPopupWithTheClassBitsDeciding) {
    SampleProject& s = *m_pSample;
    ExpandAll();
    struct Case {
        QNode* pObject;
        std::vector<int> enabled;
        std::vector<int> disabled;
    };
    const Case cases[] = {
        {&g_workspace.m_project, {ID_TREE_NEW_SITE}, {}},
        {s.site, {ID_TREE_DUPLICATE_SITE, ID_TREE_DELETE_SITE}, {}},
        {s.menus, {ID_TREE_CLASS_NEW_MENU, ID_TREE_CLASS_NEW_PAGE},
         {ID_TREE_CLASS_NEW_PLUGIN_PAGE, ID_TREE_CLASS_NEW_DATA}},
        {s.plugins, {ID_TREE_CLASS_NEW_PLUGIN_PAGE},
         {ID_TREE_CLASS_NEW_MENU, ID_TREE_CLASS_NEW_PAGE, ID_TREE_CLASS_NEW_DATA}},
        {s.data, {ID_TREE_CLASS_NEW_DATA},
         {ID_TREE_CLASS_NEW_MENU, ID_TREE_CLASS_NEW_PAGE, ID_TREE_CLASS_NEW_PLUGIN_PAGE}},
        {s.m1, {ID_TREE_MENU_NEW_MENU, ID_TREE_MENU_NEW_PAGE, ID_TREE_DUPLICATE_MENU, ID_TREE_DELETE_MENU}, {}},
        {s.p1, {ID_TREE_PAGE_NEW_CONTENT, ID_TREE_DUPLICATE_PAGE, ID_TREE_DELETE_PAGE}, {}},
        {s.c1, {ID_TREE_CONTENT_NEW_CONTENT, ID_TREE_DUPLICATE_CONTENT, ID_TREE_DELETE_CONTENT}, {}},
        {s.d, {ID_TREE_DATA_NEW_DATASET, ID_TREE_DUPLICATE_DATA, ID_TREE_DELETE_DATA}, {}},
        {s.s, {ID_TREE_DATASET_NEW_DATASET, ID_TREE_DUPLICATE_DATASET, ID_TREE_DELETE_DATASET}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.pObject->m_strName));
        wxMenu menu;
        ASSERT_TRUE(m_pTree->PrepareContextMenu(ClientPointOf(m_pTree, Item(c.pObject)), menu));
        EXPECT_EQ(m_pTree->GetContextObject(), c.pObject);
        EXPECT_EQ(menu.GetMenuItemCount(), c.enabled.size() + c.disabled.size());
        for (int nCommand : c.enabled) {
            ASSERT_NE(menu.FindItem(QTreeCtrl::MenuIdOf(nCommand)), nullptr) << nCommand;
            EXPECT_TRUE(menu.IsEnabled(QTreeCtrl::MenuIdOf(nCommand))) << nCommand;
        }
        for (int nCommand : c.disabled) {
            ASSERT_NE(menu.FindItem(QTreeCtrl::MenuIdOf(nCommand)), nullptr) << nCommand;
            EXPECT_FALSE(menu.IsEnabled(QTreeCtrl::MenuIdOf(nCommand))) << nCommand;
        }
    }
    // The texts are the menu's own, in its order.
    wxMenu menu;
    ASSERT_TRUE(m_pTree->PrepareContextMenu(ClientPointOf(m_pTree, Item(s.p1)), menu));
    const std::vector<wxString> texts = {ToWx(u"子 コンテンツ 作成"), ToWx(u"ページ の複製"), ToWx(u"ページ の削除")};
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(menu.FindItemByPosition(i)->GetItemLabelText(), texts[i]);
}

TEST_F(TreeCtrlTest, NoContextMenuOffTheItemsWithoutTheEditFlagOrForTheObjectBox) {
    RecordingNotifier notifier;
    SampleProject& s = *m_pSample;
    wxMenu menu;
    // Right of the label, on the item's row, is not on the item.
    const wxPoint onLabel = ClientPointOf(m_pTree, Item(s.site));
    EXPECT_FALSE(m_pTree->PrepareContextMenu(wxPoint(330, onLabel.y), menu));
    EXPECT_FALSE(m_pTree->PrepareContextMenu(wxPoint(onLabel.x, 590), menu));
    EXPECT_EQ(menu.GetMenuItemCount(), 0u);
    EXPECT_EQ(m_pTree->GetContextObject(), nullptr);

    // The object box tree has no context menu, and says nothing.
    const wxPoint boxPoint = ClientPointOf(m_pBox, Item(&g_workspace.m_project.m_objectBox, m_pBox));
    EXPECT_FALSE(m_pBox->PrepareContextMenu(boxPoint, menu));
    EXPECT_TRUE(notifier.Messages().empty());
    // With the edit flag on, the object box has no popup of its own.
    m_pBox->SetEditFlag(true);
    EXPECT_FALSE(m_pBox->PrepareContextMenu(boxPoint, menu));
    EXPECT_EQ(notifier.CountContaining(u"右クリックされたオブジェクトが判定できませんでした。"), 1);
    EXPECT_EQ(menu.GetMenuItemCount(), 0u);

    // A right click elsewhere clears the context item of the last one.
    ASSERT_TRUE(m_pTree->PrepareContextMenu(onLabel, menu));
    EXPECT_EQ(m_pTree->GetContextObject(), s.site);
    wxMenu other;
    EXPECT_FALSE(m_pTree->PrepareContextMenu(wxPoint(onLabel.x, 590), other));
    EXPECT_EQ(m_pTree->GetContextObject(), nullptr);
}

TEST_F(TreeCtrlTest, AContextCommandCreatesTheObjectAndShowsIt) {
    SampleProject& s = *m_pSample;
    ExpandAll();
    m_pTree->Collapse(Item(s.m2));
    PumpEvents(30);
    wxMenu menu;
    ASSERT_TRUE(m_pTree->PrepareContextMenu(ClientPointOf(m_pTree, Item(s.m2)), menu));
    // The menu's command comes back to the tree, as from the popup.
    wxCommandEvent command(wxEVT_MENU, QTreeCtrl::MenuIdOf(ID_TREE_MENU_NEW_PAGE));
    command.SetEventObject(m_pTree);
    ASSERT_TRUE(m_pTree->ProcessWindowEvent(command));

    ASSERT_EQ(s.m2->m_pages.GetCount(), 2);
    QPage* pNew = s.m2->m_pages.GetAt(1);
    const wxTreeItemId item = Item(pNew);
    ASSERT_TRUE(item.IsOk());
    EXPECT_EQ(FromWx(m_pTree->GetItemText(item)), pNew->m_strName);
    EXPECT_EQ(m_pTree->GetItemParent(item), Item(s.m2));
    EXPECT_TRUE(m_pTree->IsExpanded(Item(s.m2))) << "the new page is in sight";
    // The rebuild kept the rest as it was.
    EXPECT_TRUE(m_pTree->IsExpanded(Item(s.m1)));
    EXPECT_EQ(m_pTree->GetContextObject(), nullptr) << "the rebuild ends the context item";

    // A command with no context item does nothing.
    const std::size_t nItems = m_pTree->GetItems().size();
    m_pTree->RunContextCommand(ID_TREE_MENU_NEW_PAGE);
    EXPECT_EQ(m_pTree->GetItems().size(), nItems);
}

TEST_F(TreeCtrlTest, DeletingMovesTheObjectIntoTheObjectBoxTreeAndTellsTheParent) {
    RecordingNotifier notifier;
    SampleProject& s = *m_pSample;
    ExpandAll();
    m_pTree->SelectItem(Item(s.p1));
    ASSERT_TRUE(PumpUntil([&] { return m_pParent->m_selections.size() == 1; }));

    wxMenu menu;
    ASSERT_TRUE(m_pTree->PrepareContextMenu(ClientPointOf(m_pTree, Item(s.p1)), menu));
    m_pTree->RunContextCommand(ID_TREE_DELETE_PAGE);
    EXPECT_TRUE(notifier.Messages().empty());
    EXPECT_FALSE(Item(s.p1).IsOk());
    EXPECT_EQ(PageNames(*s.m1), std::vector<std::u16string>{u"P2"});
    // The page and its content are in the object box tree.
    EXPECT_EQ(AllTexts(*m_pBox), (std::vector<std::u16string>{u"ゴミ箱", u"P1", u"C1"}));
    EXPECT_EQ(s.p1->m_pParent, &g_workspace.m_project.m_objectBox);
    ASSERT_TRUE(PumpUntil([&] { return m_pParent->m_selections.size() == 2; }));
    EXPECT_TRUE(m_pParent->m_selections[1].IsNull()) << "nothing is selected any more";

    // The top menu is not deleted (its parent is a class): nothing moves.
    ASSERT_TRUE(m_pTree->PrepareContextMenu(ClientPointOf(m_pTree, Item(s.top)), menu));
    m_pTree->RunContextCommand(ID_TREE_DELETE_MENU);
    EXPECT_EQ(s.menus->m_menus.GetAt(0), s.top);
    EXPECT_EQ(AllTexts(*m_pBox).size(), 3u);
}

// ---- Moving among the siblings ---------------------------------------------------

TEST_F(TreeCtrlTest, MovingUpFromTheFirstPlaceGoesToTheEndAndDownFromTheLastToTheFront) {
    SampleProject& s = *m_pSample;
    AddNamed<QPage>(*s.m1, u"P4");
    m_pTree->Rebuild(nullptr);
    m_pTree->SelectItem(Item(s.p1));

    m_pTree->MoveSelectedUp();
    EXPECT_EQ(PageNames(*s.m1), (std::vector<std::u16string>{u"P2", u"P4", u"P1"}));
    EXPECT_EQ(m_pTree->GetSelectedObject(), s.p1) << "the rebuild selects the object again";
    m_pTree->MoveSelectedDown();
    EXPECT_EQ(PageNames(*s.m1), (std::vector<std::u16string>{u"P1", u"P2", u"P4"}));
    m_pTree->MoveSelectedDown();
    EXPECT_EQ(PageNames(*s.m1), (std::vector<std::u16string>{u"P2", u"P1", u"P4"}));
    EXPECT_EQ(m_pTree->GetSelectedObject(), s.p1);

    // The tree shows the new order.
    std::vector<std::u16string> shown;
    CollectTexts(*m_pTree, Item(s.m1), shown);
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"P2", u"P1", u"C1", u"P4", u"M2", u"P3"}));

    // A site does not move; the tree is rebuilt all the same.
    m_pTree->SelectItem(Item(s.site));
    m_pTree->MoveSelectedUp();
    EXPECT_EQ(g_workspace.m_project.m_sites.GetAt(0), s.site);
    EXPECT_EQ(m_pTree->GetSelectedObject(), s.site);
}

// ---- Drag and drop ----------------------------------------------------------------

TEST_F(TreeCtrlTest, DraggingAPageOntoAnotherMenuWithTheMouseMovesIt) {
    SampleProject& s = *m_pSample;
    ExpandAll();
    RealDrag(ScreenPointOf(m_pTree, Item(s.p2)), ScreenPointOf(m_pTree, Item(s.m2)));

    EXPECT_FALSE(QTreeCtrl::IsDragging());
    EXPECT_EQ(PageNames(*s.m1), std::vector<std::u16string>{u"P1"});
    EXPECT_EQ(PageNames(*s.m2), (std::vector<std::u16string>{u"P3", u"P2"}));
    EXPECT_EQ(s.p2->m_pParent, s.m2);
    EXPECT_EQ(m_pTree->GetItemParent(Item(s.p2)), Item(s.m2)) << "the tree was rebuilt";
    EXPECT_FALSE(m_pTree->HasCapture());
}

TEST_F(TreeCtrlTest, ACtrlDropCopiesTheMenuWithNewIdentifiersAndLeavesItInPlace) {
    SampleProject& s = *m_pSample;
    ExpandAll();
    const int nTopMenus = s.top->m_subMenus.GetCount();
    RealDrag(ScreenPointOf(m_pTree, Item(s.m2)), ScreenPointOf(m_pTree, Item(s.top)), true);

    EXPECT_EQ(s.m2->m_pParent, s.m1) << "the dragged menu stays";
    ASSERT_EQ(s.top->m_subMenus.GetCount(), nTopMenus + 1);
    QCategory* pCopy = s.top->m_subMenus.GetAt(nTopMenus);
    EXPECT_EQ(pCopy->m_strName, u"M2");
    EXPECT_NE(pCopy->GetId(), s.m2->GetId());
    ASSERT_EQ(pCopy->m_pages.GetCount(), 1);
    EXPECT_NE(pCopy->m_pages.GetAt(0)->GetId(), s.p3->GetId());
    EXPECT_TRUE(Item(pCopy).IsOk());
}

TEST_F(TreeCtrlTest, DropsOntoItselfItsOwnBranchOrNoRuleAreRefusedAndChangeNothing) {
    SampleProject& s = *m_pSample;
    ExpandAll();
    struct Case {
        const char* what;
        QNode* pDragged;
        QNode* pTarget;
    };
    const Case cases[] = {
        {"a menu onto itself", s.m1, s.m1},
        {"a menu onto its sub-menu", s.m1, s.m2},
        {"a menu onto a page of its sub-menu", s.m1, s.p3},
        {"a page onto a content", s.p1, s.c1},
        {"a data set onto a menu", s.s, s.m2},
        {"a site onto the project", s.site, &g_workspace.m_project},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QNode* pParentBefore = c.pDragged->m_pParent;
        const std::vector<std::u16string> before = AllTexts(*m_pTree);
        ASSERT_TRUE(m_pTree->BeginDragOf(Item(c.pDragged)));
        EXPECT_TRUE(QTreeCtrl::IsDragging());
        EXPECT_EQ(QTreeCtrl::GetDragSource(), m_pTree);
        EXPECT_FALSE(m_pTree->EndDragAt(ScreenPointOf(m_pTree, Item(c.pTarget)), false));
        EXPECT_FALSE(QTreeCtrl::IsDragging());
        EXPECT_EQ(c.pDragged->m_pParent, pParentBefore);
        EXPECT_EQ(AllTexts(*m_pTree), before);
    }

    // A release away from any tree ends the drag with nothing changed.
    ASSERT_TRUE(m_pTree->BeginDragOf(Item(s.p2)));
    EXPECT_FALSE(m_pTree->EndDragAt(m_pFrame->GetScreenPosition() + wxPoint(-50, -50), false));
    EXPECT_FALSE(QTreeCtrl::IsDragging());
    EXPECT_EQ(s.p2->m_pParent, s.m1);

    // Without the drag flag a tree starts no drag and takes no drop.
    m_pBox->SetDragFlag(false);
    EXPECT_FALSE(m_pBox->BeginDragOf(Item(&g_workspace.m_project.m_objectBox, m_pBox)));
    ASSERT_TRUE(m_pTree->BeginDragOf(Item(s.p2)));
    EXPECT_EQ(QTreeCtrl::FindDropTreeAt(ScreenPointOf(m_pBox, m_pBox->GetItems()[0])), nullptr);
    EXPECT_FALSE(m_pTree->EndDragAt(ScreenPointOf(m_pBox, m_pBox->GetItems()[0]), false));
    EXPECT_EQ(s.p2->m_pParent, s.m1);
}

TEST_F(TreeCtrlTest, ADeletedPageDraggedOutOfTheObjectBoxIsRestored) {
    SampleProject& s = *m_pSample;
    ASSERT_GT(DeleteIntoObjectBox(g_workspace.m_project, *s.p1), 0);
    m_pTree->Rebuild(nullptr);
    ExpandAll();
    m_pBox->ExpandAll();
    PumpEvents(50);
    ASSERT_TRUE(Item(s.p1, m_pBox).IsOk());

    // Also a drop onto the object box item itself is refused: there is no
    // rule for it, and delete is the way in.
    ASSERT_TRUE(m_pTree->BeginDragOf(Item(s.p2)));
    EXPECT_FALSE(m_pTree->EndDragAt(ScreenPointOf(m_pBox, m_pBox->GetItems()[0]), false));
    EXPECT_EQ(s.p2->m_pParent, s.m1);

    RealDrag(ScreenPointOf(m_pBox, Item(s.p1, m_pBox)), ScreenPointOf(m_pTree, Item(s.m2)));
    EXPECT_EQ(s.p1->m_pParent, s.m2);
    EXPECT_EQ(g_workspace.m_project.m_objectBox.m_objects.GetCount(), 0);
    EXPECT_EQ(AllTexts(*m_pBox), std::vector<std::u16string>{u"ゴミ箱"});
    ASSERT_TRUE(Item(s.p1).IsOk());
    EXPECT_EQ(m_pTree->GetItemParent(Item(s.p1)), Item(s.m2));
    // Its content came back with it.
    EXPECT_EQ(s.p1->m_contents.GetAt(0), s.c1);
}

TEST_F(TreeCtrlTest, ARebuildOrEscapeEndsARunningDrag) {
    SampleProject& s = *m_pSample;
    ExpandAll();
    ASSERT_TRUE(m_pTree->BeginDragOf(Item(s.p2)));
    EXPECT_TRUE(m_pTree->HasCapture());
    EXPECT_FALSE(m_pBox->BeginDragOf(m_pBox->GetItems()[0])) << "one drag at a time";
    m_pTree->Rebuild(nullptr);
    EXPECT_FALSE(QTreeCtrl::IsDragging()) << "its items are gone";
    EXPECT_FALSE(m_pTree->HasCapture());

    ASSERT_TRUE(m_pTree->BeginDragOf(Item(s.p2)));
    m_pTree->DragOver(ScreenPointOf(m_pTree, Item(s.m2)));
    wxKeyEvent escape(wxEVT_KEY_DOWN);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(m_pTree);
    m_pTree->ProcessWindowEvent(escape);
    EXPECT_FALSE(QTreeCtrl::IsDragging());
    EXPECT_EQ(s.p2->m_pParent, s.m1);
}

}  // namespace
}  // namespace zelk
