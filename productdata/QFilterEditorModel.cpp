/*
 * Moves a product filter's settings between the editor's controls and the conditions of query 0,
 * and edits sort rows and product marks there in place. Conditions are found by fixed position
 * through GetCondition, which gives null when the data set is not editable, so the methods test
 * the pointer. Load should come first: it creates the query and its layout, while Store writes
 * into what exists. Search, Finish and CleanMarks store before they run the query, so the result
 * matches the controls. Mark changes end with a refresh of the marked record lists, which
 * MarkListItems reads.
 */
#include "productdata/QFilterEditorModel.h"

#include "model/QDataSet.h"
#include "model/QGenreNameList.h"
#include "model/QNameChoice.h"
#include "model/QNodeKinds.h"
#include "model/util/QNotifier.h"
#include "model/util/StringUtil.h"
#include "productdata/QDataSetRunner.h"
#include "productdata/QDefaultQuery.h"
#include "productdata/QFilterTextBuilder.h"
#include "productdata/QQueryResult.h"

#include <algorithm>
#include <unordered_set>

namespace zelk {

namespace {

constexpr char16_t kOrderAscending[] = u"昇順";

// Writes a keyword section: switched on, the text is stored and the
// condition takes part (also with an empty text); off, it keeps its text.
void StoreKeywords(QCondition* pCondition, bool bOn, const std::u16string& text) {
    if (!pCondition) return;
    if (bOn) pCondition->m_strValue = text;
    pCondition->m_bActive = bOn ? 1 : 0;
}

using FragmentBuilder = bool (*)(const QCondition&, std::u16string&, std::u16string&);

bool GenreFragment(const QCondition& c, std::u16string& out, std::u16string& error) {
    return QFilterTextBuilder::BuildGenreFragment(c, out, error);
}
bool ShopFragment(const QCondition& c, std::u16string& out, std::u16string& error) {
    return QFilterTextBuilder::BuildNameFragment(c, u"ショップ名", out, error);
}
bool MakerFragment(const QCondition& c, std::u16string& out, std::u16string& error) {
    return QFilterTextBuilder::BuildNameFragment(c, u"メーカー名", out, error);
}

// Writes a genre, shop or maker section: on, its fragment becomes the value
// text and the condition takes part when the fragment says anything; off,
// the text is emptied. A name that cannot be written leaves the condition
// out and is reported in refusals.
void StoreList(QCondition* pCondition, bool bOn, FragmentBuilder build, std::vector<std::u16string>& refusals) {
    if (!pCondition) return;
    // Switched off up front, so both early returns below leave the condition out of the filter.
    pCondition->m_bActive = 0;
    if (!bOn) {
        pCondition->m_strValue.clear();
        return;
    }
    std::u16string fragment;
    std::u16string error;
    if (!build(*pCondition, fragment, error)) {
        // Emptying the text keeps a fragment from an earlier store from lingering beside entries
        // it no longer matches.
        pCondition->m_strValue.clear();
        refusals.push_back(error);
        return;
    }
    pCondition->m_strValue = fragment;
    pCondition->m_bActive = fragment.empty() ? 0 : 1;
}

}  // namespace

bool QFilterEditorModel::IsEditable() const {
    return m_pDataSet && m_pDataSet->m_nKind == QK_DATASET && m_pDataSet->IsProductFilter();
}

QDataSetQuery* QFilterEditorModel::GetQuery() const { return IsEditable() ? m_pDataSet->GetQuery(0) : nullptr; }

QCondition* QFilterEditorModel::GetCondition(int nIndex) const {
    const QDataSetQuery* pQuery = GetQuery();
    return pQuery ? pQuery->GetCondition(nIndex) : nullptr;
}

bool QFilterEditorModel::Load(QFilterEditorControls& controls) {
    if (!IsEditable()) return false;
    if (m_pDataSet->GetQueryCount() == 0) m_pDataSet->AddQuery();
    QDataSetQuery& query = *m_pDataSet->GetQuery(0);
    // Must run before the reads below, which rely on each condition standing at its fixed
    // position. A query whose flag is already 1 is left as it is.
    if (query.m_nQueryFlag != 1) InitDefaultQuery(query, m_pDataSet);

    auto switchOn = [](const QCondition* pCondition, bool& bSwitch) {
        if (pCondition && pCondition->m_bActive) bSwitch = true;
    };
    if (const QCondition* p = GetCondition(QDQ_PRODUCT_NAME)) {
        controls.m_strProductName = p->m_strValue;
        switchOn(p, controls.m_bProductNameOn);
    }
    if (const QCondition* p = GetCondition(QDQ_CATCH_COPY)) {
        controls.m_strCatchCopy = p->m_strValue;
        switchOn(p, controls.m_bCatchCopyOn);
    }
    if (const QCondition* p = GetCondition(QDQ_PRICE)) {
        controls.m_nPriceLower = p->m_nMin;
        controls.m_nPriceUpper = p->m_nMax;
        switchOn(p, controls.m_bPriceOn);
    }
    switchOn(GetCondition(QDQ_GENRE), controls.m_bGenreOn);
    switchOn(GetCondition(QDQ_SHOP), controls.m_bShopOn);
    switchOn(GetCondition(QDQ_MAKER), controls.m_bMakerOn);
    const QCondition* pStock = GetCondition(QDQ_STOCK);
    const QCondition* pPublished = GetCondition(QDQ_PUBLISHED);
    // Two conditions share one switch here: either one being active turns the section on.
    if (pStock && pPublished) {
        switchOn(pStock, controls.m_bFlagsOn);
        switchOn(pPublished, controls.m_bFlagsOn);
        // The two values run opposite ways: the stock box is ticked at 1, the published box at 0.
        // Store writes the same pair, so change both places together.
        controls.m_bExcludeNoStock = pStock->m_nValue == 1;
        controls.m_bExcludeUnpublished = pPublished->m_nValue == 0;
    }
    controls.m_bSortOn = true;
    controls.m_sortRows = LoadSortRows();
    return true;
}

bool QFilterEditorModel::Store(const QFilterEditorControls& controls) {
    QDataSetQuery* pQuery = GetQuery();
    if (!pQuery) return false;
    StoreKeywords(GetCondition(QDQ_PRODUCT_NAME), controls.m_bProductNameOn, controls.m_strProductName);
    StoreKeywords(GetCondition(QDQ_CATCH_COPY), controls.m_bCatchCopyOn, controls.m_strCatchCopy);
    if (QCondition* p = GetCondition(QDQ_PRICE)) {
        // Switched off, the condition keeps its former bounds; limits typed while the section is
        // off are not stored.
        if (controls.m_bPriceOn) {
            p->m_nMin = controls.m_nPriceLower;
            p->m_nMax = controls.m_nPriceUpper;
        }
        p->m_bActive = controls.m_bPriceOn ? 1 : 0;
    }
    // Collected over the three lists so that one message can name each refused section, and a
    // refusal in one does not stop the others.
    std::vector<std::u16string> refusals;
    StoreList(GetCondition(QDQ_GENRE), controls.m_bGenreOn, GenreFragment, refusals);
    StoreList(GetCondition(QDQ_SHOP), controls.m_bShopOn, ShopFragment, refusals);
    StoreList(GetCondition(QDQ_MAKER), controls.m_bMakerOn, MakerFragment, refusals);
    QCondition* pStock = GetCondition(QDQ_STOCK);
    QCondition* pPublished = GetCondition(QDQ_PUBLISHED);
    // With the section on, a condition takes part only when its box is ticked, so a section
    // switched on with both boxes empty stores two inactive conditions, and Load finds no reason
    // to switch it on again. With the section off the values stay, so Load still ticks the boxes
    // as they were.
    if (controls.m_bFlagsOn) {
        if (pStock) {
            pStock->m_nValue = controls.m_bExcludeNoStock ? 1 : 0;
            pStock->m_bActive = controls.m_bExcludeNoStock ? 1 : 0;
        }
        if (pPublished) {
            pPublished->m_nValue = controls.m_bExcludeUnpublished ? 0 : 1;
            pPublished->m_bActive = controls.m_bExcludeUnpublished ? 1 : 0;
        }
    } else {
        if (pStock) pStock->m_bActive = 0;
        if (pPublished) pPublished->m_bActive = 0;
    }
    StoreSortRows(controls.m_sortRows);
    if (!refusals.empty()) {
        std::u16string message = u"次の絞込み条件は検索に使えないため、外しました。\r\n";
        for (const std::u16string& line : refusals) message += line + u"\r\n";
        NotifyUser(message, QMB_OK | QMB_ICONWARNING);
    }
    pQuery->m_pOwner = m_pDataSet;
    // The text is rebuilt even after a refusal, since the refused conditions are already inactive
    // and the rest remains usable. The return value still reports the refusal.
    const bool bBuilt = pQuery->BuildFilterText();
    return bBuilt && refusals.empty();
}

std::vector<QSortRow> QFilterEditorModel::LoadSortRows() const {
    std::vector<QSortRow> rows;
    for (int i = 0; i < QDQ_SORT_COUNT; ++i) {
        const QCondition* p = GetCondition(QDQ_FIRST_SORT + i);
        // The first condition without a field ends the list, so used rows must stand without gaps:
        // one behind an empty condition would not be shown.
        if (!p || p->m_strField.empty()) break;
        rows.push_back({p->m_strField, p->m_nType == QCOND_SORT_DESCENDING, p->m_bActive != 0});
    }
    return rows;
}

// The block is cleared first because a shorter list would otherwise leave old rows behind its end,
// where LoadSortRows would pick them up again.
void QFilterEditorModel::StoreSortRows(const std::vector<QSortRow>& rows) {
    for (int i = 0; i < QDQ_SORT_COUNT; ++i)
        if (QCondition* p = GetCondition(QDQ_FIRST_SORT + i)) p->Clear();
    for (std::size_t j = 0; j < rows.size(); ++j) {
        QCondition* p = GetCondition(QDQ_FIRST_SORT + static_cast<int>(j));
        if (!p || j >= static_cast<std::size_t>(QDQ_SORT_COUNT)) break;
        p->m_nType = rows[j].m_bDescending ? QCOND_SORT_DESCENDING : QCOND_SORT_ASCENDING;
        p->m_strField = rows[j].m_strField;
        p->m_bActive = rows[j].m_bChecked ? 1 : 0;
    }
}

bool QFilterEditorModel::MoveSortRow(int nRow, int nRowCount, bool bUp) {
    if (nRow < 0 || nRow >= nRowCount) return false;
    // The wrap at either end is a swap, not a rotation: with rows A, B, C, moving A up gives
    // target -1, which becomes 2, and the result is C, B, A.
    int nTarget = bUp ? nRow - 1 : nRow + 1;
    if (nTarget < 0) nTarget = nRowCount - 1;
    if (nTarget >= nRowCount) nTarget = 0;
    QCondition* pRow = GetCondition(QDQ_FIRST_SORT + nRow);
    QCondition* pTarget = GetCondition(QDQ_FIRST_SORT + nTarget);
    if (!pRow || !pTarget) return false;
    // The target is overwritten first, so its old contents have to be kept for the second half of
    // the swap.
    const QCondition copy(*pTarget);
    pTarget->CopyFrom(*pRow);
    pRow->CopyFrom(copy);
    return true;
}

bool QFilterEditorModel::DeleteSortRow(int nRow) {
    QDataSetQuery* pQuery = GetQuery();
    if (!pQuery || nRow < 0 || nRow >= QDQ_SORT_COUNT) return false;
    // Removing the condition moves the later sort rows up and so leaves no gap for LoadSortRows to
    // stop at. When nothing was removed no blank is added either, or the query would grow by one
    // condition with each failed call.
    if (pQuery->RemoveConditionAt(QDQ_FIRST_SORT + nRow) < 0) return false;
    QCondition blank;
    blank.InitSort(false, u"");
    pQuery->AddCondition(blank);
    return true;
}

// The lower bit of each pair is tested first and wins when both are set. For example 9 (1 and 8)
// gives connection 0 and affirm 1, while 0 gives -1 for both.
void QFilterEditorModel::GenreCombos(std::int32_t nBits, int& nConnection, int& nAffirm) {
    nConnection = (nBits & 1) ? 0 : (nBits & 2) ? 1 : -1;
    nAffirm = (nBits & 4) ? 0 : (nBits & 8) ? 1 : -1;
}

// The inverse of GenreCombos: connection 1 with affirm 0 gives 2 + 4 = 6. A selection of -1 adds
// no bit, so reading the word back gives -1 again.
std::int32_t QFilterEditorModel::GenreBits(int nConnection, int nAffirm) {
    std::int32_t nBits = nConnection == 0 ? 1 : nConnection == 1 ? 2 : 0;
    if (nAffirm == 0) nBits |= 4;
    else if (nAffirm == 1) nBits |= 8;
    return nBits;
}

int QFilterEditorModel::NameCombo(std::int32_t nBits) { return (nBits & 0x10) ? 0 : (nBits & 0x20) ? 1 : -1; }

// Uses bits 0x10 and 0x20, clear of the four that GenreBits uses, and gives 0 when nothing is
// selected.
std::int32_t QFilterEditorModel::NameBits(int nSelection) {
    return nSelection == 0 ? 0x10 : nSelection == 1 ? 0x20 : 0;
}

// The -1 for a missing word has each bit set, so GenreCombos and NameCombo, testing the lower bit
// first, show their first choice for it.
std::int32_t QFilterEditorModel::EntryBits(const QCondition& condition, int nIndex) {
    return nIndex >= 0 && nIndex < condition.GetIntCount() ? condition.m_numbers[static_cast<std::size_t>(nIndex)]
                                                           : -1;
}

bool QFilterEditorModel::RemoveEntry(QCondition& condition, int nIndex) {
    if (nIndex < 0 || nIndex >= static_cast<int>(condition.m_texts.size())) return false;
    // Texts and bits words are matched by index, so both must go; otherwise each later entry would
    // take over its neighbour's word.
    condition.RemoveStringAt(nIndex);
    condition.RemoveIntAt(nIndex);
    return true;
}

void QFilterEditorModel::MatchNameBits(QCondition& condition, const std::vector<std::u16string>& previousTexts,
                                       const std::vector<std::int32_t>& previousBits) {
    // previousBits must be a copy taken beforehand: passing the condition's own m_numbers would
    // empty it here, and each name would fall back to affirm.
    condition.m_numbers.clear();
    for (const std::u16string& text : condition.m_texts) {
        const std::u16string name = MarkedName(text);
        // Names are compared by what MarkedName returns, not by raw text. With previous names A
        // and B holding 0x20 and 0x10, the new list C, A gets 0x10 and 0x20. For a name that
        // occurs twice in the previous list the first one counts.
        std::int32_t nBits = 0x10;
        for (std::size_t k = 0; k < previousTexts.size(); ++k) {
            if (MarkedName(previousTexts[k]) != name) continue;
            if (k < previousBits.size()) nBits = previousBits[k];
            break;
        }
        condition.m_numbers.push_back(nBits);
    }
}

int QFilterEditorModel::Search(const QFilterEditorControls& controls) {
    if (!IsEditable()) return -1;
    // The result of Store is not needed here: a refused section has been left out and reported,
    // and the search goes on with the remaining conditions.
    Store(controls);
    const int nCount = m_pDataSet->RunQuery(0);
    m_pDataSet->UpdateMarkedRecordLists();
    return nCount;
}

int QFilterEditorModel::GetMatchCount() const {
    const QQueryResult* pResult = GetResult();
    // A result that is no longer current counts as no match, so the editor does not show the
    // number of an outdated search.
    return pResult && pResult->IsCurrent() ? pResult->GetMatchCount() : 0;
}

QQueryResult* QFilterEditorModel::GetResult() const {
    return GetQuery() ? QDataSetRunner::ResultOf(*m_pDataSet, 0) : nullptr;
}

void QFilterEditorModel::Finish(const QFilterEditorControls& controls) {
    // Wider than IsEditable: a data set that is not a product filter is still run and refreshed,
    // while Store returns without writing to it.
    if (!m_pDataSet || m_pDataSet->m_nKind != QK_DATASET) return;
    Store(controls);
    // Running query 0 runs the chain of first children after it.
    m_pDataSet->RunQuery(0);
    m_pDataSet->UpdateMarkedRecordLists();
    for (int i = 0; i < m_pDataSet->m_dataSets.GetCount(); ++i)
        if (QDataSet* pChild = m_pDataSet->m_dataSets.GetAt(i)) pChild->UpdateMarkedRecordLists();
}

// pairs is a flat list of id, bits, id, bits, and k must be the index of an id with its bits
// behind it. Clearing 1 from bits 3 leaves 2 and the pair stays; clearing 2 as well leaves 0 and
// the pair is erased. The following pair then stands at k, so a caller that goes on looping must
// look at k again.
void QFilterEditorModel::ClearBitAt(std::vector<std::int32_t>& pairs, std::size_t k, std::int32_t nBit) {
    pairs[k + 1] &= ~nBit;
    if (pairs[k + 1] == 0) pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(k), pairs.begin() + static_cast<std::ptrdiff_t>(k) + 2);
}

