// The binding layer of the property forms without a window: what each
// property code offers, what a choice writes, that reading never writes,
// that a missing object is left alone, and how a spin step is kept in range.

#include "model/QBoundProperty.h"

#include "RootFixture.h"
#include "SampleTree.h"

#include "model/QWorkspace.h"
#include "model/util/PathForm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zelk {
namespace {

using test::AddTo;
using test::Named;

// The objects of the sample tree, built in the workspace's project (where a
// bound control looks), with a program root holding the site's template
// folders.
class BoundPropertyTest : public ::testing::Test {
protected:
    // The bound calls take only an identifier and look the object up in g_workspace, so the tree
    // is built in that global project instead of a local one. Its root folder is saved first
    // because other tests share the same global.
    void SetUp() override {
        m_savedRoot = g_workspace.m_strRootFolder;
        g_workspace.m_strRootFolder = m_root.Root();
        QProject& project = g_workspace.m_project;
        project.Reset();
        project.InitNew();
        auto pSite = std::make_unique<QSite>();
        pSite->InitNewDefaults();
        // The plain pointer is taken before the site is moved into the project. Moving the
        // unique_ptr changes the owner but not the address, so it stays valid until the project is
        // reset.
        site = pSite.get();
        project.AddSite(std::move(pSite));
        // Class 0 of a new site holds the top menu and class 2 takes the data objects, so M1 ends
        // up under the top menu and D under the third class.
        QCategory* top = site->m_classes.GetAt(0)->m_menus.GetAt(0);
        menu = AddTo(*top, Named<QCategory>(u"M1"));
        page = AddTo(*menu, Named<QPage>(u"P1"));
        content = AddTo(*page, Named<QContent>(u"C1"));
        data = AddTo(*site->m_classes.GetAt(2), Named<QData>(u"D"));
        dataSet = AddTo(*data, Named<QDataSet>(u"S"));
    }

    // The reset destroys the whole sample tree, so the fixture's pointers must not be used after
    // it.
    void TearDown() override {
        g_workspace.m_project.Reset();
        g_workspace.m_strRootFolder = m_savedRoot;
    }

    // Makes the named files in one of the site's template folders.
    static void MakeFiles(const std::u16string& folder, std::initializer_list<const char*> names) {
        // The folders may already exist. Each temporary stream closes at the end of its statement,
        // so the files are on disk before a test lists the folder.
        const std::filesystem::path path = ToFsPath(folder);
        std::filesystem::create_directories(path);
        for (const char* name : names) std::ofstream(path / name) << "x";
    }

