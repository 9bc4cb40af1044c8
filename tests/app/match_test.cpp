// Matches without a display: pavlor-cli plays the games, swaps colours, saves every game and ends
// with the final score.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "clocks/clocks.h"
#include "controller/game_record.h"
#include "engines/engine_state.h"
#include "frontend/services.h"
#include "records/game_loader.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"
#include "support/file_text.h"
#include "support/recording_front_end.h"

namespace pavlor::test {
namespace {

// Plays whole matches by running pavlor-cli in a directory of its own and then reads the results
// from three places: the final score on standard error, the saved PGN, and what the scripted
// engines recorded. RunMatch forks and executes the program with a time limit, and FinalScore
// takes the score line apart. LoadBack loads a saved game inside the test process, through the
// program's global state, so it has to reset that state each time. The directory is named after
// the running test and is emptied by each call, so a test asks for it once and before it writes
// any script.
std::string MatchDirectory() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Inside this build's tree: another build running the same test at the same time must not
    // share (and empty) the directory.
    std::filesystem::path dir = std::filesystem::path(PAVLOR_PEERS_DIR).parent_path() / "scratch" /
                                "matches" / info->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// A missing file gives an empty string, so a run that wrote nothing can still be reported.
std::string Contents(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct MatchRun {
    // Stays -1 when the program was killed at the time limit or ended by a signal, so it cannot be
    // mistaken for an exit status.
    int status = -1;
    std::string errors;
};

// pavlor-cli in directory with no input at all, as a match runs unattended.
MatchRun RunMatch(const std::string& directory, const std::vector<std::string>& arguments,
                  int timeoutMs) {
    MatchRun run;
    std::string errorsPath = directory + "/stderr.txt";
    pid_t pid = fork();
    if (pid == 0) {
        FILE* in = std::fopen("/dev/null", "r");
        FILE* out = std::fopen((directory + "/stdout.txt").c_str(), "w");
        FILE* err = std::fopen(errorsPath.c_str(), "w");
        // _exit leaves the child without running the exit handlers or flushing the stream buffers
        // it has copied from the test process.
        if (!in || !out || !err || chdir(directory.c_str()) != 0) _exit(126);
        // The copies made by dup2 stay open across execv, so the program finds the three files as
        // its standard streams.
        dup2(fileno(in), 0);
        dup2(fileno(out), 1);
        dup2(fileno(err), 2);
        std::string path = std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
        setenv("PATH", (path + ":/usr/games").c_str(), 1);
        // Moves the lookup of user settings into the match directory, away from those of whoever
        // runs the tests.
        setenv("XDG_CONFIG_HOME", directory.c_str(), 1);
        // execv wants pointers to non-const characters and a null pointer at the end. The strings
        // belong to arguments, which remains valid until the exec.
        std::vector<char*> argv{const_cast<char*>(PAVLOR_CLI)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(PAVLOR_CLI, argv.data());
        // Reached only when execv has failed; 127 tells that apart from the 126 used for a failed
        // set-up.
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs, so the loop can look at the
    // deadline about every 20 ms.
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > deadline) {
            // The killed child is still waited for, so that no zombie is left, and its messages
            // are read to explain the failure. run.status keeps its -1.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.errors = Contents(errorsPath);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = Contents(errorsPath);
    return run;
}

// The engine double plays 1. e4 e5 and then resigns as White, whichever colour it has.
const char* const ResigningEngine =
    "on ping * => pong $1\n"
    "on white => move e2e4\n"
    "on e2e4 => move e7e5\n"
    "on e7e5 => resign\n";

std::string ScriptedEngine(const std::string& directory, const std::string& name) {
    // The feature line gives the double the name that later appears in the score and the PGN tags.
    // The file is closed at the end of the statement, before the program starts.
    std::ofstream(directory + "/" + name + ".script")
        << "on protover 2 => feature myname=\"" << name << "\" ping=1 sigint=0 done=1\n"
        << ResigningEngine;
    std::filesystem::path link = directory + "/scripted_engine";
    // Both engines of a match share one link, and creating it a second time would throw.
    if (!std::filesystem::exists(link))
        std::filesystem::create_symlink(std::string(PAVLOR_PEERS_DIR) + "/scripted_engine", link);
    // The names are relative, which works because RunMatch changes to this directory before it
    // starts the program.
    return "./scripted_engine " + name + ".script " + name + ".received";
}

struct Score {
    std::string first, second;
    // -1 means that no score line was found; a real count cannot be negative.
    int firstWins = -1, secondWins = -1, draws = -1;
};

Score FinalScore(const std::string& errors) {
    std::smatch m;
    Score score;
    // For "Exiting: Match Alpha vs. Beta: final score 1-1-0" the groups are Alpha, Beta, 1, 1 and
    // 0: first engine's wins, second engine's wins, draws.
    static const std::regex line(
        "Exiting: Match (.+) vs\\. (.+): final score (\\d+)-(\\d+)-(\\d+)");
    if (!std::regex_search(errors, m, line)) return score;
    return {m[1], m[2], std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])};
}

struct LoadedGame {
    bool loaded = false;
    std::string white, black;
    MoveKind result = ResultUnfinished;
    int plies = 0;
    bool noErrors = false;
};

// Game number of the file, loaded back into the game record as the user would load it.
LoadedGame LoadBack(const std::string& path, int number) {
    RecordingFrontEnd frontEnd;
    // The settings are reset before the three below are changed, as the reset would undo them, and
    // all of this comes before the game is loaded.
    ResetSettings();
    appSettings.noChessProgram = true;
    appSettings.timeDelay = 0;
    appSettings.saveSettingsOnExit = false;
    ResetControllerForTest();
    ResetClocks();
    ResetFrontEndServices();
    ResetGameLoaderForTest();
    InitGameTags(currentTags);
    InitEngineStates();
    ResetGameRecord(false);
    LoadedGame game;
    game.loaded = OpenAndLoadGame(path.c_str(), number, "match", false);
    // The results are copied out of the globals, because the next LoadBack overwrites them.
    game.white = currentTags.white.value_or("");
    game.black = currentTags.black.value_or("");
    game.result = currentTags.result;
    // Counts half-moves from the first position held: 1. e4 e5 gives 2.
    game.plies = gameRecord.forwardMost - gameRecord.backwardMost;
    game.noErrors = frontEnd.errors.empty();
    ResetGameLoaderForTest();
    return game;
}

TEST(Match, ScriptedEnginesSwapColoursAndTheScoreIsKept) {
    std::string dir = MatchDirectory();
    MatchRun run = RunMatch(dir,
                            {"-fcp", ScriptedEngine(dir, "Alpha"), "-scp",
                             ScriptedEngine(dir, "Beta"), "-mm", "-mg", "2", "-sgf", "games.pgn"},
                            40000);
    ASSERT_EQ(run.status, 0) << run.errors;
    Score score = FinalScore(run.errors);
    EXPECT_EQ(score.first, "Alpha") << run.errors;
    EXPECT_EQ(score.second, "Beta");
    // White resigns each time: Beta wins the first game with Black, Alpha the second.
    EXPECT_EQ(score.firstWins, 1);
    EXPECT_EQ(score.secondWins, 1);
    EXPECT_EQ(score.draws, 0);

    std::string alpha = Contents(dir + "/Alpha.received");
    EXPECT_EQ(CountOf(alpha, "result 0-1 {White resigns}"), 2) << alpha;
    // The search for the new game starts at the first result, so the commands sent before game one
    // cannot satisfy it.
    size_t secondGame = alpha.find("result 0-1 {White resigns}");
    EXPECT_NE(alpha.find("new\nrandom\n", secondGame), std::string::npos)
        << "the next game starts afresh\n"
        << alpha;

    std::string pgn = Contents(dir + "/games.pgn");
    EXPECT_EQ(CountOf(pgn, "[Event \"Computer chess game\"]"), 2) << pgn;
    // The Round tag divides the file: Alpha must have White before it and Beta after it.
    size_t game2 = pgn.find("[Round \"2\"]");
    ASSERT_NE(game2, std::string::npos) << pgn;
    EXPECT_LT(pgn.find("[White \"Alpha\"]"), game2) << pgn;
    EXPECT_GT(pgn.find("[White \"Beta\"]"), game2) << pgn;
    EXPECT_EQ(CountOf(pgn, "1. e4 e5"), 2) << pgn;
}

TEST(Match, TwoRealEnginesPlayTwoGamesToTheFinalScore) {
    std::string dir = MatchDirectory();
    // Short clocks without increment and automatic flag calls keep the two games within the time
    // limit.
    MatchRun run =
        RunMatch(dir,
                 {"-fcp", "phalanx", "-scp", "polyglot -noini -ec stockfish", "-mm", "-mg", "2",
                  "-tc", "0:03", "-inc", "0", "-autoCallFlag", "true", "-sgf", "games.pgn"},
                 55000);
    ASSERT_EQ(run.status, 0) << run.errors;
    Score score = FinalScore(run.errors);
    EXPECT_NE(score.first.find("Phalanx"), std::string::npos) << run.errors;
    EXPECT_NE(score.second.find("Stockfish"), std::string::npos) << run.errors;
    // The results of real engines are not predictable, so only their sum is fixed.
    EXPECT_EQ(score.firstWins + score.secondWins + score.draws, 2) << run.errors;

    std::string path = dir + "/games.pgn";
    LoadedGame first = LoadBack(path, 1), second = LoadBack(path, 2);
    ASSERT_TRUE(first.loaded);
    ASSERT_TRUE(second.loaded);
    EXPECT_GT(first.plies, 0);
    EXPECT_GT(second.plies, 0);
    EXPECT_TRUE(first.noErrors && second.noErrors);
    EXPECT_EQ(first.white, second.black) << "colours are swapped after each game";
    EXPECT_EQ(first.black, second.white);
    EXPECT_NE(first.white.find("Phalanx"), std::string::npos);
    // Counts the first engine's wins, whatever the colour: it has White in game one and Black in
    // game two. A White win followed by a Black win therefore gives 2.
    int whiteWins = (first.result == ResultWhiteWins) + (second.result == ResultBlackWins);
    EXPECT_EQ(score.firstWins, whiteWins) << "the file and the score agree";
}

}  // namespace
}  // namespace pavlor::test
