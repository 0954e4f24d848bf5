/*
 * Shows and edits the properties of a menu node, with the controls bound to the menu's object id.
 * SetObject is the centre: it binds the controls to a menu and enables the rows that fit its kind.
 * The handlers that change the kind or the link target alter the menu first and then pass it to
 * SetObject again, so the form follows the model. The folder name takes its own path: its edit is
 * left unbound, and each change of its text is written, or refused and rolled back, by the form
 * itself.
 */
#include "forms/QCategoryEditForm.h"

#include "forms/QObjectSelectDialog.h"
#include "forms/QStringInputDialog.h"
#include "frame/QTreeCtrl.h"
#include "frame/QWxShellServices.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QCheckButton.h"
#include "frame/controls/QComboBox.h"
#include "frame/controls/QControlMessages.h"
#include "frame/controls/QStringEdit.h"
#include "frame/controls/QTitleFrame.h"
#include "model/QBoundProperty.h"
#include "model/QCategory.h"
#include "model/QNodeKinds.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "model/util/PathForm.h"
#include "model/util/QTextEncoding.h"

namespace zelk {

namespace {

// With wxTE_PROCESS_ENTER the Enter key reaches the edit as an event instead of serving dialog
// navigation.
constexpr long kLineStyle = wxTE_CENTRE | wxTE_PROCESS_ENTER;

// The combo box's items, in the order of the menu kinds they stand for.
enum KindItem { kNormalItem = 0, kObjectLinkItem = 1, kUrlLinkItem = 2 };

// "C:\work" becomes "C:\work\", and a folder that already ends so is unchanged. An empty folder
// stays empty rather than turning into the root "\".
std::u16string WithBackslash(std::u16string folder) {
    if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
    return folder;
}

}  // namespace

QCategoryEditForm::QCategoryEditForm(wxWindow* pPane) : QPropertyFormBase(pPane, IDD, EnterKey::kSwallowed) {
    m_pEnabledTitle = new QTitleFrame(this, IDC_ENABLED_TITLE, ToWx(u"有効・無効"));
    m_pIdTitle = new QTitleFrame(this, IDC_ID_TITLE, ToWx(u"ID"));
    m_pNameTitle = new QTitleFrame(this, IDC_NAME_TITLE, ToWx(u"名称"));
    m_pDisplayTitle = new QTitleFrame(this, IDC_DISPLAY_TITLE, ToWx(u"表示名"));
    m_pKeywordsTitle = new QTitleFrame(this, IDC_KEYWORDS_TITLE, ToWx(u"共通キーワード"));
    m_pKindTitle = new QTitleFrame(this, IDC_KIND_TITLE, ToWx(u"タイプ"));
    m_pFolderTitle = new QTitleFrame(this, IDC_FOLDER_TITLE, ToWx(u"フォルダー名"));
    m_pLinkObjectTitle = new QTitleFrame(this, IDC_LINK_OBJECT_TITLE, ToWx(u"リンク先オブジェクト"));
    m_pLinkUrlTitle = new QTitleFrame(this, IDC_LINK_URL_TITLE, ToWx(u"リンク先 URL"));
    m_pEnabled = new QCheckButton(this, IDC_ENABLED);
    m_pId = new QStringEdit(this, IDC_ID, wxDefaultPosition, wxDefaultSize, kLineStyle | wxTE_READONLY);
    m_pName = new QStringEdit(this, IDC_NAME, wxDefaultPosition, wxDefaultSize, kLineStyle);
    m_pDisplay = new QStringEdit(this, IDC_DISPLAY, wxDefaultPosition, wxDefaultSize, kLineStyle);
    m_pKeywords = new QStringEdit(this, IDC_KEYWORDS, wxDefaultPosition, wxDefaultSize, kLineStyle);
    m_pKind = new QComboBox(this, IDC_KIND);
    m_pFolder = new QStringEdit(this, IDC_FOLDER, wxDefaultPosition, wxDefaultSize, kLineStyle);
    m_pLinkObject = new QStringEdit(this, IDC_LINK_OBJECT, wxDefaultPosition, wxDefaultSize, kLineStyle | wxTE_READONLY);
    m_pLinkUrl = new QStringEdit(this, IDC_LINK_URL, wxDefaultPosition, wxDefaultSize, kLineStyle | wxTE_READONLY);
    m_pChooseObject = new QButton(this, IDC_CHOOSE_OBJECT, ToWx(u"..."));
    m_pEnterUrl = new QButton(this, IDC_ENTER_URL, ToWx(u"..."));
    m_pOpenCss = new QButton(this, IDC_OPEN_CSS, ToWx(u"CSSを開く"));
    MakeTypedLettersLowerCase(m_pFolder);

    // The enabled row is not offered here; the box is bound all the same.
    m_pEnabledTitle->Hide();
    m_pEnabledTitle->Disable();
    m_pEnabled->Hide();
    m_pEnabled->Disable();

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnLinkObject(); }, IDC_CHOOSE_OBJECT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnLinkUrl(); }, IDC_ENTER_URL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOpenCss(); }, IDC_OPEN_CSS);
    // Bound without an id, so the handler itself checks which combo box sent the event.
    Bind(QM_COMBO_CHANGED, &QCategoryEditForm::OnComboChanged, this);
    // Text events are command events and travel up from the edit to the form, so the form can
    // catch them by id.
    Bind(wxEVT_TEXT, &QCategoryEditForm::OnFolderTyped, this, IDC_FOLDER);
    // Focus events do not travel to the parent, so this one is bound on the edit itself. The
    // qualified call is needed because QStringEdit's own Bind, which ties an edit to a property,
    // hides the event Bind of wxWidgets.
    m_pFolder->wxTextCtrl::Bind(wxEVT_KILL_FOCUS, &QCategoryEditForm::OnFolderLeft, this);
    ControlsMade();
}

