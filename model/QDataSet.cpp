#include "model/QDataSet.h"

#include "model/QProductData.h"
#include "platform/QArchive.h"

namespace zelk {

namespace {

constexpr char16_t kTextBadChild[] = u"ファイルが壊れています。データセットを読み込めません。";
constexpr char16_t kDefaultName[] = u"データセット";

// The smallest query record: the marker, two empty single-byte strings and
// the condition count.
constexpr std::size_t kMinQueryBytes = 4 + 1 + 1 + 4;

// The services the model calls; installed by the product-data layer.
QProductData* g_pProductData = nullptr;

}  // namespace

void SetProductData(QProductData* pServices) { g_pProductData = pServices; }

QProductData* GetProductData() { return g_pProductData; }

QDataSet::QDataSet() {
    // QNode's constructor gave the defaults and the identifier; the lists
    // start empty.
    m_nKind = QK_DATASET;
}

QDataSet::~QDataSet() = default;

std::unique_ptr<QNode> QDataSet::RemoveChild(QNode* pChild) {
    if (!pChild || pChild->m_nKind != QK_DATASET) return nullptr;
    return m_dataSets.Detach(pChild);
}

int QDataSet::GetImageIndex(bool bNormal) const {
    if (!IsEnabled()) return QDATASET_IMAGE_DISABLED;
    return bNormal ? QDATASET_IMAGE : QDATASET_IMAGE_SELECTED;
}

void QDataSet::Init() {
    QNode::Init();
    m_nKind = QK_DATASET;
    m_queries.clear();
    m_dataSets.Clear();
}

bool QDataSet::StoreMembers(QArchive& ar) {
    if (!ar.IsStoring() || ar.Failed()) return false;
    ar.WriteInt32(m_dataSets.GetCount());
    for (int i = 0; i < m_dataSets.GetCount(); ++i) m_dataSets.GetAt(i)->Store(ar);
    ar.WriteInt32(GetQueryCount());
    for (const QDataSetQuery& query : m_queries) query.Store(ar);
    return !ar.Failed();
}

bool QDataSet::LoadMembers(QArchive& ar) {
    if (!ar.IsLoading() || ar.Failed()) return false;
    m_queries.clear();
    // Reading into a data set that already held children must not keep them
    // beside the stored ones.
    m_dataSets.Clear();

    const std::int32_t nChildren = ar.ReadInt32();
    if (ar.Failed()) return false;
    if (nChildren > 0) {
        if (!ar.CheckCount(nChildren, kMinNodeRecordBytes)) return false;
        for (std::int32_t i = 0; i < nChildren; ++i) {
            auto pChild = std::make_unique<QDataSet>();
            pChild->SetParent(this);
            if (!pChild->Load(ar)) {
                ar.Fail(kTextBadChild);
                return false;
            }
            // Unlike a list record, a child data set keeps the parent
            // identifier and the time that its record holds.
            const QObjectId parentId = pChild->m_parentId;
            const std::int64_t tModified = pChild->m_tModified;
            QDataSet* pAdded = pChild.get();
            m_dataSets.Add(this, std::move(pChild));
            pAdded->m_parentId = parentId;
            pAdded->m_tModified = tModified;
        }
    }

    const std::int32_t nQueries = ar.ReadInt32();
    if (ar.Failed()) return false;
    if (nQueries > 0) {
        if (!ar.CheckCount(nQueries, kMinQueryBytes)) return false;
        m_queries.reserve(static_cast<std::size_t>(nQueries));
        for (std::int32_t i = 0; i < nQueries; ++i) {
            QDataSetQuery query;
            if (!query.Load(ar, this)) {
                ar.Fail(kTextBadChild);
                return false;
            }
            m_queries.push_back(std::move(query));
        }
    }
    return true;
}

bool QDataSet::AddToTree(QTreeItem parent, QTreeSink& tree, std::vector<QTreeItem>& items) {
    const QTreeItem item = InsertTreeItem(parent, tree, items);
    for (int i = 0; i < m_dataSets.GetCount(); ++i) {
        QDataSet* pChild = m_dataSets.GetAt(i);
        if (pChild->m_nKind == QK_DATASET) pChild->AddToTree(item, tree, items);
    }
    return true;
}

QNode* QDataSet::FindById(const QObjectId& id) {
    if (m_id == id) return this;
    for (int i = 0; i < m_dataSets.GetCount(); ++i)
        if (QNode* pFound = m_dataSets.GetAt(i)->FindById(id)) return pFound;
    return nullptr;
}

int QDataSet::SetProperty(std::uint32_t /*nCodes*/, std::u16string_view /*text*/) { return 0; }

bool QDataSet::GetProperty(std::uint32_t /*nCode*/, std::u16string& /*out*/) const { return false; }

void QDataSet::AssignFrom(const QNode& source) {
    // The list copies hand over data sets only; anything else would turn
    // this object into another kind.
    if (const auto* pSource = dynamic_cast<const QDataSet*>(&source)) Assign(*pSource);
}

void QDataSet::InitNew() {
    Init();
    m_nKind = QK_DATASET;
    SetName(kDefaultName);
    SetTitle(kDefaultName);
    SetSubKind(0);
    SetSubKind(QDATASET_ZELMART);
    Stamp();
}

QDataSet& QDataSet::Assign(const QDataSet& source) {
    if (&source == this) return *this;
    // Taken first: the source may sit inside this data set's own subtree,
    // which the data-set copy below replaces.
    std::vector<QDataSetQuery> queries = source.m_queries;
    CopyCommonFields(source);
    CopyDataSetsFrom(m_dataSets, source.m_dataSets);
    m_queries = std::move(queries);
    // The copies belong to this data set, not to the source.
    for (QDataSetQuery& query : m_queries) query.m_pOwner = this;
    return *this;
}

void QDataSet::AssignNewIds() {
    m_id.Renew();
    for (int i = 0; i < m_dataSets.GetCount(); ++i) {
        QDataSet* pChild = m_dataSets.GetAt(i);
        pChild->SetParent(this);
        pChild->AssignNewIds();
    }
}

int QDataSet::AddDataSet(std::unique_ptr<QNode>& pDataSet) {
    if (!pDataSet || pDataSet->m_nKind != QK_DATASET) return -1;
    auto* pTyped = dynamic_cast<QDataSet*>(pDataSet.get());
    if (!pTyped) return -1;
    // A data set that holds this one would end up owning itself.
    for (const QNode* p = this; p; p = p->m_pParent)
        if (p == pTyped) return -1;
    pDataSet.release();
    return m_dataSets.Add(this, std::unique_ptr<QDataSet>(pTyped));
}

bool QDataSet::SetFilterKind(std::uint32_t nKind) {
    if (nKind != QDATASET_SQL && nKind != QDATASET_SIMPLE && nKind != QDATASET_ZELMART) return false;
    SetSubKind(nKind);
    Stamp();
    return true;
}

void QDataSet::CollectDataSets(std::vector<QNode*>& out) {
    out.push_back(this);
    for (int i = 0; i < m_dataSets.GetCount(); ++i) m_dataSets.GetAt(i)->CollectDataSets(out);
}

QDataSetQuery* QDataSet::GetQuery(int nIndex) {
    if (nIndex < 0 || nIndex >= GetQueryCount()) return nullptr;
    return &m_queries[static_cast<std::size_t>(nIndex)];
}

const QDataSetQuery* QDataSet::GetQuery(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetQueryCount()) return nullptr;
    return &m_queries[static_cast<std::size_t>(nIndex)];
}

