#pragma once
// QTableGrid is the table that the table maker designs: columns x rows cells,
// each a data (td) or header (th) cell, where neighbouring cells can be
// merged into rectangular blocks and split again. It is plain data with no
// window: the grid frame (QTableEditFrame.h) draws it and feeds clicks in,
// the table maker resizes it and changes cell types.
//
// A cell's merges are links to its neighbours, kept as cell indexes (no
// pointers that a resize could leave dangling). Every change of the grid
// brings its blocks (which cell starts a block, its spans) and the cells'
// rectangles up to date at once, so the table's HTML always follows the
// grid as it stands, whether or not it was painted since.

#include <string>
#include <vector>

namespace zelk {

inline constexpr int QTABLE_CELL_TD = 1;
inline constexpr int QTABLE_CELL_TH = 2;
inline constexpr int QTABLE_CELL_SELECTED = 2;
inline constexpr int QTABLE_NO_LINK = -1;
// The largest number of columns and of rows.
inline constexpr int QTABLE_MAX_COUNT = 100;
// The side of the square handles that merge a block with its neighbour.
inline constexpr int QTABLE_HANDLE_SIZE = 10;

// A rectangle in the frame's client pixels; left and top inside, right and
// bottom just outside. All -1 when not placed.
struct QTableRect {
    int m_nLeft = -1;
    int m_nTop = -1;
    int m_nRight = -1;
    int m_nBottom = -1;

    bool IsPlaced() const { return m_nRight > m_nLeft && m_nBottom > m_nTop; }
    bool Contains(int x, int y) const {
        return IsPlaced() && x >= m_nLeft && x < m_nRight && y >= m_nTop && y < m_nBottom;
    }
    bool operator==(const QTableRect&) const = default;
};

struct QTableCell {
    int m_nType = QTABLE_CELL_TD;
    std::u16string m_strText;  // kept with the cell, not part of the HTML
    // 1 when the cell is the top-left cell of its block (drawn), 0 when a
    // block covers it.
    int m_nDrawn = 1;
    int m_nState = 0;  // 0 normal, QTABLE_CELL_SELECTED
    // Where the cell's block stands: the whole block, its inside (1 pixel
    // in), and the two handles; only for a drawn cell.
    QTableRect m_blockRect;
    QTableRect m_cellRect;
    QTableRect m_mergeRightRect;
    QTableRect m_mergeDownRect;
    // Indexes of the neighbours this cell is merged with, QTABLE_NO_LINK
    // for none.
    int m_nLeft = QTABLE_NO_LINK;
    int m_nRight = QTABLE_NO_LINK;
    int m_nUp = QTABLE_NO_LINK;
    int m_nDown = QTABLE_NO_LINK;
    // The block's spans, for a drawn cell; 0 for a covered one.
    int m_nColSpan = 1;
    int m_nRowSpan = 1;

    void Reset() { *this = QTableCell(); }
    bool HasLink() const {
        return m_nLeft != QTABLE_NO_LINK || m_nRight != QTABLE_NO_LINK || m_nUp != QTABLE_NO_LINK ||
               m_nDown != QTABLE_NO_LINK;
    }
};

// The bounding columns and rows of a merged block.
struct QTableArea {
    int m_nMinColumn = 0;
    int m_nMinRow = 0;
    int m_nMaxColumn = 0;
    int m_nMaxRow = 0;
    bool operator==(const QTableArea&) const = default;
};

// What a click on the grid did.
struct QTableClick {
    bool m_bHitCell = false;  // a cell's body was hit and selected
    int m_nCell = -1;         // its index, -1 for none
    bool m_bChanged = false;  // a handle merged blocks
};

class QTableGrid {
public:
    // A new grid is 3 x 3 data cells.
    QTableGrid();

    // Fresh cells, columns x rows; false (and an empty 0 x 0 grid) for a
    // count outside 1 to QTABLE_MAX_COUNT.
    bool Reset(int nColumns, int nRows);
    void Clear();
    void ClearSelection();

    int GetColumns() const { return m_nColumns; }
    int GetRows() const { return m_nRows; }
    int GetCellCount() const { return static_cast<int>(m_cells.size()); }
    bool IsInside(int nColumn, int nRow) const {
        return nColumn >= 0 && nRow >= 0 && nColumn < m_nColumns && nRow < m_nRows;
    }
    int IndexOf(int nColumn, int nRow) const { return nRow * m_nColumns + nColumn; }
    const QTableCell& At(int nColumn, int nRow) const { return m_cells[IndexOf(nColumn, nRow)]; }
    const QTableCell& Cell(int nIndex) const { return m_cells[nIndex]; }
    const std::vector<QTableCell>& Cells() const { return m_cells; }

    // Merges the block that starts at the cell with the cells right of
    // (below) its edge, then completes the joined area to a rectangle.
    // false, nothing changed, when the block already reaches the last
    // column (row) or the cell is outside.
    bool MergeRight(int nColumn, int nRow);
    bool MergeDown(int nColumn, int nRow);
    // The bounds of every cell reachable from the cell through links.
    QTableArea CollectMergedArea(int nColumn, int nRow) const;
    // Removes every link inside the bounding rectangle of the cell's block;
    // false when the cell belonged to no block.
    bool Split(int nColumn, int nRow);
    // Keeps the cells and links where both sizes have the position (links
    // across the new last column and row are cut) and gives the new
    // positions fresh cells. false, nothing changed, for an empty grid or a
    // count outside 1 to QTABLE_MAX_COUNT.
    bool Resize(int nColumns, int nRows);

    // The cell type (QTABLE_CELL_TD or QTABLE_CELL_TH) of one cell.
    void SetCellType(int nIndex, int nType);
    // The first selected cell in row-major order; -1 for none.
    int FindSelectedCell() const;
    bool FindSelectedPosition(int& nColumn, int& nRow) const;

    // The frame's client size: the cells are placed in it, 2 pixels in.
    void SetClientSize(int nWidth, int nHeight);
    // A click at the point: a handle under it merges (handles lie over the
    // cells, so they come first), else the cell whose body holds it is
    // selected. The selection is cleared either way.
    QTableClick Click(int x, int y);

    // The table: "\r\n<table>\r\n", one "<tr>...</tr>\r\n" line a row with
    // a td or th element for every drawn cell (colspan and rowspan when
    // above 1, the text TD or TH), "\r\n</table>\r\n".
    std::u16string BuildHtml() const;

private:
    QTableCell& CellAt(int nColumn, int nRow) { return m_cells[IndexOf(nColumn, nRow)]; }
    void LinkRight(int nColumn, int nRow);
    void LinkDown(int nColumn, int nRow);
    bool MergeRightFrom(int nColumn, int nRow, std::vector<char>& merged);
    bool MergeDownFrom(int nColumn, int nRow, std::vector<char>& merged);
    // Links every cell of the area's rectangle with its neighbours inside
    // it until the block is a rectangle that nothing else reaches into.
    void CompleteBlock(int nColumn, int nRow);
    // Blocks, spans and rectangles from the links and the client size.
    void UpdateLayout();

    int m_nColumns = 0;
    int m_nRows = 0;
    std::vector<QTableCell> m_cells;
    int m_nClientWidth = 0;
    int m_nClientHeight = 0;
};

}  // namespace zelk