// Covers the read-only edits too; null for an id that belongs to none of them.
QStringEdit* QCategoryEditForm::GetEdit(int nId) const {
    for (QStringEdit* pEdit : {m_pId, m_pName, m_pDisplay, m_pKeywords, m_pFolder, m_pLinkObject, m_pLinkUrl})
        if (pEdit->GetId() == nId) return pEdit;
    return nullptr;
}

// The cast relies on the kind asked for here. Callers must check for null, since the selection can
// be something other than a menu.
QCategory* QCategoryEditForm::GetSelectedMenu() {
    return static_cast<QCategory*>(SelectedObjectOfKind(QK_MENU));
}

// Every control is unbound first, then bound either to the given menu or again to the one shown
// before. The id edit is missing from the list because it is never bound, only filled with text.
void QCategoryEditForm::SetObject(QNode* pObject) {
    QStringEdit* const edits[] = {m_pName, m_pDisplay, m_pKeywords, m_pFolder, m_pLinkObject, m_pLinkUrl};
    m_pEnabled->Unbind();
    for (QStringEdit* pEdit : edits) pEdit->Unbind();
    m_pKind->Unbind();

    if (PassesBindingGate(pObject, QK_MENU)) {
        const QObjectId id = pObject->GetId();
        m_pEnabled->Bind(id, QP_ENABLED, dynamic_cast<QTreeCtrl*>(g_workspace.m_pProjectTree));
        m_pEnabled->RefreshFromObject();
        // ChangeValue sets the text without sending a text event.
        m_pId->ChangeValue(ToWx(id.ToString()));
        m_pName->Bind(id, QP_NAME, SelectedTreeItem());
        m_pDisplay->Bind(id, QP_TITLE);
        m_pKeywords->Bind(id, QP_TAGS);
        m_pKind->Bind(id, QP_MENU_KIND);
        m_pFolder->Bind(id, QP_MENU_FOLDER);
        m_pLinkObject->Bind(id, QP_MENU_LINK_ID);
        m_pLinkUrl->Bind(id, QP_MENU_LINK_URL);
        // Must come after the kind combo box is bound, because the rows are chosen from its
        // selection.
        EnableKindRows();
    } else {
        // A selection that is not this menu leaves the controls writing to
        // the menu they showed.
        auto* pTree = dynamic_cast<QTreeCtrl*>(g_workspace.m_pProjectTree);
        // Still readable after Unbind, as are the property codes used below. The name edit can
        // speak for all controls because they are bound to the same id together; serial 0 means
        // there is no menu to go back to.
        const QObjectId shown = m_pName->GetObjectId();
        if (shown.m_nSerial != 0) {
            m_pEnabled->Bind(shown, QP_ENABLED, pTree);
            for (QStringEdit* pEdit : edits)
                pEdit->Bind(shown, pEdit->GetPropertyCode(),
                            pEdit == m_pName && pTree ? pTree->FindItemOf(shown) : wxTreeItemId());
            m_pKind->Bind(shown, QP_MENU_KIND);
        }
    }
    // The folder edit writes through OnFolderTyped, never by itself.
    m_pFolder->Unbind();
}

