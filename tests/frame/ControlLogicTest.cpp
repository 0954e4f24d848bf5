// The owner-drawn controls' rules that need no window: where buttons lie and
// which bitmap frame each shows, the hover and press state machines, the
// accordion of title bars, the caption texts, image fitting and the shipped
// bitmaps' sizes.

#include "frame/controls/QControlStateLogic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace zelk {
namespace {

// Feeds literal coordinates to the window-free logic objects and checks the reaction each mouse
// call returns, then reads back the hover index, pressed index and source frame that the call left
// behind. Calls within a test build on one another, so an earlier move or press is often the setup
// for a later check. The title bar tests share a fixture of linked bars, where laying out one bar
// also moves its neighbours. The last test reads PNG headers below ZELK_SOURCE_DIR, so the source
// tree must be present when it runs.
QToolBarLogic MakeToolBar(int count, int width, int height) {
    QToolBarLogic bar;
    for (int i = 0; i < count; ++i) bar.AddButton(width, height);
    return bar;
}

// ---- tool bar ----------------------------------------------------------------

TEST(ToolBarLogic, ButtonsRunLeftToRightFromZeroAndFramesFollowTheState) {
    QToolBarLogic bar = MakeToolBar(4, 24, 24);
    ASSERT_EQ(bar.GetButtonCount(), 4);
    EXPECT_EQ(bar.GetButtonRect(0), (QRect{0, 0, 24, 24}));
    EXPECT_EQ(bar.GetButtonRect(3), (QRect{72, 0, 96, 24}));
    EXPECT_EQ(bar.GetExtentWidth(), 96);
    EXPECT_EQ(bar.GetExtentHeight(), 24);
    // An index one past the last button yields an empty rectangle instead of failing.
    EXPECT_EQ(bar.GetButtonRect(4), QRect{});

    // Row i of the bitmap belongs to button i; normal, hover, pressed side by side.
    EXPECT_EQ(bar.GetSourceFrame(2), (QRect{0, 48, 24, 72}));
    // x = 30 falls in button 1, which covers 24 to 48. Its hover frame is one button width to the
    // right in bitmap row 1, so it starts at (24, 24).
    bar.OnMouseMove(30, 5);  // over button 1
    EXPECT_EQ(bar.GetSourceFrame(1), (QRect{24, 24, 48, 48}));
    bar.OnLeftDown(30, 5);
    // The hover from the earlier move is still set here, so this shows the order of precedence:
    // the pressed column starts at 2 * 24 = 48. Button 0 keeps its normal frame because hover and
    // press belong to one index.
    EXPECT_EQ(bar.GetSourceFrame(1), (QRect{48, 24, 72, 48})) << "pressed wins over hover";
    EXPECT_EQ(bar.GetSourceFrame(0), (QRect{0, 0, 24, 24}));

    // Wide buttons (the tools bar) step by their own width.
    QToolBarLogic tools = MakeToolBar(4, 96, 24);
    EXPECT_EQ(tools.GetButtonRect(1), (QRect{96, 0, 192, 24}));
    tools.OnMouseMove(100, 3);
    EXPECT_EQ(tools.GetSourceFrame(1), (QRect{96, 24, 192, 48}));
}

// The tool bar reports the hovered button on each move, even when the button has not changed. The
// command list differs: it reports a row only when the hover changes.
TEST(ToolBarLogic, EveryMoveOverAButtonAnnouncesItAndLeavingClearsTheHover) {
    QToolBarLogic bar = MakeToolBar(4, 24, 24);
    QMouseReaction first = bar.OnMouseMove(2, 2);
    QMouseReaction second = bar.OnMouseMove(10, 20);  // same button
    EXPECT_EQ(first.m_nHover, 0);
    EXPECT_EQ(second.m_nHover, 0);
    EXPECT_TRUE(second.m_bRepaint);

    QMouseReaction next = bar.OnMouseMove(50, 10);
    EXPECT_EQ(next.m_nHover, 2);
    EXPECT_EQ(bar.GetHoverIndex(), 2);

    // Right of the last button, still inside a wider bar: no announcement,
    // but the highlight goes.
    QMouseReaction off = bar.OnMouseMove(200, 10);
    // In a reaction, -1 means there is nothing to announce. The repaint flag is separate and is
    // set here because button 2 must lose its highlight.
    EXPECT_EQ(off.m_nHover, -1);
    EXPECT_TRUE(off.m_bRepaint);
    EXPECT_EQ(bar.GetHoverIndex(), -1);
    // The hover is already gone, so a second move outside the buttons has nothing to redraw.
    EXPECT_FALSE(bar.OnMouseMove(201, 10).m_bRepaint);

    // Hover a button again first; otherwise the leave would have no highlight to clear and no
    // reason to repaint.
    bar.OnMouseMove(5, 5);
    QMouseReaction leave = bar.OnMouseLeave();
    EXPECT_TRUE(leave.m_bRepaint);
    EXPECT_FALSE(leave.m_bForwardLeave);
    EXPECT_EQ(bar.GetHoverIndex(), -1);
}

// The press only arms the bar; the release position alone picks the button. Pressing at x = 5
// (button 0) and releasing at x = 30 (button 1) therefore clicks 1.
TEST(ToolBarLogic, ClickGoesToTheButtonUnderTheRelease) {
    struct Case {
        const char* name;
        int downX;
        int upX;
        int upY;
        // Expected both for the capture request on the press and for the release request on the
        // way up, since the two must pair.
        bool capture;
        int clicked;
    };
    const std::vector<Case> cases = {
        {"same button", 5, 10, 10, true, 0},
        {"released over the neighbour", 5, 30, 10, true, 1},
        {"released outside every button", 5, 300, 10, true, -1},
        {"released above the bar", 5, 10, -4, true, -1},
        {"pressed beside the buttons", 300, 10, 10, false, -1},
    };
    for (const Case& c : cases) {
        QToolBarLogic bar = MakeToolBar(4, 24, 24);
        QMouseReaction down = bar.OnLeftDown(c.downX, 10);
        EXPECT_EQ(down.m_bCapture, c.capture) << c.name;
        QMouseReaction up = bar.OnLeftUp(c.upX, c.upY);
        EXPECT_EQ(up.m_nClicked, c.clicked) << c.name;
        EXPECT_EQ(up.m_bRelease, c.capture) << c.name;
        // The pressed index is cleared even when the release clicks nothing, so no button stays
        // drawn as pressed.
        EXPECT_EQ(bar.GetPressedIndex(), -1) << c.name;
    }
}

TEST(ToolBarLogic, AReleaseWithoutAPressOrAfterLostCaptureClicksNothing) {
    QToolBarLogic bar = MakeToolBar(3, 24, 24);
    QMouseReaction up = bar.OnLeftUp(5, 5);
    EXPECT_EQ(up.m_nClicked, -1);
    EXPECT_FALSE(up.m_bRelease);

    bar.OnLeftDown(5, 5);
    EXPECT_EQ(bar.GetPressedIndex(), 0);
    // Losing the capture forgets the press and asks for a repaint to remove the pressed look. The
    // release that follows then counts as one without a press.
    EXPECT_TRUE(bar.OnCaptureLost().m_bRepaint);
    EXPECT_EQ(bar.GetPressedIndex(), -1);
    EXPECT_EQ(bar.OnLeftUp(5, 5).m_nClicked, -1);
}

// ---- command list --------------------------------------------------------------

TEST(CommandListLogic, ItemsStackFromTheTopWhateverTheirBitmapRows) {
    // The popup of group 0 shows bitmap rows 3 and 4 as its items 0 and 1.
    QCommandListLogic list;
    list.AddRow(3, 160, 24);
    // AddRow returns the number of items after the addition, not the index of the new one.
    EXPECT_EQ(list.AddRow(4, 160, 24), 2);
    // Two rectangles exist for each item. GetButtonRect follows the bitmap row (3 * 24 = 72),
    // while GetButtonArea follows the item's place in the list, so item 0 lies at the top.
    EXPECT_EQ(list.GetButtonRect(0), (QRect{0, 72, 160, 96}));
    EXPECT_EQ(list.GetButtonArea(0), (QRect{0, 0, 160, 24}));
    EXPECT_EQ(list.GetButtonArea(1), (QRect{0, 24, 160, 48}));
    // Hit testing uses the stacked areas: y = 30 is in item 1 (24 to 48) and y = 60 is below both.
    // The right edge is exclusive, so x = 160 misses a row 160 wide.
    EXPECT_EQ(list.HitTest(10, 30), 1);
    EXPECT_EQ(list.HitTest(10, 60), -1);
    EXPECT_EQ(list.HitTest(160, 5), -1);
    EXPECT_EQ(list.GetExtentHeight(), 48);

    // Item 1 shows bitmap row 4, so its frame starts at 4 * 24 = 96. The state moves only the
    // column: 0, 160 or 320.
    EXPECT_EQ(list.GetSourceFrame(1), (QRect{0, 96, 160, 120}));
    list.OnMouseMove(10, 30);
    EXPECT_EQ(list.GetSourceFrame(1), (QRect{160, 96, 320, 120}));
    list.OnLeftDown(10, 5);
    EXPECT_EQ(list.GetSourceFrame(0), (QRect{320, 72, 480, 96}));
}

TEST(CommandListLogic, HoverIsAnnouncedOncePerRowAndKeptOffTheRows) {
    QCommandListLogic list;
    for (int row = 0; row < 3; ++row) list.AddRow(row, 130, 18);
    // With rows 18 high, y = 20 and y = 30 are both in row 1 and y = 40 is in row 2.
    EXPECT_EQ(list.OnMouseMove(5, 20).m_nHover, 1);
    QMouseReaction again = list.OnMouseMove(60, 30);
    // Here -1 means no new announcement, not a lost hover: row 1 is still the hovered row.
    EXPECT_EQ(again.m_nHover, -1);
    EXPECT_FALSE(again.m_bRepaint);

    // Below the last row: the row stays highlighted.
    QMouseReaction below = list.OnMouseMove(5, 100);
    EXPECT_EQ(below.m_nHover, -1);
    EXPECT_EQ(list.GetHoverIndex(), 1);

    EXPECT_EQ(list.OnMouseMove(5, 40).m_nHover, 2);
    list.OnMouseLeave();
    EXPECT_EQ(list.GetHoverIndex(), -1);
    // After leaving, the same row is announced again.
    EXPECT_EQ(list.OnMouseMove(5, 40).m_nHover, 2);
}

TEST(CommandListLogic, LeaveIsForwardedOnlyWhenAsked) {
    QCommandListLogic list;
    list.AddRow(0, 160, 24);
    // Forwarding is off by default, so an owner that wants to hear of the leave must switch it on.
    EXPECT_FALSE(list.OnMouseLeave().m_bForwardLeave);
    list.SetForwardMouseLeave(true);
    EXPECT_TRUE(list.OnMouseLeave().m_bForwardLeave);
}

TEST(CommandListLogic, PressOnOneRowAndReleaseOnAnotherClicksTheOther) {
    QCommandListLogic list;
    for (int row = 0; row < 10; ++row) list.AddRow(row, 130, 18);
    EXPECT_TRUE(list.OnLeftDown(5, 2).m_bCapture);
    // 18 * 7 + 3 = 129 lies in row 7, which covers 126 to 144. Ten rows end at 180, so the later
    // release at 183 hits none.
    EXPECT_EQ(list.OnLeftUp(5, 18 * 7 + 3).m_nClicked, 7);
    list.OnLeftDown(5, 2);
    EXPECT_EQ(list.OnLeftUp(5, 18 * 10 + 3).m_nClicked, -1) << "below the last row";
    list.Clear();
    EXPECT_EQ(list.GetButtonCount(), 0);
    // With the rows gone the same point hits nothing, so the press asks for no capture.
    EXPECT_FALSE(list.OnLeftDown(5, 2).m_bCapture);
}

// ---- link button ---------------------------------------------------------------

TEST(LinkButtonLogic, FramesAreThirdsOfTheBitmap) {
    QLinkButtonLogic button;
    // The button stores no bitmap size; the caller passes width and height on each call and the
    // state picks the third.
    EXPECT_EQ(button.GetSourceFrame(144, 48), (QRect{0, 0, 48, 48}));
    button.OnMouseMove(3, 3);
    EXPECT_EQ(button.GetFrame(), QFRAME_HOVER);
    // 146 / 3 gives 48, so the frames stay 48 wide and the last two columns are never shown.
    EXPECT_EQ(button.GetSourceFrame(146, 48), (QRect{48, 0, 96, 48})) << "width / 3, cut";
    button.OnLeftDown(3, 3);
    EXPECT_EQ(button.GetSourceFrame(144, 48), (QRect{96, 0, 144, 48}));
    // A bitmap narrower than three pixels gives an empty frame: 2 / 3 is 0.
    EXPECT_EQ(button.GetSourceFrame(2, 48).Width(), 0);
}

TEST(LinkButtonLogic, OpensOnlyOnAReleaseOverTheButton) {
    QLinkButtonLogic button;
    // Starts as true so that the check proves OnLeftUp writes the result even when there was no
    // click.
    bool open = true;
    button.OnLeftUp(true, open);
    EXPECT_FALSE(open) << "no press, no click";

    EXPECT_TRUE(button.OnLeftDown(5, 5).m_bCapture);
    EXPECT_FALSE(button.OnLeftDown(5, 5).m_bCapture) << "already pressed";
    // While pressed a move does not change the look.
    EXPECT_FALSE(button.OnMouseMove(6, 6).m_bRepaint);
    // The caller decides whether the release is over the button and passes that in. A release over
    // it leaves the button hovered as well.
    QMouseReaction up = button.OnLeftUp(true, open);
    EXPECT_TRUE(open);
    EXPECT_TRUE(up.m_bRelease);
    EXPECT_TRUE(button.IsHovered());

    button.OnLeftDown(5, 5);
    button.OnLeftUp(false, open);
    EXPECT_FALSE(open) << "dragged off the button";
    EXPECT_FALSE(button.IsPressed());

    button.OnLeftDown(5, 5);
    button.OnCaptureLost();
    button.OnLeftUp(true, open);
    EXPECT_FALSE(open);

    button.OnMouseMove(1, 1);
    button.OnMouseLeave();
    EXPECT_FALSE(button.IsHovered());
}

TEST(LinkButtonLogic, OnlyWebAddressesAreOpened) {
    struct Case {
        std::u16string url;
        bool ok;
    };
    // The scheme must be http or https in either letter case, followed by a host that is not
    // empty; letters outside ASCII are accepted. The addresses with a space or line break are
    // refused whole, not trimmed or cut.
    const std::vector<Case> cases = {
        {u"http://www.example.com/", true},
        {u"https://example.com/blog?id=3#top", true},
        {u"HTTPS://EXAMPLE.COM", true},
        {u"https://例え.jp/ページ", true},
        {u"", false},
        {u"http://", false},
        {u"https:///path", false},
        {u"file:///etc/passwd", false},
        {u"javascript:alert(1)", false},
        {u"ftp://example.com/", false},
        {u"/usr/bin/xterm", false},
        {u"http://example.com/ -e rm", false},
        {u"http://example.com/\nx", false},
        {u" http://example.com/", false},
        {u"httpx://example.com/", false},
    };
    for (const Case& c : cases) {
        // The narrowed text is only the label of a failure; the check itself uses the full string.
        EXPECT_EQ(IsOpenableWebUrl(c.url), c.ok) << std::string(c.url.begin(), c.url.end());
    }
}

// ---- title bars --------------------------------------------------------------------

TEST(TitleBarLogic, CaptionShowsTheState) {
    // States 1 and 0 each add their own suffix and other values add none. The suffix brings its
    // own leading space, which stays even when the caption is empty.
    EXPECT_EQ(TitleBarCaptionText(u"送料", 1), u"送料 (有効)");
    EXPECT_EQ(TitleBarCaptionText(u"送料", 0), u"送料 (無効)");
    EXPECT_EQ(TitleBarCaptionText(u"送料", 2), u"送料");
    EXPECT_EQ(TitleBarCaptionText(u"送料", -1), u"送料");
    EXPECT_EQ(TitleBarCaptionText(u"", 1), u" (有効)");
}

TEST(TitleBarLogic, OffsetsCountFromTheirEdges) {
    // The last two arguments are the bar's bottom (44) and the next bar's top (496). Each edge is
    // resolved by its own sign: left 5 gives 10 + 5 = 15 and top 2 gives 44 + 2 = 46, while left
    // -80 gives 410 - 80 = 330 and top -30 gives 496 - 30 = 466.
    const QRect area{10, 20, 410, 520};
    // From the left and below the bar.
    EXPECT_EQ(TitleBarItemRect({0, 1, 5, 2, 105, 26}, area, 44, 496), (QRect{15, 46, 115, 70}));
    // From the right and up from the next bar.
    EXPECT_EQ(TitleBarItemRect({0, 1, -80, -30, -5, -4}, area, 44, 496), (QRect{330, 466, 405, 492}));
    // A drop-down keeps its closed height: its list opens on its own.
    EXPECT_EQ(TitleBarItemRect({QTITLEBAR_KIND_DROPDOWN, 1, 0, 0, 100, 24}, area, 44, 496),
              (QRect{10, 44, 110, 68}));
}

// Five bars of 20 pixels in an area 0..300 x 0..400; each section has two
// controls with ids 100 * position + 1 and + 2.
class TitleBarChain : public ::testing::Test {
protected:
    void SetUp() override {
        for (int p = 0; p < 5; ++p) {
            QTitleBarLogic& bar = m_bars[p];
            bar.SetPosition(p);
            bar.SetBarHeight(20);
            bar.SetLayoutArea({0, 0, 300, 400});
            bar.SetCaption(u"区分");
            bar.SetState(1);
            // Mixed signs stretch a control: left 4 and right -4 make it span 4 to 296 in this
            // area. The second control also has a negative bottom, so its height follows the next
            // bar's top.
            bar.AddControl(0, 100 * p + 1, 4, 2, -4, 26);
            EXPECT_EQ(bar.AddControl(0, 100 * p + 2, 4, 30, -4, -2), 2);
            // The bars are linked both ways by pointers into the fixture's own array, whose
            // elements never move. The two ends keep an unset link, which marks the end of the
            // chain.
            if (p > 0) bar.SetPrevious(&m_bars[p - 1]);
            if (p < 4) bar.SetNext(&m_bars[p + 1]);
        }
    }

