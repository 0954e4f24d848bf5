// The page script environment and the path rules that page building shares.

#include "engine/QSiteScriptCallback.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "engine/QAnchorRegistry.h"
#include "engine/QContentScripts.h"
#include "engine/QLinkTokens.h"
#include "engine/QPageBuildMemo.h"
#include "engine/QScriptInterpreter.h"
#include "engine/QTemplateMarkers.h"
#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QDataSetQuery.h"
#include "model/QNodeKinds.h"
#include "model/QPage.h"
#include "model/QSite.h"
#include "model/util/FileUtil.h"
#include "model/util/StringUtil.h"
#include "model/util/UriText.h"

namespace zelk {

namespace {

using namespace std::string_view_literals;

constexpr std::u16string_view kHtmlExtension = u".html";

// Every "\\" made "\", in one pass ("\\\" leaves "\\").
std::u16string CollapseOnce(std::u16string text) {
    ReplaceAll(text, u"\\\\", u"\\");
    return text;
}

// The same, repeated until no pair is left.
std::u16string CollapseFully(std::u16string text) {
    while (FindText(text, u"\\\\") != std::u16string::npos) ReplaceAll(text, u"\\\\", u"\\");
    return text;
}

// The page file of a normal menu's first page (or of another page below the
// menu's folder): root, the menu's folder path, the file name and ".html",
// every "\\" made "\" once.
std::u16string MenuPageFile(std::u16string_view root, const QCategory* pFolderMenu, std::u16string_view fileName) {
    std::u16string path;
    path.reserve(root.size() + fileName.size() + 48);
    path += root;
    if (pFolderMenu) pFolderMenu->GetFolderPath(path);
    path += fileName;
    path += kHtmlExtension;
    return CollapseOnce(std::move(path));
}

// The parts of a dotted name: views of the name, as SplitString at "." gives
// them (empty parts count). Most names have a few parts; those are kept
// without allocating.
class QNameParts {
public:
    // With bBrackets, "[" also ends a part and a "]" that ends a part is
    // left out: the parts of the name with every "[" made "." and every
    // "]" removed, as long as each "]" stands before ".", "[" or the end
    // (HasPlainBrackets).
    QNameParts(std::u16string_view name, bool bBrackets) {
        std::size_t n = 0;
        std::size_t from = 0;
        for (std::size_t i = 0; i <= name.size(); ++i) {
            if (i < name.size() && name[i] != u'.' && !(bBrackets && name[i] == u'[')) continue;
            std::u16string_view part = name.substr(from, i - from);
            if (bBrackets && !part.empty() && part.back() == u']') part.remove_suffix(1);
            if (n < m_fixed.size()) {
                m_fixed[n] = part;
            } else {
                if (n == m_fixed.size()) m_more.assign(m_fixed.begin(), m_fixed.end());
                m_more.push_back(part);
            }
            ++n;
            from = i + 1;
        }
        m_parts = n <= m_fixed.size() ? std::span<const std::u16string_view>(m_fixed.data(), n)
                                      : std::span<const std::u16string_view>(m_more.data(), n);
    }
    QNameParts(const QNameParts&) = delete;
    QNameParts& operator=(const QNameParts&) = delete;

    std::size_t size() const { return m_parts.size(); }
    std::u16string_view operator[](std::size_t i) const { return m_parts[i]; }
    std::u16string_view back() const { return m_parts.back(); }

private:
    std::array<std::u16string_view, 8> m_fixed;
    std::vector<std::u16string_view> m_more;
    std::span<const std::u16string_view> m_parts;
};

// True when every "]" of the name stands before ".", "[" or the end, so
// that its parts can be read without rewriting it.
bool HasPlainBrackets(std::u16string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != u']') continue;
        if (i + 1 < name.size() && name[i + 1] != u'.' && name[i + 1] != u'[') return false;
    }
    return true;
}

bool IsMenu(const QNode* p) { return p && p->m_nKind == QK_MENU; }

