#pragma once
// QToolBar is a horizontal row of bitmap buttons; QBitmapButtonRow is what
// it shares with the vertical command list (frame/controls/QCommandList.h):
// painting each button's normal, hover or pressed frame from one bitmap,
// following the mouse, and telling the parent about hovers and clicks with
// QM_BUTTON_HOVER and QM_BUTTON_CLICKED (button index, the bar's id).
//
// The owner gives the bitmap and the buttons once, after creating the bar:
//     bar->SetBitmap(IDB_BROWSER_TOOLBAR);
//     for (int i = 0; i < 4; ++i) bar->AddButton(24, 24);
// A bar whose bitmap did not load paints only its background.

#include "frame/controls/QControlStateLogic.h"

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/dc.h>

namespace zelk {

class QBitmapButtonRow : public wxControl {
public:
    ~QBitmapButtonRow() override;

    // Replaces the bitmap by a resource's (an IDB_* id); the result is
    // whether it loaded.
    bool SetBitmap(int nResourceId);
    // The same from a file.
    bool SetBitmapFile(const wxString& path);
    bool HasBitmap() const { return m_bLoaded; }

    int GetButtonCount() const { return Logic().GetButtonCount(); }
    // Where button i lies in the control, in client pixels.
    wxRect GetButtonArea(int i) const;
    // The button under a client point, -1 for none.
    int ButtonAt(const wxPoint& point) const { return Logic().HitTest(point.x, point.y); }
    int GetHoverIndex() const { return Logic().GetHoverIndex(); }
    int GetPressedIndex() const { return Logic().GetPressedIndex(); }

    // Paints the bar as the screen shows it into dc, at the client size.
    void DrawItem(wxDC& dc);

    bool AcceptsFocus() const override { return false; }

protected:
    QBitmapButtonRow() = default;
    bool CreateRow(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                   const wxString& name);
    virtual QButtonRowLogic& Logic() = 0;
    virtual const QButtonRowLogic& Logic() const = 0;
    // Called after the buttons changed.
    void ButtonsChanged();
    // Carries out what the logic asked for after a mouse event.
    void Apply(const QMouseReaction& reaction);
    wxSize DoGetBestClientSize() const override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMouseLeave(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    bool m_bLoaded = false;
    wxBitmap m_bitmap;
    wxColour m_colorBack;
};

class QToolBar : public QBitmapButtonRow {
public:
    QToolBar() = default;
    QToolBar(wxWindow* pParent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* pParent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    // Appends a button of width x height right of the last one (buttons run
    // from x = 0 without gaps); the new count.
    int AddButton(int nWidth, int nHeight);
    // Every button's rectangle, as added.
    wxRect GetButtonRect(int i) const { return GetButtonArea(i); }

protected:
    QButtonRowLogic& Logic() override { return m_logic; }
    const QButtonRowLogic& Logic() const override { return m_logic; }

private:
    QToolBarLogic m_logic;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(QToolBar);
};

}  // namespace zelk
