/*
 * Forwards shell requests to one installed implementation, held in an atomic pointer, and gives a
 * cancelled or failed answer when there is none. The disk checks are made on this side: a folder
 * must exist before it is opened, and selected paths are reduced to regular files.
 */
#include "model/util/QShellServices.h"

#include "model/util/PathForm.h"

#include <sys/stat.h>

#include <atomic>

namespace zelk {

namespace {
std::atomic<QShellServices*> g_pShellServices{nullptr};
}  // namespace

void SetShellServices(QShellServices* services) { g_pShellServices.store(services); }

QShellServices* GetShellServices() { return g_pShellServices.load(); }

std::u16string BrowseForFolder(void* owner, std::u16string_view start, std::u16string_view title,
                               unsigned flags) {
    // Loaded once, so the null test and the call use the same pointer even if another thread swaps
    // it.
    QShellServices* services = GetShellServices();
    if (!services) return {};
    return services->BrowseForFolder(owner, start, title, flags);
}

bool OpenFolderInFileManager(std::u16string_view folder) {
    QShellServices* services = GetShellServices();
    struct stat info {};
    if (!services || folder.empty() || ::stat(ToFsPath(folder).c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    return services->OpenFolder(folder);
}

bool GetShellViewSelection(void* view, std::vector<std::u16string>& list) {
    if (QShellServices* services = GetShellServices()) {
        for (auto& path : services->GetSelectedPaths(view)) {
            if (IsFileSystemFile(path)) list.push_back(std::move(path));
        }
    }
    return !list.empty();
}

bool IsFileSystemFile(std::u16string_view path) {
    struct stat info {};
    return !path.empty() && ::stat(ToFsPath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace zelk
