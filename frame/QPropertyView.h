#pragma once
// QPropertyView is the lower left pane of the main window: the property form
// of the selected object's kind, under a caption that names the kind, and
// for a site a detail button that opens the full site settings dialog. The
// forms are made once, hidden, when the pane is made (frame/QPaneForms.h);
// a selection shows the form of its kind and hides the others.

#include "frame/controls/QControlMessages.h"
#include "model/QObjectId.h"

#include <wx/panel.h>

#include <array>
#include <cstdint>

namespace zelk {

class QButton;
class QNode;
class QPropertyForm;
class QTitleFrame;

class QPropertyView : public wxPanel {
public:
    enum { IDC_CAPTION = 1009, IDC_DETAIL_SETTINGS = 1072 };

    explicit QPropertyView(wxWindow* pParent, wxWindowID id = wxID_ANY);

    // The object of the last selection passed to this pane; {0, 0} when
    // none was (or nothing was selected). Kept as an identifier: the object
    // is looked up in the current project whenever it is needed.
    const QObjectId& GetLastObjectId() const { return m_lastObjectId; }

    // The form shown now; null when none is.
    QPropertyForm* GetCurrentForm() const { return m_pCurrentForm; }
    // The form made for a kind; null when that kind has none.
    QPropertyForm* GetForm(std::int32_t nKind) const;
    QTitleFrame* GetCaption() const { return m_pCaption; }
    QButton* GetDetailButton() const { return m_pDetailButton; }

    // Shows what the pane shows for the object (null: nothing); what a
    // QM_OBJECT_SELECTED does.
    void ShowObject(QNode* pObject);
    // The detail button: the site settings dialog for the site selected in
    // the project tree, then its template prepared again and its form
    // refilled, however the dialog ended.
    void OpenDetailSettings();

private:
    void OnObjectSelected(QObjectSelectedEvent& event);
    void OnDetailButton(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void PlaceCurrentForm();

    // The forms in the order of their kinds (project, site, menu, page,
    // content, data, data set); null where a kind has no form.
    std::array<QPropertyForm*, 7> m_forms{};
    QPropertyForm* m_pCurrentForm = nullptr;
    QTitleFrame* m_pCaption = nullptr;
    QButton* m_pDetailButton = nullptr;
    QObjectId m_lastObjectId = QObjectId::Null();

    wxDECLARE_EVENT_TABLE();
};

}  // namespace zelk
