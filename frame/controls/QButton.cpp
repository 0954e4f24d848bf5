#include "frame/controls/QButton.h"

#include "frame/controls/QControlStateLogic.h"

#include <wx/filename.h>
#include <wx/fontenum.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/settings.h>

#ifndef ZELK_RES_DIR
#define ZELK_RES_DIR "res"
#endif

namespace zelk {

wxString GetResourceFolder() {
    return wxString::FromUTF8(ZELK_RES_DIR);
}

bool LoadBitmapFile(const wxString& path, wxBitmap& bitmap) {
    bitmap = wxBitmap();
    if (!wxFileName::FileExists(path)) return false;
    // The handlers may not be installed when a control is made before the
    // application's start-up code ran (as in tests).
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    {
        // A damaged file must not open a log box over the window.
        wxLogNull quiet;
        if (!image.LoadFile(path, wxBITMAP_TYPE_ANY) || !image.IsOk()) return false;
    }
    bitmap = wxBitmap(image);
    return bitmap.IsOk();
}

bool LoadResourceBitmap(int nResourceId, wxBitmap& bitmap) {
    const char* name = BitmapResourceFileName(nResourceId);
    if (name == nullptr) {
        bitmap = wxBitmap();
        return false;
    }
    return LoadBitmapFile(GetResourceFolder() + wxFILE_SEP_PATH + wxString::FromUTF8(name), bitmap);
}

void FitDefaultSize(wxWindow* pWindow, const wxSize& requested) {
    if (pWindow == nullptr || requested.IsFullySpecified()) return;
    const wxSize best = pWindow->GetBestSize();
    pWindow->SetSize(requested.x != wxDefaultCoord ? requested.x : best.x,
                     requested.y != wxDefaultCoord ? requested.y : best.y);
}

wxFont GetControlFont() {
    // Only the face name is kept: a font object must not outlive the toolkit.
    static const wxString face = [] {
        for (const char* name : {"Noto Sans CJK JP", "Noto Sans JP", "IPAGothic"}) {
            if (wxFontEnumerator::IsValidFacename(name)) return wxString(name);
        }
        return wxString();
    }();
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    if (!face.empty()) font.SetFaceName(face);
    return font;
}

wxIMPLEMENT_DYNAMIC_CLASS(QButton, wxButton);

QButton::QButton(wxWindow* pParent, wxWindowID id, const wxString& label, const wxPoint& pos, const wxSize& size,
                 long style) {
    Create(pParent, id, label, pos, size, style);
}

bool QButton::Create(wxWindow* pParent, wxWindowID id, const wxString& label, const wxPoint& pos,
                     const wxSize& size, long style) {
    return wxButton::Create(pParent, id, label, pos, size, style);
}

}  // namespace zelk
