#pragma once
// The text of the link tags that the content editor's link makers build:
// a link to an address the user types, and links to files of the site's
// user files folder written as "_DATA_FOLDER(path)" tokens, which the page
// generator turns into links relative to each page (and percent-encodes
// there, so the path in a token stays as the file is named).
//
// Text from the user or from file names placed into an attribute or into
// the link text is HTML-escaped. No toolkit here.

#include <string>
#include <string_view>
#include <vector>

namespace zelk {

// The target of an address link.
inline constexpr int QLINK_TARGET_SELF = 1;
inline constexpr int QLINK_TARGET_BLANK = 2;
inline constexpr int QLINK_TARGET_NONE = 3;

inline constexpr std::u16string_view QLINK_CLOSE_TAG = u"</a>";

// "<a href=\"address\">" with " target=\"_self\"" or " target=\"_blank\""
// before the ">" for those targets (nothing for any other value).
std::u16string MakeAddressLinkOpenTag(std::u16string_view address, int nTarget);

// The tags a maker made, one a chosen file, and all of them as the text to
// insert, each followed by "\r\n".
struct QMadeTags {
    std::vector<std::u16string> tags;
    std::u16string text;

    void Add(std::u16string tag);
};

// The "/" reference of a path below the root folder as the tokens take it:
// "./a.zip", "./sub/b.jpg". A file whose name has no "." gets no "/" after
// it (a folder does).
std::u16string PathBelowRootFolder(std::u16string_view path, std::u16string_view rootFolder);

// One "<a href=\"_DATA_FOLDER(rel)\">title</a>" a path, titled by the file
// name without its folder and extension (empty when it has no extension).
QMadeTags BuildFileLinks(std::u16string_view rootFolder, const std::vector<std::u16string>& paths);

}  // namespace zelk
