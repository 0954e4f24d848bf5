#pragma once
// What the property form tests share: the main window with the real
// editing forms in its property pane, selection as the user makes it,
// typing through the display, and a screenshot of a form.

#include "forms/QCategoryEditForm.h"
#include "forms/QProjectEditForm.h"
#include "forms/QSiteEditForm.h"
#include "frame/QPropertyView.h"
#include "model/QNodeKinds.h"
#include "tests/frame/MainWindowFixture.h"

#include <wx/uiaction.h>

#include <filesystem>
#include <string>

namespace zelk::testing {

class PropertyFormTest : public MainWindowTest {
protected:
    void SetUp() override {
        // Installed before the pane is made, whatever another test left.
        SetPropertyFormMaker(QK_PROJECT, MakeProjectEditForm);
        SetPropertyFormMaker(QK_SITE, MakeSiteEditForm);
        SetPropertyFormMaker(QK_MENU, MakeCategoryEditForm);
        MainWindowTest::SetUp();
        m_pProperties = m_pFrame->GetPropertyView();
    }

    // Selects the object's item as a click would and waits for the pane.
    void Select(const QNode* pObject) {
        m_pTree->SelectItem(Item(pObject));
        ASSERT_TRUE(PumpUntil([&] { return m_pProperties->GetLastObjectId() == pObject->GetId(); }));
        PumpEvents(30);
    }

    template <class Form>
    Form* ShownForm() const {
        QPropertyForm* pForm = m_pProperties->GetCurrentForm();
        if (!pForm || !pForm->GetFormWindow()->IsShown()) return nullptr;
        return dynamic_cast<Form*>(pForm);
    }

    // Puts the caret at the end of the edit and types the keys.
    static void TypeInto(wxTextCtrl* pEdit, const char* keys) {
        pEdit->SetFocus();
        pEdit->SetInsertionPointEnd();
        PumpEvents(30);
        wxUIActionSimulator simulator;
        simulator.Text(keys);
        PumpEvents(60);
    }
    static void PressKey(wxWindow* pFocus, int nKey) {
        pFocus->SetFocus();
        PumpEvents(30);
        wxUIActionSimulator simulator;
        simulator.Char(nKey);
        PumpEvents(60);
    }

    static void SaveScreenshot(wxWindow* pWindow, const std::string& name) {
        const std::string artifacts = TestProgramFolder() + "/artifacts";
        std::filesystem::create_directories(artifacts);
        // What the screen shows, once the newly shown form has painted.
        wxGetTopLevelParent(pWindow)->Refresh();
        wxGetTopLevelParent(pWindow)->Update();
        PumpEvents(400);
        EXPECT_TRUE(SaveWindowScreenshot(pWindow, artifacts + "/" + name + ".png")) << name;
    }

    QPropertyView* m_pProperties = nullptr;
};

}  // namespace zelk::testing
