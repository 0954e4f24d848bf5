/*
 * Computes edits of an HTML text without touching a control: each edit function reads a
 * QTextState, which is a text with its selection, and returns a QTextEdit that ApplyTextEdit then
 * carries out. Key chords and tag buttons are looked up in constant tables, and the command found
 * is passed to RunTextCommand. Positions count UTF-16 units in text with "\n" line ends, so text
 * from the model passes through ToControlText first and goes back through ToModelText. The
 * remaining functions work out page positions, file names and template descriptions. Nothing here
 * keeps state between calls.
 */
#include "forms/QHtmlTextOperations.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace zelk {

namespace {

// Positions are int in QTextState, so lengths are brought to int here and compare without mixing
// signs.
int Size(std::u16string_view text) { return static_cast<int>(text.size()); }

// The selection, kept inside the text and in order.
std::pair<int, int> Selection(const QTextState& state) {
    // Both ends are clamped before they are swapped: 9 and 2 in a text of 5 characters become 5
    // and 2, then 2 and 5. An empty text gives 0 and 0.
    const int nLength = Size(state.text);
    int nStart = std::clamp(state.nStart, 0, nLength);
    int nEnd = std::clamp(state.nEnd, 0, nLength);
    if (nStart > nEnd) std::swap(nStart, nEnd);
    return {nStart, nEnd};
}

// The result is a view into state.text, so it is valid only as long as that text is neither
// changed nor destroyed.
std::u16string_view Selected(const QTextState& state) {
    const auto [nStart, nEnd] = Selection(state);
    return std::u16string_view(state.text).substr(static_cast<std::size_t>(nStart),
                                                  static_cast<std::size_t>(nEnd - nStart));
}

std::u16string ReplaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to) {
    // An empty search text is found at every position without moving forward, so the loop below
    // would not end.
    if (from.empty()) return std::u16string(text);
    std::u16string out;
    std::size_t nAt = 0;
    // The search goes on behind the match in the source and does not look at what was put in. So
    // "&" can become "&amp;" without its own "&" being replaced again: "a&b" gives "a&amp;b".
    for (std::size_t nFound; (nFound = text.find(from, nAt)) != std::u16string_view::npos; nAt = nFound + from.size()) {
        out.append(text.substr(nAt, nFound - nAt));
        out.append(to);
    }
    out.append(text.substr(nAt));
    return out;
}

// The inserted strings carry the model's "\r\n".
std::u16string Control(std::u16string_view text) { return ToControlText(text); }

