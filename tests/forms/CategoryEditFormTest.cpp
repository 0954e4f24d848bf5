// The menu property form in the real main window: the kind decides the one
// kind row that can be edited, the "..." buttons make the menu a link to a
// chosen page or a typed address, the folder name takes only what can be a
// folder (in lower case), and "CSSを開く" hands the preview copy of the
// style sheet to the user's text editor.

#include "forms/QObjectSelectDialog.h"
#include "forms/QStringInputDialog.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QCheckButton.h"
#include "frame/controls/QComboBox.h"
#include "frame/controls/QStringEdit.h"
#include "model/QSite.h"
#include "model/util/PathForm.h"
#include "tests/forms/FormTestSupport.h"
#include "tests/model/util/TempFolder.h"

#include <wx/app.h>
#include <wx/textctrl.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace zelk {
namespace {

namespace fs = std::filesystem;
using testing::PumpEvents;
using testing::PumpUntil;
using testing::AnswerNextDialog;
using testing::PressButton;

class CategoryEditFormTest : public testing::PropertyFormTest {
protected:
    QCategoryEditForm* SelectMenu(QCategory* pMenu) {
        Select(pMenu);
        auto* pForm = ShownForm<QCategoryEditForm>();
        EXPECT_NE(pForm, nullptr);
        return pForm;
    }
    // Which kind rows can be edited: folder, link object, link URL.
    static std::string EnabledRows(QCategoryEditForm& form) {
        std::string rows;
        rows += form.GetEdit(QCategoryEditForm::IDC_FOLDER)->IsEnabled() ? 'F' : '-';
        rows += form.GetEdit(QCategoryEditForm::IDC_LINK_OBJECT)->IsEnabled() &&
                        form.FindWindow(QCategoryEditForm::IDC_CHOOSE_OBJECT)->IsEnabled()
                    ? 'O'
                    : '-';
        rows += form.GetEdit(QCategoryEditForm::IDC_LINK_URL)->IsEnabled() &&
                        form.FindWindow(QCategoryEditForm::IDC_ENTER_URL)->IsEnabled()
                    ? 'U'
                    : '-';
        return rows;
    }
};

TEST_F(CategoryEditFormTest, TheKindDecidesTheEditableRowAndKeepsTheStoredLink) {
    QPage* pPage = AddPageToTop();
    QCategory* pMenu = TopMenu();
    pMenu->SetLinkObject(pPage->GetId());  // a link menu (kind 2)
    QCategoryEditForm* pForm = SelectMenu(pMenu);
    ASSERT_NE(pForm, nullptr);
    // The preview of the selection builds pages; the form itself writes
    // nothing when it shows the menu.
    const std::uint64_t nChanges = QNode::GetChangeCount();
    pForm->SetObject(pMenu);
    PumpEvents(30);
    EXPECT_EQ(QNode::GetChangeCount(), nChanges) << "showing the menu wrote to it";
    EXPECT_EQ(FromWx(pForm->GetKindCombo()->GetStringSelection()), u"リンクメニュー(オブジェクト指定型)");
    EXPECT_EQ(EnabledRows(*pForm), "-O-");
    EXPECT_EQ(FromWx(pForm->GetEdit(QCategoryEditForm::IDC_LINK_OBJECT)->GetValue()), pPage->GetId().ToString());
    EXPECT_FALSE(pForm->GetEnabledButton()->IsShown());
    SaveScreenshot(pForm, "property-form-menu");
    pForm->SetClientSize(400, 300);
    PumpEvents(30);
    EXPECT_EQ(pForm->FindWindow(QCategoryEditForm::IDC_OPEN_CSS)->GetRect(), wxRect(320, 0, 80, 22));
    EXPECT_EQ(pForm->GetEdit(QCategoryEditForm::IDC_FOLDER)->GetRect(), wxRect(100, 110, 300, 22));
    EXPECT_EQ(pForm->GetEdit(QCategoryEditForm::IDC_LINK_OBJECT)->GetRect(), wxRect(100, 154, 250, 22));
    EXPECT_EQ(pForm->FindWindow(QCategoryEditForm::IDC_CHOOSE_OBJECT)->GetRect(), wxRect(350, 154, 50, 22));
    EXPECT_EQ(pForm->FindWindow(QCategoryEditForm::IDC_ENTER_URL)->GetRect(), wxRect(350, 176, 50, 22));

    // The user's choice of the kind, as the combo box takes it.
    pForm->GetKindCombo()->OnUserSelection(0);
    PumpEvents(30);
    EXPECT_TRUE(pMenu->IsNormalMenu());
    EXPECT_EQ(EnabledRows(*pForm), "F--");
    EXPECT_EQ(pMenu->m_linkId, pPage->GetId()) << "the stored link target was lost";
    pForm->GetKindCombo()->OnUserSelection(2);
    PumpEvents(30);
    EXPECT_EQ(EnabledRows(*pForm), "--U");
    EXPECT_GT(QNode::GetChangeCount(), nChanges);
}

TEST_F(CategoryEditFormTest, TheCommonFieldsAreWrittenAsTheyAreTyped) {
    QCategory* pMenu = TopMenu();
    QCategoryEditForm* pForm = SelectMenu(pMenu);
    ASSERT_NE(pForm, nullptr);
    struct Case {
        int nEdit;
        const std::u16string* field;
    } cases[] = {
        {QCategoryEditForm::IDC_NAME, &pMenu->m_strName},
        {QCategoryEditForm::IDC_DISPLAY, &pMenu->m_strTitle},
        {QCategoryEditForm::IDC_KEYWORDS, &pMenu->m_strTags},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nEdit);
        m_doc.SetModifiedFlag(false);
        TypeInto(pForm->GetEdit(c.nEdit), "Mk");
        EXPECT_TRUE(c.field->ends_with(u"Mk"));
        EXPECT_TRUE(m_doc.IsModified());
    }
    EXPECT_EQ(FromWx(m_pTree->GetItemText(Item(pMenu))), pMenu->GetName());

