#include "productdata/QDataSetRunner.h"

#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QDataSource.h"
#include "model/QWorkspace.h"
#include "model/util/QNotifier.h"
#include "platform/QSqlConnection.h"
#include "productdata/QDaoDatabase.h"
#include "productdata/QDaoRecordset.h"
#include "productdata/QDatabasePool.h"
#include "productdata/QQueryResult.h"

namespace zelk {

namespace {

constexpr char16_t kProductIdField[] = u"商品ID";

std::u16string UnreadableText(const QDataSet& dataSet, const std::u16string& reason) {
    std::u16string text = u"データセット「" + dataSet.m_strName +
                          u"」の商品データを読み込めませんでした。このデータセットは商品を選びません。";
    if (!reason.empty()) text += u"\r\n" + reason;
    return text;
}

// Why the text of an SQL data set is refused, empty when it is not. The
// text is evaluated over the in-memory table like any other; the product
// database sees it only here, prepared under an authorizer that allows
// reading alone and never stepped. A text the engine cannot read as SQL
// (filter text kept from another kind) is left to the evaluation.
std::u16string SqlTextRefusal(QSqlConnection& connection, const QDataSet& dataSet, std::u16string_view text) {
    QSqlStatement statement;
    if (!connection.IsOpen() || connection.PrepareReadOnly(text, statement)) return {};
    const std::u16string lead = u"データセット「" + dataSet.m_strName + u"」の SQL 文は実行しませんでした。";
    if (connection.GetErrorMessage() == kSqlSecondStatement)
        return lead + u"SQL 文は一つだけ書けます。二つ目からの文を取り除いてください。";
    if (connection.GetErrorCode() == kSqlAuth)
        return lead +
               u"SQL データセットの文は商品データを読み出すだけの SELECT 文に限られます。データベースを書き換える文や設定を変える文は使えません。";
    return {};
}

QDataSet* ParentDataSet(const QDataSet& dataSet) {
    QNode* pParent = dataSet.m_pParent;
    return pParent && pParent->m_nKind == QK_DATASET ? static_cast<QDataSet*>(pParent) : nullptr;
}

QDataSet* FirstChild(QDataSet& dataSet) {
    return dataSet.m_dataSets.GetCount() > 0 ? dataSet.m_dataSets.GetAt(0) : nullptr;
}

// The mark condition of query 0, null when the query has none.
const QCondition* MarkCondition(const QDataSet& dataSet) {
    const QDataSetQuery* pQuery = dataSet.GetQuery(0);
    if (!pQuery || pQuery->GetConditionCount() <= QDQ_MARKS) return nullptr;
    return pQuery->GetCondition(QDQ_MARKS);
}

// Puts the marks of the condition that are in the result into the lists:
// appended as they come, or added unless present.
void ApplyMarks(const QCondition& marks, QQueryResult& result, int nIdColumn, QDataSetQuery& query, bool bUnique) {
    auto add = [&query, bUnique](int nList, int nPosition) {
        QRecordIdList& list = query.GetRecordList(nList);
        if (bUnique)
            list.AddUnique(nPosition);
        else
            list.Append(nPosition);
    };
    const int nPairs = marks.GetIntCount() / 2;
    for (int i = 0; i < nPairs; ++i) {
        const std::int32_t nId = marks.GetIntAt(2 * i);
        const std::int32_t nBits = marks.GetIntAt(2 * i + 1);
        const int nPosition = result.FindRowPosition(nIdColumn, static_cast<std::uint32_t>(nId));
        if (nPosition < 0) continue;
        if (nBits & QMARK_EXCLUSION) {
            add(QRL_EXCLUSION, nPosition);
            continue;
        }
        if (nBits & QMARK_RECOMMENDATION) add(QRL_RECOMMENDATION, nPosition);
        if (nBits & QMARK_PICKUP) add(QRL_PICKUP, nPosition);
    }
}

}  // namespace

QData* FindDataObjectOf(const QDataSet& dataSet) {
    QNode* pNode = dataSet.FindDataObject();
    return pNode ? dynamic_cast<QData*>(pNode) : nullptr;
}

QMemoryTable* GetMemoryTable(QData& data) {
    QDatabaseSlot* pSlot = data.GetDatabaseSlot();
    return pSlot ? &pSlot->m_memoryTable : nullptr;
}

QQueryResult* QDataSetRunner::ResultOf(QDataSet& dataSet, int nQuery) {
    QDataSetQuery* pQuery = dataSet.GetQuery(nQuery);
    return pQuery ? dynamic_cast<QQueryResult*>(pQuery->GetResult()) : nullptr;
}

bool QDataSetRunner::EnsureTable(QDatabaseSlot& slot, const QDataSet& dataSet) {
    QMemoryTable& table = slot.m_memoryTable;
    if (table.IsLoaded()) return true;
    std::u16string reason;
    QDaoDatabase* pDatabase = m_pool.GetProductDatabase(slot);
    if (!pDatabase || !slot.m_pDataSource) {
        reason = slot.m_strProductError.empty() ? u"商品データベースが開かれていません。" : slot.m_strProductError;
    } else {
        const QDataSourceDb& db = slot.m_pDataSource->m_db;
        QDaoRecordset loader(pDatabase);
        QWorkspace& workspace = m_pWorkspace ? *m_pWorkspace : g_workspace;
        if (table.Load(db.m_strProductTable, db.m_memoryFieldNames, db.m_memoryFieldSpecs, loader, workspace) > 0 ||
            table.IsLoaded())
            return true;
        reason = table.GetLastError();
    }
    // Told once for each state of the table: again only after the pool was
    // set up anew and the table still does not load.
    const auto told = m_toldFailures.find(&slot);
    if (told == m_toldFailures.end() || told->second != table.GetGeneration()) {
        m_toldFailures[&slot] = table.GetGeneration();
        NotifyUser(UnreadableText(dataSet, reason), QMB_OK | QMB_ICONWARNING);
    }
    return false;
}

int QDataSetRunner::RunOne(QDataSet& dataSet, int nQuery) {
    QDataSetQuery* pQuery = dataSet.GetQuery(nQuery);
    QData* pData = FindDataObjectOf(dataSet);
    if (!pQuery || !pData) return -1;
    QDatabaseSlot* pSlot = pData->GetDatabaseSlot();
    if (!pSlot) return -1;

    QQueryResult* pResult = ResultOf(dataSet, nQuery);
    if (!pResult) {
        auto pNew = std::make_unique<QQueryResult>();
        pResult = pNew.get();
        pQuery->SetResult(std::move(pNew));
    }
    if (!EnsureTable(*pSlot, dataSet)) {
        // Nothing is selected; a result of an earlier table reads nothing.
        pResult->Reset();
        return 0;
    }
    if (dataSet.GetFilterKind() & QDATASET_SQL)
        if (QDaoDatabase* pDatabase = m_pool.GetProductDatabase(*pSlot)) {
            const std::u16string refusal = SqlTextRefusal(pDatabase->GetConnection(), dataSet, pQuery->m_strFilter);
            if (!refusal.empty()) {
                NotifyUser(refusal, QMB_OK | QMB_ICONWARNING);
                pResult->Reset();
                return 0;
            }
        }
    if (pResult->GetTable() != &pSlot->m_memoryTable || !pResult->GetExpression())
        pResult->Build(pSlot->m_memoryTable);

    // Nested: within the selection of the parent's query 0; a parent that
    // was never run gives a base without selection, so nothing.
    const QQueryResult* pBase = nullptr;
    const QQueryResult kNoBase;
    if (QDataSet* pParent = ParentDataSet(dataSet); pParent && pParent->GetQueryCount() > 0) {
        pBase = ResultOf(*pParent, 0);
        if (!pBase) pBase = &kNoBase;
    }
    return pResult->Evaluate(pBase, pQuery->m_strFilter, &pSlot->m_productRecordset);
}

int QDataSetRunner::RunQuery(QDataSet& dataSet, int nQuery) {
    const int nCount = RunOne(dataSet, nQuery);
    if (nCount >= 0) RunChildQueries(dataSet, nQuery);
    return nCount;
}

void QDataSetRunner::RunChildQueries(QDataSet& dataSet, int nQuery) {
    // Each child of the chain once, after its parent: a child's run uses
    // its parent's fresh result.
    for (QDataSet* pChild = FirstChild(dataSet); pChild; pChild = FirstChild(*pChild)) RunOne(*pChild, nQuery);
}

void QDataSetRunner::UpdateMarkedRecordLists(QDataSet& dataSet) {
    if (!dataSet.IsProductFilter() || dataSet.GetQueryCount() == 0) return;
    QDataSetQuery& query = *dataSet.GetQuery(0);
    const QCondition* pMarks = MarkCondition(dataSet);
    if (!pMarks) return;
    dataSet.ClearMarkedLists();
    QQueryResult* pResult = ResultOf(dataSet, 0);
    if (!pResult || !pResult->IsCurrent() || !pResult->GetRecordset()) return;
    const int nRows = pResult->GetMatchCount();
    const int nIdColumn = pResult->GetColumnIndex(kProductIdField);

    ApplyMarks(*pMarks, *pResult, nIdColumn, query, false);
    // Only the direct parent's marks count here.
    if (const QDataSet* pParent = ParentDataSet(dataSet))
        if (const QCondition* pParentMarks = MarkCondition(*pParent))
            ApplyMarks(*pParentMarks, *pResult, nIdColumn, query, true);

    for (int nList : {QRL_EXCLUSION, QRL_PICKUP, QRL_RECOMMENDATION}) query.GetRecordList(nList).SortAscending();
    const QRecordIdList& excluded = query.GetRecordList(QRL_EXCLUSION);
    QRecordIdList& visible = query.GetRecordList(QRL_VISIBLE);
    for (int p = 0; p < nRows; ++p)
        if (!excluded.Contains(p) && !visible.Append(p)) break;
}

bool QDataSetRunner::GetResultField(QDataSet& dataSet, int nQuery, int nPosition, std::u16string_view field,
                                    std::u16string& out) {
    QData* pData = FindDataObjectOf(dataSet);
    const QQueryResult* pResult = ResultOf(dataSet, nQuery);
    if (!pData || !dataSet.GetQuery(nQuery)) return false;
    QDatabaseSlot* pSlot = pData->GetDatabaseSlot();
    if (!pSlot || !pResult) return false;
    const int nRecord = pResult->GetRow(nPosition);
    if (nRecord < 0) return false;
    // Begun again after anything (a table load) ended it.
    if (m_bSharedReads)
        if (QDaoDatabase* pDatabase = pSlot->m_productRecordset.GetDatabase()) pDatabase->BeginReadBatch();
    return GetRecordFieldText(pSlot->m_productRecordset, nRecord, field, out);
}

}  // namespace zelk