// The second and third numbers are the group and the index within it, the pair that
// FindPlainTagCommand and IsEscapeCommand also take, so an entry moved here has to move there too.
// Entries of one group stand in index order, and GetGroupCommands hands them out in that order.
// The array length is fixed by kTagCommandCount: with too many entries it does not compile, with
// too few the rest is filled with default entries.
constexpr std::array<QTagCommandInfo, kTagCommandCount> kTagCommands = {{
    {3, 0, 0, u"<span>-</span>\r\n選択範囲を span タグで囲みます。\r\n\r\n span\r\nスタイルの部分的指定(inline要素)"},
    {4, 0, 1, u"<div>-</div>\r\n選択範囲を div タグで囲みます。\r\n\r\n div\r\nスタイルの部分的指定(block要素)"},
    {0, 1, 0, u"<br>\r\nカーソル位置へ br タグを挿入します。\r\n\r\n br\r\nテキストの改行を指定します。"},
    {1, 1, 1, u"<nobr>-</nobr>\r\n選択範囲を nobr タグで囲みます。\r\n\r\n nobr\r\nテキストの改行をしないよう指定します。"},
    {2, 1, 2, u"<p>-</p>\r\n選択範囲を p タグで囲みます。\r\n\r\n p\r\nテキストの段落を指定します。(block要素)"},
    {5, 1, 3, u"<pre>-</pre>\r\n選択範囲を pre タグで囲みます。\r\n\r\n pre\r\nテキストの内容を整形済みテキストとして表示します。(block要素)"},
    {12, 2, 0, u"<font>-</font>\r\n選択範囲を font タグで囲みます。\r\n\r\n font\r\nフォントの種類・色・大きさ を指定します。"},
    {13, 2, 1, u"<tt>-</tt>\r\n選択範囲を tt タグで囲みます。\r\n\r\n tt\r\nテキスト等幅フォントで表示するよう指定します。"},
    {6, 3, 0, u"<b>-</b>\r\n選択範囲を b タグで囲みます。\r\n\r\n b\r\nテキストを太字で表示します。\r\n通常は <em> や <strong> を使用します。"},
    {7, 3, 1, u"<i>-</i>\r\n選択範囲を i タグで囲みます。\r\n\r\n i\r\nテキストをイタリックで表示します。"},
    {8, 3, 2, u"<u>-</u>\r\n選択範囲を u タグで囲みます。\r\n\r\n u\r\nテキストにアンダーラインを付けます。"},
    {9, 3, 3, u"<s>-</s>\r\n選択範囲を s タグで囲みます。\r\n\r\n s\r\nテキストに打ち消し線を付けます。\r\n通常は <del> を使用します。"},
    {26, 3, 4, u"<sup>-</sup>\r\n選択範囲を sup タグで囲みます。\r\n\r\n sup\r\nテキストを上付き文字として表示します。"},
    {27, 3, 5, u"<sub>-</sub>\r\n選択範囲を sub タグで囲みます。\r\n\r\n sub\r\nテキストを下付き文字として表示します。"},
    {10, 4, 0, u"<em>-</em>\r\n選択範囲を em タグで囲みます。\r\n\r\n em\r\nテキストが強調表示されるよう提示します。"},
    {11, 4, 1, u"<strong>-</strong>\r\n選択範囲を strong タグで囲みます。\r\n\r\n strong\r\nテキストをより強く強調表示されるよう提示します。"},
    {19, 4, 2, u"<code>-</code>\r\n選択範囲を code タグで囲みます。\r\n\r\n code\r\nテキストがプログラムのコードとして表示されるよう提示します。"},
    {20, 4, 3, u"<var>-</var>\r\n選択範囲を var タグで囲みます。\r\n\r\n var\r\nテキストが変数や引数として表示されるよう提示します。"},
    {21, 4, 4, u"<samp>-</samp>\r\n選択範囲を samp タグで囲みます。\r\n\r\n samp\r\nテキストが、何かの出力サンプルとして表示されるよう提示します。"},
    {22, 4, 5, u"<q>-</q>\r\n選択範囲を q タグで囲みます。\r\n\r\n q\r\nテキストが短めの引用文として表示されるよう提示します。"},
    {23, 4, 6, u"<blockquote>-</blockquote>\r\n選択範囲を blockquote タグで囲みます。\r\n\r\n blockquote\r\nテキストが長い引用文として表示されるよう提示します。"},
    {24, 4, 7, u"<del>-</del>\r\n選択範囲を del タグで囲みます。\r\n\r\n del\r\nテキストが既に削除された内容として表示されるよう提示します。\r\n通常は打ち消し線で表示されます。"},
    {25, 4, 8, u"<ins>-</ins>\r\n選択範囲を ins タグで囲みます。\r\n\r\n ins\r\nテキストが新たに追加された内容として表示されるよう提示します。"},
    {17, 5, 0, u"<ul>-</ul>\r\n選択範囲を ul タグで囲みます。\r\n改行されている行は li タグで囲まれます。\r\n\r\n ul\r\n順序の無いリストとして表示します。"},
    {18, 5, 1, u"<ol>-</ol>\r\n選択範囲を ol タグで囲みます。\r\n改行されている行は li タグで囲まれます。\r\n\r\n ol\r\n順序ありのリストとして表示します。"},
    {16, 6, 0, u"<table>-</table>\r\nテーブルを作成します。\r\n\r\n table\r\nテーブルを作成します。"},
    {14, 7, 0, u"<a href=\"\">-</a>\r\n指定範囲を a (href)タグで囲みます。\r\n\r\n a\r\nアンカーテキストでリンク先等を指定します。"},
    {15, 8, 0, u"<img src=\"-\">\r\n指定範囲を img タグのソースとして囲みます。\r\n\r\n img\r\n画像を表示します。"},
    {28, 9, 0, u"< > → &gt; &lt; 変換\r\n選択範囲の \"<\" \">\" を ＆gt; ＆lt; へ変換します。"},
    {29, 9, 1, u"space → ＆nbsp; 変換\r\n選択範囲の \" \" を ＆nbsp; へ変換します。"},
    {30, 9, 2, u"\" → ＆quot; 変換\r\n選択範囲の \" を ＆quot; へ変換します。"},
    {31, 9, 3, u"＆ → ＆amp; 変換\r\n選択範囲の ＆ を ＆amp; へ変換します。"},
    {32, 9, 4, u"\\ → ＆yen; 変換\r\n選択範囲の \\ を ＆yen; へ変換します。"},
    {33, 9, 5, u"全て変換\r\n選択範囲の < > space \" ＆ \\ を TAGへ変換します。"},
}};