    // Enter and Escape do nothing anywhere in the form.
    const std::u16string name = pMenu->GetName();
    PressKey(pForm->GetEdit(QCategoryEditForm::IDC_NAME), WXK_RETURN);
    PressKey(pForm->GetEdit(QCategoryEditForm::IDC_NAME), WXK_ESCAPE);
    EXPECT_EQ(pMenu->GetName(), name);
    EXPECT_TRUE(pForm->IsShown());
}

TEST_F(CategoryEditFormTest, TheFolderNameIsLowerCaseAndOnlyWhatCanBeAFolder) {
    ContextCommand(TopMenu(), ID_TREE_MENU_NEW_MENU);
    QCategory* pMenu = TopMenu()->m_subMenus.GetAt(0);
    QCategoryEditForm* pForm = SelectMenu(pMenu);
    ASSERT_NE(pForm, nullptr);
    ASSERT_EQ(EnabledRows(*pForm), "F--");
    QStringEdit* pFolder = pForm->GetEdit(QCategoryEditForm::IDC_FOLDER);
    const std::u16string before = pMenu->GetFolderName();

    m_doc.SetModifiedFlag(false);
    TypeInto(pFolder, "AbC");
    EXPECT_EQ(pMenu->GetFolderName(), before + u"abc");
    EXPECT_TRUE(m_doc.IsModified());

    // A separator would make it a path: refused with a message, and the
    // edit shows the stored name again.
    TypeInto(pFolder, "/");
    EXPECT_EQ(pMenu->GetFolderName(), before + u"abc");
    EXPECT_EQ(m_notifier.Messages().size(), 1u);
    EXPECT_EQ(FromWx(pFolder->GetValue()), before + u"abc");

    // Clearing it on the way to a new name asks nothing and writes nothing
    // until the new name is there.
    m_notifier.Clear();
    pFolder->SetFocus();
    pFolder->Remove(0, pFolder->GetLastPosition());
    PumpEvents(20);
    EXPECT_TRUE(pFolder->GetValue().empty());
    EXPECT_EQ(pMenu->GetFolderName(), before + u"abc");
    TypeInto(pFolder, "goods");
    EXPECT_EQ(pMenu->GetFolderName(), u"goods");
    EXPECT_TRUE(m_notifier.Messages().empty());
}

