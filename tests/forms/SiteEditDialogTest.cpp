// The site settings dialog in the real main window, opened by the property
// pane's detail button: its basic tab binds the selected site and keeps
// its values across tabs, the registered-templates tab makes the chosen
// template and style sheet current and deletes a template, the library tab
// copies a template into the site; and the tool-path and seller-ID dialogs
// keep and write what the user chose.

#include "forms/QSiteEditDialog.h"
#include "forms/QSiteTemplatePages.h"
#include "forms/QToolDirDialog.h"
#include "forms/QZelkSalerIdDialog.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QImageFrame.h"
#include "frame/controls/QStringEdit.h"
#include "model/QDataSource.h"
#include "model/QIniFile.h"
#include "model/QTemplateLibrary.h"
#include "model/util/FileUtil.h"
#include "tests/forms/FormTestSupport.h"
#include "tests/model/util/TempFolder.h"

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>

#include <functional>

namespace zelk {
namespace {

using testing::PumpEvents;
using testing::PumpUntil;
using testing::AnswerNextDialog;
using testing::PressButton;
using testing::ReadBytes;
using testing::WriteBytes;

// A template with its definition, style sheets, a sample page and picture
// for the first style sheet.
void MakeTemplate(const std::u16string& folder, const std::string& name, std::initializer_list<const char*> css) {
    // The shown name and the explanation both come from `name`, while the folder's own name comes
    // from `folder`. Tests can therefore tell a lookup by folder name from one by displayed name.
    WriteBytes(folder + u"\\define.txt",
               "#名称(" + name + ");\r\n#構成(1);\r\n#階層(2);\r\n#カテゴリ(店);\r\n#解説(" + name + "の解説);\r\n");
    // Only the style sheets' names matter to the lists, so they share one short body. With an
    // empty `css` no style sheet is written.
    for (const char* sheet : css) WriteBytes(folder + u"\\css\\" + Utf8ToWide(sheet), "body{}");
}

// Reads the first column from top to bottom. Comparing the result with an expected vector checks
// the number and the order of the rows as well as their texts; an empty list gives an empty
// vector.
std::vector<std::u16string> RowNames(const wxListCtrl* pList) {
    std::vector<std::u16string> names;
    for (int i = 0; i < pList->GetItemCount(); ++i) names.push_back(FromWx(pList->GetItemText(i)));
    return names;
}

// Sets up the property pane with the real site dialog behind its detail button, and gives each
// test an emptied pair of template folders. A test must call MakeTemplate before it builds the
// dialog, because the expected rows are already there right after construction.
class SiteEditDialogTest : public testing::PropertyFormTest {
protected:
    // The runner is installed before the base class builds its window. The folders have to wait
    // until afterwards, since they are derived from Site() and m_root.
    void SetUp() override {
        SetSiteSettingsRunner(RunSiteEditDialog);
        PropertyFormTest::SetUp();
        // Each test lays out the site's templates and the library itself.
        m_templates = GetSiteTemplatesFolder(*Site());
        m_library = m_root / u"template";
        // Whatever the base setup left in these folders would shift the row numbers the tests rely
        // on, so both are cleared first.
        for (const std::u16string& folder : {m_templates, m_library}) {
            DeleteFolderTree(folder);
            CreateFolderChain(folder + u"\\folder");
        }
    }
    // Reverse order of SetUp: the base class takes its window down while the runner is still in
    // place, then the runner is emptied so that later tests in the same process do not inherit
    // this dialog.
    void TearDown() override {
        PropertyFormTest::TearDown();
        SetSiteSettingsRunner({});
    }

