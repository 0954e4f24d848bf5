#include "forms/QTagMakerCalls.h"

#include "forms/QListTyppeDialog.h"
#include "forms/QSelectClassDialog.h"
#include "forms/QTableMakeDialog.h"
#include "model/util/QNotifier.h"

namespace zelk {

namespace {

bool NotYetThere() {
    NotifyUser(u"このタグ作成画面は、まだこの版には入っていません。", QMB_OK | QMB_ICONINFORMATION);
    return false;
}

}  // namespace

bool RunFileLinkMaker(const QTagMakerContext&, const std::u16string&, std::u16string&) { return NotYetThere(); }
bool RunImageTagMaker(const QTagMakerContext&, const std::u16string&, std::u16string&) { return NotYetThere(); }

bool RunClassChooser(const QTagMakerContext& context, const std::u16string& previewText, std::u16string& className) {
    QSelectClassDialog dialog(context.pParent);
    dialog.SetObject(context.pObject);
    dialog.SetSampleText(previewText);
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

bool RunLinkMaker(const QTagMakerContext&, const std::u16string&, const std::u16string&, QLinkTags&) {
    return NotYetThere();
}

}  // namespace zelk
