/*
 * Checks which menu items are checked or grayed for each game mode and each menu set. The menu
 * functions read global state such as gameMode, appSettings and the controller, and report to the
 * recording front end, which keeps a list of the calls. The tests set the globals, call a function
 * and look up the last state an item was given, so calls within one test build on each other.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "controller/game_record.h"
#include "engines/analysis.h"
#include "frontend/menu_sets.h"
#include "frontend/services.h"
#include "settings/app_settings.h"
#include "support/back_end_state.h"
#include "support/recording_front_end.h"

namespace pavlor {
namespace {

class MenuTest : public ::testing::Test {
  protected:
    MenuTest() { test::ResetBackEndState(); }
    // The flag is a global, so it is put back to false for whatever test runs next in the same
    // process.
    ~MenuTest() override { assistTiming = false; }
    // The checked state each item was last given.
    bool Checked(int id) const {
        // An item that was given no state counts as unchecked. The list is in order of the calls,
        // so the last match wins.
        bool checked = false;
        for (auto [item, on] : frontEnd.menuChecked)
            if (item == id) checked = on;
        return checked;
    }
    bool Enabled(int id) const {
        // An item that was not touched counts as enabled, so a true result means that nothing
        // grayed it, or that it was enabled again later.
        bool enabled = true;
        for (auto [item, on] : frontEnd.menuEnabled)
            if (item == id) enabled = on;
        return enabled;
    }
    test::RecordingFrontEnd frontEnd;
};

struct ModeItemCase {
    GameMode mode;
    bool ics, noEngine, assist;
    int item;
};

TEST(ModeMenuItem, PicksTheItemOfEachMode) {
    // For ModeBeginning the server flag gives 126, the missing engine gives 111 and neither gives
    // 109. The assist flag turns the analysis item from 177 into 1303. Zero means that the mode
    // has no item to check.
    const ModeItemCase cases[] = {
        {ModeBeginning, true, false, false, 126},     {ModeBeginning, false, true, false, 111},
        {ModeBeginning, false, false, false, 109},    {ModeMachineWhite, false, false, false, 108},
        {ModeAnalysis, false, false, true, 1303},     {ModeAnalysis, false, false, false, 177},
        {ModeAnalyzeFile, false, false, false, 178},  {ModeTwoMachines, false, false, false, 110},
        {ModePlayFromFile, false, false, false, 101}, {ModeEndOfGame, false, false, false, 0},
        {ModeEditPosition, false, false, false, 106}, {ModeTraining, false, false, false, 1293},
        {ModeIcsObserving, true, false, false, 126},  {ModeIcsExamining, true, false, false, 0},
    };
    for (const ModeItemCase& c : cases)
        EXPECT_EQ(ModeMenuItem(c.mode, c.ics, c.noEngine, c.assist), c.item) << c.mode;
}

TEST_F(MenuTest, OnlyOneModeItemIsCheckedAndTrainingFollowsLoadGame) {
    gameMode = ModePlayFromFile;
    ShowModeInMenu();
    EXPECT_TRUE(Checked(101));
    EXPECT_TRUE(Enabled(1293));
    // This mode has no item of its own, so the item of the previous mode has to lose its mark and
    // nothing takes its place.
    gameMode = ModeEndOfGame;
    ShowModeInMenu();
    EXPECT_FALSE(Checked(101));
    EXPECT_EQ(CheckedModeItem(), 0);
    EXPECT_FALSE(Enabled(1293));
    gameMode = ModeEditGame;
    ShowModeInMenu();
    EXPECT_TRUE(Checked(111));
}

TEST_F(MenuTest, PauseIsShownOnlyWhenItChanges) {
    ShowModeInMenu();
    // The game is not paused at first, so the first call reports no caption. Of the next calls
    // just the two that find a changed state add one, "C" on pausing and "P" on going on.
    EXPECT_TRUE(frontEnd.pauseCaptions.empty());
    controller.pauseActive = true;
    ShowModeInMenu();
    ShowModeInMenu();
    controller.pauseActive = false;
    ShowModeInMenu();
    ASSERT_EQ(frontEnd.pauseCaptions.size(), 2u);
    EXPECT_EQ(frontEnd.pauseCaptions[0], "C");
    EXPECT_EQ(frontEnd.pauseCaptions[1], "P");
    EXPECT_FALSE(Checked(116));
}

TEST_F(MenuTest, IcsSetGraysEngineCommandsUnlessTheAutomaticPlayerNeedsThem) {
    appSettings.zippyPlay = false;
    SetIcsMenus();
    EXPECT_FALSE(Enabled(108));
    EXPECT_FALSE(Enabled(159));
    EXPECT_TRUE(Enabled(1402));
    // Without clearing, the gray state that the first call gave to 159 would still be found if the
    // second call left the item alone.
    frontEnd.menuEnabled.clear();
    appSettings.zippyPlay = true;
    SetIcsMenus();
    EXPECT_TRUE(Enabled(159));
    EXPECT_TRUE(Enabled(125));
    EXPECT_FALSE(Enabled(131));
    ASSERT_FALSE(frontEnd.optionsEntries.empty());
    EXPECT_EQ(frontEnd.optionsEntries.back(), std::make_pair(4, true));
}

TEST_F(MenuTest, NoEngineSetGraysTheActionMenuAndSounds) {
    SetNoEngineMenus();
    ASSERT_EQ(frontEnd.actionMenu.size(), 1u);
    EXPECT_FALSE(frontEnd.actionMenu[0]);
    EXPECT_EQ(frontEnd.optionsEntries.back(), std::make_pair(6, false));
    for (int id : {108, 109, 110, 177, 178, 126, 157, 159, 160, 131, 125, 166})
        EXPECT_FALSE(Enabled(id)) << id;
}

TEST_F(MenuTest, EngineThinkingGraysThenReenablesTheRunningMachineMode) {
    gameMode = ModeMachineWhite;
    SetEngineThinkingMenus();
    // Item 108 belongs to the running mode ModeMachineWhite and stays usable, while the item of
    // the other colour is grayed.
    EXPECT_TRUE(Enabled(108));
    EXPECT_FALSE(Enabled(109));
    EXPECT_FALSE(Enabled(1291));
    SetUserThinkingMenus();
    // Covers items grayed above as well as others, so that none is left gray once the user is to
    // move.
    for (int id : {101, 149, 150, 151, 181, 104, 1286, 1288, 1287, 183, 108, 109, 110, 1291, 160})
        EXPECT_TRUE(Enabled(id)) << id;
}

TEST_F(MenuTest, TrainingGraysNavigationAndTheButtons) {
    SetTrainingMenusOn();
    EXPECT_FALSE(Enabled(112));
    EXPECT_FALSE(Enabled(148));
    ASSERT_EQ(frontEnd.buttonBar.size(), 1u);
    EXPECT_FALSE(frontEnd.buttonBar[0]);
    SetTrainingMenusOff();
    EXPECT_TRUE(Enabled(112));
    EXPECT_TRUE(frontEnd.buttonBar.back());
}

}  // namespace
}  // namespace pavlor
