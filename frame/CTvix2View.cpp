#include "frame/CTvix2View.h"

#include "frame/CMainFrame.h"
#include "frame/CTvix2Doc.h"
#include "frame/QBrowserView.h"
#include "frame/QContentView.h"
#include "frame/QPropertyView.h"
#include "frame/QTreeCtrl.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QTitleFrame.h"
#include "model/QDataSource.h"
#include "model/QTreeCommands.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "model/util/QNotifier.h"
#include "productdata/ui/QZelkFtpDialog.h"

#include <algorithm>

namespace zelk {

namespace {

constexpr char16_t kProjectCaption[] = u"プロジェクト";
constexpr char16_t kObjectBoxCaption[] = u"オブジェクト の ゴミ箱";
constexpr char16_t kUpText[] = u"↑";
constexpr char16_t kDownText[] = u"↓";
constexpr char16_t kEmptyText[] = u"ゴミ箱を空に";

constexpr int kButtonWidth = 40;
constexpr int kBarHeight = 18;
constexpr int kObjectBoxHeight = 98;
// The room on each side of the empty button's text.
constexpr int kButtonTextMargin = 8;

QPaneRect Rect(int x, int y, int width, int height) {
    return QPaneRect{x, y, std::max(width, 0), std::max(height, 0)};
}

void Place(wxWindow* pWindow, const QPaneRect& rect) {
    pWindow->SetSize(rect.x, rect.y, rect.width, rect.height, wxSIZE_ALLOW_MINUS_ONE);
    pWindow->Refresh();
}

}  // namespace

QProjectViewLayout ComputeProjectViewLayout(const QPaneRect& client, int nEmptyButtonWidth) {
    const int L = client.x;
    const int T = client.y;
    const int R = client.x + client.width;
    const int B = client.y + client.height;
    const int nButtons = 2 * kButtonWidth;
    QProjectViewLayout layout;
    layout.projectCaption = Rect(L, T, R - nButtons - L, kBarHeight);
    layout.upButton = Rect(R - nButtons, T, kButtonWidth, kBarHeight);
    layout.downButton = Rect(R - kButtonWidth, T, kButtonWidth, kBarHeight);
    layout.projectTree = Rect(L, T + kBarHeight + 1, R - L, B - (kObjectBoxHeight + kBarHeight + 2) - (T + kBarHeight + 1));
    const int nEmpty = std::max(nEmptyButtonWidth, kEmptyButtonMinimumWidth);
    layout.objectBoxCaption = Rect(L, B - (kObjectBoxHeight + kBarHeight + 1), R - nEmpty - L, kBarHeight);
    layout.emptyButton = Rect(R - nEmpty, B - (kObjectBoxHeight + kBarHeight + 1), nEmpty, kBarHeight);
    layout.objectBoxTree = Rect(L, B - kObjectBoxHeight, R - L, kObjectBoxHeight);
    return layout;
}

wxBEGIN_EVENT_TABLE(CTvix2View, wxPanel)
    EVT_SIZE(CTvix2View::OnSize)
    EVT_QM_OBJECT_SELECTED(CTvix2View::OnObjectSelected)
    EVT_COMMAND(wxID_ANY, QEVT_INITIAL_UPDATE, CTvix2View::OnInitialUpdate)
    EVT_BUTTON(IDC_MOVE_UP, CTvix2View::OnButton)
    EVT_BUTTON(IDC_MOVE_DOWN, CTvix2View::OnButton)
    EVT_BUTTON(IDC_EMPTY_OBJECT_BOX, CTvix2View::OnButton)
    EVT_COMMAND(IDC_PROJECT_TREE, QEVT_TREE_REBUILT, CTvix2View::OnTreeRebuilt)
wxEND_EVENT_TABLE()

CTvix2View::CTvix2View(wxWindow* pParent, wxWindowID id)
    : wxPanel(pParent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER) {
    m_pProjectTree = new QTreeCtrl(this, IDC_PROJECT_TREE);
    m_pObjectBoxTree = new QTreeCtrl(this, IDC_OBJECT_BOX_TREE);
    m_pProjectCaption = new QTitleFrame(this, IDC_PROJECT_CAPTION, ToWx(kProjectCaption));
    m_pObjectBoxCaption = new QTitleFrame(this, IDC_OBJECT_BOX_CAPTION, ToWx(kObjectBoxCaption));
    m_pUpButton = new QButton(this, IDC_MOVE_UP, ToWx(kUpText));
    m_pDownButton = new QButton(this, IDC_MOVE_DOWN, ToWx(kDownText));
    m_pEmptyButton = new QButton(this, IDC_EMPTY_OBJECT_BOX, ToWx(kEmptyText));
    for (QButton* pButton : {m_pUpButton, m_pDownButton, m_pEmptyButton}) pButton->SetFont(GetControlFont());

    m_pProjectCaption->SetFrameStyle(1);
    m_pObjectBoxCaption->SetFrameStyle(1);

    // Objects travel between the two trees by drag and drop; the object box
    // neither reports selections nor offers a context menu.
    m_pProjectTree->SetEditFlag(true);
    m_pProjectTree->SetDragFlag(true);
    m_pProjectTree->SetLinkedTree(m_pObjectBoxTree, &g_workspace.m_project.m_objectBox);
    m_pObjectBoxTree->SetEditFlag(false);
    m_pObjectBoxTree->SetDragFlag(true);
    LayoutControls();
}

CTvix2View::~CTvix2View() {
    if (g_workspace.m_pProjectTree == m_pProjectTree) g_workspace.m_pProjectTree = nullptr;
}

void CTvix2View::LayoutControls() {
    if (!m_pProjectCaption || !m_pObjectBoxCaption) return;
    if (const wxTopLevelWindow* pTop = dynamic_cast<const wxTopLevelWindow*>(wxGetTopLevelParent(this));
        pTop && pTop->IsIconized())
        return;
    const wxSize client = GetClientSize();
    const QProjectViewLayout layout =
        ComputeProjectViewLayout(QPaneRect{0, 0, client.x, client.y}, GetEmptyButtonWidth());
    Place(m_pProjectCaption, layout.projectCaption);
    Place(m_pUpButton, layout.upButton);
    Place(m_pDownButton, layout.downButton);
    Place(m_pProjectTree, layout.projectTree);
    Place(m_pObjectBoxCaption, layout.objectBoxCaption);
    Place(m_pEmptyButton, layout.emptyButton);
    Place(m_pObjectBoxTree, layout.objectBoxTree);
}

int CTvix2View::GetEmptyButtonWidth() const {
    int nTextWidth = 0;
    const wxFont font = m_pEmptyButton->GetFont();
    m_pEmptyButton->GetTextExtent(m_pEmptyButton->GetLabel(), &nTextWidth, nullptr, nullptr, nullptr, &font);
    return std::max(kEmptyButtonMinimumWidth, nTextWidth + 2 * kButtonTextMargin);
}

void CTvix2View::OnSize(wxSizeEvent& event) {
    event.Skip();
    LayoutControls();
}

// A replaced project may bring back the identifiers of the one before (the
// same file opened again): its first selection must reach the panes.
void CTvix2View::OnInitialUpdate(wxCommandEvent& event) {
    ForgetLastSelection();
    g_workspace.m_pProjectTree = m_pProjectTree;
    // Nothing of the replaced project's tree carries over, not even to
    // objects that bring back the same identifiers (the same file opened
    // again); the project tree's rebuild rebuilds the object box tree
    // through the link.
    m_pProjectTree->Clear();
    m_pObjectBoxTree->Clear();
    m_pProjectTree->Rebuild(&g_workspace.m_project);
    LayoutControls();
    RestoreMainWindowPlace();
    event.Skip();
}

void CTvix2View::RestoreMainWindowPlace() {
    if (!g_workspace.m_bMainWindowSaved) return;
    auto* pFrame = dynamic_cast<CMainFrame*>(wxGetTopLevelParent(this));
    if (!pFrame) return;
    // A maximised window stays as the user made it.
    if (!pFrame->IsMaximized()) {
        const auto& r = g_workspace.m_rcMainWindow;
        pFrame->SetSize(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    g_workspace.m_bMainWindowSaved = false;
}

// The panes are found through the frame at the moment of relaying, so a pane
// that was never made (or a view outside a main frame) simply gets nothing.
void CTvix2View::OnObjectSelected(QObjectSelectedEvent& event) {
    if (m_bForwardedAny && event.GetObjectId() == m_lastObjectId) return;
    if (auto* pFrame = dynamic_cast<CMainFrame*>(wxGetTopLevelParent(this))) {
        QObjectSelectedEvent relay(event.GetObjectId());
        relay.SetId(GetId());
        PostControlMessage(pFrame->GetPropertyView(), relay);
        PostControlMessage(pFrame->GetContentView(), relay);
        PostControlMessage(pFrame->GetBrowserView(), relay);
    }
    m_lastObjectId = event.GetObjectId();
    m_bForwardedAny = true;
}

// Deleting or dragging away the previewed page, or the menu or site above
// it, takes it out of the project: the preview goes blank.
void CTvix2View::OnTreeRebuilt(wxCommandEvent& event) {
    event.Skip();
    auto* pFrame = dynamic_cast<CMainFrame*>(wxGetTopLevelParent(this));
    QBrowserView* pBrowser = pFrame ? pFrame->GetBrowserView() : nullptr;
    if (pBrowser && pBrowser->BlankIfObjectLeft()) ForgetLastSelection();
}

void CTvix2View::OnButton(wxCommandEvent& event) {
    switch (event.GetId()) {
    case IDC_MOVE_UP: MoveUp(); break;
    case IDC_MOVE_DOWN: MoveDown(); break;
    case IDC_EMPTY_OBJECT_BOX: EmptyObjectBox(); break;
    default: event.Skip(); break;
    }
}

void CTvix2View::MoveUp() { m_pProjectTree->MoveSelectedUp(); }

void CTvix2View::MoveDown() { m_pProjectTree->MoveSelectedDown(); }

void CTvix2View::EmptyObjectBox() {
    QProject& project = g_workspace.m_project;
    if (project.m_nKind != QK_PROJECT || project.m_objectBox.m_nKind != QK_OBJECTBOX) return;
    // The held objects are deleted for good: the user is asked first, and
    // "いいえ" keeps them. An empty box has nothing to lose.
    const std::u16string question = EmptyObjectBoxQuestion(project.m_objectBox);
    if (!question.empty() && NotifyUser(question, QMB_YESNO | QMB_ICONQUESTION, kAppDisplayName) != QID_YES)
        return;
    project.EmptyObjectBox();
    m_pObjectBoxTree->Rebuild(&project.m_objectBox);
}

void CTvix2View::OnDataUpdate() {
    QDataSource* pSource = g_workspace.m_dataSources.Find(u"ZELK");
    if (!pSource) {
        NotifyUser(u"商品データのデータソース (ZELK) が登録されていません。\r\nsitova.ini を確認してください。",
                   QMB_OK | QMB_ICONWARNING);
        return;
    }
    QZelkFtpDialog dialog(wxGetTopLevelParent(this), g_workspace);
    if (dialog.ShowModal() != wxID_OK) return;
    // A definition file that is not there is not made here.
    if (!FileExists(pSource->m_strDefinitionFile)) return;
    if (!pSource->WriteFtpSettings())
        NotifyUser(u"FTP の設定をデータソース定義ファイルに保存できませんでした。\r\n"
                   u"パスワードが長すぎるか、ユーザーIDが空でないか確認してください。",
                   QMB_OK | QMB_ICONWARNING);
}

}  // namespace zelk
