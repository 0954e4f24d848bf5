#pragma once
// QCommandListDialog is the popup of one tag command group of the content
// editor: the group's commands as picture rows, centred under the mouse and
// kept on the screen, with each row's description in a tool tip. A click on
// a row chooses it (OK); the mouse leaving the list, or Esc, closes it with
// nothing chosen (Cancel).

#include <wx/dialog.h>
#include <wx/gdicmn.h>

namespace zelk {

class QCommandList;
class QControlEvent;

class QCommandListDialog : public wxDialog {
public:
    enum { IDD = 150, IDC_COMMAND_LIST = 1111 };
    static constexpr int kRowWidth = 160;
    static constexpr int kRowHeight = 24;

    // The group (0 to 9) to show; another shows no rows.
    QCommandListDialog(wxWindow* pParent, int nGroup);

    int GetGroup() const { return m_nGroup; }
    // The index of the clicked row within the group; -1 until one is.
    int GetChosenCommand() const { return m_nChosen; }
    QCommandList* GetCommandList() const { return m_pList; }

    // Where a popup of nRows rows stands for the mouse position on a
    // screen of that size: centred on the mouse, then moved onto the screen
    // (top and left first, so a popup larger than the screen starts at 0).
    static wxRect PlacePopup(const wxPoint& mouse, int nRows, const wxSize& screen);

private:
    void OnButtonClicked(QControlEvent& event);
    void OnButtonHover(QControlEvent& event);
    void OnLeave(wxMouseEvent& event);
    void Finish(int nResult);

    int m_nGroup;
    int m_nChosen = -1;
    QCommandList* m_pList = nullptr;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace zelk
