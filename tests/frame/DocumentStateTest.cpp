// The project's state as a user meets it in the real main window: which
// actions mark the project modified (and so ask to be saved), what a failed
// open keeps, when the preview goes blank, which context commands are
// offered where they cannot act, and the questions before a site or the
// object box's objects are lost for good.

#include "frame/CListpreviewie.h"
#include "frame/CMainFrame.h"
#include "frame/CTvix2Doc.h"
#include "frame/CTvix2View.h"
#include "frame/QBrowserView.h"
#include "frame/QTreeCtrl.h"
#include "frame/QWxNotifier.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QEditOperations.h"
#include "model/QPage.h"
#include "model/QSite.h"
#include "model/QTreeCommands.h"
#include "model/QWorkspace.h"
#include "tests/frame/MainWindowFixture.h"
#include "tests/frame/UiTest.h"
#include "tests/model/FolderPackFixtures.h"
#include "tests/model/RootFixture.h"
#include "tests/model/TreeWalk.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>  // before the generic dialog, which builds on it
#include <wx/generic/msgdlgg.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace zelk {
namespace {

using testing::PumpEvents;
using testing::PumpUntil;
using testing::ReadBytes;
using testing::Utf8;
using testing::WriteBytes;
namespace fs = std::filesystem;

constexpr int kLoadTimeout = 20000;
constexpr char16_t kAskToSaveText[] = u"への変更を保存しますか";
constexpr char16_t kOpenFailedText[] = u"開けませんでした";

// Answers the next message box of the program with a real click of the
// mouse on one of its buttons, looking for the box on a timer while it runs
// modally. A box that is still up after the time limit is cancelled, so a
// test fails instead of waiting for ever.
class ClickInMessageBox {
public:
    explicit ClickInMessageBox(int nButtonId) : m_nButtonId(nButtonId) {
        m_end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Look(); });
        m_timer.Start(50);
    }
    bool Clicked() const { return m_bClicked; }
    const wxString& Message() const { return m_message; }
    const wxString& ButtonLabel() const { return m_label; }

private:
    void Look() {
        for (wxWindow* pWindow : wxTopLevelWindows) {
            auto* pBox = dynamic_cast<wxGenericMessageDialog*>(pWindow);
            if (!pBox || !pBox->IsModal() || !pBox->IsShownOnScreen()) continue;
            wxWindow* pButton = pBox->FindWindow(m_nButtonId);
            if (!pButton) continue;
            m_timer.Stop();
            m_message = pBox->GetMessage();
            m_label = pButton->GetLabel();
            const wxRect rect = pButton->GetScreenRect();
            wxUIActionSimulator mouse;
            mouse.MouseMove(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
            wxYield();
            mouse.MouseClick();
            m_bClicked = true;
            return;
        }
        if (std::chrono::steady_clock::now() < m_end) return;
        m_timer.Stop();
        for (wxWindow* pWindow : wxTopLevelWindows)
            if (auto* pDialog = dynamic_cast<wxDialog*>(pWindow); pDialog && pDialog->IsModal())
                pDialog->EndModal(wxID_CANCEL);
    }

    int m_nButtonId;
    std::chrono::steady_clock::time_point m_end;
    wxTimer m_timer;
    bool m_bClicked = false;
    wxString m_message;
    wxString m_label;
};

// The program's own message boxes for as long as it lives, in place of the
// fixture's recording notifier.
class RealMessageBoxes {
public:
    RealMessageBoxes() : m_pPrevious(GetNotifier()) { SetNotifier(&m_notifier); }
    ~RealMessageBoxes() { SetNotifier(m_pPrevious); }
    RealMessageBoxes(const RealMessageBoxes&) = delete;
    RealMessageBoxes& operator=(const RealMessageBoxes&) = delete;

private:
    QNotifier* m_pPrevious;
    QWxNotifier m_notifier;
};

class DocumentStateTest : public testing::MainWindowTest {
protected:
    QBrowserView* Browser() const { return m_pFrame->GetBrowserView(); }
    std::u16string AddressShown() const { return FromWx(Browser()->GetAddressEdit()->GetValue()); }

