// Engine thinking shown with the last move, the analysis window and its periodic refresh.
#pragma once

#include <string_view>

namespace pavlor {

// Set by the blunder-analysis and coach commands: the analysis timer runs at the assist period.
extern bool assistTiming;

// The message line: the move at ply, the result if it ends the game, and the thinking line.
void ShowMoveWithThinking(int ply);
void RefreshAnalysisDisplay();
// Sends "." to the first engine when due (always when forced).
void RequestStatusUpdate(bool force);
// Creates or updates the analysis window and shows it.
void SetAnalysisText(std::string_view title, std::string_view text);
void HideAnalysisWindow();

}  // namespace pavlor
