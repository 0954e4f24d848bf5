#pragma once
// QButton is the library's plain push button: a wxButton with no behaviour
// of its own, so that every button of the program's forms has one class to
// grow into. This header also holds what the owner-drawn controls share: the
// folder of the program's bitmaps, loading a bitmap by its resource id, the
// font that shows Japanese, and the grey of their background.

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/string.h>

#include <cstdint>

namespace zelk {

// The folder that holds the program's bitmaps (res/ of the source tree).
wxString GetResourceFolder();

// Replaces bitmap by the PNG file of a bitmap resource (resource ids in
// frame/controls/QControlStateLogic.h). false, with bitmap left invalid,
// for an unknown id or a missing or damaged file; nothing is logged, the
// control then paints its background only.
bool LoadResourceBitmap(int nResourceId, wxBitmap& bitmap);
// The same for any PNG, JPEG, GIF or BMP file.
bool LoadBitmapFile(const wxString& path, wxBitmap& bitmap);

// A grey level of the owner-drawn look as a colour.
inline wxColour GreyColour(std::uint8_t nLevel) { return wxColour(nLevel, nLevel, nLevel); }

// Gives a control created with a default width or height its best one (a
// plain window would get the toolkit's 20 x 20). Unlike SetInitialSize this
// sets no minimum size, so the owner's layout may make it smaller later.
void FitDefaultSize(wxWindow* pWindow, const wxSize& requested);

// The control font: the toolkit's normal font, in a face that has the
// Japanese glyphs when one is installed.
wxFont GetControlFont();

class QButton : public wxButton {
public:
    QButton() = default;
    QButton(wxWindow* pParent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* pParent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

private:
    wxDECLARE_DYNAMIC_CLASS_NO_COPY(QButton);
};

}  // namespace zelk
