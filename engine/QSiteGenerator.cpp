// The site generator: QSite::Generate builds one page into one file per page
// run, QSite::BuildHtml builds every page of a site for the preview.
//
// A build writes only inside the site's output folder: the page's file name
// and the menu folders above it must each be one safe path component, and
// every file path is checked against the output folder (links resolved)
// before anything is made or written there. What a build cannot write is
// not listed as written and is told to the user once per build.
//
// A page whose inputs are all as at its last build keeps that build's files
// and runs no script (engine/QPageBuildMemo.h).

#include "engine/QSiteGenerator.h"

#include "engine/QPageBuildMemo.h"
#include "engine/QScriptInterpreter.h"
#include "engine/QSiteScriptCallback.h"
#include "engine/QTemplateCache.h"
#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QNodeKinds.h"
#include "model/QPage.h"
#include "model/QProductData.h"
#include "model/QSite.h"
#include "model/util/FileUtil.h"
#include "model/util/PathForm.h"
#include "model/util/QTextBuffer.h"
#include "model/util/PosixFile.h"
#include "model/util/SafeName.h"
#include "model/util/StringUtil.h"
#include "model/util/UriText.h"
#include "model/util/Utf8File.h"

#include <sys/stat.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace zelk {

namespace {

QSiteBuildScope* s_pOutermostScope = nullptr;
// The outermost scopes, counted as they open.
std::uint64_t s_nOutermostScopes = 0;
bool s_bPageBuildRunning = false;
QMarkerClock s_pageBuildClock;

// The site and output mode whose style sheet a page build brought up to
// date last, and in which scope.
struct StyleSheetCheck {
    const QSite* pSite = nullptr;
    std::int32_t nOutputMode = -1;
    std::uint64_t nScope = 0;
};
StyleSheetCheck s_styleSheetCheck;

constexpr std::u16string_view kHtmlExtension = u".html";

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

void ReplaceEvery(std::u16string& text, std::u16string_view search, std::u16string_view replacement) {
    if (search.empty()) return;
    for (std::size_t pos = FindText(text, search); pos != std::u16string::npos;
         pos = FindText(text, search, pos + replacement.size()))
        text.replace(pos, search.size(), replacement);
}

// The nearest site above the object (the object itself included).
const QSite* SiteOf(const QNode* pObject) {
    for (const QNode* p = pObject; p; p = p->m_pParent)
        if (p->m_nKind == QK_SITE) return static_cast<const QSite*>(p);
    return nullptr;
}

// True when the names that make up the page's output path under the output
// folder are plain components: its file name, and the folder of every menu
// that adds one (an empty folder adds nothing).
bool HasSafeOutputNames(const QPage& page) {
    if (!IsSafePathComponent(page.m_strFileName)) return false;
    for (const QNode* p = page.m_pParent; p && p->m_nKind == QK_MENU; p = p->m_pParent) {
        const auto& menu = static_cast<const QCategory&>(*p);
        if (menu.IsTopMenu()) break;
        if (!menu.m_strFolder.empty() && !IsSafePathComponent(menu.m_strFolder)) return false;
    }
    return true;
}

// The UTF-8 bytes of a text, as WideToUtf8 gives them (an unpaired
// surrogate becomes U+FFFD), written straight into a buffer that is long
// enough for any text.
std::string Utf8Bytes(std::u16string_view text) {
    std::string bytes(text.size() * 3, '\0');
    auto* p = reinterpret_cast<unsigned char*>(bytes.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
#if defined(__SSE2__)
        // Runs of ASCII, most of an HTML page, go eight units at a time.
        while (i + 8 <= n) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            const __m128i high = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80)));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) break;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(units, units));
            p += 8;
            i += 8;
        }
        if (i >= n) break;
#endif
        char32_t c = text[i];
        if (c < 0x80) {
            *p++ = static_cast<unsigned char>(c);
            continue;
        }
        if (c < 0x800) {
            *p++ = static_cast<unsigned char>(0xC0 | (c >> 6));
            *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            ++i;
            *p++ = static_cast<unsigned char>(0xF0 | (c >> 18));
            *p++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            *p++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
        *p++ = static_cast<unsigned char>(0xE0 | (c >> 12));
        *p++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    bytes.resize(static_cast<std::size_t>(p - reinterpret_cast<unsigned char*>(bytes.data())));
    return bytes;
}

