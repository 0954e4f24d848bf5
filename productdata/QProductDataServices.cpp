#include "productdata/QProductDataServices.h"

#include "model/QWorkspace.h"
#include "model/util/QNotifier.h"
#include "productdata/QFilterTextBuilder.h"
#include "productdata/QListRecheck.h"
#include "productdata/QProductDatabase.h"

namespace zelk {

QProductDataServices::~QProductDataServices() {
    if (GetProductData() == this) SetProductData(nullptr);
}

int QProductDataServices::RunQuery(QDataSet&, int) { return -1; }

bool QProductDataServices::GetResultField(QDataSet&, int, int, std::u16string_view, std::u16string&) {
    return false;
}

bool QProductDataServices::BuildFilterText(QDataSetQuery& query) { return BuildQueryFilterText(query); }

void QProductDataServices::UpdateMarkedRecordLists(QDataSet&) {}

void QProductDataServices::PruneGenreConditions(int nQuery, QDataSet& dataSet) {
    if (m_pListWorkspace) zelk::PruneGenreConditions(m_pListWorkspace->m_pGenreRoot.get(), nQuery, dataSet);
}

void QProductDataServices::PruneShopConditions(int nQuery, QDataSet& dataSet) {
    if (m_pListWorkspace) zelk::PruneShopConditions(m_pListWorkspace->m_shopList, nQuery, dataSet);
}

void QProductDataServices::PruneMakerConditions(int nQuery, QDataSet& dataSet) {
    if (m_pListWorkspace) zelk::PruneMakerConditions(m_pListWorkspace->m_makerList, nQuery, dataSet);
}

int QProductDataServices::LoadProductLists(QWorkspace& workspace) {
    m_pListWorkspace = &workspace;
    return LoadProductListFiles(workspace) ? 1 : 0;
}

QDatabaseSlot* QProductDataServices::FindDatabaseSlot(std::u16string_view sourceCode) {
    return m_pool.FindSlot(sourceCode);
}

void QProductDataServices::OpenDataSources(QWorkspace& workspace) {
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
    static QProductDataServices services;
    SetProductData(&services);
}

}  // namespace zelk
