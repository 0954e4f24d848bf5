// The common dialogs, run modally in real windows and driven through the
// display as a user would: each returns what the user chose, and Cancel
// returns nothing.

#include "forms/QObjectSelectDialog.h"
#include "forms/QSelectDialog.h"
#include "forms/QSelectStringDialog.h"
#include "forms/QSelectStringListDialog.h"
#include "forms/QStringInputDialog.h"
#include "frame/QTreeCtrl.h"
#include "frame/QTreeImages.h"
#include "frame/WxText.h"
#include "frame/controls/QCheckList.h"
#include "model/QNodeCast.h"
#include "model/QWorkspace.h"
#include "tests/frame/UiTest.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <functional>

namespace zelk {
namespace {

using testing::PumpEvents;
using testing::PumpUntil;

// Runs the dialog modally; once it shows, the user's actions run, and they
// must end the dialog. A dialog still open after them is cancelled, so a
// failing test cannot hang.
int RunModal(wxDialog& dialog, const std::function<void()>& actions) {
    // ShowModal blocks until the dialog ends, so the actions have to be queued before it is
    // called; the dialog's own event loop then runs them. The lambda holds both parameters by
    // reference, which works because this function stays inside ShowModal while the actions run.
    wxTheApp->CallAfter([&] {
        PumpUntil([&] { return dialog.IsShownOnScreen(); }, 3000);
        PumpEvents(50);
        actions();
        PumpEvents(50);
        // A failed ASSERT inside the actions only returns from their lambda, so the dialog can
        // still be modal here. Ending it with wxID_ABORT also gives a result that matches neither
        // the wxID_OK nor the wxID_CANCEL the tests expect.
        if (dialog.IsModal()) {
            ADD_FAILURE() << "the dialog was still open";
            dialog.EndModal(wxID_ABORT);
        }
    });
    return dialog.ShowModal();
}

void Click(wxWindow* pWindow) {
    ASSERT_NE(pWindow, nullptr);
    // The simulator moves the real pointer, so the target is the centre of the window in screen
    // coordinates, not in those of its parent.
    const wxRect rect = pWindow->GetScreenRect();
    wxUIActionSimulator simulator;
    simulator.MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 2);
    // Lets the window take the pointer's arrival before the button press follows.
    PumpEvents(30);
    simulator.MouseClick();
    PumpEvents(80);
}

// Focus selects the whole text of a field: typing replaces it, unless the
// caret is first put at the end.
void TypeInto(wxWindow* pWindow, const char* text, bool bAppend = false) {
    pWindow->SetFocus();
    PumpEvents(30);
    // Only a wxTextCtrl honours bAppend; for another control, such as a combo box, the flag has no
    // effect.
    if (auto* pEntry = dynamic_cast<wxTextCtrl*>(pWindow); pEntry && bAppend) pEntry->SetInsertionPointEnd();
    wxUIActionSimulator simulator;
    simulator.Text(text);
    PumpEvents(80);
}

TEST(StringInputDialog, ReturnsTheTypedTextOnOkAndNothingOnCancel) {
    QStringInputDialog dialog;
    dialog.SetPrompt(u"URLを入力してください");
    dialog.SetText(u"http://");
    const int nResult = RunModal(dialog, [&] {
        EXPECT_EQ(dialog.GetTextBox()->GetValue(), "http://");
        EXPECT_EQ(dialog.GetTextBox()->GetPosition(), wxPoint(2, 26));
        TypeInto(dialog.GetTextBox(), "example.jp", true);
        Click(dialog.FindWindow(wxID_OK));
    });
    EXPECT_EQ(nResult, wxID_OK);
    EXPECT_EQ(dialog.GetText(), u"http://example.jp");

    QStringInputDialog cancelled;
    // The preset text must not come back after Cancel, so a caller can't mistake the initial value
    // for an answer.
    cancelled.SetText(u"kept?");
    EXPECT_EQ(RunModal(cancelled, [&] { Click(cancelled.FindWindow(wxID_CANCEL)); }), wxID_CANCEL);
    EXPECT_TRUE(cancelled.GetText().empty());
}

TEST(SelectDialog, ShowsAtMostFourButtonsAndReturnsThePressedOne) {
    QSelectDialog dialog;
    // Six choices go in but there are four buttons, so "五" and "六" can't be reached: button 3
    // shows "四", and no window has the id a fifth button would have.
    for (const char16_t* text : {u"一", u"二", u"三", u"四", u"五", u"六"}) dialog.AddChoice(text);
    const int nResult = RunModal(dialog, [&] {
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(dialog.GetChoiceButton(i)->IsShown());
        EXPECT_EQ(dialog.GetChoiceButton(3)->GetLabel(), ToWx(u"四"));
        EXPECT_EQ(dialog.FindWindow(QSelectDialog::IDC_FIRST_CHOICE + 4), nullptr);
        Click(dialog.GetChoiceButton(2));
    });
    EXPECT_EQ(nResult, wxID_OK);
    // The result counts from zero in the order of AddChoice, so 2 stands for "三".
    EXPECT_EQ(dialog.GetResult(), 2);

    QSelectDialog empty;
    EXPECT_EQ(RunModal(empty, [&] {
                  // With no choices the four buttons still exist but stay hidden, and the result
                  // stays at -1.
                  for (int i = 0; i < 4; ++i) EXPECT_FALSE(empty.GetChoiceButton(i)->IsShown());
                  Click(empty.FindWindow(wxID_CANCEL));
              }),
              wxID_CANCEL);
    EXPECT_EQ(empty.GetResult(), -1);
}

TEST(SelectStringDialog, ReturnsTheCallersIndexOfTheEntryTheUserSaw) {
    QSelectStringDialog dialog;
    // The caller's order is ゆ = 0, あ = 1, か = 2, while the box shows あ, か, ゆ. Row 2 of the box is
    // therefore ゆ, and the result must be mapped back to the caller's index 0.
    dialog.SetItems(u"ブログ", u"テキストを選んでください", {u"ゆ", u"あ", u"か"}, {u"ゆの説明", u"あの説明", u"かの説明"});
    const int nResult = RunModal(dialog, [&] {
        // Sorted: "あ" shows first, with its own description.
        EXPECT_EQ(dialog.GetChoiceBox()->GetStringSelection(), ToWx(u"あ"));
        EXPECT_EQ(dialog.GetDescriptionBox()->GetValue(), ToWx(u"あの説明"));
        dialog.GetChoiceBox()->SetSelection(2);
        // SetSelection sends no event of its own, so the test sends the one a user's choice would
        // cause; the description box follows from that.
        wxCommandEvent change(wxEVT_COMBOBOX, QSelectStringDialog::IDC_CHOICES);
        dialog.GetChoiceBox()->GetEventHandler()->ProcessEvent(change);
        EXPECT_EQ(dialog.GetDescriptionBox()->GetValue(), ToWx(u"ゆの説明"));
        Click(dialog.FindWindow(wxID_OK));
    });
    EXPECT_EQ(nResult, wxID_OK);
    EXPECT_EQ(dialog.GetResultIndex(), 0);
    EXPECT_EQ(dialog.GetResultText(), u"ゆ");

    // A typed text that is no entry chooses nothing.
    QSelectStringDialog typed;
    typed.SetItems(u"選択", u"", {u"a", u"b"}, {});
    EXPECT_EQ(RunModal(typed, [&] {
                  typed.GetChoiceBox()->SetFocus();
                  typed.GetChoiceBox()->SelectAll();
                  TypeInto(typed.GetChoiceBox(), "zzz");
                  Click(typed.FindWindow(wxID_OK));
              }),
              wxID_OK);
    // OK still returns wxID_OK for a text that matches no entry, so a caller has to check for -1
    // before using the index.
    EXPECT_EQ(typed.GetResultIndex(), -1);
    EXPECT_TRUE(typed.GetResultText().empty());
}

TEST(SelectStringListDialog, CheckedNamesJoinTheChosenListWithTheirEarlierMarks) {
    QNameChoiceList names;
    names.m_names = {{u"A"}, {u"B"}, {u"C"}};
    // Groups hold indexes into m_names: the first shows A and B, the second C and B. B belongs to
    // both, which lets the test follow one name across groups.
    names.m_groups = {{u"家電", {0, 1}}, {u"食品", {2, 1}}};
    // A stored string is a one-character mark followed by the name. The ○ of B appears as an
    // unchecked row in the chosen list, although B is checked in the name list.
    std::vector<std::u16string> strings = {u"○B"};
    QSelectStringListDialog dialog;
    dialog.SetTexts(u"  ショップ名 選択ダイアログ", u"データショップ名", u"選択済みショップ名", u"ショップ名");
    dialog.SetData(names, &strings);
    const int nResult = RunModal(dialog, [&] {
        EXPECT_EQ(dialog.GetTitle(), ToWx(u"  ショップ名 選択ダイアログ"));
        QCheckList* pNames = dialog.GetNameList();
        ASSERT_EQ(pNames->GetItemCount(), 2);
        EXPECT_FALSE(pNames->IsItemChecked(0));  // A
        EXPECT_TRUE(pNames->IsItemChecked(1));   // B was chosen before
        ASSERT_EQ(dialog.GetChosenList()->GetItemCount(), 1);
        EXPECT_FALSE(dialog.GetChosenList()->IsItemChecked(0));

        // The user checks A by its box.
        wxRect row;
        ASSERT_TRUE(pNames->GetItemRect(0, row));
        wxUIActionSimulator simulator;
        // The row's rectangle is in client coordinates; 10 pixels from its left edge lands on the
        // check box rather than on the text.
        simulator.MouseMove(pNames->ClientToScreen(wxPoint(row.x + 10, row.y + row.height / 2)));
        PumpEvents(30);
        simulator.MouseClick();
        // The simulated click arrives through the event queue, so the test waits for the second
        // string. GetMarkedStrings shows the dialog's working list; the caller's vector changes
        // only on OK.
        ASSERT_TRUE(PumpUntil([&] { return dialog.GetMarkedStrings().size() == 2; }, 2000));
        EXPECT_EQ(dialog.GetMarkedStrings(), (std::vector<std::u16string>{u"●A", u"○B"}));
        EXPECT_EQ(strings, std::vector<std::u16string>{u"○B"}) << "changed before OK";

        // In the other group B is still checked; unchecking it removes it.
        dialog.ShowGroup(1);
        // Group 1 is {2, 1}, so its row 1 is B again: the check belongs to the name, not to the
        // row or the group.
        ASSERT_EQ(pNames->GetItemCount(), 2);
        EXPECT_TRUE(pNames->IsItemChecked(1));
        pNames->OnUserCheck(1, false);
        EXPECT_EQ(dialog.GetMarkedStrings(), std::vector<std::u16string>{u"●A"});
        Click(dialog.FindWindow(wxID_OK));
    });
    EXPECT_EQ(nResult, wxID_OK);
    EXPECT_EQ(strings, std::vector<std::u16string>{u"●A"});

    QSelectStringListDialog cancelled;
    std::vector<std::u16string> kept = {u"●B"};
    cancelled.SetData(names, &kept);
    EXPECT_EQ(RunModal(cancelled,
                       [&] {
                           // This check changes only the dialog's working list, which Cancel
                           // drops.
                           cancelled.GetNameList()->OnUserCheck(0, true);
                           Click(cancelled.FindWindow(wxID_CANCEL));
                       }),
              wxID_CANCEL);
    EXPECT_EQ(kept, std::vector<std::u16string>{u"●B"});
}

class ObjectSelectDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The global workspace holds a plain pointer to a fixture member, so TearDown must clear
        // it before the fixture is destroyed.
        g_workspace.m_pTreeImages = &m_images;
        m_images.LoadIcons(kTreeIconResources);
        QProject& project = g_workspace.m_project;
        project.Reset();
        project.InitNew();
        auto pSite = std::make_unique<QSite>();
        pSite->InitNewDefaults();
        // The pointer is taken before the move, because the project owns the site afterwards. It
        // is valid until TearDown resets the project.
        m_pSite = pSite.get();
        project.AddSite(std::move(pSite));
    }
    void TearDown() override {
        g_workspace.m_project.Reset();
        g_workspace.m_pTreeImages = nullptr;
    }
    // Chooses the object's item in the dialog's tree and presses OK.
    int Choose(QObjectSelectDialog& dialog, QNode* pObject) {
        return RunModal(dialog, [&] {
            QTreeCtrl* pTree = dialog.GetTree();
            const wxTreeItemId item = pTree->FindItemOf(pObject->GetId());
            ASSERT_TRUE(item.IsOk());
            pTree->SelectItem(item);
            PumpEvents(30);
            Click(dialog.FindWindow(wxID_OK));
        });
    }

    testing::RecordingNotifier m_notifier;
    QTreeImages m_images;
    QSite* m_pSite = nullptr;
};

