// The pattern matcher on its own: how a pattern text is classified, what
// each element matches, how alternatives, sequences, negation and
// repetition combine, when actions run, the registry of combined nodes, and
// that a sealed grammar matches exactly like the plain tree.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/QPatternNode.h"
#include "model/util/QTextEncoding.h"

namespace zelk {
namespace {

// Every action of these tests appends (tag, start, length) here.
struct Call {
    char tag;
    int start;
    int length;
    bool operator==(const Call& other) const {
        return tag == other.tag && start == other.start && length == other.length;
    }
};
std::vector<Call> g_calls;

template <char Tag>
int Record(std::u16string_view, int start, int length) {
    g_calls.push_back(Call{Tag, start, length});
    return 1;
}

QPatternNode Pattern(std::u16string_view text, QPatternAction action = nullptr, std::u16string_view exclusion = {}) {
    QPatternNode node(text, exclusion);
    node.m_pAction = action;
    return node;
}

// A node that lives as long as the test, for the pointer lists.
std::deque<QPatternNode> g_kept;
const QPatternNode* Keep(QPatternNode node) {
    g_kept.push_back(std::move(node));
    return &g_kept.back();
}

class ScriptMatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        ReleasePatterns();
        g_calls.clear();
    }
    void TearDown() override {
        ReleasePatterns();
        g_kept.clear();
    }
};

TEST_F(ScriptMatcherTest, PatternTextIsClassifiedInOrder) {
    const struct {
        std::u16string_view pattern;
        uint8_t element;
        std::u16string_view text;
    } cases[] = {
        {u"", QPE_COMPOSITE, u""},
        {u"a", QPE_CHARACTER, u"a"},
        {u"[", QPE_CHARACTER, u"["},
        {u"ab", QPE_LITERAL, u"ab"},
        {u"[a]", QPE_LITERAL, u"[a]"},          // three characters: no set
        {u"[ab]", QPE_SET, u"ab"},
        {u"[[a]]", QPE_SET, u"[a]"},            // inner part too short for a word list
        {u"[.[]]", QPE_SET, u".[]"},
        {u"[[<=,<]]", QPE_WORDS, u"<=,<"},
        {u"[[int,long]]", QPE_WORDS, u"int,long"},
        {u"{()\\}", QPE_GROUP, u"()\\"},
        {u"{\"\"\\}", QPE_GROUP, u"\"\"\\"},
        {u"{ab}", QPE_LITERAL, u"{ab}"},        // a group needs exactly five
        {u"(ascii)", QPE_CLASS, u"ascii"},
        {u"(ab)", QPE_CLASS, u"ab"},
        {u"()", QPE_LITERAL, u"()"},
        {u"for", QPE_LITERAL, u"for"},
    };
    for (const auto& c : cases) {
        const QPatternNode node(c.pattern);
        EXPECT_EQ(node.m_nElement, c.element) << WideToUtf8(c.pattern);
        EXPECT_EQ(node.GetText(), c.text) << WideToUtf8(c.pattern);
        EXPECT_EQ(node.m_nStatus, QPS_NONE);
        EXPECT_TRUE(node.m_children.empty());
    }
}

