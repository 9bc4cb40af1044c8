/*
 * Gives each robustness test a scratch directory of its own and runs the program as a child
 * process inside it. The directories share one root per test process, which is removed after the
 * run if every test passed. The process class forwards to CliChild, adding a settings path below
 * the run directory and the file-size limit.
 */
#include "robustness/cli_process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/file_text.h"

namespace pavlor::test {

namespace fs = std::filesystem;

namespace {
fs::path ScratchRoot() {
    // Per process: test runs of several build directories may share the machine.
    return fs::temp_directory_path() / ("pavlor-robustness-" + std::to_string(getpid()));
}

// The scratch files (some of them large) go when every test passed; a failure leaves them to
// look at.
class ScratchCleanup : public ::testing::Environment {
  public:
    void TearDown() override {
        if (::testing::UnitTest::GetInstance()->Passed()) {
            std::error_code ignored;
            fs::remove_all(ScratchRoot(), ignored);
        }
    }
};
// Registered during static initialisation, before the tests run; googletest owns and deletes the
// object.
[[maybe_unused]] auto* const scratchCleanup =
    ::testing::AddGlobalTestEnvironment(new ScratchCleanup);
}  // namespace

std::string TestDirectory() {
    // Null outside a running test, so call this only from within one.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterized names such as "Saves/FailingSave" contain slashes, which would create nested
    // directories.
    for (char& c : name)
        if (c == '/') c = '_';
    fs::path dir = ScratchRoot() / name;
    // A second call in the same test wipes what the first one's directory held.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

FaultCliProcess::FaultCliProcess(const std::vector<std::string>& arguments, const std::string& dir,
                                 CliLimits limits)
    : CliChild(arguments, dir, dir + "/config", limits.fileSizeBytes) {}

FaultCliProcess::~FaultCliProcess() = default;

bool FaultCliProcess::WaitFor(const std::string& text, int timeoutMs) {
    return CliChild::WaitFor(text, timeoutMs);
}

int FaultCliProcess::Finish(int timeoutMs) {
    return CliChild::Finish(timeoutMs);
}

}  // namespace pavlor::test
