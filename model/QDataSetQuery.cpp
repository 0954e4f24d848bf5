#include "model/QDataSetQuery.h"

#include "model/QProductData.h"
#include "platform/QArchive.h"

#include <algorithm>

namespace zelk {

namespace {

// The smallest condition record: five numbers, two empty single-byte
// strings and two list counts.
constexpr std::size_t kMinConditionBytes = 5 * 4 + 2 * 1 + 2 * 4;

}  // namespace

// ---- QRecordIdList ------------------------------------------------------

std::int32_t QRecordIdList::GetAt(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetCount()) return -1;
    return m_ids[static_cast<std::size_t>(nIndex)];
}

bool QRecordIdList::Append(std::int32_t nId) {
    if (GetCount() >= kCapacity) return false;
    m_ids.push_back(nId);
    m_index.insert(nId);
    return true;
}

int QRecordIdList::AddUnique(std::int32_t nId) {
    if (!Contains(nId)) Append(nId);
    return GetCount();
}

bool QRecordIdList::Contains(std::int32_t nId) const {
    return m_index.count(nId) != 0;
}

void QRecordIdList::SortAscending() { std::sort(m_ids.begin(), m_ids.end()); }

// ---- QDataSetQuery ------------------------------------------------------

QDataSetQuery::QDataSetQuery() = default;

QDataSetQuery::QDataSetQuery(const QDataSetQuery& source) { Assign(source); }

QDataSetQuery& QDataSetQuery::operator=(const QDataSetQuery& source) { return Assign(source); }

QDataSetQuery::QDataSetQuery(QDataSetQuery&& source) noexcept = default;

QDataSetQuery& QDataSetQuery::operator=(QDataSetQuery&& source) noexcept = default;

QDataSetQuery::~QDataSetQuery() = default;

void QDataSetQuery::Reset() {
    m_strSql.clear();
    m_strFilter.clear();
    m_conditions.clear();
    ClearRecordLists();
    m_pResult.reset();
}

QDataSetQuery& QDataSetQuery::Assign(const QDataSetQuery& source) {
    if (&source == this) return *this;
    Reset();
    m_nQueryFlag = source.m_nQueryFlag;
    m_strSql = source.m_strSql;
    m_strFilter = source.m_strFilter;
    m_pOwner = source.m_pOwner;
    m_conditions.reserve(source.m_conditions.size());
    for (const auto& pCondition : source.m_conditions)
        m_conditions.push_back(std::make_unique<QCondition>(*pCondition));
    m_recordLists = source.m_recordLists;
    if (source.m_pResult) m_pResult = source.m_pResult->Clone();
    return *this;
}

bool QDataSetQuery::Store(QArchive& ar) const {
    if (!ar.IsStoring() || ar.Failed()) return false;
    ar.WriteInt32(m_nQueryFlag);
    ar.WriteString(m_strSql);
    ar.WriteString(m_strFilter);
    ar.WriteInt32(static_cast<std::int32_t>(m_conditions.size()));
    for (const auto& pCondition : m_conditions) pCondition->Store(ar);
    return !ar.Failed();
}

bool QDataSetQuery::Load(QArchive& ar, QDataSet* pOwner) {
    if (!ar.IsLoading() || ar.Failed()) return false;
    Reset();
    m_pOwner = pOwner;
    m_nQueryFlag = ar.ReadInt32();
    m_strSql = ar.ReadString();
    m_strFilter = ar.ReadString();
    const std::int32_t nCount = ar.ReadInt32();
    if (ar.Failed()) return false;
    if (nCount <= 0) return true;
    if (!ar.CheckCount(nCount, kMinConditionBytes)) return false;
    m_conditions.reserve(static_cast<std::size_t>(nCount));
    for (std::int32_t i = 0; i < nCount; ++i) {
        auto pCondition = std::make_unique<QCondition>();
        if (!pCondition->Load(ar)) return false;
        m_conditions.push_back(std::move(pCondition));
    }
    return true;
}

int QDataSetQuery::AddCondition(const QCondition& condition) {
    m_conditions.push_back(std::make_unique<QCondition>(condition));
    return GetConditionCount();
}

QCondition* QDataSetQuery::GetCondition(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetConditionCount()) return nullptr;
    return m_conditions[static_cast<std::size_t>(nIndex)].get();
}

int QDataSetQuery::RemoveConditionAt(int nIndex) {
    if (!GetCondition(nIndex)) return -1;
    m_conditions.erase(m_conditions.begin() + nIndex);
    return GetConditionCount();
}

bool QDataSetQuery::BuildFilterText() {
    QProductData* pServices = GetProductData();
    return pServices && pServices->BuildFilterText(*this);
}

void QDataSetQuery::ClearRecordLists() {
    for (QRecordIdList& list : m_recordLists) list.Clear();
}

void QDataSetQuery::SetResult(std::unique_ptr<QQueryResultData> pResult) { m_pResult = std::move(pResult); }

}  // namespace zelk