// Writes one page file; true when the file holds the text afterwards (an
// unchanged file is left as it is).
bool WritePageFile(std::u16string_view path, std::u16string_view text) {
    if (WriteUtf8PageIfChanged(path, text) > 0) return true;
    if (!text.empty()) return false;
    // An empty text reports 0 also when it was written: the file must exist
    // as an empty regular file.
    std::error_code ec;
    const std::filesystem::path fsPath = ToFsPath(path);
    return std::filesystem::is_regular_file(fsPath, ec) && std::filesystem::file_size(fsPath, ec) == 0 && !ec;
}

// The file name of the cached script whose tree is root; empty when the
// cache holds none.
std::u16string CachedScriptFileName(const QTemplateCache& cache, const QScriptNode& root) {
    for (const auto* pList : {&cache.GetContentScripts(), &cache.GetMenuScripts()})
        for (const auto& pScript : *pList)
            if (&pScript->m_script == &root) {
                const std::u16string& path = pScript->m_strPath;
                return path.substr(path.find_last_of(u"\\/") + 1);
            }
    return {};
}

// Clears, on every way out of a page build, the state that only the build
// may hold: the running flag, the current site, the site's current content
// (which may be a plug-in copy that is gone) and the path marks of the
// object path.
class QPageBuildState {
public:
    QPageBuildState(QSite& site, const std::vector<QNode*>& objectPath) : m_site(site), m_objectPath(objectPath) {
        s_bPageBuildRunning = true;
        QSite::s_pCurrentSite = &site;
    }
    ~QPageBuildState() {
        for (QNode* p : m_objectPath)
            if (p) p->m_nPathMark = 0;
        m_site.m_pCurrentContent = nullptr;
        QSite::s_pCurrentSite = nullptr;
        s_bPageBuildRunning = false;
    }
    QPageBuildState(const QPageBuildState&) = delete;
    QPageBuildState& operator=(const QPageBuildState&) = delete;

private:
    QSite& m_site;
    const std::vector<QNode*>& m_objectPath;
};

// CreateFolderChain for a page file: when the folder that holds the file
// is there already, so is every folder above it, and nothing would be made.
void MakePageFolders(std::u16string_view path) {
    std::u16string text(path);
    std::replace(text.begin(), text.end(), u'\\', u'/');
    ReplaceEvery(text, u"//", u"/");
    const std::size_t last = text.rfind(u'/');
    if (last != std::u16string::npos && last > 0) {
        std::u16string folder = text.substr(0, last);
        std::replace(folder.begin(), folder.end(), u'/', u'\\');
        if (FolderExists(folder)) return;
    }
    CreateFolderChain(path);
}

// Clears the path marks of the menus below the list. The marks of menus
// are the only ones a page build reads (the level lists, the menu buttons),
// and every build clears the marks it set on its way out; this keeps a
// mark set by anything else from leaking into the page, at the cost of the
// menus only rather than of every page and content of the site.
void ClearMenuMarks(const QChildList<QCategory>& menus) {
    for (int i = 0; i < menus.GetCount(); ++i) {
        QCategory* pMenu = menus.GetAt(i);
        pMenu->m_nPathMark = 0;
        ClearMenuMarks(pMenu->m_subMenus);
    }
}

// The level lists: level 1 the menus of the site's first class, each further
// level the sub-menus of the marked menu of the level before.
void SetLevelMenus(QSite& site) {
    if (site.m_classes.GetCount() == 0) return;
    site.m_levelMenus[0] = &site.m_classes.GetAt(0)->m_menus;
    for (int n = 0; n + 1 < kSiteLevelCount; ++n) {
        const int nMarked = FindMarkedIndex(site.m_levelMenus[n]);
        if (nMarked < 0) break;
        site.m_levelMenus[n + 1] = &site.m_levelMenus[n]->GetAt(nMarked)->m_subMenus;
    }
}

