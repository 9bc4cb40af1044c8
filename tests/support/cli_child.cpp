/*
 * Forks the program with a pipe as its input and two files as its outputs, so a test can read
 * everything written so far as often as it likes. WaitFor and Finish poll every 10 ms and learn of
 * the program's end through HasEnded, which collects the exit status once and remembers it. After
 * CloseInput, which Finish also calls, Send does nothing.
 */
#include "support/cli_child.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/cli_runner.h"
#include "support/file_text.h"

namespace pavlor::test {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

CliChild::CliChild(const std::vector<std::string>& arguments, const std::string& dir,
                   const std::string& configHome, long long fileSizeBytes)
    : directory(dir), errorsPath(dir + "/stderr.txt"), outputPath(dir + "/stdout.txt") {
    std::filesystem::create_directories(directory);
    int input[2];
    if (pipe(input) != 0) return;
    pid = fork();
    if (pid == 0) {
        dup2(input[0], 0);
        close(input[0]);
        // If the child kept its copy of the write end, its standard input would never reach end of
        // file.
        close(input[1]);
        FILE* out = std::fopen(outputPath.c_str(), "w");
        FILE* err = std::fopen(errorsPath.c_str(), "w");
        // The files are opened before chdir because their paths may be relative to the parent's
        // directory. _exit leaves without running the exit handlers or flushing the buffers copied
        // from the test process.
        if (!out || !err || chdir(directory.c_str()) != 0) _exit(126);
        dup2(fileno(out), 1);
        dup2(fileno(err), 2);
        std::string path = std::string(std::getenv("PATH") ? std::getenv("PATH") : "") +
                           ":/usr/games:/usr/bin:/bin";
        setenv("PATH", path.c_str(), 1);
        // Zero is a real limit; only negative values mean none. The limit and the ignored signal
        // both survive exec, and the limit also covers the two output files.
        if (fileSizeBytes >= 0) {
            // A write past the limit then fails with EFBIG instead of ending the process.
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{static_cast<rlim_t>(fileSizeBytes), static_cast<rlim_t>(fileSizeBytes)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        ExecCli(arguments, configHome);
    }
    close(input[0]);
    toProgram = input[1];
}

CliChild::~CliChild() {
    CloseInput();
    // Once the child has been collected its pid may belong to another process, so it must not be
    // signalled again.
    if (pid > 0 && !ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

void CliChild::Send(const std::string& line) {
    std::string text = line + "\n";
    if (toProgram >= 0) (void)!write(toProgram, text.data(), text.size());
}

void CliChild::CloseInput() {
    if (toProgram >= 0) close(toProgram);
    toProgram = -1;
}

bool CliChild::HasEnded() {
    if (ended) return true;
    int raw = 0;
    rusage usage{};
    // With WNOHANG the call returns 0 while the child still runs.
    if (wait4(pid, &raw, WNOHANG, &usage) != pid) return false;
    ended = true;
    // Death by a signal is reported as shells do it: SIGKILL, number 9, gives 137.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    peakKb = usage.ru_maxrss;
    return true;
}

bool CliChild::WaitFor(const std::string& text, int timeoutMs, int occurrences) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        if (CountOf(Errors(), text) >= occurrences) return true;
        // The text may have been written between the count above and the program's end, so the
        // file is read once more.
        if (HasEnded()) return CountOf(Errors(), text) >= occurrences;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int CliChild::Finish(int timeoutMs) {
    CloseInput();
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!HasEnded()) {
        if (Clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            // Marks the child as collected, so the destructor leaves it alone; peakKb stays 0 on
            // this path.
            ended = true;
            return status = -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}

std::string CliChild::Errors() const {
    return ReadFile(errorsPath);
}

std::string CliChild::Output() const {
    return ReadFile(outputPath);
}

}  // namespace pavlor::test
