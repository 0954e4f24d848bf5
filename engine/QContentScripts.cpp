// Running the content scripts of a page and filling its NAME blocks.

#include "engine/QContentScripts.h"

#include <algorithm>

#include "engine/QScriptInterpreter.h"
#include "engine/QScriptNode.h"
#include "engine/QScriptVariableList.h"
#include "engine/QSiteScriptCallback.h"
#include "engine/QTemplateCache.h"
#include "model/QContent.h"
#include "model/QDataSource.h"
#include "model/QDataSourceList.h"
#include "model/QNodeKinds.h"
#include "model/QPage.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "model/util/QNotifier.h"
#include "model/util/StringUtil.h"
#include "model/util/UriText.h"

namespace zelk {

// ---- Values and dictionary ----------------------------------------------------

void QContentValues::Clear() {
    m_strName.clear();
    m_values.clear();
    m_keywords.clear();
}

int QContentValues::AddKeyword(std::u16string_view text) {
    while (m_keywords.size() < m_values.size() + 1) m_keywords.emplace_back();
    std::u16string& entry = m_keywords.back();
    if (!entry.empty()) entry += u',';
    entry += text;
    return static_cast<int>(m_keywords.size());
}

int QNameBlockDictionary::Set(std::u16string_view key, std::u16string_view value) {
    const int nIndex = IndexOf(key);
    if (nIndex >= 0) {
        m_values[static_cast<std::size_t>(nIndex)] += value;
        return nIndex;
    }
    m_keys.emplace_back(key);
    m_values.emplace_back(value);
    return GetCount() - 1;
}

int QNameBlockDictionary::IndexOf(std::u16string_view key) const {
    for (std::size_t i = 0; i < m_keys.size(); ++i)
        if (m_keys[i] == key) return static_cast<int>(i);
    return -1;
}

void QNameBlockDictionary::Clear() {
    m_keys.clear();
    m_values.clear();
}

std::u16string GetPageRunFilePath(std::u16string_view pagePath, int nRun) {
    constexpr std::u16string_view kHtml = u".html";
    std::u16string path(pagePath);
    if (nRun <= 0 || !std::u16string_view(path).ends_with(kHtml)) return path;
    path.resize(path.size() - kHtml.size());
    path += Format(u"_%04d.html", nRun);
    return path;
}

// ---- Running the scripts ------------------------------------------------------------

namespace {

// What one page build shares among its contents' runs.
struct QPageRunState {
    QSite& site;
    std::u16string_view outputPath;
    std::u16string_view fileTitle;
    // The content template folder of the page's site (the same for every
    // content of the page), and the seller ID, both read once per page.
    std::u16string contentFolder;
    std::u16string sellerId;
    bool bLimitReported = false;
};

// A content that does not run this build shows nothing: neither it nor
// anything below it keeps the values of an earlier build.
void EmptyValues(QContent& content) {
    content.m_values.Clear();
    for (int i = 0; i < content.m_contents.GetCount(); ++i) EmptyValues(*content.m_contents.GetAt(i));
}

std::u16string SellerId() {
    const QDataSource* pSource = g_workspace.m_dataSources.Find(QCS_SELLER_SOURCE);
    return pSource ? pSource->m_affiliate.m_strSellerId : std::u16string();
}

// The content's script: its template in the site's cache, else the first
// cached content script; null when the cache holds none.
QCachedScript* FindContentScript(const QSite& site, const QContent& content, std::u16string_view contentFolder) {
    std::u16string path(contentFolder);
    path += u'\\';
    path += content.m_strTemplateName;
    QCachedScript* pScript = site.m_templateCache.FindScript(path);
    if (pScript && pScript->m_nFileKind == QTF_CONTENT) return pScript;
    return site.m_templateCache.GetContentFile(0);
}

std::int32_t GetEnvInt(const QScriptVariableList& list, std::u16string_view name) {
    std::int32_t nValue = 0;
    list.GetIntAt(list.IndexOf(name), name, nValue);
    return nValue;
}

void SetEnvInt(QScriptVariableList& list, std::u16string_view name, std::int32_t nValue) {
    list.SetIntAt(list.IndexOf(name), name, nValue);
}

int RunContent(QPageRunState& state, QContent& content, int& nLevel, int& nRuns) {
    QSite& site = state.site;
    site.m_pCurrentContent = &content;

    QCachedScript* pScript = FindContentScript(site, content, state.contentFolder);
    if (!pScript) {
        EmptyValues(content);
        return 0;
    }

    QScriptVariableList environment;
    environment.AddString(QCS_ENV_HEADING, Format(u"h%d", nLevel));
    environment.AddInt(QCS_ENV_PAGE_NUMBER, 0);
    environment.AddInt(QCS_ENV_NEXT_PAGE, 0);
    // Scripts make the links between the runs' files from the title
    // ("{title}_0001.html"): it is given in its link form, so that a "#",
    // "?" or "%" of the file name cannot send a link elsewhere.
    environment.AddString(QCS_ENV_FILE_TITLE, EncodeLinkText(state.fileTitle));
    environment.AddString(QCS_ENV_SELLER_ID, state.sellerId);

    QContentValues& values = content.m_values;
    values.Clear();
    values.m_strName = content.GetValueName();
    if (values.m_strName.empty()) values.m_strName = pScript->m_strName;

    const QScriptCallback callback = SiteScriptCallback;
    for (int nRun = 1;; ++nRun) {
        std::u16string output;
        pScript->m_script.Execute(nullptr, output, &environment, callback);
        values.m_values.push_back(std::move(output));
        if (GetEnvInt(environment, QCS_ENV_NEXT_PAGE) == 0) break;
        if (nRun >= QCS_MAX_PAGE_RUNS) {
            // A script that asks for a further page on every run would keep
            // the build here for ever.
            if (!state.bLimitReported) {
                state.bLimitReported = true;
                NotifyUser(Format(QCS_MSG_PAGE_RUN_LIMIT, content.m_strName, QCS_MAX_PAGE_RUNS),
                           QMB_OK | QMB_ICONWARNING);
            }
            break;
        }
        nRuns = std::max(nRuns, nRun + 1);
        SetEnvInt(environment, QCS_ENV_PAGE_NUMBER, nRun);
        SetEnvInt(environment, QCS_ENV_NEXT_PAGE, 0);
    }
    // A run that registered no keyword has an empty entry of its own, so the
    // generator's turn-by-turn reading of the entries stays with its run.
    if (!values.m_keywords.empty() && values.m_keywords.size() < values.m_values.size())
        values.m_keywords.resize(values.m_values.size());

    ++nLevel;
    for (int i = 0; i < content.m_contents.GetCount(); ++i) {
        QContent& sub = *content.m_contents.GetAt(i);
        if (sub.IsEnabled())
            RunContent(state, sub, nLevel, nRuns);
        else
            EmptyValues(sub);
    }
    --nLevel;
    return nRuns;
}

}  // namespace

int QPage::RunContentScripts(QSite& site, std::u16string_view outputPath) {
    if (m_nKind != QK_PAGE) return 0;
    std::u16string title;
    GetFileTitleFromPath(title, outputPath);
    // The contents of the page, the plug-in copies among them, lie in the
    // page's site.
    QPageRunState state{site, outputPath, title, GetContentTemplateFolder(this), SellerId()};
    int nLevel = QCS_FIRST_HEADING_LEVEL;
    int nRuns = 1;
    for (int i = 0; i < m_contents.GetCount(); ++i) {
        QContent& content = *m_contents.GetAt(i);
        if (content.IsEnabled())
            RunContent(state, content, nLevel, nRuns);
        else
            EmptyValues(content);
    }
    return nRuns;
}

int QContent::RunScript(QSite& site, std::u16string_view outputPath, std::u16string_view fileTitle,
                        QPage& /*page*/, int& nLevel, int& nRuns) {
    QPageRunState state{site, outputPath, fileTitle, GetContentTemplateFolder(this), SellerId()};
    return RunContent(state, *this, nLevel, nRuns);
}

std::u16string QContent::GetValueName() const {
    if (m_nChoice < 0 || static_cast<std::size_t>(m_nChoice) >= m_choices.size()) return {};
    return m_choices[static_cast<std::size_t>(m_nChoice)];
}

bool QContent::FillNameBlocks(QNameBlockDictionary& dictionary, int nRun) const {
    const std::size_t n = m_values.m_values.size();
    if (n > 0) {
        const std::size_t nAt = nRun >= 0 ? static_cast<std::size_t>(nRun) % n : 0;
        dictionary.Set(m_values.m_strName, m_values.m_values[nAt]);
    }
    for (int i = 0; i < m_contents.GetCount(); ++i) m_contents.GetAt(i)->FillNameBlocks(dictionary, nRun);
    return true;
}

}  // namespace zelk