// Exactly one group is enabled for a known kind: selection 1 enables the link object's title, edit
// and button and disables the folder and URL rows. Any other selection, such as none, disables all
// three groups.
void QCategoryEditForm::EnableKindRows() {
    const int nSelection = m_pKind->GetSelection();
    const bool bNormal = nSelection == kNormalItem;
    const bool bObject = nSelection == kObjectLinkItem;
    const bool bUrl = nSelection == kUrlLinkItem;
    m_pFolder->Enable(bNormal);
    m_pFolderTitle->Enable(bNormal);
    m_pLinkObject->Enable(bObject);
    m_pChooseObject->Enable(bObject);
    m_pLinkObjectTitle->Enable(bObject);
    m_pLinkUrl->Enable(bUrl);
    m_pEnterUrl->Enable(bUrl);
    m_pLinkUrlTitle->Enable(bUrl);
}

void QCategoryEditForm::OnComboChanged(QControlEvent& event) {
    // The event carries the control's id in LParam and the new selection in WParam.
    if (event.GetLParam() != IDC_KIND) return;
    const long nSelection = event.GetWParam();
    QCategory* pMenu = GetSelectedMenu();
    if (nSelection < 0 || !pMenu) return;
    if (nSelection == kNormalItem) pMenu->SetNormalMenu();
    if (nSelection == kObjectLinkItem) pMenu->SetObjectLinkMenu();
    if (nSelection == kUrlLinkItem) pMenu->SetUrlLinkMenu();
    // Loads the form again so that the link edits and the enabled rows match the new kind.
    SetObject(pMenu);
}

// Runs at each change of the text, so every accepted intermediate name is stored at once. The
// target id comes from the edit, which keeps it although SetObject left it unbound.
void QCategoryEditForm::OnFolderTyped(wxCommandEvent& event) {
    event.Skip();
    if (m_bFolderWriting) return;
    const QObjectId id = m_pFolder->GetObjectId();
    const std::u16string text = m_pFolder->GetStoredText();
    // Cleared on the way to a new name: nothing to write yet.
    if (text.empty() || !FindBoundObject(id)) return;
    if (WriteBoundText(id, QP_MENU_FOLDER, text)) return;
    // Refused (the user has been told why): the edit shows what is stored.
    m_bFolderWriting = true;
    // Putting the stored name back changes the text and can re-enter this handler; the flag makes
    // that inner call return early. The caret goes to the end so typing can continue there.
    m_pFolder->RefreshFromObject();
    m_pFolder->SetInsertionPointEnd();
    m_bFolderWriting = false;
}

// An edit left empty gets the stored name back, because OnFolderTyped never writes an empty one.
void QCategoryEditForm::OnFolderLeft(wxFocusEvent& event) {
    event.Skip();
    if (m_pFolder->GetValue().empty()) m_pFolder->RefreshFromObject();
}

