#pragma once
// The comment markers of page templates. A template stays a plain HTML file
// that shows in a browser: its dynamic parts are comments that start with
// "<!--__" and end with "__-->". Three kinds are expanded before the content
// scripts run (QSite::ExpandScriptBlocks and QSite::ExpandValueMarkers,
// declared with the site):
//   - menu script blocks "<!--__{name}開始__-->...<!--__{name}終了__-->"
//     named after a ".menu" script of the template, replaced by its output;
//   - value markers "<!--__{name}__-->(placeholder)" for seven fixed names,
//     replaced (with their placeholder) by a value of the site or the page;
//   - style image blocks named after a "スタイルイメージ" entry of the
//     template's definition file, replaced by the entry's HTML with the
//     chosen image, or by their own inner text when none is chosen.
// Markers of other names stay for the generator, which at the end of every
// page run removes the blocks that nothing filled (RemoveUnfilledBlocks).
//
// User-interface thread only, inside a page build; nothing is kept between
// calls.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QCategory;
class QNode;
class QSite;
class QTextBuffer;

// Seconds since 1970; an empty clock reads the system clock.
using QMarkerClock = std::function<std::int64_t()>;

// The value markers, in the order in which they are tried.
inline constexpr std::u16string_view QMARKER_SITE_NAME = u"<!--__サイト名__-->(";
inline constexpr std::u16string_view QMARKER_SITE_DESCRIPTION = u"<!--__サイト概要__-->(";
inline constexpr std::u16string_view QMARKER_SITE_AUTHOR = u"<!--__サイト作者__-->(";
inline constexpr std::u16string_view QMARKER_YEAR = u"<!--__製作年__-->(";
inline constexpr std::u16string_view QMARKER_MENU_PATH = u"<!--__メニュー階層__-->(";
inline constexpr std::u16string_view QMARKER_PAGE_TITLE = u"<!--__ページタイトル__-->(";
inline constexpr std::u16string_view QMARKER_PAGE_SUMMARY = u"<!--__ページ概要__-->(";
inline constexpr std::array<std::u16string_view, 7> QMARKER_VALUE_MARKERS = {
    QMARKER_SITE_NAME,  QMARKER_SITE_DESCRIPTION, QMARKER_SITE_AUTHOR,  QMARKER_YEAR,
    QMARKER_MENU_PATH, QMARKER_PAGE_TITLE,       QMARKER_PAGE_SUMMARY,
};

// text.find(piece, pos), the same answer for every text, piece and pos,
// found with vector compares: page building searches whole page texts for
// markers and tokens many times per page.
std::size_t FindText(std::u16string_view text, std::u16string_view piece, std::size_t pos = 0);

// QTextBuffer::Find on a text, without copying the pattern's pieces or the
// match: the position of the match of pattern (its "*" standing for the
// shortest stretch) at or after start, with end set just past its last
// piece; -1, end unchanged, when a piece is missing or start lies outside
// 0..length. The matched text is text.substr(position, end - position).
int FindWildcard(std::u16string_view text, int start, std::u16string_view pattern, std::size_t& end);

// The block pattern of a name for QTextBuffer::Find:
// "<!--__{name}開始__-->*<!--__{name}終了__-->".
std::u16string MakeBlockPattern(std::u16string_view name);

// The year of the clock's time in local time, formatted "%4d"; "   0" when
// the local time cannot be had.
std::u16string FormatProductionYear(const QMarkerClock& clock);

// The text without any CR or LF.
std::u16string RemoveLineBreaks(std::u16string_view text);

// The menus from the outermost menu below the top menu down to the menu
// itself (the menu last); the top menu alone when it is given itself.
// Appends to chain and returns its size.
int CollectMenuChainOf(const QCategory& menu, std::vector<const QCategory*>& chain);

// The menu path (breadcrumb) of a page: " > " and the title of every menu
// of the chain of the page's nearest menu, each title linked
// (<a href="L">T</a>) to the first page of its menu, relative to
// outputPath, when that menu holds pages. Empty when no menu is above the
// object or the object is in no site.
std::u16string BuildMenuPath(const QSite& site, const QNode& page, std::u16string_view outputPath);

// ---- Menu script runs reused within one build -------------------------------

// While one is open for a site, ExpandScriptBlocks (with the page script
// environment as its callback) keeps what each menu script wrote, with the
// script's state before and after the run, under everything the run could
// read: the site, its output mode and output folder, the folder of the
// page (its whole path when a menu of the site links to a content, which
// that content's own page shows as a link within the page) and the menus
// of the object path (the marked menus). A later page whose run would
// start from the same state with the same inputs gets the text and the
// state without running the script again: menu scripts walk every menu of
// the site and are the larger part of a page's build, while the pages of
// one menu all show the same menus.
//
// A script that reaches anything else (address_id, register_id,
// using_record, clear_using_record, save_value, load_value, an unresolved
// operator) always runs, and so do pages with plug-in copies; a run stopped
// at the loop bound is not kept. A script or definition file that the
// template cache reads again starts afresh. The project must not change
// while a scope is open, except by the page builds themselves: the preview
// build opens one around its pages. When the scope closes, every script
// holds the state that its last run, real or reused, left.
class QMenuScriptReuse {
public:
    explicit QMenuScriptReuse(const QSite& site);
    ~QMenuScriptReuse();
    QMenuScriptReuse(const QMenuScriptReuse&) = delete;
    QMenuScriptReuse& operator=(const QMenuScriptReuse&) = delete;

    // The page about to have its menu blocks expanded: the object path of
    // its build (marked), the site's page path and output folder already
    // set. bReusable false (plug-in copies) makes every script run.
    static void BeginPage(const QSite& site, const std::vector<QNode*>& objectPath, bool bReusable);

private:
    bool m_bOwner = false;
};

// Removes every marked block that is still in the text: a start marker
// "<!--__{name}開始__-->", everything after it and the first end marker of
// its name; every occurrence of the same block text goes at once. A start
// marker without a later end marker stays, with what follows it. Returns the
// number of distinct block texts removed.
int RemoveUnfilledBlocks(QTextBuffer& page);

}  // namespace zelk
