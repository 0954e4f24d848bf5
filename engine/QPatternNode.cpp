/*
 * Matches text against pattern trees in two ways that must give the same results. Match on a plain
 * node goes through MatchElement, MatchComposite and MatchPass and back into Match for each child
 * tried. On a node compiled by SealPattern it hands the element step to a QPatternProgram, which
 * recurses through Run, Element and Pass. In both cases Match itself applies the outermost node's
 * exclusion and action. Both ways share the step counter, the nesting depth and the action log,
 * from which the compiled form records the actions it later replays. The combinators at the end
 * build the trees and keep them in one registry.
 */
#include "engine/QPatternNode.h"

#include <map>
#include <string>

namespace zelk {

// Both ways of matching raise this. A sealed grammar counts fewer steps, because a part skipped by
// its start character adds nothing and a replayed part adds one step for its whole subtree.
uint64_t QPatternNode::s_nSteps = 0;

namespace {

// A function-local static is built at first use, so patterns made by static initializers of other
// source files find the registry ready.
std::vector<std::unique_ptr<QPatternNode>>& Registry() {
    static std::vector<std::unique_ptr<QPatternNode>> registry;
    return registry;
}

// The vector holds pointers, so its growth does not move the nodes, and the returned address stays
// good until ReleasePatterns.
QPatternNode* Register(std::unique_ptr<QPatternNode> node) {
    QPatternNode* raw = node.get();
    Registry().push_back(std::move(node));
    return raw;
}

// The actions called so far at the current matching level, in order. An
// action that matches again (re-entrantly) opens a level above; the
// entries of that level are dropped when it returns.
struct LoggedAction {
    QPatternAction action;
    int start;
    int length;
};
std::vector<LoggedAction> g_log;
int g_nDepth = 0;
// Remembered matches are valid within one outermost match, which sees one
// text.
uint64_t g_nGeneration = 0;

// The entry goes on the log before the call, so base counts it. With two entries logged, this
// action becomes the third and base is 3; if it matches again and that logs two more, the resize
// cuts the log from 5 back to 3.
void CallAction(QPatternAction action, std::u16string_view text, int start, int length) {
    g_log.push_back(LoggedAction{action, start, length});
    const size_t base = g_log.size();
    action(text, start, length);
    g_log.resize(base);
}

// Keeps the matching level right even if an action throws.
struct DepthScope {
    DepthScope() {
        // Raising the generation makes every remembered match stale at once, without touching the
        // memo entries. A nested match must do neither step, because the outer match still needs
        // its log entries.
        if (g_nDepth++ == 0) {
            ++g_nGeneration;
            g_log.clear();
        }
    }
    ~DepthScope() { --g_nDepth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;
};

// Whether a match that ended at start + length is spoilt by the exclusion
// name: the matched text with the one character after it holds the name.
bool Excluded(std::u16string_view text, int start, int length, const std::u16string& exclusion) {
    // For text "int1" and a match of length 3 at 0, take is 4, so the exclusion "int1" is found
    // and spoils the match; at the end of the text take stays 3. Callers must test for an empty
    // exclusion first, since find reports an empty string as present everywhere.
    const size_t take = static_cast<size_t>(length) + (static_cast<size_t>(start + length) < text.size() ? 1 : 0);
    return text.substr(static_cast<size_t>(start), take).find(exclusion) != std::u16string_view::npos;
}

void AppendBytes(std::string& key, const void* data, size_t size) {
    key.append(static_cast<const char*>(data), size);
}

}  // namespace

// The compiled form of a sealed grammar: one operation for each distinct
// subtree, children by index, leaves kept as copies of their nodes.
class QPatternProgram {
public:
    explicit QPatternProgram(const QPatternNode& root) {
        std::map<std::string, uint32_t> index;
        // The memo slots are given out after the whole tree is added, because the occurrence
        // counts are final only then.
        m_nRoot = Add(root, index);
        // Only a part that stands in more than one place can be matched
        // twice at one place; small ones are cheaper to match again.
        for (Op& op : m_ops) {
            if (op.element == QPE_COMPOSITE && op.nodes >= kMinRememberedNodes && op.occurrences >= 2) {
                op.memo = static_cast<int32_t>(m_memo.size());
                m_memo.emplace_back();
            }
        }
    }

    // The element step of the root.
    bool Element(std::u16string_view text, int start, int end, int& length) {
        // This calls Element and not Run, because QPatternNode::Match applies the root's own
        // exclusion and action; Run would apply them a second time.
        return Element(m_nRoot, text, start, end, length);
    }

private:
    static constexpr int kMinRememberedNodes = 12;
    static constexpr int kMemoWays = 4;

