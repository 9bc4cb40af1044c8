// Engine thinking shown with the last move, the analysis window and its periodic refresh.
#pragma once

#include <string>
#include <string_view>

#include "frontend/services.h"

namespace pavlor {

struct ThinkingStats;

// Set by the blunder-analysis and coach commands: the analysis timer runs at the assist period.
extern bool assistTiming;

// What the back end knows of the analysis window; the front end draws it.
struct AnalysisWindowState {
    bool exists = false;
    bool shown = false;
    std::string title;
    std::string text;             // as shown: every newline preceded by a carriage return
    bool laidOutForCoach = true;  // a new window has both panes
};
extern AnalysisWindowState analysisWindow;
void ResetAnalysisForTest();

// The extra height of the coach pane.
inline constexpr int CoachPaneHeight = 95;
inline constexpr int AnalysisWindowMinimum = 100;
// The window's new rectangle when the coach pane is added or taken away; the position stays.
WindowRect CoachPaneResize(const WindowRect& window, bool coachOn);

// The message line: the move at ply, the result if it ends the game, and the thinking line.
void ShowMoveWithThinking(int ply);
// The analysis pane's text for these statistics (the variation already cut to its limit).
std::string AnalysisText(const ThinkingStats& stats, bool periodicUpdates);
void RefreshAnalysisDisplay();
// Sends "." to the first engine when due (always when forced).
void RequestStatusUpdate(bool force);
// Creates or updates the analysis window and shows it.
void SetAnalysisText(std::string_view title, std::string_view text);
void HideAnalysisWindow();
// The analysis timer's work.
void AnalysisTimerTick();

}  // namespace pavlor
