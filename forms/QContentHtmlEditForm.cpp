/*
 * Edits the HTML of one content, which is either its body or one field of a product in its data
 * set, and keeps the browser pane in step. SetContent binds the content and Reload fills the
 * controls. Each text change then goes through TextChanged, which stores the text and calls
 * ShowPreview. That either replaces one element of the loaded page or builds the page and
 * navigates to it. Commands that change the text pass through ApplyEdit, which reports a single
 * change per edit. The chosen page, product and field are kept in the content while it is bound.
 */
#include "forms/QContentHtmlEditForm.h"

#include "engine/QScriptVariableList.h"
#include "engine/QSiteGenerator.h"
#include "engine/QSiteScriptCallback.h"
#include "forms/QCommandListDialog.h"
#include "forms/QEditFormSupport.h"
#include "forms/QFileRegisterDialog.h"
#include "forms/QObjectSelectDialog.h"
#include "forms/QProductTextWriter.h"
#include "forms/QSelectDialog.h"
#include "forms/QSelectStringDialog.h"
#include "forms/QTagMakerCalls.h"
#include "frame/CListpreviewie.h"
#include "frame/CMainFrame.h"
#include "frame/CTvix2Doc.h"
#include "frame/QBrowserView.h"
#include "frame/QWxShellServices.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QComboBox.h"
#include "frame/controls/QCommandList.h"
#include "frame/controls/QControlMessages.h"
#include "frame/controls/QControlStateLogic.h"
#include "frame/controls/QSpin.h"
#include "frame/controls/QTitleFrame.h"
#include "frame/controls/QToolBar.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QDataSetQuery.h"
#include "model/QDataSource.h"
#include "model/QNodeCast.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "model/util/FileUrl.h"
#include "model/util/FileUtil.h"
#include "model/util/HtmlText.h"
#include "model/util/PathForm.h"
#include "model/util/QNotifier.h"
#include "model/util/QTextEncoding.h"
#include "model/util/StringUtil.h"
#include "model/util/Utf8File.h"
#include "productdata/QDatabasePool.h"
#include "productdata/QProductDataServices.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/time.h>
#include <wx/tooltip.h>
#include <wx/webview.h>

#include <algorithm>

