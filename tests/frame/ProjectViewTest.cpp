// The project view in the real main window: a new project made through the
// document shows its tree and the empty object box, the pane's layout, the
// selection relayed to the other panes once per change, the ↑ ↓ buttons,
// deleting into the object box and emptying it, a page created through
// the context menu with its template, and the whole road of a preview: a
// page selected in the tree is built again and shown in the browser pane.

#include "frame/CListpreviewie.h"
#include "frame/CMainFrame.h"
#include "frame/CTvix2Doc.h"
#include "frame/CTvix2View.h"
#include "frame/QBrowserView.h"
#include "frame/QContentView.h"
#include "frame/QPropertyView.h"
#include "frame/QTreeCtrl.h"
#include "frame/QTreeImages.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QTitleFrame.h"
#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QPage.h"
#include "model/QSite.h"
#include "model/QTreeCommands.h"
#include "model/QWorkspace.h"
#include "model/util/FileUrl.h"
#include "model/util/PathForm.h"
#include "tests/frame/MainWindowFixture.h"
#include "tests/frame/UiTest.h"
#include "tests/model/RootFixture.h"

#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zelk {

void PrintTo(const QPaneRect& r, std::ostream* os);

namespace {

using testing::PumpEvents;
using testing::PumpUntil;
using testing::RecordingNotifier;
using testing::ScopedRoot;

QPaneRect RectOf(wxWindow* pWindow) {
    const wxPoint pos = pWindow->GetPosition();
    const wxSize size = pWindow->GetSize();
    return QPaneRect{pos.x, pos.y, size.x, size.y};
}

// The layout table needs no window.
TEST(ProjectViewLayout, TheTreesShareTheHeightAndTheObjectBoxKeepsItsNinetyEightPixels) {
    struct Case {
        QPaneRect client;
        QProjectViewLayout expected;
        int nEmptyButton = kEmptyButtonMinimumWidth;
    };
    const Case cases[] = {
        {{0, 0, 370, 520},
         {{0, 0, 290, 18}, {290, 0, 40, 18}, {330, 0, 40, 18}, {0, 19, 370, 383}, {0, 403, 290, 18},
          {290, 403, 80, 18}, {0, 422, 370, 98}}},
        // A shorter view: only the project tree gives way.
        {{0, 0, 370, 300},
         {{0, 0, 290, 18}, {290, 0, 40, 18}, {330, 0, 40, 18}, {0, 19, 370, 163}, {0, 183, 290, 18},
          {290, 183, 80, 18}, {0, 202, 370, 98}}},
        // An offset client rectangle moves everything.
        {{10, 5, 200, 200},
         {{10, 5, 120, 18}, {130, 5, 40, 18}, {170, 5, 40, 18}, {10, 24, 200, 63}, {10, 88, 120, 18},
          {130, 88, 80, 18}, {10, 107, 200, 98}}},
        // Too small for everything: no size below zero.
        {{0, 0, 60, 100},
         {{0, 0, 0, 18}, {-20, 0, 40, 18}, {20, 0, 40, 18}, {0, 19, 60, 0}, {0, -17, 0, 18}, {-20, -17, 80, 18},
          {0, 2, 60, 98}}},
        // A wider empty button takes its room from the caption beside it;
        // a narrower one keeps the minimum.
        {{0, 0, 370, 520},
         {{0, 0, 290, 18}, {290, 0, 40, 18}, {330, 0, 40, 18}, {0, 19, 370, 383}, {0, 403, 274, 18},
          {274, 403, 96, 18}, {0, 422, 370, 98}},
         96},
        {{0, 0, 370, 520},
         {{0, 0, 290, 18}, {290, 0, 40, 18}, {330, 0, 40, 18}, {0, 19, 370, 383}, {0, 403, 290, 18},
          {290, 403, 80, 18}, {0, 422, 370, 98}},
         30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.client.height);
        const QProjectViewLayout layout = ComputeProjectViewLayout(c.client, c.nEmptyButton);
        EXPECT_EQ(layout.projectCaption, c.expected.projectCaption);
        EXPECT_EQ(layout.upButton, c.expected.upButton);
        EXPECT_EQ(layout.downButton, c.expected.downButton);
        EXPECT_EQ(layout.projectTree, c.expected.projectTree);
        EXPECT_EQ(layout.objectBoxCaption, c.expected.objectBoxCaption);
        EXPECT_EQ(layout.emptyButton, c.expected.emptyButton);
        EXPECT_EQ(layout.objectBoxTree, c.expected.objectBoxTree);
    }
}

// A fresh program root, the program's tree icons and a main window whose
// document made a new project; every relay the property pane gets.
class ProjectViewTest : public testing::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure()) return;
        m_pFrame->GetPropertyView()->Bind(QM_OBJECT_SELECTED, [this](QObjectSelectedEvent& event) {
            m_relayed.push_back(event.GetObjectId());
            event.Skip();
        });
    }

    std::vector<QObjectId> m_relayed;
};

