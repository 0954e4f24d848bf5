// Where the editing forms make themselves known to the panes of the main
// window (frame/QPaneForms.h). Each form installs its maker here, only when
// no other maker stands for it yet.

#include "frame/QPaneForms.h"

#include "forms/QCategoryEditForm.h"
#include "forms/QContentEditForm.h"
#include "forms/QContentHtmlEditForm.h"
#include "forms/QDataEditForm.h"
#include "forms/QDataSetEditForm.h"
#include "forms/QPageEditForm.h"
#include "forms/QSiteEditDialog.h"
#include "forms/QProjectEditForm.h"
#include "forms/QSelectCSSImageForm.h"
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
    if (!GetPropertyFormMaker(QK_PAGE)) SetPropertyFormMaker(QK_PAGE, MakePageEditForm);
    if (!GetPropertyFormMaker(QK_CONTENT)) SetPropertyFormMaker(QK_CONTENT, MakeContentEditForm);
    if (!GetPropertyFormMaker(QK_DATA)) SetPropertyFormMaker(QK_DATA, MakeDataEditForm);
    if (!GetPropertyFormMaker(QK_DATASET)) SetPropertyFormMaker(QK_DATASET, MakeDataSetEditForm);
    if (!GetContentEditorMaker()) SetContentEditorMaker(MakeContentHtmlEditForm);
    if (!GetSiteSettingsRunner()) SetSiteSettingsRunner(RunSiteEditDialog);
    if (!GetStyleImageFormMaker()) SetStyleImageFormMaker(MakeSelectCSSImageForm);
}

}  // namespace zelk