TEST_F(ScriptMatcherTest, ElementsMatchAtTheStart) {
    const struct {
        std::u16string_view pattern;
        std::u16string_view text;
        int start;
        int end;
        int length;  // -1: the match fails
    } cases[] = {
        {u"a", u"abc", 0, 0, 1},
        {u"a", u"bac", 0, 0, -1},
        {u"a", u"bac", 1, 0, 1},
        {u"[ab]", u"b", 0, 0, 1},
        {u"[ab]", u"c", 0, 0, -1},
        {u"[[a]]", u"[", 0, 0, 1},
        {u"[[a]]", u"]", 0, 0, 1},
        {u"[[a]]", u"a", 0, 0, 1},
        {u"[a]", u"[a]x", 0, 0, 3},             // the literal
        {u"[a]", u"a", 0, 0, -1},
        {u"[.[]]", u"]", 0, 0, 1},
        {u"for", u"for(", 0, 0, 3},
        {u"for", u"For(", 0, 0, -1},           // literals are case-sensitive
        {u"for", u"fo", 0, 0, -1},
        {u"[[<=,<]]", u"<=", 0, 0, 2},
        {u"[[<=,<]]", u"<", 0, 0, 1},
        {u"[[<,<=]]", u"<=", 0, 0, 1},          // the first word that fits wins
        {u"[[<=,<]]", u"<=", 0, 1, 1},          // "<=" does not fit the region
        {u"{()\\}", u"(a(b)c)d", 0, 0, 7},
        {u"{()\\}", u"(a\\)b)", 0, 0, 6},        // the escaped ")" does not close
        {u"{()\\}", u"(ab", 0, 0, -1},
        {u"{()\\}", u"(a)", 0, 2, -1},          // the close lies at the end
        {u"{()\\}", u"a(b)", 0, 0, -1},
        {u"{\"\"\\}", u"\"a\\\"b\" c\"", 0, 0, 6},
        {u"(ascii)", u"a", 0, 0, 1},
        {u"(ascii)", u"あ", 0, 0, -1},
        {u"(other)", u"a", 0, 0, -1},           // an unknown class holds nothing
        {u"[ab]", u"ab", 2, 0, -1},             // nothing at the end of the text
        {u"[ab]", u"ab", 1, 1, -1},             // nor at the end of the region
        {u"ab", u"xab", 1, 0, 2},
        {u"ab", u"xab", 1, 2, -1},
    };
    for (const auto& c : cases) {
        QPatternNode node(c.pattern);
        const int n = node.Match(c.text, c.start, c.end);
        const std::string label = WideToUtf8(c.pattern) + " on " + WideToUtf8(c.text);
        if (c.length < 0) {
            EXPECT_EQ(n, 0) << label;
            EXPECT_EQ(node.m_nStatus, QPS_FAILED) << label;
        } else {
            EXPECT_EQ(n, c.length) << label;
            EXPECT_EQ(node.m_nStatus, QPS_MATCHED) << label;
        }
    }
}

TEST_F(ScriptMatcherTest, NegationAndRepetitionOfCharacters) {
    const QPatternNode digits(u"[0123456789]");
    const struct {
        const QPatternNode* node;
        std::u16string_view text;
        int length;  // -1: fails
    } cases[] = {
        {PatternNot(QPatternNode(u"a")), u"b", 1},
        {PatternNot(QPatternNode(u"a")), u"a", -1},
        {PatternNot(QPatternNode(u"(ascii)")), u"日本", 1},
        {PatternNot(QPatternNode(u"(ascii)")), u"x", -1},
        {PatternRepeat(digits), u"123a", 3},
        {PatternRepeat(digits), u"a123", 0},        // an empty run succeeds
        {PatternRepeat(digits), u"", 0},
        {PatternRepeat(*PatternNot(digits)), u"ab1", 2},
        {PatternNot(*PatternRepeat(digits)), u"ab1", 2},
        {PatternRepeat(QPatternNode(u"ab")), u"ababa", 4},
        {PatternNot(QPatternNode(u"ab")), u"ba", 1},
        {PatternNot(QPatternNode(u"ab")), u"ab", -1},
    };
    for (const auto& c : cases) {
        QPatternNode node = *c.node;
        const int n = node.Match(c.text, 0);
        EXPECT_EQ(n, c.length < 0 ? 0 : c.length) << WideToUtf8(c.text);
        EXPECT_EQ(node.m_nStatus, c.length < 0 ? QPS_FAILED : QPS_MATCHED) << WideToUtf8(c.text);
    }
    // A negated set never matches past the region.
    QPatternNode notA = *PatternNot(QPatternNode(u"[ab]"));
    EXPECT_EQ(notA.Match(u"xy", 0, 0), 1);
    EXPECT_EQ(notA.Match(u"xy", 2, 0), 0);
}

