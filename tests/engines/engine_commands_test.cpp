// The Options-menu toggles that talk to the engines, and the direct command.
#include "engines/engine_commands.h"

#include <gtest/gtest.h>

#include "controller/game_record.h"
#include "engine_fixture.h"
#include "engines/engine_output.h"
#include "frontend/command_table.h"
#include "settings/app_settings.h"

namespace pavlor::test {
namespace {

class OptionToggleTest : public EngineTest {
  protected:
    EngineCapture capture;
};

// One setter with the option it must write and the texts the playing engines must receive. The
// member pointer has to name the same option as the setter, because the test presets the option
// through it and later reads the result back.
struct ToggleCase {
    void (*set)(bool);
    bool AppSettings::*option;
    const char* onText;
    const char* offText;
    bool emptiesThinkingLineWhenOff;
};

class ToggleTest : public OptionToggleTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(ToggleTest, OnlyAChangeIsToldToThePlayingEngines) {
    const ToggleCase& c = GetParam();
    // Presetting the option to false makes the first call a change to the same value whatever the
    // default is, so nothing may be sent.
    appSettings.*c.option = false;
    c.set(false);
    EXPECT_EQ(capture.Sent(firstEngine), "");
    c.set(true);
    EXPECT_TRUE(appSettings.*c.option);
    EXPECT_EQ(capture.Sent(firstEngine), c.onText);
    EXPECT_EQ(capture.Sent(secondEngine), "");
    // With two engines playing, both are told. The capture accumulates, so the first engine shows
    // the on and off texts together while the second, skipped earlier, shows only the off text.
    gameMode = ModeTwoMachines;
    thinkingLine = "[3] +0.10 e2e4";
    c.set(false);
    EXPECT_FALSE(appSettings.*c.option);
    EXPECT_EQ(capture.Sent(firstEngine), std::string(c.onText) + c.offText);
    EXPECT_EQ(capture.Sent(secondEngine), c.offText);
    EXPECT_EQ(thinkingLine.empty(), c.emptiesThinkingLineWhenOff);
}

INSTANTIATE_TEST_SUITE_P(Toggles, ToggleTest,
                         ::testing::Values(ToggleCase{SetShowThinking, &AppSettings::showThinking,
                                                      "post\n", "nopost\n", true},
                                           ToggleCase{SetPonderNextMove,
                                                      &AppSettings::ponderNextMove, "hard\n",
                                                      "easy\n", true}));

TEST_F(OptionToggleTest, ChangingThinkingWhileSettingUpAPositionFinishesTheSetUp) {
    gameMode = ModeEditPosition;
    SetShowThinking(true);
    EXPECT_EQ(gameMode, ModeEditGame);
    // Finishing the set-up may send other commands first, so only the last five characters, the
    // length of "post\n", are compared.
    const std::string& sent = capture.Sent(firstEngine);
    EXPECT_EQ(sent.substr(sent.size() - 5), "post\n") << sent;
}

TEST_F(OptionToggleTest, PeriodicUpdatesSwitchedOnStartTheAnalysisTimer) {
    // The option is set directly, so the first call changes nothing and must start no timer. Only
    // the later step from off to on does.
    appSettings.periodicUpdates = true;
    SetPeriodicUpdates(true);
    EXPECT_TRUE(frontEnd.timers.empty());
    SetPeriodicUpdates(false);
    EXPECT_FALSE(appSettings.periodicUpdates);
    EXPECT_TRUE(frontEnd.timers.empty());
    SetPeriodicUpdates(true);
    ASSERT_FALSE(frontEnd.timers.empty());
    EXPECT_EQ(frontEnd.timers.back().id, AnalysisTimerId);
}

TEST_F(OptionToggleTest, TheDirectCommandsAskForALineForTheirEngine) {
    RunCommand(DirectCommandFirstId);
    RunCommand(DirectCommandSecondId);
    EXPECT_EQ(frontEnd.questions,
              (std::vector<std::string>{"Direct Command|Send to chess program:",
                                        "Direct Command|Send to second chess program:"}));
    EXPECT_TRUE(frontEnd.errors.empty());
}

TEST_F(OptionToggleTest, WithoutADialogTheDirectCommandTakesItsLineAsArgument) {
    // The leading number selects the command and the rest of the line is its argument, which
    // reaches the second engine with a newline added.
    RunCommandLine("1227 sd 4");
    EXPECT_EQ(capture.Sent(secondEngine), "sd 4\n");
    EXPECT_TRUE(frontEnd.questions.empty());
}

}  // namespace
}  // namespace pavlor::test
