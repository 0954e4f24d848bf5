// Menu script blocks, value markers with the menu path, style image blocks
// and the removal of unfilled blocks.

#include "engine/QTemplateMarkers.h"

#include "engine/QLinkTokens.h"
#include "engine/QScriptInterpreter.h"
#include "engine/QScriptNode.h"
#include "engine/QScriptVariableList.h"
#include "engine/QSiteScriptCallback.h"
#include "engine/QTemplateCache.h"
#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QNodeKinds.h"
#include "model/QPage.h"
#include "model/QSite.h"
#include "model/util/FileUtil.h"
#include "model/util/HtmlText.h"
#include "model/util/QTextBuffer.h"
#include "model/util/StringUtil.h"
#include "model/util/UriText.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelk {

namespace {

constexpr std::u16string_view kMarkerOpen = u"<!--__";
constexpr std::u16string_view kStartClose = u"開始__-->";
constexpr std::u16string_view kEndClose = u"終了__-->";

void ReplaceEvery(std::u16string& text, std::u16string_view from, std::u16string_view to) {
    if (from.empty()) return;
    for (std::size_t pos = FindText(text, from); pos != std::u16string::npos;
         pos = FindText(text, from, pos + to.size())) {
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

// ---- Reused menu script runs ------------------------------------------------

// The working state of a script tree (what a run reads and leaves): every
// node's value and text value and its variables' values, pre-order, with
// the counts, so that a tree of another shape is never written from it.
void AppendUnits(std::u16string& out, std::uint64_t value, int nUnits) {
    for (int i = 0; i < nUnits; ++i) out.push_back(static_cast<char16_t>(value >> (16 * i)));
}

void AppendText(std::u16string& out, std::u16string_view text) {
    AppendUnits(out, text.size(), 4);
    out += text;
}

void AppendState(const QScriptNode& node, std::u16string& out) {
    AppendUnits(out, static_cast<std::uint32_t>(node.m_nValue), 2);
    AppendText(out, node.m_strValue);
    AppendUnits(out, node.m_variables.m_items.size(), 4);
    for (const QScriptVariable& v : node.m_variables.m_items) {
        AppendUnits(out, v.m_nKind, 2);
        AppendUnits(out, static_cast<std::uint32_t>(v.m_nValue), 2);
        AppendText(out, v.m_strText);
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v.m_dValue, sizeof bits);
        AppendUnits(out, bits, 4);
    }
    AppendUnits(out, node.m_children.size(), 4);
    for (const QScriptNode& child : node.m_children) AppendState(child, out);
}

class StateReader {
public:
    explicit StateReader(std::u16string_view state) : m_state(state) {}

    bool Read(std::uint64_t& value, int nUnits) {
        if (m_state.size() < static_cast<std::size_t>(nUnits)) return false;
        value = 0;
        for (int i = 0; i < nUnits; ++i)
            value |= static_cast<std::uint64_t>(m_state[static_cast<std::size_t>(i)]) << (16 * i);
        m_state.remove_prefix(static_cast<std::size_t>(nUnits));
        return true;
    }
    bool ReadText(std::u16string& text) {
        std::uint64_t size = 0;
        if (!Read(size, 4) || m_state.size() < size) return false;
        text.assign(m_state.substr(0, static_cast<std::size_t>(size)));
        m_state.remove_prefix(static_cast<std::size_t>(size));
        return true;
    }
    bool AtEnd() const { return m_state.empty(); }

private:
    std::u16string_view m_state;
};

// Reads a state into the tree; with bWrite false only checks that the
// state fits the tree's shape.
bool ReadState(QScriptNode& node, StateReader& in, bool bWrite) {
    std::uint64_t value = 0;
    std::u16string text;
    if (!in.Read(value, 2) || !in.ReadText(text)) return false;
    if (bWrite) {
        node.m_nValue = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        node.m_strValue = std::move(text);
    }
    if (!in.Read(value, 4) || value != node.m_variables.m_items.size()) return false;
    for (QScriptVariable& v : node.m_variables.m_items) {
        std::uint64_t kind = 0;
        std::uint64_t number = 0;
        std::uint64_t bits = 0;
        if (!in.Read(kind, 2) || !in.Read(number, 2) || !in.ReadText(text) || !in.Read(bits, 4)) return false;
        if (!bWrite) continue;
        v.m_nKind = static_cast<std::uint32_t>(kind);
        v.m_nValue = static_cast<std::int32_t>(static_cast<std::uint32_t>(number));
        v.m_strText = std::move(text);
        std::memcpy(&v.m_dValue, &bits, sizeof v.m_dValue);
    }
    if (!in.Read(value, 4) || value != node.m_children.size()) return false;
    for (QScriptNode& child : node.m_children)
        if (!ReadState(child, in, bWrite)) return false;
    return true;
}

// True when a run of the tree reads nothing but what the reuse key holds:
// no call that reads or changes the anchors, the records of a content or
// the saved-value table, and no operator that a run would report.
bool IsReusableTree(const QScriptNode& node) {
    switch (node.m_nKind) {
    case OPERATOR_C:
    case QSCRIPT_CALL_REGISTER_ID:
    case QSCRIPT_CALL_ADDRESS_ID:
    case QSCRIPT_CALL_USING_RECORD:
    case QSCRIPT_CALL_CLEAR_USING_RECORD:
    case QSCRIPT_CALL_SAVE_VALUE:
    case QSCRIPT_CALL_LOAD_VALUE:
        return false;
    default:
        break;
    }
    for (const QScriptNode& child : node.m_children)
        if (!IsReusableTree(child)) return false;
    return true;
}

// True when a menu below the list links to a content: such a menu links
// within the page on the content's own page, so its link depends on the
// whole path of the page being built, not only on its folder.
bool HasMenuLinkingToContent(QSite& site, const QChildList<QCategory>& menus) {
    for (int i = 0; i < menus.GetCount(); ++i) {
        const QCategory* pMenu = menus.GetAt(i);
        if (pMenu->GetSubKind() & QMENU_OBJECT_LINK) {
            const QNode* pTarget = FindSiteObject(site, pMenu->m_linkId);
            if (pTarget && pTarget->m_nKind == QK_CONTENT) return true;
        }
        if (HasMenuLinkingToContent(site, pMenu->m_subMenus)) return true;
    }
    return false;
}

// What one menu script's runs left in a scope.
struct ScriptRuns {
    struct Run {
        std::u16string output;
        int nAfter = -1;
        // What the run read of the state that earlier page builds left
        // (QScriptInterpreter::GetEarlierStateReads): a page that reuses
        // the run depends on its earlier builds just as much.
        int nEarlierStateReads = 0;
    };

    // The script, as it was when its runs were first kept.
    const QCachedScript* pRecord = nullptr;
    const QScriptNode* pTree = nullptr;
    std::int64_t tWrite = 0;
    std::u16string text;
    bool bReusable = false;

    // The states met, by index; the state the script is in (-1: only the
    // tree holds it) and whether the tree holds it already.
    std::vector<std::u16string> states;
    std::unordered_map<std::u16string, int> stateIndex;
    int nState = -1;
    bool bTreeHoldsState = true;
    // Kept runs by start state and inputs.
    std::unordered_map<std::u16string, Run> runs;
    std::size_t nBytes = 0;

    bool Matches(const QCachedScript& record) const {
        return pRecord == &record && pTree == &record.m_script && tWrite == record.m_tWrite &&
               text == record.m_strText;
    }

    void Take(const QCachedScript& record) {
        Forget();
        pRecord = &record;
        pTree = &record.m_script;
        tWrite = record.m_tWrite;
        text = record.m_strText;
        bReusable = IsReusableTree(record.m_script);
    }

    int InternState(std::u16string state) {
        const auto found = stateIndex.find(state);
        if (found != stateIndex.end()) return found->second;
        nBytes += state.size() * sizeof(char16_t);
        states.push_back(state);
        const int nIndex = static_cast<int>(states.size()) - 1;
        stateIndex.emplace(std::move(state), nIndex);
        return nIndex;
    }

    // Makes the tree hold the script's state; false (everything kept is
    // dropped) when the tree has another shape than the state.
    bool Sync(QScriptNode& tree) {
        if (bTreeHoldsState || nState < 0) {
            bTreeHoldsState = true;
            return true;
        }
        bTreeHoldsState = true;
        const std::u16string_view state = states[static_cast<std::size_t>(nState)];
        StateReader check(state);
        if (ReadState(tree, check, false) && check.AtEnd()) {
            StateReader reader(state);
            ReadState(tree, reader, true);
            return true;
        }
        Forget();
        return false;
    }

    // Drops every kept run and state; what the tree holds is the state.
    void Forget() {
        states.clear();
        stateIndex.clear();
        runs.clear();
        nBytes = 0;
        nState = -1;
        bTreeHoldsState = true;
    }
};

// At most this much is kept for one script: a build whose pages never
// share their menus would otherwise keep a copy of every menu block.
constexpr std::size_t kMaxKeptBytes = std::size_t{8} << 20;

struct ReuseState {
    const QSite* pSite = nullptr;
    std::u16string pagePath;  // the page path the inputs were made for
    bool bFullPagePath = false;
    const QTemplateDefine* pDefine = nullptr;
    std::int64_t tDefine = 0;
    std::vector<std::unique_ptr<ScriptRuns>> scripts;
    // The page being built.
    bool bPageReusable = false;
    std::u16string pageInputs;
};

ReuseState* s_pReuse = nullptr;

void AppendPointer(std::u16string& out, const void* p) {
    AppendUnits(out, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)), 4);
}

