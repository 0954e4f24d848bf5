// The folders of a site on disk: its work folder under the root's
// "temporary" folder, the output folders of preview and publishing, the
// preparation of its current template, and the files of a new site.
//
// Every name that becomes a path component here is either fixed by the
// program or checked to be one safe component, and nothing is made or
// deleted unless it lies inside the root folder: a site read from a project
// file written elsewhere cannot make a build touch anything else.

#include "model/QSite.h"

#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "model/util/PathForm.h"
#include "model/util/SafeName.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace zelk {

namespace fs = std::filesystem;

namespace {

constexpr std::u16string_view kUserFolder = u"user";
constexpr std::u16string_view kImageFolder = u"image";
constexpr std::u16string_view kFilesFolder = u"files";

// Every pair of backslashes becomes one, in one pass from the left.
std::u16string CollapseBackslashPairs(std::u16string_view path) {
    std::u16string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        out.push_back(path[i]);
        if (path[i] == u'\\' && i + 1 < path.size() && path[i + 1] == u'\\') ++i;
    }
    return out;
}

std::u16string Join(std::u16string_view folder, std::u16string_view name) {
    std::u16string out(folder);
    out += u'\\';
    out += name;
    return out;
}

std::u16string WithoutTrailingBackslashes(std::u16string path) {
    while (path.size() > 1 && path.back() == u'\\') path.pop_back();
    return path;
}

// The program's root folder ("\" form, trailing "\"): the workspace's once
// the settings are loaded, the same folder resolved afresh before that.
// false when it cannot be found or is not an absolute path.
bool GetRoot(std::u16string& root) {
    std::u16string found = g_workspace.GetRootFolder();
    if (found.empty() && !GetModuleFolder(found)) return false;
    if (found.empty() || found.front() != u'\\') return false;
    if (found.back() != u'\\') found.push_back(u'\\');
    root = std::move(found);
    return true;
}

// The identifier text with every "::" replaced by "_" ("12::7" gives "12_7").
std::u16string IdFolderText(const QObjectId& id) {
    std::u16string text = id.ToString();
    for (std::size_t pos = text.find(u"::"); pos != std::u16string::npos; pos = text.find(u"::", pos + 1))
        text.replace(pos, 2, u"_");
    return text;
}

// A path with its links resolved as far as it exists, made absolute and
// lexically normal; empty on failure.
fs::path Resolved(std::u16string_view path) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(ToFsPath(WithoutTrailingBackslashes(std::u16string(path))), ec);
    if (ec) return {};
    return resolved.lexically_normal();
}

// True when path lies strictly inside folder once links are resolved, so a
// link planted in the work folder cannot lead a deletion elsewhere.
bool LiesInside(std::u16string_view path, std::u16string_view folder) {
    const fs::path p = Resolved(path);
    const fs::path f = Resolved(folder);
    if (p.empty() || f.empty()) return false;
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
        if (fi->empty()) continue;  // a trailing separator of the folder
        if (pi == p.end() || *pi != *fi) return false;
    }
    for (; pi != p.end(); ++pi)
        if (!pi->empty()) return true;
    return false;
}

// Creates one folder level (its parent must exist); true when it exists
// afterwards.
bool MakeFolder(std::u16string_view path) {
    std::error_code ec;
    const fs::path fsPath = ToFsPath(path);
    fs::create_directory(fsPath, ec);
    return fs::is_directory(fsPath, ec);
}

}  // namespace

// ---- Names ------------------------------------------------------------------

std::u16string WebFolderName() { return u"web"; }
std::u16string TemplateFolderName() { return u"template"; }
std::u16string CssFolderName() { return u"css"; }
std::u16string ScriptFolderName() { return u"script"; }
std::u16string TemplateImageFolderName() { return u"template_image"; }
std::u16string SampleSiteFolderName() { return std::u16string(QTC_SAMPLE_SITE_FOLDER); }
std::u16string PreviewImageFolderName() { return std::u16string(QTC_PREVIEW_IMAGE_FOLDER); }
std::u16string PageTemplateFolderName() { return u"ページテンプレート"; }
std::u16string ContentTemplateFolderName() { return u"コンテンツテンプレート"; }
std::u16string ScriptFileName() { return u"zelk.js"; }
std::u16string DefaultTemplateName() { return u"default"; }

std::u16string GetTemplateLibraryFolder() {
    std::u16string root;
    if (!GetRoot(root)) return {};
    return CollapseBackslashPairs(Join(root, TemplateFolderName()));
}

