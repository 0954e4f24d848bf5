// The browser pane in a real main window under the virtual display: a new
// project of the default template, pages built into their preview files
// when they are selected, the web view showing them (checked by running
// scripts in the page), the tool bars, element changes and the layout.

#include "frame/CListpreviewie.h"
#include "frame/CMainFrame.h"
#include "frame/CTvix2Doc.h"
#include "frame/QBrowserView.h"
#include "frame/WxText.h"
#include "frame/controls/QControlMessages.h"
#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QPage.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "model/util/FileUrl.h"
#include "model/util/PathForm.h"
#include "tests/frame/MainWindowFixture.h"
#include "tests/frame/UiTest.h"
#include "tests/model/RootFixture.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include <filesystem>
#include <string>

namespace zelk {
namespace {

using testing::PumpEvents;
using testing::PumpUntil;
using testing::ReadBytes;
using testing::RecordingNotifier;
using testing::ScopedRoot;
using testing::Utf8;
using testing::WriteBytes;
namespace fs = std::filesystem;

// Loads in the web view are slow on a busy machine.
constexpr int kLoadTimeout = 20000;

std::string U8(const wxString& text) { return std::string(text.utf8_str()); }

// A shop of the default template in a new project: two menus below the top
// menu with one page each (the first with a content), a menu that links to
// the second menu and one that links to an address.
class BrowserViewTest : public testing::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure()) return;
        m_pView = m_pFrame->GetBrowserView();
        ASSERT_NE(m_pView, nullptr);

        m_pSite = FirstSite();
        ASSERT_NE(m_pSite, nullptr);
        QCategory& top = *m_pSite->m_classes.GetAt(0)->m_menus.GetAt(0);
        m_pNews = AddMenu(top, u"新着");
        m_pSpring = AddPage(*m_pNews, u"春の新作");
        auto pContent = std::make_unique<QContent>();
        pContent->InitNew();
        pContent->SetBody(u"<p id=\"spring-body\">桜色の器が入荷しました。</p>");
        m_pContent = pContent.get();
        m_pSpring->AddChild(std::move(pContent));
        m_pContent->SetTemplate(u"本文.content");
        m_pFeature = AddMenu(top, u"特集");
        m_pSummer = AddPage(*m_pFeature, u"夏の特集");
        m_pLink = AddMenu(top, u"特集へ");
        m_pLink->SetLinkObject(m_pFeature->GetId());
        m_pUrlLink = AddMenu(top, u"外部");
        m_pUrlLink->SetLinkUrl(u"https://example.com/");
    }


    static QCategory* AddMenu(QCategory& parent, std::u16string_view name) {
        auto pMenu = std::make_unique<QCategory>();
        pMenu->InitNew();
        pMenu->SetName(name);
        pMenu->SetTitle(name);
        QCategory* p = pMenu.get();
        parent.AddCategory(std::move(pMenu));
        return p;
    }
    static QPage* AddPage(QCategory& menu, std::u16string_view title) {
        auto pPage = std::make_unique<QPage>();
        pPage->InitNew();
        pPage->SetName(title);
        pPage->SetTitle(title);
        pPage->SetTemplateName(u"標準.html");
        QPage* p = pPage.get();
        menu.AddPage(std::move(pPage));
        return p;
    }

    // The preview file of a page: the output folder, the menu's folder,
    // the page's file name.
    std::u16string PreviewFileOf(const QPage& page) const {
        std::u16string file = m_pSite->GetOutputFolder();
        static_cast<const QCategory*>(page.m_pParent)->GetFolderPath(file);
        return file + page.GetFileName() + u".html";
    }

    // Posts the selection to the pane, as the project view relays it.
    void Select(const QNode* pObject) {
        PostControlMessage(m_pView, QObjectSelectedEvent(pObject ? pObject->GetId() : QObjectId::Null()));
    }
    // Selects and waits until the pane shows the address (and has loaded).
    bool SelectAndWaitFor(const QNode* pObject, const std::u16string& url) {
        Select(pObject);
        return PumpUntil([&] { return m_pView->IsLoaded() && AddressShown() == url; }, kLoadTimeout);
    }

    std::u16string AddressShown() const { return FromWx(m_pView->GetAddressEdit()->GetValue()); }

    // Runs a script in the shown page and gives its result as text.
    wxString Run(const wxString& script) {
        wxString out;
        EXPECT_TRUE(m_pView->GetBrowser()->GetWebView()->RunScript(script, &out)) << U8(script);
        return out;
    }

    QBrowserView* m_pView = nullptr;
    QSite* m_pSite = nullptr;
    QCategory *m_pNews = nullptr, *m_pFeature = nullptr, *m_pLink = nullptr, *m_pUrlLink = nullptr;
    QPage *m_pSpring = nullptr, *m_pSummer = nullptr;
    QContent* m_pContent = nullptr;
};

