#pragma once
// The product-data layer's side of the model's QProductData: it owns the
// database pool and answers the model's calls from it. The program installs
// one at start-up, before the settings load opens the data sources.
//
// Data sets run and read their results through the pool's in-memory tables
// (QDataSetRunner), their conditions become filter text (QFilterTextBuilder),
// and the genre, shop and maker lists are loaded, rebuilt and checked against
// data sets (QProductListFiles, QProductListRebuild, QListRecheck).

#include "model/QProductData.h"
#include "productdata/QDataSetRunner.h"
#include "productdata/QDatabasePool.h"
#include "productdata/QProductListRebuild.h"

namespace zelk {

class QProductDataServices : public QProductData {
public:
    QProductDataServices() : m_runner(m_pool) {}
    // Uninstalls itself when it is the installed one.
    ~QProductDataServices() override;

    int RunQuery(QDataSet& dataSet, int nQuery) override;
    bool GetResultField(QDataSet& dataSet, int nQuery, int nPosition, std::u16string_view field,
                        std::u16string& out) override;
    bool BuildFilterText(QDataSetQuery& query) override;
    void UpdateMarkedRecordLists(QDataSet& dataSet) override;
    void PruneGenreConditions(int nQuery, QDataSet& dataSet) override;
    void PruneShopConditions(int nQuery, QDataSet& dataSet) override;
    void PruneMakerConditions(int nQuery, QDataSet& dataSet) override;
    QDatabaseSlot* FindDatabaseSlot(std::u16string_view sourceCode) override;
    // Changes whenever a slot's table is loaded or emptied (every set-up of
    // the pool empties them), a slot gets another database, or a writer
    // tells of a change (NoteProductDataChanged).
    std::optional<std::uint64_t> GetChangeStamp() const override;
    void BeginReads() override;
    void EndReads() override;
    // For whoever writes product rows or their in-memory copies in place.
    void NoteProductDataChanged() { ++m_nChanges; }

    // Makes the blank databases the update and the import copy from (in the
    // root's "other\data_source") where they are missing, then sets up the
    // pool. A blank database that cannot be made is told to the user; the
    // set-up goes on.
    void OpenDataSources(QWorkspace& workspace) override;

    QDatabasePool& GetPool() { return m_pool; }

    // The genre tree and the shop and maker lists, read from their files
    // into the workspace; the re-checks of data sets use that workspace's
    // lists from then on (without it they check nothing).
    int LoadProductLists(QWorkspace& workspace) override;
    // The list rebuild on its worker thread (QProductListRebuild.h).
    bool StartProductListRebuild(QWorkspace& workspace) { return m_listRebuild.Start(workspace); }
    bool FinishProductListRebuild() { return m_listRebuild.Finish(); }

private:
    QDatabasePool m_pool;
    QWorkspace* m_pListWorkspace = nullptr;  // not owned
    QProductListRebuild m_listRebuild;
    QDataSetRunner m_runner;
    std::uint64_t m_nChanges = 0;
    int m_nReadDepth = 0;
};

// Installs the program's one set of product-data services (made on first
// use, living until the process ends).
void InstallProductDataServices();

}  // namespace zelk