TEST_F(ProjectViewTest, ANewProjectShowsItsTreeAndTheEmptyObjectBox) {
    EXPECT_EQ(g_workspace.m_pProjectTree, m_pTree);
    EXPECT_EQ(m_images.GetImageList()->GetImageCount(), 30) << "the settings load filled the icons";
    EXPECT_EQ(m_pTree->GetImageList(), m_images.GetImageList());

    const std::vector<std::u16string> expected = {u"プロジェクト", Site()->m_strName, u"メニュー＆ページ", u"TOP",
                                                  u"プラグイン", u"データ"};
    EXPECT_EQ(Texts(*m_pTree), expected);
    EXPECT_TRUE(m_pTree->IsExpanded(m_pTree->GetItems()[0])) << "the project shows its sites";
    EXPECT_EQ(Texts(*m_pBox), std::vector<std::u16string>{u"ゴミ箱"});

    EXPECT_TRUE(m_pTree->GetEditFlag());
    EXPECT_TRUE(m_pTree->GetDragFlag());
    EXPECT_EQ(m_pTree->GetLinkedTree(), m_pBox);
    EXPECT_FALSE(m_pBox->GetEditFlag());
    EXPECT_TRUE(m_pBox->GetDragFlag());

    EXPECT_EQ(m_pProjectView->GetProjectCaption()->GetLabel(), ToWx(u"プロジェクト"));
    EXPECT_EQ(m_pProjectView->GetObjectBoxCaption()->GetLabel(), ToWx(u"オブジェクト の ゴミ箱"));
    EXPECT_EQ(m_pProjectView->GetProjectCaption()->GetFrameStyle(), 1);
    EXPECT_EQ(m_pProjectView->GetObjectBoxCaption()->GetFrameStyle(), 1);
    EXPECT_EQ(m_pProjectView->GetUpButton()->GetLabel(), ToWx(u"↑"));
    EXPECT_EQ(m_pProjectView->GetDownButton()->GetLabel(), ToWx(u"↓"));
    EXPECT_EQ(m_pProjectView->GetEmptyButton()->GetLabel(), ToWx(u"ゴミ箱を空に"));

    // A second new project replaces the tree.
    const std::u16string oldSite = Site()->m_strName;
    m_notifier.Answer(QID_NO);
    ASSERT_TRUE(m_doc.FileNew());
    EXPECT_NE(Site()->m_strName, oldSite);
    EXPECT_EQ(Texts(*m_pTree)[1], Site()->m_strName);
}

TEST_F(ProjectViewTest, TheControlsFollowTheLayoutAndShrinkingShortensOnlyTheProjectTree) {
    const auto expectLayout = [this](const char* when) {
        const wxSize client = m_pProjectView->GetClientSize();
        const QProjectViewLayout layout =
            ComputeProjectViewLayout(QPaneRect{0, 0, client.x, client.y}, m_pProjectView->GetEmptyButtonWidth());
        EXPECT_EQ(RectOf(m_pProjectView->GetProjectCaption()), layout.projectCaption) << when;
        EXPECT_EQ(RectOf(m_pProjectView->GetUpButton()), layout.upButton) << when;
        EXPECT_EQ(RectOf(m_pProjectView->GetDownButton()), layout.downButton) << when;
        EXPECT_EQ(RectOf(m_pTree), layout.projectTree) << when;
        EXPECT_EQ(RectOf(m_pProjectView->GetObjectBoxCaption()), layout.objectBoxCaption) << when;
        EXPECT_EQ(RectOf(m_pProjectView->GetEmptyButton()), layout.emptyButton) << when;
        EXPECT_EQ(RectOf(m_pBox), layout.objectBoxTree) << when;
        return layout;
    };
    const QProjectViewLayout before = expectLayout("at the start");
    // The empty button fits its text with room on both sides, beside the
    // object box caption, not over it.
    QButton* pEmpty = m_pProjectView->GetEmptyButton();
    EXPECT_GE(before.emptyButton.width, pEmpty->GetTextExtent(pEmpty->GetLabel()).x + 8);
    EXPECT_LE(before.objectBoxCaption.x + before.objectBoxCaption.width, before.emptyButton.x);
    ASSERT_GT(before.projectTree.height, 200);

    // The property pane below gives way first, down to its minimum.
    const int nHeightBefore = m_pProjectView->GetClientSize().y;
    m_pFrame->SetClientSize(1000, 400);
    ASSERT_TRUE(PumpUntil([&] { return m_pProjectView->GetClientSize().y < nHeightBefore; }));
    PumpEvents(100);
    const QProjectViewLayout after = expectLayout("after shrinking");
    EXPECT_LT(after.projectTree.height, before.projectTree.height);
    EXPECT_EQ(m_pBox->GetSize().y, 98);
}

