/*
 * Builds the first query of a product filter data set by adding its conditions in exactly the
 * order of the QDQ_ positions. A condition moved, added or left out here shifts each later
 * position, so the constants must change with it.
 */
#include "productdata/QDefaultQuery.h"

#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QDataSource.h"
#include "model/QNodeKinds.h"
#include "productdata/QDatabasePool.h"

namespace zelk {

void InitDefaultQuery(QDataSetQuery& query, QDataSet* pDataSet) {
    if (!pDataSet || pDataSet->m_nKind != QK_DATASET) return;
    auto* pData = dynamic_cast<QData*>(pDataSet->FindDataObject());
    if (!pData) return;
    QDatabaseSlot* pSlot = pData->GetDatabaseSlot();
    // The name and the statement come from the slot's data source.
    if (!pSlot || !pSlot->m_pDataSource) return;
    const QDataSourceDb& source = pSlot->m_pDataSource->m_db;

    // Nothing is written before this point, so a call that fails a test above leaves the query as
    // it was.
    query.Reset();
    query.m_nQueryFlag = 1;
    query.m_pOwner = pDataSet;
    // m_strSql takes the name and m_strFilter the statement; the prefix AB gives the name "SQL
    // AB".
    query.m_strSql = u"SQL " + source.m_strPrefix;
    query.m_strFilter = u"SELECT * FROM " + source.m_strProductTable + u";";

    QCondition condition;
    condition.InitKeywords(u"商品名", u"");
    query.AddCondition(condition);
    condition.InitKeywords(u"キャッチコピー", u"");
    query.AddCondition(condition);
    condition.InitRange(u"価格", 0, 10000);
    query.AddCondition(condition);
    condition.InitSqlText(u"");
    for (int i = QDQ_GENRE; i <= QDQ_MAKER; ++i) query.AddCondition(condition);
    condition.InitParameter(u"在庫フラグ", 1);
    query.AddCondition(condition);
    condition.InitParameter(u"公開フラグ", 0);
    query.AddCondition(condition);
    condition.InitJoin(u"");
    query.AddCondition(condition);
    condition.InitSort(false, u"");
    // Nine conditions come before these, so the ten sort slots fill positions 9 to 18.
    for (int i = 0; i < QDQ_SORT_COUNT; ++i) query.AddCondition(condition);
}

}  // namespace zelk
