#pragma once
// What the property forms of the pages, contents, data objects and data sets
// share: a form is a captionless panel in the property pane that edits the
// object selected in the project tree through its bound controls, binds only
// when the object it is given is the tree's selected item, places its rows
// at fixed pixel positions and lets neither Enter nor Escape do anything but
// a line break in its multi-line field.

#include "frame/QPaneForms.h"
#include "model/QObjectId.h"

#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/treebase.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

class wxKeyEvent;

namespace zelk {

class QNode;
class QSite;
class QStringEdit;
class QTitleFrame;
class QTreeCtrl;

// Height of a form row in pixels.
inline constexpr int kFormRowHeight = 22;

// The workspace's project tree; null when the frame has none.
QTreeCtrl* GetWorkspaceTree();
// The tree's selected item; invalid when there is none.
wxTreeItemId GetCaretItem();
// The object of the tree's selected item when it is of the kind; else null.
QNode* GetCaretObject(std::int32_t nKind);
// True when the object is the tree's selected item and of the kind: only
// then does a form bind to it.
bool PassesBindingGate(const QNode* pObject, std::int32_t nKind);

// The nearest site at or above the object; null when none holds it.
QSite* FindSiteAbove(QNode* pObject);
// Every run of backslashes made one.
std::u16string CollapseBackslashes(std::u16string_view path);
// Opens the file in the user's first text editor (the tool settings); does
// nothing when that editor is not an existing file. bCheckFile also asks
// the file itself to exist.
void OpenInTextEditor(std::u16string_view path, bool bCheckFile);
// The buttons of the page and content forms that lead to the template
// files of the object selected in the tree (of the kind; nothing happens
// for another selection): its template in the text editor ("編集"; a
// content's template must exist, a page's need not), the template folder
// in the file manager, and the site template's style sheet in the editor.
enum class QTemplateAction { EditTemplate, OpenFolder, OpenStyleSheet };
void RunTemplateAction(std::int32_t nKind, QTemplateAction action);
// The style sheet of the template of the site that holds the object: work
// folder, template folder, template, "css", style sheet name, with single
// separators; empty when no site holds it.
std::u16string GetTemplateStyleSheetPath(QNode* pObject);

// Tells the document that the project changed without a stamp of the
// object (the content's data set choice is kept that way).
void MarkProjectModified();

// The base of the four forms: the panel, its place in the pane and the key
// filter. A derived form makes its controls and lays them out in PlaceRows.
class QEditFormPanel : public wxPanel, public QPropertyForm {
public:
    explicit QEditFormPanel(wxWindow* pParent);

    wxWindow* GetFormWindow() override { return this; }

    // The multi-line field in which Enter makes a line break; null when
    // Enter does nothing anywhere.
    void SetLineBreakField(wxWindow* pField) { m_pLineBreakField = pField; }

    // Puts the window at the place given (a null window is skipped).
    static void Place(wxWindow* pWindow, int x, int y, int nWidth, int nHeight);

protected:
    // The controls every form has: a row title, and a text field (centred
    // unless multi-line, as the style says) bound later.
    QTitleFrame* MakeTitle(int nId, const char16_t* text);
    QStringEdit* MakeEdit(int nId, long style = wxTE_CENTRE);
    // Puts each title at x 0, titleWidth wide, and its field right of it
    // up to the right edge, one row of nRowHeight each from y.
    struct QTitledRow {
        wxWindow* pTitle;
        wxWindow* pField;
    };
    static void PlaceTitledRows(std::initializer_list<QTitledRow> rows, int y, int nTitleWidth, int nWidth,
                                int nRowHeight = kFormRowHeight);

    // Lays the rows out for the client size; called on every resize once
    // the controls exist.
    virtual void PlaceRows(int nWidth, int nHeight) = 0;
    // Called by the derived constructor after its controls exist.
    void ControlsMade();

private:
    void OnSize(wxSizeEvent& event);
    void OnCharHook(wxKeyEvent& event);

    wxWindow* m_pLineBreakField = nullptr;
    bool m_bControlsMade = false;
};

}  // namespace zelk
