#pragma once
// QLinkButton is one bitmap button that opens a web address in the
// desktop's browser when it is clicked (the browser pane's "HP" and "BLOG"
// buttons). Its bitmap holds three equal frames side by side, normal, hover
// and pressed, stretched to the control. Only "http" and "https" addresses
// are opened: the address comes from a settings file.

#include "frame/controls/QControlStateLogic.h"

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/dc.h>

#include <functional>
#include <string>
#include <string_view>

namespace zelk {

class QLinkButton : public wxControl {
public:
    // Opens an address; true when it was handed on.
    using UrlOpener = std::function<bool(const std::u16string& url)>;

    QLinkButton() = default;
    QLinkButton(wxWindow* pParent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* pParent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);
    ~QLinkButton() override;

    // Replaces the bitmap by a resource's (an IDB_* id); the result is
    // whether it loaded. Without a bitmap the button is black.
    bool SetBitmap(int nResourceId);
    bool SetBitmapFile(const wxString& path);
    bool HasBitmap() const { return m_bLoaded; }

    // The address opened on a click; empty: a click does nothing.
    void SetUrl(std::u16string_view url) { m_strUrl = url; }
    const std::u16string& GetUrl() const { return m_strUrl; }

    // Replaces how an address is opened (the desktop's browser by default).
    // The button checks the address before calling it.
    void SetUrlOpener(UrlOpener opener);

    // Paints the button as the screen shows it into dc, at the client size.
    void DrawItem(wxDC& dc);

    bool IsHovered() const { return m_logic.IsHovered(); }
    bool IsPressed() const { return m_logic.IsPressed(); }

    bool AcceptsFocus() const override { return false; }

protected:
    wxSize DoGetBestClientSize() const override;

private:
    void Apply(const QMouseReaction& reaction);
    void OnPaint(wxPaintEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMouseLeave(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    QLinkButtonLogic m_logic;
    bool m_bLoaded = false;
    wxBitmap m_bitmap;
    std::u16string m_strUrl;
    UrlOpener m_opener;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(QLinkButton);
};

}  // namespace zelk
