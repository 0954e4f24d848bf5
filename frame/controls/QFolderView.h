#pragma once
// QFolderView is the program's own folder panel: the files and sub-folders
// of one folder in a list with large icons, small icons, details or
// thumbnails, opened by a double click, with back and up, several items
// selectable at once, and copying in by drag and drop (also from the
// desktop's file manager) and by copy and paste.
//
// A panel may be confined to a root folder (model/util/FolderNavigation.h):
// a move above it, by "up", a typed path, a link or ".." names, is refused
// with "ユーザーフォルダより上へは移動できません。" and the panel stays
// where it was. Copies land in the folder shown; a name that is taken is
// never overwritten without the user's word.
//
// The dialog that holds the panel (its first ancestor dialog, else its top
// window) hears of every completed move by QM_FOLDER_CHANGED and of every
// change of the selection by QM_ITEM_SELECTED, both sent with 0, 0.
//
// Thumbnails are decoded on a worker (frame/controls/QThumbnailLoader.h);
// until one is ready, and for a file that cannot be shown, the cell holds
// the plain file picture or a placeholder.

#include "frame/QWxShellServices.h"
#include "frame/controls/QThumbnailLoader.h"
#include "model/util/FolderCopy.h"
#include "model/util/FolderNavigation.h"

#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zelk {

// The view modes, numbered as the dialogs send them.
inline constexpr int QFOLDER_VIEW_LARGE_ICONS = 1;
inline constexpr int QFOLDER_VIEW_SMALL_ICONS = 2;
inline constexpr int QFOLDER_VIEW_DETAILS = 4;
inline constexpr int QFOLDER_VIEW_THUMBNAILS = 5;

// The folder tool bar that the dialogs with a folder panel share: five
// buttons, back, up and three view modes. The third shows thumbnails, or
// large icons under the Windows 2000 code of the workspace (m_nOsVersion
// 1), which had no thumbnail view. The mode of a button (0 for back and
// up) and its tip text ("" for any other index).
int FolderToolBarMode(int nButton);
std::u16string FolderToolBarTip(int nButton);

// Side of a thumbnail cell in pixels.
inline constexpr int QFOLDER_THUMBNAIL_SIZE = 96;

class QFolderView : public wxPanel, public QPathSelectionSource {
public:
    enum class ThumbnailState { None, Pending, Ready, Failed };

    QFolderView(wxWindow* pParent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);
    ~QFolderView() override;

    // Confines the panel (an empty root: no confinement). Takes effect for
    // the moves that follow.
    void SetRootFolder(std::u16string_view root);
    const std::u16string& GetRootFolder() const { return m_navigation.GetRoot(); }

    // Moves to a folder (a rooted path) or to what the user typed (rooted,
    // or relative to the folder shown). A refused move tells the user why
    // and keeps the panel where it was; the result is whether it moved.
    bool Navigate(std::u16string_view folder);
    bool NavigateTyped(std::u16string_view text);
    bool GoBack();
    bool GoUp();
    // Lists the folder shown again (what a change on disk asks for).
    void Reload();

    // 1 large icons, 2 small icons, 4 details, 5 thumbnails; other values
    // change nothing.
    void SetViewMode(int nMode);
    int GetViewMode() const { return m_nViewMode; }

    // The folder shown ("\" form, canonical); empty before the first move.
    std::u16string GetCurrentFolder() const { return m_navigation.GetCurrentFolder(); }

    // The full paths of the selected items; true when there is at least one.
    bool GetSelectedPaths(std::vector<std::u16string>& paths) const;
    std::vector<std::u16string> GetSelectedPaths() const override;
    // What the core's GetShellViewSelection (model/util/QShellServices.h)
    // takes for this panel.
    void* GetShellViewHandle() { return static_cast<QPathSelectionSource*>(this); }
    // Selects the items of these names (only those), for the user to see
    // what was just copied.
    void SelectNames(const std::vector<std::u16string>& names);

    // Copies the items into the folder shown, asking the user about every
    // name that is taken; problems are reported in one message. The list
    // is shown again with the copies selected.
    QCopyReport CopyIntoCurrentFolder(const std::vector<std::u16string>& sources);
    // The clipboard's files in and out (what Ctrl+C and Ctrl+V do).
    bool CopySelectionToClipboard();
    bool PasteFromClipboard();

    wxListCtrl* GetList() const { return m_pList; }
    // The list item of a name, -1 when not shown.
    long FindItem(std::u16string_view name) const;
    ThumbnailState GetThumbnailState(std::u16string_view name) const;
    // Thumbnails still being made.
    int GetPendingThumbnailCount() const;

private:
    struct Entry {
        std::u16string m_strName;
        bool m_bFolder = false;
        std::int64_t m_nSize = 0;
        std::int64_t m_nTime = 0;
        ThumbnailState m_nThumbnail = ThumbnailState::None;
        int m_nThumbnailImage = -1;
    };

    bool Apply(QFolderMove move, std::u16string_view target);
    void FillList();
    void ApplyModeStyle();
    void RequestThumbnails();
    void OnThumbnail(QThumbnailLoader::Result result);
    std::u16string PathOf(const Entry& entry) const;
    const Entry* EntryOfItem(long item) const;
    void NotifyOwner(wxEventType type);

    void OnActivated(wxListEvent& event);
    void OnSelectionChanged(wxListEvent& event);
    void OnBeginDrag(wxListEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnWatchTimer(wxTimerEvent& event);

    QFolderNavigation m_navigation;
    int m_nViewMode = 0;
    wxListCtrl* m_pList = nullptr;
    wxImageList m_smallIcons;
    wxImageList m_largeIcons;
    wxImageList m_thumbnails;
    std::vector<Entry> m_entries;
    std::int64_t m_nFolderTime = 0;  // when the folder shown last changed
    wxTimer m_watch;
    std::uint64_t m_nThumbnailBatch = 0;
    std::unique_ptr<QThumbnailLoader> m_pLoader;
};

}  // namespace zelk