// The page template: the page's chosen one, or, when the page names no
// ".html" file, the first ".html" file of the page template folder, which
// then becomes the page's template. Empty when the site has no page
// template folder.
std::u16string ChooseTemplatePath(QPage& page) {
    if (GetPageTemplateFolder(&page).empty()) return {};
    std::u16string path;
    page.GetTemplatePath(path);
    const std::size_t dot = path.find(kHtmlExtension);
    if (dot != std::u16string::npos && dot + kHtmlExtension.size() == path.size()) return path;
    // Only a name that stays inside the template folder is looked into.
    if (!page.m_strTemplateName.empty() && !IsSafePathComponent(page.m_strTemplateName)) return path;
    std::vector<std::u16string> names;
    if (ListFileNames(CollapseBackslashPairs(path + u"\\*.html"), names) > 0) {
        page.SetTemplateName(names.front());
        page.GetTemplatePath(path);
    }
    return path;
}

// The style sheet of the output folder.
std::u16string OutputStyleSheet(const QSite& site) {
    return CollapseBackslashPairs(Join(Join(site.m_strOutputFolder, CssFolderName()), site.m_strStyleSheet));
}

// In the preview a style sheet edited in the template is copied into the
// temporary folder, for a page taken from its earlier build as well.
void RefreshPreviewStyleSheet(const QSite& site, QFolderConfinement& confinement) {
    const std::u16string styleSheet = OutputStyleSheet(site);
    if (site.m_nOutputMode == QSITE_OUTPUT_PREVIEW && IsSafePathComponent(site.m_strStyleSheet) &&
        IsSafePathComponent(site.m_strTemplateFolder) && IsSafePathComponent(site.m_strTemplateName) &&
        confinement.Contains(styleSheet)) {
        const std::u16string source = CollapseBackslashPairs(
            Join(Join(Join(Join(site.GetWorkFolder(), site.m_strTemplateFolder), site.m_strTemplateName),
                      CssFolderName()),
                 site.m_strStyleSheet));
        if (IsFileOlder(styleSheet, source)) CopyFileIfTimeDiffers(source, styleSheet);
    }
}

// The style sheet is its site's: once per build scope and output mode is
// enough for all the pages of the build.
void RefreshPreviewStyleSheetOnce(const QSite& site, QFolderConfinement& confinement) {
    const StyleSheetCheck check{&site, site.m_nOutputMode, s_nOutermostScopes};
    if (s_styleSheetCheck.pSite == check.pSite && s_styleSheetCheck.nOutputMode == check.nOutputMode &&
        s_styleSheetCheck.nScope == check.nScope)
        return;
    RefreshPreviewStyleSheet(site, confinement);
    s_styleSheetCheck = check;
}

// The style sheet and script references of the page at outPath, the style
// sheet brought up to date first.
void FillReferences(const QSite& site, QTextBuffer& page, std::u16string_view outPath,
                    QFolderConfinement& confinement) {
    RefreshPreviewStyleSheetOnce(site, confinement);
    const std::u16string& output = site.m_strOutputFolder;
    const std::u16string styleSheet = OutputStyleSheet(site);
    ReplaceReferenceBlock(page, QGEN_STYLE_SHEET_BLOCK, QGEN_STYLE_SHEET_TAG,
                          EncodeLinkText(MakeRelativePath(styleSheet, outPath)));

    const std::u16string script =
        CollapseBackslashPairs(Join(Join(output, ScriptFolderName()), ScriptFileName()));
    ReplaceReferenceBlock(page, QGEN_SCRIPT_BLOCK, QGEN_SCRIPT_TAG, EncodeLinkText(MakeRelativePath(script, outPath)));
}

// The plug-in pages of the site whose contents go into a page with that
// template: the pages of the second class, when it is the plug-in class.
std::vector<const QPage*> PluginPagesFor(const QSite& site, std::u16string_view templateName) {
    std::vector<const QPage*> pages;
    const QClass* pPlugins = site.m_classes.GetAt(1);
    if (!pPlugins || (pPlugins->GetSubKind() & QCLASS_PLUGINS) == 0) return pages;
    for (int i = 0; i < pPlugins->m_pages.GetCount(); ++i) {
        const QPage* pPlugin = pPlugins->m_pages.GetAt(i);
        if (pPlugin->m_strTemplateName == templateName) pages.push_back(pPlugin);
    }
    return pages;
}