    // One distinct subtree. The index fields exclusion, leaf and memo hold -1 for none, and the
    // flags from first onwards are set by ComputeStartInfo. Pass and Element skip work on the
    // strength of these flags, so a wrong flag changes results and not just speed.
    struct Op {
        uint8_t element = QPE_COMPOSITE;
        uint8_t modifiers = 0;
        bool alternation = false;
        QPatternAction action = nullptr;
        int32_t exclusion = -1;
        int32_t leaf = -1;
        // The children are the run of childCount entries in m_children that begins here.
        uint32_t childBegin = 0;
        uint32_t childCount = 0;
        int32_t memo = -1;
        // Size of the subtree as a tree, with repeated parts counted at each place they stand, so
        // it measures the work a replay saves.
        int nodes = 1;
        int occurrences = 0;
        // What the part can start with: ASCII characters as a bitmap, and
        // whether any other character may. A superset, never too small.
        uint64_t first[2] = {0, 0};
        bool firstWide = false;
        // It may succeed without consuming anything.
        bool mayEmpty = false;
        // Where it cannot start, it surely succeeds consuming nothing.
        bool alwaysEmpty = false;
        // Where it cannot start, no action below it can run.
        bool quiet = true;
        // Links of its children differ: matched as the plain tree does.
        bool mixed = false;
        // An alternation of single characters, sets and classes: the bitmap
        // is exact for ASCII, so one character is matched without children.
        bool charAlternation = false;
        // A single character, set or class without action or exclusion:
        // matched in place by its parent; the bitmap is exact for ASCII.
        bool charLeaf = false;

        // For 'A', code 65, the word is 65 >> 6 = 1 and the bit is 65 & 63 = 1. For codes from 128
        // up the answer is only a "maybe", so exact tests must ask the leaf.
        bool MayStart(char16_t c) const {
            return c < 128 ? ((first[c >> 6] >> (c & 63)) & 1) != 0 : firstWide;
        }
        // The end test comes first, so no character is read at or beyond the region's end; nothing
        // can start there.
        bool CannotStart(std::u16string_view text, int pos, int end) const {
            return pos >= end || !MayStart(text[pos]);
        }
    };
    // The link belongs to the edge and not to the Op, so one stored part can be an alternative
    // under one parent and a sequence step under another.
    struct Child {
        uint32_t op;
        uint8_t link;
    };
    struct MemoKey {
        // DepthScope raises the generation to at least 1 before anything is matched, so a fresh
        // entry with 0 here cannot be taken for a hit.
        uint64_t generation = 0;
        const char16_t* text = nullptr;
        int32_t start = 0;
        int32_t end = 0;
        int32_t length = 0;
        bool ok = false;
    };
    // A few remembered matches per part: most repeated matches of a part
    // come from the alternatives tried at one place, one after the other.
    struct Memo {
        MemoKey keys[kMemoWays];
        std::vector<LoggedAction> actions[kMemoWays];
        // The entry to overwrite next; the entries are filled in turn.
        int next = 0;
    };

