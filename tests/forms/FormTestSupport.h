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

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace zelk::testing {

// Once a modal dialog of the class shows, runs the user's actions on it;
// a dialog they leave open is cancelled, so that a failing test cannot hang.
template <class Dialog>
void AnswerNextDialog(std::function<void(Dialog&)> actions) {
    wxTheApp->CallAfter([actions] {
        Dialog* pDialog = nullptr;
        PumpUntil(
            [&] {
                for (wxWindow* pWindow : wxTopLevelWindows)
                    if (auto* p = dynamic_cast<Dialog*>(pWindow); p && p->IsModal() && p->IsShownOnScreen())
                        pDialog = p;
                return pDialog != nullptr;
            },
            3000);
        if (!pDialog) {
            ADD_FAILURE() << "no dialog appeared";
            return;
        }
        PumpEvents(50);
        actions(*pDialog);
        PumpEvents(50);
        if (pDialog->IsModal()) {
            ADD_FAILURE() << "the dialog was still open";
            pDialog->EndModal(wxID_CANCEL);
        }
    });
}

// Answers the next modal dialog of the class from a timer that looks for it
// without waiting itself (a wait would run the dialog's own loop inside
// it), so that it also finds a dialog opened from a posted click or after
// another one closed. Without an answer the dialog must not appear: one
// that does is a failure and is cancelled, and the timer stops looking
// soon. A dialog the answer leaves open is a failure and is cancelled.
class DialogAnswer : public wxTimer {
public:
    template <class Dialog>
    static std::unique_ptr<DialogAnswer> For(std::function<void(Dialog&)> answer) {
        auto p = std::make_unique<DialogAnswer>();
        p->Arm<Dialog>(std::move(answer));
        return p;
    }

    template <class Dialog>
    void Arm(std::function<void(Dialog&)> answer) {
        m_nTries = 0;
        m_bDone = false;
        m_nMaxTries = answer ? 100 : 10;
        m_body = [this, answer] {
            Dialog* pDialog = nullptr;
            for (wxWindow* pWindow : wxTopLevelWindows)
                if (auto* p = dynamic_cast<Dialog*>(pWindow); p && p->IsModal()) pDialog = p;
            if (!pDialog) {
                if (++m_nTries < m_nMaxTries) StartOnce(50);
                else if (answer) ADD_FAILURE() << "no dialog appeared";
                return;
            }
            PumpEvents(50);
            if (answer) answer(*pDialog);
            else ADD_FAILURE() << "a dialog appeared that should not";
            PumpEvents(50);
            if (pDialog->IsModal()) {
                if (answer) ADD_FAILURE() << "the dialog was still open";
                pDialog->EndModal(wxID_CANCEL);
            }
            m_bDone = true;
        };
        StartOnce(50);
    }

    // The answer ran, or the timer gave up looking.
    bool IsDone() const { return m_bDone || m_nTries >= m_nMaxTries; }
    void Notify() override { m_body(); }

private:
    std::function<void()> m_body;
    int m_nTries = 0;
    int m_nMaxTries = 0;
    bool m_bDone = false;
};

// A press of the dialog's button, as its click sends it.
inline void PressButton(wxDialog& dialog, int nId) {
    wxCommandEvent press(wxEVT_BUTTON, nId);
    press.SetEventObject(dialog.FindWindow(nId));
    dialog.GetEventHandler()->ProcessEvent(press);
}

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

    // The form as its widgets draw themselves, into an image of its own:
    // what the screen shows may lag behind in the virtual display.
    static void SaveScreenshot(wxWindow* pWindow, const std::string& name) {
        const std::string artifacts = TestProgramFolder() + "/artifacts";
        std::filesystem::create_directories(artifacts);
        PumpEvents(100);
        auto* pWidget = static_cast<GtkWidget*>(pWindow->GetHandle());
        const wxSize size = pWindow->GetSize();
        ASSERT_TRUE(pWidget && size.x > 0 && size.y > 0) << name;
        cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.x, size.y);
        cairo_t* pCairo = cairo_create(pSurface);
        cairo_set_source_rgb(pCairo, 1, 1, 1);
        cairo_paint(pCairo);
        gtk_widget_draw(pWidget, pCairo);
        cairo_destroy(pCairo);
        const std::string path = artifacts + "/" + name + ".png";
        EXPECT_EQ(cairo_surface_write_to_png(pSurface, path.c_str()), CAIRO_STATUS_SUCCESS) << path;
        cairo_surface_destroy(pSurface);
    }

    QPropertyView* m_pProperties = nullptr;
};

}  // namespace zelk::testing
