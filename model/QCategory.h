#pragma once
// QCategory is a menu: an entry of the site's navigation. It holds pages and
// sub-menus, or links to another object or to an address instead; it names
// the output sub-folder of its pages and chooses a button image among the
// template's menu button styles.

#include "model/QChildList.h"
#include "model/QNode.h"
#include "model/QPage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

// Menu kinds (the low byte of the flags; tested as bits).
inline constexpr std::uint32_t QMENU_NORMAL = 0x1;
inline constexpr std::uint32_t QMENU_OBJECT_LINK = 0x2;
inline constexpr std::uint32_t QMENU_URL_LINK = 0x4;
inline constexpr std::uint32_t QMENU_TOP = 0x8;

// The labels of the three kinds that the menu kind box offers.
inline constexpr std::u16string_view kMenuLabelNormal = u"通常 メニュー";
inline constexpr std::u16string_view kMenuLabelObjectLink = u"リンクメニュー(オブジェクト指定型)";
inline constexpr std::u16string_view kMenuLabelUrlLink = u"リンクメニュー(URL指定型)";

// Property codes of a menu.
inline constexpr std::uint32_t QP_MENU_FOLDER = 0x10000;
inline constexpr std::uint32_t QP_MENU_LINK_ID = 0x20000;
inline constexpr std::uint32_t QP_MENU_LINK_URL = 0x40000;
// The menu kind, chosen by its label (the kind box of the menu form).
inline constexpr std::uint32_t QP_MENU_KIND = 0x80000;

class QCategory : public QNode {
public:
    QCategory();
    ~QCategory() override;

    // Detaches a sub-menu or a page of the menu.
    std::unique_ptr<QNode> RemoveChild(QNode* pChild) override;
    // Normal menu 10 / 9 / 11 (item, selected, disabled), link menus
    // 13 / 12 / 14, the top menu 0.
    int GetImageIndex(bool bNormal) const override;
    // Kind 0x100, a normal menu, children deleted, no link, folder
    // "category%04d" with the identifier serial, button style 0.
    void Init() override;
    bool StoreMembers(QArchive& ar) override;
    // A stored folder that is neither empty nor one safe path component is
    // replaced by the Init folder name.
    bool LoadMembers(QArchive& ar) override;
    // The menu's item, then its pages, then its sub-menus.
    bool AddToTree(QTreeItem parent, QTreeSink& tree, std::vector<QTreeItem>& items) override;
    // The menu, else the first match among its pages, then its sub-menus.
    QNode* FindById(const QObjectId& id) override;
    // In this order: QP_MENU_FOLDER (the folder; a text that is not one
    // safe path component is refused and not counted; no stamp),
    // QP_MENU_LINK_URL (the address; an address-link menu), QP_MENU_LINK_ID
    // (the identifier parsed from the text, a new one that names nothing
    // when it does not parse; an object-link menu). Returns the count.
    int SetProperty(std::uint32_t nCodes, std::u16string_view text) override;
    // The first of folder, address and link identifier named in the code.
    bool GetProperty(std::uint32_t nCode, std::u16string& out) const override;
    // Assign when source is a menu, else only the common fields.
    void AssignFrom(const QNode& source) override;

    // A menu made by the project tree: name and title "メニュー", folder
    // "folder%d" with the identifier serial, button style 0.
    void InitNew();
    // Copies source with its pages and sub-menus and its own fields; the
    // copy keeps the source's identifiers.
    QCategory& Assign(const QCategory& source);

    // Sub-menus. The new count, or -1 when the child is null or (generic
    // form) not a menu; a refused child stays with the caller.
    int AddCategory(std::unique_ptr<QCategory>&& pMenu);
    int AddCategory(std::unique_ptr<QNode>& pMenu);
    // The new count, or -1 with nothing changed for an object that is not
    // one of the sub-menus.
    int RemoveCategory(const QNode* pMenu, std::unique_ptr<QCategory>& removed);
    // Pages: an added page becomes a normal page (kind 1, stamped). Results
    // as for the sub-menus.
    int AddPage(std::unique_ptr<QPage>&& pPage);
    int AddPage(std::unique_ptr<QNode>& pPage);
    int RemovePage(const QNode* pPage, std::unique_ptr<QPage>& removed);