const QCategory* AsMenu(const QNode* p) { return IsMenu(p) ? static_cast<const QCategory*>(p) : nullptr; }

// The nearest object of that kind above p (p itself not counted).
const QNode* NearestAbove(const QNode* p, std::int32_t nKind) {
    for (const QNode* q = p ? p->m_pParent : nullptr; q; q = q->m_pParent)
        if (q->m_nKind == nKind) return q;
    return nullptr;
}

// Upper- and lower-case ASCII letters compare equal, as the relative links
// of page paths do.
bool SamePagePath(std::u16string_view a, std::u16string_view b) { return EqualsNoCaseAscii(a, b); }

// ---- The current site and content -------------------------------------------

QSite* CurrentSite() {
    QSite* pSite = QSite::s_pCurrentSite;
    return pSite && pSite->m_nKind == QK_SITE ? pSite : nullptr;
}

QContent* CurrentDataContent(const QSite& site) {
    QContent* pContent = site.m_pCurrentContent;
    return pContent && pContent->IsDataContent() ? pContent : nullptr;
}

bool IsPreview(const QSite& site) { return site.m_nOutputMode == QSITE_OUTPUT_PREVIEW; }

// The data set a data content shows, with its first query; null when any
// link is missing.
QDataSet* DataSetOf(const QSite& site, const QContent& content) {
    QNode* pNode = site.FindDataSetById(content.m_dataSetId);
    if (!pNode || pNode->m_nKind != QK_DATASET) return nullptr;
    return static_cast<QDataSet*>(pNode);
}

// The menu list of level name index k: list k + 1 of the level lists. The
// tenth name would address an eleventh list, which is not kept: it has none.
QChildList<QCategory>* LevelList(const QSite& site, int nLevelName) {
    const int nList = nLevelName + 1;
    if (nLevelName < 0 || nList >= kSiteLevelCount) return nullptr;
    return site.m_levelMenus[static_cast<std::size_t>(nList)];
}

int ReturnInt(std::int32_t& intOut, std::int32_t nValue) {
    intOut = nValue;
    return QSCRIPT_INT;
}

int ReturnText(std::u16string& textOut, std::u16string text) {
    textOut = std::move(text);
    return QSCRIPT_TEXT;
}

// ---- Built-ins ----------------------------------------------------------------

int RegisterId(QSite& site, const std::vector<std::u16string>& parts, std::int32_t nRun) {
    if (parts.empty()) return 0;
    const std::uint32_t nAnchorId = static_cast<std::uint32_t>(DigitsToInt(parts[0]));
    const std::u16string owner = nRun > 0 ? GetPageRunFilePath(site.m_strPagePath, nRun) : site.m_strPagePath;
    QContent* pContent = site.m_pCurrentContent;
    if (!pContent) return 0;  // a menu block script has no content to own the anchor
    site.RegisterAnchor(pContent->m_id, nAnchorId, owner, parts[0]);
    NoteBuildAnchor(pContent->m_id, owner, nAnchorId, parts[0]);
    if (pContent->IsDataContent()) {
        // An empty keyword would only leave a stray "," in the page's list.
        for (std::size_t i = 1; i < parts.size(); ++i)
            if (!parts[i].empty()) pContent->m_values.AddKeyword(parts[i]);
    }
    return 0;
}

int AddressId(const QSite& site, const std::vector<std::u16string>& parts, std::u16string& textOut) {
    if (parts.size() != 1) return 0;
    const std::uint32_t nId = static_cast<std::uint32_t>(DigitsToInt(parts[0]));
    std::u16string owner, anchor;
    const bool bFound = QAnchorRegistry::Instance().Lookup(nId, owner, anchor);
    NoteBuildAnchorLookup(nId, bFound, owner, anchor);
    if (!bFound) return 0;
    std::u16string text = EncodeLinkText(MakeRelativeLink(owner, site.m_strPagePath));
    if (!anchor.empty()) {
        text += u"#ID";
        text += EncodeLinkText(anchor);
    }
    return ReturnText(textOut, std::move(text));
}