TEST_F(ProjectViewTest, ASelectionReachesTheOtherPanesOnceUntilItChanges) {
    QPage* pPage = AddPageToTop();
    QPage* pOther = AddPageToTop();
    PumpEvents(50);
    m_relayed.clear();

    m_pTree->SelectItem(Item(pPage));
    ASSERT_TRUE(PumpUntil([&] { return m_relayed.size() == 1; }));
    EXPECT_EQ(m_relayed[0], pPage->GetId());
    EXPECT_EQ(m_pProjectView->GetLastForwardedId(), pPage->GetId());
    ASSERT_TRUE(PumpUntil([&] { return m_pFrame->GetBrowserView()->GetLastObjectId() == pPage->GetId(); }));
    EXPECT_EQ(m_pFrame->GetPropertyView()->GetLastObjectId(), pPage->GetId());

    // A rebuild selects the page again: the tree reports it, the view does
    // not pass it on a second time.
    m_pTree->Rebuild(nullptr);
    PumpEvents(150);
    EXPECT_EQ(m_relayed.size(), 1u);

    m_pTree->SelectItem(Item(pOther));
    ASSERT_TRUE(PumpUntil([&] { return m_relayed.size() == 2; }));
    EXPECT_EQ(m_relayed[1], pOther->GetId());
    EXPECT_TRUE(m_doc.IsModified());
}

TEST_F(ProjectViewTest, TheArrowButtonsMoveTheSelectedPage) {
    QPage* pFirst = AddPageToTop();
    QPage* pSecond = AddPageToTop();
    QPage* pThird = AddPageToTop();
    m_pTree->SelectItem(Item(pFirst));

    Click(m_pProjectView->GetUpButton());
    ASSERT_EQ(TopMenu()->m_pages.GetCount(), 3);
    EXPECT_EQ(TopMenu()->m_pages.GetAt(0), pSecond);
    EXPECT_EQ(TopMenu()->m_pages.GetAt(2), pFirst) << "up from the first place goes to the end";
    EXPECT_EQ(m_pTree->GetSelectedObject(), pFirst);

    Click(m_pProjectView->GetDownButton());
    EXPECT_EQ(TopMenu()->m_pages.GetAt(0), pFirst) << "down from the last place goes to the front";
    EXPECT_EQ(TopMenu()->m_pages.GetAt(2), pThird);
}

TEST_F(ProjectViewTest, DeletingMovesTheObjectIntoTheObjectBoxAndEmptyingRemovesIt) {
    QPage* pPage = AddPageToTop();
    const QObjectId pageId = pPage->GetId();
    const std::u16string name = pPage->m_strName;
    ContextCommand(pPage, ID_TREE_DELETE_PAGE);
    EXPECT_FALSE(Item(pPage).IsOk());
    EXPECT_EQ(Texts(*m_pBox), (std::vector<std::u16string>{u"ゴミ箱", name}));
    EXPECT_EQ(g_workspace.m_project.m_objectBox.FindById(pageId), pPage);

    const QObjectId oldBoxId = g_workspace.m_project.m_objectBox.GetId();
    m_notifier.Answer(QID_YES);
    Click(m_pProjectView->GetEmptyButton());
    EXPECT_EQ(g_workspace.m_project.m_objectBox.m_objects.GetCount(), 0);
    EXPECT_EQ(Texts(*m_pBox), std::vector<std::u16string>{u"ゴミ箱"});
    EXPECT_NE(g_workspace.m_project.m_objectBox.GetId(), oldBoxId) << "the box is made afresh";
    EXPECT_EQ(g_workspace.m_project.FindById(pageId), nullptr);

    // Emptying an empty box still names it and shows it again.
    g_workspace.m_project.m_objectBox.SetName(u"別名");
    m_pProjectView->EmptyObjectBox();
    EXPECT_EQ(g_workspace.m_project.m_objectBox.m_strName, u"ゴミ箱");
    EXPECT_EQ(g_workspace.m_project.m_objectBox.m_strTitle, u"ゴミ箱");
    EXPECT_EQ(Texts(*m_pBox), std::vector<std::u16string>{u"ゴミ箱"});
}

TEST_F(ProjectViewTest, AReopenedProjectStartsWithAFreshTreeAndStaysUnmodified) {
    QPage* pPage = AddPageToTop();
    m_pTree->SelectItem(Item(pPage));
    const QObjectId pageId = pPage->GetId();
    const wxString path = wxString::FromUTF8((m_root.FsPath() / "again.kvq").string());
    ASSERT_TRUE(m_doc.OnSaveDocument(path));
    ASSERT_TRUE(m_doc.OpenDocumentFile(path));
    PumpEvents(150);

    // The same identifiers came back, but nothing of the old tree.
    ASSERT_NE(g_workspace.m_project.FindById(pageId), nullptr);
    EXPECT_TRUE(m_pTree->FindItemOf(pageId).IsOk());
    EXPECT_EQ(m_pTree->GetSelectedObject(), nullptr);
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_EQ(g_workspace.m_pProjectTree, m_pTree);
}

