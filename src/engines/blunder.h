// Blunder analysis: an engine walks the game and comments where its score jumps.
#pragma once

#include <string>
#include <string_view>

#include "frontend/services.h"
#include "records/game_tags.h"

namespace pavlor {

enum AssistKind { AssistCoachLines = 1, AssistBlunderAnalysis = 2 };

// What the assist timer paces, shared by blunder analysis and the coach.
struct AssistState {
    AssistKind kind = AssistBlunderAnalysis;
    bool blunderActive = false;
    int blunderStartPly = 0;
    int previousScore = 0;  // centipawns, White's point of view
    bool timerElapsed = false;
    int coachCollectingPly = 0;
    // The front end was told that a walk runs (and not yet that it ended).
    bool walkAnnounced = false;
    // Assist periods that passed without a recorded step.
    int idlePeriods = 0;
    // The checked game's tags: the mode changes of the analysis would replace them.
    GameTags gameTags;
};
extern AssistState assistState;
inline AssistKind& assistKind = assistState.kind;
inline bool& assistTimerElapsed = assistState.timerElapsed;
void ResetAssistForTest();

void AnalyzeBlunderCommand();
// The dialog's fields as the options stand.
BlunderDialogValues BlunderDialogValuesFromOptions();
// The warning for the first field that is wrong, or empty when the values are accepted; seconds
// and threshold receive the numbers read.
std::string BlunderOptionsProblem(const BlunderDialogValues& values, int& seconds, int& threshold);
// The dialog, then the checks; on success the options take its values. False when cancelled or
// refused.
bool BlunderOptionsDialog();
void StartBlunderAnalysis();
void BlunderAnalysisStep(std::string_view text);
// The first move of the engine's line when the line belongs to the displayed position.
bool ExtractPvFirstMove(std::string& move);
void RecordBlunderScore();
void AddBlunderComment(std::string_view text);
// Gives the first engine its depth limit back and redisplays.
void StopBlunderAnalysis();
void ResetAssistState();
// An assist period has passed. A walk that records nothing for StalledWalkPeriods of them (the
// engine went silent) no longer holds the front end back.
void NoteAssistPeriod();
inline constexpr int StalledWalkPeriods = 10;

}  // namespace pavlor
