/*
 * Edits one content through controls bound to its properties, so that most input reaches the model
 * without code here. SetObject binds the controls when the project tree selects a content. The
 * handlers do what the binding leaves over: they refill rows that depend on a combo box, mark the
 * project modified, check the page count and build the page again. They find the content anew on
 * each call, through the tree's selection or through the id the page count edit is bound to.
 */
#include "forms/QContentEditForm.h"

#include "forms/QObjectSelectDialog.h"
#include "frame/CMainFrame.h"
#include "frame/QContentView.h"
#include "frame/QTreeCtrl.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QCheckButton.h"
#include "frame/controls/QComboBox.h"
#include "frame/controls/QControlMessages.h"
#include "frame/controls/QSpin.h"
#include "frame/controls/QStringEdit.h"
#include "frame/controls/QTitleFrame.h"
#include "model/QBoundProperty.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QNodeCast.h"
#include "model/QSite.h"
#include "model/util/QNotifier.h"

#include <wx/spinbutt.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace zelk {

namespace {

constexpr int kTitleWidth = 120;
// The site's classes: menus and pages, plug-ins, data.
constexpr int kDataClassIndex = 2;

}  // namespace

QContentEditForm::QContentEditForm(wxWindow* pParent) : QEditFormPanel(pParent) {
    m_pEnabledTitle = MakeTitle(IDC_ENABLED_TITLE, u"有効・無効");
    m_pIdTitle = MakeTitle(IDC_ID_TITLE, u"ID");
    m_pNameTitle = MakeTitle(IDC_NAME_TITLE, u"名称");
    m_pTitleTitle = MakeTitle(IDC_TITLE_TITLE, u"タイトル");
    m_pTemplateTitle = MakeTitle(IDC_TEMPLATE_TITLE, u"コンテンツ テンプレート");
    m_pEnabled = new QCheckButton(this, IDC_ENABLED);
    m_pId = MakeEdit(IDC_ID, wxTE_CENTRE | wxTE_READONLY);
    m_pName = MakeEdit(IDC_NAME, wxTE_CENTRE);
    m_pTitle = MakeEdit(IDC_TITLE, wxTE_CENTRE);
    m_pTemplate = new QComboBox(this, IDC_TEMPLATE);
    m_pTemplateSpin = new QSpin(this, IDC_TEMPLATE_SPIN);
    m_pAreaTitle = MakeTitle(IDC_AREA_TITLE, u"配置エリア");
    m_pArea = new QComboBox(this, IDC_AREA);
    m_pAreaSpin = new QSpin(this, IDC_AREA_SPIN);
    m_pEditTemplate = new QButton(this, IDC_EDIT_TEMPLATE, ToWx(u"編集"));
    m_pOpenFolder = new QButton(this, IDC_OPEN_FOLDER, ToWx(u"フォルダを開く"));
    m_pKeywordsTitle = MakeTitle(IDC_KEYWORDS_TITLE, u"追加キーワード");
    m_pKeywords = MakeEdit(IDC_KEYWORDS, wxTE_CENTRE);
    m_pDataSetTitle = MakeTitle(IDC_DATASET_TITLE, u"データセット指定");
    m_pDataSet = MakeEdit(IDC_DATASET, wxTE_CENTRE | wxTE_READONLY);
    m_pSelectDataSet = new QButton(this, IDC_SELECT_DATASET, ToWx(u"．．．"));
    m_pKindTitle = MakeTitle(IDC_KIND_TITLE, u"コンテンツ タイプ");
    m_pKind = new QComboBox(this, IDC_KIND);
    m_pKindSpin = new QSpin(this, IDC_KIND_SPIN);
    m_pPageCountTitle = MakeTitle(IDC_PAGE_COUNT_TITLE, u"データ数MAX/ページ");
    m_pPageCount = MakeEdit(IDC_PAGE_COUNT, wxTE_CENTRE);
    m_pPageCountSpin =
        new wxSpinButton(this, IDC_PAGE_COUNT_SPIN, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS);
    // The stored count is clamped into this range for the spin only: with 1500 stored, the spin
    // stands at 1000.
    m_pPageCountSpin->SetRange(kMinPageCount, kMaxPageCount);
    m_pOpenCss = new QButton(this, IDC_OPEN_CSS, ToWx(u"CSSを開く"));

    m_pSelectDataSet->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectDataSet(); });
    m_pEditTemplate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnEditTemplate(); });
    m_pOpenFolder->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOpenTemplateFolder(); });
    m_pOpenCss->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOpenCss(); });
    m_pPageCountSpin->Bind(wxEVT_SPIN, &QContentEditForm::OnPageCountSpin, this);
    // QStringEdit has its own Bind, which ties it to a property and hides the one for events, so
    // the base class is named. Focus events do not travel up to the parent, so this handler must
    // sit on the edit itself, unlike the text handler below, which the form catches by control id.
    m_pPageCount->wxEvtHandler::Bind(wxEVT_KILL_FOCUS, &QContentEditForm::OnPageCountLeft, this);
    Bind(QM_COMBO_CHANGED, &QContentEditForm::OnComboChanged, this);
    Bind(wxEVT_TEXT, &QContentEditForm::OnPageCountText, this, IDC_PAGE_COUNT);
    ControlsMade();
}

