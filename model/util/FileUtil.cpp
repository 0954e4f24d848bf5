/*
 * Answers questions about paths and changes folders on disk for callers that pass "\" paths,
 * turning a path into its native form just before the system call. ReadFolder filters and sorts
 * one folder, ListMatches applies a wildcard to that, and the searches and wildcard lookups build
 * on the two. Tree walks carry the identities of the folders they are inside, so that a loop of
 * links ends. Mirroring lists the source tree first, then makes folders, compares contents and
 * copies through a temporary file. No state outlives a call; home and XDG variables are read from
 * the environment each time.
 */
#include "model/util/FileUtil.h"

#include "model/util/PathForm.h"
#include "model/util/PosixFile.h"
#include "model/util/QTextEncoding.h"
#include "model/util/StringUtil.h"
#include "model/util/Utf8File.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

namespace zelk {

namespace fs = std::filesystem;

namespace {

// Deeper folder trees than this are not walked: the limit keeps a hostile
// tree (or one that links into itself by other means) from exhausting the
// stack.
constexpr int kMaxTreeDepth = 256;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

std::u16string WithSlashesAsBackslashes(std::u16string_view path) {
    std::u16string out(path);
    std::replace(out.begin(), out.end(), u'/', u'\\');
    return out;
}

// Trailing separators go; a path made only of separators keeps one (root).
std::u16string_view TrimTrailingSeparators(std::u16string_view path) {
    while (path.size() > 1 && IsSeparator(path.back())) path.remove_suffix(1);
    return path;
}

bool HasWildcard(std::u16string_view name) {
    return name.find_first_of(u"*?") != std::u16string_view::npos;
}

// The folder part and the last component of a search pattern.
std::pair<std::u16string, std::u16string> SplitPattern(std::u16string_view pattern) {
    // "a\b*.txt" gives "a" and "b*.txt", "\x" gives "\" and "x", and a bare "x" is looked for in
    // ".". A wildcard in the folder part is not expanded; that part is opened literally.
    const size_t at = pattern.find_last_of(u"\\/");
    if (at == std::u16string_view::npos) return {u".", std::u16string(pattern)};
    if (at == 0) return {u"\\", std::u16string(pattern.substr(1))};
    return {std::u16string(pattern.substr(0, at)), std::u16string(pattern.substr(at + 1))};
}

struct FolderEntry {
    std::u16string name;
    bool folder = false;
};

// Every listable entry of a folder, sorted by name. Names that the "\" form
// cannot carry back to the same file are left out.
std::vector<FolderEntry> ReadFolder(std::u16string_view folder) {
    std::vector<FolderEntry> entries;
    std::error_code ec;
    fs::directory_iterator it(ToFsPath(folder), ec);
    if (ec) return entries;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        // An error while advancing ends the listing early; the entries read so far are still
        // sorted and returned.
        if (ec) break;
        const std::string raw = it->path().filename().native();
        if (raw == "." || raw == "..") continue;
        std::u16string name = Utf8ToWide(raw);
        // Comparing the bytes after a round trip drops a name whose wide form would open a
        // different file or none.
        if (name.find(u'\\') != std::u16string::npos || WideToUtf8(name) != raw) continue;
        std::error_code typeError;
        // The type is that of a link's target, so a link to a folder counts as a folder. A
        // dangling link, or an entry whose type can't be read, is listed as a file.
        const bool folderEntry = it->is_directory(typeError);
        entries.push_back({std::move(name), folderEntry && !typeError});
    }
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        return CompareNames(a.name, b.name) < 0;
    });
    return entries;
}

enum class Want { Files, Folders, Both };

// The names that a search pattern matches, sorted.
std::vector<FolderEntry> ListMatches(std::u16string_view pattern, Want want) {
    auto [folder, namePattern] = SplitPattern(pattern);
    std::vector<FolderEntry> matches;
    // A pattern that ends in a separator, such as "a\", has no name part and matches nothing.
    if (namePattern.empty()) return matches;
    for (auto& entry : ReadFolder(folder)) {
        if (want == Want::Files && entry.folder) continue;
        if (want == Want::Folders && !entry.folder) continue;
        if (MatchesWildcard(namePattern, entry.name)) matches.push_back(std::move(entry));
    }
    return matches;
}

