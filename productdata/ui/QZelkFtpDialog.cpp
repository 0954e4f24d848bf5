/*
 * Edits the FTP texts of a data source and drives an update pipeline, for which the dialog is also
 * the host. The constructor fills the edits and m_settings from the source and builds the
 * pipeline; StartDownload refreshes m_settings from the edits and starts it. From then on the
 * pipeline calls back through the host methods to show status, switch controls and run m_timer,
 * whose ticks OnTimer passes on to it. OK, Cancel and closing first ask whether a run is going on,
 * since that changes what they do.
 */
#include "productdata/ui/QZelkFtpDialog.h"

#include "forms/QDialogButtons.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QTitleFrame.h"
#include "model/QDataSource.h"
#include "model/QProductData.h"
#include "model/QWorkspace.h"
#include "model/util/StringUtil.h"
#include "productdata/QProductDataServices.h"

#include <wx/textctrl.h>

namespace zelk {

namespace {

// Rows repeat every 24 + 4 = 28 from the margin, so the five tops are 8, 36, 64, 92 and 120, and
// the status text starts at 148.
constexpr int kRowHeight = 24;
constexpr int kRowGap = 4;
constexpr int kLabelWidth = 100;
constexpr int kSideButtonWidth = 120;
constexpr int kMargin = 8;
constexpr int kStatusHeight = 150;

wxString StatusForControl(const std::u16string& text) {
    std::u16string shown = text;
    ReplaceAll(shown, u"\r\n", u"\n");
    return ToWx(shown);
}

}  // namespace

QZelkFtpDialog::QZelkFtpDialog(wxWindow* pParent, QWorkspace& workspace, QProductDataServices* pServices)
    : wxDialog(pParent, IDD, ToWx(u"  Zelmart 商品データ FTP取得 ダイアログ"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      m_workspace(workspace), m_timer(this) {
    SetFont(GetControlFont());
    const char16_t* labels[5] = {u"ホスト", u"ユーザーID", u"パスワード", u"データパス", u"差分パス"};
    const int labelIds[5] = {IDC_HOST_LABEL, IDC_USER_LABEL, IDC_PASSWORD_LABEL, IDC_DATA_PATH_LABEL,
                             IDC_DIFF_PATH_LABEL};
    for (int i = 0; i < 5; ++i) m_pLabels[i] = new QTitleFrame(this, labelIds[i], ToWx(labels[i]));
    m_pHost = new wxTextCtrl(this, IDC_HOST, wxEmptyString);
    m_pUser = new wxTextCtrl(this, IDC_USER, wxEmptyString);
    m_pPassword = new wxTextCtrl(this, IDC_PASSWORD, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    m_pDataPath = new wxTextCtrl(this, IDC_DATA_PATH, wxEmptyString);
    m_pDiffPath = new wxTextCtrl(this, IDC_DIFF_PATH, wxEmptyString);
    m_pStatus = new wxTextCtrl(this, IDC_STATUS, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL);
    m_pDownload = new QButton(this, IDC_DOWNLOAD, ToWx(u"ダウンロード"));
    m_pConvert = new QButton(this, IDC_CSV_CONVERT, ToWx(u"CSV指定変換"));
    m_pConvert->Disable();
    m_pButtons = std::make_unique<QDialogButtons>();
    m_pButtons->Create(this);

    // What the dialog starts from: the product data source's FTP part.
    m_pSource = m_workspace.m_dataSources.Find(u"ZELK");
    if (m_pSource) {
        m_settings.m_strHost = m_pSource->m_ftp.m_strHost;
        m_settings.m_strUser = m_pSource->m_ftp.m_strUser;
        m_settings.m_strPassword = m_pSource->m_ftp.m_strPassword;
        m_settings.m_strRemotePath.clear();
        m_settings.m_strLocalPath = m_workspace.GetDataFolder(m_workspace.m_dataSources.IndexOf(u"ZELK"));
        m_pHost->ChangeValue(ToWx(m_settings.m_strHost));
        m_pUser->ChangeValue(ToWx(m_settings.m_strUser));
        m_pPassword->ChangeValue(ToWx(m_settings.m_strPassword));
        m_pDataPath->ChangeValue(ToWx(m_pSource->m_ftp.m_strDataFilePath));
        m_pDiffPath->ChangeValue(ToWx(m_pSource->m_ftp.m_strDiffFilePath));
    }
    // The two paths are for display: the user cannot change them here, and EnableControls leaves
    // them out so that the end of a run does not open them.
    m_pDataPath->Disable();
    m_pDiffPath->Disable();

    // The cast gives null when the installed product data does not offer these services. The
    // dialog then opens without a pipeline, and StartDownload only shows a message.
    if (!pServices) pServices = dynamic_cast<QProductDataServices*>(GetProductData());
    // The cast to the host has to be made here: QDataUpdateHost is a private base, so make_unique
    // could not convert the dialog by itself.
    if (pServices) m_pPipeline = std::make_unique<QDataUpdatePipeline>(m_workspace, *pServices, m_settings,
                                                       static_cast<QDataUpdateHost&>(*this));

    Bind(wxEVT_BUTTON, &QZelkFtpDialog::OnDownload, this, IDC_DOWNLOAD);
    Bind(wxEVT_BUTTON, &QZelkFtpDialog::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &QZelkFtpDialog::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &QZelkFtpDialog::OnClose, this);
    Bind(wxEVT_TIMER, &QZelkFtpDialog::OnTimer, this);

    SetClientSize(560, kMargin + 5 * (kRowHeight + kRowGap) + kStatusHeight + kDialogButtonStrip + kMargin);
    LayoutControls();
    CentreOnParent();
}

// The timer stops first, so no tick reaches a pipeline that is going away. The pipeline is reset
// by hand because m_timer is declared after it and would otherwise be destroyed before it, while
// KillTimer still uses that timer.
QZelkFtpDialog::~QZelkFtpDialog() {
    m_timer.Stop();
    // The pipeline waits for its workers and sets the pool up again when a
    // run was still going on.
    m_pPipeline.reset();
}

wxWindow* QZelkFtpDialog::GetOKButton() const { return m_pButtons->pOK; }
wxWindow* QZelkFtpDialog::GetCancelButton() const { return m_pButtons->pCancel; }

void QZelkFtpDialog::LayoutControls() {
    const wxSize client = GetClientSize();
    wxTextCtrl* edits[5] = {m_pHost, m_pUser, m_pPassword, m_pDataPath, m_pDiffPath};
    // At the client width of 560 this is 560 - 16 - 100 - 120 - 8 = 316: the edits run from 112 to
    // 428 and the side buttons start at 432.
    const int nEditWidth = client.x - 2 * kMargin - kLabelWidth - kSideButtonWidth - 2 * kRowGap;
    for (int i = 0; i < 5; ++i) {
        const int nTop = kMargin + i * (kRowHeight + kRowGap);
        m_pLabels[i]->SetSize(kMargin, nTop, kLabelWidth, kRowHeight);
        edits[i]->SetSize(kMargin + kLabelWidth + kRowGap, nTop, nEditWidth, kRowHeight);
    }
    const int nSideLeft = client.x - kMargin - kSideButtonWidth;
    // Two rows and the gap between them, 52 high, beside the host and user ID.
    m_pDownload->SetSize(nSideLeft, kMargin, kSideButtonWidth, 2 * kRowHeight + kRowGap);
    m_pConvert->SetSize(nSideLeft, kMargin + 3 * (kRowHeight + kRowGap), kSideButtonWidth, kRowHeight);
    const int nStatusTop = kMargin + 5 * (kRowHeight + kRowGap);
    m_pStatus->SetSize(kMargin, nStatusTop, client.x - 2 * kMargin,
                       client.y - nStatusTop - kDialogButtonStrip - kRowGap);
    m_pButtons->Place(client);
}

void QZelkFtpDialog::StartDownload() {
    if (!m_pPipeline) {
        SetStatusText(u"商品データの更新はこの環境では使えません。");
        return;
    }
    // Returns before m_settings is touched, so a second call cannot change the settings during a
    // run.
    if (m_pPipeline->IsRunning()) return;
    m_settings.m_strHost = FromWx(m_pHost->GetValue());
    m_settings.m_strUser = FromWx(m_pUser->GetValue());
    m_settings.m_strPassword = FromWx(m_pPassword->GetValue());
    m_pPipeline->Start();
}

void QZelkFtpDialog::OnDownload(wxCommandEvent&) { StartDownload(); }

void QZelkFtpDialog::OnOK(wxCommandEvent&) {
    // Repeats in code what the disabled button already prevents, in case the event comes another
    // way.
    if (m_pPipeline && m_pPipeline->IsRunning()) return;
    if (m_pSource) {
        m_pSource->m_ftp.m_strHost = FromWx(m_pHost->GetValue());
        m_pSource->m_ftp.m_strUser = FromWx(m_pUser->GetValue());
        m_pSource->m_ftp.m_strPassword = FromWx(m_pPassword->GetValue());
        m_pSource->m_ftp.m_strDataFilePath = FromWx(m_pDataPath->GetValue());
        m_pSource->m_ftp.m_strDiffFilePath = FromWx(m_pDiffPath->GetValue());
    }
    EndModal(wxID_OK);
}

void QZelkFtpDialog::OnCancel(wxCommandEvent&) {
    if (m_pPipeline && m_pPipeline->IsRunning()) {
        // Only asks the run to stop; this press does not end the dialog. A press with no run going
        // on does.
        m_pPipeline->Cancel();
        return;
    }
    EndModal(wxID_CANCEL);
}

void QZelkFtpDialog::OnClose(wxCloseEvent& event) {
    // A close that cannot be vetoed passes through even during a run, and the destructor then
    // deals with the pipeline.
    if (m_pPipeline && m_pPipeline->IsRunning() && event.CanVeto()) {
        m_pPipeline->Cancel();
        event.Veto();
        return;
    }
    // wxDialog's own close handling turns this into a Cancel command, which ends the dialog in
    // OnCancel.
    event.Skip();
}

void QZelkFtpDialog::OnTimer(wxTimerEvent&) {
    if (m_pPipeline) m_pPipeline->OnTimer(m_nTimerId);
}

void QZelkFtpDialog::SetStatusText(const std::u16string& text) {
    m_pStatus->ChangeValue(StatusForControl(text));
    // ChangeValue replaces the whole text, so the view is moved to the end again to keep the
    // newest lines in sight.
    m_pStatus->ShowPosition(m_pStatus->GetLastPosition());
}

void QZelkFtpDialog::EnableControls(bool bEnable) {
    for (wxWindow* pWindow : {static_cast<wxWindow*>(m_pHost), static_cast<wxWindow*>(m_pUser),
                              static_cast<wxWindow*>(m_pPassword), static_cast<wxWindow*>(m_pDownload),
                              GetOKButton()})
        pWindow->Enable(bEnable);
    // The one way out of a long run stays usable.
    GetCancelButton()->Enable(true);
    if (bEnable)
        SetCursor(wxNullCursor);
    else
        SetCursor(*wxHOURGLASS_CURSOR);
}

// One wxTimer serves whatever ids the pipeline uses, and a new call replaces the one before. After
// SetTimer(1, 100) and SetTimer(2, 500) only id 2 ticks, every 500 ms; the tick carries no such id
// itself, so OnTimer reports the one kept here.
void QZelkFtpDialog::SetTimer(int nId, int nMilliseconds) {
    m_nTimerId = nId;
    m_timer.Start(nMilliseconds);
}

void QZelkFtpDialog::KillTimer(int nId) {
    // An id that has since been replaced is ignored, so a late KillTimer(1) does not stop the
    // timer now running for id 2.
    if (nId == m_nTimerId) m_timer.Stop();
}

}  // namespace zelk