TEST_F(BrowserViewTest, SelectingAPageBuildsItsPreviewAndShowsIt) {
    const std::u16string file = PreviewFileOf(*m_pSpring);
    ASSERT_FALSE(fs::exists(ToFsPath(file))) << "nothing is built before the selection";
    EXPECT_TRUE(m_pView->GetCurrentUrl().empty()) << "nothing is shown at start";

    const std::u16string url = PathToFileUrl(file);
    ASSERT_TRUE(SelectAndWaitFor(m_pSpring, url)) << Utf8(AddressShown());
    EXPECT_TRUE(fs::is_regular_file(ToFsPath(file)));
    EXPECT_EQ(m_pView->GetCurrentUrl(), url);
    std::u16string shownFile;
    ASSERT_TRUE(FileUrlToPath(AddressShown(), shownFile));
    EXPECT_EQ(shownFile, file);
    EXPECT_TRUE(Run("document.title").StartsWith(wxString::FromUTF8("春の新作 | ")));
    EXPECT_EQ(U8(Run("document.getElementById('spring-body').textContent")), "桜色の器が入荷しました。");
    for (const auto& message : m_notifier.Messages()) ADD_FAILURE() << Utf8(message.text);
}

TEST_F(BrowserViewTest, AContentLeavesThePreviewAndItsPageShowsTheRebuiltFile) {
    const std::u16string file = PreviewFileOf(*m_pSpring);
    const std::u16string url = PathToFileUrl(file);
    ASSERT_TRUE(SelectAndWaitFor(m_pSpring, url));
    const std::string before = ReadBytes(file);

    // An edit, then the content: nothing is built or shown anew.
    m_pSpring->SetTitle(u"春の新作セール");
    Select(m_pContent);
    PumpEvents(400);
    EXPECT_EQ(m_pView->GetLastObjectId(), m_pContent->GetId());
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_TRUE(m_pView->IsLoaded());
    EXPECT_EQ(AddressShown(), url);
    EXPECT_TRUE(Run("document.title").StartsWith(wxString::FromUTF8("春の新作 | ")));

    // The page again: the file is rewritten under the same address, and the
    // web view shows the new file, not what it had in memory.
    Select(m_pSpring);
    ASSERT_TRUE(PumpUntil(
        [&] { return Run("document.title").StartsWith(wxString::FromUTF8("春の新作セール | ")); }, kLoadTimeout));
    EXPECT_NE(ReadBytes(file), before);
    EXPECT_TRUE(PumpUntil([&] { return m_pView->IsLoaded(); }, kLoadTimeout));
    EXPECT_EQ(AddressShown(), url);
}