// The path of the first item a pattern names: the path itself without
// wildcards, else the first match.
bool ResolveFirst(std::u16string_view path, std::u16string& resolved) {
    if (path.empty()) return false;
    auto [folder, name] = SplitPattern(path);
    if (!HasWildcard(name)) {
        // Without a wildcard the path is passed on unchecked; whether it exists shows only when
        // the caller uses it.
        resolved = std::u16string(path);
        return true;
    }
    const auto matches = ListMatches(path, Want::Both);
    if (matches.empty()) return false;
    // The prefix is kept as written, separator included: "a\*.txt" gives "a\" plus the name, and
    // "*.txt" gives the name alone.
    const size_t at = path.find_last_of(u"\\/");
    resolved = std::u16string(path.substr(0, at == std::u16string_view::npos ? 0 : at + 1)) +
               matches.front().name;
    return true;
}

bool PathExists(std::u16string_view path) {
    struct stat info {};
    return !path.empty() && ::stat(ToFsPath(path).c_str(), &info) == 0;
}

// Matches without recursion by remembering only the latest "*". That star first takes nothing, and
// on a mismatch it takes one more character and the rest is tried again. For "*.txt" on "a.b.txt"
// the rest is tried at 0, 1, 2 and then 3, where ".txt" fits.
bool IsGlobMatch(std::u16string_view pattern, std::u16string_view name) {
    size_t p = 0, n = 0;
    size_t starP = std::u16string_view::npos, starN = 0;
    while (n < name.size()) {
        // The star is tested before the literal comparison, so a "*" in the name can't use up the
        // wildcard as if it were a plain character.
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' || FoldNameCase(pattern[p]) == FoldNameCase(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::u16string_view::npos) {
            // Going back to the latest star is enough: an earlier one already has its shortest
            // match, and lengthening it would leave less text for what follows.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

// The identity of a folder, to notice a walk that comes back through a link.
using FolderId = std::pair<dev_t, ino_t>;

bool GetFolderId(std::u16string_view folder, FolderId& id) {
    struct stat info {};
    // stat follows links, so a link to a folder yields the identity of its target. This is what
    // lets the walks recognise a loop.
    if (::stat(ToFsPath(folder).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    id = {info.st_dev, info.st_ino};
    return true;
}

void WalkTree(const std::u16string& folder, std::set<FolderId>& ancestors, int depth,
              std::vector<std::u16string>& folders, std::vector<std::u16string>& files) {
    FolderId id;
    // The insert comes last in the condition, so each return here leaves the set as it was. A
    // failed insert means that the folder is already open further up.
    if (depth > kMaxTreeDepth || !GetFolderId(folder, id) || !ancestors.insert(id).second) return;
    const auto entries = ReadFolder(folder);
    for (const auto& entry : entries) {
        // Files are added in a pass of their own, so a folder's own files stand before those of
        // its sub-folders.
        if (!entry.folder) files.push_back(folder + u"\\" + entry.name);
    }
    for (const auto& entry : entries) {
        if (!entry.folder) continue;
        std::u16string sub = folder + u"\\" + entry.name;
        // The sub-folder is listed before it is entered, so a link back to an open folder still
        // appears in the list although its contents are not walked again.
        folders.push_back(sub);
        WalkTree(sub, ancestors, depth + 1, folders, files);
    }
    // Erasing on the way out keeps the set to the current chain of folders. Two sibling links to
    // one folder are therefore both walked; only a return to an open folder is stopped.
    ancestors.erase(id);
}

void FindInTree(std::u16string folder, std::u16string_view pattern, std::set<FolderId>& ancestors,
                int depth, std::vector<std::u16string>& list) {
    // The separator is needed because the pattern, the file names and the sub-folder names are all
    // joined straight onto this text.
    if (!folder.empty() && folder.back() != u'\\') folder.push_back(u'\\');
    FolderId id;
    if (depth > kMaxTreeDepth || !GetFolderId(folder, id) || !ancestors.insert(id).second) return;
    std::vector<std::u16string> names;
    ListFileNames(folder + std::u16string(pattern), names);
    for (const auto& name : names) list.push_back(folder + name);
    std::vector<std::u16string> subfolders;
    // Sub-folders are listed with "*" and not with the caller's pattern, so a search for "*.txt"
    // also goes down into a folder named "images".
    ListSubfolderNames(folder + u"*", subfolders);
    for (const auto& sub : subfolders) FindInTree(folder + sub, pattern, ancestors, depth + 1, list);
    ancestors.erase(id);
}

bool ReadHomeFolder(fs::path& home) {
    if (const char* env = std::getenv("HOME"); env && *env) {
        home = env;
        return true;
    }
    struct passwd entry {};
    struct passwd* result = nullptr;
    std::string buffer(16384, '\0');
    // getpwuid_r can return 0 with a null result when the user has no entry, so both are tested.
    // The strings of the entry lie in buffer, and the folder is copied out before buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir && *result->pw_dir) {
        home = result->pw_dir;
        return true;
    }
    return false;
}

// An XDG base folder variable counts only when it holds an absolute path.
bool ReadAbsoluteEnv(const char* name, fs::path& out) {
    const char* env = std::getenv(name);
    // An empty variable fails here too, since its first character is then the terminating NUL.
    if (!env || *env != '/') return false;
    out = env;
    return true;
}

std::u16string ToBackslashFormWithoutTrailing(const fs::path& path) {
    // "." and ".." are resolved in the text alone, without looking at the disk: "/a/b/../c/"
    // becomes "/a/c/" and is returned as "\a\c".
    std::u16string text = FromFsPath(path.lexically_normal());
    return std::u16string(TrimTrailingSeparators(text));
}

// One value of user-dirs.dirs: "$HOME/..." or an absolute path, in double
// quotes, with backslash escapes.
bool ReadUserDir(const fs::path& home, const char* key, fs::path& out) {
    fs::path config;
    if (!ReadAbsoluteEnv("XDG_CONFIG_HOME", config)) config = home / ".config";
    std::string bytes;
    // A missing or unreadable file is no error for GetSpecialFolderPath, which then uses its
    // default folder name.
    if (!ReadFileBytes(FromFsPath(config / "user-dirs.dirs"), bytes, 1 << 20)) return false;
    const std::string prefix = std::string(key) + "=";
    bool found = false;
    size_t lineStart = 0;
    while (lineStart < bytes.size()) {
        size_t lineEnd = bytes.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = bytes.size();
        std::string_view line(bytes.data() + lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        // The prefix includes "=", so a longer key that merely starts with this one does not
        // match. Comment lines that start with "#" fall out here as well.
        if (line.substr(0, prefix.size()) != prefix) continue;
        line.remove_prefix(prefix.size());
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
            line.remove_suffix(1);
        }
        if (line.size() < 2 || line.front() != '"' || line.back() != '"') continue;
        line = line.substr(1, line.size() - 2);
        std::string value;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) ++i;
            value.push_back(line[i]);
        }
        fs::path dir;
        if (value == "$HOME" || value.rfind("$HOME/", 0) == 0) {
            // "$HOME" is five characters long, so with the home "/home/u" the value "$HOME/Docs"
            // becomes "/home/u" plus "/Docs". Other variables are not expanded.
            dir = home.native() + value.substr(5);
        } else if (!value.empty() && value.front() == '/') {
            dir = value;
        } else {
            // An unusable value is passed over, so a good assignment from an earlier line stays in
            // force.
            continue;
        }
        out = dir;
        found = true;  // the last assignment wins, as when the shell reads it
    }
    return found;
}

}  // namespace

