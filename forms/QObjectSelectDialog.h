#pragma once
// QObjectSelectDialog lets the user pick one object of the project (or
// below a given root) whose kind is one of a set of kinds. A choice of
// another kind, or none, is told to the user and ends the dialog with
// Cancel. The project is not changed: the tree offers no editing.

#include "forms/QDialogButtons.h"
#include "model/QObjectId.h"

#include <wx/dialog.h>

#include <cstdint>
#include <string>

namespace zelk {

class QNode;
class QTitleFrame;
class QTreeCtrl;

class QObjectSelectDialog : public wxDialog {
public:
    enum { IDD = 166, IDC_TREE = 1161, IDC_CAPTION = 1162 };

    explicit QObjectSelectDialog(wxWindow* pParent = nullptr);

    // The kinds that may be chosen (an OR of kind codes).
    void SetKindMask(std::uint32_t nMask) { m_nKindMask = nMask; }
    // The object whose subtree is offered; null (the default) for the
    // project.
    void SetRoot(QNode* pRoot) { m_pRoot = pRoot; }

    int ShowModal() override;

    // Copies the chosen object's identifier and answers true; false, with
    // id unchanged, when nothing was chosen.
    bool GetSelectedId(QObjectId& id) const;

    QTreeCtrl* GetTree() const { return m_pTree; }

    // The message for a choice outside the mask, listing the kinds in it.
    static std::u16string InvalidChoiceMessage(std::uint32_t nMask);

private:
    void OnOK(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void PlaceControls();

    QObjectId m_resultId = QObjectId::Null();
    QNode* m_pRoot = nullptr;  // not owned
    std::uint32_t m_nKindMask = 0;
    QTreeCtrl* m_pTree = nullptr;
    QTitleFrame* m_pCaption = nullptr;
    QDialogButtons m_buttons;
};

}  // namespace zelk
