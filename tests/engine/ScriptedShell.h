#pragma once
// The folder dialog and the file manager of the shell services, answered as
// a user would: the folder to choose is set beforehand, and what was asked
// and opened is recorded. Installed for as long as it lives.

#include "model/util/QShellServices.h"

#include <string>
#include <string_view>
#include <vector>

namespace zelk::testing {

class ScriptedShell : public QShellServices {
public:
    ScriptedShell() : m_pPrevious(GetShellServices()) { SetShellServices(this); }
    ~ScriptedShell() override { SetShellServices(m_pPrevious); }
    ScriptedShell(const ScriptedShell&) = delete;
    ScriptedShell& operator=(const ScriptedShell&) = delete;

    std::u16string BrowseForFolder(void* owner, std::u16string_view start, std::u16string_view title,
                                   unsigned flags) override {
        ++m_nBrowsed;
        m_pOwner = owner;
        m_strStart = start;
        m_strTitle = title;
        m_nFlags = flags;
        return m_strAnswer;
    }
    std::vector<std::u16string> GetSelectedPaths(void*) override { return {}; }
    bool OpenFolder(std::u16string_view folder) override {
        m_opened.emplace_back(folder);
        return true;
    }

    std::u16string m_strAnswer;
    int m_nBrowsed = 0;
    void* m_pOwner = nullptr;
    std::u16string m_strStart, m_strTitle;
    unsigned m_nFlags = 0;
    std::vector<std::u16string> m_opened;

private:
    QShellServices* m_pPrevious;
};

}  // namespace zelk::testing
