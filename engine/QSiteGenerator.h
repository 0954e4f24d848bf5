#pragma once
// The site generator: one page of a site becomes one HTML file per page run
// (QSite::Generate), and the preview build generates every page of a site
// into its temporary folder (QSite::BuildHtml); both are declared with the
// site. A page is built from the page template that the template cache
// holds: the style sheet and script references are filled in, the plug-in
// contents copied in for the build, the menu script blocks and value markers
// expanded, the contents' scripts run; then, for every page run, the NAME
// blocks and the keyword list are filled, the link and folder tokens
// resolved, the blocks that nothing filled removed, and the file written
// when its text changed. A page whose inputs have not changed since its last
// build in this process is not built again: it keeps that build's files
// (engine/QPageBuildMemo.h).
//
// The pieces of that build that stand on their own are here, with the
// Generate chain's dispatch by kind and the scope of one build as the user
// sees it.
//
// User-interface thread only; runs do not nest.

#include "engine/QContentScripts.h"
#include "engine/QLinkTokens.h"
#include "engine/QScriptInterpreter.h"
#include "engine/QTemplateMarkers.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QNode;
class QProductData;
class QTextBuffer;

// The marked stretches that the generator fills.
inline constexpr std::u16string_view QGEN_STYLE_SHEET_BLOCK =
    u"<!--__スタイルシート指定メタ開始__-->*<!--__スタイルシート指定メタ終了__-->";
inline constexpr std::u16string_view QGEN_SCRIPT_BLOCK =
    u"<!--__外部JavaScriptファイル開始__-->*<!--__外部JavaScriptファイル終了__-->";
inline constexpr std::u16string_view QGEN_KEYWORD_MARKER = u"<!--__ページキーワード__-->(*)";
// What they become; every "FILE" stands for the relative path.
inline constexpr std::u16string_view QGEN_STYLE_SHEET_TAG =
    u"<link rel=\"stylesheet\" href=\"FILE\" type=\"text/css\">";
inline constexpr std::u16string_view QGEN_SCRIPT_TAG =
    u"<script type=\"text/javascript\" charset=\"utf-8\" src=\"FILE\"></script>";

// One build as the user sees it: one page (the browser pane's preview),
// every page of a site (the preview build) or both passes of the whole-site
// output. While a scope is open, every page built collects its problems
// (folder tokens not followed, files not written) in the report of the
// outermost open scope, and the user is told once, when that scope closes.
// A page built with no scope open is a build of its own. The outermost
// scope is also the span in which the memo of page builds looks at the
// project once (engine/QPageBuildMemo.h): nothing but page builds may change
// the project, and no site it built may go, while it is open. The scripts
// that its page builds stopped at their work budget are told once, too,
// when the outermost scope closes.
class QSiteBuildScope {
public:
    QSiteBuildScope();
    // The outermost scope tells the user what its report holds.
    ~QSiteBuildScope();
    QSiteBuildScope(const QSiteBuildScope&) = delete;
    QSiteBuildScope& operator=(const QSiteBuildScope&) = delete;

    // The report of the build: the outermost open scope's.
    QFolderTokenReport& GetReport();
    // The report of the outermost open scope; null when none is open.
    static QFolderTokenReport* GetActiveReport();
    // The check of the files of the build's pages against that output
    // folder: the outermost open scope's, so that the folder and the menu
    // folders below it are resolved once per build, not once per page.
    QFolderConfinement& GetConfinement(std::u16string_view outputFolder);

private:
    QFolderTokenReport m_report;
    std::unique_ptr<QFolderConfinement> m_pConfinement;
    std::u16string m_strConfinedFolder;
    // The page builds' guards nest inside it.
    QScriptWorkGuard m_scriptWork;
    // The product data whose reads the outermost scope brackets.
    QProductData* m_pProductReads = nullptr;
};

// The generate operation of the object's kind (page, menu, class, content
// or site; see QPage::Generate and QSite::Generate). false for any other
// kind.
bool GenerateObject(QNode& object, std::u16string& outPagePath, std::vector<QNode*>& objectPath, int nPageIndex);

// The clock of the year marker in every page build; an empty clock (the
// default) reads the system clock. Lets whole pages be compared in tests.
void SetPageBuildClock(QMarkerClock clock);

// True while a page of any site is being built.
bool IsPageBuildRunning();

// Replaces the first stretch that pattern matches by tag with every "FILE"
// made relativePath; false, text unchanged, when the pattern is not found.
bool ReplaceReferenceBlock(QTextBuffer& page, std::u16string_view pattern, std::u16string_view tag,
                           std::u16string_view relativePath);

// Fills the NAME blocks of one page run: for each entry of the dictionary,
// in order, the first "<!--__{key}開始__-->...<!--__{key}終了__-->" becomes
// the entry's text. One block per key; returns the number filled.
int FillNameBlockMarkers(QTextBuffer& page, const QNameBlockDictionary& dictionary);

// The keyword list of a page run: the page's keywords, then (when not empty)
// the keywords its scripts registered for the run, split at ",", every
// keyword that equals an earlier one dropped, joined with "," and trimmed of
// spaces and commas at both ends ("a,b,a, c" with "b" gives "a,b, c").
std::u16string MakePageKeywordList(std::u16string_view pageKeywords, std::u16string_view registered);

// WriteUtf8FileIfChanged (model/util/Utf8File.h): the same result and the
// same bytes, the text converted once. The page files are written through
// it.
int WriteUtf8PageIfChanged(std::u16string_view path, std::u16string_view text);

// Replaces the first keyword marker "<!--__ページキーワード__-->(...)",
// default text and ")" included, by the keyword list; false when absent.
bool FillKeywordMarker(QTextBuffer& page, std::u16string_view keywords);

}  // namespace zelk
