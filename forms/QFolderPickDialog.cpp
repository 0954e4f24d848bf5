/*
 * Runs the folder panel for derived dialogs, with the folder view at the centre. The tool bar, the
 * tree and the typed path all act on the view, and the view answers with events: a changed folder
 * is written to the edit, a changed selection goes on to the derived class through
 * SelectionChanged. The derived class adds its own controls in CreateControls and lays everything
 * out in PlaceControls, calling PlaceFolderPanel for the shared part. The root must be set before
 * InitDialog, which hands it to the view and the tree once.
 */
#include "forms/QFolderPickDialog.h"

#include "frame/WxText.h"
#include "frame/controls/QControlMessages.h"
#include "frame/controls/QControlStateLogic.h"
#include "frame/controls/QFolderTreeCtrl.h"
#include "frame/controls/QFolderView.h"
#include "frame/controls/QTitleFrame.h"
#include "frame/controls/QToolBar.h"
#include "model/util/PathForm.h"

#include <wx/textctrl.h>
#include <wx/tooltip.h>

namespace zelk {

namespace {

constexpr int kInset = 2;
constexpr int kRowHeight = 24;
// Has to agree with OnButtonClicked, where 0 is back, 1 is up and the rest, 2 to 4, choose a view
// mode.
constexpr int kToolButtons = 5;
constexpr int kToolButtonSize = 24;

// A folder as the user reads and types it, with "/".
wxString ShownPath(const std::u16string& folder) { return wxString::FromUTF8(ToFsPath(folder).string()); }

}  // namespace

// Binds the handlers and stores the title but makes no controls: CreateControls is pure virtual,
// and the derived part does not exist yet while a base constructor runs.
QFolderPickDialog::QFolderPickDialog(wxWindow* pParent, wxWindowID id, std::u16string_view caption, int nTitleId,
                                     std::u16string_view title)
    : wxDialog(pParent, id, ToWx(caption), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_strTitle(title),
      m_nTitleId(nTitleId) {
    Bind(wxEVT_SIZE, &QFolderPickDialog::OnSize, this);
    Bind(QM_BUTTON_CLICKED, &QFolderPickDialog::OnButtonClicked, this);
    Bind(QM_BUTTON_HOVER, &QFolderPickDialog::OnButtonHover, this);
    Bind(QM_FOLDER_CHANGED, &QFolderPickDialog::OnFolderChanged, this);
    Bind(QM_ITEM_SELECTED, &QFolderPickDialog::OnItemSelected, this);
}

int QFolderPickDialog::ShowModal() {
    InitDialog();
    return wxDialog::ShowModal();
}

void QFolderPickDialog::InitDialog() {
    if (m_bStarted) return;
    m_bStarted = true;
    m_pTitle = new QTitleFrame(this, m_nTitleId, ToWx(m_strTitle));
    m_pFolderEdit = new wxTextCtrl(this, IDC_FOLDER_EDIT, wxString(), wxDefaultPosition, wxDefaultSize,
                                   wxTE_PROCESS_ENTER);
    m_pFolderEdit->Bind(wxEVT_TEXT_ENTER, &QFolderPickDialog::OnFolderEnter, this);
    m_pToolBar = new QToolBar(this, IDC_FOLDER_TOOLBAR);
    m_pToolBar->SetBitmap(IDB_FOLDER_TOOLBAR);
    for (int i = 0; i < kToolButtons; ++i) m_pToolBar->AddButton(kToolButtonSize, kToolButtonSize);
    m_pTree = new QFolderTreeCtrl(this, IDC_FOLDER_TREE);
    m_pTree->Bind(wxEVT_TREE_SEL_CHANGED, &QFolderPickDialog::OnTreeSelection, this);
    m_pView = new QFolderView(this, IDC_FOLDER_VIEW);
    m_pView->SetRootFolder(m_strRootFolder);
    // The derived controls must exist before SetClientSize, since the size event it causes can
    // already reach PlaceControls through OnSize.
    CreateControls();

    SetClientSize(FromDIP(wxSize(900, 640)));
    SetMinClientSize(FromDIP(wxSize(760, 480)));
    PlaceAll();
    // The number is a tool bar index, so the view starts in the mode of the third button.
    m_pView->SetViewMode(FolderToolBarMode(2));
    m_pView->Navigate(m_strRootFolder);
    m_pTree->SetRootFolder(m_strRootFolder);

    wxToolTip::Enable(true);
    wxToolTip::SetDelay(200);
    wxToolTip::SetReshow(200);
    wxToolTip::SetAutoPop(0x7FFF);
}

// GetRight and GetBottom name the last pixel inside the area, hence the + 1. A client area of 900
// by 640 inset by 2 gives an area of 896 by 636 at (2, 2): the edit is 896 - 120 = 776 wide, the
// bar starts at 778, tree and view start at 50 and are 588 high, and they share the width as 224
// and 672. The limits at 0 keep a very small window from giving negative sizes.
void QFolderPickDialog::PlaceFolderPanel(const wxRect& area) {
    if (!m_pView) return;
    const int barWidth = kToolButtons * kToolButtonSize;
    m_pTitle->SetSize(area.x, area.y, area.width, kRowHeight);
    m_pFolderEdit->SetSize(area.x, area.y + kRowHeight, std::max(area.width - barWidth, 0), kRowHeight);
    m_pToolBar->SetSize(area.GetRight() + 1 - barWidth, area.y + kRowHeight, barWidth, kRowHeight);
    const int top = area.y + 2 * kRowHeight;
    const int height = std::max(area.GetBottom() + 1 - top, 0);
    const int treeWidth = area.width / 4;
    m_pTree->SetSize(area.x, top, treeWidth, height);
    m_pView->SetSize(area.x + treeWidth, top, area.width - treeWidth, height);
}

std::vector<std::u16string> QFolderPickDialog::SelectedPaths() const {
    std::vector<std::u16string> paths;
    if (m_pView) m_pView->GetSelectedPaths(paths);
    return paths;
}

std::u16string QFolderPickDialog::ViewRootFolder() const {
    if (m_pView && !m_pView->GetRootFolder().empty()) return m_pView->GetRootFolder();
    return m_strRootFolder;
}

void QFolderPickDialog::PlaceAll() {
    wxRect area(GetClientSize());
    area.Deflate(kInset);
    PlaceControls(area);
}

void QFolderPickDialog::OnSize(wxSizeEvent& event) {
    // Skip lets wxWidgets do its own size handling as well. Size events can arrive before
    // InitDialog has made the controls, and then there is nothing to place.
    event.Skip();
    if (m_pView) PlaceAll();
}

void QFolderPickDialog::OnButtonClicked(QControlEvent& event) {
    if (event.GetLParam() != IDC_FOLDER_TOOLBAR || !m_pView) return;
    switch (event.GetWParam()) {
        case 0:
            m_pView->GoBack();
            break;
        case 1:
            m_pView->GoUp();
            break;
        default:
            m_pView->SetViewMode(FolderToolBarMode(static_cast<int>(event.GetWParam())));
            break;
    }
}

void QFolderPickDialog::OnButtonHover(QControlEvent& event) {
    if (event.GetLParam() != IDC_FOLDER_TOOLBAR || !m_pToolBar) return;
    const wxString tip = ToWx(FolderToolBarTip(static_cast<int>(event.GetWParam())));
    if (m_pToolBar->GetToolTipText() != tip) m_pToolBar->SetToolTip(tip);
}

void QFolderPickDialog::OnFolderChanged(QControlEvent& event) {
    // Only a report with both parameters 0 is taken, as in OnItemSelected; others leave the edit
    // as it is.
    if (event.GetWParam() != 0 || event.GetLParam() != 0 || !m_pView || !m_pFolderEdit) return;
    m_pFolderEdit->ChangeValue(ShownPath(m_pView->GetCurrentFolder()));
}

void QFolderPickDialog::OnItemSelected(QControlEvent& event) {
    if (event.GetWParam() != 0 || event.GetLParam() != 0) return;
    SelectionChanged();
}

// Works in one direction: the tree moves the view, but OnFolderChanged does not select in the
// tree, so the two cannot set each other off in a loop. An item without a node is ignored.
void QFolderPickDialog::OnTreeSelection(wxTreeEvent& event) {
    if (!m_pTree || !m_pView) return;
    if (QFolderNode* pNode = m_pTree->GetItemNode(event.GetItem())) m_pView->Navigate(pNode->GetPath());
}

void QFolderPickDialog::OnFolderEnter(wxCommandEvent&) {
    if (!m_pView || !m_pFolderEdit) return;
    // A refused folder puts the edit back to the folder still shown, so the line does not keep a
    // path that was not opened.
    if (!m_pView->NavigateTyped(FromWx(m_pFolderEdit->GetValue())))
        m_pFolderEdit->ChangeValue(ShownPath(m_pView->GetCurrentFolder()));
}

}  // namespace zelk
