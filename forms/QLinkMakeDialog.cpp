/*
 * Keeps a link's tags in step with what the user types and clicks. InitDialog creates the controls
 * once and ends in the first Build; after that the address handler and SetTargetMode each change
 * one member and call Build again. Build joins the opening tag, the link text and the closing tag
 * and shows the result, so the getters hold the latest state however the dialog is closed.
 * InitDialog does its work only once, so the link text and the address are set before it.
 */
#include "forms/QLinkMakeDialog.h"

#include "forms/QLinkTagText.h"
#include "frame/WxText.h"
#include "frame/controls/QTitleFrame.h"

#include <wx/radiobut.h>
#include <wx/textctrl.h>

namespace zelk {

namespace {

constexpr std::u16string_view kCaption = u"リンク作成ダイアログ";
constexpr std::u16string_view kDefaultAddress = u"http://";
constexpr int kClientWidth = 520;
constexpr int kClientHeight = 210;
constexpr int kRowHeight = 24;
constexpr int kGap = 4;
constexpr int kCaptionWidth = 90;

// The three arrays run in parallel: entry i gives the id, the mode and the caption of button i. An
// entry moved in one has to move in the others too.
constexpr int kTargetIds[3] = {QLinkMakeDialog::IDC_TARGET_SELF, QLinkMakeDialog::IDC_TARGET_BLANK,
                               QLinkMakeDialog::IDC_TARGET_NONE};
constexpr int kTargetModes[3] = {QLINK_TARGET_SELF, QLINK_TARGET_BLANK, QLINK_TARGET_NONE};
constexpr std::u16string_view kTargetCaptions[3] = {u"_self", u"_blank", u"指定無し"};

}  // namespace

QLinkMakeDialog::QLinkMakeDialog(wxWindow* pParent)
    : wxDialog(pParent, IDD, ToWx(kCaption), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {}

int QLinkMakeDialog::ShowModal() {
    InitDialog();
    return wxDialog::ShowModal();
}

void QLinkMakeDialog::InitDialog() {
    // ShowModal calls this each time, and a second run would create all the controls again.
    if (m_bStarted) return;
    m_bStarted = true;
    SetClientSize(kClientWidth, kClientHeight);
    m_pUrlTitle = new QTitleFrame(this, IDC_URL_TITLE, "URL");
    m_pAddress = new wxTextCtrl(this, IDC_ADDRESS, "");
    m_pTargetTitle = new QTitleFrame(this, IDC_TARGET_TITLE, ToWx(u"ターゲット"));
    for (int i = 0; i < 3; ++i) {
        // Only the first button carries wxRB_GROUP; the next two join its group, so choosing one
        // clears the others.
        m_targetButtons[i] = new wxRadioButton(this, kTargetIds[i], ToWx(kTargetCaptions[i]), wxDefaultPosition,
                                               wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        const int nMode = kTargetModes[i];
        m_targetButtons[i]->Bind(wxEVT_RADIOBUTTON, [this, nMode](wxCommandEvent&) { SetTargetMode(nMode); });
    }
    m_pOutputTitle = new QTitleFrame(this, IDC_OUTPUT_TITLE, ToWx(u"出力TAG"));
    m_pOutput = new wxTextCtrl(this, IDC_OUTPUT, "", wxDefaultPosition, wxDefaultSize,
                               wxTE_MULTILINE | wxTE_READONLY);
    m_buttons.Create(this);
    PlaceControls();

    if (m_strAddress.empty()) m_strAddress = kDefaultAddress;
    // ChangeValue sends no text event, so the first Build comes from SetTargetMode below.
    m_pAddress->ChangeValue(ToWx(m_strAddress));
    m_pAddress->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        m_strAddress = FromWx(m_pAddress->GetValue());
        Build();
    });
    // Whatever the opener asked for, the dialog starts without a target.
    SetTargetMode(QLINK_TARGET_NONE);
    m_pAddress->SetFocus();
}

wxRadioButton* QLinkMakeDialog::GetTargetButton(int nMode) const {
    for (int i = 0; i < 3; ++i)
        if (kTargetModes[i] == nMode) return m_targetButtons[i];
    return nullptr;
}

void QLinkMakeDialog::SetTargetMode(int nMode) {
    m_nTargetMode = nMode;
    // SetValue sends no radio event, so this cannot call itself again. The button follows when the
    // mode is set from code; after a click it is already on.
    if (wxRadioButton* pButton = GetTargetButton(nMode); pButton && !pButton->GetValue()) pButton->SetValue(true);
    Build();
}

void QLinkMakeDialog::Build() {
    // SetTargetMode is public and may run before InitDialog; the mode is then stored, but there is
    // no output to fill yet.
    if (!m_pAddress) return;
    m_strOpenTag = MakeAddressLinkOpenTag(m_strAddress, m_nTargetMode);
    m_strCloseTag = QLINK_CLOSE_TAG;
    m_strLink = m_strOpenTag + m_strLinkText + m_strCloseTag;
    std::u16string shown = m_strLink;
    // Only the shown copy loses its "\r": "a\r\nb" appears as "a\nb", while GetLink keeps both
    // characters.
    std::erase(shown, u'\r');
    m_pOutput->ChangeValue(ToWx(shown));
}

void QLinkMakeDialog::PlaceControls() {
    const wxSize client = GetClientSize();
    const int width = client.x - 2 * kGap;
    int y = kGap;
    m_pUrlTitle->SetSize(kGap, y, kCaptionWidth, kRowHeight);
    m_pAddress->SetSize(kGap + kCaptionWidth, y, width - kCaptionWidth, kRowHeight);
    y += kRowHeight + kGap;
    m_pTargetTitle->SetSize(kGap, y, kCaptionWidth, kRowHeight);
    // For a client width of 520, width is 512 and each button gets (512 - 90) / 3 = 140 pixels;
    // the remainder of 2 stays unused at the right.
    const int buttonWidth = (width - kCaptionWidth) / 3;
    for (int i = 0; i < 3; ++i)
        m_targetButtons[i]->SetSize(kGap + kCaptionWidth + i * buttonWidth, y, buttonWidth, kRowHeight);
    y += kRowHeight + kGap;
    m_pOutputTitle->SetSize(kGap, y, width, kRowHeight);
    y += kRowHeight;
    // y has reached 84 here (4 + 28 + 28 + 24), and the output takes the height left above the
    // button strip.
    m_pOutput->SetSize(kGap, y, width, client.y - kDialogButtonStrip - y);
    m_buttons.Place(client);
}

}  // namespace zelk
