// The product filter editor and the genre picker as real windows over a real
// SQLite product database, with the real product-data services: choosing
// genres, shops and makers, a price range and sort keys changes the result
// page that the web view shows; marking products on the page and pressing
// OK stores the marks in the data set; a product's link shows its details
// and takes no view away from the page; the genre picker's choices come
// back into the condition.

#include "productdata/ui/QSelectGenreDialog.h"
#include "productdata/ui/QZelkSqlEditDialog.h"

#include "frame/WxText.h"
#include "model/util/Utf8File.h"
#include "frame/controls/QCheckList.h"
#include "frame/controls/QComboBox.h"
#include "frame/controls/QGenreTree.h"
#include "model/util/StringUtil.h"
#include "frame/controls/QTitleBar.h"
#include "forms/QSelectStringListDialog.h"
#include "productdata/QDefaultQuery.h"
#include "productdata/ui/QFilterPageBrowser.h"
#include "tests/frame/UiTest.h"
#include "tests/productdata/FilterEditorFixture.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zelk {
namespace {

using testing::FilterEditorFixture;
using testing::PumpEvents;
using testing::PumpUntil;
using testing::RecordingNotifier;

// Runs the actions once the dialog that find() gives is modal and shown. A
// timer looks for it, since the dialogs make their web views (which may run
// the event loop) before their modal loop runs. The actions must end the
// dialog; one still open after them is ended, so a failing test cannot hang.
void WhenModal(std::function<wxDialog*()> find, std::function<void(wxDialog&)> actions) {
    // The timer lives on the heap because it must outlast this call: WhenModal returns at once,
    // and the dialog opens later. The try counter is shared through a pointer, since the handler's
    // own captures are constant copies.
    auto* pTimer = new wxTimer();
    auto nTries = std::make_shared<int>(0);
    pTimer->Bind(wxEVT_TIMER, [pTimer, find, actions, nTries](wxTimerEvent&) {
        wxDialog* pDialog = find();
        if (!pDialog || !pDialog->IsModal() || !pDialog->IsShownOnScreen()) {
            // At 30 ms a tick, 200 tries give a dialog about six seconds to appear. After that the
            // failure is recorded and the timer ends, so the handler never waits for good.
            if (++*nTries < 200) return;
            ADD_FAILURE() << "no dialog opened";
        } else {
            // The timer must stop before the actions run. They pump events themselves, and a tick
            // during that time would find the same modal dialog and start the actions a second
            // time inside the first run.
            pTimer->Stop();
            PumpEvents(50);
            actions(*pDialog);
            PumpEvents(30);
            if (pDialog->IsModal()) {
                ADD_FAILURE() << "the dialog was still open";
                pDialog->EndModal(wxID_ABORT);
            }
        }
        pTimer->Stop();
        // The handler is still running on behalf of this timer, so the deletion is put off until
        // the event loop is back in control.
        wxTheApp->CallAfter([pTimer] { delete pTimer; });
    });
    pTimer->Start(30);
}

// The actions are arranged first because ShowModal blocks until the dialog ends. They run inside
// its modal loop, so the variables they capture by reference from the test are still alive. The
// result is the code the dialog was ended with.
int RunModal(wxDialog& dialog, const std::function<void()>& actions) {
    WhenModal([&dialog]() -> wxDialog* { return &dialog; }, [actions](wxDialog&) { actions(); });
    return dialog.ShowModal();
}

// The modal dialog of that class that opens next, handed to the actions.
template <typename Dialog>
void WhenOpened(std::function<void(Dialog&)> actions) {
    // The dialog is made by the code under test, so there is no pointer to capture beforehand;
    // each tick searches the top-level windows by class instead. The modal check passes over a
    // dialog that exists but has not entered its loop yet. Call this before the method that opens
    // the dialog, because that method returns only after the dialog has closed.
    WhenModal(
        []() -> wxDialog* {
            for (wxWindow* pWindow : wxTopLevelWindows)
                if (auto* pDialog = dynamic_cast<Dialog*>(pWindow); pDialog && pDialog->IsModal()) return pDialog;
            return nullptr;
        },
        [actions](wxDialog& dialog) { actions(static_cast<Dialog&>(dialog)); });
}

// Runs a script in the page and gives its result (a JSON text for objects).
std::u16string PageScript(QFilterPageBrowser* pBrowser, const char* script) {
    // The value of the script's last expression is the result, which is why scripts that only
    // click something end in 'ok'. A script that fails gives a fixed text that matches no expected
    // value, so the comparison in the test fails and shows it.
    wxString result;
    if (!pBrowser->GetWebView()->RunScript(script, &result)) return u"(script failed)";
    return FromWx(result);
}

// The product ids the result page shows, in order.
std::u16string ShownIds(QFilterPageBrowser* pBrowser) {
    // Every link of the page is read in document order, and the raw attribute is taken, not the
    // resolved address. This gives ids only where all links are product links, as on the result
    // page; a page without links gives an empty text.
    return PageScript(pBrowser,
                      "Array.prototype.map.call(document.querySelectorAll('a'), function (a) {"
                      " return a.getAttribute('href'); }).join(',')");
}

// What the user's choice of an item in a drop-down list does.
void Choose(wxChoice* pChoice, int nItem) {
    // Setting the selection from code sends no event in wxWidgets, so the dialog would not notice
    // the change. The event is therefore built by hand, with the control and the index that a
    // handler may read from it.
    pChoice->SetSelection(nItem);
    wxCommandEvent changed(wxEVT_CHOICE, pChoice->GetId());
    changed.SetEventObject(pChoice);
    changed.SetInt(nItem);
    pChoice->ProcessWindowEvent(changed);
}

// A real click of the mouse at a point of the window (client coordinates).
void ClickAt(wxWindow* pWindow, const wxPoint& point) {
    // The simulator moves the real pointer, so the window must be on the screen and not covered at
    // that point. Events are pumped after the move so that the control has seen the pointer arrive
    // before the button goes down, and again afterwards so that its handlers have run when this
    // returns.
    wxUIActionSimulator mouse;
    mouse.MouseMove(pWindow->ClientToScreen(point));
    PumpEvents(30);
    mouse.MouseClick();
    PumpEvents(60);
}

// A real click in the middle of a control of the dialog, which must be
// there for the user: shown and enabled.
void ClickControl(wxWindow& dialog, int nId) {
    wxWindow* pControl = dialog.FindWindow(nId);
    // A failed ASSERT leaves only this function, not the test that called it. The test goes on
    // with its next line, so a later failure there may merely follow from a click that never
    // happened.
    ASSERT_TRUE(pControl) << nId;
    ASSERT_TRUE(pControl->IsShownOnScreen() && pControl->IsEnabled()) << nId;
    ClickAt(pControl, wxPoint(pControl->GetClientSize().x / 2, pControl->GetClientSize().y / 2));
}

// A real click on the text of a row of a list.
void ClickRow(wxListCtrl* pList, long nRow) {
    // The label rectangle leaves out the check box, so the click selects the row without toggling
    // it. The point is at most 40 pixels into the label: a label 300 wide is hit at 40, one 20
    // wide at 10, which keeps it on the text in a wide column.
    wxRect rect;
    ASSERT_TRUE(pList->GetItemRect(nRow, rect, wxLIST_RECT_LABEL));
    ClickAt(pList, wxPoint(rect.x + std::min(rect.width / 2, 40), rect.y + rect.height / 2));
    // The selection arrives through the event loop, so it is awaited here. Callers may then press
    // a button that acts on the chosen row.
    EXPECT_TRUE(PumpUntil([&] { return pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) == nRow; }, 2000))
        << "row " << nRow << " chosen";
}

// The texts of a list's rows.
std::vector<std::u16string> RowTexts(wxListCtrl* pList) {
    std::vector<std::u16string> texts;
    for (long i = 0; i < pList->GetItemCount(); ++i) texts.push_back(FromWx(pList->GetItemText(i)));
    return texts;
}

// "a,b,..." for the product ids from first to last.
std::u16string IdRun(std::initializer_list<std::pair<int, int>> runs) {
    // Both ends of a run are included, and the comma depends on the whole text so far, so runs
    // join without a gap: {{101, 103}, {201, 201}} gives "101,102,103,201".
    std::u16string text;
    for (const auto& [nFirst, nLast] : runs)
        for (int n = nFirst; n <= nLast; ++n) text += (text.empty() ? u"" : u",") + Format(u"%d", n);
    return text;
}

