/*
 * Edits query 0 of a data set through a working copy, m_query, and shows how many records it gave.
 * When ShowModal starts, OnInitDialog calls LoadQuery, which copies the query into m_query and the
 * edit; OnSearch carries the text back the other way, runs it and calls ShowResult. The data set
 * must be set before ShowModal, and loading, searching and showing results do nothing unless
 * EditsSqlDataSet accepts it. LayoutControls places the controls anew on every size event.
 */
#include "productdata/ui/QSQLEditDialog.h"

#include "frame/CListpreviewie.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QComboBox.h"
#include "frame/controls/QRSList.h"
#include "frame/controls/QSpin.h"
#include "frame/controls/QTitleFrame.h"
#include "model/QDataSet.h"
#include "model/QNodeKinds.h"
#include "model/util/StringUtil.h"
#include "model/util/Utf8File.h"

#include <wx/textctrl.h>

#include <algorithm>

namespace zelk {

namespace {

constexpr int kRecordsPerPage = 100;
constexpr int kEdge = 4;
// Measured from the right edge. At a client width of 900 the query edit ends at 900 - 248 = 652,
// the two combo boxes run from 656 to 776, and the buttons from 900 - 124 = 776 to 896.
constexpr int kRightColumn = 248;
constexpr int kButtonColumn = 124;
constexpr int kButtonWidth = 120;
constexpr int kRowHeight = 24;
constexpr int kEditBottom = 124;
constexpr int kResultTop = 152;
// Where the result caption, the page list and its spin stand, and the
// result list's left edge and width: fixed, whatever the dialog's size.
constexpr int kResultLeft = 4;
constexpr int kResultWidth = 340;
constexpr int kCaptionTop = 128;
constexpr int kCaptionWidth = 150;
constexpr int kPagesWidth = 110;
constexpr int kSpinWidth = 64;

constexpr char16_t kDefaultQueryName[] = u"SQL 0";
constexpr char16_t kDefaultQueryText[] = u"SELECT * FROM 商品;";

int PageCount(int nRecords) { return nRecords <= kRecordsPerPage ? 1 : nRecords / kRecordsPerPage + 1; }

}  // namespace

QSQLEditDialog::QSQLEditDialog(wxWindow* pParent)
    : wxDialog(pParent, IDD, ToWx(u"SQL 編集 ダイアログ"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    SetFont(GetControlFont());
    m_pQueryEdit = new wxTextCtrl(this, IDC_QUERY_TEXT, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxTE_MULTILINE | wxHSCROLL);
    m_pTable = new QComboBox(this, IDC_TABLE);
    m_pField = new QComboBox(this, IDC_FIELD);
    m_pWriteTableName = new QButton(this, IDC_WRITE_TABLE_NAME, ToWx(u"テーブル名 書出"));
    m_pWriteFieldNames = new QButton(this, IDC_WRITE_FIELD_NAMES, ToWx(u"フィールド名 書出"));
    m_pFieldInfo = new QButton(this, IDC_FIELD_INFO, ToWx(u"フィールド情報"));
    m_pSearch = new QButton(this, IDC_SEARCH, ToWx(u"検索実行"));
    // With wxID_OK the button ends the dialog through wxDialog's own handling; text typed since
    // the last search is not stored.
    m_pClose = new QButton(this, wxID_OK, ToWx(u"編集終了"));
    m_pResultTitle = new QTitleFrame(this, IDC_RESULT_TITLE, ToWx(u"検索結果 ( N 件 )"));
    m_pPages = new QComboBox(this, IDC_PAGES);
    m_pPageSpin = new QSpin(this, IDC_PAGE_SPIN);
    m_pResults = new QRSList(this, IDC_RESULTS);
    m_pPreview = new CListpreviewie(this, IDC_PREVIEW);
    m_pSearch->SetDefault();

    Bind(wxEVT_INIT_DIALOG, &QSQLEditDialog::OnInitDialog, this);
    Bind(wxEVT_CHAR_HOOK, &QSQLEditDialog::OnCharHook, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        LayoutControls();
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSearch(); }, IDC_SEARCH);
    // Choosing a table forgets the fields of the one before.
    m_pTable->wxChoice::Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        event.Skip();
        m_pField->Clear();
    });
    SetClientSize(900, 600);
    // Called directly as well, because a size event for the new size may come later or not at all.
    LayoutControls();
}

// False without a data set, so callers need no null check of their own. The SQL flag is tested as
// a bit; other filter flags may be set beside it.
bool QSQLEditDialog::EditsSqlDataSet() const {
    return m_pDataSet && m_pDataSet->m_nKind == QK_DATASET && (m_pDataSet->GetFilterKind() & QDATASET_SQL);
}

void QSQLEditDialog::OnInitDialog(wxInitDialogEvent& event) {
    event.Skip();
    // A missing template leaves the text empty; nothing here shows it yet.
    ReadUtf8File(m_strPreviewPath, m_strPreviewText);
    LayoutControls();
    LoadQuery();
    m_pPageSpin->AttachCombo(m_pPages);
    m_pTable->Clear();
    m_pQueryEdit->SetFocus();
}

