#pragma once
// QTitleFrame is the flat caption above a group of controls: its window
// text, centred on a light panel with a thin raised edge. Style 0 is the
// usual caption, style 1 a brighter one with a darker edge; any other
// style draws the text alone. A disabled frame greys out.

#include <wx/control.h>
#include <wx/dc.h>

namespace zelk {

class QTitleFrame : public wxControl {
public:
    QTitleFrame() = default;
    QTitleFrame(wxWindow* pParent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* pParent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    void SetFrameStyle(int nStyle);
    int GetFrameStyle() const { return m_nStyle; }

    // Paints the frame as the screen shows it into dc, at the client size.
    void DrawItem(wxDC& dc);

    void SetLabel(const wxString& label) override;
    bool Enable(bool bEnable = true) override;
    bool AcceptsFocus() const override { return false; }

protected:
    wxSize DoGetBestClientSize() const override;

private:
    void OnPaint(wxPaintEvent& event);

    int m_nStyle = 0;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(QTitleFrame);
};

}  // namespace zelk
