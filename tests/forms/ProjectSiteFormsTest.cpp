// The project and site property forms in the real main window: a selection
// shows its form bound to the object without writing to it, every edit is
// written at once and marks the project modified, Enter and Escape do what
// a property form lets them, and the site form publishes the selected site
// into the folder the user chooses and writes its sitemap there.

#include "engine/QSitemap.h"
#include "engine/QSiteOutput.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QStringEdit.h"
#include "model/QBoundProperty.h"
#include "model/QProject.h"
#include "model/util/PathForm.h"
#include "model/util/QShellServices.h"
#include "tests/engine/PublishedSiteChecks.h"
#include "tests/engine/ScriptedShell.h"
#include "tests/forms/FormTestSupport.h"
#include "tests/model/RootFixture.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace zelk {
namespace {

namespace fs = std::filesystem;
using testing::PumpEvents;
using testing::PumpUntil;

// Reads the file's bytes as they stand, in binary mode so that line ends are not translated. A
// file that cannot be opened gives an empty string rather than an error, so callers compare the
// text or count what they find in it.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Looks the property up by the object's id and a property code instead of a member, so the table
// of cases below can name what each edit has to write.
std::u16string Field(const QNode* pObject, std::uint32_t nCode) {
    std::u16string text;
    ReadBoundText(pObject->GetId(), nCode, text);
    return text;
}

using testing::ScriptedShell;

class ProjectSiteFormsTest : public testing::PropertyFormTest {};

// Model members are set before the change count is taken, so the count compared at the end covers
// only the two selections and the showing of both forms.
TEST_F(ProjectSiteFormsTest, SelectingProjectAndSiteShowsTheirFormsWithoutWritingToThem) {
    QProject& project = g_workspace.m_project;
    project.m_strMemo = u"一行目\r\n二行目";
    QSite* pSite = Site();
    pSite->m_strAuthor = u"山田";
    pSite->m_strUrl = u"https://shop.example.jp/";
    const std::uint64_t nChanges = QNode::GetChangeCount();

    Select(&project);
    auto* pProjectForm = ShownForm<QProjectEditForm>();
    ASSERT_NE(pProjectForm, nullptr);
    EXPECT_EQ(FromWx(pProjectForm->GetIdEdit()->GetValue()), project.GetId().ToString());
    EXPECT_EQ(FromWx(pProjectForm->GetNameEdit()->GetValue()), project.GetName());
    // Only the second line is looked for, so the check does not depend on how the control hands
    // back the \r\n stored in the memo.
    EXPECT_NE(FromWx(pProjectForm->GetMemoEdit()->GetValue()).find(u"二行目"), std::u16string::npos);
    SaveScreenshot(pProjectForm, "property-form-project");
    pProjectForm->SetClientSize(400, 300);
    PumpEvents(30);
    // Rows are 22 high and labels take the left 100: the name is the second row, at y 22, and gets
    // 400 - 100 = 300 of the width. The memo starts below three rows, at 66, and takes the
    // remaining 300 - 66 = 234 of the height.
    EXPECT_EQ(pProjectForm->GetNameEdit()->GetRect(), wxRect(100, 22, 300, 22));
    EXPECT_EQ(pProjectForm->GetMemoEdit()->GetRect(), wxRect(0, 66, 400, 234));

    Select(pSite);
    auto* pSiteForm = ShownForm<QSiteEditForm>();
    ASSERT_NE(pSiteForm, nullptr);
    // Selecting the site has to hide the project's form, not just cover it.
    EXPECT_FALSE(pProjectForm->IsShown());
    EXPECT_EQ(FromWx(pSiteForm->GetEdit(QSiteEditForm::IDC_ID)->GetValue()), pSite->GetId().ToString());
    EXPECT_EQ(FromWx(pSiteForm->GetEdit(QSiteEditForm::IDC_AUTHOR)->GetValue()), u"山田");
    EXPECT_EQ(FromWx(pSiteForm->GetEdit(QSiteEditForm::IDC_URL)->GetValue()), u"https://shop.example.jp/");
    EXPECT_FALSE(pSiteForm->GetEdit(QSiteEditForm::IDC_ID)->IsEditable());

    // One comparison covers both forms: a write while either was being filled would have moved the
    // count.
    EXPECT_EQ(QNode::GetChangeCount(), nChanges) << "showing a form wrote to its object";
    EXPECT_EQ(pSite->m_strAuthor, u"山田");
}

TEST_F(ProjectSiteFormsTest, EveryEditIsWrittenAtOnceAndMarksTheProjectModified) {
    QProject& project = g_workspace.m_project;
    Select(&project);
    auto* pProjectForm = ShownForm<QProjectEditForm>();
    ASSERT_NE(pProjectForm, nullptr);
    // The flag is cleared again before each edit. Left set by an earlier one, it would let a field
    // that marks nothing pass.
    m_doc.SetModifiedFlag(false);
    TypeInto(pProjectForm->GetNameEdit(), "Qz");
    EXPECT_TRUE(project.GetName().ends_with(u"Qz"));
    EXPECT_EQ(project.m_strTitle, project.GetName()) << "the project's name is its title too";
    EXPECT_EQ(FromWx(m_pTree->GetItemText(Item(&project))), project.GetName());
    EXPECT_TRUE(m_doc.IsModified());
    m_doc.SetModifiedFlag(false);
    TypeInto(pProjectForm->GetMemoEdit(), "memo");
    EXPECT_TRUE(project.m_strMemo.ends_with(u"memo"));
    EXPECT_TRUE(m_doc.IsModified());

    QSite* pSite = Site();
    Select(pSite);
    auto* pForm = ShownForm<QSiteEditForm>();
    ASSERT_NE(pForm, nullptr);
    // Kept from before the loop for the last check. Inside the loop the item is only compared with
    // the site's current name, which does not show that the text in the tree really changed.
    const std::u16string itemBefore = FromWx(m_pTree->GetItemText(Item(pSite)));
    // One row per editable field: the control typed into, the property that has to receive the
    // text, and whether the tree item shows that property. Only the name does; after the other
    // edits the item must read as before.
    struct Case {
        int nEdit;
        std::uint32_t nCode;
        bool bRenamesItem;
    } cases[] = {
        {QSiteEditForm::IDC_NAME, QP_NAME, true},
        {QSiteEditForm::IDC_SITE_TITLE, QP_TITLE, false},
        {QSiteEditForm::IDC_AUTHOR, QP_SITE_AUTHOR, false},
        {QSiteEditForm::IDC_URL, QP_SITE_URL, false},
        {QSiteEditForm::IDC_KEYWORDS, QP_TAGS, false},
        {QSiteEditForm::IDC_SUMMARY, QP_SITE_DESCRIPTION, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nEdit);
        m_doc.SetModifiedFlag(false);
        // Taken anew for each case, because the name case has already changed the item's text by
        // the time the later fields are tried.
        const std::u16string treeText = FromWx(m_pTree->GetItemText(Item(pSite)));
        TypeInto(pForm->GetEdit(c.nEdit), "Ab");
        // Checking the end of the text lets whatever the field held before stand in front of the
        // typed letters.
        EXPECT_TRUE(Field(pSite, c.nCode).ends_with(u"Ab")) << "not written at once";
        EXPECT_TRUE(m_doc.IsModified()) << "the edit did not mark the project modified";
        if (c.bRenamesItem)
            EXPECT_EQ(FromWx(m_pTree->GetItemText(Item(pSite))), pSite->GetName());
        else
            EXPECT_EQ(FromWx(m_pTree->GetItemText(Item(pSite))), treeText);
    }
    EXPECT_NE(FromWx(m_pTree->GetItemText(Item(pSite))), itemBefore);
}

TEST_F(ProjectSiteFormsTest, EnterAndEscapeDoWhatAPropertyFormAllows) {
    QProject& project = g_workspace.m_project;
    Select(&project);
    auto* pProjectForm = ShownForm<QProjectEditForm>();
    ASSERT_NE(pProjectForm, nullptr);
    const std::u16string name = project.GetName();
    PressKey(pProjectForm->GetNameEdit(), WXK_ESCAPE);
    PressKey(pProjectForm->GetNameEdit(), WXK_RETURN);
    EXPECT_EQ(project.GetName(), name);
    EXPECT_TRUE(pProjectForm->IsShown());
    // The memo is emptied in the model directly, so the edit has to be refreshed before typing.
    // Otherwise it would still show the old text, and "a" would not land at position 0 as checked
    // below.
    project.m_strMemo.clear();
    pProjectForm->GetMemoEdit()->RefreshFromObject();
    TypeInto(pProjectForm->GetMemoEdit(), "a");
    PressKey(pProjectForm->GetMemoEdit(), WXK_RETURN);
    TypeInto(pProjectForm->GetMemoEdit(), "b");
    EXPECT_EQ(project.m_strMemo.find(u'a'), 0u);
    // Looks for \n anywhere, so the memo may store its line break as \n or as \r\n.
    EXPECT_NE(project.m_strMemo.find(u'\n'), std::u16string::npos) << "Enter made no line break in the memo";

    QSite* pSite = Site();
    Select(pSite);
    auto* pForm = ShownForm<QSiteEditForm>();
    ASSERT_NE(pForm, nullptr);
    const std::u16string siteName = pSite->GetName();
    PressKey(pForm->GetEdit(QSiteEditForm::IDC_NAME), WXK_RETURN);
    PressKey(pForm->GetEdit(QSiteEditForm::IDC_NAME), WXK_ESCAPE);
    EXPECT_EQ(pSite->GetName(), siteName);
    EXPECT_TRUE(pForm->IsShown());
    pSite->m_strDescription.clear();
    // As with the memo, the edit must take over the emptied description first, so that the line
    // break found below can only come from the Enter key.
    pForm->GetEdit(QSiteEditForm::IDC_SUMMARY)->RefreshFromObject();
    TypeInto(pForm->GetEdit(QSiteEditForm::IDC_SUMMARY), "x");
    PressKey(pForm->GetEdit(QSiteEditForm::IDC_SUMMARY), WXK_RETURN);
    EXPECT_NE(pSite->m_strDescription.find(u'\n'), std::u16string::npos) << "Enter made no line break in the summary";
}

TEST_F(ProjectSiteFormsTest, ASiteTheTreeDoesNotSelectLeavesTheFormOnThePreviousSite) {
    QSite* pSite = Site();
    Select(pSite);
    auto* pForm = ShownForm<QSiteEditForm>();
    ASSERT_NE(pForm, nullptr);
    Select(TopMenu());
    // Asked to show the site while the tree selects a menu: the gate holds,
    // and the edits still write to the site they show.
    pForm->SetObject(pSite);
    // Null must not unbind the form either: the typing that follows still has to reach the site.
    pForm->SetObject(nullptr);
    TypeInto(pForm->GetEdit(QSiteEditForm::IDC_AUTHOR), "Zz");
    EXPECT_TRUE(pSite->m_strAuthor.ends_with(u"Zz"));
    // The name is tried as well because it also updates the tree: the site's item has to be
    // renamed although the tree selects the menu.
    TypeInto(pForm->GetEdit(QSiteEditForm::IDC_NAME), "N");
    EXPECT_TRUE(pSite->GetName().ends_with(u"N"));
    EXPECT_EQ(FromWx(m_pTree->GetItemText(Item(pSite))), pSite->GetName());
    EXPECT_NE(FromWx(pForm->GetEdit(QSiteEditForm::IDC_ID)->GetValue()), TopMenu()->GetId().ToString());
}

TEST_F(ProjectSiteFormsTest, RowsAndPublishingButtonsFollowTheWidth) {
    Select(Site());
    auto* pForm = ShownForm<QSiteEditForm>();
    ASSERT_NE(pForm, nullptr);
    pForm->SetClientSize(400, 300);
    PumpEvents(30);
    // Both buttons are 100 wide with a gap of 8, so the second starts at 110 + 100 + 8 = 218.
    // Their height of 18 leaves 2 above and below within a row of 22.
    EXPECT_EQ(pForm->GetHtmlButton()->GetRect(), wxRect(110, 2, 100, 18));
    EXPECT_EQ(pForm->GetSitemapButton()->GetRect(), wxRect(218, 2, 100, 18));
    // Keywords are the seventh row, at 6 * 22 = 132. The summary starts at 8 * 22 = 176 and fills
    // the rest, 300 - 176 = 124.
    EXPECT_EQ(pForm->GetEdit(QSiteEditForm::IDC_KEYWORDS)->GetRect(), wxRect(100, 132, 300, 22));
    EXPECT_EQ(pForm->GetEdit(QSiteEditForm::IDC_SUMMARY)->GetRect(), wxRect(0, 176, 400, 124));
    SaveScreenshot(pForm, "property-form-site");
}

TEST_F(ProjectSiteFormsTest, HtmlOutputPublishesTheSelectedSiteIntoTheChosenFolderAndTheSitemapFollows) {
    // Both variables point into a temporary folder while the site is published. The folder is
    // declared before them and so outlives them.
    testing::TempFolder home;
    testing::ScopedEnv homeEnv("HOME", home.FsPath().string());
    testing::ScopedEnv configEnv("XDG_CONFIG_HOME", home.FsPath().string());
    testing::TempFolder destination;
    ScriptedShell shell;
    // The answer is a subfolder that the test does not create itself, written with the backslash
    // of the program's own path form. ToFsPath turns it into a real path before the disk is looked
    // at.
    const std::u16string chosen = destination.Path() + u"\\公開";
    shell.m_strAnswer = chosen;

    // Two pages, one in a menu of its own folder.
    AddPageToTop();
    ContextCommand(TopMenu(), ID_TREE_MENU_NEW_MENU);
    ASSERT_EQ(TopMenu()->m_subMenus.GetCount(), 1);
    // Works whether or not the new menu brought a page along: one is added only when there is
    // none, so the menu's folder has something to publish.
    if (TopMenu()->m_subMenus.GetAt(0)->m_pages.GetCount() == 0)
        ContextCommand(TopMenu()->m_subMenus.GetAt(0), ID_TREE_MENU_NEW_PAGE);
    QSite* pSite = Site();
    Select(pSite);
    auto* pForm = ShownForm<QSiteEditForm>();
    ASSERT_NE(pForm, nullptr);
    // The site's address is typed into the form, as the user would before
    // publishing.
    QStringEdit* pUrl = pForm->GetEdit(QSiteEditForm::IDC_URL);
    // Emptied first, so that the typed address is the whole value and not an addition to what was
    // there. The sitemap check below relies on exactly this address.
    pUrl->SetValue(wxString());
    TypeInto(pUrl, "https://shop.example.jp/");
    ASSERT_EQ(pSite->m_strUrl, u"https://shop.example.jp/");

    // The sitemap before any output: told that there is no folder.
    Click(pForm->GetSitemapButton());
    EXPECT_EQ(m_notifier.CountContaining(QSITEMAP_MSG_NO_PUBLISH_FOLDER), 1);

    Click(pForm->GetHtmlButton());
    ASSERT_TRUE(PumpUntil([&] { return shell.m_nBrowsed == 1; }));
    // The form is cast to wxWindow before void. The untyped pointers are compared by address, and
    // a base class part can lie at another address than the form itself.
    EXPECT_EQ(shell.m_pOwner, static_cast<void*>(static_cast<wxWindow*>(pForm)));
    EXPECT_EQ(shell.m_strTitle, QOUT_DIALOG_TITLE);
    EXPECT_EQ(pSite->m_strPublishFolder, chosen);
    ASSERT_EQ(shell.m_opened.size(), 1u);
    EXPECT_EQ(shell.m_opened[0], chosen);

    const fs::path folder = ToFsPath(chosen);
    ASSERT_TRUE(fs::is_regular_file(folder / "sitemap.txt"));
    int nPages = 0;
    int nLinks = 0;
    // Walks every published page and follows its links. External links, and those for which
    // LinkedFile gives no path, are passed over; each remaining one must lead to a regular file
    // inside the published folder.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().extension() != ".html") continue;
        ++nPages;
        for (const std::string& link : testing::LinksOfPage(ReadAll(entry.path()))) {
            if (testing::IsExternalLink(link)) continue;
            const fs::path target = testing::LinkedFile(entry.path(), link);
            if (target.empty()) continue;
            ++nLinks;
            // Compares names only, without the disk. For a folder /p/out, the target
            // /p/out/css/a.css gives css/a.css, while /p/x.html gives ../x.html and is refused by
            // its first part. The test for empty comes first because an empty path has no first
            // part to read.
            const fs::path relative = target.lexically_relative(folder);
            EXPECT_TRUE(!relative.empty() && *relative.begin() != ".." && fs::is_regular_file(target))
                << entry.path() << ": " << link;
        }
    }
    // Without these two checks the walk would also pass on a folder with no pages, or on pages
    // with no links.
    EXPECT_GT(nPages, 0);
    EXPECT_GT(nLinks, 0);

