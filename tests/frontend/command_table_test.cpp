/*
 * Checks that each command id has one row, that typed names and numbers find the right row, and
 * that a command line passes the rest of its text to the action. Actions are plain functions, so
 * what they receive is kept in globals, which the fixture clears before each test. Tests that run
 * commands first register their own ids from 5001 up, which the list of menu ids does not contain.
 */
#include "frontend/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/back_end_state.h"
#include "support/recording_front_end.h"

namespace pavlor {
namespace {

std::string lastArgument;
int runs = 0;
void Spy(std::string_view argument) {
    lastArgument = argument;
    ++runs;
}
// Differs from Spy just by its address, which is enough to count as a second action for an id that
// is already claimed.
void OtherSpy(std::string_view) {}

class CommandTableTest : public ::testing::Test {
  protected:
    CommandTableTest() {
        test::ResetBackEndState();
        lastArgument.clear();
        runs = 0;
    }
    test::RecordingFrontEnd frontEnd;
};

TEST_F(CommandTableTest, EveryMenuCommandHasARowWithItsText) {
    const int ids[] = {100,  101,  102,  103,  104,  105,  106,  107,  108,  109,  110,  111,  112,
                       113,  114,  115,  116,  117,  118,  120,  122,  124,  125,  126,  131,  132,
                       133,  147,  148,  149,  150,  151,  153,  154,  155,  156,  157,  158,  159,
                       160,  166,  170,  171,  174,  177,  178,  180,  181,  182,  183,  300,  301,
                       302,  303,  1203, 1223, 1226, 1227, 1280, 1286, 1287, 1288, 1291, 1293, 1299,
                       1300, 1301, 1302, 1303, 1304, 1310, 1400, 1401, 1402};
    std::set<int> seen;
    // insert() reports false in second for an id already in the set, so two rows with one id fail
    // here and the message names the id.
    for (const CommandRow& row : CommandTable()) EXPECT_TRUE(seen.insert(row.id).second) << row.id;
    for (int id : ids) EXPECT_NE(FindCommand(id), nullptr) << id;
    EXPECT_EQ(FindCommand(112)->menuText, "&Forward\tAlt+Right");
    EXPECT_EQ(FindCommand(112)->accelerator, "Alt+Right, Right");
    EXPECT_EQ(FindCommand(174)->accelerator, "Ctrl+Alt+F12");
}

struct NameCase {
    const char* typed;
    int id;
};

// A typed name matches without regard to case or outer blanks, and the marks of the menu text do
// not count: "&Forward\tAlt+Right" is found as "forward". A mere beginning such as "Forwar" finds
// nothing.
TEST_F(CommandTableTest, NamesAreMenuTextsWithoutMarksKeysOrDots) {
    const NameCase cases[] = {
        {"Load Game", 101},      {"load game", 101},
        {"SAVE GAME", 102},      {"Forward", 112},
        {"Forward to End", 114}, {"Machine White", 108},
        {"Flip View", 107},      {"Save Settings Now", 1223},
        {"  Pause ", 116},       {"Type In Move", 1291},
        {"Exit", 103},
    };
    for (const NameCase& c : cases) {
        const CommandRow* row = FindCommandByName(c.typed);
        ASSERT_NE(row, nullptr) << c.typed;
        EXPECT_EQ(row->id, c.id) << c.typed;
    }
    EXPECT_EQ(FindCommandByName("Forwar"), nullptr);
    EXPECT_EQ(FindCommandByName(""), nullptr);
}

TEST_F(CommandTableTest, LinesTakeTheLongestNameAndPassTheRest) {
    ASSERT_TRUE(RegisterCommand(5001, Spy, "Spy &Command"));
    ASSERT_TRUE(RegisterCommand(5002, Spy, "Spy Command &Long..."));
    // Both registered names fit the start of this line. The longer one must win, or the argument
    // would be "long games.pgn 3".
    EXPECT_TRUE(RunCommandLine("spy command long games.pgn 3"));
    EXPECT_EQ(lastArgument, "games.pgn 3");
    EXPECT_TRUE(RunCommandLine("Spy Command"));
    EXPECT_EQ(lastArgument, "");
    // A name has to end where a word ends, so "Spy Command" does not match inside "Spy Commander".
    EXPECT_FALSE(RunCommandLine("Spy Commander"));
    EXPECT_TRUE(RunCommandLine("5001 by number"));
    EXPECT_EQ(lastArgument, "by number");
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(RunCommandLine("no such thing"));
    // Numbers that are no id are unknown commands, however long.
    EXPECT_FALSE(RunCommandLine("99999999999999999999 x"));
    EXPECT_FALSE(RunCommandLine("5001x"));
    EXPECT_EQ(runs, 3);
}

TEST_F(CommandTableTest, TwoActionsForOneCommandAreRefused) {
    ASSERT_TRUE(RegisterCommand(5003, Spy, "Claimed"));
    // Registering the same function again is accepted, while a different one is refused and the
    // first stays in place, as the run below shows.
    EXPECT_TRUE(RegisterCommand(5003, Spy));
    EXPECT_FALSE(RegisterCommand(5003, OtherSpy));
    RunCommand(5003, "x");
    EXPECT_EQ(lastArgument, "x");
}

TEST_F(CommandTableTest, ACommandWithoutActionSaysSo) {
    ASSERT_TRUE(RegisterCommand(5004, nullptr, "Not &Yet..."));
    // A known command without an action still counts as handled and returns true; false is kept
    // for unknown ids.
    EXPECT_TRUE(RunCommand(5004));
    ASSERT_EQ(frontEnd.errors.size(), 1u);
    EXPECT_EQ(frontEnd.errors[0], "Not Yet is not available yet");
    EXPECT_FALSE(RunCommand(99999));
}

TEST(CommandArguments, QuotesKeepBlanks) {
    EXPECT_EQ(SplitCommandArguments(R"(  "my games.pgn"  3 'a b' c)"),
              (std::vector<std::string>{"my games.pgn", "3", "a b", "c"}));
    EXPECT_TRUE(SplitCommandArguments("   ").empty());
}

}  // namespace
}  // namespace pavlor
