// The tag makers opened from the HTML content editor in a real main window
// under the virtual display, as the user opens them: the tool bar's link
// and image buttons, and the rows of the tag command groups' popups. Each
// dialog is answered in its own modal loop; what it made must stand in the
// editor's text at the selection and in the content's body, and a
// cancelled dialog changes neither.

#include "forms/QCommandListDialog.h"
#include "forms/QContentHtmlEditForm.h"
#include "forms/QFileLinkMakeDialog.h"
#include "forms/QImageTagMakeDialog.h"
#include "forms/QLinkMakeDialog.h"
#include "forms/QListTyppeDialog.h"
#include "forms/QSelectClassDialog.h"
#include "forms/QSelectDialog.h"
#include "forms/QTableMakeDialog.h"
#include "frame/QContentView.h"
#include "frame/WxText.h"
#include "frame/controls/QCommandList.h"
#include "frame/controls/QFolderView.h"
#include "frame/controls/QControlMessages.h"
#include "frame/controls/QToolBar.h"
#include "engine/QTemplateCache.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/util/PathForm.h"
#include "tests/forms/FormTestSupport.h"
#include "tests/forms/TestImages.h"
#include "tests/frame/MainWindowFixture.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zelk {
namespace {

using testing::DialogAnswer;
using testing::PressButton;
using testing::PumpEvents;
using testing::PumpUntil;
using testing::Utf8;
using testing::WriteBytes;

// Builds a site, page and content for each test, drives the editor with simulated mouse clicks,
// and compares both the text control and the stored body with literal results. A test sets text
// and selection, lists the answers in the order the dialogs open, then clicks; a popup's answer
// comes first because its click on a row is what opens the maker. SetUp has to finish first, since
// it waits until the editor holds the content. The editor and content pointers shared by the
// helpers are borrowed from the frame and the page.
void Choose(wxChoice* pChoice, const std::string& text) {
    const int nItem = pChoice->FindString(wxString::FromUTF8(text));
    // The entries are gathered only so that a failed lookup can print what the list did hold.
    std::string entries;
    for (unsigned i = 0; i < pChoice->GetCount(); ++i) entries += pChoice->GetString(i).utf8_string() + " ";
    ASSERT_NE(nItem, wxNOT_FOUND) << text << " not among " << entries;
    // SetSelection sends no event, so the choice event is built by hand with the same index;
    // without it the dialog would not hear of the change.
    pChoice->SetSelection(nItem);
    wxCommandEvent event(wxEVT_CHOICE, pChoice->GetId());
    event.SetEventObject(pChoice);
    event.SetInt(nItem);
    pChoice->ProcessWindowEvent(event);
}

class EditorTagMakersTest : public testing::MainWindowTest {
protected:
    void SetUp() override {
        // Registered ahead of the base SetUp, because the frame that the base leaves ready must
        // already hold an editor from this maker, as the cast below checks.
        SetContentEditorMaker(MakeContentHtmlEditForm);
        MainWindowTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function; without this test the
        // next lines would use a frame that may not exist.
        if (HasFatalFailure()) return;
        m_pEditor = dynamic_cast<QContentHtmlEditForm*>(m_pFrame->GetContentView()->GetContentEditor());
        ASSERT_NE(m_pEditor, nullptr);
        m_pFrame->m_pSplitter->SetSashPosition(260);
        PumpEvents(60);

        QSite& site = *Site();
        // The site's classes, one of them with characters an attribute
        // value must not take as they stand; in the site's own template,
        // which every page build loads again.
        const QTemplateDefine* pDefine = site.m_templateCache.GetDefineAt(0);
        ASSERT_NE(pDefine, nullptr);
        // Written before PrepareTemplate so that the new class list is the one in force. The tests
        // pick entries by the part after the dot: note, a&b and steps.
        WriteBytes(pDefine->m_strPath, "#名称(テスト);\n#スタイルクラス(class.note,class.a&b,ul.menu,ol.steps);\n");
        site.PrepareTemplate();
        const std::u16string userFolder = site.GetWorkFolder() + u"\\" + site.GetUserFolderName();
        // 400 by 300 has the same 4:3 shape as the 160 by 120 preview expected from the image
        // maker.
        testing::WriteGreyImage(ToFsPath(userFolder + u"\\" + site.GetImageFolderName()) / "land.png", 400, 300);
        WriteBytes(userFolder + u"\\" + site.GetFilesFolderName() + u"\\a.zip", "zip");

        auto pPage = std::make_unique<QPage>();
        pPage->InitNew();
        pPage->SetTitle(u"お知らせ");
        pPage->SetTemplateName(u"標準.html");
        // The plain pointer is taken before the move, which empties the unique_ptr; from then on
        // the menu owns the page. The content below is handled the same way.
        QPage* pPageObject = pPage.get();
        TopMenu()->AddPage(std::move(pPage));
        auto pContent = std::make_unique<QContent>();
        pContent->InitNew();
        m_pContent = pContent.get();
        pPageObject->AddChild(std::move(pContent));
        m_pContent->SetTemplate(u"本文.content");
        // The selection is posted, not sent, so the editor takes the content only while events are
        // pumped; the tests must not start before that.
        PostControlMessage(m_pFrame->GetContentView(), QObjectSelectedEvent(m_pContent->GetId()));
        ASSERT_TRUE(PumpUntil([&] { return m_pEditor->GetContent() == m_pContent; }));
    }