    // The result points into the plan's own vector, so it is good only while that plan lives and
    // is not assigned again. An id that is not in the plan gives null.
    static const QTitleBarLayoutPlan::Control* Find(const QTitleBarLayoutPlan& plan, int id) {
        for (const auto& control : plan.m_controls)
            if (control.m_nId == id) return &control;
        return nullptr;
    }

    QTitleBarLogic m_bars[5];
};

TEST_F(TitleBarChain, TheMiddleBarOpensBetweenTheStacks) {
    // Laying out bar 2 opens it and places the whole chain: bars 0 to 2 stack down from the top,
    // and bars 3 and 4 stack up from the bottom, starting at 400 - 2 * 20 = 360.
    const QTitleBarLayoutPlan plan = m_bars[2].Layout();
    EXPECT_EQ(m_bars[0].GetBarRect(), (QRect{0, 0, 300, 20}));
    EXPECT_EQ(m_bars[1].GetBarRect(), (QRect{0, 20, 300, 40}));
    EXPECT_EQ(m_bars[2].GetBarRect(), (QRect{0, 40, 300, 60}));
    EXPECT_EQ(m_bars[3].GetBarRect(), (QRect{0, 360, 300, 380}));
    EXPECT_EQ(m_bars[4].GetBarRect(), (QRect{0, 380, 300, 400}));
    EXPECT_EQ(plan.m_bars.size(), 5u);

    // The plan also lists the controls of the closed sections, because those have to be hidden and
    // disabled.
    ASSERT_EQ(plan.m_controls.size(), 10u);
    for (int p = 0; p < 5; ++p) {
        for (int k = 1; k <= 2; ++k) {
            const auto* control = Find(plan, 100 * p + k);
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->m_bShow, p == 2) << control->m_nId;
            EXPECT_EQ(control->m_bEnable, p == 2) << control->m_nId;
        }
    }
    // The section runs from this bar's bottom to the next bar's top.
    EXPECT_EQ(Find(plan, 201)->m_rect, (QRect{4, 62, 296, 86}));
    // The section lies between 60 and 360, so the top is 60 + 30 = 90 and the bottom is 360 - 2 =
    // 358.
    EXPECT_EQ(Find(plan, 202)->m_rect, (QRect{4, 90, 296, 358}));
}

