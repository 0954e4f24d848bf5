#pragma once
// QSite is one web site of a project: its classes (the groups of menus,
// pages and data objects), the texts that describe it, the names of the
// folders in its work folder, its current template and style sheet, the
// names of its ten menu levels and its FTP settings. It also carries, without
// storing them, the cache of its template's files, its anchor table and the
// state of the page build that is running.
//
// The folder work of a site (work folder, output folder, preparing a
// template) and page building live with the site folders and the generator.

#include "engine/QAnchorRegistry.h"
#include "engine/QTemplateCache.h"
#include "model/QChildList.h"
#include "model/QFolderPack.h"
#include "model/QFtpSettings.h"
#include "model/QNode.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QCategory;
class QClass;
class QContent;
class QFolderTokenReport;
class QPage;
class QTextBuffer;

// Property codes of a site.
inline constexpr std::uint32_t QP_SITE_AUTHOR = 0x100;
inline constexpr std::uint32_t QP_SITE_URL = 0x200;
inline constexpr std::uint32_t QP_SITE_DESCRIPTION = 0x400;
inline constexpr std::uint32_t QP_SITE_IMAGE_FOLDER = 0x800;
inline constexpr std::uint32_t QP_SITE_FTP_HOST = 0x1000;
inline constexpr std::uint32_t QP_SITE_FTP_USER = 0x2000;
inline constexpr std::uint32_t QP_SITE_FTP_PASSWORD = 0x4000;
inline constexpr std::uint32_t QP_SITE_FTP_PATH = 0x8000;

// Where builds write (m_nOutputMode): the work folder's "temporary" or "web".
inline constexpr std::int32_t QSITE_OUTPUT_PREVIEW = 0;
inline constexpr std::int32_t QSITE_OUTPUT_PUBLISH = 1;

// Number of menu levels that carry a name.
inline constexpr int kSiteLevelCount = 10;

class QSite : public QNode {
public:
    QSite();
    // Runs Init (deleting the classes) before the members go.
    ~QSite() override;

    // Detaches a class.
    std::unique_ptr<QNode> RemoveChild(QNode* pChild) override;
    // 4 (item), 3 (selected), 5 for both when disabled.
    int GetImageIndex(bool bNormal) const override;
    // QNode's defaults, kind QK_SITE, the strings and level names emptied,
    // the classes deleted, the FTP defaults, the template cache cleared,
    // output mode preview. The anchor table is kept.
    void Init() override;

    // The site's members after the common part: twelve strings, the ten
    // level names, the class list and the FTP record.
    bool StoreMembers(QArchive& ar) override;
    // Reads the same. Folder and template names that are not one safe path
    // component (a file written elsewhere may hold anything) are replaced by
    // their defaults, since they become paths in the work folder.
    bool LoadMembers(QArchive& ar) override;

    // The site's item, then its classes.
    bool AddToTree(QTreeItem parent, QTreeSink& tree, std::vector<QTreeItem>& items) override;
    // The site itself, else the first match in a class (bAll: also the
    // pages a class holds itself and its data objects). The one-argument
    // form searches everything.
    QNode* FindById(const QObjectId& id) override;
    QNode* FindById(const QObjectId& id, bool bAll);

    // The own path mark 0, then each class's.
    void ClearPathMarks();

    // Sets each named property to the text, in the order author, address,
    // description, image folder, FTP host, user, password, path, and
    // returns the count; the site is not stamped. The image folder becomes a
    // folder name, so a text that is not one safe path component is refused
    // (with a message) and not counted.
    int SetProperty(std::uint32_t nCodes, std::u16string_view text) override;
    // The first of those codes that is set gives its property.
    bool GetProperty(std::uint32_t nCode, std::u16string& out) const override;

    // Assign when source is a site, else only the common fields.
    void AssignFrom(const QNode& source) override;
    // A deep copy of source: common fields, texts, folder names, level
    // names, classes and FTP settings. The template cache is emptied and the
    // output mode is preview; the anchor table and the build state are not
    // copied. The copy keeps the source's identifiers until AssignNewIds.
    QSite& Assign(const QSite& source);
    // New identifiers for the site and everything below it, each child
    // naming its holder as parent.
    void AssignNewIds();

    // The visible defaults and children of a new site that need no files:
    // Init, name and title "サイト_" with the identifier text, the texts,
    // folder names and style sheet, the FTP defaults, the three classes
    // (the first with its top menu "TOP") and the ten level names. The
    // folders and the template come on top of it.
    void InitNewDefaults();

    // ---- Work folder and current template (QSiteFolders.cpp) ----------------
    // Everything a site keeps on disk lives in its work folder
    // {root}\temporary\site_{time}_{serial}: "template\{name}" (its copies of
    // templates), "data", "temporary" (preview output), "user" with "image"
    // and "files", and "web" (publishing output). Folders are made and
    // emptied only inside the work folder, and only when the program's root
    // folder is known.

