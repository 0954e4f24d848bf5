#pragma once
// The editing operations of the project tree that span kinds: making an
// empty object of a kind, detaching an object from its parent, giving a
// copied subtree new identifiers, deep copies, and the duplicate, delete,
// move and drop commands with the rules that say which parent list takes
// which object. The kinds' own add and remove operations keep each list to
// its kind; these functions choose the right one.
//
// Nothing here shows a message: the callers report failures. Objects are
// handed over as std::unique_ptr; an object that an operation refuses stays
// with the caller, untouched.

#include "model/QNode.h"

#include <cstdint>
#include <memory>

namespace zelk {

class QProject;

// A new object of the kind's class with its Init defaults: a site, class,
// menu, page, content, data object or data set; null for any other kind
// (the project and the object box exist once, inside the workspace).
std::unique_ptr<QNode> CreateObjectOfKind(std::int32_t nKind);

// Asks the object's parent to remove it; when the parent gives it up, the
// object is detached (no parent, stamped) and handed to the caller. Null
// when the object is null, has no parent or the parent does not hold it.
std::unique_ptr<QNode> DetachFromParent(QNode* pObject);

// Gives the object a new identifier (not stamped) and then, in pre-order,
// every object below it, each child naming its holder as parent (stamped).
// A deep copy carries its sources' identifiers and parents until this runs.
void AssignNewIds(QNode& object);

// A deep copy of the object and its subtree with new identifiers, held by
// no parent yet; null for kinds that are not copied (the project, the
// object box, plain nodes).
std::unique_ptr<QNode> CopyObject(const QNode& source);

// The drop rules: whether the dragged object may be added to the target
// (menu onto a menu or onto a menu-and-page class with its top menu; page
// onto a menu, such a class or the plug-in class; content onto a page or a
// content; data object onto the data class; data set onto a data object or
// a data set). An object is never dropped onto itself or into its own
// subtree.
bool CanDropOn(const QNode& dragged, const QNode& target);

// Adds the object to the target by the drop rules (a page dropped onto a
// menu becomes a normal page, onto the plug-in class a plug-in page).
// Returns the new count of the list that took it; 0 when no rule fits, and
// then the object stays with the caller.
int AddToTarget(QNode& target, std::unique_ptr<QNode>& pObject);

// Moves (or, with bCopy, copies with new identifiers) the dragged object to
// the target. Every rule is checked before anything is detached or copied:
// when none fits the result is 0 and nothing changes. Otherwise the new
// count of the list that took the object.
int DropObject(QNode& dragged, QNode& target, bool bCopy);

// Whether the duplicate and delete commands may work on the object where it
// is: its parent is of the kind that takes it (a site in the project, a menu
// in a menu, a page in a menu or a plug-in page in the plug-in class, a
// content in a page or a content, a data object in the data class, a data
// set in a data object or a data set). The top menu (held by its class) and
// objects in the object box do not fit.
bool FitsOwnParent(const QNode& object);

// Duplicates the object into its own parent's list, as the tree's duplicate
// commands do: a site into the project, a menu into its parent menu, a page
// into its menu (or a plug-in page into the plug-in class), a content into
// its page or content, a data object into the data class, a data set into
// its data object or data set. Returns the new count of that list and the
// copy in *ppCopy; 0 (nothing changed) when the object may not be
// duplicated there. The copy of a site gets no work folder here.
int DuplicateObject(QNode& source, QNode** ppCopy = nullptr);

// Deletes the object as the tree's delete commands do: it is removed from
// its parent with the kind's remove operation (a site from the project, a
// menu from its parent menu, a page from its menu or the plug-in class, a
// content from its page or content, a data object from the data class, a
// data set from its data object or data set) and put into the project's
// object box. Returns the box's new count; -1 with nothing changed when the
// object may not be deleted from where it is.
int DeleteIntoObjectBox(QProject& project, QNode& object);

// Moves the object one place up (the first goes to the end) or down (the
// last goes to the front) in the list of its parent that holds it, by the
// rules of the tree's move buttons. Returns its new index, -1 when the
// object does not move (a site, a class, the project, or no fitting parent).
int MoveObjectUp(QNode& object);
int MoveObjectDown(QNode& object);

// ---- Adding to an object's first child list ------------------------------
// The window layer adds new, copied and moved contents and duplicated sites
// without knowing the owner's class: a page or a content takes a content,
// the project takes a site. The owner becomes the child's parent and is
// stamped; the result is the new count. -1 for any other owner or child
// kind, and the child then stays with the caller.
int AddChild(QNode& owner, std::unique_ptr<QNode>& pChild);

}  // namespace zelk
