#pragma once
// Turns the active conditions of a data-set query into one text of the
// filter language: the condition parts joined by " && ", then the sort keys,
// then ";". Values that come from users and from the product data (keywords,
// compared texts, genre, shop and maker names) are written as literals that
// cannot end early: in double quotes, or in apostrophes when the value holds
// a double quote; a value holding both cannot be written and is refused.
// Every part stands on its own: its parentheses and literals close within
// it and it holds no ";", so no condition reaches into the ones after it.

#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QCondition;
class QDataSetQuery;

class QFilterTextBuilder {
public:
    // Builds the text of the query's active conditions. False when a
    // condition cannot be written safely; GetRefusals then names each one.
    bool Build(const QDataSetQuery& query);

    const std::u16string& GetText() const { return m_strText; }
    // One line per refused condition, for the message to the user.
    const std::vector<std::u16string>& GetRefusals() const { return m_refusals; }

    // The value as a literal: in double quotes, or in apostrophes when it
    // holds a double quote. False (out unchanged) when it holds both.
    static bool QuoteLiteral(std::u16string_view value, std::u16string& out);

    // True when the text, read as the filter language reads it, closes every
    // literal and parenthesis it opens, never closes one it did not open and
    // has no ";" outside a literal.
    static bool IsSelfContained(std::u16string_view text);

    // The genre, shop and maker fragments that the filter editor stores as
    // the value texts of the list conditions, built from the selected
    // ("●") entries of the condition's string list and their bits words.
    // False when a name cannot be written as a literal (error names it).
    static bool BuildGenreFragment(const QCondition& condition, std::u16string& out, std::u16string& error);
    // field is "ショップ名" or "メーカー名".
    static bool BuildNameFragment(const QCondition& condition, std::u16string_view field, std::u16string& out,
                                  std::u16string& error);

private:
    std::u16string m_strText;
    std::vector<std::u16string> m_refusals;
};

// Builds the query's filter text and stores it as the text that is run
// (the BuildFilterText service). When a condition is refused the user is
// told which, the text stays as it was and the answer is false.
bool BuildQueryFilterText(QDataSetQuery& query);

}  // namespace zelk
