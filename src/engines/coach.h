// Coach mode: the user plays the second engine while the first analyses every position.
#pragma once

#include <array>
#include <string>

namespace pavlor {

// 1 when the second engine plays White, 0 when Black.
extern int coachSideFlag;

inline constexpr size_t CoachMoveLimit = 31;
inline constexpr size_t CoachLineLimit = 74;
inline constexpr size_t CoachVariationLimit = 65;

// One candidate first move of the coach and the latest line that began with it.
struct CoachEntry {
    std::string move;
    std::string line;
};
struct CoachLines {
    std::array<CoachEntry, 4> entries;
    std::string text;
};
extern CoachLines coachLines;
void ResetCoachForTest();

// "Coach Vs White" (the second engine plays White) or "Coach Vs Black".
void CoachCommand(bool vsWhite);
void StartCoach(bool vsWhite);
// The coach branch of two-engine start.
void CoachStart();
// The coach pane's text for the displayed position.
std::string BuildCoachLines();

}  // namespace pavlor
