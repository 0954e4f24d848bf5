// The content form in the real main window: showing a content writes
// nothing, its kind switches the data rows on and off, the template and the
// placement area are written at once, the records-per-page count takes only
// a count, and the data set is chosen in the object dialog.

#include "forms/QContentEditForm.h"
#include "forms/QObjectSelectDialog.h"
#include "frame/QTreeCtrl.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QCheckButton.h"
#include "frame/controls/QComboBox.h"
#include "frame/controls/QStringEdit.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QPage.h"
#include "tests/forms/PropertyFormsTest.h"

#include <wx/app.h>
#include <wx/spinbutt.h>

namespace zelk {
namespace {

using testing::PumpEvents;
using testing::PumpUntil;

// Drives the content form through its own controls and checks each step against the model object
// and the document's modified flag. A test adds a content, selects it in the tree to get the form,
// calls StartUnchanged so that earlier setup does not count as a change, and then acts. A test
// that opens the object dialog must queue its answer first, because the call that opens the dialog
// returns only once the dialog is closed.
class ContentEditFormTest : public testing::PropertyFormsTest {
protected:
    // Answers the object dialog that the next action opens: chooses the
    // object (or cancels when it is null).
    void AnswerObjectDialog(const QNode* pChoice) {
        // Queued rather than run here: the caller goes on to open the modal dialog, and the
        // dialog's own event loop then runs this answer.
        wxTheApp->CallAfter([this, pChoice] {
            QObjectSelectDialog* pDialog = nullptr;
            PumpUntil([&] {
                for (wxWindow* pWindow : wxTopLevelWindows)
                    if ((pDialog = dynamic_cast<QObjectSelectDialog*>(pWindow)) && pDialog->IsShownOnScreen())
                        return true;
                // The cast may have left a dialog here that is not on the screen. Without the
                // reset, a timeout could pass the null check below with that hidden dialog.
                pDialog = nullptr;
                return false;
            }, 3000);
            ASSERT_NE(pDialog, nullptr);
            if (!pChoice) {
                pDialog->EndModal(wxID_CANCEL);
                return;
            }
            QTreeCtrl* pTree = pDialog->GetTree();
            pTree->SelectItem(pTree->FindItemOf(pChoice->GetId()));
            PumpEvents(30);
            Click(pDialog->FindWindow(wxID_OK));
            // If the click on OK left the dialog open, it is ended with another code, so that the
            // waiting test fails at its checks instead of hanging in the modal loop.
            if (pDialog->IsModal()) pDialog->EndModal(wxID_ABORT);
        });
    }
    // Not the opposite of DataRowsDisabled: with only some of the four controls enabled both
    // return false, so a half-switched form fails either check.
    static bool DataRowsEnabled(QContentEditForm* pForm) {
        return pForm->GetDataSetEdit()->IsEnabled() && pForm->GetSelectDataSetButton()->IsEnabled() &&
               pForm->GetPageCountEdit()->IsEnabled() && pForm->GetPageCountSpin()->IsEnabled();
    }
    static bool DataRowsDisabled(QContentEditForm* pForm) {
        return !pForm->GetDataSetEdit()->IsEnabled() && !pForm->GetSelectDataSetButton()->IsEnabled() &&
               !pForm->GetPageCountEdit()->IsEnabled() && !pForm->GetPageCountSpin()->IsEnabled();
    }
};

TEST_F(ContentEditFormTest, SelectingAContentShowsItAndWritesNothing) {
    QContent* pContent = AddContent();
    // Comes after the content is added and before it is selected, so that the final check covers
    // the showing alone.
    StartUnchanged();
    auto* pForm = SelectAndShow<QContentEditForm>(pContent);
    ASSERT_NE(pForm, nullptr);
    EXPECT_EQ(FromWx(pForm->GetIdEdit()->GetValue()), pContent->GetId().ToString());
    EXPECT_EQ(FromWx(pForm->GetNameEdit()->GetValue()), pContent->GetName());
    EXPECT_EQ(FromWx(pForm->GetTitleEdit()->GetValue()), pContent->GetTitle());
    EXPECT_EQ(pForm->GetKindCombo()->GetStringSelection(), ToWx(u"一般・コンテンツ"));
    EXPECT_GT(pForm->GetTemplateCombo()->GetCount(), 1u);
    EXPECT_EQ(pForm->GetTemplateCombo()->GetStringSelection(), ToWx(pContent->GetTemplateName()));
    EXPECT_TRUE(pForm->GetEnabledButton()->IsShown());
    // The count is shown even for a general content, whose data rows are disabled.
    EXPECT_EQ(FromWx(pForm->GetPageCountEdit()->GetValue()), u"4");
    EXPECT_TRUE(DataRowsDisabled(pForm));
    EXPECT_TRUE(NothingWritten());
    SaveScreenshot("content-form");
}

TEST_F(ContentEditFormTest, TheKindSwitchesTheDataRowsAndKeepsTheDataSet) {
    QContent* pContent = AddContent();
    // The id belongs to no data set made here; the test only asks whether the stored value
    // survives the switching.
    const QObjectId dataSetId(7, 7);
    pContent->SetDataSetId(dataSetId);
    auto* pForm = SelectAndShow<QContentEditForm>(pContent);
    ASSERT_NE(pForm, nullptr);

    StartUnchanged();
    // Setting the selection from code sends no wx selection event, so the user's pick is reported
    // by the separate OnUserSelection call.
    pForm->GetKindCombo()->SetSelection(1);
    pForm->GetKindCombo()->OnUserSelection(1);
    EXPECT_TRUE(pContent->IsDataContent());
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_TRUE(DataRowsEnabled(pForm));
    EXPECT_EQ(pForm->GetKindCombo()->GetStringSelection(), ToWx(u"データ・コンテンツ"));

    pForm->GetKindCombo()->SetSelection(0);
    pForm->GetKindCombo()->OnUserSelection(0);
    EXPECT_TRUE(pContent->IsGeneralContent());
    EXPECT_TRUE(DataRowsDisabled(pForm));
    // Going back to the general kind disables the rows but leaves the reference, so a later switch
    // to data content finds it again.
    EXPECT_EQ(pContent->GetDataSetId(), dataSetId);
}

TEST_F(ContentEditFormTest, TemplateAndPlacementAreaAreWrittenAtOnce) {
    QContent* pContent = AddContent();
    auto* pForm = SelectAndShow<QContentEditForm>(pContent);
    ASSERT_NE(pForm, nullptr);
    QComboBox* pTemplates = pForm->GetTemplateCombo();
    // Gives an index that differs from the current one: 0 becomes 1, 3 becomes 0, and no selection
    // (-1) becomes 0.
    const int nOther = pTemplates->GetSelection() == 0 ? 1 : 0;
    const std::u16string other = FromWx(pTemplates->GetString(nOther));

    StartUnchanged();
    pTemplates->SetSelection(nOther);
    pTemplates->OnUserSelection(nOther);
    EXPECT_EQ(pContent->GetTemplateName(), other);
    EXPECT_TRUE(m_doc.IsModified());
    // The placement areas are those of the new template.
    ASSERT_EQ(pForm->GetAreaCombo()->GetCount(), pContent->m_choices.size());
    // The counts were asserted equal just before, which keeps every index valid in both lists.
    for (size_t i = 0; i < pContent->m_choices.size(); ++i)
        EXPECT_EQ(FromWx(pForm->GetAreaCombo()->GetString(static_cast<unsigned>(i))), pContent->m_choices[i]);

    // A template with more than one area lets the area be chosen.
    for (unsigned n = 0; n < pTemplates->GetCount() && pContent->m_choices.size() < 2; ++n) {
        // Each pick refills m_choices, which the loop condition reads again, so the loop stops at
        // the first template with two areas.
        pTemplates->SetSelection(static_cast<int>(n));
        pTemplates->OnUserSelection(static_cast<int>(n));
    }
    if (pContent->m_choices.size() >= 2) {
        // The template picks have already modified the document; only a fresh start lets the flag
        // speak for the area.
        StartUnchanged();
        pForm->GetAreaCombo()->SetSelection(1);
        pForm->GetAreaCombo()->OnUserSelection(1);
        EXPECT_EQ(pContent->GetChoiceIndex(), 1);
        EXPECT_TRUE(m_doc.IsModified()) << "a new placement area is a change of the project";
    }
}

TEST_F(ContentEditFormTest, TheRecordsPerPageCountTakesOnlyACount) {
    QContent* pContent = AddContent();
    // Set before the form is shown, because the count edit is disabled for a general content.
    pContent->SetDataContent();
    auto* pForm = SelectAndShow<QContentEditForm>(pContent);
    ASSERT_NE(pForm, nullptr);
    QStringEdit* pCount = pForm->GetPageCountEdit();

    StartUnchanged();
    pCount->SetValue("12");
    EXPECT_EQ(pContent->GetPageDataCount(), 12);
    EXPECT_TRUE(m_doc.IsModified()) << "a new count is a change of the project";

    // The spin writes its number through the edit, within 1 to 1000.
    wxSpinButton* pSpin = pForm->GetPageCountSpin();
    EXPECT_EQ(pSpin->GetMin(), 1);
    EXPECT_EQ(pSpin->GetMax(), 1000);
    wxSpinEvent spin(wxEVT_SPIN, pSpin->GetId());
    spin.SetEventObject(pSpin);
    spin.SetPosition(1000);
    // ProcessEvent runs the handlers before it returns, so the model can be checked without
    // pumping events.
    pSpin->GetEventHandler()->ProcessEvent(spin);
    EXPECT_EQ(pContent->GetPageDataCount(), 1000);

    // A text that is no count is refused and the count shown again.
    m_notifier.Clear();
    // The edit must hold the focus first: the refusal is expected when the focus moves on to the
    // name edit, not while the text is entered.
    pCount->SetFocus();
    PumpEvents(30);
    pCount->SetValue("abc");
    EXPECT_EQ(pContent->GetPageDataCount(), 1000);
    pForm->GetNameEdit()->SetFocus();
    // Stops the test when no message came, since the next line reads the first one.
    ASSERT_TRUE(PumpUntil([&] { return !m_notifier.Messages().empty(); }, 2000));
    EXPECT_NE(m_notifier.Messages()[0].text.find(u"データ数MAX/ページ"), std::u16string::npos);
    EXPECT_EQ(FromWx(pCount->GetValue()), u"1000");
}

TEST_F(ContentEditFormTest, ADataSetIsChosenInTheDialogAndCancelChangesNothing) {
    QDataSet* pDataSet = AddDataSet();
    QContent* pContent = AddContent();
    pContent->SetDataContent();
    auto* pForm = SelectAndShow<QContentEditForm>(pContent);
    ASSERT_NE(pForm, nullptr);
    EXPECT_EQ(pForm->GetDataSetEdit()->GetValue(), "");

    AnswerObjectDialog(nullptr);
    pForm->OnSelectDataSet();
    EXPECT_TRUE(pContent->GetDataSetId().IsNull());

    StartUnchanged();
    AnswerObjectDialog(pDataSet);
    // Returns after the queued answer has closed the dialog, so the results can be read at once.
    pForm->OnSelectDataSet();
    EXPECT_EQ(pContent->GetDataSetId(), pDataSet->GetId());
    EXPECT_EQ(FromWx(pForm->GetDataSetEdit()->GetValue()), pDataSet->GetName());
    EXPECT_TRUE(m_doc.IsModified()) << "the choice must not be lost at close";

    // Shown again, the form names the data set.
    m_pTree->SelectItem(Item(Site()));
    PumpEvents(50);
    // The form is fetched anew, as the selection of the site in between took the content off
    // display.
    pForm = SelectAndShow<QContentEditForm>(pContent);
    EXPECT_EQ(FromWx(pForm->GetDataSetEdit()->GetValue()), pDataSet->GetName());
}

}  // namespace
}  // namespace zelk
