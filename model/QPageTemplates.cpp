// The template folders that pages and contents read their templates from:
// those of the current template of the site that holds them.

#include "model/QContent.h"
#include "model/QNodeKinds.h"
#include "model/QPage.h"
#include "model/QSite.h"

namespace zelk {

namespace {

// The object itself or its nearest ancestor of the site kind.
const QSite* SiteHolding(const QNode* pObject) {
    for (const QNode* p = pObject; p; p = p->m_pParent)
        if (p->m_nKind == QK_SITE) return dynamic_cast<const QSite*>(p);
    return nullptr;
}

}  // namespace

std::u16string GetPageTemplateFolder(const QNode* pObject) {
    const QSite* pSite = SiteHolding(pObject);
    return pSite ? pSite->GetPageTemplateFolder() : std::u16string();
}

std::u16string GetContentTemplateFolder(const QNode* pObject) {
    const QSite* pSite = SiteHolding(pObject);
    return pSite ? pSite->GetContentTemplateFolder() : std::u16string();
}

}  // namespace zelk
