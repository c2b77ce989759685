// The dress-up grid of activities 2 and 8: one page of one category shown at a time, pages going round,
// and only a shown picture of the current category answering a touch.
#include "activities/dress_up_grid.h"
#include "game/activity2/activity2_fixture.h"

namespace {

using activity2test::Activity2Test;

class DressUpGridTest : public Activity2Test {
  protected:
    void SetUp() override {
        Activity2Test::SetUp();
        gridNode = engine::Node::create();
        gridNode->setPosition(100, 50);  // the grid's own space is not the layer's
        holder = gridNode;
        grid.build(
            gridNode, {2, 2, 3, {{96, 297.6f}, {96, 196.43f}, {96, 103.68f}}, 3}, [](int c, int index) {
                return "dressUp/item_" + std::to_string(c) + "/small/" + std::to_string(index) + ".png";
            });
    }
    std::vector<int> shownIndexes(int category) const {
        std::vector<int> shown;
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 3; ++k)
                if (grid.picture(category, j, k)->isVisible())
                    shown.push_back(j * 3 + k);
        return shown;
    }

    engine::Node* gridNode = nullptr;
    engine::RefPtr<engine::Node> holder;
    DressUpGrid grid;
};

TEST_F(DressUpGridTest, ShowsOnePageOfOneCategory) {
    int beforeEach = 0;
    grid.show(1, 1, [&] { ++beforeEach; });
    EXPECT_EQ(beforeEach, 3);
    EXPECT_EQ(shownIndexes(0), std::vector<int>{});
    EXPECT_EQ(shownIndexes(1), (std::vector<int>{3, 4, 5}));
    grid.show(0, 0);
    EXPECT_EQ(shownIndexes(0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(shownIndexes(1), std::vector<int>{});
    EXPECT_EQ(grid.picture(0, 1, 2)->getName(), "item5");
    EXPECT_EQ(grid.picture(0, 1, 2)->getTag(), 5);

    gridNode->setVisible(true);
    grid.hideAll();
    EXPECT_FALSE(gridNode->isVisible());
    EXPECT_EQ(shownIndexes(0), std::vector<int>{});
}

TEST_F(DressUpGridTest, PagesGoRoundBothWays) {
    EXPECT_EQ(grid.nextPage(0), 1);
    EXPECT_EQ(grid.nextPage(1), 0);
    EXPECT_EQ(grid.previousPage(0), 1);
    EXPECT_EQ(grid.previousPage(1), 0);
}

TEST_F(DressUpGridTest, OnlyAShownPictureOfTheCategoryAnswers) {
    const engine::Vec2 middleSlot{96, 196.43f};  // in the grid's space
    grid.show(1, 1);
    std::optional<DressUpGrid::Picked> picked = grid.pictureAt(1, middleSlot);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->page, 1);
    EXPECT_EQ(picked->slot, 1);
    EXPECT_EQ(picked->index, 4);
    EXPECT_EQ(picked->picture, grid.picture(1, 1, 1));
    EXPECT_FALSE(grid.pictureAt(0, middleSlot));  // the other category's pictures are hidden
    EXPECT_FALSE(grid.pictureAt(1, {96, 250}));   // between two slots
    EXPECT_FALSE(grid.pictureAt(1, middleSlot + engine::Vec2{100, 50}));  // the layer's point, not the grid's
}

}  // namespace
