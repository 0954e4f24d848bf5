// Measures the HTML content editor's live preview in the real main window
// (run under a virtual display): a page of the default template with a
// general content and a data content listing 100 products of a synthetic
// SQLite catalogue, previewed in the browser pane; 200 keystrokes typed into
// the general content through the display server. Each keystroke is timed
// from its key event in the text control until the page's target element
// holds the new text, as a script in the page reports it (a DOM observer
// posting a message); the display server's own delivery of the simulated
// key comes before that and is printed apart. Also counts the page loads during the typing, which should be
// none: every keystroke changes only the element.
//
// Prints bench: editor_keystroke_preview_p95_ms, ..._median_ms,
// editor_reloads_during_typing, and editor_keystroke_arrival_median_ms (from
// sending the simulated key until its key event reached the text control).

#include "bench/SyntheticCatalogue.h"
#include "bench/SyntheticSite.h"
#include "forms/QContentHtmlEditForm.h"
#include "frame/CListpreviewie.h"
#include "frame/CMainFrame.h"
#include "frame/CTvix2Doc.h"
#include "frame/QBrowserView.h"
#include "frame/QContentView.h"
#include "frame/QPaneForms.h"
#include "frame/QTreeImages.h"
#include "frame/controls/QControlMessages.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "model/util/QTextEncoding.h"
#include "productdata/QDatabasePool.h"
#include "productdata/QProductDataServices.h"
#include "productdata/QProductDatabase.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace zelk;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kKeystrokes = 200;
constexpr int kCatalogueProducts = 100;

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

bool PumpUntil(const std::function<bool()>& done, int nTimeoutMs) {
    wxEventLoopBase* pLoop = wxEventLoopBase::GetActive();
    const auto end = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
    for (;;) {
        for (int n = 0; n < 1000 && pLoop->Pending(); ++n) pLoop->Dispatch();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        if (done()) return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void Pump(int nMs) {
    PumpUntil([] { return false; }, nMs);
}

int Fail(const char* what) {
    std::fprintf(stderr, "editor_bench: %s\n", what);
    return 1;
}

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const std::size_t nIndex =
        std::min(values.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5));
    return values[nIndex];
}

// Reports the target element's text to the program whenever it changes.
constexpr const char* kObserverScript =
    "(function(){var t=document.getElementById('target');"
    "if(!t){return 'none';}"
    "new MutationObserver(function(){zelkbench.postMessage(t.textContent);})"
    ".observe(t,{childList:true,subtree:true,characterData:true});return 'ok';})()";

