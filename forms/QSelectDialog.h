#pragma once
// QSelectDialog offers up to four buttons with the caller's texts; the
// result is the index of the pressed button, or -1 after Cancel.

#include <wx/dialog.h>

#include <array>
#include <string>
#include <vector>

class wxButton;

namespace zelk {

class QSelectDialog : public wxDialog {
public:
    enum { IDD = 172, IDC_FIRST_CHOICE = 1230, kMaxChoices = 4 };

    explicit QSelectDialog(wxWindow* pParent = nullptr);

    // The texts of the buttons, in order; only the first four are used.
    void AddChoice(const std::u16string& text) { m_choices.push_back(text); }
    std::vector<std::u16string>& GetChoices() { return m_choices; }

    int ShowModal() override;
    int GetResult() const { return m_nResult; }

    wxButton* GetChoiceButton(int nIndex) const;

private:
    void OnChoice(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    int m_nResult = -1;
    std::vector<std::u16string> m_choices;
    std::array<wxButton*, kMaxChoices> m_buttons{};
};

}  // namespace zelk
