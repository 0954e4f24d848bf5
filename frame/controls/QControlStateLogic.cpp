/*
 * Turns mouse positions into state changes and QMouseReaction orders, and computes the rectangles,
 * texts, greys and sizes the controls draw with. Both button rows share m_rects, m_nHover and
 * m_nPressed: the hit test goes through the virtual GetButtonArea, so one set of press and release
 * rules serves both layouts, and GetSourceFrame picks the picture from the resulting state. A
 * press asks for the capture, and a release or a lost capture ends it. QTitleBarLogic::Layout
 * writes the rectangle of every bar it places, so links, positions, heights and the opened bar's
 * area must be set before it runs.
 */
#include "frame/controls/QControlStateLogic.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace zelk {

const char* BitmapResourceFileName(int nResourceId) {
    switch (nResourceId) {
    case IDB_EDIT_TOOLBAR: return "edit-toolbar.png";
    case IDB_COMMAND_GROUPS: return "edit-command-groups.png";
    case IDB_TAG_COMMANDS: return "tag-commands.png";
    case IDB_LINK_TOP_PAGE: return "link-top-page.png";
    case IDB_LINK_BLOG: return "link-blog.png";
    case IDB_BROWSER_TOOLBAR: return "browser-toolbar.png";
    case IDB_TOOLS_TOOLBAR: return "tools-toolbar.png";
    case IDB_FOLDER_TOOLBAR: return "folder-toolbar.png";
    default: return nullptr;
    }
}

// ---- bars of bitmap buttons ------------------------------------------------

QRect QButtonRowLogic::GetButtonRect(int i) const {
    // The empty rectangle contains no point and has zero width and height, so the area and frame
    // methods built on it also come out empty for a bad index.
    if (i < 0 || i >= GetButtonCount()) return {};
    return m_rects[static_cast<std::size_t>(i)];
}

// Right and bottom edges are exclusive, so touching buttons never both match: with two buttons 24
// wide, x = 23 hits button 0 and x = 24 hits button 1.
int QButtonRowLogic::HitTest(int x, int y) const {
    for (int i = 0; i < GetButtonCount(); ++i) {
        if (GetButtonArea(i).Contains(x, y)) return i;
    }
    return -1;
}

int QButtonRowLogic::GetExtentWidth() const {
    int width = 0;
    for (int i = 0; i < GetButtonCount(); ++i) width = std::max(width, GetButtonArea(i).m_nRight);
    return width;
}

// Measures the drawn areas, not m_rects, which for a command list lie in the bitmap. Bitmap rows 5
// and 2 of height 24 give a height of 48, though the stored rectangle of row 5 ends at 144.
// Without buttons the result is 0.
int QButtonRowLogic::GetExtentHeight() const {
    int height = 0;
    for (int i = 0; i < GetButtonCount(); ++i) height = std::max(height, GetButtonArea(i).m_nBottom);
    return height;
}

QMouseReaction QButtonRowLogic::OnLeftDown(int x, int y) {
    QMouseReaction reaction;
    const int wasPressed = m_nPressed;
    m_nPressed = HitTest(x, y);
    // The mouse is taken only for a press on a button: the release that
    // gives it back is handled only while a button is pressed.
    if (m_nPressed >= 0) reaction.m_bCapture = true;
    reaction.m_bRepaint = m_nPressed != wasPressed;
    return reaction;
}

// The click goes to the button under the release point, which need not be the pressed one: press
// on 0 and release on 2 reports 2, and a release off the buttons reports -1. The press is cleared
// before the window acts on the reaction, so a later OnCaptureLost finds nothing to abandon.
QMouseReaction QButtonRowLogic::OnLeftUp(int x, int y) {
    QMouseReaction reaction;
    if (m_nPressed < 0) return reaction;
    m_nPressed = -1;
    reaction.m_bRelease = true;
    reaction.m_bRepaint = true;  // the pressed frame goes
    reaction.m_nClicked = HitTest(x, y);
    return reaction;
}

// The press is kept, because a captured mouse may leave and still deliver its release here.
QMouseReaction QButtonRowLogic::OnMouseLeave() {
    QMouseReaction reaction;
    m_nHover = -1;
    reaction.m_bRepaint = true;
    return reaction;
}

// No release is requested, since the capture is already gone.
QMouseReaction QButtonRowLogic::OnCaptureLost() {
    QMouseReaction reaction;
    if (m_nPressed >= 0) {
        m_nPressed = -1;
        reaction.m_bRepaint = true;
    }
    return reaction;
}

