/*
 * Builds the user folder path and its preview mirror path from the same work folder and name, then
 * passes the pair to CopyFolderIfChanged.
 */
#include "model/QUserFolderMirror.h"

#include "model/QSite.h"
#include "model/util/FileUtil.h"
#include "model/util/SafeName.h"

namespace zelk {

std::u16string GetSiteUserFolder(const QSite& site) {
    const std::u16string work = site.GetWorkFolder();
    const std::u16string name = site.GetUserFolderName();
    if (work.empty() || !IsSafePathComponent(name)) return {};
    // Work folder C:\w and name img give C:\w\img here and C:\w\temporary\img for the mirror.
    return work + u'\\' + name;
}

std::u16string GetSitePreviewUserFolder(const QSite& site) {
    const std::u16string work = site.GetWorkFolder();
    const std::u16string name = site.GetUserFolderName();
    if (work.empty() || !IsSafePathComponent(name)) return {};
    return work + u"\\temporary\\" + name;
}

int MirrorUserFolder(const QSite& site) {
    const std::u16string source = GetSiteUserFolder(site);
    const std::u16string destination = GetSitePreviewUserFolder(site);
    if (source.empty() || destination.empty()) return -1;
    // The destination goes first; swapped arguments would copy the mirror over the user's own
    // files.
    return CopyFolderIfChanged(destination, source);
}

}  // namespace zelk
