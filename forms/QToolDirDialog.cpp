/*
 * Edits the four tool paths of g_workspace in place. A row number from 0 to 3 ties everything
 * together: it indexes the constant tables and m_rows, and ToolPathOf turns it into the stored
 * string. The constructor fills the rows from the workspace; a row's button runs ChooseProgram,
 * which asks m_chooseProgram and writes the answer straight back. OK only adds the write to disk,
 * so leaving by Cancel does not undo a choice already made.
 */
#include "forms/QToolDirDialog.h"

#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QTitleFrame.h"
#include "model/QAppSettings.h"
#include "model/QWorkspace.h"
#include "model/util/PathForm.h"

#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/textctrl.h>

namespace zelk {

namespace {

constexpr int kRowHeight = 24;
constexpr int kLabelWidth = 120;
constexpr int kButtonWidth = 60;
constexpr int kEditorCaptionTop = 120;
constexpr int kClientWidth = 520;

// Where programs are installed here, as the program folder is elsewhere.
constexpr char16_t kProgramsFolder[] = u"/usr/bin";

// The tables from here to kRowTops run in parallel by row. Another row needs an entry in each, a
// larger m_rows and a higher loop limit in the constructor.
constexpr const char16_t* kLabels[] = {u"ブラウザ １", u"ブラウザ ２", u"ブラウザ ３", u"テキストエディタ"};
constexpr int kLabelIds[] = {QToolDirDialog::IDC_BROWSER_LABEL1, QToolDirDialog::IDC_BROWSER_LABEL2,
                             QToolDirDialog::IDC_BROWSER_LABEL3, QToolDirDialog::IDC_EDITOR_LABEL};
constexpr int kEditIds[] = {QToolDirDialog::IDC_BROWSER1, QToolDirDialog::IDC_BROWSER2, QToolDirDialog::IDC_BROWSER3,
                            QToolDirDialog::IDC_EDITOR};
constexpr int kButtonIds[] = {QToolDirDialog::IDC_CHOOSE_BROWSER1, QToolDirDialog::IDC_CHOOSE_BROWSER2,
                              QToolDirDialog::IDC_CHOOSE_BROWSER3, QToolDirDialog::IDC_CHOOSE_EDITOR};
// The rows' tops: three browsers under their caption, the editor under its.
constexpr int kRowTops[] = {24, 48, 72, 144};

}  // namespace

std::u16string ChooseProgramFile(wxWindow* pParent, const std::u16string& startFolder) {
    const wxString previous = wxGetCwd();
    // Programs here carry no extension: every file is offered.
    wxFileDialog dialog(pParent, ToWx(u"プログラムの選択"), wxString::FromUTF8(ToFsPath(startFolder).string()),
                        wxEmptyString, ToWx(u"すべてのファイル (*)|*"), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    const bool bChosen = dialog.ShowModal() == wxID_OK && !dialog.GetPath().empty();
    // Restored before the cancel test, so both outcomes put the folder back. An empty name means
    // it could not be read, and there is nothing to return to.
    if (!previous.empty()) wxSetWorkingDirectory(previous);
    if (!bChosen) return {};
    return FromFsPath(std::filesystem::path(dialog.GetPath().utf8_string()));
}

QToolDirDialog::QToolDirDialog(wxWindow* pParent)
    : wxDialog(pParent, IDD, ToWx(u" ツールディレクトリ 設定 ダイアログ")), m_chooseProgram(ChooseProgramFile) {
    SetFont(GetControlFont());
    m_pBrowserCaption = new QTitleFrame(this, IDC_BROWSER_CAPTION, ToWx(u"ブラウザ パス"));
    m_pEditorCaption = new QTitleFrame(this, IDC_EDITOR_CAPTION, ToWx(u"テキストエディタ パス"));
    for (int i = 0; i < 4; ++i) {
        Row& row = m_rows[static_cast<std::size_t>(i)];
        row.pLabel = new QTitleFrame(this, kLabelIds[i], ToWx(kLabels[i]));
        row.pEdit = new wxTextCtrl(this, kEditIds[i], ToWx(ToolPathOf(i)), wxDefaultPosition, wxDefaultSize,
                                   wxTE_READONLY);
        row.pButton = new QButton(this, kButtonIds[i], ToWx(u"．．．"));
        // The row number is captured by value, so each button keeps its own row after the loop
        // ends.
        Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { ChooseProgram(i); }, kButtonIds[i]);
    }
    m_buttons.Create(this);
    Bind(wxEVT_BUTTON, &QToolDirDialog::OnOK, this, wxID_OK);
    // The size comes first because LayoutControls reads it back. The editor row ends at 144 + 24 =
    // 168, and the button strip and a margin of 8 follow.
    SetClientSize(kClientWidth, kRowTops[3] + kRowHeight + kDialogButtonStrip + 8);
    LayoutControls();
}

// Returns a reference into the workspace, so assigning to it changes the live setting. Rows 0 to 2
// pick a browser; row 3 is the first text editor entry.
std::u16string& QToolDirDialog::ToolPathOf(int nRow) {
    QToolPaths& paths = g_workspace.m_toolPaths;
    return nRow < 3 ? paths.m_strBrowsers[static_cast<std::size_t>(nRow)] : paths.m_strTextEditors[0];
}

void QToolDirDialog::LayoutControls() {
    const wxSize client = GetClientSize();
    const int w = client.x;
    m_pBrowserCaption->SetSize(0, 0, w, kRowHeight);
    m_pEditorCaption->SetSize(0, kEditorCaptionTop, w, kRowHeight);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        m_rows[i].pLabel->SetSize(0, kRowTops[i], kLabelWidth, kRowHeight);
        // 180 is the label width plus the button width: at a client width of 520 the field is 340
        // wide and ends at 460, where the button starts.
        m_rows[i].pEdit->SetSize(kLabelWidth, kRowTops[i], w - 180, kRowHeight);
        m_rows[i].pButton->SetSize(w - kButtonWidth, kRowTops[i], kButtonWidth, kRowHeight);
    }
    m_buttons.Place(client);
}

void QToolDirDialog::ChooseProgram(int nRow) {
    // Calling an empty std::function would throw, so a chooser that was set to nothing makes the
    // button do nothing.
    if (nRow < 0 || nRow > 3 || !m_chooseProgram) return;
    const std::u16string path = m_chooseProgram(this, kProgramsFolder);
    // An empty answer keeps the old path, so a path can be replaced here but not cleared.
    if (path.empty()) return;
    ToolPathOf(nRow) = path;
    m_rows[static_cast<std::size_t>(nRow)].pEdit->ChangeValue(ToWx(path));
}

void QToolDirDialog::OnOK(wxCommandEvent&) {
    // A missing "tools.ini" is not made: the paths then last for this run.
    WriteToolPaths(g_workspace.GetRootFolder(), g_workspace.m_toolPaths);
    EndModal(wxID_OK);
}

}  // namespace zelk
