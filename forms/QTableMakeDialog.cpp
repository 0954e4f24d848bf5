/*
 * Builds the HTML of a table from a grid the user edits and keeps a preview beside it. The
 * handlers change the grid inside the edit frame and then report it with GridChanged; the
 * table-changed notice leads to BuildTable, which renews both the HTML and the preview. A new
 * style leaves the grid alone and builds directly. Since the cell buttons mirror the selected
 * cell, they are updated after each action that may alter it.
 */
#include "forms/QTableMakeDialog.h"

#include "forms/QEditFormSupport.h"
#include "model/util/QTagMakerText.h"
#include "frame/CListpreviewie.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QControlMessages.h"
#include "frame/controls/QTableEditFrame.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "model/util/Utf8File.h"

#include <wx/choice.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

namespace zelk {

namespace {

constexpr int kClientWidth = 660;
constexpr int kClientHeight = 440;
constexpr int kRowHeight = 28;
constexpr int kGridTop = 72;
constexpr int kGridWidth = 320;
constexpr int kInitialCount = 3;

}  // namespace

QTableMakeDialog::QTableMakeDialog(wxWindow* pParent)
    : QPreviewDialog(pParent, IDD, u" テーブル作成 ダイアログ", wxSize(kClientWidth, kClientHeight)) {
    new wxStaticText(this, wxID_ANY, ToWx(u"横"), wxPoint(6, 10), wxSize(20, 20));
    m_pColumns = new wxSpinCtrl(this, IDC_COLUMNS, wxEmptyString, wxPoint(26, 2), wxSize(110, -1),
                                wxSP_ARROW_KEYS, 1, QTABLE_MAX_COUNT, kInitialCount);
    new wxStaticText(this, wxID_ANY, ToWx(u"縦"), wxPoint(146, 10), wxSize(20, 20));
    m_pRows = new wxSpinCtrl(this, IDC_ROWS, wxEmptyString, wxPoint(166, 2), wxSize(110, -1),
                             wxSP_ARROW_KEYS, 1, QTABLE_MAX_COUNT, kInitialCount);
    m_pSplit = new QButton(this, IDC_SPLIT, ToWx(u"選択セルの接続を解除"), wxPoint(286, 4), wxSize(190, kRowHeight));
    m_pHeader = new wxToggleButton(this, IDC_HEADER, "TH", wxPoint(484, 4), wxSize(56, kRowHeight));
    m_pData = new wxToggleButton(this, IDC_DATA, "TD", wxPoint(544, 4), wxSize(56, kRowHeight));
    new wxStaticText(this, wxID_ANY, ToWx(u"スタイル"), wxPoint(6, 42), wxSize(60, 20));
    m_pStyles = new wxChoice(this, IDC_STYLES, wxPoint(70, 36), wxSize(206, -1));
    const int nBottom = kClientHeight - kDialogButtonStrip - 4;
    m_pGrid = new QTableEditFrame(this, IDC_GRID, wxPoint(4, kGridTop), wxSize(kGridWidth, nBottom - kGridTop));
    CreateBrowser(IDC_BROWSER);
    // The preview starts at 330, 10 right of the grid's width, and is 660 - 320 - 14 = 326 wide,
    // so it ends 4 short of the client's edge.
    GetBrowser()->SetSize(kGridWidth + 10, kGridTop, kClientWidth - kGridWidth - 14, nBottom - kGridTop);

    m_pColumns->Bind(wxEVT_SPINCTRL, &QTableMakeDialog::OnCountChange, this);
    // Typing and the arrows report through different events, so both are bound. One change may
    // arrive twice; OnCountChange drops the repeat because the grid then already has that size.
    m_pColumns->Bind(wxEVT_TEXT, &QTableMakeDialog::OnCountChange, this);
    m_pRows->Bind(wxEVT_SPINCTRL, &QTableMakeDialog::OnCountChange, this);
    m_pRows->Bind(wxEVT_TEXT, &QTableMakeDialog::OnCountChange, this);
    m_pSplit->Bind(wxEVT_BUTTON, &QTableMakeDialog::OnSplit, this);
    m_pHeader->Bind(wxEVT_TOGGLEBUTTON, &QTableMakeDialog::OnCellType, this);
    m_pData->Bind(wxEVT_TOGGLEBUTTON, &QTableMakeDialog::OnCellType, this);
    m_pStyles->Bind(wxEVT_CHOICE, &QTableMakeDialog::OnStyleChange, this);
    Bind(QM_CELL_CLICKED, &QTableMakeDialog::OnCellClicked, this, IDC_GRID);
    Bind(QM_TABLE_CHANGED, &QTableMakeDialog::OnTableChanged, this, IDC_GRID);
    Bind(wxEVT_BUTTON, &QTableMakeDialog::OnOK, this, wxID_OK);
}

int QTableMakeDialog::ShowModal() {
    // Run at each opening, so a dialog shown again starts from a fresh grid and not from the last
    // table.
    OnInitDialog();
    return QPreviewDialog::ShowModal();
}

void QTableMakeDialog::OnInitDialog() {
    m_pColumns->SetValue(kInitialCount);
    m_pRows->SetValue(kInitialCount);
    m_pGrid->GetGrid().Reset(kInitialCount, kInitialCount);
    UpdateCellButtons();

    const std::u16string path = CollapseBackslashes(g_workspace.GetRootFolder() + u"\\template\\table_preview.html");
    m_strPreviewTemplate.clear();
    // A missing file, a failed read and an empty file all end with the built-in page, so the
    // preview has a template in each case.
    if (!FileExists(path) || ReadUtf8File(path, m_strPreviewTemplate) <= 0)
        m_strPreviewTemplate = kTablePreviewTemplate;

    // The site's style and the class list must be ready before GridChanged, because the first
    // build reads both along with the preview template.
    TakeSiteStyle(m_pObject);
    OfferClasses(m_pStyles, u"指定なし", u"table.");
    m_pGrid->GridChanged();
}

void QTableMakeDialog::OnCountChange(wxCommandEvent&) {
    QTableGrid& grid = m_pGrid->GetGrid();
    const int nColumns = m_pColumns->GetValue();
    const int nRows = m_pRows->GetValue();
    // Compares with the grid, not with earlier input, so an event that brings no new size neither
    // resizes nor rebuilds. Going from 3 to 4 columns calls Resize(4, 3).
    if (nColumns == grid.GetColumns() && nRows == grid.GetRows()) return;
    if (!grid.Resize(nColumns, nRows)) return;
    m_pGrid->GridChanged();
    UpdateCellButtons();
}

void QTableMakeDialog::OnSplit(wxCommandEvent&) {
    int nColumn = 0;
    int nRow = 0;
    // The position is valid only when a cell is selected; the && keeps Split from being called
    // with the initial 0, 0 otherwise.
    if (m_pGrid->GetGrid().FindSelectedPosition(nColumn, nRow) && m_pGrid->GetGrid().Split(nColumn, nRow))
        m_pGrid->GridChanged();
    UpdateCellButtons();
}

void QTableMakeDialog::OnCellType(wxCommandEvent& event) {
    QTableGrid& grid = m_pGrid->GetGrid();
    const int nCell = grid.FindSelectedCell();
    if (nCell >= 0) {
        grid.SetCellType(nCell, event.GetId() == IDC_HEADER ? QTABLE_CELL_TH : QTABLE_CELL_TD);
        m_pGrid->GridChanged();
    }
    // A click has already flipped the toggle itself. This sets both buttons from the cell's type
    // again, so clicking TD on a TD cell leaves TD pressed.
    UpdateCellButtons();
}

void QTableMakeDialog::OnStyleChange(wxCommandEvent&) { BuildTable(); }

// A click changes which cell is selected but not the table, so no rebuild is needed.
void QTableMakeDialog::OnCellClicked(QControlEvent&) { UpdateCellButtons(); }

void QTableMakeDialog::OnTableChanged(QControlEvent&) { BuildTable(); }

void QTableMakeDialog::UpdateCellButtons() {
    const QTableGrid& grid = m_pGrid->GetGrid();
    const int nCell = grid.FindSelectedCell();
    const bool bSelected = nCell >= 0;
    m_pHeader->Enable(bSelected);
    m_pData->Enable(bSelected);
    // Without a selection nCell is negative; bSelected comes first in each test so that Cell is
    // not asked for it, and both buttons end up released.
    m_pHeader->SetValue(bSelected && grid.Cell(nCell).m_nType == QTABLE_CELL_TH);
    m_pData->SetValue(bSelected && grid.Cell(nCell).m_nType == QTABLE_CELL_TD);
    // Splitting is offered only for a cell that is linked to others.
    m_pSplit->Enable(bSelected && grid.Cell(nCell).HasLink());
}

void QTableMakeDialog::BuildTable() {
    const std::u16string className = GetChosenClass();
    m_strTableHtml = ApplyTableClass(m_pGrid->GetHtmlText(), className);
    // The last argument tells the page builder whether a class was chosen, which is false for the
    // entry without one.
    ShowPreview(BuildTablePreviewPage(m_strPreviewTemplate, GetSiteStyle().m_strStyleSheet, m_strTableHtml,
                                      !className.empty()));
}

// The table follows the grid even when the last change's notice has not
// arrived yet.
void QTableMakeDialog::OnOK(wxCommandEvent& event) {
    m_strTableHtml = ApplyTableClass(m_pGrid->GetHtmlText(), GetChosenClass());
    // Passes the event on to the default OK handling, which closes the dialog, so the HTML has to
    // be stored before this.
    event.Skip();
}

}  // namespace zelk
