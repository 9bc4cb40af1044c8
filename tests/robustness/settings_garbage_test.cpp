// A settings file of ten megabytes of garbage: the program ends or goes on as the option rules
// say, in bounded time and memory, and never crashes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "robustness/cli_process.h"

namespace pavlor::test {
namespace {

constexpr size_t TenMegabytes = 10 * 1024 * 1024;

// Random bytes other than zero.
std::string RandomBytes() {
    std::string bytes(TenMegabytes, '\0');
    std::uint64_t state = 0x9e3779b97f4a7c15ULL;
    for (char& c : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        c = static_cast<char>(1 + (state >> 56) % 255);  // a zero byte would end the reading
    }
    return bytes;
}

struct GarbageCase {
    const char* name;
    std::string (*contents)();
    int status;
    const char* shown;  // a text on standard error
};

const GarbageCase garbageCases[] = {
    // Random bytes soon hold a "-" or "/" word that names no option, or a value that is bad.
    {"RandomBytes", RandomBytes, 2, "Fatal Error: "},
    // One word is the game file to load; no file has that name.
    {"OneHugeWord", [] { return std::string(TenMegabytes, 'x'); }, 0, "Error: Can't open \"xxx"},
    {"AnUnclosedBrace", [] { return "/firstChessProgram={" + std::string(TenMegabytes, 'y'); }, 0,
     "1. e4"},
    {"AHugeComment", [] { return ";" + std::string(TenMegabytes, 'z') + "\n/timeControl=7\n"; }, 0,
     "1. e4"},
    {"ZeroBytes", [] { return std::string(TenMegabytes, '\0'); }, 0, "1. e4"},
};

long GarbageLimitKb() {
    return MemoryLimitKb(200 * 1024, 1024 * 1024);
}

class GarbageSettings : public ::testing::TestWithParam<GarbageCase> {};

TEST_P(GarbageSettings, AreRefusedOrReadWithinBounds) {
    const GarbageCase& c = GetParam();
    std::string dir = TestDirectory();
    std::string settings = dir + "/garbage.ini";
    std::string contents = c.contents();
    WriteFile(settings, contents);
    FaultCliProcess cli({"-settingsFile", settings, "-ncp"}, dir);
    cli.Send("e4");
    EXPECT_EQ(cli.Finish(60000), c.status) << cli.Errors().substr(0, 300);
    EXPECT_TRUE(Contains(cli.Errors().substr(0, 4096), c.shown)) << cli.Errors().substr(0, 300);
    EXPECT_LT(cli.PeakKilobytes(), GarbageLimitKb());
    EXPECT_EQ(ReadFile(settings), contents) << "the settings file is only read";
}

INSTANTIATE_TEST_SUITE_P(Settings, GarbageSettings, ::testing::ValuesIn(garbageCases),
                         [](const ::testing::TestParamInfo<GarbageCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace pavlor::test
