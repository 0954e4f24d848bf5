/*
 * Makes the project's rows once and afterwards only points them at the selected project. The
 * identifier is copied in as read-only text, while name and memo are bound by object id and
 * property code.
 */
#include "forms/QProjectEditForm.h"

#include "frame/WxText.h"
#include "frame/controls/QStringEdit.h"
#include "frame/controls/QTitleFrame.h"
#include "model/QNodeKinds.h"
#include "model/QProject.h"

namespace zelk {

namespace {

constexpr long kLineStyle = wxTE_CENTRE | wxTE_PROCESS_ENTER;

}  // namespace

QProjectEditForm::QProjectEditForm(wxWindow* pPane)
    : QPropertyFormBase(pPane, IDD, EnterKey::kToControl) {
    m_pIdTitle = new QTitleFrame(this, IDC_ID_TITLE, ToWx(u"ID"));
    m_pNameTitle = new QTitleFrame(this, IDC_NAME_TITLE, ToWx(u"名称"));
    m_pId = new QStringEdit(this, IDC_ID, wxDefaultPosition, wxDefaultSize, kLineStyle | wxTE_READONLY);
    m_pName = new QStringEdit(this, IDC_NAME, wxDefaultPosition, wxDefaultSize, kLineStyle);
    m_pMemoTitle = new QTitleFrame(this, IDC_MEMO_TITLE, ToWx(u"メモ"));
    m_pMemo = new QStringEdit(this, IDC_MEMO, wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE | wxHSCROLL);
    SetMultiLineEdit(m_pMemo);
    // Comes after the controls because it lays them out at once, and Place skips a null one.
    ControlsMade();
}

void QProjectEditForm::SetObject(QNode* pObject) {
    if (!PassesBindingGate(pObject, QK_PROJECT)) return;
    m_pId->ChangeValue(ToWx(pObject->GetId().ToString()));
    // One edit serves both property codes, and it is given the tree item that shows the name.
    m_pName->Bind(pObject->GetId(), QP_NAME | QP_TITLE, SelectedTreeItem());
    m_pMemo->Bind(pObject->GetId(), QP_PROJECT_MEMO);
}

void QProjectEditForm::LayOut(int nWidth, int nHeight) {
    const int h = QFORM_ROW_HEIGHT;
    const int t = QFORM_TITLE_WIDTH;
    Place(m_pIdTitle, 0, 0, t, h);
    Place(m_pId, t, 0, nWidth - t, h);
    Place(m_pNameTitle, 0, h, t, h);
    Place(m_pName, t, h, nWidth - t, h);
    Place(m_pMemoTitle, 0, 2 * h, nWidth, h);
    // The memo takes what three rows leave: 200 pixels of height give it 200 - 66 = 134.
    Place(m_pMemo, 0, 3 * h, nWidth, nHeight - 3 * h);
}

QPropertyForm* MakeProjectEditForm(wxWindow* pPane) { return new QProjectEditForm(pPane); }

}  // namespace zelk