// Each test gets its own product database, but the genre tree and the shop and maker lists belong
// to the global workspace. The constructor replaces their content with a small known set and the
// destructor takes it out again, so tests do not see each other's names.
class FilterEditorDialogTest : public ::testing::Test {
protected:
    explicit FilterEditorDialogTest(std::u16string_view extraSql = {}) : m_fixture(g_workspace, extraSql) {
        // The tree is moved aside rather than copied, and the destructor moves it back. Between
        // the two the workspace owns the test's tree, which the genre picker shows.
        m_savedGenres = std::move(g_workspace.m_pGenreRoot);
        g_workspace.m_pGenreRoot = std::make_unique<QGenreNode>(nullptr, u"TOP");
        for (const char16_t* path : {u"靴>スニーカー", u"靴>革靴", u"雨具>傘", u"帽子"})
            g_workspace.m_pGenreRoot->AddPath(path);
        for (QGenreNameList* pList : {&g_workspace.m_shopList, &g_workspace.m_makerList}) pList->Clear();
        // The order of these names matters, because the tests pick from the choosers by position:
        // index 1 is 靴の店 among the shops and 川村工房 among the makers.
        for (const char16_t* shop : {u"雑貨店", u"靴の店"}) g_workspace.m_shopList.AddNameUnderKey(u"::", shop);
        for (const char16_t* maker : {u"山田製作所", u"川村工房"}) g_workspace.m_makerList.AddNameUnderKey(u"::", maker);
    }
    ~FilterEditorDialogTest() override {
        g_workspace.m_pGenreRoot = std::move(m_savedGenres);
        // Unlike the genre tree, these two lists were not saved, so they are left empty.
        g_workspace.m_shopList.Clear();
        g_workspace.m_makerList.Clear();
    }

    // Searches and waits until the result page shows the new result.
    void SearchAndWait(QZelkSqlEditDialog& dialog) {
        // The count must be read before the search starts. The web view loads on its own time, and
        // a count taken afterwards might already include the new page, so that the wait would run
        // out for nothing.
        const int nLoads = dialog.GetResultBrowser()->GetLoadCount();
        dialog.OnSearch();
        EXPECT_TRUE(PumpUntil([&] { return dialog.GetResultBrowser()->GetLoadCount() > nLoads; }, 5000));
    }

    // SetValue sends no event, so the dialog's handler is called directly, as a click on the
    // switch would have it called.
    static void Switch(QZelkSqlEditDialog& dialog, int nSwitch, bool bOn) {
        dialog.GetSwitch(nSwitch)->SetValue(bOn);
        dialog.OnSectionSwitch(nSwitch);
    }

    // This reads the data set's own condition and not the dialog's controls, so a test sees what
    // has been stored so far. It looks the condition up again on each call, which lets it be used
    // inside a wait while the dialog is still changing it.
    QCondition& Condition(int n) { return *m_fixture.DataSet().GetQuery(0)->GetCondition(n); }

    // Tests look here for messages to the user: an empty list at the end shows that none was
    // raised on the way.
    RecordingNotifier m_notifier;
    FilterEditorFixture m_fixture;
    std::unique_ptr<QGenreNode> m_savedGenres;
};

