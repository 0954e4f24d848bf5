#pragma once
// The arithmetic of the main window's panes, apart from any window so that it
// can be checked on its own. A splitter divides one length between two panes
// with a sash between them; the first pane keeps the size it was given (its
// ideal size) as far as the length allows, so a window made small and then
// large again gets its panes back as they were.

namespace zelk {

// A rectangle in the coordinates of the window that holds it.
struct QPaneRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const QPaneRect&) const = default;
};

// The sizes the main window's panes are given: the left column's width, the
// height of the upper pane of each column, and the smallest size of every
// pane.
struct QPaneLayoutRequest {
    int nLeftWidth = 370;
    int nUpperHeight = 520;
    int nMinimumPane = 50;
};

// How a splitter draws itself: its sash thickness and the border it leaves
// around the panes.
struct QSplitterMetrics {
    int nSash = 0;
    int nBorder = 0;
};

// The sash position (the distance of the sash from the start of the length)
// for a first pane of the ideal size within length. The first pane is at
// least nMinimum; the second pane then gives way first, down to nMinimum,
// and the first pane only when the second cannot shrink further.
int FitSashPosition(int nIdeal, int nLength, int nMinimum, const QSplitterMetrics& metrics);

// The two panes of a splitter of the given size split at the sash position,
// vertically (side by side) or horizontally (one above the other).
void SplitPanes(int nWidth, int nHeight, bool bVertical, int nSashPosition,
                const QSplitterMetrics& metrics, QPaneRect& first, QPaneRect& second);

// The four panes of the main window for a client area of width x height, in
// the client area's coordinates.
struct QPaneLayout {
    int nOuterSash = 0;   // left column | right column
    int nLeftSash = 0;    // project view / property view
    int nRightSash = 0;   // browser view / content view
    QPaneRect project;
    QPaneRect property;
    QPaneRect browser;
    QPaneRect content;
};

// Every splitter gets its first pane's ideal size from the request; the
// inner splitters lie in the columns of the outer one.
QPaneLayout ComputePaneLayout(int nWidth, int nHeight, const QPaneLayoutRequest& request,
                              const QSplitterMetrics& metrics);

}  // namespace zelk
