#include "forms/QTagMakerCalls.h"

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
bool RunClassChooser(const QTagMakerContext&, const std::u16string&, std::u16string&) { return NotYetThere(); }
bool RunListTypeDialog(const QTagMakerContext&, int, QListTypeChoice&) { return NotYetThere(); }
bool RunTableMaker(const QTagMakerContext&, std::u16string&) { return NotYetThere(); }
bool RunLinkMaker(const QTagMakerContext&, const std::u16string&, const std::u16string&, QLinkTags&) {
    return NotYetThere();
}

}  // namespace zelk
