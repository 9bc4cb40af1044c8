// The two chess clocks: time controls, charging the side to move, flags and clock texts.
#pragma once

#include <string>

namespace pavlor {

struct ClockInstant {
    long seconds = 0;
    int ms = 0;
};

// A monotonic millisecond count; tests put a fake one in its place (nullptr = the real one).
using MillisecondSource = long long (*)();
void SetMillisecondSource(MillisecondSource source);

ClockInstant ReadClockInstant();
long ElapsedMs(const ClockInstant& later, const ClockInstant& earlier);

struct ClockState {
    long baseTimeMs = 0;
    long incrementMs = 0;
    int periodMoves = 0;
    long whiteTimeLeft = 0;
    long blackTimeLeft = 0;
    ClockInstant lastTickInstant;
    long nextTickDelay = 0;
    bool lowTimeAlarmDone = false;
};

extern ClockState clocks;
inline long& baseTimeMs = clocks.baseTimeMs;
inline long& incrementMs = clocks.incrementMs;
inline int& periodMoves = clocks.periodMoves;
inline long& whiteTimeLeft = clocks.whiteTimeLeft;
inline long& blackTimeLeft = clocks.blackTimeLeft;
// When the program started; the debug log's times count from here.
extern ClockInstant programStartInstant;

void ResetClocks();

long NextTickDelay(long ms);
std::string ClockText(long ms);
void ShowBothClocks();
void SetClocksToStart();
void RunClockOfMover();
void HaltClocks();
void PassClockAfterMove();
void ClockTick();
bool TestFlagFall();
void CreditMoveTime();

}  // namespace pavlor
