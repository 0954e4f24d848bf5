#pragma once
// The small pattern library the script compiler parses with. A grammar is a
// tree of QPatternNode values: leaves are made from a short pattern text (one
// character, a character set, a word list, a bracket group, a character
// class or a literal), inner nodes combine their children as alternatives or
// as a sequence, optionally repeated. Matching returns how many characters
// a node consumed and calls the node's action on success; the compiler's
// actions build its parse tree as a side effect.
//
// Matching never backtracks and never undoes an action: an action runs as
// soon as its own node matched, also inside an alternative that later loses
// or a sequence that later fails. Every alternative of an alternation is
// tried and the longest one wins. A repeated composite stops at the first
// pass that fails or consumes nothing.
//
// All positions and lengths count UTF-16 code units. Single-threaded.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

// Element kinds.
constexpr uint8_t QPE_COMPOSITE = 0x00;
constexpr uint8_t QPE_CHARACTER = 0x01;
constexpr uint8_t QPE_LITERAL = 0x02;
constexpr uint8_t QPE_SET = 0x04;
constexpr uint8_t QPE_WORDS = 0x08;
constexpr uint8_t QPE_GROUP = 0x10;
constexpr uint8_t QPE_CLASS = 0x20;

// How a child relates to its siblings.
constexpr uint8_t QPL_ALTERNATIVE = 1;
constexpr uint8_t QPL_SEQUENCE = 2;

// Modifier bits.
constexpr uint8_t QPM_NEGATE = 0x01;
constexpr uint8_t QPM_REPEAT = 0x02;

class QPatternProgram;

// Match status after an attempt.
constexpr int32_t QPS_NONE = 0;
constexpr int32_t QPS_MATCHED = 0x10000000;
constexpr int32_t QPS_FAILED = -1;

// Called after a successful match with the text, the start and the length
// of the match. The result is not used.
using QPatternAction = int (*)(std::u16string_view text, int start, int length);

class QPatternNode {
public:
    // An empty composite.
    QPatternNode() = default;
    // A node classified from a pattern text:
    //   ""              composite
    //   one character   that character
    //   "[abc]"         a set of characters (more than three in all)
    //   "[[ab,c]]"      a word list; words are tried in order, first fit wins
    //   "{oce}"         a group: open, close and escape character
    //   "(ascii)"       a character class (the only class: code below 128)
    //   anything else   a literal
    // A match whose text, with the one character after it, contains the
    // exclusion name fails.
    explicit QPatternNode(std::u16string_view text, std::u16string_view exclusion = {});

    QPatternNode(const QPatternNode&) = default;
    QPatternNode& operator=(const QPatternNode&) = default;
    QPatternNode(QPatternNode&&) noexcept = default;
    QPatternNode& operator=(QPatternNode&&) noexcept = default;
    virtual ~QPatternNode() = default;

    // Matches the node against [start, end) of the text (end 0: the whole
    // text). Returns the length matched, also 0 for a failure; m_nStatus
    // tells the two apart.
    int Match(std::u16string_view text, int start, int end = 0);

    // The pattern text after classification: the character, the set's
    // members, the comma-separated words, the group's three characters, the
    // class name or the literal.
    const std::u16string& GetText() const { return m_strText; }
    const std::u16string& GetExclusion() const { return m_strExclusion; }

    // Whether SealPattern prepared this node; Unseal makes it match as a
    // plain tree again.
    bool IsSealed() const { return m_pProgram != nullptr; }
    void Unseal() { m_pProgram.reset(); }

    uint8_t m_nElement = QPE_COMPOSITE;
    uint8_t m_nLink = 0;
    uint8_t m_nModifiers = 0;
    int32_t m_nStatus = QPS_NONE;
    QPatternAction m_pAction = nullptr;
    std::vector<QPatternNode> m_children;

    // Number of element matches run since the program started; the compiler
    // reads it to bound the work one compile may take.
    static uint64_t s_nSteps;

private:
    friend class QPatternProgram;
    friend void SealPattern(QPatternNode& root);
    friend QPatternNode* PatternNot(const QPatternNode& a);
    friend QPatternNode* PatternRepeat(const QPatternNode& a);

    bool MatchElement(std::u16string_view text, int start, int end, int& length);
    bool MatchComposite(std::u16string_view text, int start, int end, int& length);
    bool MatchPass(std::u16string_view text, int start, int end, int& length);
    bool Belongs(char16_t c) const;
    bool MatchesHere(std::u16string_view text, int start, int end, int& length) const;
    void Prepare();

    std::u16string m_strText;
    std::u16string m_strExclusion;
    // Derived from the text when the node is made, so matching does not
    // parse it again: the ASCII members of a set as a bitmap, its other
    // members, and the words of a word list.
    uint64_t m_asciiBits[2] = {0, 0};
    std::u16string m_wideMembers;
    std::vector<std::u16string> m_words;
    // Set by SealPattern: the compiled form this node's element step runs.
    std::shared_ptr<QPatternProgram> m_pProgram;
};

// Prepares a finished grammar for fast matching: the tree is compiled into
// a compact form in which equal subtrees, however they were copied, are
// stored once. Matching the sealed node then skips every part that cannot
// start with the character at hand, and a larger part that is matched again
// at the same place (a grammar tries every alternative) replays the result
// and the actions of its last match there instead of walking its subtree
// once more. Results and the actions called, with their order and
// arguments, are the same as without sealing; only the statuses of the
// nodes below the sealed one are not refreshed. A sealed tree must not be
// changed afterwards (seal it again after a change); copies of it share the
// compiled form, and PatternNot and PatternRepeat give unsealed copies.
void SealPattern(QPatternNode& root);

// Combinators. Each makes a new composite on the heap, records it in the
// program-wide pattern registry (which owns it until ReleasePatterns) and
// holds copies of its operands, whose links it sets; the operands are not
// changed.
QPatternNode* PatternOr(const QPatternNode& a, const QPatternNode& b);
QPatternNode* PatternThen(const QPatternNode& a, const QPatternNode& b);
// Mode 1: alternatives; any other mode: a sequence. The list ends at the
// first null.
QPatternNode* PatternList(int mode, std::initializer_list<const QPatternNode*> items);
// A registered copy with the negate or the repeat modifier added.
QPatternNode* PatternNot(const QPatternNode& a);
QPatternNode* PatternRepeat(const QPatternNode& a);

// Destroys every node of the registry.
void ReleasePatterns();
// Number of nodes the registry holds.
size_t GetPatternRegistrySize();

}  // namespace zelk