    // Works bottom-up: the children are added first, so a child's index is smaller than its
    // parent's and equal subtrees already share one index. Comparing two nodes then needs only
    // their own fields and the child indices, not a walk of both subtrees. Returns the index of
    // the new or the already stored part.
    uint32_t Add(const QPatternNode& node, std::map<std::string, uint32_t>& index) {
        std::vector<Child> children;
        children.reserve(node.m_children.size());
        int nodes = 1;
        for (const QPatternNode& child : node.m_children) {
            children.push_back(Child{Add(child, index), child.m_nLink});
            nodes += m_ops[children.back().op].nodes;
        }
        std::string key;
        AppendBytes(key, &node.m_nElement, 1);
        AppendBytes(key, &node.m_nModifiers, 1);
        AppendBytes(key, &node.m_pAction, sizeof(node.m_pAction));
        for (const std::u16string* text : {&node.m_strText, &node.m_strExclusion}) {
            // The size goes before the characters, so that text "ab" with exclusion "c" and text
            // "a" with exclusion "bc" give different keys.
            const size_t size = text->size();
            AppendBytes(key, &size, sizeof(size));
            AppendBytes(key, text->data(), size * sizeof(char16_t));
        }
        for (const Child& child : children) {
            AppendBytes(key, &child.op, sizeof(child.op));
            AppendBytes(key, &child.link, 1);
        }
        auto found = index.find(key);
        if (found != index.end()) {
            // The recursion above has already raised the counts of the children, so occurrences
            // counts places in the tree and not distinct parents.
            ++m_ops[found->second].occurrences;
            return found->second;
        }

        Op op;
        op.element = node.m_nElement;
        op.modifiers = node.m_nModifiers;
        op.action = node.m_pAction;
        op.nodes = nodes;
        op.occurrences = 1;
        if (!node.m_strExclusion.empty()) {
            op.exclusion = static_cast<int32_t>(m_exclusions.size());
            m_exclusions.push_back(node.m_strExclusion);
        }
        if (node.m_nElement != QPE_COMPOSITE) {
            // The copy serves MatchElement, Belongs and the modifiers. Run takes the action and
            // the exclusion from the Op, so the copy drops them, together with any compiled form
            // it would otherwise keep alive.
            QPatternNode leaf(node);
            leaf.m_children.clear();
            leaf.m_pProgram.reset();
            leaf.m_pAction = nullptr;
            leaf.m_strExclusion.clear();
            op.leaf = static_cast<int32_t>(m_leaves.size());
            m_leaves.push_back(std::move(leaf));
        }
        // Taken after the recursion, which appends the runs of the deeper nodes; this node's
        // children therefore lie side by side.
        op.childBegin = static_cast<uint32_t>(m_children.size());
        op.childCount = static_cast<uint32_t>(children.size());
        m_children.insert(m_children.end(), children.begin(), children.end());
        // Reads the children through m_children and m_ops, so it must come after the insert above.
        ComputeStartInfo(op, node);
        const uint32_t id = static_cast<uint32_t>(m_ops.size());
        m_ops.push_back(op);
        index.emplace(std::move(key), id);
        return id;
    }

    // From the node and the already compiled children. Anything unusual
    // gets the safe answer: may start with anything and be empty.
    void ComputeStartInfo(Op& op, const QPatternNode& node) {
        auto all = [&op] {
            op.first[0] = op.first[1] = ~uint64_t{0};
            op.firstWide = true;
        };
        auto add = [&op](char16_t c) {
            if (c < 128) {
                op.first[c >> 6] |= uint64_t{1} << (c & 63);
            } else {
                op.firstWide = true;
            }
        };
        const bool negate = (op.modifiers & QPM_NEGATE) != 0;
        const bool repeat = (op.modifiers & QPM_REPEAT) != 0;
        switch (op.element) {
            case QPE_CHARACTER:
            case QPE_SET:
            case QPE_CLASS:
                // Negation is folded into the bitmap here: the set "ab" gives 2 bits, negated 126.
                // Later ASCII tests must therefore not apply the modifier again.
                for (char16_t c = 0; c < 128; ++c) {
                    if (node.Belongs(c) != negate) add(c);
                }
                // A negated leaf may accept characters from 128 up even when it lists some of
                // them, so this stays a "maybe" that LeafHas settles.
                if (negate || (op.element == QPE_CHARACTER && node.m_strText[0] >= 128) ||
                    (op.element == QPE_SET && !node.m_wideMembers.empty()))
                    op.firstWide = true;
                // A repeated leaf succeeds with length 0 when its first character does not fit.
                op.mayEmpty = op.alwaysEmpty = repeat;
                op.charLeaf = !op.action && op.exclusion < 0;
                break;
            case QPE_LITERAL:
            case QPE_WORDS:
                // A negated form can start with nearly anything, and a repeated one gets the same
                // wide answer. Only the region's end then counts as a place where it cannot start,
                // and there the repeated form succeeds empty while the other fails.
                if (negate || repeat) {
                    all();
                    op.mayEmpty = op.alwaysEmpty = repeat;
                } else if (op.element == QPE_LITERAL) {
                    if (node.m_strText.empty()) {
                        op.mayEmpty = op.alwaysEmpty = true;
                    } else {
                        add(node.m_strText[0]);
                    }
                } else {
                    for (const std::u16string& word : node.m_words) {
                        if (word.empty()) {
                            // An empty word fits anywhere: "[[ab,]]" holds "ab" and "", so at 'x'
                            // it succeeds with length 0.
                            op.mayEmpty = op.alwaysEmpty = true;
                        } else {
                            add(word[0]);
                        }
                    }
                }
                break;
            case QPE_GROUP:
                // A group has to begin with its opening character and is at least two long, so it
                // is not marked as possibly empty. MatchElement reads no modifiers for groups, so
                // none are considered here.
                add(node.m_strText[0]);
                break;
            default: {
                const Child* children = m_children.data() + op.childBegin;
                // The first child's link decides, as in MatchPass; the two must agree.
                op.alternation = op.childCount > 0 && children[0].link == QPL_ALTERNATIVE;
                op.charAlternation = op.alternation;
                for (uint32_t k = 0; k < op.childCount; ++k) {
                    const Op& child = m_ops[children[k].op];
                    if ((children[k].link == QPL_ALTERNATIVE) != op.alternation) op.mixed = true;
                    // A child that succeeds on nothing still runs its action, even where it cannot
                    // start. Skipping the parent there would lose that call.
                    if (!child.quiet || (child.mayEmpty && child.action)) op.quiet = false;
                    const bool single = child.element == QPE_CHARACTER || child.element == QPE_SET ||
                                        child.element == QPE_CLASS;
                    // Each alternative must take exactly one character and have no side effect;
                    // then the longest match is 1 and the children need not be tried one by one.
                    if (!single || (child.modifiers & ~QPM_NEGATE) || child.action || child.exclusion >= 0)
                        op.charAlternation = false;
                }
                // With quiet off, no shortcut by start character is taken and the children are
                // tried in full.
                if (op.mixed) {
                    all();
                    op.mayEmpty = true;
                    op.quiet = false;
                    op.charAlternation = false;
                } else if (op.alternation) {
                    for (uint32_t k = 0; k < op.childCount; ++k) {
                        const Op& child = m_ops[children[k].op];
                        op.first[0] |= child.first[0];
                        op.first[1] |= child.first[1];
                        op.firstWide |= child.firstWide;
                        op.mayEmpty |= child.mayEmpty;
                        // One such alternative is enough: where none of the alternatives can
                        // start, the others fail or match nothing, so the longest length is 0.
                        op.alwaysEmpty |= child.alwaysEmpty;
                    }
                } else {
                    // A sequence can start with a later child as long as those before it may be
                    // empty. For repeated spaces and then '(', the first child adds the space and
                    // leaves mayEmpty true, the second adds '(' and clears it, so at 'x' the
                    // sequence fails untried. alwaysEmpty needs the consent of every child, so it
                    // is updated before the continue.
                    op.mayEmpty = op.alwaysEmpty = true;
                    for (uint32_t k = 0; k < op.childCount; ++k) {
                        const Op& child = m_ops[children[k].op];
                        op.alwaysEmpty &= child.alwaysEmpty;
                        if (!op.mayEmpty) continue;
                        op.first[0] |= child.first[0];
                        op.first[1] |= child.first[1];
                        op.firstWide |= child.firstWide;
                        op.mayEmpty = child.mayEmpty;
                    }
                }
                // Zero passes are a success for a repeated composite.
                if (repeat) op.mayEmpty = op.alwaysEmpty = true;
                break;
            }
        }
        // An exclusion can spoil any match, the empty one too.
        if (op.exclusion >= 0) op.alwaysEmpty = false;
    }

