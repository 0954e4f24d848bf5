// Menu script blocks, value markers with the menu path, style image blocks
// and the removal of unfilled blocks.

#include "engine/QTemplateMarkers.h"

#include "engine/QScriptNode.h"
#include "engine/QScriptVariableList.h"
#include "engine/QSiteScriptCallback.h"
#include "engine/QTemplateCache.h"
#include "model/QCategory.h"
#include "model/QNodeKinds.h"
#include "model/QPage.h"
#include "model/QSite.h"
#include "model/util/FileUtil.h"
#include "model/util/QTextBuffer.h"
#include "model/util/StringUtil.h"

#include <chrono>
#include <ctime>

namespace zelk {

namespace {

constexpr std::u16string_view kMarkerOpen = u"<!--__";
constexpr std::u16string_view kStartClose = u"開始__-->";
constexpr std::u16string_view kEndClose = u"終了__-->";

void ReplaceEvery(std::u16string& text, std::u16string_view from, std::u16string_view to) {
    if (from.empty()) return;
    for (std::size_t pos = text.find(from); pos != std::u16string::npos; pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

void RemoveEvery(std::u16string& text, std::u16string_view what) { ReplaceEvery(text, what, u""); }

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

const QCategory* NearestMenu(const QNode& object) {
    for (const QNode* p = object.m_pParent; p; p = p->m_pParent) {
        if (p->m_nKind == QK_MENU) return static_cast<const QCategory*>(p);
    }
    return nullptr;
}

std::int64_t Now(const QMarkerClock& clock) {
    if (clock) return clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

int FindWildcard(std::u16string_view text, int start, std::u16string_view pattern, std::size_t& end) {
    if (start < 0 || static_cast<std::size_t>(start) > text.size()) return -1;
    std::size_t pos = static_cast<std::size_t>(start);
    std::size_t first = 0;
    std::size_t from = 0;
    for (bool bFirst = true;; bFirst = false) {
        const std::size_t star = pattern.find(u'*', from);
        const std::u16string_view piece =
            pattern.substr(from, star == std::u16string_view::npos ? std::u16string_view::npos : star - from);
        const std::size_t at = text.find(piece, pos);
        if (at == std::u16string_view::npos) return -1;
        if (bFirst) first = at;
        pos = at + piece.size();
        if (star == std::u16string_view::npos) break;
        from = star + 1;
    }
    end = pos;
    return static_cast<int>(first);
}

std::u16string MakeBlockPattern(std::u16string_view name) {
    std::u16string pattern(kMarkerOpen);
    pattern += name;
    pattern += kStartClose;
    pattern += u'*';
    pattern += kMarkerOpen;
    pattern += name;
    pattern += kEndClose;
    return pattern;
}

std::u16string FormatProductionYear(const QMarkerClock& clock) {
    const std::time_t t = static_cast<std::time_t>(Now(clock));
    std::tm local{};
    int year = 0;
    if (::localtime_r(&t, &local) != nullptr) year = local.tm_year + 1900;
    return Format(u"%4d", year);
}

std::u16string RemoveLineBreaks(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c != u'\r' && c != u'\n') out.push_back(c);
    }
    return out;
}

int CollectMenuChainOf(const QCategory& menu, std::vector<const QCategory*>& chain) {
    // Gathered upwards, then reversed: the recursion of the rule would nest
    // as deep as a damaged project's menus do.
    std::vector<const QCategory*> upwards{&menu};
    for (const QNode* p = menu.m_pParent; p && p->m_nKind == QK_MENU; p = p->m_pParent) {
        const auto* parent = static_cast<const QCategory*>(p);
        if (parent->IsTopMenu()) break;
        upwards.push_back(parent);
    }
    chain.insert(chain.end(), upwards.rbegin(), upwards.rend());
    return static_cast<int>(chain.size());
}

std::u16string BuildMenuPath(const QSite& site, const QNode& page, std::u16string_view outputPath) {
    const QCategory* pNearest = NearestMenu(page);
    if (!pNearest) return {};
    std::vector<const QCategory*> chain;
    CollectMenuChainOf(*pNearest, chain);
    const bool bTop = pNearest->IsTopMenu();
    const std::u16string output = site.GetOutputFolder();
    std::u16string path;
    for (const QCategory* pMenu : chain) {
        std::u16string item = pMenu->m_strTitle;
        if (const QPage* pFirst = pMenu->m_pages.GetAt(0)) {
            std::u16string link = output;
            if (!bTop) pMenu->GetFolderPath(link);
            link += u'\\';
            link += pFirst->m_strFileName;
            link += u".html";
            link = MakeRelativeLink(CollapseBackslashPairs(link), outputPath);
            item = u"<a href=\"" + link + u"\">" + item + u"</a>";
        }
        path += u" > ";
        path += item;
    }
    return path;
}

int RemoveUnfilledBlocks(QTextBuffer& page) {
    static const std::u16string kStartPattern = std::u16string(kMarkerOpen) + u"*" + std::u16string(kStartClose);
    std::u16string& text = page.m_strText;
    int removed = 0;
    std::size_t startEnd = 0;
    int p = FindWildcard(text, 0, kStartPattern, startEnd);
    while (p >= 0) {
        const std::u16string start = text.substr(static_cast<std::size_t>(p), startEnd - static_cast<std::size_t>(p));
        std::u16string end = start;
        ReplaceEvery(end, u"開始", u"終了");
        std::size_t blockEnd = 0;
        if (FindWildcard(text, p, start + u"*" + end, blockEnd) == p) {
            const std::u16string block = text.substr(static_cast<std::size_t>(p), blockEnd - static_cast<std::size_t>(p));
            RemoveEvery(text, block);
            ++removed;
            p = FindWildcard(text, p, kStartPattern, startEnd);
        } else {
            p = FindWildcard(text, p + 1, kStartPattern, startEnd);
        }
    }
    return removed;
}

// ---- The site's marker operations ------------------------------------------

bool QSite::ExpandScriptBlocks(QTextBuffer& page, const QScriptCallback& callback) {
    const QScriptCallback run = callback ? callback : QScriptCallback(SiteScriptCallback);
    for (const auto& pScript : m_templateCache.GetMenuScripts()) {
        if (!pScript) continue;
        std::u16string block;
        if (page.Find(0, block, MakeBlockPattern(pScript->m_strName)) < 0) continue;
        std::u16string output;
        QScriptVariableList environment;
        pScript->m_script.Execute(nullptr, output, &environment, run);
        page.ReplaceFirst(block, 0, output);
    }
    return true;
}

bool QSite::ExpandValueMarkers(std::u16string& text, std::u16string_view outputPath, const QNode* pPage,
                               const std::function<std::int64_t()>& clock) const {
    if (text.empty() || !pPage) return true;
    QTextBuffer page(std::move(text));

    if (pPage->m_nKind == QK_PAGE) {
        const auto& thePage = static_cast<const QPage&>(*pPage);
        const std::u16string values[] = {
            m_strName,
            RemoveLineBreaks(m_strDescription),
            m_strAuthor,
            FormatProductionYear(clock),
            BuildMenuPath(*this, thePage, outputPath),
            thePage.m_strTitle,
            RemoveLineBreaks(thePage.m_strSummary),
        };
        static const std::u16string kAnyMarker = std::u16string(kMarkerOpen) + u"*__-->(";
        std::u16string& body = page.m_strText;
        std::size_t foundEnd = 0;
        int p = FindWildcard(body, 0, kAnyMarker, foundEnd);
        while (p >= 0) {
            const auto at = static_cast<std::size_t>(p);
            const std::u16string_view found = std::u16string_view(body).substr(at, foundEnd - at);
            int next = p + 1;
            for (std::size_t i = 0; i < QMARKER_VALUE_MARKERS.size(); ++i) {
                if (found != QMARKER_VALUE_MARKERS[i]) continue;
                // The marker stands at p, so "marker*)" matches from p to the
                // first ")" after the marker, when there is one.
                const std::size_t close = body.find(u')', at + QMARKER_VALUE_MARKERS[i].size());
                if (close != std::u16string::npos) {
                    body.replace(at, close + 1 - at, values[i]);
                    // The value is not searched again, so a name that itself
                    // looks like a marker cannot make the text grow without
                    // end, and a marker right after an empty value is not
                    // skipped.
                    next = p + static_cast<int>(values[i].size());
                }
                break;
            }
            p = FindWildcard(body, next, kAnyMarker, foundEnd);
        }
    }

    if (const QTemplateDefine* pDefine = m_templateCache.GetDefineAt(0)) {
        for (const auto& pImage : pDefine->m_styleImages) {
            if (!pImage) continue;
            const QStyleImage& image = *pImage;
            std::size_t blockEnd = 0;
            const int p = FindWildcard(page.m_strText, 0, MakeBlockPattern(image.m_strName), blockEnd);
            if (p < 0) continue;
            const auto at = static_cast<std::size_t>(p);
            const std::u16string block = page.m_strText.substr(at, blockEnd - at);
            std::u16string value;
            if (image.m_nSelected >= 0 && static_cast<std::size_t>(image.m_nSelected) < image.m_images.size()) {
                value = image.m_strTagText;
                ReplaceEvery(value, u"*", image.m_images[static_cast<std::size_t>(image.m_nSelected)]);
            } else {
                value = block;
                RemoveEvery(value, image.m_strName);
                RemoveEvery(value, kMarkerOpen);
                RemoveEvery(value, kStartClose);
                RemoveEvery(value, kEndClose);
            }
            // The first occurrence of the block is where it was found: it
            // starts with the first occurrence of its start marker.
            page.m_strText.replace(at, block.size(), value);
        }
    }

    text = std::move(page.m_strText);
    return true;
}

}  // namespace zelk
