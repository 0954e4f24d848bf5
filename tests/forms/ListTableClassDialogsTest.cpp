// The list type dialog, the CSS class chooser and the table maker in real
// windows, opened as the content editor opens them: the choices made with
// the mouse and keyboard come back as the tag, class and table, and each
// preview shows the choice of the moment in a real web view with the site's
// style sheet (read back from the page).

#include "forms/QListTyppeDialog.h"
#include "forms/QSelectClassDialog.h"
#include "forms/QTableMakeDialog.h"
#include "forms/QTagMakerCalls.h"
#include "model/util/QTagMakerText.h"
#include "frame/CListpreviewie.h"
#include "frame/WxText.h"
#include "frame/controls/QTableEditFrame.h"
#include "model/QContent.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "model/util/FileUrl.h"
#include "tests/forms/FormTestSupport.h"
#include "tests/frame/UiTest.h"
#include "tests/model/RootFixture.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include <string>
#include <vector>

namespace zelk {
namespace {

using testing::AnswerNextDialog;
using testing::PressButton;
using testing::PumpEvents;
using testing::PumpUntil;
using testing::ScopedRoot;
using testing::Utf8;
using testing::WriteBytes;

// The upper limit for one preview check. The web view loads its pages asynchronously, so the wait
// ends as soon as the expected answer comes and uses the full time only on failure.
constexpr int kLoadTimeout = 15000;

// The site's style sheet colours what each preview shows, so the page
// proves that the sheet is in it. Its comment holds the placeholder words
// of every preview page: they must survive as written.
constexpr char kStyleSheet[] =
    "/* TAG CLASS LIST TABLE CSS META1 テスト文字列 */\n"
    "li { color: rgb(10, 20, 30); }\n"
    ".note { color: rgb(1, 2, 3); }\n"
    "table.x td, table.x th { color: rgb(4, 5, 6); }\n";

// Sets up the chain the dialogs read from: the context points to a content, the content to its
// site, and the site's template cache holds the class list and style sheet of a template folder
// written into a temporary root.
class TagMakerDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The workspace is global and outlives the test, so its root folder is saved here and put
        // back in TearDown; otherwise later tests would look in this test's folder.
        m_savedRoot = g_workspace.m_strRootFolder;
        g_workspace.m_strRootFolder = m_root.Root();
        // The word before the dot decides which dialog offers a class: class for the chooser, ul
        // and ol for the lists, table for the table maker. The entry xclass.y matches none of them
        // and must not turn up in any list, although it contains the word class.
        WriteBytes(m_root / u"work\\template\\t\\define.txt",
                   "#名称(テスト);\n#スタイルクラス(class.note,ul.menu,ol.steps,table.x,xclass.y);\n");
        // The style sheet must be on disk before LoadFolder runs, as the counts checked below are
        // taken from what was loaded.
        WriteBytes(StyleSheetPath(), kStyleSheet);
        m_site.m_strStyleSheet = u"style.css";
        m_site.m_templateCache.LoadFolder(m_root / u"work\\template\\t");
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, so the
        // root folder is restored in that case too.
        ASSERT_EQ(m_site.m_templateCache.GetStyleSheetCount(), 1);
        ASSERT_EQ(m_site.m_templateCache.GetDefineCount(), 1);
        m_content.m_pParent = &m_site;
        m_context.pObject = &m_content;
    }
    void TearDown() override {
        // Undoes the link made in SetUp before the site and the content are destroyed as members
        // of the fixture.
        m_content.m_pParent = nullptr;
        g_workspace.m_strRootFolder = m_savedRoot;
    }

    std::u16string StyleSheetPath() const { return m_root / u"work\\template\\t\\css\\style.css"; }

