#include "frame/CMainFrame.h"

#include "forms/QToolDirDialog.h"
#include "forms/QZelkSalerIdDialog.h"
#include "frame/CTvix2View.h"
#include "frame/QBrowserView.h"
#include "frame/QContentView.h"
#include "frame/QPropertyView.h"
#include "frame/QWxShellServices.h"
#include "frame/WxText.h"
#include "frame/CTvix2Doc.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "model/util/QNotifier.h"
#include "model/util/UriText.h"
#include "productdata/QProductDataServices.h"
#include "productdata/QUserDataImport.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/utils.h>
#include <wx/dc.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/textentry.h>
#include <wx/webview.h>

#include <algorithm>

namespace zelk {

// ---- QSplitterWnd ------------------------------------------------------------

wxBEGIN_EVENT_TABLE(QSplitterWnd, wxSplitterWindow)
    EVT_SIZE(QSplitterWnd::OnSize)
    EVT_SPLITTER_SASH_POS_RESIZE(wxID_ANY, QSplitterWnd::OnSashResize)
    EVT_SPLITTER_SASH_POS_CHANGED(wxID_ANY, QSplitterWnd::OnSashChanged)
wxEND_EVENT_TABLE()

QSplitterWnd::QSplitterWnd(wxWindow* pParent, wxWindowID id)
    : wxSplitterWindow(pParent, id, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_NOBORDER) {}

void QSplitterWnd::SplitStatic(wxWindow* pFirst, wxWindow* pSecond, bool bVertical, int nIdeal, int nMinimum) {
    m_nIdeal = nIdeal;
    SetMinimumPaneSize(nMinimum);
    SetSashGravity(0.0);
    if (bVertical)
        SplitVertically(pFirst, pSecond, nIdeal);
    else
        SplitHorizontally(pFirst, pSecond, nIdeal);
}

QSplitterMetrics QSplitterWnd::GetMetrics() const {
    return QSplitterMetrics{GetSashSize(), GetBorderSize()};
}

wxWindow* QSplitterWnd::GetPane(int nRow, int nCol) const {
    if (!IsSplit()) return (nRow == 0 && nCol == 0) ? GetWindow1() : nullptr;
    const bool bVertical = GetSplitMode() == wxSPLIT_VERTICAL;
    const int nAlong = bVertical ? nCol : nRow;
    const int nAcross = bVertical ? nRow : nCol;
    if (nAcross != 0) return nullptr;
    if (nAlong == 0) return GetWindow1();
    if (nAlong == 1) return GetWindow2();
    return nullptr;
}

// A resize of the window moves the sash back towards the first pane's ideal
// size; the toolkit's own rule would keep a sash that a small window had
// pushed aside, and the panes would not come back when the window grows.
void QSplitterWnd::OnSize(wxSizeEvent& event) {
    m_bResizing = true;
    wxSplitterWindow::OnSize(event);
    m_bResizing = false;
}

void QSplitterWnd::OnSashResize(wxSplitterEvent& event) {
    if (event.GetEventObject() != this) {
        event.Skip();
        return;
    }
    event.SetSashPosition(FitSashPosition(m_nIdeal, event.GetNewSize(), GetMinimumPaneSize(), GetMetrics()));
}

// A sash the user dragged gives the first pane its new ideal size. Splitter
// notifications climb to the parents, so a nested splitter's own are left
// to it.
void QSplitterWnd::OnSashChanged(wxSplitterEvent& event) {
    if (event.GetEventObject() == this && !m_bResizing) m_nIdeal = event.GetSashPosition();
    event.Skip();
}

void QSplitterWnd::DrawSash(wxDC& dc) {
    if (!IsSplit() || IsSashInvisible()) {
        wxSplitterWindow::DrawSash(dc);
        return;
    }
    const wxSize size = GetClientSize();
    const int nPosition = GetSashPosition();
    const int nSash = GetSashSize();
    const bool bVertical = GetSplitMode() == wxSPLIT_VERTICAL;
    const wxRect bar = bVertical ? wxRect(nPosition, 0, nSash, size.y) : wxRect(0, nPosition, size.x, nSash);

    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(bar);
    // A line on each side of the bar sets the panes off against it.
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    if (bVertical) {
        dc.DrawLine(bar.GetLeft(), bar.GetTop(), bar.GetLeft(), bar.GetBottom() + 1);
        dc.DrawLine(bar.GetRight(), bar.GetTop(), bar.GetRight(), bar.GetBottom() + 1);
    } else {
        dc.DrawLine(bar.GetLeft(), bar.GetTop(), bar.GetRight() + 1, bar.GetTop());
        dc.DrawLine(bar.GetLeft(), bar.GetBottom(), bar.GetRight() + 1, bar.GetBottom());
    }
    dc.SetPen(wxNullPen);
    dc.SetBrush(wxNullBrush);
}

// ---- CMainFrame --------------------------------------------------------------

wxBEGIN_EVENT_TABLE(CMainFrame, wxFrame)
    EVT_MENU(ID_APP_EXIT, CMainFrame::OnAppExit)
    EVT_MENU(ID_HELP_HOME_PAGE, CMainFrame::OnHelpHomePage)
    EVT_MENU(ID_BLOG_PAGE, CMainFrame::OnBlogPage)
    EVT_MENU(ID_TOOL_DIRECTORY, CMainFrame::OnToolDirectory)
    EVT_MENU(ID_SELLER_ID, CMainFrame::OnSellerId)
    EVT_MENU(ID_USER_DATA_IMPORT, CMainFrame::OnUserDataImport)
    EVT_MENU(ID_DATA_UPDATE, CMainFrame::OnDataUpdate)
    EVT_MENU(ID_HELP_FINDER, CMainFrame::OnHelp)
    EVT_MENU(ID_HELP, CMainFrame::OnHelp)
    EVT_MENU(ID_CONTEXT_HELP, CMainFrame::OnHelp)
    EVT_MENU(ID_DEFAULT_HELP, CMainFrame::OnHelp)
    EVT_MENU(ID_EDIT_UNDO, CMainFrame::OnEditCommand)
    EVT_MENU(ID_EDIT_CUT, CMainFrame::OnEditCommand)
    EVT_MENU(ID_EDIT_COPY, CMainFrame::OnEditCommand)
    EVT_MENU(ID_EDIT_PASTE, CMainFrame::OnEditCommand)
    EVT_MENU(ID_NEXT_PANE, CMainFrame::OnNextPane)
    EVT_MENU(ID_PREV_PANE, CMainFrame::OnNextPane)
    EVT_UPDATE_UI(ID_DATA_UPDATE, CMainFrame::OnUpdateCommand)
    EVT_UPDATE_UI(ID_TOOL_DIRECTORY, CMainFrame::OnUpdateCommand)
    EVT_UPDATE_UI(ID_SELLER_ID, CMainFrame::OnUpdateCommand)
    EVT_UPDATE_UI(ID_USER_DATA_IMPORT, CMainFrame::OnUpdateCommand)
    EVT_UPDATE_UI(ID_HELP_HOME_PAGE, CMainFrame::OnUpdateCommand)
    EVT_UPDATE_UI(ID_BLOG_PAGE, CMainFrame::OnUpdateCommand)
wxEND_EVENT_TABLE()

CMainFrame::CMainFrame()
    : wxFrame(nullptr, wxID_ANY, ToWx(kFrameTitle), wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE),
      m_openWebPage([](const wxString& url) { OpenWebAddress(FromWx(url)); }) {
    BuildMenus();
    BuildPanes();
    // The size the window has when it is not maximised. Given as the client
    // size, it lets the toolkit show the window at once at that size; given
    // as the outer size, the toolkit first waits for the window manager's
    // frame extents and lays the window out at a placeholder of 2 x 1
    // pixels meanwhile, far below the menu bar's minimum width.
    SetClientSize(FromDIP(wxSize(1000, 720)));
    const std::vector<wxAcceleratorEntry> entries = GetAcceleratorEntries();
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(entries.size()), entries.data()));
    Maximize(true);
}