    testing::ScopedRoot m_root;
    std::u16string m_savedRoot;
    // These pointers own nothing: the project holds the objects, until a test removes one or
    // TearDown resets the project.
    QSite* site = nullptr;
    QCategory* menu = nullptr;
    QPage* page = nullptr;
    QContent* content = nullptr;
    QData* data = nullptr;
    QDataSet* dataSet = nullptr;
};

std::vector<std::u16string> Texts(std::initializer_list<const char16_t*> texts) {
    return std::vector<std::u16string>(texts.begin(), texts.end());
}

TEST_F(BoundPropertyTest, EachCodeOffersItsItemsAndTheObjectsSelection) {
    menu->SetObjectLinkMenu();
    content->SetDataContent();
    data->SetSourceCommon();
    // Filter kind 2 is a stored value and not a position. Under common data the list holds the
    // values 1 and 2, so the expected selection is 1.
    dataSet->SetFilterKind(2);
    content->m_choices = Texts({u"左", u"右", u"中央"});
    content->SetChoiceIndex(2);
    struct Case {
        const char* what;
        QNode* object;
        std::uint32_t code;
        std::vector<std::u16string> values;
        // Runs parallel to values where a text stands for a number of its own; it is empty for the
        // menu kind and the content choice, which are checked by position alone.
        std::vector<std::int64_t> itemValues;
        int selection;
    } cases[] = {
        {"menu kind", menu, QP_MENU_KIND,
         Texts({u"通常 メニュー", u"リンクメニュー(オブジェクト指定型)", u"リンクメニュー(URL指定型)"}), {}, 1},
        {"content kind", content, QP_CONTENT_KIND, Texts({u"一般・コンテンツ", u"データ・コンテンツ"}), {1, 4}, 1},
        {"content choice", content, QP_CONTENT_CHOICE, Texts({u"左", u"右", u"中央"}), {}, 2},
        {"data format", data, QP_DATA_SOURCE,
         Texts({u"一般 Accessデータ形式(.mdb)", u"Zelmartデータ形式(.mdb)"}), {0x100, 0x400}, 0},
        // Under a data object that is not Zelmart's there is no Zelmart filter.
        {"filter kind, common data", dataSet, QP_DATASET_FILTER_KIND, Texts({u"一般 SQL", u"簡単絞込み"}), {1, 2}, 1},
        // A code of another kind offers nothing.
        {"page code on a menu", menu, QP_PAGE_TEMPLATE, {}, {}, -1},
        {"menu code on a content", content, QP_MENU_KIND, {}, {}, -1},
    };
    for (const Case& c : cases) {
        const QBoundChoices choices = ReadBoundChoices(c.object->GetId(), c.code);
        EXPECT_EQ(choices.values, c.values) << c.what;
        EXPECT_EQ(choices.itemValues, c.itemValues) << c.what;
        EXPECT_EQ(choices.nSelection, c.selection) << c.what;
    }

    // The data set still holds filter kind 2. The additional Zelmart entry, value 4, goes in
    // front, so the same stored value moves from position 1 to position 2.
    data->SetSourceZelk();
    const QBoundChoices zelmart = ReadBoundChoices(dataSet->GetId(), QP_DATASET_FILTER_KIND);
    EXPECT_EQ(zelmart.values, Texts({u"Zelmart絞込み", u"一般 SQL", u"簡単絞込み"}));
    EXPECT_EQ(zelmart.itemValues, (std::vector<std::int64_t>{4, 1, 2}));
    EXPECT_EQ(zelmart.nSelection, 2);
}

TEST_F(BoundPropertyTest, TemplateListsAreTheSortedFilesOfTheSitesFolders) {
    // The files are made out of order and with one foreign extension: b.html, a.html and notes.txt
    // must give a.html, b.html, which puts the page's b.html at position 1.
    MakeFiles(GetPageTemplateFolder(page), {"b.html", "a.html", "notes.txt"});
    MakeFiles(GetContentTemplateFolder(content), {"list.content", "box.content"});
    page->SetTemplateName(u"b.html");
    content->m_strTemplateName = u"list.content";

    const QBoundChoices pages = ReadBoundChoices(page->GetId(), QP_PAGE_TEMPLATE);
    EXPECT_EQ(pages.values, Texts({u"a.html", u"b.html"}));
    EXPECT_EQ(pages.nSelection, 1);
    const QBoundChoices contents = ReadBoundChoices(content->GetId(), QP_CONTENT_TEMPLATE);
    EXPECT_EQ(contents.values, Texts({u"box.content", u"list.content"}));
    EXPECT_EQ(contents.nSelection, 1);

    EXPECT_TRUE(WriteBoundChoice(page->GetId(), QP_PAGE_TEMPLATE, pages, 0));
    EXPECT_EQ(page->GetTemplateName(), u"a.html");
}

// Merely showing an object must leave it as it was: no default is written
// for a value the list does not hold, and no time stamp moves.
TEST_F(BoundPropertyTest, ReadingNeverWritesTheModel) {
    MakeFiles(GetPageTemplateFolder(page), {"a.html"});
    MakeFiles(GetContentTemplateFolder(content), {"box.content"});
    page->m_strTemplateName = u"gone.html";
    content->m_strTemplateName = u"gone.content";
    // With both kind bits cleared the content matches neither entry of the kind list, so a read
    // that filled in a default would show up in the flags below.
    content->m_dwFlags &= ~(QCONTENT_GENERAL | QCONTENT_DATA);
    // The stamps are set directly to an old value and the change count is taken afterwards, so
    // whatever moves from here on comes from the reads.
    page->m_tModified = content->m_tModified = 1000;
    const std::uint64_t nChanges = QNode::GetChangeCount();

    // QP_NAME is a text property without a list, so it must give -1 just like a list that lacks
    // the current value.
    const std::uint32_t contentCodes[] = {QP_CONTENT_TEMPLATE, QP_CONTENT_KIND, QP_CONTENT_CHOICE, QP_NAME};
    EXPECT_EQ(ReadBoundChoices(page->GetId(), QP_PAGE_TEMPLATE).nSelection, -1);
    for (std::uint32_t code : contentCodes) {
        EXPECT_EQ(ReadBoundChoices(content->GetId(), code).nSelection, -1) << code;
    }
    std::u16string text;
    EXPECT_TRUE(ReadBoundText(page->GetId(), QP_NAME, text));
    EXPECT_EQ(text, u"P1");
    EXPECT_EQ(ReadBoundCheck(page->GetId(), QP_ENABLED), 1);

    EXPECT_EQ(page->GetTemplateName(), u"gone.html");
    EXPECT_EQ(content->GetTemplateName(), u"gone.content");
    EXPECT_EQ(content->GetSubKind() & (QCONTENT_GENERAL | QCONTENT_DATA), 0u);
    EXPECT_EQ(page->m_tModified, 1000);
    EXPECT_EQ(content->m_tModified, 1000);
    EXPECT_EQ(QNode::GetChangeCount(), nChanges);
}

TEST_F(BoundPropertyTest, AChoiceWritesThroughTheKindsOwnSetter) {
    const QObjectId menuId = menu->GetId(), contentId = content->GetId(), dataId = data->GetId(),
                    setId = dataSet->GetId();
    // The list is read afresh for each choice. The index only has meaning against the current
    // list, and the filter list changes with the data source.
    auto choose = [](const QObjectId& id, std::uint32_t code, int index) {
        return WriteBoundChoice(id, code, ReadBoundChoices(id, code), index);
    };

    EXPECT_TRUE(choose(menuId, QP_MENU_KIND, 2));
    EXPECT_EQ(menu->GetSubKind(), QMENU_URL_LINK);
    EXPECT_TRUE(choose(contentId, QP_CONTENT_KIND, 1));
    EXPECT_TRUE(content->IsDataContent());
    EXPECT_TRUE(choose(contentId, QP_CONTENT_KIND, 0));
    EXPECT_TRUE(content->IsGeneralContent());
    content->m_choices = Texts({u"a", u"b"});
    EXPECT_TRUE(choose(contentId, QP_CONTENT_CHOICE, 1));
    EXPECT_EQ(content->GetChoiceIndex(), 1);
    // The source is switched between two filter choices to show that position 0 is translated
    // through the item values: it writes 1 under common data and 4 under Zelmart data.
    EXPECT_TRUE(choose(dataId, QP_DATA_SOURCE, 0));
    EXPECT_EQ(data->GetSourceBits(), QDATA_SOURCE_COMMON);
    EXPECT_TRUE(choose(setId, QP_DATASET_FILTER_KIND, 0));  // "一般 SQL" under common data
    EXPECT_EQ(dataSet->GetFilterKind(), 1u);
    EXPECT_TRUE(choose(dataId, QP_DATA_SOURCE, 1));
    EXPECT_EQ(data->GetSourceBits(), QDATA_SOURCE_ZELK);
    EXPECT_TRUE(choose(setId, QP_DATASET_FILTER_KIND, 0));  // now "Zelmart絞込み"
    EXPECT_EQ(dataSet->GetFilterKind(), 4u);

    // Out of range, or choices of another code: nothing changes.
    const std::uint64_t nChanges = QNode::GetChangeCount();
    EXPECT_FALSE(choose(menuId, QP_MENU_KIND, 3));
    EXPECT_FALSE(choose(menuId, QP_MENU_KIND, -1));
    // Index 0 is valid in the menu's list, but the target is a content, which has no menu kind.
    // The write must therefore check the object and not just the range.
    EXPECT_FALSE(WriteBoundChoice(contentId, QP_MENU_KIND, ReadBoundChoices(menuId, QP_MENU_KIND), 0));
    EXPECT_EQ(QNode::GetChangeCount(), nChanges);
    EXPECT_EQ(menu->GetSubKind(), QMENU_URL_LINK);

    EXPECT_TRUE(WriteBoundText(menuId, QP_NAME, u"新しい名前"));
    EXPECT_EQ(menu->GetName(), u"新しい名前");
    EXPECT_TRUE(WriteBoundCheck(menuId, QP_ENABLED, false));
    EXPECT_FALSE(menu->IsEnabled());
    EXPECT_EQ(ReadBoundCheck(menuId, QP_ENABLED), 0);
    // The menu is disabled at this point, so writing true under a code that is not a check would
    // be noticed if it reached the enabled flag.
    EXPECT_FALSE(WriteBoundCheck(menuId, QP_NAME, true));
    EXPECT_FALSE(menu->IsEnabled());
}

TEST_F(BoundPropertyTest, AMissingObjectIsLeftAlone) {
    const QObjectId gone(12345, 67);
    const QObjectId unbound(99, 0);  // serial 0: nothing bound
    const std::uint64_t nChanges = QNode::GetChangeCount();
    for (const QObjectId& id : {gone, unbound}) {
        // The text starts filled to show that a failed read empties it, so a form cannot go on
        // showing the previous object's value.
        std::u16string text = u"kept?";
        EXPECT_FALSE(ReadBoundText(id, QP_NAME, text));
        EXPECT_TRUE(text.empty());
        EXPECT_FALSE(WriteBoundText(id, QP_NAME, u"x"));
        EXPECT_EQ(ReadBoundCheck(id, QP_ENABLED), -1);
        EXPECT_FALSE(WriteBoundCheck(id, QP_ENABLED, false));
        const QBoundChoices choices = ReadBoundChoices(id, QP_MENU_KIND);
        EXPECT_TRUE(choices.values.empty());
        EXPECT_EQ(choices.nSelection, -1);
        // The choices come from a menu that does exist, so the missing identifier is the sole
        // reason for the refusal.
        EXPECT_FALSE(WriteBoundChoice(id, QP_MENU_KIND, ReadBoundChoices(menu->GetId(), QP_MENU_KIND), 0));
    }
    EXPECT_EQ(QNode::GetChangeCount(), nChanges);

    // An object taken out of the project is not found any more.
    const QObjectId pageId = page->GetId();
    // Removal hands the page over alive, so its name can still be read below; it is the lookup
    // through the project that must no longer reach it.
    std::unique_ptr<QNode> removed = menu->RemoveChild(page);
    ASSERT_TRUE(removed);
    EXPECT_EQ(FindBoundObject(pageId), nullptr);
    EXPECT_FALSE(WriteBoundText(pageId, QP_NAME, u"x"));
    EXPECT_EQ(removed->GetName(), u"P1");
}

TEST(SpinStep, KeepsTheSelectionInRange) {
    struct Case {
        int current, delta, count, expected;
    } cases[] = {
        {0, 1, 3, 1},  {1, 120, 3, 2}, {2, 1, 3, 2},  // the last item stays
        {0, -1, 3, 0}, {2, -5, 3, 1},  {-1, -1, 3, 0}, {1, 0, 3, 1},
        {0, 1, 0, 0},  {5, 1, 3, 2},
    };
    // Only the sign of the delta counts: from 2 with -5 the result is 1, where plain addition and
    // clamping would give 0. A selection of -1 or 5 in a list of three is first brought to 0 or 2,
    // and an empty list gives 0.
    for (const Case& c : cases)
        EXPECT_EQ(StepSelection(c.current, c.delta, c.count), c.expected)
            << c.current << " + " << c.delta << " of " << c.count;
    EXPECT_EQ(NormaliseSpinDelta(7), 1);
    EXPECT_EQ(NormaliseSpinDelta(-3), -1);
    EXPECT_EQ(NormaliseSpinDelta(0), 0);
}

}  // namespace
}  // namespace zelk