    // Runs an expression in the dialog's preview and gives its value as
    // text (or the error it raised: the page may still be the previous one).
    static std::string Run(QPreviewDialog& dialog, const std::string& expression) {
        // String() turns numbers and booleans into text, so a count of five is compared as "5".
        // The text is placed inside a return, so it must be a single expression and not a
        // statement. A query on an element that is not there yet gives an error text instead of
        // stopping the script.
        const std::string script = "(function () { try { return String(" + expression +
                                   "); } catch (e) { return 'error: ' + e; } })()";
        wxString out;
        if (!dialog.GetBrowser()->GetWebView()->RunScript(wxString::FromUTF8(script), &out)) return "(failed)";
        return out.utf8_string();
    }
    // Waits until the preview answers the script with the text.
    static bool WaitForPreview(QPreviewDialog& dialog, const std::string& script, const std::string& expected) {
        std::string last;
        const bool done = PumpUntil(
            [&] {
                // While a page is still pending or loading, the web view would answer for the page
                // before it, so the script is not run yet.
                if (!dialog.GetPendingPage().empty() || dialog.GetBrowser()->GetWebView()->IsBusy()) return false;
                last = Run(dialog, script);
                return last == expected;
            },
            kLoadTimeout);
        // The failure is recorded here with the last answer. The result lets a caller leave its
        // handler early when the later checks would make no sense without this page.
        EXPECT_TRUE(done) << script << " gave " << last << ", not " << expected;
        return done;
    }

    // A click of the mouse in the middle of the window, or at a point of its
    // client area.
    static void ClickAt(wxWindow* pWindow, wxPoint point) {
        // The simulator moves the real pointer and works in screen coordinates, so the client
        // point is converted. The pump between move and click lets the window see the pointer
        // arrive before the button goes down.
        wxUIActionSimulator simulator;
        simulator.MouseMove(pWindow->ClientToScreen(point));
        PumpEvents(30);
        simulator.MouseClick();
        PumpEvents(60);
    }
    static void Click(wxWindow* pWindow) { ClickAt(pWindow, wxPoint(pWindow->GetClientSize().x / 2, pWindow->GetClientSize().y / 2)); }

    static std::vector<std::string> Entries(wxChoice* pChoice) {
        std::vector<std::string> entries;
        for (unsigned i = 0; i < pChoice->GetCount(); ++i) entries.push_back(pChoice->GetString(i).utf8_string());
        return entries;
    }
    // Chooses the entry as the drop-down list reports it.
    static void Choose(wxChoice* pChoice, const std::string& text) {
        // The entry is found by its text, so the tests do not depend on positions in the list. A
        // missing entry fails here but returns from this helper only.
        const int nItem = pChoice->FindString(wxString::FromUTF8(text));
        ASSERT_NE(nItem, wxNOT_FOUND) << text;
        pChoice->SetSelection(nItem);
        // SetSelection sends no event by itself, so the dialog is told of the choice by hand.
        wxCommandEvent event(wxEVT_CHOICE, pChoice->GetId());
        event.SetEventObject(pChoice);
        event.SetInt(nItem);
        pChoice->ProcessWindowEvent(event);
    }

    ScopedRoot m_root;
    std::u16string m_savedRoot;
    QSite m_site;
    QContent m_content;
    QTagMakerContext m_context;
};

