#pragma once
// QFileLinkMakeDialog builds links to files of the site's user files folder
// (archives and the like): the user picks them in the folder panel and
// every change of the selection builds one link a file
// (forms/QLinkTagText.h), shown below; "挿入" ends the dialog with the
// links of the last selection, which the opener takes from GetResult.

#include "forms/QDialogButtons.h"
#include "forms/QFolderPickDialog.h"
#include "forms/QLinkTagText.h"

class wxTextCtrl;

namespace zelk {

class QTitleFrame;

class QFileLinkMakeDialog : public QFolderPickDialog {
public:
    enum {
        IDD = 173,
        IDC_OUTPUT = 1233,
        IDC_FOLDER_TITLE = 1234,
        IDC_OUTPUT_TITLE = 1044,
    };

    explicit QFileLinkMakeDialog(wxWindow* pParent = nullptr);

    const std::vector<std::u16string>& GetChosenLinks() const { return m_made.tags; }
    const std::u16string& GetResult() const { return m_made.text; }
    wxTextCtrl* GetOutputEdit() const { return m_pOutput; }

    // Builds the links of the selected files and shows them.
    void BuildLinks();

protected:
    void CreateControls() override;
    void PlaceControls(const wxRect& area) override;
    void SelectionChanged() override { BuildLinks(); }

private:
    QMadeTags m_made;
    QTitleFrame* m_pOutputTitle = nullptr;
    wxTextCtrl* m_pOutput = nullptr;
    QDialogButtons m_buttons;
};

}  // namespace zelk
