// The script interpreter. Most cases are script texts compiled for real and
// run through a callback that stands for the page environment; the last
// part builds trees by hand for the shapes the compiler never makes
// (unresolved operators, string variables, wrong operand counts, trees
// deeper than any script).

#include "engine/QScriptInterpreter.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "engine/QScriptCompiler.h"
#include "engine/QScriptOperators.h"
#include "model/util/QNotifier.h"
#include "model/util/QTextEncoding.h"

using namespace zelk;

namespace {

std::string U8(std::u16string_view text) { return WideToUtf8(text); }

// ---- The caller's side ---------------------------------------------------

class RecordingNotifier : public QNotifier {
public:
    int ShowMessage(std::u16string_view text, std::u16string_view, unsigned) override {
        m_messages.emplace_back(text);
        return QID_OK;
    }
    std::vector<std::u16string> m_messages;
};

struct CallbackCall {
    std::u16string name;
    int32_t intIn;
    std::u16string textIn;
    int kind;
};

// Stands for the page environment: answers the names it holds (for value
// lookups and dataset), answers address_id with a path, and records every
// call with the slots as they were handed in.
struct TestEnvironment {
    std::map<std::u16string, int32_t> ints;
    std::map<std::u16string, std::u16string> texts;
    std::vector<CallbackCall> calls;

    QScriptCallback Callback() {
        return [this](const std::u16string& name, int32_t& intOut, std::u16string& textOut, int kind) {
            calls.push_back({name, intOut, textOut, kind});
            if (kind == static_cast<int>(QSCRIPT_CALL_ADDRESS_ID)) {
                textOut = u"page" + name + u".html";
                return QSCRIPT_TEXT;
            }
            if (kind != 0 && kind != static_cast<int>(QSCRIPT_CALL_DATASET)) return QSCRIPT_NOT_FOUND;
            if (auto it = ints.find(name); it != ints.end()) {
                intOut = it->second;
                return QSCRIPT_INT;
            }
            if (auto it = texts.find(name); it != texts.end()) {
                textOut = it->second;
                return QSCRIPT_TEXT;
            }
            return QSCRIPT_NOT_FOUND;
        };
    }
    std::vector<CallbackCall> CallsOfKind(uint32_t kind) const {
        std::vector<CallbackCall> found;
        for (const auto& c : calls)
            if (c.kind == static_cast<int>(kind)) found.push_back(c);
        return found;
    }
};

int32_t IntOf(const QScriptNode& scope, std::u16string_view name) {
    int index = scope.m_variables.IndexOf(name);
    EXPECT_GE(index, 0) << U8(name);
    return index >= 0 ? scope.m_variables.m_items[index].m_nValue : INT_MIN;
}

class ScriptInterpreter : public ::testing::Test {
protected:
    void SetUp() override {
        SetNotifier(&m_notifier);
        QScriptInterpreter::BeginPageBuild();
        m_env.texts[u"商品.名前"] = u"赤いりんご";
        m_env.texts[u"商品.コード"] = u"12::34 ab";
        m_env.texts[u"商品.空"] = u"";
        m_env.ints[u"商品.価格"] = 980;
        m_env.ints[u"値.マイナス"] = -1;
        m_env.ints[u"値.マイナス2"] = -1;
    }
    void TearDown() override {
        SetNotifier(nullptr);
        QScriptInterpreter::BeginPageBuild();
    }

    // Compiles a test script, which must compile whole and without a
    // compiler message, so that a case never passes on half a script.
    QScriptNode Compile(std::u16string_view text, std::u16string* nameOut = nullptr) {
        const size_t before = m_notifier.m_messages.size();
        std::u16string name;
        QScriptCompileInfo info;
        QScriptNode root = CompileScriptText(text, name, &info);
        EXPECT_EQ(info.m_nParsedLength, static_cast<int>(text.size())) << "compiled only in part: " << U8(text);
        EXPECT_EQ(m_notifier.m_messages.size(), before) << "compiler message for: " << U8(text);
        m_notifier.m_messages.resize(before);
        if (nameOut) *nameOut = name;
        return root;
    }
    std::u16string Run(QScriptNode& root, bool withCallback = true) {
        std::u16string output;
        EXPECT_TRUE(root.Execute(nullptr, output, &m_list, withCallback ? m_env.Callback() : QScriptCallback()));
        return output;
    }
    std::u16string RunScript(std::u16string_view text, bool withCallback = true) {
        QScriptNode root = Compile(text);
        return Run(root, withCallback);
    }

