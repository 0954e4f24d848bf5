#pragma once
// The genre picker without its window: a private copy of the genre tree and
// of the caller's genre condition. Opening checks the tree's nodes of the
// chosen genres; a change of the tree's checks rebuilds the chosen list in
// tree order, keeping the entries the user had unchecked in it unchecked;
// accepting writes the condition back, a genre chosen before keeping its
// bits word and a new one getting 6 ("かつ", "肯定"). Until then the
// caller's condition is not touched.
//
// A chosen genre is a marked string: the mark, then the genre's path below
// "TOP" with its levels joined by ">".

#include "model/QCondition.h"
#include "model/QGenreNode.h"

#include <string>
#include <vector>

namespace zelk {

inline constexpr std::int32_t kNewGenreBits = 6;

class QGenrePickerModel {
public:
    QGenrePickerModel() : m_root(nullptr, u"TOP") {}

    // Copies the tree and the condition and checks the tree's nodes of the
    // condition's genres (unchecked entries too).
    void Begin(const QGenreNode& tree, QCondition& target);
    // The tree's checks changed: the chosen list is made again from the
    // checked nodes.
    void RebuildChosenList();
    // Writes the chosen genres into the caller's condition.
    void Accept();

    QGenreNode& GetRoot() { return m_root; }
    QCondition& GetCondition() { return m_condition; }

    // The node's path as the tree spells it: "TOP>A>B".
    static std::u16string PathText(const QGenreNode& node);

private:
    QGenreNode m_root;
    QCondition m_condition;
    QCondition* m_pTarget = nullptr;  // not owned
};

}  // namespace zelk