namespace zelk {

// Both timers report to this window, so they are told apart by their ids. The button entry catches
// every id, and OnCommandButton passes on the ones it does not know.
wxBEGIN_EVENT_TABLE(QContentHtmlEditForm, wxPanel)
    EVT_SIZE(QContentHtmlEditForm::OnSize)
    EVT_CHAR_HOOK(QContentHtmlEditForm::OnCharHook)
    EVT_TEXT(QContentHtmlEditForm::IDC_TEXT, QContentHtmlEditForm::OnTextChanged)
    EVT_CHOICE(QContentHtmlEditForm::IDC_PAGE, QContentHtmlEditForm::OnChoice)
    EVT_CHOICE(QContentHtmlEditForm::IDC_PRODUCT, QContentHtmlEditForm::OnChoice)
    EVT_CHOICE(QContentHtmlEditForm::IDC_FIELD, QContentHtmlEditForm::OnChoice)
    EVT_QM(QM_BUTTON_CLICKED, QContentHtmlEditForm::OnButtonClicked)
    EVT_QM(QM_BUTTON_HOVER, QContentHtmlEditForm::OnButtonHover)
    EVT_BUTTON(wxID_ANY, QContentHtmlEditForm::OnCommandButton)
    EVT_TIMER(QContentHtmlEditForm::kPreviewTimerId, QContentHtmlEditForm::OnTimer)
    EVT_TIMER(QContentHtmlEditForm::kFlushTimerId, QContentHtmlEditForm::OnFlushTimer)
wxEND_EVENT_TABLE()

namespace {

constexpr int kLeftWidth = 130;
constexpr int kRowHeight = 24;
constexpr int kStatusHeight = 20;
constexpr int kToolWidth = 48;
constexpr int kGroupHeight = 18;
// A page that never answers an in-place change does not hold back the next
// one longer than this.
constexpr long kInPlaceAnswerWaitMs = 1000;

constexpr std::u16string_view kProductIdField = u"商品ID";
constexpr std::u16string_view kProductNameField = u"商品名";

// Positions of the text control count characters; the texts here count
// UTF-16 units.
int UnitsBefore(const std::u16string& text, long nChars) {
    int nUnits = 0;
    for (long n = 0; n < nChars && nUnits < static_cast<int>(text.size()); ++n) {
        const char16_t c = text[static_cast<std::size_t>(nUnits)];
        // A high surrogate with a unit after it is one character but two units. In a text of "a",
        // an emoji and "b", two characters are 1 + 2 = 3 units. A high surrogate at the very end
        // counts as one, so the result never passes the end of the text.
        nUnits += (c >= 0xD800 && c < 0xDC00 && nUnits + 1 < static_cast<int>(text.size())) ? 2 : 1;
    }
    return nUnits;
}

long CharsBefore(const std::u16string& text, int nUnits) {
    long nChars = 0;
    for (int i = 0; i < nUnits && i < static_cast<int>(text.size()); ++i) {
        const char16_t c = text[static_cast<std::size_t>(i)];
        // Low surrogates are not counted, which makes this the reverse of UnitsBefore: in "a", an
        // emoji and "b", 3 units give 2 characters. A position inside a pair counts the whole
        // pair, and one past the end gives the length in characters.
        if (!(c >= 0xDC00 && c < 0xE000)) ++nChars;
    }
    return nChars;
}

std::u16string DecimalText(std::uint32_t n) { return Utf8ToWide(std::to_string(n)); }

// Null when the installed product data is absent or of another type, so callers must check before
// they ask for the pool.
QProductDataServices* Services() { return dynamic_cast<QProductDataServices*>(GetProductData()); }

QData* DataObjectOf(QDataSet& dataSet) { return AsData(dataSet.FindDataObject()); }

}  // namespace

QContentHtmlEditForm::QContentHtmlEditForm(wxWindow* pParent)
    : wxPanel(pParent, IDD, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      m_previewTimer(this, kPreviewTimerId),
      m_flushTimer(this, kFlushTimerId) {
    SetFont(GetControlFont());
    MakeControls();
    LayOut();
}

QContentHtmlEditForm::~QContentHtmlEditForm() {
    m_previewTimer.Stop();
    m_flushTimer.Stop();
    // The content holds the address of m_pContent, a member of this form, and must let go of it
    // before the member disappears.
    ReleaseContent();
}

void QContentHtmlEditForm::MakeControls() {
    m_pTitle = new QTitleFrame(this, IDC_TITLE, ToWx(u"コンテンツ HTML 編集"));
    m_pUpdate = new QButton(this, IDC_UPDATE, ToWx(u"更新"));
    m_pUpdateAll = new QButton(this, IDC_UPDATE_ALL, ToWx(u"全て更新"));
    m_pBlog = new QButton(this, IDC_BLOG, wxString("blog"));

    m_pCommands = new QCommandList(this, IDC_COMMANDS);
    m_pCommands->SetBitmap(IDB_COMMAND_GROUPS);
    // The rows are added in group order, so the row index of a click is the group number that
    // OnButtonClicked hands to the popup.
    for (int i = 0; i < kTagGroupCount; ++i) m_pCommands->AddRow(i, kLeftWidth, kGroupHeight);

    m_pToolBar = new QToolBar(this, IDC_TOOLBAR);
    m_pToolBar->SetBitmap(IDB_EDIT_TOOLBAR);
    for (int i = 0; i < kToolCount; ++i) m_pToolBar->AddButton(kToolWidth, kRowHeight);

    m_pPage = new QComboBox(this, IDC_PAGE);
    m_pPageSpin = new QSpin(this, IDC_PAGE_SPIN);
    m_pProduct = new QComboBox(this, IDC_PRODUCT);
    m_pProductSpin = new QSpin(this, IDC_PRODUCT_SPIN);
    m_pField = new QComboBox(this, IDC_FIELD);
    m_pFieldSpin = new QSpin(this, IDC_FIELD_SPIN);
    for (int i = 0; i < kUserFieldCount; ++i) m_pField->Append(ToWx(UserFieldLabel(i)));
    m_pField->SetSelection(0);
    m_pPageSpin->AttachCombo(m_pPage);
    m_pProductSpin->AttachCombo(m_pProduct);
    m_pFieldSpin->AttachCombo(m_pField);

    // wxTE_NOHIDESEL keeps the selection visible while a dialog or another control has the focus,
    // so the user still sees what a command will work on.
    m_pText = new wxTextCtrl(this, IDC_TEXT, wxString(), wxDefaultPosition, wxDefaultSize,
                             wxTE_MULTILINE | wxTE_RICH2 | wxTE_NOHIDESEL);
    m_pText->SetBackgroundColour(wxColour(250, 255, 250));
    m_pStatus = new wxStaticText(this, IDC_STATUS, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    m_pStatus->SetForegroundColour(wxColour(176, 0, 0));
    m_pStatus->Hide();

    wxToolTip::SetDelay(200);
    wxToolTip::SetReshow(200);
    wxToolTip::SetAutoPop(32767);
    // The choices mean something for data contents only. Reload enables them for such a content,
    // and ReloadGeneral disables them again.
    EnableChoices(false);
}

void QContentHtmlEditForm::LayOut() {
    // A size event may arrive before MakeControls has run, when there is nothing to place yet.
    if (!m_pTitle) return;
    const wxSize client = GetClientSize();
    const int w = client.GetWidth();
    const int h = client.GetHeight();
    // Integer division gives u = 130 / 20 = 6, so the three buttons are 36, 54 and 40 wide. The
    // last one takes what is left of the 130, so rounding leaves no gap.
    const int u = kLeftWidth / 20;
    m_pTitle->SetSize(0, 0, kLeftWidth, kRowHeight);
    m_pUpdate->SetSize(0, kRowHeight, 6 * u, kRowHeight);
    m_pUpdateAll->SetSize(6 * u, kRowHeight, 15 * u - 6 * u, kRowHeight);
    m_pBlog->SetSize(15 * u, kRowHeight, kLeftWidth - 15 * u, kRowHeight);
    m_pCommands->SetSize(0, 2 * kRowHeight, kLeftWidth, std::max(0, h - 2 * kRowHeight));

    // U is 360 / 13 = 27, which makes the page box 54 wide and the product and field boxes 108
    // each. The place helper moves x along, so the order of its calls is the order on screen.
    const int U = 360 / 13;
    int x = kLeftWidth;
    const auto place = [&](wxWindow* pWindow, int nWidth) {
        pWindow->SetSize(x, 0, nWidth, kRowHeight);
        x += nWidth;
    };
    // The toolkit draws a spin button no narrower than its own minimum: a
    // narrower place would let it cover its right neighbour.
    const int nSpinWidth = std::max(U, m_pPageSpin->GetBestSize().GetWidth());
    place(m_pPage, 2 * U);
    place(m_pPageSpin, nSpinWidth);
    place(m_pProduct, 4 * U);
    place(m_pProductSpin, nSpinWidth);
    place(m_pField, 4 * U);
    place(m_pFieldSpin, nSpinWidth);
    place(m_pToolBar, kToolCount * kToolWidth);

    const bool bStatus = m_pStatus->IsShown();
    // A visible status line takes its 20 pixels from the text. At a client height of 400 the text
    // gets 400 - 24 - 20 = 356 and the status line starts at 380. The lower bound of 0 keeps a
    // very small window from giving negative sizes.
    const int nTextHeight = std::max(0, h - kRowHeight - (bStatus ? kStatusHeight : 0));
    m_pText->SetSize(kLeftWidth, kRowHeight, std::max(0, w - kLeftWidth), nTextHeight);
    if (bStatus) m_pStatus->SetSize(kLeftWidth, kRowHeight + nTextHeight, std::max(0, w - kLeftWidth), kStatusHeight);
}

void QContentHtmlEditForm::OnSize(wxSizeEvent& event) {
    event.Skip();
    LayOut();
}

void QContentHtmlEditForm::EnableChoices(bool bEnable) {
    for (wxWindow* pWindow : std::initializer_list<wxWindow*>{m_pPage, m_pPageSpin, m_pProduct, m_pProductSpin,
                                                               m_pField, m_pFieldSpin})
        pWindow->Enable(bEnable);
}

void QContentHtmlEditForm::SetStatus(const std::u16string& text) {
    const bool bShow = !text.empty();
    m_pStatus->SetLabel(ToWx(ToControlText(text)));
    m_pStatus->SetToolTip(bShow ? ToWx(ToControlText(text)) : wxString());
    // The layout depends only on whether the line is visible, so one message replacing another
    // moves nothing. An empty text hides the line and gives its height back to the editor.
    if (bShow != m_pStatus->IsShown()) {
        m_pStatus->Show(bShow);
        LayOut();
    }
}

std::u16string QContentHtmlEditForm::GetStatusText() const {
    return m_pStatus->IsShown() ? FromWx(m_pStatus->GetLabel()) : std::u16string();
}

// ---- The bound content -------------------------------------------------------

void QContentHtmlEditForm::ReleaseContent() {
    if (!m_pContent) return;
    QContent& content = *m_pContent;
    content.m_nEditorPage = 0;
    content.m_nEditorRow = 0;
    content.m_nEditorField = 0;
    content.m_bPreviewTarget = 0;
    content.m_nSelectedRecord = -1;
    content.m_strSelectedField.clear();
    // The slot is cleared only while it still points at this form, so that an editor that has
    // since taken the content over keeps its link. The choices and the preview mark above are
    // reset in any case.
    if (content.m_ppEditorSlot == &m_pContent) content.m_ppEditorSlot = nullptr;
    m_pContent = nullptr;
}

void QContentHtmlEditForm::SetContent(QContent* pContent) {
    // The old content is released first, even when the same one is set again, so the choices start
    // at 0. With null the form is only unbound: Reload returns at once, and later typing is
    // ignored by TextChanged.
    ReleaseContent();
    m_pContent = pContent;
    if (pContent) {
        pContent->m_bPreviewTarget = 1;
        pContent->m_nEditorPage = 0;
        pContent->m_nEditorRow = 0;
        pContent->m_nEditorField = 0;
        pContent->m_nSelectedRecord = -1;
        pContent->m_strSelectedField.clear();
        pContent->m_ppEditorSlot = &m_pContent;
    }
    SetStatus({});
    Reload(-1);
}

QSite* QContentHtmlEditForm::SiteOfContent() const {
    return m_pContent ? FindSiteAbove(m_pContent->m_pParent) : nullptr;
}

QDataSet* QContentHtmlEditForm::DataSetOfContent() const {
    QSite* pSite = SiteOfContent();
    if (!pSite) return nullptr;
    QDataSet* pDataSet = AsDataSet(pSite->FindDataSetById(m_pContent->GetDataSetId()));
    // Only a product filter with at least one query passes, which is what lets ReloadData ask for
    // query 0 without a further check.
    if (!pDataSet || !pDataSet->IsProductFilter() || pDataSet->GetQueryCount() < 1) return nullptr;
    return pDataSet;
}

// A box without a selection reports -1, which is taken as page 0.
int QContentHtmlEditForm::PageChoice() const { return std::max(0, m_pPage->GetSelection()); }

void QContentHtmlEditForm::Reload(int nPage) {
    if (!m_pContent) return;
    // While this flag is set, OnTextChanged and OnChoice do nothing. Without it, filling the
    // controls could be taken for the user's input and written back into the content or the
    // product.
    m_bLoading = true;
    std::u16string previewText;
    std::u16string productIdText;
    if (m_pContent->IsDataContent()) {
        EnableChoices(true);
        ReloadData(previewText, productIdText);
    } else {
        ReloadGeneral(previewText);
    }
    m_bLoading = false;
    // ShowPreview changes a page in place only against the files it remembers from the last build.
    // Forgetting them makes it build the page and navigate to it.
    m_pageFiles.clear();
    ShowPreview(previewText, productIdText, nPage);
}

void QContentHtmlEditForm::ReloadGeneral(std::u16string& previewText) {
    m_pText->ChangeValue(ToWx(ToControlText(m_pContent->m_strBody)));
    m_pPage->Clear();
    m_pProduct->Clear();
    m_productIds.clear();
    m_productPlaces.clear();
    EnableChoices(false);
    // The preview gets the stored body itself, not the text converted for the control.
    previewText = m_pContent->m_strBody;
}

bool QContentHtmlEditForm::ReloadData(std::u16string& previewText, std::u16string& productIdText) {
    QDataSet* pDataSet = DataSetOfContent();
    const QQueryResultData* pResult = pDataSet ? pDataSet->GetQuery(0)->GetResult() : nullptr;
    const int nCount = pResult ? pResult->GetMatchCount() : 0;
    // A missing data set, a query without a result and a result without matches all end here.
    if (nCount <= 0) return false;

    QContent& content = *m_pContent;
    // The products are listed from where the last build placed them: a page
    // not built yet is built first.
    if (content.m_recordPairs.empty()) {
        std::u16string file;
        BuildContentPage(file, -1);
    }
    const int nPerPage = content.GetPageDataCount();
    const int nPages = CountPlacedPages(content.m_recordPairs);
    // The stored choice can lie outside what is there now, for instance after the filter or the
    // count per page changed. The validated values go back into the content, so the next build and
    // the next Reload start from the same choice.
    const QEditorChoice choice = ValidateEditorChoice({content.m_nEditorPage, content.m_nEditorRow, content.m_nEditorField},
                                                      nPages, nPerPage, nCount, kUserFieldCount);
    content.m_nEditorPage = choice.nPage;
    content.m_nEditorRow = choice.nProduct;
    content.m_nEditorField = choice.nField;

    m_pPage->Clear();
    for (int i = 0; i < nPages; ++i) m_pPage->Append(ToWx(DecimalText(static_cast<std::uint32_t>(i))));
    if (nPages > 0) m_pPage->SetSelection(choice.nPage);
    m_pField->SetSelection(choice.nField);

    m_pProduct->Clear();
    m_productIds.clear();
    m_productPlaces.clear();
    // The text is cleared before the products are read, so a chosen product that cannot be read
    // leaves an empty editor and not the text of the previous one.
    m_pText->ChangeValue(wxString());
    QData* pData = DataObjectOf(*pDataSet);
    QDatabaseSlot* pSlot = pData ? pData->GetDatabaseSlot() : nullptr;
    QProductDataServices* pServices = Services();
    const std::u16string_view field = UserFieldName(choice.nField);
    int nSelected = -1;
    for (int j = 0; j < nPerPage; ++j) {
        // This turns a place on the page into a position in the query result. A negative position
        // means that no record stands there.
        const int nPosition = PlacedPosition(content.m_recordPairs, nPerPage, choice.nPage, j);
        if (nPosition < 0) continue;
        std::u16string idText;
        std::u16string name;
        if (!pDataSet->GetResultField(0, nPosition, kProductIdField, idText) ||
            !pDataSet->GetResultField(0, nPosition, kProductNameField, name))
            continue;
        std::int32_t nId = 0;
        if (!ParseSignedDecimal(idText, nId)) continue;
        // The box, m_productIds and m_productPlaces grow together and share one index. If places
        // 0, 1 and 2 are filled and the record at 1 cannot be read, the places are {0, 2}: the
        // second entry of the box stands for place 2.
        m_pProduct->Append(ToWx(name));
        m_productIds.push_back(static_cast<std::uint32_t>(nId));
        m_productPlaces.push_back(j);
        // All readable products of the page are listed, but only the chosen one has its text
        // loaded.
        if (j != choice.nProduct) continue;
        nSelected = static_cast<int>(m_productIds.size()) - 1;
        std::u16string value;
        if (pServices && pSlot &&
            ReadProductText(pServices->GetPool(), *pSlot, static_cast<std::uint32_t>(nId), field, value)) {
            m_pText->ChangeValue(ToWx(ToControlText(value)));
            previewText = value;
        }
        // The id is set even when the text could not be read, so the preview can still scroll to
        // the product.
        productIdText = DecimalText(static_cast<std::uint32_t>(nId));
        content.m_nSelectedRecord = nPosition;
        content.m_strSelectedField = field;
    }
    if (nSelected >= 0) m_pProduct->SetSelection(nSelected);
    return true;
}

// ---- Typing ----------------------------------------------------------------------

void QContentHtmlEditForm::OnTextChanged(wxCommandEvent& /*event*/) {
    // The first flag covers loading, the second ApplyEdit, which calls TextChanged itself once its
    // replacement is complete.
    if (m_bLoading || m_bApplying) return;
    TextChanged();
}

void QContentHtmlEditForm::TextChanged() {
    if (!m_pContent) return;
    const std::u16string text = GetModelText();
    if (m_pContent->IsDataContent()) {
        // The text of a data content belongs to the product database, not to the project, so the
        // project is not marked as modified on this path.
        WriteDataText(text);
        return;
    }
    m_pContent->SetBody(text);
    MarkProjectModified();
    ShowPreview(text, {}, -1);
}

void QContentHtmlEditForm::WriteDataText(const std::u16string& text) {
    const int nPage = m_pPage->GetSelection();
    const int nItem = m_pProduct->GetSelection();
    const int nField = m_pField->GetSelection();
    // Without a selection in each of the three boxes the target of the text is unknown, and
    // nothing is written. The last test keeps the index within the parallel lists.
    if (nPage < 0 || nItem < 0 || nField < 0 || nItem >= static_cast<int>(m_productIds.size())) return;
    QDataSet* pDataSet = DataSetOfContent();
    QData* pData = pDataSet ? DataObjectOf(*pDataSet) : nullptr;
    QDatabaseSlot* pSlot = pData ? pData->GetDatabaseSlot() : nullptr;
    if (!pSlot) return;
    // The entry names its product by its place on the page, so a product
    // that could not be read and is not listed shifts nothing.
    const int nPosition = PlacedPosition(m_pContent->m_recordPairs, m_pContent->GetPageDataCount(), nPage,
                                         m_productPlaces[static_cast<std::size_t>(nItem)]);
    if (nPosition < 0) return;
    const std::uint32_t nId = m_productIds[static_cast<std::size_t>(nItem)];
    const std::u16string idText = DecimalText(nId);
    std::u16string recordId;
    QProductDataServices* pServices = Services();
    // The query result may have changed since the box was filled. The id at the position is
    // therefore read again and compared with the listed one, so that the text does not land in
    // another product. On a mismatch only the status line changes.
    if (!pServices || !pDataSet->GetResultField(0, nPosition, kProductIdField, recordId) || recordId != idText) {
        SetStatus(u"商品ID " + idText + u" の商品が見つからないため、書き込みませんでした。");
    } else {
        const QProductTextWrite written = WriteProductText(pServices->GetPool(), *pSlot, nId, UserFieldName(nField), text);
        // An empty error hides the status line, so a successful write also clears the message of
        // an earlier failure.
        SetStatus(written.error);
    }
    // The preview follows the typed text even when the write was refused or failed; the status
    // line alone tells of that.
    ShowPreview(text, idText, -1);
}

QTextState QContentHtmlEditForm::GetTextState() const {
    QTextState state;
    state.text = FromWx(m_pText->GetValue());
    long nFrom = 0;
    long nTo = 0;
    m_pText->GetSelection(&nFrom, &nTo);
    // The control gives the selection in characters. It is turned into units here, and the edit
    // functions and substr work with units from then on.
    state.nStart = UnitsBefore(state.text, nFrom);
    state.nEnd = UnitsBefore(state.text, nTo);
    return state;
}

std::u16string QContentHtmlEditForm::GetModelText() const { return ToModelText(FromWx(m_pText->GetValue())); }

void QContentHtmlEditForm::ApplyEdit(const QTextEdit& edit) {
    // The focus returns to the text even when the edit changes nothing, so the user can type on
    // after a toolbar click.
    m_pText->SetFocus();
    if (!edit.bChanges) return;
    const std::u16string before = FromWx(m_pText->GetValue());
    // The edit is first applied to a copy in memory. The copy supplies the new text and the new
    // selection, which are needed to count characters once the control has been changed.
    QTextState after{before, 0, 0};
    ApplyTextEdit(after, edit);
    // One write and one preview for the whole operation, however many
    // change notices the control sends for it.
    m_bApplying = true;
    m_pText->Replace(CharsBefore(before, edit.nFrom), CharsBefore(before, edit.nTo), ToWx(edit.replacement));
    m_bApplying = false;
    // These positions lie in the text after the edit, so they are counted there, while the range
    // for Replace above was counted in the text before it.
    m_pText->SetSelection(CharsBefore(after.text, after.nStart), CharsBefore(after.text, after.nEnd));
    TextChanged();
}

// A dialog's text field that selects its text takes over the primary
// selection, and the toolkit then drops the editor's selection: it is put
// back as it was when the dialog opened (the text cannot change meanwhile).
void QContentHtmlEditForm::RestoreSelection(const QTextState& state) {
    m_pText->SetSelection(CharsBefore(state.text, state.nStart), CharsBefore(state.text, state.nEnd));
}

// The selection is read from the control at the moment of the call. A caller that has shown a
// dialog must therefore call RestoreSelection first, or the text goes to the wrong place. The same
// holds for WrapSelection and InsertList.
void QContentHtmlEditForm::InsertText(std::u16string_view text) { ApplyEdit(InsertTextEdit(GetTextState(), text)); }

void QContentHtmlEditForm::WrapSelection(std::u16string_view open, std::u16string_view close) {
    ApplyEdit(WrapSelectionEdit(GetTextState(), open, close));
}

void QContentHtmlEditForm::InsertList(std::u16string_view open, std::u16string_view itemOpen,
                                      std::u16string_view itemClose, std::u16string_view close) {
    ApplyEdit(InsertListEdit(GetTextState(), open, itemOpen, itemClose, close));
}

void QContentHtmlEditForm::ReplaceInSelection(std::u16string_view from, std::u16string_view to) {
    ApplyEdit(ReplaceInSelectionEdit(GetTextState(), from, to));
}

// ---- Keys ----------------------------------------------------------------------

void QContentHtmlEditForm::OnCharHook(wxKeyEvent& event) {
    // Esc closes nothing here, whatever has the focus.
    if (event.GetKeyCode() == WXK_ESCAPE) return;
    // The hook sees a key before the focused control does. A key that is not handled must be
    // skipped, or it would never reach the text.
    if (!HandleKey(event)) event.Skip();
}

bool QContentHtmlEditForm::HandleKey(const wxKeyEvent& event) {
    if (wxWindow::FindFocus() != m_pText) return false;
    const int nCode = event.GetKeyCode();
    // The panel uses Tab to move between controls, so a plain Tab is caught here and inserted as a
    // character. With a modifier it keeps its usual meaning.
    if (nCode == WXK_TAB && !event.HasAnyModifiers()) {
        InsertText(u"\t");
        return true;
    }
    // Chords need the physical Ctrl key. Alt is excluded because AltGr arrives as Ctrl with Alt on
    // Windows, and characters typed with it must stay characters.
    if (!event.RawControlDown() || event.AltDown()) return false;
    QChordKey key;
    switch (nCode) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: key = QChordKey::Enter; break;
    case 'C': key = QChordKey::C; break;
    case 'P': key = QChordKey::P; break;
    case WXK_SPACE: key = QChordKey::Space; break;
    case '2': key = QChordKey::Two; break;
    case '6': key = QChordKey::Six; break;
    case 'B': key = QChordKey::B; break;
    case 'D': key = QChordKey::D; break;
    case 'S': key = QChordKey::S; break;
    case ',': key = QChordKey::Comma; break;
    case '.': key = QChordKey::Period; break;
    case '\\':
    case 0xA5: key = QChordKey::Yen; break;  // the yen key of a Japanese keyboard
    default: return false;
    }
    const QTextCommand command = FindKeyChord(event.ShiftDown(), key);
    // A key with no command assigned for this state of Shift counts as unhandled, and OnCharHook
    // leaves it to the control.
    if (command.kind == QTextCommand::None) return false;
    ApplyEdit(RunTextCommand(GetTextState(), command));
    return true;
}

// ---- Commands --------------------------------------------------------------------

void QContentHtmlEditForm::OnButtonClicked(QControlEvent& event) {
    const int nIndex = static_cast<int>(event.GetWParam());
    if (event.GetLParam() == IDC_TOOLBAR) {
        RunToolButton(nIndex);
    } else if (event.GetLParam() == IDC_COMMANDS && nIndex >= 0 && nIndex < kTagGroupCount) {
        // The popup is modal and stores the clicked row before it ends with wxID_OK, so the
        // command index is read only after a real choice.
        QCommandListDialog popup(this, nIndex);
        if (popup.ShowModal() == wxID_OK) RunTagCommand(nIndex, popup.GetChosenCommand());
    }
}

void QContentHtmlEditForm::OnButtonHover(QControlEvent& event) {
    if (event.GetLParam() != IDC_TOOLBAR) return;
    const std::u16string_view tip = ToolBarTip(static_cast<int>(event.GetWParam()));
    // A button without a tip leaves the previous tip in place.
    if (!tip.empty()) m_pToolBar->SetToolTip(ToWx(ToControlText(tip)));
}

void QContentHtmlEditForm::RunTagCommand(int nGroup, int nIndex) {
    // Commands that need no dialog are tried first, then the escape commands. What remains goes to
    // the switch, where an index without a case does nothing.
    if (const QTextCommand command = FindPlainTagCommand(nGroup, nIndex); command.kind != QTextCommand::None) {
        ApplyEdit(RunTextCommand(GetTextState(), command));
        return;
    }
    if (IsEscapeCommand(nGroup, nIndex)) {
        ApplyEdit(RunEscapeCommand(GetTextState(), nIndex));
        return;
    }
    const QTagMakerContext context{this, m_pContent};
    const QTextState state = GetTextState();
    // The caret may stand before the anchor, so the smaller end and the absolute distance are
    // used: a start of 8 and an end of 3 select 5 units from 3 on.
    const std::u16string selected = ToModelText(std::u16string_view(state.text).substr(
        static_cast<std::size_t>(std::min(state.nStart, state.nEnd)),
        static_cast<std::size_t>(std::abs(state.nEnd - state.nStart))));
    switch (nGroup) {
    case 0:
        if (nIndex == 0 || nIndex == 1) {
            std::u16string className;
            const bool bChosen = RunClassChooser(context, selected, className);
            // The selection is put back before the result is looked at, so a cancelled dialog
            // leaves it unchanged as well. The other dialog commands keep the same order.
            RestoreSelection(state);
            if (!bChosen) return;
            const std::u16string tag = nIndex == 0 ? u"span" : u"div";
            // Without a class the tag gets an empty style attribute to fill in. With the class
            // note and index 0 it becomes a span whose class is note. The name is escaped because
            // it stands inside quotes.
            const std::u16string open = className.empty() ? u"<" + tag + u" style=\"\">"
                                                          : u"<" + tag + u" class=\"" + EscapeHtmlAttribute(className) + u"\">";
            WrapSelection(open, u"</" + tag + u">");
        }
        break;
    case 5:
        if (nIndex == 0 || nIndex == 1) {
            QListTypeChoice choice;
            const bool bChosen = RunListTypeDialog(context, nIndex, choice);
            RestoreSelection(state);
            if (!bChosen) return;
            std::u16string open = nIndex == 0 ? u"<ul TAG>" : u"<ol TAG>";
            std::u16string close = nIndex == 0 ? u"</ul>" : u"</ol>";
            // A chosen class is put on a div around the list, not on the list itself.
            if (!choice.className.empty()) {
                open = u"<div class=\"" + EscapeHtmlAttribute(choice.className) + u"\">\r\n" + open;
                close += u"\r\n</div>\r\n";
            }
            open.replace(open.find(u"TAG"), 3, choice.attributes);
            InsertList(open, u"<li>", u"</li>", close);
        }
        break;
    case 6:
        if (nIndex == 0) {
            std::u16string table;
            const bool bMade = RunTableMaker(context, table);
            RestoreSelection(state);
            if (bMade) InsertText(table);
        }
        break;
    case 7:
        if (nIndex == 0) {
            QLinkTags tags;
            const bool bMade = RunLinkMaker(context, u"http://", selected, tags);
            RestoreSelection(state);
            if (bMade) WrapSelection(tags.open, tags.close);
        }
        break;
    case 8:
        // The picture command shares the code of the toolbar's image button, which also finds the
        // site's image folder.
        if (nIndex == 0) RunToolButton(TOOL_IMAGE);
        break;
    default: break;
    }
}

std::u16string GetClipboardText() {
    std::u16string text;
    // The result is empty both when another program holds the clipboard and when it contains no
    // text, so callers cannot tell the two apart. After a successful Open the function must reach
    // Close.
    if (!wxTheClipboard->Open()) return text;
    if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT)) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data)) text = FromWx(data.GetText());
    }
    wxTheClipboard->Close();
    return text;
}

