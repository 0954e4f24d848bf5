/*
 * Reduces the selected object to a menu, unless it is already a page, then takes that menu's first
 * page or starts again from the object it links to. The recursion shares one list of followed
 * menus, which begins empty for each outside call.
 */
#include "model/QPreviewPage.h"

#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QPage.h"
#include "model/QProject.h"
#include "model/QSite.h"

#include <algorithm>
#include <vector>

namespace zelk {
namespace {

// The menu a site or class previews through; null when it has none.
QCategory* PreviewMenuOf(QNode& object) {
    if (object.m_nKind == QK_SITE) {
        const QClass* pFirstClass = static_cast<QSite&>(object).m_classes.GetAt(0);
        return pFirstClass ? pFirstClass->m_menus.GetAt(0) : nullptr;
    }
    if (object.m_nKind == QK_CLASS && (object.m_dwFlags & QCLASS_MENUS) != 0)
        return static_cast<QClass&>(object).m_menus.GetAt(0);
    return nullptr;
}

QPage* FindPage(QProject& project, QNode* pObject, std::vector<const QCategory*>& followed) {
    if (!pObject) return nullptr;
    QCategory* pMenu = nullptr;
    switch (pObject->m_nKind) {
    case QK_PAGE:
        return static_cast<QPage*>(pObject);
    case QK_MENU:
        pMenu = static_cast<QCategory*>(pObject);
        break;
    case QK_SITE:
    case QK_CLASS:
        pMenu = PreviewMenuOf(*pObject);
        break;
    default:
        return nullptr;
    }
    if (!pMenu) return nullptr;
    if (pMenu->IsNormalMenu()) return pMenu->FindFirstPage();
    // A link target that the project cannot find comes back as null and ends the search at the
    // next call's first test.
    if ((pMenu->m_dwFlags & QMENU_OBJECT_LINK) == 0) return nullptr;

    // Testing before adding bounds the recursion: with link menus A to B and B to A, the third
    // call finds A listed and returns null.
    if (std::find(followed.begin(), followed.end(), pMenu) != followed.end()) return nullptr;
    followed.push_back(pMenu);
    return FindPage(project, project.FindById(pMenu->GetLinkObjectId(), false), followed);
}

}  // namespace

QPage* FindPreviewPage(QProject& project, QNode* pObject) {
    std::vector<const QCategory*> followed;
    return FindPage(project, pObject, followed);
}

}  // namespace zelk