int UsingRecord(const QSite& site, const std::u16string& firstText, std::int32_t nSecond) {
    QContent* pContent = CurrentDataContent(site);
    if (!pContent) return 0;
    // The interpreter hands over the decimal text of the first argument; a
    // negative value must stay negative.
    std::int32_t nFirst = 0;
    if (!ParseSignedDecimal(firstText, nFirst)) nFirst = DigitsToInt(firstText);
    pContent->AddUsedRecord(nFirst, nSecond);
    NoteBuildRecordPairAdded(*pContent);
    return 0;
}

// ---- Value names --------------------------------------------------------------

// «MENU....»: the menus below the site's top menu by index path.
int MenuValue(QSite& site, const QNameParts& parts, std::int32_t& intOut, std::u16string& textOut) {
    const QClass* pClass = site.m_classes.GetAt(0);
    const QCategory* pMenu = pClass ? pClass->m_menus.GetAt(0) : nullptr;
    if (!pMenu) return 0;
    for (std::size_t i = 1; i + 1 < parts.size(); ++i) {
        pMenu = pMenu->m_subMenus.GetAt(ParseInteger(parts[i], 10));
        if (!pMenu) return 0;
    }
    const std::u16string_view property = parts.back();
    if (property == u"メニュー数"sv) return ReturnInt(intOut, pMenu->m_subMenus.GetCount());
    if (property == u"タイトル"sv) return ReturnText(textOut, parts.size() == 2 ? site.m_strName : pMenu->m_strName);
    if (property == u"概要"sv) {
        const QPage* pPage = pMenu->m_pages.GetAt(0);
        return pPage ? ReturnText(textOut, pPage->m_strSummary) : 0;
    }
    if (property == u"相対パス"sv) {
        std::u16string path;
        return GetMenuRelativePath(site, *pMenu, path) ? ReturnText(textOut, std::move(path)) : 0;
    }
    return 0;
}

int SingleValue(const QSite& site, std::u16string_view name, std::int32_t& intOut, std::u16string& textOut) {
    if (name == u"サイトＵＲＬ"sv) {
        std::u16string url = site.m_strUrl;
        if (url.size() > 5 && url.back() != u'/') url.push_back(u'/');
        return ReturnText(textOut, std::move(url));
    }
    const QContent* pContent = CurrentDataContent(site);
    if (pContent && name == u"ページデータ数"sv) return ReturnInt(intOut, pContent->m_nPageDataCount);
    return 0;
}

int ContentValue(const QSite& site, std::u16string_view property, std::int32_t& intOut, std::u16string& textOut) {
    const QContent* pContent = site.m_pCurrentContent;
    if (!pContent) return 0;
    if (property == u"タイトル"sv) return ReturnText(textOut, pContent->m_strTitle);
    if (property == u"内容"sv) {
        if (IsPreview(site) && pContent->m_bPreviewTarget) return ReturnText(textOut, WrapPreviewTarget(pContent->m_strBody));
        return ReturnText(textOut, pContent->m_strBody);
    }
    if (property == u"値"sv) {
        textOut = pContent->m_strBody;
        intOut = ParseInteger(pContent->m_strBody, 10);
        return QSCRIPT_INT;
    }
    return 0;
}

// «データセット.P2»: counts of the content's data set.
int DataSetCount(const QSite& site, std::u16string_view property, std::int32_t& intOut) {
    const QContent* pContent = CurrentDataContent(site);
    if (!pContent) return 0;
    const QDataSet* pDataSet = DataSetOf(site, *pContent);
    if (!pDataSet || !pDataSet->IsProductFilter()) return 0;
    const QDataSetQuery* pQuery = pDataSet->GetQuery(0);
    if (!pQuery) return 0;
    if (property == u"データ数"sv) return ReturnInt(intOut, pQuery->GetRecordList(QRL_VISIBLE).GetCount());
    if (property == u"選択レコード番号"sv)
        return pContent->m_bPreviewTarget ? ReturnInt(intOut, pContent->m_nSelectedRecord) : 0;
    if (property == u"おすすめ数"sv) return ReturnInt(intOut, pQuery->GetRecordList(QRL_RECOMMENDATION).GetCount());
    if (property == u"ピックアップ数"sv) return ReturnInt(intOut, pQuery->GetRecordList(QRL_PICKUP).GetCount());
    if (property == u"除外数"sv) return ReturnInt(intOut, pQuery->GetRecordList(QRL_EXCLUSION).GetCount());
    return 0;
}

