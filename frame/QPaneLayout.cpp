/*
 * Turns a client size and the wanted pane sizes into three sash positions and four rectangles. The
 * outer split comes first, because its two columns supply the lengths that the inner splits are
 * fitted to. Inner rectangles come out relative to their column and are then shifted into client
 * coordinates.
 */
#include "frame/QPaneLayout.h"

#include <algorithm>

namespace zelk {

int FitSashPosition(int nIdeal, int nLength, int nMinimum, const QSplitterMetrics& metrics) {
    const int nSmallest = nMinimum + metrics.nBorder;
    // The largest position that leaves the second pane its minimum.
    const int nLargest = nLength - nMinimum - metrics.nBorder - metrics.nSash;
    // Too short for both minimums: the first pane keeps its own.
    if (nLargest < nSmallest) return nSmallest;
    // The return above keeps the bounds in order, as std::clamp requires. With minimum 50, sash 5,
    // no border and ideal 520: length 600 gives 520, length 400 gives 345, and length 90 gives 50.
    return std::clamp(nIdeal, nSmallest, nLargest);
}

void SplitPanes(int nWidth, int nHeight, bool bVertical, int nSashPosition,
                const QSplitterMetrics& metrics, QPaneRect& first, QPaneRect& second) {
    const int b = metrics.nBorder;
    const int nLength = bVertical ? nWidth : nHeight;
    const int nAcross = std::max(0, (bVertical ? nHeight : nWidth) - 2 * b);
    // A sash position counts from the window's edge, so the leading border is taken off to get the
    // pane's size. Width 800, border 2, sash 5 and position 372 give a first pane of 370 and a
    // second of 421 starting at 377, which ends at 798, just before the border.
    const int nFirst = nSashPosition - b;
    const int nSecond = std::max(0, nLength - 2 * b - metrics.nSash - nFirst);
    const int nSecondStart = nSashPosition + metrics.nSash;
    if (bVertical) {
        first = {b, b, nFirst, nAcross};
        second = {nSecondStart, b, nSecond, nAcross};
    } else {
        first = {b, b, nAcross, nFirst};
        second = {b, nSecondStart, nAcross, nSecond};
    }
}

namespace {

QPaneRect Offset(const QPaneRect& rect, const QPaneRect& by) {
    return {rect.x + by.x, rect.y + by.y, rect.width, rect.height};
}

}  // namespace

QPaneLayout ComputePaneLayout(int nWidth, int nHeight, const QPaneLayoutRequest& request,
                              const QSplitterMetrics& metrics) {
    QPaneLayout layout;
    layout.nOuterSash = FitSashPosition(request.nLeftWidth, nWidth, request.nMinimumPane, metrics);
    QPaneRect left, right;
    SplitPanes(nWidth, nHeight, true, layout.nOuterSash, metrics, left, right);

    layout.nLeftSash = FitSashPosition(request.nUpperHeight, left.height, request.nMinimumPane, metrics);
    SplitPanes(left.width, left.height, false, layout.nLeftSash, metrics, layout.project, layout.property);
    layout.project = Offset(layout.project, left);
    layout.property = Offset(layout.property, left);

    layout.nRightSash = FitSashPosition(request.nUpperHeight, right.height, request.nMinimumPane, metrics);
    SplitPanes(right.width, right.height, false, layout.nRightSash, metrics, layout.browser, layout.content);
    layout.browser = Offset(layout.browser, right);
    layout.content = Offset(layout.content, right);
    return layout;
}

}  // namespace zelk
