// The data object form in the real main window: it shows the id and the
// name, renames the object as typed, keeps its other rows hidden though
// bound, and names the preview templates of the data set editors.

#include "forms/QDataEditForm.h"
#include "frame/controls/QComboBox.h"
#include "frame/controls/QStringEdit.h"
#include "model/QClass.h"
#include "model/QData.h"
#include "tests/forms/PropertyFormsTest.h"

namespace zelk {
namespace {

using testing::PumpUntil;

using DataEditFormTest = testing::PropertyFormsTest;

TEST_F(DataEditFormTest, ShowsTheIdAndNameAndWritesNothing) {
    QData* pData = AddData();
    pData->SetTitle(u"アクセス");
    StartUnchanged();
    auto* pForm = SelectAndShow<QDataEditForm>(pData);
    ASSERT_NE(pForm, nullptr);
    EXPECT_EQ(FromWx(pForm->GetIdEdit()->GetValue()), pData->GetId().ToString());
    EXPECT_EQ(FromWx(pForm->GetNameEdit()->GetValue()), pData->GetName());
    EXPECT_EQ(FromWx(pForm->GetAccessNameEdit()->GetValue()), u"アクセス") << "hidden, bound all the same";
    EXPECT_TRUE(NothingWritten());

    // Nothing but the id and the name is offered.
    const int visible[] = {QDataEditForm::IDC_ID_TITLE, QDataEditForm::IDC_ID, QDataEditForm::IDC_NAME_TITLE,
                           QDataEditForm::IDC_NAME};
    for (wxWindow* pChild : pForm->GetChildren()) {
        const bool bOffered = std::find(std::begin(visible), std::end(visible), pChild->GetId()) != std::end(visible);
        EXPECT_EQ(pChild->IsShown(), bOffered) << pChild->GetId();
        EXPECT_EQ(pChild->IsEnabled(), bOffered) << pChild->GetId();
    }
    SaveScreenshot("data-form");
}

TEST_F(DataEditFormTest, TheNameAndTheDataSourceAreWrittenAtOnce) {
    QData* pData = AddData();
    auto* pForm = SelectAndShow<QDataEditForm>(pData);
    ASSERT_NE(pForm, nullptr);

    StartUnchanged();
    TypeInto(pForm->GetNameEdit(), "Q");
    ASSERT_TRUE(PumpUntil([&] { return pData->GetName().ends_with(u"Q"); }, 2000));
    EXPECT_EQ(m_pTree->GetItemText(Item(pData)), ToWx(pData->GetName()));
    EXPECT_TRUE(m_doc.IsModified());

    // The data format row is hidden, but its list is bound to the source.
    QComboBox* pFormat = pForm->GetFormatCombo();
    ASSERT_EQ(pFormat->GetCount(), 2u);
    EXPECT_EQ(pFormat->GetSelection(), 1) << "a new data object is of the Zelmart source";
    StartUnchanged();
    pFormat->OnUserSelection(0);
    EXPECT_EQ(pData->GetSourceBits(), QDATA_SOURCE_COMMON);
    EXPECT_TRUE(m_doc.IsModified());
}

TEST(DataPreviewPathsTest, AreInThePreviewFolderOfTheRootWithSingleSeparators) {
    const struct {
        const char16_t* root;
        const char16_t* data;
        const char16_t* list;
    } cases[] = {
        {u"C:\\App", u"C:\\App\\other\\preview\\data_preview.html", u"C:\\App\\other\\preview\\data_list_preview.html"},
        {u"\\home\\u\\zelk\\", u"\\home\\u\\zelk\\other\\preview\\data_preview.html",
         u"\\home\\u\\zelk\\other\\preview\\data_list_preview.html"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetDataPreviewPath(c.root), c.data);
        EXPECT_EQ(GetDataListPreviewPath(c.root), c.list);
    }
}

}  // namespace
}  // namespace zelk
