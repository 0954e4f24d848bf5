#pragma once
// What every property form of the property pane shares: it is a hidden
// child panel of the pane that writes each edit into its object at once
// through bound controls (there is no OK), binds only to the object the
// project tree shows as selected, never closes on Escape, and lays out its
// rows of a 100-pixel title and a value control filling the width.

#include "frame/QPaneForms.h"

#include <wx/panel.h>
#include <wx/treebase.h>

#include <cstdint>

class wxTextCtrl;
class wxKeyEvent;

namespace zelk {

class QNode;

// Row geometry of the property forms.
inline constexpr int QFORM_ROW_HEIGHT = 22;
inline constexpr int QFORM_TITLE_WIDTH = 100;

// One titled text row of a form: the title's id and text, the field's id
// and the property code it binds (0: not bound).
struct QTitledEditSpec {
    int nTitleId;
    const char16_t* title;
    int nEditId;
    std::uint32_t nCode;
};

// The binding gate: true when the object is not null and the project
// tree's selected item carries an object of that kind with the object's
// identifier.
bool PassesBindingGate(const QNode* pObject, std::int32_t nKind);

// The project tree's selected item (invalid when there is none), for the
// name edits that rename it.
wxTreeItemId SelectedTreeItem();

// The object of the project tree's selected item when it has that kind,
// else null.
QNode* SelectedObjectOfKind(std::int32_t nKind);

// Letters typed or pasted into the edit go in as lower case.
void MakeTypedLettersLowerCase(wxTextCtrl* pEdit);

class QPropertyFormBase : public wxPanel, public QPropertyForm {
public:
    // How Enter is handled when the focus is not in the form's multi-line
    // edit (which always takes Enter as a line break).
    enum class EnterKey { kToControl, kSwallowed };

    QPropertyFormBase(wxWindow* pPane, wxWindowID id, EnterKey enter);

    wxWindow* GetFormWindow() override { return this; }

protected:
    // The edit that takes Enter as a line break; null for none.
    void SetMultiLineEdit(wxWindow* pEdit) { m_pMultiLine = pEdit; }
    // Lays out the rows for the client size; called on every size change
    // once the controls exist.
    virtual void LayOut(int nWidth, int nHeight) = 0;
    // Marks the controls made, so that sizing lays them out.
    void ControlsMade();
    // Places a control of the layout (a null one is skipped); a size the
    // form is too small for becomes 0.
    static void Place(wxWindow* pControl, int x, int y, int nWidth, int nHeight);

private:
    void OnCharHook(wxKeyEvent& event);
    void OnSize(wxSizeEvent& event);

    EnterKey m_enter;
    wxWindow* m_pMultiLine = nullptr;
    bool m_bControlsMade = false;
};

}  // namespace zelk
