// The owner-drawn controls in real windows: the mouse, moved and clicked
// through the display, changes their state, what they paint, and what they
// tell their owner.

#include "frame/controls/QButton.h"
#include "frame/controls/QCommandList.h"
#include "frame/controls/QControlMessages.h"
#include "frame/controls/QImageFrame.h"
#include "frame/controls/QLinkButton.h"
#include "frame/controls/QTitleBar.h"
#include "frame/controls/QTitleFrame.h"
#include "frame/controls/QToolBar.h"
#include "model/util/PathForm.h"
#include "tests/frame/UiTest.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace zelk {
namespace {

using testing::PumpEvents;
using testing::PumpUntil;

// Builds controls on a panel, drives them with a simulated mouse and compares what follows from
// three sides: the controls' getters, the notices collected in m_notices, and the pixels Render
// draws into a bitmap. Expected pixels come from the resource PNGs, blended by OverBackground, or
// from fixed colours, and Near allows a small difference. MoveTo, Press and Release pump events
// before they return, so a check that follows sees the input handled. Notices pile up for the
// whole test, so a count after a second gesture still includes the first one's.
constexpr int kBarId = 1143;
constexpr int kListId = 1111;

// Plain values copied out of the event, because the event object does not outlive its dispatch. In
// these tests wParam is the item's index within its control and lParam is the control's id.
struct Notice {
    wxEventType type;
    long wParam;
    long lParam;
};

// What a control paints, rendered at its client size. (The screen itself is
// not read back: under GTK 3 a wxScreenDC keeps showing what it captured
// first.)
template <typename Control>
wxImage Render(Control* control) {
    // Lets pending size, mouse and state changes reach the control first, so the picture shows its
    // current state.
    PumpEvents(20);
    const wxSize size = control->GetClientSize();
    // A 24-bit bitmap carries no alpha, so the image holds colours that are already blended.
    wxBitmap bitmap(size.x, size.y, 24);
    {
        // The inner block ends the DC's life before the conversion below, as a bitmap should not
        // be read while it is still selected into a DC.
        wxMemoryDC memory(bitmap);
        // Calls the drawing code directly instead of waiting for a paint event, so the result does
        // not depend on what the display has refreshed.
        control->DrawItem(memory);
    }
    return bitmap.ConvertToImage();
}

// A bitmap pixel as it shows over the controls' grey.
wxColour OverBackground(const wxImage& image, int x, int y) {
    const double alpha = image.HasAlpha() ? image.GetAlpha(x, y) / 255.0 : 1.0;
    // Weighs the channel against 0xC8 (200) and rounds by adding 0.5. A black pixel with alpha 128
    // gives 200 * 127 / 255 + 0.5 = 100.1, stored as 100; an image without alpha keeps its own
    // colours.
    auto mix = [&](unsigned char c) { return static_cast<unsigned char>(c * alpha + 0xC8 * (1 - alpha) + 0.5); };
    return wxColour(mix(image.GetRed(x, y)), mix(image.GetGreen(x, y)), mix(image.GetBlue(x, y)));
}

::testing::AssertionResult Near(const wxColour& actual, const wxColour& expected) {
    auto diff = [](int a, int b) { return a > b ? a - b : b - a; };
    // The limit holds for each channel by itself and absorbs rounding in blending and scaling:
    // against an expected 200, the values 197 to 203 pass.
    if (diff(actual.Red(), expected.Red()) <= 3 && diff(actual.Green(), expected.Green()) <= 3 &&
        diff(actual.Blue(), expected.Blue()) <= 3)
        return ::testing::AssertionSuccess();
    // Puts both colours into the result, so a failed EXPECT_TRUE prints them instead of a bare
    // "false".
    return ::testing::AssertionFailure() << "shows " << actual.GetAsString(wxC2S_HTML_SYNTAX).utf8_str().data()
                                         << ", expected " << expected.GetAsString(wxC2S_HTML_SYNTAX).utf8_str().data();
}

// The point must lie inside the image; nothing is clamped here.
wxColour PixelAt(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// A shown frame whose panel records the notifications of its controls.
class ControlsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "controls", wxPoint(40, 40), wxSize(700, 560));
        // As the sole child of the frame the panel is stretched over its client area, so panel
        // coordinates such as (400, 300) are real free space to move the mouse to.
        m_pPanel = new wxPanel(m_pFrame);
        // Does not skip the event, so a notification ends at the panel. The lambda holds this,
        // which is why TearDown has to get rid of the window before the fixture goes.
        auto record = [this](QControlEvent& event) {
            m_notices.push_back({event.GetEventType(), event.GetWParam(), event.GetLParam()});
        };
        m_pPanel->Bind(QM_BUTTON_HOVER, record);
        m_pPanel->Bind(QM_BUTTON_CLICKED, record);
        // A command list's forwarded leave carries the list's id; the
        // panel's own leave events carry the panel's.
        m_pPanel->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) {
            if (event.GetId() == kListId) ++m_nForwardedLeaves;
            // Only counts the leave; skipping passes it on to the normal handling.
            event.Skip();
        });
        m_pFrame->Show();
        // Showing a window completes asynchronously, and screen positions mean little before that.
        // If it never appears, the fatal failure keeps the test body from running.
        ASSERT_TRUE(PumpUntil([this] { return m_pFrame->IsShownOnScreen(); }));
        // The mouse starts away from every control. (The simulator needs a
        // shown window to work with.)
        m_sim.MouseMove(5, 5);
        PumpEvents(100);
    }

    void TearDown() override {
        // Takes the mouse off the controls while they still exist, so their leave handling runs on
        // live windows.
        m_sim.MouseMove(5, 5);
        PumpEvents(30);
        // Destroy deletes a top-level window later, from the event loop, so the pumping that
        // follows is what lets the frame, its panel and the controls really go.
        m_pFrame->Destroy();
        PumpEvents(30);
    }

    // Takes x and y in the window's client coordinates and converts them, because the simulator
    // works in screen coordinates.
    void MoveTo(wxWindow* window, int x, int y) {
        m_sim.MouseMove(window->ClientToScreen(wxPoint(x, y)));
        PumpEvents(60);
    }
    // Leaves the button down at the current mouse position. A test has to pair it with Release, or
    // the held button reaches into the next gesture.
    void Press() {
        m_sim.MouseDown();
        PumpEvents(60);
    }
    void Release() {
        m_sim.MouseUp();
        PumpEvents(60);
    }

    // Returns copies in order of arrival, so a result kept by a test stays unchanged while
    // m_notices grows.
    std::vector<Notice> Of(wxEventType type) const {
        std::vector<Notice> found;
        for (const Notice& notice : m_notices)
            if (notice.type == type) found.push_back(notice);
        return found;
    }

    // Owns the panel, and through it the controls the tests create with new; that is why no test
    // deletes a control.
    wxFrame* m_pFrame = nullptr;
    wxPanel* m_pPanel = nullptr;
    wxUIActionSimulator m_sim;
    std::vector<Notice> m_notices;
    int m_nForwardedLeaves = 0;
};

