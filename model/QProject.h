#pragma once
// QProject is the root of a project's object tree: its sites, a free-text
// memo and the embedded object box that holds deleted objects until the user
// empties it. The workspace owns exactly one, which a new project resets and
// fills with defaults and a project file fills by loading.

#include "model/QChildList.h"
#include "model/QNode.h"
#include "model/QObjectBox.h"
#include "model/QSite.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zelk {

// The project memo; one code may mean other things for other kinds.
inline constexpr std::uint32_t QP_PROJECT_MEMO = 0x80000000u;

class QProject : public QNode {
public:
    QProject();
    ~QProject() override;

    // Detaches a site.
    std::unique_ptr<QNode> RemoveChild(QNode* pChild) override;
    // 1 (item), 0 (selected), 2 for both when disabled.
    int GetImageIndex(bool bNormal) const override;
    // QNode's defaults, kind QK_PROJECT, the sites deleted, the memo
    // emptied and the object box reset (its held objects deleted).
    void Init() override;
    // The defaults of a new project: Init, name and title "プロジェクト",
    // the box named and titled "ゴミ箱". Adds no site.
    void InitNew();

    // The site list, the memo, then the object box's whole record.
    bool StoreMembers(QArchive& ar) override;
    bool LoadMembers(QArchive& ar) override;

    // The project's item, its sites below it, then the item is expanded.
    // The object box has a tree of its own.
    bool AddToTree(QTreeItem parent, QTreeSink& tree, std::vector<QTreeItem>& items) override;
    // The project itself, else the first match in a site (bAll: also the
    // pages that classes hold themselves and the data objects). The object
    // box is never searched. The one-argument form searches everything.
    QNode* FindById(const QObjectId& id) override;
    QNode* FindById(const QObjectId& id, bool bAll);

    // The own path mark 0, then each site's.
    void ClearPathMarks();

    // QP_PROJECT_MEMO sets the memo (stamped, counts one).
    int SetProperty(std::uint32_t nCodes, std::u16string_view text) override;
    bool GetProperty(std::uint32_t nCode, std::u16string& out) const override;

    // Appends a site with the project as its parent, stamps the project and
    // returns the new count. A null site, or an object that is not a site,
    // is refused: the result is -1 and the object stays with the caller.
    int AddSite(std::unique_ptr<QNode>& pSite);
    int AddSite(std::unique_ptr<QSite> pSite);

    // Detaches a site the project holds (parent none, stamped) into removed
    // and stamps the project; returns the new count, or -1 with nothing
    // changed for null, another kind or a site the project does not hold.
    int RemoveSite(const QNode* pSite, std::unique_ptr<QSite>& removed);

    // Puts an object into the object box (the box becomes its parent) and
    // returns the box's count; -1, with the object left with the caller,
    // for null or a kind the box does not take. The object must already be
    // out of its former parent.
    int AddToObjectBox(std::unique_ptr<QNode>& pObject);
    int AddToObjectBox(std::unique_ptr<QNode>&& pObject);

    // Replaces everything this project holds by what source holds: its
    // common fields (identifier, name, title, flags ...), its sites, memo
    // and the object box's fields and held objects. The objects move, none
    // is copied: they name this project (or its box) as their parent
    // afterwards, and source is left an empty project. The objects this
    // project held before are deleted. An open reads a file into a project
    // of its own and moves it here only once the whole file checked out.
    void TakeContentsOf(QProject& source);

    // Empties the object box as the main view's button does: the held
    // objects are deleted, the box gets a new identifier and is named and
    // titled "ゴミ箱" again.
    void EmptyObjectBox();

    QChildList<QSite> m_sites;
    std::u16string m_strMemo;
    // Part of the project, not a child: its parent pointer stays null.
    QObjectBox m_objectBox;
};

}  // namespace zelk
