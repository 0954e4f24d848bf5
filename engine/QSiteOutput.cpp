// The whole-site output: the publishing build into the web folder, the PHP
// files filled, "sitemap.txt" composed, and the copy into the folder the
// user chose.
//
// Every step is one pass over its input: the anchors are mapped to their
// page files once, so the entries of "sitemap.txt" need no search of the
// registry per file, and an anchor's entry keeps its id until the text is
// composed instead of being searched for in the text afterwards.

#include "engine/QSiteOutput.h"

#include "engine/QAnchorRegistry.h"
#include "engine/QLinkTokens.h"
#include "engine/QSiteGenerator.h"
#include "model/QDataSource.h"
#include "model/QNodeKinds.h"
#include "model/QPage.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "model/util/PosixFile.h"
#include "model/util/QNotifier.h"
#include "model/util/QShellServices.h"
#include "model/util/QTextEncoding.h"
#include "model/util/SafeName.h"
#include "model/util/StringUtil.h"
#include "model/util/UriText.h"
#include "model/util/Utf8File.h"

#include <sys/stat.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zelk {

namespace {

constexpr std::u16string_view kAnchorMark = u"#ID";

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

// Every occurrence, left to right; the text put in is not searched again.
void ReplaceEvery(std::u16string& text, std::u16string_view search, std::u16string_view replacement) {
    if (search.empty()) return;
    std::u16string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(search); at != std::u16string::npos; at = text.find(search, from)) {
        out.append(text, from, at - from);
        out.append(replacement);
        from = at + search.size();
    }
    if (from == 0) return;
    out.append(text, from, std::u16string::npos);
    text = std::move(out);
}

void Replace(std::u16string& text, char16_t from, char16_t to) {
    for (char16_t& c : text)
        if (c == from) c = to;
}

std::u16string TrimTrailingBackslashes(std::u16string_view path) {
    while (path.size() > 1 && path.back() == u'\\') path.remove_suffix(1);
    return std::u16string(path);
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCaseAscii(text.substr(0, prefix.size()), prefix);
}

std::u16string FoldPath(std::u16string_view path) {
    std::u16string out(path);
    for (char16_t& c : out) c = FoldNameCase(c);
    return out;
}

std::u16string Decimal(std::uint32_t n) { return Format(u"%u", n); }

// The build runs in publishing mode and leaves the site in preview mode,
// however it ends.
class PublishingMode {
public:
    explicit PublishingMode(QSite& site) : m_site(site) { m_site.m_nOutputMode = QSITE_OUTPUT_PUBLISH; }
    ~PublishingMode() { m_site.m_nOutputMode = QSITE_OUTPUT_PREVIEW; }
    PublishingMode(const PublishingMode&) = delete;
    PublishingMode& operator=(const PublishingMode&) = delete;

private:
    QSite& m_site;
};

// Writes bytes unless the file already holds exactly them; true when the
// file holds them afterwards.
bool WriteBytesIfChanged(std::u16string_view path, std::string_view bytes) {
    std::string held;
    if (ReadFileBytes(path, held) && held == bytes) return true;
    PosixFile file = PosixFile::Create(path);
    if (!file.IsOpen()) return false;
    const bool bWritten = file.WriteAll(bytes);
    return file.Close() && bWritten;
}

// The entries of "sitemap.txt" for the files of the second pass: each file
// with anchors once per anchor (registry order), any other once with its
// address. The anchors are grouped by page file in one scan.
void ComposeEntries(const QAnchorRegistry& registry, QPublishBuild& build) {
    std::unordered_map<std::u16string, std::vector<std::uint32_t>> anchorsByPage;
    for (int i = 0; i < registry.GetCount(); ++i) {
        const QAnchor* pAnchor = registry.GetAt(i);
        if (pAnchor->m_pOwner) anchorsByPage[FoldPath(pAnchor->m_pOwner->m_strName)].push_back(pAnchor->m_nId);
    }
    build.m_entries.reserve(build.m_files.size());
    for (const std::u16string& file : build.m_files) {
        const auto it = anchorsByPage.find(FoldPath(file));
        if (it == anchorsByPage.end()) {
            build.m_entries.push_back({file, MakePublicAddress(file, build.m_strWebFolder, build.m_strSiteUrl)});
            continue;
        }
        for (const std::uint32_t nId : it->second) build.m_entries.push_back({file, {}, true, nId});
    }
}

