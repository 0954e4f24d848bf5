/*
 * Supplies the property forms with their check against the project tree's selection, their key
 * handling and their sizing. A derived constructor makes its controls and then calls ControlsMade;
 * until then size events cause no layout, and from then on each one calls the form's LayOut.
 */
#include "forms/QPropertyFormBase.h"

#include "frame/QTreeCtrl.h"
#include "model/QNode.h"
#include "model/QWorkspace.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace zelk {

namespace {

wxString LowerCased(const wxString& text) { return text.Lower(); }

}  // namespace

QNode* SelectedObjectOfKind(std::int32_t nKind) {
    if (!g_workspace.m_pProjectTree) return nullptr;
    QNode* pSelected = g_workspace.m_pProjectTree->GetSelectedObject();
    return pSelected && pSelected->m_nKind == nKind ? pSelected : nullptr;
}

// Identifiers are compared, not pointers, and the selected object must also have the asked kind.
bool PassesBindingGate(const QNode* pObject, std::int32_t nKind) {
    if (!pObject) return false;
    const QNode* pSelected = SelectedObjectOfKind(nKind);
    return pSelected && pSelected->GetId() == pObject->GetId();
}

wxTreeItemId SelectedTreeItem() {
    auto* pTree = dynamic_cast<QTreeCtrl*>(g_workspace.m_pProjectTree);
    return pTree ? pTree->GetSelection() : wxTreeItemId();
}

void MakeTypedLettersLowerCase(wxTextCtrl* pEdit) {
    pEdit->Bind(wxEVT_CHAR, [pEdit](wxKeyEvent& event) {
        const wxChar c = event.GetUnicodeKey();
        // Control characters and Ctrl or Alt combinations pass through, so shortcuts keep working.
        if (c != WXK_NONE && c >= 0x20 && !event.ControlDown() && !event.AltDown()) {
            const wxString typed(c);
            const wxString lower = LowerCased(typed);
            if (lower != typed) {
                // Returning without Skip drops the letter as typed: for "A" only the written "a"
                // arrives.
                pEdit->WriteText(lower);
                return;
            }
        }
        event.Skip();
    });
    pEdit->Bind(wxEVT_TEXT_PASTE, [pEdit](wxClipboardTextEvent& event) {
        wxString text;
        if (wxTheClipboard->Open()) {
            if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) {
                wxTextDataObject data;
                wxTheClipboard->GetData(data);
                text = data.GetText();
            }
            wxTheClipboard->Close();
        }
        // With no text to convert, the control's own paste handling goes ahead.
        if (text.empty()) {
            event.Skip();
            return;
        }
        pEdit->WriteText(LowerCased(text));
    });
}

QPropertyFormBase::QPropertyFormBase(wxWindow* pPane, wxWindowID id, EnterKey enter)
    : wxPanel(pPane, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN | wxNO_BORDER),
      m_enter(enter) {
    Bind(wxEVT_CHAR_HOOK, &QPropertyFormBase::OnCharHook, this);
    Bind(wxEVT_SIZE, &QPropertyFormBase::OnSize, this);
}

// Called from the derived constructor, where the virtual LayOut already resolves to that class;
// the base constructor could not call it.
void QPropertyFormBase::ControlsMade() {
    m_bControlsMade = true;
    const wxSize client = GetClientSize();
    LayOut(client.x, client.y);
}

void QPropertyFormBase::Place(wxWindow* pControl, int x, int y, int nWidth, int nHeight) {
    if (pControl) pControl->SetSize(x, y, std::max(nWidth, 0), std::max(nHeight, 0));
}

void QPropertyFormBase::OnCharHook(wxKeyEvent& event) {
    const int nKey = event.GetKeyCode();
    // A property form never closes or gives up an edit on Escape.
    if (nKey == WXK_ESCAPE) return;
    if (nKey == WXK_RETURN || nKey == WXK_NUMPAD_ENTER) {
        const wxWindow* pFocus = wxWindow::FindFocus();
        // The hook runs before the focused control sees the key, so Enter reaches it only through
        // Skip. Under kSwallowed that happens just for the multi-line edit.
        if ((m_pMultiLine && pFocus == m_pMultiLine) || m_enter == EnterKey::kToControl) event.Skip();
        return;
    }
    event.Skip();
}

void QPropertyFormBase::OnSize(wxSizeEvent& event) {
    event.Skip();
    if (!m_bControlsMade) return;
    const wxSize client = GetClientSize();
    LayOut(client.x, client.y);
}

}  // namespace zelk
