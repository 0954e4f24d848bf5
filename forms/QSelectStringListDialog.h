#pragma once
// QSelectStringListDialog chooses several names from a name list grouped by
// genre: the left list shows the names of the group chosen in the combo
// box, the right list the chosen names as marked strings. Checking a name
// on the left adds it on the right (checked, or with the mark it had
// before); unchecking removes it. The right list's boxes only switch the
// marks. The caller's strings change only on OK.

#include "model/QNameChoice.h"

#include <wx/dialog.h>

#include <string>
#include <vector>

class wxChoice;

namespace zelk {

class QCheckList;
class QControlEvent;
class QTitleFrame;

class QSelectStringListDialog : public wxDialog {
public:
    enum {
        IDD = 187,
        IDC_LEFT_CAPTION = 1293,
        IDC_RIGHT_CAPTION = 1296,
        IDC_GROUPS = 1042,
        IDC_NAMES = 1294,
        IDC_CHOSEN = 1295
    };

    explicit QSelectStringListDialog(wxWindow* pParent = nullptr);

    void SetTexts(const std::u16string& caption, const std::u16string& leftCaption,
                  const std::u16string& rightCaption, const std::u16string& columnTitle);
    // Copies the name list, and the strings as the first chosen names; the
    // strings are replaced by the chosen ones on OK.
    void SetData(const QNameChoiceList& names, std::vector<std::u16string>* pStrings);

    int ShowModal() override;

    // The chosen names as the dialog holds them now.
    const std::vector<std::u16string>& GetMarkedStrings() const { return m_marked; }
    QCheckList* GetNameList() const { return m_pNames; }
    QCheckList* GetChosenList() const { return m_pChosen; }
    wxChoice* GetGroupBox() const { return m_pGroups; }

    // The group whose names the left list shows (its combo box entry).
    void ShowGroup(int nEntry);

private:
    void OnGroupChange(wxCommandEvent& event);
    void OnItemChecked(QControlEvent& event);
    void OnOK(wxCommandEvent& event);

    QNameChoiceList m_names;
    std::vector<std::u16string> m_marked;
    std::vector<std::u16string>* m_pResult = nullptr;  // not owned
    std::u16string m_strCaption;
    std::u16string m_strLeftCaption;
    std::u16string m_strRightCaption;
    std::u16string m_strColumnTitle;

    QTitleFrame* m_pLeftCaption = nullptr;
    QTitleFrame* m_pRightCaption = nullptr;
    wxChoice* m_pGroups = nullptr;
    QCheckList* m_pNames = nullptr;
    QCheckList* m_pChosen = nullptr;
};

}  // namespace zelk