void QFilterEditorModel::SetMark(std::u16string_view idText, std::int32_t nBit, bool bChecked) {
    QCondition* pMarks = GetCondition(QDQ_MARKS);
    if (pMarks && !idText.empty()) {
        const std::int32_t nId = DigitsToInt(idText);
        std::vector<std::int32_t>& pairs = pMarks->m_numbers;
        bool bFound = false;
        for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
            if (pairs[k] != nId) continue;
            bFound = true;
            if (bChecked) pairs[k + 1] |= nBit;
            else ClearBitAt(pairs, k, nBit);
            // Ends the search at the first pair of the id, and k is not used again after
            // ClearBitAt may have erased the pair.
            break;
        }
        // Unticking a product without a pair has nothing to clear, and a zero bit would add a pair
        // without bits, which ClearBitAt takes care not to leave behind.
        if (!bFound && bChecked && nBit != 0) {
            // An odd last int is no pair: the new pair must not pair up with it.
            if (pairs.size() % 2 != 0) pairs.pop_back();
            pairs.push_back(nId);
            pairs.push_back(nBit);
        }
    }
    UpdateMarkedRecordLists();
}

std::int32_t QFilterEditorModel::GetMarkBits(std::int32_t nProductId) const {
    const QCondition* pMarks = GetCondition(QDQ_MARKS);
    if (!pMarks) return 0;
    const std::vector<std::int32_t>& pairs = pMarks->m_numbers;
    // Testing k + 1 keeps an odd last int from being read as an id whose bits lie past the end.
    for (std::size_t k = 0; k + 1 < pairs.size(); k += 2)
        if (pairs[k] == nProductId) return pairs[k + 1];
    return 0;
}