// The part of the page path that relative links depend on: the folder
// (with its last separator) when the last part names a file (it holds a
// dot), else the whole path; the whole path always when bFullPath.
void AppendBaseInputs(std::u16string& out, std::u16string_view pagePath, bool bFullPath) {
    const std::size_t sep = pagePath.find_last_of(u"\\/");
    const std::u16string_view last = sep == std::u16string_view::npos ? pagePath : pagePath.substr(sep + 1);
    if (bFullPath || last.find(u'.') == std::u16string_view::npos) {
        out += u'F';
        AppendText(out, pagePath);
    } else {
        out += u'P';
        AppendText(out, sep == std::u16string_view::npos ? std::u16string_view() : pagePath.substr(0, sep + 1));
    }
}

// Runs the script of one menu block, or gives the kept run that started
// from the same state with the same inputs.
void RunMenuScript(const QSite& site, QCachedScript& record, std::u16string& output,
                   QScriptVariableList& environment, const QScriptCallback& callback, bool bOwnCallback) {
    ReuseState* pReuse = s_pReuse;
    ScriptRuns* pRuns = nullptr;
    if (pReuse) {
        for (auto& p : pReuse->scripts)
            if (p->pRecord == &record) pRuns = p.get();
    }
    // The inputs hold for the page that BeginPage was told about, while no
    // content is current.
    const bool bReusable = bOwnCallback && pReuse && pReuse->bPageReusable && pReuse->pSite == &site &&
                           QSite::s_pCurrentSite == &site && !site.m_pCurrentContent &&
                           site.m_strPagePath == pReuse->pagePath;
    if (!bReusable) {
        // A run that is not kept leaves a state the kept ones did not see.
        if (pRuns) {
            if (pRuns->Matches(record)) pRuns->Sync(record.m_script);
            pRuns->Forget();
        }
        record.m_script.Execute(nullptr, output, &environment, callback);
        return;
    }
    if (!pRuns) {
        pReuse->scripts.push_back(std::make_unique<ScriptRuns>());
        pRuns = pReuse->scripts.back().get();
        pRuns->Take(record);
    } else if (!pRuns->Matches(record)) {
        // Read again by the template cache: a new tree with its own state.
        pRuns->Take(record);
    }
    if (!pRuns->bReusable) {
        record.m_script.Execute(nullptr, output, &environment, callback);
        return;
    }

    if (pRuns->nState < 0) {
        std::u16string state;
        AppendState(record.m_script, state);
        pRuns->nState = pRuns->InternState(std::move(state));
        pRuns->bTreeHoldsState = true;
    }
    std::u16string key;
    key.reserve(pReuse->pageInputs.size() + 2);
    AppendUnits(key, static_cast<std::uint32_t>(pRuns->nState), 2);
    key += pReuse->pageInputs;
    const auto kept = pRuns->runs.find(key);
    if (kept != pRuns->runs.end()) {
        output += kept->second.output;
        QScriptInterpreter::NoteEarlierStateReads(kept->second.nEarlierStateReads);
        if (kept->second.nAfter != pRuns->nState) {
            pRuns->nState = kept->second.nAfter;
            pRuns->bTreeHoldsState = false;
        }
        return;
    }

    const bool bSynced = pRuns->Sync(record.m_script);
    const std::size_t nStart = output.size();
    const int nReadsBefore = QScriptInterpreter::GetEarlierStateReads();
    record.m_script.Execute(nullptr, output, &environment, callback);
    if (!bSynced) return;  // nothing kept any more; the tree holds the state
    if (QScriptInterpreter::WasLastRunStopped() || pRuns->nBytes > kMaxKeptBytes) {
        pRuns->Forget();
        return;
    }
    std::u16string after;
    AppendState(record.m_script, after);
    ScriptRuns::Run run;
    run.output.assign(output, nStart, std::u16string::npos);
    run.nAfter = pRuns->InternState(std::move(after));
    run.nEarlierStateReads = QScriptInterpreter::GetEarlierStateReads() - nReadsBefore;
    pRuns->nBytes += (run.output.size() + key.size()) * sizeof(char16_t);
    pRuns->nState = run.nAfter;
    pRuns->runs.emplace(std::move(key), std::move(run));
}

}  // namespace

