#pragma once
// QContent is one block of a page: a general content is a block of HTML (its
// body) shown through a content template; a data content shows the records
// of a data set through a content template, a given number per page.
// Contents live in a page's content list and may hold sub-contents.
//
// A page shares the content's handling of a content list (tree, search,
// removal), so the free functions at the end serve both.

#include "engine/QContentScripts.h"
#include "model/QChildList.h"
#include "model/QNode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelk {

class QPage;
class QSite;

// Sub-kinds (the low byte of the flags).
inline constexpr std::uint32_t QCONTENT_GENERAL = 0x1;
inline constexpr std::uint32_t QCONTENT_DATA = 0x4;
// A content whose flags carry this bit counts as a plug-in content when a
// page is built; nothing in the program sets it, only a project file can.
inline constexpr std::uint32_t QCONTENT_PLUGIN_BIT = 0x8;

// Property codes of a content.
inline constexpr std::uint32_t QP_CONTENT_KIND = 0x1000000;
inline constexpr std::uint32_t QP_CONTENT_TEMPLATE = 0x2000000;
inline constexpr std::uint32_t QP_CONTENT_CHOICE = 0x4000000;
inline constexpr std::uint32_t QP_CONTENT_PAGE_DATA_COUNT = 0x10000000;

// Records per page of a new data content.
inline constexpr std::int32_t kDefaultPageDataCount = 4;

class QContent : public QNode {
public:
    QContent();
    // Clears the content editor's pointer to this content when it still
    // shows it.
    ~QContent() override;

    // Stamps the content for any non-null child, then detaches the child
    // when it is one of the sub-contents.
    std::unique_ptr<QNode> RemoveChild(QNode* pChild) override;
    // 19 item, 18 selected, 20 for both when disabled.
    int GetImageIndex(bool bNormal) const override;
    // Kind 0x800, the general bit ORed in, empty template and choices, no
    // data set, 4 records per page, the editor fields reset. Keeps the
    // sub-contents and the record pairs.
    void Init() override;
    // Init, then deletes the sub-contents.
    void Reset() override;
    bool StoreMembers(QArchive& ar) override;
    bool LoadMembers(QArchive& ar) override;
    // The content's item, then its sub-contents.
    bool AddToTree(QTreeItem parent, QTreeSink& tree, std::vector<QTreeItem>& items) override;
    // This content, else the first match among the sub-contents, depth first.
    QNode* FindById(const QObjectId& id) override;
    // QP_CONTENT_TEMPLATE (SetTemplate) and QP_CONTENT_PAGE_DATA_COUNT;
    // returns how many were set. The page data count takes a text of decimal
    // digits only, with a value from 1 to the largest int32 (the builds
    // divide the records into pages by it); any other text leaves it as it
    // was and is not counted. Setting it does not stamp the content.
    int SetProperty(std::uint32_t nCodes, std::u16string_view text) override;
    // QP_CONTENT_CHOICE gives the template name, else
    // QP_CONTENT_PAGE_DATA_COUNT the count as "%d"; false for other codes.
    bool GetProperty(std::uint32_t nCode, std::u16string& out) const override;
    // Assign when source is a content, else only the common fields.
    void AssignFrom(const QNode& source) override;

    // The defaults of a content made by the project tree: name "コンテンツ"
    // with the identifier text, title "タイトル" with its serial, body
    // "<p>文章</p>".
    void InitNew();
    // Resets this content, then copies source with its sub-contents and
    // stored fields; the copy keeps the source's identifiers. The editor
    // state is that of Init.
    QContent& Assign(const QContent& source);

    // Appends a sub-content with this content as owner and stamps this
    // content. Returns the new count, or -1 when pChild is null or (for the
    // generic form) not a content; a refused child stays with the caller.
    int AddChild(std::unique_ptr<QContent>&& pChild);
    int AddChild(std::unique_ptr<QNode>& pChild);
    // Detaches a sub-content without deleting it (it goes to removed) and
    // stamps this content; the new count, or -1 with nothing changed when
    // the object is not one of the sub-contents.
    int RemoveContent(const QNode* pContent, std::unique_ptr<QContent>& removed);

    // Sets m_nPathMark to 0 here and in every sub-content.
    void ClearPathMarks();

    std::u16string GetTemplateName() const { return m_strTemplateName; }
    // Sets the content template and refills the choices from the cached
    // template of the site that holds the content (when there is one);
    // stamps the content.
    void SetTemplate(std::u16string_view name);

    bool IsGeneralContent() const { return (m_dwFlags & QCONTENT_GENERAL) != 0; }
    bool IsDataContent() const { return (m_dwFlags & QCONTENT_DATA) != 0; }
    bool IsPlugInContent() const { return (m_dwFlags & QCONTENT_PLUGIN_BIT) != 0; }
    // Replace the sub-kind byte by 1 or 4 and stamp the content.
    void SetGeneralContent();
    void SetDataContent();

    // Selects a choice; false, with nothing changed, for an index outside
    // the choices. Does not stamp.
    bool SetChoiceIndex(int nIndex);
    int GetChoiceIndex() const { return m_nChoice; }

    QObjectId GetDataSetId() const { return m_dataSetId; }
    // Names the data set that a data content shows; the content form sets
    // it without stamping the content.
    void SetDataSetId(const QObjectId& id) { m_dataSetId = id; }
    // The name of the data set that a data content shows, found through the
    // content's site; false for a general content, one without a site, a
    // data set serial of 0 or a data set that the site does not hold.
    bool GetDataSetName(std::u16string& out) const;
    std::int32_t GetPageDataCount() const { return m_nPageDataCount; }

