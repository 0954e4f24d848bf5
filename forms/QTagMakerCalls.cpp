#include "forms/QTagMakerCalls.h"

#include "forms/QFileLinkMakeDialog.h"
#include "forms/QImageTagMakeDialog.h"
#include "forms/QLinkMakeDialog.h"
#include "model/util/QNotifier.h"

namespace zelk {

namespace {

bool NotYetThere() {
    NotifyUser(u"このタグ作成画面は、まだこの版には入っていません。", QMB_OK | QMB_ICONINFORMATION);
    return false;
}

}  // namespace

bool RunFileLinkMaker(const QTagMakerContext& context, const std::u16string& rootFolder, std::u16string& linkText) {
    QFileLinkMakeDialog dialog(context.pParent);
    dialog.SetRootFolder(rootFolder);
    if (dialog.ShowModal() != wxID_OK || dialog.GetChosenLinks().empty() || dialog.GetResult().empty()) return false;
    linkText = dialog.GetResult();
    return true;
}

bool RunImageTagMaker(const QTagMakerContext& context, const std::u16string& rootFolder, std::u16string& tagText) {
    QImageTagMakeDialog dialog(context.pParent);
    dialog.SetRootFolder(rootFolder);
    if (dialog.ShowModal() != wxID_OK || dialog.GetChosenTags().empty() || dialog.GetResult().empty()) return false;
    tagText = dialog.GetResult();
    return true;
}

bool RunClassChooser(const QTagMakerContext&, const std::u16string&, std::u16string&) { return NotYetThere(); }
bool RunListTypeDialog(const QTagMakerContext&, int, QListTypeChoice&) { return NotYetThere(); }
bool RunTableMaker(const QTagMakerContext&, std::u16string&) { return NotYetThere(); }
bool RunLinkMaker(const QTagMakerContext& context, const std::u16string& address, const std::u16string& linkText,
                  QLinkTags& tags) {
    QLinkMakeDialog dialog(context.pParent);
    dialog.SetAddress(address);
    dialog.SetLinkText(linkText);
    if (dialog.ShowModal() != wxID_OK) return false;
    tags.open = dialog.GetOpenTag();
    tags.close = dialog.GetCloseTag();
    return true;
}

}  // namespace zelk
