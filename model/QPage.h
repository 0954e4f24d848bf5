#pragma once
// QPage is one HTML page of a site: it names its page template and its
// output file, carries a summary and holds the contents that the template's
// content blocks receive. A normal page lives in a menu; a plug-in page lives
// in the site's plug-in class, and its contents are copied into every page
// that uses the same page template while that page is built.

#include "model/QChildList.h"
#include "model/QContent.h"
#include "model/QNode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

// Page kinds (the low byte of the flags); a page that only ran Init has 0.
inline constexpr std::uint32_t QPAGE_NORMAL = 0x1;
inline constexpr std::uint32_t QPAGE_PLUGIN = 0x8;

// Property codes of a page.
inline constexpr std::uint32_t QP_PAGE_FILE = 0x100000;
inline constexpr std::uint32_t QP_PAGE_TEMPLATE = 0x200000;
inline constexpr std::uint32_t QP_PAGE_SUMMARY = 0x400000;

class QPage : public QNode {
public:
    QPage();
    ~QPage() override;

    // Detaches one of the page's contents.
    std::unique_ptr<QNode> RemoveChild(QNode* pChild) override;
    // 16 item, 15 selected, 17 for both when disabled.
    int GetImageIndex(bool bNormal) const override;
    // Kind 0x200, page kind 0, contents deleted, summary and template name
    // empty, file name "page_%d_" with the identifier serial, no plug-in
    // copies.
    void Init() override;
    bool StoreMembers(QArchive& ar) override;
    // A stored file name or template name that is not one safe path
    // component is replaced by the Init file name / an empty template name.
    bool LoadMembers(QArchive& ar) override;
    // The page's item, then its contents.
    bool AddToTree(QTreeItem parent, QTreeSink& tree, std::vector<QTreeItem>& items) override;
    // The page, else the first match among its contents.
    QNode* FindById(const QObjectId& id) override;
    // QP_PAGE_FILE, QP_PAGE_TEMPLATE and QP_PAGE_SUMMARY, each set to the
    // text and counted; returns the count. The file name and the template
    // name become file names, so a text that is not one safe path component
    // is refused for them (the user is told, and it is not counted).
    int SetProperty(std::uint32_t nCodes, std::u16string_view text) override;
    // The first of the three codes in the code gives its value.
    bool GetProperty(std::uint32_t nCode, std::u16string& out) const override;
    // Assign when source is a page, else only the common fields.
    void AssignFrom(const QNode& source) override;

    // A normal page made by the project tree: name "ページ", title
    // "ページタイトル", kind 1, summary "ページ概要", file name "page%d_%d" with
    // the identifier's time and serial.
    void InitNew();
    // A plug-in page: name and title "ページ", kind 8, file name
    // "plug_%d_%d", empty summary.
    void InitNewPlugin();
    // Copies source with its contents, its own fields and its plug-in copy
    // list; the copy keeps the source's identifiers.
    QPage& Assign(const QPage& source);

    bool IsPluginPage() const { return (m_dwFlags & QPAGE_PLUGIN) != 0; }

    // Appends a content with the page as owner and stamps the page. The new
    // count, or -1 when pChild is null or (generic form) not a content; a
    // refused child stays with the caller.
    int AddChild(std::unique_ptr<QContent>&& pChild);
    int AddChild(std::unique_ptr<QNode>& pChild);
    // Detaches a content of the page without deleting it: the new count, or
    // -1 with nothing changed when the object is not one of its contents.
    int RemoveContent(const QNode* pContent, std::unique_ptr<QContent>& removed);

    // Sets m_nPathMark to 0 here and in every content.
    void ClearPathMarks();

    std::u16string GetTemplateName() const { return m_strTemplateName; }
    std::u16string GetSummary() const { return m_strSummary; }
    std::u16string GetFileName() const { return m_strFileName; }
    // Sets the template name (from the template listings) and stamps.
    void SetTemplateName(std::u16string_view name);

