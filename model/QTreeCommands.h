#pragma once
// The project tree's context menu, toolkit-free: which popup each kind of
// object gets, the commands of each popup in menu order with their texts,
// which creation commands a class offers by its flag bits, and the commands
// themselves (create, duplicate, delete) run on the model.
//
// The tree control builds its menu from TreeContextMenuFor, runs the chosen
// command with RunTreeCommand, shows the failure text (if any) and rebuilds
// itself from the project root whatever the outcome. Nothing here shows a
// window.

#include "model/QObjectId.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QNode;
class QObjectBox;
class QProject;

// ---- Command ids of the context menu ------------------------------------
inline constexpr int ID_TREE_NEW_SITE = 32807;            // PROJECT
inline constexpr int ID_TREE_DUPLICATE_SITE = 32808;      // SITE
inline constexpr int ID_TREE_DELETE_SITE = 32809;
inline constexpr int ID_TREE_CLASS_NEW_MENU = 32810;      // CLASS
inline constexpr int ID_TREE_CLASS_NEW_PAGE = 32836;
inline constexpr int ID_TREE_CLASS_NEW_PLUGIN_PAGE = 32811;
inline constexpr int ID_TREE_CLASS_NEW_DATA = 32812;
inline constexpr int ID_TREE_MENU_NEW_MENU = 32813;       // CATEGORY
inline constexpr int ID_TREE_MENU_NEW_PAGE = 32814;
inline constexpr int ID_TREE_DUPLICATE_MENU = 32815;
inline constexpr int ID_TREE_DELETE_MENU = 32830;
inline constexpr int ID_TREE_PAGE_NEW_CONTENT = 32818;    // QPAGE
inline constexpr int ID_TREE_DUPLICATE_PAGE = 32819;
inline constexpr int ID_TREE_DELETE_PAGE = 32831;
inline constexpr int ID_TREE_CONTENT_NEW_CONTENT = 32821; // CONTENT
inline constexpr int ID_TREE_DUPLICATE_CONTENT = 32822;
inline constexpr int ID_TREE_DELETE_CONTENT = 32832;
inline constexpr int ID_TREE_DATA_NEW_DATASET = 32825;    // DATA
inline constexpr int ID_TREE_DUPLICATE_DATA = 32826;
inline constexpr int ID_TREE_DELETE_DATA = 32833;
inline constexpr int ID_TREE_DATASET_NEW_DATASET = 32845; // DATASET
inline constexpr int ID_TREE_DUPLICATE_DATASET = 32828;
inline constexpr int ID_TREE_DELETE_DATASET = 32834;

// ---- Popups ---------------------------------------------------------------
// The eight popups of the menu, by their index in it.
enum QTreePopup : int {
    QTP_NONE = -1,
    QTP_PROJECT = 0,
    QTP_SITE = 1,
    QTP_CLASS = 2,
    QTP_CATEGORY = 3,
    QTP_QPAGE = 4,
    QTP_CONTENT = 5,
    QTP_DATA = 6,
    QTP_DATASET = 7,
};
inline constexpr int kTreePopupCount = 8;

// One command of a popup as the menu resource has it.
struct QTreeMenuItem {
    int m_nCommand;
    std::u16string_view m_strText;
};

// The popup for an object of the kind; QTP_NONE for any other kind (the
// object box, a plain node).
QTreePopup TreePopupOfKind(std::int32_t nKind);
// The popup's name ("PROJECT", "SITE" ...); empty for QTP_NONE.
std::u16string_view TreePopupName(QTreePopup popup);
// The popup's commands in menu order; empty for QTP_NONE.
std::span<const QTreeMenuItem> TreePopupItems(QTreePopup popup);
// The popup that holds the command; QTP_NONE when no popup does.
QTreePopup TreePopupOfCommand(int nCommand);

// The text shown when the right-clicked object has no popup.
inline constexpr std::u16string_view kTreeUnknownObjectMessage =
    u"右クリックされたオブジェクトが判定できませんでした。";

// Whether the command is enabled in the popup of this object: only a
// command that can act on the object where it stands. The class popup
// offers the creations of the class's first bit: a menu-and-page class
// (bit 0) the menu and page creation (when its first menu is the top menu),
// else a plug-in class (bit 1) the plug-in page, else a data class (bit 2)
// the data object; a class with none of these bits offers none. Duplicate
// and delete need a parent that takes the object (FitsOwnParent): the top
// menu offers neither. A command of another popup is never enabled.
bool IsTreeCommandEnabled(const QNode& object, int nCommand);

// A popup item ready to show.
struct QTreeMenuEntry {
    int m_nCommand = 0;
    std::u16string m_strText;
    bool m_bEnabled = true;
};

// The context menu of a right-clicked object: its popup and entries with
// their enabled state. For an object without a popup, m_popup is QTP_NONE,
// the entries are empty and the caller shows kTreeUnknownObjectMessage.
struct QTreeContextMenu {
    QTreePopup m_popup = QTP_NONE;
    std::vector<QTreeMenuEntry> m_entries;
};
QTreeContextMenu TreeContextMenuFor(const QNode& object);

// ---- Questions before what cannot be undone ------------------------------
// The yes/no question to ask before the command runs on the object, naming
// what would be lost for good; empty when the command needs no question.
// Only deleting a site asks: a deleted site is not shown in the object box,
// cannot be dragged back and is gone at the next save.
std::u16string TreeCommandQuestion(const QNode& object, int nCommand);
// The question before the object box is emptied, naming each object it
// holds (the first ones, then how many more); empty when the box holds
// nothing, so that there is nothing to lose.
std::u16string EmptyObjectBoxQuestion(const QObjectBox& box);

// ---- Running a command -----------------------------------------------------
struct QTreeCommandResult {
    // True when the command fitted the object and did its work; false when
    // there was no object, the object (or its parent) was not of the kind
    // the command works on, or the add or remove failed.
    bool m_bRan = false;
    // The message to show (a failed add or remove); empty for none. A
    // command that does not fit its object shows nothing.
    std::u16string m_strFailure;
    // True after the delete commands (fitting their object): the tree then
    // reports its new selection to its parent.
    bool m_bNotifyParent = false;
    // The object that a create or duplicate command made, or the object a
    // delete command moved into the object box; null id otherwise.
    QObjectId m_objectId{QObjectId::Null()};
};

// Runs the command on the context object (null: nothing happens). New
// objects get their kind's Init and go where the command puts them;
// duplicates are deep copies with new identifiers at the end of the
// parent's list (a site's copy also gets a mirror of the source's work
// folder and its template prepared); deletes move the object into the
// project's object box. A removal that fails leaves the object where it
// was and puts nothing into the box.
QTreeCommandResult RunTreeCommand(QProject& project, QNode* pContext, int nCommand);

}  // namespace zelk