// ---- tool bar ---------------------------------------------------------------------

TEST_F(ControlsWindow, ToolBarHoverRepaintsAndIsAnnouncedOnEveryMove) {
    // Four buttons of 24 take up 96 of the 120 pixels, which leaves x = 96 to 119 as the free end
    // used below.
    auto* bar = new QToolBar(m_pPanel, kBarId, wxPoint(20, 20), wxSize(120, 24));
    ASSERT_TRUE(bar->SetBitmap(IDB_BROWSER_TOOLBAR));
    for (int i = 0; i < 4; ++i) bar->AddButton(24, 24);
    wxImage art(GetResourceFolder() + "/browser-toolbar.png");
    ASSERT_TRUE(art.IsOk());

    // At rest every button shows its normal frame; the bar's free end is grey.
    wxImage shown = Render(bar);
    // In the bitmap each button is a row and each state a column, both in steps of 24. Button 1 at
    // rest, seen at x = 29 in the bar, is therefore read at (5, 36).
    EXPECT_TRUE(Near(PixelAt(shown, 24 + 5, 12), OverBackground(art, 5, 24 + 12)));
    EXPECT_TRUE(Near(PixelAt(shown, 110, 12), wxColour(0xC8, 0xC8, 0xC8)));

    MoveTo(bar, 24 + 6, 10);
    MoveTo(bar, 24 + 12, 14);
    EXPECT_EQ(bar->GetHoverIndex(), 1);
    const std::vector<Notice> hovers = Of(QM_BUTTON_HOVER);
    // A lower bound, since the display may deliver more motion events than the two requested
    // moves.
    ASSERT_GE(hovers.size(), 2u) << "one per move within the button";
    for (const Notice& notice : hovers) {
        EXPECT_EQ(notice.wParam, 1);
        EXPECT_EQ(notice.lParam, kBarId);
    }
    shown = Render(bar);
    // The same point of button 1, now taken from the second column: x = 24 + 5 = 29 in the bitmap.
    EXPECT_TRUE(Near(PixelAt(shown, 24 + 5, 12), OverBackground(art, 24 + 5, 24 + 12))) << "hover frame";

    MoveTo(bar, 110, 12);  // past the last button
    EXPECT_EQ(bar->GetHoverIndex(), -1);
    MoveTo(m_pPanel, 400, 300);
    EXPECT_EQ(bar->GetHoverIndex(), -1);
    EXPECT_TRUE(Of(QM_BUTTON_CLICKED).empty());
}