// Builds the page's files from its template: the references, the plug-in
// copies (gone again on return; bHadPluginCopies tells whether there were
// any), the menu blocks and value markers, the content scripts, and for each
// page run the NAME blocks, keywords and link tokens, each file written when
// its text changed and listed in the site's generated files. Returns the
// number of page runs.
int WritePageFiles(QSite& site, QPage& page, const std::vector<QNode*>& objectPath, const QCachedFile& pageTemplate,
                   const std::u16string& outPath, QFolderConfinement& confinement, QFolderTokenReport& report,
                   bool& bHadPluginCopies) {
    QTextBuffer text(pageTemplate.m_strText);
    FillReferences(site, text, outPath, confinement);

    // The plug-in copies live only while this page is built, however the
    // build ends.
    QPluginContentsGuard pluginContents(page);
    const int nOwnContents = page.m_contents.GetCount();
    if (!page.IsPluginPage()) {
        const bool bPublishing = site.m_nOutputMode == QSITE_OUTPUT_PUBLISH;
        for (const QPage* pPlugin : PluginPagesFor(site, page.m_strTemplateName))
            pluginContents.Insert(pPlugin, bPublishing);
    }
    bHadPluginCopies = page.m_contents.GetCount() > nOwnContents;
    // Gone before the copies are.
    std::optional<QObjectIndexCopies> indexedCopies;
    if (bHadPluginCopies) indexedCopies.emplace(page, nOwnContents);

    QMenuScriptReuse::BeginPage(site, objectPath, !indexedCopies);
    site.ExpandScriptBlocks(text);
    site.ExpandValueMarkers(text.m_strText, outPath, &page, s_pageBuildClock);

    // The content scripts stop a content at QCS_MAX_PAGE_RUNS runs; the
    // bound is kept here too, so that no page ever gets more files.
    const int nRuns = std::clamp(page.RunContentScripts(site, outPath), 1, QCS_MAX_PAGE_RUNS);

    const std::u16string baseText = text.m_strText;
    std::u16string pageKeywords;
    page.GetKeywords(pageKeywords);

    QNameBlockDictionary dictionary;
    for (int nRun = 0; nRun < nRuns; ++nRun) {
        dictionary.Clear();
        std::u16string registered;
        for (int i = 0; i < page.m_contents.GetCount(); ++i) {
            const QContent& content = *page.m_contents.GetAt(i);
            content.FillNameBlocks(dictionary, nRun);
            const std::vector<std::u16string>& keywords = content.m_values.m_keywords;
            if (!keywords.empty()) registered = keywords[static_cast<std::size_t>(nRun) % keywords.size()];
        }
        FillNameBlockMarkers(text, dictionary);
        FillKeywordMarker(text, MakePageKeywordList(pageKeywords, registered));

        const std::u16string file = GetPageRunFilePath(outPath, nRun);
        site.ExpandLinkTokens(text.m_strText, file, &report);
        RemoveUnfilledBlocks(text);

        if (confinement.Contains(file) && WritePageFile(file, text.m_strText))
            site.m_generatedFiles.push_back(file);
        else
            report.AddNotWritten(file);

        text.m_strText = baseText;
    }
    return nRuns;
}

}  // namespace

// ---- Build scope --------------------------------------------------------------

QSiteBuildScope::QSiteBuildScope() {
    if (s_pOutermostScope) return;
    s_pOutermostScope = this;
    ++s_nOutermostScopes;
    BeginPageBuildScope();
    m_pProductReads = GetProductData();
    if (m_pProductReads) m_pProductReads->BeginReads();
}

QSiteBuildScope::~QSiteBuildScope() {
    if (s_pOutermostScope != this) return;
    s_pOutermostScope = nullptr;
    // Before the report, which may wait for the user.
    if (m_pProductReads && m_pProductReads == GetProductData()) m_pProductReads->EndReads();
    EndPageBuildScope();
    m_report.Notify();
}

QFolderTokenReport& QSiteBuildScope::GetReport() {
    return s_pOutermostScope ? s_pOutermostScope->m_report : m_report;
}

QFolderTokenReport* QSiteBuildScope::GetActiveReport() {
    return s_pOutermostScope ? &s_pOutermostScope->m_report : nullptr;
}