    // The whole match of one part: element step, exclusion, action.
    bool Run(uint32_t index, std::u16string_view text, int start, int end, int& length) {
        // The reference stays valid while actions match again, because m_ops does not grow after
        // construction.
        const Op& op = m_ops[index];
        bool ok = Element(index, text, start, end, length);
        // The exclusion comes before the action, so a spoilt match does not run the part's own
        // action; actions of parts below it have already run.
        if (ok && op.exclusion >= 0 &&
            Excluded(text, start, length, m_exclusions[static_cast<size_t>(op.exclusion)]))
            ok = false;
        if (!ok) {
            length = 0;
            return false;
        }
        if (op.action) CallAction(op.action, text, start, length);
        return true;
    }

    bool Element(uint32_t index, std::u16string_view text, int start, int end, int& length) {
        const Op& op = m_ops[index];
        // Returns before the counter, because MatchElement counts this step itself.
        if (op.leaf >= 0) return m_leaves[static_cast<size_t>(op.leaf)].MatchElement(text, start, end, length);
        ++QPatternNode::s_nSteps;
        // Three outcomes where the part cannot start: it fails if it may not be empty, succeeds
        // with 0 if it is surely empty there, and otherwise has to be matched in full.
        if (op.quiet && op.CannotStart(text, start, end)) {
            if (!op.mayEmpty) return false;
            if (op.alwaysEmpty) {
                length = 0;
                return true;
            }
        }
        if (op.charAlternation) {
            // A pass over single characters consumes exactly one, so a plain scan gives the same
            // total as repeated passes: letters or '_' on "a_b(" give 3.
            if (op.modifiers & QPM_REPEAT) {
                int p = start;
                while (p < end && IsCharMember(op, text[p])) ++p;
                length = p - start;
                return true;
            }
            if (start < end && IsCharMember(op, text[start])) {
                length = 1;
                return true;
            }
            return false;
        }
        // The memo covers the element step alone. Run applies the part's exclusion and action
        // after it, on a replayed result as well as on a fresh one.
        if (op.memo >= 0) return Remembered(op, text, start, end, length);
        return Composite(op, text, start, end, length);
    }

