#pragma once
// The parts of the owner-drawn controls that need no window: rectangles and
// hit tests, the hover and press state machines of the bitmap bars and the
// link button, the accordion layout of the title bars, the texts and colours
// they draw and the fitting of a preview image. The window classes in this
// folder feed mouse positions in and carry out what comes back (repaint,
// capture, post a notification), so every rule here is tested without a
// display.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

// A rectangle in client pixels; left and top are inside, right and bottom
// just outside.
struct QRect {
    int m_nLeft = 0;
    int m_nTop = 0;
    int m_nRight = 0;
    int m_nBottom = 0;

    int Width() const { return m_nRight - m_nLeft; }
    int Height() const { return m_nBottom - m_nTop; }
    bool Contains(int x, int y) const {
        return x >= m_nLeft && x < m_nRight && y >= m_nTop && y < m_nBottom;
    }
    QRect Offset(int dx, int dy) const {
        return {m_nLeft + dx, m_nTop + dy, m_nRight + dx, m_nBottom + dy};
    }
    bool operator==(const QRect&) const = default;
};

// Grey levels of the owner-drawn look (red = green = blue).
inline constexpr std::uint8_t QGREY_BACKGROUND = 0xC8;  // every control's background
inline constexpr std::uint8_t QGREY_TITLE_FILL = 0xE6;
inline constexpr std::uint8_t QGREY_EDGE_LIGHT = 0xFA;
inline constexpr std::uint8_t QGREY_EDGE_DARK = 0xA0;
inline constexpr std::uint8_t QGREY_EMBOSS_LIGHT = 0xD2;
inline constexpr std::uint8_t QGREY_EMBOSS_DARK = 0xB4;

// The three frames of a button picture, left to right in its bitmap row.
enum QButtonFrame : int { QFRAME_NORMAL = 0, QFRAME_HOVER = 1, QFRAME_PRESSED = 2 };

// Bitmaps that the owners give the bars and link buttons, by resource id.
inline constexpr int IDB_EDIT_TOOLBAR = 148;     // content editor: cut .. register, 6 x (48 x 24)
inline constexpr int IDB_COMMAND_GROUPS = 149;   // content editor: 10 groups, 130 x 18 rows
inline constexpr int IDB_TAG_COMMANDS = 151;     // tag command popup: 34 rows of 160 x 24
inline constexpr int IDB_LINK_TOP_PAGE = 158;    // browser pane "HP", 48 x 48 frames
inline constexpr int IDB_LINK_BLOG = 159;        // browser pane "BLOG", 48 x 48 frames
inline constexpr int IDB_BROWSER_TOOLBAR = 161;  // back, forward, stop, refresh: 4 x (24 x 24)
inline constexpr int IDB_TOOLS_TOOLBAR = 162;    // editor and three browsers: 4 x (96 x 24)
inline constexpr int IDB_FOLDER_TOOLBAR = 165;   // back, up, three view modes: 5 x (24 x 24)

// The PNG file (a name inside the resource folder) of a bitmap resource;
// nullptr for an id that names none.
const char* BitmapResourceFileName(int nResourceId);

// What a window has to do after the logic took a mouse event.
struct QMouseReaction {
    bool m_bRepaint = false;
    bool m_bCapture = false;       // take the mouse
    bool m_bRelease = false;       // give the captured mouse back
    int m_nHover = -1;             // post QM_BUTTON_HOVER with this index (-1: nothing)
    int m_nClicked = -1;           // post QM_BUTTON_CLICKED with this index (-1: nothing)
    bool m_bForwardLeave = false;  // pass the leave on to the parent
};

// Buttons of a bitmap bar with their hover and press state. The tool bar
// and the command list differ in where a button lies and in how a move
// changes the hover; the press and release rules are shared.
class QButtonRowLogic {
public:
    virtual ~QButtonRowLogic() = default;

    int GetButtonCount() const { return static_cast<int>(m_rects.size()); }
    // The stored rectangle of button i (an empty one out of range).
    QRect GetButtonRect(int i) const;
    int GetHoverIndex() const { return m_nHover; }
    int GetPressedIndex() const { return m_nPressed; }

