#pragma once
// QCommandList is a vertical list of bitmap command rows (the tag command
// groups and popups of the content editor). Item i is drawn at i times its
// row height from bitmap row given when it was added, so one bitmap can
// serve lists of different selections of its rows. It tells the parent
// about a change of the hovered item (QM_BUTTON_HOVER) and about clicks
// (QM_BUTTON_CLICKED), both with the item index and the list's id.

#include "frame/controls/QToolBar.h"

namespace zelk {

class QCommandList : public QBitmapButtonRow {
public:
    QCommandList() = default;
    QCommandList(wxWindow* pParent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* pParent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    // Appends row nRow of the bitmap (rows of width x height from the top)
    // as the next item; the new count.
    int AddRow(int nRow, int nWidth, int nHeight);
    // Forgets every item (a popup that shows another group).
    void RemoveAllRows();

    // When set, the list passes the mouse leaving it on to its parent as a
    // wxEVT_LEAVE_WINDOW event (the popup closes on it).
    void SetForwardMouseLeave(bool bForward) { m_logic.SetForwardMouseLeave(bForward); }
    bool GetForwardMouseLeave() const { return m_logic.GetForwardMouseLeave(); }

protected:
    QButtonRowLogic& Logic() override { return m_logic; }
    const QButtonRowLogic& Logic() const override { return m_logic; }

private:
    QCommandListLogic m_logic;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(QCommandList);
};

}  // namespace zelk
