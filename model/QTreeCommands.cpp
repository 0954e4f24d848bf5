/*
 * Provides the context menu of the object tree: which entries an object gets, which are enabled,
 * what is asked before a loss that cannot be undone, and the running of the chosen command. The
 * kPopups table links popups to commands in both directions, and an object's kind selects its
 * popup. IsTreeCommandEnabled uses the table and the object's place in the tree to set the state
 * of each entry. RunTreeCommand picks one runner by the object's type, and the runner tests its
 * own conditions again before it changes anything. The runners report through QTreeCommandResult,
 * which separates a command that ran, one that failed with a message and one that did not apply.
 */
#include "model/QTreeCommands.h"

#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QEditOperations.h"
#include "model/QNodeCast.h"
#include "model/QObjectBox.h"
#include "model/QPage.h"
#include "model/QProject.h"
#include "model/QSite.h"
#include "model/util/FileUtil.h"
#include "model/util/StringUtil.h"

#include <array>
#include <memory>
#include <string>
#include <utility>

namespace zelk {

namespace {

// ---- The menu resource ------------------------------------------------------

constexpr QTreeMenuItem kProjectItems[] = {
    {ID_TREE_NEW_SITE, u"新規 サイト登録"},
};
constexpr QTreeMenuItem kSiteItems[] = {
    {ID_TREE_DUPLICATE_SITE, u"サイト複製"},
    {ID_TREE_DELETE_SITE, u"サイト削除"},
};
// Holds the creations for every sort of class. A given class has only some of them enabled, as
// FitsFirstClassBit decides from its flags.
constexpr QTreeMenuItem kClassItems[] = {
    {ID_TREE_CLASS_NEW_MENU, u"子 メニュー 作成"},
    {ID_TREE_CLASS_NEW_PAGE, u"子 ページ 作成"},
    {ID_TREE_CLASS_NEW_PLUGIN_PAGE, u"子 プラグインページ 作成"},
    {ID_TREE_CLASS_NEW_DATA, u"子 データ 作成"},
};
// The top menu of a class gets this popup too; its duplicate and delete entries are then disabled,
// because its parent is not a menu.
constexpr QTreeMenuItem kCategoryItems[] = {
    {ID_TREE_MENU_NEW_MENU, u"子 メニュー 作成"},
    {ID_TREE_MENU_NEW_PAGE, u"子 ページ 作成"},
    {ID_TREE_DUPLICATE_MENU, u"メニュー の複製"},
    {ID_TREE_DELETE_MENU, u"メニュー の削除"},
};
constexpr QTreeMenuItem kPageItems[] = {
    {ID_TREE_PAGE_NEW_CONTENT, u"子 コンテンツ 作成"},
    {ID_TREE_DUPLICATE_PAGE, u"ページ の複製"},
    {ID_TREE_DELETE_PAGE, u"ページ の削除"},
};
constexpr QTreeMenuItem kContentItems[] = {
    {ID_TREE_CONTENT_NEW_CONTENT, u"子 コンテンツ 作成"},
    {ID_TREE_DUPLICATE_CONTENT, u"コンテンツ の複製"},
    {ID_TREE_DELETE_CONTENT, u"コンテンツ の削除"},
};
constexpr QTreeMenuItem kDataItems[] = {
    {ID_TREE_DATA_NEW_DATASET, u"子 データセット 作成"},
    {ID_TREE_DUPLICATE_DATA, u"データ の複製"},
    {ID_TREE_DELETE_DATA, u"データ の削除"},
};
constexpr QTreeMenuItem kDataSetItems[] = {
    {ID_TREE_DATASET_NEW_DATASET, u"子 データセット 作成"},
    {ID_TREE_DUPLICATE_DATASET, u"データセット の複製"},
    {ID_TREE_DELETE_DATASET, u"データセット の削除"},
};

// Both members only refer to constant data that lives as long as the program, so the views given
// out by TreePopupName and TreePopupItems stay valid.
struct PopupDefinition {
    std::u16string_view m_strName;
    std::span<const QTreeMenuItem> m_items;
};

// In the order of the popups' indexes.
constexpr std::array<PopupDefinition, kTreePopupCount> kPopups = {{
    {u"PROJECT", kProjectItems},
    {u"SITE", kSiteItems},
    {u"CLASS", kClassItems},
    {u"CATEGORY", kCategoryItems},
    {u"QPAGE", kPageItems},
    {u"CONTENT", kContentItems},
    {u"DATA", kDataItems},
    {u"DATASET", kDataSetItems},
}};

// Guards each use of a popup as an index into kPopups.
bool IsValidPopup(QTreePopup popup) { return popup >= 0 && popup < kTreePopupCount; }

// ---- Objects by kind --------------------------------------------------------


// The nearest site at or above the object; null outside any site.
QSite* SiteAbove(QNode* pObject) {
    // The walk starts at the object itself, so a site is its own answer, and a null object ends it
    // at once.
    for (QNode* p = pObject; p; p = p->m_pParent)
        if (QSite* pSite = AsSite(p)) return pSite;
    return nullptr;
}

// A new page takes the first page template of its site's current template,
// so that it builds at once. A site without page templates leaves the name
// empty.
void SetFirstPageTemplate(QPage& page) {
    // The site is found through the parent links, so the page must already have been added to the
    // tree; before that there is no site to take a template from.
    QSite* const pSite = SiteAbove(&page);
    if (!pSite || pSite->m_templateCache.GetHtmlCount() < 1) return;
    const QCachedFile* const pFirst = pSite->m_templateCache.GetHtmlAt(0);
    if (!pFirst) return;
    std::u16string name;
    // The page stores the template by file name, not by its full path, and keeps its present name
    // if none can be taken from the path.
    if (GetFileName(name, pFirst->m_strPath)) page.SetTemplateName(name);
}

// ---- Results ------------------------------------------------------------------

QTreeCommandResult Done(const QNode* pObject) {
    QTreeCommandResult result;
    result.m_bRan = true;
    if (pObject) result.m_objectId = pObject->m_id;
    return result;
}

// The message marks a failure the user should hear about, in contrast to NotApplicable, which
// carries no text.
QTreeCommandResult Failed(std::u16string_view message) {
    QTreeCommandResult result;
    result.m_strFailure.assign(message);
    return result;
}

QTreeCommandResult NotApplicable() { return {}; }

// Adds a new object through the add operation; a refused add (a count of
// 0 or less) is a failure with the message.
template <class T, class Add>
QTreeCommandResult AddNew(std::unique_ptr<T> pObject, Add add, std::u16string_view failure) {
    // The add operation receives the owning pointer by reference and may empty it, so the plain
    // pointer is kept for the result. If the add is refused, whatever pNode still owns is
    // destroyed on return, so callers may use their own plain pointer only when m_bRan is set.
    T* const pRaw = pObject.get();
    std::unique_ptr<QNode> pNode(pObject.release());
    if (add(pNode) <= 0) return Failed(failure);
    return Done(pRaw);
}

QTreeCommandResult Duplicate(QNode& source, std::u16string_view failure) {
    QNode* pCopy = nullptr;
    // Both the count and the pointer are tested, since the result needs the identifier of the
    // copy.
    if (DuplicateObject(source, &pCopy) <= 0 || !pCopy) return Failed(failure);
    return Done(pCopy);
}

// A delete that fits its object always asks the tree to report its new
// selection, whether or not the removal succeeded: the rebuild may have
// changed what is selected.
QTreeCommandResult Delete(QProject& project, QNode& object, std::u16string_view failure) {
    QTreeCommandResult result;
    result.m_bNotifyParent = true;
    // Only a negative value is a failure here, so 0 counts as done, while for the add operations
    // and DuplicateObject 0 already means refused.
    if (DeleteIntoObjectBox(project, object) < 0) {
        result.m_strFailure.assign(failure);
        return result;
    }
    result.m_bRan = true;
    result.m_objectId = object.m_id;
    return result;
}

// ---- The commands, one popup each --------------------------------------------

QTreeCommandResult RunProjectCommand(QProject& project, int nCommand) {
    if (nCommand != ID_TREE_NEW_SITE) return NotApplicable();
    auto pSite = std::make_unique<QSite>();
    pSite->InitNew();
    // Taken before the move below, which leaves pSite empty; the new site's identifier is still
    // needed for the result.
    QSite* const pRaw = pSite.get();
    if (project.AddSite(std::move(pSite)) <= 0) return Failed(u"サイトの作成に失敗しました。");
    // The project is stamped only after the site has been accepted, so a refused site leaves the
    // stamp as it was.
    project.Stamp();
    return Done(pRaw);
}

QTreeCommandResult RunSiteCommand(QProject& project, QSite& site, int nCommand) {
    switch (nCommand) {
    case ID_TREE_DUPLICATE_SITE: {
        // A site that is not held directly by a project has no place for a copy beside it, so the
        // command does not apply.
        if (!AsProject(site.m_pParent)) return NotApplicable();
        QNode* pCopyNode = nullptr;
        if (DuplicateObject(site, &pCopyNode) <= 0) return Failed(u"サイトの複製に失敗しました。");
        QSite* const pCopy = AsSite(pCopyNode);
        if (!pCopy) return Failed(u"サイトの複製に失敗しました。");
        // The copy works on its own copy of the source's files: templates,
        // user images and files, data.
        const std::u16string source = site.GetWorkFolder();
        // GetWorkFolder builds the folder name from the identifier, "12::7" giving "site_12_7".
        // The copy therefore needs an identifier of its own, or source and destination would be
        // the same folder.
        const std::u16string destination = pCopy->GetWorkFolder();
        if (!source.empty() && !destination.empty()) CopyFolderIfChanged(destination, source);
        // Has to follow the file copy: it loads the template cache from the copy's own work folder
        // and clears the preview pages that came along from the source. It also sets the copy's
        // label from its own identifier.
        pCopy->PrepareTemplate();
        return Done(pCopy);
    }
    case ID_TREE_DELETE_SITE:
        return Delete(project, site, u"サイトの削除に失敗しました。");
    default:
        return NotApplicable();
    }
}

QTreeCommandResult RunClassCommand(QClass& cls, int nCommand) {
    switch (nCommand) {
    case ID_TREE_CLASS_NEW_MENU: {
        // New menus and pages go into the top menu of the class, not into the class itself; a
        // class without one cannot take them.
        QCategory* const pTop = TopMenuOf(cls);
        if (!pTop) return NotApplicable();
        auto pMenu = std::make_unique<QCategory>();
        pMenu->InitNew();
        return AddNew(std::move(pMenu), [pTop](std::unique_ptr<QNode>& p) { return pTop->AddCategory(p); },
                      u"カテゴリ作成に失敗しました。");
    }
    case ID_TREE_CLASS_NEW_PAGE: {
        QCategory* const pTop = TopMenuOf(cls);
        if (!pTop) return NotApplicable();
        auto pPage = std::make_unique<QPage>();
        pPage->InitNew();
        QPage* const pRaw = pPage.get();
        QTreeCommandResult result = AddNew(
            std::move(pPage), [pTop](std::unique_ptr<QNode>& p) { return pTop->AddPage(p); },
            u"ページ作成に失敗しました。");
        // Waits for the add because the template is looked up through the page's parents. After a
        // refused add the page may already be destroyed, so pRaw must not be touched then.
        if (result.m_bRan) SetFirstPageTemplate(*pRaw);
        return result;
    }
    case ID_TREE_CLASS_NEW_PLUGIN_PAGE: {
        // Plug-in pages are held by the class directly, so a class flag is tested here instead of
        // a top menu.
        if (!HasClassBits(cls, QCLASS_PLUGINS)) return NotApplicable();
        auto pPage = std::make_unique<QPage>();
        pPage->InitNewPlugin();
        QPage* const pRaw = pPage.get();
        QTreeCommandResult result = AddNew(
            std::move(pPage), [&cls](std::unique_ptr<QNode>& p) { return cls.AddPlugInPage(p); },
            u"プラグインページ作成に失敗しました。");
        if (result.m_bRan) SetFirstPageTemplate(*pRaw);
        return result;
    }
    case ID_TREE_CLASS_NEW_DATA: {
        if (!HasClassBits(cls, QCLASS_DATA)) return NotApplicable();
        auto pData = std::make_unique<QData>();
        // The class is passed in because the data object is not yet part of it at this point.
        pData->InitZelkData(&cls);
        QData* const pRaw = pData.get();
        QTreeCommandResult result = AddNew(
            std::move(pData), [&cls](std::unique_ptr<QNode>& p) { return cls.AddData(p); },
            u"データオブジェクト作成に失敗しました。");
        // Runs only for an object that was added; after a refusal pRaw may point to a destroyed
        // object.
        if (result.m_bRan) pRaw->ResolveDatabaseSlot();
        return result;
    }
    default:
        return NotApplicable();
    }
}

QTreeCommandResult RunMenuCommand(QProject& project, QCategory& menu, int nCommand) {
    switch (nCommand) {
    case ID_TREE_MENU_NEW_MENU: {
        auto pMenu = std::make_unique<QCategory>();
        pMenu->InitNew();
        return AddNew(std::move(pMenu), [&menu](std::unique_ptr<QNode>& p) { return menu.AddCategory(p); },
                      u"メニュー作成に失敗しました。");
    }
    case ID_TREE_MENU_NEW_PAGE: {
        auto pPage = std::make_unique<QPage>();
        pPage->InitNew();
        return AddNew(std::move(pPage), [&menu](std::unique_ptr<QNode>& p) { return menu.AddPage(p); },
                      u"ページ作成に失敗しました。");
    }
    case ID_TREE_DUPLICATE_MENU:
        // The top menu (held by its class) is neither duplicated nor deleted.
        if (!AsMenu(menu.m_pParent)) return NotApplicable();
        return Duplicate(menu, u"メニュー複製に失敗しました。");
    case ID_TREE_DELETE_MENU:
        // The same test as for duplicating: a top menu has a class as its parent, so AsMenu gives
        // null and the menu is left alone.
        if (!AsMenu(menu.m_pParent)) return NotApplicable();
        return Delete(project, menu, u"メニュー削除に失敗しました。");
    default:
        return NotApplicable();
    }
}

QTreeCommandResult RunPageCommand(QProject& project, QPage& page, int nCommand) {
    switch (nCommand) {
    case ID_TREE_PAGE_NEW_CONTENT: {
        auto pContent = std::make_unique<QContent>();
        pContent->InitNew();
        return AddNew(std::move(pContent), [&page](std::unique_ptr<QNode>& p) { return page.AddChild(p); },
                      u"コンテンツ作成に失敗しました。");
    }
    case ID_TREE_DUPLICATE_PAGE:
        // Any parent but a menu, or the plug-in class for a plug-in page,
        // is reported.
        if (!page.m_pParent) return NotApplicable();
        return Duplicate(page, u"ページ複製に失敗しました。");
    case ID_TREE_DELETE_PAGE:
        if (!page.m_pParent) return NotApplicable();
        return Delete(project, page, u"ページ削除に失敗しました。");
    default:
        return NotApplicable();
    }
}

// Contents can be nested, so the parent of a content may be a page or another content. Duplicate
// and delete share this rule.
bool IsContentHolder(QNode* pParent) { return AsPage(pParent) || AsContent(pParent); }

QTreeCommandResult RunContentCommand(QProject& project, QContent& content, int nCommand) {
    switch (nCommand) {
    case ID_TREE_CONTENT_NEW_CONTENT: {
        auto pContent = std::make_unique<QContent>();
        pContent->InitNew();
        return AddNew(std::move(pContent),
                      [&content](std::unique_ptr<QNode>& p) { return content.AddChild(p); },
                      u"コンテンツ作成に失敗しました。");
    }
    case ID_TREE_DUPLICATE_CONTENT:
        if (!IsContentHolder(content.m_pParent)) return NotApplicable();
        return Duplicate(content, u"コンテンツ複製に失敗しました。");
    case ID_TREE_DELETE_CONTENT:
        if (!IsContentHolder(content.m_pParent)) return NotApplicable();
        return Delete(project, content, u"コンテンツ削除に失敗しました。");
    default:
        return NotApplicable();
    }
}

// Being under a class is not enough: the class must also have the data flag, or duplicating and
// deleting do not apply.
bool IsDataClass(QNode* pParent) {
    QClass* const pClass = AsClass(pParent);
    return pClass && HasClassBits(*pClass, QCLASS_DATA);
}

QTreeCommandResult RunDataCommand(QProject& project, QData& data, int nCommand) {
    switch (nCommand) {
    case ID_TREE_DATA_NEW_DATASET: {
        auto pDataSet = std::make_unique<QDataSet>();
        pDataSet->InitNew();
        return AddNew(std::move(pDataSet), [&data](std::unique_ptr<QNode>& p) { return data.AddDataSet(p); },
                      u"データセット作成に失敗しました。");
    }
    case ID_TREE_DUPLICATE_DATA:
        if (!IsDataClass(data.m_pParent)) return NotApplicable();
        return Duplicate(data, u"データ複製に失敗しました。");
    case ID_TREE_DELETE_DATA:
        if (!IsDataClass(data.m_pParent)) return NotApplicable();
        return Delete(project, data, u"データ削除に失敗しました。");
    default:
        return NotApplicable();
    }
}

QTreeCommandResult RunDataSetCommand(QProject& project, QDataSet& dataSet, int nCommand) {
    switch (nCommand) {
    case ID_TREE_DATASET_NEW_DATASET: {
        auto pChild = std::make_unique<QDataSet>();
        pChild->InitNew();
        // The parent is set first and the identifiers are assigned next, both before the add. The
        // other creations in these runners go to the add without these two steps.
        pChild->SetParent(&dataSet);
        pChild->AssignNewIds();
        return AddNew(std::move(pChild),
                      [&dataSet](std::unique_ptr<QNode>& p) { return dataSet.AddDataSet(p); },
                      u"データセット作成に失敗しました。");
    }
    case ID_TREE_DUPLICATE_DATASET:
        // Data sets nest, so a copy can stand under a data object or another data set.
        if (!AsData(dataSet.m_pParent) && !AsDataSet(dataSet.m_pParent)) return NotApplicable();
        return Duplicate(dataSet, u"データセット複製に失敗しました。");
    case ID_TREE_DELETE_DATASET:
        // Asks only for some parent, where duplicating asks for one of two kinds. The menu is
        // stricter, since FitsOwnParent decides there for both commands.
        if (!dataSet.m_pParent) return NotApplicable();
        return Delete(project, dataSet, u"データセット削除に失敗しました。");
    default:
        return NotApplicable();
    }
}

}  // namespace

// ---- Popups -----------------------------------------------------------------------

QTreePopup TreePopupOfKind(std::int32_t nKind) {
    // A kind without a popup gives QTP_NONE, which leaves its context menu empty and disables
    // every command for it.
    switch (nKind) {
    case QK_PROJECT: return QTP_PROJECT;
    case QK_SITE: return QTP_SITE;
    case QK_CLASS: return QTP_CLASS;
    case QK_MENU: return QTP_CATEGORY;
    case QK_PAGE: return QTP_QPAGE;
    case QK_CONTENT: return QTP_CONTENT;
    case QK_DATA: return QTP_DATA;
    case QK_DATASET: return QTP_DATASET;
    default: return QTP_NONE;
    }
}

std::u16string_view TreePopupName(QTreePopup popup) {
    return IsValidPopup(popup) ? kPopups[popup].m_strName : std::u16string_view();
}

std::span<const QTreeMenuItem> TreePopupItems(QTreePopup popup) {
    return IsValidPopup(popup) ? kPopups[popup].m_items : std::span<const QTreeMenuItem>();
}

// Searches the table backwards, from command to popup. ID_TREE_DELETE_PAGE is found in entry 4,
// which is QTP_QPAGE. The cast is right only while kPopups keeps the order of the enum, and each
// command stands in one popup, so the first match is the only one.
QTreePopup TreePopupOfCommand(int nCommand) {
    for (int i = 0; i < kTreePopupCount; ++i)
        for (const QTreeMenuItem& item : kPopups[i].m_items)
            if (item.m_nCommand == nCommand) return static_cast<QTreePopup>(i);
    return QTP_NONE;
}

namespace {

// Must be kept in step with the menu tables: a duplicate or delete command left out here would
// reach the default case of CanActOn and count as possible everywhere.
bool IsDuplicateOrDelete(int nCommand) {
    switch (nCommand) {
    case ID_TREE_DUPLICATE_SITE:
    case ID_TREE_DELETE_SITE:
    case ID_TREE_DUPLICATE_MENU:
    case ID_TREE_DELETE_MENU:
    case ID_TREE_DUPLICATE_PAGE:
    case ID_TREE_DELETE_PAGE:
    case ID_TREE_DUPLICATE_CONTENT:
    case ID_TREE_DELETE_CONTENT:
    case ID_TREE_DUPLICATE_DATA:
    case ID_TREE_DELETE_DATA:
    case ID_TREE_DUPLICATE_DATASET:
    case ID_TREE_DELETE_DATASET: return true;
    default: return false;
    }
}

// Whether the command of the object's popup can do its work on the object
// where it stands: a menu or page created on a class needs the class's top
// menu, a plug-in page the plug-in class, a data object the data class;
// duplicates and deletes need a parent that takes the object (never the top
// menu's class). The other creations always can.
bool CanActOn(const QNode& object, int nCommand) {
    if (IsDuplicateOrDelete(nCommand)) return FitsOwnParent(object);
    // Null for anything but a class, so the class creations below come out false for other objects
    // without a separate test.
    const QClass* const pClass = As<QClass>(&object, QK_CLASS);
    switch (nCommand) {
    case ID_TREE_CLASS_NEW_MENU:
    case ID_TREE_CLASS_NEW_PAGE: return pClass && TopMenuOf(*pClass);
    case ID_TREE_CLASS_NEW_PLUGIN_PAGE: return pClass && HasClassBits(*pClass, QCLASS_PLUGINS);
    case ID_TREE_CLASS_NEW_DATA: return pClass && HasClassBits(*pClass, QCLASS_DATA);
    default: return true;
    }
}

// Of a class's creations, those of its first class bit that is set.
bool FitsFirstClassBit(const QNode& cls, int nCommand) {
    // The flags are tested in the order menus, plug-ins, data, and the first one set decides
    // alone. A class with both the menu and the data flag enables the new menu and new page
    // entries, while new data stays disabled.
    const std::uint32_t dwFlags = cls.m_dwFlags;
    const bool bMenuOrPage = nCommand == ID_TREE_CLASS_NEW_MENU || nCommand == ID_TREE_CLASS_NEW_PAGE;
    if (dwFlags & QCLASS_MENUS) return bMenuOrPage;
    if (dwFlags & QCLASS_PLUGINS) return nCommand == ID_TREE_CLASS_NEW_PLUGIN_PAGE;
    if (dwFlags & QCLASS_DATA) return nCommand == ID_TREE_CLASS_NEW_DATA;
    // With none of the three flags set nothing is ruled out here, and CanActOn makes the decision.
    return true;
}

}  // namespace

bool IsTreeCommandEnabled(const QNode& object, int nCommand) {
    const QTreePopup popup = TreePopupOfKind(object.m_nKind);
    // The test for QTP_NONE is needed although the popups are compared: an unknown command also
    // maps to QTP_NONE and would match an object without a popup. The comparison itself turns down
    // commands of other popups, such as deleting a page on a site.
    if (popup == QTP_NONE || TreePopupOfCommand(nCommand) != popup) return false;
    if (popup == QTP_CLASS && !FitsFirstClassBit(object, nCommand)) return false;
    return CanActOn(object, nCommand);
}

QTreeContextMenu TreeContextMenuFor(const QNode& object) {
    QTreeContextMenu menu;
    menu.m_popup = TreePopupOfKind(object.m_nKind);
    // Disabled entries are kept in the menu, so objects of one kind always show the same list in
    // the same order.
    for (const QTreeMenuItem& item : TreePopupItems(menu.m_popup))
        menu.m_entries.push_back({item.m_nCommand, std::u16string(item.m_strText),
                                  IsTreeCommandEnabled(object, item.m_nCommand)});
    return menu;
}

// ---- Questions -----------------------------------------------------------------

namespace {

// How many held objects the emptying question names one by one.
constexpr int kNamedHeldObjects = 10;

// Kinds without a word of their own get the general word for an object, so each line of the
// question still reads as a sentence part.
std::u16string_view KindWord(std::int32_t nKind) {
    switch (nKind) {
    case QK_SITE: return u"サイト";
    case QK_MENU: return u"メニュー";
    case QK_PAGE: return u"ページ";
    case QK_CONTENT: return u"コンテンツ";
    case QK_DATA: return u"データ";
    case QK_DATASET: return u"データセット";
    default: return u"オブジェクト";
    }
}

std::u16string Quoted(std::u16string_view name) { return u"「" + std::u16string(name) + u"」"; }

}  // namespace

std::u16string TreeCommandQuestion(const QNode& object, int nCommand) {
    // An empty text means there is nothing to ask. Only deleting a site has a question, because a
    // deleted site does not go into the object box and cannot be brought back; a disabled command
    // needs none either.
    if (nCommand != ID_TREE_DELETE_SITE || !IsTreeCommandEnabled(object, nCommand)) return {};
    return u"サイト" + Quoted(object.m_strName) +
           u"を削除しますか?\r\n\r\n"
           u"削除したサイトはゴミ箱に入らず、元に戻せません。"
           u"このサイトのメニュー、ページ、コンテンツ、データとテンプレートのファイルはすべて失われます。";
}

std::u16string EmptyObjectBoxQuestion(const QObjectBox& box) {
    // An empty box gives an empty text, so no question is put when there is nothing to lose.
    const int nCount = box.m_objects.GetCount();
    if (nCount <= 0) return {};
    std::u16string text = u"ゴミ箱の次のオブジェクトを完全に削除しますか?\r\n";
    for (int i = 0; i < nCount && i < kNamedHeldObjects; ++i) {
        const QNode& held = *box.m_objects.GetAt(i);
        text += u"\r\n";
        text += KindWord(held.m_nKind);
        text += Quoted(held.m_strName);
    }
    // With 13 held objects ten are named and the line says 3 more; with exactly ten the line is
    // left out.
    if (nCount > kNamedHeldObjects) text += Format(u"\r\nほか %d 個", nCount - kNamedHeldObjects);
    text += u"\r\n\r\n削除したオブジェクトは元に戻せません。";
    return text;
}

// ---- Running a command ---------------------------------------------------------

QTreeCommandResult RunTreeCommand(QProject& project, QNode* pContext, int nCommand) {
    // The menu can be opened with no object under it, and then no command applies.
    if (!pContext) return NotApplicable();
    // The project that was clicked is itself the target here; the other runners that need a
    // project get the one passed in. A command that belongs to another popup ends in the runner's
    // own refusal.
    if (QProject* pProject = AsProject(pContext)) return RunProjectCommand(*pProject, nCommand);
    if (QSite* pSite = AsSite(pContext)) return RunSiteCommand(project, *pSite, nCommand);
    // Takes no project, since the class commands only create objects and never move anything into
    // the object box.
    if (QClass* pClass = AsClass(pContext)) return RunClassCommand(*pClass, nCommand);
    if (QCategory* pMenu = AsMenu(pContext)) return RunMenuCommand(project, *pMenu, nCommand);
    if (QPage* pPage = AsPage(pContext)) return RunPageCommand(project, *pPage, nCommand);
    if (QContent* pContent = AsContent(pContext)) return RunContentCommand(project, *pContent, nCommand);
    if (QData* pData = AsData(pContext)) return RunDataCommand(project, *pData, nCommand);
    if (QDataSet* pDataSet = AsDataSet(pContext)) return RunDataSetCommand(project, *pDataSet, nCommand);
    // Reached by objects that none of the casts accept; they have no commands.
    return NotApplicable();
}

}  // namespace zelk
