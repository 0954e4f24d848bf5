#include "frame/QWxShellServices.h"

#include "frame/CMainFrame.h"
#include "frame/FrontWindow.h"
#include "frame/WxText.h"
#include "model/util/PathForm.h"
#include "model/util/QNotifier.h"
#include "model/util/QTextEncoding.h"
#include "model/util/StringUtil.h"
#include "model/util/UriText.h"

#include <wx/dirdlg.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace zelk {

std::u16string QWxShellServices::BrowseForFolder(void* owner, std::u16string_view start,
                                                 std::u16string_view title, unsigned /*flags*/) {
    // Only folders can be chosen here, so the file-system-only flag holds
    // for every choice.
    const wxString startFolder = start.empty() ? wxString() : wxString::FromUTF8(ToFsPath(start).string());
    wxWindow* pOwner = owner ? static_cast<wxWindow*>(owner) : FrontmostWindow();
    wxDirDialog dialog(pOwner, ToWx(title), startFolder,
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return {};
    return FromFsPath(std::filesystem::path(dialog.GetPath().utf8_string()));
}

std::vector<std::u16string> QWxShellServices::GetSelectedPaths(void* view) {
    if (!view) return {};
    return static_cast<const QPathSelectionSource*>(view)->GetSelectedPaths();
}

bool QWxShellServices::OpenFolder(std::u16string_view folder) { return OpenWithDesktop(folder); }

bool OpenWithDesktop(std::u16string_view path) {
    const std::string opener = FindProgramOnPath("xdg-open");
    if (opener.empty() || path.empty()) return false;
    return StartTool(Utf8ToWide(opener), {Utf8ToWide(ToFsPath(path).string())});
}

bool OpenWebAddress(std::u16string_view url) {
    if (!IsWebAddress(url)) return false;
    // Control characters have no place in an address and could confuse
    // whatever the browser hands it to.
    for (char16_t c : url) {
        if (c < 0x20 || c == 0x7F) return false;
    }
    // The toolkit's own report of a failure is English and names an error
    // number; the user gets the program's message naming the address.
    bool bOpened = false;
    {
        wxLogNull quiet;
        bOpened = wxLaunchDefaultBrowser(ToWx(url));
    }
    if (!bOpened) NotifyUser(Format(kWebAddressNotOpened, url), QMB_OK | QMB_ICONWARNING);
    return bOpened;
}

std::string FindProgramOnPath(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos) return {};
    const char* pPath = std::getenv("PATH");
    std::string_view dirs = pPath ? pPath : "/usr/local/bin:/usr/bin:/bin";
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        std::string_view dir = dirs.substr(0, colon);
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        if (dir.empty()) continue;  // the current folder is never searched
        std::string candidate = std::string(dir) + "/" + std::string(name);
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

bool StartTool(std::u16string_view tool, const std::vector<std::u16string>& args) {
    if (tool.empty()) return false;
    std::string program;
    const std::string toolText = ToFsPath(tool).string();
    if (toolText.find('/') == std::string::npos) {
        program = FindProgramOnPath(toolText);
    } else {
        std::error_code ec;
        if (std::filesystem::is_regular_file(toolText, ec) && ::access(toolText.c_str(), X_OK) == 0)
            program = toolText;
    }
    if (program.empty()) return false;

    // wxExecute copies the strings, so they only have to live for the call.
    std::vector<wxString> owned;
    owned.reserve(args.size() + 1);
    owned.push_back(wxString::FromUTF8(program));
    for (const std::u16string& arg : args) owned.push_back(ToWx(arg));
    std::vector<const wchar_t*> argv;
    argv.reserve(owned.size() + 1);
    for (const wxString& text : owned) argv.push_back(text.wc_str());
    argv.push_back(nullptr);
    return wxExecute(argv.data(), wxEXEC_ASYNC) > 0;
}

}  // namespace zelk