using Step = std::pair<std::u16string_view, std::u16string_view>;
// "&" has to come first. Each step works on the result of the one before, so a later "&" step
// would turn the "&lt;" already made from "<" into "&amp;lt;".
constexpr std::array<Step, 6> kAllEscapes = {{
    {u"&", u"&amp;"}, {u"<", u"&lt;"}, {u">", u"&gt;"}, {u" ", u"&nbsp;"}, {u"\"", u"&quot;"}, {u"\\", u"&yen;"},
}};

// One key with or without Shift and the command it runs. The texts may hold "\r\n", since the edit
// functions convert them when the command is run.
struct ChordEntry {
    bool bShift;
    QChordKey key;
    QTextCommand command;
};

// Shift matters only for the three chords that have a Shift form.
constexpr std::array<ChordEntry, 14> kChords = {{
    {true, QChordKey::Enter, {QTextCommand::Insert, u"<br clear=\"all\">\r\n", u""}},
    {true, QChordKey::C, {QTextCommand::Wrap, u"<p align=\"center\">", u"</p>\r\n"}},
    {true, QChordKey::P, {QTextCommand::Insert, u"</p>\r\n<p>", u""}},
    {false, QChordKey::Enter, {QTextCommand::Insert, u"<br>\r\n", u""}},
    {false, QChordKey::Space, {QTextCommand::Insert, u"&nbsp;", u""}},
    {false, QChordKey::Two, {QTextCommand::Insert, u"&quot;", u""}},
    {false, QChordKey::Six, {QTextCommand::Insert, u"&amp;", u""}},
    {false, QChordKey::B, {QTextCommand::Wrap, u"<blockquote>", u"</blockquote>\r\n"}},
    {false, QChordKey::D, {QTextCommand::Wrap, u"<div class=\"\">", u"</div>"}},
    {false, QChordKey::P, {QTextCommand::Wrap, u"<p>", u"</p>"}},
    {false, QChordKey::S, {QTextCommand::Wrap, u"<span class=\"\">", u"</span>"}},
    {false, QChordKey::Comma, {QTextCommand::Insert, u"&lt;", u""}},
    {false, QChordKey::Period, {QTextCommand::Insert, u"&gt;", u""}},
    {false, QChordKey::Yen, {QTextCommand::Insert, u"&yen;", u""}},
}};

struct PlainTag {
    int nGroup;
    int nIndex;
    QTextCommand command;
};

