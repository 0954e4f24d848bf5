/*
 * Routes messages to one process-wide notifier, or answers in its place.
 */
#include "model/util/QNotifier.h"

#include <cstdio>

#include "model/util/QTextEncoding.h"

namespace zelk {

namespace {
QNotifier* g_pNotifier = nullptr;
}

void SetNotifier(QNotifier* notifier) { g_pNotifier = notifier; }

QNotifier* GetNotifier() { return g_pNotifier; }

int NotifyUser(std::u16string_view text, unsigned style, std::u16string_view caption) {
    if (g_pNotifier) return g_pNotifier->ShowMessage(text, caption, style);
    std::fprintf(stderr, "%s: %s\n", WideToUtf8(caption).c_str(), WideToUtf8(text).c_str());
    // The low four bits select the buttons: QMB_YESNO with QMB_ICONWARNING is 0x34, the mask
    // leaves 0x4, and the answer is QID_YES.
    switch (style & 0xF) {
        case QMB_YESNO:
        case QMB_YESNOCANCEL:
            return QID_YES;
        default:
            return QID_OK;
    }
}

}  // namespace zelk