// The toolkit reads everything after a tab as the shortcut key, so a label's
// mnemonic ("(&N)") stands before the tab.
void CMainFrame::BuildMenus() {
    auto* pFile = new wxMenu;
    pFile->Append(ID_FILE_NEW, wxString::FromUTF8("新規プロジェクト作成(&N)\tCtrl+N"));
    pFile->Append(ID_FILE_OPEN, wxString::FromUTF8("プロジェクトを開く...(&O)\tCtrl+O"));
    pFile->Append(ID_FILE_SAVE, wxString::FromUTF8("上書き保存(&S)\tCtrl+S"));
    pFile->Append(ID_FILE_SAVE_AS, wxString::FromUTF8("名前を付けて保存(&A)..."));
    pFile->AppendSeparator();
    m_pRecentMenu = new wxMenu;
    m_nRecentMenuItemId = NewControlId();
    pFile->Append(m_nRecentMenuItemId, wxString::FromUTF8("最近開いたプロジェクト"), m_pRecentMenu);
    pFile->AppendSeparator();
    pFile->Append(ID_APP_EXIT, wxString::FromUTF8("アプリケーションの終了(&X)"));

    auto* pSettings = new wxMenu;
    pSettings->Append(ID_TOOL_DIRECTORY, wxString::FromUTF8("ツールディレクトリ設定"));
    pSettings->Append(ID_SELLER_ID, wxString::FromUTF8("販売店 ID 登録"));

    auto* pService = new wxMenu;
    pService->Append(ID_DATA_UPDATE, wxString::FromUTF8("データアップデート"));
    pService->Append(ID_USER_DATA_IMPORT, wxString::FromUTF8("ユーザーデータ インポート"));

    auto* pHelp = new wxMenu;
    pHelp->Append(ID_HELP_FINDER, wxString::FromUTF8("トピックの検索(&H)"));
    pHelp->AppendSeparator();
    pHelp->Append(ID_APP_ABOUT, wxString::FromUTF8("バージョン情報 Zelk-Sitova(&A)..."));
    pHelp->Append(ID_HELP_HOME_PAGE, wxString::FromUTF8("Zelk-Sitova ヘルプホームページ表示"));
    pHelp->Append(ID_BLOG_PAGE, wxString::FromUTF8("Zelk-Sitova ブログ表示"));

    auto* pBar = new wxMenuBar;
    pBar->Append(pFile, wxString::FromUTF8("ファイル(&F)"));
    pBar->Append(pSettings, wxString::FromUTF8("設定"));
    pBar->Append(pService, wxString::FromUTF8("Zelmart"));
    pBar->Append(pHelp, wxString::FromUTF8("ヘルプ(&H)"));
    SetMenuBar(pBar);

    for (int nCommand : {ID_DATA_UPDATE, ID_TOOL_DIRECTORY, ID_SELLER_ID, ID_USER_DATA_IMPORT,
                         ID_HELP_HOME_PAGE, ID_BLOG_PAGE})
        pBar->Enable(nCommand, IsCommandAvailable(nCommand));
    pBar->Enable(m_nRecentMenuItemId, false);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateRecentProjects, this, m_nRecentMenuItemId);
}