    bool LeafHas(const Op& op, char16_t c) const {
        if (c < 128) return op.MayStart(c);
        // The leaf answers without regard to negation, so the modifier is applied here, unlike for
        // the bitmap above.
        return m_leaves[static_cast<size_t>(op.leaf)].Belongs(c) != ((op.modifiers & QPM_NEGATE) != 0);
    }

    // The element step of a character leaf, without a call through Run.
    bool CharLeaf(const Op& op, std::u16string_view text, int start, int end, int& length) const {
        // Counted by hand, because neither Element nor MatchElement is entered on this path. Pass
        // comes here for parts marked charLeaf, which have no action or exclusion for Run to
        // apply.
        ++QPatternNode::s_nSteps;
        if (op.modifiers & QPM_REPEAT) {
            int p = start;
            while (p < end && LeafHas(op, text[p])) ++p;
            length = p - start;
            return true;
        }
        if (start < end && LeafHas(op, text[start])) {
            length = 1;
            return true;
        }
        length = 0;
        return false;
    }

    bool IsCharMember(const Op& op, char16_t c) const {
        if (c < 128) return op.MayStart(c);
        // firstWide cannot tell which wide characters belong, so the children are asked in turn,
        // each with its own negation.
        for (uint32_t k = 0; k < op.childCount; ++k) {
            const Op& child = m_ops[m_children[op.childBegin + k].op];
            const QPatternNode& leaf = m_leaves[static_cast<size_t>(child.leaf)];
            if (leaf.Belongs(c) != ((child.modifiers & QPM_NEGATE) != 0)) return true;
        }
        return false;
    }

    // Must stay in step with QPatternNode::MatchComposite. A repeated sequence of ',' and a letter
    // on ",a,b," makes two passes of 2 and then a third that fails after its comma: the length is
    // 4, yet an action on the comma has run three times.
    bool Composite(const Op& op, std::u16string_view text, int start, int end, int& length) {
        if (!(op.modifiers & QPM_REPEAT)) return Pass(op, text, start, end, length);
        int total = 0;
        int pos = start;
        while (true) {
            int n = 0;
            if (!Pass(op, text, pos, end, n) || n == 0) break;
            pos += n;
            total += n;
        }
        length = total;
        return true;
    }

    // The counterpart of QPatternNode::MatchPass. Alternatives are tried from the same position
    // and the longest length is kept: "in" and "int" on "int" give 2 and then 3, so 3 is returned,
    // and the actions of both have run. Sequence steps move pos forward, and the first failing one
    // ends the pass with length 0.
    bool Pass(const Op& op, std::u16string_view text, int start, int end, int& length) {
        length = 0;
        if (op.childCount == 0) return true;
        bool flag = false;
        int best = 0;
        int pos = start;
        int total = 0;
        for (uint32_t k = 0; k < op.childCount; ++k) {
            const Child child = m_children[op.childBegin + k];
            const Op& sub = m_ops[child.op];
            int n = 0;
            // A part that cannot start here fails without being tried; no
            // action of it could have run.
            const bool ok = sub.charLeaf ? CharLeaf(sub, text, pos, end, n)
                                         : !(sub.quiet && !sub.mayEmpty && sub.CannotStart(text, pos, end)) &&
                                               Run(child.op, text, pos, end, n);
            if (k == 0) flag = ok;
            if (child.link == QPL_ALTERNATIVE) {
                if (ok) {
                    flag = true;
                    if (n > best) best = n;
                }
            } else {
                if (!ok) return false;
                pos += n;
                total += n;
            }
        }
        // A best of 0 with the flag set is a success: an alternative matched without consuming
        // anything.
        if (op.alternation) {
            length = best;
            return flag;
        }
        length = total;
        return true;
    }

