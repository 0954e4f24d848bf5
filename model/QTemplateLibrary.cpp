/*
 * Finds the templates in a folder, matches them by name, lists their style sheets, and deletes or
 * installs template folders in a site. LoadTemplateDefinitions fills a cache with one definition
 * per usable "define.txt"; the template's folder and name are later derived from that file's path,
 * so nothing else has to record them. Deletion resolves links first and then compares paths, so
 * the check and the removal work on the same folder. Installation moves whole folders by renaming,
 * and each step that fails undoes the ones before it. The results are returned as enum values, and
 * the functions keep no state between calls.
 */
#include "model/QTemplateLibrary.h"

#include "engine/QTemplateCache.h"
#include "model/QSite.h"
#include "model/util/FileUtil.h"
#include "model/util/FolderNavigation.h"
#include "model/util/PathForm.h"
#include "model/util/SafeName.h"

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace zelk {

namespace fs = std::filesystem;

namespace {

// Puts in one backslash without looking at the ends: a folder that already ends in one gets two,
// which is why callers trim paths from outside first.
std::u16string Join(std::u16string_view folder, std::u16string_view name) {
    return std::u16string(folder) + u'\\' + std::u16string(name);
}

// The size test keeps a lone "\" as it is, so the root does not turn into an empty path. "\a\b\\"
// becomes "\a\b".
std::u16string WithoutTrailingBackslashes(std::u16string_view path) {
    while (path.size() > 1 && path.back() == u'\\') path.remove_suffix(1);
    return std::u16string(path);
}

// "\t\blue\" is trimmed to "\t\blue", its last backslash is at 2, and "blue" is returned. A lone
// "\" gives an empty name.
std::u16string LastComponent(std::u16string_view path) {
    const std::u16string trimmed = WithoutTrailingBackslashes(path);
    const std::size_t slash = trimmed.rfind(u'\\');
    return slash == std::u16string::npos ? trimmed : trimmed.substr(slash + 1);
}

// The search goes on behind the text just put in, so the loop ends and each match is replaced
// once: "a.css.css" with ".html" gives "a.html.html". The match is case-sensitive, so "A.CSS"
// stays unchanged.
std::u16string ReplaceCssExtension(std::u16string_view name, std::u16string_view extension) {
    std::u16string out(name);
    for (std::size_t pos = out.find(u".css"); pos != std::u16string::npos;
         pos = out.find(u".css", pos + extension.size()))
        out.replace(pos, 4, extension);
    return out;
}

// A real folder, not a link to one.
bool IsRealFolder(std::u16string_view path) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link to a folder fails here, as does a path
    // that cannot be read. The path must have no trailing separator, since that would make the
    // system follow the link.
    return fs::is_directory(fs::symlink_status(ToFsPath(path), ec));
}

// A new, empty folder inside the folder whose name starts with the prefix;
// empty when none can be made.
std::u16string MakeFreshFolder(std::u16string_view folder, std::string_view prefix) {
    // mkdtemp needs the name to end in six X characters and overwrites them in place, so the
    // pattern is a modifiable string and holds the real path afterwards.
    std::string pattern = (ToFsPath(folder) / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return FromFsPath(fs::path(pattern));
}

// The target may be an existing folder as long as it is empty; a folder with content makes the
// rename fail. AddTemplateToSite relies on this when it renames onto a folder just made.
bool RenameFolder(std::u16string_view from, std::u16string_view to) {
    std::error_code ec;
    fs::rename(ToFsPath(from), ToFsPath(to), ec);
    return !ec;
}

}  // namespace

int LoadTemplateDefinitions(QTemplateCache& cache, std::u16string_view templatesFolder) {
    cache.Clear();
    const std::u16string folder = WithoutTrailingBackslashes(templatesFolder);
    if (folder.empty()) return 0;
    std::vector<std::u16string> names;
    ListSubfolderNames(Join(folder, u"*"), names);
    for (const std::u16string& name : names) {
        // The name becomes the site's template name, which must stay one
        // plain path component.
        if (!IsSafePathComponent(name)) continue;
        const std::u16string define = Join(Join(folder, name), kTemplateDefineFileName);
        if (FileExists(define)) cache.LoadFile(define);
    }
    return cache.GetDefineCount();
}

std::u16string GetTemplateFolderOf(const QTemplateDefine& define) {
    std::u16string folder;
    GetParentPath(define.m_strPath, folder);
    return folder;
}

// LastComponent trims first, so the name comes out the same whether or not the parent path ends in
// a backslash.
std::u16string GetTemplateNameOf(const QTemplateDefine& define) {
    return LastComponent(GetTemplateFolderOf(define));
}

std::u16string GetSiteTemplatesFolder(const QSite& site) {
    // The work folder has single separators and the template folder name
    // is one path component (a site refuses anything else), so the join
    // needs no clean-up.
    const std::u16string work = site.GetWorkFolder();
    if (work.empty() || site.GetTemplateFolderName().empty()) return {};
    return Join(work, site.GetTemplateFolderName());
}

int FindTemplateByName(const QTemplateCache& cache, std::u16string_view name) {
    if (name.empty()) return -1;
    // When two definitions have the same folder name, the one with the lower index is returned.
    for (int i = 0; i < cache.GetDefineCount(); ++i) {
        const QTemplateDefine* pDefine = cache.GetDefineAt(i);
        if (pDefine && GetTemplateNameOf(*pDefine) == name) return i;
    }
    return -1;
}

int RowAfterDelete(int nDeletedRow) { return nDeletedRow - 1 < 0 ? 0 : nDeletedRow - 1; }

std::vector<std::u16string> ListTemplateStyleSheets(std::u16string_view templateFolder) {
    std::vector<std::u16string> names;
    // An empty folder would otherwise turn into the search "\css\*.css" at the root.
    if (!templateFolder.empty())
        ListFileNames(Join(Join(WithoutTrailingBackslashes(templateFolder), CssFolderName()), u"*.css"), names);
    return names;
}

std::u16string GetStyleSamplePagePath(std::u16string_view templateFolder, std::u16string_view styleSheet) {
    return Join(Join(templateFolder, SampleSiteFolderName()), ReplaceCssExtension(styleSheet, u".html"));
}

std::u16string GetStylePreviewImagePath(std::u16string_view templateFolder, std::u16string_view styleSheet) {
    return Join(Join(Join(templateFolder, SampleSiteFolderName()), PreviewImageFolderName()),
                ReplaceCssExtension(styleSheet, u".jpg"));
}

QTemplateDeleteResult DeleteSiteTemplate(const QSite& site, std::u16string_view templateFolder) {
    const std::u16string templates = GetSiteTemplatesFolder(site);
    const std::u16string target = WithoutTrailingBackslashes(templateFolder);
    std::u16string canonicalTemplates;
    std::u16string canonicalTarget;
    // The link test comes before the paths are resolved, because afterwards a link could no longer
    // be told from the folder it leads to.
    if (templates.empty() || !IsSafePathComponent(LastComponent(target)) || !IsRealFolder(target) ||
        !CanonicalFolder(templates, canonicalTemplates) || !CanonicalFolder(target, canonicalTarget))
        return QTemplateDeleteResult::NotInSite;
    std::u16string parent;
    // With templates in "\w\template", "\w\template\blue" passes. "\w\template" itself has the
    // parent "\w" and "\w\template\blue\css" has "\w\template\blue", so both are refused.
    if (!GetParentPath(canonicalTarget, parent) || parent != canonicalTemplates)
        return QTemplateDeleteResult::NotInSite;
    return DeleteFolderTree(canonicalTarget) ? QTemplateDeleteResult::Deleted : QTemplateDeleteResult::Failed;
}

QTemplateAddResult AddTemplateToSite(const QSite& site, std::u16string_view sourceFolder, bool bOverwrite) {
    const std::u16string source = WithoutTrailingBackslashes(sourceFolder);
    const std::u16string name = LastComponent(source);
    if (!IsSafePathComponent(name) || !FolderExists(source)) return QTemplateAddResult::NoSource;
    const std::u16string templates = GetSiteTemplatesFolder(site);
    if (templates.empty()) return QTemplateAddResult::CopyFailed;
    const std::u16string destination = Join(templates, name);
    const bool bExists = FileExists(destination);
    if (bExists && !bOverwrite) return QTemplateAddResult::AlreadyThere;

    // The site's templates folder may be missing in a damaged work folder;
    // the copy is made beside it, in the work folder.
    std::u16string work;
    if (!GetParentPath(templates + u"\\", work)) return QTemplateAddResult::CopyFailed;
    // A rename does not create missing parent folders, so the templates folder has to be there
    // before the copy can be moved into it.
    CreateFolderChain(Join(templates, u"folder"));
    const std::u16string fresh = MakeFreshFolder(work, "~template-new-");
    if (fresh.empty()) return QTemplateAddResult::CopyFailed;
    std::vector<std::u16string> folders;
    std::vector<std::u16string> files;
    ListFolderTree(folders, files, source);
    // The copy starts from an empty folder, so its count must match the number of files listed in
    // the source: 11 copied of 12 discards the whole copy.
    if (CopyFolderIfChanged(fresh, source) != static_cast<int>(files.size())) {
        DeleteFolderTree(fresh);
        return QTemplateAddResult::CopyFailed;
    }

    std::u16string old;
    // The old template is moved aside, not deleted, so that it can be put back if the new one
    // cannot take its place.
    if (bExists) {
        old = MakeFreshFolder(work, "~template-old-");
        if (old.empty() || !RenameFolder(destination, old)) {
            if (!old.empty()) DeleteFolderTree(old);
            DeleteFolderTree(fresh);
            return QTemplateAddResult::ClearFailed;
        }
    }
    if (!RenameFolder(fresh, destination)) {
        if (!old.empty()) RenameFolder(old, destination);
        DeleteFolderTree(fresh);
        return QTemplateAddResult::CopyFailed;
    }
    // The old template goes only once the new one is in place; whether this clean-up succeeds does
    // not change the result.
    if (!old.empty()) DeleteFolderTree(old);
    return QTemplateAddResult::Added;
}

}  // namespace zelk
