#pragma once
// What the tests of the page script environment and the content scripts
// share: a project site built in code (menus, pages, contents, a data
// object with a product-filter data set), the build state that the site
// generator sets for one page. The environment they run in (notifier,
// product data, program root) comes from EngineFixtures.h.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/QAnchorRegistry.h"
#include "engine/QScriptInterpreter.h"
#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QPage.h"
#include "model/QSite.h"
#include "tests/engine/EngineFixtures.h"

namespace zelk::test {

template <class T>
T* Keep(QChildList<T>& list, QNode* pOwner, std::unique_ptr<T> p) {
    T* raw = p.get();
    list.Add(pOwner, std::move(p));
    return raw;
}

inline std::unique_ptr<QCategory> NormalMenu(std::u16string_view name, std::u16string_view folder) {
    auto p = std::make_unique<QCategory>();
    p->SetName(name);
    p->SetTitle(std::u16string(u"題") + std::u16string(name));
    p->m_strFolder = folder;
    p->SetNormalMenu();
    return p;
}

inline std::unique_ptr<QPage> NewPage(std::u16string_view file, std::u16string_view summary = u"") {
    auto p = std::make_unique<QPage>();
    p->SetSubKind(QPAGE_NORMAL);
    p->m_strFileName = file;
    p->m_strSummary = summary;
    p->SetName(file);
    return p;
}

inline std::unique_ptr<QContent> NewContent(std::u16string_view title, std::u16string_view body = u"") {
    auto p = std::make_unique<QContent>();
    p->SetTitle(title);
    p->SetBody(body);
    p->SetName(title);
    return p;
}

// A site of the shape a user makes:
//
//   TOP (top menu)            pages: index
//     A  "メニューA" a\         pages: pa (summary "概要A", contents: cx "商品 一覧")
//       A0 "メニューA0" a\a0\   pages: pa0 (contents: general, data)
//       A1 "メニューA1" a\a1\   no pages; sub-menus A1a, A1b
//     B  object link to content cx (on pa)
//     C  address link "http:/example.com//shop//item"
//     D  object link to page pa0
//     E  object link to an object that is gone
//     G  object link to content cy (on pa0)
//   class 2: data object "ZELK" with a product-filter data set and one query
//   (visible records 0 and 1, recommendation 1).
class SiteFixture {
public:
    SiteFixture() {
        site.InitNewDefaults();
        site.SetName(u"テストサイト");
        site.m_strUrl = u"http://shop.example.jp";
        QClass* pMenus = site.m_classes.GetAt(0);
        top = pMenus->m_menus.GetAt(0);

        index = Keep(top->m_pages, top, NewPage(u"index"));
        a = Keep(top->m_subMenus, top, NormalMenu(u"メニューA", u"a"));
        pa = Keep(a->m_pages, a, NewPage(u"pa", u"概要A"));
        cx = Keep(pa->m_contents, pa, NewContent(u" 商品 一覧 "));
        a0 = Keep(a->m_subMenus, a, NormalMenu(u"メニューA0", u"a0"));
        pa0 = Keep(a0->m_pages, a0, NewPage(u"pa0"));
        general = Keep(pa0->m_contents, pa0, NewContent(u"お知らせ", u"42番の本文"));
        cy = general;
        data = Keep(pa0->m_contents, pa0, NewContent(u"商品"));
        data->SetDataContent();
        a1 = Keep(a->m_subMenus, a, NormalMenu(u"メニューA1", u"a1"));
        Keep(a1->m_subMenus, a1, NormalMenu(u"メニューA1a", u"a1a"));
        Keep(a1->m_subMenus, a1, NormalMenu(u"メニューA1b", u"a1b"));

        b = Keep(top->m_subMenus, top, NormalMenu(u"メニューB", u"b"));
        b->SetLinkObject(cx->m_id);
        c = Keep(top->m_subMenus, top, NormalMenu(u"メニューC", u"c"));
        c->SetLinkUrl(u"http:/example.com//shop//item");
        d = Keep(top->m_subMenus, top, NormalMenu(u"メニューD", u"d"));
        d->SetLinkObject(pa0->m_id);
        e = Keep(top->m_subMenus, top, NormalMenu(u"メニューE", u"e"));
        e->SetLinkObject(QObjectId(1, 999999));
        g = Keep(top->m_subMenus, top, NormalMenu(u"メニューG", u"g"));
        g->SetLinkObject(cy->m_id);

        QClass* pDataClass = site.m_classes.GetAt(2);
        auto pData = std::make_unique<QData>();
        pData->SetSourceZelk();
        dataObject = Keep(pDataClass->m_data, pDataClass, std::move(pData));
        auto pSet = std::make_unique<QDataSet>();
        pSet->InitNew();
        dataSet = Keep(dataObject->m_dataSets, dataObject, std::move(pSet));
        QDataSetQuery& query = dataSet->AddQuery();
        query.GetRecordList(QRL_VISIBLE).Append(0);
        query.GetRecordList(QRL_VISIBLE).Append(1);
        query.GetRecordList(QRL_RECOMMENDATION).Append(1);
        data->SetDataSetId(dataSet->m_id);

        site.m_strOutputFolder = u"\\srv\\out\\";
        QAnchorRegistry::Instance().Clear();
        QScriptInterpreter::BeginPageBuild();
    }
    ~SiteFixture() {
        QSite::s_pCurrentSite = nullptr;
        site.m_anchors.Clear();
        QAnchorRegistry::Instance().Clear();
    }
    SiteFixture(const SiteFixture&) = delete;
    SiteFixture& operator=(const SiteFixture&) = delete;

    // The state the site generator sets up before it runs the scripts of a
    // page: the current site, the path marks of the page, its menus and
    // class, the level lists, the page path and no current content.
    void BeginBuild(QPage& page) {
        QSite::s_pCurrentSite = &site;
        site.ResetGeneratorState();
        site.ClearPathMarks();
        std::vector<QNode*> path;
        for (QNode* p = &page; p && p->m_nKind != QK_SITE; p = p->m_pParent) path.push_back(p);
        for (QNode* p : path) p->m_nPathMark = 1;
        QChildList<QCategory>* pList = &site.m_classes.GetAt(0)->m_menus;
        site.m_levelMenus[0] = pList;
        for (int n = 1; n < kSiteLevelCount; ++n) {
            QCategory* pMarked = nullptr;
            for (int i = 0; i < pList->GetCount() && !pMarked; ++i)
                if (pList->GetAt(i)->m_nPathMark) pMarked = pList->GetAt(i);
            if (!pMarked) break;
            pList = &pMarked->m_subMenus;
            site.m_levelMenus[static_cast<std::size_t>(n)] = pList;
        }
        site.GetPageOutputPath(path, site.m_strPagePath);
    }

    QSite site;
    QCategory* top = nullptr;
    QCategory *a = nullptr, *a0 = nullptr, *a1 = nullptr;
    QCategory *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr, *g = nullptr;
    QPage *index = nullptr, *pa = nullptr, *pa0 = nullptr;
    QContent *cx = nullptr, *cy = nullptr, *general = nullptr, *data = nullptr;
    QData* dataObject = nullptr;
    QDataSet* dataSet = nullptr;
};

}  // namespace zelk::test