QFolderConfinement& QSiteBuildScope::GetConfinement(std::u16string_view outputFolder) {
    // Between the pages of one build nothing of the build makes a link, as
    // within one page build (see QFolderConfinement).
    QSiteBuildScope& scope = s_pOutermostScope ? *s_pOutermostScope : *this;
    if (!scope.m_pConfinement || scope.m_strConfinedFolder != outputFolder) {
        scope.m_pConfinement = std::make_unique<QFolderConfinement>(outputFolder);
        scope.m_strConfinedFolder.assign(outputFolder);
    }
    return *scope.m_pConfinement;
}

// ---- Settings -----------------------------------------------------------------

void SetPageBuildClock(QMarkerClock clock) { s_pageBuildClock = std::move(clock); }

bool IsPageBuildRunning() { return s_bPageBuildRunning; }

// ---- Pieces ---------------------------------------------------------------------

// A stretch that a pattern matched from 0 starts with the first occurrence
// of the pattern's first piece, so the first occurrence of the stretch is
// the match itself: the replacements below put their text there directly.

bool ReplaceReferenceBlock(QTextBuffer& page, std::u16string_view pattern, std::u16string_view tag,
                           std::u16string_view relativePath) {
    std::size_t end = 0;
    const int p = FindWildcard(page.m_strText, 0, pattern, end);
    if (p < 0) return false;
    std::u16string replacement(tag);
    ReplaceEvery(replacement, u"FILE", relativePath);
    const auto at = static_cast<std::size_t>(p);
    page.m_strText.replace(at, end - at, replacement);
    return true;
}

int FillNameBlockMarkers(QTextBuffer& page, const QNameBlockDictionary& dictionary) {
    int nFilled = 0;
    const std::size_t count = std::min(dictionary.m_keys.size(), dictionary.m_values.size());
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t end = 0;
        const int p = FindWildcard(page.m_strText, 0, MakeBlockPattern(dictionary.m_keys[i]), end);
        if (p < 0) continue;
        const auto at = static_cast<std::size_t>(p);
        page.m_strText.replace(at, end - at, dictionary.m_values[i]);
        ++nFilled;
    }
    return nFilled;
}

std::u16string MakePageKeywordList(std::u16string_view pageKeywords, std::u16string_view registered) {
    std::u16string all(pageKeywords);
    if (!registered.empty()) {
        all += u',';
        all += registered;
    }
    std::vector<std::u16string> parts;
    SplitString(parts, all, u",");
    std::vector<std::u16string> kept;
    for (std::u16string& part : parts)
        if (std::find(kept.begin(), kept.end(), part) == kept.end()) kept.push_back(std::move(part));
    std::u16string joined;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) joined += u',';
        joined += kept[i];
    }
    constexpr std::u16string_view kTrim = u" ,";
    const std::size_t first = joined.find_first_not_of(kTrim);
    if (first == std::u16string::npos) return {};
    return joined.substr(first, joined.find_last_not_of(kTrim) - first + 1);
}

bool FillKeywordMarker(QTextBuffer& page, std::u16string_view keywords) {
    std::size_t end = 0;
    const int p = FindWildcard(page.m_strText, 0, QGEN_KEYWORD_MARKER, end);
    if (p < 0) return false;
    const auto at = static_cast<std::size_t>(p);
    page.m_strText.replace(at, end - at, keywords);
    return true;
}