TEST_F(ControlsWindow, ToolBarClickGoesToTheButtonUnderTheRelease) {
    auto* bar = new QToolBar(m_pPanel, kBarId, wxPoint(20, 20), wxSize(96, 24));
    ASSERT_TRUE(bar->SetBitmap(IDB_FOLDER_TOOLBAR));
    for (int i = 0; i < 5; ++i) bar->AddButton(24, 24);
    // Five buttons need 120 pixels but the bar was created with 96, so without this the last one
    // would be cut off.
    bar->SetSize(bar->GetBestSize());
    wxImage art(GetResourceFolder() + "/folder-toolbar.png");

    MoveTo(bar, 5, 12);
    Press();
    EXPECT_EQ(bar->GetPressedIndex(), 0);
    // The capture is what lets the bar hear of a release that happens outside its window.
    EXPECT_TRUE(bar->HasCapture());
    const wxImage pressed = Render(bar);
    // Pressed frames are the third column, so button 0 is read at x = 48 + 5 = 53.
    EXPECT_TRUE(Near(PixelAt(pressed, 5, 12), OverBackground(art, 48 + 5, 12))) << "pressed frame";

    MoveTo(bar, 24 + 5, 12);  // its neighbour
    Release();
    EXPECT_EQ(bar->GetPressedIndex(), -1);
    EXPECT_FALSE(bar->HasCapture());
    // Waits for the notice instead of relying on it having arrived within Release.
    ASSERT_TRUE(PumpUntil([this] { return !Of(QM_BUTTON_CLICKED).empty(); }, 1000));
    std::vector<Notice> clicks = Of(QM_BUTTON_CLICKED);
    ASSERT_EQ(clicks.size(), 1u);
    // The press began on button 0, yet the index is 1: the release decides which button was
    // clicked.
    EXPECT_EQ(clicks[0].wParam, 1);
    EXPECT_EQ(clicks[0].lParam, kBarId);

    // Released away from the bar: no click.
    MoveTo(bar, 60, 12);
    Press();
    MoveTo(m_pPanel, 400, 300);
    Release();
    // Gives a late notice time to arrive, since the next check is about one that must not come.
    // The count stays at 1 because the earlier click is still recorded.
    PumpEvents(100);
    EXPECT_EQ(Of(QM_BUTTON_CLICKED).size(), 1u);
    EXPECT_FALSE(bar->HasCapture());

    // Pressed beside the bar, released over a button: no click either.
    MoveTo(m_pPanel, 300, 200);
    Press();
    MoveTo(bar, 5, 12);
    Release();
    PumpEvents(100);
    EXPECT_EQ(Of(QM_BUTTON_CLICKED).size(), 1u);
}

TEST_F(ControlsWindow, ABarWithoutItsBitmapPaintsOnlyItsBackground) {
    auto* bar = new QToolBar(m_pPanel, kBarId, wxPoint(20, 20), wxSize(48, 24));
    // Both a missing file and an unknown resource id are reported by the return value, and the bar
    // remains usable afterwards.
    EXPECT_FALSE(bar->SetBitmapFile("/nonexistent/toolbar.png"));
    EXPECT_FALSE(bar->SetBitmap(4242));
    bar->AddButton(24, 24);
    bar->AddButton(24, 24);
    const wxImage shown = Render(bar);
    EXPECT_TRUE(Near(PixelAt(shown, 12, 12), wxColour(0xC8, 0xC8, 0xC8)));
    // It still follows the mouse.
    MoveTo(bar, 30, 12);
    // x = 30 falls into the second 24-pixel button, so finding the button depends on the sizes
    // given to AddButton and not on a bitmap.
    EXPECT_EQ(bar->GetHoverIndex(), 1);
}

// ---- command list -----------------------------------------------------------------

