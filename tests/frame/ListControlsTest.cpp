// The check list, the genre tree and the folder tree in real windows: what
// a fill shows, that the user's clicks reach the caller's data and are told
// to the parent, that the program's own filling tells nothing, and that the
// folder tree is read lazily without following links.

#include "frame/QTreeImages.h"
#include "frame/WxText.h"
#include "frame/controls/QCheckList.h"
#include "frame/controls/QControlMessages.h"
#include "frame/controls/QFolderTreeCtrl.h"
#include "frame/controls/QGenreTree.h"
#include "model/QGenreNode.h"
#include "model/QWorkspace.h"
#include "tests/frame/NoticeRecorder.h"
#include "tests/frame/UiTest.h"
#include "tests/model/util/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>
#include <vector>

namespace zelk {
namespace {

using testing::PumpEvents;
using testing::PumpUntil;

constexpr int kListId = 1294;
constexpr int kTreeId = 1160;

class ListControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_workspace.m_pTreeImages = &m_images;
        m_images.LoadIcons(kTreeIconResources);
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "lists", wxPoint(40, 40), wxSize(500, 400));
        m_pPanel = new testing::NoticeRecorder(m_pFrame, {QM_ITEM_CHECKED, QM_ITEM_SELECTED, QM_GENRE_CHECKED});
        m_pFrame->Show();
        ASSERT_TRUE(PumpUntil([this] { return m_pFrame->IsShownOnScreen(); }));
    }
    void TearDown() override {
        m_pFrame->Destroy();
        PumpEvents(20);
        g_workspace.m_pTreeImages = nullptr;
    }
    void ClickAt(const wxPoint& screen) {
        wxUIActionSimulator simulator;
        simulator.MouseMove(screen);
        PumpEvents(30);
        simulator.MouseClick();
        PumpEvents(80);
    }

    QTreeImages m_images;
    wxFrame* m_pFrame = nullptr;
    testing::NoticeRecorder* m_pPanel = nullptr;
};

TEST_F(ListControlsTest, ACheckListShowsMarkedStringsAndTheUsersChecksChangeTheMarks) {
    auto* pList = new QCheckList(m_pPanel, kListId, wxPoint(5, 5), wxSize(300, 200));
    std::vector<std::u16string> strings = {u"●a", u"", u"○b", u"xc"};
    pList->FillFromMarkedStrings(&strings, ToWx(u"ジャンル"));
    PumpEvents(50);
    ASSERT_EQ(pList->GetItemCount(), 3);
    EXPECT_EQ(pList->GetItemText(0), "a");
    EXPECT_TRUE(pList->IsItemChecked(0));
    EXPECT_EQ(pList->GetItemData(0), 0u);
    EXPECT_EQ(pList->GetItemText(1), "b");
    EXPECT_FALSE(pList->IsItemChecked(1));
    EXPECT_EQ(pList->GetItemData(1), 2u);  // the empty string leaves a gap
    EXPECT_EQ(pList->GetItemText(2), "c");
    EXPECT_FALSE(pList->IsItemChecked(2));
    EXPECT_EQ(pList->GetColumnCount(), 1);
    EXPECT_TRUE(m_pPanel->notices.empty()) << "filling told the parent";

    // The user clicks the box of "b".
    wxRect row;
    ASSERT_TRUE(pList->GetItemRect(1, row));
    const wxPoint box = pList->ClientToScreen(wxPoint(row.x + 10, row.y + row.height / 2));
    ClickAt(box);
    ASSERT_TRUE(PumpUntil([&] { return strings[2] == u"●b"; }, 2000));
    EXPECT_TRUE(pList->IsItemChecked(1));
    EXPECT_EQ(m_pPanel->Count(QM_ITEM_CHECKED), 1);
    for (const auto& notice : m_pPanel->notices)
        if (notice.type == QM_ITEM_CHECKED) {
            EXPECT_EQ(notice.wParam, kListId);
        }

    // Unchecking "a" from the program's side of the user handling.
    pList->OnUserCheck(0, false);
    EXPECT_EQ(strings[0], u"○a");
    EXPECT_EQ(m_pPanel->Count(QM_ITEM_CHECKED), 2);
    // A row whose index lies outside the bound strings is ignored.
    strings.resize(1);
    pList->OnUserCheck(1, true);
    EXPECT_EQ(m_pPanel->Count(QM_ITEM_CHECKED), 2);
}

TEST_F(ListControlsTest, ACheckListOfANameListSetsTheEntriesFlags) {
    auto* pList = new QCheckList(m_pPanel, kListId, wxPoint(5, 5), wxSize(300, 200));
    std::vector<QNameEntry> table = {{u"ショップA", false}, {u"ショップB", true}, {u"ショップC", false}};
    pList->FillFromNameList(ToWx(u"ショップ名"), &table, {2, 1, 7});
    ASSERT_EQ(pList->GetItemCount(), 2);  // id 7 is not in the table
    EXPECT_EQ(pList->GetItemText(0), ToWx(u"ショップC"));
    EXPECT_FALSE(pList->IsItemChecked(0));
    EXPECT_TRUE(pList->IsItemChecked(1));
    pList->OnUserCheck(0, true);
    EXPECT_TRUE(table[2].m_bSelected);
    pList->OnUserCheck(1, false);
    EXPECT_FALSE(table[1].m_bSelected);
    EXPECT_EQ(m_pPanel->Count(QM_ITEM_CHECKED), 2);

    // Selecting a row with the mouse tells its index.
    wxRect row;
    ASSERT_TRUE(pList->GetItemRect(1, row));
    ClickAt(pList->ClientToScreen(wxPoint(row.x + row.width / 2, row.y + row.height / 2)));
    ASSERT_TRUE(PumpUntil([&] { return m_pPanel->Count(QM_ITEM_SELECTED) > 0; }, 2000));
    for (const auto& notice : m_pPanel->notices)
        if (notice.type == QM_ITEM_SELECTED) {
            EXPECT_EQ(notice.wParam, kListId);
            EXPECT_EQ(notice.lParam, 1);
        }
}

