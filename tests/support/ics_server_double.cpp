/*
 * Runs a peer server program as a child process and lets a test watch it through files and a pipe.
 * Start writes the script, forks, and reads the port from the child's standard output; until it
 * succeeds there is no port to connect to. Received and Errors reread files in the chosen
 * directory, so they still work after the child has ended. Wait or the destructor reaps the child,
 * and pid above zero marks one still to be reaped.
 */
#include "support/ics_server_double.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace pavlor::test {

namespace {
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
}  // namespace

bool IcsServerDouble::Start(const std::string& script, const std::string& directory) {
    std::filesystem::create_directories(directory);
    std::string scriptPath = directory + "/ics_script.txt";
    recordPath = directory + "/ics_received.bin";
    errorPath = directory + "/ics_errors.txt";
    // A record left by an earlier run in the same directory would otherwise satisfy
    // WaitForReceived at once.
    std::filesystem::remove(recordPath);
    {
        std::ofstream out(scriptPath, std::ios::binary);
        out << script;
    }
    int portPipe[2];
    if (pipe(portPipe) != 0) return false;
    pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(portPipe[0]);
        dup2(portPipe[1], 1);
        int err = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) dup2(err, 2);
        int nothing = open("/dev/null", O_RDONLY);
        if (nothing >= 0) dup2(nothing, 0);
        std::string program = std::string(PAVLOR_PEERS_DIR) + "/ics_server";
        execl(program.c_str(), program.c_str(), scriptPath.c_str(), recordPath.c_str(),
              static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process.
        _exit(127);
    }
    // With the parent's write end open, read would never report end of file if the child died
    // before printing its port.
    close(portPipe[1]);
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // One read may bring only part of the line: "50" and then "00\n" add up to port 5000.
    while (text.find('\n') == std::string::npos) {
        long left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) break;
        pollfd fd{portPipe[0], POLLIN, 0};
        // A timeout or an interrupted poll goes back to the deadline check, which ends the loop.
        if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
        char buffer[64];
        ssize_t n = read(portPipe[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(portPipe[0]);
    // No text gives 0, so a child that printed nothing makes Start return false.
    port = std::atoi(text.c_str());
    return port > 0;
}

IcsServerDouble::~IcsServerDouble() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

std::string IcsServerDouble::Received() const {
    return ReadWholeFile(recordPath);
}

std::string IcsServerDouble::Errors() const {
    return ReadWholeFile(errorPath);
}

bool IcsServerDouble::WaitForReceived(const std::string& text, int seconds) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (Received().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

int IcsServerDouble::Wait(int seconds) {
    if (pid <= 0) return -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    for (;;) {
        // WNOHANG returns 0 while the child runs, which keeps the deadline in force.
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            pid = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The child is reaped and its pid may be reused, so the destructor must not signal it.
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace pavlor::test