void QButtonRowLogic::Clear() {
    m_rects.clear();
    m_nHover = -1;
    m_nPressed = -1;
}

int QToolBarLogic::AddButton(int nWidth, int nHeight) {
    QRect rect{0, 0, nWidth, nHeight};
    // Each button starts at the right edge of the one before: three of width 48 begin at 0, 48 and
    // 96.
    if (!m_rects.empty()) rect = rect.Offset(m_rects.back().m_nRight, 0);
    m_rects.push_back(rect);
    return GetButtonCount();
}

QRect QToolBarLogic::GetButtonArea(int i) const {
    return GetButtonRect(i);
}

// Steps through the bitmap by the first button's size. With 48 x 24 buttons, button 2 hovered
// gives left 48, top 48, right 96, bottom 72. The range check must stay ahead of front(), which is
// undefined on an empty vector. Pressed wins over hover.
QRect QToolBarLogic::GetSourceFrame(int i) const {
    if (i < 0 || i >= GetButtonCount()) return {};
    const QRect& first = m_rects.front();
    const QRect& own = m_rects[static_cast<std::size_t>(i)];
    int column = QFRAME_NORMAL;
    if (i == m_nPressed)
        column = QFRAME_PRESSED;
    else if (i == m_nHover)
        column = QFRAME_HOVER;
    const int left = first.m_nLeft + column * first.Width();
    const int top = first.m_nTop + i * first.Height();
    return {left, top, left + own.Width(), top + own.Height()};
}

QMouseReaction QToolBarLogic::OnMouseMove(int x, int y) {
    QMouseReaction reaction;
    // The old index lets the move off the buttons repaint once; further moves over empty bar find
    // -1 before and after and ask for nothing.
    const int wasHover = m_nHover;
    m_nHover = HitTest(x, y);
    if (m_nHover >= 0) {
        reaction.m_bRepaint = true;
        reaction.m_nHover = m_nHover;
    } else if (wasHover >= 0) {
        // Off the buttons but still inside the bar: the highlight goes now,
        // not at some later repaint.
        reaction.m_bRepaint = true;
    }
    return reaction;
}

// Stores a place in the bitmap, not in the control: row 3 of 160 x 24 becomes left 0, top 72,
// right 160, bottom 96. Rows may be added in any order.
int QCommandListLogic::AddRow(int nRow, int nWidth, int nHeight) {
    m_rects.push_back({0, nRow * nHeight, nWidth, (nRow + 1) * nHeight});
    return GetButtonCount();
}

// The item's index replaces its bitmap row, so row 3 added first is drawn at y 0 to 24. Each item
// uses its own height as the step, so all rows need the same height to stack without gaps or
// overlaps.
QRect QCommandListLogic::GetButtonArea(int i) const {
    const QRect rect = GetButtonRect(i);
    const int height = rect.Height();
    return {rect.m_nLeft, i * height, rect.m_nRight, (i + 1) * height};
}

// The frames lie side by side, so the state only shifts the stored rectangle sideways: a hovered
// row 160 wide is read from x = 160 to 320.
QRect QCommandListLogic::GetSourceFrame(int i) const {
    const QRect rect = GetButtonRect(i);
    int column = QFRAME_NORMAL;
    if (i == m_nPressed)
        column = QFRAME_PRESSED;
    else if (i == m_nHover)
        column = QFRAME_HOVER;
    return rect.Offset(column * rect.Width(), 0);
}

QMouseReaction QCommandListLogic::OnMouseMove(int x, int y) {
    QMouseReaction reaction;
    const int hit = HitTest(x, y);
    // Since OnMouseLeave resets the hover to -1, coming back to the same row announces it again.
    if (hit >= 0 && hit != m_nHover) {
        m_nHover = hit;
        reaction.m_bRepaint = true;
        reaction.m_nHover = hit;
    }
    return reaction;
}

QMouseReaction QCommandListLogic::OnMouseLeave() {
    QMouseReaction reaction = QButtonRowLogic::OnMouseLeave();
    reaction.m_bForwardLeave = m_bForwardLeave;
    return reaction;
}

// ---- link button ---------------------------------------------------------------

QButtonFrame QLinkButtonLogic::GetFrame() const {
    if (m_bPressed) return QFRAME_PRESSED;
    if (m_bHover) return QFRAME_HOVER;
    return QFRAME_NORMAL;
}

