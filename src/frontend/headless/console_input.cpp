/*
 * Feeds typed lines to the program. A detached thread collects bytes from the descriptor, cuts
 * them at newlines and passes each line through RunTypedInput, so that it is handled on the main
 * thread. There a line becomes a command or a move. End of input, or a read error, runs the exit
 * command unless match mode is on.
 */
#include "frontend/headless/console_input.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "controller/type_in_move.h"
#include "frontend/command_table.h"
#include "frontend/headless/headless_front_end.h"
#include "frontend/services.h"
#include "settings/app_settings.h"

namespace pavlor {

namespace {
constexpr int ExitCommandId = 103;

void RunConsoleCommand(std::string_view text) {
    if (!RunCommandLine(text)) ShowError("Unknown command \"" + std::string(text) + "\"", 0);
}

std::string_view WithoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

void ReadLines(HeadlessFrontEnd* frontEnd, int fd) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        ssize_t count = read(fd, buffer, sizeof buffer);
        // A signal that interrupts the read is not an end of input, so the read is repeated.
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        pending.append(buffer, static_cast<size_t>(count));
        size_t newline;
        // One read can bring several lines or part of one: "e4\ne" runs "e4" now and keeps "e" for
        // the next read.
        while ((newline = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, newline + 1);
            pending.erase(0, newline + 1);
            frontEnd->RunTypedInput([&line] { HandleConsoleLine(line); });
        }
    }
    // A last line without a newline still counts, and it goes before the end is reported.
    if (!pending.empty()) frontEnd->RunTypedInput([&pending] { HandleConsoleLine(pending); });
    frontEnd->RunTypedInput([] { HandleConsoleEnd(); });
}
}  // namespace

void HandleConsoleLine(std::string_view line) {
    line = WithoutLineEnd(line);
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return;
    line.remove_prefix(start);
    if (line.front() == ':') {
        RunConsoleCommand(line.substr(1));
        return;
    }
    if (TypeInMoveAllowed()) TypeInMove(std::string(line).c_str());
}

void HandleConsoleEnd() {
    if (appSettings.matchMode) return;  // an unattended match runs to its end
    RunCommand(ExitCommandId);
}

void StartConsoleReader(HeadlessFrontEnd& frontEnd, int fd) {
    std::thread(ReadLines, &frontEnd, fd).detach();
}

}  // namespace pavlor
