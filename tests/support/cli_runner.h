// Runs pavlor-cli as a user would: arguments, a script on standard input, and what it printed.
#pragma once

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

// A fresh directory below the test temporary directory.
std::string FreshDirectory(const std::string& name);

}  // namespace pavlor::test
