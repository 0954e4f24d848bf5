#include "tests/forms/PropertyFormsTest.h"

#include "forms/QContentEditForm.h"
#include "forms/QDataEditForm.h"
#include "forms/QDataSetEditForm.h"
#include "forms/QPageEditForm.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QNodeKinds.h"
#include "model/QPage.h"

namespace zelk::testing {

void PropertyFormsTest::SetUp() {
    // The pane makes its forms when the main window is made.
    SetPropertyFormMaker(QK_PAGE, MakePageEditForm);
    SetPropertyFormMaker(QK_CONTENT, MakeContentEditForm);
    SetPropertyFormMaker(QK_DATA, MakeDataEditForm);
    SetPropertyFormMaker(QK_DATASET, MakeDataSetEditForm);
    MainWindowTest::SetUp();
}

void PropertyFormsTest::TearDown() { MainWindowTest::TearDown(); }

QContent* PropertyFormsTest::AddContent() {
    QPage* pPage = AddPageToTop();
    ContextCommand(pPage, ID_TREE_PAGE_NEW_CONTENT);
    return pPage->m_contents.GetAt(pPage->m_contents.GetCount() - 1);
}

QData* PropertyFormsTest::AddData() {
    QClass* pDataClass = Site()->m_classes.GetAt(2);
    ContextCommand(pDataClass, ID_TREE_CLASS_NEW_DATA);
    return pDataClass->m_data.GetAt(pDataClass->m_data.GetCount() - 1);
}

QDataSet* PropertyFormsTest::AddDataSet() {
    QData* pData = AddData();
    ContextCommand(pData, ID_TREE_DATA_NEW_DATASET);
    return pData->m_dataSets.GetAt(pData->m_dataSets.GetCount() - 1);
}

void PropertyFormsTest::SaveScreenshot(const std::string& name) {
    const std::string artifacts = TestProgramFolder() + "/artifacts";
    std::filesystem::create_directories(artifacts);
    EXPECT_TRUE(SaveWindowScreenshot(m_pFrame, artifacts + "/" + name + ".png"));
}

}  // namespace zelk::testing
