#pragma once
// QDataSetQuery is one search of a data set: its layout marker, its name, the
// text that is run, and the conditions from which the product-data layer
// builds that text. Once run it also carries the result (owned by the query,
// built and read by the product-data layer) and four lists of result
// positions: the visible records, the recommendations, the pickups and the
// exclusions. Only the marker, the texts and the conditions are stored.
//
// A data set keeps its queries by value; a query names the data set that
// holds it (m_pOwner), which must always be that very data set.

#include "model/QCondition.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace zelk {

class QArchive;
class QDataSet;
class QQueryResultData;

// A list of result positions of one query, bounded to kCapacity entries so
// that no result can make it grow without limit. It grows as entries come;
// a hashed index of its entries answers Contains and AddUnique.
class QRecordIdList {
public:
    static constexpr int kCapacity = 300000;

    int GetCount() const { return static_cast<int>(m_ids.size()); }
    // The entry at the index, -1 outside the list.
    std::int32_t GetAt(int nIndex) const;
    const std::vector<std::int32_t>& GetIds() const { return m_ids; }

    // Appends the entry; false (nothing added) when the list is full.
    bool Append(std::int32_t nId);
    // Appends the entry unless it is present already; returns the count.
    // A full list takes nothing more.
    int AddUnique(std::int32_t nId);
    bool Contains(std::int32_t nId) const;
    // Ascending, as signed 32-bit values.
    void SortAscending();
    void Clear() {
        m_ids.clear();
        m_index.clear();
    }

    bool operator==(const QRecordIdList& other) const { return m_ids == other.m_ids; }

private:
    std::vector<std::int32_t> m_ids;
    std::unordered_set<std::int32_t> m_index;
};

// Indexes of the four record lists of a query.
inline constexpr int QRL_VISIBLE = 0;
inline constexpr int QRL_RECOMMENDATION = 1;
inline constexpr int QRL_PICKUP = 2;
inline constexpr int QRL_EXCLUSION = 3;

class QDataSetQuery {
public:
    // An empty query: marker 0, empty texts, no conditions, no owner, no
    // result, empty record lists.
    QDataSetQuery();
    // Copies are deep: the copy owns copies of the conditions.
    QDataSetQuery(const QDataSetQuery& source);
    QDataSetQuery& operator=(const QDataSetQuery& source);
    QDataSetQuery(QDataSetQuery&& source) noexcept;
    QDataSetQuery& operator=(QDataSetQuery&& source) noexcept;
    virtual ~QDataSetQuery();

    // Empties both texts, deletes the conditions, empties the record lists
    // and drops the result. The marker and the owner stay.
    void Reset();

    // Resets this query, then copies the marker, both texts, the owner, the
    // conditions (each a new copy), the record lists and the result (as the
    // product-data layer copies results). Returns this query.
    QDataSetQuery& Assign(const QDataSetQuery& source);

    // The query record: marker, name, text, the condition count and each
    // condition's record. False for an archive of the other direction or
    // one that has failed.
    virtual bool Store(QArchive& ar) const;
    // Resets the query, makes pOwner its owner and reads a record. False
    // when the archive fails (counts are checked against the bytes left).
    virtual bool Load(QArchive& ar, QDataSet* pOwner);

    // Appends a copy of the condition (the caller keeps its own); returns
    // the new count.
    int AddCondition(const QCondition& condition);
    // Null for an index outside the list.
    QCondition* GetCondition(int nIndex) const;
    int GetConditionCount() const { return static_cast<int>(m_conditions.size()); }
    // Deletes condition nIndex (the later ones move up); the new count, -1
    // (nothing changed) outside the list.
    int RemoveConditionAt(int nIndex);

    // Turns the active conditions into filter text and stores it as the
    // text that is run; done by the product-data services (false when none
    // are installed). The owner must be set first.
    bool BuildFilterText();

    // Empties the four record lists.
    void ClearRecordLists();

    QRecordIdList& GetRecordList(int nList) { return m_recordLists[static_cast<std::size_t>(nList)]; }
    const QRecordIdList& GetRecordList(int nList) const { return m_recordLists[static_cast<std::size_t>(nList)]; }

    // The result of the last run, null before the first. The product-data
    // layer owns its content; the query only keeps and copies it.
    QQueryResultData* GetResult() const { return m_pResult.get(); }
    void SetResult(std::unique_ptr<QQueryResultData> pResult);

    // 0 in a new query; 1 once the query has its default layout.
    std::int32_t m_nQueryFlag = 0;
    // The query's name ("SQL " and the data source's prefix for the default
    // layout).
    std::u16string m_strSql;
    // The text that is run: the default layout's SQL statement at first,
    // then the filter text built from the conditions.
    std::u16string m_strFilter;
    std::vector<std::unique_ptr<QCondition>> m_conditions;
    QDataSet* m_pOwner = nullptr;  // not owned

private:
    std::unique_ptr<QQueryResultData> m_pResult;
    std::array<QRecordIdList, 4> m_recordLists;
};

}  // namespace zelk
