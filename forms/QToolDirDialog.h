#pragma once
// QToolDirDialog sets the programs the browser pane and the editing forms
// open files with: three web browsers and the text editor. A program chosen
// with "．．．" is in use at once; OK also writes the four paths into an
// existing "tools.ini" of the program folder (none is created).

#include "forms/QDialogButtons.h"

#include <wx/dialog.h>

#include <array>
#include <functional>
#include <string>

class wxTextCtrl;

namespace zelk {

class QButton;
class QTitleFrame;

class QToolDirDialog : public wxDialog {
public:
    enum {
        IDD = 182,
        IDC_BROWSER1 = 1160,
        IDC_BROWSER2 = 1161,
        IDC_BROWSER3 = 1162,
        IDC_EDITOR = 1163,
        IDC_CHOOSE_BROWSER1 = 1043,
        IDC_CHOOSE_BROWSER2 = 1044,
        IDC_CHOOSE_BROWSER3 = 1045,
        IDC_CHOOSE_EDITOR = 1046,
        IDC_BROWSER_LABEL1 = 1272,
        IDC_BROWSER_LABEL2 = 1273,
        IDC_BROWSER_LABEL3 = 1274,
        IDC_EDITOR_LABEL = 1275,
        IDC_BROWSER_CAPTION = 1277,
        IDC_EDITOR_CAPTION = 1278,
    };

    explicit QToolDirDialog(wxWindow* pParent = nullptr);

    // The row's path field: rows 0 to 2 the browsers, 3 the text editor.
    wxTextCtrl* GetPathEdit(int nRow) const { return m_rows[static_cast<std::size_t>(nRow)].pEdit; }
    QButton* GetChooseButton(int nRow) const { return m_rows[static_cast<std::size_t>(nRow)].pButton; }

    // Asks for a program file; empty when the user cancels. The default is
    // the toolkit's file chooser; tests put their answer in.
    using ProgramChooser = std::function<std::u16string(wxWindow* pParent, const std::u16string& startFolder)>;
    void SetProgramChooser(ProgramChooser chooser) { m_chooseProgram = std::move(chooser); }

    // "．．．" of the row: the chosen program becomes the row's tool at once.
    void ChooseProgram(int nRow);

private:
    struct Row {
        QTitleFrame* pLabel = nullptr;
        wxTextCtrl* pEdit = nullptr;
        QButton* pButton = nullptr;
    };
    std::u16string& ToolPathOf(int nRow);
    void LayoutControls();
    void OnOK(wxCommandEvent& event);

    QTitleFrame* m_pBrowserCaption = nullptr;
    QTitleFrame* m_pEditorCaption = nullptr;
    std::array<Row, 4> m_rows{};
    QDialogButtons m_buttons;
    ProgramChooser m_chooseProgram;
};

// The file chooser of the "．．．" buttons: a program file, starting in the
// folder; the process's current folder is the same afterwards.
std::u16string ChooseProgramFile(wxWindow* pParent, const std::u16string& startFolder);

}  // namespace zelk