bool SetClipboardText(std::u16string_view text) {
    if (!wxTheClipboard->Open()) return false;
    // The clipboard takes ownership of the data object, so it is not deleted here. Flush lets the
    // text stay available after the program ends.
    const bool bSet = wxTheClipboard->SetData(new wxTextDataObject(ToWx(text)));
    wxTheClipboard->Flush();
    wxTheClipboard->Close();
    return bSet;
}

void QContentHtmlEditForm::RunToolButton(int nIndex) {
    const QTextState state = GetTextState();
    const int nStart = std::min(state.nStart, state.nEnd);
    const int nEnd = std::max(state.nStart, state.nEnd);
    const std::u16string selected = state.text.substr(static_cast<std::size_t>(nStart), static_cast<std::size_t>(nEnd - nStart));
    // What a cut or a paste removes: the selection, caret at its start.
    QTextEdit removal;
    // With the ends at 3 and 8 this removes units 3 to 7 and leaves the caret at 3. Equal ends
    // make it an edit without changes, for which ApplyEdit only sets the focus.
    removal.bChanges = nStart != nEnd;
    removal.nFrom = nStart;
    removal.nTo = nEnd;
    removal.nSelStart = removal.nSelEnd = nStart;

    switch (nIndex) {
    case TOOL_CUT:
        if (selected.empty()) return;
        SetClipboardText(ToModelText(selected));
        ApplyEdit(removal);
        return;
    case TOOL_COPY:
        if (!selected.empty()) SetClipboardText(ToModelText(selected));
        return;
    case TOOL_PASTE: {
        // The clipboard is read before the selection is removed. Removal and insertion are two
        // edits, and each of them stores and previews the text.
        const std::u16string text = GetClipboardText();
        ApplyEdit(removal);
        if (!text.empty()) InsertText(text);
        return;
    }
    default: break;
    }

    // Links, images and registration work in the folders of the content's
    // site.
    QSite* pSite = m_pContent && m_pContent->m_nKind == QK_CONTENT ? SiteOfContent() : nullptr;
    // The clipboard buttons have returned by now and work without a site. The remaining tools need
    // its folders and do nothing without them.
    if (!pSite) return;
    // A folder that already ends in a backslash would get a second one when joined, which
    // CollapseBackslashes reduces.
    const std::u16string userFolder = CollapseBackslashes(pSite->GetWorkFolder() + u"\\" + pSite->GetUserFolderName());
    const std::u16string filesFolder = CollapseBackslashes(userFolder + u"\\" + pSite->GetFilesFolderName());
    const std::u16string imageFolder = CollapseBackslashes(userFolder + u"\\" + pSite->GetImageFolderName());
    const QTagMakerContext context{this, m_pContent};

    if (nIndex == TOOL_LINK) {
        QSelectDialog choice(this);
        choice.AddChoice(u"ファイルへのリンク");
        choice.AddChoice(u"ページ・コンテンツへのリンク");
        const bool bChosen = choice.ShowModal() == wxID_OK;
        RestoreSelection(state);
        if (!bChosen) return;
        if (choice.GetResult() == 0) {
            std::u16string link;
            const bool bMade = RunFileLinkMaker(context, filesFolder, link);
            RestoreSelection(state);
            if (bMade && !link.empty()) InsertText(link);
        } else if (choice.GetResult() == 1) {
            QObjectSelectDialog select(this);
            select.SetKindMask(QK_PAGE | QK_CONTENT);
            // Pages and contents are offered from the site's first class; a site without classes
            // gives the dialog no root.
            select.SetRoot(pSite->m_classes.GetCount() > 0 ? pSite->m_classes.GetAt(0) : nullptr);
            QObjectId id = QObjectId::Null();
            const bool bSelected = select.ShowModal() == wxID_OK;
            RestoreSelection(state);
            if (!bSelected || !select.GetSelectedId(id)) return;
            // The link names its target by id and not by file. ShowPreview runs ExpandLinkTokens
            // over the text before it is shown in place. If the chosen id is not found in the
            // site, nothing is inserted.
            if (QNode* pObject = pSite->FindById(id, false))
                InsertText(u"<a href=\"_ID_LINK(" + id.ToString() + u")\">" + pObject->m_strTitle + u"</a>");
        }
    } else if (nIndex == TOOL_IMAGE) {
        std::u16string tag;
        const bool bMade = RunImageTagMaker(context, imageFolder, tag);
        RestoreSelection(state);
        if (bMade && !tag.empty()) InsertText(tag);
    } else if (nIndex == TOOL_REGISTER) {
        QSelectDialog choice(this);
        choice.AddChoice(u"圧縮ファイル等の登録");
        choice.AddChoice(u"画像ファイルの登録");
        if (choice.ShowModal() != wxID_OK || choice.GetResult() < 0) return;
        // Registration inserts nothing into the text. The first choice works in the site's files
        // folder, the other in its image folder, and it also passes on the user's picture folder.
        QFileRegisterDialog dialog(this);
        if (choice.GetResult() == 0) {
            dialog.Setup(pSite, u"", filesFolder, u"");
        } else {
            std::u16string pictures;
            GetSpecialFolderPath(CSIDL_MYPICTURES, pictures);
            dialog.Setup(pSite, u"", imageFolder, pictures);
        }
        dialog.ShowModal();
    }
}

