/*
 * Shows a clickable header bar and turns the layout plan of m_logic into real window positions.
 * The setters for links, area and offsets store values without moving anything; Layout() then asks
 * the logic for a plan that can cover other bars of the chain, resizes their windows, and shows,
 * hides or moves the listed controls. Bars are reached through the owner pointer in their logic,
 * controls by their id under the shared parent. The mouse handlers reduce a press and release to
 * one wxEVT_BUTTON; opening a section in response is left to whoever receives it.
 */
#include "frame/controls/QTitleBar.h"

#include "frame/WxText.h"
#include "frame/controls/QButton.h"

#include <wx/dcbuffer.h>

#include <algorithm>

namespace zelk {

namespace {

// The control with this id among the parent's own children (not deeper,
// as a dialog's controls are found).
wxWindow* FindChildById(wxWindow* pParent, int nId) {
    if (pParent == nullptr) return nullptr;
    for (wxWindow* child : pParent->GetChildren()) {
        if (child->GetId() == nId) return child;
    }
    return nullptr;
}

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(QTitleBar, wxControl);

QTitleBar::QTitleBar() {
    // Layout() gets from a logic object back to its window through this pointer and skips a bar
    // that has none, so both constructors set it.
    m_logic.SetOwner(this);
}

QTitleBar::QTitleBar(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    m_logic.SetOwner(this);
    Create(pParent, id, pos, size, style);
}

bool QTitleBar::Create(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    // wxAutoBufferedPaintDC in OnPaint requires this style; it also stops the background being
    // erased before each paint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxControl::Create(pParent, id, pos, size, style | wxBORDER_NONE, wxDefaultValidator, "QTitleBar"))
        return false;
    SetBackgroundColour(GreyColour(QGREY_TITLE_FILL));
    SetFont(GetControlFont());
    FitDefaultSize(this, size);
    Bind(wxEVT_PAINT, &QTitleBar::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &QTitleBar::OnLeftDown, this);
    // The second press of a quick pair arrives as a double click, not as a left down. Without this
    // binding m_bPressed would stay false and the second click would be lost.
    Bind(wxEVT_LEFT_DCLICK, &QTitleBar::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &QTitleBar::OnLeftUp, this);
    Bind(wxEVT_LEAVE_WINDOW, &QTitleBar::OnMouseLeave, this);
    return true;
}

int QTitleBar::AddControl(int nKind, int nId, int nLeft, int nTop, int nRight, int nBottom) {
    return m_logic.AddControl(nKind, nId, nLeft, nTop, nRight, nBottom);
}

void QTitleBar::SetState(int nState) {
    m_logic.SetState(nState);
    Refresh(false);
}

void QTitleBar::SetCaption(std::u16string_view caption) {
    m_logic.SetCaption(caption);
    // wxWidgets caches the best size, and its width depends on the caption.
    InvalidateBestSize();
    Refresh(false);
}

void QTitleBar::SetLayoutArea(const wxRect& area) {
    // The far edges are passed as start plus length, one past the last pixel: x 10 with width 100
    // gives 110, where wxRect::GetRight() would give 109.
    m_logic.SetLayoutArea({area.GetLeft(), area.GetTop(), area.GetLeft() + area.GetWidth(),
                           area.GetTop() + area.GetHeight()});
}

wxRect QTitleBar::GetLayoutArea() const {
    const QRect& area = m_logic.GetLayoutArea();
    return wxRect(area.m_nLeft, area.m_nTop, area.Width(), area.Height());
}

wxRect QTitleBar::GetBarRect() const {
    const QRect& rect = m_logic.GetBarRect();
    return wxRect(rect.m_nLeft, rect.m_nTop, rect.Width(), rect.Height());
}

// The link is kept twice: the window pointer for GetPrevious(), the logic pointer for planning.
// The neighbour's own m_pNext is not touched, so it needs its own SetNext() call. Neither pointer
// owns the bar; null ends the chain here.
void QTitleBar::SetPrevious(QTitleBar* pBar) {
    m_pPrevious = pBar;
    m_logic.SetPrevious(pBar != nullptr ? &pBar->m_logic : nullptr);
}

void QTitleBar::SetNext(QTitleBar* pBar) {
    m_pNext = pBar;
    m_logic.SetNext(pBar != nullptr ? &pBar->m_logic : nullptr);
}

bool QTitleBar::Layout() {
    const QTitleBarLayoutPlan plan = m_logic.Layout();
    for (const QTitleBarLayoutPlan::Bar& bar : plan.m_bars) {
        auto* window = static_cast<QTitleBar*>(bar.m_pBar->GetOwner());
        if (window == nullptr) continue;
        // Without the flag wxWidgets reads a coordinate of -1 as "keep the present value", and a
        // bar planned at -1 would not move there.
        window->SetSize(bar.m_rect.m_nLeft, bar.m_rect.m_nTop, bar.m_rect.Width(), bar.m_rect.Height(),
                        wxSIZE_ALLOW_MINUS_ONE);
        window->Refresh(false);
    }
    wxWindow* parent = GetParent();
    for (const QTitleBarLayoutPlan::Control& control : plan.m_controls) {
        // A bar without a parent finds no control, so every entry is then skipped.
        wxWindow* window = FindChildById(parent, control.m_nId);
        if (window == nullptr) continue;
        // A hidden control is disabled too, and its planned rectangle is ignored. It stays
        // disabled until a later plan shows it and sets its enabled state again.
        if (!control.m_bShow) {
            window->Disable();
            window->Hide();
            continue;
        }
        // Moving comes before showing, so the control does not appear at its old place first.
        // Without m_bMove it is shown where it already is. A rectangle from 20 to 15 has width -5,
        // which is raised to 0.
        if (control.m_bMove) {
            window->SetSize(control.m_rect.m_nLeft, control.m_rect.m_nTop, std::max(0, control.m_rect.Width()),
                            std::max(0, control.m_rect.Height()), wxSIZE_ALLOW_MINUS_ONE);
            window->Refresh();
        }
        window->Show();
        window->Enable(control.m_bEnable);
    }
    return true;
}

wxSize QTitleBar::DoGetBestClientSize() const {
    wxClientDC dc(const_cast<QTitleBar*>(this));
    dc.SetFont(GetFont());
    const wxSize text = dc.GetTextExtent(ToWx(GetCaptionText()));
    // Leaves 8 pixels at each side of the text and 4 above and below, but is never lower than the
    // bar height: text of 100 x 12 with bar height 18 gives 116 x 20.
    return wxSize(text.x + 16, std::max(m_logic.GetBarHeight(), text.y + 8));
}

void QTitleBar::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    DrawItem(dc);
}

void QTitleBar::DrawItem(wxDC& dc) {
    const wxSize client = GetClientSize();
    dc.SetBackground(wxBrush(GreyColour(QGREY_TITLE_FILL)));
    dc.Clear();
    // The raised edge: light top and left, dark bottom and right.
    dc.SetPen(wxPen(GreyColour(QGREY_EDGE_LIGHT)));
    // DrawLine leaves out its end point, so running to client.x ends on the last pixel column. The
    // far edges lie at size - 1: a bar 20 high has its bottom line at y 19.
    dc.DrawLine(0, 0, client.x, 0);
    dc.DrawLine(0, 0, 0, client.y);
    dc.SetPen(wxPen(GreyColour(QGREY_EDGE_DARK)));
    dc.DrawLine(0, client.y - 1, client.x, client.y - 1);
    dc.DrawLine(client.x - 1, 0, client.x - 1, client.y);

    dc.SetFont(GetFont());
    // The embossed text is drawn twice; an opaque background would let the second pass wipe out
    // the first.
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxString text = ToWx(GetCaptionText());
    const wxRect area(0, 0, client.x, client.y);
    if (GetState() != 0) {
        dc.SetTextForeground(GetForegroundColour());
        dc.DrawLabel(text, area, wxALIGN_CENTER);
    } else {
        dc.SetTextForeground(GreyColour(QGREY_EMBOSS_LIGHT));
        dc.DrawLabel(text, area, wxALIGN_CENTER);
        dc.SetTextForeground(GreyColour(QGREY_EMBOSS_DARK));
        // Shifting the rectangle by one pixel shifts the centred text equally, so the light copy
        // shows along the upper left of the dark one.
        dc.DrawLabel(text, wxRect(1, 1, client.x, client.y), wxALIGN_CENTER);
    }
}

void QTitleBar::OnLeftDown(wxMouseEvent& event) {
    m_bPressed = true;
    event.Skip();
}

void QTitleBar::OnLeftUp(wxMouseEvent& event) {
    event.Skip();
    const bool clicked = m_bPressed && GetClientRect().Contains(event.GetPosition());
    // Cleared before the event goes out, because the handler runs inside ProcessWindowEvent.
    m_bPressed = false;
    if (!clicked) return;
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    click.SetEventObject(this);
    ProcessWindowEvent(click);
}

void QTitleBar::OnMouseLeave(wxMouseEvent& event) {
    // The mouse is not captured, so a release outside is not seen here. A press left standing
    // would turn a later release over the bar, begun elsewhere, into a click.
    m_bPressed = false;
    event.Skip();
}

}  // namespace zelk
