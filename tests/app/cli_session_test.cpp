// pavlor-cli driven through standard input, as a script or a user would.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/file_text.h"

namespace pavlor {
namespace {

using test::CliRun;
using test::ReadFile;
using test::RunCli;

// Runs pavlor-cli with lines of moves and menu commands as its input and checks what a caller
// sees: exit status, messages, board diagrams, and the files and processes left behind. RunCli
// hands over the whole input and returns when the program has ended. The signal tests use
// CliProcess instead, because they must act while the program is still running: they wait for a
// message, send the signal and then collect the result. Each run gets a directory of its own, and
// that path also serves to recognise the engine process a test has started.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The diagrams are separated by blank lines; the last one shown.
std::string LastDiagram(const std::string& output) {
    // In "A\n\nB\n\n" the last pair is at 4 and the one before it at 1, so the result starts at 3
    // and is 2 long: "B\n". The line break of the last row is kept, the blank line is not.
    size_t end = output.rfind("\n\n");
    if (end == std::string::npos) return "";
    size_t start = output.rfind("\n\n", end - 1);
    return output.substr(start == std::string::npos ? 0 : start + 2, end + 1 - (start + 2));
}

TEST(CliSession, TypedMovesPlayAGameToMate) {
    const std::string script =
        "e4\n"    // SAN
        "d7d5\n"  // coordinates
        "exd5\nc6\ndxc6\nNf6\ncxb7\ne7e6\n"
        "bxa8=Q\n"  // promotion, capturing
        "Bc5\nNf3\n"
        "O-O\n"  // Black castles
        "Bc4\n"
        "d8d1\n"  // the queen cannot get through
        "d8d1\n"  // and is told so again
        "h6\n"
        "O-O\n"  // White castles
        ":Reset Game\n"
        "f3\ne5\ng4\nQh4\n"
        "a3\n";  // nothing is played after the mate: White is mated
    // With no engine the input plays both sides in turn. The two refused queen moves leave Black
    // to move, so h6 becomes Black's seventh move and the next O-O is White's eighth.
    CliRun run = RunCli({"-ncp", "-board"}, script, test::FreshDirectory("session"));
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(Contains(run.errors, "5. bxa8=Q\n")) << run.errors;
    EXPECT_TRUE(Contains(run.errors, "6... O-O\n")) << run.errors;
    // The two messages must be adjacent: a repeated error is shown again, not suppressed as a
    // duplicate.
    EXPECT_TRUE(Contains(run.errors, "Illegal move\nIllegal move\n")) << run.errors;
    EXPECT_TRUE(Contains(run.errors, "8. O-O\n")) << run.errors;
    EXPECT_TRUE(Contains(run.errors, "2... Qh4# {Black mates} 0-1\n")) << run.errors;
    EXPECT_FALSE(Contains(run.errors, "3. a3")) << run.errors;
    EXPECT_FALSE(Contains(run.errors, "Fatal")) << run.errors;

    // The diagram after White's castling: queen on a8, both kings castled.
    const std::string castled =
        "Q n b q . r k .\n"
        "p . . . . p p .\n"
        ". . . . p n . p\n"
        ". . b . . . . .\n"
        ". . B . . . . .\n"
        ". . . . . N . .\n"
        "P P P P . P P P\n"
        "R N B Q . R K .\n";
    // The extra line break asks for the blank line that closes a diagram, so the eight rows must
    // end there.
    EXPECT_TRUE(Contains(run.output, castled + "\n")) << run.output;
    // The last diagram shows the mate, which also proves that a3 did not change the board.
    EXPECT_EQ(LastDiagram(run.output),
              "r n b . k b n r\n"
              "p p p p . p p p\n"
              ". . . . . . . .\n"
              ". . . . p . . .\n"
              ". . . . . . P q\n"
              ". . . . . P . .\n"
              "P P P P P . . P\n"
              "R N B Q K B N R\n");
}

TEST(CliSession, EndOfInputIsExit) {
    CliRun run = RunCli({"-ncp"}, "", test::FreshDirectory("empty"));
    EXPECT_EQ(run.status, 0) << run.errors;
    // No -board is given, so nothing at all is expected on standard output.
    EXPECT_EQ(run.output, "");
}

TEST(CliSession, CommandsAreFoundByTheirMenuNames) {
    // The menu names are typed in other letter case on purpose. The e5 after :EXIT must not be
    // read any more.
    CliRun run = RunCli({"-ncp", "-board"}, "e4\n:flip view\n:No Such Command 3\n:EXIT\ne5\n",
                        test::FreshDirectory("commands"));
    EXPECT_EQ(run.status, 0);
    // The unknown name is quoted back whole, with its trailing number.
    EXPECT_TRUE(Contains(run.errors, "Error: Unknown command \"No Such Command 3\"")) << run.errors;
    EXPECT_FALSE(Contains(run.errors, "e5")) << run.errors;
    // Flipped: White's side on top.
    EXPECT_EQ(LastDiagram(run.output).substr(0, 16), "R N B K Q B N R\n");
}

struct BadStart {
    std::vector<std::string> arguments;
    // Looked for in standard error together with its caption, not compared with the whole output.
    const char* message;
    int status;
};

// The input is empty, so a start that wrongly succeeded would end with status 0, as in
// EndOfInputIsExit; 1 and 2 can therefore only come from the failure.
TEST(CliSession, StartUpFailuresEndWithTheirCaptionAndStatus) {
    const BadStart cases[] = {
        {{"-ncp", "-tc", "abc"}, "Fatal Error: bad timeControl option abc", 2},
        {{"-ncp", "-initialMode", "Analyse"}, "Fatal Error: Unknown initialMode Analyse", 2},
        {{"-ncp", "-initialMode", "AnalyzeFile"},
         "Fatal Error: AnalyzeFile mode requires a game file",
         1},
        {{"-ncp", "-mm"}, "Fatal Error: Can't have a match with no chess programs", 2},
        {{"-ncp", "-variant", "kriegspiel"},
         "Fatal Error: Variant kriegspiel supported only in ICS mode",
         2},
    };
    for (const BadStart& c : cases) {
        CliRun run = RunCli(c.arguments, "", test::FreshDirectory("bad"));
        EXPECT_EQ(run.status, c.status) << c.message << "\n" << run.errors;
        EXPECT_TRUE(Contains(run.errors, c.message)) << run.errors;
    }
}

TEST(CliSession, TheSettingsFileIsNotRewrittenOnExit) {
    std::string directory = test::FreshDirectory("settings");
    std::string settings = directory + "/mine.ini";
    const std::string content = "; my own settings\n/ncp\n";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the program reads it.
    std::ofstream(settings) << content;
    CliRun run = RunCli({"-settingsFile", settings, "-ncp"}, "e4\n", directory);
    EXPECT_EQ(run.status, 0) << run.errors;
    std::ifstream in(settings);
    std::stringstream after;
    after << in.rdbuf();
    // The text is compared byte for byte, so even a rewrite with equal settings would fail if it
    // changed the comment or the layout.
    EXPECT_EQ(after.str(), content);

    // Asked for, it is written, with the options of this run.
    run =
        RunCli({"-settingsFile", settings, "-ncp", "-tc", "7"}, ":Save Settings Now\n", directory);
    EXPECT_EQ(run.status, 0) << run.errors;
    std::ifstream saved(settings);
    std::stringstream written;
    written << saved.rdbuf();
    // The option was given as -tc but is stored under its long name, with the value in quotes.
    EXPECT_TRUE(Contains(written.str(), "/timeControl=\"7\"\n")) << written.str();
}

TEST(CliSession, DebugModeWritesTheLogInTheCurrentDirectory) {
    std::string directory = test::FreshDirectory("debug");
    CliRun run = RunCli({"-debug", "-ncp"}, "e4\n", directory);
    EXPECT_EQ(run.status, 0) << run.errors;
    std::string log = ReadFile(directory + "/pavlor.debug");
    // The two lines must follow each other directly, so nothing may be logged between the version
    // and the first reset.
    EXPECT_TRUE(Contains(log, "Pavlor 4.2.3\nReset(1): gameMode 0\n")) << log;

    // A start-up failure is logged with its caption.
    directory = test::FreshDirectory("debug-fatal");
    run = RunCli({"-debug", "-ncp", "-tc", "abc"}, "", directory);
    EXPECT_EQ(run.status, 2) << run.errors;
    log = ReadFile(directory + "/pavlor.debug");
    EXPECT_TRUE(Contains(log, "Fatal Error: bad timeControl option abc\n")) << log;

    // A new directory is needed here, since the earlier ones already hold a log.
    directory = test::FreshDirectory("no-debug");
    run = RunCli({"-ncp"}, "e4\n", directory);
    EXPECT_FALSE(std::filesystem::exists(directory + "/pavlor.debug"));
}

// Processes whose command line holds marker, by their ids.
std::vector<pid_t> ProcessesNamed(const std::string& marker) {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename().string();
        // Entries of /proc that are not processes, such as "self" or "meminfo", have names that
        // are not all digits.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // The arguments are separated by null bytes, so marker has to lie within one argument. If
        // the process has ended meanwhile, the file cannot be read, line stays empty and nothing
        // matches.
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (Contains(line, marker)) found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

TEST(CliSession, AnEngineThatIgnoresQuitAndSigtermIsEndedBeforeTheProgram) {
    std::string directory = test::FreshDirectory("stubborn");
    std::string marker = directory + "/stubborn-engine";
    // The marker is passed as an extra argument so that it appears in the engine's command line;
    // it contains this test's directory, which keeps engines of other tests out of the search.
    std::string engine =
        std::string(PAVLOR_PEERS_DIR) + "/eof_ignoring_child --ignore-term " + marker;
    // Quoted as the option syntax has it: unquoted, a value starting with "/" reads as an option.
    CliRun run = RunCli({"-fcp", "\"" + engine + "\"", "-fd", directory}, "", directory);
    EXPECT_EQ(run.status, 0) << run.errors;
    // Searched right after the program has ended, with no waiting: the engine must be gone by
    // then, not some time later.
    std::vector<pid_t> left = ProcessesNamed(marker);
    EXPECT_TRUE(left.empty()) << "the engine outlived pavlor-cli";
    // Reached with entries only when the check above has failed; it keeps the stubborn process
    // from outliving the test run.
    for (pid_t pid : left) kill(pid, SIGKILL);
}

struct SignalCase {
    const char* name;
    int signal;
};

TEST(CliSession, ATerminationSignalEndsTheProgramAsExitDoes) {
    const SignalCase cases[] = {{"term", SIGTERM}, {"interrupt", SIGINT}, {"hang-up", SIGHUP}};
    for (const SignalCase& c : cases) {
        std::string directory = test::FreshDirectory(std::string("signal-") + c.name);
        test::CliProcess cli;
        ASSERT_TRUE(cli.Start({"-ncp", "-sgf", directory + "/saved.pgn"}, directory));
        cli.Write("e4\ne5\n");
        // Waiting for the second move to be shown makes sure both moves were played before the
        // signal arrives; otherwise the saved game could be shorter.
        ASSERT_TRUE(cli.WaitForErrors("1... e5\n")) << c.name;
        cli.Signal(c.signal);
        CliRun run = cli.Finish(10, true);  // the input stays open: only the signal ends it
        EXPECT_EQ(run.status, 0) << c.name << "\n" << run.errors;
        // The game file is the sign of an orderly end: the signal has to lead to the same saving
        // as a normal exit, besides status 0.
        EXPECT_TRUE(Contains(ReadFile(directory + "/saved.pgn"), "1. e4 e5")) << c.name;
    }
}

TEST(CliSession, AnInterruptedProgramEndsItsEngineToo) {
    std::string directory = test::FreshDirectory("interrupted");
    std::string marker = directory + "/stubborn-engine";
    std::string engine =
        std::string(PAVLOR_PEERS_DIR) + "/eof_ignoring_child --ignore-term " + marker;
    test::CliProcess cli;
    ASSERT_TRUE(cli.Start({"-fcp", "\"" + engine + "\"", "-fd", directory}, directory));
    // The signal must not come before the engine has been started, or there would be no child
    // whose end could be checked.
    ASSERT_TRUE(cli.WaitForErrors("Starting chess program"));
    cli.Signal(SIGINT);
    CliRun run = cli.Finish(10, true);
    EXPECT_EQ(run.status, 0) << run.errors;
    std::vector<pid_t> left = ProcessesNamed(marker);
    EXPECT_TRUE(left.empty()) << "the engine outlived pavlor-cli";
    for (pid_t pid : left) kill(pid, SIGKILL);
}

}  // namespace
}  // namespace pavlor
