#pragma once
// The program's root folder holds the settings files ("sitova.ini",
// "tools.ini"), the data-source definitions (data_source\), the product data
// (data\), the blank databases and preview templates (other\), the template
// library (template\) and the site work folders (temporary\). It is
// $ZELK_SITOVA_HOME, else $XDG_DATA_HOME/zelk-sitova, else
// ~/.local/share/zelk-sitova (GetModuleFolder).
//
// On the first start the root is filled from the installed defaults: the
// folder $ZELK_SITOVA_DEFAULTS when set, else the defaults folder this build
// was made with (ZELK_DEFAULTS_DIR, res/root of the source tree). A user's
// file is never replaced.

#include <string>
#include <string_view>

namespace zelk {

// The installed defaults folder in "\" form with a trailing "\"; empty when
// neither the variable nor the build names one.
std::u16string GetDefaultsFolder();

// Copies into the root every file of the defaults folder (sub-folders
// included) that the root lacks, making the folders on the way; a file or
// folder that exists in the root is left as it is, and links in the
// defaults are not followed. "sitova.ini" is copied last, so a fill that was
// cut short repeats at the next start. Copies that hold a password are made
// private (0600). Returns the number of files copied, -1 when the defaults
// folder does not exist or the root cannot be made.
int FillProgramRoot(std::u16string_view rootFolder, std::u16string_view defaultsFolder);

// true when the root has never been filled: it holds no "sitova.ini".
bool NeedsFirstFill(std::u16string_view rootFolder);

// Resolves the root folder ("\" form, trailing "\"), creates it (private to
// the user) when missing and, when it needs its first fill, fills it from
// GetDefaultsFolder. false, with root empty, when no root can be resolved.
bool PrepareProgramRoot(std::u16string& rootFolder);

// Deletes the root's own "temporary" folder with everything in it and makes
// it again, empty, when it exists as a folder; a link of that name is
// removed, never followed, and replaced by a real folder. Nothing happens
// for an empty or relative root (a root that did not resolve) or when
// "temporary" is missing or not a folder. true when the folder was renewed.
bool RenewTemporaryFolder(std::u16string_view rootFolder);

}  // namespace zelk
