#pragma once
// QTableEditFrame is the table maker's designer: it draws its QTableGrid as
// blocks labelled <TD> or <TH>, with small handles on the right and bottom
// edge of each block that merge it with its neighbour, and selects a block
// by a click on its body.
//
// After every click it sends QM_CELL_CLICKED to its parent: wParam 1 when a
// block's body was hit (it is selected), else 0; lParam the hit cell's index
// + 1, or 0 when none was hit. Whenever the grid changes - a merge here, or
// a change the owner made and announced with GridChanged - the table's HTML
// is built again at once and QM_TABLE_CHANGED (0, 0) is posted; painting
// only draws.

#include "model/util/QTableGrid.h"

#include <wx/control.h>
#include <wx/dc.h>

#include <string>

namespace zelk {

class QTableEditFrame : public wxControl {
public:
    QTableEditFrame() = default;
    QTableEditFrame(wxWindow* pParent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* pParent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    // The grid, for the owner to change; it calls GridChanged afterwards.
    QTableGrid& GetGrid() { return m_grid; }
    const QTableGrid& GetGrid() const { return m_grid; }
    // Builds the HTML again, posts QM_TABLE_CHANGED and repaints.
    void GridChanged();
    // The table as the grid stands.
    const std::u16string& GetHtmlText() const { return m_strHtml; }

    // A click at the point (client pixels), as the mouse gives it.
    void ClickAt(int x, int y);

    // Paints the frame as the screen shows it into dc, at the client size.
    void DrawItem(wxDC& dc);

    bool AcceptsFocus() const override { return false; }

protected:
    wxSize DoGetBestClientSize() const override { return wxSize(300, 200); }

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);

    QTableGrid m_grid;
    std::u16string m_strHtml;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(QTableEditFrame);
};

}  // namespace zelk
