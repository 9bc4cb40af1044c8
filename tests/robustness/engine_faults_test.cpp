// Engines that fail in the middle of their work: killed by a signal during a game or an analysis
// (the user is told, the program ends with status 1, and the game so far is saved first when a
// save file is set), and an engine that floods its output (memory stays bounded and the lines
// after the flood are still understood).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "robustness/cli_process.h"

namespace pavlor::test {
namespace {

namespace fs = std::filesystem;

// The replies of a cooperative engine: pongs and a finished feature list.
const std::string EngineBasics =
    "on ping * => pong $1\n"
    "on protover 2 => feature ping=1 setboard=1 sigint=0 done=1\n";

// A wrapper that runs the scripted engine and kills it with SIGKILL as soon as it has received
// the line named; the wrapper then ends too, so the program sees its engine's pipe close.
std::string KillingWrapper(const std::string& dir, const std::string& script,
                           const std::string& killLine) {
    fs::create_symlink(std::string(PAVLOR_PEERS_DIR) + "/scripted_engine",
                       dir + "/scripted_engine");
    WriteFile(dir + "/engine.script", script);
    WriteFile(dir + "/engine.received", "");
    std::string wrapper = dir + "/killed_engine.sh";
    WriteFile(wrapper,
              "#!/bin/sh\n"
              "exec 3<&0\n"
              "./scripted_engine engine.script engine.received 0<&3 &\n"
              "child=$!\n"
              "n=0\n"
              "until grep -qx '" +
                  killLine +
                  "' engine.received || [ $n -ge 1000 ]; do\n"
                  "    sleep 0.01; n=$((n + 1))\n"
                  "done\n"
                  "kill -9 $child\n"
                  "wait $child\n"
                  "exit 0\n");
    chmod(wrapper.c_str(), 0755);
    return "./killed_engine.sh";
}

struct KillCase {
    const char* name;
    const char* lastInput;  // what the user does after 1. e4 e5; the engine dies on receiving it
    const char* killLine;
    const char* savedMoves;
};

const KillCase killCases[] = {
    {"InAGame", "Nf3", "g1f3", "1. e4 e5 2. Nf3"},
    {"InAnAnalysis", ":Analysis Mode", "analyze", "1. e4 e5"},
};

class KilledEngine : public ::testing::TestWithParam<KillCase> {};

TEST_P(KilledEngine, IsReportedAndTheGameSoFarSaved) {
    const KillCase& c = GetParam();
    std::string dir = TestDirectory();
    std::string engine = KillingWrapper(
        dir, EngineBasics + "on e2e4 => move e7e5\non analyze => stat01: 1 10 1 1 1\n", c.killLine);
    std::string saved = dir + "/saved.pgn";
    FaultCliProcess cli({"-fcp", engine, "-sgf", saved}, dir);
    cli.Send("e4");
    ASSERT_TRUE(cli.WaitFor("1... e5")) << cli.Errors();
    cli.Send(c.lastInput);
    EXPECT_TRUE(cli.WaitFor("Error: first chess program (" + engine + ") exited unexpectedly"))
        << cli.Errors();
    EXPECT_EQ(cli.Finish(), 1) << cli.Errors();
    std::string game = ReadFile(saved);
    EXPECT_TRUE(Contains(game, c.savedMoves)) << game;
    EXPECT_TRUE(Contains(game, "[White ")) << game;
}

INSTANTIATE_TEST_SUITE_P(Engines, KilledEngine, ::testing::ValuesIn(killCases),
                         [](const ::testing::TestParamInfo<KillCase>& param) {
                             return std::string(param.param.name);
                         });

// Memory the program may hold at most while its engine floods it: room for the program itself
// (more under the sanitizers) but far less than the flood.
long FloodLimitKb() {
    return MemoryLimitKb(100 * 1024, 400 * 1024);
}

struct FloodCase {
    const char* name;
    const char* flood;  // a shell pipeline writing to the program
};

// 200 MB in one line without an end, and 20 MB of short lines.
const FloodCase floodCases[] = {
    {"OneEndlessLine", "head -c 200000000 /dev/zero | tr '\\0' x"},
    {"ManyLines", "yes 'tellothers flood' | head -c 20000000"},
};

class FloodingEngine : public ::testing::TestWithParam<FloodCase> {};

TEST_P(FloodingEngine, KeepsMemoryBoundedAndStillUnderstandsItsMoves) {
    const FloodCase& c = GetParam();
    std::string dir = TestDirectory();
    fs::create_symlink(std::string(PAVLOR_PEERS_DIR) + "/scripted_engine",
                       dir + "/scripted_engine");
    WriteFile(dir + "/engine.script", EngineBasics + "on e2e4 => move e7e5\n");
    // The flood comes first, then a line end, then an ordinary engine. The features come late,
    // so the program interrupts the engine before its first move: the double ignores that.
    WriteFile(dir + "/flood.sh",
              std::string("#!/bin/sh\ntrap '' INT\n") + c.flood +
                  "\necho\nexec ./scripted_engine engine.script engine.received\n");
    chmod((dir + "/flood.sh").c_str(), 0755);
    FaultCliProcess cli({"-fcp", "./flood.sh"}, dir);
    cli.Send("e4");
    EXPECT_TRUE(cli.WaitFor("1... e5", 120000)) << cli.Errors().substr(0, 2000);
    EXPECT_EQ(cli.Finish(), 0) << cli.Errors().substr(0, 2000);
    EXPECT_LT(cli.PeakKilobytes(), FloodLimitKb());
}

INSTANTIATE_TEST_SUITE_P(Engines, FloodingEngine, ::testing::ValuesIn(floodCases),
                         [](const ::testing::TestParamInfo<FloodCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace pavlor::test
