// The bound controls in the real main window: typing into a name edit
// renames the object's project-tree item and marks the project modified, the
// enabled box swaps the item's icon, a combo box writes the user's choice
// and tells its parent, and a spin steps its combo box within the list.

#include "frame/CTvix2View.h"
#include "frame/QTreeCtrl.h"
#include "frame/WxText.h"
#include "frame/controls/QCheckButton.h"
#include "frame/controls/QComboBox.h"
#include "frame/controls/QControlMessages.h"
#include "frame/controls/QSpin.h"
#include "frame/controls/QStringEdit.h"
#include "model/QBoundProperty.h"
#include "model/QEditOperations.h"
#include "model/QNodeCast.h"
#include "tests/frame/MainWindowFixture.h"
#include "tests/frame/NoticeRecorder.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <vector>

namespace zelk {
namespace {

using testing::PumpEvents;
using testing::PumpUntil;

class BoundControlsTest : public testing::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        m_pTree = m_pFrame->GetProjectView()->GetProjectTree();
        m_pPopup = new wxFrame(nullptr, wxID_ANY, "bound", wxPoint(50, 50), wxSize(400, 200));
        m_pPanel = new testing::NoticeRecorder(m_pPopup, {QM_COMBO_CHANGED, QM_SPIN_CHANGED});
        m_pPopup->Show();
        ASSERT_TRUE(PumpUntil([this] { return m_pPopup->IsShownOnScreen(); }));
    }
    void TearDown() override {
        m_pPopup->Destroy();
        PumpEvents(20);
        MainWindowTest::TearDown();
    }
    // The site's first menu, selected in the project tree.
    QCategory* SelectTopMenu() {
        QCategory* pMenu = FirstSite()->m_classes.GetAt(0)->m_menus.GetAt(0);
        m_pTree->SelectItem(m_pTree->FindItemOf(pMenu->GetId()));
        PumpEvents(30);
        return pMenu;
    }

    // A new page under the top menu, selected in the rebuilt tree.
    QPage* SelectNewPage() {
        QCategory* pMenu = FirstSite()->m_classes.GetAt(0)->m_menus.GetAt(0);
        auto pNew = std::make_unique<QPage>();
        pNew->InitNew();
        QPage* pPage = pNew.get();
        std::unique_ptr<QNode> pNode(pNew.release());
        EXPECT_GT(AddToTarget(*pMenu, pNode), 0);
        m_pTree->Rebuild(&g_workspace.m_project);
        m_pTree->SelectItem(m_pTree->FindItemOf(pPage->GetId()));
        PumpEvents(30);
        return pPage;
    }

    QTreeCtrl* m_pTree = nullptr;
    wxFrame* m_pPopup = nullptr;
    testing::NoticeRecorder* m_pPanel = nullptr;
};

TEST_F(BoundControlsTest, TypingANameRenamesTheTreeItemAndMarksTheProjectModified) {
    QCategory* pMenu = SelectTopMenu();
    auto* pEdit = new QStringEdit(m_pPanel, 1013, wxPoint(5, 5), wxSize(300, -1));
    m_doc.SetModifiedFlag(false);
    ASSERT_FALSE(m_doc.IsModified());

    pEdit->Bind(pMenu->GetId(), QP_NAME, m_pTree->GetSelection());
    EXPECT_EQ(FromWx(pEdit->GetValue()), pMenu->GetName());
    PumpEvents(20);
    EXPECT_FALSE(m_doc.IsModified()) << "showing the name wrote it back";

    // Windows of earlier tests may still hold the keyboard: type only once
    // the edit has it.
    m_pPopup->Raise();
    wxUIActionSimulator simulator;
    simulator.MouseMove(pEdit->GetScreenRect().GetRight() - 4, pEdit->GetScreenRect().GetTop() + 8);
    PumpEvents(30);
    simulator.MouseClick();
    pEdit->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == pEdit; }));
    pEdit->SetInsertionPointEnd();
    PumpEvents(30);
    simulator.Text("AB");
    ASSERT_TRUE(PumpUntil([&] { return pMenu->GetName().ends_with(u"AB"); }));
    EXPECT_EQ(m_pTree->GetItemText(m_pTree->FindItemOf(pMenu->GetId())), ToWx(pMenu->GetName()));
    EXPECT_TRUE(m_doc.IsModified());

    // After a rebuild the cached item is gone: the edit finds the new one.
    m_pTree->Rebuild(&g_workspace.m_project);
    pEdit->AppendText("C");
    PumpEvents(20);
    EXPECT_TRUE(pMenu->GetName().ends_with(u"ABC"));
    EXPECT_EQ(m_pTree->GetItemText(m_pTree->FindItemOf(pMenu->GetId())), ToWx(pMenu->GetName()));

    // Unbound, typing writes nothing; a missing object leaves the text.
    pEdit->Unbind();
    pEdit->AppendText("D");
    EXPECT_TRUE(pMenu->GetName().ends_with(u"ABC"));
    pEdit->Bind(QObjectId(1, 999999), QP_NAME);
    EXPECT_TRUE(pEdit->GetValue().EndsWith("ABCD"));
}