void CMainFrame::BuildPanes() {
    const QPaneLayoutRequest request = GetLayoutRequest();
    m_pSplitter = new QSplitterWnd(this, wxID_ANY);
    m_pLeftSplitter = new QSplitterWnd(m_pSplitter, wxID_ANY);
    m_pRightSplitter = new QSplitterWnd(m_pSplitter, wxID_ANY);

    m_pProjectView = new CTvix2View(m_pLeftSplitter);
    m_pPropertyView = new QPropertyView(m_pLeftSplitter);
    m_pBrowserView = new QBrowserView(m_pRightSplitter);
    m_pContentView = new QContentView(m_pRightSplitter);

    m_pLeftSplitter->SplitStatic(m_pProjectView, m_pPropertyView, false, request.nUpperHeight,
                                 request.nMinimumPane);
    m_pRightSplitter->SplitStatic(m_pBrowserView, m_pContentView, false, request.nUpperHeight,
                                  request.nMinimumPane);
    m_pSplitter->SplitStatic(m_pLeftSplitter, m_pRightSplitter, true, request.nLeftWidth,
                             request.nMinimumPane);
}

QPaneLayoutRequest CMainFrame::GetLayoutRequest() {
    return QPaneLayoutRequest{370, 520, 50};
}

CMainFrame* CMainFrame::GetMainFrame() {
    return wxTheApp != nullptr ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}