// ---- Path and folder queries --------------------------------------------

int GetOsVersionCode() { return 0; }

bool GetModuleFolder(std::u16string& out) {
    fs::path root;
    if (const char* env = std::getenv("ZELK_SITOVA_HOME"); env && *env) {
        std::error_code ec;
        // A relative value is taken from the current folder, so the result would change if the
        // process changed folder between two calls.
        root = fs::absolute(fs::path(env), ec);
        if (ec) return false;
    } else if (fs::path data; ReadAbsoluteEnv("XDG_DATA_HOME", data)) {
        root = data / "zelk-sitova";
    } else if (fs::path home; ReadHomeFolder(home)) {
        root = home / ".local" / "share" / "zelk-sitova";
    } else {
        return false;
    }
    std::u16string text = ToBackslashFormWithoutTrailing(root);
    // The trimmed text ends in "\" only when it is the root itself; the test keeps that from
    // becoming "\\".
    if (text.empty() || text.back() != u'\\') text.push_back(u'\\');
    out = std::move(text);
    return true;
}

bool GetSpecialFolderPath(int csidl, std::u16string& out) {
    const char* key;
    const char* fallback;
    switch (csidl) {
    case CSIDL_PERSONAL: key = "XDG_DOCUMENTS_DIR", fallback = "Documents"; break;
    case CSIDL_MYPICTURES: key = "XDG_PICTURES_DIR", fallback = "Pictures"; break;
    case CSIDL_DESKTOPDIRECTORY: key = "XDG_DESKTOP_DIR", fallback = "Desktop"; break;
    default: return false;
    }
    fs::path home;
    if (!ReadHomeFolder(home)) return false;
    fs::path dir;
    if (!ReadUserDir(home, key, dir)) dir = home / fallback;
    std::error_code ec;
    fs::create_directories(dir, ec);
    // The result of the creation is not looked at; this test decides. It passes for a folder that
    // was there before and fails when a plain file has the name.
    if (!fs::is_directory(dir, ec)) return false;
    out = ToBackslashFormWithoutTrailing(dir);
    return true;
}