TEST_F(ControlsWindow, CommandListAnnouncesEachRowOnceAndKeepsItOffTheRows) {
    auto* list = new QCommandList(m_pPanel, kListId, wxPoint(20, 20), wxSize(160, 120));
    ASSERT_TRUE(list->SetBitmap(IDB_TAG_COMMANDS));
    // The first argument is a row of the bitmap, while the item's index is its place in the order
    // of adding: item 0 shows row 3 and item 1 shows row 4.
    list->AddRow(3, 160, 24);
    list->AddRow(4, 160, 24);
    list->SetForwardMouseLeave(true);
    wxImage art(GetResourceFolder() + "/tag-commands.png");

    MoveTo(list, 20, 5);
    MoveTo(list, 40, 10);
    MoveTo(list, 60, 20);
    std::vector<Notice> hovers = Of(QM_BUTTON_HOVER);
    // Unlike the tool bar, the list announces a change of row and not each move.
    ASSERT_EQ(hovers.size(), 1u) << "within one row only once";
    EXPECT_EQ(hovers[0].wParam, 0);
    EXPECT_EQ(hovers[0].lParam, kListId);
    // Item 0 is bitmap row 3, in its hover frame.
    const wxImage shown = Render(list);
    // The hover frame starts one row width to the right, at x = 160, and row 3 starts at y = 72,
    // so the point is (164, 84) in the bitmap.
    EXPECT_TRUE(Near(PixelAt(shown, 4, 12), OverBackground(art, 160 + 4, 3 * 24 + 12)));
    // Item 1 is still at rest, so it comes from the left frame of row 4, at (4, 108).
    EXPECT_TRUE(Near(PixelAt(shown, 4, 24 + 12), OverBackground(art, 4, 4 * 24 + 12)));

    MoveTo(list, 60, 30);
    EXPECT_EQ(Of(QM_BUTTON_HOVER).size(), 2u);
    EXPECT_EQ(list->GetHoverIndex(), 1);

    // The two rows end at y = 48, so this point belongs to no item.
    MoveTo(list, 60, 100);  // empty part of the list
    EXPECT_EQ(list->GetHoverIndex(), 1) << "kept until the mouse leaves";
    EXPECT_EQ(Of(QM_BUTTON_HOVER).size(), 2u);

    MoveTo(m_pPanel, 400, 300);
    EXPECT_EQ(list->GetHoverIndex(), -1);
    EXPECT_TRUE(PumpUntil([this] { return m_nForwardedLeaves > 0; }, 1000)) << "the leave reaches the owner";

    // A click on the second item.
    MoveTo(list, 30, 30);
    Press();
    Release();
    ASSERT_TRUE(PumpUntil([this] { return !Of(QM_BUTTON_CLICKED).empty(); }, 1000));
    // The click reports the item's index 1, not its bitmap row 4.
    EXPECT_EQ(Of(QM_BUTTON_CLICKED)[0].wParam, 1);
    EXPECT_EQ(Of(QM_BUTTON_CLICKED)[0].lParam, kListId);
}

// ---- link button ------------------------------------------------------------------

TEST_F(ControlsWindow, LinkButtonOpensItsAddressOnAClick) {
    auto* button = new QLinkButton(m_pPanel, 1045, wxPoint(20, 20), wxSize(48, 48));
    ASSERT_TRUE(button->SetBitmap(IDB_LINK_TOP_PAGE));
    std::vector<std::u16string> opened;
    // Takes the place of the real opener, so no browser starts. It refers to the local vector,
    // which is gone before TearDown runs, so nothing there may click the button.
    button->SetUrlOpener([&](const std::u16string& url) {
        opened.push_back(url);
        return true;
    });
    button->SetUrl(u"https://www.example.com/");
    wxImage art(GetResourceFolder() + "/link-top-page.png");

    EXPECT_TRUE(Near(PixelAt(Render(button), 6, 24), OverBackground(art, 6, 24)));
    MoveTo(button, 10, 10);
    MoveTo(button, 12, 12);
    EXPECT_TRUE(button->IsHovered());
    // The three frames lie side by side, 48 pixels apart: normal at x = 6, hover at 54 and pressed
    // at 102 for the same point.
    EXPECT_TRUE(Near(PixelAt(Render(button), 6, 24), OverBackground(art, 48 + 6, 24)));

    Press();
    EXPECT_TRUE(button->IsPressed());
    EXPECT_TRUE(Near(PixelAt(Render(button), 6, 24), OverBackground(art, 96 + 6, 24)));
    Release();
    EXPECT_FALSE(button->IsPressed());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], u"https://www.example.com/");

    // Dragged off before the release: cancelled.
    Press();
    MoveTo(m_pPanel, 400, 300);
    Release();
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_FALSE(button->IsHovered());

    // Only web addresses leave the program; an empty one does nothing.
    for (const char16_t* url : {u"file:///etc/passwd", u"", u"sh -c reboot"}) {
        button->SetUrl(url);
        MoveTo(button, 12, 12);
        Press();
        Release();
    }
    // Still the single address from the first click: the opener was called for none of the three.
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(ControlsWindow, LinkButtonWithoutBitmapIsBlackAndStretchesItsFrames) {
    auto* bare = new QLinkButton(m_pPanel, 1046, wxPoint(20, 20), wxSize(40, 40));
    EXPECT_FALSE(bare->SetBitmap(0));
    EXPECT_TRUE(Near(PixelAt(Render(bare), 20, 20), *wxBLACK));

    auto* wide = new QLinkButton(m_pPanel, 1142, wxPoint(100, 20), wxSize(96, 96));
    ASSERT_TRUE(wide->SetBitmap(IDB_LINK_BLOG));
    wxImage art(GetResourceFolder() + "/link-blog.png");
    // The 48 x 48 frame fills 96 x 96: a point of the frame lands at twice its place.
    EXPECT_TRUE(Near(PixelAt(Render(wide), 2 * 4 + 1, 2 * 20 + 1), OverBackground(art, 4, 20)));
}