TEST_F(TagMakerDialogsTest, OrderedListTakesAStyleMarkerAndAClass) {
    AnswerNextDialog<QListTyppeDialog>([&](QListTyppeDialog& dialog) {
        EXPECT_TRUE(dialog.GetMarkerButton(1126)->GetValue()) << "1 2 3 is ticked at first";
        // The dialog has buttons for both kinds of list, and those that do not suit the kind being
        // edited must be disabled.
        for (const QListMarker& marker : ListMarkers())
            EXPECT_EQ(dialog.GetMarkerButton(marker.m_nId)->IsEnabled(), marker.m_bOrdered) << marker.m_nId;
        // The first entry stands for no class; after it comes the one ol class of the template,
        // without the ul class menu.
        EXPECT_EQ(Entries(dialog.GetClassList()), (std::vector<std::string>{"---", "steps"}));
        EXPECT_EQ(dialog.GetAttributeText(), u"type=\"1\"");
        if (!WaitForPreview(dialog, "document.querySelector('ol').getAttribute('type')", "1")) return;
        // The colour comes from the li rule of the test's style sheet, so it proves that the sheet
        // is applied and not merely present in the page.
        EXPECT_EQ(Run(dialog, "getComputedStyle(document.querySelector('li')).color"), "rgb(10, 20, 30)");
        EXPECT_EQ(Run(dialog, "document.querySelectorAll('ol > li').length"), "5");
        EXPECT_EQ(Run(dialog, "document.baseURI"), Utf8(PathToFileUrl(StyleSheetPath())))
            << "the sheet's own addresses resolve as from its file";
        // indexOf gives -1 when the words were replaced. As written in the sheet they follow the
        // comment sign, so their position is above 0.
        EXPECT_EQ(Run(dialog, "document.querySelector('style').textContent.indexOf('TAG CLASS LIST TABLE') > 0"),
                  "true");

        Click(dialog.GetMarkerButton(1122));
        EXPECT_TRUE(dialog.GetMarkerButton(1122)->GetValue());
        EXPECT_FALSE(dialog.GetMarkerButton(1126)->GetValue()) << "one group over both columns";
        Choose(dialog.GetClassList(), "steps");
        // The class is put on the element around the list, while the marker belongs to the list
        // itself, so both are read in one query and must be right in the same page.
        WaitForPreview(dialog,
                       "document.querySelector('#main > div').className + ' ' + "
                       "getComputedStyle(document.querySelector('ol')).listStyleType",
                       "steps lower-alpha");
        PressButton(dialog, wxID_OK);
    });
    QListTypeChoice choice;
    ASSERT_TRUE(RunListTypeDialog(m_context, QLIST_ORDERED, choice));
    // This marker is written as a style, unlike the 1 2 3 marker above, which gave a type
    // attribute.
    EXPECT_EQ(choice.attributes, u"style=\"list-style-type: lower-alpha\"");
    EXPECT_EQ(choice.className, u"steps");
}

TEST_F(TagMakerDialogsTest, UnorderedListWithoutMarkerAndQuickChoices) {
    AnswerNextDialog<QListTyppeDialog>([&](QListTyppeDialog& dialog) {
        EXPECT_TRUE(dialog.GetMarkerButton(1131)->GetValue());
        for (const QListMarker& marker : ListMarkers())
            EXPECT_EQ(dialog.GetMarkerButton(marker.m_nId)->IsEnabled(), marker.m_bUnordered) << marker.m_nId;
        EXPECT_EQ(Entries(dialog.GetClassList()), (std::vector<std::string>{"---", "menu"}));
        WaitForPreview(dialog, "document.querySelector('ul').getAttribute('type')", "disc");
        // Choices faster than the page loads: the last one is shown.
        for (const int nId : {1132, 1133, 1116, 1114}) {
            dialog.GetMarkerButton(nId)->SetValue(true);
            wxCommandEvent event(wxEVT_RADIOBUTTON, nId);
            event.SetEventObject(dialog.GetMarkerButton(nId));
            dialog.GetMarkerButton(nId)->ProcessWindowEvent(event);
        }
        WaitForPreview(dialog, "getComputedStyle(document.querySelector('ul')).listStyleType", "none");
        Choose(dialog.GetClassList(), "menu");
        Choose(dialog.GetClassList(), "---");
        Click(dialog.GetMarkerButton(1124));
        // The number of attributes is joined to the class name. A list with neither gives 0
        // followed by an empty text, thus "0"; a leftover type or style would give "1".
        WaitForPreview(dialog, "document.querySelector('ul').attributes.length + document.querySelector('#main > div').className",
                       "0");
        PressButton(dialog, wxID_OK);
    });
    // The old values show that OK overwrites both fields, even when the result is empty.
    QListTypeChoice choice{u"old", u"old"};
    ASSERT_TRUE(RunListTypeDialog(m_context, QLIST_UNORDERED, choice));
    EXPECT_EQ(choice.attributes, u"");
    EXPECT_EQ(choice.className, u"");

    // Without an object there is no site: no classes, no style sheet.
    AnswerNextDialog<QListTyppeDialog>([&](QListTyppeDialog& dialog) {
        EXPECT_EQ(Entries(dialog.GetClassList()), (std::vector<std::string>{"---"}));
        // Black is the browser's default; the site's sheet would have made the items rgb(10, 20,
        // 30).
        WaitForPreview(dialog, "getComputedStyle(document.querySelector('li')).color", "rgb(0, 0, 0)");
        PressButton(dialog, wxID_CANCEL);
    });
    choice = {u"kept", u"kept"};
    EXPECT_FALSE(RunListTypeDialog(QTagMakerContext{}, QLIST_UNORDERED, choice));
    EXPECT_EQ(choice.attributes, u"kept");
}

