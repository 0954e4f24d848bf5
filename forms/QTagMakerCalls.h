#pragma once
// What the HTML content editor asks of the tag makers. Each call runs its
// dialog modally over the context's window and, when the user ends it with
// OK and something was made, fills its result and returns true; false when
// cancelled or nothing was made (the result is then left as it was).
// The edited object (a content, perhaps null) gives the dialogs their site:
// its folders, style sheet and template.

#include <string>

class wxWindow;

namespace zelk {

class QNode;

struct QTagMakerContext {
    wxWindow* pParent = nullptr;
    QNode* pObject = nullptr;
};

// A link to one or more files below the root folder (the site files folder).
bool RunFileLinkMaker(const QTagMakerContext& context, const std::u16string& rootFolder, std::u16string& linkText);
// Image tags of the files chosen below the root folder (the image folder).
bool RunImageTagMaker(const QTagMakerContext& context, const std::u16string& rootFolder, std::u16string& tagText);
// A CSS class for a span or div; the selected text is shown in the preview.
// An empty class name on OK means "no class".
bool RunClassChooser(const QTagMakerContext& context, const std::u16string& previewText, std::u16string& className);

// The list type dialog's answer: the attribute text that replaces "TAG" in
// the opening tag, and a class name for a wrapping div (empty: none).
struct QListTypeChoice {
    std::u16string attributes;
    std::u16string className;
};
// nListKind: 0 unordered, 1 ordered.
bool RunListTypeDialog(const QTagMakerContext& context, int nListKind, QListTypeChoice& choice);
bool RunTableMaker(const QTagMakerContext& context, std::u16string& tableHtml);

struct QLinkTags {
    std::u16string open;
    std::u16string close;
};
// Prepared with an address, a link text and no target.
bool RunLinkMaker(const QTagMakerContext& context, const std::u16string& address, const std::u16string& linkText,
                  QLinkTags& tags);

}  // namespace zelk
