/*
 * Builds the panel that shows one data node and makes the paths of two preview templates. The
 * constructor creates the controls, SetObject ties them to a node by its id, and LayOut places
 * them from the width it is given. SetObject does not keep the node pointer: the fields get the
 * node's id and a property code. The two path functions at the end do not use the form and differ
 * only in the file name they pass on.
 */
#include "forms/QDataEditForm.h"

#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QComboBox.h"
#include "frame/controls/QSpin.h"
#include "frame/controls/QStringEdit.h"
#include "frame/controls/QTitleFrame.h"
#include "model/QData.h"
#include "model/QNodeKinds.h"

#include <initializer_list>

namespace zelk {

namespace {

// The root folder may or may not end in a backslash, since collapsing removes the doubled one.
// Both "C:\app" and "C:\app\" with "data_preview.html" give
// "C:\app\other\preview\data_preview.html".
std::u16string PreviewPath(std::u16string_view rootFolder, std::u16string_view file) {
    return CollapseBackslashes(std::u16string(rootFolder) + u"\\other\\preview\\" + std::u16string(file));
}

}  // namespace

// The controls are children of the form, so wx destroys them with it and the members need no
// delete. Creation order is also the tab order in wx.
QDataEditForm::QDataEditForm(wxWindow* pParent) : QEditFormPanel(pParent) {
    m_pIdTitle = MakeTitle(IDC_ID_TITLE, u"ID");
    m_pNameTitle = MakeTitle(IDC_NAME_TITLE, u"名称");
    m_pFormatTitle = MakeTitle(IDC_FORMAT_TITLE, u"データタイプ");
    m_pFileTitle = MakeTitle(IDC_FILE_TITLE, u"ファイル");
    m_pId = MakeEdit(IDC_ID, wxTE_CENTRE | wxTE_READONLY);
    m_pName = MakeEdit(IDC_NAME, wxTE_CENTRE);
    m_pFormat = new QComboBox(this, IDC_FORMAT);
    m_pFormatSpin = new QSpin(this, IDC_FORMAT_SPIN);
    m_pCheckUpdate = new QButton(this, IDC_CHECK_UPDATE, ToWx(u"更新確認"));
    m_pFile = MakeEdit(IDC_FILE, wxTE_CENTRE | wxTE_READONLY);
    m_pBrowseFile = new QButton(this, IDC_BROWSE_FILE, "...");
    m_pOpenFolder = new QButton(this, IDC_OPEN_FOLDER, ToWx(u"フォルダを開く"));
    m_pAccessTitle = MakeTitle(IDC_ACCESS_TITLE, u"アクセス名");
    m_pAccessName = MakeEdit(IDC_ACCESS, wxTE_CENTRE);
    // Only the id and the name are offered; the other rows stay hidden and
    // do nothing.
    for (wxWindow* pWindow : std::initializer_list<wxWindow*>{m_pFormatTitle, m_pFileTitle, m_pFormat, m_pFormatSpin,
                                                                 m_pCheckUpdate, m_pFile, m_pBrowseFile, m_pOpenFolder,
                                                                 m_pAccessTitle, m_pAccessName}) {
        pWindow->Hide();
        pWindow->Disable();
    }
    ControlsMade();
}

// A data object that is not the tree's selection is refused and the form
// keeps what it showed.
void QDataEditForm::SetObject(QNode* pObject) {
    if (!PassesBindingGate(pObject, QK_DATA)) return;
    const QObjectId id = pObject->GetId();
    // The id is plain text and not bound to a property. ChangeValue sets it without the text event
    // that SetValue would send.
    m_pId->ChangeValue(ToWx(id.ToString()));
    m_pName->Bind(id, QP_NAME, SelectedTreeItem());
    m_pAccessName->Bind(id, QP_TITLE);
    m_pFile->Bind(id, QP_DATA_DATABASE);
    m_pFormat->Bind(id, QP_DATA_SOURCE);
}

void QDataEditForm::LayOut(int nWidth, int /*nHeight*/) {
    const int W = nWidth;
    const int R = QFORM_ROW_HEIGHT;
    const int T = QFORM_TITLE_WIDTH;
    // These take rows 0 to 2, the hidden access name being the last, so the placements below start
    // at 3 * R.
    PlaceTitledRows({{m_pIdTitle, m_pId}, {m_pNameTitle, m_pName}, {m_pAccessTitle, m_pAccessName}}, 0, T, W);
    Place(m_pFormatTitle, 0, 3 * R, T, R);
    // The field starts at T and is W - 160 wide, so it meets the spin at W - 60 exactly when T is
    // 100. A change of QFORM_TITLE_WIDTH has to be matched here and in the file row.
    Place(m_pFormat, T, 3 * R, W - 160, R);
    Place(m_pFormatSpin, W - 60, 3 * R, 60, R);
    Place(m_pCheckUpdate, T, 4 * R, 100, R);
    Place(m_pFileTitle, 0, 5 * R, T, R);
    Place(m_pFile, T, 5 * R, W - 160, R);
    Place(m_pBrowseFile, W - 60, 5 * R, 60, R);
    Place(m_pOpenFolder, T, 6 * R, 100, R);
}

// The pane is the parent and, as usual in wx, destroys the form; the caller must not delete it
// while the pane does so.
QPropertyForm* MakeDataEditForm(wxWindow* pPane) { return new QDataEditForm(pPane); }

std::u16string GetDataPreviewPath(std::u16string_view rootFolder) {
    return PreviewPath(rootFolder, u"data_preview.html");
}

std::u16string GetDataListPreviewPath(std::u16string_view rootFolder) {
    return PreviewPath(rootFolder, u"data_list_preview.html");
}

}  // namespace zelk