    // A page under the top menu made through the menu class's command, so
    // that it takes the site's first page template and builds.
    QPage* AddPreviewPage(std::u16string_view name) {
        ContextCommand(Site()->m_classes.GetAt(0), ID_TREE_CLASS_NEW_PAGE);
        QPage* pPage = TopMenu()->m_pages.GetAt(TopMenu()->m_pages.GetCount() - 1);
        pPage->SetName(name);
        m_pTree->Rebuild(nullptr);
        return pPage;
    }
    QCategory* AddMenuToTop() {
        ContextCommand(TopMenu(), ID_TREE_MENU_NEW_MENU);
        return TopMenu()->m_subMenus.GetAt(TopMenu()->m_subMenus.GetCount() - 1);
    }

    // Selects the page in the tree and waits until the browser pane shows
    // its freshly built preview.
    bool SelectAndWaitForPreview(const QPage* pPage) {
        m_pTree->EnsureVisible(Item(pPage));
        m_pTree->SelectItem(Item(pPage));
        return PumpUntil(
            [&] {
                return Browser()->GetShownPageId() == pPage->GetId() && Browser()->IsLoaded() &&
                       !AddressShown().empty();
            },
            kLoadTimeout);
    }
    // Waits until the browser shows its empty start page and no address.
    bool WaitForStartPage() {
        return PumpUntil(
            [&] {
                return Browser()->GetShownPageId().IsNull() &&
                       Browser()->GetBrowser()->GetLocationURL() == kStartPageUrl && AddressShown().empty();
            },
            kLoadTimeout);
    }

    // Drags the object's item onto the target's item, as the mouse would
    // (the drag's steps in screen coordinates).
    bool DragOnto(const QNode* pObject, const QNode* pTarget) {
        m_pTree->EnsureVisible(Item(pObject));
        m_pTree->EnsureVisible(Item(pTarget));
        const wxPoint from = m_pTree->ClientToScreen(LabelPoint(m_pTree, Item(pObject)));
        const wxPoint to = m_pTree->ClientToScreen(LabelPoint(m_pTree, Item(pTarget)));
        if (!m_pTree->BeginDragOf(Item(pObject))) return false;
        m_pTree->DragOver(from);
        m_pTree->DragOver(to);
        return m_pTree->EndDragAt(to, false);
    }

    wxString PathInRoot(const char* name) const { return wxString::FromUTF8((m_root.FsPath() / name).string()); }
};

// ---- The modified flag ------------------------------------------------------------