void QContentHtmlEditForm::OnCommandButton(wxCommandEvent& event) {
    switch (event.GetId()) {
    case IDC_UPDATE: OnUpdatePage(); break;
    case IDC_UPDATE_ALL: OnUpdateAll(); break;
    case IDC_BLOG: OnBlog(); break;
    default: event.Skip(); break;
    }
}

// A choice of the user, or a spin's step (which ends as one).
void QContentHtmlEditForm::OnChoice(wxCommandEvent& event) {
    if (!m_pContent || m_bLoading) return;
    auto* pChoice = dynamic_cast<wxChoice*>(event.GetEventObject());
    // A spin's event need not come from a choice control, so the number in the event is the
    // substitute. No selection counts as the first entry.
    const int nSelection = std::max(0, pChoice ? pChoice->GetSelection() : event.GetInt());
    switch (event.GetId()) {
    case IDC_PAGE:
        m_pContent->m_nEditorPage = nSelection;
        // Another page holds other products, so its first place is chosen.
        m_pContent->m_nEditorRow = 0;
        break;
    case IDC_PRODUCT:
        // The content stores the place on the page, not the index in the box. The two differ as
        // soon as an unreadable product has been left out of the list.
        m_pContent->m_nEditorRow = nSelection < static_cast<int>(m_productPlaces.size())
                                       ? m_productPlaces[static_cast<std::size_t>(nSelection)]
                                       : 0;
        break;
    case IDC_FIELD: m_pContent->m_nEditorField = nSelection; break;
    default: return;
    }
    // The choice is already in the content, and Reload reads it back from there, checks it and
    // shows the matching product and page.
    Reload(m_pContent->m_nEditorPage);
}

