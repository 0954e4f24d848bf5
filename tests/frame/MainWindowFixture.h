#pragma once
// The fixture of the window tests that need the whole main window: a fresh
// program root, the program's tree icons, a shown main window of a fixed
// size and a document that made a new project in it (one site of the
// default template). Everything the tests change in the workspace is put
// back afterwards. The helpers act on the project view's trees as a user
// would: through the context menu, the buttons and the mouse.

#include "frame/CMainFrame.h"
#include "frame/CTvix2Doc.h"
#include "frame/CTvix2View.h"
#include "frame/QTreeCtrl.h"
#include "frame/QTreeImages.h"
#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QPage.h"
#include "model/QSite.h"
#include "model/QTreeCommands.h"
#include "model/QWorkspace.h"
#include "model/util/QTextEncoding.h"
#include "tests/frame/UiTest.h"
#include "tests/model/RootFixture.h"

#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

namespace zelk::testing {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedRoot = g_workspace.m_strRootFolder;
        g_bSettingsLoaded = false;
        g_workspace.m_dataSources.Clear();
        g_workspace.m_strRootFolder = m_root.Root();
        g_workspace.m_pTreeImages = &m_images;

        m_pFrame = new CMainFrame;
        m_pFrame->Restore();
        m_pFrame->SetClientSize(1200, 900);
        m_doc.SetFrame(m_pFrame);
        m_pFrame->Show();
        ASSERT_TRUE(PumpUntil([this] { return m_pFrame->IsShownOnScreen(); }));
        ASSERT_TRUE(m_doc.FileNew());
        PumpEvents(100);
        m_notifier.Clear();  // the settings' load asks for the product data
        m_pProjectView = m_pFrame->GetProjectView();
        m_pTree = m_pProjectView->GetProjectTree();
        m_pBox = m_pProjectView->GetObjectBoxTree();
    }

    void TearDown() override {
        m_doc.SetFrame(nullptr);
        if (m_pFrame) m_pFrame->Destroy();
        PumpEvents(50);
        g_workspace.m_pTreeImages = nullptr;
        g_workspace.m_pDocument = nullptr;
        g_workspace.m_project.Reset();
        g_workspace.m_dataSources.Clear();
        g_workspace.m_toolPaths = QToolPaths();
        g_workspace.m_strRootFolder = m_savedRoot;
        g_bSettingsLoaded = false;
    }

    // The first site of the project the document made.
    static QSite* FirstSite() { return g_workspace.m_project.m_sites.GetAt(0); }
    static QSite* Site() { return FirstSite(); }
    static QCategory* TopMenu() { return Site()->m_classes.GetAt(0)->m_menus.GetAt(0); }

    // The texts of every item of the tree, pre-order.
    static std::vector<std::u16string> Texts(const wxTreeCtrl& tree) {
        std::vector<std::u16string> texts;
        const auto walk = [&](auto& self, const wxTreeItemId& item) -> void {
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
                 child = tree.GetNextChild(item, cookie)) {
                texts.push_back(Utf8ToWide(tree.GetItemText(child).utf8_string()));
                self(self, child);
            }
        };
        if (tree.GetRootItem().IsOk()) walk(walk, tree.GetRootItem());
        return texts;
    }

    wxTreeItemId Item(const QNode* pObject, QTreeCtrl* pTree = nullptr) const {
        return (pTree ? pTree : m_pTree)->FindItemOf(pObject->GetId());
    }
    // The middle of the item's label, in the tree's coordinates.
    wxPoint LabelPoint(QTreeCtrl* pTree, const wxTreeItemId& item) {
        PumpEvents(20);
        wxRect rect;
        EXPECT_TRUE(pTree->GetBoundingRect(item, rect, true));
        return wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
    }
    // Runs a context menu command on the object, as the popup would; the
    // command must be enabled there.
    void ContextCommand(const QNode* pObject, int nCommand) {
        m_pTree->EnsureVisible(Item(pObject));
        wxMenu menu;
        ASSERT_TRUE(m_pTree->PrepareContextMenu(LabelPoint(m_pTree, Item(pObject)), menu));
        ASSERT_TRUE(menu.IsEnabled(QTreeCtrl::MenuIdOf(nCommand)));
        m_pTree->RunContextCommand(nCommand);
    }
    QPage* AddPageToTop() {
        ContextCommand(TopMenu(), ID_TREE_MENU_NEW_PAGE);
        return TopMenu()->m_pages.GetAt(TopMenu()->m_pages.GetCount() - 1);
    }
    // A real click in the middle of the window's first 18 pixels of height.
    void Click(wxWindow* pButton) {
        wxUIActionSimulator mouse;
        mouse.MouseMove(pButton->GetScreenRect().GetPosition() + wxPoint(pButton->GetSize().x / 2, 9));
        PumpEvents(50);
        mouse.MouseClick();
        PumpEvents(100);
    }

    ScopedRoot m_root;
    std::u16string m_savedRoot;
    RecordingNotifier m_notifier;
    QTreeImages m_images;
    CTvix2Doc m_doc{ID_FILE_MRU_FILE1};
    CMainFrame* m_pFrame = nullptr;
    CTvix2View* m_pProjectView = nullptr;
    QTreeCtrl* m_pTree = nullptr;
    QTreeCtrl* m_pBox = nullptr;
};

}  // namespace zelk::testing
