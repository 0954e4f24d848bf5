#pragma once
// Environment helpers of the tests that work on a program root: a variable
// set (or removed) for one scope, and a fresh temporary folder that is the
// program root ($ZELK_SITOVA_HOME) for as long as it lives.

#include "tests/model/util/TempFolder.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace zelk::testing {

// Sets the variable to value (or removes it for std::nullopt) and puts the
// previous state back when the scope ends.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// A fresh temporary folder that is the program root while it lives; it is
// removed, and the variable restored, at the end of the scope. All of
// TempFolder's paths apply (Path() has no trailing "\").
class ScopedRoot : public TempFolder {
public:
    ScopedRoot() : m_home("ZELK_SITOVA_HOME", FsPath().string()) {}

    // The root as the program names it, with its trailing "\".
    std::u16string Root() const { return Path() + u"\\"; }

private:
    ScopedEnv m_home;
};

}  // namespace zelk::testing
