/*
 * Converts between the selected flags of a name table and the marked strings of a filter.
 * SelectMarkedNames sets flags from the strings before a choice, and MarkSelectedNames builds new
 * strings from the flags afterwards, taking earlier marks from the old strings.
 */
#include "model/QNameChoice.h"

#include <map>

namespace zelk {

bool IsMarkedChecked(std::u16string_view marked) { return !marked.empty() && marked.front() == kMarkChecked; }

std::u16string MarkedName(std::u16string_view marked) {
    // The empty case is handled apart because substr(1) on an empty string throws.
    return marked.empty() ? std::u16string() : std::u16string(marked.substr(1));
}

void SetMark(std::u16string& marked, bool bChecked) {
    if (!marked.empty()) marked.front() = bChecked ? kMarkChecked : kMarkUnchecked;
}

std::u16string MakeMarked(std::u16string_view name, bool bChecked) {
    std::u16string marked(1, bChecked ? kMarkChecked : kMarkUnchecked);
    marked += name;
    return marked;
}

void SelectMarkedNames(std::vector<QNameEntry>& table, const std::vector<std::u16string>& marked) {
    for (const std::u16string& string : marked) {
        const std::u16string name = MarkedName(string);
        for (QNameEntry& entry : table)
            if (entry.m_strName == name) entry.m_bSelected = true;
    }
}

std::vector<std::u16string> MarkSelectedNames(const std::vector<QNameEntry>& table,
                                              const std::vector<std::u16string>& before) {
    std::map<std::u16string, bool> earlierMarks;
    // emplace keeps the first mark when a name occurs twice.
    for (const std::u16string& string : before) earlierMarks.emplace(MarkedName(string), IsMarkedChecked(string));
    std::vector<std::u16string> after;
    for (const QNameEntry& entry : table) {
        if (!entry.m_bSelected) continue;
        const auto found = earlierMarks.find(entry.m_strName);
        // With "○A" before and A and B now selected, the result is "○A", "●B".
        after.push_back(MakeMarked(entry.m_strName, found == earlierMarks.end() || found->second));
    }
    return after;
}

}  // namespace zelk
