/*
 * Creates an OK and Cancel pair and places it from the client size; Create comes first, and Place
 * does nothing until then.
 */
#include "forms/QDialogButtons.h"

#include "frame/WxText.h"
#include "frame/controls/QButton.h"

namespace zelk {

namespace {

constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 26;
constexpr int kGap = 4;

}  // namespace

void QDialogButtons::Create(wxWindow* pDialog) {
    // With the stock ids wx ends a modal dialog itself, so no handler is bound here.
    pOK = new QButton(pDialog, wxID_OK, "OK");
    pCancel = new QButton(pDialog, wxID_CANCEL, ToWx(u"キャンセル"));
}

void QDialogButtons::Place(const wxSize& client) {
    if (!pOK || !pCancel) return;
    // Centres the buttons in the strip: for a client 200 high, 200 - 30 + 2 = 172.
    const int nTop = client.y - kDialogButtonStrip + (kDialogButtonStrip - kButtonHeight) / 2;
    pCancel->SetSize(client.x - kButtonWidth - kGap, nTop, kButtonWidth, kButtonHeight);
    // In a client 300 wide OK starts at 112 and ends at 202, 4 short of Cancel at 206.
    pOK->SetSize(client.x - 2 * (kButtonWidth + kGap), nTop, kButtonWidth, kButtonHeight);
}

}  // namespace zelk
