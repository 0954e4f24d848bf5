// The document: new, save and open through its commands, the modified flag,
// the questions before a project is replaced, the recent projects, and what
// a failed save or open leaves behind. Everything runs on a real program
// root in a temporary folder, with real project files.

#include "frame/CMainFrame.h"
#include "frame/CTvix2App.h"
#include "frame/CTvix2Doc.h"
#include "frame/QProgressWindowImpl.h"
#include "model/QClass.h"
#include "model/QProjectFile.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "tests/frame/UiTest.h"
#include "tests/model/RootFixture.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <set>

namespace zelk {
namespace {

using testing::PumpUntil;
using testing::ReadBytes;
using testing::RecordingNotifier;
using testing::ScopedRoot;
using testing::WriteBytes;
namespace fs = std::filesystem;

constexpr char16_t kOpenFailedText[] = u"開けませんでした";
constexpr char16_t kSaveFailedText[] = u"保存できませんでした";
constexpr char16_t kAskToSaveText[] = u"への変更を保存しますか";

QSite* FirstSite() { return g_workspace.m_project.m_sites.GetAt(0); }

// A progress window maker that uses the real window and remembers what it
// showed, so a test can tell that an open showed the window and closed it.
class WatchingFactory : public QProgressWindowFactory {
public:
    class Window : public QProgressWindow {
    public:
        explicit Window(WatchingFactory& owner) : m_owner(owner) {}
        bool Open(QProgressState& state) override {
            const bool bOpened = m_real.Open(state);
            if (bOpened && m_real.GetDialog()->IsShown()) ++m_owner.m_nShown;
            return bOpened;
        }
        void Pump() override {
            m_real.Pump();
            if (m_real.GetDialog()) m_owner.m_texts.insert(m_real.GetDialog()->GetTextControl()->GetValue());
        }
        void Close() override {
            // What the window shows at the end counts too: a quick open
            // may never have reached a pump.
            if (m_real.GetDialog()) {
                m_real.GetDialog()->ApplyState();
                m_owner.m_texts.insert(m_real.GetDialog()->GetTextControl()->GetValue());
            }
            m_real.Close();
            ++m_owner.m_nClosed;
        }

    private:
        WatchingFactory& m_owner;
        QModelessProgressWindow m_real;
    };

    std::unique_ptr<QProgressWindow> CreateProgressWindow() override { return std::make_unique<Window>(*this); }

    int m_nShown = 0;
    int m_nClosed = 0;
    std::set<wxString> m_texts;
};

// A fresh program root whose settings are not loaded yet, a notifier that
// records the questions, and a document whose file dialog answers from
// NextPath().
class DocumentTest : public ::testing::Test {
protected:
    DocumentTest() : m_savedRoot(g_workspace.m_strRootFolder) {
        g_bSettingsLoaded = false;
        g_workspace.m_dataSources.Clear();
        g_workspace.m_strRootFolder = m_root.Root();
        g_workspace.SetProgressWindowFactory(&m_factory);
        m_doc.SetPathPrompt([this](bool bSave, const wxString& defaultName) {
            m_prompts.push_back({bSave, defaultName});
            wxString answer = m_nextPath;
            m_nextPath.clear();
            return answer;
        });
        m_doc.LoadRecentFiles(Native(u"recent.ini"));
    }
    ~DocumentTest() override {
        m_doc.SetFrame(nullptr);
        if (m_pFrame) m_pFrame->Destroy();
        testing::PumpEvents(20);
        g_workspace.SetProgressWindowFactory(nullptr);
        g_workspace.m_pDocument = nullptr;
        g_workspace.m_project.Reset();
        g_workspace.m_dataSources.Clear();
        g_workspace.m_strRootFolder = m_savedRoot;
        g_bSettingsLoaded = false;
    }

    // A path inside the root, as the file system names it.
    wxString Native(std::u16string_view relative) const {
        return wxString::FromUTF8((m_root.FsPath() / fs::path(testing::Utf8(relative))).string());
    }
    void AnswerPrompt(const wxString& path) { m_nextPath = path; }

