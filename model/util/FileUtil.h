#pragma once
// Free functions over paths, folders and files: the program folder, special
// folders, listing and searching folder trees, existence and time stamps,
// splitting paths, relative links between pages, creating and deleting
// folder trees and mirroring a folder tree so that only changed files are
// copied.
//
// Paths are UTF-16 strings in Windows form ("\" separators, see PathForm.h).
// The functions keep no state, show no messages and report failure only by
// their results (false, -1, 0 or an empty string).
//
// Listings are deterministic: every listing is sorted by name
// case-insensitively, then by code units (CompareNames). Wildcards follow
// the Windows rules in the last component of a pattern: "*" any run, "?" one
// character, case-insensitive, a trailing ".*" also matches names without an
// extension (so "*.*" matches every name). "." and ".." are never listed,
// nor are names that the "\" form cannot hold (a "\" inside the name, bytes
// that are not UTF-8).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

// Shell folder identifiers that GetSpecialFolderPath understands.
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x10;
inline constexpr int CSIDL_PERSONAL = 0x05;    // the user's documents
inline constexpr int CSIDL_MYPICTURES = 0x27;  // the user's pictures

// ---- Path and folder queries --------------------------------------------

// 1 Windows 2000, 2 XP, 3 Vista and later, 0 anything else: always 0 here,
// so callers take their generic branch.
int GetOsVersionCode();

// The program's root folder with a trailing "\": $ZELK_SITOVA_HOME when set,
// else $XDG_DATA_HOME/zelk-sitova, else ~/.local/share/zelk-sitova. false
// when no home folder can be found. The folder is not created here.
bool GetModuleFolder(std::u16string& out);

// The user's documents (CSIDL_PERSONAL), pictures (CSIDL_MYPICTURES) or
// desktop (CSIDL_DESKTOPDIRECTORY) folder from the XDG user-dirs file
// ($XDG_CONFIG_HOME/user-dirs.dirs; defaults ~/Documents, ~/Pictures,
// ~/Desktop), created when missing; no trailing "\". false for other
// identifiers and when the folder cannot be made.
bool GetSpecialFolderPath(int csidl, std::u16string& out);

// The process's current folder; false (out unchanged) when it cannot be read.
bool GetCurrentFolder(std::u16string& out);

// true when the path names an existing file or folder. A wildcard in the
// last component matches when any item matches; a path without wildcards
// is looked up as written (case-sensitively, as it will be opened).
bool FileExists(std::u16string_view path);

// true when the path, with trailing "\" and "/" removed, names an existing
// folder. The leading separator of a rooted path stays.
bool FolderExists(std::u16string_view path);

// Last-write time, in whole seconds since 1970 UTC, of the path or of the
// first item (in listing order) that its wildcard matches.
bool GetFileWriteTime(std::u16string_view path, int64_t& time);

// true when the name matches the wildcard pattern (see above).
bool MatchesWildcard(std::u16string_view pattern, std::u16string_view name);

// Append the names (without folder) of the files, or sub-folders, that the
// search pattern (folder and wildcard) matches; return how many were added.
int ListFileNames(std::u16string_view pattern, std::vector<std::u16string>& list);
int ListSubfolderNames(std::u16string_view pattern, std::vector<std::u16string>& list);

// Appends the full paths of every file and sub-folder below the folder,
// depth first (a folder stands before the folders inside it); returns the
// size of the file list. A folder reached again through a link is not
// walked twice.
int ListFolderTree(std::vector<std::u16string>& folders, std::vector<std::u16string>& files,
                   std::u16string_view folder);

// Appends the full paths of the files matching the name pattern in the folder
// and below; returns the list size. An empty folder adds nothing.
int FindFilesInTree(std::vector<std::u16string>& list, std::u16string_view folder,
                    std::u16string_view pattern);

// ---- Path splitting (on "\" only) ---------------------------------------

// The text from the last "." on, when that dot is not the first character;
// otherwise false and ext unchanged.
bool GetFileExtension(std::u16string_view path, std::u16string& ext);
// The text between the last "\" (not the first character) and the last "."
// after it; otherwise false and an empty title.
bool GetFileTitleFromPath(std::u16string& title, std::u16string_view path);
// The text after the last "\" (not the first character); otherwise false and
// an empty name.
bool GetFileName(std::u16string& name, std::u16string_view path);
// The text between the last two "\"; false and empty when either is missing
// or the first character.
bool GetParentFolderName(std::u16string& name, std::u16string_view path);
// Drops the last character, then keeps the text before the last "\" (no
// trailing "\"); false and empty when no "\" stands after the first
// character.
bool GetParentPath(std::u16string_view path, std::u16string& parent);

// ---- Folder operations --------------------------------------------------

// The reference, with "/" separators, from the base file's folder to the
// target: "./" when the target lies in or below that folder, else one "../"
// per folder to go up. Components compare without regard to the case of A to
// Z. Only the last component of either path is taken as a file name, and
// only when it holds a ".".
std::u16string MakeRelativePath(std::u16string_view target, std::u16string_view base);

// Creates every missing folder of the path except its first component (the
// root) and its last (taken as a file name: append a dummy leaf such as
// "\test.dat" to have the folder itself made). Failures are ignored; always
// true.
bool CreateFolderChain(std::u16string_view path);

// Deletes the folder and everything in it (a link is removed, not followed).
// false for an empty path, a path that is not a folder, one that resolves to
// the file-system root, or when anything could not be deleted.
bool DeleteFolderTree(std::u16string_view folder);

// true when both are readable regular files holding the same bytes.
bool IsSameFileContent(std::u16string_view a, std::u16string_view b);

// true when both last-write times can be read and a's whole-second time is
// strictly earlier than b's.
bool IsFileOlder(std::u16string_view a, std::u16string_view b);

// Copies one regular file (links followed) to the destination path through
// a temporary file in the destination's folder, renamed into place when
// complete: an existing destination is replaced whole or left as it was,
// never half-written. The copy keeps the source's permissions and
// last-write time. false when the source is not a readable regular file or
// anything fails.
bool CopyFileThroughTemporary(std::u16string_view source, std::u16string_view destination);

// Mirrors the source tree into the destination: makes the missing folders
// and copies every file that is missing there or whose bytes differ (the copy
// keeps the source's last-write time). Files only in the destination stay.
// Returns the number of files copied successfully, -1 (and nothing made)
// when the source folder does not exist.
int CopyFolderIfChanged(std::u16string_view destination, std::u16string_view source);

}  // namespace zelk