bool GetCurrentFolder(std::u16string& out) {
    std::error_code ec;
    const fs::path current = fs::current_path(ec);
    if (ec) return false;
    out = FromFsPath(current);
    return true;
}

bool FileExists(std::u16string_view path) {
    if (path.empty()) return false;
    // Only a wildcard in the last component leads to a listing. Otherwise a single stat decides,
    // which is false for a dangling link.
    if (!HasWildcard(SplitPattern(path).second)) return PathExists(path);
    return !ListMatches(path, Want::Both).empty();
}

bool FolderExists(std::u16string_view path) {
    path = TrimTrailingSeparators(path);
    if (path.empty()) return false;
    struct stat info {};
    return ::stat(ToFsPath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool GetFileWriteTime(std::u16string_view path, int64_t& time) {
    std::u16string resolved;
    if (!ResolveFirst(path, resolved)) return false;
    struct stat info {};
    if (::stat(ToFsPath(resolved).c_str(), &info) != 0) return false;
    time = static_cast<int64_t>(info.st_mtim.tv_sec);
    return true;
}

bool MatchesWildcard(std::u16string_view pattern, std::u16string_view name) {
    if (IsGlobMatch(pattern, name)) return true;
    // A trailing ".*" also matches the end of a name without an extension.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*") {
        // "*.*" on "readme" fails the first test for want of a dot and passes here as "*";
        // likewise "read*.*" is tried again as "read*".
        return IsGlobMatch(pattern.substr(0, pattern.size() - 2), name);
    }
    return false;
}

int ListFileNames(std::u16string_view pattern, std::vector<std::u16string>& list) {
    int added = 0;
    for (auto& entry : ListMatches(pattern, Want::Files)) {
        list.push_back(std::move(entry.name));
        ++added;
    }
    return added;
}

int ListSubfolderNames(std::u16string_view pattern, std::vector<std::u16string>& list) {
    int added = 0;
    for (auto& entry : ListMatches(pattern, Want::Folders)) {
        list.push_back(std::move(entry.name));
        ++added;
    }
    return added;
}

int ListFolderTree(std::vector<std::u16string>& folders, std::vector<std::u16string>& files,
                   std::u16string_view folder) {
    if (!folder.empty()) {
        std::set<FolderId> ancestors;
        WalkTree(std::u16string(folder), ancestors, 0, folders, files);
    }
    // The size includes what the caller already had in the list, unlike ListFileNames, which
    // counts only what it added.
    return static_cast<int>(files.size());
}

int FindFilesInTree(std::vector<std::u16string>& list, std::u16string_view folder,
                    std::u16string_view pattern) {
    if (!folder.empty()) {
        std::set<FolderId> ancestors;
        FindInTree(std::u16string(folder), pattern, ancestors, 0, list);
    }
    return static_cast<int>(list.size());
}

// ---- Path splitting -----------------------------------------------------

bool GetFileExtension(std::u16string_view path, std::u16string& ext) {
    const size_t dot = path.rfind(u'.');
    // "a.tar.gz" gives ".gz", while a bare ".profile" has its dot at 0 and counts as having no
    // extension.
    if (dot == std::u16string_view::npos || dot == 0) return false;
    ext = std::u16string(path.substr(dot));
    return true;
}

bool GetFileTitleFromPath(std::u16string& title, std::u16string_view path) {
    title.clear();
    const size_t slash = path.rfind(u'\\');
    const size_t dot = path.rfind(u'.');
    // A dot before the last separator belongs to a folder name, so such a path has no title. For
    // "\docs\a.b.txt" slash is 5 and dot is 9, which gives "a.b".
    if (slash == std::u16string_view::npos || slash == 0 || dot == std::u16string_view::npos ||
        dot < slash) {
        return false;
    }
    title = std::u16string(path.substr(slash + 1, dot - slash - 1));
    return true;
}

bool GetFileName(std::u16string& name, std::u16string_view path) {
    name.clear();
    const size_t slash = path.rfind(u'\\');
    if (slash == std::u16string_view::npos || slash == 0) return false;
    name = std::u16string(path.substr(slash + 1));
    return true;
}

bool GetParentFolderName(std::u16string& name, std::u16string_view path) {
    name.clear();
    const size_t last = path.rfind(u'\\');
    if (last == std::u16string_view::npos || last == 0) return false;
    // For "\a\b\c.txt" last is 4 and before is 2, which gives "b". For "\a\b" before is 0, and the
    // result is false.
    const size_t before = path.rfind(u'\\', last - 1);
    if (before == std::u16string_view::npos || before == 0) return false;
    name = std::u16string(path.substr(before + 1, last - before - 1));
    return true;
}

bool GetParentPath(std::u16string_view path, std::u16string& parent) {
    parent.clear();
    if (path.empty()) return false;
    // Losing one character makes a trailing separator harmless: "\a\b\" and "\a\b" both give "\a".
    // A name always loses its last letter too, but that part is cut off anyway.
    path.remove_suffix(1);
    const size_t slash = path.rfind(u'\\');
    if (slash == std::u16string_view::npos || slash == 0) return false;
    parent = std::u16string(path.substr(0, slash));
    return true;
}

// ---- Folder operations --------------------------------------------------

std::u16string MakeRelativePath(std::u16string_view target, std::u16string_view base) {
    std::vector<std::u16string> to;
    std::vector<std::u16string> from;
    SplitString(to, WithSlashesAsBackslashes(target), u"\\");
    SplitString(from, WithSlashesAsBackslashes(base), u"\\");
    // back() needs at least one part. A last part without a dot is taken as a folder and stays in
    // the count of levels to climb.
    if (from.back().find(u'.') != std::u16string::npos) from.pop_back();

    const size_t common = std::min(to.size(), from.size());
    size_t matched = 0;
    while (matched < common && EqualsNoCaseAscii(to[matched], from[matched])) ++matched;

    std::u16string result;
    // With the base "\a\e.html" the target "\a\b\c.html" gives "./b/c.html". With the base
    // "\a\d\e.html" one folder is left unmatched, which gives "../b/c.html".
    if (matched == from.size()) {
        result = u"./";
    } else {
        for (size_t i = matched; i < from.size(); ++i) result += u"../";
    }
    for (size_t i = matched; i < to.size(); ++i) {
        result += to[i];
        // Only the last component can be a file; a folder may hold a dot.
        const bool isFile = i + 1 == to.size() && to[i].find(u'.') != std::u16string::npos;
        if (!isFile) result += u"/";
    }
    // An empty component adds a bare "/" of its own, and the resulting runs are shortened here.
    ReplaceAll(result, u"//", u"/");
    ReplaceAll(result, u"//", u"/");
    return result;
}

bool CreateFolderChain(std::u16string_view path) {
    std::u16string text(path);
    std::replace(text.begin(), text.end(), u'\\', u'/');
    ReplaceAll(text, u"//", u"/");
    std::vector<std::u16string> parts;
    SplitString(parts, text, u"/");
    if (parts.size() < 2) return true;
    std::u16string current = parts.front() + u"\\";
    // The bounds skip the first and the last part: "", "a", "b" and "x.dat" lead to "\a" and then
    // "\a\b". The order matters, because create_directory makes one level and needs its parent.
    for (size_t i = 1; i + 1 < parts.size(); ++i) {
        current += parts[i];
        if (!FolderExists(current)) {
            std::error_code ec;
            fs::create_directory(ToFsPath(current), ec);
        }
        current += u"\\";
    }
    return true;
}

bool DeleteFolderTree(std::u16string_view folder) {
    std::u16string text = WithSlashesAsBackslashes(folder);
    ReplaceAll(text, u"\\\\", u"\\");
    // The trailing separator must go before the link test: with it, the system would resolve a
    // link to its target and the link would look like a plain folder. A lone "\" becomes empty and
    // is refused.
    if (!text.empty() && text.back() == u'\\') text.pop_back();
    if (text.empty() || !FolderExists(text)) return false;
    const fs::path path = ToFsPath(text);
    std::error_code ec;
    // Resolving first makes the root test hold for roundabout spellings such as "\a\..", and for a
    // link that points to the root.
    const fs::path resolved = fs::canonical(path, ec);
    if (ec || resolved == resolved.root_path()) return false;
    // A link to a folder is removed itself; what it points to stays.
    const bool isLink = fs::is_symlink(path, ec);
    if (ec) return false;
    if (isLink) return fs::remove(path, ec) && !ec;
    // The resolved path has no "." or ".." left for the removal to trip on.
    fs::remove_all(resolved, ec);
    // The removal's error is read first, because the status call then reuses ec. The folder itself
    // must also be gone for the result to be true.
    return !ec && !fs::exists(fs::symlink_status(resolved, ec));
}

bool IsSameFileContent(std::u16string_view a, std::u16string_view b) {
    struct stat infoA {}, infoB {};
    PosixFile fileA = PosixFile::OpenRegular(a, infoA);
    if (!fileA.IsOpen()) return false;
    PosixFile fileB = PosixFile::OpenRegular(b, infoB);
    // Files of different size can't be equal, so they are told apart without reading either.
    if (!fileB.IsOpen() || infoA.st_size != infoB.st_size) return false;
    // The same device and inode mean one file reached by two names, so its bytes need no
    // comparison.
    if (infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino) return true;
    std::string bufferA(1 << 16, '\0');
    std::string bufferB(1 << 16, '\0');
    for (;;) {
        const long long n = fileA.Read(bufferA.data(), bufferA.size());
        const long long m = fileB.Read(bufferB.data(), bufferB.size());
        if (n < 0 || m < 0 || n != m) return false;
        if (n == 0) return true;
        if (bufferA.compare(0, static_cast<size_t>(n), bufferB, 0, static_cast<size_t>(m)) != 0) {
            return false;
        }
    }
}

bool IsFileOlder(std::u16string_view a, std::u16string_view b) {
    int64_t timeA = 0, timeB = 0;
    // A time that can't be read gives false, so false does not prove that a is as new as b. Two
    // writes within the same second also give false.
    return GetFileWriteTime(a, timeA) && GetFileWriteTime(b, timeB) && timeA < timeB;
}

// A failed copy must never leave a half-written file where the reader
// expects a whole one, nor spoil an earlier copy: the bytes go to a
// temporary file beside the destination, which is renamed over it only
// when complete.
bool CopyFileThroughTemporary(std::u16string_view source, std::u16string_view destination) {
    struct stat info {};
    PosixFile in = PosixFile::OpenRegular(source, info);
    if (!in.IsOpen()) return false;
    const fs::path target = ToFsPath(destination);
    if (target.filename().empty()) return false;
    // The temporary file stands in the destination's own folder because rename can't cross file
    // systems. mkstemp writes the real name over the X's, so pattern is the path to unlink or
    // rename afterwards.
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".copy-XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return false;
    PosixFile out(fd);
    auto fail = [&]() {
        out.Close();
        ::unlink(pattern.c_str());
        return false;
    };
    // mkstemp makes the file private; the copy gets the source's permissions.
    ::fchmod(out.Descriptor(), info.st_mode & 0777);
    std::string buffer(1 << 16, '\0');
    for (;;) {
        const long long n = in.Read(buffer.data(), buffer.size());
        if (n < 0) return fail();
        if (n == 0) break;
        if (!out.WriteAll(std::string_view(buffer.data(), static_cast<size_t>(n)))) return fail();
        // A read that doesn't fill the buffer is taken as the end of the file, which saves one
        // more read.
        if (static_cast<size_t>(n) < buffer.size()) break;
    }
    // A copy keeps the source's last-write time, so that time-stamp checks
    // (compiled scripts beside their sources) see the copy as the original.
    const struct timespec times[2] = {{0, UTIME_NOW}, info.st_mtim};
    ::futimens(out.Descriptor(), times);
    // A delayed write error may be reported only on closing, so the result is checked before the
    // rename. The descriptor is done with by then, so only the file is removed.
    if (!out.Close()) {
        ::unlink(pattern.c_str());
        return false;
    }
    if (::rename(pattern.c_str(), target.c_str()) != 0) {
        ::unlink(pattern.c_str());
        return false;
    }
    return true;
}

// The destination comes first here, while CopyFileThroughTemporary takes the source first.
int CopyFolderIfChanged(std::u16string_view destination, std::u16string_view source) {
    const std::u16string from(TrimTrailingSeparators(source));
    const std::u16string to(TrimTrailingSeparators(destination));
    if (from.empty() || to.empty() || !FolderExists(from)) return -1;

    std::error_code ec;
    if (!FolderExists(to)) fs::create_directories(ToFsPath(to), ec);

    std::vector<std::u16string> folders;
    std::vector<std::u16string> files;
    // The listing is complete before the first file is copied, so files written by the loop below
    // are not picked up by it.
    ListFolderTree(folders, files, from);

    // The listing gives every path as the source folder followed by the
    // rest, so the destination is that rest after the destination folder.
    auto mapped = [&](const std::u16string& path) { return to + path.substr(from.size()); };
    for (const auto& folder : folders) {
        const std::u16string target = mapped(folder);
        // Folders must exist before the file loop, because each temporary file is created in its
        // target's folder. If one can't be made, the copies into it fail and are not counted.
        if (!FolderExists(target)) fs::create_directories(ToFsPath(target), ec);
    }
    int copied = 0;
    for (const auto& file : files) {
        const std::u16string target = mapped(file);
        // PathExists looks the name up literally; FileExists would treat a "*" or "?" in a real
        // file name as a wildcard.
        if (PathExists(target) && IsSameFileContent(file, target)) continue;
        // A failed copy is left out of the count and the loop goes on, so the result alone does
        // not show that a file was missed.
        if (CopyFileThroughTemporary(file, target)) ++copied;
    }
    return copied;
}

}  // namespace zelk
