// A chess-server double: plays back a transcript to one client over TCP on 127.0.0.1.
//
//   ics_server SCRIPT [RECORD [PORTFILE]]
//
// The server listens on a port chosen by the system and prints that port's number and a newline
// on standard output (and, when PORTFILE is given, writes the number to PORTFILE, through a
// rename so a reader never sees half of it). It accepts one client, then runs the script.
// Every byte the client sends is appended to RECORD unchanged (flushed as it arrives, so a test
// may read it while the server runs). The script is read top to bottom; blank lines and lines
// starting with '#' are ignored. Steps:
//
//   send TEXT        send TEXT and a newline ("\n", as the servers end their lines)
//   raw TEXT         send TEXT without a newline (prompts, partial lines, telnet bytes)
//   chunk N [MS]     from now on send in pieces of N bytes, pausing MS milliseconds (default 20)
//                    between pieces so that they tend to arrive as separate reads; 0 sends each
//                    text in one write
//   expect PATTERN   read from the client until a received line matches PATTERN
//   sleep MS         pause for MS milliseconds (the client is not read meanwhile)
//   timeout S        the longest wait of accept and of each expect from now on (default 20 s);
//                    when it runs out the server writes "ics_server: timed out ..." on standard
//                    error and exits with status 3
//   on PATTERN => TEXT
//                    from now on, every received line matching PATTERN sends TEXT and a newline
//                    (also while expecting, and after the last step); rules are tried in script
//                    order and the first match answers; a rule without " => TEXT" sends nothing
//   close            close the connection and exit with status 0
//
// Received lines: the client's bytes up to a newline, with one trailing carriage return removed.
// A telnet command the client sends (byte 255, a command byte and an option byte) is taken out
// of the line it arrives in and seen as a line of its own, "IAC <command> <option>" in decimal
// (DO ECHO is "IAC 253 1"); a doubled 255 stays in the line as one byte 255.
// PATTERN matches the whole received line: '*' stands for any run of characters, '?' for one.
// In TEXT, $1..$9 are replaced by what the stars of the matching pattern stood for, and the
// escapes \n \r \t \a \\ and \xHH give control bytes (\xff\xfb\x01 is WILL ECHO).
// When the steps run out, the server keeps answering by its rules until the client closes the
// connection, then exits with status 0.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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
int client = -1;
size_t chunkSize = 0;
int chunkPauseMs = 20;
int timeoutSeconds = 20;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "ics_server: %s %s\n", what, detail.c_str());
    std::fflush(stderr);
    std::_Exit(3);
}

void WriteAll(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        size_t piece = text.size() - done;
        if (chunkSize > 0 && piece > chunkSize) piece = chunkSize;
        size_t sent = 0;
        while (sent < piece) {
            ssize_t n = send(client, text.data() + done + sent, piece - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;  // the client went away; the read side will notice
            sent += static_cast<size_t>(n);
        }
        done += piece;
        if (chunkSize > 0 && done < text.size() && chunkPauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(chunkPauseMs));
    }
}

void Answer(const std::string& line) {
    std::string reply = ReplyTo(rules, line);
    if (!reply.empty()) WriteAll(reply);
}

// Splits received bytes into lines and telnet commands.
class LineSplitter {
  public:
    void Add(const char* data, size_t count, std::vector<std::string>& lines) {
        for (size_t i = 0; i < count; ++i) {
            unsigned char b = static_cast<unsigned char>(data[i]);
            if (telnet.empty() && b != 255) {
                if (b == '\n') {
                    if (!partial.empty() && partial.back() == '\r') partial.pop_back();
                    lines.push_back(partial);
                    partial.clear();
                } else {
                    partial += static_cast<char>(b);
                }
                continue;
            }
            telnet += static_cast<char>(b);
            if (telnet.size() == 2 && static_cast<unsigned char>(telnet[1]) == 255) {
                partial += static_cast<char>(255);  // an escaped data byte
                telnet.clear();
            } else if (telnet.size() == 3) {
                lines.push_back("IAC " + std::to_string(static_cast<unsigned char>(telnet[1])) +
                                " " + std::to_string(static_cast<unsigned char>(telnet[2])));
                telnet.clear();
            }
        }
    }

  private:
    std::string partial, telnet;
};

