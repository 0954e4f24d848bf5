#pragma once
// QContentView is the lower right pane of the main window: the HTML content
// editor for a content and the style-image form for a site or a menu, each
// filling the pane (frame/QPaneForms.h). Both are made once, hidden, when
// the pane is made; a selection shows at most one of them.

#include "frame/controls/QControlMessages.h"
#include "model/QObjectId.h"

#include <wx/panel.h>

namespace zelk {

class QContentEditor;
class QNode;
class QStyleImageForm;

class QContentView : public wxPanel {
public:
    explicit QContentView(wxWindow* pParent, wxWindowID id = wxID_ANY);

    // The object of the last selection passed to this pane; {0, 0} when
    // none was (or nothing was selected). Kept as an identifier: the object
    // is looked up in the current project whenever it is needed.
    const QObjectId& GetLastObjectId() const { return m_lastObjectId; }

    // The content editor, for the content form that reloads it; null when
    // none is installed.
    QContentEditor* GetContentEditor() const { return m_pEditor; }
    QStyleImageForm* GetStyleImageForm() const { return m_pStyleImageForm; }

    // Shows what the pane shows for the object (null: nothing); what a
    // QM_OBJECT_SELECTED does.
    void ShowObject(QNode* pObject);

private:
    void OnObjectSelected(QObjectSelectedEvent& event);
    void OnSize(wxSizeEvent& event);

    QContentEditor* m_pEditor = nullptr;
    QStyleImageForm* m_pStyleImageForm = nullptr;
    QObjectId m_lastObjectId = QObjectId::Null();

    wxDECLARE_EVENT_TABLE();
};

}  // namespace zelk
