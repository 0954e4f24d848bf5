#pragma once
// What the bound controls of the property forms do to the model, without a
// window: a control holds an object identifier and a property code, and
// these functions look the object up under the project root each time,
// answer what the control shows and write what the user chose.
//
// Reading never writes. A form shows an object merely because the user
// selected it; a value that matches none of the offered items is shown as
// no selection, and the model changes only when the user picks an item.
//
// An identifier whose serial is 0 stands for "no object bound"; an object
// that cannot be found (deleted, or another project) leaves everything as
// it is.

#include "model/QObjectId.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QNode;

// The object a control is bound to, found afresh under the workspace's
// project (data objects included); null when unbound or gone.
QNode* FindBoundObject(const QObjectId& id);

// ---- Text (the string edit) ------------------------------------------------

// The property's text; false (out emptied) when there is no object or the
// code names no text of its kind.
bool ReadBoundText(const QObjectId& id, std::uint32_t nCode, std::u16string& out);
// Writes the text into the object (stamping it); false when there is no
// object or nothing was set.
bool WriteBoundText(const QObjectId& id, std::uint32_t nCode, std::u16string_view text);

// ---- The enabled flag (the check button) -----------------------------------

// The only code a check button binds.
inline constexpr std::uint32_t QP_ENABLED = 0x1;

// 1 enabled, 0 disabled, -1 when there is no object (the button then keeps
// what it shows). A code other than QP_ENABLED reads as 0.
int ReadBoundCheck(const QObjectId& id, std::uint32_t nCode);
// Sets the enabled flag; false when there is no object or the code is not
// QP_ENABLED.
bool WriteBoundCheck(const QObjectId& id, std::uint32_t nCode, bool bChecked);

// ---- A choice from a list (the combo box) -----------------------------------

// What a combo box offers for a property of its object.
struct QBoundChoices {
    // One text per item, in item order.
    std::vector<std::u16string> values;
    // The number each item stands for, parallel to values; empty for lists
    // whose items are told apart by their text or position.
    std::vector<std::int64_t> itemValues;
    // The item that matches the object's value; -1 for none.
    int nSelection = -1;
};

// The items and selection for the code and the object's kind; empty for a
// missing object or a code that the object's kind does not have.
//   QP_MENU_KIND           menu:     the three kind labels
//   QP_PAGE_TEMPLATE       page:     the "*.html" files of its site's page template folder
//   QP_CONTENT_TEMPLATE    content:  the "*.content" files of the content template folder
//   QP_CONTENT_KIND        content:  general (1), data (4)
//   QP_CONTENT_CHOICE      content:  its choice list
//   QP_DATA_SOURCE         data:     common Access (0x100), Zelmart (0x400)
//   QP_DATASET_FILTER_KIND data set: Zelmart filter (4, only under a Zelmart
//                                    data object), SQL (1), simple filter (2)
QBoundChoices ReadBoundChoices(const QObjectId& id, std::uint32_t nCode);

// Writes the item at nSelection of choices (as ReadBoundChoices gave them)
// into the object; false, with nothing changed, for a missing object, a
// selection outside the items, or a code the object's kind does not have.
bool WriteBoundChoice(const QObjectId& id, std::uint32_t nCode, const QBoundChoices& choices, int nSelection);

// ---- The spin button that steps a combo box --------------------------------

// A spin's delta as one step: +1, -1, or 0.
int NormaliseSpinDelta(int nDelta);
// The selection a step leads to, kept within 0 .. count - 1 (0 for an empty
// list).
int StepSelection(int nCurrent, int nDelta, int nCount);

}  // namespace zelk