    // The message about the missing folder is still in the list from the first click and has to go
    // before silence can be checked.
    m_notifier.Clear();
    Click(pForm->GetSitemapButton());
    EXPECT_TRUE(m_notifier.Messages().empty());
    const std::string xml = ReadAll(folder / "sitemap.xml");
    const std::regex kLoc("<loc>([^<]*)</loc>");
    int nAddresses = 0;
    const std::string origin = "https://shop.example.jp/";
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), kLoc); it != std::sregex_iterator(); ++it) {
        // Undone in the reverse order of writing: first the markup's entities, then the escapes of
        // the address itself, once the origin is cut off.
        const std::string address = testing::UnescapeHtml((*it)[1].str());
        ++nAddresses;
        ASSERT_TRUE(address.starts_with(origin)) << address;
        const std::string path = testing::DecodeEscapes(address.substr(origin.size()));
        // The path is taken as UTF-8, so Japanese file names are found too. An address that is the
        // bare origin fails here, since it names the folder and not a file.
        EXPECT_TRUE(fs::is_regular_file(folder / fs::u8path(path))) << address << " names no published file";
    }
    // The addresses are known to name files by now; the count shows a page left out as too few and
    // one listed twice as too many.
    EXPECT_EQ(nAddresses, nPages);
}

TEST_F(ProjectSiteFormsTest, AFolderThatCannotTakeTheSiteIsToldAndKeepsWhatItHeld) {
    testing::TempFolder home;
    testing::ScopedEnv homeEnv("HOME", home.FsPath().string());
    testing::ScopedEnv configEnv("XDG_CONFIG_HOME", home.FsPath().string());
    testing::TempFolder destination;
    // An earlier output, and a folder where the style sheet has to go.
    std::ofstream(destination.FsPath() / "old.html") << "earlier";
    const std::u16string styleSheet = Site()->GetStyleSheetName();
    // A folder that bears the style sheet's file name keeps a file from being written there, which
    // makes the output fail without relying on permissions. A site with no style sheet name gets
    // the default one.
    fs::create_directories(destination.FsPath() / "css" / ToFsPath(styleSheet.empty() ? u"style.css" : styleSheet));
    ScriptedShell shell;
    shell.m_strAnswer = destination.Path();

    Select(Site());
    auto* pForm = ShownForm<QSiteEditForm>();
    ASSERT_NE(pForm, nullptr);
    Click(pForm->GetHtmlButton());
    ASSERT_EQ(shell.m_nBrowsed, 1);
    EXPECT_EQ(m_notifier.CountContaining(QOUT_MSG_NOT_COPIED), 1);
    // A failed output must leave no trace in the site: a remembered folder would let the sitemap
    // button take it for a published one.
    EXPECT_TRUE(Site()->m_strPublishFolder.empty());
    EXPECT_TRUE(shell.m_opened.empty());
    EXPECT_EQ(ReadAll(destination.FsPath() / "old.html"), "earlier");
}

TEST_F(ProjectSiteFormsTest, PublishingActsOnTheTreesSelectionWhateverTheFormShows) {
    ScriptedShell shell;
    Select(Site());
    auto* pForm = ShownForm<QSiteEditForm>();
    ASSERT_NE(pForm, nullptr);
    Select(TopMenu());
    // The handlers are called directly, while the form still holds the site and the tree selects a
    // menu. No dialog and no message may follow, not even the one about a missing publish folder.
    pForm->OnOutputHtml();
    pForm->OnOutputSitemap();
    EXPECT_EQ(shell.m_nBrowsed, 0);
    EXPECT_TRUE(m_notifier.Messages().empty());

    // Cancelling the folder dialog copies nothing and remembers nothing.
    Select(Site());
    // The shell was given no answer in this test, which stands for a cancelled dialog. The count
    // of 1 is the total, so it also confirms that the earlier call asked for nothing.
    pForm->OnOutputHtml();
    EXPECT_EQ(shell.m_nBrowsed, 1);
    EXPECT_TRUE(Site()->m_strPublishFolder.empty());
    EXPECT_TRUE(shell.m_opened.empty());
}

}  // namespace
}  // namespace zelk