TEST_F(TagMakerDialogsTest, ClassChooserPreviewsTheSampleInTheClass) {
    AnswerNextDialog<QSelectClassDialog>([&](QSelectClassDialog& dialog) {
        EXPECT_EQ(Entries(dialog.GetClassList()), (std::vector<std::string>{"---", "note"}));
        // The call passes \r\n, the edit shows \n, and GetSampleText further down gives \r\n
        // again. The sample must survive this round trip.
        EXPECT_EQ(dialog.GetSampleEdit()->GetValue().utf8_string(), "選んだ\n文");
        if (!WaitForPreview(dialog, "document.querySelector('#main > div').textContent", "選んだ\n文")) return;
        Choose(dialog.GetClassList(), "note");
        WaitForPreview(dialog, "getComputedStyle(document.querySelector('#main > div')).color", "rgb(1, 2, 3)");

        dialog.GetSampleEdit()->SetFocus();
        dialog.GetSampleEdit()->SetInsertionPointEnd();
        PumpEvents(30);
        wxUIActionSimulator simulator;
        simulator.Text("<b>x</b>");
        PumpEvents(60);
        // The sample goes into the page as markup and is not escaped: the typed tags become a real
        // b element inside the element with the class.
        WaitForPreview(dialog, "document.querySelector('.note b').textContent", "x");
        EXPECT_EQ(dialog.GetSampleText(), u"選んだ\r\n文<b>x</b>");
        PressButton(dialog, wxID_OK);
    });
    std::u16string className = u"old";
    ASSERT_TRUE(RunClassChooser(m_context, u"選んだ\r\n文", className));
    EXPECT_EQ(className, u"note");

    // No selection previews the sample text; "---" after a class is none.
    AnswerNextDialog<QSelectClassDialog>([&](QSelectClassDialog& dialog) {
        WaitForPreview(dialog, "document.querySelector('#main > div').textContent", "テスト文字列");
        Choose(dialog.GetClassList(), "note");
        Choose(dialog.GetClassList(), "---");
        WaitForPreview(dialog, "document.querySelector('#main > div').className", "");
        PressButton(dialog, wxID_OK);
    });
    // className still holds note from the first run, so the empty result shows that choosing no
    // class clears it.
    ASSERT_TRUE(RunClassChooser(m_context, u"", className));
    EXPECT_EQ(className, u"");
}

