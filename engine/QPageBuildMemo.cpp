// The memo of page builds: the snapshot of what every build depends on, the
// record of each page's last build, and the watch over a build that runs.

#include "engine/QPageBuildMemo.h"

#include "engine/QAnchorRegistry.h"
#include "engine/QContentScripts.h"
#include "engine/QLinkTokens.h"
#include "engine/QScriptInterpreter.h"
#include "engine/QTemplateCache.h"
#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QDataSetQuery.h"
#include "model/QDataSource.h"
#include "model/QNode.h"
#include "model/QNodeKinds.h"
#include "model/QPage.h"
#include "model/QProductData.h"
#include "model/QProject.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "model/util/PathForm.h"
#include "model/util/QNotifier.h"
#include "platform/QArchive.h"

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace zelk {

namespace {

// ---- What a file on disk is ---------------------------------------------------------

// A file as a build left it; a file that is written again, replaced or
// removed is another state, and so is one whose times were set back after
// an edit (its change time still moves).
struct FileState {
    bool bFound = false;
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    off_t size = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t ctimeNs = 0;

    bool operator==(const FileState&) const = default;
};

// Uses stat, so a link is followed to the file it names. An empty path or a failed stat gives the
// default state with bFound false and zeros elsewhere, and two such states compare equal: a file
// that was missing after a build and is still missing counts as unchanged.
FileState StateOf(std::u16string_view path) {
    struct stat info {};
    FileState state;
    if (path.empty() || ::stat(ToFsPath(path).c_str(), &info) != 0) return state;
    state.bFound = true;
    state.device = info.st_dev;
    state.inode = info.st_ino;
    state.mode = info.st_mode;
    state.size = info.st_size;
    // Both times become one count of nanoseconds, so 2 s and 5 ns give 2000000005. The cast comes
    // before the multiplication to keep the product in 64 bits.
    state.mtimeNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    state.ctimeNs = static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return state;
}

// ---- The record of one page's build -----------------------------------------------

struct TokenUse {
    QFolderTokenCopy copy;
    FileState source;
    FileState destination;
};

// The anchors that one content gave to one page file, in registering order.
struct AnchorGroup {
    QObjectId contentId = QObjectId::Null();
    std::u16string owner;
    std::vector<std::pair<std::uint32_t, std::u16string>> anchors;
};

// An anchor that address_id asked for, as the registry answered.
struct AnchorLookup {
    // When bFound is false, owner and name stay empty here and in the answer compared with it, so
    // two misses for the same nId are equal.
    std::uint32_t nId = 0;
    bool bFound = false;
    std::u16string owner;
    std::u16string name;
    bool operator==(const AnchorLookup&) const = default;
};

// The product data as a build met it: the services installed (none, or
// which) and their stamp.
struct ProductState {
    // Only compared with the address of the services installed now; nothing is read through the
    // recorded pointer.
    const QProductData* pServices = nullptr;
    std::uint64_t nStamp = 0;
    bool operator==(const ProductState&) const = default;
};

using RecordPairs = std::vector<std::pair<std::int32_t, std::int32_t>>;

// What one finished build depended on and left behind. EndBuild fills it and TakeEarlierBuild
// compares it with the present. The node pointers serve as addresses to compare and are not
// followed, so a record may outlive the nodes it names.
struct Record {
    QObjectId pageId = QObjectId::Null();
    int nPageIndex = -1;
    std::vector<const QNode*> pathNodes;
    // Runs parallel to pathNodes. The identifier tells apart a new node that happens to lie at the
    // address of a deleted one.
    std::vector<QObjectId> pathIds;
    std::u16string outputFolder;
    std::vector<std::int32_t> outputModes;
    std::uint64_t nTemplateVersion = 0;
    std::u16string year;
    ProductState products;
    std::vector<std::u16string> files;
    // Runs parallel to files: entry i is the state of files[i] when the build ended.
    std::vector<FileState> fileStates;
    std::vector<TokenUse> tokens;
    std::vector<AnchorGroup> anchors;
    std::vector<AnchorLookup> lookups;
    std::vector<RecordPairs> recordPairs;  // the page's contents, depth first
};

// What the memo keeps of one site.
struct SiteMemo {
    QObjectId siteId = QObjectId::Null();
    // The template as the site's cache held it when last looked at, and a
    // number that changes with it.
    std::u16string templateState;
    // Goes from 0 to 1 at the first look at the template. Records carry the number they were made
    // with, so a changed template outdates them without their being erased.
    std::uint64_t nTemplateVersion = 0;
    std::uint64_t nTemplateScope = 0;
    // Keyed by the page's address, which a later page can reuse; pageId in the record settles
    // whether it is still the same page.
    std::unordered_map<const QPage*, Record> records;
};

struct Memo {
    bool bEnabled = true;
    // The outermost build scopes, counted as they open.
    std::uint64_t nScope = 0;
    // The snapshot of the project and the scope it was taken in (0: none).
    std::vector<std::uint8_t> world;
    const QNode* pWorldRoot = nullptr;
    // The site the snapshot was taken for; only used within its scope.
    QSite* pWorldSite = nullptr;
    std::uint64_t nWorldScope = 0;
    // The change count when the snapshot was taken. EndPageBuildScope compares it with the current
    // count to learn whether the snapshot has to be taken again.
    std::uint64_t nWorldChanges = 0;
    std::unordered_map<const QSite*, SiteMemo> sites;
    QPageBuildCounts counts;
};

Memo& TheMemo() {
    static Memo memo;
    return memo;
}

// ---- The project as builds read it ---------------------------------------------------

QNode& TopOf(QNode& node) {
    QNode* p = &node;
    while (p->m_pParent) p = p->m_pParent;
    return *p;
}

// The project whose objects the site's links reach (as the link tokens find
// it): the site's own project, else the workspace's.
QNode& LinkedProjectOf(QSite& site) {
    // The walk starts at the parent and stops at the nearest project. A site outside any project
    // gets the workspace's, so the result is always a valid reference, though it may lie outside
    // the site's own tree.
    for (QNode* p = site.m_pParent; p; p = p->m_pParent)
        if (p->m_nKind == QK_PROJECT) return *p;
    return g_workspace.m_project;
}

// Writes the contents depth first, with a count ahead of each list, so that the nesting shows in
// the bytes. One content holding another writes 1, fields, 1, fields, 0; two side by side write 2,
// fields, 0, fields, 0.
void AppendContents(QArchive& ar, const QChildList<QContent>& contents) {
    ar.WriteInt32(contents.GetCount());
    for (int i = 0; i < contents.GetCount(); ++i) {
        const QContent& content = *contents.GetAt(i);
        ar.WriteInt32(content.m_bPreviewTarget);
        ar.WriteInt32(content.m_nSelectedRecord);
        ar.WriteString(content.m_strSelectedField);
        AppendContents(ar, content.m_contents);
    }
}

void AppendPages(QArchive& ar, const QChildList<QPage>& pages) {
    ar.WriteInt32(pages.GetCount());
    for (int i = 0; i < pages.GetCount(); ++i) AppendContents(ar, pages.GetAt(i)->m_contents);
}

void AppendMenus(QArchive& ar, const QChildList<QCategory>& menus) {
    ar.WriteInt32(menus.GetCount());
    for (int i = 0; i < menus.GetCount(); ++i) {
        AppendPages(ar, menus.GetAt(i)->m_pages);
        AppendMenus(ar, menus.GetAt(i)->m_subMenus);
    }
}

void AppendDataSets(QArchive& ar, const QChildList<QDataSet>& dataSets) {
    ar.WriteInt32(dataSets.GetCount());
    for (int i = 0; i < dataSets.GetCount(); ++i) {
        const QDataSet& dataSet = *dataSets.GetAt(i);
        ar.WriteInt32(dataSet.GetQueryCount());
        for (const QDataSetQuery& query : dataSet.m_queries) {
            // Steps through the list kinds by number, both ends included, so a kind added between
            // the two constants is picked up here without a change.
            for (int nList = QRL_VISIBLE; nList <= QRL_EXCLUSION; ++nList) {
                const std::vector<std::int32_t>& ids = query.GetRecordList(nList).GetIds();
                // The length keeps neighbouring lists apart: {1,2} and {} write 2,1,2,0, while {1}
                // and {2} write 1,1,1,2.
                ar.WriteInt32(static_cast<std::int32_t>(ids.size()));
                ar.WriteBytes(ids.data(), ids.size() * sizeof(std::int32_t));
            }
            const QQueryResultData* pResult = query.GetResult();
            // The result's address stands for the result, so a query that now points to another
            // result object changes the snapshot. The match count follows, with -1 for no result,
            // which keeps that case apart from a result with 0 matches.
            ar.WriteUInt64(reinterpret_cast<std::uintptr_t>(pResult));
            ar.WriteInt32(pResult ? pResult->GetMatchCount() : -1);
        }
        AppendDataSets(ar, dataSet.m_dataSets);
    }
}

// The site's record as the project file keeps it, then what builds read
// of it that the file does not keep (the output modes are in each record).
void AppendSite(QArchive& ar, QSite& site) {
    site.Store(ar);
    for (int i = 0; i < site.m_classes.GetCount(); ++i) {
        const QClass& theClass = *site.m_classes.GetAt(i);
        AppendMenus(ar, theClass.m_menus);
        AppendPages(ar, theClass.m_pages);
        ar.WriteInt32(theClass.m_data.GetCount());
        for (int j = 0; j < theClass.m_data.GetCount(); ++j) {
            const QData& data = *theClass.m_data.GetAt(j);
            ar.WriteUInt64(reinterpret_cast<std::uintptr_t>(data.m_pDatabaseSlot));
            AppendDataSets(ar, data.m_dataSets);
        }
    }
}

// A project's sites (its own record and its object box are read by no
// build, and storing the box would stamp what it holds); a site alone.
void AppendRoot(QArchive& ar, QNode& root) {
    // The kind and identifier are written for every root. A root that is neither a project nor a
    // site adds nothing more.
    ar.WriteInt32(root.m_nKind);
    root.m_id.Store(ar);
    if (root.m_nKind == QK_PROJECT) {
        auto& project = static_cast<QProject&>(root);
        ar.WriteInt32(project.m_sites.GetCount());
        for (int i = 0; i < project.m_sites.GetCount(); ++i) AppendSite(ar, *project.m_sites.GetAt(i));
    } else if (root.m_nKind == QK_SITE) {
        AppendSite(ar, static_cast<QSite&>(root));
    }
}

// Gives the bytes that PrepareSite compares as a whole. The change count comes first, so any stamp
// makes the snapshot differ even when the rest reads the same. Object addresses are among the
// bytes, so they mean something only within this process.
std::vector<std::uint8_t> TakeWorldSnapshot(QSite& site) {
    QArchive ar;
    ar.WriteUInt64(QNode::GetChangeCount());
    QNode& top = TopOf(site);
    AppendRoot(ar, top);
    QNode& linked = LinkedProjectOf(site);
    // A site may link into the workspace's project while standing in another tree; both are then
    // covered. When the linked project is the top itself, it is written once.
    if (&linked != &top) AppendRoot(ar, linked);
    const QDataSource* pSeller = g_workspace.m_dataSources.Find(QCS_SELLER_SOURCE);
    ar.WriteString(pSeller ? pSeller->m_affiliate.m_strSellerId : std::u16string());
    return ar.TakeBuffer();
}

// The site's own mode comes first, then those of the linked project's sites in order. A site in
// that project therefore appears twice: mode 2 in a project with modes 1 and 2 gives {2, 1, 2}.
// The repetition does no harm, since the lists are only compared.
std::vector<std::int32_t> OutputModesOf(QSite& site) {
    std::vector<std::int32_t> modes{site.m_nOutputMode};
    QNode& linked = LinkedProjectOf(site);
    if (linked.m_nKind != QK_PROJECT) return modes;
    const auto& project = static_cast<const QProject&>(linked);
    for (int i = 0; i < project.m_sites.GetCount(); ++i) modes.push_back(project.m_sites.GetAt(i)->m_nOutputMode);
    return modes;
}

// ---- The template as the cache holds it ----------------------------------------------

void AppendUnits(std::u16string& out, std::uint64_t value) {
    // Splits the value into four 16-bit units, lowest first: 65538 (0x10002) becomes 2, 1, 0, 0.
    // The fixed width lets numbers stand beside text without separators.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char16_t>(value >> (16 * i)));
}

void AppendText(std::u16string& out, std::u16string_view text) {
    // The length goes first so that neighbouring texts cannot run together: "ab", "c" and "a",
    // "bc" would otherwise give the same state.
    AppendUnits(out, text.size());
    out += text;
}

void AppendTexts(std::u16string& out, const std::vector<std::u16string>& texts) {
    AppendUnits(out, texts.size());
    for (const std::u16string& text : texts) AppendText(out, text);
}

void AppendFile(std::u16string& out, const QCachedFile& file) {
    AppendUnits(out, static_cast<std::uint32_t>(file.m_nRecordKind));
    AppendUnits(out, static_cast<std::uint32_t>(file.m_nFileKind));
    AppendText(out, file.m_strPath);
    AppendUnits(out, static_cast<std::uint64_t>(file.m_tWrite));
    AppendUnits(out, static_cast<std::uint32_t>(file.m_nCharCount));
    // The whole text is kept besides the write time and the count, so a change of text shows even
    // when the other two stay the same.
    AppendText(out, file.m_strText);
}

template <typename T>
void AppendFiles(std::u16string& out, const std::vector<std::unique_ptr<T>>& files) {
    AppendUnits(out, files.size());
    for (const auto& pFile : files) AppendFile(out, *pFile);
}

void AppendScripts(std::u16string& out, const std::vector<std::unique_ptr<QCachedScript>>& scripts) {
    AppendFiles(out, scripts);
    for (const auto& pScript : scripts) AppendText(out, pScript->m_strName);
}

// Adds the parsed choices of a definition file; its path, time and text are already in the state
// through AppendFiles. Each list has its count ahead of it, as the texts have their lengths.
void AppendDefine(std::u16string& out, const QTemplateDefine& define) {
    AppendText(out, define.m_strName);
    AppendUnits(out, static_cast<std::uint32_t>(define.m_nComposition));
    AppendUnits(out, static_cast<std::uint32_t>(define.m_nHierarchy));
    AppendText(out, define.m_strDescription);
    AppendTexts(out, define.m_categories);
    AppendTexts(out, define.m_styleClasses);
    AppendUnits(out, define.m_styleImages.size());
    for (const auto& pImage : define.m_styleImages) {
        AppendText(out, pImage->m_strDirective);
        AppendUnits(out, static_cast<std::uint32_t>(pImage->m_nSelected));
        AppendText(out, pImage->m_strName);
        AppendText(out, pImage->m_strTagText);
        AppendText(out, pImage->m_strPreviewText);
        AppendTexts(out, pImage->m_images);
    }
    AppendUnits(out, define.m_menuButtonStyles.size());
    for (const auto& pStyle : define.m_menuButtonStyles) {
        AppendUnits(out, static_cast<std::uint32_t>(pStyle->m_nLevel));
        AppendText(out, pStyle->m_strTagText);
        AppendText(out, pStyle->m_strPathSuffix);
        AppendTexts(out, pStyle->m_images);
    }
}

// Lays the whole cached template out as one string, in a fixed order, for PrepareSite to compare
// with the last one. A field of the cache that page builds come to read has to be added here, or a
// change in it would leave old records standing.
std::u16string TemplateStateOf(const QTemplateCache& cache) {
    std::u16string state;
    AppendScripts(state, cache.GetContentScripts());
    AppendScripts(state, cache.GetMenuScripts());
    AppendFiles(state, cache.GetPageTemplates());
    AppendFiles(state, cache.GetStyleSheets());
    AppendFiles(state, cache.GetDefines());
    for (const auto& pDefine : cache.GetDefines()) AppendDefine(state, *pDefine);
    AppendTexts(state, cache.GetExcludedFolders());
    return state;
}

// ---- The rest of a record ----------------------------------------------------------------

std::optional<ProductState> CurrentProducts() {
    // There are three outcomes. No services gives a default state that can be compared, services
    // with a stamp give both values, and services without a stamp give nullopt, on which the
    // callers neither take nor record a build.
    const QProductData* pServices = GetProductData();
    if (!pServices) return ProductState{};
    const std::optional<std::uint64_t> stamp = pServices->GetChangeStamp();
    if (!stamp) return std::nullopt;
    return ProductState{pServices, *stamp};
}

// Puts each content ahead of its children. RecordPairsOf and SameRecordPairs both rely on this
// order, because recorded pairs are matched to contents by position alone.
void CollectContents(const QChildList<QContent>& contents, std::vector<const QContent*>& out) {
    for (int i = 0; i < contents.GetCount(); ++i) {
        out.push_back(contents.GetAt(i));
        CollectContents(contents.GetAt(i)->m_contents, out);
    }
}

std::vector<RecordPairs> RecordPairsOf(const QPage& page) {
    std::vector<const QContent*> contents;
    CollectContents(page.m_contents, contents);
    std::vector<RecordPairs> pairs;
    pairs.reserve(contents.size());
    for (const QContent* pContent : contents) pairs.push_back(pContent->m_recordPairs);
    return pairs;
}

bool SameRecordPairs(const QPage& page, const std::vector<RecordPairs>& recorded) {
    std::vector<const QContent*> contents;
    CollectContents(page.m_contents, contents);
    // Tested first so that the loop can index both lists with the same i.
    if (contents.size() != recorded.size()) return false;
    for (std::size_t i = 0; i < contents.size(); ++i)
        if (contents[i]->m_recordPairs != recorded[i]) return false;
    return true;
}

// Asks the registry again for every anchor the build looked up. The answer must match in both
// directions: an anchor that was missing and is registered now also causes a new build, since the
// page would come out differently.
bool AnchorsAnswerAlike(const std::vector<AnchorLookup>& lookups) {
    const QAnchorRegistry& registry = QAnchorRegistry::Instance();
    AnchorLookup now;
    for (const AnchorLookup& lookup : lookups) {
        now.nId = lookup.nId;
        now.owner.clear();
        now.name.clear();
        now.bFound = registry.Lookup(lookup.nId, now.owner, now.name);
        // Whatever the registry leaves in the texts on a miss is dropped, because
        // NoteBuildAnchorLookup records misses with empty texts.
        if (!now.bFound) {
            now.owner.clear();
            now.name.clear();
        }
        if (!(now == lookup)) return false;
    }
    return true;
}

// Follows each group from content to page file to anchor, and any missing step ends it with false.
// Groups are checked one by one, so the same content and file may occur in several of them.
bool AnchorsStillRegistered(const QSite& site, const std::vector<AnchorGroup>& groups) {
    const QAnchorRegistry& registry = QAnchorRegistry::Instance();
    for (const AnchorGroup& group : groups) {
        const QObjectAnchors* pObject = site.m_anchors.Find(group.contentId);
        if (!pObject) return false;
        const int nOwner = pObject->FindOwner(group.owner, QAnchorOwner::NameSum(group.owner));
        if (nOwner < 0) return false;
        const QAnchorOwner* pOwner = pObject->m_owners[static_cast<std::size_t>(nOwner)].get();
        for (const auto& [nId, name] : group.anchors) {
            const QAnchor* pAnchor = registry.GetAt(registry.IndexOf(nId));
            // Comparing the owner object catches an anchor number that another page file has since
            // taken over; the name must still match as well.
            if (!pAnchor || pAnchor->m_pOwner != pOwner || pAnchor->m_strName != name) return false;
        }
    }
    return true;
}

// ---- Looking a site up ---------------------------------------------------------------------

// The site's memo, with the project snapshot and the template state taken
// for the running scope: a project that is not what the records were made
// with makes the memo forget every record.
SiteMemo& PrepareSite(QSite& site, bool bTemplateReread) {
    Memo& memo = TheMemo();
    const QNode* pRoot = &TopOf(site);
    // Within one scope and under one root the snapshot is taken once, and later pages of that
    // scope reuse it. A site under another root takes a new one even in the same scope.
    if (memo.nWorldScope != memo.nScope || memo.pWorldRoot != pRoot) {
        std::vector<std::uint8_t> world = TakeWorldSnapshot(site);
        if (memo.pWorldRoot != pRoot || world != memo.world) {
            // This must come before the site's entry is looked up below, because clearing the map
            // would leave a reference to that entry dangling. The same holds for callers: the
            // returned reference lasts until the builds are forgotten.
            memo.sites.clear();
            memo.world = std::move(world);
            memo.pWorldRoot = pRoot;
        }
        memo.pWorldSite = &site;
        memo.nWorldScope = memo.nScope;
        memo.nWorldChanges = QNode::GetChangeCount();
    }

    SiteMemo& siteMemo = memo.sites[&site];
    if (siteMemo.siteId != site.m_id) {
        // Another site where a deleted one was.
        siteMemo = SiteMemo{};
        siteMemo.siteId = site.m_id;
    }
    if (siteMemo.nTemplateScope != memo.nScope || bTemplateReread) {
        std::u16string state = TemplateStateOf(site.m_templateCache);
        // The state is compared only on the first page of a scope or after a reread. The test for
        // scope 0 makes the first look count as a change even if the state is empty, so the
        // version leaves 0.
        if (state != siteMemo.templateState || siteMemo.nTemplateScope == 0) {
            siteMemo.templateState = std::move(state);
            ++siteMemo.nTemplateVersion;
        }
        siteMemo.nTemplateScope = memo.nScope;
    }
    return siteMemo;
}

}  // namespace

// ---- The watch over a running build ------------------------------------------------------

// Installed as the notifier while the build runs, it counts the messages
// and hands each to the notifier it replaced.
class QPageBuildWatch : public QNotifier {
public:
    // Takes over the current notifier and gives it back on destruction, so the watch's lifetime is
    // the span in which messages are counted.
    QPageBuildWatch() : m_pPrevious(GetNotifier()) { SetNotifier(this); }
    ~QPageBuildWatch() override { SetNotifier(m_pPrevious); }
    QPageBuildWatch(const QPageBuildWatch&) = delete;
    QPageBuildWatch& operator=(const QPageBuildWatch&) = delete;

    int ShowMessage(std::u16string_view text, std::u16string_view caption, unsigned style) override {
        ++m_nMessages;
        // The previous notifier is put back for the call, since NotifyUser would otherwise come
        // back to this method without end. Note that NotifyUser takes the style before the
        // caption.
        SetNotifier(m_pPrevious);
        const int nAnswer = NotifyUser(text, style, caption);
        SetNotifier(this);
        return nAnswer;
    }

    struct Registration {
        // A default identifier would take a new serial.
        QObjectId contentId = QObjectId::Null();
        std::u16string owner;
        std::uint32_t nId = 0;
        std::u16string name;
    };

    int m_nMessages = 0;
    // Record pairs were added to those of an earlier build.
    bool m_bKeptEarlierPairs = false;
    std::vector<Registration> m_registrations;
    std::vector<AnchorLookup> m_lookups;
    std::unordered_set<const QContent*> m_clearedPairs;
    std::vector<QFolderTokenCopy> m_tokens;

private:
    QNotifier* m_pPrevious;
};

namespace {

// Points to the watch of the running build, which QPageBuildMemo owns, and is null otherwise. The
// Note functions reach the build through it, without being handed the memo.
QPageBuildWatch* s_pWatch = nullptr;

}  // namespace

// ---- Switches and counts ----------------------------------------------------------------------

QPageBuildCounts GetPageBuildCounts() { return TheMemo().counts; }

void SetPageBuildMemoEnabled(bool bEnabled) {
    Memo& memo = TheMemo();
    memo.bEnabled = bEnabled;
    if (!bEnabled) ForgetPageBuilds();
}

bool IsPageBuildMemoEnabled() { return TheMemo().bEnabled; }

// Drops the records and the template states but keeps the project snapshot. Pages built later in
// the same scope can therefore be recorded anew without another snapshot.
void ForgetPageBuilds() { TheMemo().sites.clear(); }

// The first scope is number 1, which leaves 0 free to mean that nothing has been taken yet.
void BeginPageBuildScope() { ++TheMemo().nScope; }

void EndPageBuildScope() {
    Memo& memo = TheMemo();
    // What the scope's builds stamped (the plug-in copies they made and
    // removed again) belongs to the snapshot the records now stand on.
    if (memo.nWorldScope != memo.nScope || !memo.pWorldSite || QNode::GetChangeCount() == memo.nWorldChanges) return;
    // Without this, the change count inside the old snapshot would differ at the next scope's
    // first page, and every record just made would be forgotten.
    memo.world = TakeWorldSnapshot(*memo.pWorldSite);
    memo.nWorldChanges = QNode::GetChangeCount();
}

// ---- One build ----------------------------------------------------------------------------------

QPageBuildMemo::QPageBuildMemo(QSite& site, QPage& page, const std::vector<QNode*>& objectPath, int nPageIndex,
                               std::u16string yearText, bool bTemplateReread)
    : m_site(site),
      m_page(page),
      m_objectPath(objectPath),
      m_nPageIndex(nPageIndex),
      m_strYear(std::move(yearText)),
      m_bTemplateReread(bTemplateReread),
      m_nChangesAtStart(QNode::GetChangeCount()) {}

QPageBuildMemo::~QPageBuildMemo() {
    // The watch is still held here only if BeginBuild ran and EndBuild did not. The global pointer
    // is cleared before the member is destroyed, so no note can reach a dead watch.
    if (m_pWatch) s_pWatch = nullptr;
    if (m_bDone) return;
    const auto it = TheMemo().sites.find(&m_site);
    // A build that broke off may already have changed files or anchors, so the page's earlier
    // record goes too.
    if (it != TheMemo().sites.end()) it->second.records.erase(&m_page);
}

void QPageBuildMemo::TemplateChosen() {
    if (QNode::GetChangeCount() != m_nChangesAtStart) ForgetPageBuilds();
}

bool QPageBuildMemo::TakeEarlierBuild(QFolderConfinement& confinement, std::vector<std::u16string>& files) {
    Memo& memo = TheMemo();
    const std::optional<ProductState> products = CurrentProducts();
    if (!memo.bEnabled || !products) return false;
    // Comes after the cheap refusals because it may write out the whole project. It may also clear
    // all records, so the page's record is looked up only afterwards.
    SiteMemo& siteMemo = PrepareSite(m_site, m_bTemplateReread);
    const auto it = siteMemo.records.find(&m_page);
    if (it == siteMemo.records.end()) return false;
    const Record& record = it->second;

    // Comparisons in memory come first; the disk and the anchor registry are asked only when these
    // hold. The equal path sizes also keep the index in the next loop within the record.
    if (record.pageId != m_page.m_id || record.nPageIndex != m_nPageIndex ||
        record.pathNodes.size() != m_objectPath.size() || record.outputFolder != m_site.m_strOutputFolder ||
        record.nTemplateVersion != siteMemo.nTemplateVersion || record.year != m_strYear ||
        !(record.products == *products) || record.outputModes != OutputModesOf(m_site))
        return false;
    for (std::size_t i = 0; i < m_objectPath.size(); ++i) {
        const QNode* p = m_objectPath[i];
        // The address is compared before the identifier is read, and a null node never matches.
        if (p != record.pathNodes[i] || !p || p->m_id != record.pathIds[i]) return false;
    }
    for (std::size_t i = 0; i < record.files.size(); ++i) {
        // The page's own file was checked before the template was chosen.
        const std::u16string& file = record.files[i];
        if ((file != m_site.m_strPagePath && !confinement.Contains(file)) || StateOf(file) != record.fileStates[i])
            return false;
    }
    for (const TokenUse& use : record.tokens) {
        // The token must still lead to the same copy, and both its ends must be as the build left
        // them. A deleted destination therefore leads to a new build.
        if (!IsFolderTokenFollowedAlike(m_site, use.copy) || StateOf(use.copy.m_strSource) != use.source ||
            StateOf(use.copy.m_strDestination) != use.destination)
            return false;
    }
    if (!AnchorsStillRegistered(m_site, record.anchors) || !AnchorsAnswerAlike(record.lookups) ||
        !SameRecordPairs(m_page, record.recordPairs))
        return false;

    files = record.files;
    // Tells the destructor to leave the record in place for the next run.
    m_bDone = true;
    ++memo.counts.m_nTaken;
    return true;
}

void QPageBuildMemo::BeginBuild() {
    ++TheMemo().counts.m_nBuilt;
    // The mark is set again so that EndBuild sees only what was stamped during the build; earlier
    // stamps were dealt with in TemplateChosen.
    m_nChangesAtStart = QNode::GetChangeCount();
    // A build started while another is watched gets no watch of its own. Its notes go to the outer
    // build's watch, and EndBuild makes no record for it.
    if (!TheMemo().bEnabled || s_pWatch) return;
    m_pWatch = std::make_unique<QPageBuildWatch>();
    s_pWatch = m_pWatch.get();
}

void QPageBuildMemo::EndBuild(bool bBuilt, const std::vector<std::u16string>& files, bool bClean,
                              bool bHadPluginCopies) {
    m_bDone = true;
    // The watch moves into a local so that its notes can still be read below. It gives the
    // notifier back when this method returns, whichever return is taken.
    const std::unique_ptr<QPageBuildWatch> pWatch = std::move(m_pWatch);
    if (pWatch) s_pWatch = nullptr;

    Memo& memo = TheMemo();
    // Only the plug-in copies may stamp during a build; anything else
    // that a build changes may show on other pages.
    if (!bHadPluginCopies && QNode::GetChangeCount() != m_nChangesAtStart) {
        ForgetPageBuilds();
        return;
    }
    const auto it = memo.sites.find(&m_site);
    // The old record goes before the conditions are tested, so a build that fails one of them
    // leaves the page without a record and it is built next time.
    if (it != memo.sites.end()) it->second.records.erase(&m_page);

    const std::optional<ProductState> products = CurrentProducts();
    if (!memo.bEnabled || !pWatch || !products || !bBuilt || !bClean || pWatch->m_nMessages > 0 ||
        pWatch->m_bKeptEarlierPairs || QScriptInterpreter::GetEarlierStateReads() > 0)
        return;

    // Usually finds the snapshot already taken in this scope. Stamps from plug-in copies do not
    // count here; EndPageBuildScope brings the snapshot up to date with them.
    SiteMemo& siteMemo = PrepareSite(m_site, false);
    Record record;
    record.pageId = m_page.m_id;
    record.nPageIndex = m_nPageIndex;
    for (const QNode* p : m_objectPath) {
        // A path with a null node could never be matched later, so no record is kept.
        if (!p) return;
        record.pathNodes.push_back(p);
        record.pathIds.push_back(p->m_id);
    }
    record.outputFolder = m_site.m_strOutputFolder;
    record.outputModes = OutputModesOf(m_site);
    record.nTemplateVersion = siteMemo.nTemplateVersion;
    record.year = m_strYear;
    record.products = *products;
    record.files = files;
    record.fileStates.reserve(files.size());
    for (const std::u16string& file : files) record.fileStates.push_back(StateOf(file));
    record.tokens.reserve(pWatch->m_tokens.size());
    for (QFolderTokenCopy& copy : pWatch->m_tokens) {
        TokenUse use;
        // Both states are read before the copy is moved, because the move takes the paths with it.
        use.source = StateOf(copy.m_strSource);
        use.destination = StateOf(copy.m_strDestination);
        use.copy = std::move(copy);
        record.tokens.push_back(std::move(use));
    }
    // An anchor registered twice belongs to its last registration.
    std::unordered_map<std::uint32_t, std::size_t> last;
    const auto& registrations = pWatch->m_registrations;
    // Later entries overwrite earlier ones, so each number ends with the index of its last
    // registration. For the numbers 7, 8, 7 this gives 7 at 2 and 8 at 1; the loop below then
    // skips entry 0 and keeps 8, then 7.
    for (std::size_t i = 0; i < registrations.size(); ++i) last[registrations[i].nId] = i;
    for (std::size_t i = 0; i < registrations.size(); ++i) {
        const QPageBuildWatch::Registration& r = registrations[i];
        if (last[r.nId] != i) continue;
        // Only neighbouring registrations share a group. If two page files take turns, as in A, B,
        // A, three groups arise, which keeps the registering order.
        if (record.anchors.empty() || record.anchors.back().contentId != r.contentId ||
            record.anchors.back().owner != r.owner)
            record.anchors.push_back({r.contentId, r.owner, {}});
        record.anchors.back().anchors.emplace_back(r.nId, r.name);
    }
    record.lookups = std::move(pWatch->m_lookups);
    record.recordPairs = RecordPairsOf(m_page);
    siteMemo.records[&m_page] = std::move(record);
}

// ---- What the parts of a build tell ---------------------------------------------------------------

void NoteBuildAnchor(const QObjectId& contentId, std::u16string_view ownerName, std::uint32_t nAnchorId,
                     std::u16string_view anchorName) {
    if (!s_pWatch) return;
    s_pWatch->m_registrations.push_back(
        {contentId, std::u16string(ownerName), nAnchorId, std::u16string(anchorName)});
}

void NoteBuildAnchorLookup(std::uint32_t nAnchorId, bool bFound, std::u16string_view ownerName,
                           std::u16string_view anchorName) {
    if (!s_pWatch) return;
    // The texts are copied because the views need not outlive the call. For a miss they are stored
    // empty, whatever the caller passed.
    s_pWatch->m_lookups.push_back(
        {nAnchorId, bFound, std::u16string(bFound ? ownerName : u""), std::u16string(bFound ? anchorName : u"")});
}

void NoteBuildRecordPairsCleared(const QContent& content) {
    // One clearing covers the content for the rest of this build: pairs added after it count as
    // the build's own.
    if (s_pWatch) s_pWatch->m_clearedPairs.insert(&content);
}

void NoteBuildRecordPairAdded(const QContent& content) {
    // Pairs added to those of an earlier build make every build's pairs
    // different.
    if (s_pWatch && !s_pWatch->m_clearedPairs.count(&content)) s_pWatch->m_bKeptEarlierPairs = true;
}

void NoteBuildFolderToken(const QFolderTokenCopy& copy) {
    // Takes a copy of the token's details; the file states at both ends are read only in EndBuild,
    // once the build is over.
    if (s_pWatch) s_pWatch->m_tokens.push_back(copy);
}

}  // namespace zelk
