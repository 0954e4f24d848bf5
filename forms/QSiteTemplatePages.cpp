/*
 * Lists template definitions and their style sheets with a description and a picture, on one page
 * for a site's own templates and on another for the library. Choosing a template refills the style
 * sheet list, which selects a sheet and in turn updates the picture. The base class runs the
 * lists, while the pages' hooks decide what a choice means: the first page writes it to the site,
 * the second only shows it. List events are muted while code changes a selection, and the hook is
 * then called directly. A library template that is added makes the first page scan again.
 */
#include "forms/QSiteTemplatePages.h"

#include "forms/QEditFormSupport.h"

#include "frame/QWxShellServices.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QImageFrame.h"
#include "frame/controls/QTitleFrame.h"
#include "model/QSite.h"
#include "model/QTemplateLibrary.h"
#include "model/util/FileUtil.h"
#include "model/util/QNotifier.h"

#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wupdlock.h>

namespace zelk {

namespace {

// LayoutControls places what lies below the header with the literals 22 and 44, so a new height
// here needs those changed too.
constexpr int kHeaderHeight = 22;
constexpr int kButtonWidth = 60;
constexpr int kButtonHeight = 20;
constexpr long kListStyle = wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN;

constexpr char16_t kNoSamplePage[] =
    u"HTMLファイルのコピーが用意されていません。\r\nダイアログを[OK]で終了するとコピーが作成されます。";
constexpr char16_t kOnlyOneTemplate[] = u"登録されているテンプレートが１つの場合は削除できません。";
constexpr char16_t kDeleteFailed[] = u"テンプレートフォルダを削除できませんでした。";
constexpr char16_t kAskOverwrite[] =
    u"指定のテンプレートが登録済みか、\r\n同一名のフォルダを使うテンプレートが存在します。\r\n上書き登録しますか？";
constexpr char16_t kClearFailed[] = u"テンプレートフォルダのクリアに失敗しました。\r\nテンプレートを追加できませんでした。";
constexpr char16_t kCopyFailed[] = u"テンプレートのコピーに失敗しました。\r\nテンプレートを追加できませんでした。";

}  // namespace

// ---- QTemplatePageBase ---------------------------------------------------------

QTemplatePageBase::QTemplatePageBase(wxWindow* pParent, QSite* pSite, const char16_t* header, int nExplanationId,
                                     int nActionId, const char16_t* action, bool bActionFirst)
    : wxPanel(pParent, wxID_ANY), m_pSite(pSite), m_bActionFirst(bActionFirst) {
    SetFont(GetControlFont());
    m_pHeader = new QTitleFrame(this, IDC_HEADER, ToWx(header));
    m_pKindLabel = new wxStaticText(this, IDC_KIND_LABEL, ToWx(u"種類"), wxDefaultPosition, wxDefaultSize,
                                    wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    // Kept as the dialog has always shown it: there, disabled and empty.
    m_pKind = new wxChoice(this, IDC_KIND);
    m_pKind->Disable();
    m_pTemplates = new wxListCtrl(this, IDC_TEMPLATES, wxDefaultPosition, wxDefaultSize, kListStyle);
    m_pStyleSheets = new wxListCtrl(this, IDC_STYLE_SHEETS, wxDefaultPosition, wxDefaultSize, kListStyle);
    m_pPreview = new QImageFrame(this, IDC_PREVIEW_IMAGE, ToWx(u"プレビュー"));
    m_pExplanation = new wxTextCtrl(this, nExplanationId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxTE_MULTILINE | wxTE_READONLY);
    m_pPreviewButton = new QButton(this, IDC_PREVIEW, ToWx(u"プレビュー"));
    m_pActionButton = new QButton(this, nActionId, ToWx(action));
    // List events travel up to the panel, so one handler serves both lists and tells them apart by
    // id. Deselection is bound as well, so a page also hears when a list loses its selection.
    Bind(wxEVT_LIST_ITEM_SELECTED, &QTemplatePageBase::OnListSelection, this);
    Bind(wxEVT_LIST_ITEM_DESELECTED, &QTemplatePageBase::OnListSelection, this);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPreview(); }, IDC_PREVIEW);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAction(); }, nActionId);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        LayoutControls();
    });
}

