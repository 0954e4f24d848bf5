/*
 * Folds a text in place, unit by unit, so its length stays the same.
 */
#include "productdata/QSearchText.h"

namespace zelk {

void NormalizeSearchText(std::u16string& text) {
    for (char16_t& c : text) c = NormalizeSearchUnit(c);
}

}  // namespace zelk