TEST_F(BrowserViewTest, MenusSitesAndLinksShowThePageTheyStandFor) {
    const std::u16string spring = PathToFileUrl(PreviewFileOf(*m_pSpring));
    const std::u16string summer = PathToFileUrl(PreviewFileOf(*m_pSummer));

    ASSERT_TRUE(SelectAndWaitFor(m_pNews, spring)) << "a normal menu shows its first page";
    ASSERT_TRUE(SelectAndWaitFor(m_pLink, summer)) << "a link menu shows the page of what it links to";
    EXPECT_TRUE(Run("document.title").StartsWith(wxString::FromUTF8("夏の特集 | ")));

    // An address link, the site and its class (whose first menu is the top
    // menu) show nothing new.
    for (const QNode* pObject : {static_cast<const QNode*>(m_pUrlLink), static_cast<const QNode*>(m_pSite),
                                 static_cast<const QNode*>(m_pSite->m_classes.GetAt(0))}) {
        Select(pObject);
        PumpEvents(300);
        EXPECT_EQ(m_pView->GetLastObjectId(), pObject->GetId());
        EXPECT_EQ(m_pView->GetCurrentUrl(), summer) << Utf8(pObject->GetName());
        EXPECT_EQ(AddressShown(), summer);
    }

    // Back and forward through the browser bar.
    PostControlMessage(m_pView, QControlEvent(QM_BUTTON_CLICKED, 0, IDC_BROWSER_TOOLBAR));
    ASSERT_TRUE(PumpUntil([&] { return AddressShown() == spring; }, kLoadTimeout));
    PostControlMessage(m_pView, QControlEvent(QM_BUTTON_CLICKED, 1, IDC_BROWSER_TOOLBAR));
    ASSERT_TRUE(PumpUntil([&] { return AddressShown() == summer; }, kLoadTimeout));
}

TEST_F(BrowserViewTest, ALinkMenuChainThatComesBackShowsNothing) {
    const std::u16string spring = PathToFileUrl(PreviewFileOf(*m_pSpring));
    ASSERT_TRUE(SelectAndWaitFor(m_pSpring, spring));
    QCategory* pOther = AddMenu(*m_pSite->m_classes.GetAt(0)->m_menus.GetAt(0), u"戻るリンク");
    pOther->SetLinkObject(m_pLink->GetId());
    m_pLink->SetLinkObject(pOther->GetId());
    Select(m_pLink);
    PumpEvents(300);
    EXPECT_EQ(m_pView->GetLastObjectId(), m_pLink->GetId());
    EXPECT_EQ(AddressShown(), spring);
}

TEST_F(BrowserViewTest, ANewProjectBuildsItsFirstSelectionEvenUnderAKnownIdentifier) {
    const std::u16string file = PreviewFileOf(*m_pSpring);
    ASSERT_TRUE(SelectAndWaitFor(m_pSpring, PathToFileUrl(file)));
    fs::remove(ToFsPath(file));

    // A project opened again from its file brings back the same
    // identifiers; the pane forgets what it previewed when a project comes.
    wxCommandEvent update(QEVT_INITIAL_UPDATE, m_pView->GetId());
    m_pView->ProcessWindowEventLocally(update);
    EXPECT_TRUE(m_pView->GetLastObjectId().IsNull());
    Select(m_pSpring);
    EXPECT_TRUE(PumpUntil([&] { return fs::exists(ToFsPath(file)); }, kLoadTimeout));
}