    // The first button whose area holds the point, -1 for none.
    int HitTest(int x, int y) const;
    // Where button i is drawn in the control, and which part of the bitmap
    // it shows in its present state.
    virtual QRect GetButtonArea(int i) const = 0;
    virtual QRect GetSourceFrame(int i) const = 0;
    // The size that shows every button.
    int GetExtentWidth() const;
    int GetExtentHeight() const;

    virtual QMouseReaction OnMouseMove(int x, int y) = 0;
    QMouseReaction OnLeftDown(int x, int y);
    QMouseReaction OnLeftUp(int x, int y);
    virtual QMouseReaction OnMouseLeave();
    // The capture was taken away (another window grabbed the mouse): the
    // press is abandoned without a click.
    QMouseReaction OnCaptureLost();
    // Forgets the buttons and the state.
    void Clear();

protected:
    std::vector<QRect> m_rects;
    int m_nHover = -1;
    int m_nPressed = -1;
};

// Horizontal row of equal bitmap buttons from x = 0. The bitmap holds one
// row per button, each with the normal, hover and pressed frame side by
// side, all of the first button's size.
class QToolBarLogic : public QButtonRowLogic {
public:
    // Appends a button of width x height right of the last one; the new count.
    int AddButton(int nWidth, int nHeight);

    QRect GetButtonArea(int i) const override;
    QRect GetSourceFrame(int i) const override;
    // Every move over a button announces it, so the owner's tip follows.
    QMouseReaction OnMouseMove(int x, int y) override;
};

// Vertical list of bitmap rows. Each row rectangle is the normal frame of
// the row inside the bitmap; the list shows its items from the top, item i
// at i times the row height, in the order they were added.
class QCommandListLogic : public QButtonRowLogic {
public:
    // Appends bitmap row nRow of width x height as the next item; the new count.
    int AddRow(int nRow, int nWidth, int nHeight);

    QRect GetButtonArea(int i) const override;
    QRect GetSourceFrame(int i) const override;
    // Only a change of the row under the cursor announces it; moving off
    // every row keeps the last row highlighted until the mouse leaves.
    QMouseReaction OnMouseMove(int x, int y) override;
    QMouseReaction OnMouseLeave() override;

    // The popup that shows the list closes when the mouse leaves it.
    void SetForwardMouseLeave(bool bForward) { m_bForwardLeave = bForward; }
    bool GetForwardMouseLeave() const { return m_bForwardLeave; }

private:
    bool m_bForwardLeave = false;
};

// One bitmap button that opens a web address: one bitmap row of three
// equal frames (normal, hover, pressed).
class QLinkButtonLogic {
public:
    bool IsHovered() const { return m_bHover; }
    bool IsPressed() const { return m_bPressed; }
    QButtonFrame GetFrame() const;
    // The part of a bitmap of the given size that the present frame shows.
    QRect GetSourceFrame(int nBitmapWidth, int nBitmapHeight) const;

    QMouseReaction OnMouseMove(int x, int y);
    QMouseReaction OnLeftDown(int x, int y);
    // bInside: the release happened over the button. The address is opened
    // only then (dragging off the button cancels, as with every button).
    QMouseReaction OnLeftUp(bool bInside, bool& bOpenUrl);
    QMouseReaction OnMouseLeave();
    QMouseReaction OnCaptureLost();

private:
    bool m_bHover = false;
    bool m_bPressed = false;
};

// true for an address the program may hand to the desktop's browser:
// "http://" or "https://" (any letter case) followed by a host, with no
// control characters or spaces anywhere.
bool IsOpenableWebUrl(std::u16string_view url);

// One control of a title bar's section, placed by offsets from the
// section's edges: a non-negative horizontal offset counts from the layout
// area's left edge, a negative one from its right edge; a non-negative
// vertical offset counts from this bar's bottom, a negative one from the
// top of the next bar (the area's bottom for the last bar).
struct QTitleBarItem {
    int m_nKind = 0;  // QTITLEBAR_KIND_DROPDOWN for a drop-down combo box
    int m_nId = 0;    // control id in the bar's parent
    int m_nLeft = 0;
    int m_nTop = 0;
    int m_nRight = 0;
    int m_nBottom = 0;
};

// The kind of a drop-down combo box. Its rectangle is the closed box: the
// toolkit opens the list in a window of its own, so no room is added for it.
inline constexpr int QTITLEBAR_KIND_DROPDOWN = 40;

