// The generator's cell set stands in for std::set<Cell>: the stages it makes depend on the
// order it iterates in and on what each insert and erase leaves, so a long random run of
// operations must leave it exactly where a std::set goes.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "tools/stages/lib/CellSet.h"

using tc::rules::Cell;
using tc::stagetools::CellSet;

TEST(StageCellSet, FollowsStdSetThroughARandomRunOfOperations) {
    std::mt19937 rng(20240613);
    std::uniform_int_distribution<int> coordinate(-3, 3), operation(0, 5);
    CellSet flat;
    std::set<Cell> tree;
    for (int step = 0; step < 5000; ++step) {
        const Cell c{coordinate(rng), coordinate(rng)};
        switch (operation(rng)) {
            case 0:
            case 1:
                EXPECT_EQ(flat.insert(c), tree.insert(c).second);
                break;
            case 2:
                EXPECT_EQ(flat.erase(c), tree.erase(c));
                break;
            case 3:
                if (!tree.empty()) {  // the way the generator takes its first cell
                    EXPECT_EQ(*flat.begin(), *tree.begin());
                    flat.erase(flat.begin());
                    tree.erase(tree.begin());
                }
                break;
            case 4: {
                const auto it = flat.find(c);
                ASSERT_EQ(it != flat.end(), tree.count(c) == 1);
                if (it != flat.end()) {
                    EXPECT_EQ(*it, c);
                }
                EXPECT_EQ(flat.count(c), tree.count(c));
                break;
            }
            default: {
                const std::vector<Cell> more{c, {c.x + 1, c.y}, c};
                flat.insert(more.begin(), more.end());
                tree.insert(more.begin(), more.end());
            }
        }
        ASSERT_EQ(std::vector<Cell>(flat.begin(), flat.end()),
                  std::vector<Cell>(tree.begin(), tree.end()))
            << "after step " << step;
    }
}

TEST(StageCellSet, BuildsFromCellsInAnyOrderWithRepeats) {
    const std::vector<Cell> cells{{2, 1}, {0, 5}, {2, 1}, {-1, 0}, {0, 5}, {0, -2}};
    const CellSet fromRange(cells.begin(), cells.end());
    const CellSet fromList{{2, 1}, {0, 5}, {2, 1}, {-1, 0}, {0, 5}, {0, -2}};
    const std::set<Cell> tree(cells.begin(), cells.end());
    EXPECT_EQ(std::vector<Cell>(fromRange.begin(), fromRange.end()),
              std::vector<Cell>(tree.begin(), tree.end()));
    EXPECT_EQ(fromRange, fromList);
    EXPECT_EQ(fromRange.size(), 4u);
    EXPECT_TRUE(CellSet{}.empty());
}
