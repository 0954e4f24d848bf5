#include "model/QProgramRoot.h"

#include "model/QAppSettings.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "model/util/PathForm.h"
#include "model/util/StringUtil.h"
#include "platform/QProfile.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace zelk {

namespace {

std::u16string FolderForm(const fs::path& path) {
    std::u16string text = FromFsPath(path.lexically_normal());
    while (text.size() > 1 && text.back() == u'\\') text.pop_back();
    text.push_back(u'\\');
    return text;
}

bool ExistsAtAll(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

bool IsIniFile(const fs::path& path) {
    return EqualsNoCaseAscii(FromFsPath(path.extension()), u".ini");
}

// A copied definition file may hold an FTP password: keep it to the user.
void MakePrivateWhenSecret(const fs::path& path) {
    if (!IsIniFile(path)) return;
    QProfile profile;
    if (!QProfile::LoadFile(FromFsPath(path), profile) || !profile.HoldsSecret()) return;
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
}

bool CopyOneFile(const fs::path& source, const fs::path& target) {
    if (ExistsAtAll(target)) return false;
    std::error_code ec;
    // copy_options::none fails rather than replace a file that appeared
    // meanwhile.
    if (!fs::copy_file(source, target, fs::copy_options::none, ec) || ec) return false;
    MakePrivateWhenSecret(target);
    return true;
}

}  // namespace

std::u16string GetDefaultsFolder() {
    if (const char* env = std::getenv("ZELK_SITOVA_DEFAULTS"); env && *env) {
        std::error_code ec;
        fs::path path = fs::absolute(fs::path(env), ec);
        if (ec) return {};
        return FolderForm(path);
    }
#ifdef ZELK_DEFAULTS_DIR
    return FolderForm(fs::path(ZELK_DEFAULTS_DIR));
#else
    return {};
#endif
}

int FillProgramRoot(std::u16string_view rootFolder, std::u16string_view defaultsFolder) {
    if (rootFolder.empty() || defaultsFolder.empty()) return -1;
    const fs::path source = ToFsPath(defaultsFolder);
    const fs::path target = ToFsPath(rootFolder);
    std::error_code ec;
    if (!fs::is_directory(source, ec)) return -1;
    fs::create_directories(target, ec);
    if (!fs::is_directory(target, ec)) return -1;

    // Walk the defaults without following links, in name order so that a
    // fill does the same on every file system.
    std::vector<fs::path> folders;
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(source, fs::directory_options::none, ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        if (ec) break;
        const fs::path relative = it->path().lexically_relative(source);
        if (fs::is_directory(status)) {
            folders.push_back(relative);
        } else if (fs::is_regular_file(status)) {
            files.push_back(relative);
        }
    }
    if (ec) return -1;
    auto byName = [](const fs::path& a, const fs::path& b) {
        return CompareNames(FromFsPath(a), FromFsPath(b)) < 0;
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);

    for (const fs::path& relative : folders) {
        const fs::path folder = target / relative;
        if (!ExistsAtAll(folder)) fs::create_directory(folder, ec);
    }
    // "sitova.ini" last: its presence marks a finished fill.
    const fs::path settings(kSettingsFileName);
    auto isSettings = [&](const fs::path& relative) { return relative == settings; };
    std::stable_partition(files.begin(), files.end(), [&](const fs::path& p) { return !isSettings(p); });

    int nCopied = 0;
    for (const fs::path& relative : files) {
        if (CopyOneFile(source / relative, target / relative)) ++nCopied;
    }
    return nCopied;
}

bool NeedsFirstFill(std::u16string_view rootFolder) {
    if (rootFolder.empty()) return false;
    return !ExistsAtAll(ToFsPath(rootFolder) / fs::path(kSettingsFileName));
}

bool PrepareProgramRoot(std::u16string& rootFolder) {
    std::u16string root;
    if (!GetModuleFolder(root) || root.empty()) {
        rootFolder.clear();
        return false;
    }
    rootFolder = root;
    const fs::path path = ToFsPath(root);
    std::error_code ec;
    if (!ExistsAtAll(path)) {
        fs::create_directories(path, ec);
        // The root holds definition files with passwords: private to the user.
        if (!ec) fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    if (NeedsFirstFill(root)) {
        const std::u16string defaults = GetDefaultsFolder();
        if (!defaults.empty()) FillProgramRoot(root, defaults);
    }
    return true;
}

bool RenewTemporaryFolder(std::u16string_view rootFolder) {
    // Only the root's own "temporary" folder is ever purged, and only once
    // the root is known: with no root the name alone would be taken in the
    // current folder.
    if (rootFolder.empty()) return false;
    fs::path root = ToFsPath(rootFolder).lexically_normal();
    if (!root.has_filename()) root = root.parent_path();  // drop the trailing "/"
    if (!root.is_absolute()) return false;
    const fs::path folder = (root / ToFsPath(TemporaryFolderName())).lexically_normal();
    if (folder.parent_path() != root) return false;

    std::error_code ec;
    const fs::file_status link = fs::symlink_status(folder, ec);
    if (ec) return false;
    if (fs::is_symlink(link)) {
        // A link named "temporary" may point anywhere: drop the link itself,
        // never what it points to, and make a real folder in its place.
        if (!fs::is_directory(fs::status(folder, ec))) return false;
        fs::remove(folder, ec);
    } else if (fs::is_directory(link)) {
        // A folder that cannot be deleted whole is still made again below
        // (which then fails quietly); nothing is reported.
        DeleteFolderTree(FromFsPath(folder));
    } else {
        return false;
    }
    fs::create_directory(folder, ec);
    return fs::is_directory(fs::symlink_status(folder, ec));
}

}  // namespace zelk
