/*
 * Answers the model's product-data calls by passing them to the query runner, the database pool
 * and the list checks. The runner works on the same pool that OpenDataSources fills and that the
 * change stamp and EndReads walk slot by slot. OpenDataSources gives the runner its workspace,
 * while LoadProductLists sets the one whose lists the Prune calls use.
 */
#include "productdata/QProductDataServices.h"

#include "model/QWorkspace.h"
#include "model/util/QNotifier.h"
#include "productdata/QFilterTextBuilder.h"
#include "productdata/QDaoDatabase.h"
#include "productdata/QListRecheck.h"
#include "productdata/QProductDatabase.h"

namespace zelk {

// Another installed instance is left in place; only a pointer to this object is cleared.
QProductDataServices::~QProductDataServices() {
    if (GetProductData() == this) SetProductData(nullptr);
}

int QProductDataServices::RunQuery(QDataSet& dataSet, int nQuery) { return m_runner.RunQuery(dataSet, nQuery); }

bool QProductDataServices::GetResultField(QDataSet& dataSet, int nQuery, int nPosition, std::u16string_view field,
                                          std::u16string& out) {
    return m_runner.GetResultField(dataSet, nQuery, nPosition, field, out);
}

bool QProductDataServices::BuildFilterText(QDataSetQuery& query) { return BuildQueryFilterText(query); }

void QProductDataServices::UpdateMarkedRecordLists(QDataSet& dataSet) {
    QDataSetRunner::UpdateMarkedRecordLists(dataSet);
}

// The zelk:: prefix is needed: inside the class the member of the same name hides the free
// function.
void QProductDataServices::PruneGenreConditions(int nQuery, QDataSet& dataSet) {
    if (m_pListWorkspace) zelk::PruneGenreConditions(m_pListWorkspace->m_pGenreRoot.get(), nQuery, dataSet);
}

void QProductDataServices::PruneShopConditions(int nQuery, QDataSet& dataSet) {
    if (m_pListWorkspace) zelk::PruneShopConditions(m_pListWorkspace->m_shopList, nQuery, dataSet);
}

void QProductDataServices::PruneMakerConditions(int nQuery, QDataSet& dataSet) {
    if (m_pListWorkspace) zelk::PruneMakerConditions(m_pListWorkspace->m_makerList, nQuery, dataSet);
}

// The workspace is remembered even when loading fails, and it must outlive its use here because
// only a pointer is kept.
int QProductDataServices::LoadProductLists(QWorkspace& workspace) {
    m_pListWorkspace = &workspace;
    return LoadProductListFiles(workspace) ? 1 : 0;
}

// Calls nest: with two BeginReads, only the first turns sharing on and only the second EndReads
// turns it off.
void QProductDataServices::BeginReads() {
    if (m_nReadDepth++ == 0) m_runner.SetSharedReads(true);
}

void QProductDataServices::EndReads() {
    // An EndReads without a matching BeginReads returns here, so the depth never goes negative.
    if (m_nReadDepth == 0 || --m_nReadDepth > 0) return;
    m_runner.SetSharedReads(false);
    for (int i = 0; i < kMaxDatabaseSlots; ++i)
        if (QDaoDatabase* pDatabase = m_pool.GetSlot(i)->m_productRecordset.GetDatabase()) pDatabase->EndReadBatch();
}

QDatabaseSlot* QProductDataServices::FindDatabaseSlot(std::u16string_view sourceCode) {
    return m_pool.FindSlot(sourceCode);
}

// Each step depends on the stamp so far, so the order of slots counts as well as their values.
// Unsigned overflow simply wraps.
std::optional<std::uint64_t> QProductDataServices::GetChangeStamp() const {
    std::uint64_t stamp = 1469598103934665603ull;
    const auto mix = [&stamp](std::uint64_t value) { stamp = (stamp ^ value) * 1099511628211ull; };
    mix(m_nChanges);
    for (int i = 0; i < kMaxDatabaseSlots; ++i) {
        const QDatabaseSlot& slot = *m_pool.GetSlot(i);
        mix(slot.m_memoryTable.GetGeneration());
        mix(static_cast<std::uint64_t>(slot.m_nProductDatabaseId));
    }
    return stamp;
}

// The blank databases come before the pool set-up; without a root folder that step is skipped and
// the pool is still set up.
void QProductDataServices::OpenDataSources(QWorkspace& workspace) {
    m_runner.SetWorkspace(&workspace);
    if (!workspace.m_strRootFolder.empty()) {
        const std::u16string folder =
            workspace.m_strRootFolder + OtherFolderName() + u"\\" + DataSourceFolderName();
        bool bOk = true;
        std::u16string error;
        CreateMissingBlankDatabases(folder, workspace.m_dataSources, bOk, error);
        if (!bOk) NotifyUser(error, QMB_OK | QMB_ICONWARNING);
    }
    m_pool.OpenDataSources(workspace);
}

void InstallProductDataServices() {
    // Built on the first call only; a later call installs the same object again.
    static QProductDataServices services;
    SetProductData(&services);
}

}  // namespace zelk