    // Clicks the row of the list as a user does.
    void ClickRow(wxListCtrl* pList, int nRow) {
        // The simulator moves the real pointer, so the list's page must be the visible tab and the
        // row must be on screen. A failed ASSERT here leaves only this helper; the calling test
        // goes on.
        wxRect rect;
        ASSERT_TRUE(pList->GetItemRect(nRow, rect));
        // Aims 20 pixels in from the row's left edge and at half its height, then converts to
        // screen coordinates, which the simulator expects. A row at (0, 36) that is 18 high is
        // clicked at (20, 45) within the list.
        const wxPoint point = pList->ClientToScreen(rect.GetPosition() + wxPoint(20, rect.height / 2));
        wxUIActionSimulator mouse;
        mouse.MouseMove(point);
        // The move has to be delivered before the click, and the click before the caller looks at
        // the result, hence a pump after both.
        PumpEvents(40);
        mouse.MouseClick();
        PumpEvents(120);
    }

    // Folder of the templates registered for the site, one sub-folder per template. Deleting on
    // the registered tab and adding from the library tab both change it on disk.
    std::u16string m_templates;
    // Folder of the templates that can be added to a site. It lies directly under the test root,
    // outside the site's own folder.
    std::u16string m_library;
};

TEST_F(SiteEditDialogTest, TheBasicTabBindsTheSiteAndKeepsItsValuesAcrossTabs) {
    QSite* pSite = Site();
    pSite->m_strAuthor = u"山田";
    pSite->m_strUrl = u"";
    pSite->m_strImageFolder = u"image";
    Select(pSite);
    ASSERT_NE(ShownForm<QSiteEditForm>(), nullptr);

    // Proves that the handler below really ran. Without it the test would pass even if the detail
    // button opened no dialog, as the checks inside would simply be skipped.
    bool bChecked = false;
    // The handler must be registered before the dialog opens, because OpenDetailSettings does not
    // return until the dialog is closed. The checks on the open dialog therefore live in the
    // lambda.
    AnswerNextDialog<QSiteEditDialog>([&](QSiteEditDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle(), ToWx(u"サイト 詳細設定"));
        EXPECT_EQ(dialog.GetTabs()->GetPageCount(), 3u);
        EXPECT_EQ(dialog.GetTabs()->GetSelection(), 0);
        EXPECT_EQ(dialog.GetTabs()->GetPageText(2), ToWx(u"テンプレート追加"));
        // There is nothing for a Cancel button to undo here: edits reach the site as they are
        // typed, as the typing checks further down show.
        EXPECT_FALSE(dialog.FindWindow(wxID_CANCEL)->IsShown());
        EXPECT_TRUE(dialog.FindWindow(wxID_OK)->IsShown());
        QSiteEditSubform1* pBasic = dialog.GetBasicPage();
        EXPECT_EQ(FromWx(pBasic->GetEdit(QSiteEditSubform1::IDC_ID)->GetValue()), pSite->GetId().ToString());
        EXPECT_EQ(FromWx(pBasic->GetEdit(QSiteEditSubform1::IDC_AUTHOR)->GetValue()), u"山田");
        EXPECT_EQ(FromWx(pBasic->GetEdit(QSiteEditSubform1::IDC_IMAGE_FOLDER)->GetValue()), u"image");
        // These edits write straight into the site. The ID, checked after the loop, is displayed
        // but must stay unbound so that typing can't change it.
        for (int nId : {QSiteEditSubform1::IDC_NAME, QSiteEditSubform1::IDC_SITE_TITLE, QSiteEditSubform1::IDC_AUTHOR,
                        QSiteEditSubform1::IDC_URL, QSiteEditSubform1::IDC_TAGS, QSiteEditSubform1::IDC_IMAGE_FOLDER,
                        QSiteEditSubform1::IDC_SUMMARY})
            EXPECT_TRUE(pBasic->GetEdit(nId)->IsWritingBack()) << nId;
        EXPECT_FALSE(pBasic->GetEdit(QSiteEditSubform1::IDC_ID)->IsWritingBack());
        // Geometry of the address row: the button at the right end.
        const int w = pBasic->GetClientSize().x;
        // Positions are computed from the page's actual width, so the check holds for different
        // window sizes. The edit ends where the button begins: with w = 500 it is 320 wide from x
        // = 120, and both meet at 440.
        EXPECT_EQ(pBasic->GetEdit(QSiteEditSubform1::IDC_URL)->GetRect(), wxRect(120, 110, w - 180, 22));
        EXPECT_EQ(pBasic->GetBrowserButton()->GetPosition(), wxPoint(w - 60, 110));

        // An empty address, a local file or a script opens nothing (and
        // says nothing); only http and https reach the browser.
        for (const char16_t* url : {u"", u"file:///etc/passwd", u"javascript:alert(1)", u"/usr/bin/xterm"}) {
            // ChangeValue sends no text event, unlike typing, so these addresses are put into the
            // edit for the button's handler to read without simulating user input.
            pBasic->GetEdit(QSiteEditSubform1::IDC_URL)->ChangeValue(ToWx(url));
            pBasic->OnShowInBrowser();
        }
        pBasic->GetEdit(QSiteEditSubform1::IDC_URL)->ChangeValue(wxString());
        EXPECT_TRUE(m_notifier.Messages().empty());

        // Typing renames the site and its tree item at once.
        TypeInto(pBasic->GetEdit(QSiteEditSubform1::IDC_NAME), "X");
        // Compared with the site's current name rather than a fixed text, so the check is that the
        // tree follows the site. The next line then shows that the name really took the typed
        // letter at its end.
        EXPECT_EQ(m_pTree->GetItemText(Item(pSite)), ToWx(pSite->GetName()));
        EXPECT_EQ(pSite->GetName().back(), u'X');
        TypeInto(pBasic->GetEdit(QSiteEditSubform1::IDC_AUTHOR), "abc");
        EXPECT_EQ(pSite->m_strAuthor, u"山田abc");

        // Other tabs and back: the same values, still bound.
        dialog.GetTabs()->SetSelection(1);
        // Switching pages hides the basic page but does not destroy it, so pBasic stays usable;
        // the pump lets the page change finish before its visibility is checked.
        PumpEvents(50);
        EXPECT_FALSE(pBasic->IsShown());
        dialog.GetTabs()->SetSelection(0);
        PumpEvents(50);
        EXPECT_EQ(FromWx(pBasic->GetEdit(QSiteEditSubform1::IDC_AUTHOR)->GetValue()), u"山田abc");
        EXPECT_TRUE(pBasic->GetEdit(QSiteEditSubform1::IDC_AUTHOR)->IsWritingBack());
        SaveScreenshot(&dialog, "site-edit-dialog-basic");
        bChecked = true;
        // The close box keeps every change.
        dialog.Close();
    });
    // Blocks until the handler has closed the dialog, so the lines after it see the final state.
    m_pProperties->OpenDetailSettings();
    EXPECT_TRUE(bChecked);
    EXPECT_EQ(pSite->m_strAuthor, u"山田abc");
    // The site form shows the site again with its new values.
    auto* pForm = ShownForm<QSiteEditForm>();
    ASSERT_NE(pForm, nullptr);
    EXPECT_EQ(FromWx(pForm->GetEdit(QSiteEditForm::IDC_AUTHOR)->GetValue()), u"山田abc");
}

TEST_F(SiteEditDialogTest, TheRegisteredTabMakesTheChosenTemplateAndStyleSheetCurrent) {
    QSite* pSite = Site();
    MakeTemplate(m_templates + u"\\default", "標準", {"style.css"});
    MakeTemplate(m_templates + u"\\mydefault", "私の標準", {"blue.css", "green.css"});
    MakeTemplate(m_templates + u"\\third", "三番", {"a.css"});
    // The sample folder now exists but holds a picture and no HTML page, which is the situation
    // the preview check at the end of this test needs.
    WriteBytes(m_templates + u"\\mydefault\\サンプルサイト\\プレビューイメージ\\green.jpg", "");
    pSite->m_strTemplateName = u"default";
    pSite->m_strStyleSheet = u"style.css";
    Select(pSite);

    // Cleared before the dialog is built, because filling the pages selects the current template's
    // row, and that selection must not count as a change by the user.
    m_doc.SetModifiedFlag(false);
    // Built directly instead of through the property pane, so its pages can be checked before it
    // is shown. The page and list pointers taken from it are valid only as long as this object
    // lives.
    QSiteEditDialog dialog(m_pFrame, pSite);
    QSiteEditSubform3* pPage = dialog.GetRegisteredPage();
    wxListCtrl* pTemplates = pPage->GetTemplateList();
    EXPECT_FALSE(m_doc.IsModified()) << "showing the current template changed nothing";
    // The whole folder name decides: "default", not "mydefault".
    EXPECT_EQ(RowNames(pTemplates), (std::vector<std::u16string>{u"標準", u"私の標準", u"三番"}));
    EXPECT_EQ(pPage->GetSelectedTemplateRow(), 0);
    EXPECT_EQ(pSite->m_strTemplateName, u"default");
    EXPECT_EQ(pTemplates->GetColumnCount(), 4);
    EXPECT_EQ(FromWx(pPage->GetExplanation()->GetValue()), u"標準の解説");
    EXPECT_FALSE(pPage->GetKindChoice()->IsEnabled());
    EXPECT_EQ(pPage->GetKindChoice()->GetCount(), 0u);

    AnswerNextDialog<QSiteEditDialog>([&](QSiteEditDialog& shown) {
        shown.GetTabs()->SetSelection(1);
        PumpEvents(80);
        // A click on another template makes it current, with its first
        // style sheet since it has no "style.css".
        ClickRow(pTemplates, 1);
        EXPECT_EQ(pSite->m_strTemplateName, u"mydefault");
        EXPECT_TRUE(m_doc.IsModified()) << "a new template is saved with the project";
        // The second list follows the selection in the first: the sheets of "mydefault" have
        // replaced the one of "default".
        EXPECT_EQ(RowNames(pPage->GetStyleSheetList()), (std::vector<std::u16string>{u"blue.css", u"green.css"}));
        EXPECT_EQ(pSite->m_strStyleSheet, u"blue.css");
        ClickRow(pPage->GetStyleSheetList(), 1);
        EXPECT_EQ(pSite->m_strStyleSheet, u"green.css");
        // No sample page: the user is told the copy is not there.
        Click(pPage->FindWindow(QTemplatePageBase::IDC_PREVIEW));
        EXPECT_EQ(m_notifier.CountContaining(u"HTMLファイルのコピーが用意されていません。"), 1);
        SaveScreenshot(&shown, "site-edit-dialog-templates");
        PressButton(shown, wxID_OK);
    });
    // The handler above runs inside this call and ends it by pressing OK; registering it later
    // would leave the dialog waiting.
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
}

TEST_F(SiteEditDialogTest, DeletingATemplateSelectsTheRowAboveAndOneIsKept) {
    QSite* pSite = Site();
    // Folder name and displayed name are the same here, so rows, messages and the site's template
    // name can be compared by one letter.
    for (const char16_t* name : {u"a", u"b", u"c"}) MakeTemplate(m_templates + u"\\" + name, WideToUtf8(name), {"s.css"});
    pSite->m_strTemplateName = u"c";
    Select(pSite);
    QSiteEditDialog dialog(m_pFrame, pSite);
    QSiteEditSubform3* pPage = dialog.GetRegisteredPage();
    // OnDelete works on the selected row, so the rest of the test makes sense only if "c", the
    // last row, is selected. The ASSERT stops the test otherwise.
    ASSERT_EQ(pPage->GetSelectedTemplateRow(), 2);

    // Cancel keeps it.
    pPage->OnDelete();
    EXPECT_EQ(m_notifier.CountContaining(u"テンプレート ：c を削除します。"), 1);
    EXPECT_EQ(pPage->GetTemplateList()->GetItemCount(), 3);

    // The answer is prepared in advance because OnDelete asks its question and acts on the reply
    // within the same call.
    m_notifier.Answer(QID_OK);
    pPage->OnDelete();
    EXPECT_FALSE(FileExists(m_templates + u"\\c"));
    EXPECT_EQ(RowNames(pPage->GetTemplateList()), (std::vector<std::u16string>{u"a", u"b"}));
    // Row 2 is gone, so the selection moves up to row 1, and the site's current template moves
    // with it from "c" to "b". The site must not keep naming a deleted folder.
    EXPECT_EQ(pPage->GetSelectedTemplateRow(), 1);
    EXPECT_EQ(pSite->m_strTemplateName, u"b");

    // The top row has no row above it. After "a" is deleted the selection stays at row 0, which is
    // now "b".
    pPage->SelectTemplateRow(0);
    m_notifier.Answer(QID_OK);
    pPage->OnDelete();
    EXPECT_EQ(pPage->GetSelectedTemplateRow(), 0);
    EXPECT_EQ(pSite->m_strTemplateName, u"b");

    // Drops the earlier questions so that the count below covers this attempt alone. The last
    // template is refused, and its definition file must still be on disk.
    m_notifier.Clear();
    pPage->OnDelete();
    EXPECT_EQ(m_notifier.CountContaining(u"登録されているテンプレートが１つの場合は削除できません。"), 1);
    EXPECT_TRUE(FileExists(m_templates + u"\\b\\define.txt"));
}

TEST_F(SiteEditDialogTest, ATemplateAddedFromTheLibraryIsListedAndCanBeMadeCurrent) {
    QSite* pSite = Site();
    MakeTemplate(m_templates + u"\\default", "標準", {"style.css"});
    MakeTemplate(m_library + u"\\shop", "お店", {"red.css"});
    // Same folder name as the site's own template, but another displayed name and one more style
    // sheet. Both differences are used at the end to tell the old copy from the new one.
    MakeTemplate(m_library + u"\\default", "標準 新版", {"style.css", "new.css"});
    pSite->m_strTemplateName = u"default";
    Select(pSite);

    QSiteEditDialog dialog(m_pFrame, pSite);
    QSiteEditSubform3* pRegistered = dialog.GetRegisteredPage();
    QSiteEditSubform4* pLibrary = dialog.GetLibraryPage();
    // Rows follow the folder names, not the order of creation or the displayed names: "default"
    // comes before "shop" although "shop" was written first.
    EXPECT_EQ(RowNames(pLibrary->GetTemplateList()), (std::vector<std::u16string>{u"標準 新版", u"お店"}));
    EXPECT_EQ(pLibrary->GetSelectedTemplateRow(), 0);
    EXPECT_EQ(RowNames(pLibrary->GetStyleSheetList()), (std::vector<std::u16string>{u"new.css", u"style.css"}));

    AnswerNextDialog<QSiteEditDialog>([&](QSiteEditDialog& shown) {
        shown.GetTabs()->SetSelection(2);
        PumpEvents(80);
        ClickRow(pLibrary->GetTemplateList(), 1);
        EXPECT_EQ(FromWx(pLibrary->GetExplanation()->GetValue()), u"お店の解説");
        EXPECT_EQ(pLibrary->GetSelectedStyleSheet(), u"red.css");
        SaveScreenshot(&shown, "site-edit-dialog-library");
        // The page's own button: the registered page's explanation has the
        // same id.
        Click(pLibrary->FindWindow(QSiteEditSubform4::IDC_ADD));
        EXPECT_TRUE(FileExists(m_templates + u"\\shop\\css\\red.css"));
        // The registered page is refreshed by the add itself, while its tab is still hidden.
        EXPECT_EQ(RowNames(pRegistered->GetTemplateList()), (std::vector<std::u16string>{u"標準", u"お店"}));
        // Adding does not change the current template; choosing it does.
        EXPECT_EQ(pSite->m_strTemplateName, u"default");
        // ClickRow needs a visible list, so the registered tab is brought to the front before its
        // row is clicked.
        shown.GetTabs()->SetSelection(1);
        PumpEvents(80);
        ClickRow(pRegistered->GetTemplateList(), 1);
        EXPECT_EQ(pSite->m_strTemplateName, u"shop");
        EXPECT_EQ(pSite->m_strStyleSheet, u"red.css");
        PressButton(shown, wxID_OK);
    });
    // Ending the modal loop does not destroy the dialog, which is why its pages can still be
    // driven directly below.
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);