int WriteUtf8PageIfChanged(std::u16string_view path, std::u16string_view text) {
    const std::string bytes = Utf8Bytes(text);
    if (!text.empty() && !path.empty()) {
        // Bytes are compared, not decoded text: a file that differs in any
        // byte from what the write would give is written.
        struct stat info {};
        if (::stat(ToFsPath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            static_cast<unsigned long long>(info.st_size) == bytes.size()) {
            std::string held;
            if (ReadFileBytes(path, held, bytes.size()) && held == bytes) return static_cast<int>(text.size());
        }
    }
    PosixFile file = PosixFile::Create(path);
    if (!file.IsOpen()) return 0;
    const bool written = file.WriteAll(bytes);
    const bool closed = file.Close();
    if (!written || !closed || bytes.empty()) return 0;
    return static_cast<int>(bytes.size() + 1);
}

// ---- The site's operations ----------------------------------------------------

bool QSite::Generate(std::u16string& outPagePath, std::vector<QNode*>& objectPath, int nPageIndex) {
    // A script cannot start a build, and a build inside a build would
    // overwrite the state that the outer one is reading.
    if (s_bPageBuildRunning) return false;
    QSiteBuildScope scope;
    QFolderTokenReport& report = scope.GetReport();
    QPageBuildState buildState(*this, objectPath);

    QScriptInterpreter::BeginPageBuild();
    // All scripts of the page share one budget of work.
    const QScriptWorkGuard scriptWork(
        [this](const QScriptNode& root) { return CachedScriptFileName(m_templateCache, root); });
    ResetGeneratorState();

    for (int i = 0; i < m_classes.GetCount(); ++i) ClearMenuMarks(m_classes.GetAt(i)->m_menus);
    for (QNode* p : objectPath)
        if (p) p->m_nPathMark = 1;
    SetLevelMenus(*this);

    const bool bTemplateReread = m_templateCache.Refresh() > 0;

    // The page's output path is made under the output folder of this run.
    m_strOutputFolder = GetOutputFolder();
    std::u16string outPath;
    QPage* pPage = GetPageOutputPath(objectPath, outPath);
    if (!pPage || SiteOf(pPage) != this) return false;
    // Every file of this page is checked against the output folder.
    QFolderConfinement& confinement = scope.GetConfinement(m_strOutputFolder);
    if (!HasSafeOutputNames(*pPage) || !confinement.Contains(outPath)) {
        report.AddNotWritten(outPath);
        return false;
    }
    outPagePath = outPath;
    m_strPagePath = outPath;
    MakePageFolders(outPath);

    QPageBuildMemo memo(*this, *pPage, objectPath, nPageIndex, FormatProductionYear(s_pageBuildClock),
                        bTemplateReread);
    const std::u16string templatePath = ChooseTemplatePath(*pPage);
    memo.TemplateChosen();
    const QCachedFile* pTemplate = templatePath.empty() ? nullptr : m_templateCache.Find(templatePath);
    if (!pTemplate || pTemplate->m_nFileKind != QTF_HTML) return false;

    // A page whose inputs are all as at its last build keeps that build.
    if (memo.TakeEarlierBuild(confinement, m_generatedFiles)) {
        RefreshPreviewStyleSheetOnce(*this, confinement);
        return true;
    }

    memo.BeginBuild();
    QFolderTokenReport pageReport;
    bool bHadPluginCopies = false;
    const int nRuns = WritePageFiles(*this, *pPage, objectPath, *pTemplate, outPath, confinement, pageReport,
                                     bHadPluginCopies);
    memo.EndBuild(true, m_generatedFiles, pageReport.IsEmpty() && nRuns < QCS_MAX_PAGE_RUNS && !scriptWork.WasStopped(),
                  bHadPluginCopies);
    for (const std::u16string& token : pageReport.GetRefused()) report.AddRefused(token);
    for (const std::u16string& file : pageReport.GetNotWritten()) report.AddNotWritten(file);
    return true;
}

int QSite::BuildHtml() {
    QSiteBuildScope scope;
    m_nOutputMode = QSITE_OUTPUT_PREVIEW;

    const std::u16string output = GetOutputFolder();
    const std::u16string templateFolder = GetCurrentTemplateFolder();
    if (!output.empty() && !templateFolder.empty()) {
        for (const std::u16string& name : {CssFolderName(), ScriptFolderName(), TemplateImageFolderName()})
            CopyFolderIfChanged(CollapseBackslashPairs(Join(output, name)), Join(templateFolder, name));
    }

    std::vector<QPage*> pages;
    CollectPages(pages, false);
    // Between the pages nothing changes the project's tree: the links of
    // every page are looked up in one index.
    const QObjectIndexScope objectIndex;
    // For the same reason the pages of one menu share their menu blocks.
    const QMenuScriptReuse menuScripts(*this);
    int nBuilt = 0;
    for (QPage* pPage : pages) {
        std::u16string outPath;
        std::vector<QNode*> objectPath;
        if (pPage->Generate(outPath, objectPath, -1)) ++nBuilt;
    }

    m_nOutputMode = QSITE_OUTPUT_PREVIEW;
    return nBuilt;
}

}  // namespace zelk
