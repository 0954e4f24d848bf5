#pragma once
// The site's user folder (its images and files, which the user registers
// through the file registration dialog) and its mirror in the site's
// preview output: the preview pages refer to those files beside them, so
// after a registration the newly copied files are mirrored there.

#include <string>

namespace zelk {

class QSite;

// {work}\{user folder}; empty when the site has no work folder or its user
// folder name is not one plain path component.
std::u16string GetSiteUserFolder(const QSite& site);
// {work}\temporary\{user folder}, under the same conditions.
std::u16string GetSitePreviewUserFolder(const QSite& site);

// Copies what is new or changed in the user folder into its preview mirror
// (files only in the mirror stay). The number of files copied; -1 when the
// user folder does not exist (nothing is made then).
int MirrorUserFolder(const QSite& site);

}  // namespace zelk
