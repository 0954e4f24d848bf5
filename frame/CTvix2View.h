#pragma once
// CTvix2View is the upper left pane of the main window: the project tree and
// the object box below it (built with the tree control). For now it holds the
// relay of selections: the project tree reports the selected object here,
// and the view passes each new selection on to the property, content and
// browser panes, in that order.

#include "frame/controls/QControlMessages.h"
#include "model/QObjectId.h"

#include <wx/panel.h>

namespace zelk {

class CTvix2View : public wxPanel {
public:
    explicit CTvix2View(wxWindow* pParent, wxWindowID id = wxID_ANY);

    // The object last passed on to the other panes; {0, 0} when none was.
    const QObjectId& GetLastForwardedId() const { return m_lastObjectId; }

    // Forgets the last selection, so that the next one is passed on even
    // when its identifier is the same. Every new or opened project does this
    // (QEVT_INITIAL_UPDATE): a project opened again from the same file brings
    // back the identifiers of the project it replaces, and the other panes
    // must not go on showing objects that are gone.
    void ForgetLastSelection() { m_lastObjectId = QObjectId::Null(); }

private:
    void OnObjectSelected(QObjectSelectedEvent& event);
    void OnInitialUpdate(wxCommandEvent& event);

    QObjectId m_lastObjectId = QObjectId::Null();

    wxDECLARE_EVENT_TABLE();
};

}  // namespace zelk