// The order of the combo boxes matters: the kind may become general when
// shown, and the template chosen refills the placement areas shown last.
// A content that is not the tree's selection is refused and the form keeps
// what it showed.
void QContentEditForm::SetObject(QNode* pObject) {
    // The code below uses pContent without a null check, so it relies on the gate passing nothing
    // but a content.
    if (!PassesBindingGate(pObject, QK_CONTENT)) return;
    auto* pContent = AsContent(pObject);
    const QObjectId id = pContent->GetId();
    m_pEnabled->Bind(id, QP_ENABLED, GetWorkspaceTree());
    m_pEnabled->RefreshFromObject();
    // ChangeValue sends no text event, so filling a read-only field does not look like typing.
    m_pId->ChangeValue(ToWx(id.ToString()));
    m_pName->Bind(id, QP_NAME, SelectedTreeItem());
    m_pTitle->Bind(id, QP_TITLE);
    m_pKeywords->Bind(id, QP_TAGS);
    m_pKind->Bind(id, QP_CONTENT_KIND);
    m_pKindSpin->AttachCombo(m_pKind);
    m_pTemplate->Bind(id, QP_CONTENT_TEMPLATE);
    m_pTemplateSpin->AttachCombo(m_pTemplate);
    m_pArea->Bind(id, QP_CONTENT_CHOICE);
    m_pAreaSpin->AttachCombo(m_pArea);

    // The kind is asked for only now, because binding the kind combo box above may have changed
    // it.
    EnableDataRows(pContent->IsDataContent());
    std::u16string dataSetName;
    pContent->GetDataSetName(dataSetName);
    m_pDataSet->ChangeValue(ToWx(dataSetName));
    m_pPageCount->Bind(id, QP_CONTENT_PAGE_DATA_COUNT);
    m_pPageCountSpin->SetValue(
        std::clamp<int>(pContent->GetPageDataCount(), kMinPageCount, kMaxPageCount));
}

void QContentEditForm::EnableDataRows(bool bEnable) {
    for (wxWindow* pWindow : std::initializer_list<wxWindow*>{m_pDataSetTitle, m_pPageCountTitle, m_pDataSet,
                                                                 m_pSelectDataSet, m_pPageCount, m_pPageCountSpin})
        pWindow->Enable(bEnable);
}

