/*
 * Mouse events go to m_logic, which keeps the button's state and answers with a reaction (capture,
 * release, repaint) that Apply carries out on the window. Painting asks the same object which part
 * of the bitmap to show, and OnLeftUp learns from it whether the release counts as a click. A
 * click opens the stored address once IsOpenableWebUrl has accepted it, through the owner's opener
 * if one is set, otherwise through OpenWebAddress.
 */
#include "frame/controls/QLinkButton.h"

#include "frame/QWxShellServices.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"

#include <wx/cursor.h>
#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/utils.h>

namespace zelk {

wxIMPLEMENT_DYNAMIC_CLASS(QLinkButton, wxControl);

QLinkButton::QLinkButton(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    Create(pParent, id, pos, size, style);
}

QLinkButton::~QLinkButton() {
    // wxWidgets does not allow a window to be destroyed while it holds the mouse capture.
    if (HasCapture()) ReleaseMouse();
}

bool QLinkButton::Create(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxControl::Create(pParent, id, pos, size, style | wxBORDER_NONE, wxDefaultValidator, "QLinkButton"))
        return false;
    SetBackgroundColour(GreyColour(QGREY_BACKGROUND));
    FitDefaultSize(this, size);
    SetCursor(wxCursor(wxCURSOR_HAND));
    Bind(wxEVT_PAINT, &QLinkButton::OnPaint, this);
    Bind(wxEVT_MOTION, &QLinkButton::OnMouseMove, this);
    Bind(wxEVT_LEFT_DOWN, &QLinkButton::OnLeftDown, this);
    // The second press of a quick pair arrives as a double click instead of a left-down; without
    // this binding that press would be lost.
    Bind(wxEVT_LEFT_DCLICK, &QLinkButton::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &QLinkButton::OnLeftUp, this);
    Bind(wxEVT_LEAVE_WINDOW, &QLinkButton::OnMouseLeave, this);
    // wxWidgets requires a window that captures the mouse to handle the loss of the capture, and
    // asserts if it does not.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &QLinkButton::OnCaptureLost, this);
    return true;
}

bool QLinkButton::SetBitmap(int nResourceId) {
    m_bLoaded = LoadResourceBitmap(nResourceId, m_bitmap);
    // The best size follows from the bitmap and is cached by the window, so the old value has to
    // be dropped for the next layout.
    InvalidateBestSize();
    Refresh(false);
    return m_bLoaded;
}

bool QLinkButton::SetBitmapFile(const wxString& path) {
    m_bLoaded = LoadBitmapFile(path, m_bitmap);
    InvalidateBestSize();
    Refresh(false);
    return m_bLoaded;
}

void QLinkButton::SetUrlOpener(UrlOpener opener) {
    m_opener = std::move(opener);
}

wxSize QLinkButton::DoGetBestClientSize() const {
    // One frame is a third of the bitmap: 144 x 40 gives 48 x 40. A bitmap narrower than 3 pixels
    // would give a width of 0, so it gets the same default as a missing one.
    if (!m_bLoaded || m_bitmap.GetWidth() < 3) return wxSize(48, 48);
    return wxSize(m_bitmap.GetWidth() / 3, m_bitmap.GetHeight());
}

void QLinkButton::Apply(const QMouseReaction& reaction) {
    // The HasCapture tests keep the calls paired: capturing twice or releasing a capture the
    // window does not hold would trip an assertion.
    if (reaction.m_bCapture && !HasCapture()) CaptureMouse();
    if (reaction.m_bRelease && HasCapture()) ReleaseMouse();
    if (reaction.m_bRepaint) Refresh(false);
}

void QLinkButton::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    DrawItem(dc);
}

void QLinkButton::DrawItem(wxDC& dc) {
    const wxSize client = GetClientSize();
    if (!m_bLoaded) {
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        return;
    }
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const QRect frame = m_logic.GetSourceFrame(m_bitmap.GetWidth(), m_bitmap.GetHeight());
    // An empty frame or client area ends the paint here, since a sub-bitmap or a rescale to zero
    // size is not valid.
    if (frame.Width() <= 0 || frame.Height() <= 0 || client.x <= 0 || client.y <= 0) return;
    wxBitmap part = m_bitmap.GetSubBitmap(wxRect(frame.m_nLeft, frame.m_nTop, frame.Width(), frame.Height()));
    // The frame is stretched at paint time from the unscaled bitmap, so repeated size changes do
    // not add up to a loss of quality.
    if (part.GetSize() != client) {
        wxImage image = part.ConvertToImage();
        image.Rescale(client.x, client.y, wxIMAGE_QUALITY_BILINEAR);
        part = wxBitmap(image);
    }
    dc.DrawBitmap(part, 0, 0, true);
}

void QLinkButton::OnMouseMove(wxMouseEvent& event) {
    // A move while pressed elsewhere than over the button (the mouse is
    // captured) is no hover.
    if (GetClientRect().Contains(event.GetPosition())) Apply(m_logic.OnMouseMove(event.GetX(), event.GetY()));
    event.Skip();
}

void QLinkButton::OnLeftDown(wxMouseEvent& event) {
    Apply(m_logic.OnLeftDown(event.GetX(), event.GetY()));
    event.Skip();
}

void QLinkButton::OnLeftUp(wxMouseEvent& event) {
    bool bOpen = false;
    // A release outside the client area is passed on as well, so that the pressed state and the
    // capture end there too; bOpen comes back through the reference.
    Apply(m_logic.OnLeftUp(GetClientRect().Contains(event.GetPosition()), bOpen));
    event.Skip();
    if (!bOpen || m_strUrl.empty() || !IsOpenableWebUrl(m_strUrl)) return;
    // The opener receives a reference, and this copy keeps it valid even if the opener calls
    // SetUrl.
    const std::u16string url = m_strUrl;
    if (m_opener)
        m_opener(url);
    else
        OpenWebAddress(url);
}

void QLinkButton::OnMouseLeave(wxMouseEvent& event) {
    Apply(m_logic.OnMouseLeave());
    event.Skip();
}

void QLinkButton::OnCaptureLost(wxMouseCaptureLostEvent&) {
    Apply(m_logic.OnCaptureLost());
}

}  // namespace zelk