    // Matches a composite or replays what it did at the same place. A failed match is remembered
    // too, with the actions that ran before it failed, because matching it again would have called
    // them again. The key holds the text pointer as well, since an action may match a different
    // text within the same generation.
    bool Remembered(const Op& op, std::u16string_view text, int start, int end, int& length) {
        Memo& memo = m_memo[static_cast<size_t>(op.memo)];
        for (int way = 0; way < kMemoWays; ++way) {
            const MemoKey& key = memo.keys[way];
            if (key.generation != g_nGeneration || key.start != start || key.end != end || key.text != text.data())
                continue;
            // Copied out before the replay, since an action that matches again may overwrite this
            // entry.
            const bool ok = key.ok;
            length = key.length;
            const std::vector<LoggedAction>& actions = memo.actions[way];
            if (actions.empty()) return ok;
            // The actions go on the log first: the entry may be overwritten
            // by the matches that the actions run.
            const size_t first = g_log.size();
            g_log.insert(g_log.end(), actions.begin(), actions.end());
            const size_t last = g_log.size();
            // The log may be reallocated while an action matches, so the loop goes by index and
            // copies the entry first. The resize drops what nested matches logged but keeps the
            // replayed entries, which an enclosing part still has to record as its own.
            for (size_t i = first; i < last; ++i) {
                const LoggedAction call = g_log[i];
                call.action(text, call.start, call.length);
                g_log.resize(last);
            }
            return ok;
        }
        // Whatever stands on the log beyond this mark after Composite returns was called by this
        // part, including replays of smaller parts inside it.
        const size_t first = g_log.size();
        const bool ok = Composite(op, text, start, end, length);
        // Read only after Composite, because an action run there may match this same part and move
        // next on.
        const int way = memo.next;
        memo.next = (way + 1) % kMemoWays;
        MemoKey& key = memo.keys[way];
        key.generation = g_nGeneration;
        key.text = text.data();
        key.start = start;
        key.end = end;
        key.length = ok ? length : 0;
        key.ok = ok;
        memo.actions[way].assign(g_log.begin() + static_cast<std::ptrdiff_t>(first), g_log.end());
        return ok;
    }