void QSQLEditDialog::LoadQuery() {
    if (!EditsSqlDataSet()) return;
    m_pQueryEdit->ChangeValue(wxEmptyString);
    // The default goes into the data set itself, not just the working copy, so it stays there even
    // when no search follows.
    if (m_pDataSet->GetQueryCount() == 0) m_pDataSet->AddQuery(kDefaultQueryName, kDefaultQueryText);
    if (const QDataSetQuery* pQuery = m_pDataSet->GetQuery(0)) {
        m_query.Reset();
        m_query.Assign(*pQuery);
        // Line ends are "\r\n" in the data set, "\n" in the edit.
        std::u16string text = m_query.m_strFilter;
        ReplaceAll(text, u"\r\n", u"\n");
        m_pQueryEdit->ChangeValue(ToWx(text));
        ShowResult();
    }
    m_pField->Clear();
}

void QSQLEditDialog::OnSearch() {
    if (!EditsSqlDataSet()) return;
    std::u16string text = FromWx(m_pQueryEdit->GetValue());
    // Two steps, so that mixed line ends come out alike: "a\r\nb\nc" becomes "a\nb\nc" and then
    // "a\r\nb\r\nc". Without the first, an existing "\r\n" would turn into "\r\r\n".
    ReplaceAll(text, u"\r\n", u"\n");
    ReplaceAll(text, u"\n", u"\r\n");
    m_query.m_strFilter = text;
    QDataSetQuery* pQuery = m_pDataSet->GetQuery(0);
    if (!pQuery) return;
    pQuery->Assign(m_query);
    // Set after the copy, so the stored query belongs to this data set whatever owner Assign took
    // over from m_query.
    pQuery->m_pOwner = m_pDataSet;
    m_pDataSet->RunQuery(0);
    ShowResult();
}

void QSQLEditDialog::ShowResult() {
    if (!EditsSqlDataSet()) return;
    const int nRecords = m_pDataSet->GetResultCount(0);
    // A negative count leaves the caption, the page list and the spin as they were.
    if (nRecords < 0) return;
    const int nPages = PageCount(nRecords);
    m_pResultTitle->SetLabel(ToWx(Format(u"検索結果 ( %d 件)", nRecords)));
    m_pPages->Clear();
    for (int nPage = 1; nPage <= nPages; ++nPage) m_pPages->Append(ToWx(Format(u" PAGE %d/%d ", nPage, nPages)));
    m_pPages->SetSelection(0);
    // The spin counts from 0 like the combo's indices, while the entries read from 1: 250 records
    // give 250 / 100 + 1 = 3 pages, " PAGE 1/3 " to " PAGE 3/3 ", and a range of 0 to 2. No
    // records still give one page, so selection 0 exists.
    m_pPageSpin->SetRange(0, nPages - 1);
    m_pPageSpin->SetValue(0);
    m_pField->Clear();
}

void QSQLEditDialog::LayoutControls() {
    if (!m_pQueryEdit) return;
    const wxSize client = GetClientSize();
    const int W = client.x;
    const int H = client.y;
    // Clamps sizes at 0, because a small window makes the differences below negative and wxWidgets
    // reads -1 as "use the default". At W = 200 the query edit would get 200 - 248 - 4 = -52.
    auto place = [](wxWindow* pWindow, int x, int y, int nWidth, int nHeight) {
        pWindow->SetSize(x, y, std::max(nWidth, 0), std::max(nHeight, 0));
    };
    place(m_pQueryEdit, kEdge, kEdge, W - kRightColumn - kEdge, kEditBottom - kEdge);
    place(m_pTable, W - 244, 4, kButtonWidth, kRowHeight);
    place(m_pField, W - 244, 28, kButtonWidth, kRowHeight);
    int y = 4;
    for (QButton* pButton : {m_pWriteTableName, m_pWriteFieldNames, m_pFieldInfo, m_pSearch, m_pClose}) {
        place(pButton, W - kButtonColumn, y, kButtonWidth, kRowHeight);
        y += kRowHeight;
    }
    // The page list takes the height its text needs here; the result list
    // starts below it.
    const int nPagesHeight = std::max(kRowHeight, m_pPages->GetBestSize().y);
    place(m_pResultTitle, kResultLeft, kCaptionTop, kCaptionWidth, nPagesHeight);
    place(m_pPages, kResultLeft + kCaptionWidth + 4, kCaptionTop, kPagesWidth, nPagesHeight);
    place(m_pPageSpin, kResultLeft + kCaptionWidth + kPagesWidth + 8, kCaptionTop, kSpinWidth, nPagesHeight);
    // A page list 30 high puts the result list at 128 + 30 + 4 = 162, clear of the row above.
    const int nResultTop = std::max(kResultTop, kCaptionTop + nPagesHeight + 4);
    place(m_pResults, kResultLeft, nResultTop, kResultWidth, H - 4 - nResultTop);
    const int nPreviewLeft = kResultLeft + kResultWidth + 4;
    place(m_pPreview, nPreviewLeft, kEditBottom, W - 4 - nPreviewLeft, H - 4 - kEditBottom);
}

// Sees keys before the focused control does; a key that is not skipped goes no further. Enter
// outside the query edit is therefore swallowed and does not press the default button.
void QSQLEditDialog::OnCharHook(wxKeyEvent& event) {
    const int nKey = event.GetKeyCode();
    // Neither key ends the dialog; Enter still breaks a line of the text.
    if (nKey == WXK_ESCAPE) return;
    if (nKey == WXK_RETURN || nKey == WXK_NUMPAD_ENTER) {
        if (wxWindow::FindFocus() == m_pQueryEdit) event.Skip();
        return;
    }
    event.Skip();
}

}  // namespace zelk
