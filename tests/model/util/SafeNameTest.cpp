/*
 * Checks which texts are accepted as a single file or folder name, and that a refusal reaches the
 * user as a warning. RecordingNotifier puts itself in place of the global notifier, collects each
 * message with its style, and restores the previous one when the test ends. Messages add up within
 * a test, so their number also shows that an accepted name sends none.
 */
#include "model/util/SafeName.h"

#include "model/util/QNotifier.h"
#include "model/util/QTextEncoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelk;

namespace {

class RecordingNotifier : public QNotifier {
public:
    // The previous notifier is read in the initialiser, before the body replaces it; the other way
    // round the object would store itself and the destructor would restore a dangling pointer.
    RecordingNotifier() : m_pPrevious(GetNotifier()) { SetNotifier(this); }
    ~RecordingNotifier() override { SetNotifier(m_pPrevious); }
    int ShowMessage(std::u16string_view text, std::u16string_view, unsigned style) override {
        m_messages.emplace_back(text);
        m_styles.push_back(style);
        // Answers as if the user had pressed OK, so the caller goes on without waiting.
        return QID_OK;
    }
    std::vector<std::u16string> m_messages;
    std::vector<unsigned> m_styles;

private:
    QNotifier* m_pPrevious;
};

}  // namespace

// Two adjacent dots are refused anywhere, so "a..b" fails while "a.b.html" passes. Control
// characters are refused beyond ASCII too, as U+0085 shows, and a surrogate is accepted only as
// part of a pair.
TEST(SafeName, OneComponentOnly) {
    struct Case {
        std::u16string name;
        bool safe;
    };
    const Case cases[] = {
        {u"page1", true},
        {u"商品一覧", true},
        {u"a.b.html", true},
        {u".hidden", true},
        {u"a b", true},
        {u"ｆｕｌｌ／width", true},  // U+FF0F is no separator
        {u"\U0001F600", true},       // a surrogate pair
        {u"", false},
        {u".", false},
        {u"..", false},
        {u"a..b", false},
        {u"../x", false},
        {u"x/", false},
        {u"/abs", false},
        {u"a\\b", false},
        {u"..\\..\\etc", false},
        {std::u16string(u"a\0b", 3), false},
        {u"a\tb", false},
        {u"a\nb", false},
        {u"a\x7F", false},
        {u"a\x85", false},
        {std::u16string(1, char16_t(0xD800)), false},            // lone high surrogate
        {std::u16string(1, char16_t(0xDC00)) + u"x", false},     // lone low surrogate
        {u"x" + std::u16string(1, char16_t(0xD83D)) + u"y", false},
    };
    for (const Case& tc : cases) EXPECT_EQ(IsSafePathComponent(tc.name), tc.safe) << WideToUtf8(tc.name);
}

TEST(SafeName, RefusalTellsTheUser) {
    RecordingNotifier notifier;
    EXPECT_TRUE(AcceptSafePathComponent(u"goods", u"フォルダ名"));
    EXPECT_TRUE(notifier.m_messages.empty());

    EXPECT_FALSE(AcceptSafePathComponent(u"../goods", u"フォルダ名"));
    // An ASSERT, because the next lines index into the list.
    ASSERT_EQ(notifier.m_messages.size(), 1u);
    const std::string text = WideToUtf8(notifier.m_messages[0]);
    EXPECT_NE(text.find("フォルダ名「../goods」は使えません。"), std::string::npos) << text;
    EXPECT_EQ(notifier.m_styles[0], QMB_OK | QMB_ICONWARNING);

    EXPECT_FALSE(AcceptSafePathComponent(u"", u"ファイル名"));
    ASSERT_EQ(notifier.m_messages.size(), 2u);
    // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(WideToUtf8(notifier.m_messages[1]).rfind("ファイル名が空です。", 0), 0u);
}