TEST_F(BoundControlsTest, TheEnabledBoxSwapsTheItemsIcon) {
    QPage* pPage = SelectNewPage();
    auto* pCheck = new QCheckButton(m_pPanel, 1034, wxPoint(5, 40));
    pCheck->Bind(pPage->GetId(), QP_ENABLED, m_pTree);
    pCheck->RefreshFromObject();
    EXPECT_TRUE(pCheck->GetValue());
    EXPECT_EQ(pCheck->GetLabel(), wxString::FromUTF8("有効"));
    const wxTreeItemId item = m_pTree->GetSelection();
    const int nEnabledIcon = m_pTree->GetItemImage(item);

    wxUIActionSimulator simulator;
    const wxRect rect = pCheck->GetScreenRect();
    simulator.MouseMove(rect.x + 8, rect.y + rect.height / 2);
    PumpEvents(20);
    simulator.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return !pPage->IsEnabled(); }));
    EXPECT_EQ(pCheck->GetLabel(), wxString::FromUTF8("無効"));
    EXPECT_EQ(m_pTree->GetItemImage(item), pPage->GetImageIndex(true));
    EXPECT_EQ(m_pTree->GetItemImage(item, wxTreeItemIcon_Selected), pPage->GetImageIndex(false));
    EXPECT_NE(m_pTree->GetItemImage(item), nEnabledIcon);
}

TEST_F(BoundControlsTest, AComboWritesTheChoiceAndASpinStepsItWithinTheList) {
    QCategory* pMenu = SelectTopMenu();
    auto pNew = std::make_unique<QCategory>();
    pNew->InitNew();
    pNew->SetNormalMenu();
    QCategory* pSub = pNew.get();
    std::unique_ptr<QNode> pNode(pNew.release());
    ASSERT_GT(AddToTarget(*pMenu, pNode), 0);
    ASSERT_EQ(pSub->m_pParent, pMenu);

    auto* pCombo = new QComboBox(m_pPanel, 1038, wxPoint(5, 80), wxSize(300, -1));
    auto* pSpin = new QSpin(m_pPanel, 1067, wxPoint(320, 80));
    pCombo->Bind(pSub->GetId(), QP_MENU_KIND);
    pSpin->AttachCombo(pCombo);
    ASSERT_EQ(pCombo->GetCount(), 3u);
    EXPECT_EQ(pCombo->GetSelection(), 0);

    pCombo->OnUserSelection(2);
    EXPECT_EQ(pSub->GetSubKind(), QMENU_URL_LINK);
    ASSERT_EQ(m_pPanel->notices.size(), 1u);
    EXPECT_EQ(m_pPanel->notices[0].type, QM_COMBO_CHANGED);
    EXPECT_EQ(m_pPanel->notices[0].wParam, 2);
    EXPECT_EQ(m_pPanel->notices[0].lParam, 1038);

    // At the last item a step up stays there and is still reported.
    m_pPanel->notices.clear();
    pCombo->SetSelection(2);
    pSpin->Step(1);
    PumpEvents(30);
    EXPECT_EQ(pCombo->GetSelection(), 2);
    ASSERT_EQ(m_pPanel->notices.size(), 2u);
    EXPECT_EQ(m_pPanel->notices[0].type, QM_SPIN_CHANGED);
    EXPECT_EQ(m_pPanel->notices[0].wParam, 2);
    EXPECT_EQ(m_pPanel->notices[0].lParam, 1067);
    EXPECT_EQ(m_pPanel->notices[1].type, QM_COMBO_CHANGED);

    m_pPanel->notices.clear();
    pSpin->Step(-40);
    PumpEvents(30);
    EXPECT_EQ(pCombo->GetSelection(), 1);
    EXPECT_EQ(pSub->GetSubKind(), QMENU_OBJECT_LINK);
    EXPECT_EQ(m_pPanel->notices.size(), 2u);

    // A click on the spin's arrows steps it like the program's step: the
    // "+" at the right goes one item further.
    m_pPanel->notices.clear();
    const wxRect spin = pSpin->GetScreenRect();
    wxUIActionSimulator simulator;
    simulator.MouseMove(spin.GetRight() - 3, spin.y + spin.height / 2);
    PumpEvents(30);
    simulator.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return pSub->GetSubKind() == QMENU_URL_LINK; }, 2000))
        << "spin " << spin.width << "x" << spin.height;
    EXPECT_EQ(pCombo->GetSelection(), 2);
    EXPECT_EQ(m_pPanel->Count(QM_SPIN_CHANGED), 1);

    // Unbound, a choice writes nothing and tells nothing.
    pCombo->Unbind();
    m_pPanel->notices.clear();
    pCombo->OnUserSelection(0);
    EXPECT_EQ(pSub->GetSubKind(), QMENU_URL_LINK);
    EXPECT_TRUE(m_pPanel->notices.empty());
}

// Showing a page whose template is none of the site's files writes nothing:
// the list shows no selection until the user picks one.
TEST_F(BoundControlsTest, ShowingAnObjectWritesNoDefault) {
    QPage* pPage = SelectNewPage();
    pPage->m_strTemplateName = u"missing.html";
    m_doc.SetModifiedFlag(false);
    const std::uint64_t nChanges = QNode::GetChangeCount();

    auto* pCombo = new QComboBox(m_pPanel, 1066, wxPoint(5, 120), wxSize(300, -1));
    pCombo->Bind(pPage->GetId(), QP_PAGE_TEMPLATE);
    PumpEvents(30);
    ASSERT_GT(pCombo->GetCount(), 0u) << "the default template has page templates";
    EXPECT_EQ(pCombo->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(pPage->GetTemplateName(), u"missing.html");
    EXPECT_EQ(QNode::GetChangeCount(), nChanges);
    EXPECT_FALSE(m_doc.IsModified());

    pCombo->OnUserSelection(0);
    EXPECT_EQ(pPage->GetTemplateName(), FromWx(pCombo->GetString(0)));
    EXPECT_TRUE(m_doc.IsModified());
}

}  // namespace
}  // namespace zelk