    RecordingNotifier m_notifier;
    TestEnvironment m_env;
    QScriptVariableList m_list;
};

struct ScriptCase {
    const char16_t* script;
    const char16_t* expected;
};

// ---- Arithmetic ----------------------------------------------------------

TEST_F(ScriptInterpreter, ArithmeticTruncatesWrapsAndNeverFaults) {
    const ScriptCase cases[] = {
        {u"int r = 7 / 2; replace(r);", u"3"},
        {u"int r = 0 - 7 / 2; replace(r);", u"-3"},
        {u"int a = 0 - 7; int r = a % 2; replace(r);", u"-1"},
        {u"int a = 0 - 2; int r = 7 % a; replace(r);", u"1"},
        {u"int r = 5 / 0; replace(r);", u"0"},
        {u"int r = 5 % 0; replace(r);", u"0"},
        {u"int r = 2 + 3 * 4; replace(r);", u"14"},
        {u"int r = (2 + 3) * 4; replace(r);", u"20"},
        {u"int r = 1 + 5 % 4; replace(r);", u"2"},  // "%" binds less than "+"
        {u"int r = 10 - 4 - 3; replace(r);", u"3"},
        // 32-bit wrap instead of signed overflow.
        {u"int r = 2147483647 + 1; replace(r);", u"-2147483648"},
        {u"int r = 0 - 2147483647 - 2; replace(r);", u"2147483647"},
        {u"int r = 65536 * 65536; replace(r);", u"0"},
        {u"int r = 4294967297 + 0; replace(r);", u"1"},
        // The one quotient beyond 32 bits, and its remainder.
        {u"int m = 0 - 2147483647 - 1; int r = m / (0 - 1); replace(r);", u"-2147483648"},
        {u"int m = 0 - 2147483647 - 1; int r = m % (0 - 1); replace(r);", u"0"},
        {u"int m = 0 - 2147483647 - 1; m /= 0 - 1; replace(m);", u"-2147483648"},
        {u"int m = 0 - 2147483647 - 1; m %= 0 - 1; replace(m);", u"0"},
        // Assignment operators.
        {u"int x = 5; x += 3; x *= 2; x -= 1; replace(x);", u"15"},
        {u"int x = 7; x /= 2; replace(x);", u"3"},
        {u"int x = 7; x %= 4; replace(x);", u"3"},
        {u"int x = 7; x /= 0; replace(x);", u"0"},
        {u"int x = 7; x %= 0; replace(x);", u"0"},
        {u"int x = 2147483647; x += 1; replace(x);", u"-2147483648"},
        {u"int i = 4; i++; i++; i--; replace(i);", u"5"},
        {u"int i = 2147483647; i++; replace(i);", u"-2147483648"},
        {u"int i = 0 - 2147483647 - 1; i--; replace(i);", u"2147483647"},
    };
    for (const auto& c : cases) EXPECT_EQ(RunScript(c.script), c.expected) << U8(c.script);
}

// ---- Comparisons ---------------------------------------------------------

TEST_F(ScriptInterpreter, ComparisonsOfNumbersAndTexts) {
    struct Case {
        const char16_t* prelude;
        const char16_t* condition;
        bool holds;
    } cases[] = {
        {u"", u"\"abc\" == \"abc\"", true},
        {u"", u"\"abc\" == \"abd\"", false},
        {u"", u"\"abc\" != \"abd\"", true},
        {u"", u"\"abc\" != \"abc\"", false},
        {u"", u"商品.名前 == \"赤いりんご\"", true},
        // Text mode needs two non-empty texts: both tests fail.
        {u"", u"\"abc\" == \"\"", false},
        {u"", u"\"abc\" != \"\"", false},
        {u"", u"商品.名前 != 商品.空", false},
        // Texts that are numbers compare as numbers; an empty text reads 0.
        {u"", u"\"12\" == 12", true},
        {u"", u"商品.価格 == \"980\"", true},
        {u"", u"\"\" == \"\"", true},
        {u"", u"\"\" == 0", true},
        // -1 marks a text: two ints holding -1 have no text and never match.
        {u"int x = 0 - 1; int y = 0 - 1;", u"x == y", false},
        {u"int x = 0 - 1; int y = 0 - 1;", u"x != y", false},
        {u"", u"値.マイナス == 値.マイナス2", false},
        {u"int x = 0 - 2; int y = 0 - 2;", u"x == y", true},
        // Ordering: signed, on the values; a text that is no number is -1.
        {u"", u"3 < 5", true},
        {u"", u"5 < 5", false},
        {u"", u"5 <= 5", true},
        {u"", u"5 >= 6", false},
        {u"", u"6 > 5", true},
        {u"int n = 0 - 1;", u"n < 0", true},
        {u"int n = 0 - 2147483647 - 1;", u"n < 1", true},
        {u"", u"\"abc\" < 0", true},
        {u"", u"商品.価格 >= 1000", false},
        // Contains and does-not-contain; an empty side gives 0 for both.
        {u"", u"\"abcdef\" <+ \"cd\"", true},
        {u"", u"\"abcdef\" <+ \"x\"", false},
        {u"", u"\"abc\" <- \"x\"", true},
        {u"", u"\"abc\" <- \"b\"", false},
        {u"", u"\"\" <+ \"a\"", false},
        {u"", u"\"abc\" <- \"\"", false},
        {u"", u"商品.名前 <+ \"りんご\"", true},
        {u"", u"商品.名前 <- 商品.空", false},
        {u"", u"123 <+ 2", false},  // numbers carry no text
        {u"", u"商品.コード <+ \"34\"", true},
        // Not and the logical operators.
        {u"int a = 0;", u"!a", true},
        {u"int a = 3;", u"!a", false},
        {u"int a = 1;", u"!(a == 2)", true},
        {u"int a = 1; int b = 2;", u"a == 1 && b == 2", true},
        {u"int a = 1; int b = 2;", u"a == 2 && b == 2", false},
        {u"int a = 1; int b = 2;", u"a == 2 || b == 2", true},
        {u"int a = 1; int b = 2;", u"a == 2 || b == 3", false},
        {u"int a = 1; int b = 2;", u"a == 1 && b == 3 || a < b", true},
    };
    for (const auto& c : cases) {
        std::u16string script = std::u16string(c.prelude) + u" if (" + c.condition + u") { put(1); } else { put(0); }";
        EXPECT_EQ(RunScript(script), c.holds ? u"1" : u"0") << U8(script);
    }
}

// ---- Statements ----------------------------------------------------------

TEST_F(ScriptInterpreter, IfChainRunsAtMostOneBranch) {
    const ScriptCase cases[] = {
        {u"int a = 1;", u"a"},
        {u"int a = 2;", u"b"},
        {u"int a = 3;", u"c"},
        {u"int a = 0;", u"c"},
    };
    for (const auto& c : cases) {
        std::u16string script = std::u16string(c.script) +
                                u"if (a == 1) { put(a); } else if (a == 2) { put(b); } else if (a == 2) { put(x); }"
                                u" else { put(c); }";
        EXPECT_EQ(RunScript(script), c.expected) << U8(c.script);
    }
    EXPECT_EQ(RunScript(u"int a = 5; if (a > 1) { put(big); } if (a > 9) { put(huge); }"), u"big");
    EXPECT_EQ(RunScript(u"int a = 5; if (a > 9) { put(huge); } else if (a > 1) { put(big); }"), u"big");
}

TEST_F(ScriptInterpreter, ForAndWhileLoops) {
    const ScriptCase cases[] = {
        {u"int i; for (i = 0; i < 3; i++) { replace(i); put(,); }", u"0,1,2,"},
        // A condition that is 0 at once runs neither the body nor the step.
        {u"int i; for (i = 5; i < 3; i++) { put(x); } replace(i);", u"5"},
        {u"int i; int j; for (i = 0; i < 2; i++) { for (j = 0; j < 2; j++) { replace(i); replace(j); put(;); } }",
         u"00;01;10;11;"},
        {u"int i; for (i = 10; i > 0; i -= 4) { replace(i); put( ); }", u"10 6 2 "},
        {u"int n; while (n < 4) { replace(n); n += 2; }", u"02"},
        {u"int n = 3; while (n) { replace(n); n--; }", u"321"},
        {u"int n = 9; while (n < 4) { put(never); }", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(RunScript(c.script), c.expected) << U8(c.script);
    EXPECT_TRUE(m_notifier.m_messages.empty());
}

TEST_F(ScriptInterpreter, DeclarationsAndScopes) {
    const ScriptCase cases[] = {
        // An if body is a scope of its own: its v shadows the outer one.
        {u"int v = 1; int c = 1; if (c == 1) { int v = 5; replace(v); } replace(v);", u"51"},
        // The for header's declaration belongs to the loop.
        {u"for (int k = 0; k < 2; k++) { replace(k); } replace(k);", u"01"},
        // A block in braces is no scope.
        {u"{ int b = 4; } replace(b);", u"4"},
        // A second declaration of a name keeps the first.
        {u"int x; int x; x = 3; replace(x);", u"3"},
        // Doubles can be declared but never read.
        {u"double d = 2; replace(d); put(.);", u"."},
        // An undeclared script name is found nowhere and assigns nothing.
        {u"y = 5; replace(y); put(.);", u"."},
    };
    for (const auto& c : cases) EXPECT_EQ(RunScript(c.script), c.expected) << U8(c.script);
}

TEST_F(ScriptInterpreter, VariablesKeepTheirValuesFromRunToRun) {
    QScriptNode counting = Compile(u"int n; n += 2; replace(n);");
    EXPECT_EQ(Run(counting), u"2");
    EXPECT_EQ(Run(counting), u"4");
    QScriptNode initialised = Compile(u"int n = 0; n += 2; replace(n);");
    EXPECT_EQ(Run(initialised), u"2");
    EXPECT_EQ(Run(initialised), u"2");
}

// A run that reads what an earlier page build left in the tree (a variable
// it has not assigned yet, or the value a look-up that found nothing kept)
// is counted, so that the page is never taken from an earlier build. Each
// script runs in two page builds; the second build's count is checked.
TEST_F(ScriptInterpreter, ReadsOfWhatEarlierBuildsLeftAreCounted) {
    struct ReadCase {
        const char16_t* script;
        bool bReadsEarlierState;
    };
    const ReadCase cases[] = {
        {u"int n = 0; n += 2; replace(n);", false},
        {u"int n; n += 2; replace(n);", true},
        {u"int i = 0; for (i = 0; i < 3; i++) { replace(i); }", false},
        // Written first in this build only when the price is there.
        {u"int v; if (商品.価格 > 0) { v = 1; } replace(v);", false},
        {u"int v; if (商品.なし > 0) { v = 1; } replace(v);", true},
        // A look-up that finds nothing keeps the node's earlier text; a
        // comparison with an empty text needs no look at it.
        {u"if (商品.なし == \"\") { put(a); }", false},
        {u"if (商品.なし == \"赤いりんご\") { put(a); }", true},
        {u"if (商品.なし) { put(a); }", true},
        {u"replace(商品.なし); int x = 商品.なし; replace(x);", false},
        // What this build wrote is no earlier state.
        {u"if (商品.名前 == \"赤いりんご\") { put(a); } if (商品.名前 != \"\") { put(b); }", false},
    };
    for (const ReadCase& c : cases) {
        QScriptNode root = Compile(c.script);
        QScriptInterpreter::BeginPageBuild();
        Run(root);
        QScriptInterpreter::BeginPageBuild();
        EXPECT_EQ(QScriptInterpreter::GetEarlierStateReads(), 0) << U8(c.script);
        Run(root);
        EXPECT_EQ(QScriptInterpreter::GetEarlierStateReads() > 0, c.bReadsEarlierState) << U8(c.script);
    }
    // Within one page build a second run reads what the first wrote.
    QScriptNode twice = Compile(u"int k = 1; replace(k);");
    QScriptInterpreter::BeginPageBuild();
    Run(twice);
    Run(twice);
    EXPECT_EQ(QScriptInterpreter::GetEarlierStateReads(), 0);
}

TEST_F(ScriptInterpreter, StatementWithAMovedIncrementDoesNothing) {
    // The increment inside the parentheses is moved behind the assignment,
    // so the statement holds two nodes and does nothing at all.
    EXPECT_EQ(RunScript(u"int x = 7; int a; x = (a++); replace(x); replace(a);"), u"70");
}

// ---- Names -----------------------------------------------------------------

TEST_F(ScriptInterpreter, ScriptNamesAndEnvironmentNames) {
    m_list.AddInt(u"x", 50);          // a script name: never read from the list
    m_list.AddInt(u"ページ.番号", 7);  // an environment name: read from the list
    m_list.AddString(u"hx", u"42");
    m_env.ints[u"サイト.数"] = 3;
    m_env.ints[u"ページ.番号"] = 9;   // the callback is asked before the list
    const ScriptCase cases[] = {
        {u"replace(x); put(.);", u"."},
        {u"int x = 2; replace(x);", u"2"},
        {u"replace(ページ.番号);", u"9"},
        {u"replace(サイト.数);", u"3"},
        {u"replace(hx);", u"42"},
        {u"int r = サイト.数 * 2 + hx; replace(r);", u"48"},
        {u"replace(\"quoted text\");", u"quoted text"},
    };
    for (const auto& c : cases) EXPECT_EQ(RunScript(c.script), c.expected) << U8(c.script);

    // Without a callback only the list answers; with one, the list answers
    // what the callback does not.
    const char16_t* three = u"replace(ページ.番号); replace(サイト.数); replace(hx);";
    EXPECT_EQ(RunScript(three, false), u"742");
    m_list.AddInt(u"サイト.数", 5);
    EXPECT_EQ(RunScript(three, false), u"7542");
    EXPECT_EQ(RunScript(three), u"9342");
}

TEST_F(ScriptInterpreter, NameClasses) {
    struct Case {
        const char16_t* name;
        bool script;
    } cases[] = {
        {u"x", true},     {u"count_2", true}, {u"a[1]", true},        {u"", true},
        {u"hx", false},   {u"hxy", true},     {u"a.b", false},        {u"サイトＵＲＬ", false},
        {u"データセット[i].商品名", false},
    };
    for (const auto& c : cases) EXPECT_EQ(QScriptInterpreter::IsScriptName(c.name), c.script) << U8(c.name);
}

TEST_F(ScriptInterpreter, IndexesOfEnvironmentNamesAreExpanded) {
    m_env.texts[u"データセット[3].商品名"] = u"りんご";
    m_env.texts[u"データセット[abc].商品名"] = u"みかん";
    m_env.ints[u"表[1][2]"] = 12;
    EXPECT_EQ(RunScript(u"int i = 3; replace(データセット[i].商品名);"), u"りんご");
    EXPECT_EQ(RunScript(u"replace(データセット[ \"abc\" ].商品名);"), u"みかん");
    EXPECT_EQ(RunScript(u"int a = 1; int b = 2; replace(表[a][b]);"), u"12");
    // An index nothing answers stays as written; the callback sees it so.
    EXPECT_EQ(RunScript(u"replace(データセット[j].商品名);"), u"");
    EXPECT_EQ(m_env.calls.back().name, u"データセット[j].商品名");
    // In a loop the name is expanded afresh on every pass.
    m_env.texts[u"データセット[0].商品名"] = u"A";
    m_env.texts[u"データセット[1].商品名"] = u"B";
    EXPECT_EQ(RunScript(u"int i; for (i = 0; i < 2; i++) { replace(データセット[i].商品名); }"), u"AB");

    // The expansion on its own, from a node inside a compiled script.
    QScriptNode root = Compile(u"int i = 3; replace(i);");
    EXPECT_EQ(Run(root), u"3");
    QScriptNode* call = &root.m_children.back();
    struct Case {
        const char16_t* name;
        bool environment;
        const char16_t* expanded;
    } cases[] = {
        {u"plain", false, u"plain"},
        {u"a[i]", false, u"a[i]"},  // a script name is left alone
        {u"a.b[i].c[i]", true, u"a.b[3].c[3]"},
        {u"a.b[ i ]", true, u"a.b[3]"},
        {u"a.b[]", true, u"a.b[]"},
        {u"a.b[i", true, u"a.b[i"},
        {u"a.b[\"x\"]", true, u"a.b[x]"},
        // A value holding a bracket is not expanded a second time.
        {u"a.b[\"[i\"]", true, u"a.b[[i]"},
        {u"表[サイト.数]", true, u"表[サイト.数]"},  // no callback inside an index
    };
    for (const auto& c : cases) {
        std::u16string name = c.name;
        EXPECT_EQ(QScriptInterpreter::ExpandIndexes(call, name), c.environment) << U8(c.name);
        EXPECT_EQ(name, c.expanded) << U8(c.name);
    }
}

TEST_F(ScriptInterpreter, AssignmentsToEnvironmentNames) {
    m_list.AddInt(u"表[0].値", -1);
    m_list.AddInt(u"表[1].値", -1);
    m_list.AddInt(u"表[2].値", -1);
    m_list.AddString(u"表.文字", u"abc");
    QScriptNode root =
        Compile(u"int i; for (i = 0; i < 3; i++) { 表[i].値 = i * 10; } 表.文字 = 5; 新.値 = 1; replace(表.文字);");
    EXPECT_EQ(Run(root, false), u"abc");  // a string entry keeps its text
    EXPECT_EQ(m_list.m_items[0].m_nValue, 0);
    EXPECT_EQ(m_list.m_items[1].m_nValue, 10);
    EXPECT_EQ(m_list.m_items[2].m_nValue, 20);
    EXPECT_EQ(m_list.m_items[3].m_nValue, 5);
    EXPECT_EQ(m_list.GetCount(), 4);  // nothing is created

    // The compiled name keeps its index, so a second run fills the same entries.
    for (auto& item : m_list.m_items) item.m_nValue = -1;
    Run(root, false);
    EXPECT_EQ(m_list.m_items[2].m_nValue, 20);
}

// ---- Built-ins -------------------------------------------------------------

TEST_F(ScriptInterpreter, PutFamily) {
    const ScriptCase cases[] = {
        {u"put(<br>);", u"<br>"},
        {u"put(\"q\");", u"\"q\""},  // quotes are kept
        {u"put( x );", u" x "},      // nothing is trimmed
        {u"put(a\\r\\nb\\tc\\n);", u"a\r\nb\tc\\n"},
        {u"put(<p class=\"x\">);", u"<p class=\"x\">"},
        {u"put_rc(RCxLC);", u"(x)"},
        {u"put_rc(f RC1, 2LC\\t);", u"f (1, 2)\t"},
        {u"put(a); put(b);", u"ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(RunScript(c.script), c.expected) << U8(c.script);
}

TEST_F(ScriptInterpreter, ReplaceFamily) {
    const ScriptCase cases[] = {
        {u"int i = 7; replace(i);", u"7"},
        {u"replace( 商品.価格 );", u"980"},
        {u"replace(商品.名前);", u"赤いりんご"},
        {u"replace(\"lit\");", u"lit"},
        {u"replace(unknown);", u""},
        {u"replace(商品.名前,\"赤い\",\"青い\");", u"青いりんご"},
        {u"int i = 7; replace(\"a-b-c\",\"-\",i);", u"a7b7c"},
        {u"replace(\"aaa\",\"a\",\"aa\");", u"aaaaaa"},
        // With a space after each comma the quoted pieces are names that
        // resolve to nothing, so they stay as written.
        {u"replace(商品.名前, \"赤い\", \"青い\");", u"赤いりんご"},
        // A comma in the call but not three pieces appends nothing.
        {u"replace(\"a, b\");", u""},
        {u"replace(a,b);", u""},
        {u"replace(a,,b);", u""},
        {u"replace(\"x\",\"\",\"y\");", u"x"},
        {u"_replace(商品.コード);", u"1234_ab"},
        {u"int i = 7; _replace(i);", u"7"},
        {u"_replace(商品.コード,\"ab\",\"cd\");", u"12::34 cd"},
    };
    for (const auto& c : cases) EXPECT_EQ(RunScript(c.script), c.expected) << U8(c.script);
}

// A value that lands inside an attribute the script opened cannot end it;
// the same value as page content stays as it is.
TEST_F(ScriptInterpreter, ReplacedValuesInsideAttributesAreEscaped) {
    m_env.texts[u"コンテンツ.タイトル"] = u"\"特価\" & <new> 'A'";
    const ScriptCase cases[] = {
        {u"put(<h2 id=\");_replace(コンテンツ.タイトル);put(\">);",
         u"<h2 id=\"&quot;特価&quot;_&amp;_&lt;new&gt;_'A'\">"},
        {u"put(<img alt=');replace(コンテンツ.タイトル);put('>);",
         u"<img alt='&quot;特価&quot; &amp; &lt;new&gt; &#39;A&#39;'>"},
        {u"put(<p>);replace(コンテンツ.タイトル);put(</p>);", u"<p>\"特価\" & <new> 'A'</p>"},
        // Three-piece replace builds text of its own and is left as written.
        {u"put(<p>);replace(コンテンツ.タイトル,\"A\",\"B\");", u"<p>\"特価\" & <new> 'B'"},
    };
    for (const auto& c : cases) EXPECT_EQ(RunScript(c.script), c.expected) << U8(c.script);
}

TEST_F(ScriptInterpreter, NameAndDescriptionAppendToTheList) {
    std::u16string name;
    QScriptNode root = Compile(u"name(\"Top\"); description( 商品の一覧 );", &name);
    EXPECT_EQ(name, u"name(\"Top\");");
    Run(root);
    Run(root);  // every run appends again
    ASSERT_EQ(m_list.GetCount(), 4);
    EXPECT_EQ(m_list.m_items[0].m_strName, u"name");
    EXPECT_EQ(m_list.m_items[0].m_strText, u"\"Top\"");
    EXPECT_EQ(m_list.m_items[0].m_nKind, QSV_STRING);
    EXPECT_EQ(m_list.m_items[1].m_strName, u"description");
    EXPECT_EQ(m_list.m_items[1].m_strText, u" 商品の一覧 ");
    EXPECT_EQ(m_list.m_items[2].m_strName, u"name");

    // Without a list nothing happens and nothing breaks.
    std::u16string out;
    root.Execute(nullptr, out, nullptr, {});
    EXPECT_EQ(out, u"");
}

TEST_F(ScriptInterpreter, SaveAndLoadValueWithinOnePageBuild) {
    QScriptNode save = Compile(
        u"int n = 41; save_value(a,n); save_value(b,12xy); save_value(c,zz); save_value(c,5);"
        u" save_value(d); save_value(e,商品.価格);");
    QScriptNode load = Compile(
        u"int x; int y; int z = 99; int w; load_value(a,x); load_value(never,y); load_value(b, z);"
        u" load_value( c,w ); replace(x); put(,); replace(y); put(,); replace(z); put(,); replace(w);");
    Run(save);
    const QScriptVariableList& table = QScriptInterpreter::SavedValues();
    ASSERT_EQ(table.GetCount(), 4);
    EXPECT_EQ(table.m_items[0].m_strName, u"a");
    EXPECT_EQ(table.m_items[0].m_nValue, 41);
    EXPECT_EQ(table.m_items[1].m_nValue, 12);   // read as a number
    EXPECT_EQ(table.m_items[2].m_nValue, 5);    // the second save replaced 0
    EXPECT_EQ(table.m_items[3].m_nValue, 980);  // an environment value

    // A name never saved loads -1; " z" names no variable; the argument
    // text itself is trimmed at both ends.
    EXPECT_EQ(Run(load), u"41,-1,99,5");
    // The call node that stood in for the target is itself again.
    EXPECT_EQ(load.m_children[4].m_nKind, QSCRIPT_CALL_LOAD_VALUE);
    EXPECT_EQ(load.m_children[4].m_strText, u"load_value(a,x);");

    // Both need a callback, though neither calls it for itself.
    QScriptInterpreter::ClearSavedValues();
    Run(save, false);
    EXPECT_EQ(table.GetCount(), 0);

    // The next page build starts with an empty table.
    Run(save);
    EXPECT_EQ(Run(load), u"41,-1,99,5");
    QScriptInterpreter::BeginPageBuild();
    EXPECT_EQ(Run(load), u"-1,-1,99,-1");
}

TEST_F(ScriptInterpreter, ModelCallsGoThroughTheCallback) {
    m_env.texts[u"ページ.名前"] = u"top";
    m_env.texts[u"商品.キーワード"] = u"赤";
    m_env.ints[u"商品.番号"] = 12;
    const std::u16string script =
        u"int k = 4; int r = 30;"
        u"dataset(データセット.0); dataset(a,b);"
        u"register_id(ページ.名前,k,商品.キーワード,商品.空,\"青\",商品.番号);"
        u"register_id(ページ.名前,k);"
        u"register_id(ページ.名前,商品.キーワード);"  // the id is no int
        u"register_id(ページ.名前,);"                  // one piece
        u"address_id(\"7\",商品へ PATH);"
        u"address_id(\"8\");"
        u"address_id(nothing);"
        u"using_record(k,r);"
        u"using_record(k,\"x\");"
        u"clear_using_record();";
    QScriptNode root = Compile(script);
    EXPECT_EQ(Run(root), u"<a href=\"page7.html\">商品へ page7.html</a>page8.html");

    auto datasets = m_env.CallsOfKind(QSCRIPT_CALL_DATASET);
    ASSERT_EQ(datasets.size(), 1u);
    EXPECT_EQ(datasets[0].name, u"データセット.0");

    auto registers = m_env.CallsOfKind(QSCRIPT_CALL_REGISTER_ID);
    ASSERT_EQ(registers.size(), 2u);
    EXPECT_EQ(registers[0].name, u"top.赤,青");  // ints and empty texts are skipped
    EXPECT_EQ(registers[0].intIn, 4);
    EXPECT_EQ(registers[1].name, u"top.");

    auto addresses = m_env.CallsOfKind(QSCRIPT_CALL_ADDRESS_ID);
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_EQ(addresses[0].name, u"7");
    EXPECT_EQ(addresses[1].name, u"8");

    auto records = m_env.CallsOfKind(QSCRIPT_CALL_USING_RECORD);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, u"k,r");
    EXPECT_EQ(records[0].intIn, 30);
    EXPECT_EQ(records[0].textIn, u"4");

    auto clears = m_env.CallsOfKind(QSCRIPT_CALL_CLEAR_USING_RECORD);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].name, u"");

    // Without a callback none of them does anything.
    EXPECT_EQ(Run(root, false), u"");
}

TEST_F(ScriptInterpreter, CallsOutsideTheTableDoNothing) {
    EXPECT_EQ(RunScript(u"abc(1); nextpage(); put(ok);"), u"ok");
    EXPECT_TRUE(m_env.calls.empty());
    EXPECT_TRUE(m_notifier.m_messages.empty());
}

// ---- Bounds ----------------------------------------------------------------

// A loop whose counter was never declared: it reads 0 for ever. n counts
// the passes.
constexpr const char16_t* kRunaway = u"int n; put(before); for (i = 0; i < 10; i++) { n++; } put(after);";

TEST_F(ScriptInterpreter, RunawayLoopOutsideAGuardStopsItsOwnRunOnly) {
    QScriptNode root = Compile(kRunaway);
    EXPECT_EQ(Run(root), u"before");
    EXPECT_TRUE(QScriptInterpreter::WasLastRunStopped());
    ASSERT_EQ(m_notifier.m_messages.size(), 1u);
    EXPECT_EQ(m_notifier.m_messages[0], u"スクリプトの繰り返しが上限を超えたため中止しました。");
    // Where it stops is a count of work, not of time: each pass costs the
    // same few units of the budget.
    const int32_t passes = IntOf(root, u"n");
    EXPECT_GT(passes, QSCRIPT_MAX_WORK / 20);
    EXPECT_LT(passes, QSCRIPT_MAX_WORK / 5);

    // The next run has a budget of its own, stops after exactly as many
    // passes, and is not told again in the same page build; the next page
    // build tells again.
    EXPECT_EQ(Run(root), u"before");
    EXPECT_EQ(IntOf(root, u"n"), 2 * passes);
    EXPECT_EQ(m_notifier.m_messages.size(), 1u);
    EXPECT_EQ(RunScript(u"put(ok);"), u"ok");
    EXPECT_FALSE(QScriptInterpreter::WasLastRunStopped());
    QScriptInterpreter::BeginPageBuild();
    EXPECT_EQ(RunScript(u"while (1) { } put(after);"), u"");
    EXPECT_EQ(m_notifier.m_messages.size(), 2u);
}

TEST_F(ScriptInterpreter, GuardGivesItsRunsOneBudgetAndTellsOnceWhenTheOutermostCloses) {
    QScriptNode runaway = Compile(kRunaway);
    QScriptNode later = Compile(u"put(later);");
    const auto nameOf = [&](const QScriptNode& root) -> std::u16string {
        if (&root == &runaway) return u"暴走.content";
        if (&root == &later) return u"後.content";
        return u"";
    };
    {
        QScriptWorkGuard build;
        {
            QScriptWorkGuard page(nameOf);
            EXPECT_EQ(Run(runaway), u"before");
            EXPECT_TRUE(page.WasStopped());
            EXPECT_GT(page.GetWork().m_nWork, QSCRIPT_MAX_WORK);
            // The budget is spent: nothing more runs under this guard, and
            // a second stop of the same script is not listed again.
            EXPECT_EQ(Run(later), u"");
            EXPECT_TRUE(QScriptInterpreter::WasLastRunStopped());
            EXPECT_EQ(Run(runaway), u"");
        }
        // A guard of its own: a budget of its own.
        QScriptWorkGuard nextPage(nameOf);
        EXPECT_EQ(Run(later), u"later");
        EXPECT_FALSE(nextPage.WasStopped());
        EXPECT_TRUE(m_notifier.m_messages.empty());
    }
    ASSERT_EQ(m_notifier.m_messages.size(), 1u);
    EXPECT_EQ(m_notifier.m_messages[0], u"スクリプトの繰り返しが上限を超えたため中止しました。\r\n暴走.content");
}

TEST_F(ScriptInterpreter, AppendedTextStopsAtItsBound) {
    // Loops that append for ever: output, environment entries, anchors.
    const std::u16string piece(64, u'x');
    struct Case {
        std::u16string script;
        bool output;
    };
    const Case cases[] = {
        {u"for (i = 0; i < 10; i++) { put(" + piece + u"); }", true},
        {u"for (i = 0; i < 10; i++) { replace(商品.名前); }", true},
        {u"for (i = 0; i < 10; i++) { replace(\"" + piece + u"\",x,y); }", true},
        {u"for (i = 0; i < 10; i++) { name(" + piece + u"); }", false},
        {u"for (i = 0; i < 10; i++) { register_id(商品.名前,商品.価格,商品.名前); }", false},
    };
    for (const Case& c : cases) {
        m_list.Clear();
        m_env.calls.clear();
        m_env.calls.shrink_to_fit();
        QScriptNode root = Compile(c.script);
        std::u16string output;
        QScriptWorkGuard guard;
        root.Execute(nullptr, output, &m_list, m_env.Callback());
        EXPECT_TRUE(guard.WasStopped()) << U8(c.script);
        const int64_t appended = guard.GetWork().m_nAppendedBytes;
        EXPECT_LE(appended, QSCRIPT_MAX_APPENDED_BYTES) << U8(c.script);
        EXPECT_GT(appended, QSCRIPT_MAX_APPENDED_BYTES - 1024) << U8(c.script);
        if (c.output)
            EXPECT_EQ(static_cast<int64_t>(U8(output).size()), appended) << U8(c.script);
        else
            EXPECT_TRUE(output.empty()) << U8(c.script);
    }
}

TEST_F(ScriptInterpreter, LoopsThatEndAreNeverCut) {
    // More passes than any pass count would allow, in nested loops and one
    // after another.
    QScriptNode nested = Compile(
        u"int i; int j; int n; for (i = 0; i < 1001; i++) { for (j = 0; j < 1000; j++) { n++; } } replace(n);");
    QScriptWorkGuard guard;
    EXPECT_EQ(Run(nested), u"1001000");
    const std::u16string loop = u"for (i = 0; i < 1200000; i++) { n++; }";
    QScriptNode twice = Compile(u"int i; int n;" + loop + loop + u"replace(n);");
    EXPECT_EQ(Run(twice), u"2400000");
    EXPECT_FALSE(guard.WasStopped());
    EXPECT_LT(guard.GetWork().m_nWork, QSCRIPT_MAX_WORK / 4);
    EXPECT_TRUE(m_notifier.m_messages.empty());
}

// ---- Hand-built trees --------------------------------------------------------

QScriptNode Leaf(uint32_t kind, std::u16string text) {
    QScriptNode n;
    n.m_nKind = kind;
    n.m_strText = std::move(text);
    return n;
}
QScriptNode Id(std::u16string name) { return Leaf(OP_IDENTIFIER_C, std::move(name)); }
QScriptNode Num(std::u16string digits) { return Leaf(OP_DIGIT_C, std::move(digits)); }
QScriptNode Node(uint32_t kind, std::vector<QScriptNode> children) {
    QScriptNode n;
    n.m_nKind = kind;
    n.m_children = std::move(children);
    return n;
}
QScriptNode Stmt(QScriptNode expression) { return Node(EXPRESSION_A, {std::move(expression)}); }
QScriptNode Root(std::vector<QScriptNode> statements, std::vector<std::u16string> ints = {}) {
    QScriptNode root = Node(SCRIPT_ROOT, std::move(statements));
    for (const auto& name : ints) root.m_variables.AddInt(name, 0);
    return root;
}

TEST_F(ScriptInterpreter, UnresolvedOperatorIsReportedOncePerPageBuild) {
    QScriptNode root = Root({Stmt(Leaf(OPERATOR_C, u"?")), Stmt(Leaf(OPERATOR_C, u"?")),
                             Leaf(QSCRIPT_CALL_PUT, u"put(x);")});
    EXPECT_EQ(Run(root), u"x");  // the run goes on
    EXPECT_EQ(Run(root), u"x");
    ASSERT_EQ(m_notifier.m_messages.size(), 1u);
    EXPECT_EQ(m_notifier.m_messages[0], u"判定されていない Operator が報告されました。");

    QScriptInterpreter::BeginPageBuild();
    Run(root);
    EXPECT_EQ(m_notifier.m_messages.size(), 2u);
    QScriptInterpreter::ResetReportedMessages();
    Run(root);
    EXPECT_EQ(m_notifier.m_messages.size(), 3u);
}

TEST_F(ScriptInterpreter, AndRunsBothSidesOrStopsAtTheFirstTrue) {
    QScriptNode root = Root({Stmt(Node(QSO_AND, {Num(u"0"), Node(QSO_INCREMENT, {Id(u"a")})})),
                             Stmt(Node(QSO_OR, {Num(u"1"), Node(QSO_INCREMENT, {Id(u"b")})})),
                             Stmt(Node(QSO_OR, {Num(u"0"), Node(QSO_INCREMENT, {Id(u"c")})}))},
                            {u"a", u"b", u"c"});
    Run(root);
    EXPECT_EQ(IntOf(root, u"a"), 1);
    EXPECT_EQ(IntOf(root, u"b"), 0);
    EXPECT_EQ(IntOf(root, u"c"), 1);
    EXPECT_EQ(root.m_children[0].m_nValue, 0);
    EXPECT_EQ(root.m_children[1].m_nValue, 1);
    EXPECT_EQ(root.m_children[2].m_nValue, 0);  // ++ gives its node no value
}

TEST_F(ScriptInterpreter, OperatorsWithTheWrongNumberOfOperandsDoNothing) {
    for (uint32_t kind : {QSO_ADD, QSO_EQUAL, QSO_ASSIGN, QSO_NOT, QSO_INCREMENT, QSO_AND}) {
        QScriptNode root = Root({Stmt(Node(kind, {Id(u"x"), Num(u"4"), Num(u"5")}))}, {u"x"});
        root.m_children[0].m_children[0].m_nValue = 77;
        Run(root);
        EXPECT_EQ(root.m_children[0].m_nValue, 77) << std::hex << kind;
        EXPECT_EQ(IntOf(root, u"x"), 0) << std::hex << kind;
    }
    QScriptNode lone = Root({Stmt(Node(QSO_SUBTRACT, {Num(u"4")}))});
    lone.m_children[0].m_children[0].m_nValue = 77;
    Run(lone);
    EXPECT_EQ(lone.m_children[0].m_nValue, 77);
}

TEST_F(ScriptInterpreter, StringAndDoubleVariables) {
    // Only a stored tree can hold a string variable; scripts declare ints
    // and doubles.
    QScriptNode root = Root({Stmt(Node(QSO_ASSIGN, {Id(u"n"), Id(u"s")})), Stmt(Node(QSO_ASSIGN, {Id(u"m"), Id(u"t")})),
                             Stmt(Node(QSO_ASSIGN, {Id(u"s"), Num(u"3")})), Stmt(Node(QSO_ASSIGN, {Id(u"k"), Id(u"d")})),
                             Leaf(QSCRIPT_CALL_REPLACE, u"replace(s);")},
                            {u"n", u"m", u"k"});
    root.m_variables.AddString(u"s", u"-25");
    root.m_variables.AddString(u"t", u"two");
    QScriptVariable d;
    d.m_nKind = QSV_DOUBLE;
    d.m_strName = u"d";
    d.m_nValue = 8;
    root.m_variables.m_items.push_back(d);
    root.m_variables.m_items[2].m_nValue = 11;  // k, set to 0 by the lookup that fails
    EXPECT_EQ(Run(root), u"-25");  // an assignment stores the int, the text stays
    EXPECT_EQ(IntOf(root, u"n"), -25);
    EXPECT_EQ(IntOf(root, u"m"), -1);  // a text that is no number
    EXPECT_EQ(root.m_variables.m_items[3].m_nValue, 3);
    EXPECT_EQ(IntOf(root, u"k"), 0);  // doubles read as not found
}

TEST_F(ScriptInterpreter, ArgumentEndsAtTheFirstClosingParenthesis) {
    const ScriptCase cases[] = {
        {u"put(a)b);", u"a"},
        {u"put;", u""},
        {u"put(open;", u""},
    };
    for (const auto& c : cases) {
        QScriptNode root = Root({Leaf(QSCRIPT_CALL_PUT, c.script)});
        EXPECT_EQ(Run(root), c.expected) << U8(c.script);
    }
}

// put(deep); nested inside `depth` expression nodes below the root. Built by
// moves only: a copy of a tree this deep would itself recurse.
QScriptNode DeepTree(int depth) {
    QScriptNode node = Leaf(QSCRIPT_CALL_PUT, u"put(deep);");
    for (int i = 0; i < depth; ++i) {
        QScriptNode outer;
        outer.m_nKind = EXPRESSION_C;
        outer.m_children.push_back(std::move(node));
        node = std::move(outer);
    }
    QScriptNode root;
    root.m_nKind = SCRIPT_ROOT;
    root.m_children.push_back(std::move(node));
    return root;
}

TEST_F(ScriptInterpreter, DeepTreesAreCutAtTheDepthBound) {
    // The root is level 1, so the call is at level depth + 2.
    QScriptNode fits = DeepTree(QSCRIPT_MAX_DEPTH - 2);
    EXPECT_EQ(Run(fits), u"deep");
    QScriptNode tooDeep = DeepTree(QSCRIPT_MAX_DEPTH - 1);
    EXPECT_EQ(Run(tooDeep), u"");
    // Far beyond the bound the run returns normally, and the next run starts
    // at the top again.
    QScriptNode veryDeep = DeepTree(20000);
    EXPECT_EQ(Run(veryDeep), u"");
    EXPECT_EQ(Run(fits), u"deep");
}

}  // namespace
