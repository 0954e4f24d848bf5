/*
 * Shows two folder panels side by side and keeps each panel's tool bar, path line and view in step
 * through events that the child controls send to the dialog. Setup just stores values; InitDialog
 * turns them into controls once, and ShowModal calls it, so Setup has to come first to have an
 * effect on the panels. The handlers tell the two panels apart by control id and act on the
 * matching view. Both the close button and closing the window end in Finish, which still uses the
 * QSite pointer, so the site must outlive the dialog.
 */
#include "forms/QFileRegisterDialog.h"

#include "frame/WxText.h"
#include "frame/controls/QControlMessages.h"
#include "frame/controls/QControlStateLogic.h"
#include "frame/controls/QFolderView.h"
#include "frame/controls/QTitleFrame.h"
#include "frame/controls/QToolBar.h"
#include "model/QSite.h"
#include "model/QUserFolderMirror.h"
#include "model/util/FileUtil.h"
#include "model/util/PathForm.h"

#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>
#include <wx/utils.h>

namespace zelk {

namespace {

constexpr std::u16string_view kCaption =
    u"  ファイル登録 ダイアログ ( 画像や圧縮ファイル等を Sitova フォルダに登録します。 )";
constexpr std::u16string_view kDefaultDescription =
    u"左←のエクスプローラは、ローカルコンピュータのファイルを、右→のエクスプローラは、Sitovaの管理する"
    u"ユーザーフォルダを表示しています。\r\n画像や圧縮ファイルをSitovaに登録するには 左 から 右 へファイルを"
    u"コピーしてください。";

// The client size of the dialog; it is laid out once and not resizable.
constexpr int kClientWidth = 1000;
constexpr int kClientHeight = 620;

// The edit control holds "\n" line ends.
std::u16string WithoutCarriageReturns(std::u16string text) {
    // Every "\r" goes, so "a\r\nb" becomes "a\nb"; a "\r" standing alone would vanish without
    // leaving a line break.
    std::erase(text, u'\r');
    return text;
}

// A folder as the user reads and types it, with "/".
wxString ShownPath(const std::u16string& folder) { return wxString::FromUTF8(ToFsPath(folder).string()); }

}  // namespace

QFileRegisterDialog::QFileRegisterDialog(wxWindow* pParent)
    : wxDialog(pParent, IDD, ToWx(kCaption), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
    // The panel handlers are bound before the controls exist, so they check the pointers they use
    // for null.
    Bind(QM_BUTTON_CLICKED, &QFileRegisterDialog::OnButtonClicked, this);
    Bind(QM_BUTTON_HOVER, &QFileRegisterDialog::OnButtonHover, this);
    Bind(QM_FOLDER_CHANGED, &QFileRegisterDialog::OnFolderChanged, this);
    // Handlers bound here run before wxDialog's own handling of the OK button and of closing. As
    // neither skips its event, the default handling does not run and the dialog ends through
    // Finish.
    Bind(wxEVT_BUTTON, &QFileRegisterDialog::OnOK, this, wxID_OK);
    Bind(wxEVT_CLOSE_WINDOW, &QFileRegisterDialog::OnCloseWindow, this);
}

// An empty folder argument keeps the folder stored earlier, while the description is replaced even
// by an empty one, which InitDialog later turns into the default text. The dialog keeps the bare
// QSite pointer and does not own it.
void QFileRegisterDialog::Setup(QSite* pSite, std::u16string_view description, std::u16string_view siteFolder,
                                std::u16string_view localFolder) {
    m_pSite = pSite;
    m_strDescription = description;
    if (!siteFolder.empty()) m_strSiteFolder = siteFolder;
    if (!localFolder.empty()) m_strLocalFolder = localFolder;
}

int QFileRegisterDialog::ShowModal() {
    InitDialog();
    return wxDialog::ShowModal();
}

void QFileRegisterDialog::InitDialog() {
    // Without this flag a second call would make a second set of controls. InitDialog is also a
    // virtual method of wxWindow that wxWidgets calls when it shows a dialog, so repeated calls
    // are to be expected.
    if (m_bStarted) return;
    m_bStarted = true;
    if (m_strDescription.empty()) m_strDescription = kDefaultDescription;
    if (m_strSiteFolder.empty()) {
        if (m_pSite)
            m_strSiteFolder = GetSiteUserFolder(*m_pSite);
        else
            GetModuleFolder(m_strSiteFolder);
    }
    // A site's folder that was never made is made now, so the user can
    // register into it at once.
    if (!m_strSiteFolder.empty() && !FolderExists(m_strSiteFolder)) CreateFolderChain(m_strSiteFolder + u"\\x");

    SetClientSize(kClientWidth, kClientHeight);
    m_pDescription = new wxTextCtrl(this, IDC_DESCRIPTION, wxString(), wxDefaultPosition, wxDefaultSize,
                                    wxTE_MULTILINE | wxTE_READONLY);
    m_pSiteCaption = new QTitleFrame(this, IDC_SITE_CAPTION, ToWx(u"Sitova管理の ユーザー フォルダー"));
    m_pLocalCaption = new QTitleFrame(this, IDC_LOCAL_CAPTION, ToWx(u"ローカル フォルダー"));
    m_pSiteBar = new QToolBar(this, IDC_SITE_TOOLBAR);
    m_pSiteBar->SetName("Site Folder ToolBar");
    m_pLocalBar = new QToolBar(this, IDC_LOCAL_TOOLBAR);
    m_pLocalBar->SetName("Local Folder ToolBar");
    // wxTE_PROCESS_ENTER makes the edit send wxEVT_TEXT_ENTER; without it Enter would press the
    // default button and close the dialog instead of opening the typed folder.
    m_pSitePath = new wxTextCtrl(this, IDC_SITE_PATH, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxTE_PROCESS_ENTER);
    m_pLocalPath = new wxTextCtrl(this, IDC_LOCAL_PATH, wxString(), wxDefaultPosition, wxDefaultSize,
                                  wxTE_PROCESS_ENTER);
    m_pSitePath->Bind(wxEVT_TEXT_ENTER, &QFileRegisterDialog::OnPathEnter, this);
    m_pLocalPath->Bind(wxEVT_TEXT_ENTER, &QFileRegisterDialog::OnPathEnter, this);
    m_pLocalView = new QFolderView(this, IDC_LOCAL_VIEW);
    m_pSiteView = new QFolderView(this, IDC_SITE_VIEW);
    m_pClose = new wxButton(this, wxID_OK, ToWx(u"終了"));
    // The roots are set before the first Navigate, so each view knows its limits when it opens a
    // folder. The path edits exist by now too, so OnFolderChanged can fill them.
    m_pLocalView->SetRootFolder(m_strLocalFolder);
    m_pSiteView->SetRootFolder(m_strSiteFolder);

    PlaceControls();
    m_pDescription->SetValue(ToWx(WithoutCarriageReturns(m_strDescription)));
    m_pSiteView->SetViewMode(QFOLDER_VIEW_LARGE_ICONS);
    m_pLocalView->SetViewMode(QFOLDER_VIEW_LARGE_ICONS);
    m_pSiteView->Navigate(m_strSiteFolder);
    if (!m_strLocalFolder.empty()) {
        m_pLocalView->Navigate(m_strLocalFolder);
    } else {
        m_pLocalView->Navigate(FromFsPath(std::filesystem::path(wxGetHomeDir().utf8_string())));
    }

    // Five buttons of 24 pixels give the 120 pixels that PlaceControls reserves for each bar.
    for (QToolBar* bar : {m_pSiteBar, m_pLocalBar}) {
        bar->SetBitmap(IDB_FOLDER_TOOLBAR);
        for (int i = 0; i < 5; ++i) bar->AddButton(24, 24);
    }
    wxToolTip::Enable(true);
    // The wxToolTip settings are static and hold for the whole program, not just for this dialog.
    // The times are milliseconds, so 0x7FFF keeps a tip up for about 33 seconds.
    wxToolTip::SetDelay(200);
    wxToolTip::SetReshow(200);
    wxToolTip::SetAutoPop(0x7FFF);
    m_pClose->SetDefault();
}

// Has no null checks, so it may run only after InitDialog has made the controls. For a client area
// of 1000 by 620, half is 500: on the right the path line spans 500 to 880 and its bar 880 to
// 1000. Both views start at 88 and are 620 - 30 - 88 = 502 high, which leaves a strip of 30 pixels
// for the button.
void QFileRegisterDialog::PlaceControls() {
    const wxSize client = GetClientSize();
    const int L = 0, T = 0, R = client.GetWidth(), B = client.GetHeight();
    const int half = (R - L) / 2;
    m_pDescription->SetSize(L, T, R - L, 40);
    m_pSiteCaption->SetSize(half, T + 40, R - half, 24);
    m_pSiteBar->SetSize(R - 120, T + 64, 120, 24);
    m_pSitePath->SetSize(half, T + 64, R - 120 - half, 24);
    m_pSiteView->SetSize(half, T + 88, R - half, B - 30 - (T + 88));
    m_pLocalCaption->SetSize(L, T + 40, half - L, 24);
    m_pLocalBar->SetSize(half - 120, T + 64, 120, 24);
    m_pLocalPath->SetSize(L, T + 64, half - 120 - L, 24);
    m_pLocalView->SetSize(L, T + 88, half - L, B - 30 - (T + 88));
    m_pClose->SetSize(R - 100, B - 28, 90, 24);
}

// LParam carries the id of the tool bar and WParam the index of the button. Indexes 0 and 1 move
// through the folders; any other index goes to FolderToolBarMode, which gives the view mode.
void QFileRegisterDialog::OnButtonClicked(QControlEvent& event) {
    const bool bSite = event.GetLParam() == IDC_SITE_TOOLBAR;
    if (!bSite && event.GetLParam() != IDC_LOCAL_TOOLBAR) return;
    QFolderView* view = bSite ? m_pSiteView : m_pLocalView;
    if (!view) return;
    switch (event.GetWParam()) {
        case 0:
            view->GoBack();
            break;
        case 1:
            // At the top of the file system the local panel goes on to the
            // desktop folder, as the desktop's own file manager offers it.
            if (!view->GoUp() && !bSite && view->GetRootFolder().empty()) {
                std::u16string desktop;
                if (GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY, desktop)) view->Navigate(desktop);
            }
            break;
        default:
            view->SetViewMode(FolderToolBarMode(static_cast<int>(event.GetWParam())));
            break;
    }
}

