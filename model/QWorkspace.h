#pragma once
// QWorkspace is the program's single global object, g_workspace: it exists
// before the frame starts and after it ends, and holds everything that
// outlives one project: the root folder, the project root, the genre tree,
// the shop and maker lists, the settings values, the data-source list, the status of a background job
// and the state of the progress window.
//
// Things that belong to the window layer (the document, the project tree
// control, the tree icons, the progress window) are reached through small
// interfaces the frame implements; the workspace never owns them. The
// product databases belong to the product-data layer (QProductData.h), which
// also loads and rebuilds the genre tree and the two lists.
//
// Everything here runs on the user-interface thread, except the two records
// that other threads share: m_jobStatus and m_progress (see their headers).

#include "model/QAppSettings.h"
#include "model/QDataSourceList.h"
#include "model/QGenreNameList.h"
#include "model/QJobStatus.h"
#include "model/QProgressState.h"
#include "model/QProject.h"
#include "model/QTreeSink.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace zelk {

class QArchive;
class QGenreNode;
class QNode;

// ---- Folder names --------------------------------------------------------
// Every part that builds these paths calls them.
std::u16string TemporaryFolderName();   // "temporary"
std::u16string DataFolderName();        // "data"
std::u16string OtherFolderName();       // "other"
std::u16string DataSourceFolderName();  // "data_source"

// ---- Window-layer interfaces --------------------------------------------

// The document of the current project.
class QProjectDocument {
public:
    virtual ~QProjectDocument() = default;
    // Clearing takes the model as it stands as the unchanged project.
    virtual void SetModifiedFlag(bool bModified = true) = 0;
    // Whether the project has changes that were not saved; a document that
    // cannot tell says it has, so that nothing is cleared on a guess.
    virtual bool IsModified() const { return true; }
};

// The project tree control of the main view: the objects show themselves in
// it (QTreeSink), and its selected item carries the object it shows.
class QProjectTree : public QTreeSink {
public:
    // The object of the selected item; null when nothing is selected or the
    // item carries no object.
    virtual QNode* GetSelectedObject() const = 0;
};

// The image list of the tree icons, shared by the project tree, the object
// box tree and the folder tree.
class QTreeImageList {
public:
    virtual ~QTreeImageList() = default;
    // Makes the list afresh (16 x 16 colour images without a mask) and
    // appends one icon per resource number, in the order given.
    virtual void LoadIcons(std::span<const int> resourceIds) = 0;
};

// The resource numbers of the 30 tree icons, by image index (the kinds'
// GetImageIndex answers index into this list).
inline constexpr int kTreeIconResources[30] = {
    132, 133, 142, 143, 144, 145, 146, 147, 148, 149,  //  0 ..  9
    150, 134, 161, 159, 160, 135, 136, 137, 138, 139,  // 10 .. 19
    140, 141, 151, 152, 153, 154, 155, 156, 157, 158,  // 20 .. 29
};

// A screen rectangle: left, top, right, bottom.
struct QScreenRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// Set as the first step of LoadSettings; the document's loading reads it to
// decide whether to run the load.
extern bool g_bSettingsLoaded;

class QWorkspace {
public:
    // Empty strings and lists, a new empty project, no document, tree or
    // image list, and the genre root "TOP" without children.
    QWorkspace();
    // Resets the project (deleting every object) before anything else goes.
    virtual ~QWorkspace();
    QWorkspace(const QWorkspace&) = delete;
    QWorkspace& operator=(const QWorkspace&) = delete;

    // A copy of the root folder (trailing "\"); empty before LoadSettings.
    std::u16string GetRootFolder() const { return m_strRootFolder; }

    // Paths of the data source at that index (every "\\" made "\"); empty
    // for an index outside the data-source list. Nothing checks that they
    // exist.
    //   data folder:   root\data\<ベースフォルダ名>
    //   product data:  <data folder>\<商品データファイル名>
    //   user data:     <data folder>\<ユーザー商品紹介データファイル名>
    //   its blank copy: root\other\data_source\<ユーザー商品紹介データファイル名>
    std::u16string GetDataFolder(int nIndex) const;
    std::u16string GetProductDataPath(int nIndex) const;
    std::u16string GetUserDataPath(int nIndex) const;
    std::u16string GetUserDataTemplatePath(int nIndex) const;

