#pragma once
// QStringEdit is a text field bound to one text property of one project
// object: every keystroke is written into the object at once, and an edit of
// the name renames the object's item in the project tree as it is typed.
// The control keeps the object's identifier, never a pointer, and looks the
// object up for each read and write (model/QBoundProperty.h).

#include "model/QObjectId.h"

#include <wx/textctrl.h>
#include <wx/treebase.h>

#include <cstdint>
#include <string>

namespace zelk {

class QStringEdit : public wxTextCtrl {
public:
    QStringEdit() = default;
    QStringEdit(wxWindow* pParent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    // Binds the object's property and shows it. treeItem is the project-tree
    // item that shows the object, for a name edit; otherwise leave it
    // invalid.
    void Bind(const QObjectId& id, std::uint32_t nCode, const wxTreeItemId& treeItem = wxTreeItemId());
    // Stops writing into the object; the window keeps its text.
    void Unbind() { m_bWriteBack = false; }
    // Shows the bound property again; never writes. An unbound control or
    // a missing object leaves the text as it is.
    void RefreshFromObject();

    bool IsWritingBack() const { return m_bWriteBack; }
    const QObjectId& GetObjectId() const { return m_id; }
    std::uint32_t GetPropertyCode() const { return m_nCode; }
    // The text last read from or written to the window.
    const std::u16string& GetStoredText() const { return m_strText; }

private:
    void OnChange(wxCommandEvent& event);
    // Renames the object's item in the project tree, finding the item
    // again when the tree was rebuilt since it was cached.
    void RenameTreeItem();

    std::u16string m_strText;
    bool m_bWriteBack = false;
    QObjectId m_id = QObjectId::Null();
    std::uint32_t m_nCode = 0;
    wxTreeItemId m_treeItem;
};

}  // namespace zelk
