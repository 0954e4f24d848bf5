#pragma once
// Runs data sets over the in-memory product tables of the database pool:
// query n of a data set is evaluated over the table of its data object's
// slot (loaded on the first run of any data set of that data source),
// within the result of its parent data set's query 0 when it is nested, and
// then the chain of its first child data sets is run again, top down. The
// product marks of a product filter data set (pairs of product id and mark
// bits in condition 8 of query 0) become its record lists; the fields of a
// result's records are read through the slot's product record set.
//
// A data set whose database cannot be read selects nothing; the user is
// told once per data source until the pool is set up again. The text of an
// SQL data set must be one statement that only reads: it is checked against
// the product database (never run there), and a write or a second statement
// is refused, told, and selects nothing.
//
// User-interface thread only, like the pool.

#include "productdata/QDefaultQuery.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zelk {

class QData;
class QDataSet;
class QDatabasePool;
class QDatabaseSlot;
class QMemoryTable;
class QQueryResult;
class QWorkspace;

// Mark bits of the mark condition; an exclusion wins over the others.
inline constexpr std::int32_t QMARK_RECOMMENDATION = 0x100;
inline constexpr std::int32_t QMARK_PICKUP = 0x10;
inline constexpr std::int32_t QMARK_EXCLUSION = 1;

class QDataSetRunner {
public:
    explicit QDataSetRunner(QDatabasePool& pool) : m_pool(pool) {}

    // The workspace whose progress state the table loads report to.
    void SetWorkspace(QWorkspace* pWorkspace) { m_pWorkspace = pWorkspace; }
    // While set, a result field is read inside a read of its product
    // database that stays open (QDaoDatabase::BeginReadBatch) until whoever
    // set it ends the reads.
    void SetSharedReads(bool bShared) { m_bSharedReads = bShared; }

    // Query n's match count; -1 when the data set has no query n, no data
    // object above it or no slot.
    int RunQuery(QDataSet& dataSet, int nQuery);
    // Runs query n of the chain of first child data sets, top down.
    void RunChildQueries(QDataSet& dataSet, int nQuery);
    // Rebuilds the four record lists of query 0 of a product filter data
    // set from its marks and its parent's.
    static void UpdateMarkedRecordLists(QDataSet& dataSet);
    // The named field of the record at a result position of query n.
    bool GetResultField(QDataSet& dataSet, int nQuery, int nPosition, std::u16string_view field,
                        std::u16string& out);

    // The result of query n as the runner keeps it, null before its first
    // run.
    static QQueryResult* ResultOf(QDataSet& dataSet, int nQuery);

private:
    // Evaluates query n of this data set alone.
    int RunOne(QDataSet& dataSet, int nQuery);
    // Loads the slot's table when it is not loaded; false (told once) when
    // its database cannot be read.
    bool EnsureTable(QDatabaseSlot& slot, const QDataSet& dataSet);

    QDatabasePool& m_pool;
    QWorkspace* m_pWorkspace = nullptr;
    bool m_bSharedReads = false;
    // The slots whose failure was told, with the table generation then.
    std::unordered_map<const QDatabaseSlot*, std::uint64_t> m_toldFailures;
};

// The data object above a data set, null when there is none.
QData* FindDataObjectOf(const QDataSet& dataSet);
// The in-memory product table of the data object's slot (the slot resolved
// first when none is bound), null when it has no slot.
QMemoryTable* GetMemoryTable(QData& data);

}  // namespace zelk