// ---- Work and output folders -----------------------------------------------

std::u16string QSite::GetWorkFolder() const {
    std::u16string root;
    if (!GetRoot(root)) return {};
    const std::u16string name = u"site_" + IdFolderText(m_id);
    return CollapseBackslashPairs(Join(Join(root, TemporaryFolderName()), name));
}

std::u16string QSite::GetOutputFolder() const {
    std::u16string folder;
    if (m_nOutputMode == QSITE_OUTPUT_PUBLISH)
        folder = WebFolderName();
    else if (m_nOutputMode == QSITE_OUTPUT_PREVIEW)
        folder = TemporaryFolderName();
    else
        return {};
    const std::u16string work = GetWorkFolder();
    if (work.empty()) return {};
    return Join(work, folder) + u'\\';
}

std::u16string QSite::GetCurrentTemplateFolder() const {
    if (!IsSafePathComponent(m_strTemplateName)) return {};
    const std::u16string work = GetWorkFolder();
    if (work.empty()) return {};
    return Join(Join(work, TemplateFolderName()), m_strTemplateName);
}

namespace {

std::u16string TemplatePartFolder(const QSite& site, std::u16string_view part) {
    if (!IsSafePathComponent(site.m_strTemplateFolder) || !IsSafePathComponent(site.m_strTemplateName)) return {};
    const std::u16string work = site.GetWorkFolder();
    if (work.empty()) return {};
    return Join(Join(Join(work, site.m_strTemplateFolder), site.m_strTemplateName), part);
}

}  // namespace

std::u16string QSite::GetPageTemplateFolder() const {
    return TemplatePartFolder(*this, PageTemplateFolderName());
}

std::u16string QSite::GetContentTemplateFolder() const {
    return TemplatePartFolder(*this, ContentTemplateFolderName());
}

// ---- Template preparation and a new site -----------------------------------

void QSite::PrepareTemplate() {
    std::u16string root;
    GetRoot(root);
    const std::u16string work = GetWorkFolder();
    const std::u16string templateFolder = GetCurrentTemplateFolder();
    const std::u16string preview = work.empty() ? std::u16string() : Join(work, TemporaryFolderName());

    // The preview pages of earlier builds go; the folder itself is made
    // again only when the work folder exists.
    if (!preview.empty() && LiesInside(preview, root)) {
        if (FolderExists(preview)) DeleteFolderTree(preview);
        if (FolderExists(work)) MakeFolder(preview);
    }
    if (!templateFolder.empty() && !preview.empty() && FolderExists(preview) && LiesInside(preview, root)) {
        for (const std::u16string& part : {CssFolderName(), ScriptFolderName(), TemplateImageFolderName()})
            CopyFolderIfChanged(Join(preview, part), Join(templateFolder, part));
    }

    m_strLabel = u"サイト_" + IdFolderText(m_id);
    if (IsSafePathComponent(m_strTemplateName)) m_strTemplatePath = Join(TemplateFolderName(), m_strTemplateName);
    m_strTemplateFolder = TemplateFolderName();

    m_templateCache.Clear();
    m_templateCache.AddExcludedFolder(QTC_SAMPLE_SITE_FOLDER);
    m_templateCache.AddExcludedFolder(QTC_PREVIEW_IMAGE_FOLDER);
    if (!templateFolder.empty()) m_templateCache.LoadFolder(templateFolder);
}

void QSite::InitNew() {
    InitNewDefaults();

    std::u16string root;
    const std::u16string work = GetWorkFolder();
    // The root is the settings load's to make; a site only adds its own
    // folders below it.
    if (GetRoot(root) && !work.empty() && FolderExists(root)) {
        const std::u16string temporary = CollapseBackslashPairs(Join(root, TemporaryFolderName()));
        if (MakeFolder(temporary) && LiesInside(work, root) && MakeFolder(work)) {
            const std::u16string user = Join(work, kUserFolder);
            for (const std::u16string& folder :
                 {Join(work, TemplateFolderName()), Join(work, DataFolderName()), Join(work, TemporaryFolderName()),
                  user, Join(user, kImageFolder), Join(user, kFilesFolder)})
                MakeFolder(folder);
            const std::u16string library = GetTemplateLibraryFolder();
            if (!library.empty())
                CopyFolderIfChanged(Join(Join(work, TemplateFolderName()), DefaultTemplateName()),
                                    Join(library, DefaultTemplateName()));
        }
    }

    PrepareTemplate();
}

}  // namespace zelk