// Covers groups 1 to 4, where a fixed insertion or a fixed pair of tags is enough. For the other
// groups FindPlainTagCommand finds nothing, and the caller has to handle them in another way.
constexpr std::array<PlainTag, 21> kPlainTags = {{
    {1, 0, {QTextCommand::Insert, u"<br>", u""}},
    {1, 1, {QTextCommand::Wrap, u"<nobr>", u"</nobr>"}},
    {1, 2, {QTextCommand::Wrap, u"<p>", u"</p>"}},
    {1, 3, {QTextCommand::Wrap, u"<pre>", u"</pre>"}},
    {2, 0, {QTextCommand::Wrap, u"<font>", u"</font>"}},
    {2, 1, {QTextCommand::Wrap, u"<tt>", u"</tt>"}},
    {3, 0, {QTextCommand::Wrap, u"<b>", u"</b>"}},
    {3, 1, {QTextCommand::Wrap, u"<i>", u"</i>"}},
    {3, 2, {QTextCommand::Wrap, u"<u>", u"</u>"}},
    {3, 3, {QTextCommand::Wrap, u"<s>", u"</s>"}},
    {3, 4, {QTextCommand::Wrap, u"<sup>", u"</sup>"}},
    {3, 5, {QTextCommand::Wrap, u"<sub>", u"</sub>"}},
    {4, 0, {QTextCommand::Wrap, u"<em>", u"</em>"}},
    {4, 1, {QTextCommand::Wrap, u"<strong>", u"</strong>"}},
    {4, 2, {QTextCommand::Wrap, u"<code>", u"</code>"}},
    {4, 3, {QTextCommand::Wrap, u"<var>", u"</var>"}},
    {4, 4, {QTextCommand::Wrap, u"<samp>", u"</samp>"}},
    {4, 5, {QTextCommand::Wrap, u"<q>", u"</q>"}},
    {4, 6, {QTextCommand::Wrap, u"<blockquote>", u"</blockquote>"}},
    {4, 7, {QTextCommand::Wrap, u"<del>", u"</del>"}},
    {4, 8, {QTextCommand::Wrap, u"<ins>", u"</ins>"}},
}};

constexpr std::array<std::u16string_view, 6> kToolBarTips = {
    u"カット\r\n選択テキストをカットしてクリップボードへコピーします。",
    u"コピー\r\n選択テキストをクリップボードへコピーします。",
    u"ペースト\r\nクリップボードからテキストを貼り付けます。",
    u"リンク挿入\r\n圧縮ファイル や ページ、コンテンツ へのリンクを作成します。",
    u"画像挿入\r\n画像を挿入します。",
    u"ファイルの登録\r\n画像や、圧縮ファイル 等を登録します。",
};

// Runs in parallel with kUserFieldNames: one index gives the short label and the full name of the
// same field, so the two must keep the same order.
constexpr std::array<std::u16string_view, kUserFieldCount> kUserFieldLabels = {
    u"商品紹介１", u"商品紹介２", u"商品紹介３", u"キーワード"};
constexpr std::array<std::u16string_view, kUserFieldCount> kUserFieldNames = {
    u"ユーザー商品紹介１", u"ユーザー商品紹介２", u"ユーザー商品紹介３", u"ユーザー商品キーワード１"};

}  // namespace

// Turns "\r\n" and a single "\r" into one "\n" and keeps a "\n" as it is: "a\r\nb\rc\nd" becomes
// "a\nb\nc\nd". The check of the next index keeps a "\r" at the very end from reading past the
// text.
std::u16string ToControlText(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            out += u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The text goes through ToControlText first, so a "\r\n" already there does not become "\r\r\n",
// and calling this twice gives the same result as once. The reserve leaves room for one line break
// in 16 characters; more of them just make the string grow.
std::u16string ToModelText(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size() + text.size() / 16);
    for (const char16_t c : ToControlText(text)) {
        if (c == u'\n') out += u'\r';
        out += c;
    }
    return out;
}

// Clamps the edit to the text it meets, so one computed for a longer text cannot reach past the
// end. nTo is clamped from nFrom upwards, which keeps the replaced length from being negative. The
// new selection is measured against the length after the replacement, because it may lie inside
// the inserted text.
void ApplyTextEdit(QTextState& state, const QTextEdit& edit) {
    if (!edit.bChanges) return;
    const int nLength = Size(state.text);
    const int nFrom = std::clamp(edit.nFrom, 0, nLength);
    const int nTo = std::clamp(edit.nTo, nFrom, nLength);
    state.text.replace(static_cast<std::size_t>(nFrom), static_cast<std::size_t>(nTo - nFrom), edit.replacement);
    const int nNewLength = Size(state.text);
    state.nStart = std::clamp(edit.nSelStart, 0, nNewLength);
    state.nEnd = std::clamp(edit.nSelEnd, state.nStart, nNewLength);
}