TEST_F(ListControlsTest, AGenreTreeCopiesTheUsersClicksIntoTheNodes) {
    QGenreNode root(nullptr, u"TOP");
    root.AddPath(u"家電>テレビ");
    root.AddPath(u"食品");
    root.GetChild(1)->m_bChecked = 1;
    auto* pTree = new QGenreTree(m_pPanel, kTreeId, wxPoint(5, 5), wxSize(300, 300));
    pTree->SetRoot(&root);
    pTree->ExpandAll();
    PumpEvents(50);
    ASSERT_EQ(pTree->GetItems().size(), 3u);
    const wxTreeItemId food = pTree->GetItems()[2];
    EXPECT_EQ(pTree->GetItemNode(food), root.GetChild(1));
    EXPECT_TRUE(pTree->IsItemChecked(food));
    EXPECT_FALSE(pTree->IsItemChecked(pTree->GetItems()[0]));

    // A click on a label changes no box and tells nothing.
    const wxTreeItemId tv = pTree->GetItems()[1];
    wxRect label;
    ASSERT_TRUE(pTree->GetBoundingRect(tv, label, true));
    ClickAt(pTree->ClientToScreen(wxPoint(label.x + label.width / 2, label.y + label.height / 2)));
    EXPECT_EQ(m_pPanel->Count(QM_GENRE_CHECKED), 0);

    // A click on the box of "テレビ": its node is checked, the parent told once.
    wxPoint box(-1, label.y + label.height / 2);
    for (int x = 0; x < label.x && box.x < 0; ++x) {
        int nFlags = 0;
        if (pTree->HitTest(wxPoint(x, box.y), nFlags) == tv && (nFlags & wxTREE_HITTEST_ONITEMSTATEICON)) box.x = x + 3;
    }
    ASSERT_GE(box.x, 0) << "no check box found on the row";
    ClickAt(pTree->ClientToScreen(box));
    ASSERT_TRUE(PumpUntil([&] { return root.GetChild(0)->GetChild(0)->m_bChecked == 1; }, 2000));
    EXPECT_TRUE(pTree->IsItemChecked(tv));
    EXPECT_EQ(m_pPanel->Count(QM_GENRE_CHECKED), 1);

    // The boxes come back from the nodes.
    root.GetChild(1)->m_bChecked = 0;
    pTree->RestoreCheckBoxes();
    EXPECT_FALSE(pTree->IsItemChecked(food));
}

TEST_F(ListControlsTest, AFolderTreeOpensLazilyAndDoesNotFollowLinks) {
    namespace fs = std::filesystem;
    testing::TempFolder temp;
    const fs::path root = temp.FsPath();
    fs::create_directories(root / "site" / "images");
    fs::create_directories(root / "site" / "css");
    fs::create_directory_symlink(root, root / "site" / "loop");
    // A wide tree: only its first level is read when it is shown.
    for (int i = 0; i < 200; ++i) fs::create_directories(root / "site" / "css" / ("d" + std::to_string(i)) / "x");

    auto* pTree = new QFolderTreeCtrl(m_pPanel, kTreeId, wxPoint(5, 5), wxSize(300, 300));
    const auto start = std::chrono::steady_clock::now();
    pTree->SetRootFolder(temp.Path() + u"\\site");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    wxTreeItemIdValue cookie;
    const wxTreeItemId top = pTree->GetFirstChild(pTree->GetRootItem(), cookie);
    ASSERT_TRUE(top.IsOk());
    EXPECT_EQ(pTree->GetItemText(top), "site");
    EXPECT_EQ(pTree->GetChildrenCount(top, false), 2u);  // css, images; no loop
    QFolderNode* pCss = pTree->GetRootNode().GetChild(0);
    ASSERT_EQ(FromWx(pTree->GetItemText(pTree->GetItems()[1])), u"css");
    EXPECT_FALSE(pCss->IsScanned());
    EXPECT_TRUE(pTree->ItemHasChildren(pTree->GetItems()[1]));

    pTree->Expand(pTree->GetItems()[1]);
    PumpEvents(30);
    EXPECT_TRUE(pCss->IsScanned());
    EXPECT_EQ(pTree->GetChildrenCount(pTree->GetItems()[1], false), 200u);
    EXPECT_FALSE(pCss->GetChild(0)->IsScanned());

    // "images" is empty: opening it takes its button away.
    const wxTreeItemId images = pTree->GetItems()[2];
    pTree->Expand(images);
    PumpEvents(20);
    EXPECT_FALSE(pTree->ItemHasChildren(images));

    pTree->SelectItem(images);
    ASSERT_NE(pTree->GetSelectedNode(), nullptr);
    EXPECT_EQ(pTree->GetSelectedNode()->GetPath(), temp.Path() + u"\\site\\images");
}

}  // namespace
}  // namespace zelk