TEST_F(ScriptMatcherTest, AlternativesTryEveryChildAndTheLongestWins) {
    QPatternNode either = *PatternOr(Pattern(u"ab", Record<'s'>), Pattern(u"abc", Record<'l'>));
    EXPECT_EQ(either.Match(u"abcd", 0), 3);
    EXPECT_EQ(either.m_nStatus, QPS_MATCHED);
    // Both alternatives matched, so both actions ran.
    EXPECT_EQ(g_calls, (std::vector<Call>{{'s', 0, 2}, {'l', 0, 3}}));

    // Among equally long alternatives the length is the same whichever
    // counts; with none matching the alternation fails.
    g_calls.clear();
    QPatternNode none = *PatternList(1, {Keep(Pattern(u"x", Record<'x'>)), Keep(Pattern(u"y", Record<'y'>)), nullptr});
    EXPECT_EQ(none.Match(u"abc", 0), 0);
    EXPECT_EQ(none.m_nStatus, QPS_FAILED);
    EXPECT_TRUE(g_calls.empty());

    // An alternative that matches nothing still succeeds.
    QPatternNode optional = *PatternOr(QPatternNode(u"x"), *PatternRepeat(QPatternNode(u" ")));
    EXPECT_EQ(optional.Match(u"abc", 0), 0);
    EXPECT_EQ(optional.m_nStatus, QPS_MATCHED);
}

TEST_F(ScriptMatcherTest, SequencesTakeEachElementAsFinal) {
    QPatternNode sequence = *PatternThen(Pattern(u"ab", Record<'a'>), Pattern(u"cd", Record<'c'>));
    EXPECT_EQ(sequence.Match(u"abcd", 0), 4);
    EXPECT_EQ(g_calls, (std::vector<Call>{{'a', 0, 2}, {'c', 2, 2}}));

    // The second element fails: nothing is undone.
    g_calls.clear();
    sequence.m_pAction = Record<'s'>;
    EXPECT_EQ(sequence.Match(u"abxx", 0), 0);
    EXPECT_EQ(sequence.m_nStatus, QPS_FAILED);
    EXPECT_EQ(g_calls, (std::vector<Call>{{'a', 0, 2}}));

    // No retry with a shorter length: the greedy run leaves nothing for "a".
    QPatternNode greedy = *PatternThen(*PatternRepeat(QPatternNode(u"[ab]")), QPatternNode(u"a"));
    EXPECT_EQ(greedy.Match(u"aba", 0), 0);
    EXPECT_EQ(greedy.m_nStatus, QPS_FAILED);

    // A list in sequence mode ends at the first null.
    QPatternNode list = *PatternList(2, {Keep(Pattern(u"a")), Keep(Pattern(u"b")), nullptr, Keep(Pattern(u"c"))});
    EXPECT_EQ(list.m_children.size(), 2u);
    EXPECT_EQ(list.Match(u"abc", 0), 2);
}

TEST_F(ScriptMatcherTest, RepeatedCompositesCountOnlyCompletePasses) {
    const struct {
        const QPatternNode* node;
        std::u16string_view text;
        int length;
    } cases[] = {
        // Two passes complete, the third fails after "a".
        {PatternRepeat(*PatternThen(QPatternNode(u"a"), QPatternNode(u"b"))), u"ababac", 4},
        {PatternRepeat(*PatternThen(QPatternNode(u"a"), QPatternNode(u"b"))), u"xab", 0},
        {PatternRepeat(*PatternOr(QPatternNode(u"a"), QPatternNode(u"bc"))), u"abcax", 4},
        // A pass that consumes nothing ends the repetition instead of
        // looping forever.
        {PatternRepeat(*PatternThen(*PatternRepeat(QPatternNode(u" ")), *PatternRepeat(QPatternNode(u"x")))),
         u"  x x?", 5},
        {PatternRepeat(*PatternOr(QPatternNode(u"a"), *PatternRepeat(QPatternNode(u" ")))), u"aa b", 3},
        {PatternRepeat(QPatternNode()), u"abc", 0},
    };
    for (const auto& c : cases) {
        QPatternNode node = *c.node;
        EXPECT_EQ(node.Match(c.text, 0), c.length) << WideToUtf8(c.text);
        EXPECT_EQ(node.m_nStatus, QPS_MATCHED) << WideToUtf8(c.text);
    }

    // The actions of an incomplete pass stay done.
    QPatternNode pairs = *PatternRepeat(*PatternThen(Pattern(u"a", Record<'a'>), Pattern(u"b", Record<'b'>)));
    EXPECT_EQ(pairs.Match(u"aba", 0), 2);
    EXPECT_EQ(g_calls, (std::vector<Call>{{'a', 0, 1}, {'b', 1, 1}, {'a', 2, 1}}));
}

