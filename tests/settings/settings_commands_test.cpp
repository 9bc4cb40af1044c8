// The menu commands that save the settings.
#include "frontend/command_table.h"
#include "settings_test_support.h"

namespace pavlor::test {
namespace {

class SettingsCommands : public SettingsTest {};

TEST_F(SettingsCommands, SaveNowWritesTheSettingsFileNamed) {
    // Without a main window the settings file is not written.
    frontEnd.mainWindow = true;
    appSettings.settingsFile = (scratch / "chosen.ini").string();
    appSettings.movesPerSession = 33;
    ASSERT_TRUE(RunCommand(1223));
    // The line breaks on both sides make this match a whole line, not part of one.
    EXPECT_NE(ReadFile(scratch / "chosen.ini").find("\n/movesPerSession=33\n"), std::string::npos);
    EXPECT_TRUE(frontEnd.errors.empty());
}

TEST_F(SettingsCommands, SaveOnExitTogglesAndShowsTheCheckMark) {
    // Saving on exit is on at the start, so the first run turns it off. Both runs must report the
    // new state to the menu, in order.
    ASSERT_TRUE(RunCommand(1280));
    EXPECT_FALSE(appSettings.saveSettingsOnExit);
    ASSERT_TRUE(RunCommand(1280));
    EXPECT_TRUE(appSettings.saveSettingsOnExit);
    EXPECT_EQ(frontEnd.menuChecked,
              (std::vector<std::pair<int, bool>>{{1280, false}, {1280, true}}));
}

}  // namespace
}  // namespace pavlor::test