// Inserts behind the selection and leaves the selected text in place: in "abcd" with 1 to 3
// selected, "<br>" gives "abc<br>d" and the caret goes to 7.
QTextEdit InsertTextEdit(const QTextState& state, std::u16string_view text) {
    const int nEnd = Selection(state).second;
    const std::u16string inserted = Control(text);
    QTextEdit edit;
    edit.bChanges = true;
    edit.nFrom = nEnd;
    edit.nTo = nEnd;
    edit.replacement = inserted;
    // The caret is put at 1 or later, but the limit below wins: when the text and the insertion
    // are both empty, it stays at 0.
    const int nCaret = std::max(1, nEnd + Size(inserted));
    edit.nSelStart = edit.nSelEnd = std::min(nCaret, Size(state.text) + Size(inserted));
    return edit;
}

// With nothing selected the two tags are inserted together and the caret lands behind the closing
// one. Otherwise "abcd" with 1 to 3 selected and wrapped in "<b>" and "</b>" gives "a<b>bc</b>d",
// with the caret at 3 + 3 + 4 = 10, behind the closing tag.
QTextEdit WrapSelectionEdit(const QTextState& state, std::u16string_view open, std::u16string_view close) {
    const auto [nStart, nEnd] = Selection(state);
    const std::u16string openText = Control(open);
    const std::u16string closeText = Control(close);
    if (nStart == nEnd) return InsertTextEdit(state, openText + closeText);
    QTextEdit edit;
    edit.bChanges = true;
    edit.nFrom = nStart;
    edit.nTo = nEnd;
    edit.replacement = openText + std::u16string(Selected(state)) + closeText;
    edit.nSelStart = edit.nSelEnd = nEnd + Size(openText) + Size(closeText);
    return edit;
}

// Makes an item of each selected line: "a\nb" with the usual list tags becomes
// "<ul>\n<li>a</li>\n<li>b</li>\n</ul>", with the caret behind it. Without a selection a single
// empty item is inserted with no line breaks added. The item tags are used as given, without
// converting line ends, so they should hold no "\r".
QTextEdit InsertListEdit(const QTextState& state, std::u16string_view open, std::u16string_view itemOpen,
                         std::u16string_view itemClose, std::u16string_view close) {
    const auto [nStart, nEnd] = Selection(state);
    const std::u16string openText = Control(open);
    const std::u16string closeText = Control(close);
    if (nStart == nEnd) return InsertTextEdit(state, openText + std::u16string(itemOpen) + std::u16string(itemClose) + closeText);

    std::vector<std::u16string_view> lines;
    const std::u16string_view selected = Selected(state);
    for (std::size_t nAt = 0;;) {
        const std::size_t nBreak = selected.find(u'\n', nAt);
        lines.push_back(selected.substr(nAt, nBreak == std::u16string_view::npos ? std::u16string_view::npos : nBreak - nAt));
        if (nBreak == std::u16string_view::npos) break;
        nAt = nBreak + 1;
    }
    // A selection that ends in a line break leaves an empty last piece, which would become an
    // empty item. Blank lines further up do stay as items. back() is valid, because the loop adds
    // a piece before it can end.
    if (lines.back().empty()) lines.pop_back();

    std::u16string replacement = openText + u"\n";
    for (const std::u16string_view line : lines) {
        replacement += itemOpen;
        replacement += line;
        replacement += itemClose;
        replacement += u'\n';
    }
    replacement += closeText;
    QTextEdit edit;
    edit.bChanges = true;
    edit.nFrom = nStart;
    edit.nTo = nEnd;
    // The length has to be read before the string is moved from on the next line.
    edit.nSelStart = edit.nSelEnd = nStart + Size(replacement);
    edit.replacement = std::move(replacement);
    return edit;
}

QTextEdit ReplaceInSelectionEdit(const QTextState& state, std::u16string_view from, std::u16string_view to) {
    const std::pair<std::u16string_view, std::u16string_view> step[] = {{from, to}};
    return ChainReplacements(state, step);
}

// Runs the steps in the order given, each on the result of the one before, and leaves the whole
// new text selected so that a further command can work on it. "a < b" run through kAllEscapes
// grows from 5 to 18 characters, and the selection end moves along. With nothing selected the edit
// comes back with no change set. The views in steps need to live only during the call.
QTextEdit ChainReplacements(const QTextState& state,
                            std::span<const std::pair<std::u16string_view, std::u16string_view>> steps) {
    const auto [nStart, nEnd] = Selection(state);
    QTextEdit edit;
    if (nStart == nEnd) return edit;
    std::u16string text(Selected(state));
    for (const auto& [from, to] : steps) text = ReplaceAll(text, from, to);
    edit.bChanges = true;
    edit.nFrom = nStart;
    edit.nTo = nEnd;
    edit.nSelStart = nStart;
    edit.nSelEnd = nStart + Size(text);
    edit.replacement = std::move(text);
    return edit;
}