int QTemplatePageBase::GetSelectedTemplateRow() const {
    // The search starts before the first row at -1, and the list also answers -1 when no row is
    // selected.
    return static_cast<int>(m_pTemplates->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

const QTemplateDefine* QTemplatePageBase::GetSelectedTemplate() const {
    const int nRow = GetSelectedTemplateRow();
    if (nRow < 0) return nullptr;
    // The row number is not the cache index, because FillTemplateRows leaves out empty cache
    // slots. With slot 1 empty, row 1 carries item data 2, and it is slot 2 that must be read.
    return m_cache.GetDefineAt(static_cast<int>(m_pTemplates->GetItemData(nRow)));
}

std::u16string QTemplatePageBase::GetSelectedTemplateFolder() const {
    const QTemplateDefine* pDefine = GetSelectedTemplate();
    return pDefine ? GetTemplateFolderOf(*pDefine) : std::u16string();
}

std::u16string QTemplatePageBase::GetSelectedStyleSheet() const {
    const long nRow = m_pStyleSheets->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    return nRow < 0 ? std::u16string() : FromWx(m_pStyleSheets->GetItemText(nRow));
}

// Mutes the events that SetItemState raises, so that the caller can run its hook exactly once. The
// flag is set to false at the end, not restored, so a caller cannot keep it set across this call.
bool QTemplatePageBase::SelectRowQuietly(wxListCtrl* pList, int nRow) {
    if (nRow < 0 || nRow >= pList->GetItemCount()) return false;
    m_bFilling = true;
    pList->SetItemState(nRow, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    pList->EnsureVisible(nRow);
    m_bFilling = false;
    return true;
}

void QTemplatePageBase::SelectTemplateRow(int nRow) {
    // The hook runs even when the row was selected before, which lets callers use this to refresh
    // the page. A row out of range changes nothing and runs no hook.
    if (SelectRowQuietly(m_pTemplates, nRow)) OnTemplateChanged();
}

void QTemplatePageBase::SelectStyleSheetRow(int nRow) {
    if (SelectRowQuietly(m_pStyleSheets, nRow)) OnCssChanged();
}

void QTemplatePageBase::OnListSelection(wxListEvent& event) {
    if (m_bFilling) return;
    if (event.GetId() == IDC_TEMPLATES)
        OnTemplateChanged();
    else if (event.GetId() == IDC_STYLE_SHEETS)
        OnCssChanged();
}

void QTemplatePageBase::FillTemplateRows() {
    m_bFilling = true;
    wxWindowUpdateLocker noUpdates(m_pTemplates);
    // ClearAll drops the columns along with the rows, so the columns are inserted again at each
    // filling.
    m_pTemplates->ClearAll();
    m_pTemplates->InsertColumn(0, ToWx(u"名称"), wxLIST_FORMAT_LEFT, 100);
    m_pTemplates->InsertColumn(1, ToWx(u"構成"), wxLIST_FORMAT_LEFT, 45);
    m_pTemplates->InsertColumn(2, ToWx(u"階層"), wxLIST_FORMAT_LEFT, 45);
    m_pTemplates->InsertColumn(3, ToWx(u"カテゴリ"), wxLIST_FORMAT_LEFT, 300);
    long nRow = 0;
    for (int i = 0; i < m_cache.GetDefineCount(); ++i) {
        const QTemplateDefine* pDefine = m_cache.GetDefineAt(i);
        if (!pDefine) continue;
        std::u16string categories;
        // Each category is followed by a space, so two of them give "a b " and none gives an empty
        // cell.
        for (const std::u16string& category : pDefine->m_categories) categories += category + u" ";
        // nRow advances only for definitions that exist, which keeps the rows without gaps while i
        // goes on counting cache slots.
        const long nItem = m_pTemplates->InsertItem(nRow++, ToWx(pDefine->m_strName));
        m_pTemplates->SetItem(nItem, 1, wxString::Format("%d", pDefine->m_nComposition));
        m_pTemplates->SetItem(nItem, 2, wxString::Format("%d", pDefine->m_nHierarchy));
        m_pTemplates->SetItem(nItem, 3, ToWx(categories));
        m_pTemplates->SetItemData(nItem, i);
    }
    m_bFilling = false;
}

// Callers must have the template row selected first, since the folder is taken from that
// selection. The flag is cleared before any row is selected, because SelectStyleSheetRow sets and
// clears it itself.
void QTemplatePageBase::FillCssRows(std::u16string_view selectName) {
    m_bFilling = true;
    {
        wxWindowUpdateLocker noUpdates(m_pStyleSheets);
        m_pStyleSheets->ClearAll();
        m_pStyleSheets->InsertColumn(0, ToWx(u" CSS ファイル名 （配色等）"), wxLIST_FORMAT_CENTRE, 350);
    }
    m_bFilling = false;
    const std::u16string folder = GetSelectedTemplateFolder();
    if (folder.empty()) {
        // The hook runs with an empty list too, so the page learns that no style sheet is
        // selected.
        OnCssChanged();
        return;
    }
    // Row 0 is the fallback. With a.css, b.css and c.css listed, "b.css" gives row 1, while an
    // empty or unknown name stays at row 0.
    int nSelect = 0;
    long nRow = 0;
    for (const std::u16string& name : ListTemplateStyleSheets(folder)) {
        if (!selectName.empty() && name == selectName) nSelect = static_cast<int>(nRow);
        m_pStyleSheets->InsertItem(nRow++, ToWx(name));
    }
    if (nRow > 0)
        SelectStyleSheetRow(nSelect);
    else
        OnCssChanged();
}

void QTemplatePageBase::ShowDescription() {
    const QTemplateDefine* pDefine = GetSelectedTemplate();
    m_pExplanation->ChangeValue(pDefine ? ToWx(pDefine->m_strDescription) : wxString());
}

void QTemplatePageBase::ShowPreviewImage() {
    // Cleared before the file is looked for, so a style sheet without a picture does not keep
    // showing the previous one.
    m_pPreview->ClearImage();
    const std::u16string folder = GetSelectedTemplateFolder();
    const std::u16string styleSheet = GetSelectedStyleSheet();
    if (!folder.empty() && !styleSheet.empty()) {
        const std::u16string path = GetStylePreviewImagePath(folder, styleSheet);
        if (FileExists(path)) m_pPreview->LoadImageFile(path);
    }
    m_pPreview->Refresh();
}

// Both callers check for a selected template and style sheet first; without them the path would be
// built from empty strings.
bool QTemplatePageBase::OpenSamplePage() const {
    const std::u16string path = GetStyleSamplePagePath(GetSelectedTemplateFolder(), GetSelectedStyleSheet());
    if (!FileExists(path)) return false;
    OpenWithDesktop(path);
    return true;
}

void QTemplatePageBase::LayoutControls() {
    if (!m_pHeader) return;
    const wxSize client = GetClientSize();
    const int w = client.x;
    const int h = client.y;
    // The division comes first, so the left column grows in steps of 6: a width of 655 gives 390,
    // not 393.
    const int l = (w / 10) * 6;
    const int s = (h / 10) * 6;
    // A small page makes some differences negative, such as h - 142 at a height of 100. These
    // become 0, since a negative size has a meaning of its own to the toolkit.
    const auto place = [](wxWindow* pControl, int x, int y, int nWidth, int nHeight) {
        pControl->SetSize(x, y, nWidth < 0 ? 0 : nWidth, nHeight < 0 ? 0 : nHeight);
    };
    place(m_pHeader, 0, 0, w, kHeaderHeight);
    place(m_pKindLabel, 0, 22, 60, 22);
    place(m_pKind, 60, 22, l - 60, 22);
    place(m_pTemplates, 0, 44, l, s - 44);
    place(m_pStyleSheets, 0, s, l, h - s);
    // Starts at 22 and ends at h - 120, just where the explanation begins. The explanation's 100
    // then leave the last 20 for the buttons.
    place(m_pPreview, l, 22, w - l, h - 142);
    place(m_pExplanation, l, h - 120, w - l, 100);
    // At a width of 500 the right button stands at 440. The left one stands at 370 when the action
    // comes first, with a gap of 10, and otherwise at 380, touching it.
    const int nLeft = w - 2 * kButtonWidth - (m_bActionFirst ? 10 : 0);
    const int nRight = w - kButtonWidth;
    place(m_bActionFirst ? m_pActionButton : m_pPreviewButton, nLeft, h - kButtonHeight, kButtonWidth,
          kButtonHeight);
    place(m_bActionFirst ? m_pPreviewButton : m_pActionButton, nRight, h - kButtonHeight, kButtonWidth,
          kButtonHeight);
}

// ---- QSiteEditSubform3: the site's templates ------------------------------------

QSiteEditSubform3::QSiteEditSubform3(wxWindow* pParent, QSite* pSite)
    : QTemplatePageBase(pParent, pSite, u"登録済み テンプレート 管理", IDC_EXPLANATION, IDC_DELETE, u"削除", true) {
    // Must run here and not in the base constructor: filling the lists calls OnTemplateChanged and
    // OnCssChanged, which are pure virtual there.
    ScanTemplates();
    LayoutControls();
}

void QSiteEditSubform3::ScanTemplates() {
    if (!m_pSite) return;
    LoadTemplateDefinitions(m_cache, GetSiteTemplatesFolder(*m_pSite));
    FillTemplateList();
}

void QSiteEditSubform3::FillTemplateList() {
    if (!m_pSite) return;
    FillTemplateRows();
    if (GetTemplateList()->GetItemCount() == 0) {
        // With no rows there is nothing to select, so the hook is called directly to empty the
        // description and the style sheet list.
        OnTemplateChanged();
        return;
    }
    // This is a cache index, so it is compared with the rows' item data and not with their
    // numbers. Without a match row 0 is selected, and opening the page can then already change the
    // site's template and mark the project modified.
    const int nMatch = FindTemplateByName(m_cache, m_pSite->GetTemplateName());
    int nRow = 0;
    for (int i = 0; i < GetTemplateList()->GetItemCount(); ++i)
        if (static_cast<int>(GetTemplateList()->GetItemData(i)) == nMatch) nRow = i;
    SelectTemplateRow(nRow);
}

void QSiteEditSubform3::OnTemplateChanged() {
    if (const QTemplateDefine* pDefine = GetSelectedTemplate(); pDefine && m_pSite) {
        // The names are set without a stamp of the site, but a changed one
        // must still be saved: showing the current row changes nothing.
        const std::u16string name = GetTemplateNameOf(*pDefine);
        if (name != m_pSite->m_strTemplateName) {
            m_pSite->m_strTemplateName = name;
            MarkProjectModified();
        }
    }
    ShowDescription();
    // When the new template lacks the site's style sheet, the first row is selected instead and
    // OnCssChanged stores that name in the site.
    if (m_pSite) FillCssRows(m_pSite->GetStyleSheetName());
}

void QSiteEditSubform3::OnCssChanged() {
    const std::u16string styleSheet = GetSelectedStyleSheet();
    // An empty selection never erases the site's style sheet, and selecting the one it already has
    // does not mark the project modified.
    if (!styleSheet.empty() && m_pSite && styleSheet != m_pSite->m_strStyleSheet) {
        m_pSite->m_strStyleSheet = styleSheet;
        MarkProjectModified();
    }
    ShowPreviewImage();
}

void QSiteEditSubform3::OnPreview() {
    if (!GetSelectedTemplate() || GetSelectedStyleSheet().empty()) return;
    if (!OpenSamplePage()) NotifyUser(kNoSamplePage, QMB_OK);
}

void QSiteEditSubform3::OnDelete() {
    const int nRow = GetSelectedTemplateRow();
    if (nRow < 0) return;
    // A site keeps at least one template, so the last row is refused before any question is asked.
    if (GetTemplateList()->GetItemCount() == 1) {
        NotifyUser(kOnlyOneTemplate, QMB_OK);
        return;
    }
    const QTemplateDefine* pDefine = GetSelectedTemplate();
    if (!pDefine || !m_pSite) return;
    const std::u16string question = u"テンプレート ：" + pDefine->m_strName + u" を削除します。\r\nよろしいですか？";
    if (NotifyUser(question, QMB_OKCANCEL) != QID_OK) return;
    if (DeleteSiteTemplate(*m_pSite, GetTemplateFolderOf(*pDefine)) != QTemplateDeleteResult::Deleted)
        NotifyUser(kDeleteFailed, QMB_OK | QMB_ICONWARNING);
    // Runs after a failure too, so the list shows what the folder then holds. It also selects a
    // row by the site's template name.
    ScanTemplates();
    // Replaces the selection the scan made with one worked out from the old row number. Through
    // OnTemplateChanged that template becomes the site's; a row the list does not have leaves the
    // scan's choice in place.
    SelectTemplateRow(RowAfterDelete(nRow));
}

// ---- QSiteEditSubform4: the template library -------------------------------------

QSiteEditSubform4::QSiteEditSubform4(wxWindow* pParent, QSite* pSite, QSiteEditSubform3* pRegistered)
    : QTemplatePageBase(pParent, pSite, u"追加 テンプレート 選択", IDC_EXPLANATION, IDC_ADD, u"追加", false),
      m_pRegistered(pRegistered) {
    // Without a site there is nothing to add to, so the library is not read and both lists stay
    // empty. An empty library is harmless to SelectTemplateRow, which ignores a missing row.
    if (m_pSite) {
        LoadTemplateDefinitions(m_cache, GetTemplateLibraryFolder());
        FillTemplateRows();
        SelectTemplateRow(0);
    }
    LayoutControls();
}

void QSiteEditSubform4::OnTemplateChanged() {
    // A deselection ends here, so the description and style sheets of the last template stay until
    // another row is selected.
    if (GetSelectedTemplateRow() < 0) return;
    ShowDescription();
    // No style sheet is preferred here, so the empty name selects the first one.
    FillCssRows(u"");
}

void QSiteEditSubform4::OnCssChanged() {
    if (!GetSelectedStyleSheet().empty()) ShowPreviewImage();
}

void QSiteEditSubform4::OnPreview() {
    const std::u16string folder = GetSelectedTemplateFolder();
    if (folder.empty()) return;
    // Loading the template as a site would compiles its scripts, so a
    // script error shows here rather than in the first build.
    QTemplateCache trial;
    trial.AddExcludedFolder(SampleSiteFolderName());
    trial.AddExcludedFolder(PreviewImageFolderName());
    trial.LoadFolder(folder);
    // The result is ignored: unlike the page of the site's templates, this one shows no message
    // when the sample page does not exist.
    if (!GetSelectedStyleSheet().empty()) OpenSamplePage();
}

void QSiteEditSubform4::OnAdd() {
    const std::u16string source = GetSelectedTemplateFolder();
    if (!m_pSite || source.empty()) return;
    // The first attempt may not overwrite. AlreadyThere leads to the question, and only an OK
    // repeats the call with overwriting allowed.
    QTemplateAddResult result = AddTemplateToSite(*m_pSite, source, false);
    if (result == QTemplateAddResult::AlreadyThere) {
        if (NotifyUser(kAskOverwrite, QMB_OKCANCEL | QMB_ICONQUESTION) != QID_OK) return;
        result = AddTemplateToSite(*m_pSite, source, true);
    }
    if (result == QTemplateAddResult::ClearFailed)
        NotifyUser(kClearFailed, QMB_OK | QMB_ICONWARNING);
    else if (result == QTemplateAddResult::CopyFailed || result == QTemplateAddResult::NoSource)
        NotifyUser(kCopyFailed, QMB_OK | QMB_ICONWARNING);
    // Also reached after a failed clear or copy, so the other page lists what the site's folder
    // now holds. Declining the overwrite returns earlier, without a scan.
    if (m_pRegistered) m_pRegistered->ScanTemplates();
}

}  // namespace zelk
