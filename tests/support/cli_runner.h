// Runs pavlor-cli as a user would: arguments, a script on standard input, and what it printed.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace pavlor::test {

struct CliRun {
    int status = -1;     // exit status; -1 when it had to be killed
    std::string output;  // standard output
    std::string errors;  // standard error
};

// Runs the program in directory (created if missing) with a private settings location, feeds it
// input and closes its standard input, and waits at most timeoutSeconds.
CliRun RunCli(const std::vector<std::string>& arguments, const std::string& input,
              const std::string& directory, int timeoutSeconds = 30);

// pavlor-cli left running while the test writes its input, watches its error output and may send
// it a signal. Every wait is bounded; a program still running at the end is killed.
class CliProcess {
  public:
    CliProcess() = default;
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    bool Start(const std::vector<std::string>& arguments, const std::string& directory);
    bool Write(const std::string& text);
    // Waits at most seconds until standard error holds text.
    bool WaitForErrors(const std::string& text, int seconds = 10);
    void Signal(int signal);
    // Closes standard input unless keepInput, and waits at most seconds for the program's end.
    CliRun Finish(int seconds = 10, bool keepInput = false);

  private:
    void Read(int timeoutMs);
    pid_t pid = -1;
    int in = -1, out = -1, err = -1;
    CliRun run;
};

// In a forked child: runs pavlor-cli with arguments and its settings below configHome; never
// returns (status 127 when the program cannot be run).
[[noreturn]] void ExecCli(const std::vector<std::string>& arguments, const std::string& configHome);

// A fresh directory below the test temporary directory.
std::string FreshDirectory(const std::string& name);

}  // namespace pavlor::test