void QContentHtmlEditForm::OnUpdatePage() {
    if (!m_pContent) return;
    std::u16string path;
    // The build comes first because ReloadData lists the products from the placement of the last
    // build, and by itself it builds only when there is none.
    BuildContentPage(path, -1);
    Reload(-1);
}

void QContentHtmlEditForm::OnUpdateAll() {
    if (QSite* pSite = SiteOfContent()) pSite->BuildHtml();
}

// ---- Preview ---------------------------------------------------------------------

CListpreviewie* QContentHtmlEditForm::BrowserControl() {
    CMainFrame* pFrame = CMainFrame::GetMainFrame();
    QBrowserView* pView = pFrame ? pFrame->GetBrowserView() : nullptr;
    CListpreviewie* pBrowser = pView ? pView->GetBrowser() : nullptr;
    // The browser is looked up on each call because it may be missing or replaced. When it
    // changes, the answer handler moves to the new one, and an outstanding request is forgotten,
    // since its answer would have come from the old control.
    if (pBrowser != m_pBoundBrowser) {
        if (m_pBoundBrowser) m_pBoundBrowser->Unbind(QEVT_INNER_HTML_SET, &QContentHtmlEditForm::OnInnerHtmlSet, this);
        m_pBoundBrowser = pBrowser;
        m_nPendingRequest = 0;
        if (pBrowser) pBrowser->Bind(QEVT_INNER_HTML_SET, &QContentHtmlEditForm::OnInnerHtmlSet, this);
    }
    return pBrowser;
}