TEST_F(TitleBarChain, TheFirstAndTheLastBarUseTheWholeArea) {
    // The four bars after the first stack from 400 - 4 * 20 = 320, which puts the stretched
    // control's bottom at 318.
    const QTitleBarLayoutPlan top = m_bars[0].Layout();
    EXPECT_EQ(m_bars[0].GetBarRect(), (QRect{0, 0, 300, 20}));
    EXPECT_EQ(m_bars[1].GetBarRect(), (QRect{0, 320, 300, 340}));
    EXPECT_EQ(Find(top, 2)->m_rect, (QRect{4, 50, 296, 318}));

    // No bar follows the last one, so the area's bottom edge takes the place of the next bar's
    // top: 400 - 2 = 398.
    const QTitleBarLayoutPlan bottom = m_bars[4].Layout();
    EXPECT_EQ(m_bars[3].GetBarRect(), (QRect{0, 60, 300, 80}));
    EXPECT_EQ(m_bars[4].GetBarRect(), (QRect{0, 80, 300, 100}));
    EXPECT_EQ(Find(bottom, 402)->m_rect, (QRect{4, 130, 296, 398}));
}

TEST_F(TitleBarChain, StateDecidesWhichControlsAreEnabled) {
    m_bars[1].SetState(0);
    // A plan is a snapshot, so Layout has to be called again after each SetState for the enable
    // flags to follow. State 0 disables what comes after the first control but does not hide it.
    QTitleBarLayoutPlan plan = m_bars[1].Layout();
    EXPECT_TRUE(Find(plan, 101)->m_bEnable) << "the first control always";
    EXPECT_FALSE(Find(plan, 102)->m_bEnable);
    EXPECT_TRUE(Find(plan, 102)->m_bShow);

    m_bars[1].SetState(2);
    plan = m_bars[1].Layout();
    EXPECT_TRUE(Find(plan, 102)->m_bEnable);
    EXPECT_EQ(m_bars[1].GetCaptionText(), u"区分");
}

