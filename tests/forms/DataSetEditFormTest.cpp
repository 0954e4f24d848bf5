// The data set form in the real main window: it shows the id, the name and
// the record count of the first query, renames the data set as typed, binds
// its hidden filter kind, and its button answers by the filter kind of the
// data set selected in the tree (the SQL kind opens its editor).

#include "forms/QDataSetEditForm.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QComboBox.h"
#include "frame/controls/QStringEdit.h"
#include "model/QClass.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/util/QTextEncoding.h"
#include "productdata/ui/QSQLEditDialog.h"
#include "productdata/ui/QZelkSqlEditDialog.h"
#include "tests/forms/FormTestSupport.h"
#include "tests/forms/PropertyFormsTest.h"

#include <wx/timer.h>
#include <wx/toplevel.h>

namespace zelk {
namespace {

using testing::PumpEvents;
using testing::PumpUntil;

using DataSetEditFormTest = testing::PropertyFormsTest;

TEST_F(DataSetEditFormTest, ShowsTheIdNameAndRecordCountAndWritesNothing) {
    QDataSet* pDataSet = AddDataSet();
    StartUnchanged();
    auto* pForm = SelectAndShow<QDataSetEditForm>(pDataSet);
    ASSERT_NE(pForm, nullptr);
    EXPECT_EQ(FromWx(pForm->GetIdEdit()->GetValue()), pDataSet->GetId().ToString());
    EXPECT_EQ(FromWx(pForm->GetNameEdit()->GetValue()), pDataSet->GetName());
    EXPECT_EQ(FromWx(pForm->GetRecordCountEdit()->GetValue()), u"未設定") << "a new data set has no query";
    EXPECT_FALSE(pForm->GetAccessNameEdit()->IsShown());
    EXPECT_FALSE(pForm->GetKindCombo()->IsShown());
    EXPECT_TRUE(NothingWritten());
    SaveScreenshot("dataset-form");

    // With a query that found nothing (no product database here).
    pDataSet->AddQuery();
    m_pTree->SelectItem(Item(Site()));
    PumpEvents(50);
    pForm = SelectAndShow<QDataSetEditForm>(pDataSet);
    EXPECT_EQ(FromWx(pForm->GetRecordCountEdit()->GetValue()), u"レコード数 0 件");
}

TEST_F(DataSetEditFormTest, TheNameAndTheFilterKindAreWrittenAtOnce) {
    QDataSet* pDataSet = AddDataSet();
    auto* pForm = SelectAndShow<QDataSetEditForm>(pDataSet);
    ASSERT_NE(pForm, nullptr);

    StartUnchanged();
    TypeInto(pForm->GetNameEdit(), "Z");
    ASSERT_TRUE(PumpUntil([&] { return pDataSet->GetName().ends_with(u"Z"); }, 2000));
    EXPECT_EQ(m_pTree->GetItemText(Item(pDataSet)), ToWx(pDataSet->GetName()));
    EXPECT_TRUE(m_doc.IsModified());

    StartUnchanged();
    pForm->GetAccessNameEdit()->SetValue("access");
    EXPECT_EQ(pDataSet->GetTitle(), u"access");
    EXPECT_TRUE(m_doc.IsModified());

    // Under a Zelmart data object the kinds are Zelmart, SQL, simple.
    QComboBox* pKind = pForm->GetKindCombo();
    ASSERT_EQ(pKind->GetCount(), 3u);
    EXPECT_EQ(pKind->GetSelection(), 0);
    StartUnchanged();
    pKind->OnUserSelection(1);
    EXPECT_EQ(pDataSet->GetFilterKind(), QDATASET_SQL);
    EXPECT_TRUE(m_doc.IsModified());
}

TEST_F(DataSetEditFormTest, TheFilterButtonAnswersByTheKindOfTheSelectedDataSet) {
    QDataSet* pDataSet = AddDataSet();
    auto* pForm = SelectAndShow<QDataSetEditForm>(pDataSet);
    ASSERT_NE(pForm, nullptr);
    const struct {
        std::uint32_t nKind;
        bool bSqlEditor;
        bool bFilterEditor;
    } cases[] = {
        // The SQL editor first: it opens on the default text of a data set
        // without a query.
        {QDATASET_SQL, true, false},
        {QDATASET_ZELMART, false, true},
        {QDATASET_SIMPLE, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nKind);
        ASSERT_TRUE(pDataSet->SetFilterKind(c.nKind));
        m_notifier.Clear();
        bool bSqlEditorShown = false;
        if (c.bSqlEditor)
            testing::AnswerNextDialog<QSQLEditDialog>([&](QSQLEditDialog& dialog) {
                bSqlEditorShown = true;
                EXPECT_EQ(FromWx(dialog.GetQueryEdit()->GetValue()), u"SELECT * FROM 商品;");
                testing::PressButton(dialog, wxID_OK);
            });
        // The product filter editor opens modally; it is closed once shown.
        // A timer looks for it, since the editor makes its web views before
        // its modal loop runs.
        bool bFilterEditorShown = false;
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            for (wxWindow* pWindow : wxTopLevelWindows) {
                auto* pEditor = dynamic_cast<QZelkSqlEditDialog*>(pWindow);
                if (!pEditor || !pEditor->IsModal()) continue;
                timer.Stop();
                bFilterEditorShown = pEditor->GetModel().GetDataSet() == pDataSet;
                pEditor->EndModal(wxID_CANCEL);
                return;
            }
        });
        if (c.bFilterEditor) timer.Start(50);
        pForm->OnEditFilter();
        EXPECT_EQ(bSqlEditorShown, c.bSqlEditor);
        EXPECT_EQ(bFilterEditorShown, c.bFilterEditor);
        // Running the editor's search over a data source without a product
        // database may say so (once per data source); no kind is refused.
        for (const auto& message : m_notifier.Messages())
            EXPECT_EQ(message.text.find(u"まだこの版には入っていません"), std::u16string::npos) << WideToUtf8(message.text);
    }
    // The editor gave the data set its first query, and the form counts it.
    EXPECT_EQ(FromWx(pForm->GetRecordCountEdit()->GetValue()), u"レコード数 0 件");

    // With the selection moved away the button does nothing.
    ASSERT_TRUE(pDataSet->SetFilterKind(QDATASET_SQL));
    m_pTree->SelectItem(Item(Site()));
    PumpEvents(50);
    m_notifier.Clear();
    pForm->OnEditFilter();
    EXPECT_TRUE(m_notifier.Messages().empty());
}

}  // namespace
}  // namespace zelk