    // The document's menu command, as the application passes it on.
    void Command(int nId) {
        wxCommandEvent event(wxEVT_MENU, nId);
        m_doc.ProcessEventLocally(event);
    }

    // A saved project whose site has the name; returns its path.
    wxString SaveProjectNamed(std::u16string_view name, std::u16string_view file) {
        m_notifier.Answer(QID_NO);
        EXPECT_TRUE(m_doc.FileNew());
        FirstSite()->SetName(name);
        const wxString path = Native(file);
        EXPECT_TRUE(m_doc.OnSaveDocument(path));
        return path;
    }

    CMainFrame& AttachMainFrame() {
        m_pFrame = new CMainFrame;
        m_doc.SetFrame(m_pFrame);
        return *m_pFrame;
    }

    ScopedRoot m_root;
    std::u16string m_savedRoot;
    RecordingNotifier m_notifier;
    WatchingFactory m_factory;
    CTvix2Doc m_doc{ID_FILE_MRU_FILE1};
    wxString m_nextPath;
    std::vector<std::pair<bool, wxString>> m_prompts;
    CMainFrame* m_pFrame = nullptr;
};

TEST_F(DocumentTest, FirstNewLoadsTheSettingsAndMakesAnUnnamedProjectWithOneSite) {
    Command(ID_FILE_NEW);

    EXPECT_TRUE(g_bSettingsLoaded);
    EXPECT_EQ(g_workspace.GetRootFolder(), m_root.Root());
    EXPECT_EQ(g_workspace.m_pDocument, &m_doc);
    EXPECT_EQ(g_workspace.m_project.m_sites.GetCount(), 1);
    EXPECT_EQ(m_doc.GetFileNewCount(), 1);
    EXPECT_TRUE(m_doc.GetPathName().empty());
    EXPECT_EQ(m_doc.GetTitle(), wxString::FromUTF8("無題"));
    // Nothing of a new project is the user's yet: closing it asks nothing.
    EXPECT_FALSE(m_doc.IsModified());
    m_notifier.Clear();
    EXPECT_TRUE(m_doc.SaveModified());
    EXPECT_EQ(m_notifier.CountContaining(kAskToSaveText), 0);
}

TEST_F(DocumentTest, EveryChangeOfTheModelMarksTheProjectModified) {
    ASSERT_TRUE(m_doc.FileNew());
    m_doc.SetModifiedFlag(false);
    EXPECT_FALSE(m_doc.IsModified());

    FirstSite()->SetTitle(u"店のサイト");
    EXPECT_TRUE(m_doc.IsModified());

    ASSERT_TRUE(m_doc.OnSaveDocument(Native(u"shop.kvq")));
    EXPECT_FALSE(m_doc.IsModified());
    // A change deep in the tree counts as much as one at the top.
    QNode* pClass = FirstSite()->m_classes.GetAt(0);
    ASSERT_NE(pClass, nullptr);
    pClass->SetEnabled(false);
    EXPECT_TRUE(m_doc.IsModified());
}

TEST_F(DocumentTest, SaveAndOpenThroughTheMenuCommandsBringTheProjectBack) {
    ASSERT_TRUE(m_doc.FileNew());
    FirstSite()->SetName(u"雑貨の店");

    // A name without an extension gets ".kvq".
    AnswerPrompt(Native(u"zakka"));
    Command(ID_FILE_SAVE);
    const wxString path = Native(u"zakka.kvq");
    ASSERT_TRUE(fs::is_regular_file(path.utf8_string()));
    EXPECT_EQ(m_doc.GetPathName(), path);
    EXPECT_EQ(m_doc.GetTitle(), "zakka.kvq");
    EXPECT_FALSE(m_doc.IsModified());

    // Saving again goes to the same file without asking.
    FirstSite()->SetTitle(u"二度目");
    Command(ID_FILE_SAVE);
    EXPECT_EQ(m_prompts.size(), 1u);
    EXPECT_FALSE(m_doc.IsModified());

    m_notifier.Clear();
    Command(ID_FILE_NEW);
    EXPECT_EQ(m_notifier.CountContaining(kAskToSaveText), 0) << "nothing was changed since the save";
    EXPECT_NE(FirstSite()->GetName(), u"雑貨の店");
    EXPECT_TRUE(m_doc.GetPathName().empty());

    m_notifier.Answer(QID_NO);
    AnswerPrompt(path);
    Command(ID_FILE_OPEN);
    ASSERT_EQ(g_workspace.m_project.m_sites.GetCount(), 1);
    EXPECT_EQ(FirstSite()->GetName(), u"雑貨の店");
    EXPECT_EQ(FirstSite()->GetTitle(), u"二度目");
    EXPECT_EQ(m_doc.GetPathName(), path);
    EXPECT_FALSE(m_doc.IsModified()) << "the settings were loaded before, so the opened project is unchanged";
    EXPECT_EQ(m_notifier.CountContaining(kOpenFailedText), 0);
}

TEST_F(DocumentTest, TheRecentListKeepsEightNewestFirstInTheRootAndOpensFromTheMenu) {
    ASSERT_TRUE(m_doc.FileNew());
    for (int i = 0; i < 10; ++i) {
        FirstSite()->SetName(u"site " + std::u16string(1, static_cast<char16_t>(u'0' + i)));
        AnswerPrompt(Native(u"p" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u".kvq"));
        ASSERT_TRUE(m_doc.FileSaveAs());
    }
    ASSERT_EQ(m_doc.GetRecentFileCount(), kRecentFileCount);
    EXPECT_EQ(m_doc.GetRecentFile(0), Native(u"p9.kvq"));
    EXPECT_EQ(m_doc.GetRecentFile(7), Native(u"p2.kvq"));

    // The list lives in the root and comes back in a new document.
    {
        CTvix2Doc other(ID_FILE_MRU_FILE1);
        other.LoadRecentFiles(Native(u"recent.ini"));
        ASSERT_EQ(other.GetRecentFileCount(), kRecentFileCount);
        EXPECT_EQ(other.GetRecentFile(0), Native(u"p9.kvq"));
        EXPECT_EQ(other.GetRecentFile(7), Native(u"p2.kvq"));
    }

    // The menu shows it; its fifth entry opens p5.
    CMainFrame& frame = AttachMainFrame();
    wxMenu* pRecent = frame.GetRecentProjectMenu();
    ASSERT_NE(pRecent, nullptr);
    EXPECT_NE(pRecent->FindItem(ID_FILE_MRU_FILE1 + 7), nullptr);
    m_notifier.Answer(QID_NO);
    Command(ID_FILE_MRU_FILE1 + 4);
    EXPECT_EQ(FirstSite()->GetName(), u"site 5");
    EXPECT_EQ(m_doc.GetRecentFile(0), Native(u"p5.kvq"));
    EXPECT_EQ(frame.GetTitle(), wxString("p5.kvq - Zelk-Sitova"));
}

TEST_F(DocumentTest, SaveModifiedFollowsTheAnswer) {
    struct Case {
        int nAnswer;
        bool bGoesOn;
        bool bSaved;
    };
    const Case cases[] = {{QID_YES, true, true}, {QID_NO, true, false}, {QID_CANCEL, false, false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nAnswer);
        m_notifier.Answer(QID_NO);
        ASSERT_TRUE(m_doc.FileNew());
        FirstSite()->SetName(u"変更");
        const wxString path = Native(u"answer" + std::u16string(1, static_cast<char16_t>(u'0' + n++)) + u".kvq");
        AnswerPrompt(path);
        m_notifier.Clear();
        m_notifier.Answer(c.nAnswer);
        EXPECT_EQ(m_doc.SaveModified(), c.bGoesOn);
        ASSERT_EQ(m_notifier.CountContaining(kAskToSaveText), 1);
        EXPECT_EQ(m_notifier.Messages()[0].style, QMB_YESNOCANCEL | QMB_ICONQUESTION);
        EXPECT_EQ(fs::exists(path.utf8_string()), c.bSaved);
    }

    // Cancelling the question of a new project keeps the project as it is.
    FirstSite()->SetName(u"残る");
    m_notifier.Answer(QID_CANCEL);
    EXPECT_FALSE(m_doc.FileNew());
    EXPECT_EQ(FirstSite()->GetName(), u"残る");
}

TEST_F(DocumentTest, AFailedSaveIsReportedAndTheProjectStaysModified) {
    const wxString good = SaveProjectNamed(u"最初", u"good.kvq");
    FirstSite()->SetName(u"まだ保存していない");
    ASSERT_TRUE(m_doc.IsModified());

    // A file cannot be made below a file.
    WriteBytes(m_root / u"plain.txt", "text");
    AnswerPrompt(Native(u"plain.txt/inside.kvq"));
    m_notifier.Clear();
    EXPECT_FALSE(m_doc.FileSaveAs());
    EXPECT_EQ(m_notifier.CountContaining(kSaveFailedText), 1);
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_EQ(m_doc.GetPathName(), good) << "the document keeps the file it came from";
    EXPECT_EQ(m_doc.GetRecentFile(0), good);

    // Asked before a new project, a save that fails keeps the project: the
    // document's own file has become a folder, which no save replaces.
    ASSERT_TRUE(m_doc.OnSaveDocument(good));
    FirstSite()->SetName(u"変更あり");
    fs::remove(good.utf8_string());
    fs::create_directory(good.utf8_string());
    m_notifier.Clear();
    m_notifier.Answer(QID_YES);
    EXPECT_FALSE(m_doc.FileNew());
    EXPECT_EQ(m_notifier.CountContaining(kSaveFailedText), 1);
    EXPECT_EQ(FirstSite()->GetName(), u"変更あり");
    EXPECT_TRUE(m_doc.IsModified());
}

// Before any project was made (a damaged file named at start-up) there is
// no project to keep: a new one takes its place, with no file, so nothing
// half read can be saved over the damaged file.
TEST_F(DocumentTest, AFailedOpenBeforeAnyProjectLeavesANewUnnamedOne) {
    WriteBytes(m_root / u"broken.kvq", "this is no project");
    CTvix2Doc fresh(ID_FILE_MRU_FILE1);
    fresh.SetPathPrompt([](bool, const wxString&) { return wxString(); });
    EXPECT_FALSE(fresh.OpenDocumentFile(Native(u"broken.kvq")));
    EXPECT_EQ(m_notifier.CountContaining(kOpenFailedText), 1);
    EXPECT_TRUE(fresh.GetPathName().empty());
    EXPECT_EQ(g_workspace.m_pDocument, &fresh);
    EXPECT_EQ(g_workspace.m_project.m_sites.GetCount(), 1) << "a new project, with its site";
    EXPECT_FALSE(fresh.IsModified());
    EXPECT_FALSE(fresh.FileSave()) << "it asks for a file, and cancelling writes nothing";
    EXPECT_EQ(ReadBytes(m_root / u"broken.kvq"), "this is no project");
}

TEST_F(DocumentTest, OpeningShowsTheProgressWindowAndClosesIt) {
    const wxString path = SaveProjectNamed(u"進行", u"progress.kvq");
    m_factory.m_nShown = m_factory.m_nClosed = 0;
    m_notifier.Answer(QID_NO);
    ASSERT_TRUE(m_doc.OpenDocumentFile(path));

    EXPECT_EQ(m_factory.m_nShown, 1);
    EXPECT_EQ(m_factory.m_nClosed, 1);
    EXPECT_FALSE(g_workspace.m_progress.IsWindowOpen());
    bool bSawSiteText = false;
    for (const wxString& text : m_factory.m_texts) bSawSiteText |= text.Contains(wxString::FromUTF8("進行"));
    EXPECT_TRUE(bSawSiteText) << "the window showed the open's texts";
    // No progress window stays on the screen.
    EXPECT_TRUE(PumpUntil([] {
        for (wxWindow* pWindow : wxTopLevelWindows)
            if (dynamic_cast<QModelessMessageDialog*>(pWindow)) return false;
        return true;
    }));
}

TEST_F(DocumentTest, AProjectOpenedBeforeAnyNewLoadsTheSettingsAndCountsAsUnchanged) {
    const wxString path = SaveProjectNamed(u"起動時", u"start.kvq");
    g_bSettingsLoaded = false;
    g_workspace.m_dataSources.Clear();
    CTvix2Doc fresh(ID_FILE_MRU_FILE1);
    fresh.SetPathPrompt([](bool, const wxString&) { return wxString(); });
    m_notifier.Clear();

    ASSERT_TRUE(fresh.OpenDocumentFile(path));
    EXPECT_TRUE(g_bSettingsLoaded);
    EXPECT_EQ(FirstSite()->GetName(), u"起動時");
    // The project is as its file has it: closing asks nothing.
    EXPECT_FALSE(fresh.IsModified());
    EXPECT_TRUE(fresh.SaveModified());
    EXPECT_EQ(m_notifier.CountContaining(kAskToSaveText), 0);
}

TEST_F(DocumentTest, PanesHearOfEveryReplacedProjectAndTheWindowKeepsItsPlace) {
    auto* pFrame = new wxFrame(nullptr, wxID_ANY, "doc", wxPoint(40, 30), wxSize(500, 400));
    auto* pPane = new wxPanel(pFrame);
    int nFrameUpdates = 0;
    int nPaneUpdates = 0;
    pFrame->Bind(QEVT_INITIAL_UPDATE, [&](wxCommandEvent&) { ++nFrameUpdates; });
    pPane->Bind(QEVT_INITIAL_UPDATE, [&](wxCommandEvent&) { ++nPaneUpdates; });
    pFrame->Show();
    testing::PumpEvents(50);
    m_doc.SetFrame(pFrame);

    ASSERT_TRUE(m_doc.FileNew());
    EXPECT_FALSE(g_workspace.m_bMainWindowSaved) << "the first new keeps no place";
    const wxString path = Native(u"panes.kvq");
    ASSERT_TRUE(m_doc.OnSaveDocument(path));
    ASSERT_TRUE(m_doc.FileNew());
    EXPECT_TRUE(g_workspace.m_bMainWindowSaved);
    const wxRect rect = pFrame->GetRect();
    EXPECT_EQ(g_workspace.m_rcMainWindow.left, rect.GetLeft());
    EXPECT_EQ(g_workspace.m_rcMainWindow.bottom, rect.GetBottom() + 1);
    m_notifier.Answer(QID_NO);
    ASSERT_TRUE(m_doc.OpenDocumentFile(path));

    EXPECT_EQ(nFrameUpdates, 3);
    EXPECT_EQ(nPaneUpdates, 3) << "each window hears it once, not again from its children";
    EXPECT_EQ(pFrame->GetTitle(), wxString("panes.kvq - Zelk-Sitova"));
    m_doc.SetFrame(nullptr);
    pFrame->Destroy();
    g_workspace.m_bMainWindowSaved = false;
}

TEST_F(DocumentTest, AFileDroppedOnTheWindowIsOpenedAfterTheDrop) {
    const wxString path = SaveProjectNamed(u"落とした", u"dropped.kvq");
    m_notifier.Answer(QID_NO);
    ASSERT_TRUE(m_doc.FileNew());
    m_doc.SetModifiedFlag(false);

    CTvix2DropTarget target(m_doc);
    wxArrayString files;
    files.Add(path);
    files.Add(Native(u"second.kvq"));
    EXPECT_TRUE(target.OnDropFiles(0, 0, files));
    EXPECT_TRUE(m_doc.GetPathName().empty()) << "nothing opens inside the drop";
    EXPECT_TRUE(PumpUntil([&] { return m_doc.GetPathName() == path; }));
    EXPECT_EQ(FirstSite()->GetName(), u"落とした");
}

}  // namespace
}  // namespace zelk
