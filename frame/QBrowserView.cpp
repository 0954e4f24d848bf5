#include "frame/QBrowserView.h"

#include "engine/QSiteGenerator.h"
#include "frame/CListpreviewie.h"
#include "frame/CMainFrame.h"
#include "frame/CTvix2Doc.h"
#include "frame/QWxShellServices.h"
#include "frame/WxText.h"
#include "frame/controls/QControlStateLogic.h"
#include "frame/controls/QLinkButton.h"
#include "frame/controls/QToolBar.h"
#include "model/QPage.h"
#include "model/QPreviewPage.h"
#include "model/QWorkspace.h"
#include "model/util/FileUrl.h"
#include "model/util/PathForm.h"
#include "model/util/QTextEncoding.h"

#include <wx/textctrl.h>

#include <algorithm>
#include <vector>

namespace zelk {

wxBEGIN_EVENT_TABLE(QBrowserView, wxPanel)
    EVT_SIZE(QBrowserView::OnSize)
    EVT_COMMAND(wxID_ANY, QEVT_INITIAL_UPDATE, QBrowserView::OnInitialUpdate)
    EVT_QM_OBJECT_SELECTED(QBrowserView::OnObjectSelected)
    EVT_QM(QM_BUTTON_CLICKED, QBrowserView::OnButtonClicked)
    EVT_COMMAND(IDC_BROWSER, QEVT_DOCUMENT_COMPLETE, QBrowserView::OnDocumentComplete)
wxEND_EVENT_TABLE()

namespace {

// Tool bar buttons and their sizes.
constexpr int kToolButtonCount = 4;
constexpr int kBrowserButtonSize = 24;
constexpr int kToolsButtonWidth = 96;
constexpr int kToolsButtonHeight = 24;

// The browser bar's buttons, in order.
enum { BROWSER_BACK, BROWSER_FORWARD, BROWSER_STOP, BROWSER_REFRESH };

}  // namespace

QBrowserView::QBrowserView(wxWindow* pParent, wxWindowID id)
    : wxPanel(pParent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER) {
    m_pTopPage = new QLinkButton(this, IDC_BROWSER_TOP_PAGE);
    m_pTopPage->SetBitmap(IDB_LINK_TOP_PAGE);
    m_pBlog = new QLinkButton(this, IDC_BROWSER_BLOG);
    m_pBlog->SetBitmap(IDB_LINK_BLOG);
    LoadLinkAddresses();

    m_pBrowserBar = new QToolBar(this, IDC_BROWSER_TOOLBAR);
    m_pBrowserBar->SetBitmap(IDB_BROWSER_TOOLBAR);
    for (int i = 0; i < kToolButtonCount; ++i) m_pBrowserBar->AddButton(kBrowserButtonSize, kBrowserButtonSize);
    m_pToolsBar = new QToolBar(this, IDC_BROWSER_TOOLS);
    m_pToolsBar->SetBitmap(IDB_TOOLS_TOOLBAR);
    for (int i = 0; i < kToolButtonCount; ++i) m_pToolsBar->AddButton(kToolsButtonWidth, kToolsButtonHeight);

    m_pAddress = new wxTextCtrl(this, IDC_BROWSER_ADDRESS, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxTE_READONLY);
    // Nothing is shown until the first selection.
    m_pBrowser = new CListpreviewie(this, IDC_BROWSER);
    LayoutControls();
}

void QBrowserView::LoadLinkAddresses() {
    m_pTopPage->SetUrl(g_workspace.m_settings.m_strTopPage);
    m_pBlog->SetUrl(g_workspace.m_settings.m_strBlogPage);
}

void QBrowserView::LayoutControls() {
    if (!m_pTopPage) return;
    const wxSize client = GetClientSize();
    const int w = client.GetWidth();
    const int h = client.GetHeight();
    m_pTopPage->SetSize(0, 0, 48, 48);
    m_pBlog->SetSize(48, 0, 48, 48);
    m_pBrowserBar->SetSize(96, 0, 96, 24);
    m_pAddress->SetSize(192, 0, std::max(0, w - 192), 24);
    m_pToolsBar->SetSize(96, 24, std::max(0, w - 96), 24);
    m_pBrowser->SetSize(0, 48, w, std::max(0, h - 48));
}

void QBrowserView::OnSize(wxSizeEvent& event) {
    event.Skip();
    LayoutControls();
}

// A new or opened project. The settings may have been loaded only now, and
// the identifiers of a project opened again from its file are those of the
// project it replaced: its first selection must build its page. Nothing of
// the replaced project stays on show.
void QBrowserView::OnInitialUpdate(wxCommandEvent& event) {
    LoadLinkAddresses();
    ShowStartPage();
    LayoutControls();
    event.Skip();
}

void QBrowserView::Navigate(std::u16string_view url) {
    m_strCurrentUrl = url;
    m_bLoaded = false;
    m_shownPageId = QObjectId::Null();
    m_pBrowser->Navigate(url);
}

void QBrowserView::ShowStartPage() {
    m_lastObjectId = QObjectId::Null();
    m_shownPageId = QObjectId::Null();
    if (m_strCurrentUrl.empty() || m_strCurrentUrl == kStartPageUrl) return;
    Navigate(kStartPageUrl);
    m_pAddress->ChangeValue(wxString());
}

bool QBrowserView::BlankIfObjectLeft() {
    QProject& project = g_workspace.m_project;
    if (!m_lastObjectId.IsNull() && !project.FindById(m_lastObjectId, true)) m_lastObjectId = QObjectId::Null();
    if (m_shownPageId.IsNull() || project.FindById(m_shownPageId, true)) return false;
    ShowStartPage();
    return true;
}

void QBrowserView::OnObjectSelected(QObjectSelectedEvent& event) {
    const QObjectId id = event.GetObjectId();
    if (id != m_lastObjectId && !id.IsNull()) {
        // The object is looked up now: a selection may outlive its object.
        QNode* pObject = g_workspace.m_project.FindById(id, true);
        if (QPage* pPage = FindPreviewPage(g_workspace.m_project, pObject)) {
            // A build takes the plug-in pages' contents into the page and
            // out again: looking at a page changes nothing of the project.
            QProjectDocument* pDocument = g_workspace.m_pDocument;
            const bool bWasUnchanged = pDocument && !pDocument->IsModified();
            std::u16string path;
            std::vector<QNode*> objectPath;
            const bool bBuilt = GenerateObject(*pPage, path, objectPath, -1);
            if (bWasUnchanged) pDocument->SetModifiedFlag(false);
            if (bBuilt) {
                const std::u16string url = PathToFileUrl(path);
                if (!url.empty()) {
                    Navigate(url);
                    m_shownPageId = pPage->GetId();
                }
            }
        }
    }
    m_lastObjectId = id;
}

void QBrowserView::OnDocumentComplete(wxCommandEvent& /*event*/) {
    m_bLoaded = true;
    // The start page shows no address, as before the first preview.
    const std::u16string shown = m_pBrowser->GetLocationURL();
    m_pAddress->ChangeValue(shown == kStartPageUrl ? wxString() : ToWx(shown));
}

void QBrowserView::OnButtonClicked(QControlEvent& event) {
    const int nIndex = static_cast<int>(event.GetWParam());
    if (event.GetLParam() == IDC_BROWSER_TOOLBAR) {
        switch (nIndex) {
        case BROWSER_BACK: m_pBrowser->GoBack(); break;
        case BROWSER_FORWARD: m_pBrowser->GoForward(); break;
        case BROWSER_STOP: m_pBrowser->Stop(); break;
        case BROWSER_REFRESH: m_pBrowser->RefreshPage(); break;
        default: break;
        }
    } else if (event.GetLParam() == IDC_BROWSER_TOOLS && nIndex >= 0 && nIndex < kToolButtonCount) {
        OpenWithTool(nIndex);
    }
}

// Button 0 is the first text editor, buttons 1 to 3 the three browsers. A
// text editor gets the local file of the shown page, a browser its address
// as the web view reports it (paths are matched as written: "?" and "*" in a
// file name are no wildcards here). A missing tool, or a page that is no local
// file, does nothing and says nothing.
void QBrowserView::OpenWithTool(int nIndex) {
    const QToolPaths& tools = g_workspace.m_toolPaths;
    const std::u16string& tool =
        nIndex == 0 ? tools.m_strTextEditors[0] : tools.m_strBrowsers[static_cast<std::size_t>(nIndex - 1)];
    if (!IsFileSystemFile(tool)) return;
    const std::u16string url = m_pBrowser->GetLocationURL();
    std::u16string file;
    if (!FileUrlToPath(url, file) || !IsFileSystemFile(file)) return;
    const std::u16string argument = nIndex == 0 ? Utf8ToWide(ToFsPath(file).string()) : url;
    StartTool(tool, {argument});
}

void NavigateBrowserPane(std::u16string_view url) {
    CMainFrame* pFrame = CMainFrame::GetMainFrame();
    if (!pFrame || !pFrame->m_pRightSplitter) return;
    if (auto* pView = dynamic_cast<QBrowserView*>(pFrame->m_pRightSplitter->GetPane(0, 0))) pView->Navigate(url);
}

}  // namespace zelk
