// Temporary: the analysis display, blunder analysis and the engine commands' registration are
// not written yet.
#include <string>

#include "controller/game_record.h"
#include "engines/analysis.h"
#include "engines/blunder.h"
#include "engines/engine_output.h"
#include "frontend/command_table.h"
#include "frontend/services.h"
#include "records/game_tags.h"

namespace pavlor {

// These three hold only their starting values here; the function below reads none of them.
bool assistTiming = false;
AssistKind assistKind = AssistBlunderAnalysis;
bool assistTimerElapsed = false;

// The ply is the 0-based index of the move: ply 0 gives "1. " before the move text, ply 1 gives
// "1... ".
void ShowMoveWithThinking(int ply) {
    bool last = gameRecord.forwardMost == ply + 1;
    std::string thinking;
    // Thinking is shown for the newest move or while analysing, and only its first line; text
    // without a newline is taken whole.
    if (last || gameMode == ModeAnalysis || gameMode == ModeAnalyzeFile)
        thinking = thinkingLine.substr(0, thinkingLine.find('\n'));
    std::string result;
    if (last && currentTags.resultDetails) {
        const std::string& details = *currentTags.resultDetails;
        result = details.empty() ? std::string(" ") + ResultText(currentTags.result)
                                 : " {" + details + "} " + ResultText(currentTags.result);
    }
    std::string move = result;
    // A negative ply or a ply without move text leaves just the result, which may itself be empty.
    if (ply >= 0 && gameRecord.sanText[ply][0] != '\0')
        move = std::to_string(ply / 2 + 1) + (ply % 2 == 0 ? "." : "...") +
               std::string(ply % 2 == 0 ? " " : " ") + SanTextAt(ply) + result;
    ShowMessage(move, thinking);
}

void RefreshAnalysisDisplay() {}
void RequestStatusUpdate(bool) {}
void StopBlunderAnalysis() {}
void RegisterAnalysisCommands() {}

}  // namespace pavlor