void QContentEditForm::OnComboChanged(QControlEvent& event) {
    const long nControl = event.GetLParam();
    // A changed kind or template binds the whole form again, since the data rows depend on the
    // kind and the placement areas on the template. The kind alone does not build the page again.
    // Combo boxes with other ids are ignored here.
    QNode* pContent = SelectedObjectOfKind(QK_CONTENT);
    if (!pContent) return;
    if (nControl == IDC_KIND) {
        SetObject(pContent);
    } else if (nControl == IDC_TEMPLATE) {
        SetObject(pContent);
        RefreshPreview();
    } else if (nControl == IDC_AREA) {
        // The content takes the placement area without a stamp; the project
        // changed all the same.
        MarkProjectModified();
        RefreshPreview();
    }
}

// The spin writes its number into the edit, which writes it into the
// content as if typed.
void QContentEditForm::OnPageCountSpin(wxSpinEvent& event) {
    // SetValue sends a text event where ChangeValue would not, and that event carries the number
    // on. A step to 20 puts "20" in the edit, the edit stores it, and OnPageCountText then finds
    // the same text in the content and marks the project.
    m_pPageCount->SetValue(wxString::Format("%d", event.GetPosition()));
}

// The content takes its count without a stamp: an accepted count still
// changes the project.
void QContentEditForm::OnPageCountText(wxCommandEvent& event) {
    event.Skip();
    if (!m_pPageCount->IsWritingBack()) return;
    auto* pContent = AsContent(FindBoundObject(m_pPageCount->GetObjectId()));
    std::u16string stored;
    // The event climbs from the edit to the form, so the edit's own handlers come first. Equal
    // texts mean that the content took the count; a refused text differs from the stored one and
    // marks nothing.
    if (pContent && pContent->GetProperty(QP_CONTENT_PAGE_DATA_COUNT, stored) &&
        stored == FromWx(m_pPageCount->GetValue()))
        MarkProjectModified();
}

// A text that is no count is refused when the user leaves the field: the
// content kept its count all along, and the field shows it again.
void QContentEditForm::OnPageCountLeft(wxFocusEvent& event) {
    event.Skip();
    auto* pContent = AsContent(FindBoundObject(m_pPageCount->GetObjectId()));
    if (!pContent || !m_pPageCount->IsWritingBack()) return;
    std::u16string stored;
    pContent->GetProperty(QP_CONTENT_PAGE_DATA_COUNT, stored);
    // Texts are compared, not numbers, so a spelling other than the stored one also brings the
    // message and is replaced.
    if (FromWx(m_pPageCount->GetValue()) == stored) return;
    NotifyUser(u"データ数MAX/ページには 1 以上の整数を半角数字で入力してください。", QMB_OK | QMB_ICONWARNING);
    m_pPageCount->RefreshFromObject();
    m_pPageCountSpin->SetValue(std::clamp<int>(pContent->GetPageDataCount(), kMinPageCount, kMaxPageCount));
}

void QContentEditForm::RefreshPreview() {
    auto* pContent = AsContent(SelectedObjectOfKind(QK_CONTENT));
    if (!pContent) return;
    std::u16string pagePath;
    std::vector<QNode*> objectPath;
    // The path and the object list are outputs that Generate needs but this form does not use. The
    // editor is given the content after the build, even if it already shows it, so that it loads
    // the new state.
    pContent->Generate(pagePath, objectPath, -1);
    CMainFrame* pFrame = CMainFrame::GetMainFrame();
    QContentView* pView = pFrame ? pFrame->GetContentView() : nullptr;
    if (QContentEditor* pEditor = pView ? pView->GetContentEditor() : nullptr) pEditor->SetContent(pContent);
}

