#pragma once
// The shell functions of the core that need the desktop: the folder picker,
// the selection of a folder view and opening a folder in the file manager
// (model/util/QShellServices.h), and for the frame and the forms, opening a
// web page and starting an external tool.
//
// Nothing here goes through a shell: programs are started with an argument
// vector, so no text from a settings file or a project can become a
// command.

#include "model/util/QShellServices.h"

#include <string>
#include <string_view>
#include <vector>

namespace zelk {

// A window whose selected file-system items the core may ask for (the
// folder panel). The opaque view pointer of GetSelectedPaths is one of
// these.
class QPathSelectionSource {
public:
    virtual ~QPathSelectionSource() = default;
    // The full paths ("\" form) of the selected items.
    virtual std::vector<std::u16string> GetSelectedPaths() const = 0;
};

class QWxShellServices : public QShellServices {
public:
    // owner is a wxWindow (or null); the result is in "\" form.
    std::u16string BrowseForFolder(void* owner, std::u16string_view start, std::u16string_view title,
                                   unsigned flags) override;
    // view is a QPathSelectionSource (or null: nothing selected).
    std::vector<std::u16string> GetSelectedPaths(void* view) override;
    // Hands the folder to xdg-open; false when it is not installed.
    bool OpenFolder(std::u16string_view folder) override;
};

// The message when the desktop could not open an address (%s: the address).
inline constexpr char16_t kWebAddressNotOpened[] = u"次のアドレスをブラウザで開けませんでした。\r\n%s";

// Opens an http or https address in the desktop's web browser; any other
// address (empty, a local file, a script) is refused with false. When the
// desktop cannot open it, the user is told which address failed.
bool OpenWebAddress(std::u16string_view url);

// Opens a local file or folder ("\" form) with the desktop's program for
// it (a page in the web browser, a folder in the file manager); false when
// the desktop's opener is not installed or the path is empty.
bool OpenWithDesktop(std::u16string_view path);

// Starts a program without waiting for it: tool is a path ("\" or "/"
// form) or a bare program name looked up on PATH, args its arguments,
// passed as they are. false when the tool is empty, cannot be found or
// cannot be started.
bool StartTool(std::u16string_view tool, const std::vector<std::u16string>& args);

// The full path of an executable program of that name on PATH; empty when
// there is none.
std::string FindProgramOnPath(std::string_view name);

}  // namespace zelk