// Fills the PHP files of the web folder's script folder. Files that cannot
// be read or written go into the build's report.
void FillPhpFiles(const QSite& site, QPublishBuild& build, QFolderTokenReport& report) {
    const std::u16string web = build.m_strWebFolder + u'\\';
    const std::u16string scriptFolder = web + ScriptFolderName();
    std::vector<std::u16string> names;
    ListFileNames(scriptFolder + u"\\*", names);

    std::u16string accessKey;
    if (const QDataSource* pSource = g_workspace.m_dataSources.Find(u"ZELK"))
        accessKey = pSource->m_affiliate.m_strAccessKey;

    bool bPathArrayMade = false;
    std::u16string pathArray;
    for (const std::u16string& name : names) {
        if (!IsPhpFileName(name)) continue;
        std::u16string path = scriptFolder + u'\\' + name;
        Replace(path, u'/', u'\\');
        path = CollapseBackslashPairs(path);
        if (!IsFileSystemFile(path)) continue;
        if (!IsPathInsideFolder(path, build.m_strWebFolder)) {
            report.AddNotWritten(path);
            continue;
        }
        std::string bytes;
        if (!ReadFileBytes(path, bytes)) {
            report.AddNotWritten(path);
            continue;
        }
        if (!bPathArrayMade) {
            pathArray = MakePathArrayText(QAnchorRegistry::Instance(), web);
            bPathArrayMade = true;
        }
        bool bPathArrayFilled = false;
        const std::string filled = FillPhpPlaceholders(bytes, accessKey, site.m_strUrl, pathArray, bPathArrayFilled);
        if (bPathArrayFilled && build.m_strPathArrayPage.empty())
            build.m_strPathArrayPage = MakePhpAddress(path, build.m_strWebFolder, site.m_strUrl);
        if (filled != bytes && !WriteBytesIfChanged(path, filled)) {
            report.AddNotWritten(path);
            continue;
        }
        ++build.m_nPhpFilesFilled;
    }
}

// True when the text, possibly empty, is what the file holds afterwards.
bool WriteTextFile(std::u16string_view path, std::u16string_view text) {
    if (!text.empty()) return WriteUtf8FileIfChanged(path, text) > 0;
    return WriteBytesIfChanged(path, {});
}

}  // namespace

// ---- Pieces ---------------------------------------------------------------------

std::u16string EscapePhpSingleQuoted(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        if (c < 0x20 || c == 0x7F) continue;
        if (c == u'\\' || c == u'\'') out.push_back(u'\\');
        out.push_back(c);
    }
    return out;
}

std::u16string MakePublicAddress(std::u16string_view file, std::u16string_view webFolder,
                                 std::u16string_view siteUrl) {
    std::u16string address;
    if (!webFolder.empty() && StartsWith(file, webFolder)) {
        // The site's address stands as the user wrote it; the file's path
        // below the web folder is encoded, since its names may hold "#",
        // "?", "%" or blanks.
        std::u16string below(file.substr(webFolder.size()));
        Replace(below, u'\\', u'/');
        address = std::u16string(siteUrl) + EncodeLinkText(below);
    } else {
        address = file;
        ReplaceEvery(address, webFolder, siteUrl);
    }
    Replace(address, u'\\', u'/');
    ReplaceEvery(address, u"//", u"/");
    ReplaceEvery(address, u"//", u"/");
    ReplaceEvery(address, u"http:/", u"http://");
    ReplaceEvery(address, u"https:/", u"https://");
    return address;
}

std::u16string MakePhpAddress(std::u16string_view phpPath, std::u16string_view webFolder,
                              std::u16string_view siteUrl) {
    std::u16string address = MakePublicAddress(phpPath, webFolder, siteUrl);
    if (!StartsWithNoCase(address, u"http://") && !StartsWithNoCase(address, u"https://"))
        address.insert(0, u"http://");
    return address;
}

bool IsPhpFileName(std::u16string_view name) {
    const std::size_t at = name.find(u".php");
    return at != std::u16string_view::npos && at >= 2;
}