TEST_F(TagMakerDialogsTest, TableMakerBuildsWhatTheGridShows) {
    AnswerNextDialog<QTableMakeDialog>([&](QTableMakeDialog& dialog) {
        EXPECT_EQ(dialog.GetColumnsSpin()->GetValue(), 3);
        EXPECT_EQ(dialog.GetRowsSpin()->GetValue(), 3);
        // No cell is selected when the dialog opens, so there is nothing for the split, header and
        // data buttons to act on.
        EXPECT_FALSE(dialog.GetSplitButton()->IsEnabled());
        EXPECT_FALSE(dialog.GetHeaderButton()->IsEnabled());
        EXPECT_FALSE(dialog.GetDataButton()->IsEnabled());
        EXPECT_EQ(Entries(dialog.GetStyleList()), (std::vector<std::string>{"指定なし", "x"}));
        // The root folder of this test has no preview page of its own, so the built-in template is
        // used. The next test writes such a page.
        EXPECT_EQ(dialog.GetPreviewTemplate(), kTablePreviewTemplate);
        if (!WaitForPreview(dialog, "document.querySelectorAll('td').length", "9")) return;
        EXPECT_EQ(Run(dialog, "getComputedStyle(document.querySelector('td')).color"), "rgb(0, 0, 0)")
            << "without a class the site's styles stay out";

        QTableEditFrame* pGrid = dialog.GetGridFrame();
        // This is a reference to the live grid, not a copy, so the checks after each click read
        // its new state.
        const QTableGrid& grid = pGrid->GetGrid();
        // The merge handle on the right edge of cell (0, 0), then its body.
        const QTableRect handle = grid.At(0, 0).m_mergeRightRect;
        // The offset of 5 puts the click inside the handle, clear of its edge.
        ClickAt(pGrid, wxPoint(handle.m_nLeft + 5, handle.m_nTop + 5));
        EXPECT_EQ(grid.At(0, 0).m_nColSpan, 2);
        // The rectangle is read after the merge, when cell (0, 0) also covers its right neighbour.
        // A click in the body selects the cell, while the click on the handle only merged it.
        const QTableRect body = grid.At(0, 0).m_cellRect;
        ClickAt(pGrid, wxPoint(body.m_nLeft + 10, body.m_nTop + 10));
        EXPECT_TRUE(dialog.GetSplitButton()->IsEnabled());
        EXPECT_TRUE(dialog.GetDataButton()->IsEnabled());
        EXPECT_TRUE(dialog.GetDataButton()->GetValue());
        EXPECT_FALSE(dialog.GetHeaderButton()->GetValue());
        Click(dialog.GetHeaderButton());
        EXPECT_TRUE(dialog.GetHeaderButton()->GetValue());
        EXPECT_FALSE(dialog.GetDataButton()->GetValue());
        // The grid has 9 cells. The header now covers two of them, which leaves 7 data cells.
        WaitForPreview(dialog, "document.querySelector('th').colSpan + ' ' + document.querySelectorAll('td').length",
                       "2 7");

        Choose(dialog.GetStyleList(), "x");
        // The rule for table.x th applies only with the class on the table, so the colour shows
        // that the class and the site's sheet arrived together.
        WaitForPreview(dialog,
                       "document.querySelector('table').className + ' ' + "
                       "getComputedStyle(document.querySelector('th')).color",
                       "x rgb(4, 5, 6)");

        // Two columns keep the merge; one row cut off and grown again comes
        // back unmerged.
        dialog.GetColumnsSpin()->SetFocus();
        dialog.GetColumnsSpin()->SetValue(2);
        // SetValue on a spin control sends no wxEVT_SPINCTRL, so the event is made by hand with
        // the new number as its position.
        wxSpinEvent spin(wxEVT_SPINCTRL, QTableMakeDialog::IDC_COLUMNS);
        spin.SetEventObject(dialog.GetColumnsSpin());
        spin.SetPosition(2);
        dialog.GetColumnsSpin()->ProcessWindowEvent(spin);
        // The first row holds one cell, the header across both columns, and the two rows below
        // have two data cells each, 4 in all.
        WaitForPreview(dialog, "document.querySelectorAll('tr')[0].cells.length + ' ' + document.querySelectorAll('td').length",
                       "1 4");
        PressButton(dialog, wxID_OK);
    });
    std::u16string table;
    ASSERT_TRUE(RunTableMaker(m_context, table));
    // The header and its span survive the change to two columns, and the fixed words TH and TD
    // fill the cells. An empty line stands before the closing tag.
    EXPECT_EQ(Utf8(table),
              "\r\n<table class=\"x\">\r\n"
              "<tr><th colspan=\"2\">TH</th></tr>\r\n"
              "<tr><td>TD</td><td>TD</td></tr>\r\n"
              "<tr><td>TD</td><td>TD</td></tr>\r\n"
              "\r\n</table>\r\n");
}

