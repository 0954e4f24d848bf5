#pragma once
// Names that the program later turns into file or folder names (a page's
// output file name, a menu's output folder, a site's template name) must be
// one plain component of a path, so that a build never writes or reads
// outside the folder it works in. Every place that accepts such a name from
// the user checks it here.

#include <string_view>

namespace zelk {

// True when the name can stand as one component of a path: not empty, not
// "." or "..", and without "/", "\", "..", control characters (U+0000 to
// U+001F, U+007F to U+009F) or unpaired surrogates.
bool IsSafePathComponent(std::u16string_view name);

// Checks the name as IsSafePathComponent does; when it is refused, tells the
// user why through NotifyUser (what names the kind of name in the message,
// such as u"ファイル名") and returns false.
bool AcceptSafePathComponent(std::u16string_view name, std::u16string_view what);

}  // namespace zelk
