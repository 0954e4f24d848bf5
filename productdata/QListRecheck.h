#pragma once
// When a project opens, the product filter data sets are checked against
// the current genre tree and shop and maker lists: a genre, shop or maker
// that the user picked (an entry of the string list of condition 3, 4 or
// 5 of a query) and that the product data no longer has is removed, and
// the user is told about each removal in a message box of its own. The
// conditions' filter texts are left alone; the filter editor rebuilds them
// from the lists the next time the user confirms it.

namespace zelk {

class QDataSet;
class QGenreNameList;
class QGenreNode;

// Condition 3 of query n against the genre tree below pRoot (named "TOP");
// nothing without a root, without query n or when the query has no
// condition 3. The number at the position of each removed entry in the
// condition's number list goes with it.
void PruneGenreConditions(QGenreNode* pRoot, int nQuery, QDataSet& dataSet);
// Condition 4 (shops) or 5 (makers) of query n against the names of the
// list; empty entries are dropped without a message, the number list is
// left as it is.
void PruneShopConditions(const QGenreNameList& shops, int nQuery, QDataSet& dataSet);
void PruneMakerConditions(const QGenreNameList& makers, int nQuery, QDataSet& dataSet);

}  // namespace zelk