// «データセット.N.field» (a product field of result position N) and
// «データセット.list.N» (entry N of a record list).
int DataSetRecord(const QSite& site, std::u16string_view p2, std::u16string_view p3, std::int32_t& intOut,
                  std::u16string& textOut) {
    const QContent* pContent = CurrentDataContent(site);
    if (!pContent) return 0;
    QDataSet* pDataSet = DataSetOf(site, *pContent);
    if (!pDataSet) return 0;
    const QNode* pData = pDataSet->FindDataObject();
    if (!pData || !(pData->m_dwFlags & QDATA_SOURCE_ZELK)) return 0;
    const QDataSetQuery* pQuery = pDataSet->GetQuery(0);
    if (!pQuery) return 0;

    std::int32_t nPosition = 0;
    if (ParseSignedDecimal(p2, nPosition)) {
        if (nPosition < 0) return 0;
        // The product fields come from the product-data services installed
        // behind QDataSet::GetResultField (model/QProductData.h): the record
        // of the data set's last run, read from its data source's database.
        std::u16string text;
        if (!pDataSet->GetResultField(0, nPosition, p3, text)) return 0;
        if (text == u"null"sv) {
            text.clear();
        } else if (p3 == u"商品詳細"sv) {
            text = CleanProductText(text, false);
        } else if (p3 == u"商品名"sv) {
            text = CleanProductText(text, true);
        }
        if (IsPreview(site) && pContent->IsPreviewTarget(nPosition, p3) &&
            p3.find(u"タグ"sv) == std::u16string_view::npos && p3.find(u"キー"sv) == std::u16string_view::npos)
            text = WrapPreviewTarget(text);
        return ReturnText(textOut, std::move(text));
    }

    std::int32_t nIndex = 0;
    if (!ParseSignedDecimal(p3, nIndex) || nIndex < 0) return 0;
    int nList = -1;
    if (p2 == u"レコード"sv)
        nList = QRL_VISIBLE;
    else if (p2 == u"おすすめ"sv)
        nList = QRL_RECOMMENDATION;
    else if (p2 == u"ピックアップ"sv)
        nList = QRL_PICKUP;
    else if (p2 == u"除外"sv)
        nList = QRL_EXCLUSION;
    if (nList < 0) return 0;
    const QRecordIdList& list = pQuery->GetRecordList(nList);
    if (nIndex >= list.GetCount()) return 0;
    return ReturnInt(intOut, list.GetAt(nIndex));
}

int LevelCount(const QSite& site, std::u16string_view levelName, std::u16string_view property,
               std::int32_t& intOut) {
    const int nLevel = site.FindLevelName(levelName);
    if (nLevel < 0) return 0;
    const QChildList<QCategory>* pList = LevelList(site, nLevel);
    if (property == u"メニュー数"sv) return ReturnInt(intOut, pList ? pList->GetCount() : 0);
    if (property == u"選択番号"sv) {
        const int nMarked = FindMarkedIndex(pList);
        return nMarked >= 0 ? ReturnInt(intOut, nMarked) : 0;
    }
    return 0;
}

