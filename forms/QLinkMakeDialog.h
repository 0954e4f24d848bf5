#pragma once
// QLinkMakeDialog builds a link to an address the user types, with a
// target of "_self", "_blank" or none; the content editor wraps the
// selected text in the opening and closing tags. The output shows the
// whole link at every change.

#include "forms/QDialogButtons.h"

#include <wx/dialog.h>

#include <string>

class wxRadioButton;
class wxTextCtrl;

namespace zelk {

class QTitleFrame;

class QLinkMakeDialog : public wxDialog {
public:
    enum {
        IDD = 178,
        IDC_URL_TITLE = 1052,
        IDC_OUTPUT_TITLE = 1061,
        IDC_ADDRESS = 1160,
        IDC_TARGET_TITLE = 1250,
        IDC_TARGET_SELF = 1253,
        IDC_TARGET_BLANK = 1255,
        IDC_OUTPUT = 1256,
        IDC_TARGET_NONE = 1257,
    };

    explicit QLinkMakeDialog(wxWindow* pParent = nullptr);

    // Set before ShowModal: the text the link is made around and the
    // address (empty: "http://"). The dialog starts with no target.
    void SetLinkText(std::u16string_view text) { m_strLinkText = text; }
    void SetAddress(std::u16string_view address) { m_strAddress = address; }

    void InitDialog();
    int ShowModal() override;

    // As of the last build.
    const std::u16string& GetOpenTag() const { return m_strOpenTag; }
    const std::u16string& GetCloseTag() const { return m_strCloseTag; }
    const std::u16string& GetLink() const { return m_strLink; }
    const std::u16string& GetAddress() const { return m_strAddress; }
    int GetTargetMode() const { return m_nTargetMode; }

    // What a click on a target button does (QLINK_TARGET_*).
    void SetTargetMode(int nMode);

    wxTextCtrl* GetAddressEdit() const { return m_pAddress; }
    wxTextCtrl* GetOutputEdit() const { return m_pOutput; }
    wxRadioButton* GetTargetButton(int nMode) const;

private:
    void Build();
    void PlaceControls();

    std::u16string m_strLink;
    std::u16string m_strOpenTag;
    std::u16string m_strCloseTag;
    std::u16string m_strLinkText;
    std::u16string m_strAddress;
    int m_nTargetMode = 0;
    bool m_bStarted = false;

    QTitleFrame* m_pUrlTitle = nullptr;
    QTitleFrame* m_pTargetTitle = nullptr;
    QTitleFrame* m_pOutputTitle = nullptr;
    wxTextCtrl* m_pAddress = nullptr;
    wxTextCtrl* m_pOutput = nullptr;
    wxRadioButton* m_targetButtons[3] = {};
    QDialogButtons m_buttons;
};

}  // namespace zelk