CTvix2View* CMainFrame::GetProjectView() const { return m_pProjectView; }
QPropertyView* CMainFrame::GetPropertyView() const { return m_pPropertyView; }
QBrowserView* CMainFrame::GetBrowserView() const { return m_pBrowserView; }
QContentView* CMainFrame::GetContentView() const { return m_pContentView; }

std::vector<wxWindow*> CMainFrame::GetPanes() const {
    return {m_pProjectView, m_pPropertyView, m_pBrowserView, m_pContentView};
}

void CMainFrame::SetDocumentTitle(const wxString& documentName) {
    const wxString title = ToWx(kFrameTitle);
    SetTitle(documentName.empty() ? title : documentName + " - " + title);
}

bool CMainFrame::IsCommandAvailable(int) {
    return true;
}

std::vector<wxAcceleratorEntry> CMainFrame::GetAcceleratorEntries() {
    return {
        {wxACCEL_CTRL, 'N', ID_FILE_NEW},
        {wxACCEL_CTRL, 'O', ID_FILE_OPEN},
        {wxACCEL_CTRL, 'S', ID_FILE_SAVE},
        {wxACCEL_CTRL, 'Z', ID_EDIT_UNDO},
        {wxACCEL_ALT, WXK_BACK, ID_EDIT_UNDO},
        {wxACCEL_CTRL, 'X', ID_EDIT_CUT},
        {wxACCEL_SHIFT, WXK_DELETE, ID_EDIT_CUT},
        {wxACCEL_CTRL, 'C', ID_EDIT_COPY},
        {wxACCEL_CTRL, WXK_INSERT, ID_EDIT_COPY},
        {wxACCEL_CTRL, 'V', ID_EDIT_PASTE},
        {wxACCEL_SHIFT, WXK_INSERT, ID_EDIT_PASTE},
        {wxACCEL_NORMAL, WXK_F6, ID_NEXT_PANE},
        {wxACCEL_SHIFT, WXK_F6, ID_PREV_PANE},
        {wxACCEL_SHIFT, WXK_F1, ID_CONTEXT_HELP},
        {wxACCEL_NORMAL, WXK_F1, ID_HELP},
    };
}

// Closing the window is the way out, so that whoever watches the window's
// closing (the application asks to save a modified project there) is asked.
void CMainFrame::OnAppExit(wxCommandEvent&) {
    Close();
}

void CMainFrame::OnHelpHomePage(wxCommandEvent&) {
    OpenWebPage(g_workspace.m_settings.m_strHelpPage);
}

void CMainFrame::OnBlogPage(wxCommandEvent&) {
    OpenWebPage(g_workspace.m_settings.m_strBlogPage);
}

void CMainFrame::OnToolDirectory(wxCommandEvent&) {
    QToolDirDialog dialog(this);
    dialog.ShowModal();
}

void CMainFrame::OnSellerId(wxCommandEvent&) {
    QZelkSalerIdDialog dialog(this);
    dialog.ShowModal();
}

void CMainFrame::OnUserDataImport(wxCommandEvent&) {
    auto* pServices = dynamic_cast<QProductDataServices*>(GetProductData());
    if (!pServices) return;
    // The dialog starts in the user's documents the first time and where the
    // last import was chosen from after that.
    static wxString s_startFolder;
    if (s_startFolder.empty()) {
        std::u16string documents;
        if (GetSpecialFolderPath(CSIDL_PERSONAL, documents)) s_startFolder = ToWx(documents);
    }
    wxString path;
    if (m_promptImportSource) {
        path = m_promptImportSource();
    } else {
        wxFileDialog dialog(this, ToWx(u"ユーザーデータ インポート"), s_startFolder, wxString(),
                            ToWx(u"MDBファイル(*.mdb)|*.mdb"), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() == wxID_OK) path = dialog.GetPath();
    }
    if (path.empty()) return;
    s_startFolder = wxFileName(path).GetPath();
    std::u16string message;
    QUserImportResult result = QUserImportResult::NotOpened;
    {
        wxBusyCursor busy;
        result = ImportUserDataIntoWorkspace(g_workspace, pServices->GetPool(), FromWx(path), message);
    }
    if (result != QUserImportResult::Done && !message.empty())
        NotifyUser(message, QMB_OK | QMB_ICONWARNING, kAppDisplayName);
}