int LevelMenu(QSite& site, const QNameParts& parts, std::int32_t& intOut, std::u16string& textOut) {
    const int nLevel = site.FindLevelName(parts[0]);
    if (nLevel < 0) return 0;
    const QChildList<QCategory>* pList = LevelList(site, nLevel);
    if (!pList) return 0;
    const int nIndex = ParseInteger(parts[1], 10);
    const std::u16string_view property = parts[2];
    if (property == u"選択"sv) return ReturnInt(intOut, FindMarkedIndex(pList) == nIndex ? 1 : 0);
    const QCategory* pMenu = AsMenu(pList->GetAt(nIndex));
    if (!pMenu) return 0;
    if (property == u"クラス名"sv) {
        std::u16string name;
        return pMenu->GetButtonImageName(name) ? ReturnText(textOut, std::move(name)) : 0;
    }
    if (property == u"タイトル"sv) return ReturnText(textOut, pMenu->m_strTitle);
    if (property == u"名前"sv) return ReturnText(textOut, pMenu->m_strName);
    if (property == u"相対パス"sv) {
        std::u16string path;
        return GetMenuRelativePath(site, *pMenu, path) ? ReturnText(textOut, std::move(path)) : 0;
    }
    return 0;
}

int LookUp(QSite& site, const QNameParts& parts, std::int32_t& intOut, std::u16string& textOut) {
    const std::size_t c = parts.size();
    if (c >= 2 && parts[0] == u"MENU"sv) return MenuValue(site, parts, intOut, textOut);
    if (c == 1) return SingleValue(site, parts[0], intOut, textOut);
    if (c == 2) {
        if (parts[0] == u"コンテンツ"sv) return ContentValue(site, parts[1], intOut, textOut);
        if (parts[0] == u"データセット"sv) return DataSetCount(site, parts[1], intOut);
        return LevelCount(site, parts[0], parts[1], intOut);
    }
    if (c == 3) {
        if (parts[0] == u"データセット"sv) return DataSetRecord(site, parts[1], parts[2], intOut, textOut);
        return LevelMenu(site, parts, intOut, textOut);
    }
    return 0;
}

}  // namespace

// ---- The callback -----------------------------------------------------------------

int SiteScriptCallback(const std::u16string& name, std::int32_t& intOut, std::u16string& textOut, int kind) {
    QSite* pSite = CurrentSite();
    if (!pSite) return 0;

    // «a[2].b» is «a.2.b».
    const auto flatten = [&name] {
        std::u16string flat;
        flat.reserve(name.size());
        for (char16_t c : name) {
            if (c == u']') continue;
            flat.push_back(c == u'[' ? u'.' : c);
        }
        return flat;
    };
    switch (static_cast<std::uint32_t>(kind)) {
    case 0:
    case QSCRIPT_CALL_DATASET:
        // Value look-ups come by the hundred for every page: their parts
        // are views of the name whenever its brackets allow.
        if (HasPlainBrackets(name)) return LookUp(*pSite, QNameParts(name, true), intOut, textOut);
        return LookUp(*pSite, QNameParts(flatten(), false), intOut, textOut);
    default:
        break;
    }
    const std::u16string flat = flatten();
    std::vector<std::u16string> parts;
    SplitString(parts, flat, u".");

    switch (static_cast<std::uint32_t>(kind)) {
    case QSCRIPT_CALL_REGISTER_ID:
        return RegisterId(*pSite, parts, intOut);
    case QSCRIPT_CALL_ADDRESS_ID:
        return AddressId(*pSite, parts, textOut);
    case QSCRIPT_CALL_USING_RECORD:
        return UsingRecord(*pSite, textOut, intOut);
    case QSCRIPT_CALL_CLEAR_USING_RECORD:
        if (QContent* pContent = CurrentDataContent(*pSite)) {
            pContent->ClearUsedRecords();
            NoteBuildRecordPairsCleared(*pContent);
        }
        return 0;
    default:
        return 0;
    }
}

// ---- Shared helpers -----------------------------------------------------------------

namespace {

// The parts of a path between "\" and "/" separators, as SplitString gives
// them after every "/" became "\" (empty parts count).
void SplitPathParts(std::u16string_view path, std::vector<std::u16string_view>& parts) {
    parts.clear();
    std::size_t from = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != u'\\' && path[i] != u'/') continue;
        parts.push_back(path.substr(from, i - from));
        from = i + 1;
    }
    parts.push_back(path.substr(from));
}

}  // namespace

