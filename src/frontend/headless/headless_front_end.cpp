#include "frontend/headless/headless_front_end.h"

#include <cstdlib>

#include "frontend/debug_log.h"
#include "frontend/headless/board_diagram.h"

namespace pavlor {

namespace {
// A box's text on one terminal line.
std::string OneLine(std::string_view text) {
    std::string line;
    for (char c : text) {
        if (c == '\r') continue;
        line += c == '\n' ? ' ' : c;
    }
    return line;
}
}  // namespace

HeadlessFrontEnd::HeadlessFrontEnd(std::FILE* out, std::FILE* err) : output(out), errors(err) {
    loop.SetGate([] { return !EngineWaitActive(); });
}

int HeadlessFrontEnd::Run() {
    return loop.Run([](int timerId) { TimerFired(timerId); });
}

void HeadlessFrontEnd::PrintLine(std::string_view prefix, std::string_view text) {
    std::string line = std::string(prefix) + OneLine(text);
    std::fprintf(errors, "%s\n", line.c_str());
    std::fflush(errors);
}

void HeadlessFrontEnd::DrawMessageLine(std::string_view line) {
    if (line == lastMessage) return;
    lastMessage = line;
    if (line.empty()) return;
    PrintLine("", line);
}

void HeadlessFrontEnd::ShowErrorBox(std::string_view text) {
    lastMessage.clear();
    PrintLine("Error: ", text);
}

void HeadlessFrontEnd::NoteFatalError(std::string_view caption, std::string_view text) {
    PrintLine(std::string(caption) + ": ", text);
}

void HeadlessFrontEnd::ShowInformationBox(std::string_view text) {
    PrintLine("Information: ", text);
}

void HeadlessFrontEnd::DrawBoard(bool, const BoardSquares& board) {
    if (!showBoard) return;
    std::string diagram = BoardDiagramText(board, flipped);
    if (diagram == lastDiagram) return;
    lastDiagram = diagram;
    std::fprintf(output, "%s\n", diagram.c_str());
    std::fflush(output);
}

void HeadlessFrontEnd::FlipStateChanged(bool nowFlipped) {
    flipped = nowFlipped;
    lastDiagram.clear();
}

void HeadlessFrontEnd::StartTimer(int timerId, long ms, bool periodic) {
    loop.StartTimer(timerId, ms, periodic);
}

void HeadlessFrontEnd::StopTimer(int timerId) {
    loop.StopTimer(timerId);
}

void HeadlessFrontEnd::ShowIcsOutput(std::string_view text, bool) {
    std::fwrite(text.data(), 1, text.size(), output);
    std::fflush(output);
}

void HeadlessFrontEnd::RunOnMainThread(const std::function<void()>& work) {
    loop.RunOnMainThread(work);
}

// A repeated line is shown again when it answers a new line of input (two illegal moves in a row).
void HeadlessFrontEnd::RunTypedInput(const std::function<void()>& work) {
    loop.RunOnMainThread(
        [&] {
            lastMessage.clear();
            work();
        },
        true);
}

// The back end has wound down (engines told to quit, links closed). Reader threads may still be
// blocked in a read or a hand-over, so the process ends here without unwinding them.
void HeadlessFrontEnd::EndProgram(int status) {
    loop.Quit(status);
    CloseChannelsForExit();
    std::fflush(output);
    std::fflush(errors);
    CloseDebugLog();
    std::_Exit(status);
}

}  // namespace pavlor
