#pragma once
// QTreeImages is the program's one list of tree icons: the 16 x 16 pictures
// of the project's objects, which the project tree, the object box tree and
// the object selection trees share. The icons are PNG files named by their
// resource number in res/tree-icons/ (drawn by scripts/make-tree-icons.py).
// The application installs the list in the workspace, whose settings load
// fills it (QTreeImageList::LoadIcons); a tree control shows it without
// owning it.

#include "model/QWorkspace.h"

#include <wx/imaglist.h>
#include <wx/string.h>

#include <span>

namespace zelk {

class QTreeImages : public QTreeImageList {
public:
    // Icons come from res/tree-icons/ of the program's resources, or from
    // the folder given.
    QTreeImages();
    explicit QTreeImages(const wxString& folder);

    // Empties the list and appends one 16 x 16 icon per resource number, in
    // the given order, so that image index i is resourceIds[i]. A missing
    // or damaged file gets an empty (transparent) picture in its place: the
    // indices of the others stay right, and nothing is logged.
    void LoadIcons(std::span<const int> resourceIds) override;

    // The toolkit's list the trees draw from; empty until LoadIcons ran.
    wxImageList* GetImageList() { return &m_list; }
    // How many of the last LoadIcons' files could not be read.
    int GetMissingCount() const { return m_nMissing; }

    // The file of an icon: <folder>/<number>.png.
    wxString IconPath(int nResourceId) const;

    // The list the workspace holds, when it is one of these; else null.
    static QTreeImages* FromWorkspace();

private:
    wxString m_strFolder;
    wxImageList m_list;
    int m_nMissing = 0;
};

}  // namespace zelk