QRect QLinkButtonLogic::GetSourceFrame(int nBitmapWidth, int nBitmapHeight) const {
    // Integer division drops leftover columns: a bitmap 145 wide has frames of 48, and the pressed
    // one spans 96 to 144. Negative sizes yield an empty rectangle.
    const int width = std::max(0, nBitmapWidth) / 3;
    const int left = static_cast<int>(GetFrame()) * width;
    return {left, 0, left + width, std::max(0, nBitmapHeight)};
}

// Moves during a press leave the hover flag alone; OnLeftUp sets it from the release position.
QMouseReaction QLinkButtonLogic::OnMouseMove(int, int) {
    QMouseReaction reaction;
    if (!m_bPressed && !m_bHover) {
        m_bHover = true;
        reaction.m_bRepaint = true;
    }
    return reaction;
}

QMouseReaction QLinkButtonLogic::OnLeftDown(int, int) {
    QMouseReaction reaction;
    if (!m_bPressed) {
        m_bPressed = true;
        reaction.m_bCapture = true;
        reaction.m_bRepaint = true;
    }
    return reaction;
}

QMouseReaction QLinkButtonLogic::OnLeftUp(bool bInside, bool& bOpenUrl) {
    QMouseReaction reaction;
    // Cleared before the early return, so a release without a press never opens the address.
    bOpenUrl = false;
    if (!m_bPressed) return reaction;
    m_bPressed = false;
    reaction.m_bRelease = true;
    reaction.m_bRepaint = true;
    bOpenUrl = bInside;
    // Still over the button after the release: it shows its hover look.
    m_bHover = bInside;
    return reaction;
}

// Only the hover ends; a press under way survives until OnLeftUp or OnCaptureLost.
QMouseReaction QLinkButtonLogic::OnMouseLeave() {
    QMouseReaction reaction;
    m_bHover = false;
    reaction.m_bRepaint = true;
    return reaction;
}

QMouseReaction QLinkButtonLogic::OnCaptureLost() {
    QMouseReaction reaction;
    if (m_bPressed) {
        m_bPressed = false;
        reaction.m_bRepaint = true;
    }
    return reaction;
}