void QCategoryEditForm::OnLinkObject() {
    QObjectSelectDialog dialog(this);
    dialog.SetKindMask(static_cast<std::uint32_t>(QK_PAGE | QK_CONTENT));
    if (dialog.ShowModal() != wxID_OK) return;
    // Fetched only after the dialog has closed, so the link goes to the menu selected at that
    // moment.
    QCategory* pMenu = GetSelectedMenu();
    QObjectId id;
    if (!pMenu || !dialog.GetSelectedId(id)) return;
    pMenu->SetLinkObject(id);
    SetObject(pMenu);
}

void QCategoryEditForm::OnLinkUrl() {
    QStringInputDialog dialog(this);
    dialog.SetPrompt(u"ＵＲＬ入力");
    dialog.SetText(u"http://");
    dialog.ShowModal();
    QCategory* pMenu = GetSelectedMenu();
    const std::u16string text = dialog.GetText();
    // An empty text leaves the stored link as it is.
    if (!pMenu || text.empty()) return;
    pMenu->SetLinkUrl(text);
    SetObject(pMenu);
}

// Climbs the parents to the site and joins its work folder, the temporary folder, the CSS folder
// and the sheet's name. Empty when the menu is in no site or the site has no work folder, so
// callers must test for that.
std::u16string QCategoryEditForm::GetPreviewStyleSheetPath(const QCategory& menu) {
    const QNode* pUp = menu.m_pParent;
    while (pUp && pUp->m_nKind != QK_SITE) pUp = pUp->m_pParent;
    if (!pUp) return {};
    const auto& site = static_cast<const QSite&>(*pUp);
    const std::u16string work = site.GetWorkFolder();
    if (work.empty()) return {};
    return WithBackslash(work) + TemporaryFolderName() + u"\\" + CssFolderName() + u"\\" + site.GetStyleSheetName();
}

void QCategoryEditForm::OnOpenCss() {
    QCategory* pMenu = GetSelectedMenu();
    if (!pMenu) return;
    const std::u16string styleSheet = GetPreviewStyleSheetPath(*pMenu);
    const std::u16string& editor = g_workspace.m_toolPaths.m_strTextEditors[0];
    // Does nothing, without a message, unless the sheet exists on disk and the first text editor
    // is set.
    if (styleSheet.empty() || !FileExists(styleSheet) || editor.empty()) return;
    StartTool(editor, {Utf8ToWide(ToFsPath(styleSheet).string())});
}

// The first line holds the enabled row and the CSS button, six full-width rows follow from y = h,
// and the two link rows come last, at 7h and 8h.
void QCategoryEditForm::LayOut(int nWidth, int /*nHeight*/) {
    const int h = QFORM_ROW_HEIGHT;
    const int t = QFORM_TITLE_WIDTH;
    Place(m_pEnabledTitle, 0, 0, t, h);
    Place(m_pEnabled, t, 0, nWidth - 200, h);
    Place(m_pOpenCss, nWidth - 80, 0, 80, h);
    const std::pair<QTitleFrame*, wxWindow*> rows[] = {
        {m_pIdTitle, m_pId},           {m_pNameTitle, m_pName},     {m_pDisplayTitle, m_pDisplay},
        {m_pKeywordsTitle, m_pKeywords}, {m_pFolderTitle, m_pFolder}, {m_pKindTitle, m_pKind},
    };
    int y = h;
    for (const auto& [pTitle, pControl] : rows) {
        Place(pTitle, 0, y, t, h);
        Place(pControl, t, y, nWidth - t, h);
        y += h;
    }
    Place(m_pLinkObjectTitle, 0, y, t, h);
    // At a width of 400 the edit is 250 wide and its button starts at 350. The two stay apart as
    // long as the title width is at most 100.
    Place(m_pLinkObject, t, y, nWidth - 150, h);
    Place(m_pChooseObject, nWidth - 50, y, 50, h);
    y += h;
    Place(m_pLinkUrlTitle, 0, y, t, h);
    Place(m_pLinkUrl, t, y, nWidth - 150, h);
    Place(m_pEnterUrl, nWidth - 50, y, 50, h);
}

QPropertyForm* MakeCategoryEditForm(wxWindow* pPane) { return new QCategoryEditForm(pPane); }

}  // namespace zelk
