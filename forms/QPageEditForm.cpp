/*
 * Creates the controls of a page's property form and ties them to the page's properties. SetObject
 * binds them by object identifier and property code, so the form keeps no pointer to the page.
 * LayOut places the controls in rows of equal height, counted from the top. The template buttons
 * do not use that binding: they give RunTemplateAction only the page kind and an action.
 */
#include "forms/QPageEditForm.h"

#include "frame/QTreeCtrl.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QCheckButton.h"
#include "frame/controls/QComboBox.h"
#include "frame/controls/QSpin.h"
#include "frame/controls/QStringEdit.h"
#include "frame/controls/QTitleFrame.h"
#include "model/QBoundProperty.h"
#include "model/QNodeCast.h"
#include "model/QPage.h"
#include "model/QSite.h"

namespace zelk {

QPageEditForm::QPageEditForm(wxWindow* pParent) : QEditFormPanel(pParent) {
    m_pEnabledTitle = MakeTitle(IDC_ENABLED_TITLE, u"有効・無効");
    m_pIdTitle = MakeTitle(IDC_ID_TITLE, u"ID");
    m_pNameTitle = MakeTitle(IDC_NAME_TITLE, u"名称");
    m_pTitleTitle = MakeTitle(IDC_TITLE_TITLE, u"タイトル名");
    m_pFileTitle = MakeTitle(IDC_FILE_TITLE, u"ファイル名");
    m_pTemplateTitle = MakeTitle(IDC_TEMPLATE_TITLE, u"ページテンプレート");
    m_pEnabled = new QCheckButton(this, IDC_ENABLED);
    // Read-only, because the identifier is only shown; SetObject fills this edit without binding
    // it to a property.
    m_pId = MakeEdit(IDC_ID, wxTE_CENTRE | wxTE_READONLY);
    m_pName = MakeEdit(IDC_NAME, wxTE_CENTRE);
    m_pTitle = MakeEdit(IDC_TITLE, wxTE_CENTRE);
    m_pFile = MakeEdit(IDC_FILE, wxTE_CENTRE);
    m_pTemplate = new QComboBox(this, IDC_TEMPLATE);
    m_pTemplateSpin = new QSpin(this, IDC_TEMPLATE_SPIN);
    m_pEditTemplate = new QButton(this, IDC_EDIT_TEMPLATE, ToWx(u"編集"));
    m_pOpenFolder = new QButton(this, IDC_OPEN_FOLDER, ToWx(u"フォルダを開く"));
    m_pKeywordsTitle = MakeTitle(IDC_KEYWORDS_TITLE, u"追加キーワード");
    m_pKeywords = MakeEdit(IDC_KEYWORDS, wxTE_CENTRE);
    m_pSummaryTitle = MakeTitle(IDC_SUMMARY_TITLE, u"ページ概要");
    m_pSummary = MakeEdit(IDC_SUMMARY, wxTE_MULTILINE);
    m_pOpenCss = new QButton(this, IDC_OPEN_CSS, ToWx(u"CSSを開く"));
    SetMultiLineEdit(m_pSummary);

    // The enabled row is not offered for pages; its box is bound all the
    // same.
    m_pEnabledTitle->Hide();
    m_pEnabledTitle->Disable();
    m_pEnabled->Hide();
    m_pEnabled->Disable();

    // The handlers only forward to public methods, so the same actions can be started from code
    // without a click.
    m_pEditTemplate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnEditTemplate(); });
    m_pOpenFolder->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOpenTemplateFolder(); });
    m_pOpenCss->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOpenCss(); });
    // This stays last: by now every control that LayOut places exists.
    ControlsMade();
}

// A page that is not the tree's selection is refused and the form keeps
// what it showed, still writing to the page it showed before. Binding
// reloads each control without writing anything back.
void QPageEditForm::SetObject(QNode* pObject) {
    if (!PassesBindingGate(pObject, QK_PAGE)) return;
    const QObjectId id = pObject->GetId();
    m_pEnabled->Bind(id, QP_ENABLED, GetWorkspaceTree());
    m_pEnabled->RefreshFromObject();
    // The text is set directly and not through Bind, so this edit has no property to write to.
    m_pId->ChangeValue(ToWx(id.ToString()));
    // The tree item read here belongs to this page, because the gate above lets through only the
    // tree's selection.
    m_pName->Bind(id, QP_NAME, SelectedTreeItem());
    m_pTitle->Bind(id, QP_TITLE);
    m_pKeywords->Bind(id, QP_TAGS);
    m_pFile->Bind(id, QP_PAGE_FILE);
    m_pTemplate->Bind(id, QP_PAGE_TEMPLATE);
    // The spin gets no property of its own; it is attached to the combo, which has just been bound
    // to this page.
    m_pTemplateSpin->AttachCombo(m_pTemplate);
    m_pSummary->Bind(id, QP_PAGE_SUMMARY);
}

// All three actions pass QK_PAGE as the kind; only the action differs.
void QPageEditForm::OnEditTemplate() { RunTemplateAction(QK_PAGE, QTemplateAction::EditTemplate); }
void QPageEditForm::OnOpenTemplateFolder() { RunTemplateAction(QK_PAGE, QTemplateAction::OpenFolder); }
void QPageEditForm::OnOpenCss() { RunTemplateAction(QK_PAGE, QTemplateAction::OpenStyleSheet); }

void QPageEditForm::LayOut(int nWidth, int nHeight) {
    const int W = nWidth;
    const int R = QFORM_ROW_HEIGHT;
    const int T = QFORM_TITLE_WIDTH;
    // The enabled row is hidden but still has its place in row 0, next to the style sheet button.
    Place(m_pEnabledTitle, 0, 0, T, R);
    Place(m_pEnabled, T, 0, W - 200, R);
    Place(m_pOpenCss, W - 80, 0, 80, R);
    // The five pairs take rows 1 to 5, so the template row below starts at 6 * R. Another pair
    // here means raising each row number below by one.
    PlaceTitledRows({{m_pIdTitle, m_pId}, {m_pNameTitle, m_pName}, {m_pTitleTitle, m_pTitle},
                     {m_pKeywordsTitle, m_pKeywords}, {m_pFileTitle, m_pFile}},
                    R, T, W);
    Place(m_pTemplateTitle, 0, 6 * R, T, R);
    // The combo ends at T + W - 160 and the spin starts at W - 60, so the two meet exactly when T
    // is 100. Another title width needs a new value here.
    Place(m_pTemplate, T, 6 * R, W - 160, R);
    Place(m_pTemplateSpin, W - 60, 6 * R, 60, R);
    Place(m_pEditTemplate, T, 7 * R, 100, R);
    Place(m_pOpenFolder, T + 100, 7 * R, 100, R);
    Place(m_pSummaryTitle, 0, 8 * R, W, R);
    // The summary gets all the height below row 9 and is the one control that grows with the
    // height of the pane.
    Place(m_pSummary, 0, 9 * R, W, nHeight - 9 * R);
}

// The form is created as a child window of pPane and, as wxWidgets does with children, is
// destroyed along with it.
QPropertyForm* MakePageEditForm(wxWindow* pPane) { return new QPageEditForm(pPane); }

}  // namespace zelk