bool IsOpenableWebUrl(std::u16string_view url) {
    for (char16_t c : url) {
        if (c <= 0x20 || c == 0x7F) return false;
    }
    auto startsWith = [&](std::u16string_view prefix) {
        // This length check also keeps url[i] below within bounds.
        if (url.size() <= prefix.size()) return false;  // a host must follow
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char16_t c = url[i];
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    if (!startsWith(u"http://") && !startsWith(u"https://")) return false;
    const std::size_t hostStart = url.find(u"//") + 2;
    return hostStart < url.size() && url[hostStart] != u'/';
}

// ---- title bars ------------------------------------------------------------------

QRect TitleBarItemRect(const QTitleBarItem& item, const QRect& area, int nBarBottom, int nBottomLimit) {
    // With an area from 10 to 210, offset 4 gives 14 and -4 gives 206. Offset 0 counts as
    // non-negative, so it means the left edge even for an item's right side.
    auto horizontal = [&](int offset) { return offset >= 0 ? area.m_nLeft + offset : area.m_nRight + offset; };
    auto vertical = [&](int offset) { return offset >= 0 ? nBarBottom + offset : nBottomLimit + offset; };
    return {horizontal(item.m_nLeft), vertical(item.m_nTop), horizontal(item.m_nRight), vertical(item.m_nBottom)};
}

std::u16string TitleBarCaptionText(std::u16string_view caption, int nState) {
    std::u16string text(caption);
    if (nState == 1)
        text += u" (有効)";
    else if (nState == 0)
        text += u" (無効)";
    return text;
}

// The order of adding matters: Layout keeps the first control enabled even in state 0.
int QTitleBarLogic::AddControl(int nKind, int nId, int nLeft, int nTop, int nRight, int nBottom) {
    m_items.push_back({nKind, nId, nLeft, nTop, nRight, nBottom});
    return static_cast<int>(m_items.size());
}

QTitleBarLayoutPlan QTitleBarLogic::Layout() {
    QTitleBarLayoutPlan plan;
    const QRect area = m_rcArea;
    // Every bar is placed once, even when the owner linked the chain into a
    // ring by mistake.
    std::unordered_set<const QTitleBarLogic*> seen{this};

    auto hideSection = [&](const QTitleBarLogic& bar) {
        for (const QTitleBarItem& item : bar.m_items) {
            // The control keeps its default flags: not shown, not enabled, not moved.
            QTitleBarLayoutPlan::Control control;
            control.m_nId = item.m_nId;
            plan.m_controls.push_back(control);
        }
    };
    auto place = [&](QTitleBarLogic& bar, int top) {
        bar.m_rcBar = {area.m_nLeft, top, area.m_nRight, top + bar.m_nBarHeight};
        plan.m_bars.push_back({&bar, bar.m_rcBar});
    };

    int top = area.m_nTop;
    bool placedPrevious = false;
    // Walks outwards from the opened bar. The set is shared with the forward walk below, so a bar
    // reached here is not placed a second time from the other side.
    for (QTitleBarLogic* bar = m_pPrevious; bar != nullptr && seen.insert(bar).second; bar = bar->m_pPrevious) {
        // Position times height stacks the bars: with area top 0 and height 20, positions 0 and 1
        // start at 0 and 20, and the opened bar follows at 40. Its own position is not used.
        place(*bar, area.m_nTop + bar->m_nPosition * bar->m_nBarHeight);
        hideSection(*bar);
        placedPrevious = true;
    }
    if (placedPrevious) top = m_pPrevious->m_rcBar.m_nBottom;

    int bottomLimit = area.m_nBottom;
    // Collected before placing, because every offset from the bottom depends on the last bar's
    // position.
    std::vector<QTitleBarLogic*> following;
    for (QTitleBarLogic* bar = m_pNext; bar != nullptr && seen.insert(bar).second; bar = bar->m_pNext)
        following.push_back(bar);
    if (!following.empty()) {
        const int lastPosition = following.back()->m_nPosition;
        for (QTitleBarLogic* bar : following) {
            // With area bottom 400, height 20 and last position 4, position 3 starts at 360 and
            // position 4 at 380; the open section then ends at 360.
            place(*bar, area.m_nBottom - (lastPosition - bar->m_nPosition + 1) * bar->m_nBarHeight);
            hideSection(*bar);
        }
        bottomLimit = m_pNext->m_rcBar.m_nTop;
    }

    // Must come before the loop, which measures the controls from this bar's new bottom edge.
    place(*this, top);
    bool first = true;
    for (const QTitleBarItem& item : m_items) {
        QTitleBarLayoutPlan::Control control;
        control.m_nId = item.m_nId;
        control.m_bShow = true;
        control.m_bMove = true;
        control.m_bEnable = first || m_nState != 0;
        control.m_rect = TitleBarItemRect(item, area, m_rcBar.m_nBottom, bottomLimit);
        plan.m_controls.push_back(control);
        first = false;
    }
    return plan;
}

// ---- caption frames and image previews --------------------------------------------

QTitleFrameLook TitleFrameLook(int nStyle, bool bEnabled) {
    QTitleFrameLook look;
    if (nStyle == 0 || nStyle == 1) {
        look.m_bFill = true;
        // Disabled frames share one fill in both styles; the edges depend on the style alone.
        look.m_nFill = bEnabled ? (nStyle == 0 ? 0xE6 : 0xF0) : 0xDC;
        look.m_bEdge = true;
        look.m_nEdgeLight = 0xFA;
        look.m_nEdgeDark = nStyle == 0 ? 0xC8 : 0x96;
    }
    if (!bEnabled) {
        look.m_bDefaultText = false;
        look.m_nText = 0xC8;
    }
    return look;
}

QImageSize FitImageSize(int nClientWidth, int nClientHeight, int nImageWidth, int nImageHeight) {
    if (nImageWidth <= 0 || nImageHeight <= 0) return {};
    // The smaller ratio wins so that both sides fit: a 400 x 100 image in a 200 x 100 area scales
    // by 0.5 to 200 x 50. The check above keeps zero out of the divisors.
    const float scale = std::min(static_cast<float>(std::max(0, nClientWidth)) / static_cast<float>(nImageWidth),
                                 static_cast<float>(std::max(0, nClientHeight)) / static_cast<float>(nImageHeight));
    const int width = static_cast<int>(std::trunc(static_cast<float>(nImageWidth) * scale));
    const int height = static_cast<int>(std::trunc(static_cast<float>(nImageHeight) * scale));
    // Truncation can reach 0 for thin images: 800 x 1 in 100 x 100 scales by 0.125, and the height
    // is raised to 1. An empty client area likewise gives 1 x 1.
    return {std::max(1, width), std::max(1, height)};
}

}  // namespace zelk
