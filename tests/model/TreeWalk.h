#pragma once
// Walks a project subtree through the child lists of every kind, for the
// tests that compare or check whole trees.

#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QNode.h"
#include "model/QPage.h"
#include "model/QProject.h"
#include "model/QSite.h"

#include <vector>

namespace zelk::test {

// Every object of the subtree, pre-order, in the order of the kinds' lists
// (the project's object box is not part of the project's subtree).
inline void CollectSubtree(QNode& node, std::vector<QNode*>& out) {
    out.push_back(&node);
    const auto each = [&out](auto& list) {
        for (int i = 0; i < list.GetCount(); ++i) CollectSubtree(*list.GetAt(i), out);
    };
    if (auto* p = dynamic_cast<QProject*>(&node)) each(p->m_sites);
    if (auto* p = dynamic_cast<QObjectBox*>(&node)) each(p->m_objects);
    if (auto* p = dynamic_cast<QSite*>(&node)) each(p->m_classes);
    if (auto* p = dynamic_cast<QClass*>(&node)) {
        each(p->m_menus);
        each(p->m_pages);
        each(p->m_data);
    }
    if (auto* p = dynamic_cast<QCategory*>(&node)) {
        each(p->m_pages);
        each(p->m_subMenus);
    }
    if (auto* p = dynamic_cast<QPage*>(&node)) each(p->m_contents);
    if (auto* p = dynamic_cast<QContent*>(&node)) each(p->m_contents);
    if (auto* p = dynamic_cast<QData*>(&node)) each(p->m_dataSets);
    if (auto* p = dynamic_cast<QDataSet*>(&node)) each(p->m_dataSets);
}

inline std::vector<QNode*> Subtree(QNode& node) {
    std::vector<QNode*> out;
    CollectSubtree(node, out);
    return out;
}

// Sets the modification time of every object of the subtree, so that trees
// whose lists stamped their children at different moments compare equal.
inline void SetAllModified(QNode& node, std::int64_t t) {
    for (QNode* p : Subtree(node)) p->m_tModified = t;
}

}  // namespace zelk::test