std::u16string MakeRelativeLink(std::u16string_view target, std::u16string_view base) {
    // The part lists keep their room from call to call; they only ever hold
    // views of this call's arguments.
    thread_local std::vector<std::u16string_view> to;
    thread_local std::vector<std::u16string_view> from;
    SplitPathParts(target, to);
    SplitPathParts(base, from);
    if (from.back().find(u'.') != std::u16string_view::npos) from.pop_back();

    const std::size_t common = std::min(to.size(), from.size());
    std::size_t matched = 0;
    while (matched < common && EqualsNoCaseAscii(to[matched], from[matched])) ++matched;

    std::u16string result;
    result.reserve(target.size() + 3 * (from.size() - matched) + 2);
    if (matched == from.size()) {
        result = u"./";
    } else {
        for (std::size_t i = matched; i < from.size(); ++i) result += u"../";
    }
    for (std::size_t i = matched; i < to.size(); ++i) {
        result += to[i];
        // Only the last part can be a file; a folder may hold a dot.
        const bool bFile = i + 1 == to.size() && to[i].find(u'.') != std::u16string_view::npos;
        if (!bFile) result += u'/';
    }
    ReplaceAll(result, u"//", u"/");
    ReplaceAll(result, u"//", u"/");
    return result;
}

bool GetMenuRelativePath(const QSite& site, const QNode& menu, std::u16string& out) {
    const QCategory* pMenu = AsMenu(&menu);
    if (!pMenu) return false;
    const std::u16string& root = site.m_strOutputFolder;
    const std::u16string& base = site.m_strPagePath;
    const std::uint32_t nKind = pMenu->GetSubKind();

    if (nKind & QMENU_NORMAL) {
        const QPage* pPage = pMenu->m_pages.GetAt(0);
        if (!pPage) return false;
        out = EncodeLinkText(MakeRelativeLink(MenuPageFile(root, pMenu, pPage->m_strFileName), base));
        return true;
    }

    if (nKind & QMENU_OBJECT_LINK) {
        // The look-up is a search; it changes nothing.
        const QNode* pTarget = FindSiteObject(const_cast<QSite&>(site), pMenu->m_linkId);
        if (!pTarget) return false;
        const QCategory* pFolderMenu =
            IsMenu(pTarget) ? AsMenu(pTarget) : AsMenu(NearestAbove(pTarget, QK_MENU));
        if (pTarget->m_nKind == QK_PAGE) {
            const auto* pPage = static_cast<const QPage*>(pTarget);
            out = EncodeLinkText(MakeRelativeLink(MenuPageFile(root, pFolderMenu, pPage->m_strFileName), base));
            return true;
        }
        if (pTarget->m_nKind == QK_CONTENT) {
            const auto* pContent = static_cast<const QContent*>(pTarget);
            const auto* pPage = static_cast<const QPage*>(NearestAbove(pTarget, QK_PAGE));
            if (!pPage) return false;
            const std::u16string pagePath = MenuPageFile(root, pFolderMenu, pPage->m_strFileName);
            // A content of the page being built is reached within the page.
            // The page is compared by its whole file path: a file name that
            // merely occurs in the built page's path ("page1" in
            // "page12.html") is another page.
            if (SamePagePath(CollapseFully(pagePath), CollapseFully(base))) {
                out = u"#" + EncodeLinkText(pContent->GetAnchorName());
            } else {
                out = EncodeLinkText(MakeRelativeLink(pagePath, base)) + u"#" +
                      EncodeLinkText(pContent->GetAnchorName());
            }
            return true;
        }
        return false;
    }

    if (nKind & QMENU_URL_LINK) {
        std::u16string url = pMenu->m_strLinkUrl;
        ReplaceAll(url, u"//", u"/");
        ReplaceAll(url, u"http:/", u"http://");
        ReplaceAll(url, u"https:/", u"https://");
        out = std::move(url);
        return true;
    }
    return false;  // the top menu
}