void QFilterEditorModel::RemoveMark(std::int32_t nProductId, std::int32_t nBit) {
    QCondition* pMarks = GetCondition(QDQ_MARKS);
    if (!pMarks || nProductId == 0) return;
    std::vector<std::int32_t>& pairs = pMarks->m_numbers;
    for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
        if (pairs[k] != nProductId) continue;
        ClearBitAt(pairs, k, nBit);
        break;
    }
    UpdateMarkedRecordLists();
}

void QFilterEditorModel::RemoveMarkFromAll(std::int32_t nBit) {
    if (QCondition* pMarks = GetCondition(QDQ_MARKS)) {
        std::vector<std::int32_t>& pairs = pMarks->m_numbers;
        for (std::size_t k = 0; k + 1 < pairs.size();) {
            const std::size_t nBefore = pairs.size();
            ClearBitAt(pairs, k, nBit);
            // An unchanged size means the pair stayed. After an erase the next pair has moved to
            // k: with 5,1,7,1 and bit 1, erasing product 5 puts 7 at index 0, and stepping on
            // would miss it.
            if (pairs.size() == nBefore) k += 2;
        }
    }
    UpdateMarkedRecordLists();
}

void QFilterEditorModel::CleanMarks(std::int32_t nBit, const QFilterEditorControls& controls) {
    // Tested before Store, so that without a mark condition the filter is neither rewritten nor
    // run.
    if (!GetCondition(QDQ_MARKS)) return;
    Store(controls);
    const int nCount = m_pDataSet->RunQuery(0);
    const QQueryResult* pResult = GetResult();
    // A search that could not read the products found nothing only because
    // it did not look: taking that as "no product left" would wipe every
    // mark of the section.
    if (nCount < 0 || !pResult || !pResult->IsCurrent()) {
        NotifyUser(kCleanRefusedMessage, QMB_OK | QMB_ICONWARNING);
        UpdateMarkedRecordLists();
        return;
    }
    // Ids go through DigitsToInt just as in SetMark, so the set compares directly with the ids in
    // the mark pairs.
    std::unordered_set<std::int32_t> found;
    const int nField = pResult->GetFieldIndex(u"商品ID");
    for (int i = 0; i < nCount; ++i) {
        std::u16string id;
        if (pResult->GetFieldText(i, nField, id)) found.insert(DigitsToInt(id));
    }
    // Store and run may have changed the query's conditions: look again.
    if (QCondition* pMarks = GetCondition(QDQ_MARKS)) {
        std::vector<std::int32_t>& pairs = pMarks->m_numbers;
        for (std::size_t k = 0; k + 1 < pairs.size();) {
            const std::size_t nBefore = pairs.size();
            // Takes away just the given bit: a product that was not found and has bits 3 keeps 2
            // when 1 is cleaned, and its pair stays.
            if (!found.contains(pairs[k])) ClearBitAt(pairs, k, nBit);
            if (pairs.size() == nBefore) k += 2;
        }
    }
    UpdateMarkedRecordLists();
}

