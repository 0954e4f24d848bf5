#pragma once
// The product filter editor without its window: it reads the fixed condition
// layout of a product filter data set's first query into what the editor's
// controls show, writes the controls back into the conditions and rebuilds
// the filter text, keeps the sort rows, the bits words of the genre, shop
// and maker entries, and the product marks (pairs of product id and mark
// bits in the mark condition).
//
// The editor works on the data set itself, not on a copy: every store, mark
// change and sort move changes the data set at once.

#include "model/QCondition.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QDataSet;
class QDataSetQuery;
class QGenreNameList;
class QQueryResult;
struct QNameChoiceList;

// One row of the sort list: a product field, its order and its check box.
struct QSortRow {
    std::u16string m_strField;
    bool m_bDescending = false;
    bool m_bChecked = true;

    bool operator==(const QSortRow&) const = default;
};

// The fields the sort list offers, and the limit of its rows.
inline constexpr const char16_t* kSortFields[] = {u"商品ID", u"価格", u"商品名", u"キャッチコピー", u"ショップ名",
                                                  u"メーカー名"};
inline constexpr int QFILTER_SORT_LIMIT = 10;
inline constexpr char16_t kSortLimitMessage[] = u"ソート条件は１０項目までしか登録できません。";
inline constexpr char16_t kCleanRefusedMessage[] =
    u"商品データを読み込めなかったため、クリーニングは行いませんでした。印はそのまま残っています。";

// What the editor's controls hold. The genre, shop and maker entries are not
// here: their lists show the conditions' own string lists.
struct QFilterEditorControls {
    bool m_bProductNameOn = false;
    std::u16string m_strProductName;
    bool m_bCatchCopyOn = false;
    std::u16string m_strCatchCopy;
    bool m_bPriceOn = false;
    std::int32_t m_nPriceLower = 0;
    std::int32_t m_nPriceUpper = 10000;
    bool m_bGenreOn = false;
    bool m_bShopOn = false;
    bool m_bMakerOn = false;
    bool m_bFlagsOn = false;
    bool m_bExcludeNoStock = false;
    bool m_bExcludeUnpublished = false;
    // The sort section's switch only enables its controls: the rows are
    // stored either way.
    bool m_bSortOn = true;
    std::vector<QSortRow> m_sortRows;
};

// One product of a mark list: its name and its product id.
struct QMarkListItem {
    std::u16string m_strName;
    std::int32_t m_nProductId = 0;
};

class QFilterEditorModel {
public:
    explicit QFilterEditorModel(QDataSet* pDataSet = nullptr) : m_pDataSet(pDataSet) {}

    QDataSet* GetDataSet() const { return m_pDataSet; }
    // A data set of the product filter kind: only then does the editor load,
    // store or search anything.
    bool IsEditable() const;
    // Query 0 of an editable data set, null otherwise.
    QDataSetQuery* GetQuery() const;
    // Condition n of query 0, null when the query has none there.
    QCondition* GetCondition(int nIndex) const;

    // Gives the data set a query when it has none and query 0 the default
    // layout when it lacks it, then reads the conditions into controls.
    // Loading only switches sections on: a section whose condition is
    // inactive keeps the switch it had. The sort section is always on.
    // False (controls untouched) when the data set is not editable.
    bool Load(QFilterEditorControls& controls);
    // Writes the controls into the conditions (the genre, shop and maker
    // fragments built from their entries) and rebuilds query 0's filter
    // text. False when nothing could be stored, or a condition could not be
    // written safely (the user has been told which).
    bool Store(const QFilterEditorControls& controls);

    // The rows of the leading used sort conditions.
    std::vector<QSortRow> LoadSortRows() const;
    // Clears the ten sort conditions, then writes the rows into them in
    // order (rows beyond the tenth are not stored).
    void StoreSortRows(const std::vector<QSortRow>& rows);
    // Swaps the stored sort conditions of row s with the row above (below);
    // the first row trades places with the last and the other way round.
    // False when there is nothing to move.
    bool MoveSortRow(int nRow, int nRowCount, bool bUp);
    // Removes the sort condition of the row; a blank one is appended so
    // that the block keeps its ten conditions.
    bool DeleteSortRow(int nRow);

    // ---- Genre, shop and maker entries ----
    // The combo selections of a genre entry's bits word: connection 0
    // "または", 1 "かつ"; affirm 0 "肯定", 1 "否定"; -1 where the bits say
    // nothing (the combo keeps its selection).
    static void GenreCombos(std::int32_t nBits, int& nConnection, int& nAffirm);
    static std::int32_t GenreBits(int nConnection, int nAffirm);
    // Shop and maker entries: 0 "肯定" (0x10), 1 "否定" (0x20).
    static int NameCombo(std::int32_t nBits);
    static std::int32_t NameBits(int nSelection);
    // The bits word of entry i of a list condition, every bit set when the
    // condition has no word there.
    static std::int32_t EntryBits(const QCondition& condition, int nIndex);
    // Removes entry i and its bits word; false outside the list.
    static bool RemoveEntry(QCondition& condition, int nIndex);
    // After a name choice replaced the condition's strings: one bits word
    // per string, the word the same name had before, affirm for a new name.
    static void MatchNameBits(QCondition& condition, const std::vector<std::u16string>& previousTexts,
                              const std::vector<std::int32_t>& previousBits);

    // ---- Search ----
    // Stores the controls and runs query 0; the match count (-1 without a
    // database). The marked record lists follow the new result.
    int Search(const QFilterEditorControls& controls);
    // The match count of query 0's last run, 0 before any.
    int GetMatchCount() const;
    // Query 0's result as the runner keeps it, null before the first run.
    QQueryResult* GetResult() const;
    // OK: a last store and run of query 0 (its first children's chain
    // too), then the marked record lists of the data set and its children.
    void Finish(const QFilterEditorControls& controls);

    // ---- Product marks ----
    // The check box of a product's mark was switched: the pair of the id
    // gains or loses the bit (a pair without bits is removed, a new one is
    // added only when checked); the record lists follow. An empty id text
    // changes nothing.
    void SetMark(std::u16string_view idText, std::int32_t nBit, bool bChecked);
    // The bits of a product, 0 when it has no pair.
    std::int32_t GetMarkBits(std::int32_t nProductId) const;
    // Clears the bit of one product, or of every product; the record lists
    // follow.
    void RemoveMark(std::int32_t nProductId, std::int32_t nBit);
    void RemoveMarkFromAll(std::int32_t nBit);
    // Stores the controls, searches, and clears the bit of every product
    // that is not in the result. A search that cannot read the products
    // clears nothing (the user is told).
    void CleanMarks(std::int32_t nBit, const QFilterEditorControls& controls);
    void UpdateMarkedRecordLists();
    // The products of a record list of query 0 (QRL_RECOMMENDATION ...).
    std::vector<QMarkListItem> MarkListItems(int nList) const;

private:
    // Clears the bit in the pair at k (removing a pair left without bits).
    void ClearBitAt(std::vector<std::int32_t>& pairs, std::size_t k, std::int32_t nBit);

    QDataSet* m_pDataSet;  // not owned
};

// The shop or maker list as the name choice dialog offers it: the names
// with their selected flags, and one group per genre key.
QNameChoiceList MakeNameChoiceList(const QGenreNameList& list);

}  // namespace zelk
