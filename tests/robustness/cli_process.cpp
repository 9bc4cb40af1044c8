#include "robustness/cli_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace pavlor::test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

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
[[maybe_unused]] auto* const scratchCleanup =
    ::testing::AddGlobalTestEnvironment(new ScratchCleanup);
}  // namespace

std::string TestDirectory() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    fs::path dir = ScratchRoot() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

CliProcess::CliProcess(const std::vector<std::string>& arguments, const std::string& dir,
                       CliLimits limits)
    : directory(dir), errorsPath(dir + "/stderr.txt"), outputPath(dir + "/stdout.txt") {
    fs::create_directories(directory);
    int input[2];
    if (pipe(input) != 0) return;
    pid = fork();
    if (pid == 0) {
        dup2(input[0], 0);
        close(input[0]);
        close(input[1]);
        FILE* out = std::fopen(outputPath.c_str(), "w");
        FILE* err = std::fopen(errorsPath.c_str(), "w");
        if (!out || !err || chdir(directory.c_str()) != 0) _exit(126);
        dup2(fileno(out), 1);
        dup2(fileno(err), 2);
        std::string path = std::string(std::getenv("PATH") ? std::getenv("PATH") : "") +
                           ":/usr/games:/usr/bin:/bin";
        setenv("PATH", path.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (directory + "/config").c_str(), 1);
        if (limits.fileSizeBytes >= 0) {
            // A write past the limit then fails with EFBIG instead of ending the process.
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{static_cast<rlim_t>(limits.fileSizeBytes),
                         static_cast<rlim_t>(limits.fileSizeBytes)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> argv{const_cast<char*>(PAVLOR_CLI)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(PAVLOR_CLI, argv.data());
        _exit(127);
    }
    close(input[0]);
    toProgram = input[1];
}

CliProcess::~CliProcess() {
    CloseInput();
    if (pid > 0 && !ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

void CliProcess::Send(const std::string& line) {
    std::string text = line + "\n";
    if (toProgram >= 0) (void)!write(toProgram, text.data(), text.size());
}

void CliProcess::CloseInput() {
    if (toProgram >= 0) close(toProgram);
    toProgram = -1;
}

bool CliProcess::HasEnded() {
    if (ended) return true;
    int raw = 0;
    rusage usage{};
    if (wait4(pid, &raw, WNOHANG, &usage) != pid) return false;
    ended = true;
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    peakKb = usage.ru_maxrss;
    return true;
}

bool CliProcess::WaitFor(const std::string& text, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        if (Contains(Errors(), text)) return true;
        if (HasEnded()) return Contains(Errors(), text);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int CliProcess::Finish(int timeoutMs) {
    CloseInput();
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!HasEnded()) {
        if (Clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            ended = true;
            return status = -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}

std::string CliProcess::Errors() const {
    return ReadFile(errorsPath);
}

std::string CliProcess::Output() const {
    return ReadFile(outputPath);
}

}  // namespace pavlor::test
