/*
 * Runs a tag dialog per function, in one pattern: build it on the stack over the context's window,
 * pass the inputs through setters before ShowModal, then copy the answers into the caller's
 * output. The copy has to happen before the return, because the dialog and its strings are
 * destroyed there. The output is assigned only after the last test has passed.
 */
#include "forms/QTagMakerCalls.h"

#include "forms/QFileLinkMakeDialog.h"
#include "forms/QImageTagMakeDialog.h"
#include "forms/QLinkMakeDialog.h"
#include "forms/QListTyppeDialog.h"
#include "forms/QSelectClassDialog.h"
#include "forms/QTableMakeDialog.h"

namespace zelk {

bool RunFileLinkMaker(const QTagMakerContext& context, const std::u16string& rootFolder, std::u16string& linkText) {
    QFileLinkMakeDialog dialog(context.pParent);
    dialog.SetRootFolder(rootFolder);
    // The order of the tests matters: the results are read only after OK. OK with nothing chosen
    // counts like a cancel, even if GetResult holds text.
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

bool RunClassChooser(const QTagMakerContext& context, const std::u16string& previewText, std::u16string& className) {
    QSelectClassDialog dialog(context.pParent);
    dialog.SetObject(context.pObject);
    dialog.SetSampleText(previewText);
    // An empty name is not tested for, since it is a valid answer; the caller tells it from a
    // cancel by the return value alone.
    if (dialog.ShowModal() != wxID_OK) return false;
    className = dialog.GetClassName();
    return true;
}

bool RunListTypeDialog(const QTagMakerContext& context, int nListKind, QListTypeChoice& choice) {
    QListTyppeDialog dialog(context.pParent);
    dialog.SetObject(context.pObject);
    dialog.SetListKind(nListKind);
    if (dialog.ShowModal() != wxID_OK) return false;
    choice.attributes = dialog.GetAttributeText();
    choice.className = dialog.GetClassName();
    return true;
}

bool RunTableMaker(const QTagMakerContext& context, std::u16string& tableHtml) {
    QTableMakeDialog dialog(context.pParent);
    dialog.SetObject(context.pObject);
    if (dialog.ShowModal() != wxID_OK || dialog.GetTableHtml().empty()) return false;
    tableHtml = dialog.GetTableHtml();
    return true;
}

bool RunLinkMaker(const QTagMakerContext& context, const std::u16string& address, const std::u16string& linkText,
                  QLinkTags& tags) {
    QLinkMakeDialog dialog(context.pParent);
    dialog.SetAddress(address);
    dialog.SetLinkText(linkText);
    // Both tags are taken over together and neither is tested, so true does not promise that they
    // hold text.
    if (dialog.ShowModal() != wxID_OK) return false;
    tags.open = dialog.GetOpenTag();
    tags.close = dialog.GetCloseTag();
    return true;
}

}  // namespace zelk
