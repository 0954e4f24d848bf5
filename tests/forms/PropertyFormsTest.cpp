#include "tests/forms/PropertyFormsTest.h"

#include "forms/QContentEditForm.h"
#include "forms/QDataEditForm.h"
#include "forms/QDataSetEditForm.h"
#include "forms/QPageEditForm.h"
#include "model/QNodeKinds.h"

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

void PropertyFormsTest::SaveScreenshot(const std::string& name) {
    const std::string artifacts = TestProgramFolder() + "/artifacts";
    std::filesystem::create_directories(artifacts);
    EXPECT_TRUE(SaveWindowScreenshot(m_pFrame, artifacts + "/" + name + ".png"));
}

}  // namespace zelk::testing