TEST_F(TitleBarChain, ARingOfBarsIsWalkedOnce) {
    // Closing the ring removes both unset ends, so the walk has to stop at a bar it has already
    // met. Five bars and ten controls show that none was skipped or counted twice.
    m_bars[0].SetPrevious(&m_bars[4]);
    m_bars[4].SetNext(&m_bars[0]);
    const QTitleBarLayoutPlan plan = m_bars[2].Layout();
    EXPECT_EQ(plan.m_bars.size(), 5u);
    EXPECT_EQ(plan.m_controls.size(), 10u);

    // The smallest ring is a bar linked to itself. It must not be stacked above or below itself,
    // so it stays at the top of the area.
    QTitleBarLogic self;
    self.SetBarHeight(20);
    self.SetLayoutArea({0, 0, 100, 100});
    self.SetPrevious(&self);
    self.SetNext(&self);
    self.Layout();
    EXPECT_EQ(self.GetBarRect(), (QRect{0, 0, 100, 20}));
}

// ---- caption frames and images --------------------------------------------------

TEST(TitleFrameLook, StylesAndTheDisabledGrey) {
    const QTitleFrameLook plain = TitleFrameLook(0, true);
    EXPECT_TRUE(plain.m_bFill);
    EXPECT_EQ(plain.m_nFill, 0xE6);
    EXPECT_EQ(plain.m_nEdgeDark, 0xC8);
    const QTitleFrameLook bright = TitleFrameLook(1, true);
    EXPECT_EQ(bright.m_nFill, 0xF0);
    EXPECT_EQ(bright.m_nEdgeDark, 0x96);
    // Being disabled overrides the style: style 1 drops from fill 0xF0 to 0xDC, and the text gets
    // a grey of its own instead of the default colour.
    const QTitleFrameLook off = TitleFrameLook(1, false);
    EXPECT_EQ(off.m_nFill, 0xDC);
    EXPECT_FALSE(off.m_bDefaultText);
    EXPECT_EQ(off.m_nText, 0xC8);
    // A style number without a look of its own gives neither fill nor edge, and the text keeps its
    // default colour.
    const QTitleFrameLook bare = TitleFrameLook(7, true);
    EXPECT_FALSE(bare.m_bFill);
    EXPECT_FALSE(bare.m_bEdge);
    EXPECT_TRUE(bare.m_bDefaultText);
}

