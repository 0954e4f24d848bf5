#pragma once
// QTitleBar is a collapsible section header. Several bars form a chain (an
// accordion) in one area of their parent: opening a bar's section stacks
// the bars above it at the top of the area and the bars below at the
// bottom, hides the controls of every other section and places its own
// controls between itself and the next bar. The caption tells whether the
// section is in use: " (有効)" in state 1, an embossed " (無効)" in state 0.
//
// A click on the bar is the owner's to handle: it arrives as wxEVT_BUTTON
// with the bar's id, like a button's.

#include "frame/controls/QControlStateLogic.h"

#include <wx/control.h>
#include <wx/dc.h>

#include <string>
#include <string_view>

namespace zelk {

class QTitleBar : public wxControl {
public:
    QTitleBar();
    QTitleBar(wxWindow* pParent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* pParent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    // Adds a control of the section: its kind (QTITLEBAR_KIND_DROPDOWN for
    // a drop-down combo box), its id among the bar's siblings and its
    // offsets (QTitleBarItem); returns the new count.
    int AddControl(int nKind, int nId, int nLeft, int nTop, int nRight, int nBottom);

    void SetState(int nState);
    int GetState() const { return m_logic.GetState(); }
    void SetCaption(std::u16string_view caption);
    const std::u16string& GetCaption() const { return m_logic.GetCaption(); }
    // The text the bar shows, with the state's suffix.
    std::u16string GetCaptionText() const { return m_logic.GetCaptionText(); }
    // Index of the bar in its chain, from 0 at the top.
    void SetPosition(int nPosition) { m_logic.SetPosition(nPosition); }
    int GetPosition() const { return m_logic.GetPosition(); }
    // The part of the parent's client area in which the chain lives.
    void SetLayoutArea(const wxRect& area);
    wxRect GetLayoutArea() const;
    void SetBarHeight(int nHeight) { m_logic.SetBarHeight(nHeight); }
    int GetBarHeight() const { return m_logic.GetBarHeight(); }
    void SetPrevious(QTitleBar* pBar);
    void SetNext(QTitleBar* pBar);
    QTitleBar* GetPrevious() const { return m_pPrevious; }
    QTitleBar* GetNext() const { return m_pNext; }
    // Where the bar was last placed.
    wxRect GetBarRect() const;

    // Opens this bar's section (see above). Controls whose id is not found
    // among the bar's siblings are skipped.
    bool Layout() override;

    // Paints the bar as the screen shows it into dc, at the client size.
    void DrawItem(wxDC& dc);

    bool AcceptsFocus() const override { return false; }

protected:
    wxSize DoGetBestClientSize() const override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMouseLeave(wxMouseEvent& event);

    QTitleBarLogic m_logic;
    QTitleBar* m_pPrevious = nullptr;
    QTitleBar* m_pNext = nullptr;
    bool m_bPressed = false;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(QTitleBar);
};

}  // namespace zelk
