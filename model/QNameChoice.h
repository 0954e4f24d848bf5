#pragma once
// The names that the check lists and the name choice dialog offer, without
// a window: a table of names each with a selected flag, groups of entries of
// that table (the shops or makers seen under one genre), and the marked
// strings in which the filter conditions keep chosen names.
//
// A marked string is a mark character followed by a name: "●" (U+25CF) for
// a name that is checked, "○" (U+25CB) for one that is not.

#include <string>
#include <string_view>
#include <vector>

namespace zelk {

inline constexpr char16_t kMarkChecked = u'\u25CF';
inline constexpr char16_t kMarkUnchecked = u'\u25CB';

struct QNameEntry {
    std::u16string m_strName;
    bool m_bSelected = false;
};

// A named group: the indices of its entries in the table.
struct QNameGroup {
    std::u16string m_strName;
    std::vector<int> m_ids;
};

// A name table with its groups. The product lists are turned into one of
// these by whoever opens a name choice, which then works on its own copy.
struct QNameChoiceList {
    std::vector<QNameEntry> m_names;
    std::vector<QNameGroup> m_groups;
};

// Whether a marked string is checked: only "●" at its start counts.
bool IsMarkedChecked(std::u16string_view marked);
// The name of a marked string: everything after its first character,
// whatever that is.
std::u16string MarkedName(std::u16string_view marked);
// Replaces the mark (the first character); an empty string stays empty.
void SetMark(std::u16string& marked, bool bChecked);
std::u16string MakeMarked(std::u16string_view name, bool bChecked);

// Sets the selected flag of every entry whose name equals the name of one of
// the marked strings exactly, checked or not.
void SelectMarkedNames(std::vector<QNameEntry>& table, const std::vector<std::u16string>& marked);

// The marked strings after a change of the table's selected flags: one for
// each selected entry, in table order; a name that was marked before keeps
// its mark, a newly selected one is checked.
std::vector<std::u16string> MarkSelectedNames(const std::vector<QNameEntry>& table,
                                              const std::vector<std::u16string>& before);

}  // namespace zelk