// Each action of the table, from an unchanged project, and whether it marks
// the project modified. The table is printed and kept beside the window
// screenshots (artifacts/ in the build folder).
TEST_F(DocumentStateTest, OnlyAChangeOfTheModelMarksTheProjectModified) {
    struct Row {
        const char* action;
        bool bMarks;
        std::function<void()> act;
    };
    std::vector<std::pair<std::string, bool>> seen;
    const auto record = [&](const char* action, bool bExpected) {
        PumpEvents(200);
        seen.emplace_back(action, m_doc.IsModified());
        EXPECT_EQ(m_doc.IsModified(), bExpected) << action;
    };

    // Start: the first new project with the settings' first messages behind
    // it, its tree built and its first selection passed on.
    record("start", false);

    QPage* pFirst = AddPreviewPage(u"最初のページ");
    QPage* pSecond = AddPreviewPage(u"二番目のページ");
    QCategory* pMenu = AddMenuToTop();
    // A plug-in page of the same template with a content: a build of the
    // first page takes a copy of it in and out again.
    QClass* pPlugins = Site()->m_classes.GetAt(1);
    ContextCommand(pPlugins, ID_TREE_CLASS_NEW_PLUGIN_PAGE);
    QPage* pPlugin = pPlugins->m_pages.GetAt(0);
    ASSERT_EQ(pPlugin->GetTemplateName(), pFirst->GetTemplateName());
    ContextCommand(pPlugin, ID_TREE_PAGE_NEW_CONTENT);
    const wxString path = PathInRoot("table.kvq");
    ASSERT_TRUE(m_doc.OnSaveDocument(path));

    const Row rows[] = {
        {"select", false,
         [&] {
             m_pTree->SelectItem(Item(Site()));
             ASSERT_TRUE(PumpUntil([&] { return Browser()->GetLastObjectId() == Site()->GetId(); }));
         }},
        {"preview", false, [&] { ASSERT_TRUE(SelectAndWaitForPreview(pFirst)); }},
        {"expand", false,
         [&] {
             m_pTree->Collapse(Item(TopMenu()));
             PumpEvents(50);
             m_pTree->Expand(Item(TopMenu()));
             m_pTree->Expand(Item(Site()->m_classes.GetAt(2)));
         }},
        {"rename", true,
         [&] {
             pFirst->SetFieldText(QP_NAME, u"新しい名前");
             m_pTree->Rebuild(nullptr);
         }},
        {"move", true,
         [&] {
             m_pTree->SelectItem(Item(pSecond));
             Click(m_pProjectView->GetUpButton());
             ASSERT_EQ(TopMenu()->m_pages.GetAt(0), pSecond);
         }},
        {"refused drop", false, [&] { EXPECT_FALSE(DragOnto(pFirst, pFirst)); }},
        {"drop", true,
         [&] {
             ASSERT_TRUE(DragOnto(pSecond, pMenu));
             ASSERT_EQ(pSecond->m_pParent, pMenu);
         }},
        {"delete", true,
         [&] {
             ContextCommand(pFirst, ID_TREE_DELETE_PAGE);
             ASSERT_EQ(pFirst->m_pParent, &g_workspace.m_project.m_objectBox);
         }},
        {"new", false, [&] { ASSERT_TRUE(m_doc.FileNew()); }},
        {"open", false, [&] { ASSERT_TRUE(m_doc.OpenDocumentFile(path)); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action);
        m_doc.SetModifiedFlag(false);
        row.act();
        if (HasFatalFailure()) return;
        record(row.action, row.bMarks);
    }
    // None of these asked to save: each started from an unchanged project.
    EXPECT_EQ(m_notifier.CountContaining(kAskToSaveText), 0);

    std::string table = "| action | marks the project modified |\n|---|---|\n";
    for (const auto& [action, bModified] : seen) table += "| " + action + " | " + (bModified ? "yes" : "no") + " |\n";
    std::printf("%s", table.c_str());
    const std::string artifacts = testing::TestProgramFolder() + "/artifacts";
    fs::create_directories(artifacts);
    std::ofstream(artifacts + "/modified-flag.md") << table;
}

// A fresh start asks nothing when the program ends, nor before a recent
// project opens over the untouched new one.
TEST_F(DocumentStateTest, AnUntouchedProjectIsNeverAskedAbout) {
    PumpEvents(300);
    EXPECT_TRUE(m_doc.SaveModified());
    EXPECT_EQ(m_notifier.CountContaining(kAskToSaveText), 0) << "start and quit";

    // The page dies with its project at the new; keep only its identifier.
    const QObjectId savedPageId = AddPreviewPage(u"保存したページ")->GetId();
    const wxString path = PathInRoot("recent.kvq");
    ASSERT_TRUE(m_doc.OnSaveDocument(path));
    ASSERT_EQ(m_doc.GetRecentFile(0), path);
    ASSERT_TRUE(m_doc.FileNew());
    // Looking around the new project changes nothing.
    m_pTree->SelectItem(Item(Site()));
    m_pTree->ExpandAll();
    PumpEvents(200);
    m_notifier.Clear();
    ASSERT_TRUE(m_doc.OpenRecentFile(0));
    EXPECT_EQ(m_notifier.CountContaining(kAskToSaveText), 0) << "a recent project over an untouched new one";
    EXPECT_NE(g_workspace.m_project.FindById(savedPageId), nullptr);
    EXPECT_TRUE(m_doc.SaveModified());
    EXPECT_EQ(m_notifier.CountContaining(kAskToSaveText), 0) << "the opened project, then quit";
}

// ---- A failed open -------------------------------------------------------------------

// A damaged file, and a recent entry whose file has moved: the error is
// shown and the open project stays as it was, with the same objects, tree,
// object box, file, modified state (asked about first when it had changes),
// work folder and preview.
TEST_F(DocumentStateTest, AFailedOpenKeepsTheOpenProject) {
    QPage* pPage = AddPreviewPage(u"大事なページ");
    QPage* pDeleted = AddPreviewPage(u"ゴミ箱のページ");
    ContextCommand(pDeleted, ID_TREE_DELETE_PAGE);
    const wxString moved = PathInRoot("moved.kvq");
    ASSERT_TRUE(m_doc.OnSaveDocument(moved));
    fs::remove(moved.utf8_string());
    const wxString good = PathInRoot("good.kvq");
    ASSERT_TRUE(m_doc.OnSaveDocument(good));
    const std::string goodBytes = ReadBytes(m_root / u"good.kvq");
    WriteBytes(m_root / u"broken.kvq", goodBytes.substr(0, goodBytes.size() * 2 / 3));
    ASSERT_TRUE(SelectAndWaitForPreview(pPage));

    struct Case {
        const char* what;
        bool bModified;
        bool bRecent;
    };
    const Case cases[] = {
        {"damaged file, project unchanged", false, false},
        {"damaged file, project changed and not saved", true, false},
        {"moved recent file, project unchanged", false, true},
        {"moved recent file, project changed and not saved", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.bModified) pPage->SetTitle(u"保存していない題名");
        const std::vector<std::u16string> tree = Texts(*m_pTree);
        const std::vector<std::u16string> box = Texts(*m_pBox);
        const std::vector<QNode*> objects = test::Subtree(g_workspace.m_project);
        const test::TreeSnapshot work = test::Snapshot(ToFsPath(Site()->GetWorkFolder()));
        const std::u16string preview = AddressShown();
        ASSERT_EQ(m_doc.IsModified(), c.bModified);
        m_notifier.Clear();
        if (c.bModified) m_notifier.Answer(QID_NO);

        if (c.bRecent) {
            ASSERT_EQ(m_doc.GetRecentFile(1), moved);
            EXPECT_FALSE(m_doc.OpenRecentFile(1));
        } else {
            EXPECT_FALSE(m_doc.OpenDocumentFile(PathInRoot("broken.kvq")));
        }
        PumpEvents(300);
        EXPECT_EQ(m_notifier.CountContaining(kOpenFailedText), 1);
        EXPECT_EQ(Texts(*m_pTree), tree);
        EXPECT_EQ(Texts(*m_pBox), box);
        EXPECT_EQ(test::Subtree(g_workspace.m_project), objects);
        EXPECT_EQ(m_pTree->GetSelectedObject(), pPage);
        EXPECT_EQ(m_doc.GetPathName(), good);
        EXPECT_EQ(m_pFrame->GetTitle(), wxString("good.kvq - Zelk-Sitova"));
        EXPECT_EQ(m_doc.IsModified(), c.bModified);
        EXPECT_EQ(test::Snapshot(ToFsPath(Site()->GetWorkFolder())), work);
        EXPECT_EQ(Browser()->GetShownPageId(), pPage->GetId()) << "its page is still in the project";
        EXPECT_EQ(AddressShown(), preview);
        // Only the file that did not open leaves the recent list.
        EXPECT_EQ(m_doc.GetRecentFile(0), good);
        for (int i = 0; i < m_doc.GetRecentFileCount(); ++i) {
            EXPECT_NE(m_doc.GetRecentFile(i), PathInRoot("broken.kvq"));
            if (c.bRecent) {
                EXPECT_NE(m_doc.GetRecentFile(i), moved);
            }
        }

        // Back to the same start for the next case: the moved file in the
        // recent list again, behind the good one, and nothing changed.
        if (c.bRecent) {
            ASSERT_TRUE(m_doc.OnSaveDocument(moved));
            fs::remove(moved.utf8_string());
            ASSERT_TRUE(m_doc.OnSaveDocument(good));
        }
        m_doc.SetModifiedFlag(false);
    }
}

// ---- The preview ------------------------------------------------------------------

// The preview goes blank when its page leaves the project, however it
// leaves; a page that comes back builds again when it is chosen.
TEST_F(DocumentStateTest, ThePreviewGoesBlankWhenItsPageLeavesTheProject) {
    const wxString other = PathInRoot("other.kvq");
    ASSERT_TRUE(m_doc.OnSaveDocument(other));

    struct Case {
        const char* what;
        std::function<void(QPage*, QCategory*)> act;
    };
    const Case cases[] = {
        {"the page is deleted", [&](QPage* pPage, QCategory*) { ContextCommand(pPage, ID_TREE_DELETE_PAGE); }},
        {"its menu is deleted", [&](QPage*, QCategory* pMenu) { ContextCommand(pMenu, ID_TREE_DELETE_MENU); }},
        {"its site is deleted",
         [&](QPage*, QCategory*) {
             m_notifier.Answer(QID_YES);
             ContextCommand(Site(), ID_TREE_DELETE_SITE);
         }},
        {"a new project", [&](QPage*, QCategory*) { ASSERT_TRUE(m_doc.FileNew()); }},
        {"another project is opened", [&](QPage*, QCategory*) { ASSERT_TRUE(m_doc.OpenDocumentFile(other)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_doc.SetModifiedFlag(false);
        ASSERT_TRUE(m_doc.FileNew());
        // A page in a menu below the top menu, shown in the preview.
        QCategory* pMenu = AddMenuToTop();
        QPage* pPage = AddPreviewPage(u"消えるページ");
        ASSERT_GT(DropObject(*pPage, *pMenu, false), 0);
        m_pTree->Rebuild(nullptr);
        ASSERT_TRUE(SelectAndWaitForPreview(pPage));
        m_doc.SetModifiedFlag(false);

        c.act(pPage, pMenu);
        if (HasFatalFailure()) return;
        EXPECT_TRUE(WaitForStartPage()) << Utf8(Browser()->GetBrowser()->GetLocationURL());
        EXPECT_TRUE(Browser()->GetLastObjectId().IsNull());
    }

    // A deleted page dragged back from the object box shows again.
    m_doc.SetModifiedFlag(false);
    ASSERT_TRUE(m_doc.FileNew());
    QPage* pPage = AddPreviewPage(u"戻るページ");
    ASSERT_TRUE(SelectAndWaitForPreview(pPage));
    ContextCommand(pPage, ID_TREE_DELETE_PAGE);
    ASSERT_TRUE(WaitForStartPage());
    ASSERT_GT(DropObject(*pPage, *TopMenu(), false), 0);
    m_pTree->Rebuild(nullptr);
    EXPECT_TRUE(SelectAndWaitForPreview(pPage));
}

// ---- Commands that cannot act ------------------------------------------------------

// The top menu "TOP" stands in its class: its context menu offers the
// creations but neither duplicate nor delete; a normal menu offers all four.
TEST_F(DocumentStateTest, TheTopMenuOffersNeitherDuplicateNorDelete) {
    QCategory* pMenu = AddMenuToTop();
    ASSERT_EQ(TopMenu()->m_strName, u"TOP");
    struct Case {
        const QNode* pObject;
        bool bDuplicateAndDelete;
    };
    for (const Case& c : {Case{TopMenu(), false}, Case{pMenu, true}}) {
        SCOPED_TRACE(Utf8(c.pObject->m_strName));
        m_pTree->EnsureVisible(Item(c.pObject));
        wxMenu menu;
        ASSERT_TRUE(m_pTree->PrepareContextMenu(LabelPoint(m_pTree, Item(c.pObject)), menu));
        EXPECT_TRUE(menu.IsEnabled(QTreeCtrl::MenuIdOf(ID_TREE_MENU_NEW_MENU)));
        EXPECT_TRUE(menu.IsEnabled(QTreeCtrl::MenuIdOf(ID_TREE_MENU_NEW_PAGE)));
        EXPECT_EQ(menu.IsEnabled(QTreeCtrl::MenuIdOf(ID_TREE_DUPLICATE_MENU)), c.bDuplicateAndDelete);
        EXPECT_EQ(menu.IsEnabled(QTreeCtrl::MenuIdOf(ID_TREE_DELETE_MENU)), c.bDuplicateAndDelete);
    }
}

// ---- Questions before what cannot be undone ----------------------------------------

// Deleting a site asks, naming the site: "いいえ" leaves everything as it
// was, "はい" deletes it.
TEST_F(DocumentStateTest, DeletingASiteAsksFirst) {
    Site()->SetName(u"雑貨の店");
    AddPreviewPage(u"店のページ");
    m_pTree->Rebuild(nullptr);
    const wxString path = PathInRoot("site.kvq");
    ASSERT_TRUE(m_doc.OnSaveDocument(path));
    QSite* pSite = Site();
    const std::vector<std::u16string> tree = Texts(*m_pTree);
    const std::vector<std::u16string> box = Texts(*m_pBox);
    const std::vector<QNode*> objects = test::Subtree(g_workspace.m_project);

    m_notifier.Clear();
    m_notifier.Answer(QID_NO);
    ContextCommand(pSite, ID_TREE_DELETE_SITE);
    ASSERT_EQ(m_notifier.Messages().size(), 1u);
    const auto& question = m_notifier.Messages()[0];
    EXPECT_NE(question.text.find(u"サイト「雑貨の店」を削除しますか?"), std::u16string::npos) << Utf8(question.text);
    EXPECT_EQ(question.style, QMB_YESNO | QMB_ICONQUESTION);
    EXPECT_EQ(test::Subtree(g_workspace.m_project), objects);
    EXPECT_EQ(Texts(*m_pTree), tree);
    EXPECT_EQ(Texts(*m_pBox), box);
    EXPECT_EQ(g_workspace.m_project.m_objectBox.m_objects.GetCount(), 0);
    EXPECT_FALSE(m_doc.IsModified());

    m_notifier.Clear();
    m_notifier.Answer(QID_YES);
    ContextCommand(pSite, ID_TREE_DELETE_SITE);
    EXPECT_EQ(m_notifier.Messages().size(), 1u);
    EXPECT_EQ(g_workspace.m_project.m_sites.GetCount(), 0);
    EXPECT_EQ(Texts(*m_pTree), std::vector<std::u16string>{u"プロジェクト"});
    EXPECT_TRUE(m_doc.IsModified());
}

// Emptying the object box asks in the program's own message box, naming
// what it holds; the answer is a real click on its button.
TEST_F(DocumentStateTest, EmptyingTheObjectBoxAsksFirst) {
    QPage* pPage = AddPreviewPage(u"春の新作");
    ContextCommand(pPage, ID_TREE_DELETE_PAGE);
    const wxString path = PathInRoot("box.kvq");
    ASSERT_TRUE(m_doc.OnSaveDocument(path));
    const std::vector<std::u16string> box = Texts(*m_pBox);
    ASSERT_EQ(box, (std::vector<std::u16string>{u"ゴミ箱", u"春の新作"}));
    RealMessageBoxes real;

    {
        ClickInMessageBox answer(wxID_NO);
        Click(m_pProjectView->GetEmptyButton());
        ASSERT_TRUE(PumpUntil([&] { return answer.Clicked(); }, 10000));
        PumpEvents(200);
        EXPECT_EQ(answer.ButtonLabel(), wxString::FromUTF8("いいえ(&N)"));
        EXPECT_TRUE(answer.Message().Contains(wxString::FromUTF8("ページ「春の新作」"))) << Utf8(FromWx(answer.Message()));
    }
    EXPECT_EQ(g_workspace.m_project.m_objectBox.m_objects.GetCount(), 1);
    EXPECT_EQ(pPage->m_pParent, &g_workspace.m_project.m_objectBox);
    EXPECT_EQ(Texts(*m_pBox), box);
    EXPECT_FALSE(m_doc.IsModified());

    {
        ClickInMessageBox answer(wxID_YES);
        Click(m_pProjectView->GetEmptyButton());
        ASSERT_TRUE(PumpUntil([&] { return answer.Clicked(); }, 10000));
        PumpEvents(200);
        EXPECT_EQ(answer.ButtonLabel(), wxString::FromUTF8("はい(&Y)"));
    }
    EXPECT_EQ(g_workspace.m_project.m_objectBox.m_objects.GetCount(), 0);
    EXPECT_EQ(Texts(*m_pBox), std::vector<std::u16string>{u"ゴミ箱"});
}

}  // namespace
}  // namespace zelk
