#include "model/QData.h"

#include "model/QDataSource.h"
#include "model/QProductData.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "model/util/PathForm.h"
#include "model/util/SafeName.h"
#include "platform/QArchive.h"

#include <filesystem>
#include <system_error>

namespace zelk {

namespace {

constexpr char16_t kDefaultName[] = u"データ";
constexpr std::u16string_view kSitePrefix = u"SITE::";
constexpr std::u16string_view kAppPrefix = u"APP::";
constexpr std::u16string_view kDataFolderName = u"data";
constexpr std::u16string_view kProductSourcePrefix = u"ZELK";

// The code bits in the order in which the code text is looked for.
struct SourceCode {
    std::uint32_t nBit;
    std::u16string_view text;
};
constexpr SourceCode kSourceCodes[] = {
    {QDATA_SOURCE_ZELK, u"ZELK"},     {QDATA_SOURCE_QZVE, u"QZVE"},     {QDATA_SOURCE_TARVEN, u"TARVEN"},
    {QDATA_SOURCE_KORNU, u"KORNU"},   {QDATA_SOURCE_SITOVA, u"SITOVA"}, {QDATA_SOURCE_COMMON, u"COMMON"},
};

std::u16string RemoveAll(std::u16string_view text, std::u16string_view marker) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t found = text.find(marker, pos);
        if (found == std::u16string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, found - pos));
        pos = found + marker.size();
    }
    return out;
}

// Runs of "\" become one, so that joining a folder that ends in "\" with a
// name that starts with one still names the file.
std::u16string CollapseSeparators(std::u16string_view path) {
    std::u16string out;
    out.reserve(path.size());
    for (char16_t c : path) {
        if (c == u'\\' && !out.empty() && out.back() == u'\\') continue;
        out.push_back(c);
    }
    return out;
}

// True when the name stays below the folder it is joined to: a lexical
// check, so that a name from a project file written elsewhere cannot make
// the program look at (and later open) a file outside that folder. Every
// non-empty "\"-separated component must be one safe component, and none
// may hold a ":" (a drive or stream part). Empty components collapse in the
// join; at least one real component is needed.
bool IsNameBelowFolder(std::u16string_view name) {
    bool bAny = false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find(u'\\', start);
        if (end == std::u16string_view::npos) end = name.size();
        const std::u16string_view part = name.substr(start, end - start);
        if (!part.empty()) {
            if (!IsSafePathComponent(part) || part.find(u':') != std::u16string_view::npos) return false;
            bAny = true;
        }
        start = end + 1;
    }
    return bAny;
}

// folder + "\data\" + name, runs of "\" made one.
std::u16string BelowDataFolder(std::u16string_view folder, std::u16string_view name) {
    std::u16string full(folder);
    full += u'\\';
    full += kDataFolderName;
    full += u'\\';
    full += name;
    return CollapseSeparators(full);
}

// The existence test of the path setters: the path as written, a file or a
// folder. Unlike FileExists, a "*" or "?" is an ordinary character here, so
// a pattern is never kept as a database path.
bool PathExists(std::u16string_view path) {
    if (path.empty()) return false;
    std::error_code ec;
    return std::filesystem::exists(ToFsPath(path), ec);
}

// The program folder: the workspace's once the settings are loaded, the
// same folder found afresh before that. false when it cannot be found or is
// not absolute (a relative one would be looked up in the current folder).
bool GetProgramFolder(std::u16string& root) {
    root = g_workspace.GetRootFolder();
    if (root.empty() && !GetModuleFolder(root)) return false;
    return !root.empty() && root.front() == u'\\';
}

}  // namespace

QData::QData() {
    // QNode's constructor gave the defaults and the identifier; the paths
    // and the list start empty.
    m_nKind = QK_DATA;
}

QData::~QData() = default;

std::unique_ptr<QNode> QData::RemoveChild(QNode* pChild) {
    if (!pChild || pChild->m_nKind != QK_DATASET) return nullptr;
    return m_dataSets.Detach(pChild);
}

int QData::GetImageIndex(bool bNormal) const {
    if (!IsEnabled()) return QDATA_IMAGE_DISABLED;
    return bNormal ? QDATA_IMAGE : QDATA_IMAGE_SELECTED;
}

void QData::Init() {
    QNode::Init();
    m_nKind = QK_DATA;
    m_strDbPath.clear();
    m_strAux.clear();
    m_dataSets.Clear();
    m_pDatabaseSlot = nullptr;
}