std::u16string CleanProductText(std::u16string_view text, bool bNameOnly) {
    // One pass gives what the replacements one after another give: no
    // replacement makes or breaks an occurrence of another, and "&lt;" and
    // "&gt;" never overlap. Product texts are read by the hundred thousand.
    constexpr std::u16string_view kBreak = u"<br>\r\n";
    std::u16string out;
    out.reserve(text.size() + text.size() / 4);
    std::size_t copied = 0;
    const auto copyUpTo = [&](std::size_t end) {
        out.append(text, copied, end - copied);
        copied = end;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        switch (text[i]) {
        case u'&':
            if (text.substr(i, 4) == u"&lt;" || text.substr(i, 4) == u"&gt;") {
                copyUpTo(i);
                out += text[i + 1] == u'l' ? u'<' : u'>';
                copied = i + 4;
                i += 3;
            }
            break;
        case u'★': case u'☆': case u'■': case u'□': case u'●': case u'○': case u'【':
            if (bNameOnly) break;
            copyUpTo(i);
            out += kBreak;
            break;
        case u'】': case u'。':
            if (bNameOnly) break;
            copyUpTo(i + 1);
            out += kBreak;
            break;
        default:
            break;
        }
    }
    copyUpTo(text.size());
    return out;
}

std::u16string WrapPreviewTarget(std::u16string_view text) {
    std::u16string out = u"<div id=\"target\"><a name=\"#target_content\"></a>";
    out += text;
    out += u"</div>";
    return out;
}

int FindMarkedIndex(const QChildList<QCategory>* pList) {
    if (!pList) return -1;
    for (int i = 0; i < pList->GetCount(); ++i)
        if (pList->GetAt(i)->m_nPathMark != 0) return i;
    return -1;
}

// ---- Members of the model classes -------------------------------------------------

void QCategory::GetFolderPath(std::u16string& out) const {
    const QCategory* pParent = AsMenu(m_pParent);
    if (pParent && !pParent->IsTopMenu()) pParent->GetFolderPath(out);
    out += m_strFolder;
    out += u'\\';
}

QPage* QSite::GetPageOutputPath(const std::vector<QNode*>& objectPath, std::u16string& out) const {
    if (m_strOutputFolder.empty()) return nullptr;
    auto it = std::find_if(objectPath.begin(), objectPath.end(),
                           [](const QNode* p) { return p && p->m_nKind == QK_PAGE; });
    if (it == objectPath.end()) return nullptr;
    auto* pPage = static_cast<QPage*>(*it);
    out = m_strOutputFolder;
    const QCategory* pMenu = AsMenu(pPage->m_pParent);
    if (pMenu && !pMenu->IsTopMenu()) pMenu->GetFolderPath(out);
    out += pPage->m_strFileName;
    out += kHtmlExtension;
    out = CollapseFully(std::move(out));
    return pPage;
}

void QPage::GetTemplatePath(std::u16string& out) const {
    out = GetPageTemplateFolder(this);
    out += u'\\';
    out += m_strTemplateName;
}

std::u16string QContent::GetAnchorName() const {
    constexpr std::u16string_view kTrim = u" \r\n\a\t";
    std::u16string_view title = m_strTitle;
    const std::size_t first = title.find_first_not_of(kTrim);
    if (first == std::u16string_view::npos) return {};
    title = title.substr(first, title.find_last_not_of(kTrim) - first + 1);
    std::u16string out;
    out.reserve(title.size());
    for (char16_t c : title) {
        if (c == u':') continue;
        out.push_back(c == u' ' ? u'_' : c);
    }
    return out;
}

bool QContent::IsPreviewTarget(std::int32_t nPosition, std::u16string_view field) const {
    return m_bPreviewTarget != 0 && m_nSelectedRecord == nPosition && m_strSelectedField == field;
}

int QContent::AddUsedRecord(std::int32_t nFirst, std::int32_t nSecond) {
    if (m_recordPairs.size() < QCONTENT_MAX_RECORD_PAIRS) m_recordPairs.emplace_back(nFirst, nSecond);
    return static_cast<int>(m_recordPairs.size());
}

}  // namespace zelk