TEST_F(ObjectSelectDialogTest, ReturnsAnObjectOfTheMaskAndRefusesOthers) {
    // Relies on InitNewDefaults having given the site a class with at least one menu.
    QCategory* pTop = m_pSite->m_classes.GetAt(0)->m_menus.GetAt(0);
    QObjectSelectDialog dialog;
    dialog.SetKindMask(QK_MENU | QK_PAGE);
    EXPECT_EQ(Choose(dialog, pTop), wxID_OK);
    QObjectId id = QObjectId::Null();
    EXPECT_TRUE(dialog.GetSelectedId(id));
    EXPECT_EQ(id, pTop->GetId());
    EXPECT_TRUE(m_notifier.Messages().empty());

    // A class under the mask of pages and contents.
    QObjectSelectDialog refusing;
    refusing.SetKindMask(QK_PAGE | QK_CONTENT);
    // OK on an object outside the mask ends in wxID_CANCEL, so the caller sees no difference from
    // a real cancel apart from the message.
    EXPECT_EQ(Choose(refusing, m_pSite->m_classes.GetAt(0)), wxID_CANCEL);
    // An arbitrary id that shows GetSelectedId leaves its argument alone when it returns false.
    QObjectId untouched(7, 7);
    EXPECT_FALSE(refusing.GetSelectedId(untouched));
    EXPECT_EQ(untouched, QObjectId(7, 7));
    ASSERT_EQ(m_notifier.Messages().size(), 1u);
    EXPECT_EQ(m_notifier.Messages()[0].text,
              u"選択されたオブジェクトが不正です。\r\n選択可能なオブジェクトは\r\nページ\r\nコンテンツ\r\n\t\tのみです。");

    // Nothing selected.
    m_notifier.Clear();
    QObjectSelectDialog nothing;
    nothing.SetKindMask(QK_DATASET);
    EXPECT_EQ(RunModal(nothing,
                       [&] {
                           // Removes any selection the tree has, so that OK finds none.
                           nothing.GetTree()->UnselectAll();
                           PumpEvents(20);
                           Click(nothing.FindWindow(wxID_OK));
                       }),
              wxID_CANCEL);
    ASSERT_EQ(m_notifier.Messages().size(), 1u);
    EXPECT_EQ(m_notifier.Messages()[0].text, u"選択オブジェクトが取得できませんでした。");
}

TEST_F(ObjectSelectDialogTest, ARootLimitsTheTreeToItsSubtree) {
    QObjectSelectDialog dialog;
    dialog.SetRoot(m_pSite->m_classes.GetAt(0));
    dialog.SetKindMask(QK_MENU);
    RunModal(dialog, [&] {
        // The project lies above the chosen root and must be missing from the tree, while the root
        // itself is still an item.
        EXPECT_FALSE(dialog.GetTree()->FindItemOf(g_workspace.m_project.GetId()).IsOk());
        EXPECT_TRUE(dialog.GetTree()->FindItemOf(m_pSite->m_classes.GetAt(0)->GetId()).IsOk());
        Click(dialog.FindWindow(wxID_CANCEL));
    });
}

}  // namespace
}  // namespace zelk
