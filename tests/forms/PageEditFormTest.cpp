// The page form in the real main window: selecting a page shows it without
// writing anything, every field writes the page at once, the template is
// chosen from the site's page templates, and the buttons hand the template
// and the style sheet to the user's text editor.

#include "forms/QPageEditForm.h"
#include "frame/controls/QCheckButton.h"
#include "frame/controls/QComboBox.h"
#include "frame/controls/QSpin.h"
#include "frame/controls/QStringEdit.h"
#include "model/QPage.h"
#include "model/QSite.h"
#include "model/util/PathForm.h"
#include "tests/forms/PropertyFormsTest.h"

#include <fstream>
#include <sstream>

namespace zelk {
namespace {

using testing::PumpEvents;
using testing::PumpUntil;

class PageEditFormTest : public testing::PropertyFormsTest {
protected:
    // A stand-in for the user's text editor: a script that writes its
    // argument into a file of the root. It writes under another name and
    // renames, so that the log shows up whole or not at all: the test reads
    // it as soon as it is there.
    std::filesystem::path InstallEditorScript() {
        const std::filesystem::path script = m_root.FsPath() / "editor.sh";
        m_editorLog = m_root.FsPath() / "editor.log";
        const std::string partial = m_editorLog.string() + ".part";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << partial << "' && mv -f '" << partial << "' '"
                              << m_editorLog.string() << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        g_workspace.m_toolPaths.m_strTextEditors[0] = Utf8ToWide(script.string());
        return script;
    }
    // What the editor was given, once it ran; empty when it did not run.
    std::string EditorArgument(int nWaitMilliseconds = 3000) {
        PumpUntil([&] { return std::filesystem::exists(m_editorLog); }, nWaitMilliseconds);
        std::ifstream in(m_editorLog);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::filesystem::path m_editorLog;
};

TEST_F(PageEditFormTest, SelectingAPageShowsItAndWritesNothing) {
    QPage* pPage = AddPageToTop();
    pPage->m_strTemplateName = u"missing.html";
    StartUnchanged();
    auto* pForm = SelectAndShow<QPageEditForm>(pPage);
    ASSERT_NE(pForm, nullptr);

    EXPECT_EQ(FromWx(pForm->GetIdEdit()->GetValue()), pPage->GetId().ToString());
    EXPECT_EQ(FromWx(pForm->GetNameEdit()->GetValue()), pPage->GetName());
    EXPECT_EQ(FromWx(pForm->GetTitleEdit()->GetValue()), pPage->GetTitle());
    EXPECT_EQ(FromWx(pForm->GetFileEdit()->GetValue()), pPage->GetFileName());
    EXPECT_EQ(FromWx(pForm->GetSummaryEdit()->GetValue()), pPage->GetSummary());
    const QComboBox* pTemplates = pForm->GetTemplateCombo();
    ASSERT_EQ(pTemplates->GetCount(), 2u);
    EXPECT_EQ(pTemplates->GetString(0), ToWx(u"標準.html")) << "sorted by code units";
    EXPECT_EQ(pTemplates->GetString(1), ToWx(u"表紙.html"));
    EXPECT_EQ(pTemplates->GetSelection(), wxNOT_FOUND) << "an unknown template is shown as none";
    EXPECT_FALSE(pForm->GetEnabledButton()->IsShown());
    EXPECT_TRUE(NothingWritten());
    EXPECT_EQ(pPage->GetTemplateName(), u"missing.html");
    SaveScreenshot("page-form");

    // The id field is the page's, never written.
    pForm->GetIdEdit()->SetValue("1::1");
    EXPECT_TRUE(NothingWritten());
}

TEST_F(PageEditFormTest, EveryFieldWritesThePageAtOnce) {
    QPage* pPage = AddPageToTop();
    auto* pForm = SelectAndShow<QPageEditForm>(pPage);
    ASSERT_NE(pForm, nullptr);

    struct Field {
        QStringEdit* pEdit;
        std::function<std::u16string()> read;
    };
    const Field fields[] = {
        {pForm->GetNameEdit(), [&] { return pPage->GetName(); }},
        {pForm->GetTitleEdit(), [&] { return pPage->GetTitle(); }},
        {pForm->GetKeywordsEdit(), [&] { return pPage->GetTags(); }},
        {pForm->GetFileEdit(), [&] { return pPage->GetFileName(); }},
        {pForm->GetSummaryEdit(), [&] { return pPage->GetSummary(); }},
    };
    for (const Field& field : fields) {
        SCOPED_TRACE(field.pEdit->GetId());
        StartUnchanged();
        TypeInto(field.pEdit, "xy");
        EXPECT_TRUE(PumpUntil([&] { return field.read().ends_with(u"xy"); }, 2000)) << "typed text not written";
        EXPECT_TRUE(m_doc.IsModified());
    }
    EXPECT_EQ(m_pTree->GetItemText(Item(pPage)), ToWx(pPage->GetName())) << "the tree item follows the name";

    // The template: a choice and a step of the spin both write at once.
    StartUnchanged();
    pForm->GetTemplateCombo()->SetSelection(0);
    pForm->GetTemplateCombo()->OnUserSelection(0);
    EXPECT_EQ(pPage->GetTemplateName(), u"標準.html");
    EXPECT_TRUE(m_doc.IsModified());
    pForm->GetTemplateSpin()->Step(1);
    EXPECT_TRUE(PumpUntil([&] { return pPage->GetTemplateName() == u"表紙.html"; }, 2000));
}

TEST_F(PageEditFormTest, AFileNameThatCannotBeAFileIsRefused) {
    QPage* pPage = AddPageToTop();
    auto* pForm = SelectAndShow<QPageEditForm>(pPage);
    ASSERT_NE(pForm, nullptr);
    const std::u16string before = pPage->GetFileName();
    m_notifier.Clear();
    for (const char* bad : {"../up", "a/b", ".."}) {
        SCOPED_TRACE(bad);
        pForm->GetFileEdit()->SetValue(bad);
        EXPECT_EQ(pPage->GetFileName(), before);
    }
    EXPECT_GE(m_notifier.Messages().size(), 3u) << "each refusal is told";
}

TEST_F(PageEditFormTest, EnterBreaksALineOnlyInTheSummaryAndEscapeDoesNothing) {
    QPage* pPage = AddPageToTop();
    auto* pForm = SelectAndShow<QPageEditForm>(pPage);
    ASSERT_NE(pForm, nullptr);
    const std::u16string file = pPage->GetFileName();
    PressKey(pForm->GetFileEdit(), WXK_RETURN);
    PressKey(pForm->GetFileEdit(), WXK_ESCAPE);
    EXPECT_EQ(pPage->GetFileName(), file);
    EXPECT_TRUE(pForm->IsShown());

    pForm->GetSummaryEdit()->SetInsertionPointEnd();
    PressKey(pForm->GetSummaryEdit(), WXK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return pPage->GetSummary().find(u'\n') != std::u16string::npos; }, 2000));
}

TEST_F(PageEditFormTest, APageThatIsNotTheSelectionIsNotShown) {
    QPage* pFirst = AddPageToTop();
    QPage* pSecond = AddPageToTop();
    auto* pForm = SelectAndShow<QPageEditForm>(pFirst);
    ASSERT_NE(pForm, nullptr);
    pForm->SetObject(pSecond);
    EXPECT_EQ(FromWx(pForm->GetIdEdit()->GetValue()), pFirst->GetId().ToString());
    pForm->GetTitleEdit()->SetValue("still the first");
    EXPECT_EQ(pFirst->GetTitle(), u"still the first");
    EXPECT_NE(pSecond->GetTitle(), u"still the first");
}

TEST_F(PageEditFormTest, TheButtonsHandTheTemplateAndStyleSheetToTheTextEditor) {
    QPage* pPage = AddPageToTop();
    auto* pForm = SelectAndShow<QPageEditForm>(pPage);
    ASSERT_NE(pForm, nullptr);
    InstallEditorScript();

    // "編集" starts the editor even for a template file that is not there.
    pPage->m_strTemplateName = u"新しい.html";
    pForm->OnEditTemplate();
    const std::string edited = EditorArgument();
    EXPECT_EQ(edited, ToFsPath(GetPageTemplateFolder(pPage) + u"\\新しい.html").string());

    // "CSSを開く": the template's own style sheet, with single separators.
    std::filesystem::remove(m_editorLog);
    const std::u16string css = GetTemplateStyleSheetPath(pPage);
    EXPECT_EQ(css.find(u"\\\\"), std::u16string::npos);
    EXPECT_TRUE(css.ends_with(u"\\css\\style.css")) << WideToUtf8(css);
    ASSERT_TRUE(std::filesystem::exists(ToFsPath(css)));
    pForm->OnOpenCss();
    EXPECT_EQ(EditorArgument(), ToFsPath(css).string());

    // Without a selected page the buttons do nothing.
    std::filesystem::remove(m_editorLog);
    m_pTree->SelectItem(Item(Site()));
    PumpEvents(50);
    pForm->OnEditTemplate();
    pForm->OnOpenCss();
    EXPECT_EQ(EditorArgument(500), "");
}

}  // namespace
}  // namespace zelk