TEST_F(FilterEditorDialogTest, SectionsAndSortKeysChangeTheResultPage) {
    QZelkSqlEditDialog dialog;
    dialog.SetTarget(&m_fixture.DataSet(), u"");
    QFilterPageBrowser* pPage = dialog.GetResultBrowser();
    const int nResult = RunModal(dialog, [&] {
        // Opened with the search run: every product, the defaults shown.
        ASSERT_TRUE(PumpUntil([&] { return pPage->GetLoadCount() >= 1; }, 5000));
        EXPECT_EQ(dialog.GetCountLabel()->GetLabel(), ToWx(u"6 件"));
        EXPECT_EQ(dialog.GetPageCombo()->GetCount(), 1u);
        EXPECT_EQ(ShownIds(pPage), u"101,102,103,104,105,106");
        // The upper price is filled in although its section is off. A section's controls may show
        // values that do not limit the result until its switch is on.
        EXPECT_EQ(dialog.GetPriceUpper()->GetValue(), 10000);
        EXPECT_TRUE(dialog.GetExcludeNoStock()->GetValue());
        EXPECT_TRUE(dialog.GetSwitch(QZelkSqlEditDialog::IDC_SWITCH_SORT)->GetValue());
        EXPECT_FALSE(dialog.GetSwitch(QZelkSqlEditDialog::IDC_SWITCH_GENRE)->GetValue());
        EXPECT_EQ(dialog.GetShownSection(), 0) << "the genre section";

        // The genre picker: 靴 checked in the tree comes back as ●靴.
        WhenOpened<QSelectGenreDialog>([](QSelectGenreDialog& picker) {
            // Checking 靴 gives one chosen row for the whole branch, not one for each of its two
            // children.
            QGenreTree* pTree = picker.GetTree();
            for (const wxTreeItemId& item : pTree->GetItems())
                if (pTree->GetItemNode(item)->GetName() == u"靴") pTree->ToggleByUser(item);
            PumpEvents(30);
            EXPECT_EQ(picker.GetChosenList()->GetItemCount(), 1);
            // Ending the dialog from code does not press its OK button, so the choice is accepted
            // on the model by hand in the next line. This still comes before the caller reads it,
            // since the modal loop cannot return until these actions are done.
            picker.EndModal(wxID_OK);
            picker.GetModel().Accept();
        });
        // This blocks until the picker has closed, so its actions had to be arranged above. When
        // it returns, the condition already holds the chosen entry.
        dialog.OnGenreAdd();
        // The texts and numbers of a genre condition run in parallel, one number of bits for each
        // text. The leading sign tells the state of the entry's check box: ● checked, ○ unchecked.
        EXPECT_EQ(Condition(QDQ_GENRE).m_texts, std::vector<std::u16string>{u"●靴"});
        EXPECT_EQ(Condition(QDQ_GENRE).m_numbers, std::vector<std::int32_t>{kNewGenreBits});
        EXPECT_EQ(dialog.GetList(QZelkSqlEditDialog::IDC_GENRE_LIST)->GetItemCount(), 1);
        Switch(dialog, QZelkSqlEditDialog::IDC_SWITCH_GENRE, true);
        EXPECT_EQ(dialog.GetSwitch(QZelkSqlEditDialog::IDC_SWITCH_GENRE)->GetLabel(), ToWx(u"有効"));
        // A selected entry's bits 6 show "かつ" and "肯定"; without a
        // selection both lists are disabled.
        QCheckList* pGenres = dialog.GetList(QZelkSqlEditDialog::IDC_GENRE_LIST);
        wxChoice* pConnection = dialog.GetChoice(QZelkSqlEditDialog::IDC_GENRE_CONNECTION);
        wxChoice* pGenreAffirm = dialog.GetChoice(QZelkSqlEditDialog::IDC_GENRE_AFFIRM);
        // Both lists are first set to the opposite of what is expected. Without this they might
        // already show the right values by chance, and a selection that filled in nothing would go
        // unnoticed. The bits are 2 for かつ and 4 for 肯定, together 6.
        pConnection->SetSelection(0);
        pGenreAffirm->SetSelection(1);
        pGenres->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        PumpEvents(30);
        EXPECT_EQ(pConnection->GetSelection(), 1);
        EXPECT_EQ(pGenreAffirm->GetSelection(), 0);
        pGenres->SetItemState(0, 0, wxLIST_STATE_SELECTED);
        PumpEvents(30);
        EXPECT_FALSE(pConnection->IsEnabled());
        EXPECT_FALSE(pGenreAffirm->IsEnabled());
        SearchAndWait(dialog);
        // The entry names only 靴, yet products filed under its branches are found with it.
        EXPECT_EQ(ShownIds(pPage), u"101,102,104");
        EXPECT_EQ(dialog.GetCountLabel()->GetLabel(), ToWx(u"3 件"));

        // A shop from the name choice, then negated in its combo.
        WhenOpened<QSelectStringListDialog>([](QSelectStringListDialog& chooser) {
            EXPECT_EQ(chooser.GetTitle(), ToWx(u"  ショップ名 選択ダイアログ"));
            chooser.GetNameList()->OnUserCheck(1, true);  // 靴の店
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            chooser.FindWindow(wxID_OK)->ProcessWindowEvent(ok);
        });
        // The chooser runs inside this call, as the genre picker did. Its OK button is really
        // pressed this time, so nothing has to be accepted by hand.
        dialog.OnShopAdd();
        EXPECT_EQ(Condition(QDQ_SHOP).m_texts, std::vector<std::u16string>{u"●靴の店"});
        EXPECT_EQ(Condition(QDQ_SHOP).m_numbers, std::vector<std::int32_t>{0x10});
        Switch(dialog, QZelkSqlEditDialog::IDC_SWITCH_SHOP, true);
        SearchAndWait(dialog);
        // Sections that are switched on are combined with "and": the genre gave 101, 102 and 104,
        // and the shop leaves two of these.
        EXPECT_EQ(ShownIds(pPage), u"102,104");

        QCheckList* pShops = dialog.GetList(QZelkSqlEditDialog::IDC_SHOP_LIST);
        pShops->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        PumpEvents(30);
        wxChoice* pAffirm = dialog.GetChoice(QZelkSqlEditDialog::IDC_SHOP_AFFIRM);
        EXPECT_TRUE(pAffirm->IsEnabled());
        EXPECT_EQ(pAffirm->GetSelection(), 0);
        // The choice replaces the entry's value, 0x10 for affirmed becoming 0x20 for negated, and
        // does not add to it. The genre still applies, so the negated shop leaves 101, the one
        // product of the three that it does not sell.
        Choose(pAffirm, 1);
        EXPECT_EQ(Condition(QDQ_SHOP).m_numbers, std::vector<std::int32_t>{0x20});
        SearchAndWait(dialog);
        EXPECT_EQ(ShownIds(pPage), u"101");

        // A maker instead of the shop, within a price range.
        Switch(dialog, QZelkSqlEditDialog::IDC_SWITCH_SHOP, false);
        WhenOpened<QSelectStringListDialog>([](QSelectStringListDialog& chooser) {
            EXPECT_EQ(chooser.GetTitle(), ToWx(u"  メーカー名 選択ダイアログ"));
            chooser.GetNameList()->OnUserCheck(1, true);  // 川村工房
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            chooser.FindWindow(wxID_OK)->ProcessWindowEvent(ok);
        });
        dialog.OnMakerAdd();
        Switch(dialog, QZelkSqlEditDialog::IDC_SWITCH_MAKER, true);
        SearchAndWait(dialog);
        // The negated shop no longer counts although its entry is still in the list: the switch
        // alone decides whether a section takes part.
        EXPECT_EQ(ShownIds(pPage), u"102,104");
        Switch(dialog, QZelkSqlEditDialog::IDC_SWITCH_PRICE, true);
        dialog.GetPriceLower()->SetValue(100);
        dialog.GetPriceUpper()->SetValue(1000);
        SearchAndWait(dialog);
        // Genre, maker and price now apply together. Of 102 and 104 only the second lies between
        // 100 and 1000.
        EXPECT_EQ(ShownIds(pPage), u"104");

        // Every section off again; a descending price key orders the page.
        for (int nSwitch : {QZelkSqlEditDialog::IDC_SWITCH_GENRE, QZelkSqlEditDialog::IDC_SWITCH_MAKER,
                            QZelkSqlEditDialog::IDC_SWITCH_PRICE})
            Switch(dialog, nSwitch, false);
        dialog.GetChoice(QZelkSqlEditDialog::IDC_SORT_FIELD)->SetSelection(1);  // 価格
        dialog.GetChoice(QZelkSqlEditDialog::IDC_SORT_ORDER)->SetSelection(1);  // 降順
        // The two choices above were set without events, so this call is what reads them and makes
        // the row.
        dialog.OnSortAdd();
        ASSERT_EQ(dialog.GetSortList()->GetItemCount(), 1);
        EXPECT_EQ(Condition(QDQ_FIRST_SORT).m_strField, u"価格") << "adding stores the dialog";
        SearchAndWait(dialog);
        EXPECT_EQ(ShownIds(pPage), u"102,103,106,101,105,104");

        // The picture is kept for a person to look at; the test compares nothing with it.
        std::filesystem::create_directories(testing::TestProgramFolder() + "/artifacts");
        testing::SaveWindowScreenshot(&dialog, testing::TestProgramFolder() + "/artifacts/filter-editor.png");

        // Three per page: two pages; the second shows the cheaper half.
        QComboBox* pPerPage = dialog.GetPerPageCombo();
        // The number of products per page travels as the item's client data, not as its text, so
        // both are given. Three is added here because six products would otherwise fit on one
        // page. The new item is the last one, which the index below relies on.
        pPerPage->Append("3", reinterpret_cast<void*>(static_cast<std::intptr_t>(3)));
        const int nLoads = pPage->GetLoadCount();
        // This handler draws the page again by itself, without the search button, so the load
        // count is taken before it and awaited after it.
        Choose(pPerPage, static_cast<int>(pPerPage->GetCount()) - 1);
        ASSERT_TRUE(PumpUntil([&] { return pPage->GetLoadCount() > nLoads; }, 5000));
        EXPECT_EQ(dialog.GetPageCombo()->GetCount(), 2u);
        EXPECT_EQ(ShownIds(pPage), u"102,103,106");
        const int nLoads2 = pPage->GetLoadCount();
        Choose(dialog.GetPageCombo(), 1);
        ASSERT_TRUE(PumpUntil([&] { return pPage->GetLoadCount() > nLoads2; }, 5000));
        // Paging cuts up the sorted result and does not sort each page anew:
        // 102,103,106,101,105,104 splits after the third id.
        EXPECT_EQ(ShownIds(pPage), u"101,105,104");

        // The two browsers split the client height at a multiple of five.
        dialog.SetClientSize(1000, 427);
        PumpEvents(50);
        // Half of 427 is 213, rounded down to 210. The result page starts at 24 and is 186 high,
        // so it ends at 210, exactly where the detail view begins. Its width of 692 from 304
        // leaves 4 pixels free at the right edge.
        EXPECT_EQ(dialog.GetDetailBrowser()->GetPosition().y, 210);
        EXPECT_EQ(pPage->GetRect(), wxRect(304, 24, 692, 186));

        // The event goes to the OK button and travels up to the dialog as a click would, so the
        // dialog's own closing code runs, which EndModal would pass by.
        dialog.FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(*std::make_unique<wxCommandEvent>(
            wxEVT_BUTTON, wxID_OK));
    });
    EXPECT_EQ(nResult, wxID_OK);
    const QDataSetQuery& query = *m_fixture.DataSet().GetQuery(0);
    // Sections that are switched off leave nothing in the stored filter; only the sort key is
    // there, with ↓ for descending. The result count is that of the whole search, not of the last
    // page shown.
    EXPECT_EQ(query.m_strFilter, u" ↓価格;");
    EXPECT_EQ(m_fixture.DataSet().GetResultCount(0), 6);
    EXPECT_TRUE(m_notifier.Messages().empty());
}

