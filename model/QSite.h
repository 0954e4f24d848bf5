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
#include "model/QFtpSettings.h"
#include "model/QNode.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QCategory;
class QClass;
class QContent;
class QPage;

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

    // The site whose page is being built, null otherwise.
    static QSite* s_pCurrentSite;
};

}  // namespace zelk
