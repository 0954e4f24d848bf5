#include "productdata/QListRecheck.h"

#include "model/QDataSet.h"
#include "model/QGenreNameList.h"
#include "model/QGenreNode.h"
#include "model/QNameChoice.h"
#include "model/util/QNotifier.h"
#include "model/util/StringUtil.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace zelk {

namespace {

constexpr int kGenreCondition = 3;
constexpr int kShopCondition = 4;
constexpr int kMakerCondition = 5;

// The text between the data set's name and the entry, and the list's name
// in the sentence after it.
struct RemovalWords {
    const char16_t* pConditionName;
    const char16_t* pListName;
};
constexpr RemovalWords kGenreWords = {u"ジャンル指定", u"ジャンルリスト"};
constexpr RemovalWords kShopWords = {u"ショップ名", u"ショップ名リスト"};
constexpr RemovalWords kMakerWords = {u"メーカー名", u"メーカー名リスト"};

void TellRemoval(const QDataSet& dataSet, const std::u16string& entry, const RemovalWords& words) {
    const std::u16string name = dataSet.GetName();
    std::u16string text = u"データセット : " + name + u"\r\n絞込み条件 " + words.pConditionName + u" : [ " + entry +
                          u" ] は\r\n新しい" + words.pListName +
                          u"に存在しませんでしたので削除されました。\r\n\r\nデータセット[ " + name +
                          u" ] の検索を確認してください。";
    NotifyUser(text, QMB_OK);
}

// Condition nCondition of query n, null when the query has none.
QCondition* ListCondition(QDataSet& dataSet, int nQuery, int nCondition) {
    if (nQuery < 0) return nullptr;
    QDataSetQuery* pQuery = dataSet.GetQuery(nQuery);
    if (!pQuery || pQuery->GetConditionCount() <= nCondition) return nullptr;
    return pQuery->GetCondition(nCondition);
}

// Walks the entries as they stand, telling and emptying each one that
// isFound rejects (empty entries are skipped unless bCheckEmpty), then drops
// every empty entry, keeping the order of the rest; with bNumbersFollow the
// number at a dropped entry's position goes too.
void PruneEntries(QDataSet& dataSet, QCondition& condition, bool bCheckEmpty, bool bNumbersFollow,
                  const RemovalWords& words, const std::function<bool(const std::u16string&)>& isFound) {
    std::vector<std::u16string>& texts = condition.m_texts;
    for (std::u16string& entry : texts) {
        if (entry.empty() && !bCheckEmpty) continue;
        if (isFound(entry)) continue;
        TellRemoval(dataSet, entry, words);
        entry.clear();
    }
    std::vector<std::u16string> keptTexts;
    std::vector<std::int32_t> keptNumbers;
    std::vector<std::int32_t>& numbers = condition.m_numbers;
    for (std::size_t i = 0; i < std::max(texts.size(), numbers.size()); ++i) {
        const bool bDropped = i < texts.size() && texts[i].empty();
        if (i < texts.size() && !bDropped) keptTexts.push_back(std::move(texts[i]));
        if (i < numbers.size() && !(bDropped && bNumbersFollow)) keptNumbers.push_back(numbers[i]);
    }
    texts = std::move(keptTexts);
    numbers = std::move(keptNumbers);
}

// The genre path of an entry as levels below "TOP": the marks removed, then
// every trailing ">", then split at ">" with empty levels kept.
std::vector<std::u16string> GenreLevels(std::u16string_view entry) {
    std::u16string path = u"TOP>";
    for (char16_t c : entry)
        if (c != kMarkChecked && c != kMarkUnchecked) path.push_back(c);
    while (path.size() > 4 && path.back() == u'>') path.pop_back();
    std::vector<std::u16string> levels;
    SplitString(levels, path, u">");
    return levels;
}

bool HasName(const QGenreNameList& list, const std::u16string& entry) {
    return !list.GetNames().IndexesOfName(MarkedName(entry)).empty();
}

void PruneNameConditions(const QGenreNameList& list, int nQuery, QDataSet& dataSet, int nCondition,
                         const RemovalWords& words) {
    QCondition* pCondition = ListCondition(dataSet, nQuery, nCondition);
    if (!pCondition) return;
    PruneEntries(dataSet, *pCondition, false, false, words,
                 [&list](const std::u16string& entry) { return HasName(list, entry); });
}

}  // namespace

void PruneGenreConditions(QGenreNode* pRoot, int nQuery, QDataSet& dataSet) {
    if (!pRoot) return;
    QCondition* pCondition = ListCondition(dataSet, nQuery, kGenreCondition);
    if (!pCondition) return;
    PruneEntries(dataSet, *pCondition, true, true, kGenreWords, [pRoot](const std::u16string& entry) {
        int nDepth = 0;
        return pRoot->FindPath(GenreLevels(entry), nDepth) != nullptr;
    });
}

void PruneShopConditions(const QGenreNameList& shops, int nQuery, QDataSet& dataSet) {
    PruneNameConditions(shops, nQuery, dataSet, kShopCondition, kShopWords);
}

void PruneMakerConditions(const QGenreNameList& makers, int nQuery, QDataSet& dataSet) {
    PruneNameConditions(makers, nQuery, dataSet, kMakerCondition, kMakerWords);
}

}  // namespace zelk