TEST_F(FilterEditorDialogTest, MarksOnThePageAreStoredAndLinksShowDetailsWithoutLeaving) {
    QZelkSqlEditDialog dialog;
    dialog.SetTarget(&m_fixture.DataSet(), u"");
    QFilterPageBrowser* pPage = dialog.GetResultBrowser();
    QFilterPageBrowser* pDetail = dialog.GetDetailBrowser();
    const int nResult = RunModal(dialog, [&] {
        ASSERT_TRUE(PumpUntil([&] { return pPage->GetLoadCount() >= 1; }, 5000));
        // Product data is text on the page, never markup or a script address.
        EXPECT_EQ(PageScript(pPage, "String(document.querySelectorAll('b').length)"), u"0");
        EXPECT_EQ(PageScript(pPage, "String(document.querySelectorAll('img').length)"), u"2");

        PageScript(pPage, "document.querySelector('input[name=\"PICKUP\"][value=\"104\"]').click(); 'ok'");
        PageScript(pPage, "document.querySelector('input[name=\"RECOMMENDATION\"][value=\"101\"]').click(); 'ok'");
        // Marks are stored as pairs of product id and bits, in the order in which products were
        // first marked: 0x10 is a pickup and 0x100 a recommendation. Two marked products thus make
        // four numbers. The click reaches the dialog through the event loop, so the size is
        // awaited.
        ASSERT_TRUE(PumpUntil([&] { return Condition(QDQ_MARKS).m_numbers.size() == 4; }, 3000));
        EXPECT_EQ(Condition(QDQ_MARKS).m_numbers, (std::vector<std::int32_t>{104, 0x10, 101, 0x100}));
        // The mark lists are numbered 0 for recommendations, 1 for pickups and 2 for exclusions.
        // Each row carries its product id as item data.
        wxListCtrl* pPickups = dialog.GetMarkList(1);
        ASSERT_EQ(pPickups->GetItemCount(), 1);
        EXPECT_EQ(pPickups->GetItemText(0), ToWx(u"<b>太字</b>の靴"));
        EXPECT_EQ(pPickups->GetItemData(0), 104u);

        // Unchecking on the page removes the pair.
        PageScript(pPage, "document.querySelector('input[name=\"RECOMMENDATION\"][value=\"101\"]').click(); 'ok'");
        // The pair goes because 0x100 was its only bit. A product without marks must not stay
        // behind with a zero, or the size would still be four.
        ASSERT_TRUE(PumpUntil([&] { return Condition(QDQ_MARKS).m_numbers.size() == 2; }, 3000));
        EXPECT_EQ(dialog.GetMarkList(0)->GetItemCount(), 0);

        // A product's link shows its details below; the page stays.
        const int nLoads = pPage->GetLoadCount();
        PageScript(pPage, "document.querySelector('a[href=\"103\"]').click(); 'ok'");
        ASSERT_TRUE(PumpUntil([&] { return pDetail->GetLoadCount() >= 1; }, 5000));
        EXPECT_NE(PageScript(pDetail, "document.body.innerText").find(u"赤と青の傘"), std::u16string::npos);
        // The result page has not loaded again, so the link was handed over to the detail view
        // instead of being followed where it was clicked.
        EXPECT_EQ(pPage->GetLoadCount(), nLoads);
        EXPECT_EQ(ShownIds(pPage), u"101,102,103,104,105,106");

        // Nothing takes either view away from its page.
        for (QFilterPageBrowser* pBrowser : {pPage, pDetail}) {
            // Each refused navigation is counted by the browser that refused it. The script is run
            // without waiting for its result, since it asks the page to leave the very document it
            // runs in.
            const int nRefused = pBrowser->GetRefusedCount();
            pBrowser->GetWebView()->RunScriptAsync("window.location.href = 'http://example.invalid/';");
            EXPECT_TRUE(PumpUntil([&] { return pBrowser->GetRefusedCount() > nRefused; }, 3000));
        }
        // A navigation that did get through would need a moment to replace the page, so events run
        // before the ids are read again.
        PumpEvents(100);
        EXPECT_EQ(ShownIds(pPage), u"101,102,103,104,105,106");

        // A mark list's entry shows its product too.
        const int nDetailLoads = pDetail->GetLoadCount();
        pPickups->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        ASSERT_TRUE(PumpUntil([&] { return pDetail->GetLoadCount() > nDetailLoads; }, 5000));
        EXPECT_NE(PageScript(pDetail, "document.body.innerText").find(u"<b>太字</b>の靴"), std::u16string::npos);

        // 削除 takes the mark off without drawing the page again; 全て削除
        // draws it with the boxes as stored.
        const char* pickupBox = "String(document.querySelector('input[name=\"PICKUP\"][value=\"104\"]').checked)";
        PageScript(pPage, "document.querySelector('input[name=\"EXCLUSION\"][value=\"106\"]').click(); 'ok'");
        ASSERT_TRUE(PumpUntil([&] { return dialog.GetMarkList(2)->GetItemCount() == 1; }, 3000));
        dialog.GetMarkList(2)->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        // The list and the stored marks change at once, but the page is not told. Its box
        // therefore still shows a tick for a mark that is already gone, which the next check
        // expects.
        dialog.RemoveMarkOfSelected(2);
        EXPECT_EQ(dialog.GetMarkList(2)->GetItemCount(), 0);
        EXPECT_EQ(PageScript(pPage, "String(document.querySelector('input[name=\"EXCLUSION\"][value=\"106\"]').checked)"),
                  u"true");
        PageScript(pPage, "document.querySelector('input[name=\"PICKUP\"][value=\"105\"]').click(); 'ok'");
        // The exclusion of 106 has gone, so the four numbers are the pickups of 104 and 105.
        ASSERT_TRUE(PumpUntil([&] { return Condition(QDQ_MARKS).m_numbers.size() == 4; }, 3000));
        EXPECT_EQ(PageScript(pPage, pickupBox), u"true");
        const int nBefore = pPage->GetLoadCount();
        dialog.RemoveMarkFromAll(1);
        ASSERT_TRUE(PumpUntil([&] { return pPage->GetLoadCount() > nBefore; }, 5000));
        EXPECT_EQ(PageScript(pPage, pickupBox), u"false");
        // Both remaining products had nothing but the pickup bit, so removing it from all of them
        // empties the whole vector. One pickup is set again afterwards so that there is something
        // for OK to store.
        EXPECT_TRUE(Condition(QDQ_MARKS).m_numbers.empty());
        PageScript(pPage, "document.querySelector('input[name=\"PICKUP\"][value=\"104\"]').click(); 'ok'");
        ASSERT_TRUE(PumpUntil([&] { return Condition(QDQ_MARKS).m_numbers.size() == 2; }, 3000));

        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        dialog.FindWindow(wxID_OK)->ProcessWindowEvent(ok);
    });
    EXPECT_EQ(nResult, wxID_OK);
    EXPECT_EQ(Condition(QDQ_MARKS).m_numbers, (std::vector<std::int32_t>{104, 0x10}));
    const QDataSetQuery& query = *m_fixture.DataSet().GetQuery(0);
    // Record lists hold positions in the product table, counted from zero, while the marks hold
    // product ids: 101 is 0, so 104 is 3. Mixing the two would pick other products without any
    // error.
    EXPECT_EQ(query.GetRecordList(QRL_PICKUP).GetIds(), std::vector<std::int32_t>{3}) << "104 is position 3";
}

TEST_F(FilterEditorDialogTest, OpeningShowsTheLastActiveSectionAndEscapeDoesNothing) {
    QDataSet& dataSet = m_fixture.DataSet();
    QDataSetQuery& query = dataSet.AddQuery();
    InitDefaultQuery(query, &dataSet);
    query.GetCondition(QDQ_PRODUCT_NAME)->InitKeywords(u"商品名", u"靴");
    // Two sections are active on purpose, the name and the stock flag, so that it can be told
    // which one the dialog shows when it opens.
    query.GetCondition(QDQ_PRODUCT_NAME)->m_bActive = 1;
    query.GetCondition(QDQ_STOCK)->m_bActive = 1;
    QZelkSqlEditDialog dialog;
    dialog.SetTarget(&dataSet, u"");
    const int nResult = RunModal(dialog, [&] {
        // The shown and the open section are two separate states. Opening scrolls to the last
        // active section, 6, while section 0 stays the open one; a resize goes by the open one and
        // so comes back to 0.
        EXPECT_EQ(dialog.GetShownSection(), 6) << "the flags section";
        EXPECT_EQ(dialog.GetOpenSection(), 0);
        EXPECT_EQ(dialog.GetNameEdit()->GetValue(), ToWx(u"靴"));
        EXPECT_EQ(dialog.GetCountLabel()->GetLabel(), ToWx(u"3 件"));
        // A resize shows the open section again.
        dialog.SetClientSize(dialog.GetClientSize() + wxSize(10, 10));
        PumpEvents(50);
        EXPECT_EQ(dialog.GetShownSection(), 0);

        // Enter in a keyword edit takes a new line; on a button it does
        // nothing (no search runs).
        wxUIActionSimulator simulator;
        dialog.OnSectionClicked(QZelkSqlEditDialog::IDC_BAR_NAME);
        EXPECT_EQ(dialog.GetOpenSection(), 1);
        dialog.GetNameEdit()->SetFocus();
        dialog.GetNameEdit()->SetInsertionPointEnd();
        PumpEvents(30);
        // A real key press is needed here, because the dialog must let Enter through to the edit
        // before any default button can take it.
        simulator.Char(WXK_RETURN);
        EXPECT_TRUE(PumpUntil([&] { return dialog.GetNameEdit()->GetValue() == ToWx(u"靴\n"); }, 2000));
        const int nLoads = dialog.GetResultBrowser()->GetLoadCount();
        dialog.FindWindow(QZelkSqlEditDialog::IDC_SEARCH)->SetFocus();
        PumpEvents(30);
        simulator.Char(WXK_RETURN);
        // Nothing is expected to happen, so there is no condition to wait for. A fixed time is
        // given instead, in which a search started by mistake would have loaded its page.
        PumpEvents(300);
        EXPECT_EQ(dialog.GetResultBrowser()->GetLoadCount(), nLoads);

        // Ten sort rows at most.
        for (int i = 0; i < QFILTER_SORT_LIMIT; ++i) dialog.OnSortAdd();
        EXPECT_TRUE(m_notifier.Messages().empty());
        // The loop has filled the list to its limit without a message. This one more call must add
        // no row and raise exactly one message.
        dialog.OnSortAdd();
        ASSERT_EQ(m_notifier.Messages().size(), 1u);
        EXPECT_EQ(m_notifier.Messages()[0].text, kSortLimitMessage);
        EXPECT_EQ(dialog.GetSortList()->GetItemCount(), QFILTER_SORT_LIMIT);
        // Unchecked rows are stored inactive; moving reloads what is stored.
        dialog.GetSortList()->CheckItem(0, false);
        // Storing is what carries the check boxes into the conditions. Row 1 is unchecked below
        // without being stored, which makes the difference visible when the rows are moved.
        dialog.StoreConditions();
        EXPECT_EQ(Condition(QDQ_FIRST_SORT).m_bActive, 0);
        dialog.GetSortList()->CheckItem(1, false);
        dialog.GetSortList()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        // Row 1 moves up and the list is filled again from the conditions. The moved row was
        // stored active, so it comes back checked and its unstored change is lost; the old row 0,
        // stored inactive, is now row 1 and unchecked.
        dialog.OnSortMove(true);
        EXPECT_TRUE(dialog.GetSortList()->IsItemChecked(0)) << "row 1 came back checked, as stored";
        EXPECT_FALSE(dialog.GetSortList()->IsItemChecked(1));
        for (int i = 0; i < QFILTER_SORT_LIMIT; ++i) {
            // The selection is made anew each time, because deleting reloads or shifts the rows
            // and the chosen one is gone. Row 0 exists on every pass, as there are as many passes
            // as rows.
            dialog.GetSortList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            dialog.OnSortDelete();
        }
        EXPECT_EQ(dialog.GetSortList()->GetItemCount(), 0);
        // Sort keys are stored as extra conditions behind the fixed ones, so deleting them all
        // must bring the count back to the fixed number.
        EXPECT_EQ(dataSet.GetQuery(0)->GetConditionCount(), QDQ_CONDITION_COUNT);
        // The line break typed above is taken out again; otherwise it would be searched for and
        // stored with the keyword. ChangeValue sends no event, so the search reads the edit
        // itself.
        dialog.GetNameEdit()->ChangeValue(ToWx(u"靴"));
        dialog.OnSearch();

        // A wxDialog turns Escape into Cancel in its handling of this very event, so sending it
        // straight to the dialog tests that the default has been replaced.
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        dialog.GetEventHandler()->ProcessEvent(escape);
        PumpEvents(50);
        EXPECT_TRUE(dialog.IsModal());
        dialog.EndModal(wxID_CANCEL);  // the close box
    });
    EXPECT_EQ(nResult, wxID_CANCEL);
    EXPECT_EQ(query.m_strFilter, u"(商品名 @ \"靴\") && 在庫フラグ = $1 && 公開フラグ = $0;")
        << "the search stored the conditions, the flags as their check boxes show them";
}

