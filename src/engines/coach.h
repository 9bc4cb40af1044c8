// Coach mode: the user plays the second engine while the first analyses every position.
#pragma once

namespace pavlor {

// 1 when the second engine plays White, 0 when Black.
extern int coachSideFlag;

// The coach branch of two-engine start.
void CoachStart();

}  // namespace pavlor
