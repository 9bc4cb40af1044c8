// pavlor-cli without a display: a game file checked for blunders by a real engine and saved with
// its comments, and training against a loaded game, driven from standard input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "frontend/headless/headless_front_end.h"
#include "support/cli_runner.h"
#include "support/file_text.h"

namespace pavlor::test {
namespace {

// Runs pavlor-cli in a scratch directory on a copied PGN, feeds it moves and menu commands as
// input lines, and checks the exit status, the two output streams and the PGN it saves. The
// blunder tests load a game, start the analysis and save; regular expressions then pull the scores
// out of the comment on the losing move. The training tests look at the order of messages on
// standard error instead. One test calls HeadlessFrontEnd directly, with temporary files as its
// streams. Tests that name engines without a path must call FindEnginesOnPath before RunCli.
constexpr const char* BlunderGame = PAVLOR_FIXTURES_DIR "/analysis/queen_blunder.pgn";

// A file that cannot be opened reads as an empty string, so a save that did not happen shows up as
// empty text and not as an exception.
std::string Contents(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The engines are called by name, as a user types them; Debian keeps them in /usr/games.
void FindEnginesOnPath() {
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The colons around both strings make this match a whole entry: "/usr/games" is found at
    // either end of PATH, while "/usr/games/bin" does not count. A second call in the same process
    // therefore adds nothing.
    if (!Contains(":" + path + ":", ":/usr/games:"))
        setenv("PATH", (path + ":/usr/games").c_str(), 1);
}

std::string SessionDirectory(const std::string& name) {
    std::string dir = FreshDirectory(name);
    // copy_file throws when the target exists, so the directory must not hold a game.pgn yet.
    std::filesystem::copy_file(BlunderGame, dir + "/game.pgn");
    return dir;
}

struct BlunderEngine {
    // Becomes part of the test's name as well as of its directory, so it has to keep to letters,
    // digits and underscores.
    const char* label;
    std::vector<const char*> programs;  // must exist for the test to run
    const char* command;
    // Placed in a regular expression as it stands; whatever follows it up to the closing
    // parenthesis is accepted too.
    const char* displayName;   // how the analysis lines name it
    // Also used as a regular expression, so the dot after the move number has to be escaped.
    const char* bookEndAfter;  // the move after which the engine's book ends the walk, or ""
};

class BlunderSession : public ::testing::TestWithParam<BlunderEngine> {};

// One walk is checked from three sides: the comment with its two scores, the book-end note where
// the engine has one, and the analysis lines printed on the way.
TEST_P(BlunderSession, TheCommentGoesOnTheLosingMoveAndTheGameIsSaved) {
    const BlunderEngine& engine = GetParam();
    // A skip returns from the test body at once, so no session starts unless all the programs are
    // there.
    for (const char* program : engine.programs)
        if (!std::filesystem::exists(program))
            GTEST_SKIP() << program << " is not installed (scripts/bootstrap)";
    FindEnginesOnPath();
    std::string dir = SessionDirectory(std::string("blunder-") + engine.label);
    // Both engines score from the side to move; the save waits until the walk is done.
    CliRun run = RunCli(
        {"-fcp", engine.command, "-lgf", "game.pgn", "-blunderAnalystAbsoluteScore", "false"},
        ":Analyze Blunder\n:Save Game out.pgn\n", dir, 90);
    ASSERT_EQ(run.status, 0) << run.errors;
    std::string saved = Contents(dir + "/out.pgn");
    ASSERT_FALSE(saved.empty()) << run.output << run.errors;
    EXPECT_TRUE(Contains(saved, "[White \"Careless\"]")) << saved;
    EXPECT_TRUE(Contains(saved, "[Black \"Alert\"]")) << saved;

    // On 3. Qxe5+: after it White is lost, before it the game was level.
    bool bookEnd = *engine.bookEndAfter != 0;
    // Each comment opens with one brace, so this counts comments: the blunder alone, or the
    // blunder and the book end. A comment on some other move would raise the number.
    EXPECT_EQ(CountOf(saved, "{"), bookEnd ? 2 : 1) << saved;
    std::smatch m;
    // Group 1 is the score after the move, group 2 the engine's line for the position before it,
    // and group 3 the score of that line. The pattern also fixes the place of the comment, between
    // 3. Qxe5+ and 3... Nxe5.
    const std::regex comment(
        R"(3\. Qxe5\+\s*\{\s*\[score=(-?\d+)\]\((\S[^\n]*) score=(-?\d+)\)\s*\}\s*3\.\.\. Nxe5)");
    ASSERT_TRUE(std::regex_search(saved, m, comment)) << saved;
    // For a comment such as "[score=-850](Nf3 Nf6 score=30)" after is -850 and before is 30, which
    // passes both limits: at most -300 after the move, and less than 150 from level before it.
    int after = std::stoi(m[1]), before = std::stoi(m[3]);
    EXPECT_LE(after, -300) << saved;
    EXPECT_LT(std::abs(before), 150) << saved;
    EXPECT_FALSE(Contains(m[2].str(), "Qxe5"))
        << "the engine's line for the position before: " << m[2];
    if (bookEnd) {
        const std::regex book(std::string(engine.bookEndAfter) + R"(\s*\{\s*book end\s*\})");
        EXPECT_TRUE(std::regex_search(saved, book)) << saved;
    }

    // The walk was shown as it went, each new analysis text once, on one line.
    const std::regex shownText(
        std::string(R"(Analysis \()") + engine.displayName +
        R"([^)]*\): depth=\d+(?: \d+/\d+(?:\(\S+\))?)? [+-]\d+\.\d\d \S.* \| Nodes: \d+ NPS: \d+ \| )"
        R"(Time: \d\d:\d\d:\d\d\.\d\d)");
    std::istringstream lines(run.output);
    std::string line, previous;
    int texts = 0;
    while (std::getline(lines, line)) {
        // Other output is passed over without touching previous, so two equal analysis lines count
        // as a repeat even when something else was printed between them.
        if (line.rfind("Analysis (", 0) != 0) continue;
        EXPECT_NE(line, previous);
        previous = line;
        // Lines without the full shape are allowed but not counted. A counted one reads like
        // "Analysis (Phalanx): depth=5 +0.35 Nf3 | Nodes: 900 NPS: 4500 | Time: 00:00:01.20".
        if (std::regex_match(line, shownText)) ++texts;
    }
    EXPECT_GE(texts, 3) << run.output;
}

// The programs are looked up by full path while the commands use bare names. Polyglot starts
// stockfish as its own child, which is why that entry needs both.
INSTANTIATE_TEST_SUITE_P(
    Engines, BlunderSession,
    ::testing::Values(BlunderEngine{"Stockfish",
                                    {"/usr/games/polyglot", "/usr/games/stockfish"},
                                    "polyglot -noini -ec stockfish",
                                    "Stockfish",
                                    ""},
                      // Phalanx knows the opening from its book: the walk ends there.
                      BlunderEngine{
                          "Phalanx", {"/usr/games/phalanx"}, "phalanx", "Phalanx", R"(2\. Qh5)"}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(AnalysisSession, AGameEndingInMateIsCheckedFromTheMoveBeforeTheMate) {
    if (!std::filesystem::exists("/usr/games/stockfish") ||
        !std::filesystem::exists("/usr/games/polyglot"))
        GTEST_SKIP() << "polyglot and stockfish are not installed (scripts/bootstrap)";
    FindEnginesOnPath();
    std::string dir = FreshDirectory("blunder-mate");
    std::filesystem::copy_file(PAVLOR_FIXTURES_DIR "/analysis/fools_mate.pgn", dir + "/game.pgn");
    CliRun run = RunCli({"-fcp", "polyglot -noini -ec stockfish", "-lgf", "game.pgn",
                         "-blunderAnalystAbsoluteScore", "false"},
                        ":Analyze Blunder\n:Save Game out.pgn\n", dir, 90);
    ASSERT_EQ(run.status, 0) << run.errors;
    std::string saved = Contents(dir + "/out.pgn");
    EXPECT_TRUE(Contains(saved, "[Result \"0-1\"]")) << saved;
    std::smatch m;
    // Nothing but white space may stand between the mating move and the result, so a comment on
    // the mate itself would fail the match. Group 1 is the score after 2. g4, group 2 the score
    // before it.
    const std::regex comment(
        R"(2\. g4\s*\{\s*\[score=(-?\d+)\]\(\S[^\n]* score=(-?\d+)\)\s*\}\s*2\.\.\. Qh4#\s*0-1)");
    ASSERT_TRUE(std::regex_search(saved, m, comment)) << saved;
    EXPECT_LE(std::stoi(m[1]), -10000) << "a mate against White: " << saved;
    EXPECT_LT(std::abs(std::stoi(m[2])), 200) << saved;
}

// What the terminal shows of the analysis window: one line per new text.
std::string ReadBack(std::FILE* file) {
    // The text was written through this same stream, so it is flushed before the position goes
    // back to the start.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    // c stays an int until it has been compared, since as a char EOF could not be told from a real
    // byte.
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    return text;
}

// Line breaks inside a text are expected as " | ", and the last one just ends the printed line.
TEST(HeadlessAnalysisDisplay, PrintsEachNewTextOnceOnOneLine) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    {
        // The inner scope destroys the display before its streams are read back and closed.
        HeadlessFrontEnd display(out, err);
        display.SetAnalysisText("Analysis (Fruit)", "depth=3 +0.20 e4\r\nNodes: 9 NPS: 9\r\n");
        display.SetAnalysisText("Analysis (Fruit)", "depth=3 +0.20 e4\r\nNodes: 9 NPS: 9\r\n");
        // An empty pane prints nothing; the first "Coach Lines" output comes from the next call.
        display.SetCoachPane("Analysis (Fruit)   [Score 20]", "");
        display.SetCoachPane("Analysis (Fruit)   [Score 20]", "+0.20 e4\r\n+0.10 d4\r\n");
        // Only the title differs, score 25 for 20, and that alone must not print the lines again.
        display.SetCoachPane("Analysis (Fruit)   [Score 25]", "+0.20 e4\r\n+0.10 d4\r\n");
        // Hiding the window makes the display forget its last text, so the same analysis is
        // printed once more by the next call.
        display.HideAnalysisWindow();
        display.SetAnalysisText("Analysis (Fruit)", "depth=3 +0.20 e4\r\nNodes: 9 NPS: 9\r\n");
        display.ShowWarningBox("Option Error", "Invalid threshold (0-500)");
    }
    EXPECT_EQ(ReadBack(out),
              "Analysis (Fruit): depth=3 +0.20 e4 | Nodes: 9 NPS: 9\n"
              "Coach Lines: +0.20 e4 | +0.10 d4\n"
              "Analysis (Fruit): depth=3 +0.20 e4 | Nodes: 9 NPS: 9\n");
    EXPECT_EQ(ReadBack(err), "Option Error: Invalid threshold (0-500)\n");
    std::fclose(out);
    std::fclose(err);
}

// GNU Chess holds its output back on a pipe: the walk may get no answers, but the session goes on.
TEST(AnalysisSession, AnEngineThatGoesQuietDoesNotHoldTheSessionForever) {
    if (!std::filesystem::exists("/usr/games/gnuchess"))
        GTEST_SKIP() << "gnuchess is not installed (scripts/bootstrap)";
    std::string dir = SessionDirectory("blunder-quiet");
    CliRun run = RunCli({"-fcp", "/usr/games/gnuchess -x", "-lgf", "game.pgn"},
                        ":Analyze Blunder\n:Save Game out.pgn\n", dir, 90);
    ASSERT_EQ(run.status, 0) << run.errors;
    std::string saved = Contents(dir + "/out.pgn");
    EXPECT_TRUE(Contains(saved, "1. e4 e5 2. Qh5 Nc6 3. Qxe5+")) << saved;
    EXPECT_TRUE(Contains(saved, "[White \"Careless\"]")) << saved;
    // Either outcome passes: scores in the file if the engine answered, or the message that no
    // analysis came. In both cases the session has to end normally and save the moves.
    bool walked = Contains(saved, "[score=");
    EXPECT_TRUE(walked || Contains(run.errors, "Blunder analysis: no analysis from "))
        << run.errors;
}

TEST(AnalysisSession, RefusedBlunderOptionsStartNothing) {
    std::string dir = SessionDirectory("refused");
    CliRun run = RunCli({"-ncp", "-lgf", "game.pgn", "-blunderAnalystSecond", "0"},
                        ":Analyze Blunder\n:Save Game out.pgn\n", dir);
    ASSERT_EQ(run.status, 0) << run.errors;
    // The streams are joined because the message counts on whichever of them it appears.
    EXPECT_TRUE(Contains(run.output + run.errors, "Option Error: Invalid moves Timer time (0-60)"))
        << run.output << run.errors;
    // The refused option does not end the program: the script goes on to the save, and the saved
    // game must carry no comment.
    EXPECT_FALSE(Contains(Contents(dir + "/out.pgn"), "{"));
}

TEST(AnalysisSession, TrainingChecksEachGuessAgainstTheLoadedGame) {
    std::string dir = SessionDirectory("training");
    CliRun run = RunCli({"-ncp", "-lgf", "game.pgn", "-timeDelay", "-1"},
                        ":Training\n"
                        "d4\n"    // legal, but not the game's move
                        "e4\n"    // right: the game's reply follows
                        "Qh5\n"   // right again
                        "Qxe5\n"  // the last guess ends the game
                        "Nf3\n"   // training is over
                        ":Save Game out.pgn\n",
                        dir);
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string& shown = run.errors;
    size_t on = shown.find("Training mode on");
    size_t wrong = shown.find("Incorrect move");
    size_t reply = shown.find("1... e5");
    size_t end = shown.find("End of game");
    // The positions are compared below, and npos is the largest size_t, so an absent message has
    // to stop the test here before it can pass as the later one.
    ASSERT_NE(on, std::string::npos) << shown;
    ASSERT_NE(wrong, std::string::npos) << shown;
    ASSERT_NE(reply, std::string::npos) << shown;
    ASSERT_NE(end, std::string::npos) << shown;
    EXPECT_LT(on, wrong);
    EXPECT_LT(wrong, reply);
    EXPECT_LT(shown.find("2... Nc6"), shown.find("3. Qxe5+")) << shown;
    EXPECT_LT(shown.find("3... Nxe5"), end) << shown;
    // The one refusal belongs to d4. Nf3 is typed after training has ended and must not be judged
    // as a guess.
    EXPECT_EQ(CountOf(shown, "Incorrect move"), 1) << shown;
    // The game is as it was loaded.
    std::string saved = Contents(dir + "/out.pgn");
    EXPECT_TRUE(Contains(saved, "1. e4 e5 2. Qh5 Nc6 3. Qxe5+ Nxe5")) << saved;
    EXPECT_FALSE(Contains(saved, "Nf3")) << saved;
}

TEST(AnalysisSession, InTrainingAnotherPromotionOfTheSamePawnIsIncorrect) {
    std::string dir = FreshDirectory("training-promotion");
    std::filesystem::copy_file(PAVLOR_FIXTURES_DIR "/analysis/promotion.pgn", dir + "/game.pgn");
    // All three moves take the pawn to e8 and differ in the new piece alone, so comparing squares
    // would wrongly accept the knight.
    CliRun run = RunCli({"-ncp", "-lgf", "game.pgn", "-timeDelay", "-1"},
                        ":Training\ne8=N\ne8=R\ne8=Q\n", dir);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(CountOf(run.errors, "Incorrect move"), 2) << run.errors;
    // The last refusal has to come before the accepted move, so both wrong pieces were turned down
    // while the pawn could still promote.
    EXPECT_LT(run.errors.rfind("Incorrect move"), run.errors.find("1. e8=Q+")) << run.errors;
    EXPECT_TRUE(Contains(run.errors, "1... Kb7")) << run.errors;
}

TEST(AnalysisSession, TrainingAtTheEndOfTheGameIsRefused) {
    std::string dir = SessionDirectory("training-end");
    // Going to the end first leaves no move to guess, which is the case that has to be refused.
    CliRun run = RunCli({"-ncp", "-lgf", "game.pgn", "-timeDelay", "-1"},
                        ":Forward to End\n:Training\n", dir);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(Contains(run.errors, "Already at end of game")) << run.errors;
    EXPECT_FALSE(Contains(run.errors, "Training mode on")) << run.errors;
}

}  // namespace
}  // namespace pavlor::test
