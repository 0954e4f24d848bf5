#pragma once
// The fixture of the property form tests: the real main window with the
// forms of pages, contents, data objects and data sets installed in its
// property pane, and helpers that select an object as the user would and
// drive the form's fields through the display.

#include "frame/QPaneForms.h"
#include "frame/QPropertyView.h"
#include "frame/WxText.h"
#include "model/QNode.h"
#include "tests/frame/MainWindowFixture.h"

#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <string>

namespace zelk {
class QContent;
class QData;
class QDataSet;
}  // namespace zelk

namespace zelk::testing {

class PropertyFormsTest : public MainWindowTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Selects the object's tree item and waits until the pane shows the
    // form of its kind; the form's window.
    template <class Form>
    Form* SelectAndShow(const QNode* pObject) {
        m_pTree->SelectItem(Item(pObject));
        const bool bShown = PumpUntil([&] {
            QPropertyForm* pForm = m_pFrame->GetPropertyView()->GetCurrentForm();
            return pForm && m_pFrame->GetPropertyView()->GetLastObjectId() == pObject->GetId() &&
                   pForm->GetFormWindow()->IsShownOnScreen();
        });
        EXPECT_TRUE(bShown);
        return dynamic_cast<Form*>(m_pFrame->GetPropertyView()->GetCurrentForm());
    }

    // New objects made through the tree's context menu: a content on a new
    // page of the top menu, a data object in the site's data class, a data
    // set under a new data object.
    QContent* AddContent();
    QData* AddData();
    QDataSet* AddDataSet();

    // Types the text at the end of the field, through the keyboard.
    static void TypeInto(wxTextCtrl* pEdit, const char* text) {
        pEdit->SetFocus();
        pEdit->SetInsertionPointEnd();
        PumpEvents(30);
        wxUIActionSimulator simulator;
        simulator.Text(text);
        PumpEvents(60);
    }
    static void PressKey(wxWindow* pField, int nKey) {
        pField->SetFocus();
        PumpEvents(30);
        wxUIActionSimulator simulator;
        simulator.Char(nKey);
        PumpEvents(60);
    }

    // The modified flag off and the change count remembered.
    void StartUnchanged() {
        m_doc.SetModifiedFlag(false);
        m_nChanges = QNode::GetChangeCount();
    }
    bool NothingWritten() const { return QNode::GetChangeCount() == m_nChanges && !m_doc.IsModified(); }

    // Saves a screenshot of the main window into artifacts/ of the build
    // folder.
    void SaveScreenshot(const std::string& name);

    std::uint64_t m_nChanges = 0;
};

}  // namespace zelk::testing
