/*
 * The window feeds its client size and clicks into m_grid and paints from the rectangles the grid
 * holds. A click is reported to the parent first; if it changed the grid, GridChanged then
 * rebuilds the HTML, posts the notice and repaints, otherwise a repaint is enough. A resize passes
 * on the new size and repaints, but neither rebuilds the HTML nor notifies the parent.
 */
#include "frame/controls/QTableEditFrame.h"

#include "frame/controls/QButton.h"
#include "frame/controls/QControlMessages.h"
#include "frame/controls/QControlStateLogic.h"

#include <wx/dcbuffer.h>

namespace zelk {

wxIMPLEMENT_DYNAMIC_CLASS(QTableEditFrame, wxControl);

namespace {

constexpr std::uint8_t kEdgeLight = 0xFA;
constexpr std::uint8_t kEdgeDark = 0x96;
constexpr std::uint8_t kCellFill = 0xF0;

wxRect ToWxRect(const QTableRect& rect) {
    // The right and bottom of a QTableRect lie just outside it: left 10 and right 50 give a width
    // of 40, pixels 10 to 49.
    return wxRect(rect.m_nLeft, rect.m_nTop, rect.m_nRight - rect.m_nLeft, rect.m_nBottom - rect.m_nTop);
}

// A 3-D edge: light on the top and left, dark on the bottom and right.
void DrawEdge(wxDC& dc, const wxRect& rect, const wxColour& topLeft, const wxColour& bottomRight) {
    dc.SetPen(wxPen(topLeft));
    dc.DrawLine(rect.GetLeft(), rect.GetTop(), rect.GetRight(), rect.GetTop());
    dc.DrawLine(rect.GetLeft(), rect.GetTop(), rect.GetLeft(), rect.GetBottom());
    dc.SetPen(wxPen(bottomRight));
    // DrawLine leaves out its end point, so the extra 1 is what paints the bottom right corner.
    // The vertical line below may therefore stop one pixel short of it.
    dc.DrawLine(rect.GetLeft(), rect.GetBottom(), rect.GetRight() + 1, rect.GetBottom());
    dc.DrawLine(rect.GetRight(), rect.GetTop(), rect.GetRight(), rect.GetBottom());
}

void FillInside(wxDC& dc, const wxRect& rect, const wxColour& fill) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(fill));
    // Shrinking by one pixel on each side keeps the edge drawn by DrawEdge: a block 40 wide gets a
    // fill 38 wide. Deflate changes its rectangle, hence the copy.
    dc.DrawRectangle(wxRect(rect).Deflate(1));
}

}  // namespace

QTableEditFrame::QTableEditFrame(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                 long style) {
    Create(pParent, id, pos, size, style);
}

bool QTableEditFrame::Create(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                             long style) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxControl::Create(pParent, id, pos, size, style | wxBORDER_NONE, wxDefaultValidator, "QTableEditFrame"))
        return false;
    SetBackgroundColour(GreyColour(QGREY_BACKGROUND));
    SetFont(GetControlFont());
    FitDefaultSize(this, size);
    const wxSize client = GetClientSize();
    // The handlers are bound further down, so a size event sent during creation misses OnSize and
    // the grid has to be given its first size here. The HTML is then built without a notice to the
    // parent, and GetHtmlText is usable as soon as Create returns.
    m_grid.SetClientSize(client.x, client.y);
    m_strHtml = m_grid.BuildHtml();
    Bind(wxEVT_PAINT, &QTableEditFrame::OnPaint, this);
    Bind(wxEVT_SIZE, &QTableEditFrame::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &QTableEditFrame::OnLeftDown, this);
    return true;
}

void QTableEditFrame::GridChanged() {
    const wxSize client = GetClientSize();
    m_grid.SetClientSize(client.x, client.y);
    m_strHtml = m_grid.BuildHtml();
    // Posted instead of sent, so the parent's handler runs after this function has returned; the
    // HTML is already the new one by then.
    PostToParent(this, QM_TABLE_CHANGED, 0, 0);
    Refresh(false);
}

void QTableEditFrame::ClickAt(int x, int y) {
    // Click both acts on the grid and reports what it did. A hit on cell 0 goes out as (1, 1) and
    // a miss as (0, 0), so the first cell cannot be mistaken for no cell.
    const QTableClick click = m_grid.Click(x, y);
    // The owner hears of the click first (it reads the selection), then of
    // the changed table.
    SendToParent(this, QM_CELL_CLICKED, click.m_bHitCell ? 1 : 0, click.m_bHitCell ? click.m_nCell + 1 : 0);
    if (click.m_bChanged)
        GridChanged();
    else
        Refresh(false);
}

void QTableEditFrame::OnLeftDown(wxMouseEvent& event) {
    ClickAt(event.GetX(), event.GetY());
    event.Skip();
}

void QTableEditFrame::OnSize(wxSizeEvent& event) {
    const wxSize client = GetClientSize();
    // The grid must know the new size before the repaint, because painting reads its rectangles
    // and ClickAt tests points against the same layout.
    m_grid.SetClientSize(client.x, client.y);
    Refresh(false);
    event.Skip();
}

void QTableEditFrame::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    DrawItem(dc);
}

void QTableEditFrame::DrawItem(wxDC& dc) {
    dc.SetBackground(wxBrush(GreyColour(QGREY_BACKGROUND)));
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(*wxBLACK);
    const wxColour light = GreyColour(kEdgeLight);
    const wxColour dark = GreyColour(kEdgeDark);
    for (const QTableCell& cell : m_grid.Cells()) {
        if (!cell.m_nDrawn || !cell.m_blockRect.IsPlaced()) continue;
        const wxRect block = ToWxRect(cell.m_blockRect);
        if (cell.m_nState == QTABLE_CELL_SELECTED) {
            // Swapping the two edge colours makes the selected block look pressed in. Its fill is
            // the same for both cell types, so there the label alone tells <TH> from <TD>.
            DrawEdge(dc, block, dark, light);
            FillInside(dc, block, GreyColour(QGREY_BACKGROUND));
        } else {
            DrawEdge(dc, block, light, dark);
            FillInside(dc, block, cell.m_nType == QTABLE_CELL_TH ? wxColour(0xF0, 0xF0, 0xFF) : GreyColour(kCellFill));
        }
        dc.DrawLabel(cell.m_nType == QTABLE_CELL_TH ? "<TH>" : "<TD>", ToWxRect(cell.m_cellRect), wxALIGN_CENTER);
    }
    // The handles get a second pass over the cells, so that a block drawn later cannot cover the
    // handle of an earlier one.
    for (const QTableCell& cell : m_grid.Cells()) {
        if (!cell.m_nDrawn) continue;
        for (const QTableRect* pHandle : {&cell.m_mergeRightRect, &cell.m_mergeDownRect}) {
            // The two handles are tested separately, as a cell may have one of them without the
            // other.
            if (!pHandle->IsPlaced()) continue;
            const wxRect handle = ToWxRect(*pHandle);
            DrawEdge(dc, handle, light, dark);
            FillInside(dc, handle, GreyColour(kCellFill));
        }
    }
}

}  // namespace zelk
