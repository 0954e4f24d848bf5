/*
 * Keeps a table whose merges are stored as links between neighbouring cells, and derives the rest
 * from those links. Merging and splitting edit the links first and call UpdateLayout() last, which
 * works out the drawn cells, their spans and their pixel rectangles. Click() reads the rectangles
 * to find a merge handle or a cell body, and BuildHtml() reads the spans. Two rules hold this
 * together: a link is matched by one pointing back, and a merged block is a full rectangle,
 * because spans are measured only along its top row and left column.
 */
#include "model/util/QTableGrid.h"

#include "model/util/StringUtil.h"

#include <algorithm>
#include <cstdint>

namespace zelk {

namespace {

constexpr int kFrameInset = 2;
constexpr int kHandleHalf = QTABLE_HANDLE_SIZE / 2;

bool IsValidCount(int nCount) { return nCount >= 1 && nCount <= QTABLE_MAX_COUNT; }

QTableRect MakeRect(int nLeft, int nTop, int nWidth, int nHeight) {
    return {nLeft, nTop, nLeft + nWidth, nTop + nHeight};
}

}  // namespace

QTableGrid::QTableGrid() { Reset(3, 3); }

bool QTableGrid::Reset(int nColumns, int nRows) {
    Clear();
    if (!IsValidCount(nColumns) || !IsValidCount(nRows)) return false;
    m_nColumns = nColumns;
    m_nRows = nRows;
    m_cells.assign(static_cast<std::size_t>(nColumns) * nRows, QTableCell());
    UpdateLayout();
    return true;
}

// With both counts at 0, IsInside() rejects every position, so merging, splitting and clicking do
// nothing on an emptied grid.
void QTableGrid::Clear() {
    m_cells.clear();
    m_nColumns = 0;
    m_nRows = 0;
}

void QTableGrid::ClearSelection() {
    for (QTableCell& cell : m_cells) cell.m_nState = 0;
}

// Both directions are written together: UpdateLayout() recognises covered cells by their left and
// up links but measures spans along the right and down links. The caller makes sure that the
// column to the right exists.
void QTableGrid::LinkRight(int nColumn, int nRow) {
    CellAt(nColumn, nRow).m_nRight = IndexOf(nColumn + 1, nRow);
    CellAt(nColumn + 1, nRow).m_nLeft = IndexOf(nColumn, nRow);
}

void QTableGrid::LinkDown(int nColumn, int nRow) {
    CellAt(nColumn, nRow).m_nDown = IndexOf(nColumn, nRow + 1);
    CellAt(nColumn, nRow + 1).m_nUp = IndexOf(nColumn, nRow);
}

// The chain's last cell is linked to the next column; the rows above and
// below that the block spans follow, so the block keeps its height.
bool QTableGrid::MergeRightFrom(int nColumn, int nRow, std::vector<char>& merged) {
    if (!IsInside(nColumn, nRow) || nColumn + 1 >= m_nColumns) return false;
    int nEnd = nColumn;
    while (nEnd + 1 < m_nColumns && At(nEnd, nRow).m_nRight != QTABLE_NO_LINK) ++nEnd;
    if (nEnd + 1 >= m_nColumns) return false;
    LinkRight(nEnd, nRow);
    // Marked before the recursion, so that the rows above and below do not call back into this one
    // without end. Example in a 3 x 3 grid with columns 0 to 1 of rows 0 to 1 merged: starting at
    // (0,0), the chain ends at (1,0) and is linked to (2,0); the down link then leads to (1,1),
    // which is linked to (2,1).
    merged[IndexOf(nEnd, nRow)] = 1;
    const QTableCell& end = At(nEnd, nRow);
    if (end.m_nUp != QTABLE_NO_LINK && !merged[end.m_nUp]) MergeRightFrom(nEnd, nRow - 1, merged);
    if (end.m_nDown != QTABLE_NO_LINK && !merged[end.m_nDown]) MergeRightFrom(nEnd, nRow + 1, merged);
    return true;
}

// The same walk turned by a quarter: down the column to the block's last row, then along that row
// to the right and left, so the block keeps its width.
bool QTableGrid::MergeDownFrom(int nColumn, int nRow, std::vector<char>& merged) {
    if (!IsInside(nColumn, nRow) || nRow + 1 >= m_nRows) return false;
    int nEnd = nRow;
    while (nEnd + 1 < m_nRows && At(nColumn, nEnd).m_nDown != QTABLE_NO_LINK) ++nEnd;
    if (nEnd + 1 >= m_nRows) return false;
    LinkDown(nColumn, nEnd);
    merged[IndexOf(nColumn, nEnd)] = 1;
    const QTableCell& end = At(nColumn, nEnd);
    if (end.m_nRight != QTABLE_NO_LINK && !merged[end.m_nRight]) MergeDownFrom(nColumn + 1, nEnd, merged);
    if (end.m_nLeft != QTABLE_NO_LINK && !merged[end.m_nLeft]) MergeDownFrom(nColumn - 1, nEnd, merged);
    return true;
}

bool QTableGrid::MergeRight(int nColumn, int nRow) {
    std::vector<char> merged(m_cells.size(), 0);
    if (!MergeRightFrom(nColumn, nRow, merged)) return false;
    // The block has to be a rectangle again before the layout is computed, as the spans are read
    // from two of its edges only.
    CompleteBlock(nColumn, nRow);
    UpdateLayout();
    return true;
}

bool QTableGrid::MergeDown(int nColumn, int nRow) {
    std::vector<char> merged(m_cells.size(), 0);
    if (!MergeDownFrom(nColumn, nRow, merged)) return false;
    CompleteBlock(nColumn, nRow);
    UpdateLayout();
    return true;
}

// Follows the links with an explicit stack and widens the bounds with each cell it takes off. A
// position outside the grid gives back just itself.
QTableArea QTableGrid::CollectMergedArea(int nColumn, int nRow) const {
    QTableArea area{nColumn, nRow, nColumn, nRow};
    if (!IsInside(nColumn, nRow)) return area;
    std::vector<char> seen(m_cells.size(), 0);
    std::vector<int> pending{IndexOf(nColumn, nRow)};
    seen[pending.back()] = 1;
    while (!pending.empty()) {
        const int nIndex = pending.back();
        pending.pop_back();
        // Indexes run row by row: in a grid 4 columns wide, index 6 is column 2, row 1.
        const int nC = nIndex % m_nColumns;
        const int nR = nIndex / m_nColumns;
        area.m_nMinColumn = std::min(area.m_nMinColumn, nC);
        area.m_nMaxColumn = std::max(area.m_nMaxColumn, nC);
        area.m_nMinRow = std::min(area.m_nMinRow, nR);
        area.m_nMaxRow = std::max(area.m_nMaxRow, nR);
        const QTableCell& cell = m_cells[nIndex];
        for (const int nNext : {cell.m_nUp, cell.m_nDown, cell.m_nLeft, cell.m_nRight}) {
            if (nNext == QTABLE_NO_LINK || seen[nNext]) continue;
            // Marked when pushed, not when popped, so a cell that several neighbours link to
            // enters the stack once.
            seen[nNext] = 1;
            pending.push_back(nNext);
        }
    }
    return area;
}

// Linking a rectangle can join a block that reaches out of it; the area is
// then completed again until it stops growing.
void QTableGrid::CompleteBlock(int nColumn, int nRow) {
    QTableArea area = CollectMergedArea(nColumn, nRow);
    for (;;) {
        for (int r = area.m_nMinRow; r <= area.m_nMaxRow; ++r) {
            for (int c = area.m_nMinColumn; c <= area.m_nMaxColumn; ++c) {
                if (r < area.m_nMaxRow) LinkDown(c, r);
                if (c < area.m_nMaxColumn) LinkRight(c, r);
            }
        }
        // Example: (0,0) is merged right into a block covering (1,0) and (1,1), so the first pass
        // fills columns 0 to 1, rows 0 to 1. If (0,1) belongs to a block that reaches (0,2), this
        // collection now extends to row 2 and another pass runs. The loop ends because the area
        // only grows and cannot pass the edge of the grid.
        const QTableArea grown = CollectMergedArea(nColumn, nRow);
        if (grown == area) break;
        area = grown;
    }
}

bool QTableGrid::Split(int nColumn, int nRow) {
    if (!IsInside(nColumn, nRow) || !At(nColumn, nRow).HasLink()) return false;
    const QTableArea area = CollectMergedArea(nColumn, nRow);
    for (int r = area.m_nMinRow; r <= area.m_nMaxRow; ++r) {
        for (int c = area.m_nMinColumn; c <= area.m_nMaxColumn; ++c) {
            QTableCell& cell = CellAt(c, r);
            for (int* pLink : {&cell.m_nLeft, &cell.m_nRight, &cell.m_nUp, &cell.m_nDown}) {
                if (*pLink == QTABLE_NO_LINK) continue;
                // The neighbour's link back is cut as well; a one-sided link would leave it
                // counted as covered, or its span too long. Type and text of the cells stay as
                // they are.
                QTableCell& other = m_cells[*pLink];
                if (pLink == &cell.m_nLeft) other.m_nRight = QTABLE_NO_LINK;
                if (pLink == &cell.m_nRight) other.m_nLeft = QTABLE_NO_LINK;
                if (pLink == &cell.m_nUp) other.m_nDown = QTABLE_NO_LINK;
                if (pLink == &cell.m_nDown) other.m_nUp = QTABLE_NO_LINK;
                *pLink = QTABLE_NO_LINK;
            }
        }
    }
    UpdateLayout();
    return true;
}

bool QTableGrid::Resize(int nColumns, int nRows) {
    if (m_cells.empty() || !IsValidCount(nColumns) || !IsValidCount(nRows)) return false;
    // Built beside the old grid, because At() still needs the old cells and the old column count
    // while copying.
    std::vector<QTableCell> cells(static_cast<std::size_t>(nColumns) * nRows);
    const int nKeepColumns = std::min(nColumns, m_nColumns);
    const int nKeepRows = std::min(nRows, m_nRows);
    for (int r = 0; r < nKeepRows; ++r) {
        for (int c = 0; c < nKeepColumns; ++c) {
            QTableCell& cell = cells[static_cast<std::size_t>(r) * nColumns + c];
            cell = At(c, r);
            // Links are computed anew since an index depends on the column count: cell (1,1) moves
            // from index 4 in 3 columns to 6 in 5 columns, and its left link from 3 to 5. Left and
            // up need no range check, as the kept part starts at column 0 and row 0 and so
            // includes those neighbours.
            const int nIndex = r * nColumns + c;
            // The links name positions in the new grid; none leads past its
            // last column or row.
            if (cell.m_nLeft != QTABLE_NO_LINK) cell.m_nLeft = nIndex - 1;
            if (cell.m_nUp != QTABLE_NO_LINK) cell.m_nUp = nIndex - nColumns;
            cell.m_nRight = cell.m_nRight != QTABLE_NO_LINK && c + 1 < nColumns ? nIndex + 1 : QTABLE_NO_LINK;
            cell.m_nDown = cell.m_nDown != QTABLE_NO_LINK && r + 1 < nRows ? nIndex + nColumns : QTABLE_NO_LINK;
        }
    }
    m_cells = std::move(cells);
    m_nColumns = nColumns;
    m_nRows = nRows;
    UpdateLayout();
    return true;
}

void QTableGrid::SetCellType(int nIndex, int nType) {
    if (nIndex < 0 || nIndex >= GetCellCount()) return;
    if (nType != QTABLE_CELL_TD && nType != QTABLE_CELL_TH) return;
    m_cells[nIndex].m_nType = nType;
}

int QTableGrid::FindSelectedCell() const {
    for (int i = 0; i < GetCellCount(); ++i)
        if (m_cells[i].m_nState == QTABLE_CELL_SELECTED) return i;
    return -1;
}

// Leaves both output arguments untouched when nothing is selected.
bool QTableGrid::FindSelectedPosition(int& nColumn, int& nRow) const {
    const int nIndex = FindSelectedCell();
    if (nIndex < 0) return false;
    nColumn = nIndex % m_nColumns;
    nRow = nIndex / m_nColumns;
    return true;
}

void QTableGrid::SetClientSize(int nWidth, int nHeight) {
    m_nClientWidth = nWidth;
    m_nClientHeight = nHeight;
    UpdateLayout();
}

void QTableGrid::UpdateLayout() {
    if (m_cells.empty()) return;
    const int nAreaLeft = kFrameInset;
    const int nAreaTop = kFrameInset;
    const int nAreaWidth = std::max(0, m_nClientWidth - 2 * kFrameInset);
    const int nAreaHeight = std::max(0, m_nClientHeight - 2 * kFrameInset);
    // The fraction is dropped, so all columns are equally wide and spare pixels stay empty at the
    // right: a client width of 302 leaves 298, which gives 3 columns of 99 and 1 pixel over.
    const int nCellWidth = static_cast<int>(static_cast<float>(nAreaWidth) / static_cast<float>(m_nColumns));
    const int nCellHeight = static_cast<int>(static_cast<float>(nAreaHeight) / static_cast<float>(m_nRows));
    for (int r = 0; r < m_nRows; ++r) {
        for (int c = 0; c < m_nColumns; ++c) {
            QTableCell& cell = CellAt(c, r);
            cell.m_blockRect = cell.m_cellRect = cell.m_mergeRightRect = cell.m_mergeDownRect = QTableRect();
            // A link to the left or upwards means that another cell starts the block. In a
            // rectangle just the top-left cell has neither.
            if (cell.m_nLeft != QTABLE_NO_LINK || cell.m_nUp != QTABLE_NO_LINK) {
                cell.m_nDrawn = 0;
                cell.m_nColSpan = cell.m_nRowSpan = 0;
                continue;
            }
            cell.m_nDrawn = 1;
            cell.m_nColSpan = 1;
            while (c + cell.m_nColSpan < m_nColumns && At(c + cell.m_nColSpan - 1, r).m_nRight != QTABLE_NO_LINK)
                ++cell.m_nColSpan;
            cell.m_nRowSpan = 1;
            while (r + cell.m_nRowSpan < m_nRows && At(c, r + cell.m_nRowSpan - 1).m_nDown != QTABLE_NO_LINK)
                ++cell.m_nRowSpan;
            // Spans are already set here, so the HTML is right even before the frame has a size.
            // The rectangles stay unplaced and no click can hit them.
            if (nCellWidth <= 0 || nCellHeight <= 0) continue;
            const QTableRect block = MakeRect(nAreaLeft + c * nCellWidth, nAreaTop + r * nCellHeight,
                                              cell.m_nColSpan * nCellWidth, cell.m_nRowSpan * nCellHeight);
            cell.m_blockRect = block;
            cell.m_cellRect = {block.m_nLeft + 1, block.m_nTop + 1, block.m_nRight - 1, block.m_nBottom - 1};
            const int nMiddleY = (block.m_nTop + block.m_nBottom) / 2;
            const int nMiddleX = (block.m_nLeft + block.m_nRight) / 2;
            // The handle is centred on the block's right edge, half of it over the neighbour: with
            // the edge at 102 it covers x from 97 up to, but not including, 107.
            if (c < m_nColumns - 1)
                cell.m_mergeRightRect = MakeRect(block.m_nRight - kHandleHalf, nMiddleY - kHandleHalf,
                                                 QTABLE_HANDLE_SIZE, QTABLE_HANDLE_SIZE);
            if (r < m_nRows - 1)
                cell.m_mergeDownRect = MakeRect(nMiddleX - kHandleHalf, block.m_nBottom - kHandleHalf,
                                                QTABLE_HANDLE_SIZE, QTABLE_HANDLE_SIZE);
        }
    }
}

QTableClick QTableGrid::Click(int x, int y) {
    ClearSelection();
    QTableClick click;
    for (int r = 0; r < m_nRows; ++r) {
        for (int c = 0; c < m_nColumns; ++c) {
            const QTableCell& cell = At(c, r);
            if (!cell.m_nDrawn) continue;
            if (cell.m_mergeRightRect.Contains(x, y)) {
                // A handle ends the click even if the merge is refused; then m_bChanged is false
                // and no cell is selected.
                click.m_bChanged = MergeRight(c, r);
                return click;
            }
            if (cell.m_mergeDownRect.Contains(x, y)) {
                click.m_bChanged = MergeDown(c, r);
                return click;
            }
        }
    }
    for (int i = 0; i < GetCellCount(); ++i) {
        QTableCell& cell = m_cells[i];
        // The 1 pixel border around a body belongs to no cell, so a click there only clears the
        // selection.
        if (!cell.m_nDrawn || !cell.m_cellRect.Contains(x, y)) continue;
        cell.m_nState = QTABLE_CELL_SELECTED;
        click.m_bHitCell = true;
        click.m_nCell = i;
        break;
    }
    return click;
}

std::u16string QTableGrid::BuildHtml() const {
    std::u16string html = u"\r\n<table>\r\n";
    for (int r = 0; r < m_nRows; ++r) {
        std::u16string row;
        for (int c = 0; c < m_nColumns; ++c) {
            const QTableCell& cell = At(c, r);
            if (!cell.m_nDrawn) continue;
            std::u16string text =
                cell.m_nType == QTABLE_CELL_TH ? u"<th COLS ROWS>TH</th>" : u"<td COLS ROWS>TD</td>";
            // The placeholder includes its leading space, so a span of 1 leaves a plain td or th,
            // while a span of 2 yields colspan="2" with one space before it.
            ReplaceAll(text, u" COLS",
                       cell.m_nColSpan == 1 ? std::u16string() : Format(u" colspan=\"%d\"", cell.m_nColSpan));
            ReplaceAll(text, u" ROWS",
                       cell.m_nRowSpan == 1 ? std::u16string() : Format(u" rowspan=\"%d\"", cell.m_nRowSpan));
            row += text;
        }
        // A row whose cells are all covered still gets its empty tr element, because the rowspans
        // from above count it.
        html += u"<tr>" + row + u"</tr>\r\n";
    }
    html += u"\r\n</table>\r\n";
    return html;
}

}  // namespace zelk