std::size_t FindText(std::u16string_view text, std::u16string_view piece, std::size_t pos) {
    constexpr std::size_t npos = std::u16string_view::npos;
    const std::size_t n = text.size();
    const std::size_t m = piece.size();
    if (m == 0) return pos <= n ? pos : npos;
    if (pos > n || m > n - pos) return npos;
    const char16_t* const base = text.data();
    const char16_t* p = base + pos;
    const char16_t* const last = base + (n - m);  // the last place the piece can start
    const char16_t c0 = piece[0];
    if (m == 1) {
#if defined(__SSE2__)
        const __m128i first = _mm_set1_epi16(static_cast<short>(c0));
        while (last - p >= 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(units, first));
            if (mask != 0)
                return static_cast<std::size_t>(p - base) + (static_cast<unsigned>(__builtin_ctz(mask)) >> 1);
            p += 8;
        }
#endif
        for (; p <= last; ++p)
            if (*p == c0) return static_cast<std::size_t>(p - base);
        return npos;
    }
    // Candidates are places where the first two units match; the rest is
    // compared there.
    const char16_t c1 = piece[1];
    const std::size_t restBytes = (m - 2) * sizeof(char16_t);
    const char16_t* const rest = piece.data() + 2;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi16(static_cast<short>(c0));
    const __m128i second = _mm_set1_epi16(static_cast<short>(c1));
    // Eight starts at a time; the second load reads one unit further, which
    // the bound leaves inside the text.
    while (last - p >= 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, first), _mm_cmpeq_epi16(b, second))));
        while (mask != 0) {
            const unsigned k = static_cast<unsigned>(__builtin_ctz(mask)) >> 1;
            if (restBytes == 0 || std::memcmp(p + k + 2, rest, restBytes) == 0)
                return static_cast<std::size_t>(p - base) + k;
            mask &= ~(3u << (2 * k));
        }
        p += 8;
    }