TEST_F(ScriptMatcherTest, ExclusionLooksAtOneCharacterMore) {
    const struct {
        std::u16string_view pattern;
        std::u16string_view exclusion;
        std::u16string_view text;
        int length;  // -1: fails
    } cases[] = {
        {u"=", u"==", u"==", -1},
        {u"=", u"==", u"= =", 1},
        {u"=", u"==", u"=", 1},  // nothing follows
        {u"+", u"+=", u"+=", -1},
        {u"+", u"+=", u"+ =", 1},
        {u"+", u"+=", u"++", 1},
    };
    for (const auto& c : cases) {
        QPatternNode node = Pattern(c.pattern, Record<'e'>, c.exclusion);
        EXPECT_EQ(node.Match(c.text, 0), c.length < 0 ? 0 : c.length) << WideToUtf8(c.text);
        EXPECT_EQ(node.m_nStatus, c.length < 0 ? QPS_FAILED : QPS_MATCHED) << WideToUtf8(c.text);
    }
    // An excluded match runs no action.
    EXPECT_EQ(g_calls.size(), 4u);
}

TEST_F(ScriptMatcherTest, RegistryOwnsCombinedNodesAndOperandsStayUnchanged) {
    QPatternNode a(u"a");
    a.m_nLink = QPL_SEQUENCE;
    const QPatternNode b(u"b");
    EXPECT_EQ(GetPatternRegistrySize(), 0u);
    QPatternNode* either = PatternOr(a, b);
    QPatternNode* both = PatternThen(a, b);
    QPatternNode* notA = PatternNot(a);
    QPatternNode* manyA = PatternRepeat(a);
    EXPECT_EQ(GetPatternRegistrySize(), 4u);

    // The combinators set the links of their copies only.
    EXPECT_EQ(either->m_children[0].m_nLink, QPL_ALTERNATIVE);
    EXPECT_EQ(both->m_children[1].m_nLink, QPL_SEQUENCE);
    EXPECT_EQ(a.m_nLink, QPL_SEQUENCE);
    EXPECT_EQ(a.m_nModifiers, 0);
    EXPECT_EQ(notA->m_nModifiers, QPM_NEGATE);
    EXPECT_EQ(manyA->m_nModifiers, QPM_REPEAT);
    EXPECT_EQ(PatternNot(*manyA)->m_nModifiers, QPM_NEGATE | QPM_REPEAT);

    // Children are copies: a later change to the operand does not reach them.
    a.m_pAction = Record<'a'>;
    EXPECT_EQ(either->Match(u"a", 0), 1);
    EXPECT_TRUE(g_calls.empty());

    // A copy of a composite is deep.
    QPatternNode copy = *either;
    copy.m_children[0].m_pAction = Record<'c'>;
    EXPECT_EQ(either->m_children[0].m_pAction, nullptr);

    ReleasePatterns();
    EXPECT_EQ(GetPatternRegistrySize(), 0u);
    EXPECT_EQ(copy.Match(u"b", 0), 1);
}

TEST_F(ScriptMatcherTest, ActionsMayMatchTheSameGrammarAgain) {
    // An action that matches the grammar itself again: the node it ran for
    // still reports its own match afterwards.
    static QPatternNode* s_grammar = nullptr;
    struct Inner {
        static int Run(std::u16string_view text, int start, int length) {
            g_calls.push_back(Call{'r', start, length});
            if (length > 2) s_grammar->Match(text, start + 1, start + length - 1);
            return 1;
        }
    };
    QPatternNode grammar = Pattern(u"{()\\}", Inner::Run);
    s_grammar = &grammar;
    for (bool sealed : {false, true}) {
        g_calls.clear();
        if (sealed) SealPattern(grammar);
        EXPECT_EQ(grammar.Match(u"((x))", 0), 5);
        EXPECT_EQ(grammar.m_nStatus, QPS_MATCHED);
        EXPECT_EQ(g_calls, (std::vector<Call>{{'r', 0, 5}, {'r', 1, 3}}));
    }
    s_grammar = nullptr;
}

// A grammar with the features the script grammars use: words, groups,
// negated classes, shared sub-patterns in several alternatives, actions
// at every level, exclusions, repetitions and a re-entrant action.
QPatternNode* g_testGrammar = nullptr;