// Preview files and the images they show are rewritten under the same
// names: neither a page nor its images may come from the web view's memory.
TEST_F(BrowserViewTest, NavigationNeverShowsACachedCopy) {
    auto writePicture = [&](int nWidth) {
        wxImage image(nWidth, 4);
        ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(ToFsPath(m_root / u"pic.png").string()), wxBITMAP_TYPE_PNG));
    };
    auto showAndMeasure = [&](std::u16string_view name, std::u16string_view fragment = {}) {
        const std::u16string url = PathToFileUrl(m_root / name, fragment);
        m_pView->Navigate(url);
        EXPECT_FALSE(m_pView->IsLoaded());
        EXPECT_TRUE(PumpUntil([&] { return m_pView->IsLoaded(); }, kLoadTimeout)) << Utf8(url);
        EXPECT_EQ(AddressShown(), url);
        return U8(Run("document.getElementById('pic').naturalWidth"));
    };
    const std::string page = "<html><body><img id=\"pic\" src=\"pic.png\"><p id=\"end\">end</p></body></html>";
    WriteBytes(m_root / u"a.html", page);
    WriteBytes(m_root / u"b.html", page);

    writePicture(10);
    EXPECT_EQ(showAndMeasure(u"a.html"), "10");
    writePicture(20);
    EXPECT_EQ(showAndMeasure(u"b.html"), "20") << "another page";
    writePicture(30);
    EXPECT_EQ(showAndMeasure(u"b.html"), "30") << "the same page again";
    // Moving to an anchor of the shown page completes too.
    EXPECT_EQ(showAndMeasure(u"b.html", u"end"), "30");
    writePicture(40);
    EXPECT_EQ(showAndMeasure(u"a.html"), "40") << "from an anchor to another page";
}

TEST_F(BrowserViewTest, SetInnerHtmlChangesEveryElementOfTagAndId) {
    const std::u16string page = m_root / u"inner test.html";
    WriteBytes(page,
               "<html><body><div id=\"target\">one</div><div id=\"Target\">case</div>"
               "<span id=\"target\">span</span><div id=\"target\">two</div></body></html>");
    const std::u16string url = PathToFileUrl(page);
    m_pView->Navigate(url);
    ASSERT_TRUE(PumpUntil([&] { return m_pView->IsLoaded() && AddressShown() == url; }, kLoadTimeout));

    CListpreviewie& browser = *m_pView->GetBrowser();
    std::vector<std::pair<long, int>> outcomes;
    m_pView->Bind(QEVT_INNER_HTML_SET, [&](wxCommandEvent& event) {
        outcomes.emplace_back(event.GetExtraLong(), event.GetInt());
    });

    // Text that could end a script or a string literal travels unchanged.
    const std::u16string text = u"\"quoted\" 'single' back\\slash </script> 日本語\nline\u2028sep \U0001F600";
    const std::u16string html = u"\"quoted\" 'single' back\\slash &lt;/script&gt; 日本語\nline\u2028sep \U0001F600";
    const long nFirst = browser.SetInnerHtml(u"div", u"target", html);
    ASSERT_GT(nFirst, 0);
    const long nNone = browser.SetInnerHtml(u"div", u"missing", u"x");
    ASSERT_TRUE(PumpUntil([&] { return outcomes.size() == 2; }, kLoadTimeout));
    EXPECT_EQ(outcomes[0], std::make_pair(nFirst, 1));
    EXPECT_EQ(outcomes[1], std::make_pair(nNone, 0));

    std::string expectedCodes;
    for (const char16_t c : text) expectedCodes += (expectedCodes.empty() ? "" : ",") + std::to_string(c);
    const wxString codes = "Array.prototype.map.call(document.getElementsByTagName('*')[%d].textContent,"
                           " function (c) { return c.charCodeAt(0); }).join(',')";
    // html, head, body, then the four elements.
    EXPECT_EQ(U8(Run(wxString::Format(codes, 3))), expectedCodes);
    EXPECT_EQ(U8(Run(wxString::Format(codes, 6))), expectedCodes);
    EXPECT_EQ(U8(Run("document.getElementById('Target').textContent")), "case");
    EXPECT_EQ(U8(Run("document.getElementsByTagName('span')[0].textContent")), "span");

    // Markup becomes elements.
    browser.SetInnerHtml(u"span", u"target", u"<b class=\"x\">太字</b>");
    ASSERT_TRUE(PumpUntil([&] { return outcomes.size() == 3; }, kLoadTimeout));
    EXPECT_EQ(outcomes[2].second, 1);
    EXPECT_EQ(U8(Run("document.querySelector('span b.x').textContent")), "太字");

    EXPECT_EQ(browser.SetInnerHtml(u"", u"target", u"x"), -1);
    EXPECT_EQ(browser.SetInnerHtml(u"div", u"", u"x"), -1);
}

