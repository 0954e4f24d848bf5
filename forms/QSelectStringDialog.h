#pragma once
// QSelectStringDialog asks for one choice from a list, showing the
// description of the choice under the cursor. The list is shown sorted; the
// result is the index of the chosen entry in the caller's order and its
// text, or -1 and an empty text when nothing of the list was chosen.

#include <wx/dialog.h>

#include <string>
#include <vector>

class wxComboBox;
class wxTextCtrl;

namespace zelk {

class QTitleFrame;

class QSelectStringDialog : public wxDialog {
public:
    enum { IDD = 194, IDC_MESSAGE = 1321, IDC_CHOICES = 1042, IDC_DESCRIPTION = 1160 };

    explicit QSelectStringDialog(wxWindow* pParent = nullptr);

    // Clears the result and appends the choices and their descriptions
    // (parallel; a choice may have none).
    void SetItems(const std::u16string& caption, const std::u16string& message,
                  const std::vector<std::u16string>& choices, const std::vector<std::u16string>& descriptions);

    int ShowModal() override;

    int GetResultIndex() const { return m_nResultIndex; }
    const std::u16string& GetResultText() const { return m_strResultText; }

    wxComboBox* GetChoiceBox() const { return m_pChoices; }
    wxTextCtrl* GetDescriptionBox() const { return m_pDescription; }

private:
    void OnSelChange(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void ShowDescriptionOfSelection();

    std::u16string m_strCaption;
    std::u16string m_strMessage;
    std::vector<std::u16string> m_choices;
    std::vector<std::u16string> m_descriptions;
    int m_nResultIndex = -1;
    std::u16string m_strResultText;

    QTitleFrame* m_pMessage = nullptr;
    wxComboBox* m_pChoices = nullptr;
    wxTextCtrl* m_pDescription = nullptr;
};

}  // namespace zelk
