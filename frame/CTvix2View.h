#pragma once
// CTvix2View is the upper left pane of the main window: the project tree and,
// below it, the object box (the trash of deleted objects) as a second tree,
// each under its caption. The ↑ and ↓ buttons move the selected object
// among its siblings, "ゴミ箱を空に" empties the object box. Objects can be
// dragged between the two trees; only the project tree reports selections
// and offers the context menu.
//
// The main menu's product data update command comes here (OnDataUpdate).
//
// The view relays the project tree's selection to the property, content
// and browser panes, in that order, but only when it differs from the last
// one it passed on. Every new or opened project (QEVT_INITIAL_UPDATE)
// rebuilds both trees. After every rebuild of the project tree the browser
// pane is told to drop a preview whose object left the project.

#include "frame/QPaneLayout.h"
#include "frame/controls/QControlMessages.h"
#include "model/QObjectId.h"

#include <wx/panel.h>

namespace zelk {

class QButton;
class QTitleFrame;
class QTreeCtrl;

// Control ids of the pane.
enum : int {
    IDC_PROJECT_TREE = 1006,
    IDC_OBJECT_BOX_TREE = 1007,
    IDC_PROJECT_CAPTION = 1008,
    IDC_OBJECT_BOX_CAPTION = 1009,
    IDC_MOVE_UP = 1043,
    IDC_MOVE_DOWN = 1044,
    IDC_EMPTY_OBJECT_BOX = 1282,
};

// Where the pane's controls stand for its client rectangle: the project
// caption with ↑ and ↓ to its right, the project tree, and at the bottom
// the object box caption with the empty button (at least 80 pixels wide,
// wider when its text needs it) to its right and the object box tree of 98
// pixels. The caption ends where the button begins. Sizes never go below 0.
struct QProjectViewLayout {
    QPaneRect projectCaption;
    QPaneRect upButton;
    QPaneRect downButton;
    QPaneRect projectTree;
    QPaneRect objectBoxCaption;
    QPaneRect emptyButton;
    QPaneRect objectBoxTree;
};
inline constexpr int kEmptyButtonMinimumWidth = 80;
QProjectViewLayout ComputeProjectViewLayout(const QPaneRect& client,
                                            int nEmptyButtonWidth = kEmptyButtonMinimumWidth);

class CTvix2View : public wxPanel {
public:
    explicit CTvix2View(wxWindow* pParent, wxWindowID id = wxID_ANY);
    ~CTvix2View() override;

    // The object last passed on to the other panes; {0, 0} when none was.
    const QObjectId& GetLastForwardedId() const { return m_lastObjectId; }

    // Forgets the last selection, so that the next one is passed on even
    // when its identifier is the same. Every new or opened project does this
    // (QEVT_INITIAL_UPDATE): a project opened again from the same file brings
    // back the identifiers of the project it replaces, and the other panes
    // must not go on showing objects that are gone. So does a rebuild after
    // which the preview's object has left the project: choosing the same
    // object again builds its preview again.
    void ForgetLastSelection() {
        m_lastObjectId = QObjectId::Null();
        m_bForwardedAny = false;
    }

    QTreeCtrl* GetProjectTree() const { return m_pProjectTree; }
    QTreeCtrl* GetObjectBoxTree() const { return m_pObjectBoxTree; }
    QTitleFrame* GetProjectCaption() const { return m_pProjectCaption; }
    QTitleFrame* GetObjectBoxCaption() const { return m_pObjectBoxCaption; }
    QButton* GetUpButton() const { return m_pUpButton; }
    QButton* GetDownButton() const { return m_pDownButton; }
    QButton* GetEmptyButton() const { return m_pEmptyButton; }

    // The buttons' work: move the project tree's selected object, empty the
    // object box and show it. Emptying a box that holds objects asks first
    // (they are deleted for good); "いいえ" keeps them.
    void MoveUp();
    void MoveDown();
    void EmptyObjectBox();

    // "データアップデート": runs the product data update dialog and, when it
    // ends with OK, writes the "ZELK" data source's FTP settings back to its
    // definition file (the password only in its protected form).
    void OnDataUpdate();

    // Places the controls for the client size.
    void LayoutControls();
    // The empty button's width: its text with a margin on each side, and
    // never below the minimum.
    int GetEmptyButtonWidth() const;

private:
    void OnSize(wxSizeEvent& event);
    void OnObjectSelected(QObjectSelectedEvent& event);
    void OnInitialUpdate(wxCommandEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnTreeRebuilt(wxCommandEvent& event);

    // Puts the main window back where it stood before a new project, when
    // its place was kept.
    void RestoreMainWindowPlace();

    QTreeCtrl* m_pProjectTree = nullptr;
    QTreeCtrl* m_pObjectBoxTree = nullptr;
    QTitleFrame* m_pProjectCaption = nullptr;
    QTitleFrame* m_pObjectBoxCaption = nullptr;
    QButton* m_pUpButton = nullptr;
    QButton* m_pDownButton = nullptr;
    QButton* m_pEmptyButton = nullptr;

    QObjectId m_lastObjectId = QObjectId::Null();
    // False until a selection was passed on since the last forgetting.
    bool m_bForwardedAny = false;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace zelk