TEST_F(BrowserViewTest, ToolsOpenTheShownPageWithArgumentsNotAShellLine) {
    // Two tools that write their arguments into files, one per line.
    const std::u16string editorOut = m_root / u"editor.out";
    const std::u16string browserOut = m_root / u"browser.out";
    auto makeTool = [&](std::u16string_view name, const std::u16string& out) {
        const std::u16string tool = m_root / name;
        WriteBytes(tool, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + ToFsPath(out).string() + ".tmp'\nmv '" +
                             ToFsPath(out).string() + ".tmp' '" + ToFsPath(out).string() + "'\n");
        fs::permissions(ToFsPath(tool), fs::perms::owner_all);
        return tool;
    };
    g_workspace.m_toolPaths.m_strTextEditors[0] = makeTool(u"editor.sh", editorOut);
    g_workspace.m_toolPaths.m_strBrowsers[0] = makeTool(u"browser.sh", browserOut);
    g_workspace.m_toolPaths.m_strBrowsers[1] = m_root / u"no such browser";

    // A name with a blank, Japanese text and characters a shell would take.
    const std::u16string page = m_root / u"my ページ $(touch x) #1.html";
    WriteBytes(page, "<html><body>tools</body></html>");
    const std::u16string url = PathToFileUrl(page);
    m_pView->Navigate(url);
    ASSERT_TRUE(PumpUntil([&] { return m_pView->IsLoaded(); }, kLoadTimeout));
    const std::u16string shown = m_pView->GetBrowser()->GetLocationURL();

    PostControlMessage(m_pView, QControlEvent(QM_BUTTON_CLICKED, 0, IDC_BROWSER_TOOLS));
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(ToFsPath(editorOut)); }, kLoadTimeout));
    EXPECT_EQ(ReadBytes(editorOut), ToFsPath(page).string() + "\n");

    PostControlMessage(m_pView, QControlEvent(QM_BUTTON_CLICKED, 1, IDC_BROWSER_TOOLS));
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(ToFsPath(browserOut)); }, kLoadTimeout));
    EXPECT_EQ(ReadBytes(browserOut), Utf8(shown) + "\n");
    EXPECT_FALSE(fs::exists(m_root.FsPath() / "x"));

    // A missing tool, and a page that is no local file, start nothing.
    fs::remove(ToFsPath(editorOut));
    PostControlMessage(m_pView, QControlEvent(QM_BUTTON_CLICKED, 2, IDC_BROWSER_TOOLS));
    m_pView->Navigate(u"about:blank");
    ASSERT_TRUE(PumpUntil([&] { return m_pView->IsLoaded(); }, kLoadTimeout));
    PostControlMessage(m_pView, QControlEvent(QM_BUTTON_CLICKED, 0, IDC_BROWSER_TOOLS));
    PumpEvents(500);
    EXPECT_FALSE(fs::exists(ToFsPath(editorOut)));
    for (const auto& message : m_notifier.Messages()) ADD_FAILURE() << Utf8(message.text);
}

TEST_F(BrowserViewTest, ControlsFollowTheLayoutTable) {
    struct Expected {
        int id, x, y, width, height;
    };
    for (const wxSize& size : {wxSize(900, 600), wxSize(400, 300)}) {
        m_pView->SetSize(size);
        PumpEvents(50);
        const wxSize client = m_pView->GetClientSize();
        const int w = client.x, h = client.y;
        const Expected table[] = {
            {IDC_BROWSER_TOP_PAGE, 0, 0, 48, 48}, {IDC_BROWSER_BLOG, 48, 0, 48, 48},
            {IDC_BROWSER_TOOLBAR, 96, 0, 96, 24}, {IDC_BROWSER_ADDRESS, 192, 0, w - 192, 24},
            {IDC_BROWSER_TOOLS, 96, 24, w - 96, 24}, {IDC_BROWSER, 0, 48, w, h - 48},
        };
        for (const Expected& e : table) {
            wxWindow* pControl = m_pView->FindWindow(e.id);
            ASSERT_NE(pControl, nullptr) << e.id;
            EXPECT_EQ(pControl->GetParent(), m_pView);
            EXPECT_EQ(pControl->GetPosition(), wxPoint(e.x, e.y)) << e.id << " at width " << w;
            EXPECT_EQ(pControl->GetSize(), wxSize(e.width, e.height)) << e.id << " at width " << w;
        }
    }
}

}  // namespace
}  // namespace zelk

