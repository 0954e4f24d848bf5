#pragma once
// QClass groups the objects of a site: its menus, the pages it holds itself
// (plug-in pages) and its data objects. Its sub-kind tells which of them the
// project tree gives it; a new site has three classes, one of each.

#include "model/QCategory.h"
#include "model/QChildList.h"
#include "model/QData.h"
#include "model/QNode.h"
#include "model/QPage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zelk {

// Class sub-kinds (the low byte of the flags).
inline constexpr std::uint32_t QCLASS_MENUS = 0x1;
inline constexpr std::uint32_t QCLASS_PLUGINS = 0x2;
inline constexpr std::uint32_t QCLASS_DATA = 0x4;

class QClass : public QNode {
public:
    QClass();
    ~QClass() override;

    // Detaches a menu, a page or a data object of the class.
    std::unique_ptr<QNode> RemoveChild(QNode* pChild) override;
    // 7 item, 6 selected, 8 for both when disabled.
    int GetImageIndex(bool bNormal) const override;
    // Kind 0x20, sub-kind 1, the three lists emptied (children deleted).
    void Init() override;
    // The menus, the pages, then the data objects, each a list record.
    bool StoreMembers(QArchive& ar) override;
    bool LoadMembers(QArchive& ar) override;
    // The class's item, then its menus, pages and data objects.
    bool AddToTree(QTreeItem parent, QTreeSink& tree, std::vector<QTreeItem>& items) override;
    // The class, else the first match among its menus; with bSearchAll also
    // among its own pages, then its data objects. The one-argument form
    // searches everything.
    QNode* FindById(const QObjectId& id) override;
    QNode* FindById(const QObjectId& id, bool bSearchAll);
    // A class has no properties of its own: SetProperty gives 0 and
    // GetProperty false (QNode's).
    // Assign when source is a class, else only the common fields.
    void AssignFrom(const QNode& source) override;

    // Copies source with its menus, pages and data objects (in this order);
    // the copy keeps the source's identifiers.
    QClass& Assign(const QClass& source);
    // New identifiers for this class and its whole subtree, pre-order:
    // menus, pages, data objects, each re-parented to its holder first.
    void AssignNewIds();

    // Menus of the class (new ones go under its top menu; this one is for
    // the site's defaults and for moves). The new count, or -1 when the
    // child is null or (generic form) not a menu; a refused child stays
    // with the caller.
    int AddMenu(std::unique_ptr<QCategory>&& pMenu);
    int AddMenu(std::unique_ptr<QNode>& pMenu);
    // Pages that the class holds itself: an added page becomes a plug-in
    // page (kind 8, stamped). Results as above.
    int AddPlugInPage(std::unique_ptr<QPage>&& pPage);
    int AddPlugInPage(std::unique_ptr<QNode>& pPage);
    int RemovePage(const QNode* pPage, std::unique_ptr<QPage>& removed);
    // Data objects. Results as above.
    int AddData(std::unique_ptr<QData>&& pData);
    int AddData(std::unique_ptr<QNode>& pData);
    int RemoveData(const QNode* pData, std::unique_ptr<QData>& removed);

    // Sets m_nPathMark to 0 here and in every menu (not in the pages or data
    // objects: the site generator clears what it marked).
    void ClearPathMarks();

    // Appends, for each data object and each of its data sets in order, the
    // data set followed by its child data sets, depth first.
    void CollectDataSets(std::vector<QNode*>& out);

    // ---- Page build: the Generate chain (engine/QObjectGenerate.cpp) ---------
    // Appends this class to the end of the object path and hands the three
    // arguments on to the parent's Generate, returning its result, when the
    // parent is a site; false otherwise (an object in the object box or a
    // detached one builds nothing). The chain ends at the site, which builds
    // the first page of the path and gives its file in outPagePath.
    bool Generate(std::u16string& outPagePath, std::vector<QNode*>& objectPath, int nPageIndex);

    QChildList<QCategory> m_menus;
    QChildList<QPage> m_pages;
    QChildList<QData> m_data;
};

// Replaces dst's classes by deep copies of src's (each QClass::Assign),
// added with the source class's parent as owner; returns dst.
QChildList<QClass>& CopyClassesFrom(QChildList<QClass>& dst, const QChildList<QClass>& src);

}  // namespace zelk
