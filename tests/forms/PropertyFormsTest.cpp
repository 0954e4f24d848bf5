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

#include <gdk/gdk.h>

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
    // The template a page has once it was built: selecting the content
    // builds its page for the content editor's preview.
    pPage->SetTemplateName(u"標準.html");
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

// Read straight from the display's root window: a screen device context
// of the toolkit may hand back what an earlier test's window showed.
void PropertyFormsTest::SaveScreenshot(const std::string& name) {
    const std::string artifacts = TestProgramFolder() + "/artifacts";
    std::filesystem::create_directories(artifacts);
    PumpEvents(150);
    m_pFrame->Update();
    const wxRect rect = m_pFrame->GetScreenRect();
    GdkPixbuf* pPixbuf =
        gdk_pixbuf_get_from_window(gdk_get_default_root_window(), rect.x, rect.y, rect.width, rect.height);
    ASSERT_NE(pPixbuf, nullptr);
    const std::string path = artifacts + "/" + name + ".png";
    EXPECT_TRUE(gdk_pixbuf_save(pPixbuf, path.c_str(), "png", nullptr, nullptr));
    g_object_unref(pPixbuf);
}

}  // namespace zelk::testing