// The project view owns the product data update command.
void CMainFrame::OnDataUpdate(wxCommandEvent&) {
    if (m_pProjectView) m_pProjectView->OnDataUpdate();
}

// The program's help is its help home page: every help command opens it.
void CMainFrame::OnHelp(wxCommandEvent&) {
    OpenWebPage(g_workspace.m_settings.m_strHelpPage);
}

void CMainFrame::OpenWebPage(std::u16string_view url) {
    if (IsWebAddress(url) && m_openWebPage) m_openWebPage(ToWx(url));
}

// The edit keys act on the control that has the focus. They are the
// window's accelerators, so without this a text box would not get them.
void CMainFrame::OnEditCommand(wxCommandEvent& event) {
    wxWindow* pFocus = wxWindow::FindFocus();
    const int nCommand = event.GetId();
    if (auto* pEntry = dynamic_cast<wxTextEntry*>(pFocus)) {
        switch (nCommand) {
        case ID_EDIT_UNDO: if (pEntry->CanUndo()) pEntry->Undo(); break;
        case ID_EDIT_CUT: if (pEntry->CanCut()) pEntry->Cut(); break;
        case ID_EDIT_COPY: if (pEntry->CanCopy()) pEntry->Copy(); break;
        case ID_EDIT_PASTE: if (pEntry->CanPaste()) pEntry->Paste(); break;
        }
        return;
    }
    if (auto* pWeb = dynamic_cast<wxWebView*>(pFocus)) {
        switch (nCommand) {
        case ID_EDIT_UNDO: if (pWeb->CanUndo()) pWeb->Undo(); break;
        case ID_EDIT_CUT: if (pWeb->CanCut()) pWeb->Cut(); break;
        case ID_EDIT_COPY: if (pWeb->CanCopy()) pWeb->Copy(); break;
        case ID_EDIT_PASTE: if (pWeb->CanPaste()) pWeb->Paste(); break;
        }
        return;
    }
    // Nothing to edit: the key goes on to the focused window as it was.
    event.Skip();
}

wxWindow* CMainFrame::FindFocusedPane() const {
    const std::vector<wxWindow*> panes = GetPanes();
    for (wxWindow* pWindow = wxWindow::FindFocus(); pWindow != nullptr; pWindow = pWindow->GetParent()) {
        if (std::find(panes.begin(), panes.end(), pWindow) != panes.end()) return pWindow;
        if (pWindow->IsTopLevel()) break;
    }
    return nullptr;
}

// F6 and Shift+F6 move the focus through the panes: the left column from
// top to bottom, then the right one, and round again.
void CMainFrame::OnNextPane(wxCommandEvent& event) {
    const std::vector<wxWindow*> panes = GetPanes();
    const int nCount = static_cast<int>(panes.size());
    const bool bNext = event.GetId() == ID_NEXT_PANE;
    const auto found = std::find(panes.begin(), panes.end(), FindFocusedPane());
    int nTarget;
    if (found == panes.end())
        nTarget = bNext ? 0 : nCount - 1;
    else
        nTarget = (static_cast<int>(found - panes.begin()) + (bNext ? 1 : nCount - 1)) % nCount;
    panes[nTarget]->SetFocus();
}

void CMainFrame::OnUpdateCommand(wxUpdateUIEvent& event) {
    event.Enable(IsCommandAvailable(event.GetId()));
}

void CMainFrame::OnUpdateRecentProjects(wxUpdateUIEvent& event) {
    event.Enable(m_pRecentMenu != nullptr && m_pRecentMenu->GetMenuItemCount() > 0);
}

}  // namespace zelk