    // The work folder, single backslashes, no trailing "\"; empty when the
    // root folder cannot be found.
    std::u16string GetWorkFolder() const;
    // The folder a build writes into, ending in "\": {work}\temporary\ for
    // QSITE_OUTPUT_PREVIEW, {work}\web\ for QSITE_OUTPUT_PUBLISH; empty for
    // any other mode and when there is no work folder.
    std::u16string GetOutputFolder() const;
    // The name of the work folder's sub-folder with the site's templates.
    std::u16string GetTemplateFolderName() const { return m_strTemplateFolder; }
    // {work}\template\{template name}, the folder of the current template;
    // empty when there is no work folder or the template name is not one
    // safe path component.
    std::u16string GetCurrentTemplateFolder() const;
    // The page ("ページテンプレート") or content ("コンテンツテンプレート")
    // template folder of the current template: {work}\{template folder
    // name}\{template name}\..., no trailing "\"; empty when there is no
    // work folder or either name is not one safe path component.
    std::u16string GetPageTemplateFolder() const;
    std::u16string GetContentTemplateFolder() const;

    // Makes the current template ready for builds: empties {work}\temporary,
    // copies the template's "css", "script" and "template_image" folders
    // into it, sets the label ("サイト_" and the identifier with "_"), the
    // template path ("template\{name}") and the template folder name, and
    // reloads the template cache from the template folder (sample-site and
    // preview-image folders left out). A missing template, or a template
    // name that is not one safe path component, leaves the preview folder
    // empty and the cache empty. Reports nothing.
    void PrepareTemplate();
    // A new site: InitNewDefaults, then the work folders ("template",
    // "data", "temporary", "user", "user\image", "user\files"), the
    // library's "default" template copied into {work}\template\default,
    // and PrepareTemplate. Reports nothing; what cannot be made shows later
    // as a build without template.
    void InitNew();

    // Appends a class with the site as its parent and returns the new
    // count; a null object or one that is not a class is refused (-1, the
    // object stays with the caller).
    int AddClass(std::unique_ptr<QNode>& pClass);
    int AddClass(std::unique_ptr<QClass> pClass);

    std::u16string GetDescription() const { return m_strDescription; }
    std::u16string GetUrl() const { return m_strUrl; }
    std::u16string GetAuthor() const { return m_strAuthor; }
    std::u16string GetUserFolderName() const { return m_strUserFolder; }
    std::u16string GetImageFolderName() const { return m_strImageFolder; }
    std::u16string GetFilesFolderName() const { return m_strFilesFolder; }
    std::u16string GetTemplateName() const { return m_strTemplateName; }
    std::u16string GetStyleSheetName() const { return m_strStyleSheet; }
    std::u16string GetPublishFolder() const { return m_strPublishFolder; }

    // The template name names a folder of the work folder's templates: only
    // one safe path component is taken. A refused name is reported to the
    // user and leaves the name as it was (false). Stamps the site.
    bool SetTemplateName(std::u16string_view name);

    // Index (0 to 9) of the first level name equal to the text, -1 when none.
    int FindLevelName(std::u16string_view name) const;

    // A data set of the site's third class (its data objects and their data
    // sets, depth first); null when the site has fewer than three classes or
    // no such data set.
    QNode* FindDataSetById(const QObjectId& id) const;

    // Appends the pages of the site in build order: per class, per menu its
    // pages and then its sub-menus' pages depth first, then (when asked) the
    // pages the class holds itself. Returns the list's size.
    int CollectPages(std::vector<QPage*>& pages, bool bIncludeClassPages) const;

    // Registers an anchor that the script of the object (a content) made on
    // the page file ownerName; returns the number of objects in the table.
    int RegisterAnchor(const QObjectId& objectId, std::uint32_t nAnchorId, std::u16string_view ownerName,
                       std::u16string_view anchorName);

    // Empties the page path and the generated files and clears the level
    // lists and the current content; the output folder stays.
    void ResetGeneratorState();

    // ---- Page build: the site generator (engine/QSiteGenerator.cpp) ---------
    // Builds the first page (kind QK_PAGE) of the object path, which the
    // Generate chain collected from the page (or content) up to its class:
    // one file per page run that the page's content scripts ask for, the
    // first at outPagePath (its name and ".html", under the output folder
    // of the current output mode), the others beside it as
    // "{title}_%04d.html". Every written file is listed in
    // m_generatedFiles; a file that cannot be written is not listed and is
    // told to the user once per build (QSiteBuildScope). nPageIndex is -1
    // from every caller: every page run is built. false, nothing written,
    // when the path holds no page of this site, there is no output folder,
    // the page's file would lie outside it, or the page's template is not
    // in the template cache. Runs do not nest: a call while a page of any
    // site is being built is refused (false).
    bool Generate(std::u16string& outPagePath, std::vector<QNode*>& objectPath, int nPageIndex);
    // The preview build: output mode preview, the template's "css",
    // "script" and "template_image" folders brought up to date in the
    // temporary folder, then every page that the site's menus hold (not the
    // pages a class holds itself) built through its Generate chain, with
    // one report to the user for the whole build. Returns the number of
    // pages built.
    int BuildHtml();