// ---- title bars and frames ----------------------------------------------------------

TEST_F(ControlsWindow, TitleBarsOpenTheirSectionAndTellTheOwnerOfClicks) {
    const wxRect area(10, 10, 400, 300);
    QTitleBar* bars[3];
    for (int p = 0; p < 3; ++p) {
        bars[p] = new QTitleBar(m_pPanel, 2001 + p);
        bars[p]->SetPosition(p);
        bars[p]->SetBarHeight(22);
        bars[p]->SetLayoutArea(area);
        // The middle section is switched off and the outer two are on, which separates being
        // switched on from being open in the checks below.
        bars[p]->SetState(p == 1 ? 0 : 1);
    }
    bars[0]->SetCaption(u"送料");
    bars[1]->SetCaption(u"ポイント");
    bars[2]->SetCaption(u"在庫");
    // Chains the bars in both directions, so that a layout asked of one bar can place them all.
    // The two ends keep no neighbour.
    for (int p = 0; p < 3; ++p) {
        if (p > 0) bars[p]->SetPrevious(bars[p - 1]);
        if (p < 2) bars[p]->SetNext(bars[p + 1]);
    }
    auto* first = new wxTextCtrl(m_pPanel, 2101, "");
    auto* switchButton = new wxButton(m_pPanel, 2201, wxString::FromUTF8("使う"));
    auto* detail = new wxTextCtrl(m_pPanel, 2202, "", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    auto* choice = new wxChoice(m_pPanel, 2301);
    choice->Append("A");
    // The numbers are left, top, right and bottom, counted from the section's top left corner; a
    // negative right or bottom counts back from the far edge. So -4 leaves a margin of 4 on the
    // right.
    bars[0]->AddControl(0, 2101, 4, 4, -4, 28);
    bars[1]->AddControl(0, 2201, 4, 4, 104, 30);
    bars[1]->AddControl(0, 2202, 4, 34, -4, -4);
    bars[1]->AddControl(0, 9999, 4, 4, 20, 20);  // no such control: skipped
    bars[2]->AddControl(QTITLEBAR_KIND_DROPDOWN, 2301, 4, 4, 204, 34);

    std::vector<int> clicked;
    // Plays the owner: it notes the id and lays out from the clicked bar, as the bar leaves that
    // to its parent. It refers to locals of this test, so no click may follow once the body has
    // ended.
    m_pPanel->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) {
        clicked.push_back(event.GetId());
        if (event.GetId() >= 2001 && event.GetId() <= 2003) bars[event.GetId() - 2001]->Layout();
    });

    // Opens section 1. Bars up to the open one stack from the top, at y = 10 and 32, and the later
    // one sits at the bottom, at 310 - 22 = 288.
    bars[1]->Layout();
    PumpEvents(50);
    EXPECT_EQ(bars[0]->GetRect(), wxRect(10, 10, 400, 22));
    EXPECT_EQ(bars[1]->GetRect(), wxRect(10, 32, 400, 22));
    EXPECT_EQ(bars[2]->GetRect(), wxRect(10, 310 - 22, 400, 22));
    EXPECT_EQ(bars[1]->GetCaptionText(), u"ポイント (無効)");
    EXPECT_FALSE(first->IsShown());
    // Section 0 is switched on, but its control is disabled all the same because the section is
    // closed.
    EXPECT_FALSE(first->IsEnabled());
    EXPECT_FALSE(choice->IsShown());
    EXPECT_TRUE(switchButton->IsShown());
    EXPECT_TRUE(switchButton->IsEnabled()) << "the first control of a section always";
    EXPECT_TRUE(detail->IsShown());
    EXPECT_FALSE(detail->IsEnabled()) << "the rest only when the section is on";
    EXPECT_EQ(switchButton->GetRect(), wxRect(14, 58, 100, 26));
    // The open section runs from y = 54 to 288. Top 34 gives 88 and bottom -4 gives 284, a height
    // of 196; left 14 and right 406 give the width of 392.
    EXPECT_EQ(detail->GetRect(), wxRect(14, 88, 392, 288 - 4 - 88));

    // The owner answers a click on the last bar by opening its section.
    MoveTo(bars[2], 50, 10);
    Press();
    Release();
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], 2003);
    EXPECT_EQ(bars[1]->GetRect(), wxRect(10, 32, 400, 22));
    // With the last section open no bar is left for the bottom, so all three stack at 10, 32 and
    // 54.
    EXPECT_EQ(bars[2]->GetRect(), wxRect(10, 54, 400, 22));
    EXPECT_FALSE(switchButton->IsShown());
    EXPECT_FALSE(detail->IsShown());
    EXPECT_TRUE(choice->IsShown());
    EXPECT_EQ(choice->GetRect(), wxRect(14, 80, 200, 30)) << "a drop-down keeps its closed height";

    // A press that ends elsewhere is no click.
    MoveTo(bars[0], 50, 10);
    Press();
    MoveTo(m_pPanel, 600, 500);
    Release();
    EXPECT_EQ(clicked.size(), 1u);
}

