#pragma once
// The page that selecting an object previews. A page stands for itself; a
// normal menu for its first page; a menu that links to another object for
// that object's page; a site for the first menu of its first class; the
// menu-and-page class for its first menu. Everything else (contents, data
// objects, data sets, address links, the site's top menu) stands for no
// page, so selecting it leaves the preview as it was.

namespace zelk {

class QNode;
class QPage;
class QProject;

// The page pObject stands for, or null. Links are looked up in the project
// (pages of the menus only, no data objects). A chain of link menus that
// comes back to a menu already followed stands for no page.
QPage* FindPreviewPage(QProject& project, QNode* pObject);

}  // namespace zelk
