#pragma once
// QDataSet is a selection of the products of its data object's database: its
// queries (query 0 is the one that pages, marks and child data sets use) and
// child data sets that search within its result. This class keeps, stores,
// copies and shows them; running the queries and reading their results go
// to the product-data services (QProductData.h).

#include "model/QChildList.h"
#include "model/QDataSetQuery.h"
#include "model/QNode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

// Filter kinds of a data set (the sub-kind byte of its flags).
inline constexpr std::uint32_t QDATASET_SQL = 1;       // "一般 SQL"
inline constexpr std::uint32_t QDATASET_SIMPLE = 2;    // "簡単絞込み"
inline constexpr std::uint32_t QDATASET_ZELMART = 4;   // "Zelmart絞込み": the product filter

// The property code that the data set form binds to the filter kind; the
// data set's own SetProperty and GetProperty do not answer it.
inline constexpr std::uint32_t QP_DATASET_FILTER_KIND = 0x80000000;

// Tree icons: item, selected item, disabled item.
inline constexpr int QDATASET_IMAGE = 25;
inline constexpr int QDATASET_IMAGE_SELECTED = 24;
inline constexpr int QDATASET_IMAGE_DISABLED = 26;

class QDataSet : public QNode {
public:
    QDataSet();
    ~QDataSet() override;

    // Detaches a child data set (and only a data set); null otherwise.
    std::unique_ptr<QNode> RemoveChild(QNode* pChild) override;
    int GetImageIndex(bool bNormal) const override;
    // The node defaults with kind QK_DATASET; no queries, no children.
    void Init() override;

    // The child count and each child's record, then the query count and
    // each query's record.
    bool StoreMembers(QArchive& ar) override;
    // Empties the queries and reads the members. A child keeps the parent
    // identifier and modification time of its record; every child and
    // query is owned by this data set. Damaged input fails the archive.
    bool LoadMembers(QArchive& ar) override;

    bool AddToTree(QTreeItem parent, QTreeSink& tree, std::vector<QTreeItem>& items) override;
    QNode* FindById(const QObjectId& id) override;

    // A data set has no properties of its own: 0 and false for every code.
    int SetProperty(std::uint32_t nCodes, std::u16string_view text) override;
    bool GetProperty(std::uint32_t nCode, std::u16string& out) const override;

    // Assign, for the deep copies of the child lists.
    void AssignFrom(const QNode& source) override;

    // A new data set: Init, name and title "データセット", filter kind 4. It
    // has no query yet.
    void InitNew();

    // Common fields, child data sets deep-copied, queries copied with their
    // conditions; identifiers kept. Every copied query names this data set
    // as its owner. Returns this data set.
    QDataSet& Assign(const QDataSet& source);

    // New identifiers for this data set and its whole subtree, pre-order;
    // each child is re-parented to this data set first. Not stamped itself.
    void AssignNewIds();

    // Appends a child data set and takes it over (pDataSet is then null);
    // returns the new count. Anything that is not a data set, and a data set
    // that this one lies below, is refused with -1 and stays with the caller.
    int AddDataSet(std::unique_ptr<QNode>& pDataSet);

    std::uint32_t GetFilterKind() const { return GetSubKind(); }
    // Sets the filter kind 1, 2 or 4 and stamps; false (nothing changed) for
    // any other value.
    bool SetFilterKind(std::uint32_t nKind);
    // True for the product filter kind (bit 4).
    bool IsProductFilter() const { return (GetSubKind() & QDATASET_ZELMART) != 0; }

    // Appends this data set, then each child's subtree in order (pre-order).
    void CollectDataSets(std::vector<QNode*>& out);

    int GetQueryCount() const { return static_cast<int>(m_queries.size()); }
    // Null for an index outside the list. A pointer stays valid until the
    // query list changes.
    QDataSetQuery* GetQuery(int nIndex);
    const QDataSetQuery* GetQuery(int nIndex) const;
    // Appends an empty query owned by this data set; returns it.
    QDataSetQuery& AddQuery();
    // Appends a query of that name and text owned by this data set; the new
    // query count, 0 (nothing added) when either text is empty.
    int AddQuery(std::u16string_view name, std::u16string_view text);

    // Empties the four record lists of query 0, when there is one.
    void ClearMarkedLists();

    // The data object above this data set (the first of kind QK_DATA up the
    // parent links), null when there is none.
    QNode* FindDataObject() const;

    // ---- Product-data services (QProductData.h) ----
    // Without services installed these give "nothing there": -1, false or
    // no change.

    // Runs query n; the match count, -1 when there is no query n or no
    // database to run it on.
    int RunQuery(int nQuery);
    // Match count of query n, -1 when there is no query n.
    int GetResultCount(int nQuery) const;
    // The named field of the record at a result position of query n.
    bool GetResultField(int nQuery, int nPosition, std::u16string_view field, std::u16string& out);
    // Rebuilds the record lists of query 0 from the product marks.
    void UpdateMarkedRecordLists();
    // Removes from query n the genre, shop or maker conditions that name
    // entries no longer in the current lists, telling the user about each.
    void PruneGenreConditions(int nQuery);
    void PruneShopConditions(int nQuery);
    void PruneMakerConditions(int nQuery);

    std::vector<QDataSetQuery> m_queries;
    QChildList<QDataSet> m_dataSets;
};

// Replaces the data sets of dst by deep copies of those of src (QDataSet's
// Assign), each added with its source's parent as owner; returns dst.
QChildList<QDataSet>& CopyDataSetsFrom(QChildList<QDataSet>& dst, const QChildList<QDataSet>& src);

}  // namespace zelk