TEST_F(ProjectViewTest, APageMadeOnTheMenuClassGetsTheSitesFirstTemplateAndShows) {
    QClass* pMenus = Site()->m_classes.GetAt(0);
    ContextCommand(pMenus, ID_TREE_CLASS_NEW_PAGE);
    ASSERT_EQ(TopMenu()->m_pages.GetCount(), 1);
    QPage* pPage = TopMenu()->m_pages.GetAt(0);
    EXPECT_FALSE(pPage->GetTemplateName().empty()) << "the default template set has page templates";
    EXPECT_EQ(pPage->GetTemplateName().find(u'\\'), std::u16string::npos) << "a file name, not a path";
    const wxTreeItemId item = Item(pPage);
    ASSERT_TRUE(item.IsOk());
    EXPECT_EQ(m_pTree->GetItemParent(item), Item(TopMenu()));
    EXPECT_TRUE(m_pTree->IsVisible(item));
}

// The road of a preview through the real panes: the tree reports the
// selection, the project view relays it, the browser pane builds the page
// into the site's temporary folder and the web view shows that file. A
// content leaves the preview as it is. The main window with the page of the
// default template is kept as a screenshot (artifacts/ in the build folder).
TEST_F(ProjectViewTest, ASelectedPageIsBuiltAndShownAndAContentLeavesThePreview) {
    ContextCommand(Site()->m_classes.GetAt(0), ID_TREE_CLASS_NEW_PAGE);
    ASSERT_EQ(TopMenu()->m_pages.GetCount(), 1);
    QPage* pPage = TopMenu()->m_pages.GetAt(0);
    pPage->SetTitle(u"ようこそ");
    ContextCommand(pPage, ID_TREE_PAGE_NEW_CONTENT);
    ASSERT_EQ(pPage->m_contents.GetCount(), 1);
    QContent* pContent = pPage->m_contents.GetAt(0);
    pContent->SetTemplate(u"本文.content");
    pContent->SetBody(u"<p id=\"welcome\">いらっしゃいませ。季節の器をご覧ください。</p>");
    m_pTree->Rebuild(nullptr);

    QBrowserView* pBrowser = m_pFrame->GetBrowserView();
    const auto address = [&] { return FromWx(pBrowser->GetAddressEdit()->GetValue()); };
    m_pTree->SelectItem(Item(pPage));
    ASSERT_TRUE(PumpUntil([&] { return pBrowser->IsLoaded() && !address().empty(); }, 20000));
    std::u16string previewFile;
    ASSERT_TRUE(FileUrlToPath(address(), previewFile)) << testing::Utf8(address());
    const std::filesystem::path previewPath = ToFsPath(previewFile);
    EXPECT_TRUE(std::filesystem::is_regular_file(previewPath));
    EXPECT_EQ(previewFile.rfind(Site()->GetWorkFolder(), 0), 0u) << "the preview lies in the site's work folder";
    wxString shown;
    ASSERT_TRUE(pBrowser->GetBrowser()->GetWebView()->RunScript(
        "document.getElementById('welcome') ? document.getElementById('welcome').textContent : ''", &shown));
    EXPECT_EQ(FromWx(shown), u"いらっしゃいませ。季節の器をご覧ください。");

    const std::string artifacts = testing::TestProgramFolder() + "/artifacts";
    std::filesystem::create_directories(artifacts);
    const std::string screenshot = artifacts + "/main-window-preview.png";
    EXPECT_TRUE(testing::SaveWindowScreenshot(m_pFrame, screenshot));
    EXPECT_GT(std::filesystem::file_size(screenshot), 10000u) << "a window with a page, not a blank one";

    // The content: nothing is built, the web view keeps the page.
    std::filesystem::remove(previewPath);
    m_pTree->SelectItem(Item(pContent));
    ASSERT_TRUE(PumpUntil([&] { return pBrowser->GetLastObjectId() == pContent->GetId(); }));
    PumpEvents(300);
    EXPECT_FALSE(std::filesystem::exists(previewPath));
    EXPECT_EQ(address(), PathToFileUrl(previewFile));

    // Back on the page, its file is built again.
    m_pTree->SelectItem(Item(pPage));
    EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(previewPath); }, 20000));
    for (const auto& message : m_notifier.Messages()) ADD_FAILURE() << testing::Utf8(message.text);
}

}  // namespace
}  // namespace zelk