void QFileRegisterDialog::OnButtonHover(QControlEvent& event) {
    QToolBar* bar = event.GetLParam() == IDC_SITE_TOOLBAR    ? m_pSiteBar
                    : event.GetLParam() == IDC_LOCAL_TOOLBAR ? m_pLocalBar
                                                             : nullptr;
    if (!bar) return;
    const wxString tip = ToWx(FolderToolBarTip(static_cast<int>(event.GetWParam())));
    // The tip is replaced only when its text differs, so repeated hover events over one button
    // leave it alone.
    if (bar->GetToolTipText() != tip) bar->SetToolTip(tip);
}

// A view can report a folder while InitDialog is still at work, hence the null checks.
// ChangeValue, unlike SetValue, sends no text event, so showing the folder does not look like
// typing.
void QFileRegisterDialog::OnFolderChanged(QControlEvent& event) {
    if (event.GetId() == IDC_SITE_VIEW && m_pSiteView && m_pSitePath)
        m_pSitePath->ChangeValue(ShownPath(m_pSiteView->GetCurrentFolder()));
    if (event.GetId() == IDC_LOCAL_VIEW && m_pLocalView && m_pLocalPath)
        m_pLocalPath->ChangeValue(ShownPath(m_pLocalView->GetCurrentFolder()));
}