QDataSetQuery& QDataSet::AddQuery() {
    QDataSetQuery& query = m_queries.emplace_back();
    query.m_pOwner = this;
    return query;
}

int QDataSet::AddQuery(std::u16string_view name, std::u16string_view text) {
    if (name.empty() || text.empty()) return 0;
    QDataSetQuery& query = AddQuery();
    query.m_strSql = name;
    query.m_strFilter = text;
    return GetQueryCount();
}

void QDataSet::ClearMarkedLists() {
    if (QDataSetQuery* pQuery = GetQuery(0)) pQuery->ClearRecordLists();
}

QNode* QDataSet::FindDataObject() const {
    for (QNode* p = m_pParent; p; p = p->m_pParent)
        if (p->m_nKind == QK_DATA) return p;
    return nullptr;
}

int QDataSet::RunQuery(int nQuery) {
    if (!GetQuery(nQuery)) return -1;
    QProductData* pServices = GetProductData();
    return pServices ? pServices->RunQuery(*this, nQuery) : -1;
}

int QDataSet::GetResultCount(int nQuery) const {
    const QDataSetQuery* pQuery = GetQuery(nQuery);
    if (!pQuery) return -1;
    const QQueryResultData* pResult = pQuery->GetResult();
    return pResult ? pResult->GetMatchCount() : 0;
}

bool QDataSet::GetResultField(int nQuery, int nPosition, std::u16string_view field, std::u16string& out) {
    if (!GetQuery(nQuery)) return false;
    QProductData* pServices = GetProductData();
    return pServices && pServices->GetResultField(*this, nQuery, nPosition, field, out);
}

void QDataSet::UpdateMarkedRecordLists() {
    if (QProductData* pServices = GetProductData()) pServices->UpdateMarkedRecordLists(*this);
}

void QDataSet::PruneGenreConditions(int nQuery) {
    if (!GetQuery(nQuery)) return;
    if (QProductData* pServices = GetProductData()) pServices->PruneGenreConditions(nQuery, *this);
}

void QDataSet::PruneShopConditions(int nQuery) {
    if (!GetQuery(nQuery)) return;
    if (QProductData* pServices = GetProductData()) pServices->PruneShopConditions(nQuery, *this);
}

void QDataSet::PruneMakerConditions(int nQuery) {
    if (!GetQuery(nQuery)) return;
    if (QProductData* pServices = GetProductData()) pServices->PruneMakerConditions(nQuery, *this);
}

QChildList<QDataSet>& CopyDataSetsFrom(QChildList<QDataSet>& dst, const QChildList<QDataSet>& src) {
    return dst.CopyFrom(src);
}

}  // namespace zelk
