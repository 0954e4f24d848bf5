#pragma once
// The templates a site may use and the program's library of templates, as
// the site settings dialog manages them: finding them, matching the site's
// current template, listing a template's style sheets with their sample
// pages and preview pictures, and adding a library template to a site or
// deleting one the site holds.
//
// A template is a direct sub-folder of a templates folder (the site's
// {work}\template, or the library {root}\template) that holds a
// "define.txt"; its name is the folder's name. Deletions and additions stay
// strictly inside the site's templates folder, and an addition is copied
// whole into a folder of its own before it takes the template's place, so a
// copy that fails leaves the site's templates as they were.
//
// Nothing here shows a window; the dialog tells the user what the results
// mean. Paths are in the program's "\" form.

#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QSite;
class QTemplateCache;
class QTemplateDefine;

inline constexpr char16_t kTemplateDefineFileName[] = u"define.txt";

// Clears the cache and loads the "define.txt" of every direct sub-folder of
// the folder whose name is one safe path component, in name order. Returns the number of definitions the cache
// then holds.
int LoadTemplateDefinitions(QTemplateCache& cache, std::u16string_view templatesFolder);

// The folder of the template a definition describes (the folder holding its
// "define.txt"), and that folder's name, the template's name.
std::u16string GetTemplateFolderOf(const QTemplateDefine& define);
std::u16string GetTemplateNameOf(const QTemplateDefine& define);

// The site's templates folder: its work folder, "\" and its template folder
// name; empty without a work folder or template folder name.
std::u16string GetSiteTemplatesFolder(const QSite& site);

// The index in the cache of the definition whose template folder is named
// exactly name (case-sensitive, whole name); -1 when none is.
int FindTemplateByName(const QTemplateCache& cache, std::u16string_view name);

// The row a template list selects once the template of the row was deleted
// and the list filled again: the row above, or the first.
int RowAfterDelete(int nDeletedRow);

// The names of the style sheets ("*.css" in its "css" folder) of the
// template folder, in name order.
std::vector<std::u16string> ListTemplateStyleSheets(std::u16string_view templateFolder);

// The style sheet's sample page ("サンプルサイト\{name}.html") and preview
// picture ("サンプルサイト\プレビューイメージ\{name}.jpg") in the template
// folder: every ".css" of the name is replaced.
std::u16string GetStyleSamplePagePath(std::u16string_view templateFolder, std::u16string_view styleSheet);
std::u16string GetStylePreviewImagePath(std::u16string_view templateFolder, std::u16string_view styleSheet);

enum class QTemplateDeleteResult {
    Deleted,
    NotInSite,  // refused: the folder is not a template folder of the site
    Failed,     // the folder could not be deleted (whole or in part)
};

// Deletes the template folder with everything in it, only when it is a
// direct sub-folder of the site's templates folder, compared once links
// are resolved: nothing outside that folder, and not the folder itself.
QTemplateDeleteResult DeleteSiteTemplate(const QSite& site, std::u16string_view templateFolder);

enum class QTemplateAddResult {
    Added,
    AlreadyThere,  // the site holds a folder of that name; nothing changed
    NoSource,      // the library template is not a folder with a usable name
    CopyFailed,    // the copy was not complete; the site's folder is as it was
    ClearFailed,   // the site's old folder could not be put aside; as it was
};

// Copies the library template folder into the site's templates folder
// under the template's name. A name the site already holds is replaced only
// when bOverwrite is set. The copy is made in a fresh folder beside the
// site's templates folder and renamed into place once it is complete.
QTemplateAddResult AddTemplateToSite(const QSite& site, std::u16string_view sourceFolder, bool bOverwrite);

}  // namespace zelk