    // A name the site holds: asked first; Cancel keeps the old copy, OK
    // replaces it.
    pLibrary->SelectTemplateRow(0);
    m_notifier.Clear();
    pLibrary->OnAdd();
    EXPECT_EQ(m_notifier.CountContaining(u"上書き登録しますか？"), 1);
    // "new.css" exists only in the library's version, so its absence shows that the site's folder
    // was left alone, and its presence after OK shows that it was replaced.
    EXPECT_FALSE(FileExists(m_templates + u"\\default\\css\\new.css"));
    m_notifier.Answer(QID_OK);
    pLibrary->OnAdd();
    EXPECT_TRUE(FileExists(m_templates + u"\\default\\css\\new.css"));
    // The replaced template keeps its single row and shows its new name. The current template
    // stays "shop", since overwriting another one is not a choice of it.
    EXPECT_EQ(RowNames(pRegistered->GetTemplateList()), (std::vector<std::u16string>{u"標準 新版", u"お店"}));
    EXPECT_EQ(pSite->m_strTemplateName, u"shop");
}

// ---- Tool paths and seller ID --------------------------------------------------

TEST_F(SiteEditDialogTest, TheSettingsMenuOpensBothDialogs) {
    for (int nCommand : {ID_TOOL_DIRECTORY, ID_SELLER_ID}) {
        SCOPED_TRACE(nCommand);
        EXPECT_TRUE(m_pFrame->GetMenuBar()->IsEnabled(nCommand));
        // Fresh for each command, so the second dialog can't pass on the strength of the first.
        bool bShown = false;
        // The dialog's type is a template argument and can't be picked at run time, hence one
        // branch per dialog.
        if (nCommand == ID_TOOL_DIRECTORY)
            AnswerNextDialog<QToolDirDialog>([&](QToolDirDialog& dialog) {
                bShown = true;
                PressButton(dialog, wxID_CANCEL);
            });
        else
            AnswerNextDialog<QZelkSalerIdDialog>([&](QZelkSalerIdDialog& dialog) {
                bShown = true;
                PressButton(dialog, wxID_CANCEL);
            });
        // Sends the menu command straight to the frame without opening the menu. The call returns
        // once the handler has cancelled the dialog, so bShown is final on the next line.
        wxCommandEvent command(wxEVT_MENU, nCommand);
        m_pFrame->ProcessWindowEvent(command);
        EXPECT_TRUE(bShown);
    }
}

