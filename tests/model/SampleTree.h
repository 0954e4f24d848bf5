#pragma once
// A small project for the tests of the tree's editing operations and
// commands, built through the drop rules, and the check that a copy is a
// fresh one (new identifiers everywhere, holders inside the copy).

#include "PageFixtures.h"
#include "TreeWalk.h"

#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QEditOperations.h"
#include "model/QPage.h"
#include "model/QProject.h"
#include "model/QSite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace zelk::test {

template <class T>
T* AddTo(QNode& holder, std::unique_ptr<T> pObject) {
    T* const pRaw = pObject.get();
    std::unique_ptr<QNode> pNode(pObject.release());
    EXPECT_GT(AddToTarget(holder, pNode), 0) << "setting up the tree";
    return pRaw;
}

template <class T>
std::unique_ptr<T> Named(std::u16string_view name) {
    auto p = std::make_unique<T>();
    p->m_strName.assign(name);
    return p;
}

// A project with one site: the top menu holds menu M1 with pages P1 and P2
// (P1 with content C1, which holds C1a) and sub-menu M2 with page P3; the
// plug-in class holds the plug-in page PP; the data class holds D with data
// set S, its child S1 and S1's child S2.
struct SampleTree {
    SampleTree() {
        project.InitNew();
        auto pSite = std::make_unique<QSite>();
        pSite->InitNewDefaults();
        site = pSite.get();
        project.AddSite(std::move(pSite));
        menus = site->m_classes.GetAt(0);
        plugins = site->m_classes.GetAt(1);
        data = site->m_classes.GetAt(2);
        top = menus->m_menus.GetAt(0);
        m1 = AddTo(*top, Named<QCategory>(u"M1"));
        p1 = AddTo(*m1, Named<QPage>(u"P1"));
        c1 = AddTo(*p1, Named<QContent>(u"C1"));
        c1a = AddTo(*c1, Named<QContent>(u"C1a"));
        p2 = AddTo(*m1, Named<QPage>(u"P2"));
        m2 = AddTo(*m1, Named<QCategory>(u"M2"));
        p3 = AddTo(*m2, Named<QPage>(u"P3"));
        pp = AddTo(*plugins, Named<QPage>(u"PP"));
        d = AddTo(*data, Named<QData>(u"D"));
        s = AddTo(*d, Named<QDataSet>(u"S"));
        s1 = AddTo(*s, Named<QDataSet>(u"S1"));
        s2 = AddTo(*s1, Named<QDataSet>(u"S2"));
    }

    // An object that no list holds, kept for the test's lifetime: with a
    // parent it is a stray that names a holder without being in its list.
    template <class T>
    T* Loose(QNode* pNamedParent = nullptr) {
        auto p = std::make_unique<T>();
        T* const pRaw = p.get();
        if (pNamedParent) pRaw->SetParent(pNamedParent);
        loose.push_back(std::move(p));
        return pRaw;
    }

    QProject project;
    QSite* site;
    QClass *menus, *plugins, *data;
    QCategory *top, *m1, *m2;
    QPage *p1, *p2, *p3, *pp;
    QContent *c1, *c1a;
    QData* d;
    QDataSet *s, *s1, *s2;
    std::vector<std::unique_ptr<QNode>> loose;
};

// Each object of the copy has a new identifier of its own, names the object
// that holds it as its parent, and corresponds by name and kind to its source.
inline void ExpectFreshCopy(QNode& source, QNode& copy) {
    const std::vector<QNode*> sources = Subtree(source);
    const std::vector<QNode*> copies = Subtree(copy);
    ASSERT_EQ(sources.size(), copies.size());
    std::set<std::pair<std::int32_t, std::int32_t>> ids;
    for (QNode* p : sources) ids.insert({p->m_id.m_nTime, p->m_id.m_nSerial});
    for (std::size_t i = 0; i < copies.size(); ++i) {
        QNode* const pCopy = copies[i];
        EXPECT_NE(pCopy, sources[i]);
        EXPECT_EQ(pCopy->m_strName, sources[i]->m_strName);
        EXPECT_EQ(pCopy->m_nKind, sources[i]->m_nKind);
        EXPECT_TRUE(ids.insert({pCopy->m_id.m_nTime, pCopy->m_id.m_nSerial}).second)
            << "identifier shared: " << U8(pCopy->m_strName);
        if (i > 0) {
            ASSERT_NE(pCopy->m_pParent, nullptr);
            EXPECT_EQ(pCopy->m_parentId, pCopy->m_pParent->m_id) << U8(pCopy->m_strName);
            // The holder is part of the copy, never the source.
            EXPECT_NE(std::find(copies.begin(), copies.end(), pCopy->m_pParent), copies.end())
                << U8(pCopy->m_strName);
        }
    }
    // The serials are given in pre-order.
    for (std::size_t i = 1; i < copies.size(); ++i)
        if (copies[i]->m_id.m_nTime == copies[i - 1]->m_id.m_nTime) {
            EXPECT_GT(copies[i]->m_id.m_nSerial, copies[i - 1]->m_id.m_nSerial);
        }
}

}  // namespace zelk::test