bool GetAnchorTarget(const QAnchorRegistry& registry, int nIndex, std::uint32_t& nId, std::u16string& target) {
    const QAnchor* pAnchor = registry.GetAt(nIndex);
    if (!pAnchor || !pAnchor->m_pOwner) return false;
    nId = pAnchor->m_nId;
    target = pAnchor->m_pOwner->m_strName;
    target += kAnchorMark;
    target += pAnchor->m_strName;
    return true;
}

bool FindAnchorsByPage(const QAnchorRegistry& registry, std::u16string_view file,
                       std::vector<std::u16string>& names, std::vector<std::uint32_t>& ids) {
    const std::u16string folded = FoldPath(file);
    bool bFound = false;
    for (int i = 0; i < registry.GetCount(); ++i) {
        const QAnchor* pAnchor = registry.GetAt(i);
        if (!pAnchor->m_pOwner || FoldPath(pAnchor->m_pOwner->m_strName) != folded) continue;
        names.push_back(pAnchor->m_strName);
        ids.push_back(pAnchor->m_nId);
        bFound = true;
    }
    return bFound;
}

std::u16string MakePathArrayText(const QAnchorRegistry& registry, std::u16string_view webFolderWithSlash) {
    std::u16string text;
    for (int i = 0; i < registry.GetCount(); ++i) {
        const QAnchor* pAnchor = registry.GetAt(i);
        if (!pAnchor || !pAnchor->m_pOwner) continue;
        std::u16string page = pAnchor->m_pOwner->m_strName;
        if (!webFolderWithSlash.empty() && StartsWith(page, webFolderWithSlash))
            page.erase(0, webFolderWithSlash.size());
        Replace(page, u'\\', u'/');
        // The visitor is sent there by a "Location" header, which holds an
        // ASCII address: the page's path and the anchor are encoded, each
        // on its own.
        text += u"$PATH_ARR['";
        text += Decimal(pAnchor->m_nId);
        text += u"'] = '";
        text += EscapePhpSingleQuoted(EncodeAsciiLinkText(page) + std::u16string(kAnchorMark) +
                                      EncodeAsciiLinkText(pAnchor->m_strName));
        text += u"';\r\n";
    }
    return text;
}

std::string FillPhpPlaceholders(std::string_view bytes, std::u16string_view accessKey, std::u16string_view siteUrl,
                                std::u16string_view pathArray, bool& bPathArrayFilled) {
    const std::string key = WideToUtf8(EscapePhpSingleQuoted(accessKey));
    const std::string url = WideToUtf8(EscapePhpSingleQuoted(siteUrl));
    const std::string array = WideToUtf8(pathArray);
    const std::string keyMark = WideToUtf8(QOUT_PHP_ACCESS_KEY);
    const std::string urlMark = WideToUtf8(QOUT_PHP_SITE_URL);
    const std::string arrayMark = WideToUtf8(QOUT_PHP_PATH_ARRAY);

    // A path array at the very start stays as written, and so do the ones
    // after it.
    const std::size_t firstArray = bytes.find(arrayMark);
    bPathArrayFilled = firstArray != std::string_view::npos && firstArray > 0;

    std::string out;
    out.reserve(bytes.size() + array.size());
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = bytes.find("__", from);
        if (at == std::string_view::npos) break;
        out.append(bytes, from, at - from);
        const std::string_view rest = bytes.substr(at);
        if (rest.starts_with(keyMark)) {
            out += key;
            from = at + keyMark.size();
        } else if (rest.starts_with(urlMark)) {
            out += url;
            from = at + urlMark.size();
        } else if (bPathArrayFilled && rest.starts_with(arrayMark)) {
            out += array;
            from = at + arrayMark.size();
        } else {
            out += '_';
            from = at + 1;
        }
    }
    out.append(bytes, from, std::string_view::npos);
    return out;
}

// ---- The sitemap text -------------------------------------------------------------