int RunBench() {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / ("zelk-editor-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    ::setenv("ZELK_SITOVA_HOME", root.c_str(), 1);
    g_workspace.m_strRootFolder = Utf8ToWide(root.string()) + u"\\";
    QTreeImages images;
    g_workspace.m_pTreeImages = &images;
    SetContentEditorMaker(MakeContentHtmlEditForm);

    auto* pFrame = new CMainFrame;
    CTvix2Doc doc(ID_FILE_MRU_FILE1);
    pFrame->SetClientSize(1500, 950);
    doc.SetFrame(pFrame);
    pFrame->Show();
    if (!PumpUntil([&] { return pFrame->IsShownOnScreen(); }, 10000)) return Fail("the main window did not show");
    if (!doc.FileNew()) return Fail("no new project");
    Pump(100);
    pFrame->m_pSplitter->SetSashPosition(260);

    // The catalogue and the data set over it.
    InstallProductDataServices();
    auto* pServices = dynamic_cast<QProductDataServices*>(GetProductData());
    if (!g_workspace.m_dataSources.Find(u"ZELK"))
        g_workspace.m_dataSources.Add(g_workspace.GetRootFolder() + u"data_source\\zelk.ini", u"ZELK");
    const std::u16string productPath = g_workspace.GetProductDataPath(0);
    const std::u16string userPath = g_workspace.GetUserDataPath(0);
    CreateFolderChain(productPath);
    CreateFolderChain(userPath);
    std::u16string error;
    if (!synthetic::WriteCatalogue(productPath, kCatalogueProducts, error) ||
        !CreateBlankUserDatabase(userPath, error))
        return Fail("the catalogue could not be written");
    pServices->GetPool().ReleaseDatabases();
    pServices->OpenDataSources(g_workspace);

    // The synthetic shop with its product list of the whole catalogue on
    // one page; the typing goes into a general content on that page.
    QSite* pSite = synthetic::MakeSite(2, kCatalogueProducts, kCatalogueProducts, synthetic::ProductSource::kDatabase);
    QCategory* pFirstMenu = pSite->m_classes.GetAt(0)->m_menus.GetAt(0)->m_subMenus.GetAt(0);
    QPage* pPage = pFirstMenu->m_pages.GetAt(0);
    QContent* pText = synthetic::AddContent(*pPage, u"お知らせ", u"本文.content", u"<p>");

    CListpreviewie* pBrowser = pFrame->GetBrowserView()->GetBrowser();
    wxWebView* pWebView = pBrowser->GetWebView();
    if (!pWebView || !pWebView->AddScriptMessageHandler("zelkbench")) return Fail("no script messages from the page");
    std::u16string reported;
    Clock::time_point reportedAt;
    pWebView->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, [&](wxWebViewEvent& event) {
        reported = Utf8ToWide(std::string(event.GetString().utf8_str()));
        reportedAt = Clock::now();
    });
    int nLoads = 0;
    pBrowser->Bind(QEVT_DOCUMENT_COMPLETE, [&](wxCommandEvent& event) {
        ++nLoads;
        event.Skip();
    });

    auto* pEditor = dynamic_cast<QContentHtmlEditForm*>(pFrame->GetContentView()->GetContentEditor());
    if (!pEditor) return Fail("no content editor");
    PostControlMessage(pFrame->GetContentView(), QObjectSelectedEvent(pText->GetId()));
    wxString observed;
    const bool bObserved = PumpUntil(
        [&] {
            if (!pFrame->GetBrowserView()->IsLoaded()) return false;
            return pWebView->RunScript(kObserverScript, &observed) && observed == "ok";
        },
        30000);
    if (!bObserved) return Fail("the preview never showed the edited content");
    Pump(300);

    wxTextCtrl* pTextCtrl = pEditor->GetTextCtrl();
    pTextCtrl->SetFocus();
    pTextCtrl->SetInsertionPointEnd();
    Pump(100);
    const int nLoadsBefore = nLoads;
    Clock::time_point keyAt;
    pTextCtrl->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) {
        keyAt = Clock::now();
        event.Skip();
    });
    std::vector<double> keyParts;

    wxUIActionSimulator keyboard;
    std::u16string typed;
    std::vector<double> latencies;
    for (int i = 0; i < kKeystrokes; ++i) {
        const char c = static_cast<char>('a' + i % 26);
        typed += static_cast<char16_t>(c);
        const Clock::time_point start = Clock::now();
        keyboard.Char(c);
        const bool bShown = PumpUntil([&] { return reported.size() >= typed.size() && reported.ends_with(typed); }, 5000);
        if (!bShown) return Fail("a keystroke never reached the page");
        latencies.push_back(std::chrono::duration<double, std::milli>(reportedAt - keyAt).count());
        keyParts.push_back(std::chrono::duration<double, std::milli>(keyAt - start).count());
    }
    const int nReloads = nLoads - nLoadsBefore;

    std::printf("bench: editor_keystroke_preview_p95_ms %.2f ms\n", Percentile(latencies, 0.95));
    std::printf("bench: editor_keystroke_preview_median_ms %.2f ms\n", Percentile(latencies, 0.5));
    std::printf("bench: editor_reloads_during_typing %d count\n", nReloads);
    // Before the key event: the display server delivering the simulated key.
    std::printf("bench: editor_keystroke_arrival_median_ms %.2f ms\n", Percentile(keyParts, 0.5));

    doc.SetFrame(nullptr);
    pFrame->Destroy();
    Pump(50);
    pServices->GetPool().ReleaseDatabases();
    g_workspace.m_pTreeImages = nullptr;
    g_workspace.m_pDocument = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv)) return Fail("the window toolkit did not start (no display?)");
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxInitAllImageHandlers();
    wxTheApp->CallOnInit();
    int nResult = 1;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        nResult = RunBench();
    }
    wxEntryCleanup();
    return nResult;
}
