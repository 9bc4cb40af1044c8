// Saving when the disk says no: a full device, a file that cannot be created, and a disk that
// fills up in the middle of the write (a file-size limit on the program). The error is shown,
// a file that was there keeps its old bytes, and the game can still be saved elsewhere.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "robustness/cli_process.h"

namespace pavlor::test {
namespace {

namespace fs = std::filesystem;

const std::string OldGames =
    "[Event \"Club\"]\n[Site \"Here\"]\n[Date \"2026.01.01\"]\n[Round \"1\"]\n[White \"A\"]\n"
    "[Black \"B\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n\n"
    "[Event \"Club\"]\n[Site \"Here\"]\n[Date \"2026.01.02\"]\n[Round \"2\"]\n[White \"B\"]\n"
    "[Black \"A\"]\n[Result \"0-1\"]\n\n1. f3 e5 2. g4 Qh4# 0-1\n\n";

enum class Fault { FullDevice, NoSuchDirectory, DiskFillsUp };

struct SaveCase {
    const char* name;
    const char* command;  // the save command, given the path
    Fault fault;
    const char* error;  // the start of what is shown
};

const SaveCase saveCases[] = {
    {"GameToFullDevice", ":Save Game", Fault::FullDevice, "Error: Error writing to \"/dev/full\""},
    {"GameUnderAFile", ":Save Game", Fault::NoSuchDirectory, "Error: Can't open \""},
    {"GameOnAFillingDisk", ":Save Game", Fault::DiskFillsUp, "Error: Error writing to \""},
    {"PositionToFullDevice", ":Save Position", Fault::FullDevice,
     "Error: Error writing to \"/dev/full\""},
    {"PositionUnderAFile", ":Save Position", Fault::NoSuchDirectory, "Error: Can't open \""},
    {"PositionOnAFillingDisk", ":Save Position", Fault::DiskFillsUp, "Error: Error writing to \""},
};

class FailingSave : public ::testing::TestWithParam<SaveCase> {};

TEST_P(FailingSave, ShowsTheErrorAndKeepsFileAndGame) {
    const SaveCase& c = GetParam();
    std::string dir = TestDirectory();
    std::string target = "/dev/full";
    CliLimits limits;
    if (c.fault == Fault::NoSuchDirectory) {
        WriteFile(dir + "/plain", "a file, not a directory\n");
        target = dir + "/plain/saved.pgn";
    } else if (c.fault == Fault::DiskFillsUp) {
        target = dir + "/games.pgn";
        WriteFile(target, OldGames);
        // Room for a few more bytes in the old file, but not for a whole game or position.
        limits.fileSizeBytes = static_cast<long long>(OldGames.size()) + 12;
    }
    std::string good = dir + "/good.txt";
    FaultCliProcess cli({"-ncp"}, dir, limits);
    for (const char* move : {"e4", "e5", "Nf3"}) cli.Send(move);
    ASSERT_TRUE(cli.WaitFor("2. Nf3")) << cli.Errors();
    cli.Send(std::string(c.command) + " " + target);
    ASSERT_TRUE(cli.WaitFor(c.error)) << cli.Errors();
    cli.Send(std::string(c.command) + " " + good);
    EXPECT_EQ(cli.Finish(), 0) << cli.Errors();

    if (c.fault == Fault::DiskFillsUp) {
        EXPECT_EQ(ReadFile(target), OldGames);
    }
    if (c.fault == Fault::NoSuchDirectory) {
        EXPECT_FALSE(fs::exists(target));
    }
    // Nothing half-written is left beside the target.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find("games.pgn."), std::string::npos)
            << entry.path();
    std::string saved = ReadFile(good);
    const char* expected = std::string(c.command) == ":Save Game"
                               ? "1. e4 e5 2. Nf3"
                               : "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq";
    EXPECT_TRUE(Contains(saved, expected)) << saved;
}

INSTANTIATE_TEST_SUITE_P(Saves, FailingSave, ::testing::ValuesIn(saveCases),
                         [](const ::testing::TestParamInfo<SaveCase>& param) {
                             return std::string(param.param.name);
                         });

const std::string OldSettings = "; my own settings\n/timeControl=\"9\"\n";

TEST(FailingSettingsSave, AFillingDiskLeavesTheOldFileAndNoTemporary) {
    std::string dir = TestDirectory();
    std::string settings = dir + "/mine.ini";
    WriteFile(settings, OldSettings);
    CliLimits limits;
    limits.fileSizeBytes = 200;  // the whole settings text is far longer
    FaultCliProcess cli({"-settingsFile", settings, "-ncp"}, dir, limits);
    cli.Send(":Save Settings Now");
    ASSERT_TRUE(cli.WaitFor("Error: " + settings + ": File too large")) << cli.Errors();
    EXPECT_EQ(cli.Finish(), 0) << cli.Errors();
    EXPECT_EQ(ReadFile(settings), OldSettings);
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find("mine.ini."), std::string::npos)
            << entry.path();
}

bool IsTheFullDevice(const struct stat& s) {
    return S_ISCHR(s.st_mode) && major(s.st_rdev) == 1 && minor(s.st_rdev) == 7;
}

TEST(FailingSettingsSave, AFullDeviceIsWrittenNotReplaced) {
    struct stat before {};
    ASSERT_EQ(stat("/dev/full", &before), 0);
    ASSERT_TRUE(IsTheFullDevice(before)) << "this machine has no /dev/full to test with";
    std::string dir = TestDirectory();
    FaultCliProcess cli({"-settingsFile", "/dev/full", "-ncp"}, dir);
    cli.Send(":Save Settings Now");
    bool shown = cli.WaitFor("Error: /dev/full: No space left on device");
    EXPECT_EQ(cli.Finish(), 0) << cli.Errors();
    struct stat after {};
    bool intact = stat("/dev/full", &after) == 0 && IsTheFullDevice(after);
    if (!intact && geteuid() == 0) {
        // Put the device back for everything else on this machine.
        std::remove("/dev/full");
        mknod("/dev/full", S_IFCHR | 0666, makedev(1, 7));
    }
    EXPECT_TRUE(intact) << "the settings writer replaced /dev/full by a plain file";
    EXPECT_TRUE(shown) << cli.Errors();
}

}  // namespace
}  // namespace pavlor::test
