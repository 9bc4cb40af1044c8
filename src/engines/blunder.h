// Blunder analysis: an engine walks the game and comments where its score jumps.
#pragma once

namespace pavlor {

enum AssistKind { AssistCoachLines = 1, AssistBlunderAnalysis = 2 };
// What the assist timer paces: coach lines or blunder analysis.
extern AssistKind assistKind;
// The assist period has passed since the last recorded step.
extern bool assistTimerElapsed;

// Gives the first engine its depth limit back and redisplays.
void StopBlunderAnalysis();

}  // namespace pavlor
