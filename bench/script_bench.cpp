// Measures compiling a long content script, compiling a script nested 40
// pairs of parentheses deep, and running a menu script over many menu
// entries. Prints one line per figure.

#include <chrono>
#include <cstdio>
#include <string>

#include "engine/QScriptCompiler.h"
#include "engine/QScriptInterpreter.h"
#include "engine/QScriptNode.h"
#include "model/util/StringUtil.h"

using namespace zelk;

namespace {

constexpr int kScriptLines = 2000;
constexpr int kMenuEntries = 1000;
constexpr int kRepeats = 20;
constexpr int kNestedPairs = 40;

// A content script of kScriptLines lines mixing declarations, calls,
// conditions and loops, as templates do.
std::u16string MakeContentScript() {
    std::u16string text = u"name(\"ベンチ\");\r\nint total = 0;\r\n";
    for (int line = 2; line < kScriptLines; line += 4) {
        text += Format(u"int v%d = %d * 3 + total;\r\n", line, line);
        text += Format(u"if (v%d > 100) { put(<p>); replace(v%d); put(</p>); }\r\n", line, line);
        text += u"for (int k = 0; k < 2; k++) { total += k; }\r\n";
        text += u"put(商品.名前);\r\n";
    }
    return text;
}

// An assignment and a condition, each inside kNestedPairs pairs of
// parentheses (the if's own among them).
std::u16string MakeNestedScript() {
    std::u16string open;
    std::u16string close;
    for (int i = 0; i < kNestedPairs; ++i) {
        open += u"(";
        close += u")";
    }
    return u"int x; x = " + open + u"1" + close + u"; replace(x);\r\nif " + open + u"x == 1" + close +
           u" { put(|in); }\r\n";
}

const std::u16string kMenuScript =
    u"int i;\r\n"
    u"for (i = 0; i < メニュー.数; i++) {\r\n"
    u"  put(<li><a href=\");\r\n"
    u"  replace(メニュー[i].リンク);\r\n"
    u"  put(\">);\r\n"
    u"  replace(メニュー[i].名前);\r\n"
    u"  put(</a></li>);\r\n"
    u"}\r\n";

template <typename Work>
double BestMilliseconds(Work work) {
    double best = 1e300;
    for (int r = 0; r < kRepeats; ++r) {
        auto start = std::chrono::steady_clock::now();
        work();
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (took.count() < best) best = took.count();
    }
    return best;
}

}  // namespace

int main() {
    BuildScriptGrammar();

    const std::u16string content = MakeContentScript();
    const double compileMs = BestMilliseconds([&] {
        std::u16string name;
        QScriptNode tree;
        CompileScriptText(content, name, tree);
    });

    const std::u16string nested = MakeNestedScript();
    QScriptCompileInfo nestedInfo;
    const double nestedMs = BestMilliseconds([&] {
        std::u16string name;
        QScriptNode tree;
        CompileScriptText(nested, name, tree, &nestedInfo);
    });
    std::u16string nestedOutput;
    {
        std::u16string name;
        QScriptNode tree;
        CompileScriptText(nested, name, tree);
        QScriptVariableList environment;
        tree.Execute(nullptr, nestedOutput, &environment, nullptr);
    }

    std::u16string name;
    QScriptNode menu;
    CompileScriptText(kMenuScript, name, menu);
    QScriptCallback callback = [](const std::u16string& key, int32_t& intOut, std::u16string& textOut, int) {
        if (key == u"メニュー.数") {
            intOut = kMenuEntries;
            return 1;
        }
        if (key.ends_with(u".名前")) {
            textOut = u"メニュー項目";
            return 0x100;
        }
        if (key.ends_with(u".リンク")) {
            textOut = u"./page.html";
            return 0x100;
        }
        return 0;
    };
    size_t outputSize = 0;
    const double runMs = BestMilliseconds([&] {
        std::u16string output;
        QScriptVariableList environment;
        menu.Execute(nullptr, output, &environment, callback);
        outputSize = output.size();
    });

    std::printf("bench: script_compile_ms %.3f ms\n", compileMs);
    std::printf("bench: script_compile_nested_ms %.3f ms\n", nestedMs);
    std::printf("bench: script_run_ms %.3f ms\n", runMs);
    // The run must have produced every entry, and the nested script must
    // have compiled in full, or the figures mean nothing.
    const bool nestedComplete = !nestedInfo.m_bTruncated && nestedOutput == u"1|in";
    return outputSize > static_cast<size_t>(kMenuEntries) * 20 && nestedComplete ? 0 : 1;
}