TEST_F(CategoryEditFormTest, TheLinkButtonsMakeTheMenuALinkOrLeaveItAlone) {
    QPage* pPage = AddPageToTop();
    ContextCommand(TopMenu(), ID_TREE_MENU_NEW_MENU);
    QCategory* pMenu = TopMenu()->m_subMenus.GetAt(0);
    QCategoryEditForm* pForm = SelectMenu(pMenu);
    ASSERT_NE(pForm, nullptr);
    ASSERT_TRUE(pMenu->IsNormalMenu());

    AnswerNextDialog<QObjectSelectDialog>([&](QObjectSelectDialog& dialog) {
        const wxTreeItemId item = dialog.GetTree()->FindItemOf(pPage->GetId());
        ASSERT_TRUE(item.IsOk());
        dialog.GetTree()->SelectItem(item);
        PumpEvents(30);
        PressButton(dialog, wxID_OK);
    });
    pForm->OnLinkObject();
    EXPECT_EQ(pMenu->m_linkId, pPage->GetId());
    EXPECT_EQ(FromWx(pForm->GetKindCombo()->GetStringSelection()), u"リンクメニュー(オブジェクト指定型)");
    EXPECT_EQ(FromWx(pForm->GetEdit(QCategoryEditForm::IDC_LINK_OBJECT)->GetValue()), pPage->GetId().ToString());
    EXPECT_EQ(EnabledRows(*pForm), "-O-");

    // The address: cancelled, then confirmed empty, change nothing.
    const std::uint64_t nChanges = QNode::GetChangeCount();
    AnswerNextDialog<QStringInputDialog>([](QStringInputDialog& dialog) {
        EXPECT_EQ(FromWx(dialog.GetTextBox()->GetValue()), u"http://");
        PressButton(dialog, wxID_CANCEL);
    });
    pForm->OnLinkUrl();
    AnswerNextDialog<QStringInputDialog>([](QStringInputDialog& dialog) {
        dialog.GetTextBox()->SetValue(wxString());
        PressButton(dialog, wxID_OK);
    });
    pForm->OnLinkUrl();
    EXPECT_EQ(QNode::GetChangeCount(), nChanges);
    EXPECT_EQ(FromWx(pForm->GetKindCombo()->GetStringSelection()), u"リンクメニュー(オブジェクト指定型)");

    // The initial text confirmed: a URL link to "http://".
    AnswerNextDialog<QStringInputDialog>([](QStringInputDialog& dialog) { PressButton(dialog, wxID_OK); });
    pForm->OnLinkUrl();
    EXPECT_EQ(pMenu->m_strLinkUrl, u"http://");
    EXPECT_EQ(FromWx(pForm->GetKindCombo()->GetStringSelection()), u"リンクメニュー(URL指定型)");
    EXPECT_EQ(EnabledRows(*pForm), "--U");

    // With the tree on the page, the buttons find no menu and do nothing.
    Select(pPage);
    AnswerNextDialog<QStringInputDialog>([](QStringInputDialog& dialog) {
        dialog.GetTextBox()->SetValue("https://x.example/");
        PressButton(dialog, wxID_OK);
    });
    pForm->OnLinkUrl();
    EXPECT_EQ(pMenu->m_strLinkUrl, u"http://");
}

TEST_F(CategoryEditFormTest, OpenCssHandsThePreviewStyleSheetToTheTextEditor) {
    QCategory* pMenu = TopMenu();
    QCategoryEditForm* pForm = SelectMenu(pMenu);
    ASSERT_NE(pForm, nullptr);
    const std::u16string styleSheet = QCategoryEditForm::GetPreviewStyleSheetPath(*pMenu);
    EXPECT_EQ(styleSheet, Site()->GetWorkFolder() + u"\\temporary\\css\\" + Site()->GetStyleSheetName());

    // An editor that writes down what it was given.
    testing::TempFolder tools;
    const fs::path editor = tools.FsPath() / "editor.sh";
    const fs::path given = tools.FsPath() / "given.txt";
    {
        std::ofstream script(editor);
        script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << given.string() << "'\n";
    }
    ::chmod(editor.c_str(), 0755);
    g_workspace.m_toolPaths.m_strTextEditors[0] = FromFsPath(editor);

    // No style sheet yet: nothing starts.
    fs::remove(ToFsPath(styleSheet));
    pForm->OnOpenCss();
    PumpEvents(300);
    EXPECT_FALSE(fs::exists(given));

    fs::create_directories(ToFsPath(styleSheet).parent_path());
    std::ofstream(ToFsPath(styleSheet)) << "body {}\n";
    wxWindow* pButton = pForm->FindWindow(QCategoryEditForm::IDC_OPEN_CSS);
    ASSERT_NE(pButton, nullptr);
    Click(pButton);
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(given) && fs::file_size(given) > 0; }));
    std::stringstream text;
    text << std::ifstream(given).rdbuf();
    EXPECT_EQ(fs::path(text.str()), ToFsPath(styleSheet));
}

}  // namespace
}  // namespace zelk