TEST(FitImageSize, KeepsProportionsAndScalesBothWays) {
    struct Case {
        int cw, ch, iw, ih;
        QImageSize expected;
    };
    // The smaller of the two ratios scales both sides. For 200 x 50 in 100 x 50 the ratios are 0.5
    // and 1, giving 100 x 25; for 4 x 3 in 90 x 90 the ratio is 22.5, and 67.5 becomes 67. An
    // image with a zero side gives 0 x 0, whereas an empty box still gives 1 x 1.
    const std::vector<Case> cases = {
        {100, 50, 200, 50, {100, 25}},  // twice as wide, as high: half size
        {100, 100, 50, 25, {100, 50}},  // smaller: scaled up
        {160, 120, 160, 120, {160, 120}},
        {90, 90, 4, 3, {90, 67}},       // cut, not rounded
        {1, 1, 5000, 10, {1, 1}},       // never below one pixel
        {0, 0, 10, 10, {1, 1}},
        {100, 100, 0, 10, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitImageSize(c.cw, c.ch, c.iw, c.ih), c.expected) << c.cw << "x" << c.ch << " " << c.iw << "x" << c.ih;
    }
}

// ---- the shipped bitmaps ------------------------------------------------------------

// Width and height from a PNG file's header; 0 x 0 when it is no PNG.
QImageSize PngSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // 24 bytes reach just far enough: 8 for the signature, 4 for the chunk length, 4 for its type,
    // then 4 each for width and height. A shorter file fails the read and counts as no PNG.
    unsigned char head[24] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return {};
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (int i = 0; i < 8; ++i)
        if (head[i] != signature[i]) return {};
    if (std::string(reinterpret_cast<char*>(head + 12), 4) != "IHDR") return {};
    auto be = [&](int at) {
        // PNG stores numbers with the highest byte first. The bytes are widened to unsigned before
        // shifting, so a high bit in the first one cannot overflow a signed int.
        return static_cast<int>((std::uint32_t{head[at]} << 24) | (std::uint32_t{head[at + 1]} << 16) |
                                (std::uint32_t{head[at + 2]} << 8) | std::uint32_t{head[at + 3]});
    };
    return {be(16), be(20)};
}

