#pragma once
// A script compiled both ways: with the shortcuts the compile takes, and the
// long way, which parses every alternative as the grammars read. The two
// must agree in everything: tree (ranges included), name, parsed length,
// truncation and messages.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/QScriptCompiler.h"
#include "engine/QScriptTreeText.h"
#include "model/util/QTextEncoding.h"

namespace zelk::test {

struct CompiledBothWays {
    // [0] with the shortcuts, [1] the long way.
    std::u16string trees[2];
    std::u16string names[2];
    QScriptCompileInfo infos[2];
    std::vector<std::u16string> messages[2];
};

// messages is where the installed notifier records; it is emptied before
// each compile. The shortcuts are on again afterwards.
inline CompiledBothWays CompileBothWays(std::u16string_view script, std::vector<std::u16string>& messages) {
    CompiledBothWays result;
    for (int k = 0; k < 2; ++k) {
        SetScriptCompileShortcuts(k == 0);
        messages.clear();
        result.names[k] = u"-";
        result.trees[k] = DumpScriptTree(CompileScriptText(script, result.names[k], &result.infos[k]), true);
        result.messages[k] = messages;
    }
    SetScriptCompileShortcuts(true);
    return result;
}

inline ::testing::AssertionResult SameBothWays(const CompiledBothWays& c) {
    if (c.trees[0] != c.trees[1]) {
        return ::testing::AssertionFailure() << "trees differ:\n"
                                             << WideToUtf8(c.trees[0]) << "the long way:\n"
                                             << WideToUtf8(c.trees[1]);
    }
    if (c.names[0] != c.names[1]) return ::testing::AssertionFailure() << "names differ";
    if (c.infos[0].m_nParsedLength != c.infos[1].m_nParsedLength) {
        return ::testing::AssertionFailure() << "parsed lengths differ";
    }
    if (c.infos[0].m_bTruncated != c.infos[1].m_bTruncated) {
        return ::testing::AssertionFailure() << "truncation differs";
    }
    if (c.messages[0] != c.messages[1]) return ::testing::AssertionFailure() << "messages differ";
    return ::testing::AssertionSuccess();
}

}  // namespace zelk::test
