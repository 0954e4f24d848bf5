#pragma once
// QSelectClassDialog lets the user pick one of the template's general CSS
// classes ("class.") for the span or div the content editor wraps around
// the selected text. Its browser shows the sample text (the editor gives
// the selection; the user may edit it) in the chosen class with the site's
// style sheet. After OK the class name is the choice, empty for none.

#include "forms/QPreviewDialog.h"

#include <string>

class wxChoice;
class wxCommandEvent;
class wxTextCtrl;

namespace zelk {

class QNode;

class QSelectClassDialog : public QPreviewDialog {
public:
    enum { IDD = 195, IDC_TITLE = 1322, IDC_CLASSES = 1042, IDC_BROWSER = 1323, IDC_SAMPLE = 1160 };

    explicit QSelectClassDialog(wxWindow* pParent = nullptr);

    void SetObject(const QNode* pObject) { m_pObject = pObject; }
    // The text previewed in the class; empty shows "テスト文字列".
    void SetSampleText(const std::u16string& text) { m_strSampleText = text; }
    const std::u16string& GetSampleText() const { return m_strSampleText; }

    int ShowModal() override;

    const std::u16string& GetClassName() const { return m_strClassName; }

    wxChoice* GetClassList() const { return m_pClasses; }
    wxTextCtrl* GetSampleEdit() const { return m_pSample; }

private:
    void OnInitDialog();
    void OnClassChange(wxCommandEvent& event);
    void OnSampleChange(wxCommandEvent& event);
    void Preview();

    std::u16string m_strClassName;
    std::u16string m_strSampleText;
    const QNode* m_pObject = nullptr;
    wxChoice* m_pClasses = nullptr;
    wxTextCtrl* m_pSample = nullptr;
};

}  // namespace zelk