std::u16string QPublishBuild::ComposeSitemapText(std::u16string_view destination) const {
    const std::u16string folder = TrimTrailingBackslashes(destination);
    std::u16string text;
    for (const QSitemapTextEntry& entry : m_entries) {
        if (!m_strWebFolder.empty() && StartsWith(entry.m_strFile, m_strWebFolder)) {
            text += folder;
            text.append(entry.m_strFile, m_strWebFolder.size(), std::u16string::npos);
        } else {
            std::u16string local = entry.m_strFile;
            ReplaceEvery(local, m_strWebFolder, folder);
            text += local;
        }
        text += u"\r\n";
        if (!entry.m_bAnchor)
            text += entry.m_strAddress;
        else if (m_strPathArrayPage.empty())
            text += u"[" + Decimal(entry.m_nAnchorId) + u"]";
        else
            text += m_strPathArrayPage + u"?id=" + Decimal(entry.m_nAnchorId);
        text += u"\r\n";
    }
    return text;
}

// ---- The command --------------------------------------------------------------------

bool BuildSiteForPublishing(QSite& site, QPublishBuild& build) {
    build = QPublishBuild{};
    PublishingMode mode(site);
    const std::u16string web = site.GetOutputFolder();
    if (web.empty()) return false;
    build.m_strWebFolder = TrimTrailingBackslashes(web);
    build.m_strSiteUrl = site.m_strUrl;

    // The registry then holds exactly the anchors of this build. Emptied
    // first, it leaves the site's table nothing to withdraw one by one.
    QAnchorRegistry& registry = QAnchorRegistry::Instance();
    registry.Clear();
    site.m_anchors.Clear();

    QSiteBuildScope scope;
    const std::u16string templateFolder = site.GetCurrentTemplateFolder();
    if (!templateFolder.empty()) {
        for (const std::u16string& name : {CssFolderName(), ScriptFolderName(), TemplateImageFolderName()})
            CopyFolderIfChanged(web + name, templateFolder + u'\\' + name);
    }

    std::vector<QPage*> pages;
    site.CollectPages(pages, false);
    // The first pass registers every anchor, so that the second can link
    // to anchors of pages built after the linking one.
    for (QPage* pPage : pages) {
        std::u16string outPath;
        std::vector<QNode*> objectPath;
        pPage->Generate(outPath, objectPath, -1);
    }
    for (QPage* pPage : pages) {
        std::u16string outPath;
        std::vector<QNode*> objectPath;
        if (pPage->Generate(outPath, objectPath, -1)) ++build.m_nPagesBuilt;
        build.m_files.insert(build.m_files.end(), site.m_generatedFiles.begin(), site.m_generatedFiles.end());
    }

    ComposeEntries(registry, build);
    FillPhpFiles(site, build, scope.GetReport());
    return true;
}

QPublishResult CopyPublishedSite(QSite& site, const QPublishBuild& build, std::u16string_view destination,
                                 std::vector<std::u16string>* pNotCopied) {
    if (destination.empty()) return QPublishResult::kCancelled;
    const std::u16string folder = TrimTrailingBackslashes(destination);
    if (folder.front() != u'\\') return QPublishResult::kDestinationRefused;

    // The web folder cannot hold its own copy, and everything in the
    // program's temporary folder (every site's work folder) is deleted at
    // the next start.
    const std::u16string work = site.GetWorkFolder();
    if (work.empty()) return QPublishResult::kNoWorkFolder;
    std::u16string temporary;
    if (IsPathInsideFolder(folder, work) || (GetParentPath(work, temporary) && IsPathInsideFolder(folder, temporary)))
        return QPublishResult::kDestinationRefused;

    const std::u16string& web = build.m_strWebFolder;
    if (web.empty() || !FolderExists(web)) return QPublishResult::kNoWebFolder;

    if (!FolderExists(folder)) CreateFolderChain(folder + u"\\dir.dat");
    CopyFolderIfChanged(folder, web);

    // Only a copy that holds every file of the web folder counts.
    std::vector<std::u16string> folders, files;
    ListFolderTree(folders, files, web);
    bool bComplete = FolderExists(folder);
    for (const std::u16string& file : files) {
        const std::u16string target = folder + file.substr(web.size());
        if (IsSameFileContent(file, target)) continue;
        bComplete = false;
        if (pNotCopied) pNotCopied->push_back(target);
    }
    if (!bComplete) return QPublishResult::kCopyFailed;

    // The publish folder is kept in the project file.
    if (site.m_strPublishFolder != folder) {
        site.m_strPublishFolder = folder;
        if (g_workspace.m_pDocument) g_workspace.m_pDocument->SetModifiedFlag(true);
    }
    if (!WriteTextFile(folder + u'\\' + std::u16string(QOUT_SITEMAP_TEXT_NAME), build.ComposeSitemapText(folder)))
        return QPublishResult::kSitemapNotWritten;
    return QPublishResult::kDone;
}