    // This content when it is a plug-in content with exactly that template
    // name, else the first such content among its sub-contents, depth first.
    const QContent* FindPlugInContent(std::u16string_view templateName) const;
    // Appends the tags of this content and then of its sub-contents, depth
    // first, skipping empty ones; a "," goes before a tag text only when out
    // is not empty.
    void CollectTags(std::u16string& out) const;

    // New identifiers for this object and its whole subtree, pre-order
    // (sub-contents), each child re-parented to its holder first. The object
    // itself is not stamped.
    void AssignNewIds();

    QChildList<QContent> m_contents;
    std::u16string m_strTemplateName;
    std::vector<std::u16string> m_choices;
    std::int32_t m_nChoice = 0;
    QObjectId m_dataSetId{QObjectId::Null()};
    std::int32_t m_nPageDataCount = kDefaultPageDataCount;

    // Not stored: the content editor's state.
    std::int32_t m_nEditorPage = 0;
    std::int32_t m_nEditorRow = 0;
    std::int32_t m_nEditorField = 0;
    std::int32_t m_bPreviewTarget = 0;
    std::int32_t m_nSelectedRecord = -1;
    std::u16string m_strSelectedField;
    // The editor's pointer to the content it shows, set by the editor while
    // it shows this content; not owned.
    QContent** m_ppEditorSlot = nullptr;
    // Record pairs that a page script adds while the page is built; not stored.
    std::vector<std::pair<std::int32_t, std::int32_t>> m_recordPairs;

    // ---- Page build: the Generate chain (engine/QObjectGenerate.cpp) ---------
    // Appends this content to the end of the object path and hands the three
    // arguments on to the parent's Generate, returning its result, when the
    // parent is a content or a page; false otherwise (an object in the object box or a
    // detached one builds nothing). The chain ends at the site, which builds
    // the first page of the path and gives its file in outPagePath.
    bool Generate(std::u16string& outPagePath, std::vector<QNode*>& objectPath, int nPageIndex);

    // ---- Page build: content scripts and the page script environment -------
    // (engine/QContentScripts.cpp and engine/QSiteScriptCallback.cpp)

    // The values this content's script wrote in the running page build;
    // not stored, not copied.
    QContentValues m_values;

    // Runs the content's script once per page run, then its enabled
    // sub-contents one heading level deeper (a disabled sub-content, and
    // everything below it, is emptied instead). The script is the cached
    // content template of the content's site named by the template name,
    // else the first cached content script. nRuns becomes at least the
    // number of runs this content and its sub-contents made (never more
    // than QCS_MAX_PAGE_RUNS). Returns nRuns, or 0 when the cache holds no
    // content script at all (the content and its sub-contents are then
    // emptied and nothing runs).
    int RunScript(QSite& site, std::u16string_view outputPath, std::u16string_view fileTitle, QPage& page,
                  int& nLevel, int& nRuns);
    // The chosen choice (the choice at the choice index), empty when the
    // index is outside the choices.
    std::u16string GetValueName() const;
    // Sets the content's value of page run nRun (the values repeat in turn)
    // under its name, then does the same for each sub-content. True.
    bool FillNameBlocks(QNameBlockDictionary& dictionary, int nRun) const;

    // The anchor of the content on its page: the title trimmed of space, CR,
    // LF, BEL and TAB, every " " made "_" and every ":" removed.
    std::u16string GetAnchorName() const;
    // True while the content editor previews this content with that record
    // position and field name picked.
    bool IsPreviewTarget(std::int32_t nPosition, std::u16string_view field) const;
    // Appends a pair to the record pairs (at most QCONTENT_MAX_RECORD_PAIRS;
    // more are not kept) and returns the number of pairs.
    int AddUsedRecord(std::int32_t nFirst, std::int32_t nSecond);
    void ClearUsedRecords() { m_recordPairs.clear(); }
};

// The record pairs that one content keeps; scripts that add pairs on every
// run of every build without clearing them stop growing the list here.
inline constexpr std::size_t QCONTENT_MAX_RECORD_PAIRS = 100000;

// Replaces dst's contents by deep copies of src's (each QContent::Assign),
// added with the source content's parent as owner; returns dst.
QChildList<QContent>& CopyContentsFrom(QChildList<QContent>& dst, const QChildList<QContent>& src);

// The handling of a content list shared by pages and contents.
// Appends the items of the list's contents below parent.
void AddContentsToTree(const QChildList<QContent>& contents, QTreeItem parent, QTreeSink& tree,
                       std::vector<QTreeItem>& items);
// The first match of FindById among the contents, in order.
QNode* FindInContents(const QChildList<QContent>& contents, const QObjectId& id);
// Detaches a content of the list (QPage::RemoveContent and
// QContent::RemoveContent): -1 for null, another kind or an object that the
// list does not hold; else the new count, the owner stamped.
int RemoveContentFrom(QChildList<QContent>& contents, QNode& owner, const QNode* pContent,
                      std::unique_ptr<QContent>& removed);

// ---- Template folder of the site that holds an object (QPageTemplates.cpp) --
// The content template folder ("コンテンツテンプレート") of the current template of
// the site that holds the object (the object or its nearest site ancestor):
// QSite::GetContentTemplateFolder. Empty when no site holds the object.
std::u16string GetContentTemplateFolder(const QNode* pObject);

}  // namespace zelk
