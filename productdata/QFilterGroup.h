#pragma once
// A parenthesised part of a filter text (or the whole text): child groups
// and terms, each joined to what stands before it by its connective, strictly
// left to right in the order of the text; there is no precedence of "&&"
// over "||".

#include "productdata/QFilterTerm.h"
#include "productdata/QRowBitmap.h"

#include <memory>
#include <vector>

namespace zelk {

class QMemoryTable;

class QFilterGroup {
public:
    QFilterGroup(int nConnective, QFilterGroup* pParent) : m_nConnective(nConnective), m_pParent(pParent) {}
    QFilterGroup(const QFilterGroup&) = delete;
    QFilterGroup& operator=(const QFilterGroup&) = delete;

    // A new child group or term, appended after everything read so far.
    QFilterGroup* AddGroup(int nConnective);
    QFilterTerm* AddTerm();
    // Removes every child group and term.
    void RemoveAll();

    // Evaluates the children, then joins them in text order into the
    // group's bitmap: the first item's rows, then each further item ANDed or
    // ORed by its connective (no connective leaves the rows as they are). An
    // empty group selects every row. The children's bitmaps are dropped once
    // joined, so a long text holds only one bitmap per open level.
    //
    // Each item after the first is evaluated only where it can change the
    // rows so far (an item joined by "&&" on the rows still selected, one
    // joined by "||" on the others); with pCare, only the rows set there
    // need to come out right.
    void Evaluate(const QMemoryTable& table, const QRowBitmap* pCare = nullptr);

    // A deep copy (bitmaps included) under the given parent.
    std::unique_ptr<QFilterGroup> Clone(QFilterGroup* pParent) const;

    int m_nConnective;
    std::vector<std::unique_ptr<QFilterGroup>> m_groups;
    std::vector<std::unique_ptr<QFilterTerm>> m_terms;
    QFilterGroup* m_pParent;  // null for the top group
    int m_nRowCount = 0;
    QRowBitmap m_bitmap;

    // Groups and terms in the order of the text: true for a group, and the
    // index into its list.
    struct Item {
        bool bGroup;
        int nIndex;
    };
    const std::vector<Item>& GetOrder() const { return m_order; }

private:
    std::vector<Item> m_order;
    QRowBitmap m_care;  // the rows the next item is evaluated on
};

}  // namespace zelk