QPublishResult OutputSiteHtml(QSite& site, std::u16string_view destination, std::vector<std::u16string>* pNotCopied) {
    QPublishBuild build;
    if (!BuildSiteForPublishing(site, build)) return QPublishResult::kNoWorkFolder;
    return CopyPublishedSite(site, build, destination, pNotCopied);
}

std::u16string GetPublishStartFolder(const QSite& site) {
    if (!site.m_strPublishFolder.empty() && FolderExists(site.m_strPublishFolder)) return site.m_strPublishFolder;
    std::u16string documents;
    if (!GetSpecialFolderPath(CSIDL_PERSONAL, documents)) return {};
    // The name becomes a folder: only one plain component is taken.
    std::u16string name = site.m_strName;
    if (name.empty() || !IsSafePathComponent(name)) name = site.m_id.ToString();
    const std::u16string folder =
        CollapseBackslashPairs(documents + u'\\' + std::u16string(QOUT_DOCUMENTS_FOLDER) + u'\\' + name);
    CreateFolderChain(folder + u"\\dir.dat");
    return folder;
}

QPublishResult RunSiteHtmlOutput(QSite& site, void* owner) {
    QPublishBuild build;
    if (!BuildSiteForPublishing(site, build)) {
        NotifyUser(QOUT_MSG_NO_WEB_FOLDER, QMB_OK | QMB_ICONWARNING);
        return QPublishResult::kNoWorkFolder;
    }
    const std::u16string chosen =
        BrowseForFolder(owner, GetPublishStartFolder(site), QOUT_DIALOG_TITLE, BIF_RETURNONLYFSDIRS);
    if (chosen.empty()) return QPublishResult::kCancelled;

    std::vector<std::u16string> notCopied;
    const QPublishResult result = CopyPublishedSite(site, build, chosen, &notCopied);
    switch (result) {
        case QPublishResult::kDone:
            OpenFolderInFileManager(site.m_strPublishFolder);
            break;
        case QPublishResult::kDestinationRefused:
            NotifyUser(QOUT_MSG_INSIDE_WORK_FOLDER, QMB_OK | QMB_ICONWARNING);
            break;
        case QPublishResult::kNoWorkFolder:
        case QPublishResult::kNoWebFolder:
            NotifyUser(QOUT_MSG_NO_WEB_FOLDER, QMB_OK | QMB_ICONWARNING);
            break;
        case QPublishResult::kCopyFailed: {
            std::u16string text(QOUT_MSG_NOT_COPIED);
            for (std::size_t i = 0; i < notCopied.size() && i < static_cast<std::size_t>(QLINK_MAX_LISTED); ++i)
                text += u"\r\n" + notCopied[i];
            if (notCopied.size() > static_cast<std::size_t>(QLINK_MAX_LISTED))
                text += Format(u"\r\n…ほか %d 件", static_cast<int>(notCopied.size()) - QLINK_MAX_LISTED);
            NotifyUser(text, QMB_OK | QMB_ICONWARNING);
            break;
        }
        case QPublishResult::kSitemapNotWritten:
            NotifyUser(QOUT_MSG_SITEMAP_NOT_WRITTEN, QMB_OK | QMB_ICONWARNING);
            break;
        case QPublishResult::kCancelled:
            break;
    }
    return result;
}

void OutputSelectedSiteHtml(void* owner) {
    if (!g_workspace.m_pProjectTree) return;
    QNode* pObject = g_workspace.m_pProjectTree->GetSelectedObject();
    if (!pObject || pObject->m_nKind != QK_SITE) return;
    RunSiteHtmlOutput(static_cast<QSite&>(*pObject), owner);
}

}  // namespace zelk