QTextEdit EscapeAllEdit(const QTextState& state) { return ChainReplacements(state, kAllEscapes); }

// An exact match is tried first, so Shift with P gives its own text, while Shift with B falls back
// to the plain blockquote. The fallback does not work the other way: C has just a Shift form, so C
// without Shift finds nothing.
QTextCommand FindKeyChord(bool bShift, QChordKey key) {
    for (const ChordEntry& entry : kChords)
        if (entry.bShift == bShift && entry.key == key) return entry.command;
    // A Shift chord without a Shift form of its own acts as the plain one.
    if (bShift)
        for (const ChordEntry& entry : kChords)
            if (!entry.bShift && entry.key == key) return entry.command;
    return {};
}

// Insert uses the first text alone; Wrap uses both. For None a default edit is returned.
QTextEdit RunTextCommand(const QTextState& state, const QTextCommand& command) {
    switch (command.kind) {
    case QTextCommand::Insert: return InsertTextEdit(state, command.first);
    case QTextCommand::Wrap: return WrapSelectionEdit(state, command.first, command.second);
    case QTextCommand::None: break;
    }
    return {};
}

// The span points at constant data that lasts as long as the program, so the caller may keep it.
std::span<const QTagCommandInfo> GetTagCommands() { return kTagCommands; }

std::vector<QTagCommandInfo> GetGroupCommands(int nGroup) {
    std::vector<QTagCommandInfo> out;
    for (const QTagCommandInfo& info : kTagCommands)
        if (info.nGroup == nGroup) out.push_back(info);
    return out;
}

QTextCommand FindPlainTagCommand(int nGroup, int nIndex) {
    for (const PlainTag& tag : kPlainTags)
        if (tag.nGroup == nGroup && tag.nIndex == nIndex) return tag.command;
    return {};
}

// The range has to agree with the cases of RunEscapeCommand and with the entries of group 9 in
// kTagCommands.
bool IsEscapeCommand(int nGroup, int nIndex) { return nGroup == 9 && nIndex >= 0 && nIndex <= 5; }

QTextEdit RunEscapeCommand(const QTextState& state, int nIndex) {
    // The order of these two does not matter, since neither replacement contains "<" or ">".
    static constexpr std::array<Step, 2> kAngles = {{{u"<", u"&lt;"}, {u">", u"&gt;"}}};
    switch (nIndex) {
    case 0: return ChainReplacements(state, kAngles);
    case 1: return ReplaceInSelectionEdit(state, u" ", u"&nbsp;");
    case 2: return ReplaceInSelectionEdit(state, u"\"", u"&quot;");
    case 3: return ReplaceInSelectionEdit(state, u"&", u"&amp;");
    case 4: return ReplaceInSelectionEdit(state, u"\\", u"&yen;");
    case 5: return EscapeAllEdit(state);
    default: return {};
    }
}

std::u16string_view ToolBarTip(int nIndex) {
    return nIndex >= 0 && nIndex < static_cast<int>(kToolBarTips.size()) ? kToolBarTips[std::size_t(nIndex)]
                                                                          : std::u16string_view();
}

// Counts up to the highest page number, including pages in between that hold nothing: entries on
// pages 0, 0 and 3 give 4. The entries may be in any order here.
int CountPlacedPages(const QPlacementList& placements) {
    if (placements.empty()) return 0;
    std::int32_t nHighest = 0;
    for (const auto& [nPage, nPosition] : placements) nHighest = std::max(nHighest, nPage);
    return nHighest + 1;
}

