// _ID_LINK, _DATA_FOLDER and _IMAGE_FOLDER: links between the pages of a
// project and the user's files brought into the output folder.

#include "engine/QLinkTokens.h"

#include "engine/QImageFile.h"
#include "engine/QPageBuildMemo.h"
#include "engine/QSiteScriptCallback.h"
#include "engine/QTemplateMarkers.h"
#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QNodeKinds.h"
#include "model/QObjectId.h"
#include "model/QPage.h"
#include "model/QProject.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "model/util/PathForm.h"
#include "model/util/PosixFile.h"
#include "model/util/QNotifier.h"
#include "model/util/QTextBuffer.h"
#include "model/util/SafeName.h"
#include "model/util/StringUtil.h"
#include "model/util/UriText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>

namespace zelk {

namespace fs = std::filesystem;

namespace {

constexpr std::u16string_view kIdLinkPattern = u"_ID_LINK(*)";
constexpr std::u16string_view kDataFolderPattern = u"_DATA_FOLDER(*)";
constexpr std::u16string_view kImageFolderPattern = u"_IMAGE_FOLDER(*)";

void ReplaceEvery(std::u16string& text, std::u16string_view from, std::u16string_view to) {
    if (from.empty()) return;
    for (std::size_t pos = FindText(text, from); pos != std::u16string::npos;
         pos = FindText(text, from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

std::u16string CollapseBackslashPairs(std::u16string_view path) {
    std::u16string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        out.push_back(path[i]);
        if (path[i] == u'\\' && i + 1 < path.size() && path[i + 1] == u'\\') ++i;
    }
    return out;
}

std::u16string WithoutTrailingBackslashes(std::u16string path) {
    while (path.size() > 1 && path.back() == u'\\') path.pop_back();
    return path;
}

// true when a "\" path holds a ".." component.
bool HasParentSegment(std::u16string_view path) {
    std::vector<std::u16string> parts;
    SplitString(parts, path, u"\\");
    return std::find(parts.begin(), parts.end(), u"..") != parts.end();
}

// true when path is base or lies below it, comparing whole components.
bool IsWithin(const fs::path& path, const fs::path& base) {
    auto p = path.begin();
    for (auto b = base.begin(); b != base.end(); ++b, ++p) {
        if (b->empty()) continue;  // the empty last part of a base ending in "/"
        if (p == path.end() || *p != *b) return false;
    }
    return true;
}

// Last-write time in whole seconds of a regular file; false for anything
// else. Read directly rather than through the wildcard-aware utilities, since
// a user's file may have "*" or "?" in its name.
bool RegularFileTime(std::u16string_view path, struct stat& info) {
    return ::stat(ToFsPath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool WriteTimeOf(std::u16string_view path, std::int64_t& seconds) {
    struct stat info {};
    if (::stat(ToFsPath(path).c_str(), &info) != 0) return false;
    seconds = info.st_mtim.tv_sec;
    return true;
}

bool GiveTimes(std::u16string_view path, const struct stat& source) {
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    return ::utimensat(AT_FDCWD, ToFsPath(path).c_str(), times, 0) == 0;
}

bool CopyThroughTemporary(std::u16string_view source, std::u16string_view destination) {
    struct stat info {};
    PosixFile in = PosixFile::OpenRegular(source, info);
    if (!in.IsOpen()) return false;
    const fs::path target = ToFsPath(destination);
    std::string temp = (target.parent_path() / (".zelk-copy-XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    PosixFile out(fd);
    bool ok = ::fchmod(fd, info.st_mode & 0777) == 0;
    std::string buffer(std::size_t{1} << 16, '\0');
    while (ok) {
        const long long n = in.Read(buffer.data(), buffer.size());
        if (n < 0) ok = false;
        if (n <= 0) break;
        ok = out.WriteAll(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    if (ok) {
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        ok = ::futimens(fd, times) == 0;
    }
    ok = out.Close() && ok;
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

// The folder path of a menu below the top menu: its parent's (when that is
// a menu other than the top menu), then its own folder and "\". false when a
// folder on the way is not one safe component.
bool AppendMenuFolderPath(const QCategory& menu, std::u16string& out) {
    std::vector<const QCategory*> chain{&menu};
    for (const QNode* p = menu.m_pParent; p && p->m_nKind == QK_MENU; p = p->m_pParent) {
        const auto* parent = static_cast<const QCategory*>(p);
        if (parent->IsTopMenu()) break;
        chain.push_back(parent);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const std::u16string& folder = (*it)->m_strFolder;
        if (!folder.empty() && !IsSafePathComponent(folder)) return false;
        out += folder;
        out += u'\\';
    }
    return true;
}

// The project whose sites an _ID_LINK searches: the one above the site,
// which in the program is the workspace's.
QNode& ProjectOf(const QSite& site) {
    for (QNode* p = site.m_pParent; p; p = p->m_pParent) {
        if (p->m_nKind == QK_PROJECT) return *p;
    }
    return g_workspace.m_project;
}

// ---- The object index ----------------------------------------------------

struct IdHash {
    std::size_t operator()(const QObjectId& id) const {
        const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(id.m_nTime)) << 32) |
                                  static_cast<std::uint32_t>(id.m_nSerial);
        return static_cast<std::size_t>((key ^ (key >> 29)) * 0x9E3779B97F4A7C15ull);
    }
};

// The first object of each identifier in the order of QSite::FindById(id,
// false), with its place in that order, and for every page the place of
// its last content, so that a plug-in copy can be put in the order too.
struct SiteObjectIndex {
    struct Entry {
        QNode* pNode = nullptr;
        std::uint64_t nOrder = 0;
    };
    std::unordered_map<QObjectId, Entry, IdHash> first;
    std::unordered_map<const QPage*, std::uint64_t> pageEnd;
    std::uint64_t nNext = 0;
};

struct ObjectIndexState {
    int nScopes = 0;
    std::unordered_map<const QSite*, std::unique_ptr<SiteObjectIndex>> sites;
    // The page being built and where its plug-in copies start.
    const QPage* pCopiesPage = nullptr;
    int nFirstCopy = 0;
};

ObjectIndexState& IndexState() {
    static ObjectIndexState state;
    return state;
}

void IndexObject(SiteObjectIndex& index, QNode& node) {
    index.first.try_emplace(node.m_id, SiteObjectIndex::Entry{&node, index.nNext});
    ++index.nNext;
}

void IndexContent(SiteObjectIndex& index, QContent& content) {
    IndexObject(index, content);
    for (int i = 0; i < content.m_contents.GetCount(); ++i) IndexContent(index, *content.m_contents.GetAt(i));
}

void IndexPage(SiteObjectIndex& index, QPage& page) {
    IndexObject(index, page);
    const ObjectIndexState& state = IndexState();
    // The copies of the page being built are not part of the tree.
    const int nContents = &page == state.pCopiesPage ? std::min(state.nFirstCopy, page.m_contents.GetCount())
                                                      : page.m_contents.GetCount();
    for (int i = 0; i < nContents; ++i) IndexContent(index, *page.m_contents.GetAt(i));
    index.pageEnd.try_emplace(&page, index.nNext - 1);
}

void IndexMenu(SiteObjectIndex& index, QCategory& menu) {
    IndexObject(index, menu);
    for (int i = 0; i < menu.m_pages.GetCount(); ++i) IndexPage(index, *menu.m_pages.GetAt(i));
    for (int i = 0; i < menu.m_subMenus.GetCount(); ++i) IndexMenu(index, *menu.m_subMenus.GetAt(i));
}

// The order of QSite::FindById(id, false): the site, then each class and
// its menus (QClass::FindById(id, false)), each menu with its pages (and
// their contents, depth first) before its sub-menus.
std::unique_ptr<SiteObjectIndex> MakeSiteIndex(QSite& site) {
    auto pIndex = std::make_unique<SiteObjectIndex>();
    IndexObject(*pIndex, site);
    for (int i = 0; i < site.m_classes.GetCount(); ++i) {
        QClass& theClass = *site.m_classes.GetAt(i);
        IndexObject(*pIndex, theClass);
        for (int j = 0; j < theClass.m_menus.GetCount(); ++j) IndexMenu(*pIndex, *theClass.m_menus.GetAt(j));
    }
    return pIndex;
}

QNode* FindIndexed(QSite& site, const QObjectId& id) {
    ObjectIndexState& state = IndexState();
    std::unique_ptr<SiteObjectIndex>& pIndex = state.sites[&site];
    if (!pIndex) pIndex = MakeSiteIndex(site);
    const auto found = pIndex->first.find(id);
    const SiteObjectIndex::Entry* pEntry = found == pIndex->first.end() ? nullptr : &found->second;

    // A plug-in copy stands after its page's own contents; it is the answer
    // when nothing with the identifier comes before it.
    if (state.pCopiesPage) {
        const auto end = pIndex->pageEnd.find(state.pCopiesPage);
        if (end != pIndex->pageEnd.end() && (!pEntry || pEntry->nOrder > end->second)) {
            const QChildList<QContent>& contents = state.pCopiesPage->m_contents;
            for (int i = std::max(state.nFirstCopy, 0); i < contents.GetCount(); ++i)
                if (QNode* pCopy = contents.GetAt(i)->FindById(id)) return pCopy;
        }
    }
    return pEntry ? pEntry->pNode : nullptr;
}

QNode* FindInProject(QNode& project, const QObjectId& id) { return FindProjectObject(project, id); }

// One folder of the site: where a token's files come from and where their
// copies go.
struct TokenFolders {
    bool bUsable = false;  // the site has a work and an output folder
    bool bSafe = false;    // the folder names from the project are plain names
    std::u16string work;
    std::u16string source;
    std::u16string destination;
};

TokenFolders FoldersOf(const QSite& site, const std::u16string& kindFolder) {
    TokenFolders folders;
    folders.work = site.GetWorkFolder();
    const std::u16string output = site.GetOutputFolder();
    folders.bUsable = !folders.work.empty() && !output.empty();
    folders.bSafe = IsSafePathComponent(site.m_strUserFolder) && IsSafePathComponent(kindFolder);
    folders.source = folders.work + u'\\' + site.m_strUserFolder + u'\\' + kindFolder;
    folders.destination = output + site.m_strUserFolder + u'\\' + kindFolder;
    return folders;
}

// A token's paths climb no folder, and its source and destination stay
// inside their folders, and inside the work folder once links are resolved
// (so a linked "user" folder cannot lead out either).
bool IsConfined(const TokenFolders& folders, std::u16string_view sourceRelative,
                std::u16string_view destinationRelative, std::u16string_view source,
                std::u16string_view destination) {
    return folders.bSafe && !HasParentSegment(sourceRelative) && !HasParentSegment(destinationRelative) &&
           IsPathInsideFolder(source, folders.source) && IsPathInsideFolder(source, folders.work) &&
           IsPathInsideFolder(destination, folders.destination) && IsPathInsideFolder(destination, folders.work);
}

void RecordCopy(int result, std::u16string_view destination, QFolderTokenReport& report) {
    if (result < 0) report.AddNotWritten(destination);
}

}  // namespace

// ---- Object look-ups --------------------------------------------------------

QNode* FindSiteObject(QSite& site, const QObjectId& id) {
    if (IndexState().nScopes == 0) return site.FindById(id, false);
    return FindIndexed(site, id);
}

QNode* FindProjectObject(QNode& project, const QObjectId& id) {
    if (project.m_nKind != QK_PROJECT) return project.FindById(id);
    auto& theProject = static_cast<QProject&>(project);
    if (IndexState().nScopes == 0) return theProject.FindById(id, false);
    if (theProject.m_id == id) return &theProject;
    for (int i = 0; i < theProject.m_sites.GetCount(); ++i)
        if (QNode* pFound = FindIndexed(*theProject.m_sites.GetAt(i), id)) return pFound;
    return nullptr;
}

QObjectIndexScope::QObjectIndexScope() { ++IndexState().nScopes; }

QObjectIndexScope::~QObjectIndexScope() {
    ObjectIndexState& state = IndexState();
    if (--state.nScopes == 0) state.sites.clear();
}

QObjectIndexCopies::QObjectIndexCopies(QPage& page, int nFirstCopy) {
    ObjectIndexState& state = IndexState();
    state.pCopiesPage = &page;
    state.nFirstCopy = nFirstCopy;
}

QObjectIndexCopies::~QObjectIndexCopies() {
    ObjectIndexState& state = IndexState();
    state.pCopiesPage = nullptr;
    state.nFirstCopy = 0;
}

// ---- Report -------------------------------------------------------------

void QFolderTokenReport::AddRefused(std::u16string_view token) {
    if (std::find(m_refused.begin(), m_refused.end(), token) == m_refused.end()) m_refused.emplace_back(token);
}

void QFolderTokenReport::AddNotWritten(std::u16string_view path) {
    if (std::find(m_notWritten.begin(), m_notWritten.end(), path) == m_notWritten.end())
        m_notWritten.emplace_back(path);
}

bool QFolderTokenReport::Notify() {
    if (IsEmpty()) return false;
    std::u16string text;
    auto list = [&text](std::u16string_view heading, const std::vector<std::u16string>& entries) {
        if (entries.empty()) return;
        if (!text.empty()) text += u"\r\n\r\n";
        text += heading;
        const std::size_t shown = std::min<std::size_t>(entries.size(), QLINK_MAX_LISTED);
        for (std::size_t i = 0; i < shown; ++i) text += u"\r\n" + entries[i];
        if (entries.size() > shown) text += Format(u"\r\nほか %d 件", static_cast<int>(entries.size() - shown));
    };
    list(QLINK_MSG_REFUSED, m_refused);
    list(QLINK_MSG_NOT_WRITTEN, m_notWritten);
    m_refused.clear();
    m_notWritten.clear();
    NotifyUser(text, QMB_OK | QMB_ICONWARNING);
    return true;
}

// ---- Pieces ---------------------------------------------------------------

int SplitTokenArguments(std::u16string_view token, std::vector<std::u16string>& parts) {
    std::u16string text;
    text.reserve(token.size());
    for (char16_t c : token) {
        if (c == u'(')
            text.push_back(u',');
        else if (c != u')')
            text.push_back(c);
    }
    return SplitString(parts, text, u",");
}

std::u16string TokenArgumentPath(std::u16string_view argument) {
    std::u16string path(argument);
    ReplaceEvery(path, u"./", u"/");
    std::replace(path.begin(), path.end(), u'/', u'\\');
    return path;
}

std::u16string JoinTokenPath(std::u16string_view folder, std::u16string_view path) {
    std::u16string joined(folder);
    joined += u'\\';
    joined += path;
    return CollapseBackslashPairs(joined);
}

std::u16string MakeResizedImageName(std::u16string_view path, std::u16string_view width,
                                    std::u16string_view height) {
    const std::size_t dot = path.rfind(u'.');
    const std::u16string_view base = dot == std::u16string_view::npos ? std::u16string_view() : path.substr(0, dot);
    const std::u16string_view extension = dot == std::u16string_view::npos ? path : path.substr(dot);
    std::u16string name(base);
    name += u"_s";
    name += width;
    name += u'x';
    name += height;
    name += extension;
    return name;
}

bool IsPathInsideFolder(std::u16string_view path, std::u16string_view folder) {
    if (path.empty() || folder.empty()) return false;
    const fs::path target = ToFsPath(path);
    const fs::path base = ToFsPath(WithoutTrailingBackslashes(std::u16string(folder)));
    if (!target.is_absolute() || !base.is_absolute()) return false;
    if (!IsWithin(target.lexically_normal(), base.lexically_normal())) return false;
    std::error_code ec;
    const fs::path resolvedTarget = fs::weakly_canonical(target, ec);
    if (ec) return false;
    const fs::path resolvedBase = fs::weakly_canonical(base, ec);
    if (ec) return false;
    return IsWithin(resolvedTarget, resolvedBase);
}

// ---- Confinement of one page build's files ---------------------------------

struct QFolderConfinement::State {
    std::u16string folder;
    fs::path base;          // the folder as given, without trailing separators
    fs::path normalBase;    // lexically normal
    fs::path resolvedBase;  // weakly_canonical
    bool bUsable = false;   // both made without error and absolute
    // Folders below the base already resolved and found there, by their
    // "\" form (bExists is then true).
    struct Folder {
        fs::path resolved;
        bool bExists = false;
    };
    std::unordered_map<std::u16string, Folder> folders;
};

QFolderConfinement::QFolderConfinement(std::u16string_view folder) : m_pState(new State) {
    State& state = *m_pState;
    state.folder.assign(folder);
    if (folder.empty()) return;
    state.base = ToFsPath(WithoutTrailingBackslashes(std::u16string(folder)));
    if (!state.base.is_absolute()) return;
    state.normalBase = state.base.lexically_normal();
    std::error_code ec;
    state.resolvedBase = fs::weakly_canonical(state.base, ec);
    state.bUsable = !ec;
}

QFolderConfinement::~QFolderConfinement() { delete m_pState; }

namespace {

// One part further from a resolved place: false when the part is a link
// (or cannot be looked at), so that the caller resolves the whole path.
bool StepInto(fs::path& resolved, bool& bExists, const fs::path& part) {
    resolved /= part;
    if (!bExists) return true;
    struct stat info {};
    if (::lstat(resolved.c_str(), &info) != 0) {
        if (errno != ENOENT) return false;
        bExists = false;
        return true;
    }
    return !S_ISLNK(info.st_mode);
}

}  // namespace

bool QFolderConfinement::Contains(std::u16string_view path) {
    State& state = *m_pState;
    if (path.empty() || state.folder.empty()) return false;
    const fs::path target = ToFsPath(path);
    if (!target.is_absolute() || !state.base.is_absolute()) return false;
    const fs::path normalTarget = target.lexically_normal();
    if (!IsWithin(normalTarget, state.normalBase)) return false;
    if (!state.bUsable) return false;

    // The parts below the base, when the path has only plain parts.
    bool bPlain = true;
    for (const fs::path& part : target)
        if (part == "." || part == "..") bPlain = false;
    const fs::path relative = normalTarget.lexically_relative(state.normalBase);
    if (bPlain && !relative.empty() && *relative.begin() != "..") {
        const fs::path parentPart = relative.parent_path();
        const fs::path name = relative.filename();
        const std::u16string key = FromFsPath(parentPart);
        // Only a folder that is there is kept: one still to be made is
        // looked at again, so that nothing put there meanwhile goes unseen.
        State::Folder folder;
        bool bResolved = true;
        if (const auto found = state.folders.find(key); found != state.folders.end()) {
            folder = found->second;
        } else {
            folder.resolved = state.resolvedBase;
            folder.bExists = true;
            for (const fs::path& part : parentPart)
                if (!StepInto(folder.resolved, folder.bExists, part)) bResolved = false;
            if (bResolved && folder.bExists) state.folders.emplace(key, folder);
        }
        if (bResolved && !name.empty() && StepInto(folder.resolved, folder.bExists, name))
            return IsWithin(folder.resolved, state.resolvedBase);
    }
    std::error_code ec;
    const fs::path resolvedTarget = fs::weakly_canonical(target, ec);
    if (ec) return false;
    return IsWithin(resolvedTarget, state.resolvedBase);
}

namespace {

// The output folders of the sites that the links of one text lead to: a
// site's output folder stays the same while one text is expanded.
using QOutputFolders = std::vector<std::pair<const QSite*, std::u16string>>;

const std::u16string& OutputFolderOf(const QSite& site, QOutputFolders& folders) {
    for (const auto& [pSite, folder] : folders)
        if (pSite == &site) return folder;
    folders.emplace_back(&site, site.GetOutputFolder());
    return folders.back().second;
}

bool LinkedPageFile(const QNode& target, std::u16string& path, QOutputFolders& folders) {
    const QSite* pSite = nullptr;
    const QCategory* pMenu = nullptr;
    const QPage* pPage = nullptr;
    for (const QNode* p = &target; p; p = p->m_pParent) {
        if (p->m_nKind == QK_SITE && !pSite) pSite = static_cast<const QSite*>(p);
        if (p->m_nKind == QK_MENU && !pMenu) pMenu = static_cast<const QCategory*>(p);
        if (p->m_nKind == QK_PAGE && !pPage) pPage = static_cast<const QPage*>(p);
    }
    if (!pSite || !pMenu || !pPage) return false;
    if (!IsSafePathComponent(pPage->m_strFileName)) return false;
    std::u16string file = OutputFolderOf(*pSite, folders);
    if (file.empty()) return false;
    if (!pMenu->IsTopMenu() && !AppendMenuFolderPath(*pMenu, file)) return false;
    file += u'\\';
    file += pPage->m_strFileName;
    file += u".html";
    path = CollapseBackslashPairs(file);
    return true;
}

}  // namespace

bool GetLinkedPageFile(const QNode& target, std::u16string& path) {
    QOutputFolders folders;
    return LinkedPageFile(target, path, folders);
}

bool IsFolderTokenFollowedAlike(const QSite& site, const QFolderTokenCopy& copy) {
    const TokenFolders folders = FoldersOf(site, copy.m_bImages ? site.m_strImageFolder : site.m_strFilesFolder);
    if (!folders.bUsable) return false;
    const std::u16string source = JoinTokenPath(folders.source, copy.m_strPath);
    const std::u16string destination = JoinTokenPath(folders.destination, copy.m_strCopyName);
    return source == copy.m_strSource && destination == copy.m_strDestination &&
           IsConfined(folders, copy.m_strPath, copy.m_strCopyName, source, destination);
}

int CopyFileIfTimeDiffers(std::u16string_view source, std::u16string_view destination) {
    struct stat info {};
    if (!RegularFileTime(source, info)) return 0;
    std::int64_t destinationTime = 0;
    if (WriteTimeOf(destination, destinationTime) && destinationTime == info.st_mtim.tv_sec) return 0;
    CreateFolderChain(destination);
    return CopyThroughTemporary(source, destination) ? 1 : -1;
}

int ResizeImageIfTimeDiffers(std::u16string_view source, std::u16string_view destination, std::int32_t width,
                             std::int32_t height) {
    struct stat info {};
    if (!RegularFileTime(source, info)) return 0;
    std::int64_t destinationTime = 0;
    if (WriteTimeOf(destination, destinationTime) && destinationTime == info.st_mtim.tv_sec) return 0;
    if (width <= 0 || height <= 0) return 0;
    CreateFolderChain(destination);
    QImageFile image;
    if (!image.Load(source) || !image.Resize(width, height, QIMG_INTER_LINEAR) || !image.Save(destination)) return -1;
    return GiveTimes(destination, info) ? 1 : -1;
}

// ---- The site's operation ---------------------------------------------------

bool QSite::ExpandLinkTokens(std::u16string& text, std::u16string_view outputPath,
                             QFolderTokenReport* pReport) const {
    if (text.empty()) return true;
    QFolderTokenReport ownReport;
    QFolderTokenReport& report = pReport ? *pReport : ownReport;
    QTextBuffer page(std::move(text));
    std::vector<std::u16string> parts;
    std::u16string token;
    // QTextBuffer::Find, the matched text copied into token.
    auto find = [&page, &token](int from, std::u16string_view pattern) {
        std::size_t end = 0;
        const int at = FindWildcard(page.m_strText, from, pattern, end);
        if (at >= 0) token.assign(page.m_strText, static_cast<std::size_t>(at), end - static_cast<std::size_t>(at));
        return at;
    };

    // A replacement is never scanned again: a folder or file name that looks
    // like a token cannot make a scan run without end.
    QNode& project = ProjectOf(*this);
    QOutputFolders outputFolders;
    for (int p = find(0, kIdLinkPattern); p >= 0; p = find(p, kIdLinkPattern)) {
        parts.clear();
        QObjectId id;
        QNode* pTarget = nullptr;
        std::u16string file;
        if (SplitTokenArguments(token, parts) != 2 || !QObjectId::Parse(parts[1], id) ||
            !(pTarget = FindInProject(project, id)) || !LinkedPageFile(*pTarget, file, outputFolders)) {
            ++p;
            continue;
        }
        // The path and the title are encoded apart, so that a "#" or "?" of
        // a file name or a title cannot cut the link short.
        std::u16string link = MakeRelativeLink(file, outputPath);
        std::replace(link.begin(), link.end(), u'\\', u'/');
        ReplaceEvery(link, u"//", u"/");
        link = EncodeLinkText(link);
        if (pTarget->m_nKind == QK_CONTENT) {
            link += u'#';
            link += EncodeLinkText(pTarget->m_strTitle);
        }
        // The token stands at p.
        page.m_strText.replace(static_cast<std::size_t>(p), token.size(), link);
        p += static_cast<int>(std::max<std::size_t>(link.size(), 1));
    }

    // The folders are looked up when a token of their kind is met.
    std::optional<TokenFolders> filesFolders;
    std::optional<TokenFolders> imagesFolders;
    const auto folders = [this](std::optional<TokenFolders>& held,
                                const std::u16string& kindFolder) -> const TokenFolders& {
        if (!held) held = FoldersOf(*this, kindFolder);
        return *held;
    };

    // Replaces every occurrence of the token (one copy for them all) and
    // gives the position after the first replacement.
    auto replaceAll = [&page](const std::u16string& whole, int p, std::u16string_view by) {
        ReplaceEvery(page.m_strText, whole, by);
        return p + static_cast<int>(std::max<std::size_t>(by.size(), 1));
    };

    for (int p = find(0, kDataFolderPattern); p >= 0; p = find(p, kDataFolderPattern)) {
        parts.clear();
        if (SplitTokenArguments(token, parts) != 2 || !folders(filesFolders, m_strFilesFolder).bUsable) {
            ++p;
            continue;
        }
        const TokenFolders& files = *filesFolders;
        const std::u16string path = TokenArgumentPath(parts[1]);
        const std::u16string source = JoinTokenPath(files.source, path);
        const std::u16string destination = JoinTokenPath(files.destination, path);
        if (!IsConfined(files, path, path, source, destination)) {
            report.AddRefused(token);
            ++p;
            continue;
        }
        RecordCopy(CopyFileIfTimeDiffers(source, destination), destination, report);
        NoteBuildFolderToken({false, path, path, source, destination});
        p = replaceAll(token, p, EncodeLinkText(MakeRelativePath(destination, outputPath)));
    }

    for (int p = find(0, kImageFolderPattern); p >= 0; p = find(p, kImageFolderPattern)) {
        parts.clear();
        const int count = SplitTokenArguments(token, parts);
        if ((count != 2 && count != 4) || !folders(imagesFolders, m_strImageFolder).bUsable) {
            ++p;
            continue;
        }
        const TokenFolders& images = *imagesFolders;
        const std::u16string path = TokenArgumentPath(parts[1]);
        const std::u16string source = JoinTokenPath(images.source, path);
        const std::u16string copyName = count == 2 ? path : MakeResizedImageName(path, parts[2], parts[3]);
        const std::u16string destination = JoinTokenPath(images.destination, copyName);
        if (!IsConfined(images, path, copyName, source, destination)) {
            report.AddRefused(token);
            ++p;
            continue;
        }
        if (count == 2) {
            RecordCopy(CopyFileIfTimeDiffers(source, destination), destination, report);
        } else {
            RecordCopy(ResizeImageIfTimeDiffers(source, destination, ParseInteger(parts[2], 10),
                                                ParseInteger(parts[3], 10)),
                       destination, report);
        }
        NoteBuildFolderToken({true, path, copyName, source, destination});
        p = replaceAll(token, p, EncodeLinkText(MakeRelativePath(destination, outputPath)));
    }

    text = std::move(page.m_strText);
    if (!pReport) ownReport.Notify();
    return true;
}

}  // namespace zelk
