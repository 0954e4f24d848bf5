#pragma once
// QListTyppeDialog asks, before the content editor turns lines into a list,
// how the list's markers look - by an HTML type attribute or by a
// list-style-type style - and which of the template's list classes the
// list gets. Its browser shows five sample items with the site's style
// sheet and the choice of the moment.
//
// The caller sets the list kind (QLIST_UNORDERED or QLIST_ORDERED) and the
// edited object, shows the dialog and, after OK, reads the attribute text
// (what replaces "TAG" in the opening tag) and the class name (empty for
// none).

#include "forms/QPreviewDialog.h"

#include <string>
#include <vector>

class wxChoice;
class wxCommandEvent;
class wxRadioButton;

namespace zelk {

class QNode;

class QListTyppeDialog : public QPreviewDialog {
public:
    enum {
        IDD = 152,
        IDC_HTML_TITLE = 1125,
        IDC_STYLE_TITLE = 1134,
        IDC_BROWSER = 1137,
        IDC_PREVIEW_TITLE = 1135,
        IDC_CLASS_TITLE = 1136,
        IDC_CLASSES = 1042,
    };

    explicit QListTyppeDialog(wxWindow* pParent = nullptr);

    void SetListKind(int nListKind) { m_nListKind = nListKind; }
    // The object whose site gives the style sheet and the classes.
    void SetObject(const QNode* pObject) { m_pObject = pObject; }

    int ShowModal() override;

    const std::u16string& GetAttributeText() const { return m_strAttributes; }
    const std::u16string& GetClassName() const { return m_strClassName; }

    wxRadioButton* GetMarkerButton(int nId) const;
    wxChoice* GetClassList() const { return m_pClasses; }

private:
    void OnInitDialog();
    void OnMarker(wxCommandEvent& event);
    void OnClassChange(wxCommandEvent& event);
    void Preview();

    std::u16string m_strAttributes;
    std::u16string m_strClassName;
    int m_nListKind = 0;
    const QNode* m_pObject = nullptr;
    std::vector<wxRadioButton*> m_markers;  // in the order of ListMarkers()
    wxChoice* m_pClasses = nullptr;
};

}  // namespace zelk
