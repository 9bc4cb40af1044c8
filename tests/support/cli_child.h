// pavlor-cli as a child process whose standard output and error go to files in its directory,
// read by the test while it runs; standard input fed line by line. Every wait is bounded; a
// program still running at the end is killed.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace pavlor::test {

class CliChild {
  public:
    // Runs in directory (created if missing), its settings below configHome; writes past
    // fileSizeBytes fail with EFBIG (-1: no limit).
    CliChild(const std::vector<std::string>& arguments, const std::string& directory,
             const std::string& configHome, long long fileSizeBytes = -1);
    ~CliChild();
    CliChild(const CliChild&) = delete;
    CliChild& operator=(const CliChild&) = delete;

    pid_t Pid() const { return pid; }
    void Send(const std::string& line);
    void CloseInput();
    // Waits until standard error holds the text that many times; false on a timeout or when the
    // program ended without it.
    bool WaitFor(const std::string& text, int timeoutMs, int occurrences = 1);
    // Ends the input and waits for the exit status (-1: killed after the timeout).
    int Finish(int timeoutMs);
    std::string Errors() const;
    std::string Output() const;
    // The most memory the program held (its peak resident set), known once it has ended.
    long PeakKilobytes() const { return peakKb; }

  private:
    bool HasEnded();
    std::string directory, errorsPath, outputPath;
    pid_t pid = -1;
    int toProgram = -1;
    bool ended = false;
    int status = -1;
    long peakKb = 0;
};

}  // namespace pavlor::test