TEST_F(FilterEditorDialogTest, TheTemplateFramesThePagesAndItsStyleLoadsBesideIt) {
    // A folder name that a bare "file://" + path would break.
    const std::filesystem::path folder = m_fixture.m_folder.FsPath() / "preview #1";
    std::filesystem::create_directories(folder);
    const std::u16string templatePath = FromFsPath(folder / "data_list_preview.html");
    // In an address, an unescaped "#" starts a fragment and would cut the path off after "preview
    // ". The comment inside the body marks where the page's content is put. Writing must report
    // more than zero, so that an old file cannot pass for the new one.
    ASSERT_GT(WriteUtf8FileIfChanged(templatePath,
                                     u"<html><head><link rel=\"stylesheet\" href=\"style.css\"></head><body>"
                                     u"<h1 id=\"title\">一覧</h1><!--__コンテンツ__--></body></html>"),
              0);
    ASSERT_GT(WriteUtf8FileIfChanged(FromFsPath(folder / "style.css"), u"h1 { color: rgb(1, 2, 3); }"), 0);

    QZelkSqlEditDialog dialog;
    dialog.SetTarget(&m_fixture.DataSet(), templatePath);
    QFilterPageBrowser* pPage = dialog.GetResultBrowser();
    QFilterPageBrowser* pDetail = dialog.GetDetailBrowser();
    const int nResult = RunModal(dialog, [&] {
        ASSERT_TRUE(PumpUntil([&] { return pPage->GetLoadCount() >= 1; }, 5000));
        // The first load passes through the same check that refuses navigations, so it must be
        // recognised as the browser's own.
        EXPECT_EQ(pPage->GetRefusedCount(), 0) << "the page itself loads";
        EXPECT_EQ(ShownIds(pPage), u"101,102,103,104,105,106");
        // The colour is one that no default style gives, so it can only come from style.css. That
        // proves that the relative address was resolved against the template's folder. The style
        // sheet may arrive after the page, so the colour is awaited.
        EXPECT_TRUE(PumpUntil(
            [&] {
                return PageScript(pPage, "getComputedStyle(document.getElementById('title')).color") ==
                       u"rgb(1, 2, 3)";
            },
            3000));
        PageScript(pPage, "document.querySelector('a[href=\"101\"]').click(); 'ok'");
        ASSERT_TRUE(PumpUntil([&] { return pDetail->GetLoadCount() >= 1; }, 5000));
        // The heading exists only in the template, so the detail view is framed by the same file
        // as the result page.
        EXPECT_EQ(PageScript(pDetail, "document.getElementById('title').textContent"), u"一覧");
        EXPECT_NE(PageScript(pDetail, "document.getElementById('COMMODITY').innerText").find(u"赤い靴"),
                  std::u16string::npos);
        dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(nResult, wxID_CANCEL);
}

// Twenty-five products (101 to 106, 201 to 219): three pages of ten.
class FilterEditorPagesTest : public FilterEditorDialogTest {
protected:
    // The extra rows go to the base class as SQL, so they are in the database before a test opens
    // its dialog.
    FilterEditorPagesTest() : FilterEditorDialogTest(testing::NineteenMoreProducts()) {}
};

TEST_F(FilterEditorPagesTest, ThePageSpinStepsThroughTheStoredResultWithinItsPages) {
    QZelkSqlEditDialog dialog;
    dialog.SetTarget(&m_fixture.DataSet(), u"");
    QFilterPageBrowser* pPage = dialog.GetResultBrowser();
    wxWindow* pSpin = dialog.FindWindow(QZelkSqlEditDialog::IDC_PAGE_SPIN);
    QComboBox* pPages = dialog.GetPageCombo();
    // At ten to a page, the six products from 101 and the first four from 201 fill page one, ten
    // more fill page two, and the last five, 215 to 219, make page three.
    const std::u16string first = IdRun({{101, 106}, {201, 204}});
    const std::u16string second = IdRun({{205, 214}});
    const std::u16string third = IdRun({{215, 219}});
    // A click on the spin's "+" (right) or "-" (left) end; the page it
    // shows then, once the page has loaded.
    auto step = [&](bool bUp) {
        // The page is drawn again even where the spin can go no further, so waiting for a new load
        // also works at both ends. The points lie 4 pixels inside the control, on its outer
        // halves.
        const int nLoads = pPage->GetLoadCount();
        const wxSize size = pSpin->GetClientSize();
        ClickAt(pSpin, wxPoint(bUp ? size.x - 4 : 4, size.y / 2));
        EXPECT_TRUE(PumpUntil([&] { return pPage->GetLoadCount() > nLoads; }, 5000)) << "the page is drawn again";
        PumpEvents(100);
        return ShownIds(pPage);
    };
    auto box = [&](const std::string& name, int nId) {
        // The product must be on the page shown. For any other one the selector finds nothing, and
        // the script gives its failure text instead of "true" or "false".
        const std::string script = "String(document.querySelector('input[name=\"" + name + "\"][value=\"" +
                                   std::to_string(nId) + "\"]').checked)";
        return PageScript(pPage, script.c_str());
    };
    const int nResult = RunModal(dialog, [&] {
        ASSERT_TRUE(PumpUntil([&] { return pPage->GetLoadCount() >= 1; }, 5000));
        ASSERT_TRUE(pSpin && pSpin->IsShownOnScreen());
        EXPECT_EQ(dialog.GetCountLabel()->GetLabel(), ToWx(u"25 件"));
        ASSERT_EQ(pPages->GetCount(), 3u);
        EXPECT_EQ(pPages->GetString(2), "3");
        EXPECT_EQ(ShownIds(pPage), first);

        // A mark on the first page, one on the second: each page shows the
        // boxes as stored whenever it is stepped to again.
        PageScript(pPage, "document.querySelector('input[name=\"PICKUP\"][value=\"104\"]').click(); 'ok'");
        ASSERT_TRUE(PumpUntil([&] { return Condition(QDQ_MARKS).m_numbers.size() == 2; }, 3000));
        EXPECT_EQ(step(true), second);
        EXPECT_EQ(pPages->GetSelection(), 1);
        EXPECT_EQ(box("RECOMMENDATION", 210), u"false");
        PageScript(pPage, "document.querySelector('input[name=\"RECOMMENDATION\"][value=\"210\"]').click(); 'ok'");
        ASSERT_TRUE(PumpUntil([&] { return Condition(QDQ_MARKS).m_numbers.size() == 4; }, 3000));
        EXPECT_EQ(step(true), third);
        EXPECT_EQ(pPages->GetSelection(), 2);
        EXPECT_EQ(step(true), third) << "the last page is as far as it goes";
        EXPECT_EQ(pPages->GetSelection(), 2);
        EXPECT_EQ(step(false), second);
        // The page was built anew since the click, so the tick comes from the stored marks and not
        // from the web view's memory of the form.
        EXPECT_EQ(box("RECOMMENDATION", 210), u"true");
        EXPECT_EQ(step(false), first);
        EXPECT_EQ(pPages->GetSelection(), 0);
        EXPECT_EQ(box("PICKUP", 104), u"true");
        EXPECT_EQ(box("PICKUP", 101), u"false");
        EXPECT_EQ(step(false), first) << "and the first as far back";
        EXPECT_EQ(dialog.GetCountLabel()->GetLabel(), ToWx(u"25 件")) << "stepping runs no search";

        // Thirty on a page from the third page: one page, stepped nowhere.
        EXPECT_EQ(step(true), second);
        EXPECT_EQ(step(true), third);
        const int nLoads = pPage->GetLoadCount();
        // The dialog stood on page index 2, which no longer exists with 25 products at thirty to a
        // page. The selection must fall back to 0 instead of keeping an index past the end.
        Choose(dialog.GetPerPageCombo(), 1);
        ASSERT_TRUE(PumpUntil([&] { return pPage->GetLoadCount() > nLoads; }, 5000));
        ASSERT_EQ(pPages->GetCount(), 1u);
        EXPECT_EQ(pPages->GetSelection(), 0);
        EXPECT_EQ(ShownIds(pPage), IdRun({{101, 106}, {201, 219}}));
        EXPECT_EQ(step(true), IdRun({{101, 106}, {201, 219}}));

        // A search that finds nothing leaves no pages; the spin then shows
        // the no-result page again.
        dialog.OnSectionClicked(QZelkSqlEditDialog::IDC_BAR_NAME);
        // The text alone changes nothing yet: the section has to be switched on as well, and only
        // the search then reads both.
        dialog.GetNameEdit()->ChangeValue(ToWx(u"見つからない"));
        Switch(dialog, QZelkSqlEditDialog::IDC_SWITCH_NAME, true);
        SearchAndWait(dialog);
        EXPECT_EQ(dialog.GetCountLabel()->GetLabel(), ToWx(u"0 件"));
        EXPECT_EQ(pPages->GetCount(), 0u);
        // With no pages there is no index to step to, but the spin must still draw something, so
        // the wait in the helper succeeds. The page has no product links, hence the empty text.
        EXPECT_EQ(step(true), u"");
        EXPECT_NE(PageScript(pPage, "document.body.innerText").find(u"検索結果が０件でした。"), std::u16string::npos);

        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        dialog.FindWindow(wxID_OK)->ProcessWindowEvent(ok);
    });
    EXPECT_EQ(nResult, wxID_OK);
    // The pairs stay in the order of marking, even though the products lie on different pages and
    // both pages were drawn several times in between.
    EXPECT_EQ(Condition(QDQ_MARKS).m_numbers, (std::vector<std::int32_t>{104, 0x10, 210, 0x100}));
}

TEST_F(FilterEditorDialogTest, TheGenreDeleteButtonRemovesTheChosenEntryWithItsBits) {
    QDataSet& dataSet = m_fixture.DataSet();
    QDataSetQuery& query = dataSet.AddQuery();
    InitDefaultQuery(query, &dataSet);
    // 靴 (かつ, 肯定), 雨具 (または, 肯定), 帽子 (かつ, 否定).
    QCondition& genres = *query.GetCondition(QDQ_GENRE);
    // Each number belongs to the text at the same index. The bits are 1 for または, 2 for かつ, 4 for
    // 肯定 and 8 for 否定, so 6 is かつ with 肯定, 5 is または with 肯定 and 10 is かつ with 否定.
    genres.m_texts = {u"●靴", u"●雨具", u"●帽子"};
    genres.m_numbers = {6, 5, 10};
    genres.m_bActive = 1;
    QZelkSqlEditDialog dialog;
    dialog.SetTarget(&dataSet, u"");
    QFilterPageBrowser* pPage = dialog.GetResultBrowser();
    QCheckList* pList = dialog.GetList(QZelkSqlEditDialog::IDC_GENRE_LIST);
    wxChoice* pConnection = dialog.GetChoice(QZelkSqlEditDialog::IDC_GENRE_CONNECTION);
    wxChoice* pAffirm = dialog.GetChoice(QZelkSqlEditDialog::IDC_GENRE_AFFIRM);
    // 検索 clicked; the page it shows then.
    auto search = [&] {
        // The button is pressed with the mouse, so this also shows that it can be reached while
        // the genre section is on view.
        const int nLoads = pPage->GetLoadCount();
        ClickControl(dialog, QZelkSqlEditDialog::IDC_SEARCH);
        EXPECT_TRUE(PumpUntil([&] { return pPage->GetLoadCount() > nLoads; }, 5000));
        return ShownIds(pPage);
    };
    const int nResult = RunModal(dialog, [&] {
        ASSERT_TRUE(PumpUntil([&] { return pPage->GetLoadCount() >= 1; }, 5000));
        ASSERT_EQ(dialog.GetShownSection(), 0) << "the genre section";
        EXPECT_TRUE(dialog.GetSwitch(QZelkSqlEditDialog::IDC_SWITCH_GENRE)->GetValue());
        ASSERT_EQ(RowTexts(pList), (std::vector<std::u16string>{u"靴", u"雨具", u"帽子"}));

        // Nothing chosen: 削除 removes nothing.
        ClickControl(dialog, QZelkSqlEditDialog::IDC_GENRE_DELETE);
        EXPECT_EQ(genres.m_texts.size(), 3u);
        EXPECT_EQ(pList->GetItemCount(), 3);

        // 雨具 chosen shows its bits; 削除 takes the entry and its bits
        // word away together, so 帽子 stays negated.
        ClickRow(pList, 1);
        ASSERT_TRUE(PumpUntil([&] { return pConnection->IsEnabled(); }, 2000));
        EXPECT_EQ(pConnection->GetSelection(), 0) << "または";
        EXPECT_EQ(pAffirm->GetSelection(), 0) << "肯定";
        ClickControl(dialog, QZelkSqlEditDialog::IDC_GENRE_DELETE);
        // The reference is to the data set's own condition, so the change can be seen right after
        // the click, before a search or OK. Had only the text been removed, 帽子 would have moved to
        // index 1 and taken over the 5, turning from negated to affirmed.
        EXPECT_EQ(genres.m_texts, (std::vector<std::u16string>{u"●靴", u"●帽子"}));
        EXPECT_EQ(genres.m_numbers, (std::vector<std::int32_t>{6, 10}));
        EXPECT_EQ(RowTexts(pList), (std::vector<std::u16string>{u"靴", u"帽子"}));
        EXPECT_FALSE(pConnection->IsEnabled() || pAffirm->IsEnabled()) << "no entry is chosen any more";
        // 靴 alone finds 101, 102 and 104. The negated 帽子 takes 104 away, which is filed under both
        // genres.
        EXPECT_EQ(search(), u"101,102") << "靴 and not 帽子";
        EXPECT_EQ(genres.m_bActive, 1);

        // The first entry's connection is never written: 帽子 alone negated.
        ClickRow(pList, 0);
        ClickControl(dialog, QZelkSqlEditDialog::IDC_GENRE_DELETE);
        EXPECT_EQ(genres.m_texts, std::vector<std::u16string>{u"●帽子"});
        EXPECT_EQ(genres.m_numbers, std::vector<std::int32_t>{10});
        // The entry still carries its かつ, but with nothing before it there is nothing to join. The
        // negation alone removes 104, 105 and 106.
        EXPECT_EQ(search(), u"101,102,103");

        // The last one gone: the section selects nothing and stays out.
        ClickRow(pList, 0);
        ClickControl(dialog, QZelkSqlEditDialog::IDC_GENRE_DELETE);
        EXPECT_TRUE(genres.m_texts.empty());
        EXPECT_TRUE(genres.m_numbers.empty());
        EXPECT_EQ(pList->GetItemCount(), 0);
        EXPECT_EQ(search(), u"101,102,103,104,105,106");
        // The switch was never turned off. Storing a section without entries makes it inactive,
        // since an active one with nothing in it could not form a condition.
        EXPECT_EQ(genres.m_bActive, 0);
        // Deleting from an empty list must do nothing, just as deleting with no row chosen did at
        // the start.
        ClickControl(dialog, QZelkSqlEditDialog::IDC_GENRE_DELETE);
        EXPECT_TRUE(genres.m_texts.empty());
        dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(nResult, wxID_CANCEL);
    EXPECT_TRUE(m_notifier.Messages().empty());
}

TEST_F(FilterEditorDialogTest, CleaningKeepsTheMarksOfProductsStillFoundAndLeavesThePage) {
    QDataSet& dataSet = m_fixture.DataSet();
    QDataSetQuery& query = dataSet.AddQuery();
    InitDefaultQuery(query, &dataSet);
    // 101 recommended, 104 recommended and picked up, 106 recommended and
    // excluded, 105 picked up.
    std::vector<std::int32_t>& marks = query.GetCondition(QDQ_MARKS)->m_numbers;
    // The bits of one product are added up in its pair: 0x110 is recommended and picked up, 0x101
    // recommended and excluded. Products with two marks are needed to see whether one kind can be
    // removed without the other.
    marks = {101, 0x100, 104, 0x110, 106, 0x101, 105, 0x10};
    QZelkSqlEditDialog dialog;
    dialog.SetTarget(&dataSet, u"");
    QFilterPageBrowser* pPage = dialog.GetResultBrowser();
    wxListCtrl* pRecommended = dialog.GetMarkList(0);
    wxListCtrl* pPicked = dialog.GetMarkList(1);
    wxListCtrl* pExcluded = dialog.GetMarkList(2);
    // Each step starts from the marks the one before it left, so the order of the table matters
    // and the steps cannot be run alone.
    struct Step {
        const char* name;
        const char16_t* keywords;  // of the product name section
        int nBar;
        int nButton;
        std::vector<std::int32_t> marks;
        wxListCtrl* pList;
        std::vector<std::u16string> listed;
    };
    // First 106 loses 0x100 and keeps 0x1, since its name lacks 靴. Then 105 loses 0x10, its only
    // bit, and its pair goes. Last, the search finds nothing, so 106 loses its exclusion and its
    // pair, while 101 and 104 keep theirs: a button touches its own kind of mark only.
    const Step steps[] = {
        {"recommendations of products without 靴 in their names go",
         u"靴",
         QZelkSqlEditDialog::IDC_BAR_RECOMMENDATION,
         QZelkSqlEditDialog::IDC_MARK_CLEAN_RECOMMENDATION,
         {101, 0x100, 104, 0x110, 106, 0x1, 105, 0x10},
         pRecommended,
         {u"赤い靴", u"<b>太字</b>の靴"}},
        {"then the pickups: 105's pair goes with its only mark",
         u"靴",
         QZelkSqlEditDialog::IDC_BAR_PICKUP,
         QZelkSqlEditDialog::IDC_MARK_CLEAN_PICKUP,
         {101, 0x100, 104, 0x110, 106, 0x1},
         pPicked,
         {u"<b>太字</b>の靴"}},
        {"a search that finds nothing clears the exclusions",
         u"見つからない",
         QZelkSqlEditDialog::IDC_BAR_EXCLUSION,
         QZelkSqlEditDialog::IDC_MARK_CLEAN_EXCLUSION,
         {101, 0x100, 104, 0x110},
         pExcluded,
         {}},
    };
    const int nResult = RunModal(dialog, [&] {
        ASSERT_TRUE(PumpUntil([&] { return pPage->GetLoadCount() >= 1; }, 5000));
        EXPECT_EQ(RowTexts(pRecommended), (std::vector<std::u16string>{u"赤い靴", u"<b>太字</b>の靴"}));
        EXPECT_EQ(RowTexts(pPicked), (std::vector<std::u16string>{u"<b>太字</b>の靴", u"緑の帽子"}));
        EXPECT_EQ(RowTexts(pExcluded), std::vector<std::u16string>{u"白い帽子"});
        // Cleaning has to run a search to know which products are found. The count is kept to show
        // that this search does not reach the page.
        const int nLoads = pPage->GetLoadCount();
        // The keywords typed but not searched: cleaning stores them itself.
        dialog.GetNameEdit()->ChangeValue(ToWx(u"靴"));
        Switch(dialog, QZelkSqlEditDialog::IDC_SWITCH_NAME, true);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            dialog.GetNameEdit()->ChangeValue(ToWx(step.keywords));
            // The bar opens the section first, because the button below can be clicked only while
            // it is shown.
            ClickControl(dialog, step.nBar);
            ClickControl(dialog, step.nButton);
            EXPECT_EQ(marks, step.marks);
            EXPECT_EQ(RowTexts(step.pList), step.listed);
            EXPECT_EQ(query.GetCondition(QDQ_PRODUCT_NAME)->m_strValue, step.keywords);
        }
        PumpEvents(200);
        EXPECT_EQ(pPage->GetLoadCount(), nLoads) << "the page is not drawn again";
        EXPECT_EQ(ShownIds(pPage), u"101,102,103,104,105,106");
        dialog.EndModal(wxID_CANCEL);  // the close box
    });
    EXPECT_EQ(nResult, wxID_CANCEL);
    EXPECT_EQ(marks, (std::vector<std::int32_t>{101, 0x100, 104, 0x110})) << "closing keeps what cleaning did";
    EXPECT_TRUE(m_notifier.Messages().empty());
}

TEST_F(FilterEditorDialogTest, CleaningWhileTheProductsCannotBeReadKeepsEveryMark) {
    // A product database without its product table: no search can run.
    testing::RunSql(g_workspace.GetProductDataPath(0), u"DROP TABLE 商品;");
    QDataSet& dataSet = m_fixture.DataSet();
    QDataSetQuery& query = dataSet.AddQuery();
    InitDefaultQuery(query, &dataSet);
    std::vector<std::int32_t>& marks = query.GetCondition(QDQ_MARKS)->m_numbers;
    // A separate copy is needed for the comparison: marks refers to the vector that the dialog
    // might change.
    const std::vector<std::int32_t> stored = {101, 0x100, 104, 0x110, 106, 0x1};
    marks = stored;
    QZelkSqlEditDialog dialog;
    dialog.SetTarget(&dataSet, u"");
    const int nResult = RunModal(dialog, [&] {
        PumpEvents(100);
        // The search that runs on opening has failed and told the user once. No page load is
        // awaited here, because a failed search need not bring one.
        ASSERT_EQ(m_notifier.CountContaining(u"商品データを読み込めませんでした"), 1);
        // The bar and its button go together; the first click brings the second control into view.
        for (const auto& [nBar, nButton] : {std::pair{QZelkSqlEditDialog::IDC_BAR_RECOMMENDATION,
                                                      QZelkSqlEditDialog::IDC_MARK_CLEAN_RECOMMENDATION},
                                            std::pair{QZelkSqlEditDialog::IDC_BAR_EXCLUSION,
                                                      QZelkSqlEditDialog::IDC_MARK_CLEAN_EXCLUSION}}) {
            ClickControl(dialog, nBar);
            ClickControl(dialog, nButton);
            // This is the opposite of a search that ran and found no product, which does clear the
            // marks. If failure were taken for an empty result, every mark would be lost.
            EXPECT_EQ(marks, stored) << "a search that could not run found nothing to clean away";
        }
        EXPECT_EQ(m_notifier.CountContaining(u"クリーニング"), 2) << "the user is told why nothing happened";
        dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(nResult, wxID_CANCEL);
    EXPECT_EQ(marks, stored);
}

// Product texts that would be markup, script or a script address if a page
// took them as they are; placeholders of the page's blocks among them.
constexpr char16_t kHostileName[] = u"<script>window.zelkRan=1</script>\"T4'&amp;";
// The quotation mark inside would end the src attribute and start an onerror attribute if it were
// written to the page unescaped.
constexpr char16_t kHostileThumbnail[] = u"https://img.example/a.png\" onerror=\"window.zelkRan=3";
// The name and the thumbnail repeat the two constants above, with the apostrophe doubled as SQL
// needs it. Change them together, or the comparisons with the page fail. Product 301 carries the
// bad texts; 302 has an ordinary web address that contains "&" and quotation marks.
constexpr char16_t kHostileProducts[] =
    u"INSERT INTO 商品 (データID, 商品ID, 商品名, キャッチコピー, 価格, 在庫フラグ, 公開フラグ, 商品ジャンル, "
    u"商品詳細, リンクＵＲＬ, 商品写真サムネイルＵＲＬ１, 商品写真ＵＲＬ１) VALUES "
    u"(7, 301, '<script>window.zelkRan=1</script>\"T4''&amp;', 'T3 <img src=x onerror=\"window.zelkRan=2\">', 900, 1, 0, "
    u"'帽子;<b>x</b>', '<iframe src=\"http://example.invalid/\"></iframe>', 'javascript:window.zelkRan=4', "
    u"'https://img.example/a.png\" onerror=\"window.zelkRan=3', 'http://img.example/big.png'), "
    u"(8, 302, '普通の品', '', 100, 1, 0, '', '', 'https://shop.example/?a=1&b=\"2\"', '', '');";

// The rows are in the database before the dialog opens, so the first search already brings them to
// the page.
class FilterEditorHostileDataTest : public FilterEditorDialogTest {
protected:
    FilterEditorHostileDataTest() : FilterEditorDialogTest(kHostileProducts) {}
};

TEST_F(FilterEditorHostileDataTest, ProductTextsStayTextInTheBrowsersAndOnlyWebAddressesLink) {
    QZelkSqlEditDialog dialog;
    dialog.SetTarget(&m_fixture.DataSet(), u"");
    QFilterPageBrowser* pPage = dialog.GetResultBrowser();
    QFilterPageBrowser* pDetail = dialog.GetDetailBrowser();
    auto showDetail = [&](const char* click) {
        // The count is compared with its value before the click, since the detail view is used
        // more than once in this test.
        const int nLoads = pDetail->GetLoadCount();
        PageScript(pPage, click);
        EXPECT_TRUE(PumpUntil([&] { return pDetail->GetLoadCount() > nLoads; }, 5000));
        PumpEvents(200);  // time for a broken image to fail
    };
    const int nResult = RunModal(dialog, [&] {
        ASSERT_TRUE(PumpUntil([&] { return pPage->GetLoadCount() >= 1; }, 5000));
        // A script or an onerror handler that slipped through needs time to run before its trace
        // can be looked for.
        PumpEvents(200);
        // Scripts run in a page and what each must give.
        struct PageCase {
            const char* script;
            std::u16string expected;
        };
        // Each bad text would set zelkRan if the page ran it, so "undefined" shows that none did.
        // The element count catches markup that was created but has not run. The other cases make
        // sure that the texts were not simply dropped: they must read back exactly as stored.
        const PageCase resultCases[] = {
            {"typeof window.zelkRan", u"undefined"},
            {"String(document.querySelectorAll('script, iframe, [onerror]').length)", u"0"},
            {"document.querySelector('a[href=\"301\"]').textContent", kHostileName},
            {"document.querySelector('a[href=\"301\"]').closest('.COMMODITY_LIST').lastElementChild.textContent",
             u"T3 <img src=x onerror=\"window.zelkRan=2\">"},
            {"document.querySelector('input[name=\"PICKUP\"][value=\"301\"]').closest('.COMMODITY_LIST')"
             ".querySelector('img').getAttribute('src')",
             kHostileThumbnail},
        };
        for (const auto& c : resultCases) EXPECT_EQ(PageScript(pPage, c.script), c.expected) << c.script;

        showDetail("document.querySelector('a[href=\"301\"]').click(); 'ok'");
        // No link is expected, because the product's only address is a javascript: one, which must
        // be shown as text. The genre field holds two genres parted by a semicolon, hence one line
        // break between them, and the <b> in the second must not become an element.
        const PageCase detailCases[] = {
            {"typeof window.zelkRan", u"undefined"},
            {"String(document.querySelectorAll('script, iframe, b, [onerror]').length)", u"0"},
            {"String(document.querySelectorAll('a').length)", u"0"},  // the javascript: address is text
            {"Array.prototype.map.call(document.images, function (i) { return i.getAttribute('src'); }).join(' ')",
             std::u16string(kHostileThumbnail) + u" http://img.example/big.png"},
            {"String(document.querySelectorAll('#COMMODITY td br').length)", u"1"},  // the two genres
            {"document.body.innerText.indexOf('javascript:window.zelkRan=4') >= 0 ? 'shown' : 'missing'", u"shown"},
        };
        for (const auto& c : detailCases) EXPECT_EQ(PageScript(pDetail, c.script), c.expected) << c.script;
        EXPECT_NE(PageScript(pDetail, "document.getElementById('COMMODITY').innerText").find(kHostileName),
                  std::u16string::npos);

        // A web address in the product's link field is a link, with the
        // whole address in it; following it does not leave the page.
        showDetail("document.querySelector('a[href=\"302\"]').click(); 'ok'");
        // The attribute is read back as the browser understood it, so the "&" and the quotation
        // marks must have been escaped once, neither twice nor not at all.
        EXPECT_EQ(PageScript(pDetail, "document.querySelector('a').getAttribute('href')"),
                  u"https://shop.example/?a=1&b=\"2\"");
        PageScript(pDetail, "document.querySelector('a').click(); 'ok'");
        // The click should lead nowhere, so there is no load to wait for; after a fixed time the
        // old page must still be there.
        PumpEvents(300);
        EXPECT_NE(PageScript(pDetail, "document.body.innerText").find(u"普通の品"), std::u16string::npos);
        EXPECT_EQ(FromWx(pDetail->GetWebView()->GetCurrentURL()).find(u"shop.example"), std::u16string::npos);
        dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(nResult, wxID_CANCEL);
}

// This needs neither the workspace nor a database: the tree and the condition are the test's own.
// Both must outlive the dialogs, since OK writes the result back into the condition given to
// SetData.
TEST(SelectGenreDialog, TheChosenGenresFollowTheTreeAndReachTheCallerOnOK) {
    QGenreNode tree(nullptr, u"TOP");
    for (const char16_t* path : {u"A>B", u"C", u"D"}) tree.AddPath(path);
    QCondition caller;
    caller.m_texts = {u"●A>B", u"○C"};
    // 9 is または with 否定 (1 + 8) and 5 is または with 肯定 (1 + 4). Neither may be lost when the picker
    // hands its choice back.
    caller.m_numbers = {9, 5};

    QSelectGenreDialog cancelled;
    cancelled.SetData(tree, caller);
    EXPECT_EQ(RunModal(cancelled, [&] {
                  QGenreTree* pTree = cancelled.GetTree();
                  // The choice is changed before cancelling; otherwise an unchanged caller would
                  // prove nothing.
                  pTree->ToggleByUser(pTree->GetItems().back());
                  cancelled.EndModal(wxID_CANCEL);
              }),
              wxID_CANCEL);
    EXPECT_EQ(caller.m_texts, (std::vector<std::u16string>{u"●A>B", u"○C"}));

    QSelectGenreDialog dialog;
    dialog.SetData(tree, caller);
    const int nResult = RunModal(dialog, [&] {
        EXPECT_EQ(dialog.GetTitle(), ToWx(u"　　ジャンル選択 ダイアログ"));
        QGenreTree* pTree = dialog.GetTree();
        std::vector<std::u16string> checked;
        wxTreeItemId itemD;
        // An item is checked in the tree if it is among the chosen genres at all, with ● or with
        // ○. Whether it is ● or ○ shows only in the check box of the chosen list, so C is checked
        // here and unchecked there.
        for (const wxTreeItemId& item : pTree->GetItems()) {
            if (pTree->IsItemChecked(item)) checked.push_back(pTree->GetItemNode(item)->GetName());
            if (pTree->GetItemNode(item)->GetName() == u"D") itemD = item;
        }
        EXPECT_EQ(checked, (std::vector<std::u16string>{u"B", u"C"}));
        QCheckList* pChosen = dialog.GetChosenList();
        ASSERT_EQ(pChosen->GetItemCount(), 2);
        EXPECT_FALSE(pChosen->IsItemChecked(1));

        // The user checks D by its box.
        ASSERT_TRUE(itemD.IsOk());
        // The new genre must be added behind the existing rows. If the list were simply built
        // again from the tree, where C is checked, C would come back as ● and lose its state.
        pTree->ToggleByUser(itemD);
        PumpEvents(30);
        ASSERT_EQ(pChosen->GetItemCount(), 3);
        EXPECT_EQ(pChosen->GetItemText(2), "D");
        EXPECT_FALSE(pChosen->IsItemChecked(1)) << "C stays unchecked";
        // OK is pressed through its button, so the dialog's own code hands over the choice.
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        dialog.FindWindow(wxID_OK)->ProcessWindowEvent(ok);
    });
    EXPECT_EQ(nResult, wxID_OK);
    EXPECT_EQ(caller.m_texts, (std::vector<std::u16string>{u"●A>B", u"○C", u"●D"}));
    // The old entries keep their own bits, and only the new one gets the starting bits.
    EXPECT_EQ(caller.m_numbers, (std::vector<std::int32_t>{9, 5, kNewGenreBits}));
}

}  // namespace
}  // namespace zelk