    // The page's keyword list, keywords separated by ",": the site's tags,
    // the tags of the menus above the page (nearest first), the page's own
    // and those of its contents. Returns the number of keywords; 0, with
    // out unchanged, for a page outside any site.
    int GetKeywords(std::u16string& out) const;

    // True when the page holds, among its contents at any depth, a plug-in
    // content with that template name.
    bool HasPlugInContent(std::u16string_view templateName) const;

    // Copies the contents of a plug-in page into this page for one build:
    // each content of pPluginPage whose template this page does not already
    // hold as a plug-in content is copied (keeping its identifier, enabled
    // when bPublishing) and appended, its identifier recorded. Returns the
    // number of recorded copies.
    int InsertPluginContents(const QPage* pPluginPage, bool bPublishing);
    // Deletes the recorded copies again and empties the record; returns how
    // many were removed.
    int RemovePluginContents();

    // New identifiers for this object and its whole subtree, pre-order
    // (contents), each child re-parented to its holder first. The object
    // itself is not stamped.
    void AssignNewIds();

    QChildList<QContent> m_contents;
    std::u16string m_strSummary;
    std::u16string m_strTemplateName;
    std::u16string m_strFileName;
    // Identifiers of the plug-in contents copied in for the running build;
    // not stored.
    std::vector<QObjectId> m_pluginCopies;

    // ---- Page build: the Generate chain (engine/QObjectGenerate.cpp) ---------
    // Appends this page to the end of the object path and hands the three
    // arguments on to the parent's Generate, returning its result, when the
    // parent is a menu or a class; false otherwise (an object in the object box or a
    // detached one builds nothing). The chain ends at the site, which builds
    // the first page of the path and gives its file in outPagePath.
    bool Generate(std::u16string& outPagePath, std::vector<QNode*>& objectPath, int nPageIndex);

    // ---- Page build: content scripts and paths ------------------------------
    // (engine/QContentScripts.cpp and engine/QSiteScriptCallback.cpp)

    // Runs the scripts of the page's enabled contents, in order, for the
    // page file at outputPath (a disabled content is emptied instead), and
    // returns the number of page runs of the page: at least 1, 0 when this
    // object is not a page. A content that asks for runs without end is
    // stopped at QCS_MAX_PAGE_RUNS and the user is told once.
    int RunContentScripts(QSite& site, std::u16string_view outputPath);
    // The page's template file: the page template folder of its site, ""
    // and the template name.
    void GetTemplatePath(std::u16string& out) const;
};

// Removes a page's plug-in copies when it goes out of scope, so that a build
// that fails or returns early never leaves them in the page:
//     QPluginContentsGuard guard(page);
//     guard.Insert(pPluginPage, bPublishing);  // once per plug-in page
//     ... build ...
class QPluginContentsGuard {
public:
    explicit QPluginContentsGuard(QPage& page) : m_page(page) {}
    ~QPluginContentsGuard() { m_page.RemovePluginContents(); }
    QPluginContentsGuard(const QPluginContentsGuard&) = delete;
    QPluginContentsGuard& operator=(const QPluginContentsGuard&) = delete;

    // QPage::InsertPluginContents on the guarded page.
    int Insert(const QPage* pPluginPage, bool bPublishing) {
        return m_page.InsertPluginContents(pPluginPage, bPublishing);
    }

private:
    QPage& m_page;
};

// Replaces dst's pages by deep copies of src's (each QPage::Assign), added
// with the source page's parent as owner; returns dst.
QChildList<QPage>& CopyPagesFrom(QChildList<QPage>& dst, const QChildList<QPage>& src);

// ---- Template folder of the site that holds an object (QPageTemplates.cpp) --
// The page template folder ("ページテンプレート") of the current template of
// the site that holds the object (the object or its nearest site ancestor):
// QSite::GetPageTemplateFolder. Empty when no site holds the object.
std::u16string GetPageTemplateFolder(const QNode* pObject);

}  // namespace zelk