TEST_F(SiteEditDialogTest, ChosenToolsAreUsedAtOnceAndWrittenOnOk) {
    g_workspace.m_toolPaths.m_strBrowsers = {u"/old/one", u"", u""};
    const std::u16string tools = m_root / u"tools.ini";
    const std::string before = "[ツールパス]\r\nブラウザ1=/old/one\r\n";
    WriteBytes(tools, before);

    QToolDirDialog dialog(m_pFrame);
    // Stands in for the file chooser, which would otherwise wait for a user. Row 1 has no path
    // yet, and the expected start folder is the one offered in that case.
    dialog.SetProgramChooser([](wxWindow*, const std::u16string& start) {
        EXPECT_EQ(start, u"/usr/bin");
        return std::u16string(u"\\usr\\bin\\firefox");
    });
    EXPECT_EQ(FromWx(dialog.GetPathEdit(0)->GetValue()), u"/old/one");
    AnswerNextDialog<QToolDirDialog>([&](QToolDirDialog& shown) {
        // Buttons count from 0 while the keys in the file count from 1, so button 1 belongs to the
        // second browser.
        Click(shown.GetChooseButton(1));
        EXPECT_EQ(FromWx(shown.GetPathEdit(1)->GetValue()), u"\\usr\\bin\\firefox");
        Click(shown.FindWindow(wxID_CANCEL));
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    // In use for this run; the file is as it was.
    EXPECT_EQ(g_workspace.m_toolPaths.m_strBrowsers[1], u"\\usr\\bin\\firefox");
    EXPECT_EQ(ReadBytes(tools), before);

    // The new dialog starts from the paths in g_workspace. The browser chosen before the Cancel is
    // therefore written by this OK too, though only an editor is picked here.
    QToolDirDialog again(m_pFrame);
    again.SetProgramChooser([](wxWindow*, const std::u16string&) { return std::u16string(u"\\usr\\bin\\gedit"); });
    AnswerNextDialog<QToolDirDialog>([&](QToolDirDialog& shown) {
        // Index 3 comes after the three browsers 0 to 2, so it is the first text editor.
        Click(shown.GetChooseButton(3));
        Click(shown.FindWindow(wxID_OK));
    });
    EXPECT_EQ(again.ShowModal(), wxID_OK);
    QIniFile file;
    ASSERT_TRUE(file.SetPathIfExists(tools));
    EXPECT_EQ(file.GetString(u"ツールパス", u"ブラウザ2"), u"\\usr\\bin\\firefox");
    EXPECT_EQ(file.GetString(u"ツールパス", u"テキストエディタ1"), u"\\usr\\bin\\gedit");
    EXPECT_EQ(file.GetString(u"ツールパス", u"ブラウザ1"), u"/old/one");
}

TEST_F(SiteEditDialogTest, TheSellerIdWithALineBreakIsRefusedAndTheDialogStays) {
    const std::u16string definition = m_root / u"zelk.ini";
    WriteBytes(definition, "[アフィリエイト]\r\n販売店ID=old\r\n");
    auto pSource = std::make_unique<QDataSource>();
    pSource->m_strDefinitionFile = definition;
    pSource->m_db.m_strPrefix = u"ZELK";
    pSource->m_affiliate.m_strSellerId = u"old";
    // Append takes ownership and leaves pSource empty, so this plain pointer is kept for the
    // checks. It is valid only while the workspace holds the source.
    QDataSource* pZelk = pSource.get();
    g_workspace.m_dataSources.Clear();
    g_workspace.m_dataSources.Append(std::move(pSource));

    QZelkSalerIdDialog dialog(m_pFrame);
    EXPECT_EQ(FromWx(dialog.GetSellerIdEdit()->GetValue()), u"old");
    AnswerNextDialog<QZelkSalerIdDialog>([&](QZelkSalerIdDialog& shown) {
        // Written as it stands, this value would end its own line in the file and add a second key
        // to the section.
        shown.GetSellerIdEdit()->ChangeValue(ToWx(u"new\r\nWSアクセスキー=x"));
        Click(shown.FindWindow(wxID_OK));
        // The refused OK must leave the dialog open, so the same handler can correct the text and
        // press OK again. Only that second press ends ShowModal.
        EXPECT_TRUE(shown.IsModal());
        EXPECT_EQ(m_notifier.CountContaining(u"改行や制御文字"), 1);
        EXPECT_EQ(pZelk->m_affiliate.m_strSellerId, u"old");
        shown.GetSellerIdEdit()->ChangeValue(ToWx(u"店-42"));
        Click(shown.FindWindow(wxID_OK));
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(pZelk->m_affiliate.m_strSellerId, u"店-42");
    QIniFile file;
    ASSERT_TRUE(file.SetPathIfExists(definition));
    EXPECT_EQ(file.GetString(u"アフィリエイト", u"販売店ID"), u"店-42");
    // "?" is what GetString gives for a key that is not there, so the second line of the refused
    // text never reached the file.
    EXPECT_EQ(file.GetString(u"アフィリエイト", u"WSアクセスキー"), u"?");
}

}  // namespace
}  // namespace zelk