// Showing a page changes nothing the user made: a build that fills in what
// a page lacked (its template) leaves an unchanged project so.
bool QContentHtmlEditForm::BuildContentPage(std::u16string& file, int nPage) {
    QProjectDocument* pDocument = g_workspace.m_pDocument;
    // Without a document this is false, so the pointer is not used below. A project that was
    // already modified keeps its flag, because only a clean state is put back.
    const bool bWasUnchanged = pDocument && !pDocument->IsModified();
    std::vector<QNode*> objectPath;
    const bool bBuilt = m_pContent->Generate(file, objectPath, nPage);
    if (bWasUnchanged) pDocument->SetModifiedFlag(false);
    return bBuilt;
}

void QContentHtmlEditForm::ShowPreview(const std::u16string& text, const std::u16string& productIdText, int nPage) {
    QSite* pSite = SiteOfContent();
    if (!m_pContent || !pSite) return;
    // The quick path replaces one element of the loaded page. It requires that the files
    // remembered from the last preview still fit those of the site.
    if (CanUpdateInPlace(m_pageFiles, pSite->m_generatedFiles)) {
        std::u16string html = InPlacePreviewHtml(text);
        const std::size_t nIndex = static_cast<std::size_t>(PageChoice());
        // Links are expanded for the file of the chosen page, or for the first file when there is
        // none for that page.
        pSite->ExpandLinkTokens(html, nIndex < m_pageFiles.size() ? m_pageFiles[nIndex] : m_pageFiles.front());
        SendInPlace(std::move(html));
        return;
    }

    std::u16string file;
    if (BuildContentPage(file, nPage)) {
        ++m_nFullPreviews;
        // A new page takes no change meant for the one it replaces.
        m_nPendingRequest = 0;
        m_bQueued = false;
        m_strQueuedHtml.clear();
        const int nChoice = m_pPage->GetSelection();
        if (m_pContent->IsDataContent()) {
            file = PagedFileName(file, nChoice);
            // The anchor is the element id of the product: product 42 gives ID42. A general
            // content uses the one fixed element that in-place changes also replace.
            m_strPendingAnchor = u"ID" + productIdText;
        } else {
            m_strPendingAnchor = kTargetElementId;
        }
        NavigateBrowserPane(PathToFileUrl(file));
        // The timer repeats until OnTimer finds the page loaded, since scrolling needs the
        // finished document.
        m_previewTimer.Start(kPreviewTimerMs);
    }
    // The list is remembered after the build, so the next text change can take the quick path.
    m_pageFiles = pSite->m_generatedFiles;
}

