/*
 * Paints a centred caption, with the fill, edge and text colours that TitleFrameLook picks from
 * the style and the enabled state. The look is worked out afresh in each DrawItem(), so the
 * setters need only store their value and ask for a repaint.
 */
#include "frame/controls/QTitleFrame.h"

#include "frame/controls/QButton.h"
#include "frame/controls/QControlStateLogic.h"

#include <wx/dcbuffer.h>

namespace zelk {

wxIMPLEMENT_DYNAMIC_CLASS(QTitleFrame, wxControl);

QTitleFrame::QTitleFrame(wxWindow* pParent, wxWindowID id, const wxString& label, const wxPoint& pos,
                         const wxSize& size, long style) {
    Create(pParent, id, label, pos, size, style);
}

bool QTitleFrame::Create(wxWindow* pParent, wxWindowID id, const wxString& label, const wxPoint& pos,
                         const wxSize& size, long style) {
    // Required by the wxAutoBufferedPaintDC in OnPaint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxControl::Create(pParent, id, pos, size, style | wxBORDER_NONE, wxDefaultValidator, "QTitleFrame"))
        return false;
    SetBackgroundColour(GreyColour(QGREY_BACKGROUND));
    SetFont(GetControlFont());
    // Label and font are set before the size is fitted, since DoGetBestClientSize() measures the
    // one in the other.
    wxControl::SetLabel(label);
    FitDefaultSize(this, size);
    Bind(wxEVT_PAINT, &QTitleFrame::OnPaint, this);
    return true;
}

void QTitleFrame::SetFrameStyle(int nStyle) {
    m_nStyle = nStyle;
    Refresh(false);
}

void QTitleFrame::SetLabel(const wxString& label) {
    wxControl::SetLabel(label);
    // A new text has a new width, so the cached best size must go.
    InvalidateBestSize();
    Refresh(false);
}

bool QTitleFrame::Enable(bool bEnable) {
    const bool changed = wxControl::Enable(bEnable);
    // The greyed look is chosen while painting, so the frame has to be repainted here; the result
    // still tells whether the state changed.
    Refresh(false);
    return changed;
}

wxSize QTitleFrame::DoGetBestClientSize() const {
    wxClientDC dc(const_cast<QTitleFrame*>(this));
    dc.SetFont(GetFont());
    const wxSize text = dc.GetTextExtent(GetLabel());
    // Adds 8 pixels left and right and 4 above and below: text of 60 x 12 gives 76 x 20.
    return wxSize(text.x + 16, text.y + 8);
}

void QTitleFrame::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    DrawItem(dc);
}

void QTitleFrame::DrawItem(wxDC& dc) {
    const wxSize client = GetClientSize();
    const QTitleFrameLook look = TitleFrameLook(m_nStyle, IsEnabled());
    // Without a fill of its own the frame shows the parent's colour.
    const wxColour back = look.m_bFill ? GreyColour(look.m_nFill)
                          : GetParent() != nullptr ? GetParent()->GetBackgroundColour()
                                                   : GreyColour(QGREY_BACKGROUND);
    dc.SetBackground(wxBrush(back));
    dc.Clear();
    // The dark lines come last and so take the top right and bottom left corners. Each line stops
    // one pixel short of its end point, which keeps it inside the client area.
    if (look.m_bEdge) {
        dc.SetPen(wxPen(GreyColour(look.m_nEdgeLight)));
        dc.DrawLine(0, 0, client.x, 0);
        dc.DrawLine(0, 0, 0, client.y);
        dc.SetPen(wxPen(GreyColour(look.m_nEdgeDark)));
        dc.DrawLine(0, client.y - 1, client.x, client.y - 1);
        dc.DrawLine(client.x - 1, 0, client.x - 1, client.y);
    }
    dc.SetFont(GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // With m_bDefaultText the window's own foreground colour counts, so SetForegroundColour() has
    // an effect only for such looks.
    dc.SetTextForeground(look.m_bDefaultText ? GetForegroundColour() : GreyColour(look.m_nText));
    dc.DrawLabel(GetLabel(), wxRect(0, 0, client.x, client.y), wxALIGN_CENTER);
}

}  // namespace zelk
