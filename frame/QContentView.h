#pragma once
// QContentView is the lower right pane of the main window: the HTML content
// editor for contents and the style-image form for sites and menus. Until
// those are built it is an empty pane that keeps the selection it was told
// about.

#include "frame/controls/QControlMessages.h"
#include "model/QObjectId.h"

#include <wx/panel.h>

namespace zelk {

class QContentView : public wxPanel {
public:
    explicit QContentView(wxWindow* pParent, wxWindowID id = wxID_ANY);

    // The object of the last selection passed to this pane; {0, 0} when
    // none was (or nothing was selected). Kept as an identifier: the object
    // is looked up in the current project whenever it is needed.
    const QObjectId& GetLastObjectId() const { return m_lastObjectId; }

private:
    void OnObjectSelected(QObjectSelectedEvent& event);

    QObjectId m_lastObjectId = QObjectId::Null();

    wxDECLARE_EVENT_TABLE();
};

}  // namespace zelk