// Only the newest text is worth showing: while the page works on one change,
// later texts replace each other and the last goes when it answers.
void QContentHtmlEditForm::SendInPlace(std::u16string html) {
    CListpreviewie* pBrowser = BrowserControl();
    if (!pBrowser) return;
    // Say a change is sent at 0 ms and texts follow at 100 and 200 ms. The first is queued, and
    // the second replaces it. An answer at 300 ms sends the second. Without an answer the flush
    // timer, started at 100 ms and not restarted by later texts, sends it at about 1100 ms.
    if (m_nPendingRequest > 0 && wxGetLocalTimeMillis() - m_nPendingSince < kInPlaceAnswerWaitMs) {
        if (m_bQueued) ++m_nSuperseded;
        m_bQueued = true;
        m_strQueuedHtml = std::move(html);
        // An answer that never comes must not keep the newest text back.
        if (!m_flushTimer.IsRunning()) m_flushTimer.StartOnce(kInPlaceAnswerWaitMs);
        return;
    }
    m_bQueued = false;
    m_strQueuedHtml.clear();
    const long nRequest = pBrowser->SetInnerHtml(u"div", kTargetElementId, html);
    // Only a positive number stands for a request that will be answered. Otherwise nothing is
    // pending, and the next text is sent at once.
    m_nPendingRequest = nRequest > 0 ? nRequest : 0;
    m_nPendingSince = wxGetLocalTimeMillis();
    if (nRequest > 0) ++m_nInPlaceSent;
}

void QContentHtmlEditForm::OnInnerHtmlSet(wxCommandEvent& event) {
    event.Skip();
    // The answer to an older request, such as one given up by the flush timer, must not release
    // the one now pending.
    if (event.GetExtraLong() != m_nPendingRequest) return;
    m_nPendingRequest = 0;
    if (!m_bQueued) return;
    m_flushTimer.Stop();
    // The text is moved out before the queue is emptied, because SendInPlace clears or refills the
    // same members.
    std::u16string html = std::move(m_strQueuedHtml);
    m_bQueued = false;
    m_strQueuedHtml.clear();
    SendInPlace(std::move(html));
}

void QContentHtmlEditForm::OnFlushTimer(wxTimerEvent& /*event*/) {
    if (!m_bQueued) return;
    // Giving up the unanswered request first makes sure that SendInPlace sends the text and does
    // not queue it again, even if the timer fires slightly early.
    m_nPendingRequest = 0;
    std::u16string html = std::move(m_strQueuedHtml);
    m_bQueued = false;
    m_strQueuedHtml.clear();
    SendInPlace(std::move(html));
}

