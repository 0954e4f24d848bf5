#pragma once
// QCheckButton is the check box bound to an object's enabled flag: a click
// writes the flag at once and gives the object's project-tree item the
// enabled or disabled icon. Its caption is always the text of its state
// ("有効" / "無効" unless the owner sets others).

#include "model/QObjectId.h"

#include <wx/checkbox.h>

#include <cstdint>
#include <string>

namespace zelk {

class QTreeCtrl;

class QCheckButton : public wxCheckBox {
public:
    QCheckButton() = default;
    QCheckButton(wxWindow* pParent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);

    // Binds the flag (code QP_ENABLED) of the object, with the captions back
    // to "有効" / "無効"; pTree, when given, is the tree whose selected item
    // shows the object. The owner then calls RefreshFromObject.
    void Bind(const QObjectId& id, std::uint32_t nCode, QTreeCtrl* pTree);
    void Unbind() { m_bWriteBack = false; }
    // Shows the object's flag; never writes. An unbound control or a missing
    // object leaves the box as it is.
    void RefreshFromObject();
    // The captions of the two states; shown at the next change of state.
    void SetTexts(const wxString& onText, const wxString& offText);

    bool GetState() const { return m_bState; }
    bool IsWritingBack() const { return m_bWriteBack; }

private:
    void OnClicked(wxCommandEvent& event);
    void ShowState();

    wxString m_strOnText = wxString::FromUTF8("有効");
    wxString m_strOffText = wxString::FromUTF8("無効");
    bool m_bState = false;
    bool m_bWriteBack = false;
    QObjectId m_id = QObjectId::Null();
    std::uint32_t m_nCode = 0;
    QTreeCtrl* m_pTree = nullptr;  // not owned
};

}  // namespace zelk
