/*
 * Builds the markup of links to typed addresses and to chosen files. For files, BuildFileLinks
 * sends each path through PathBelowRootFolder and gathers the finished tags in a QMadeTags, whose
 * list and joined text stay in the order of the paths.
 */
#include "forms/QLinkTagText.h"

#include "model/util/FileUtil.h"
#include "model/util/HtmlText.h"

namespace zelk {

std::u16string MakeAddressLinkOpenTag(std::u16string_view address, int nTarget) {
    std::u16string tag = u"<a href=\"" + EscapeHtmlAttribute(address) + u"\"";
    if (nTarget == QLINK_TARGET_SELF) tag += u" target=\"_self\"";
    if (nTarget == QLINK_TARGET_BLANK) tag += u" target=\"_blank\"";
    return tag + u">";
}

void QMadeTags::Add(std::u16string tag) {
    // The text is extended before the move below, which leaves tag without a usable value.
    text += tag;
    text += u"\r\n";
    tags.push_back(std::move(tag));
}

std::u16string PathBelowRootFolder(std::u16string_view path, std::u16string_view rootFolder) {
    // The reference is taken from a file inside the root, so that a root
    // whose own name holds a "." still counts as a folder.
    std::u16string base(rootFolder);
    while (base.size() > 1 && (base.back() == u'\\' || base.back() == u'/')) base.pop_back();
    base += u"\\_.";
    std::u16string rel = MakeRelativePath(path, base);
    // A file such as "README" can come back as "./README/"; the "/" goes only if a file exists at
    // the path, so a folder keeps it. The size test leaves a bare "./" whole.
    if (rel.size() > 2 && rel.back() == u'/' && FileExists(path)) rel.pop_back();
    return rel;
}

QMadeTags BuildFileLinks(std::u16string_view rootFolder, const std::vector<std::u16string>& paths) {
    QMadeTags made;
    for (const std::u16string& path : paths) {
        std::u16string title;
        GetFileTitleFromPath(title, path);
        made.Add(u"<a href=\"_DATA_FOLDER(" + PathBelowRootFolder(path, rootFolder) + u")\">" +
                 EscapeHtmlAttribute(title) + std::u16string(QLINK_CLOSE_TAG));
    }
    return made;
}

}  // namespace zelk
