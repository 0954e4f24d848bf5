/*
 * Holds what the editing forms share: lookups from a node to its site and template files, the
 * launch of the text editor or file manager on them, and a panel base that makes and places titled
 * rows. RunTemplateAction ties the first two together: it starts from the tree selection, works
 * out a folder or path and hands it to an opener. Missing selections, editors or sites end these
 * steps silently, without a message.
 */
#include "forms/QEditFormSupport.h"

#include "frame/QTreeCtrl.h"
#include "frame/QWxShellServices.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QStringEdit.h"
#include "frame/controls/QTitleFrame.h"
#include "model/QContent.h"
#include "model/QNode.h"
#include "model/QNodeCast.h"
#include "model/QPage.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "model/util/PathForm.h"
#include "model/util/QShellServices.h"
#include "model/util/QTextEncoding.h"

#include <wx/event.h>

#include <algorithm>

namespace zelk {

// The cast also gives null when the workspace's tree is of another class.
QTreeCtrl* GetWorkspaceTree() { return dynamic_cast<QTreeCtrl*>(g_workspace.m_pProjectTree); }

// The walk starts at the object itself, so a site finds itself, and a null object gives null.
QSite* FindSiteAbove(QNode* pObject) {
    for (QNode* p = pObject; p; p = p->m_pParent)
        if (QSite* pSite = AsSite(p)) return pSite;
    return nullptr;
}

std::u16string CollapseBackslashes(std::u16string_view path) {
    std::u16string out;
    out.reserve(path.size());
    // A backslash is dropped when the last character kept is one too: "a\\\b\c" becomes "a\b\c".
    // The empty test must come before back(), which needs a character.
    for (char16_t c : path)
        if (c != u'\\' || out.empty() || out.back() != u'\\') out.push_back(c);
    return out;
}

void OpenInTextEditor(std::u16string_view path, bool bCheckFile) {
    const std::u16string& editor = g_workspace.m_toolPaths.m_strTextEditors[0];
    if (!IsFileSystemFile(editor)) return;
    if (bCheckFile && !IsFileSystemFile(path)) return;
    // The editor gets the path as one argument: no shell sees it.
    StartTool(editor, {Utf8ToWide(ToFsPath(path).string())});
}

// Any kind but QK_PAGE is treated as content and the casts below are not checked, so pass only the
// page or content kind.
void RunTemplateAction(std::int32_t nKind, QTemplateAction action) {
    QNode* pObject = SelectedObjectOfKind(nKind);
    if (!pObject) return;
    const bool bPage = nKind == QK_PAGE;
    const std::u16string folder = bPage ? GetPageTemplateFolder(pObject) : GetContentTemplateFolder(pObject);
    switch (action) {
    case QTemplateAction::EditTemplate: {
        const std::u16string name = bPage ? AsPage(pObject)->GetTemplateName() : AsContent(pObject)->GetTemplateName();
        OpenInTextEditor(folder + u"\\" + name, !bPage);
        break;
    }
    case QTemplateAction::OpenFolder:
        // An empty folder name is not handed to the file manager.
        if (!folder.empty()) OpenFolderInFileManager(folder);
        break;
    case QTemplateAction::OpenStyleSheet: {
        const std::u16string path = GetTemplateStyleSheetPath(pObject);
        if (!path.empty()) OpenInTextEditor(path, true);
        break;
    }
    }
}

std::u16string GetTemplateStyleSheetPath(QNode* pObject) {
    const QSite* pSite = FindSiteAbove(pObject);
    if (!pSite) return {};
    // Work folder "C:\w\", template folder "tpl", template "t1" and sheet "s.css" give
    // "C:\w\tpl\t1\css\s.css".
    return CollapseBackslashes(pSite->GetWorkFolder() + u"\\" + pSite->GetTemplateFolderName() + u"\\" +
                               pSite->GetTemplateName() + u"\\css\\" + pSite->GetStyleSheetName());
}

void MarkProjectModified() {
    if (g_workspace.m_pDocument) g_workspace.m_pDocument->SetModifiedFlag(true);
}

QEditFormPanel::QEditFormPanel(wxWindow* pParent) : QPropertyFormBase(pParent, wxID_ANY, EnterKey::kSwallowed) {
    // Set before the derived constructors make their controls, because wx passes a parent's font
    // on to children created later.
    SetFont(GetControlFont());
}

QTitleFrame* QEditFormPanel::MakeTitle(int nId, const char16_t* text) { return new QTitleFrame(this, nId, ToWx(text)); }

QStringEdit* QEditFormPanel::MakeEdit(int nId, long style) {
    return new QStringEdit(this, nId, wxDefaultPosition, wxDefaultSize, style);
}

void QEditFormPanel::PlaceTitledRows(std::initializer_list<QTitledRow> rows, int y, int nTitleWidth, int nWidth,
                                     int nRowHeight) {
    for (const QTitledRow& row : rows) {
        Place(row.pTitle, 0, y, nTitleWidth, nRowHeight);
        Place(row.pField, nTitleWidth, y, nWidth - nTitleWidth, nRowHeight);
        // y is a copy that moves down a row each turn: from 0 with rows of 24, the titles stand at
        // 0, 24 and 48.
        y += nRowHeight;
    }
}

}  // namespace zelk
