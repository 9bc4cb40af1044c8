// The Mode-menu commands of blunder analysis and the coach, as the command table runs them.
#include "engines/blunder.h"
#include "engines/coach.h"
#include "frontend/command_table.h"

namespace pavlor {

namespace {
constexpr int AnalyzeBlunderId = 1303;
constexpr int CoachVsBlackId = 1304;
constexpr int CoachVsWhiteId = 1310;

void AnalyzeBlunder(std::string_view) {
    AnalyzeBlunderCommand();
}
void CoachVsBlack(std::string_view) {
    CoachCommand(false);
}
void CoachVsWhite(std::string_view) {
    CoachCommand(true);
}
}  // namespace

void RegisterAnalysisCommands() {
    RegisterCommand(AnalyzeBlunderId, AnalyzeBlunder);
    RegisterCommand(CoachVsBlackId, CoachVsBlack);
    RegisterCommand(CoachVsWhiteId, CoachVsWhite);
}

}  // namespace pavlor