namespace zelk {
namespace {

// The pixels in which two pictures of the same size differ.
int DifferingPixels(const wxImage& a, const wxImage& b) {
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize()) return -1;
    const unsigned char* pA = a.GetData();
    const unsigned char* pB = b.GetData();
    int nDiffering = 0;
    for (int i = 0; i < a.GetWidth() * a.GetHeight(); ++i)
        if (pA[3 * i] != pB[3 * i] || pA[3 * i + 1] != pB[3 * i + 1] || pA[3 * i + 2] != pB[3 * i + 2]) ++nDiffering;
    return nDiffering;
}

// A popup menu opened over the shown page and closed again: the page is
// drawn again where the menu covered it, pixel for pixel as before.
TEST_F(BrowserViewTest, ThePreviewIsDrawnAgainWhereAPopupMenuCoveredIt) {
    ASSERT_TRUE(SelectAndWaitFor(m_pSpring, PathToFileUrl(PreviewFileOf(*m_pSpring)))) << Utf8(AddressShown());
    wxWindow* pWeb = m_pView->GetBrowser()->GetWebView();
    ASSERT_NE(pWeb, nullptr);
    PumpEvents(500);  // the page is drawn
    const wxRect area = pWeb->GetScreenRect();
    const wxImage before = testing::ScreenImage(area);
    ASSERT_TRUE(before.IsOk());

    wxMenu menu;
    for (int i = 1; i <= 8; ++i)
        menu.Append(wxID_HIGHEST + 500 + i, wxString::Format(wxString::FromUTF8("プレビューの上に開くメニューの項目 %d"), i));
    wxImage covered;
    // Once the menu shows over the page: a picture, then Escape closes it;
    // a click far away closes a menu that missed the key.
    wxTimer look;
    int nLooks = 0;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        covered = testing::ScreenImage(area);
        if (DifferingPixels(before, covered) > 0 || ++nLooks > 30) {
            look.Stop();
            wxUIActionSimulator().Char(WXK_ESCAPE);
        }
    });
    look.Start(100);
    wxTimer rescue;
    rescue.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxUIActionSimulator simulator;
        simulator.MouseMove(area.GetRight() - 5, area.GetBottom() - 5);
        simulator.MouseClick();
    });
    rescue.StartOnce(4000);
    m_pView->PopupMenu(&menu, m_pView->ScreenToClient(area.GetPosition() + wxPoint(40, 20)));
    rescue.Stop();

    EXPECT_GT(DifferingPixels(before, covered), 5000) << "the menu covered the page";
    // The covered part comes back as it was.
    wxImage after;
    EXPECT_TRUE(PumpUntil([&] {
        after = testing::ScreenImage(area);
        return DifferingPixels(before, after) == 0;
    }, 3000)) << DifferingPixels(before, after) << " pixels differ after the menu closed";
    const std::string artifacts = testing::TestProgramFolder() + "/artifacts";
    fs::create_directories(artifacts);
    covered.SaveFile(wxString::FromUTF8(artifacts + "/preview-under-popup.png"), wxBITMAP_TYPE_PNG);
    after.SaveFile(wxString::FromUTF8(artifacts + "/preview-after-popup.png"), wxBITMAP_TYPE_PNG);
}

}  // namespace
}  // namespace zelk