int Nested(std::u16string_view text, int start, int length) {
    g_calls.push_back(Call{'n', start, length});
    int pos = start + 1;
    const int end = start + length - 1;
    while (pos < end) {
        const int n = g_testGrammar->Match(text, pos, end);
        if (n == 0) break;
        pos += n;
    }
    return 1;
}

QPatternNode BuildTestGrammar() {
    const QPatternNode ws(u"[ \n]");
    const QPatternNode* space = PatternRepeat(ws);
    const QPatternNode letter(u"[abcxyz]");
    const QPatternNode* wide = PatternNot(QPatternNode(u"(ascii)"));
    const QPatternNode* name =
        PatternList(2, {PatternOr(letter, *wide), PatternRepeat(*PatternList(1, {&letter, wide, Keep(Pattern(u"1"))})),
                        nullptr});
    QPatternNode* word = PatternThen(*space, *name);
    word->m_pAction = Record<'w'>;
    const QPatternNode paren = Pattern(u"{()\\}", Nested);
    const QPatternNode* op = PatternList(1, {Keep(Pattern(u"+", Record<'+'>, u"+=")), Keep(Pattern(u"+=", Record<'='>)),
                                             Keep(Pattern(u"[[==,=]]", Record<'q'>)), nullptr});
    const QPatternNode* operand = PatternList(1, {word, PatternThen(*space, paren), nullptr});
    QPatternNode* sum = PatternThen(*operand, *PatternRepeat(*PatternList(2, {space, op, operand, nullptr})));
    sum->m_pAction = Record<'s'>;
    QPatternNode* assignment = PatternList(2, {word, space, Keep(Pattern(u"=", nullptr, u"==")), sum, nullptr});
    assignment->m_pAction = Record<'a'>;
    const QPatternNode* statement =
        PatternList(1, {sum, assignment, PatternThen(*word, *PatternThen(*space, Pattern(u";", Record<';'>))),
                        nullptr});
    return *PatternThen(*statement, *PatternRepeat(*PatternThen(*space, Pattern(u";"))));
}

std::u16string RandomText(std::mt19937& random) {
    static const std::u16string_view kPieces[] = {u"a", u"xy", u"z1", u"日本", u" ", u"\n", u"+", u"+=", u"=",
                                                  u"==", u"(", u")", u";", u"c", u"b"};
    std::u16string text;
    const int count = static_cast<int>(random() % 14);
    for (int i = 0; i < count; ++i) text += kPieces[random() % std::size(kPieces)];
    return text;
}

TEST_F(ScriptMatcherTest, SealedGrammarMatchesExactlyLikeThePlainTree) {
    QPatternNode plain = BuildTestGrammar();
    ReleasePatterns();
    QPatternNode sealed = plain;
    SealPattern(sealed);
    ASSERT_TRUE(sealed.IsSealed());
    ASSERT_FALSE(plain.IsSealed());

    std::mt19937 random(20240601);
    int matched = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::u16string text = RandomText(random);
        const int start = text.empty() ? 0 : static_cast<int>(random() % (text.size() + 1));
        const int end = random() % 4 == 0 ? 0 : static_cast<int>(start + random() % (text.size() - start + 1));
        std::vector<Call> calls[2];
        int lengths[2];
        int32_t statuses[2];
        QPatternNode* grammars[2] = {&plain, &sealed};
        for (int k = 0; k < 2; ++k) {
            g_testGrammar = grammars[k];
            g_calls.clear();
            lengths[k] = grammars[k]->Match(text, start, end);
            statuses[k] = grammars[k]->m_nStatus;
            calls[k] = g_calls;
        }
        const std::string label = WideToUtf8(text) + " @" + std::to_string(start) + "," + std::to_string(end);
        ASSERT_EQ(lengths[0], lengths[1]) << label;
        ASSERT_EQ(statuses[0], statuses[1]) << label;
        ASSERT_EQ(calls[0], calls[1]) << label;
        if (lengths[0] > 0) ++matched;
    }
    g_testGrammar = nullptr;
    // The texts exercise the grammar, not only its failures.
    EXPECT_GT(matched, 500);

    // Unsealing gives the plain tree back; a modified copy is unsealed.
    sealed.Unseal();
    EXPECT_FALSE(sealed.IsSealed());
    SealPattern(sealed);
    EXPECT_FALSE(PatternRepeat(sealed)->IsSealed());
}

}  // namespace
}  // namespace zelk
