// A chess engine double that says exactly what its script tells it to.
//
//   scripted_engine SCRIPT [RECORD]
//
// Every line the engine receives is appended to RECORD (flushed per line, so a test may read it
// while the engine runs). The script is read top to bottom; blank lines and lines starting with
// '#' are ignored. Steps:
//
//   send TEXT        print TEXT and a newline
//   raw TEXT         print TEXT without a newline (partial lines, CR tests)
//   wait PATTERN     read received lines until one matches PATTERN
//   sleep MS         pause for MS milliseconds (input is not read meanwhile)
//   close            close standard output; input is still read and recorded
//   exit CODE        end at once with status CODE
//   hang             stop reading and ignore end of input; only a signal ends the engine
//   on PATTERN => TEXT
//                    from now on, every received line matching PATTERN prints TEXT (also
//                    while waiting, and after the last step); rules are tried in script order
//                    and the first match answers; a rule without " => TEXT" answers nothing
//
// PATTERN matches the whole received line: '*' stands for any run of characters, '?' for one.
// In TEXT, $1..$9 are replaced by what the stars of the matching pattern stood for, and the
// escapes \n \r \t \a \\ and \xHH give control bytes.
// When the steps run out, the engine keeps answering by its rules until its input ends, then
// exits with status 0.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "script_rules.h"

namespace {

using peers::Matches;
using peers::ReplyTo;
using peers::Rule;
using peers::RuleOf;
using peers::SplitStep;
using peers::Unescape;

std::vector<Rule> rules;
std::FILE* record = nullptr;
bool outputOpen = true;

void WriteAll(const std::string& text) {
    if (!outputOpen) return;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(1, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void Answer(const std::string& line) {
    std::string reply = ReplyTo(rules, line);
    if (!reply.empty()) WriteAll(reply);
}

// Reads one received line; false at end of input.
bool ReadLine(std::string& line) {
    static std::string pending;
    for (;;) {
        size_t nl = pending.find('\n');
        if (nl != std::string::npos) {
            line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            break;
        }
        char buffer[4096];
        ssize_t n = read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        pending.append(buffer, static_cast<size_t>(n));
    }
    if (record) {
        std::fprintf(record, "%s\n", line.c_str());
        std::fflush(record);
    }
    return true;
}

// Answers received lines by the rules until one matches the pattern; false at end of input.
bool WaitFor(const std::string& pattern) {
    std::string line;
    std::vector<std::string> captures;
    while (ReadLine(line)) {
        Answer(line);
        if (Matches(pattern, line, captures)) return true;
    }
    return false;
}

void Hang() {
    for (;;) pause();
}

// Runs one step; false when the engine is to stop reading the script.
bool RunStep(const std::string& verb, const std::string& argument) {
    if (verb == "send")
        WriteAll(Unescape(argument, {}) + "\n");
    else if (verb == "raw")
        WriteAll(Unescape(argument, {}));
    else if (verb == "wait")
        return WaitFor(argument);
    else if (verb == "sleep")
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(argument.c_str())));
    else if (verb == "close") {
        close(1);
        outputOpen = false;
    } else if (verb == "exit")
        std::_Exit(std::atoi(argument.c_str()));
    else if (verb == "hang")
        Hang();
    else if (verb == "on")
        rules.push_back(RuleOf(argument));
    else {
        std::fprintf(stderr, "scripted_engine: unknown step '%s'\n", verb.c_str());
        std::_Exit(3);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: scripted_engine SCRIPT [RECORD]\n");
        return 2;
    }
    std::ifstream script(argv[1]);
    if (!script) {
        std::fprintf(stderr, "scripted_engine: cannot read %s\n", argv[1]);
        return 2;
    }
    if (argc > 2) record = std::fopen(argv[2], "a");
    std::string step;
    bool reading = true;
    while (reading && std::getline(script, step)) {
        if (step.empty() || step[0] == '#') continue;
        std::string verb, argument;
        SplitStep(step, verb, argument);
        reading = RunStep(verb, argument);
    }
    std::string line;
    while (reading && ReadLine(line)) Answer(line);
    return 0;
}