    // Children stand before their parents. The operations, child lists, leaves and exclusions are
    // fixed once the constructor is done.
    std::vector<Op> m_ops;
    std::vector<Child> m_children;
    std::vector<QPatternNode> m_leaves;
    std::vector<std::u16string> m_exclusions;
    // Changes during matching, and copies of a sealed node share it through their common program.
    std::vector<Memo> m_memo;
    uint32_t m_nRoot = 0;
};

// Classifies by length and outer brackets, and the lengths matter: "[ab]" is a set, but "[a]" is
// too short and becomes a literal of three characters. "[[ab]]" is a word list, while "[[a]]" has
// an inner part of only three characters and becomes the set '[', 'a', ']'.
QPatternNode::QPatternNode(std::u16string_view text, std::u16string_view exclusion)
    : m_strExclusion(exclusion) {
    const size_t n = text.size();
    if (n == 0) {
        m_nElement = QPE_COMPOSITE;
    } else if (n == 1) {
        m_nElement = QPE_CHARACTER;
        m_strText = text;
    } else if (n > 3 && text.front() == u'[' && text.back() == u']') {
        std::u16string_view inner = text.substr(1, n - 2);
        if (inner.size() > 3 && inner.front() == u'[' && inner.back() == u']') {
            m_nElement = QPE_WORDS;
            m_strText = inner.substr(1, inner.size() - 2);
        } else {
            m_nElement = QPE_SET;
            m_strText = inner;
        }
    } else if (n == 5 && text.front() == u'{' && text.back() == u'}') {
        m_nElement = QPE_GROUP;
        m_strText = text.substr(1, 3);
    } else if (n > 3 && text.front() == u'(' && text.back() == u')') {
        m_nElement = QPE_CLASS;
        m_strText = text.substr(1, n - 2);
    } else {
        m_nElement = QPE_LITERAL;
        m_strText = text;
    }
    Prepare();
}

void QPatternNode::Prepare() {
    if (m_nElement == QPE_SET) {
        for (char16_t c : m_strText) {
            if (c == 0) continue;  // the terminator is never a member
            if (c < 128) {
                m_asciiBits[c >> 6] |= uint64_t{1} << (c & 63);
            } else if (m_wideMembers.find(c) == std::u16string::npos) {
                m_wideMembers.push_back(c);
            }
        }
    } else if (m_nElement == QPE_WORDS) {
        size_t from = 0;
        // The piece after the last comma is always added, so a text without commas gives one word
        // and a trailing comma gives an empty one. For "ab,c" the comma is at 2, which yields
        // "ab", and the rest from 3 yields "c".
        while (true) {
            size_t comma = m_strText.find(u',', from);
            if (comma == std::u16string::npos) {
                m_words.push_back(m_strText.substr(from));
                break;
            }
            m_words.push_back(m_strText.substr(from, comma - from));
            from = comma + 1;
        }
    }
}

// Plain membership without the negate modifier, which callers apply by comparing. Code 0 is thus
// not in a set, but a negated set accepts it.
bool QPatternNode::Belongs(char16_t c) const {
    switch (m_nElement) {
        case QPE_CHARACTER:
            return c == m_strText[0];
        case QPE_SET:
            if (c == 0) return false;
            if (c < 128) return (m_asciiBits[c >> 6] >> (c & 63)) & 1;
            return m_wideMembers.find(c) != std::u16string::npos;
        case QPE_CLASS:
            // "ascii" is the only class; an unknown class holds nothing.
            return m_strText == u"ascii" && c < 128;
        default:
            return false;
    }
}

// Whether a literal or one of the words stands at start inside the region,
// and how long it is.
bool QPatternNode::MatchesHere(std::u16string_view text, int start, int end, int& length) const {
    auto fits = [&](const std::u16string& word) {
        // The bound is the region's end, so a word that fits the text but crosses the end does not
        // match.
        const int n = static_cast<int>(word.size());
        return start + n <= end && text.compare(static_cast<size_t>(start), word.size(), word) == 0;
    };
    if (m_nElement == QPE_LITERAL) {
        if (!fits(m_strText)) return false;
        length = static_cast<int>(m_strText.size());
        return true;
    }
    // The first fit wins, not the longest: "in,int" on "int" gives 2. A longer word must stand
    // before its own prefix.
    for (const std::u16string& word : m_words) {
        if (fits(word)) {
            length = static_cast<int>(word.size());
            return true;
        }
    }
    return false;
}

int QPatternNode::Match(std::u16string_view text, int start, int end) {
    // Lives until after the action call, so matches started by the action count as nested.
    DepthScope scope;
    const int size = static_cast<int>(text.size());
    if (end == 0 || end > size) end = size;
    int length = 0;
    bool ok = false;
    // start may equal end, so that repeated and empty parts can still succeed at the end of the
    // text. A start outside the region fails without reading a character.
    if (start >= 0 && start <= end) {
        // Both branches do the element step alone; exclusion, status and action below are common
        // to them.
        ok = m_pProgram ? m_pProgram->Element(text, start, end, length) : MatchElement(text, start, end, length);
    }
    if (ok && !m_strExclusion.empty() && Excluded(text, start, length, m_strExclusion)) ok = false;
    if (!ok) length = 0;
    m_nStatus = ok ? QPS_MATCHED : QPS_FAILED;
    if (ok && m_pAction) {
        CallAction(m_pAction, text, start, length);
        // The action may have matched this very node again.
        m_nStatus = QPS_MATCHED;
    }
    return length;
}

// Tests the node's own pattern without its exclusion or action. The length is meaningful only on
// success; on failure it may be left unset, and Match and Run put it to 0.
bool QPatternNode::MatchElement(std::u16string_view text, int start, int end, int& length) {
    ++s_nSteps;
    const bool negate = (m_nModifiers & QPM_NEGATE) != 0;
    const bool repeat = (m_nModifiers & QPM_REPEAT) != 0;
    switch (m_nElement) {
        case QPE_CHARACTER:
        case QPE_SET:
        case QPE_CLASS: {
            if (repeat) {
                int p = start;
                while (p < end && Belongs(text[p]) != negate) ++p;
                length = p - start;
                return true;
            }
            if (start < end && Belongs(text[start]) != negate) {
                length = 1;
                return true;
            }
            return false;
        }
        case QPE_LITERAL:
        case QPE_WORDS: {
            int n = 0;
            if (!negate && !repeat) {
                if (!MatchesHere(text, start, end, n)) return false;
                length = n;
                return true;
            }
            // The grammars never modify literals or word lists. Negated: one
            // character where none of them stands; repeated: the longest run
            // of them (or, negated, of characters where none stands).
            int p = start;
            if (!repeat) {
                if (p >= end || MatchesHere(text, p, end, n)) return false;
                length = 1;
                return true;
            }
            while (p < end) {
                const bool here = MatchesHere(text, p, end, n);
                if (negate) {
                    if (here) break;
                    ++p;
                } else {
                    // An empty word fits without moving p, so going on would loop forever.
                    if (!here || n == 0) break;
                    p += n;
                }
            }
            length = p - start;
            return true;
        }
        case QPE_GROUP: {
            const char16_t open = m_strText[0];
            const char16_t close = m_strText[1];
            const char16_t escape = m_strText[2];
            if (start >= end || text[start] != open) return false;
            // The opening character is already counted. On "(a(b)c)" the counts go to 2 opens,
            // then 1 close, and meet at 2 on the last character, where p is 6 and the length 7. An
            // unclosed group fails at the region's end.
            int opens = 1;
            int closes = 0;
            int p = start + 1;
            while (p < end) {
                const char16_t c = text[p];
                // Tested first, so an escaped bracket is not counted. The jump may pass the end,
                // which ends the loop as a failure.
                if (c == escape) {
                    p += 2;
                    continue;
                }
                // Tested before the opening character, so a group with the same character on both
                // sides, such as a quote, closes at its second one.
                if (c == close) {
                    ++closes;
                } else if (c == open) {
                    ++opens;
                }
                if (opens == closes) {
                    length = p - start + 1;
                    return true;
                }
                ++p;
            }
            return false;
        }
        case QPE_COMPOSITE:
        default:
            return MatchComposite(text, start, end, length);
    }
}

// Any change here needs the same change in QPatternProgram::Pass, or sealed and plain matching
// would differ.
bool QPatternNode::MatchPass(std::u16string_view text, int start, int end, int& length) {
    length = 0;
    if (m_children.empty()) return true;
    const bool alternation = m_children.front().m_nLink == QPL_ALTERNATIVE;
    bool flag = false;
    int best = 0;
    int pos = start;
    int total = 0;
    for (size_t i = 0; i < m_children.size(); ++i) {
        QPatternNode& child = m_children[i];
        // Match has already replaced an end of 0 by the text size, so the child cannot mistake a
        // real region end for "the whole text".
        const int n = child.Match(text, pos, end);
        // The status is read right after the match; the child's Match set it
        // last, after its action.
        const bool ok = child.m_nStatus == QPS_MATCHED;
        if (i == 0) flag = ok;
        if (child.m_nLink == QPL_ALTERNATIVE) {
            if (ok) {
                flag = true;
                if (n > best) best = n;
            }
        } else {
            if (!ok) return false;
            pos += n;
            total += n;
        }
    }
    if (alternation) {
        length = best;
        return flag;
    }
    length = total;
    return true;
}

bool QPatternNode::MatchComposite(std::u16string_view text, int start, int end, int& length) {
    if (!(m_nModifiers & QPM_REPEAT)) return MatchPass(text, start, end, length);
    int total = 0;
    int pos = start;
    while (true) {
        int n = 0;
        if (!MatchPass(text, pos, end, n)) break;
        // A pass that consumed nothing would repeat forever.
        if (n == 0) break;
        pos += n;
        total += n;
    }
    length = total;
    return true;
}

void SealPattern(QPatternNode& root) {
    // Dropped before the new form is built, so if building throws, the node is left unsealed and
    // not with an outdated form. Copies that share the old form keep it.
    root.m_pProgram.reset();
    root.m_pProgram = std::make_shared<QPatternProgram>(root);
}

QPatternNode* PatternOr(const QPatternNode& a, const QPatternNode& b) {
    // Order matters even though the longest wins: a is tried first, so its actions run before
    // those of b.
    return PatternList(QPL_ALTERNATIVE, {&a, &b});
}

QPatternNode* PatternThen(const QPatternNode& a, const QPatternNode& b) {
    return PatternList(QPL_SEQUENCE, {&a, &b});
}

QPatternNode* PatternList(int mode, std::initializer_list<const QPatternNode*> items) {
    auto node = std::make_unique<QPatternNode>();
    const uint8_t link = mode == 1 ? QPL_ALTERNATIVE : QPL_SEQUENCE;
    for (const QPatternNode* item : items) {
        if (!item) break;
        // A deep copy of the subtree, but a sealed operand's copy still shares its compiled form,
        // which the plain parent then uses through the child's Match.
        node->m_children.push_back(*item);
        // Set on the copy, so one operand can serve in both alternations and sequences.
        node->m_children.back().m_nLink = link;
    }
    return Register(std::move(node));
}

// A sealed operand's compiled form does not know the new modifier.
QPatternNode* PatternNot(const QPatternNode& a) {
    auto node = std::make_unique<QPatternNode>(a);
    // The bit is set and not toggled, so negating a negated pattern leaves it negated.
    node->m_nModifiers |= QPM_NEGATE;
    node->m_pProgram.reset();
    return Register(std::move(node));
}

QPatternNode* PatternRepeat(const QPatternNode& a) {
    auto node = std::make_unique<QPatternNode>(a);
    // The copy keeps the action and the exclusion, which now apply once to the whole run and not
    // to each repetition.
    node->m_nModifiers |= QPM_REPEAT;
    node->m_pProgram.reset();
    return Register(std::move(node));
}

// Pointers returned by the combinators dangle after this; nodes copied out by value live on.
void ReleasePatterns() { Registry().clear(); }

size_t GetPatternRegistrySize() { return Registry().size(); }

}  // namespace zelk