LineSplitter splitter;
std::vector<std::string> received;  // lines read but not yet looked at

// Reads one line; false when the client closed. A wait longer than the timeout is fatal.
bool ReadLine(std::string& line, bool bounded, const std::string& waitingFor) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (received.empty()) {
        int waitMs = -1;
        if (bounded) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0) Fail("timed out expecting", waitingFor);
            waitMs = static_cast<int>(left);
        }
        pollfd fd{client, POLLIN, 0};
        int ready = poll(&fd, 1, waitMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) continue;
        char buffer[4096];
        ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (record) {
            std::fwrite(buffer, 1, static_cast<size_t>(n), record);
            std::fflush(record);
        }
        splitter.Add(buffer, static_cast<size_t>(n), received);
    }
    line = received.front();
    received.erase(received.begin());
    return true;
}

void Expect(const std::string& pattern) {
    std::string line;
    std::vector<std::string> captures;
    while (ReadLine(line, true, pattern)) {
        Answer(line);
        if (Matches(pattern, line, captures)) return;
    }
    Fail("client closed while expecting", pattern);
}

void SetChunking(const std::string& argument) {
    char* end = nullptr;
    chunkSize = std::strtoul(argument.c_str(), &end, 10);
    chunkPauseMs = 20;
    if (end && *end == ' ') chunkPauseMs = std::atoi(end + 1);
}

void RunStep(const std::string& verb, const std::string& argument) {
    if (verb == "send")
        WriteAll(Unescape(argument, {}) + "\n");
    else if (verb == "raw")
        WriteAll(Unescape(argument, {}));
    else if (verb == "chunk")
        SetChunking(argument);
    else if (verb == "expect")
        Expect(argument);
    else if (verb == "sleep")
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(argument.c_str())));
    else if (verb == "timeout")
        timeoutSeconds = std::atoi(argument.c_str());
    else if (verb == "on")
        rules.push_back(RuleOf(argument));
    else if (verb == "close") {
        shutdown(client, SHUT_RDWR);
        close(client);
        std::exit(0);
    } else
        Fail("unknown step", verb);
}

void AnnouncePort(int port, const char* portFile) {
    std::printf("%d\n", port);
    std::fflush(stdout);
    if (!portFile) return;
    std::string temporary = std::string(portFile) + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "w");
    if (!f) Fail("cannot write", temporary);
    std::fprintf(f, "%d\n", port);
    std::fclose(f);
    if (std::rename(temporary.c_str(), portFile) != 0) Fail("cannot write", portFile);
}

int AcceptOneClient(const char* portFile) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0) Fail("socket", std::to_string(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        Fail("bind", std::to_string(errno));
    if (listen(listener, 1) != 0) Fail("listen", std::to_string(errno));
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    AnnouncePort(ntohs(address.sin_port), portFile);
    pollfd fd{listener, POLLIN, 0};
    for (;;) {
        int ready = poll(&fd, 1, timeoutSeconds * 1000);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) Fail("timed out waiting for a client", "");
        break;
    }
    int accepted = accept(listener, nullptr, nullptr);
    if (accepted < 0) Fail("accept", std::to_string(errno));
    close(listener);
    int on = 1;
    setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return accepted;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ics_server SCRIPT [RECORD [PORTFILE]]\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    std::ifstream script(argv[1]);
    if (!script) {
        std::fprintf(stderr, "ics_server: cannot read %s\n", argv[1]);
        return 2;
    }
    std::vector<std::string> steps;
    for (std::string step; std::getline(script, step);)
        if (!step.empty() && step[0] != '#') steps.push_back(step);
    if (argc > 2 && argv[2][0] != '\0') record = std::fopen(argv[2], "ab");
    // A timeout before the first step still bounds the accept.
    if (!steps.empty() && steps[0].rfind("timeout ", 0) == 0) {
        timeoutSeconds = std::atoi(steps[0].c_str() + 8);
        steps.erase(steps.begin());
    }
    client = AcceptOneClient(argc > 3 ? argv[3] : nullptr);
    for (const std::string& step : steps) {
        std::string verb, argument;
        SplitStep(step, verb, argument);
        RunStep(verb, argument);
    }
    std::string line;
    while (ReadLine(line, false, "")) Answer(line);
    return 0;
}