void QContentEditForm::OnSelectDataSet() {
    auto* pContent = AsContent(SelectedObjectOfKind(QK_CONTENT));
    if (!pContent) return;
    QSite* pSite = FindSiteAbove(pContent->m_pParent);
    // A site with fewer than three classes, or a content outside a site, gives null. The dialog
    // then opens with no root, and the test after ShowModal ignores its result.
    QClass* pDataClass =
        pSite && pSite->m_classes.GetCount() > kDataClassIndex ? pSite->m_classes.GetAt(kDataClassIndex) : nullptr;
    QObjectSelectDialog dialog(this);
    dialog.SetKindMask(QK_DATASET);
    dialog.SetRoot(pDataClass);
    QObjectId chosen = QObjectId::Null();
    if (dialog.ShowModal() == wxID_OK && pDataClass && dialog.GetSelectedId(chosen)) {
        if (auto* pDataSet = AsDataSet(pDataClass->FindById(chosen, true))) {
            // The choice is not stamped into the content, but it is a change
            // of the project all the same.
            pContent->SetDataSetId(pDataSet->GetId());
            MarkProjectModified();
            m_pDataSet->ChangeValue(ToWx(pDataSet->GetName()));
        }
    }
    // This runs after a cancelled dialog too, so the page is built again whether or not the data
    // set changed.
    RefreshPreview();
}

void QContentEditForm::OnEditTemplate() { RunTemplateAction(QK_CONTENT, QTemplateAction::EditTemplate); }
void QContentEditForm::OnOpenTemplateFolder() { RunTemplateAction(QK_CONTENT, QTemplateAction::OpenFolder); }
void QContentEditForm::OnOpenCss() { RunTemplateAction(QK_CONTENT, QTemplateAction::OpenStyleSheet); }

void QContentEditForm::LayOut(int nWidth, int /*nHeight*/) {
    // The columns share fixed edges. With W = 600 the titles take 0 to 120, the combo boxes 120 to
    // 540 (W - 180 wide) and the spins 540 to 600. Row 0 is placed here, PlaceTitledRows gets the
    // next four titled edits, and rows 5 to 10 follow as multiples of R.
    const int W = nWidth;
    const int R = QFORM_ROW_HEIGHT;
    const int T = kTitleWidth;
    Place(m_pEnabledTitle, 0, 0, T, R);
    Place(m_pEnabled, T, 0, W - 220, R);
    Place(m_pOpenCss, W - 80, 0, 80, R);
    PlaceTitledRows({{m_pIdTitle, m_pId}, {m_pNameTitle, m_pName}, {m_pTitleTitle, m_pTitle},
                     {m_pKeywordsTitle, m_pKeywords}},
                    R, T, W);
    const std::tuple<QTitleFrame*, QComboBox*, QSpin*, int> combos[] = {
        {m_pTemplateTitle, m_pTemplate, m_pTemplateSpin, 5},
        {m_pAreaTitle, m_pArea, m_pAreaSpin, 6},
        {m_pKindTitle, m_pKind, m_pKindSpin, 8},
    };
    for (const auto& [pTitle, pCombo, pSpin, nRow] : combos) {
        Place(pTitle, 0, nRow * R, T, R);
        Place(pCombo, T, nRow * R, W - 180, R);
        Place(pSpin, W - 60, nRow * R, 60, R);
    }
    // The two buttons halve the width of the combo boxes above: with W = 600 each is 210 wide, at
    // 120 and at 330, so they end at 540 as well.
    Place(m_pEditTemplate, T, 7 * R, (W - 180) / 2, R);
    Place(m_pOpenFolder, T + (W - 180) / 2, 7 * R, (W - 180) / 2, R);
    Place(m_pDataSetTitle, 0, 9 * R, T, R);
    Place(m_pDataSet, T, 9 * R, W - 180, R);
    Place(m_pSelectDataSet, W - 60, 9 * R, 60, R);
    Place(m_pPageCountTitle, 0, 10 * R, T, R);
    // The edit ends at W - 80, exactly where its 20 wide spin begins.
    Place(m_pPageCount, T, 10 * R, W - 200, R);
    Place(m_pPageCountSpin, W - 80, 10 * R, 20, R);
}

QPropertyForm* MakeContentEditForm(wxWindow* pPane) { return new QContentEditForm(pPane); }

}  // namespace zelk
