// Which page a selection previews: one project holding every kind of object
// and every kind of menu, and a table of what each stands for.

#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QPage.h"
#include "model/QPreviewPage.h"
#include "model/QProject.h"
#include "model/QSite.h"
#include "model/util/QTextEncoding.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zelk {
namespace {

// The menu owns the page; the reference stays good as long as the page exists, also when the menu
// is moved to another owner.
QPage& AddPage(QCategory& menu, std::u16string_view name) {
    auto pPage = std::make_unique<QPage>();
    pPage->SetName(name);
    QPage& page = *pPage;
    menu.AddPage(std::move(pPage));
    return page;
}

QCategory& AddMenu(QCategory& parent, std::u16string_view name) {
    auto pMenu = std::make_unique<QCategory>();
    pMenu->SetName(name);
    QCategory& menu = *pMenu;
    parent.AddCategory(std::move(pMenu));
    return menu;
}

// A link stores the target's identifier, not a pointer, so the target may be a null identifier at
// first and be set later, which the self link and the cycle rely on.
QCategory& AddLink(QCategory& parent, std::u16string_view name, const QObjectId& target) {
    QCategory& menu = AddMenu(parent, name);
    menu.SetLinkObject(target);
    return menu;
}

QSite& AddSite(QProject& project) {
    auto pSite = std::make_unique<QSite>();
    pSite->InitNewDefaults();
    QSite& site = *pSite;
    project.AddSite(std::move(pSite));
    return site;
}

// Picks the first menu of the site's first class. It relies on the default classes made by
// InitNewDefaults, and whether that menu is a top menu or a normal one depends on what was done to
// it since.
QCategory& TopMenu(QSite& site) { return *site.m_classes.GetAt(0)->m_menus.GetAt(0); }

// Site 1 keeps its top menu (which stands for no page) and holds every kind
// of menu below it; site 2's first menu is a normal menu, so site 2 and its
// menu-and-page class stand for that menu's page.
class PreviewPageTest : public ::testing::Test {
protected:
    // Builds the targets before the links, because a link needs an identifier that already exists.
    // The googletest fixture is made anew for each test, so a test may break a cycle or remove a
    // menu without affecting the others.
    PreviewPageTest() {
        project.InitNew();
        QSite& s1 = AddSite(project);
        QSite& s2 = AddSite(project);
        site1 = &s1;
        site2 = &s2;

        QCategory& top1 = TopMenu(s1);
        pageTop = &AddPage(top1, u"top page");
        menuA = &AddMenu(top1, u"A");
        pageA = &AddPage(*menuA, u"page A");
        auto pContent = std::make_unique<QContent>();
        content = pContent.get();
        pageA->AddChild(std::move(pContent));
        // Menu B gets its page only through its sub-menu B1, so a selection of B has to go down
        // one level to find "page B1".
        menuB = &AddMenu(top1, u"B");  // no page of its own
        pageB1 = &AddPage(AddMenu(*menuB, u"B1"), u"page B1");

        QCategory& top2 = TopMenu(s2);
        top2.SetNormalMenu();
        pageN = &AddPage(top2, u"page N");

        // A plug-in page and data, which links do not reach.
        auto pPlugin = std::make_unique<QPage>();
        pluginPage = pPlugin.get();
        s1.m_classes.GetAt(1)->AddPlugInPage(std::move(pPlugin));
        auto pData = std::make_unique<QData>();
        data = pData.get();
        // Declared as a pointer to the base type because AddDataSet is given the variable itself
        // and not a moved value. The raw pointer is taken before the call, while pSet surely still
        // owns the object.
        std::unique_ptr<QNode> pSet = std::make_unique<QDataSet>();
        dataSet = pSet.get();
        pData->AddDataSet(pSet);
        s1.m_classes.GetAt(2)->AddData(std::move(pData));
        // A class without the menu bit previews nothing, even with a menu.
        QClass& plugins2 = *s2.m_classes.GetAt(1);
        auto pPluginMenu = std::make_unique<QCategory>();
        // The page makes the expected empty result meaningful: there is something to find under
        // this class, and the search must still not take it.
        AddPage(*pPluginMenu, u"page under plug-in class");
        plugins2.AddMenu(std::move(pPluginMenu));

        linkPage = &AddLink(top1, u"to page A", pageA->GetId());
        linkMenu = &AddLink(top1, u"to menu B", menuB->GetId());
        linkClass = &AddLink(top1, u"to class", s2.m_classes.GetAt(0)->GetId());
        linkPluginClass = &AddLink(top1, u"to plug-in class", plugins2.GetId());
        linkSite = &AddLink(top1, u"to site 2", s2.GetId());
        linkOwnSite = &AddLink(top1, u"to site 1", s1.GetId());
        // Two links in a row: this one leads to linkPage, which leads to page A.
        linkLink = &AddLink(top1, u"to the link to page A", linkPage->GetId());
        linkContent = &AddLink(top1, u"to a content", content->GetId());
        linkPlugin = &AddLink(top1, u"to the plug-in page", pluginPage->GetId());
        linkData = &AddLink(top1, u"to data", data->GetId());
        // An identifier chosen to match no object, so the lookup itself has to come back empty.
        linkNothing = &AddLink(top1, u"to nothing", QObjectId(12345, 678));
        urlLink = &AddMenu(top1, u"url");
        urlLink->SetLinkUrl(u"http://example.com/");

        // The link's own identifier is known only once the menu exists, so it is made with a null
        // target and pointed at itself afterwards.
        selfLink = &AddLink(top1, u"self", QObjectId::Null());
        selfLink->SetLinkObject(selfLink->GetId());
        // The same two steps close the cycle: A is made without a target, B is linked to A, and
        // only then can A be linked to B.
        cycleA = &AddLink(top1, u"cycle A", QObjectId::Null());
        cycleB = &AddLink(top1, u"cycle B", cycleA->GetId());
        cycleA->SetLinkObject(cycleB->GetId());
        intoCycle = &AddLink(top1, u"into the cycle", cycleA->GetId());
        // A normal menu whose first page comes from a sub-menu that is a
        // link: links are not followed below a normal menu.
        normalOverLink = &AddMenu(top1, u"normal over link");
        // The inner link's target is a page that can be previewed, so an empty result for the
        // outer menu is due to the link being passed over, not to a dead end.
        AddLink(*normalOverLink, u"inner link", pageA->GetId());
    }

