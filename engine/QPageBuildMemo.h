#pragma once
// The memo of page builds. For every page of every site it remembers what
// the page's last build in this process depended on and what it left, so
// that a build whose inputs are all unchanged keeps that build's files
// instead of running the page's scripts again: the site generator asks it
// first (QSite::Generate). Nothing of it is stored; it holds one record per
// page (for the object path and page index argument of its last build), and
// forgets every record as soon as the project is no longer exactly what the
// records were made with.
//
// A page is taken from its last build only when all of these hold:
//   - the project: every site's record as the project file keeps it (links
//     reach into every site of the project), the count of all objects'
//     stamps (QNode::GetChangeCount), and what page builds read that the
//     file does not keep: the content editor's preview target, the data
//     sets' record lists and results, the data objects' database slots,
//     every site's output mode and the affiliate seller ID;
//   - the object path, the page index argument, the output folder;
//   - the site's template as its cache holds it: every file's path, time
//     and text, and the choices of its definition file;
//   - the year that the page build clock gives;
//   - the product data services installed and their change stamp (services
//     without one: never);
//   - every file the build wrote, still on disk exactly as it was left and
//     inside the output folder, and every file that its folder tokens
//     brought in, with its source, as it was;
//   - every anchor the page's scripts registered, still registered to the
//     same page file of the same content; every anchor they asked for
//     (address_id, which other pages register) still found or missing
//     alike; the record pairs of the page's contents as the build left them;
//   - the build stood on its own: its scripts read nothing that earlier page
//     builds left in the cached script trees, added no record pair to pairs
//     of an earlier build, no message was shown and nothing went into the
//     build's report. A page whose build did not is always built.
//
// The snapshot of the project is taken once per outermost build scope
// (QSiteBuildScope), at the first page that asks, and again when the scope
// closes if anything was stamped meanwhile. Between those, only the page
// builds themselves run, and a build changes the project only through the
// plug-in copies it inserts and removes again; a build that stamps anything
// else (a page that takes its first template) makes the memo forget all.
// The sites built while a scope is open stay in their project until it
// closes.
//
// A page taken from its last build runs nothing, so the cached script trees
// and the values its contents' scripts wrote stay as the last real build
// left them; pages taken this way never read them, and a build that does
// read what an earlier run left is built every time.
//
// User-interface thread only, inside the site generator.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QContent;
class QFolderConfinement;
class QNode;
class QObjectId;
class QPage;
class QPageBuildWatch;
class QSite;
struct QFolderTokenCopy;

// How many page builds of this process ran their scripts and how many were
// taken from an earlier build.
struct QPageBuildCounts {
    std::uint64_t m_nBuilt = 0;
    std::uint64_t m_nTaken = 0;
};
QPageBuildCounts GetPageBuildCounts();

// On by default; switching it off forgets every record.
void SetPageBuildMemoEnabled(bool bEnabled);
bool IsPageBuildMemoEnabled();

// Forgets every record of every site.
void ForgetPageBuilds();

// One page build as the generator runs it: made once the page and its
// output path are known, before the page's template is chosen.
class QPageBuildMemo {
public:
    // yearText is the year marker's text for this build's clock;
    // bTemplateReread tells that the template cache read files again.
    QPageBuildMemo(QSite& site, QPage& page, const std::vector<QNode*>& objectPath, int nPageIndex,
                   std::u16string yearText, bool bTemplateReread);
    // A build that neither was taken nor ended leaves no record.
    ~QPageBuildMemo();
    QPageBuildMemo(const QPageBuildMemo&) = delete;
    QPageBuildMemo& operator=(const QPageBuildMemo&) = delete;

    // After the template choice: a page that took its first template was
    // stamped, and other pages may show what it changed.
    void TemplateChosen();
    // When the page's last build holds: its files, in writing order, into
    // files, and true. Nothing is run or written.
    bool TakeEarlierBuild(QFolderConfinement& confinement, std::vector<std::u16string>& files);
    // The page is built: from here its scripts, tokens and messages are
    // watched.
    void BeginBuild();
    // The build is over, the plug-in copies removed again: the page is
    // remembered when it was built (bBuilt), wrote files, and stood on its
    // own (bClean: nothing in its report, no page run limit reached).
    void EndBuild(bool bBuilt, const std::vector<std::u16string>& files, bool bClean, bool bHadPluginCopies);

private:
    QSite& m_site;
    QPage& m_page;
    const std::vector<QNode*>& m_objectPath;
    int m_nPageIndex;
    std::u16string m_strYear;
    bool m_bTemplateReread;
    std::uint64_t m_nChangesAtStart;
    bool m_bDone = false;
    std::unique_ptr<QPageBuildWatch> m_pWatch;
};

// ---- What the parts of a build tell the memo ----------------------------------
// Each does nothing while no build is watched.

// register_id gave the anchor to the content's page file.
void NoteBuildAnchor(const QObjectId& contentId, std::u16string_view ownerName, std::uint32_t nAnchorId,
                     std::u16string_view anchorName);
// address_id asked the anchor registry, which other page builds fill, for
// an anchor: whether it was found, and its page file and name.
void NoteBuildAnchorLookup(std::uint32_t nAnchorId, bool bFound, std::u16string_view ownerName,
                           std::u16string_view anchorName);
// clear_using_record and using_record on a content.
void NoteBuildRecordPairsCleared(const QContent& content);
void NoteBuildRecordPairAdded(const QContent& content);
// A folder token was followed (its file copied or found up to date).
void NoteBuildFolderToken(const QFolderTokenCopy& copy);

// The outermost build scope opens and closes (QSiteBuildScope).
void BeginPageBuildScope();
void EndPageBuildScope();

}  // namespace zelk