#endif
    for (; p <= last; ++p) {
        if (p[0] == c0 && p[1] == c1 && (restBytes == 0 || std::memcmp(p + 2, rest, restBytes) == 0))
            return static_cast<std::size_t>(p - base);
    }
    return npos;
}

int FindWildcard(std::u16string_view text, int start, std::u16string_view pattern, std::size_t& end) {
    if (start < 0 || static_cast<std::size_t>(start) > text.size()) return -1;
    std::size_t pos = static_cast<std::size_t>(start);
    std::size_t first = 0;
    std::size_t from = 0;
    for (bool bFirst = true;; bFirst = false) {
        const std::size_t star = pattern.find(u'*', from);
        const std::u16string_view piece =
            pattern.substr(from, star == std::u16string_view::npos ? std::u16string_view::npos : star - from);
        const std::size_t at = FindText(text, piece, pos);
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
            link = EncodeLinkText(MakeRelativeLink(CollapseBackslashPairs(link), outputPath));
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
        const auto at = static_cast<std::size_t>(p);
        const std::u16string start = text.substr(at, startEnd - at);
        std::u16string end = start;
        ReplaceEvery(end, u"開始", u"終了");
        std::size_t blockEnd = 0;
        if (FindWildcard(text, p, start + u"*" + end, blockEnd) == p) {
            const std::u16string block = text.substr(at, blockEnd - at);
            RemoveEvery(text, block);
            ++removed;
            p = FindWildcard(text, p, kStartPattern, startEnd);
        } else {
            p = FindWildcard(text, p + 1, kStartPattern, startEnd);
        }
    }
    return removed;
}

// ---- Reuse scope ---------------------------------------------------------------

