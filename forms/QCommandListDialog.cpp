/*
 * Shows one group of tag commands as a borderless popup that ends on a row click or when the mouse
 * leaves. The constructor fills the picture list from GetGroupCommands and places the window
 * around the mouse. From then on the list reports clicks and hovers as events whose LParam is the
 * control id and whose WParam is the row index. A click stores its index before Finish ends the
 * dialog, so the caller reads GetChosenCommand after ShowModal returns wxID_OK.
 */
#include "forms/QCommandListDialog.h"

#include "forms/QHtmlTextOperations.h"
#include "frame/WxText.h"
#include "frame/controls/QCommandList.h"
#include "frame/controls/QControlMessages.h"
#include "frame/controls/QControlStateLogic.h"

#include <wx/tooltip.h>
#include <wx/utils.h>

namespace zelk {

wxBEGIN_EVENT_TABLE(QCommandListDialog, wxDialog)
    EVT_QM(QM_BUTTON_CLICKED, QCommandListDialog::OnButtonClicked)
    EVT_QM(QM_BUTTON_HOVER, QCommandListDialog::OnButtonHover)
    EVT_LEAVE_WINDOW(QCommandListDialog::OnLeave)
wxEND_EVENT_TABLE()

QCommandListDialog::QCommandListDialog(wxWindow* pParent, int nGroup)
    : wxDialog(pParent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxBORDER_NONE),
      m_nGroup(nGroup) {
    m_pList = new QCommandList(this, IDC_COMMAND_LIST);
    m_pList->SetBitmap(IDB_TAG_COMMANDS);
    // OnLeave depends on this: the list covers the whole dialog, so the mouse leaves the popup by
    // leaving the list.
    m_pList->SetForwardMouseLeave(true);
    const std::vector<QTagCommandInfo> commands = GetGroupCommands(nGroup);
    for (const QTagCommandInfo& command : commands) m_pList->AddRow(command.nRow, kRowWidth, kRowHeight);

    wxToolTip::SetDelay(200);
    wxToolTip::SetReshow(200);
    wxToolTip::SetAutoPop(32767);
    if (!commands.empty()) {
        const wxRect place =
            PlacePopup(wxGetMousePosition(), static_cast<int>(commands.size()), wxGetDisplaySize());
        SetSize(place);
        m_pList->SetSize(0, 0, place.width, place.height);
    }
}

wxRect QCommandListDialog::PlacePopup(const wxPoint& mouse, int nRows, const wxSize& screen) {
    // With 5 rows and the mouse at (10, 50) the popup would start at x = 10 - 80 = -70 and y = 50
    // - 60 = -10, and both become 0.
    wxRect place(mouse.x - kRowWidth / 2, mouse.y - nRows * kRowHeight / 2, kRowWidth, nRows * kRowHeight);
    if (place.y < 0) place.y = 0;
    if (place.x < 0) place.x = 0;
    if (place.GetBottom() + 1 > screen.y) place.y = screen.y - place.height;
    if (place.GetRight() + 1 > screen.x) place.x = screen.x - place.width;
    return place;
}

void QCommandListDialog::OnButtonClicked(QControlEvent& event) {
    if (event.GetLParam() != IDC_COMMAND_LIST) return;
    m_nChosen = static_cast<int>(event.GetWParam());
    Finish(wxID_OK);
}

void QCommandListDialog::OnButtonHover(QControlEvent& event) {
    if (event.GetLParam() != IDC_COMMAND_LIST) return;
    const int nIndex = static_cast<int>(event.GetWParam());
    const std::vector<QTagCommandInfo> commands = GetGroupCommands(m_nGroup);
    if (nIndex >= 0 && nIndex < static_cast<int>(commands.size()))
        m_pList->SetToolTip(ToWx(ToControlText(commands[static_cast<std::size_t>(nIndex)].description)));
}

// The list tells of the mouse leaving it: the user chose nothing.
void QCommandListDialog::OnLeave(wxMouseEvent& event) {
    if (event.GetId() == IDC_COMMAND_LIST) Finish(wxID_CANCEL);
}

void QCommandListDialog::Finish(int nResult) {
    // EndModal may be called only while the dialog runs modally, so an event arriving outside that
    // time is ignored.
    if (IsModal()) EndModal(nResult);
}

}  // namespace zelk
