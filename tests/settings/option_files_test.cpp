// Options from files: "@" indirection files (nested), settings files given by name, CR LF files.
#include <unistd.h>

#include "settings_test_support.h"

namespace pavlor::test {
namespace {

// The directory comes from the build as a macro, so the tests find their files from any working
// directory.
const std::filesystem::path fixtures = std::filesystem::path(PAVLOR_FIXTURES_DIR) / "settings";

class OptionFiles : public SettingsTest {};

TEST_F(OptionFiles, NestedIndirectionFilesApplyInReadingOrder) {
    // Names after "@" are resolved against programDirectory, so it must be set before Parse.
    programDirectory = fixtures.string();
    // Later options override earlier ones: the 50 gives way to the 20 in the nested file, while
    // the depth after "@match.ini" stands.
    ASSERT_FALSE(Parse("/mps=50 @match.ini /depth=9"));
    EXPECT_EQ(appSettings.timeControl, "10");
    EXPECT_EQ(appSettings.firstChessProgram, "phalanx");
    EXPECT_EQ(appSettings.secondChessProgram, "override");  // after the nested file
    EXPECT_EQ(appSettings.movesPerSession, 20);             // the innermost file came last
    EXPECT_EQ(appSettings.searchDepth, 9);                  // the command line goes on after
    EXPECT_EQ(appSettings.settingsFile, "pavlor.ini");      // "@" files are not remembered
}

TEST_F(OptionFiles, FileThatNamesItselfIsRefusedNotRecursedForever) {
    programDirectory = fixtures.string();
    std::optional<Ending> ending = Parse("@itself.ini");
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->status, 2);
    EXPECT_NE(ending->text.find("itself.ini"), std::string::npos) << ending->text;
}

TEST_F(OptionFiles, IndirectionFileIsLookedUpInTheProgramDirectoryOnly) {
    // With a null buffer getcwd allocates the result, which is freed below.
    char* before = getcwd(nullptr, 0);
    // The working directory now holds a depth.ini, so the failure expected below proves it is not
    // searched.
    ASSERT_EQ(chdir(fixtures.c_str()), 0);
    std::optional<Ending> ending = Parse("@depth.ini");
    // Goes back before any check that can leave the test, or later tests would run in the fixtures
    // directory.
    EXPECT_EQ(chdir(before), 0);
    free(before);
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->text, "Fatal Error: Failed to open indirection file depth.ini");
    EXPECT_EQ(ending->status, 2);
}

TEST_F(OptionFiles, AbsoluteNameIsUsedAsItIs) {
    // The quotes keep a path with spaces in one piece.
    ASSERT_FALSE(Parse("@\"" + (fixtures / "depth.ini").string() + "\""));
    EXPECT_EQ(appSettings.searchDepth, 4);
}

TEST_F(OptionFiles, NamedSettingsFileIsAppliedAndRememberedForSaving) {
    WriteFile("mine.ini", "/tc=3\n");
    ASSERT_FALSE(Parse("/ini=mine.ini"));
    EXPECT_EQ(appSettings.timeControl, "3");
    // The full path is stored, not the name as typed.
    EXPECT_EQ(appSettings.settingsFile, (scratch / "mine.ini").string());
}

TEST_F(OptionFiles, CarriageReturnsBeforeLineFeedsAreIgnored) {
    programDirectory = fixtures.string();
    ASSERT_FALSE(Parse("@crlf.ini"));
    EXPECT_EQ(appSettings.premoveWhiteText, "e4");
    EXPECT_EQ(appSettings.zippyGameEnd, "line one\nline two");
    EXPECT_TRUE(appSettings.showCoords);
    EXPECT_EQ(appSettings.timeControl, "40");
    EXPECT_EQ(appSettings.boardSize, 10);
    // The font follows the size the file chose, index 10.
    EXPECT_EQ(appSettings.fonts[10][FontClock].pointSize, 16.0f);
    // A stray carriage return taken as a word would have landed here as a game file.
    EXPECT_EQ(appSettings.loadGameFile, "");
}

TEST_F(OptionFiles, ErrorInsideAFileEndsTheProgram) {
    WriteFile("bad.ini", "/mps=3\n/size=enormous\n");
    std::optional<Ending> ending = Parse("@bad.ini");
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->text, "Fatal Error: Unrecognized board size value enormous");
    // Options read before the error stay applied; nothing is rolled back.
    EXPECT_EQ(appSettings.movesPerSession, 3);
}

}  // namespace
}  // namespace pavlor::test
