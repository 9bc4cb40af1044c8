// The analysis window of the headless program: each new text is one line on standard output.
#include <string>

#include "frontend/headless/headless_front_end.h"

namespace pavlor {

namespace {
// The window's lines joined on one terminal line.
std::string JoinedLines(std::string_view text) {
    std::string line;
    for (char c : text) {
        if (c == '\r') continue;
        line += c == '\n' ? std::string(" | ") : std::string(1, c);
    }
    while (line.size() >= 3 && line.compare(line.size() - 3, 3, " | ") == 0)
        line.resize(line.size() - 3);
    return line;
}
}  // namespace

void HeadlessFrontEnd::SetAnalysisText(std::string_view title, std::string_view text) {
    std::string line = std::string(title) + ": " + JoinedLines(text);
    if (line == lastAnalysis) return;
    lastAnalysis = line;
    std::fprintf(output, "%s\n", line.c_str());
    std::fflush(output);
}

void HeadlessFrontEnd::HideAnalysisWindow() {
    lastAnalysis.clear();
    lastCoachLines.clear();
}

void HeadlessFrontEnd::SetCoachPane(std::string_view, std::string_view coachText) {
    std::string lines = JoinedLines(coachText);
    if (lines == lastCoachLines) return;
    lastCoachLines = lines;
    if (lines.empty()) return;
    std::fprintf(output, "Coach Lines: %s\n", lines.c_str());
    std::fflush(output);
}

void HeadlessFrontEnd::ShowWarningBox(std::string_view caption, std::string_view text) {
    PrintLine(std::string(caption) + ": ", text);
}

// Typed input waits as it does for an engine starting up, so that a script's next command sees
// the finished walk.
void HeadlessFrontEnd::BlunderWalkRunning(bool running) {
    if (running)
        BeginEngineWait();
    else
        EndEngineWait();
}

}  // namespace pavlor