// The control rectangle of an item below a bar ending at nBarBottom, with
// the section ending at nBottomLimit.
QRect TitleBarItemRect(const QTitleBarItem& item, const QRect& area, int nBarBottom, int nBottomLimit);

// What the caption of a title bar reads: " (有効)" added in state 1,
// " (無効)" in state 0, the caption alone in any other state.
std::u16string TitleBarCaptionText(std::u16string_view caption, int nState);

class QTitleBarLogic;

// What one layout does: where each bar of the chain goes, and what becomes
// of each control of every section.
struct QTitleBarLayoutPlan {
    struct Bar {
        QTitleBarLogic* m_pBar = nullptr;
        QRect m_rect;
    };
    struct Control {
        int m_nId = 0;
        bool m_bShow = false;
        bool m_bEnable = false;
        bool m_bMove = false;  // only shown controls are moved
        QRect m_rect;
    };
    std::vector<Bar> m_bars;
    std::vector<Control> m_controls;
};

// One collapsible section header in a chain of them (the accordion): the
// opened bar shows its section's controls between itself and the next bar;
// the bars above it stack at the top of the area, the bars below at the
// bottom, and their controls are hidden.
class QTitleBarLogic {
public:
    // Appends one control of the section; the new count.
    int AddControl(int nKind, int nId, int nLeft, int nTop, int nRight, int nBottom);
    const std::vector<QTitleBarItem>& GetControls() const { return m_items; }

    void SetState(int nState) { m_nState = nState; }
    int GetState() const { return m_nState; }
    void SetCaption(std::u16string_view caption) { m_strCaption = caption; }
    const std::u16string& GetCaption() const { return m_strCaption; }
    std::u16string GetCaptionText() const { return TitleBarCaptionText(m_strCaption, m_nState); }
    void SetPosition(int nPosition) { m_nPosition = nPosition; }
    int GetPosition() const { return m_nPosition; }
    void SetLayoutArea(const QRect& area) { m_rcArea = area; }
    const QRect& GetLayoutArea() const { return m_rcArea; }
    void SetBarHeight(int nHeight) { m_nBarHeight = nHeight; }
    int GetBarHeight() const { return m_nBarHeight; }
    void SetPrevious(QTitleBarLogic* pBar) { m_pPrevious = pBar; }
    void SetNext(QTitleBarLogic* pBar) { m_pNext = pBar; }
    QTitleBarLogic* GetPrevious() const { return m_pPrevious; }
    QTitleBarLogic* GetNext() const { return m_pNext; }
    // Where the bar was last placed.
    const QRect& GetBarRect() const { return m_rcBar; }

    // The window that this bar draws (opaque here).
    void SetOwner(void* pOwner) { m_pOwner = pOwner; }
    void* GetOwner() const { return m_pOwner; }

    // Opens this bar's section: places every bar of the chain, remembers
    // each bar's rectangle and says what to do with every control. A chain
    // that loops back on itself is walked only once around.
    QTitleBarLayoutPlan Layout();

private:
    std::vector<QTitleBarItem> m_items;
    int m_nState = 0;
    std::u16string m_strCaption;
    int m_nPosition = 0;
    QRect m_rcBar;
    QRect m_rcArea;
    int m_nBarHeight = 0;
    QTitleBarLogic* m_pPrevious = nullptr;
    QTitleBarLogic* m_pNext = nullptr;
    void* m_pOwner = nullptr;
};

// How a caption frame is painted in a style (0 or 1; any other style draws
// only its text).
struct QTitleFrameLook {
    bool m_bFill = false;
    std::uint8_t m_nFill = 0;
    bool m_bEdge = false;
    std::uint8_t m_nEdgeLight = 0;
    std::uint8_t m_nEdgeDark = 0;
    bool m_bDefaultText = true;  // the window's text colour; else m_nText
    std::uint8_t m_nText = 0;
};
QTitleFrameLook TitleFrameLook(int nStyle, bool bEnabled);

// The size at which an image of imageWidth x imageHeight fills a client
// area of clientWidth x clientHeight without distortion (scaled up as well
// as down). Never below 1 x 1; 0 x 0 for an empty image.
struct QImageSize {
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool operator==(const QImageSize&) const = default;
};
QImageSize FitImageSize(int nClientWidth, int nClientHeight, int nImageWidth, int nImageHeight);

}  // namespace zelk