    // Lets a preview under way settle before the base takes the window down. The wait's result is
    // ignored, so a slow preview does not fail a test, and the guard covers a SetUp that stopped
    // before the editor was found.
    void TearDown() override {
        if (m_pEditor) {
            PumpUntil([&] { return m_pEditor->IsPreviewSettled(); }, 3000);
            PumpEvents(200);
        }
        MainWindowTest::TearDown();
    }

    // The text shown, with the selection from nFrom to nTo.
    void SetText(std::u16string_view text, long nFrom, long nTo) {
        // ChangeValue sends no text event, unlike SetValue, so setting up a case is not reported
        // as typing. A matching body afterwards therefore speaks for the maker's insertion.
        m_pEditor->GetTextCtrl()->ChangeValue(ToWx(text));
        m_pEditor->GetTextCtrl()->SetSelection(nFrom, nTo);
    }
    std::u16string Text() const { return FromWx(m_pEditor->GetTextCtrl()->GetValue()); }

    static void ClickAt(const wxPoint& screen) {
        wxUIActionSimulator mouse;
        // The pointer first stops two pixels away, so that the move onto the target is a real
        // motion even when it was already there. The pauses let hovering be handled before the
        // press.
        mouse.MouseMove(screen - wxPoint(2, 2));
        PumpEvents(50);
        mouse.MouseMove(screen);
        PumpEvents(50);
        mouse.MouseClick();
        PumpEvents(80);
    }
    // Clicks there and waits until every answer has run.
    static void ClickAndAnswer(const wxPoint& screen, const std::vector<std::unique_ptr<DialogAnswer>>& answers) {
        // The answers must exist before this call, since the pumping inside the click can already
        // run the modal loops they are meant for.
        ClickAt(screen);
        // Running out of time is a non-fatal failure, so the caller still compares the text and
        // reports the case by name.
        EXPECT_TRUE(PumpUntil([&] {
            for (const auto& p : answers)
                if (!p->IsDone()) return false;
            return true;
        }, 8000));
        PumpEvents(100);
    }
    // The button's rectangle is relative to the bar, while the mouse simulator wants screen
    // coordinates. It is worked out at each call, so it follows the current layout.
    wxPoint ToolButtonCentre(int nIndex) const {
        const wxRect rect = m_pEditor->GetToolBar()->GetButtonRect(nIndex);
        return m_pEditor->GetToolBar()->ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    }
    wxPoint GroupCentre(int nGroup) const {
        QCommandList* pGroups = m_pEditor->GetCommandList();
        const wxRect group = pGroups->GetButtonArea(nGroup);
        return pGroups->ClientToScreen(group.GetPosition() + wxPoint(group.width / 2, group.height / 2));
    }
    // The popup's row, clicked once the popup is up.
    static std::unique_ptr<DialogAnswer> PopupRow(int nRow) {
        // The row number is captured by value because the answer runs after this function has
        // returned. The click is made from inside the popup's own modal loop.
        return DialogAnswer::For<QCommandListDialog>([nRow](QCommandListDialog& popup) {
            const wxRect row = popup.GetCommandList()->GetButtonArea(nRow);
            ClickAt(popup.GetCommandList()->ClientToScreen(row.GetPosition() + wxPoint(row.width / 2, row.height / 2)));
        });
    }