    // Sets m_nPathMark to 0 here, then in the sub-menus, then in the pages.
    void ClearPathMarks();

    bool IsNormalMenu() const { return (m_dwFlags & QMENU_NORMAL) != 0; }
    bool IsTopMenu() const { return (m_dwFlags & QMENU_TOP) != 0; }
    // Each replaces the kind byte and stamps the menu.
    void SetNormalMenu();
    void SetObjectLinkMenu();
    void SetUrlLinkMenu();
    // Links to the object (an object-link menu) / to the address (an
    // address-link menu); stamped.
    void SetLinkObject(const QObjectId& id);
    void SetLinkUrl(std::u16string_view url);

    QObjectId GetLinkObjectId() const { return m_linkId; }
    std::u16string GetLinkUrl() const { return m_strLinkUrl; }
    std::u16string GetFolderName() const { return m_strFolder; }

    // Appends the three kind labels (normal, object link, address link) and
    // returns the index of the menu's own kind among them, -1 for another
    // kind (the top menu).
    int GetMenuKindLabels(std::vector<std::u16string>& labels) const;
    // Sets the kind whose label equals the text exactly and stamps; false,
    // with nothing changed, for any other text.
    bool SetMenuKindByLabel(std::u16string_view label);

    // The page that stands for the menu in a preview: null for a menu that
    // is not a normal menu; else its first page, else the first page found
    // in its sub-menus in order.
    QPage* FindFirstPage() const;

    // The button style entry of the menu: the first menu button style of
    // the first definition of the site's template cache whose level equals
    // the menu depth and which has more images than m_nButtonStyle.
    // Its tag text; false, out unchanged, when there is no entry.
    bool GetButtonTagTemplate(std::u16string& out) const;
    // Its image name at m_nButtonStyle, with the path suffix appended while
    // the menu lies on the path of the page being built.
    bool GetButtonImageName(std::u16string& out) const;
    // m_nButtonStyle = 0, then the index when some style of the menu's
    // level has more images than the index. Not stamped.
    void SetButtonStyle(int nIndex);

    // New identifiers for this object and its whole subtree, pre-order
    // (pages, then sub-menus), each child re-parented to its holder first. The object
    // itself is not stamped.
    void AssignNewIds();

    QChildList<QPage> m_pages;
    QChildList<QCategory> m_subMenus;
    QObjectId m_linkId{QObjectId::Null()};
    std::u16string m_strLinkUrl;
    std::u16string m_strFolder;
    std::int32_t m_nButtonStyle = 0;

    // ---- Page build: the Generate chain (engine/QObjectGenerate.cpp) ---------
    // Appends this menu to the end of the object path and hands the three
    // arguments on to the parent's Generate, returning its result, when the
    // parent is a menu or a class; false otherwise (an object in the object box or a
    // detached one builds nothing). The chain ends at the site, which builds
    // the first page of the path and gives its file in outPagePath.
    bool Generate(std::u16string& outPagePath, std::vector<QNode*>& objectPath, int nPageIndex);

    // ---- Page build: paths (engine/QSiteScriptCallback.cpp) -----------------
    // Appends the menu's output folder path: the parent menu's path when the
    // parent is a menu other than the top menu, then m_strFolder and "\".
    // The top menu adds nothing to its sub-menus' paths; on its own it gives
    // "\".
    void GetFolderPath(std::u16string& out) const;
};

// The number of menus directly above the object, counted from its parent
// upward while each is a menu without the top-menu bit; 0 for null.
int GetMenuDepth(const QNode* pObject);

// Replaces dst's menus by deep copies of src's (each QCategory::Assign),
// added with the source menu's parent as owner; returns dst.
QChildList<QCategory>& CopyCategoriesFrom(QChildList<QCategory>& dst, const QChildList<QCategory>& src);

}  // namespace zelk