    // Owns all objects that the pointers below refer to. They are borrowed and stay good while
    // their object is in the project, its object box included.
    QProject project;
    QSite *site1, *site2;
    QPage *pageTop, *pageA, *pageB1, *pageN, *pluginPage;
    QContent* content;
    QData* data;
    QNode* dataSet;
    QCategory *menuA, *menuB, *linkPage, *linkMenu, *linkClass, *linkPluginClass, *linkSite, *linkOwnSite,
        *linkLink, *linkContent, *linkPlugin, *linkData, *linkNothing, *urlLink, *selfLink, *cycleA, *cycleB,
        *intoCycle, *normalOverLink;
};

// The way down goes from a site to its menu-and-page class, to that class's first menu, to a page:
// the link to site 2 ends at "page N" by this route. Kinds that stand for no page must give null,
// and so must a null selection. A plug-in page selected directly stands for itself, yet a link to
// the same page finds nothing, since links search only part of the project.
TEST_F(PreviewPageTest, EachObjectStandsForItsPage) {
    struct Case {
        const char* what;
        QNode* object;
        QPage* expected;
    } cases[] = {
        {"a page", pageA, pageA},
        {"a plug-in page", pluginPage, pluginPage},
        {"a normal menu", menuA, pageA},
        {"a normal menu without pages: its sub-menu's", menuB, pageB1},
        {"a normal menu over a link menu only", normalOverLink, nullptr},
        {"the top menu", &TopMenu(*site1), nullptr},
        {"a link to a page", linkPage, pageA},
        {"a link to a menu", linkMenu, pageB1},
        {"a link to a menu-and-page class", linkClass, pageN},
        {"a link to a class without the menu bit", linkPluginClass, nullptr},
        {"a link to a site", linkSite, pageN},
        {"a link to a site with a top menu", linkOwnSite, nullptr},
        {"a link to a link", linkLink, pageA},
        {"a link to a content", linkContent, nullptr},
        {"a link to a plug-in page (not searched)", linkPlugin, nullptr},
        {"a link to a data object (not searched)", linkData, nullptr},
        {"a link to an identifier that names nothing", linkNothing, nullptr},
        {"an address link", urlLink, nullptr},
        {"a site whose first menu is the top menu", site1, nullptr},
        {"a site whose first menu is normal", site2, pageN},
        {"the menu-and-page class with a top menu", site1->m_classes.GetAt(0), nullptr},
        {"the menu-and-page class with a normal menu", site2->m_classes.GetAt(0), pageN},
        {"a class without the menu bit", site2->m_classes.GetAt(1), nullptr},
        {"a content", content, nullptr},
        {"a data object", data, nullptr},
        {"a data set", dataSet, nullptr},
        {"the project", &project, nullptr},
        {"the object box", &project.m_objectBox, nullptr},
        {"nothing", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindPreviewPage(project, c.object), c.expected) << c.what;
    }
}

// Covers a cycle of one link, a cycle of two entered from either side, and a link that leads into
// a cycle without being part of it. In the last case the chain never returns to its start, so
// watching only for the starting menu would not end it.
TEST_F(PreviewPageTest, LinkChainsThatComeBackEndWithNoPage) {
    struct Case {
        const char* what;
        QNode* object;
    } cases[] = {
        {"a menu linked to itself", selfLink},
        {"A linked to B linked to A", cycleA},
        {"B linked to A linked to B", cycleB},
        {"a link into a cycle", intoCycle},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindPreviewPage(project, c.object), nullptr) << c.what;
    }

    // Breaking the cycle makes the chain end at a page again.
    cycleB->SetLinkObject(pageA->GetId());
    EXPECT_EQ(FindPreviewPage(project, cycleA), pageA);
    EXPECT_EQ(FindPreviewPage(project, intoCycle), pageA);
}

// Removing menu A takes page A along, while linkPage keeps the page's identifier. The page still
// exists inside the object box, so the empty result shows that the lookup leaves the box out, not
// that the object is gone.
TEST_F(PreviewPageTest, ObjectsInTheObjectBoxAreNotLinkTargets) {
    std::unique_ptr<QCategory> removed;
    ASSERT_GE(TopMenu(*site1).RemoveCategory(menuA, removed), 0);
    // Ownership is released and wrapped again as the base type that AddToObjectBox takes. Menu A
    // and its page are not destroyed, so pageA may still be used below.
    ASSERT_GE(project.AddToObjectBox(std::unique_ptr<QNode>(removed.release())), 0);
    EXPECT_EQ(FindPreviewPage(project, linkPage), nullptr);
    // The page itself still stands for itself; whether it can be built is
    // the generator's business.
    EXPECT_EQ(FindPreviewPage(project, pageA), pageA);
}

}  // namespace
}  // namespace zelk