TEST_F(ControlsWindow, TitleFramePaintsItsStyleAndGreysOutWhenDisabled) {
    auto* plain = new QTitleFrame(m_pPanel, 1252, wxString::FromUTF8("説明 ALT"), wxPoint(20, 20), wxSize(200, 24));
    auto* bright = new QTitleFrame(m_pPanel, 1037, wxString::FromUTF8("タイプ"), wxPoint(20, 60), wxSize(200, 24));
    bright->SetFrameStyle(1);
    EXPECT_TRUE(Near(PixelAt(Render(plain), 3, 12), wxColour(0xE6, 0xE6, 0xE6)));
    // x = 199 is the last column of the 200-pixel frame, where the right edge is drawn.
    EXPECT_TRUE(Near(PixelAt(Render(plain), 199, 12), wxColour(0xC8, 0xC8, 0xC8))) << "dark edge";
    EXPECT_TRUE(Near(PixelAt(Render(bright), 3, 12), wxColour(0xF0, 0xF0, 0xF0)));
    EXPECT_TRUE(Near(PixelAt(Render(bright), 3, 0), wxColour(0xFA, 0xFA, 0xFA))) << "light edge";
    bright->Disable();
    EXPECT_TRUE(Near(PixelAt(Render(bright), 3, 12), wxColour(0xDC, 0xDC, 0xDC)));

    // The caption is drawn: in the text colour when enabled, in grey when not.
    auto count = [](const wxImage& image, const wxColour& colour, int tolerance) {
        int found = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) {
                // Sums the differences of the three channels. With a tolerance of 30, softened
                // pixels at the rim of a letter still count: for black text (10, 10, 10) does and
                // (11, 10, 10) does not. A tolerance of 0 asks for the exact colour.
                const int d = std::abs(image.GetRed(x, y) - colour.Red()) +
                              std::abs(image.GetGreen(x, y) - colour.Green()) +
                              std::abs(image.GetBlue(x, y) - colour.Blue());
                if (d <= tolerance) ++found;
            }
        return found;
    };
    const wxColour text = plain->GetForegroundColour();
    EXPECT_GT(count(Render(plain), text, 30), 10);
    EXPECT_EQ(count(Render(bright), text, 30), 0);
    EXPECT_GT(count(Render(bright), wxColour(0xC8, 0xC8, 0xC8), 0), 10);

    // Created without a size, a frame is as large as its caption needs.
    auto* natural = new QTitleFrame(m_pPanel, 1044, wxString::FromUTF8("リンク文字列"), wxPoint(20, 100));
    EXPECT_EQ(natural->GetSize(), natural->GetBestSize());
    EXPECT_GT(natural->GetSize().x, 60);
    // The best size is a default for creation, not a lower limit.
    natural->SetSize(30, 20);
    EXPECT_EQ(natural->GetSize(), wxSize(30, 20)) << "the owner may still make it smaller";
}

