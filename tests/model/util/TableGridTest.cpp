// The table maker's grid: merges keep every block a rectangle and the blocks
// tile the grid, splits and resizes keep the links pointing at the right
// neighbours, clicks on handles merge before cells are selected, and the
// HTML follows every change.

#include "model/util/QTableGrid.h"
#include "model/util/QTextEncoding.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zelk {
namespace {

std::string Html(const QTableGrid& grid) { return WideToUtf8(grid.BuildHtml()); }

// The rows of the table between its first and last line.
std::string Rows(const QTableGrid& grid) {
    std::string html = Html(grid);
    const std::string head = "\r\n<table>\r\n";
    const std::string tail = "\r\n</table>\r\n";
    EXPECT_EQ(html.substr(0, head.size()), head);
    EXPECT_EQ(html.substr(html.size() - tail.size()), tail);
    return html.substr(head.size(), html.size() - head.size() - tail.size());
}

// Every position is covered by exactly one drawn block, every link has its
// counterpart on the neighbour, and every block is a full rectangle of
// links.
void ExpectTiled(const QTableGrid& grid) {
    std::vector<int> cover(grid.GetCellCount(), 0);
    for (int r = 0; r < grid.GetRows(); ++r) {
        for (int c = 0; c < grid.GetColumns(); ++c) {
            const QTableCell& cell = grid.At(c, r);
            const int i = grid.IndexOf(c, r);
            if (cell.m_nRight != QTABLE_NO_LINK) {
                ASSERT_EQ(cell.m_nRight, i + 1);
                EXPECT_EQ(grid.Cell(i + 1).m_nLeft, i);
            }
            if (cell.m_nDown != QTABLE_NO_LINK) {
                ASSERT_EQ(cell.m_nDown, i + grid.GetColumns());
                EXPECT_EQ(grid.Cell(i + grid.GetColumns()).m_nUp, i);
            }
            if (cell.m_nLeft != QTABLE_NO_LINK) {
                EXPECT_EQ(cell.m_nLeft, i - 1);
            }
            if (cell.m_nUp != QTABLE_NO_LINK) {
                EXPECT_EQ(cell.m_nUp, i - grid.GetColumns());
            }
            if (!cell.m_nDrawn) continue;
            for (int rr = r; rr < r + cell.m_nRowSpan; ++rr) {
                for (int cc = c; cc < c + cell.m_nColSpan; ++cc) {
                    ASSERT_TRUE(grid.IsInside(cc, rr));
                    ++cover[grid.IndexOf(cc, rr)];
                    const QTableCell& inner = grid.At(cc, rr);
                    EXPECT_EQ(inner.m_nRight != QTABLE_NO_LINK, cc + 1 < c + cell.m_nColSpan) << cc << "," << rr;
                    EXPECT_EQ(inner.m_nDown != QTABLE_NO_LINK, rr + 1 < r + cell.m_nRowSpan) << cc << "," << rr;
                }
            }
        }
    }
    for (int i = 0; i < grid.GetCellCount(); ++i) EXPECT_EQ(cover[i], 1) << "cell " << i;
}

TEST(TableGridTest, FreshGridIsThreeByThreeDataCells) {
    QTableGrid grid;
    EXPECT_EQ(grid.GetColumns(), 3);
    EXPECT_EQ(grid.GetRows(), 3);
    EXPECT_EQ(Html(grid),
              "\r\n<table>\r\n"
              "<tr><td>TD</td><td>TD</td><td>TD</td></tr>\r\n"
              "<tr><td>TD</td><td>TD</td><td>TD</td></tr>\r\n"
              "<tr><td>TD</td><td>TD</td><td>TD</td></tr>\r\n"
              "\r\n</table>\r\n");
    EXPECT_EQ(grid.FindSelectedCell(), -1);
}

struct MergeCase {
    const char* name;
    int columns;
    int rows;
    // Steps: 'R' merge right, 'D' merge down, 'S' split, 'H' header, at (c, r).
    std::vector<std::tuple<char, int, int>> steps;
    std::string rows_html;
};

TEST(TableGridTest, MergesAndSplitsGiveRectangularBlocks) {
    const std::vector<MergeCase> cases{
        {"right from the corner", 3, 3, {{'R', 0, 0}},
         "<tr><td colspan=\"2\">TD</td><td>TD</td></tr>\r\n"
         "<tr><td>TD</td><td>TD</td><td>TD</td></tr>\r\n"
         "<tr><td>TD</td><td>TD</td><td>TD</td></tr>\r\n"},
        {"down from the corner", 2, 3, {{'D', 0, 0}},
         "<tr><td rowspan=\"2\">TD</td><td>TD</td></tr>\r\n"
         "<tr><td>TD</td></tr>\r\n"
         "<tr><td>TD</td><td>TD</td></tr>\r\n"},
        {"a 2 x 2 block widens on both rows", 3, 3, {{'R', 0, 0}, {'D', 0, 0}, {'R', 0, 0}},
         "<tr><td colspan=\"3\" rowspan=\"2\">TD</td></tr>\r\n"
         "<tr></tr>\r\n"
         "<tr><td>TD</td><td>TD</td><td>TD</td></tr>\r\n"},
        {"a header block", 3, 3, {{'R', 0, 0}, {'D', 0, 0}, {'H', 0, 0}},
         "<tr><th colspan=\"2\" rowspan=\"2\">TH</th><td>TD</td></tr>\r\n"
         "<tr><td>TD</td></tr>\r\n"
         "<tr><td>TD</td><td>TD</td><td>TD</td></tr>\r\n"},
        // The tall block on the right reaches below the one it joins: the
        // joined block takes in the whole bounding rectangle.
        {"joining a block that reaches further", 3, 3, {{'D', 1, 1}, {'D', 0, 0}, {'R', 0, 0}},
         "<tr><td colspan=\"2\" rowspan=\"3\">TD</td><td>TD</td></tr>\r\n"
         "<tr><td>TD</td></tr>\r\n"
         "<tr><td>TD</td></tr>\r\n"},
        // Each completion of the rectangle joins one more block that reaches
        // out of it, until the block stands on its own.
        {"a chain of blocks", 4, 4, {{'R', 2, 0}, {'D', 3, 1}, {'R', 1, 1}, {'D', 0, 0}, {'R', 0, 0}},
         "<tr><td colspan=\"4\" rowspan=\"3\">TD</td></tr>\r\n"
         "<tr></tr>\r\n"
         "<tr></tr>\r\n"
         "<tr><td>TD</td><td>TD</td><td>TD</td><td>TD</td></tr>\r\n"},
        {"splitting a 2 x 2 block", 2, 2, {{'R', 0, 0}, {'D', 0, 0}, {'S', 1, 1}},
         "<tr><td>TD</td><td>TD</td></tr>\r\n"
         "<tr><td>TD</td><td>TD</td></tr>\r\n"},
        {"the last column cannot merge right", 2, 2, {{'R', 1, 0}, {'D', 0, 1}},
         "<tr><td>TD</td><td>TD</td></tr>\r\n"
         "<tr><td>TD</td><td>TD</td></tr>\r\n"},
    };
    for (const MergeCase& test : cases) {
        SCOPED_TRACE(test.name);
        QTableGrid grid;
        ASSERT_TRUE(grid.Reset(test.columns, test.rows));
        for (const auto& [step, c, r] : test.steps) {
            switch (step) {
            case 'R': grid.MergeRight(c, r); break;
            case 'D': grid.MergeDown(c, r); break;
            case 'S': grid.Split(c, r); break;
            case 'H': grid.SetCellType(grid.IndexOf(c, r), QTABLE_CELL_TH); break;
            }
            ExpectTiled(grid);
        }
        EXPECT_EQ(Rows(grid), test.rows_html);
    }
}

TEST(TableGridTest, MergeFailsAtTheEdgeAndChangesNothing) {
    QTableGrid grid;
    EXPECT_TRUE(grid.MergeRight(1, 0));
    const std::string before = Html(grid);
    EXPECT_FALSE(grid.MergeRight(1, 0)) << "the block already reaches the last column";
    EXPECT_FALSE(grid.MergeRight(2, 1));
    EXPECT_FALSE(grid.MergeDown(0, 2));
    EXPECT_FALSE(grid.MergeRight(-1, 0));
    EXPECT_FALSE(grid.MergeDown(0, 7));
    EXPECT_EQ(Html(grid), before);
    EXPECT_FALSE(grid.Split(0, 0)) << "a single cell is no block";
    EXPECT_TRUE(grid.Split(2, 0)) << "any cell of a block splits it";
    EXPECT_EQ(Html(grid), Html(QTableGrid()));
}

TEST(TableGridTest, ResizeKeepsWhatBothSizesHave) {
    QTableGrid grid;
    grid.MergeRight(0, 0);
    grid.SetCellType(grid.IndexOf(2, 2), QTABLE_CELL_TH);

    ASSERT_TRUE(grid.Resize(2, 3));
    ExpectTiled(grid);
    EXPECT_EQ(grid.At(0, 0).m_nRight, grid.IndexOf(1, 0)) << "the link names the neighbour in the new grid";
    EXPECT_EQ(Rows(grid),
              "<tr><td colspan=\"2\">TD</td></tr>\r\n"
              "<tr><td>TD</td><td>TD</td></tr>\r\n"
              "<tr><td>TD</td><td>TD</td></tr>\r\n");

    ASSERT_TRUE(grid.Resize(1, 3));
    ExpectTiled(grid);
    EXPECT_EQ(Rows(grid), "<tr><td>TD</td></tr>\r\n<tr><td>TD</td></tr>\r\n<tr><td>TD</td></tr>\r\n");

    // Rows cut off and grown again come back as fresh data cells.
    QTableGrid tall;
    tall.MergeDown(0, 0);
    tall.MergeDown(0, 0);
    tall.SetCellType(tall.IndexOf(1, 1), QTABLE_CELL_TH);
    ASSERT_TRUE(tall.Resize(3, 1));
    ASSERT_TRUE(tall.Resize(3, 3));
    ExpectTiled(tall);
    EXPECT_EQ(Html(tall), Html(QTableGrid()));

    // Growing moves every kept link to the wider rows.
    QTableGrid wide;
    wide.MergeDown(1, 0);
    wide.MergeRight(1, 0);
    ASSERT_TRUE(wide.Resize(5, 4));
    ExpectTiled(wide);
    EXPECT_EQ(wide.At(1, 0).m_nDown, wide.IndexOf(1, 1));
    EXPECT_EQ(wide.At(2, 1).m_nUp, wide.IndexOf(2, 0));
    EXPECT_EQ(wide.At(1, 0).m_nColSpan, 2);
    EXPECT_EQ(wide.At(1, 0).m_nRowSpan, 2);

    const std::string before = Html(wide);
    EXPECT_FALSE(wide.Resize(0, 3));
    EXPECT_FALSE(wide.Resize(3, -1));
    EXPECT_FALSE(wide.Resize(QTABLE_MAX_COUNT + 1, 3));
    EXPECT_EQ(Html(wide), before);
    QTableGrid empty;
    empty.Clear();
    EXPECT_FALSE(empty.Resize(2, 2));
    EXPECT_EQ(empty.GetCellCount(), 0);
}

// A 304 x 304 frame: 2 pixels of edge, cells of 100 x 100, cell (c, r)
// from (2 + 100c, 2 + 100r); handles 10 x 10 centred on a block's right and
// bottom edge.
TEST(TableGridTest, ClicksMergeAtHandlesAndSelectCells) {
    QTableGrid grid;
    grid.SetClientSize(304, 304);
    EXPECT_EQ(grid.At(0, 0).m_blockRect, (QTableRect{2, 2, 102, 102}));
    EXPECT_EQ(grid.At(0, 0).m_cellRect, (QTableRect{3, 3, 101, 101}));
    EXPECT_EQ(grid.At(0, 0).m_mergeRightRect, (QTableRect{97, 47, 107, 57}));
    EXPECT_EQ(grid.At(0, 0).m_mergeDownRect, (QTableRect{47, 97, 57, 107}));
    EXPECT_FALSE(grid.At(2, 0).m_mergeRightRect.IsPlaced()) << "no handle beyond the last column";

    QTableClick click = grid.Click(150, 250);
    EXPECT_TRUE(click.m_bHitCell);
    EXPECT_EQ(click.m_nCell, grid.IndexOf(1, 2));
    int c = -1, r = -1;
    ASSERT_TRUE(grid.FindSelectedPosition(c, r));
    EXPECT_EQ(c, 1);
    EXPECT_EQ(r, 2);

    // Right of the border, but on the handle: the handle wins.
    click = grid.Click(105, 52);
    EXPECT_FALSE(click.m_bHitCell);
    EXPECT_TRUE(click.m_bChanged);
    EXPECT_EQ(grid.FindSelectedCell(), -1) << "a click clears the selection";
    EXPECT_EQ(grid.At(0, 0).m_nColSpan, 2);
    EXPECT_EQ(grid.At(0, 0).m_mergeRightRect, (QTableRect{197, 47, 207, 57})) << "the block was placed again";

    // The next merge takes the block to the last column; its handle then
    // merges nothing.
    click = grid.Click(200, 50);
    EXPECT_FALSE(click.m_bHitCell);
    EXPECT_TRUE(click.m_bChanged);
    click = grid.Click(300, 50);
    EXPECT_FALSE(click.m_bHitCell);
    EXPECT_FALSE(click.m_bChanged);

    // A handle that lies over a block starting in an earlier row merges too.
    QTableGrid tall;
    ASSERT_TRUE(tall.Reset(2, 3));
    tall.SetClientSize(204, 304);
    tall.MergeDown(1, 0);
    click = tall.Click(105, 152);
    EXPECT_TRUE(click.m_bChanged);
    ExpectTiled(tall);
    EXPECT_EQ(Rows(tall),
              "<tr><td colspan=\"2\" rowspan=\"2\">TD</td></tr>\r\n"
              "<tr></tr>\r\n"
              "<tr><td>TD</td><td>TD</td></tr>\r\n");

    // Outside every cell: nothing hit.
    click = tall.Click(1, 1);
    EXPECT_FALSE(click.m_bHitCell);
    EXPECT_FALSE(click.m_bChanged);
}

}  // namespace
}  // namespace zelk
