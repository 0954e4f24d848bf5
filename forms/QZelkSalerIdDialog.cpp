/*
 * Loads the seller ID into a text field when the dialog is built and passes the edited text to
 * StoreSellerId on OK. That call's result decides whether the dialog closes.
 */
#include "forms/QZelkSalerIdDialog.h"

#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QTitleFrame.h"
#include "model/QDataSource.h"
#include "model/QSellerId.h"
#include "model/QWorkspace.h"
#include "model/util/QNotifier.h"

#include <wx/textctrl.h>

namespace zelk {

namespace {

constexpr int kRowHeight = 24;
constexpr int kLabelWidth = 120;

}  // namespace

QZelkSalerIdDialog::QZelkSalerIdDialog(wxWindow* pParent)
    : wxDialog(pParent, IDD, ToWx(u"  Zelmart 販売店 ID ダイアログ")) {
    SetFont(GetControlFont());
    m_pLabel = new QTitleFrame(this, IDC_LABEL, ToWx(u"販売店 ID 登録"));
    m_pEdit = new wxTextCtrl(this, IDC_SELLER_ID, wxEmptyString);
    // Without this data source the field just stays empty and the dialog still opens.
    if (const QDataSource* pZelk = g_workspace.m_dataSources.Find(kSellerIdSourcePrefix))
        m_pEdit->ChangeValue(ToWx(pZelk->m_affiliate.m_strSellerId));
    m_buttons.Create(this);
    Bind(wxEVT_BUTTON, &QZelkSalerIdDialog::OnOK, this, wxID_OK);
    SetClientSize(420, 8 + kRowHeight + kDialogButtonStrip + 8);
    LayoutControls();
    m_pEdit->SetFocus();
}

void QZelkSalerIdDialog::LayoutControls() {
    const wxSize client = GetClientSize();
    m_pLabel->SetSize(0, 8, kLabelWidth, kRowHeight);
    m_pEdit->SetSize(kLabelWidth + 4, 8, client.x - kLabelWidth - 8, kRowHeight);
    m_buttons.Place(client);
}

void QZelkSalerIdDialog::OnOK(wxCommandEvent&) {
    // Only Refused keeps the dialog open; any other result closes it with wxID_OK.
    if (StoreSellerId(g_workspace.m_dataSources, FromWx(m_pEdit->GetValue())) == QSellerIdResult::Refused) {
        NotifyUser(kSellerIdRefused, QMB_OK | QMB_ICONWARNING);
        m_pEdit->SetFocus();
        // The event is not skipped, so the toolkit's own OK handling does not close the dialog and
        // the typed text stays for correction.
        return;
    }
    EndModal(wxID_OK);
}

}  // namespace zelk