// ---- image frame -------------------------------------------------------------------

class ImageFrameTest : public ControlsWindow {
protected:
    void SetUp() override {
        ControlsWindow::SetUp();
        // The process id in the name keeps test programs running at the same time out of each
        // other's folder.
        m_folder = std::filesystem::temp_directory_path() /
                   ("zelk-imageframe-" + std::to_string(static_cast<long>(::getpid())));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override {
        // Does not fail if the folder is already gone.
        std::filesystem::remove_all(m_folder);
        ControlsWindow::TearDown();
    }
    // A PNG of width x height, red in its left half and blue in its right.
    std::u16string WriteImage(const std::string& name, int width, int height) {
        wxImage image(width, height);
        image.SetRGB(wxRect(0, 0, width / 2, height), 0xFF, 0, 0);
        // Takes the remaining width instead of a second half, so an odd width leaves no black
        // column: 5 pixels become 2 red and 3 blue.
        image.SetRGB(wxRect(width / 2, 0, width - width / 2, height), 0, 0, 0xFF);
        const std::filesystem::path path = m_folder / name;
        // Needs wxWidgets' PNG handler to be registered by the test program. A failure is reported
        // here, but the path is still returned.
        EXPECT_TRUE(image.SaveFile(wxString::FromUTF8(path.string()), wxBITMAP_TYPE_PNG));
        return FromFsPath(path);
    }
    std::filesystem::path m_folder;
};

TEST_F(ImageFrameTest, AnImageIsFittedIntoTheFrame) {
    auto* frame = new QImageFrame(m_pPanel, 1300, wxString::FromUTF8("画像なし"), wxPoint(20, 20), wxSize(100, 50));
    PumpEvents(30);
    // Twice as wide as the frame and as high: half size.
    EXPECT_EQ(frame->LoadImageFile(WriteImage("wide.png", 200, 50)), 1);
    EXPECT_TRUE(frame->IsLoaded());
    EXPECT_EQ(frame->GetImage().GetWidth(), 100);
    EXPECT_EQ(frame->GetImage().GetHeight(), 25);
    wxImage shown = Render(frame);
    // Row 10 already shows the image, so it sits at the top of the frame; centred, its 25 rows
    // would begin at about y = 12.
    EXPECT_TRUE(Near(PixelAt(shown, 10, 10), wxColour(0xFF, 0, 0)));
    EXPECT_TRUE(Near(PixelAt(shown, 90, 10), wxColour(0, 0, 0xFF)));
    EXPECT_TRUE(Near(PixelAt(shown, 50, 40), wxColour(0xC8, 0xC8, 0xC8))) << "below the image";

    // A small image is scaled up.
    EXPECT_EQ(frame->LoadImageFile(WriteImage("small.png", 20, 20)), 1);
    // The smaller of 100 / 20 and 50 / 20 is 2.5, which gives 50 x 50: the height limits it this
    // time.
    EXPECT_EQ(frame->GetImage().GetWidth(), 50);
    EXPECT_EQ(frame->GetImage().GetHeight(), 50);

    // A file that is no image: the frame shows its text on the grey again.
    const std::filesystem::path broken = m_folder / "broken.png";
    { std::FILE* f = std::fopen(broken.c_str(), "wb"); std::fputs("not a picture", f); std::fclose(f); }
    EXPECT_EQ(frame->LoadImageFile(FromFsPath(broken)), -1);
    EXPECT_EQ(frame->LoadImageFile(FromFsPath(m_folder / "missing.png")), -1);
    // A failed load also drops the image shown before; the frame does not fall back to it.
    EXPECT_FALSE(frame->IsLoaded());
    shown = Render(frame);
    EXPECT_TRUE(Near(PixelAt(shown, 2, 2), wxColour(0xC8, 0xC8, 0xC8)));
}

// What the controls look like together, for a person to judge.
TEST_F(ControlsWindow, PictureOfTheControlsTogether) {
    auto* tools = new QToolBar(m_pPanel, 1140, wxPoint(116, 20));
    tools->SetBitmap(IDB_TOOLS_TOOLBAR);
    for (int i = 0; i < 4; ++i) tools->AddButton(96, 24);
    EXPECT_EQ(tools->GetBestSize(), wxSize(4 * 96, 24));
    // Comes after the buttons are added, because the best size is worked out from them.
    tools->SetSize(tools->GetBestSize());
    auto* browser = new QToolBar(m_pPanel, 1143, wxPoint(116, 48));
    browser->SetBitmap(IDB_BROWSER_TOOLBAR);
    for (int i = 0; i < 4; ++i) browser->AddButton(24, 24);
    browser->SetSize(browser->GetBestSize());
    auto* home = new QLinkButton(m_pPanel, 1045, wxPoint(20, 20), wxSize(48, 48));
    home->SetBitmap(IDB_LINK_TOP_PAGE);
    auto* blog = new QLinkButton(m_pPanel, 1142, wxPoint(68, 20));
    blog->SetBitmap(IDB_LINK_BLOG);
    EXPECT_EQ(blog->GetBestSize(), wxSize(48, 48)) << "one frame of its bitmap";
    auto* edit = new QToolBar(m_pPanel, 1109, wxPoint(20, 80));
    edit->SetBitmap(IDB_EDIT_TOOLBAR);
    for (int i = 0; i < 6; ++i) edit->AddButton(48, 24);
    edit->SetSize(edit->GetBestSize());
    auto* groups = new QCommandList(m_pPanel, 1111, wxPoint(20, 112));
    groups->SetBitmap(IDB_COMMAND_GROUPS);
    for (int i = 0; i < 10; ++i) groups->AddRow(i, 130, 18);
    EXPECT_EQ(groups->GetBestSize(), wxSize(130, 10 * 18));
    groups->SetSize(groups->GetBestSize());
    auto* commands = new QCommandList(m_pPanel, 1112, wxPoint(170, 112));
    commands->SetBitmap(IDB_TAG_COMMANDS);
    // Picks nine rows out of the bitmap, so the items are numbered 0 to 8 whatever their bitmap
    // rows are.
    for (int row : {10, 11, 19, 20, 21, 22, 23, 24, 25}) commands->AddRow(row, 160, 24);
    commands->SetSize(commands->GetBestSize());
    // No pointer is kept, as the panel owns the frame and the loop below finds it among the
    // panel's children.
    new QTitleFrame(m_pPanel, 1234, wxString::FromUTF8("ユーザー ファイル フォルダー"), wxPoint(350, 112), wxSize(220, 24));
    auto* bar = new QTitleBar(m_pPanel, 2001, wxPoint(350, 150), wxSize(220, 22));
    bar->SetCaption(u"送料設定");
    auto* off = new QTitleBar(m_pPanel, 2002, wxPoint(350, 176), wxSize(220, 22));
    off->SetCaption(u"ポイント設定");
    bar->SetState(1);
    MoveTo(commands, 40, 24 * 2 + 5);
    // x = 154 lies in button 3, which covers 144 to 191. The press is held until the drawing is
    // done, so that the picture includes a pressed button.
    MoveTo(edit, 48 * 3 + 10, 12);
    Press();

    // Each control's painting, put together where the controls lie.
    const wxSize size = m_pPanel->GetClientSize();
    wxBitmap canvas(size.x, size.y, 24);
    {
        wxMemoryDC dc(canvas);
        dc.SetBackground(wxBrush(m_pPanel->GetBackgroundColour()));
        dc.Clear();
        for (wxWindow* child : m_pPanel->GetChildren()) {
            wxImage image;
            // Render needs the concrete type for DrawItem, hence the casts. A child that matches
            // none of them leaves the image invalid and is passed over by the IsOk check.
            if (auto* row = dynamic_cast<QBitmapButtonRow*>(child)) image = Render(row);
            if (auto* link = dynamic_cast<QLinkButton*>(child)) image = Render(link);
            if (auto* title = dynamic_cast<QTitleBar*>(child)) image = Render(title);
            if (auto* caption = dynamic_cast<QTitleFrame*>(child)) image = Render(caption);
            if (image.IsOk()) dc.DrawBitmap(wxBitmap(image), child->GetPosition());
        }
    }
    Release();
    // Written beside the test program and not removed, so it can be looked at after the run; the
    // next run replaces it.
    const std::string path = testing::TestProgramFolder() + "/controls-drawing.png";
    EXPECT_TRUE(canvas.ConvertToImage().SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
    EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace zelk
