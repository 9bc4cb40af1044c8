/*
 * Checks the arithmetic that keeps windows on the screen, centres dialogs over their owner and
 * lays out controls after a resize. The screen size comes from the recording front end, which also
 * records the moves that ApplyDialogResize makes.
 */
#include "frontend/window_placement.h"

#include <gtest/gtest.h>

#include "support/back_end_state.h"
#include "support/recording_front_end.h"

namespace pavlor {
namespace {

class PlacementTest : public ::testing::Test {
  protected:
    PlacementTest() {
        test::ResetBackEndState();
        frontEnd.screenWidth = 1000;
        frontEnd.screenHeight = 800;
    }
    test::RecordingFrontEnd frontEnd;
};

struct KeepCase {
    int x, y, keptX, keptY;
};

TEST_F(PlacementTest, SavedPositionsNearTheFarEdgeGoBackToZero) {
    // The last position kept is 32 short of the far edge: 1000 - 32 = 968 and 800 - 32 = 768. Each
    // coordinate is judged alone, and negative ones are left as they are.
    const KeepCase cases[] = {{968, 768, 968, 768},
                              {969, 100, 0, 100},
                              {100, 769, 100, 0},
                              {5000, 5000, 0, 0},
                              {-50, -50, -50, -50}};
    for (const KeepCase& c : cases) {
        int x = c.x, y = c.y;
        KeepOnScreen(x, y);
        EXPECT_EQ(x, c.keptX);
        EXPECT_EQ(y, c.keptY);
    }
}

struct CenterCase {
    WindowRect window, owner, placed;
};

TEST_F(PlacementTest, CenteredWindowsStayInsideTheScreen) {
    // In the first case the owner's centre is (200, 200), so a window of 100 by 50 starts at (150,
    // 175). The second would start at (850, 725) and is pushed back to (800, 700). A window wider
    // than the screen is held at the left edge and sticks out on the right.
    const CenterCase cases[] = {
        {{0, 0, 100, 50}, {100, 100, 300, 300}, {150, 175, 250, 225}},
        {{0, 0, 200, 100}, {900, 750, 1000, 800}, {800, 700, 1000, 800}},
        {{0, 0, 200, 100}, {-100, -100, 0, 0}, {0, 0, 200, 100}},
        {{0, 0, 1200, 100}, {0, 0, 1000, 800}, {0, 350, 1200, 450}},
    };
    for (const CenterCase& c : cases) EXPECT_EQ(CenterOverOwner(c.window, c.owner), c.placed);
}

TEST_F(PlacementTest, MainControlGrowsAndTheOthersMove) {
    std::vector<ChildWindow> children = {{1007, {10, 10, 210, 110}}, {1, {50, 120, 90, 140}}};
    // The dialog grows by 40 and shrinks by 50. The main control takes both changes in its size,
    // while the other moves by half the width change, 20, and by the full height change.
    auto moved = ResizeDialogControls(children, 1007, 300, 200, 340, 150);
    EXPECT_EQ(moved[0].rect, (WindowRect{10, 10, 250, 60}));
    EXPECT_EQ(moved[1].rect, (WindowRect{70, 70, 110, 90}));
    auto squashed = ResizeDialogControls(children, 1007, 300, 200, 300, 0);
    EXPECT_EQ(squashed[0].rect.bottom, squashed[0].rect.top);  // never a negative height
    ApplyDialogResize(children, 1007, 300, 200, 300, 200);
    // An unchanged size moves nothing.
    EXPECT_TRUE(frontEnd.windowMoves.empty());
    ApplyDialogResize(children, 1007, 300, 200, 310, 210);
    EXPECT_EQ(frontEnd.windowMoves.size(), 2u);
}

}  // namespace
}  // namespace pavlor