    // ---- Page build: paths (engine/QSiteScriptCallback.cpp) -----------------
    // The output file of the first page (kind QK_PAGE) of the object path:
    // m_strOutputFolder, the folder path of the page's menu (none for a page
    // of the top menu or of a class), the file name and ".html", with every
    // "\\" made "\". Returns that page, or null (out unspecified) when
    // m_strOutputFolder is empty or the path holds no page.
    QPage* GetPageOutputPath(const std::vector<QNode*>& objectPath, std::u16string& out) const;

    // ---- Page build: template markers and link tokens -----------------------
    // (engine/QTemplateMarkers.cpp and engine/QLinkTokens.cpp; the helpers
    // they share with the generator are in those headers.)

    // Menu script blocks: for each menu script of the template cache, in
    // order, the first "<!--__{name}開始__-->...<!--__{name}終了__-->" of the
    // page is replaced by what the script writes; a script whose block is
    // absent does not run. Scripts run with the callback and a fresh
    // environment list; an empty callback means SiteScriptCallback. true.
    bool ExpandScriptBlocks(QTextBuffer& page, const QScriptCallback& callback = {});
    // Value markers (site name, description, author, year, menu path, page
    // title and summary; only when pPage is a page) and style image blocks.
    // outputPath is the page's output file, the base of the menu path's
    // links. clock gives seconds since 1970 for the year; empty means the
    // system clock. An empty text or no page leaves the text as it is. true.
    bool ExpandValueMarkers(std::u16string& text, std::u16string_view outputPath, const QNode* pPage,
                            const std::function<std::int64_t()>& clock = {}) const;
    // _ID_LINK(id), _DATA_FOLDER(path) and _IMAGE_FOLDER(path[,w,h]) become
    // paths relative to outputPath, the folder tokens' files being copied
    // (or resized) into the output folder when their times differ. A folder
    // token that would read outside its user folder or write outside the
    // output folder stays as written and is collected in pReport (or, with
    // no report, told to the user at once). true.
    bool ExpandLinkTokens(std::u16string& text, std::u16string_view outputPath,
                          QFolderTokenReport* pReport = nullptr) const;

    std::u16string m_strDescription;
    std::u16string m_strUrl;
    std::u16string m_strAuthor;
    std::u16string m_strLabel;
    std::u16string m_strPublishFolder;
    std::u16string m_strTemplatePath;
    std::u16string m_strTemplateFolder;
    std::u16string m_strUserFolder;
    std::u16string m_strImageFolder;
    std::u16string m_strFilesFolder;
    std::u16string m_strTemplateName;
    std::u16string m_strStyleSheet;
    std::array<std::u16string, kSiteLevelCount> m_levelNames;
    QChildList<QClass> m_classes;
    QFtpSettings m_ftp;

    // Not stored.
    QTemplateCache m_templateCache;
    std::int32_t m_nOutputMode = QSITE_OUTPUT_PREVIEW;
    std::u16string m_strOutputFolder;
    std::u16string m_strPagePath;
    std::vector<std::u16string> m_generatedFiles;
    // For the menu levels on the path of the page being built, the menu list
    // of that level; null beyond the last. Not owned.
    std::array<QChildList<QCategory>*, kSiteLevelCount> m_levelMenus{};
    QContent* m_pCurrentContent = nullptr;  // not owned
    QAnchorTable m_anchors;
    // Entries of the site's packs that this system could not unpack (their
    // names are too long here), held from the open for the next save.
    std::vector<QHeldPackEntry> m_heldPackEntries;

    // The site whose page is being built, null otherwise.
    static QSite* s_pCurrentSite;
};

// ---- Names of the site folders and template files (QSiteFolders.cpp) ------
// "temporary" and "data" are the workspace's (TemporaryFolderName,
// DataFolderName).
std::u16string WebFolderName();              // "web"
std::u16string TemplateFolderName();         // "template"
std::u16string CssFolderName();              // "css"
std::u16string ScriptFolderName();           // "script"
std::u16string TemplateImageFolderName();    // "template_image"
std::u16string SampleSiteFolderName();       // "サンプルサイト"
std::u16string PreviewImageFolderName();     // "プレビューイメージ"
std::u16string PageTemplateFolderName();     // "ページテンプレート"
std::u16string ContentTemplateFolderName();  // "コンテンツテンプレート"
std::u16string ScriptFileName();             // "zelk.js"
// The name of the template a new site receives from the library.
std::u16string DefaultTemplateName();        // "default"

// The program's template library, {root}\template, no trailing "\"; empty
// when the root folder cannot be found.
std::u16string GetTemplateLibraryFolder();

}  // namespace zelk
