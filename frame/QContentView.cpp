/*
 * Turns each selection into a choice between two child forms that are made once in the constructor
 * and afterwards only hidden, shown and given another object. OnObjectSelected drops repeats,
 * looks the identifier up in the current project and passes the result to ShowObject, which hides
 * both forms before it shows one. Either form can be absent when no maker is installed, so each
 * use tests its pointer first. OnSize resizes hidden forms too.
 */
#include "frame/QContentView.h"

#include "frame/QPaneForms.h"
#include "model/QNodeCast.h"
#include "model/QWorkspace.h"

namespace zelk {

namespace {

void HideAndDisable(wxWindow* pWindow) {
    if (!pWindow) return;
    pWindow->Hide();
    pWindow->Disable();
}

void ShowInClient(wxWindow* pWindow, wxWindow* pPane) {
    pWindow->SetSize(pPane->GetClientSize());
    pWindow->Enable();
    pWindow->Show();
}

}  // namespace

wxBEGIN_EVENT_TABLE(QContentView, wxPanel)
    EVT_QM_OBJECT_SELECTED(QContentView::OnObjectSelected)
    EVT_SIZE(QContentView::OnSize)
wxEND_EVENT_TABLE()

QContentView::QContentView(wxWindow* pParent, wxWindowID id)
    : wxPanel(pParent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER) {
    // Must run before the makers are fetched: a form whose maker is not found here is not made
    // later.
    InstallEditingForms();
    if (const QContentEditorMaker* pMaker = GetContentEditorMaker()) m_pEditor = (*pMaker)(this);
    if (const QStyleImageFormMaker* pMaker = GetStyleImageFormMaker()) m_pStyleImageForm = (*pMaker)(this);
    if (m_pEditor) HideAndDisable(m_pEditor->GetFormWindow());
    if (m_pStyleImageForm) HideAndDisable(m_pStyleImageForm->GetFormWindow());
}

void QContentView::OnObjectSelected(QObjectSelectedEvent& event) {
    // The same object again changes nothing: what shows stays.
    if (event.GetObjectId() == m_lastObjectId) return;
    // Kept even when the lookup below finds nothing, so selecting the same identifier again does
    // not repeat the lookup.
    m_lastObjectId = event.GetObjectId();
    ShowObject(event.HasObject() ? g_workspace.m_project.FindById(event.GetObjectId(), true) : nullptr);
}

void QContentView::ShowObject(QNode* pObject) {
    wxWindow* pEditorWindow = m_pEditor ? m_pEditor->GetFormWindow() : nullptr;
    wxWindow* pStyleWindow = m_pStyleImageForm ? m_pStyleImageForm->GetFormWindow() : nullptr;
    HideAndDisable(pEditorWindow);
    HideAndDisable(pStyleWindow);

    if (!pObject) {
        if (m_pEditor) m_pEditor->SetContent(nullptr);
        if (m_pStyleImageForm) m_pStyleImageForm->ClearObject();
        return;
    }
    if (pObject->m_nKind == QK_SITE || pObject->m_nKind == QK_MENU) {
        if (m_pStyleImageForm && pStyleWindow) {
            pStyleWindow->SetSize(GetClientSize());
            // The form has the last word: when SetObject returns false, the pane stays blank,
            // because both windows were hidden above.
            if (m_pStyleImageForm->SetObject(pObject)) ShowInClient(pStyleWindow, this);
        }
    } else if (QContent* pContent = AsContent(pObject)) {
        // Another kind leaves the content bound to the hidden editor until
        // the next content or an empty selection.
        if (m_pEditor && pEditorWindow) {
            pEditorWindow->SetSize(GetClientSize());
            m_pEditor->SetContent(pContent);
            ShowInClient(pEditorWindow, this);
        }
    }
}

void QContentView::OnSize(wxSizeEvent& event) {
    event.Skip();
    const wxSize client = GetClientSize();
    if (m_pEditor && m_pEditor->GetFormWindow()) m_pEditor->GetFormWindow()->SetSize(client);
    if (m_pStyleImageForm && m_pStyleImageForm->GetFormWindow()) m_pStyleImageForm->GetFormWindow()->SetSize(client);
}

}  // namespace zelk
