/*
 * Shows one data set in a panel and runs the editor that fits its filter kind. SetObject binds the
 * fields by the data set's id, while the record count and the edit button look the data set up
 * through the tree selection each time they need it. OnEditFilter runs a modal editor and
 * refreshes the count after it closes. The record count text is made by a static function that
 * needs no form.
 */
#include "forms/QDataSetEditForm.h"

#include "forms/QDataEditForm.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QComboBox.h"
#include "frame/controls/QRSList.h"
#include "frame/controls/QSpin.h"
#include "frame/controls/QStringEdit.h"
#include "frame/controls/QTitleFrame.h"
#include "model/QDataSet.h"
#include "model/QNodeCast.h"
#include "model/QWorkspace.h"
#include "model/util/QNotifier.h"
#include "model/util/StringUtil.h"
#include "productdata/ui/QSQLEditDialog.h"
#include "productdata/ui/QZelkSqlEditDialog.h"

#include <algorithm>
#include <initializer_list>

namespace zelk {

namespace {

// Shared by the edit button and the kind spin. The fields left of them are shortened by the same
// amount, so the two meet without a gap.
constexpr int kButtonWidth = 100;

}  // namespace

QDataSetEditForm::QDataSetEditForm(wxWindow* pParent) : QEditFormPanel(pParent) {
    m_pIdTitle = MakeTitle(IDC_ID_TITLE, u"ID");
    m_pNameTitle = MakeTitle(IDC_NAME_TITLE, u"名称");
    m_pAccessTitle = MakeTitle(IDC_ACCESS_TITLE, u"アクセス名称");
    m_pKindTitle = MakeTitle(IDC_KIND_TITLE, u"タイプ");
    m_pFilterTitle = MakeTitle(IDC_FILTER_TITLE, u"絞込み");
    m_pId = MakeEdit(IDC_ID, wxTE_CENTRE | wxTE_READONLY);
    m_pName = MakeEdit(IDC_NAME, wxTE_CENTRE);
    m_pAccessName = MakeEdit(IDC_ACCESS, wxTE_CENTRE);
    m_pKindSpin = new QSpin(this, IDC_KIND_SPIN);
    m_pRecords = new QRSList(this, IDC_RECORDS);
    m_pRecordCount = MakeEdit(IDC_RECORD_COUNT, wxTE_CENTRE | wxTE_READONLY);
    m_pEditFilter = new QButton(this, IDC_EDIT_FILTER, ToWx(u"絞込み編集"));
    m_pKind = new QComboBox(this, IDC_KIND);
    for (wxWindow* pWindow :
         std::initializer_list<wxWindow*>{m_pAccessTitle, m_pAccessName, m_pKindTitle, m_pKind, m_pKindSpin}) {
        pWindow->Hide();
        pWindow->Disable();
    }
    // The handler may capture this because the button is a child of the form and goes away with
    // it.
    m_pEditFilter->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnEditFilter(); });
    ControlsMade();
}

// A data set that is not the tree's selection is refused and the form keeps
// what it showed.
void QDataSetEditForm::SetObject(QNode* pObject) {
    if (!PassesBindingGate(pObject, QK_DATASET)) return;
    const QObjectId id = pObject->GetId();
    m_pId->ChangeValue(ToWx(id.ToString()));
    m_pName->Bind(id, QP_NAME, SelectedTreeItem());
    m_pAccessName->Bind(id, QP_TITLE);
    m_pKind->Bind(id, QP_DATASET_FILTER_KIND);
    // This reads the tree's selection, not pObject. The gate above has already refused a node that
    // is not the selection, so both are the same data set.
    ShowRecordCount();
}

// Only query 0 is counted, and the test for no queries keeps it from being asked for when there is
// none. A count of 12 shows "レコード数 12 件", and a negative count is raised to 0.
std::u16string QDataSetEditForm::RecordCountText(const QDataSet& dataSet) {
    if (dataSet.GetQueryCount() == 0) return u"未設定";
    // A query that could not run (no product database yet) found nothing.
    return Format(u"レコード数 %d 件", std::max(dataSet.GetResultCount(0), 0));
}

// With no data set selected the field keeps its old text.
void QDataSetEditForm::ShowRecordCount() {
    if (const auto* pDataSet = AsDataSet(SelectedObjectOfKind(QK_DATASET)))
        m_pRecordCount->ChangeValue(ToWx(RecordCountText(*pDataSet)));
}

namespace {

// The target and the template path must be set first, because ShowModal returns only when the
// editor is closed.
void OpenProductFilterEditor(QDataSet* pDataSet) {
    QZelkSqlEditDialog editor(nullptr);
    editor.SetTarget(pDataSet, GetDataListPreviewPath(g_workspace.GetRootFolder()));
    editor.ShowModal();
}

}  // namespace

// The kind is tested as bits, SQL first, so a data set with both bits set opens the SQL editor.
// With neither bit nothing opens and the count is left as it was.
void QDataSetEditForm::OnEditFilter() {
    auto* pDataSet = AsDataSet(SelectedObjectOfKind(QK_DATASET));
    if (!pDataSet) return;
    const std::uint32_t nKind = pDataSet->GetFilterKind();
    if (nKind & QDATASET_SQL) {
        QSQLEditDialog dialog;
        dialog.SetDataSet(pDataSet);
        // Must follow SetDataSet: whatever that call put into the working query is dropped before
        // the dialog opens.
        dialog.GetWorkingQuery().Reset();
        dialog.SetPreviewTemplatePath(GetDataPreviewPath(g_workspace.GetRootFolder()));
        dialog.ShowModal();
    } else if (nKind & QDATASET_ZELMART)
        OpenProductFilterEditor(pDataSet);
    else
        return;
    // Runs however the editor was closed, since the result of ShowModal is not looked at.
    ShowRecordCount();
}

void QDataSetEditForm::LayOut(int nWidth, int nHeight) {
    const int W = nWidth;
    const int R = kRowHeight;
    const int T = QFORM_TITLE_WIDTH;
    PlaceTitledRows({{m_pIdTitle, m_pId}, {m_pNameTitle, m_pName}}, 0, T, W, R);
    // The hidden rows share the name's row.
    PlaceTitledRows({{m_pAccessTitle, m_pAccessName}}, R, T, W, R);
    Place(m_pKindTitle, 0, R, T, R);
    Place(m_pKind, T, R, W - T - kButtonWidth, R);
    Place(m_pKindSpin, W - kButtonWidth, R, kButtonWidth, R);
    Place(m_pFilterTitle, 0, 2 * R, T, R);
    Place(m_pRecordCount, T, 2 * R, W - T - kButtonWidth, R);
    Place(m_pEditFilter, W - kButtonWidth, 2 * R, kButtonWidth, R);
    // The list gets the height left under three rows of 24: a form 300 high leaves it 300 - 72 =
    // 228.
    Place(m_pRecords, 0, 3 * R, W, nHeight - 3 * R);
}

QPropertyForm* MakeDataSetEditForm(wxWindow* pPane) { return new QDataSetEditForm(pPane); }

}  // namespace zelk
