#pragma once
// QProductData stands for the product-data services that the project model
// calls: running data-set queries and reading their results, building filter
// text from conditions, the product-mark lists, the re-check of list
// conditions and finding the open database of a data source. The product-data
// layer implements it and installs its implementation once at start-up; until
// then (and in tests of the model alone) the model's calls answer "nothing
// there".
//
// Everything here runs on the user-interface thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zelk {

class QDataSet;
class QDataSetQuery;
class QDatabaseSlot;
class QWorkspace;

// The result of a query as the product-data layer builds it. The query owns
// it and copies it with Clone (a copy of a result keeps what the result was
// built for, not its rows, which come back with the next run).
class QQueryResultData {
public:
    virtual ~QQueryResultData() = default;
    virtual std::unique_ptr<QQueryResultData> Clone() const = 0;
    // The number of matching records.
    virtual int GetMatchCount() const = 0;
};

class QProductData {
public:
    virtual ~QProductData() = default;

    // Runs query n of the data set (and the chain of its first children);
    // the match count, -1 when there is no query n or no database slot.
    virtual int RunQuery(QDataSet& dataSet, int nQuery) = 0;
    // Reads the named field of the record at a result position of query n
    // as text; false when it cannot be read.
    virtual bool GetResultField(QDataSet& dataSet, int nQuery, int nPosition, std::u16string_view field,
                                std::u16string& out) = 0;
    // Builds the filter text of the query's active conditions into the
    // query's text; the query's owner is set.
    virtual bool BuildFilterText(QDataSetQuery& query) = 0;
    // Rebuilds the four record lists of query 0 of a product filter data set
    // from its marks.
    virtual void UpdateMarkedRecordLists(QDataSet& dataSet) = 0;
    // Removes the genre, shop or maker conditions of query n that name
    // entries no longer in the current lists, telling the user.
    virtual void PruneGenreConditions(int nQuery, QDataSet& dataSet) = 0;
    virtual void PruneShopConditions(int nQuery, QDataSet& dataSet) = 0;
    virtual void PruneMakerConditions(int nQuery, QDataSet& dataSet) = 0;
    // The pool slot of the data source with exactly that prefix, null when
    // there is none (no such source, an index of 10 or more, no pool yet).
    virtual QDatabaseSlot* FindDatabaseSlot(std::u16string_view sourceCode) = 0;

    // A number that changes whenever anything these services answer may
    // have changed (the rows, their fields, the match counts, the lists):
    // a page is taken from its earlier build only while the number is the
    // same. No number (the default) means the services cannot tell, and
    // every page is then built afresh.
    virtual std::optional<std::uint64_t> GetChangeStamp() const { return std::nullopt; }

    // A build of pages brackets its reads with these (they nest). Between
    // them the services may keep each product database in one read of its
    // own, so that reading record after record does not begin and end a
    // read each time; writers on other connections wait until EndReads.
    virtual void BeginReads() {}
    virtual void EndReads() {}

    // ---- The start-up load (QWorkspace::LoadSettings) ----
    // Binds the database pool to the workspace's data sources and opens each
    // source's product and user databases (at most 10 slots). Without an
    // implementation there is nothing to open.
    virtual void OpenDataSources(QWorkspace& /*workspace*/) {}
    // Reads the genre tree, the shop list and the maker list of the data
    // source "ZELK" from its data folder into the workspace; 1 only when all
    // three files exist and load, else 0 (also without an implementation).
    virtual int LoadProductLists(QWorkspace& /*workspace*/) { return 0; }
};

// The installed services (not owned); null uninstalls them.
void SetProductData(QProductData* pServices);
QProductData* GetProductData();

}  // namespace zelk
