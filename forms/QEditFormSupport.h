#pragma once
// What the property forms of the pages, contents, data objects and data sets
// add to the common form base: titled rows of bound text fields, the buttons
// that lead to a template's files, and the site and style sheet of an
// object. Neither Enter nor Escape does anything there but a line break in
// the form's multi-line field.

#include "forms/QPropertyFormBase.h"
#include "model/QObjectId.h"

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

// The workspace's project tree; null when the frame has none.
QTreeCtrl* GetWorkspaceTree();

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

// The base of the four forms: the common form base with Enter swallowed
// outside the multi-line field, the control font, and titled rows. A
// derived form makes its controls and lays them out in LayOut.
class QEditFormPanel : public QPropertyFormBase {
public:
    explicit QEditFormPanel(wxWindow* pParent);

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
                                int nRowHeight = QFORM_ROW_HEIGHT);
};

}  // namespace zelk