void QFilterEditorModel::UpdateMarkedRecordLists() {
    if (IsEditable()) m_pDataSet->UpdateMarkedRecordLists();
}

std::vector<QMarkListItem> QFilterEditorModel::MarkListItems(int nList) const {
    std::vector<QMarkListItem> items;
    const QDataSetQuery* pQuery = GetQuery();
    const QQueryResult* pResult = GetResult();
    if (!pQuery || nList < 0 || nList > QRL_EXCLUSION) return items;
    const int nName = pResult ? pResult->GetFieldIndex(u"商品名") : -1;
    const int nId = pResult ? pResult->GetFieldIndex(u"商品ID") : -1;
    // The record list holds row positions in the query's result, not product ids, so name and id
    // are looked up there. Without a result an item is still added for each position, with an
    // empty name.
    for (const std::int32_t nPosition : pQuery->GetRecordList(nList).GetIds()) {
        QMarkListItem item;
        std::u16string id;
        if (pResult) {
            pResult->GetFieldText(nPosition, nName, item.m_strName);
            pResult->GetFieldText(nPosition, nId, id);
        }
        item.m_nProductId = DigitsToInt(id);
        items.push_back(std::move(item));
    }
    return items;
}

QNameChoiceList MakeNameChoiceList(const QGenreNameList& list) {
    QNameChoiceList choices;
    const QNameTable& names = list.GetNames();
    for (int i = 0; i < names.GetCount(); ++i) {
        const QNameTableEntry* pEntry = names.GetEntry(i);
        // An empty table entry still adds a name, blank and unselected, because the groups below
        // refer to names by index; leaving it out would shift each later one.
        choices.m_names.push_back({pEntry ? pEntry->m_strName : std::u16string(), pEntry && pEntry->m_bSelected});
    }
    for (int i = 0; i < list.GetItemCount(); ++i) {
        const QGenreNameItem* pItem = list.GetItem(i);
        if (!pItem) continue;
        QNameGroup group{pItem->m_strKey, {}};
        // Ids outside the name table are dropped, so each id kept in a group is a valid index into
        // m_names.
        for (const std::int32_t nId : pItem->m_names.GetIds())
            if (nId >= 0 && nId < names.GetCount()) group.m_ids.push_back(nId);
        choices.m_groups.push_back(std::move(group));
    }
    return choices;
}

}  // namespace zelk
