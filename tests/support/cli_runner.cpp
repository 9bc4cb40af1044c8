/*
 * Runs the program with all three standard streams on pipes, in two ways. RunCli does it in one
 * call, with Exchange feeding the input and gathering the outputs; CliProcess spreads the same
 * work over separate calls and gathers the outputs in run, which Finish returns. Both fork, go
 * through ChildSide to ExecCli, and take the closing of both outputs as the sign that the program
 * is done, before waitpid fetches its status.
 */
#include "support/cli_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace pavlor::test {

namespace {
// Runs in the forked child and does not come back: it ends in exec or in _exit. Status 126 means
// the directory could not be entered, as opposed to 127 from ExecCli.
void ChildSide(const std::vector<std::string>& arguments, const std::string& directory, int in,
               int out, int err) {
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (chdir(directory.c_str()) != 0) _exit(126);
    ExecCli(arguments, directory + "/config");
}

// Feeds the input and collects both outputs until they close or the time is up.
bool Exchange(int in, int out, int err, const std::string& input, CliRun& run, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    size_t written = 0;
    // With nothing to send, closing at once gives the program end of file straight away.
    if (input.empty()) {
        close(in);
        in = -1;
    }
    while (out >= 0 || err >= 0) {
        // poll skips entries with a negative descriptor and clears their revents, so a closed
        // stream can keep its place in the array as -1.
        pollfd fds[3] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {in, POLLOUT, 0}};
        // The remaining time is worked out anew each round, so steady output cannot stretch the
        // limit.
        long left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            if (in >= 0) close(in);
            return false;
        }
        // An interrupted poll is simply tried again; the deadline check at the top still applies.
        if (poll(fds, 3, static_cast<int>(left)) < 0) continue;
        char buffer[4096];
        for (int i = 0; i < 2; ++i) {
            // When the writer has closed its end, poll may report POLLHUP alone. Reading then
            // returns what is left and finally 0, which closes the stream below.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? run.output : run.errors).append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                (i == 0 ? out : err) = -1;
            }
        }
        if (in >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(in, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            // A failed write usually means the program no longer reads its input. The rest is
            // dropped, but the outputs are still gathered.
            if (n < 0 || written == input.size()) {
                close(in);
                in = -1;
            }
        }
    }
    // The program may close its outputs before it has taken all the input.
    if (in >= 0) close(in);
    return true;
}
}  // namespace

CliProcess::~CliProcess() {
    // Finish sets pid to -1, so this applies only to a program that was started and never
    // finished.
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    for (int fd : {in, out, err})
        if (fd >= 0) close(fd);
}

bool CliProcess::Start(const std::vector<std::string>& arguments, const std::string& directory) {
    std::filesystem::create_directories(directory);
    int input[2], output[2], errors[2];
    if (pipe(input) || pipe(output) || pipe(errors)) return false;
    // Without this, writing to a program that has already ended would kill the test process; now
    // write fails with EPIPE. The setting stays in force for the whole test process.
    signal(SIGPIPE, SIG_IGN);
    pid = fork();
    if (pid == 0) {
        // The child gives up the parent's ends. Its own copy of input[1] would keep its standard
        // input open even after the parent closed it.
        close(input[1]);
        close(output[0]);
        close(errors[0]);
        ChildSide(arguments, directory, input[0], output[1], errors[1]);
    }
    close(input[0]);
    // The parent's copies of the write ends have to go, or the outputs would never reach end of
    // file and Finish would run into its timeout.
    close(output[1]);
    close(errors[1]);
    in = input[1];
    out = output[0];
    err = errors[0];
    return pid > 0;
}

bool CliProcess::Write(const std::string& text) {
    size_t done = 0;
    // A pipe may take only part of the text, so the loop carries on from done. With the input
    // already closed the result is false, except for empty text.
    while (in >= 0 && done < text.size()) {
        ssize_t n = write(in, text.data() + done, text.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return done == text.size();
}

// Does one round: at most 4096 bytes from each stream, and nothing on a timeout or a poll error.
// Callers loop until they have what they need.
void CliProcess::Read(int timeoutMs) {
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    if (poll(fds, 2, timeoutMs) <= 0) return;
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
        ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
            (i == 0 ? run.output : run.errors).append(buffer, static_cast<size_t>(n));
        } else {
            close(fds[i].fd);
            (i == 0 ? out : err) = -1;
        }
    }
}

// Searches everything gathered since the start, so text that has already appeared succeeds at
// once, even on a second call. The check comes before the test for a closed stream, so text
// arriving just before the end still counts. Standard output is drained along the way.
bool CliProcess::WaitForErrors(const std::string& text, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (run.errors.find(text) == std::string::npos) {
        if (err < 0 || std::chrono::steady_clock::now() >= deadline) return false;
        Read(50);
    }
    return true;
}

void CliProcess::Signal(int signal) {
    // The guard matters because kill with pid -1 would signal every process the user may signal.
    if (pid > 0) kill(pid, signal);
}

CliRun CliProcess::Finish(int seconds, bool keepInput) {
    // Keeping the input open lets a test show that the program ends for another reason, such as a
    // signal, and not because its input ended.
    if (!keepInput && in >= 0) {
        close(in);
        in = -1;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while ((out >= 0 || err >= 0) && std::chrono::steady_clock::now() < deadline) Read(50);
    bool finished = out < 0 && err < 0;
    if (!finished) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // Tells the destructor and Signal that there is no process left to act on.
    pid = -1;
    // Death by any signal gives -1 here, unlike CliChild, which reports 128 plus the signal
    // number.
    run.status = finished && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

void ExecCli(const std::vector<std::string>& arguments, const std::string& configHome) {
    // Called after the fork, so the test process keeps its own environment.
    setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(PAVLOR_CLI)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null pointer. The strings belong to the caller
    // and must live until the call.
    argv.push_back(nullptr);
    execv(PAVLOR_CLI, argv.data());
    _exit(127);
}

std::string FreshDirectory(const std::string& name) {
    // The process id keeps test programs running at the same time apart. Using a name again within
    // one process empties its directory first.
    std::string path = ::testing::TempDir() + "pavlor-" + name + "-" + std::to_string(getpid());
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

CliRun RunCli(const std::vector<std::string>& arguments, const std::string& input,
              const std::string& directory, int timeoutSeconds) {
    CliRun run;
    std::filesystem::create_directories(directory);
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) return run;
    signal(SIGPIPE, SIG_IGN);
    pid_t pid = fork();
    if (pid == 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        ChildSide(arguments, directory, in[0], out[1], err[1]);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    bool finished = Exchange(in[1], out[0], err[0], input, run, timeoutSeconds);
    if (!finished) {
        kill(pid, SIGKILL);
        close(out[0]);
        close(err[0]);
    }
    // A killed child is waited for as well, so that no zombie remains; its status is then reported
    // as -1.
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = finished && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace pavlor::test
