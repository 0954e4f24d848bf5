/*
 * Connects a row of bitmap buttons to its button logic. Each mouse handler passes the position to
 * Logic(), which answers with a QMouseReaction; Apply() then carries that out as capture, repaint
 * and messages to the parent. Painting asks the same logic where each button lies and which part
 * of the bitmap it shows now. The derived class supplies the logic object and adds the buttons.
 */
#include "frame/controls/QToolBar.h"

#include "frame/controls/QButton.h"
#include "frame/controls/QControlMessages.h"

#include <wx/dcbuffer.h>

namespace zelk {

namespace {

wxRect ToWxRect(const QRect& rect) {
    return wxRect(rect.m_nLeft, rect.m_nTop, rect.Width(), rect.Height());
}

}  // namespace

QBitmapButtonRow::~QBitmapButtonRow() {
    // A window must not be destroyed while it holds the mouse. The derived part is already gone
    // here, so Logic() must not be called.
    if (HasCapture()) ReleaseMouse();
}

bool QBitmapButtonRow::CreateRow(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                 long style, const wxString& name) {
    // The whole control is painted in OnPaint: no erasing first, no flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxControl::Create(pParent, id, pos, size, style | wxBORDER_NONE, wxDefaultValidator, name))
        return false;
    m_colorBack = GreyColour(QGREY_BACKGROUND);
    FitDefaultSize(this, size);
    SetBackgroundColour(m_colorBack);
    Bind(wxEVT_PAINT, &QBitmapButtonRow::OnPaint, this);
    Bind(wxEVT_MOTION, &QBitmapButtonRow::OnMouseMove, this);
    Bind(wxEVT_LEFT_DOWN, &QBitmapButtonRow::OnLeftDown, this);
    // A fast second press comes as a double click and has to count as a press as well.
    Bind(wxEVT_LEFT_DCLICK, &QBitmapButtonRow::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &QBitmapButtonRow::OnLeftUp, this);
    Bind(wxEVT_LEAVE_WINDOW, &QBitmapButtonRow::OnMouseLeave, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &QBitmapButtonRow::OnCaptureLost, this);
    return true;
}

bool QBitmapButtonRow::SetBitmap(int nResourceId) {
    // A failed load also switches off an earlier bitmap. The buttons stay in the logic and still
    // react to the mouse, though only the background is painted.
    m_bLoaded = LoadResourceBitmap(nResourceId, m_bitmap);
    Refresh(false);
    return m_bLoaded;
}

bool QBitmapButtonRow::SetBitmapFile(const wxString& path) {
    m_bLoaded = LoadBitmapFile(path, m_bitmap);
    Refresh(false);
    return m_bLoaded;
}

wxRect QBitmapButtonRow::GetButtonArea(int i) const {
    return ToWxRect(Logic().GetButtonArea(i));
}

void QBitmapButtonRow::ButtonsChanged() {
    // Only the cached best size is dropped; the control keeps its present size until someone lays
    // it out again.
    InvalidateBestSize();
    Refresh(false);
}

wxSize QBitmapButtonRow::DoGetBestClientSize() const {
    const int width = Logic().GetExtentWidth();
    const int height = Logic().GetExtentHeight();
    // A row has no extent before its first button, which is the case during creation; the fallback
    // keeps the best size from being empty.
    if (width <= 0 || height <= 0) return wxSize(24, 24);
    return wxSize(width, height);
}

void QBitmapButtonRow::Apply(const QMouseReaction& reaction) {
    // wxWidgets asserts on a second capture and on a release without one, so the real state is
    // checked first. After a lost capture the release is simply skipped.
    if (reaction.m_bCapture && !HasCapture()) CaptureMouse();
    if (reaction.m_bRelease && HasCapture()) ReleaseMouse();
    if (reaction.m_bRepaint) Refresh(false);
    // Index 0 is a valid button; a negative index means there is nothing to report.
    if (reaction.m_nHover >= 0) PostToParent(this, QM_BUTTON_HOVER, reaction.m_nHover, GetId());
    if (reaction.m_nClicked >= 0) PostToParent(this, QM_BUTTON_CLICKED, reaction.m_nClicked, GetId());
    if (reaction.m_bForwardLeave && GetParent() != nullptr) {
        wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
        leave.SetId(GetId());
        // The queue takes ownership of the event and deletes it later, so it gets a heap copy, not
        // the local object. The parent handles it after this mouse handler has returned.
        wxQueueEvent(GetParent()->GetEventHandler(), leave.Clone());
    }
}

void QBitmapButtonRow::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    DrawItem(dc);
}

void QBitmapButtonRow::DrawItem(wxDC& dc) {
    dc.SetBackground(wxBrush(m_colorBack));
    dc.Clear();
    if (!m_bLoaded) return;
    const wxRect whole(0, 0, m_bitmap.GetWidth(), m_bitmap.GetHeight());
    const QButtonRowLogic& logic = Logic();
    for (int i = 0; i < logic.GetButtonCount(); ++i) {
        const wxRect area = ToWxRect(logic.GetButtonArea(i));
        wxRect source = ToWxRect(logic.GetSourceFrame(i));
        // The logic gives the frame's position; its size is the button's, so the picture is never
        // scaled.
        source.SetSize(area.GetSize());
        // A bitmap smaller than its layout shows what it has.
        source.Intersect(whole);
        // GetSubBitmap() needs a non-empty rectangle inside the bitmap. A 24 wide frame at x 72 of
        // an 80 wide bitmap is cut to 8 pixels, and the rest of the button keeps the background; a
        // frame wholly outside draws nothing.
        if (source.IsEmpty()) continue;
        dc.DrawBitmap(m_bitmap.GetSubBitmap(source), area.GetPosition(), true);
    }
}

void QBitmapButtonRow::OnMouseMove(wxMouseEvent& event) {
    Apply(Logic().OnMouseMove(event.GetX(), event.GetY()));
    event.Skip();
}

void QBitmapButtonRow::OnLeftDown(wxMouseEvent& event) {
    Apply(Logic().OnLeftDown(event.GetX(), event.GetY()));
    event.Skip();
}

void QBitmapButtonRow::OnLeftUp(wxMouseEvent& event) {
    Apply(Logic().OnLeftUp(event.GetX(), event.GetY()));
    event.Skip();
}

void QBitmapButtonRow::OnMouseLeave(wxMouseEvent& event) {
    Apply(Logic().OnMouseLeave());
    event.Skip();
}

// wxWidgets asserts when a window that captured the mouse leaves this event unhandled, so it is
// not skipped.
void QBitmapButtonRow::OnCaptureLost(wxMouseCaptureLostEvent&) {
    Apply(Logic().OnCaptureLost());
}

// ---- QToolBar --------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(QToolBar, wxControl);

QToolBar::QToolBar(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    Create(pParent, id, pos, size, style);
}

bool QToolBar::Create(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    return CreateRow(pParent, id, pos, size, style, "QToolBar");
}

int QToolBar::AddButton(int nWidth, int nHeight) {
    const int count = m_logic.AddButton(nWidth, nHeight);
    ButtonsChanged();
    return count;
}

}  // namespace zelk
