/*
 * The image is decoded once, at load time, and kept twice: as pixels resized to fit the client
 * area, and as the bitmap made from them that painting draws. The loaded flag alone decides
 * whether DrawItem shows the bitmap or the label text, so loading and clearing update it together
 * with the bitmap and then ask for a repaint.
 */
#include "frame/controls/QImageFrame.h"

#include "frame/controls/BgraBitmap.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QControlStateLogic.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>

#include <cstring>

namespace zelk {

wxIMPLEMENT_DYNAMIC_CLASS(QImageFrame, wxControl);

QImageFrame::QImageFrame(wxWindow* pParent, wxWindowID id, const wxString& label, const wxPoint& pos,
                         const wxSize& size, long style) {
    Create(pParent, id, label, pos, size, style);
}

bool QImageFrame::Create(wxWindow* pParent, wxWindowID id, const wxString& label, const wxPoint& pos,
                         const wxSize& size, long style) {
    // wxAutoBufferedPaintDC in OnPaint requires this style; it also stops the system from erasing
    // the background before the paint, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxControl::Create(pParent, id, pos, size, style | wxBORDER_NONE, wxDefaultValidator, "QImageFrame"))
        return false;
    SetBackgroundColour(GreyColour(QGREY_BACKGROUND));
    SetFont(GetControlFont());
    wxControl::SetLabel(label);
    FitDefaultSize(this, size);
    Bind(wxEVT_PAINT, &QImageFrame::OnPaint, this);
    return true;
}

int QImageFrame::LoadImageFile(std::u16string_view path) {
    // Dropped before the load is tried, so a failure cannot leave the previous picture behind.
    m_bitmap = wxBitmap();
    if (!m_image.Load(path)) {
        m_bLoaded = false;
        Refresh(false);
        return -1;
    }
    const wxSize client = GetClientSize();
    // For example, a 400 x 200 image in a 160 x 120 client area is limited by its width (0.4
    // against 0.6) and becomes 160 x 80.
    const QImageSize fitted = FitImageSize(client.x, client.y, m_image.GetWidth(), m_image.GetHeight());
    if (fitted.m_nWidth != m_image.GetWidth() || fitted.m_nHeight != m_image.GetHeight())
        m_image.Resize(fitted.m_nWidth, fitted.m_nHeight, QIMG_INTER_LINEAR);
    m_bitmap = BgraToBitmap(m_image.GetPixels());
    // Making the bitmap can fail even after the file was decoded; that too counts as not loaded
    // and returns -1.
    m_bLoaded = m_bitmap.IsOk();
    Refresh(false);
    return m_bLoaded ? 1 : -1;
}

void QImageFrame::ClearImage() {
    m_image.Release();
    m_bitmap = wxBitmap();
    m_bLoaded = false;
    Refresh(false);
}

void QImageFrame::SetLabel(const wxString& label) {
    wxControl::SetLabel(label);
    Refresh(false);
}

void QImageFrame::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    DrawItem(dc);
}

void QImageFrame::DrawItem(wxDC& dc) {
    const wxSize client = GetClientSize();
    dc.SetBackground(wxBrush(GreyColour(QGREY_BACKGROUND)));
    dc.Clear();
    if (m_bLoaded) {
        // No scaling is needed here, as the bitmap already has the fitted size; the last argument
        // honours its transparency.
        dc.DrawBitmap(m_bitmap, 0, 0, true);
        return;
    }
    dc.SetFont(GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(GetForegroundColour());
    dc.DrawLabel(GetLabel(), wxRect(0, 0, client.x, client.y), wxALIGN_CENTER);
}

}  // namespace zelk