bool QData::StoreMembers(QArchive& ar) {
    if (!ar.IsStoring() || ar.Failed()) return false;
    ar.WriteString(m_strDbPath);
    ar.WriteString(m_strSiteDbPath);
    ar.WriteString(m_strAppDbPath);
    ar.WriteString(m_strAux);
    return m_dataSets.Store(ar);
}

bool QData::LoadMembers(QArchive& ar) {
    if (!ar.IsLoading() || ar.Failed()) return false;
    m_strDbPath = ar.ReadString();
    m_strSiteDbPath = ar.ReadString();
    m_strAppDbPath = ar.ReadString();
    m_strAux = ar.ReadString();
    if (ar.Failed()) return false;
    return m_dataSets.Load(ar, this);
}

bool QData::AddToTree(QTreeItem parent, QTreeSink& tree, std::vector<QTreeItem>& items) {
    const QTreeItem item = InsertTreeItem(parent, tree, items);
    for (int i = 0; i < m_dataSets.GetCount(); ++i) {
        QDataSet* pChild = m_dataSets.GetAt(i);
        if (pChild->m_nKind == QK_DATASET) pChild->AddToTree(item, tree, items);
    }
    return true;
}

QNode* QData::FindById(const QObjectId& id) {
    if (m_id == id) return this;
    for (int i = 0; i < m_dataSets.GetCount(); ++i)
        if (QNode* pFound = m_dataSets.GetAt(i)->FindById(id)) return pFound;
    return nullptr;
}

int QData::SetProperty(std::uint32_t nCodes, std::u16string_view text) {
    if (!(nCodes & QP_DATA_DATABASE)) return 0;
    if (text.find(kSitePrefix) != std::u16string_view::npos)
        SetSiteDatabaseFile(RemoveAll(text, kSitePrefix));
    else if (text.find(kAppPrefix) != std::u16string_view::npos)
        SetAppDatabaseFile(RemoveAll(text, kAppPrefix));
    else
        SetAbsoluteDatabasePath(text);
    // Set even when the file was not found: the paths are then all empty.
    return 1;
}

bool QData::GetProperty(std::uint32_t nCode, std::u16string& out) const {
    if (!(nCode & QP_DATA_DATABASE)) return false;
    if (!m_strDbPath.empty()) {
        out = m_strDbPath;
        return true;
    }
    if (!m_strSiteDbPath.empty()) {
        out = std::u16string(kSitePrefix) + m_strSiteDbPath;
        return true;
    }
    if (!m_strAppDbPath.empty()) {
        out = std::u16string(kAppPrefix) + m_strAppDbPath;
        return true;
    }
    return false;
}

void QData::AssignFrom(const QNode& source) {
    // The list copies hand over data objects only; anything else would turn
    // this object into another kind.
    if (const auto* pSource = dynamic_cast<const QData*>(&source)) Assign(*pSource);
}

void QData::InitZelkData(QNode* pParent) {
    Init();
    SetParent(pParent);
    SetSubKind(QDATA_SUBKIND_PRODUCT);
    Stamp();
    SetSourceZelk();
    const std::u16string name = std::u16string(kDefaultName) + m_id.ToString();
    SetName(name);
    SetTitle(name);

    // The product database of the product data source, in the program's
    // data folder: "\<base folder>\<product file>", the leading "\" kept.
    const QDataSource* pSource = g_workspace.m_dataSources.Find(kProductSourcePrefix);
    if (pSource && !pSource->m_db.m_strProductFile.empty()) {
        std::u16string file = u"\\";
        file += pSource->m_db.m_strBaseFolder;
        file += u'\\';
        file += pSource->m_db.m_strProductFile;
        SetAppDatabaseFile(file);
    } else {
        // Without a product file the name would be the base folder itself.
        // Init keeps the relative paths: a reused object must not keep an
        // old one.
        ClearDatabasePaths();
    }
}

QData& QData::Assign(const QData& source) {
    if (&source == this) return *this;
    CopyCommonFields(source);
    m_strDbPath = source.m_strDbPath;
    m_strSiteDbPath = source.m_strSiteDbPath;
    m_strAppDbPath = source.m_strAppDbPath;
    m_strAux = source.m_strAux;
    CopyDataSetsFrom(m_dataSets, source.m_dataSets);
    m_pDatabaseSlot = source.m_pDatabaseSlot;
    return *this;
}

void QData::AssignNewIds() {
    m_id.Renew();
    for (int i = 0; i < m_dataSets.GetCount(); ++i) {
        QDataSet* pChild = m_dataSets.GetAt(i);
        pChild->SetParent(this);
        pChild->AssignNewIds();
    }
}

