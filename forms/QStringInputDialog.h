#pragma once
// QStringInputDialog asks for one line of text under a prompt. After OK the
// text is what the user left in the field; after Cancel it is empty.

#include "forms/QDialogButtons.h"

#include <wx/dialog.h>

#include <string>

class wxTextCtrl;

namespace zelk {

class QTitleFrame;

class QStringInputDialog : public wxDialog {
public:
    enum { IDD = 167, IDC_PROMPT = 1163, IDC_TEXT = 1160 };

    explicit QStringInputDialog(wxWindow* pParent = nullptr);

    void SetPrompt(const std::u16string& prompt) { m_strPrompt = prompt; }
    // The text shown at first, and the result.
    void SetText(const std::u16string& text) { m_strText = text; }
    const std::u16string& GetText() const { return m_strText; }

    int ShowModal() override;

    wxTextCtrl* GetTextBox() const { return m_pEdit; }

private:
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void PlaceControls();

    std::u16string m_strPrompt = u"文字列入力";
    std::u16string m_strText;
    QTitleFrame* m_pPrompt = nullptr;
    wxTextCtrl* m_pEdit = nullptr;
    QDialogButtons m_buttons;
};

}  // namespace zelk