    QContentHtmlEditForm* m_pEditor = nullptr;
    QContent* m_pContent = nullptr;
};

// Each row of a command group with its maker: the dialog's answer, and the
// text the selection "一\n二" (or the caret after "前") must become.
TEST_F(EditorTagMakersTest, EveryGroupMakerPutsItsTagAtTheSelection) {
    struct Case {
        const char* what;
        int nGroup;
        int nRow;
        // A function and not a finished answer: it is called when its case runs, after the popup's
        // answer is made. It also keeps the case copyable, which a vector's initializer list needs
        // and a unique_ptr member would prevent.
        std::function<std::unique_ptr<DialogAnswer>()> answer;
        bool bCaretOnly;
        std::u16string expected;
    };
    const std::vector<Case> cases = {
        {"span with a class", 0, 0,
         [] {
             return DialogAnswer::For<QSelectClassDialog>([](QSelectClassDialog& dialog) {
                 Choose(dialog.GetClassList(), "note");
                 PressButton(dialog, wxID_OK);
             });
         },
         false, u"前<span class=\"note\">一\n二</span>後"},
        {"div with a class the attribute must escape", 0, 1,
         [] {
             return DialogAnswer::For<QSelectClassDialog>([](QSelectClassDialog& dialog) {
                 Choose(dialog.GetClassList(), "a&b");
                 PressButton(dialog, wxID_OK);
             });
         },
         false, u"前<div class=\"a&amp;b\">一\n二</div>後"},
        {"span without a class", 0, 0,
         [] {
             // OK with no class chosen still wraps the selection, with an empty style attribute in
             // place of the class.
             return DialogAnswer::For<QSelectClassDialog>(
                 [](QSelectClassDialog& dialog) { PressButton(dialog, wxID_OK); });
         },
         false, u"前<span style=\"\">一\n二</span>後"},
        {"unordered list, its first marker", 5, 0,
         [] {
             // The line break inside the selection separates the items, so "一\n二" gives two li
             // elements.
             return DialogAnswer::For<QListTyppeDialog>(
                 [](QListTyppeDialog& dialog) { PressButton(dialog, wxID_OK); });
         },
         false, u"前<ul type=\"disc\">\n<li>一</li>\n<li>二</li>\n</ul>後"},
        {"ordered list in a class", 5, 1,
         [] {
             return DialogAnswer::For<QListTyppeDialog>([](QListTyppeDialog& dialog) {
                 // The chosen class goes on a div around the list, not on the ol itself, and a
                 // line break follows the closing div.
                 Choose(dialog.GetClassList(), "steps");
                 PressButton(dialog, wxID_OK);
             });
         },
         false, u"前<div class=\"steps\">\n<ol type=\"1\">\n<li>一</li>\n<li>二</li>\n</ol>\n</div>\n後"},
        {"table at the caret", 6, 0,
         [] {
             // The dialog's defaults give three rows of three cells. Nothing is selected, so
             // "一\n二" must follow the table unchanged.
             return DialogAnswer::For<QTableMakeDialog>(
                 [](QTableMakeDialog& dialog) { PressButton(dialog, wxID_OK); });
         },
         true,
         u"前\n<table>\n<tr><td>TD</td><td>TD</td><td>TD</td></tr>\n<tr><td>TD</td><td>TD</td><td>TD</td></tr>\n"
         u"<tr><td>TD</td><td>TD</td><td>TD</td></tr>\n\n</table>\n一\n二後"},
        {"link around the selection", 7, 0,
         [] {
             return DialogAnswer::For<QLinkMakeDialog>([](QLinkMakeDialog& dialog) {
                 dialog.GetAddressEdit()->SetValue("http://a.jp/?x=1&y");
                 PressButton(dialog, wxID_OK);
             });
         },
         false, u"前<a href=\"http://a.jp/?x=1&amp;y\">一\n二</a>後"},
    };
    for (const Case& c : cases) {
        // Positions count characters, the line break as one: 1 to 4 covers 一, the break and 二, and
        // leaves 前 and 後 outside. From 1 to 1 is a caret behind 前.
        SetText(u"前一\n二後", 1, c.bCaretOnly ? 1 : 4);
        std::vector<std::unique_ptr<DialogAnswer>> answers;
        answers.push_back(PopupRow(c.nRow));
        answers.push_back(c.answer());
        ClickAndAnswer(GroupCentre(c.nGroup), answers);
        EXPECT_EQ(Utf8(Text()), Utf8(c.expected)) << c.what;
        // The control and the body can differ in how they hold the same text, so the expected
        // string goes through ToModelText before it is compared with the body.
        EXPECT_EQ(Utf8(m_pContent->m_strBody), Utf8(ToModelText(c.expected))) << c.what;
    }
}

TEST_F(EditorTagMakersTest, ToolBarLinkAndImageInsertAtTheCaret) {
    SetText(u"前後", 1, 1);
    std::vector<std::unique_ptr<DialogAnswer>> answers;
    answers.push_back(DialogAnswer::For<QImageTagMakeDialog>([](QImageTagMakeDialog& dialog) {
        // The short pump after selecting lets the dialog take in the file before OK is pressed.
        dialog.GetFolderView()->SelectNames({u"land.png"});
        PumpEvents(50);
        PressButton(dialog, wxID_OK);
    }));
    ClickAndAnswer(ToolButtonCentre(QContentHtmlEditForm::TOOL_IMAGE), answers);
    // The outer link leads to the full picture, and the img inside asks for the reduced one with
    // its size as extra arguments.
    const std::u16string image =
        u"<a href=\"_IMAGE_FOLDER(./land.png)\"><img src=\"_IMAGE_FOLDER(./land.png,160,120)\" "
        u"width=\"160\" height=\"120\"></a>\n";
    EXPECT_EQ(Utf8(Text()), Utf8(u"前" + image + u"後"));
    EXPECT_EQ(Utf8(m_pContent->m_strBody), Utf8(ToModelText(u"前" + image + u"後")));

    // The link button first asks what to link; a file link goes in after
    // the image.
    answers.clear();
    answers.push_back(DialogAnswer::For<QSelectDialog>(
        [](QSelectDialog& dialog) { PressButton(dialog, QSelectDialog::IDC_FIRST_CHOICE); }));
    answers.push_back(DialogAnswer::For<QFileLinkMakeDialog>([](QFileLinkMakeDialog& dialog) {
        dialog.GetFolderView()->SelectNames({u"a.zip"});
        PumpEvents(50);
        PressButton(dialog, wxID_OK);
    }));
    // The text is not set again in between: the link goes in where the image insertion left the
    // caret, which must be behind the tag's closing line break and before 後.
    ClickAndAnswer(ToolButtonCentre(QContentHtmlEditForm::TOOL_LINK), answers);
    // The link's text is the file name without its extension, "a" for a.zip.
    const std::u16string expected = u"前" + image + u"<a href=\"_DATA_FOLDER(./a.zip)\">a</a>\n後";
    EXPECT_EQ(Utf8(Text()), Utf8(expected));
    EXPECT_EQ(Utf8(m_pContent->m_strBody), Utf8(ToModelText(expected)));
}

// A maker ended with Cancel leaves the text, its selection and the body as
// they were.
TEST_F(EditorTagMakersTest, CancelInsertsNothing) {
    struct Case {
        const char* what;
        int nGroup;  // -1: the tool bar's image button
        int nRow;
        std::function<std::unique_ptr<DialogAnswer>()> answer;
    };
    // The dialog type appears in no argument, so it cannot be deduced, and the calls below have to
    // name it through operator().
    const auto cancel = []<class Dialog>() {
        return DialogAnswer::For<Dialog>([](Dialog& dialog) { PressButton(dialog, wxID_CANCEL); });
    };
    const std::vector<Case> cases = {
        {"class", 0, 1, [&] { return cancel.operator()<QSelectClassDialog>(); }},
        {"list", 5, 0, [&] { return cancel.operator()<QListTyppeDialog>(); }},
        {"table", 6, 0, [&] { return cancel.operator()<QTableMakeDialog>(); }},
        {"link", 7, 0, [&] { return cancel.operator()<QLinkMakeDialog>(); }},
        {"image", -1, 0, [&] { return cancel.operator()<QImageTagMakeDialog>(); }},
    };
    // SetText changes only the control, so the body needs its own starting value for the
    // comparison after a cancel to mean anything.
    m_pContent->SetBody(u"前一後");
    for (const Case& c : cases) {
        SetText(u"前一後", 1, 2);
        std::vector<std::unique_ptr<DialogAnswer>> answers;
        // The tool bar button opens its dialog without a popup. An answer for a popup there would
        // stay undone and use up the whole wait.
        if (c.nGroup >= 0) answers.push_back(PopupRow(c.nRow));
        answers.push_back(c.answer());
        ClickAndAnswer(c.nGroup >= 0 ? GroupCentre(c.nGroup) : ToolButtonCentre(QContentHtmlEditForm::TOOL_IMAGE),
                       answers);
        EXPECT_EQ(Utf8(Text()), "前一後") << c.what;
        EXPECT_EQ(Utf8(m_pContent->m_strBody), "前一後") << c.what;
        long nFrom = 0;
        long nTo = 0;
        // Equal text does not prove that the selection survived, so the range 1 to 2 around 一 is
        // read back as well.
        m_pEditor->GetTextCtrl()->GetSelection(&nFrom, &nTo);
        EXPECT_EQ(nFrom, 1) << c.what;
        EXPECT_EQ(nTo, 2) << c.what;
    }
}

}  // namespace
}  // namespace zelk
