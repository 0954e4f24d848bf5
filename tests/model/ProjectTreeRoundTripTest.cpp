// A whole project tree - a site with its three classes, menus with
// sub-menus, pages, contents with sub-contents, a plug-in page, a data object
// with a data set, its queries and conditions and a child data set, and an
// object box holding one object of each saved kind - goes through a real
// project file and comes back with every field.

#include "PageFixtures.h"
#include "TreeWalk.h"

#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QCondition.h"
#include "model/QContent.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QDataSetQuery.h"
#include "model/QEditOperations.h"
#include "model/QPage.h"
#include "model/QProject.h"
#include "model/QSite.h"
#include "platform/QArchive.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zelk::test {
namespace {

// Gives each object distinctive common fields: its name, title, body and
// tags from a tag text, and one attribute.
template <class T>
T& Label(T& node, std::u16string_view tag) {
    // The attribute's first number is the length of the tag, so "m1" gives 2 and "c1a" gives 3.
    // The attribute is appended, not replaced, so labelling an object twice would leave it with
    // two.
    const std::u16string t(tag);
    node.m_strName = u"名前-" + t;
    node.m_strTitle = u"題-" + t;
    node.m_strBody = u"<p>" + t + u"</p>";
    node.m_strTags = u"tag-" + t;
    node.m_attributes.push_back({static_cast<std::int32_t>(t.size()), u"a1-" + t, u"a2-" + t, -7});
    return node;
}

// Makes a T, labels it and hands it to the holder through AddToTarget, the same call for every
// kind. The returned pointer does not own the object: once the add succeeds the holder does.
template <class T>
T* Add(QNode& holder, std::u16string_view tag) {
    auto pObject = std::make_unique<T>();
    Label(*pObject, tag);
    T* const pRaw = pObject.get();
    // Ownership moves to a pointer of the base class, so AddToTarget has to work out from the
    // object itself where in the holder it belongs.
    std::unique_ptr<QNode> pNode(pObject.release());
    EXPECT_GT(AddToTarget(holder, pNode), 0) << "setting up " << U8(tag);
    return pRaw;
}

// Seed 1 gives the range arguments 1 and 10, the text 値1, the value -1 and the numbers 1,
// 2147483647 and -1. The seed has to be a single digit, since it is added to the character '0'.
// InitRange runs first so that the assignments after it have the last word.
QCondition MakeCondition(std::int32_t nSeed) {
    QCondition c;
    c.InitRange(u"価格", nSeed, nSeed * 10);
    c.m_bActive = 1;
    c.m_strValue = u"値" + std::u16string(1, u'0' + nSeed);
    c.m_nValue = -nSeed;
    c.m_texts = {u"●ジャンルA", u"○ジャンルB"};
    c.m_numbers = {nSeed, 0x7FFFFFFF, -1};
    return c;
}

// The tree of the file, with a little of everything.
void BuildProject(QProject& project) {
    // Fills the project's sites first and the object box last. InitNew and InitNewDefaults have to
    // run before the labels, which write over the default names.
    project.InitNew();
    Label(project, u"project");
    project.m_strMemo = u"メモ\r\n二行目";

    auto pSite = std::make_unique<QSite>();
    pSite->InitNewDefaults();
    // The reference stays good after the move below, because the pointer changes hands and the
    // site itself does not.
    QSite& site = *pSite;
    project.AddSite(std::move(pSite));
    Label(site, u"site");
    site.m_strLabel = u"サイト_1_2";
    site.m_strPublishFolder = u"/home/u/公開";
    site.m_strTemplatePath = u"template\\cool";
    site.m_strTemplateName = u"cool";
    site.m_strUrl = u"https://example.jp/";
    site.m_levelNames[4] = u"第五層";
    site.m_ftp.m_strHost = u"ftp.example.jp";
    site.m_ftp.m_strUser = u"user1";
    // Set so that its absence can be checked: ExpectSameTree wants this field empty in the loaded
    // site.
    site.m_ftp.m_strPassword = u"never-saved";
    site.m_ftp.m_strRemotePath = u"/public_html";
    site.m_ftp.m_strLocalPath = u"c:\\out";
    site.m_ftp.m_extraPaths = {u"x1", u"x2", u"x3"};
    site.m_ftp.m_nFlag = -2;

    // InitNewDefaults has already made the three classes and the top menu in the first one, so
    // they are labelled here and not added.
    QClass& menus = *site.m_classes.GetAt(0);
    QClass& plugins = *site.m_classes.GetAt(1);
    QClass& dataClass = *site.m_classes.GetAt(2);
    Label(menus, u"class1");
    Label(plugins, u"class2");
    Label(dataClass, u"class3");
    Label(*menus.m_menus.GetAt(0), u"top");

    // Three menus, each inside the one before, so that the records nest several levels deep.
    QCategory* const pM1 = Add<QCategory>(menus, u"m1");
    pM1->m_strFolder = u"items";
    pM1->m_nButtonStyle = 2;
    QCategory* const pM2 = Add<QCategory>(*pM1, u"m2");
    // One menu links by identifier and the next by address. The comparison looks at the stored
    // identifier and does not look up a target, so any number will do.
    pM2->SetLinkObject(QObjectId(123, 456));
    QCategory* const pM3 = Add<QCategory>(*pM2, u"m3");
    pM3->SetLinkUrl(u"https://example.jp/リンク");
    // Disabled, so that one object's flags differ from those of a new menu.
    pM3->SetEnabled(false);

    QPage* const pP1 = Add<QPage>(*pM1, u"p1");
    pP1->m_strSummary = u"概要1";
    pP1->m_strTemplateName = u"page.html";
    pP1->m_strFileName = u"index";
    QContent* const pC1 = Add<QContent>(*pP1, u"c1");
    pC1->m_strTemplateName = u"list.content";
    pC1->m_choices = {u"一覧", u"詳細"};
    pC1->m_nChoice = 1;
    pC1->m_dataSetId = QObjectId(77, 88);
    pC1->m_nPageDataCount = 12;
    pC1->SetDataContent();
    // One content goes inside c1 and the other beside it, which tells nesting apart from order.
    Add<QContent>(*pC1, u"c1a");
    Add<QContent>(*pP1, u"c2");
    QPage* const pP3 = Add<QPage>(*pM3, u"p3");
    pP3->m_strFileName = u"deep";
    QPage* const pPlugin = Add<QPage>(plugins, u"plugin");
    Add<QContent>(*pPlugin, u"plugin-content");

    QData* const pData = Add<QData>(dataClass, u"data");
    pData->m_strDbPath = u"/db/product.mdb";
    pData->m_strSiteDbPath = u"site.mdb";
    pData->m_strAppDbPath = u"app.mdb";
    pData->m_strAux = u"aux";
    pData->SetSourceBits(QDATA_SOURCE_ZELK);
    QDataSet* const pSet = Add<QDataSet>(*pData, u"set");
    pSet->SetFilterKind(QDATASET_ZELMART);
    // Each query is filled completely before the next AddQuery, so no reference is used after the
    // list has grown.
    QDataSetQuery& q0 = pSet->AddQuery();
    q0.m_nQueryFlag = 1;
    q0.m_strSql = u"SQL ZELK";
    q0.m_strFilter = u"[価格] >= 100";
    q0.AddCondition(MakeCondition(1));
    q0.AddCondition(MakeCondition(2));
    QDataSetQuery& q1 = pSet->AddQuery();
    q1.m_strSql = u"second";
    // Seeds 1 and 2 went to the first query and 3 goes here, so conditions that ended up in the
    // wrong query would show.
    q1.AddCondition(MakeCondition(3));
    QDataSet* const pChildSet = Add<QDataSet>(*pSet, u"child-set");
    pChildSet->SetFilterKind(QDATASET_SQL);
    Add<QDataSet>(*pChildSet, u"grandchild-set");

    // The object box: one object of each saved kind, some with children.
    auto pBoxMenu = std::make_unique<QCategory>();
    // Objects for the box are built on their own, children included, before they are handed over.
    Label(*pBoxMenu, u"box-menu");
    Add<QPage>(*pBoxMenu, u"box-menu-page");
    auto pBoxPage = std::make_unique<QPage>();
    Label(*pBoxPage, u"box-page");
    auto pBoxContent = std::make_unique<QContent>();
    Label(*pBoxContent, u"box-content");
    auto pBoxData = std::make_unique<QData>();
    Label(*pBoxData, u"box-data");
    Add<QDataSet>(*pBoxData, u"box-data-set");
    auto pBoxSet = std::make_unique<QDataSet>();
    Label(*pBoxSet, u"box-set");
    // Put in as set, data, content, page, menu, the reverse of the order in the file. The loaded
    // box therefore has a different order from this one, and the tests have to allow for that.
    ASSERT_EQ(project.AddToObjectBox(std::unique_ptr<QNode>(std::move(pBoxSet))), 1);
    ASSERT_EQ(project.AddToObjectBox(std::unique_ptr<QNode>(std::move(pBoxData))), 2);
    ASSERT_EQ(project.AddToObjectBox(std::unique_ptr<QNode>(std::move(pBoxContent))), 3);
    ASSERT_EQ(project.AddToObjectBox(std::unique_ptr<QNode>(std::move(pBoxPage))), 4);
    ASSERT_EQ(project.AddToObjectBox(std::unique_ptr<QNode>(std::move(pBoxMenu))), 5);
    Label(project.m_objectBox, u"box");
}

// The modified time is not compared here. The round-trip test checks the project's time itself and
// evens out the times in the site.
void ExpectSameCommon(const QNode& a, const QNode& b, const std::string& where) {
    EXPECT_EQ(a.m_nKind, b.m_nKind) << where;
    EXPECT_EQ(a.m_nVersion, b.m_nVersion) << where;
    EXPECT_EQ(a.m_id, b.m_id) << where;
    EXPECT_EQ(a.m_parentId, b.m_parentId) << where;
    EXPECT_EQ(a.m_dwFlags, b.m_dwFlags) << where;
    EXPECT_EQ(a.m_strName, b.m_strName) << where;
    EXPECT_EQ(a.m_strTitle, b.m_strTitle) << where;
    EXPECT_EQ(a.m_strBody, b.m_strBody) << where;
    EXPECT_EQ(a.m_strTags, b.m_strTags) << where;
    EXPECT_EQ(a.m_attributes, b.m_attributes) << where;
}

// Here a is the original and b the loaded query. The owner is a pointer and has to be set again by
// the load, so it is compared with the loaded data set, not with the original.
void ExpectSameQuery(const QDataSetQuery& a, const QDataSetQuery& b, const QDataSet& owner, const std::string& where) {
    EXPECT_EQ(a.m_nQueryFlag, b.m_nQueryFlag) << where;
    EXPECT_EQ(a.m_strSql, b.m_strSql) << where;
    EXPECT_EQ(a.m_strFilter, b.m_strFilter) << where;
    EXPECT_EQ(b.m_pOwner, &owner) << where;
    // Ends this function when the counts differ, before the loop asks b for a condition it does
    // not have.
    ASSERT_EQ(a.GetConditionCount(), b.GetConditionCount()) << where;
    for (int i = 0; i < a.GetConditionCount(); ++i) EXPECT_EQ(*a.GetCondition(i), *b.GetCondition(i)) << where;
}

// Compares the kind's own fields of the two objects, then their children
// pairwise; b's children must name b as their parent.
void ExpectSameTree(QNode& a, QNode& b) {
    // The original's name goes into the failure messages, which tells apart the many objects that
    // run through the same checks.
    const std::string where = U8(a.m_strName);
    ExpectSameCommon(a, b, where);
    if (auto* pa = dynamic_cast<QProject*>(&a)) {
        // A cast to a reference throws when b is of another class, so a wrong class fails the test
        // instead of being skipped. Classes and the box have no branch in this chain: their common
        // fields and children are what gets compared.
        auto& pb = dynamic_cast<QProject&>(b);
        EXPECT_EQ(pa->m_strMemo, pb.m_strMemo);
        EXPECT_EQ(pb.m_objectBox.m_pParent, nullptr);
        // Subtree does not reach the box from the project, so the box needs its own call here or
        // nothing in it would be compared.
        ExpectSameTree(pa->m_objectBox, pb.m_objectBox);
    } else if (auto* pa = dynamic_cast<QSite*>(&a)) {
        auto& pb = dynamic_cast<QSite&>(b);
        EXPECT_EQ(pa->m_strDescription, pb.m_strDescription);
        EXPECT_EQ(pa->m_strUrl, pb.m_strUrl);
        EXPECT_EQ(pa->m_strAuthor, pb.m_strAuthor);
        EXPECT_EQ(pa->m_strLabel, pb.m_strLabel);
        EXPECT_EQ(pa->m_strPublishFolder, pb.m_strPublishFolder);
        EXPECT_EQ(pa->m_strTemplatePath, pb.m_strTemplatePath);
        EXPECT_EQ(pa->m_strTemplateFolder, pb.m_strTemplateFolder);
        EXPECT_EQ(pa->m_strUserFolder, pb.m_strUserFolder);
        EXPECT_EQ(pa->m_strImageFolder, pb.m_strImageFolder);
        EXPECT_EQ(pa->m_strFilesFolder, pb.m_strFilesFolder);
        EXPECT_EQ(pa->m_strTemplateName, pb.m_strTemplateName);
        EXPECT_EQ(pa->m_strStyleSheet, pb.m_strStyleSheet);
        EXPECT_EQ(pa->m_levelNames, pb.m_levelNames);
        EXPECT_EQ(pa->m_ftp.m_strHost, pb.m_ftp.m_strHost);
        EXPECT_EQ(pa->m_ftp.m_strUser, pb.m_ftp.m_strUser);
        // The one field that does not come back: the file never holds it.
        EXPECT_EQ(pb.m_ftp.m_strPassword, u"");
        EXPECT_EQ(pa->m_ftp.m_strRemotePath, pb.m_ftp.m_strRemotePath);
        EXPECT_EQ(pa->m_ftp.m_strLocalPath, pb.m_ftp.m_strLocalPath);
        EXPECT_EQ(pa->m_ftp.m_extraPaths, pb.m_ftp.m_extraPaths);
        EXPECT_EQ(pa->m_ftp.m_nFlag, pb.m_ftp.m_nFlag);
    } else if (auto* pa = dynamic_cast<QCategory*>(&a)) {
        auto& pb = dynamic_cast<QCategory&>(b);
        EXPECT_EQ(pa->m_linkId, pb.m_linkId) << where;
        EXPECT_EQ(pa->m_strLinkUrl, pb.m_strLinkUrl) << where;
        EXPECT_EQ(pa->m_strFolder, pb.m_strFolder) << where;
        EXPECT_EQ(pa->m_nButtonStyle, pb.m_nButtonStyle) << where;
    } else if (auto* pa = dynamic_cast<QPage*>(&a)) {
        auto& pb = dynamic_cast<QPage&>(b);
        EXPECT_EQ(pa->m_strSummary, pb.m_strSummary) << where;
        EXPECT_EQ(pa->m_strTemplateName, pb.m_strTemplateName) << where;
        EXPECT_EQ(pa->m_strFileName, pb.m_strFileName) << where;
    } else if (auto* pa = dynamic_cast<QContent*>(&a)) {
        auto& pb = dynamic_cast<QContent&>(b);
        EXPECT_EQ(pa->m_strTemplateName, pb.m_strTemplateName) << where;
        EXPECT_EQ(pa->m_choices, pb.m_choices) << where;
        EXPECT_EQ(pa->m_nChoice, pb.m_nChoice) << where;
        EXPECT_EQ(pa->m_dataSetId, pb.m_dataSetId) << where;
        EXPECT_EQ(pa->m_nPageDataCount, pb.m_nPageDataCount) << where;
    } else if (auto* pa = dynamic_cast<QData*>(&a)) {
        auto& pb = dynamic_cast<QData&>(b);
        EXPECT_EQ(pa->m_strDbPath, pb.m_strDbPath) << where;
        EXPECT_EQ(pa->m_strSiteDbPath, pb.m_strSiteDbPath) << where;
        EXPECT_EQ(pa->m_strAppDbPath, pb.m_strAppDbPath) << where;
        EXPECT_EQ(pa->m_strAux, pb.m_strAux) << where;
        EXPECT_EQ(pa->GetSourceCode(), pb.GetSourceCode()) << where;
    } else if (auto* pa = dynamic_cast<QDataSet*>(&a)) {
        auto& pb = dynamic_cast<QDataSet&>(b);
        ASSERT_EQ(pa->GetQueryCount(), pb.GetQueryCount()) << where;
        // The count check above makes the same index good in both data sets.
        for (int i = 0; i < pa->GetQueryCount(); ++i) ExpectSameQuery(*pa->GetQuery(i), *pb.GetQuery(i), pb, where);
    }

    // The children, one level down.
    const std::vector<QNode*> ca = Subtree(a);
    // Subtree lists the node itself first and then everything below it, whatever the depth.
    const std::vector<QNode*> cb = Subtree(b);
    ASSERT_EQ(ca.size(), cb.size()) << where;
    std::vector<QNode*> childrenA, childrenB;
    // Starts at 1 to skip the node itself and keeps those whose parent pointer is this node, which
    // leaves the direct children in order. The sizes were found equal, so one index serves both
    // lists.
    for (std::size_t i = 1; i < ca.size(); ++i) {
        if (ca[i]->m_pParent == &a) childrenA.push_back(ca[i]);
        if (cb[i]->m_pParent == &b) childrenB.push_back(cb[i]);
    }
    ASSERT_EQ(childrenA.size(), childrenB.size()) << where;
    for (std::size_t i = 0; i < childrenA.size(); ++i) {
        // The stored parent identifier must agree with the parent pointer used to pick the child.
        EXPECT_EQ(childrenB[i]->m_parentId, b.m_id) << where;
        ExpectSameTree(*childrenA[i], *childrenB[i]);
    }
}

// Stores to memory, writes the file, reads it into a project that already has content, and
// compares. The box has to be put into file order before the comparison, since children are
// matched by position.
TEST(ProjectTreeRoundTrip, EveryFieldComesBackThroughAProjectFile) {
    QProject project;
    BuildProject(project);
    const std::size_t nObjects = Subtree(project).size();
    // One project, one site, three classes, four menus, three pages, four contents, one data
    // object and three data sets make 20. The box and what it holds are not in this number.
    ASSERT_EQ(nObjects, 20u);

    TempFolder folder;
    const auto path = folder.Path() / u8"プロジェクト.kvq";
    {
        // The writing archive lives in its own block and is gone before the file is opened for
        // reading.
        QArchive out;
        ASSERT_TRUE(project.Store(out));
        ASSERT_TRUE(out.SaveToFile(path)) << U8(out.GetErrorText());
    }
    QProject loaded;
    loaded.InitNew();
    loaded.AddSite(std::make_unique<QSite>());  // opening replaces whatever was there
    QArchive in = QArchive::LoadFromFile(path);
    ASSERT_FALSE(in.Failed()) << U8(in.GetErrorText());
    ASSERT_TRUE(loaded.Load(in)) << U8(in.GetErrorText());
    // Nothing may be left over: unread bytes would mean that the loader and the writer disagree
    // about the format.
    EXPECT_EQ(in.BytesLeft(), 0u);

    // The project's own time comes from the file and is not replaced by the time of loading.
    EXPECT_EQ(loaded.m_tModified, project.m_tModified);
    EXPECT_EQ(Subtree(loaded).size(), nObjects);
    // The box holds its objects grouped by kind: the menu, the page, the
    // content, the data object, the data set.
    const QChildList<QNode>& held = loaded.m_objectBox.m_objects;
    ASSERT_EQ(held.GetCount(), 5);
    const std::int32_t kinds[] = {QK_MENU, QK_PAGE, QK_CONTENT, QK_DATA, QK_DATASET};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(held.GetAt(i)->m_nKind, kinds[i]);
    // Compare in the order the file has them (they were put in last kind
    // first).
    QChildList<QNode>& original = project.m_objectBox.m_objects;
    std::vector<std::unique_ptr<QNode>> reordered;
    for (const std::int32_t nKind : kinds) {
        // Takes out the object of this kind and stops at once, because the removal shifts the
        // remaining indexes. The box has one object of each kind, so it is empty after five
        // rounds.
        for (int i = 0; i < original.GetCount(); ++i) {
            if (original.GetAt(i)->m_nKind != nKind) continue;
            std::unique_ptr<QNode> p;
            original.RemoveAt(i, p);
            reordered.push_back(std::move(p));
            break;
        }
    }
    // Now in the order menu, page, content, data object, data set. The objects get the same box as
    // parent again, so their parent identifiers still match those in the loaded tree.
    for (auto& p : reordered) project.AddToObjectBox(p);

    ExpectSameTree(project, loaded);

    // Byte for byte, once the load times are aligned: storing what was read
    // gives the site's record that was written.
    QSite& siteA = *project.m_sites.GetAt(0);
    QSite& siteB = *loaded.m_sites.GetAt(0);
    // Both trees get the same time throughout, which leaves the stored fields as the one thing
    // that can differ. The original still has its password, and since that is not written it does
    // not upset the comparison.
    SetAllModified(siteA, 1000);
    SetAllModified(siteB, 1000);
    QArchive a, b;
    ASSERT_TRUE(siteA.Store(a));
    ASSERT_TRUE(siteB.Store(b));
    EXPECT_EQ(a.GetBuffer(), b.GetBuffer());
}

// Goes through memory instead of a file and loads into a project that has had no InitNew, so the
// load may not depend on one.
TEST(ProjectTreeRoundTrip, TheTreeShowsTheSameAfterTheRoundTrip) {
    QProject project;
    BuildProject(project);
    QArchive out;
    ASSERT_TRUE(project.Store(out));
    QProject loaded;
    QArchive in(out.TakeBuffer());
    ASSERT_TRUE(loaded.Load(in));

    // Reduces a tree to pairs of text and normal image in the order shown, so two trees can be
    // compared although their objects and handles differ.
    const auto texts = [](QNode& root) {
        RecordingTree tree;
        std::vector<QTreeItem> items;
        root.AddToTree(QTreeItem(), tree, items);
        std::vector<std::pair<std::u16string, int>> out;
        for (const auto& item : tree.m_items) out.push_back({item.text, item.image});
        return out;
    };
    EXPECT_EQ(texts(project), texts(loaded));
    // The box, its five objects, the page in the menu and the set in the data object make 8. The
    // sizes are compared and not the texts, because loading regroups the held objects by kind.
    EXPECT_EQ(texts(project.m_objectBox).size(), 8u);
    EXPECT_EQ(texts(loaded.m_objectBox).size(), 8u);
    // Every object is found again by its identifier in the loaded tree.
    for (QNode* p : Subtree(project)) {
        // The walk leaves out the box, which fits, since a search from the project does not look
        // there either.
        QNode* const pFound = loaded.FindById(p->m_id);
        ASSERT_NE(pFound, nullptr) << U8(p->m_strName);
        EXPECT_EQ(pFound->m_strName, p->m_strName);
    }
}

}  // namespace
}  // namespace zelk::test