TEST(BitmapResources, EveryBitmapHasTheLayoutItsOwnerExpects) {
    struct Case {
        int id;
        QImageSize size;
    };
    // Sizes written as products are frames times button width by rows times button height. A
    // bitmap of another size would make the source frames cut across its pictures.
    const std::vector<Case> cases = {
        {IDB_EDIT_TOOLBAR, {3 * 48, 6 * 24}},     {IDB_COMMAND_GROUPS, {3 * 130, 10 * 18}},
        {IDB_TAG_COMMANDS, {480, 816}},           {IDB_LINK_TOP_PAGE, {3 * 48, 48}},
        {IDB_LINK_BLOG, {3 * 48, 48}},            {IDB_BROWSER_TOOLBAR, {3 * 24, 4 * 24}},
        {IDB_TOOLS_TOOLBAR, {3 * 96, 4 * 24}},    {IDB_FOLDER_TOOLBAR, {3 * 24, 5 * 24}},
    };
    for (const Case& c : cases) {
        const char* name = BitmapResourceFileName(c.id);
        // This must stop the test, because the name is used next to build the path. A file that
        // cannot be read shows up as 0 x 0 in the comparison instead.
        ASSERT_NE(name, nullptr) << c.id;
        EXPECT_EQ(PngSize(std::string(ZELK_SOURCE_DIR) + "/res/" + name), c.size) << name;
    }
    // An id without a bitmap gives null rather than an empty name, so callers can tell it apart.
    EXPECT_EQ(BitmapResourceFileName(0), nullptr);
    EXPECT_EQ(BitmapResourceFileName(160), nullptr);
}

}  // namespace
}  // namespace zelk
