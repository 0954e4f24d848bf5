// The services that the window layer and the product-data layer call on the
// project model without knowing an object's class.

#include "model/QCategory.h"
#include "model/QContent.h"
#include "model/QEditOperations.h"
#include "model/QNodeKinds.h"
#include "model/QPage.h"
#include "model/QProject.h"
#include "model/QSite.h"

#include <gtest/gtest.h>

#include <memory>

namespace zelk::test {
namespace {

std::unique_ptr<QNode> NewContent() { return std::make_unique<QContent>(); }

// Each owner kind takes only the kind of its first child list; the child is
// parented and the owner's count grows.
TEST(ModelServicesAddChild, OwnersTakeTheirFirstListKind) {
    QPage page;
    QContent content;
    QProject project;
    struct Case {
        QNode* pOwner;
        std::unique_ptr<QNode> (*make)();
        int (*count)(QNode&);
    };
    const Case cases[] = {
        {&page, NewContent, [](QNode& o) { return static_cast<QPage&>(o).m_contents.GetCount(); }},
        {&content, NewContent, [](QNode& o) { return static_cast<QContent&>(o).m_contents.GetCount(); }},
        {&project, [] { return std::unique_ptr<QNode>(std::make_unique<QSite>()); },
         [](QNode& o) { return static_cast<QProject&>(o).m_sites.GetCount(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pOwner->m_nKind);
        const int nBefore = c.count(*c.pOwner);
        for (int i = 1; i <= 2; ++i) {
            std::unique_ptr<QNode> pChild = c.make();
            QNode* const pRaw = pChild.get();
            EXPECT_EQ(AddChild(*c.pOwner, pChild), nBefore + i);
            EXPECT_EQ(pChild, nullptr);
            EXPECT_EQ(pRaw->m_pParent, c.pOwner);
            EXPECT_EQ(pRaw->m_parentId, c.pOwner->m_id);
            EXPECT_EQ(c.pOwner->FindById(pRaw->m_id), pRaw);
        }
        EXPECT_EQ(c.count(*c.pOwner), nBefore + 2);
    }
}

// A refused child stays with the caller and nothing changes: a wrong child
// kind, an owner without a first child list, a null child.
TEST(ModelServicesAddChild, RefusedChildStaysWithCaller) {
    QPage page;
    QProject project;
    QCategory menu;
    QSite site;

    std::unique_ptr<QNode> pSite = std::make_unique<QSite>();
    EXPECT_EQ(AddChild(page, pSite), -1);
    ASSERT_NE(pSite, nullptr);
    EXPECT_EQ(pSite->m_pParent, nullptr);
    EXPECT_EQ(page.m_contents.GetCount(), 0);

    std::unique_ptr<QNode> pContent = NewContent();
    EXPECT_EQ(AddChild(project, pContent), -1);
    ASSERT_NE(pContent, nullptr);
    EXPECT_EQ(AddChild(menu, pContent), -1);
    EXPECT_EQ(AddChild(site, pContent), -1);
    ASSERT_NE(pContent, nullptr);
    EXPECT_EQ(pContent->m_pParent, nullptr);

    std::unique_ptr<QNode> pNull;
    EXPECT_EQ(AddChild(page, pNull), -1);
}

// Adding stamps the owner: its change shows in the program-wide change count.
TEST(ModelServicesAddChild, OwnerIsStamped) {
    QPage page;
    std::unique_ptr<QNode> pContent = NewContent();
    const std::uint64_t nBefore = QNode::GetChangeCount();
    ASSERT_EQ(AddChild(page, pContent), 1);
    EXPECT_GT(QNode::GetChangeCount(), nBefore);
}

}  // namespace
}  // namespace zelk::test
