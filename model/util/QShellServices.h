#pragma once
// The window-bound parts of the shell functions: the folder picker and the
// selection of a folder view need a window, so the core reaches them through
// this interface, which the frame layer implements and installs at start-up.
// Until then (and in tests of the core) the defaults answer as a user who
// cancels: no folder, no selection.
//
// Windows are passed as opaque pointers: the core knows no toolkit, and the
// implementation knows what it handed out.

#include <string>
#include <string_view>
#include <vector>

namespace zelk {

// Browse flag: only folders of the file system can be chosen.
inline constexpr unsigned BIF_RETURNONLYFSDIRS = 0x0001;

class QShellServices {
public:
    virtual ~QShellServices() = default;

    // Shows the folder dialog over owner with the title, starting at start
    // when it is not empty; the chosen folder's path in "\" form, or an
    // empty string when the user cancels.
    virtual std::u16string BrowseForFolder(void* owner, std::u16string_view start,
                                           std::u16string_view title, unsigned flags) = 0;

    // The full paths ("\" form) of the items selected in a folder view.
    virtual std::vector<std::u16string> GetSelectedPaths(void* view) = 0;

    // Opens the folder ("\" form) in the desktop's file manager; true when
    // the file manager was started. Without a desktop nothing opens.
    virtual bool OpenFolder(std::u16string_view /*folder*/) { return false; }
};

// Installs the implementation (not owned; nullptr restores the defaults).
// May be called from any thread; the object must outlive its use.
void SetShellServices(QShellServices* services);
QShellServices* GetShellServices();

// The installed picker, or an empty string when none is installed.
std::u16string BrowseForFolder(void* owner, std::u16string_view start, std::u16string_view title,
                               unsigned flags);

// Opens the folder in the file manager through the installed services;
// false when none is installed, the folder does not exist or it could not
// be opened.
bool OpenFolderInFileManager(std::u16string_view folder);

// Appends the selected paths of the view that are files (IsFileSystemFile);
// true when the list is then not empty.
bool GetShellViewSelection(void* view, std::vector<std::u16string>& list);

// true when the path names a regular file (links followed); folders and
// special files are not. A zip archive is a regular file here.
bool IsFileSystemFile(std::u16string_view path);

}  // namespace zelk
