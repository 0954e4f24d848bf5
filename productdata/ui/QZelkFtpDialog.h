#pragma once
// QZelkFtpDialog is the window of the product data update ("データアップデート"):
// it edits the "ZELK" data source's FTP host, user ID and password, runs
// the update pipeline (QDataUpdatePipeline) on one timer when the user
// presses "ダウンロード" and shows the pipeline's status text. While a run
// goes on the edits, "ダウンロード" and "OK" are disabled; "キャンセル"
// (and closing the window) then asks the run to stop, and the dialog stays
// until it has. OK copies the five FTP texts into the data source, which the
// caller writes back to the definition file.

#include "productdata/QDataUpdatePipeline.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <memory>

class wxButton;
class wxTextCtrl;

namespace zelk {

class QDataSource;
class QProductDataServices;
class QTitleFrame;
class QWorkspace;
struct QDialogButtons;

class QZelkFtpDialog : public wxDialog, private QDataUpdateHost {
public:
    enum {
        IDD = 181,
        IDC_HOST = 1160,
        IDC_USER = 1161,
        IDC_PASSWORD = 1162,
        IDC_DATA_PATH = 1163,
        IDC_DIFF_PATH = 1164,
        IDC_STATUS = 1270,
        IDC_HOST_LABEL = 1268,
        IDC_USER_LABEL = 1010,
        IDC_PASSWORD_LABEL = 1044,
        IDC_DATA_PATH_LABEL = 1045,
        IDC_DIFF_PATH_LABEL = 1046,
        IDC_DOWNLOAD = 1269,
        IDC_CSV_CONVERT = 1305,
    };

    // The workspace's "ZELK" data source gives the texts shown; services
    // null: the installed product-data services.
    explicit QZelkFtpDialog(wxWindow* pParent, QWorkspace& workspace, QProductDataServices* pServices = nullptr);
    ~QZelkFtpDialog() override;

    // "ダウンロード": starts a run with the texts of the three edits.
    void StartDownload();
    QDataUpdatePipeline* GetPipeline() const { return m_pPipeline.get(); }
    QFtpSettings& GetSettings() { return m_settings; }

    wxTextCtrl* GetHostEdit() const { return m_pHost; }
    wxTextCtrl* GetUserEdit() const { return m_pUser; }
    wxTextCtrl* GetPasswordEdit() const { return m_pPassword; }
    wxTextCtrl* GetStatusEdit() const { return m_pStatus; }
    wxButton* GetDownloadButton() const { return m_pDownload; }
    wxWindow* GetOKButton() const;
    wxWindow* GetCancelButton() const;

private:
    // QDataUpdateHost
    void SetStatusText(const std::u16string& text) override;
    void EnableControls(bool bEnable) override;
    void SetTimer(int nId, int nMilliseconds) override;
    void KillTimer(int nId) override;

    void OnDownload(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnTimer(wxTimerEvent& event);
    void LayoutControls();

    QWorkspace& m_workspace;
    QDataSource* m_pSource = nullptr;  // not owned; the "ZELK" data source
    QFtpSettings m_settings;
    std::unique_ptr<QDataUpdatePipeline> m_pPipeline;
    wxTimer m_timer;
    int m_nTimerId = 0;

    QTitleFrame* m_pLabels[5] = {};
    wxTextCtrl* m_pHost = nullptr;
    wxTextCtrl* m_pUser = nullptr;
    wxTextCtrl* m_pPassword = nullptr;
    wxTextCtrl* m_pDataPath = nullptr;
    wxTextCtrl* m_pDiffPath = nullptr;
    wxTextCtrl* m_pStatus = nullptr;
    wxButton* m_pDownload = nullptr;
    wxButton* m_pConvert = nullptr;
    std::unique_ptr<QDialogButtons> m_pButtons;
};

}  // namespace zelk
