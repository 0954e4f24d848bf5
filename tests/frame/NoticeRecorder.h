#pragma once
// A panel that records the control notifications its child controls send
// it, for the window tests of the controls.

#include "frame/controls/QControlMessages.h"

#include <wx/panel.h>

#include <initializer_list>
#include <vector>

namespace zelk::testing {

class NoticeRecorder : public wxPanel {
public:
    struct Notice {
        wxEventType type;
        long wParam;
        long lParam;
    };

    NoticeRecorder(wxWindow* pParent, std::initializer_list<wxEventTypeTag<QControlEvent>> types)
        : wxPanel(pParent) {
        for (const auto& type : types)
            Bind(type, [this](QControlEvent& event) {
                notices.push_back({event.GetEventType(), event.GetWParam(), event.GetLParam()});
            });
    }

    int Count(wxEventType type) const {
        int n = 0;
        for (const Notice& notice : notices) n += notice.type == type;
        return n;
    }

    std::vector<Notice> notices;
};

}  // namespace zelk::testing