void QContentHtmlEditForm::OnTimer(wxTimerEvent& /*event*/) {
    CMainFrame* pFrame = CMainFrame::GetMainFrame();
    QBrowserView* pView = pFrame ? pFrame->GetBrowserView() : nullptr;
    if (!pView) {
        m_previewTimer.Stop();
        return;
    }
    // The timer keeps running, and the next tick asks again.
    if (!pView->IsLoaded()) return;
    m_previewTimer.Stop();
    ScrollToAnchor();
}

// The page scrolls to the element by script: no navigation, so nothing of
// the page is loaded again.
void QContentHtmlEditForm::ScrollToAnchor() {
    CListpreviewie* pBrowser = BrowserControl();
    if (!pBrowser || !pBrowser->GetWebView() || m_strPendingAnchor.empty()) return;
    // The id is placed inside a quoted script string. A quote, a backslash or a control character
    // would end or break that string, so they are left out. If the page has no such element, the
    // script does nothing.
    std::u16string id;
    for (const char16_t c : m_strPendingAnchor)
        if (c != u'"' && c != u'\\' && c >= 0x20) id += c;
    pBrowser->GetWebView()->RunScriptAsync(
        ToWx(u"(function(){var e=document.getElementById(\"" + id + u"\");if(e){e.scrollIntoView();}return 0;})()"));
}

// ---- Blog --------------------------------------------------------------------------

void QContentHtmlEditForm::OnBlog() {
    if (!m_pContent || m_pContent->m_nKind != QK_CONTENT || !m_pContent->IsDataContent()) {
        NotifyUser(u"現在のコンテンツはデータコンテンツではありませんでした。\r\nブログタグ出力を中止します。", QMB_OK);
        return;
    }
    const std::u16string folder = CollapseBackslashes(g_workspace.GetRootFolder() + u"\\" + OtherFolderName() +
                                                      u"\\" + TemplateFolderName());
    // The template chosen further down points into this cache, so the cache must live until the
    // script has run.
    QTemplateCache cache;
    if (!FolderExists(folder) || !cache.LoadFolder(folder)) {
        NotifyUser(u"テンプレート読み込みエラー\r\nブログタグ出力を中止します。", QMB_OK);
        return;
    }

    const int nPage = m_pPage->GetSelection();
    const int nItem = m_pProduct->GetSelection();
    const int nField = m_pField->GetSelection();
    QSite* pSite = SiteOfContent();
    QDataSet* pDataSet = DataSetOfContent();
    int nPosition = -1;
    std::u16string idText;
    if (nPage >= 0 && nItem >= 0 && nField >= 0 && nItem < static_cast<int>(m_productIds.size()) && pSite && pDataSet) {
        idText = DecimalText(m_productIds[static_cast<std::size_t>(nItem)]);
        nPosition = PlacedPosition(m_pContent->m_recordPairs, m_pContent->GetPageDataCount(), nPage,
                                   m_productPlaces[static_cast<std::size_t>(nItem)]);
        std::u16string recordId;
        // This is the check WriteDataText makes: if the record at the position no longer has the
        // listed id, the product counts as not found and the output stops.
        if (nPosition >= 0 && (!pDataSet->GetResultField(0, nPosition, kProductIdField, recordId) || recordId != idText))
            nPosition = -1;
    }
    if (nPosition < 0) {
        NotifyUser(u"対象 商品ID が取得できませんでした。\r\nブログタグ出力を中止します。", QMB_OK);
        return;
    }

    QCachedScript* pTemplate = nullptr;
    const int nTemplates = cache.GetContentCount();
    // A single template is used without asking, and several are offered in a dialog. With none at
    // all the function ends without a message.
    if (nTemplates == 1) {
        pTemplate = cache.GetContentFile(0);
    } else if (nTemplates > 1) {
        std::vector<std::u16string> names;
        std::vector<std::u16string> descriptions;
        for (int i = 0; i < nTemplates; ++i) {
            const QCachedScript* pFile = cache.GetContentFile(i);
            names.push_back(BlogTemplateName(pFile->m_strPath));
            descriptions.push_back(BlogTemplateDescription(pFile->m_strText));
        }
        QSelectStringDialog dialog(this);
        dialog.SetItems(u"ブログテンプレート選択", u"テンプレートを選択してください。", names, descriptions);
        if (dialog.ShowModal() != wxID_OK) return;
        const int nChosen = dialog.GetResultIndex();
        // The index must be in range and the text returned by the dialog must occur in the path of
        // that template, so the two results have to agree.
        if (nChosen >= 0 && nChosen < nTemplates &&
            cache.GetContentFile(nChosen)->m_strPath.find(dialog.GetResultText()) != std::u16string::npos)
            pTemplate = cache.GetContentFile(nChosen);
        if (!pTemplate) NotifyUser(u"選択したテンプレートが取得できませんでした。", QMB_OK);
    }
    if (!pTemplate) return;

    // The template runs as a page build of the edited product would.
    std::u16string output;
    {
        // The script callback works with the current site, content and output mode. All three are
        // saved here and put back after Execute, so code added in this block must not return
        // early.
        QContent* pOldContent = pSite->m_pCurrentContent;
        QSite* pOldSite = QSite::s_pCurrentSite;
        const std::int32_t nOldMode = pSite->m_nOutputMode;
        pSite->m_pCurrentContent = m_pContent;
        pSite->m_nOutputMode = QSITE_OUTPUT_PUBLISH;
        QSite::s_pCurrentSite = pSite;
        QScriptVariableList variables;
        std::u16string sellerId;
        // The seller id stays empty when the data set has no data object or its source is not
        // known, and the template still runs.
        if (QData* pData = DataObjectOf(*pDataSet))
            if (const QDataSource* pSource = g_workspace.m_dataSources.Find(pData->GetSourceCode()))
                sellerId = pSource->m_affiliate.m_strSellerId;
        variables.AddString(u"販売店ＩＤ", sellerId);
        pTemplate->m_script.Execute(nullptr, output, &variables, SiteScriptCallback);
        pSite->m_nOutputMode = nOldMode;
        pSite->m_pCurrentContent = pOldContent;
        QSite::s_pCurrentSite = pOldSite;
    }
    if (output.empty()) return;

    // Each product has its own file in the temporary folder: product 42 is written to blog42.txt,
    // and a later output for it uses the same name.
    const std::u16string path =
        CollapseBackslashes(pSite->GetWorkFolder() + u"\\" + TemporaryFolderName() + u"\\blog" + idText + u".txt");
    // A result of 0 is treated as a failed write; the user gets the path, and the editor is not
    // opened.
    if (WriteUtf8FileIfChanged(path, output) == 0) {
        NotifyUser(u"ブログテキストを書き込めませんでした。\r\n" + path, QMB_OK | QMB_ICONWARNING);
        return;
    }
    OpenInTextEditor(path, true);
}

QContentEditor* MakeContentHtmlEditForm(wxWindow* pPane) { return new QContentHtmlEditForm(pPane); }

}  // namespace zelk
