// pavlor-cli as a separate process for fault tests: standard input fed line by line, standard
// output and error kept in files the test reads while it runs, the peak memory it used, and
// optionally a limit on the size of any file it writes (a disk that fills up).
#pragma once

#include <string>
#include <vector>

#include "support/cli_child.h"
#include "support/file_text.h"

namespace pavlor::test {

struct CliLimits {
    long long fileSizeBytes = -1;  // writes past this fail with EFBIG; -1: no limit
};

class FaultCliProcess : public CliChild {
  public:
    // Runs in directory (created if missing) with a private settings location.
    FaultCliProcess(const std::vector<std::string>& arguments, const std::string& directory,
                    CliLimits limits = {});
    ~FaultCliProcess();

    // Waits until standard error holds the text; false on a timeout or when the program ended
    // without it.
    bool WaitFor(const std::string& text, int timeoutMs = 15000);
    // Ends the input and waits for the exit status (-1: killed after the timeout).
    int Finish(int timeoutMs = 30000);
};

// A bound on the program's peak memory: plainKb, or sanitizedKb when the program runs under
// AddressSanitizer, whose shadow memory and quarantine need far more room.
constexpr long MemoryLimitKb(long plainKb, long sanitizedKb) {
    (void)plainKb;
    (void)sanitizedKb;
#if defined(__SANITIZE_ADDRESS__)
    return sanitizedKb;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return sanitizedKb;
#else
    return plainKb;
#endif
#else
    return plainKb;
#endif
}

// A fresh directory for the running test, below the system's temporary directory.
std::string TestDirectory();
void WriteFile(const std::string& path, const std::string& text);
bool Contains(const std::string& text, const std::string& part);

}  // namespace pavlor::test
