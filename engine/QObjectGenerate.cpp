// The Generate chain: every object that can stand for a page passes a build
// request up to its site, appending itself to the object path on the way, so
// the site receives the objects from the one that started the chain up to
// the class (the site itself is not in it).

#include "engine/QSiteGenerator.h"

#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QNodeKinds.h"
#include "model/QPage.h"
#include "model/QSite.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace zelk {

namespace {

// The parent's Generate when the parent's kind is one that the object may
// hand on to, else false.
bool HandOn(QNode& object, std::u16string& outPagePath, std::vector<QNode*>& objectPath, int nPageIndex,
            std::initializer_list<std::int32_t> acceptedKinds) {
    objectPath.push_back(&object);
    QNode* pParent = object.m_pParent;
    if (!pParent) return false;
    for (std::int32_t nKind : acceptedKinds)
        if (pParent->m_nKind == nKind) return GenerateObject(*pParent, outPagePath, objectPath, nPageIndex);
    return false;
}

}  // namespace

bool GenerateObject(QNode& object, std::u16string& outPagePath, std::vector<QNode*>& objectPath, int nPageIndex) {
    switch (object.m_nKind) {
    case QK_PAGE:
        return static_cast<QPage&>(object).Generate(outPagePath, objectPath, nPageIndex);
    case QK_MENU:
        return static_cast<QCategory&>(object).Generate(outPagePath, objectPath, nPageIndex);
    case QK_CLASS:
        return static_cast<QClass&>(object).Generate(outPagePath, objectPath, nPageIndex);
    case QK_CONTENT:
        return static_cast<QContent&>(object).Generate(outPagePath, objectPath, nPageIndex);
    case QK_SITE:
        return static_cast<QSite&>(object).Generate(outPagePath, objectPath, nPageIndex);
    default:
        return false;
    }
}

bool QPage::Generate(std::u16string& outPagePath, std::vector<QNode*>& objectPath, int nPageIndex) {
    return HandOn(*this, outPagePath, objectPath, nPageIndex, {QK_MENU, QK_CLASS});
}

bool QCategory::Generate(std::u16string& outPagePath, std::vector<QNode*>& objectPath, int nPageIndex) {
    return HandOn(*this, outPagePath, objectPath, nPageIndex, {QK_MENU, QK_CLASS});
}

bool QClass::Generate(std::u16string& outPagePath, std::vector<QNode*>& objectPath, int nPageIndex) {
    return HandOn(*this, outPagePath, objectPath, nPageIndex, {QK_SITE});
}

bool QContent::Generate(std::u16string& outPagePath, std::vector<QNode*>& objectPath, int nPageIndex) {
    return HandOn(*this, outPagePath, objectPath, nPageIndex, {QK_CONTENT, QK_PAGE});
}

}  // namespace zelk
