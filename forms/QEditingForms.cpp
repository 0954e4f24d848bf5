// Where the editing forms make themselves known to the panes of the main
// window (frame/QPaneForms.h). Each form installs its maker here, only when
// no other maker stands for it yet.

#include "frame/QPaneForms.h"

#include "forms/QCategoryEditForm.h"
#include "forms/QProjectEditForm.h"
#include "forms/QSiteEditForm.h"
#include "model/QNodeKinds.h"

namespace zelk {

void InstallEditingForms() {
    static bool s_bInstalled = false;
    if (s_bInstalled) return;
    s_bInstalled = true;
    if (!GetPropertyFormMaker(QK_PROJECT)) SetPropertyFormMaker(QK_PROJECT, MakeProjectEditForm);
    if (!GetPropertyFormMaker(QK_SITE)) SetPropertyFormMaker(QK_SITE, MakeSiteEditForm);
    if (!GetPropertyFormMaker(QK_MENU)) SetPropertyFormMaker(QK_MENU, MakeCategoryEditForm);
}

}  // namespace zelk