int QData::AddDataSet(std::unique_ptr<QNode>& pDataSet) {
    if (!pDataSet || pDataSet->m_nKind != QK_DATASET) return -1;
    auto* pTyped = dynamic_cast<QDataSet*>(pDataSet.get());
    if (!pTyped) return -1;
    pDataSet.release();
    return m_dataSets.Add(this, std::unique_ptr<QDataSet>(pTyped));
}

int QData::RemoveDataSet(QNode* pDataSet, QNode* pOwner, std::unique_ptr<QDataSet>& removed) {
    if (!pDataSet || !pOwner || pDataSet->m_nKind != QK_DATASET) return -1;
    QChildList<QDataSet>* pList = nullptr;
    if (auto* pData = dynamic_cast<QData*>(pOwner))
        pList = &pData->m_dataSets;
    else if (auto* pSet = dynamic_cast<QDataSet*>(pOwner))
        pList = &pSet->m_dataSets;
    if (!pList) return -1;
    return pList->Detach(pDataSet, removed);
}

std::u16string QData::GetSourceCode() const {
    for (const SourceCode& code : kSourceCodes)
        if (m_dwFlags & code.nBit) return std::u16string(code.text);
    return {};
}

bool QData::SetSourceBits(std::uint32_t nCode) {
    bool bKnown = false;
    for (const SourceCode& code : kSourceCodes) bKnown = bKnown || code.nBit == nCode;
    if (!bKnown) return false;
    m_dwFlags = (m_dwFlags & ~QNF_DATASOURCE_MASK) | nCode;
    Stamp();
    ResolveDatabaseSlot();
    return true;
}

void QData::SetSourceCommon() { SetSourceBits(QDATA_SOURCE_COMMON); }
void QData::SetSourceSitova() { SetSourceBits(QDATA_SOURCE_SITOVA); }
void QData::SetSourceZelk() { SetSourceBits(QDATA_SOURCE_ZELK); }
void QData::SetSourceKornu() { SetSourceBits(QDATA_SOURCE_KORNU); }
void QData::SetSourceTarven() { SetSourceBits(QDATA_SOURCE_TARVEN); }
void QData::SetSourceQzve() { SetSourceBits(QDATA_SOURCE_QZVE); }

void QData::ResolveDatabaseSlot() {
    QProductData* pServices = GetProductData();
    m_pDatabaseSlot = pServices ? pServices->FindDatabaseSlot(GetSourceCode()) : nullptr;
}

QDatabaseSlot* QData::GetDatabaseSlot() {
    if (!m_pDatabaseSlot) ResolveDatabaseSlot();
    return m_pDatabaseSlot;
}

void QData::ClearDatabasePaths() {
    m_strDbPath.clear();
    m_strSiteDbPath.clear();
    m_strAppDbPath.clear();
}

const QSite* QData::FindOwningSite() const {
    for (const QNode* p = m_pParent; p; p = p->m_pParent)
        if (p->m_nKind == QK_SITE) return dynamic_cast<const QSite*>(p);
    return nullptr;
}

int QData::SetAbsoluteDatabasePath(std::u16string_view path) {
    ClearDatabasePaths();
    const bool bFound = PathExists(path);
    if (bFound) m_strDbPath.assign(path);
    ResolveDatabaseSlot();
    return bFound ? 1 : 0;
}

int QData::SetSiteDatabaseFile(std::u16string_view file) {
    ClearDatabasePaths();
    bool bFound = false;
    const QSite* pSite = FindOwningSite();
    if (pSite && IsNameBelowFolder(file)) {
        const std::u16string work = pSite->GetWorkFolder();
        bFound = !work.empty() && PathExists(BelowDataFolder(work, file));
    }
    if (bFound) m_strSiteDbPath.assign(file);
    ResolveDatabaseSlot();
    return bFound ? 1 : 0;
}

int QData::SetAppDatabaseFile(std::u16string_view file) {
    ClearDatabasePaths();
    bool bFound = false;
    std::u16string root;
    if (IsNameBelowFolder(file) && GetProgramFolder(root)) bFound = PathExists(BelowDataFolder(root, file));
    if (bFound) m_strAppDbPath.assign(file);
    ResolveDatabaseSlot();
    return bFound ? 1 : 0;
}

QChildList<QData>& CopyDataFrom(QChildList<QData>& dst, const QChildList<QData>& src) { return dst.CopyFrom(src); }

}  // namespace zelk