TEST_F(TagMakerDialogsTest, TableMakerSplitsAndUsesTheProgramsPreviewPage) {
    // A page at this place under the root folder replaces the built-in preview template, so it has
    // to be written before the dialog opens.
    WriteBytes(m_root / u"template\\table_preview.html",
               "<html><body><p id=\"mine\">自前</p>TABLE<style>CSS</style></body></html>");
    AnswerNextDialog<QTableMakeDialog>([&](QTableMakeDialog& dialog) {
        EXPECT_EQ(Utf8(dialog.GetPreviewTemplate()),
                  "<html><body><p id=\"mine\">自前</p>TABLE<style>CSS</style></body></html>");
        // The page's own text and the cell count are joined, so one answer shows both that this
        // page is used and that the table was put into it: 9 is the 3 x 3 grid at the start.
        if (!WaitForPreview(dialog, "document.getElementById('mine').textContent + document.querySelectorAll('td').length",
                            "自前9"))
            return;
        QTableEditFrame* pGrid = dialog.GetGridFrame();
        const QTableGrid& grid = pGrid->GetGrid();
        // The rectangles are looked up again for each click. The first merge widens the cell, the
        // second one takes in the row below, and the cell then covers 2 x 2.
        ClickAt(pGrid, wxPoint(grid.At(0, 0).m_mergeRightRect.m_nLeft + 5, grid.At(0, 0).m_mergeRightRect.m_nTop + 5));
        ClickAt(pGrid, wxPoint(grid.At(0, 0).m_mergeDownRect.m_nLeft + 5, grid.At(0, 0).m_mergeDownRect.m_nTop + 5));
        WaitForPreview(dialog, "document.querySelector('td').colSpan + ' ' + document.querySelector('td').rowSpan",
                       "2 2");
        EXPECT_FALSE(dialog.GetSplitButton()->IsEnabled()) << "a merge selects nothing";
        ClickAt(pGrid, wxPoint(grid.At(0, 0).m_cellRect.m_nLeft + 10, grid.At(0, 0).m_cellRect.m_nTop + 10));
        ASSERT_TRUE(dialog.GetSplitButton()->IsEnabled());
        Click(dialog.GetSplitButton());
        // After the split the selected cell is a single one again, so there is nothing left to
        // split.
        EXPECT_FALSE(dialog.GetSplitButton()->IsEnabled());
        WaitForPreview(dialog, "document.querySelectorAll('td').length", "9");
        // The cell stays selected: TH makes it a header, TD a data cell again.
        Click(dialog.GetHeaderButton());
        // One header means that the button acts on the selected cell alone and not on all four
        // that came out of the split.
        WaitForPreview(dialog, "document.querySelectorAll('th').length", "1");
        Click(dialog.GetDataButton());
        EXPECT_TRUE(dialog.GetDataButton()->GetValue());
        EXPECT_FALSE(dialog.GetHeaderButton()->GetValue());
        WaitForPreview(dialog, "document.querySelectorAll('th').length", "0");
        // The dialog is cancelled after real changes to the grid, and the caller's text must still
        // stay as it was.
        PressButton(dialog, wxID_CANCEL);
    });
    std::u16string table = u"kept";
    EXPECT_FALSE(RunTableMaker(m_context, table));
    EXPECT_EQ(table, u"kept");
}

}  // namespace
}  // namespace zelk
