// The Mode menu: switching the controller between its modes and telling the engines.
#pragma once

#include <string>

#include "clocks/clocks.h"

namespace pavlor {

struct ModeState {
    // When the current analysis began.
    ClockInstant analysisStartInstant;
};
extern ModeState modes;
void ResetModesForTest();

// The time-control tag of a game: "300+2", "40/300", "300" or "-".
std::string TimeControlTagText();
void SetGameInfoForMode();
void ShowMatchTitle();

void EnterAnalysisMode();
void EnterAnalyzeFileMode();
void LeaveAnalysisMode();
void EngineTakesWhite();
void EngineTakesBlack();
void StartTwoMachines();
void ToggleTraining();
void EnterIcsClientMode();
void EnterEditGame();

}  // namespace pavlor