// Finds the entry by its place in the list, not by the page number stored in it, so the list must
// be in page order with each page before the last one full. With 10 per page, page 2 and product 3
// give entry 2 * 10 + 3 = 23. The result is -1 when there is no such entry; the product is taken
// in 64 bits so that it cannot overflow.
int PlacedPosition(const QPlacementList& placements, int nPerPage, int nPage, int nProduct) {
    if (nPerPage < 0 || nPage < 0 || nProduct < 0) return -1;
    const long long nEntry = static_cast<long long>(nPage) * nPerPage + nProduct;
    if (nEntry >= static_cast<long long>(placements.size())) return -1;
    return placements[static_cast<std::size_t>(nEntry)].second;
}

// Returns the choice unchanged or, if any part is out of range, a default one; parts are not
// corrected singly. The last page may be partly filled, so the overall position is checked too:
// with 3 pages of 10 and 25 products, page 2 accepts product 4 (position 24) but not product 5
// (position 25).
QEditorChoice ValidateEditorChoice(QEditorChoice choice, int nPages, int nPerPage, int nProductCount,
                                   int nFieldCount) {
    const long long nPosition = static_cast<long long>(choice.nPage) * nPerPage + choice.nProduct;
    if (choice.nPage < 0 || choice.nProduct < 0 || choice.nField < 0 || choice.nPage >= nPages ||
        choice.nProduct >= nPerPage || nPosition >= nProductCount || choice.nField >= nFieldCount)
        return {};
    return choice;
}

std::u16string_view UserFieldLabel(int nIndex) {
    return nIndex >= 0 && nIndex < kUserFieldCount ? kUserFieldLabels[std::size_t(nIndex)] : std::u16string_view();
}

std::u16string_view UserFieldName(int nIndex) {
    return nIndex >= 0 && nIndex < kUserFieldCount ? kUserFieldNames[std::size_t(nIndex)] : std::u16string_view();
}

// Two empty lists are equal as well, so the first test is needed to refuse an update when there is
// no last build. The order of the names counts in the comparison.
bool CanUpdateInPlace(const std::vector<std::u16string>& lastBuild, const std::vector<std::u16string>& current) {
    return !lastBuild.empty() && lastBuild == current;
}

// Page 0 keeps the plain name, and page 3 of "item.html" is "item_0003.html". Four digits are a
// minimum, so page 12345 gives "_12345". The match is case-sensitive, and a name without ".html"
// comes back unchanged, the same for every page.
std::u16string PagedFileName(std::u16string_view file, int nPage) {
    std::u16string out(file);
    if (nPage <= 0) return out;
    const std::size_t nDot = out.rfind(u".html");
    if (nDot == std::u16string::npos) return out;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "_%04d.html", nPage);
    std::u16string suffix;
    for (const char* p = buffer; *p; ++p) suffix += static_cast<char16_t>(*p);
    // The 5 is the length of ".html". Whatever follows it is kept, so "a.html#x" on page 2 becomes
    // "a_0002.html#x".
    out.replace(nDot, 5, suffix);
    return out;
}

// WebKit finds an anchor by its name as written in the address, so the
// name carries no "#".
std::u16string InPlacePreviewHtml(std::u16string_view text) {
    // The anchor stands before the text, so a jump to target_content lands at its start.
    std::u16string out = u"<a name=\"target_content\"></a>";
    out += text;
    return out;
}

// Both kinds of slash count, whichever comes last: "blog\\a/b.txt" gives "b.txt". A path without a
// slash is returned whole, and one that ends in a slash gives an empty name.
std::u16string BlogTemplateName(std::u16string_view path) {
    const std::size_t nSlash = path.find_last_of(u"\\/");
    return std::u16string(nSlash == std::u16string_view::npos ? path : path.substr(nSlash + 1));
}

// Takes what stands between the first "description(" and the next ");", without trimming it. Since
// the end mark is two characters, a ")" inside is kept: "description(A (b) c);" gives "A (b) c".
// If either mark is absent the result is empty.
std::u16string BlogTemplateDescription(std::u16string_view text) {
    constexpr std::u16string_view kOpen = u"description(";
    const std::size_t nOpen = text.find(kOpen);
    if (nOpen == std::u16string_view::npos) return {};
    const std::size_t nFrom = nOpen + kOpen.size();
    const std::size_t nClose = text.find(u");", nFrom);
    if (nClose == std::u16string_view::npos) return {};
    return std::u16string(text.substr(nFrom, nClose - nFrom));
}

}  // namespace zelk
