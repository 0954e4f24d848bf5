#pragma once
// QImageFrame previews an image file fitted into the control: scaled, up or
// down, to the largest size that keeps its proportions, drawn at the top
// left on the controls' grey. Without an image it shows its window text.

#include "engine/QImageFile.h"

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/dc.h>

#include <string_view>

namespace zelk {

class QImageFrame : public wxControl {
public:
    QImageFrame() = default;
    QImageFrame(wxWindow* pParent, wxWindowID id, const wxString& label = wxString(),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* pParent, wxWindowID id, const wxString& label = wxString(),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);

    // Loads the file (a path in the program's "\" form) and fits it to the
    // present client size: 1 when shown, -1 when the file could not be
    // loaded (the frame then shows its text).
    int LoadImageFile(std::u16string_view path);
    // Shows the text again.
    void ClearImage();

    bool IsLoaded() const { return m_bLoaded; }
    // The fitted image (empty when none is shown).
    const QImageFile& GetImage() const { return m_image; }

    // Paints the frame as the screen shows it into dc, at the client size.
    void DrawItem(wxDC& dc);

    void SetLabel(const wxString& label) override;
    bool AcceptsFocus() const override { return false; }

protected:
    wxSize DoGetBestClientSize() const override { return wxSize(160, 120); }

private:
    void OnPaint(wxPaintEvent& event);

    QImageFile m_image;
    bool m_bLoaded = false;
    wxBitmap m_bitmap;  // the image as the screen draws it

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(QImageFrame);
};

}  // namespace zelk