// Bound to the two path edits alone, so an id other than the site's means the local one. When the
// typed folder is refused, the line goes back to the folder still shown; otherwise this handler
// leaves the text to OnFolderChanged.
void QFileRegisterDialog::OnPathEnter(wxCommandEvent& event) {
    const bool bSite = event.GetId() == IDC_SITE_PATH;
    QFolderView* view = bSite ? m_pSiteView : m_pLocalView;
    wxTextCtrl* edit = bSite ? m_pSitePath : m_pLocalPath;
    if (!view || !edit) return;
    if (!view->NavigateTyped(FromWx(edit->GetValue())))
        edit->ChangeValue(ShownPath(view->GetCurrentFolder()));
}

void QFileRegisterDialog::MirrorSiteFolder() {
    if (m_pSite) MirrorUserFolder(*m_pSite);
}

// Mirroring comes first, because EndModal lets ShowModal return to the opener, who may go straight
// on to a preview. EndModal is valid only while the dialog is modal, hence Hide for one shown in
// another way. Neither destroys the dialog; that is left to its creator.
void QFileRegisterDialog::Finish() {
    MirrorSiteFolder();
    if (IsModal())
        EndModal(wxID_OK);
    else
        Hide();
}

void QFileRegisterDialog::OnOK(wxCommandEvent&) { Finish(); }

void QFileRegisterDialog::OnCloseWindow(wxCloseEvent&) { Finish(); }

}  // namespace zelk