    // Opens the progress window with the title (null: no caption) and the
    // bar's range, and returns once the window shows its caption. false,
    // with nothing changed, when a window is already open; false also when
    // no window can be made (no factory installed, the window refuses to
    // open, or it does not show within 5000 ms), and then no window is open.
    bool BeginProgress(const char16_t* pTitle, int nRange);
    // Closes the open window (waiting at most 5000 ms) and clears the
    // progress state; false when no window is open.
    bool EndProgress();
    // The frame's maker of progress windows (not owned); null removes it.
    void SetProgressWindowFactory(QProgressWindowFactory* pFactory) { m_pProgressFactory = pFactory; }

    // The one-time start-up load: the root folder, "sitova.ini" and
    // "tools.ini", the data sources and their databases, a fresh
    // "temporary" folder, the script grammars, the tree icons and the
    // product lists. Later calls (and calls after g_bSettingsLoaded was set)
    // do nothing.
    void LoadSettings();

    // ---- Project file (model/QProjectFile.cpp) ----------------------------
    // A ".kvq" file is the archive of the project record followed, for each
    // site, by the packs of its template and user folders (QFolderPack.h).
    // None of these throws; failures are told to the user (NotifyUser).

    // A new project with one new site (QSite::InitNew); the document, when
    // given, is remembered and told that the project is unchanged: only the
    // user's changes make a project worth asking about.
    void NewProject(QProjectDocument* pDocument);
    // Writes the project record, then each site's two folder packs; false
    // when the record cannot be written (no pack follows) or a site's folder
    // name is one a reader would refuse. Files that cannot be packed are
    // told to the user and do not change the result.
    bool SaveProject(QArchive& ar);
    // Reads a whole project file: the project record and every site's packs
    // are checked first, then the packs are unpacked into the work folders,
    // each site's template is prepared, the product filter data sets run
    // their first query and every site's preview is built, under the
    // progress window. The file is read into a project of its own and takes
    // the open project's place only once it checked out whole: a damaged or
    // unreadable file leaves the open project as it was, writes nothing into
    // any work folder, tells the user why and gives false. The one-time LoadSettings and keeping the main window's place
    // are the document's, before it calls this.
    bool OpenProject(QArchive& ar);
    // The same on a file: SaveProjectFile replaces the file atomically
    // (QArchive::SaveToFile), so a failed save leaves the previous file as
    // it was; both tell the user when they fail.
    bool SaveProjectFile(const std::u16string& path);
    bool OpenProjectFile(const std::u16string& path);

    // The members, in the order the program has always kept them.
    std::u16string m_strRootFolder;
    // The frame's tree icon list (not owned); LoadSettings fills it when set.
    QTreeImageList* m_pTreeImages = nullptr;
    std::int32_t m_nOsVersion = 0;
    QProject m_project;
    QProjectDocument* m_pDocument = nullptr;   // not owned
    QProjectTree* m_pProjectTree = nullptr;    // not owned
    std::unique_ptr<QGenreNode> m_pGenreRoot;  // owned, named "TOP"
    QGenreNameList m_shopList;
    QGenreNameList m_makerList;
    QScreenRect m_rcMainWindow;
    bool m_bMainWindowSaved = false;
    QAppSettings m_settings;
    QToolPaths m_toolPaths;
    QDataSourceList m_dataSources;
    QJobStatus m_jobStatus;
    QProgressState m_progress;

private:
    // Takes the window out of the progress state, clears the state and
    // destroys the window (without closing it).
    void DropProgressWindow();

    QProgressWindowFactory* m_pProgressFactory = nullptr;
};

extern QWorkspace g_workspace;

}  // namespace zelk