QMenuScriptReuse::QMenuScriptReuse(const QSite& site) {
    // Scopes do not nest: an inner one leaves the outer one in charge.
    if (s_pReuse) return;
    s_pReuse = new ReuseState;
    s_pReuse->pSite = &site;
    const QClass* pClass = site.m_classes.GetAt(0);
    // The look-up changes nothing.
    s_pReuse->bFullPagePath = pClass && HasMenuLinkingToContent(const_cast<QSite&>(site), pClass->m_menus);
    m_bOwner = true;
}

QMenuScriptReuse::~QMenuScriptReuse() {
    if (!m_bOwner) return;
    // Every script of the site's cache that is still the one whose runs
    // were kept gets the state its last run left.
    const QSite& site = *s_pReuse->pSite;
    for (auto& pRuns : s_pReuse->scripts) {
        for (const auto& pScript : site.m_templateCache.GetMenuScripts()) {
            if (pScript.get() == pRuns->pRecord && pRuns->Matches(*pScript)) pRuns->Sync(pScript->m_script);
        }
    }
    delete s_pReuse;
    s_pReuse = nullptr;
}

void QMenuScriptReuse::BeginPage(const QSite& site, const std::vector<QNode*>& objectPath, bool bReusable) {
    ReuseState* pReuse = s_pReuse;
    if (!pReuse) return;
    pReuse->bPageReusable = false;
    if (pReuse->pSite != &site || !bReusable) return;
    // A definition file read again may give the menus other buttons.
    const QTemplateDefine* pDefine = site.m_templateCache.GetDefineAt(0);
    const std::int64_t tDefine = pDefine ? pDefine->m_tWrite : 0;
    if (pDefine != pReuse->pDefine || tDefine != pReuse->tDefine) {
        for (auto& pRuns : pReuse->scripts) {
            for (const auto& pScript : site.m_templateCache.GetMenuScripts())
                if (pScript.get() == pRuns->pRecord && pRuns->Matches(*pScript)) pRuns->Sync(pScript->m_script);
            pRuns->Forget();
        }
        pReuse->pDefine = pDefine;
        pReuse->tDefine = tDefine;
    }
    std::u16string& inputs = pReuse->pageInputs;
    inputs.clear();
    AppendPointer(inputs, &site);
    AppendUnits(inputs, static_cast<std::uint32_t>(site.m_nOutputMode), 2);
    AppendText(inputs, site.m_strOutputFolder);
    AppendBaseInputs(inputs, site.m_strPagePath, pReuse->bFullPagePath);
    pReuse->pagePath = site.m_strPagePath;
    // The marked menus: the menus of the object path (the build cleared
    // every other menu's mark).
    for (const QNode* p : objectPath)
        if (p && p->m_nKind == QK_MENU) AppendPointer(inputs, p);
    pReuse->bPageReusable = true;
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
        RunMenuScript(*this, *pScript, output, environment, run, !callback);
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
        // "<!--__*__-->(" matches from a "<!--__" to the first "__-->("
        // after it, so it equals one of the markers exactly when the text
        // there starts with that marker (no name holds "__-->("). The text
        // is written out once, in order: a value is never searched again,
        // so a name that itself looks like a marker cannot make the text
        // grow without end, and a marker right after an empty value is not
        // skipped.
        const std::u16string_view body = page.m_strText;
        std::u16string out;
        std::size_t copied = 0;
        for (std::size_t p = FindText(body, kMarkerOpen); p != std::u16string_view::npos;) {
            std::size_t next = p + 1;
            for (std::size_t i = 0; i < QMARKER_VALUE_MARKERS.size(); ++i) {
                const std::u16string_view marker = QMARKER_VALUE_MARKERS[i];
                if (body.compare(p, marker.size(), marker) != 0) continue;
                // With its placeholder, up to the first ")" after it.
                const std::size_t close = body.find(u')', p + marker.size());
                if (close != std::u16string_view::npos) {
                    if (out.empty()) out.reserve(body.size() + 256);
                    out.append(body, copied, p - copied);
                    // A marker inside an attribute ("content=" of a meta
                    // tag) takes its value escaped for that attribute.
                    AppendHtmlAtPlace(out, values[i]);
                    copied = close + 1;
                    next = close + 1;
                }
                break;
            }
            p = FindText(body, kMarkerOpen, next);
        }
        if (copied != 0) {
            out.append(body, copied, std::u16string_view::npos);
            page.m_strText = std::move(out);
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
                // The entry's tag names the image by its file name.
                ReplaceEvery(value, u"*", EncodeLinkText(image.m_images[static_cast<std::size_t>(image.m_nSelected)]));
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
