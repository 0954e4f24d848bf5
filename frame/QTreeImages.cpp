/*
 * Fills one shared image list from numbered PNG files; each load starts the list and the miss
 * count afresh, and the workspace's pointer leads callers back to it.
 */
#include "frame/QTreeImages.h"

#include "frame/controls/QButton.h"

#include <wx/bitmap.h>
#include <wx/filename.h>
#include <wx/image.h>

namespace zelk {

namespace {

constexpr int kIconSize = 16;

wxBitmap EmptyIcon() {
    wxImage image(kIconSize, kIconSize);
    // A new wxImage is black without an alpha channel; SetAlpha needs one, and zero alpha hides
    // the black.
    image.InitAlpha();
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) image.SetAlpha(x, y, 0);
    return wxBitmap(image);
}

}  // namespace

QTreeImages::QTreeImages() : QTreeImages(GetResourceFolder() + wxFILE_SEP_PATH + "tree-icons") {}

QTreeImages::QTreeImages(const wxString& folder) : m_strFolder(folder), m_list(kIconSize, kIconSize, false) {}

wxString QTreeImages::IconPath(int nResourceId) const {
    return m_strFolder + wxFILE_SEP_PATH + wxString::Format("%d.png", nResourceId);
}

void QTreeImages::LoadIcons(std::span<const int> resourceIds) {
    m_list.RemoveAll();
    m_list.Create(kIconSize, kIconSize, false, static_cast<int>(resourceIds.size()));
    m_nMissing = 0;
    for (const int nId : resourceIds) {
        wxBitmap icon;
        // The size is read only after a successful load; a readable 32 x 32 file also counts as
        // missing.
        if (!LoadBitmapFile(IconPath(nId), icon) || icon.GetWidth() != kIconSize ||
            icon.GetHeight() != kIconSize) {
            icon = EmptyIcon();
            ++m_nMissing;
        }
        m_list.Add(icon);
    }
}

// The cast also gives null while the pointer is null, so callers must check.
QTreeImages* QTreeImages::FromWorkspace() { return dynamic_cast<QTreeImages*>(g_workspace.m_pTreeImages); }

}  // namespace zelk
