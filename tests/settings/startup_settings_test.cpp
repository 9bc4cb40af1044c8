// Start-up: the layers of options, the start-up dialog decision and the steps after parsing.
#include "settings/startup_settings.h"

#include "settings_test_support.h"

namespace pavlor::test {
namespace {

namespace fs = std::filesystem;

class StartupSettings : public SettingsTest {
  protected:
    // A fatal error throws ProgramEnded, which EndingOf turns into an Ending. An empty result
    // therefore means that start-up ran to its end, and ASSERT_FALSE(Start(...)) reads as "no
    // fatal error".
    std::optional<Ending> Start(const std::string& commandLine) {
        return EndingOf([&] { InitialiseSettings(commandLine); });
    }
};

struct DialogCase {
    std::string commandLine;
    bool shown;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DialogCase. Failures then show the quoted command line instead of the raw bytes of the struct.
void PrintTo(const DialogCase& c, std::ostream* os) {
    *os << "'" << c.commandLine << "'";
}

class StartupDialog : public StartupSettings, public ::testing::WithParamInterface<DialogCase> {};

// The front end is new for each case and its counter starts at 0, so comparing with exactly 1 also
// catches a dialog shown twice.
TEST_P(StartupDialog, IsShownOnlyWhenTheOptionsLeaveTheChoiceOpen) {
    ASSERT_FALSE(Start(GetParam().commandLine));
    EXPECT_EQ(frontEnd.startupDialogs, GetParam().shown ? 1 : 0);
}

// The choice is settled by /ics with a host, by /ncp without /ics, or by two engines together with
// a mode. /cp, /mm and a positive /mg count as modes: /mg=3 with both engines skips the dialog,
// while /mg=0 shows it. One engine with /cp is not enough, and neither are two engines without a
// mode.
INSTANTIATE_TEST_SUITE_P(
    Table, StartupDialog,
    ::testing::Values(DialogCase{"", true}, DialogCase{"/ics /icshost=h", false},
                      DialogCase{"/ics", true}, DialogCase{"/ics /ncp", true},
                      DialogCase{"/ncp", false}, DialogCase{"/ncp /fcp=a /scp=b /cp", false},
                      DialogCase{"/cp /fcp=a /scp=b", false}, DialogCase{"/cp /fcp=a", true},
                      DialogCase{"/fcp=a /scp=b", true}, DialogCase{"/mm /fcp=a /scp=b", false},
                      DialogCase{"/mg=3 /fcp=a /scp=b", false},
                      DialogCase{"/mg=0 /fcp=a /scp=b", true}));

TEST_F(StartupSettings, IcsAndNoEngineModesClearTheEngineChoice) {
    ASSERT_FALSE(Start("/ics /icshost=h /mm"));
    EXPECT_FALSE(appSettings.chessProgram);
    // The second start would still be in ICS mode if options survived from the first; it works
    // because each start begins from the defaults.
    ASSERT_FALSE(Start("/mg=2"));
    EXPECT_TRUE(appSettings.chessProgram);
}

TEST_F(StartupSettings, CommandLineOverridesTheSettingsFile) {
    // Each layer is visible in the result: tc=7 comes from the file alone, mps=30 gives way to the
    // command line's 20, and /xdebug switches off the debugMode that the file switched on.
    WriteFile("pavlor.ini", "/tc=7 /mps=30\n/debugMode=true\n");
    ASSERT_FALSE(Start("/mps=20 /xdebug"));
    EXPECT_EQ(appSettings.timeControl, "7");
    EXPECT_EQ(appSettings.movesPerSession, 20);
    EXPECT_FALSE(appSettings.debugMode);
    EXPECT_EQ(appSettings.settingsFile, (scratch / "pavlor.ini").string());
}

TEST_F(StartupSettings, StartsFromTheDefaultsEveryTime) {
    // A leftover value that differs from the default of 40; it would show through if start-up
    // parsed on top of the current settings.
    appSettings.movesPerSession = 3;
    ASSERT_FALSE(Start(""));
    EXPECT_EQ(appSettings.movesPerSession, 40);
    EXPECT_EQ(appSettings.settingsFile, "pavlor.ini");  // no file: the name stays relative
}

TEST_F(StartupSettings, BadSettingsFileEndsTheProgramWithStatusTwo) {
    WriteFile("pavlor.ini", "/nosuchOption=1\n");
    std::optional<Ending> ending = Start("");
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->status, 2);
    EXPECT_EQ(ending->text, "Fatal Error: Unrecognized argument /nosuchOption");
    // The front end reports no main window at this stage, and the fatal exit must then leave the
    // user's file as it was, bad line included.
    EXPECT_EQ(ReadFile(scratch / "pavlor.ini"), "/nosuchOption=1\n");  // not saved over
}

TEST_F(StartupSettings, SaveFilesBecomeAbsoluteButAnEmptyOneStaysEmpty) {
    ASSERT_FALSE(Start("/sgf=games/out.pgn"));
    // The relative name is resolved against the current directory, not the settings directory, and
    // the file need not exist. The empty name below must skip this step, since an empty string
    // means that no file is set.
    EXPECT_EQ(appSettings.saveGameFile, (fs::current_path() / "games/out.pgn").string());
    EXPECT_EQ(appSettings.savePositionFile, "");
}

TEST_F(StartupSettings, BellOffSilencesMovesAndIsNotRemembered) {
    ASSERT_FALSE(Start("/soundMove=move.wav /ringBellAfterMoves=false"));
    // The move sound is dropped although the command line named one. The option itself returns to
    // true, so that a later save does not carry the silence into the next session.
    EXPECT_EQ(appSettings.soundMove, "");
    EXPECT_TRUE(appSettings.ringBellAfterMoves);
    EXPECT_EQ(frontEnd.fontCreations, 1);
    EXPECT_EQ(frontEnd.soundLoads, 1);
}

TEST_F(StartupSettings, IcsMenuIsBuiltFromTheListOrItsFile) {
    ASSERT_FALSE(Start(""));
    EXPECT_EQ(frontEnd.icsMenuText, std::string(DefaultIcsMenu));

    std::string big(25000, 'x');
    // Thirteen characters replace fifteen, which leaves 24998, still more than the 19999 that are
    // kept. The expected text is therefore a true prefix of the file.
    big.replace(0, 15, "&Who,who,0,1\n");
    fs::path menu = WriteFile("menu.txt", big);
    ASSERT_FALSE(Start("/icsMenu=@" + menu.string()));
    ASSERT_TRUE(frontEnd.icsMenuText);
    EXPECT_EQ(*frontEnd.icsMenuText, big.substr(0, 19999));
    EXPECT_EQ(appSettings.icsMenu, "@" + menu.string());  // saved as given
}

TEST_F(StartupSettings, MissingIcsMenuFileEndsTheProgramWithStatusTwo) {
    std::string missing = (scratch / "no-menu.txt").string();
    std::optional<Ending> ending = Start("/icsMenu=@" + missing);
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->status, 2);
    // Just the path is looked for, so the rest of the message can change without breaking the
    // test.
    EXPECT_NE(ending->text.find(missing), std::string::npos) << ending->text;
}

TEST_F(StartupSettings, ArgumentsWithBlanksStayOneValue) {
    // The array mixes the accepted forms: a value in the next element, a value after "=", a switch
    // without a value and a bare file name. The empty element must be consumed as the value of
    // /icshost; if it were dropped, "my games.pgn" would become the host and no game file would be
    // set.
    const char* argv[] = {"pavlor",
                          "-fcp",
                          "/usr/games/polyglot -noini -ec stockfish",  // a path, not an option
                          "-scp=gnuchess -x",
                          "-mm",
                          "/icshost",
                          "",
                          "my games.pgn"};
    ASSERT_FALSE(EndingOf([&] { InitialiseSettings(static_cast<int>(std::size(argv)), argv); }));
    EXPECT_EQ(appSettings.firstChessProgram, "/usr/games/polyglot -noini -ec stockfish");
    EXPECT_EQ(appSettings.secondChessProgram, "gnuchess -x");
    EXPECT_TRUE(appSettings.matchMode);
    EXPECT_EQ(appSettings.internetChessServerHost, "");
    EXPECT_EQ(appSettings.loadGameFile, "my games.pgn");
    // Two engines and -mm settle the choice, as in the dialog table.
    EXPECT_EQ(frontEnd.startupDialogs, 0);
}

}  // namespace
}  // namespace pavlor::test
