// Charging, crediting and flag tests of the two clocks.
#include "clocks/clocks.h"

#include "controller/game_end.h"
#include "controller/game_record.h"
#include "frontend/services.h"
#include "ics/connection.h"
#include "ics/ics_state.h"
#include "settings/app_settings.h"

namespace pavlor {

ClockState clocks;

// Assigns into the existing object, so the reference aliases declared in the header stay bound to
// live fields. It also wipes the time control settings, not just the remaining times.
void ResetClocks() {
    clocks = ClockState{};
}

namespace {
// Goes by the number of half-moves in the game, not by the position on display: 0 or 2 half-moves
// made means White is to move, 1 or 3 means Black.
bool WhiteToMoveInGame() {
    return gameRecord.forwardMost % 2 == 0;
}
// Returns a reference so that callers can subtract in place. The side is looked up again on each
// call, so a change of forwardMost between two calls switches the clock being charged.
long& MoverTime() {
    return WhiteToMoveInGame() ? clocks.whiteTimeLeft : clocks.blackTimeLeft;
}
// Highlighting follows the displayed position (currentPly), which can differ from the end of the
// game (forwardMost) that decides who is charged.
bool WhiteClockHighlighted() {
    if (gameMode == ModeEditPosition) return !controller.blackMovesFirst;
    return gameRecord.currentPly % 2 == 0;
}
bool AnalysingMode() {
    return gameMode == ModeAnalysis || gameMode == ModeAnalyzeFile;
}

void ShowMoverClock(long ms) {
    bool white = WhiteToMoveInGame();
    bool highlight = white == WhiteClockHighlighted();
    if (white)
        ShowWhiteClock(ms, highlight);
    else
        ShowBlackClock(ms, highlight);
}

// Takes the instant from the caller, so the new mover is charged from that moment and not from
// whenever this line is reached.
void StartMoverTimer(const ClockInstant& now) {
    clocks.lastTickInstant = now;
    clocks.nextTickDelay = NextTickDelay(MoverTime());
    ArmClockTick(clocks.nextTickDelay);
}

void SendIcsFlag() {
    IcsSend(ics.icsCommandPrefix.c_str());
    IcsSend("flag\n");
}

// One side's flag; true when the game was ended on time.
bool TestOneFlag(bool white) {
    long left = white ? clocks.whiteTimeLeft : clocks.blackTimeLeft;
    bool& fell = white ? controller.whiteFlagFell : controller.blackFlagFell;
    bool otherFell = white ? controller.blackFlagFell : controller.whiteFlagFell;
    // A flag falls at exactly 0 too, and the fell mark makes the title, server command and game
    // end happen once per fall.
    if (left > 0 || fell) return false;
    fell = true;
    if (appSettings.internetChessServerMode) {
        GameMode opponentMode = white ? ModeIcsPlayingBlack : ModeIcsPlayingWhite;
        // With White out of time, the claim goes out just when the user plays Black and Black's
        // own flag is still up. The game is not ended here, hence the false below.
        if (appSettings.autoCallFlag && gameMode == opponentMode && !otherFell) SendIcsFlag();
        return false;
    }
    if (otherFell) {
        ShowTitle("Both flags fell");
        return false;
    }
    ShowTitle(white ? "White's flag fell" : "Black's flag fell");
    if (!appSettings.autoCallFlag) return false;
    if (white)
        GameEnds(ResultBlackWins, "Black wins on time", 4);
    else
        GameEnds(ResultWhiteWins, "White wins on time", 4);
    return true;
}

bool UsersTurnOnIcs() {
    bool even = gameRecord.currentPly % 2 == 0;
    return (gameMode == ModeIcsPlayingWhite && even) || (gameMode == ModeIcsPlayingBlack && !even);
}

void CheckLowTimeAlarm() {
    if (!appSettings.internetChessServerMode || !appSettings.icsAlarm || !UsersTurnOnIcs()) return;
    long left = MoverTime();
    // The alarm sounds once per dip below the limit. With a limit of 5000, it sounds at 5000 or
    // less, then stays quiet until the mover's time is back above 5000.
    if (clocks.lowTimeAlarmDone) {
        if (appSettings.icsAlarmTime < left) clocks.lowTimeAlarmDone = false;
    } else if (appSettings.icsAlarmTime >= left) {
        PlayAlarmSound();
        clocks.lowTimeAlarmDone = true;
    }
}

bool TimerRestartsAfterMove() {
    switch (gameMode) {
        case ModeEditGame:
        case ModePlayFromFile:
        case ModeIcsExamining:
            return false;
        case ModeBeginning:
        case ModeMachineWhite:
        case ModeMachineBlack:
            return !controller.pauseActive;
        default:
            return true;
    }
}

bool InstantReplay() {
    return gameMode == ModePlayFromFile &&
           (controller.matchInProgress || (appSettings.timeDelay == 0 && !controller.pauseActive));
}
}  // namespace

void ShowBothClocks() {
    bool white = WhiteClockHighlighted();
    ShowWhiteClock(clocks.whiteTimeLeft, white);
    ShowBlackClock(clocks.blackTimeLeft, !white);
}

// On a server both clocks start at 0 instead of the base time. The title is cleared just when a
// flag had fallen, so other titles survive.
void SetClocksToStart() {
    DisarmClockTick();
    long start = appSettings.internetChessServerMode ? 0 : clocks.baseTimeMs;
    clocks.whiteTimeLeft = clocks.blackTimeLeft = start;
    if (controller.whiteFlagFell || controller.blackFlagFell) {
        ShowTitle("");
        controller.whiteFlagFell = controller.blackFlagFell = false;
    }
    ShowBothClocks();
}

void RunClockOfMover() {
    DisarmClockTick();
    ShowBothClocks();
    if (TestFlagFall()) return;
    if (!appSettings.clockMode || AnalysingMode()) return;
    StartMoverTimer(ReadClockInstant());
}

// Charges the mover for the part of a tick that has passed since lastTickInstant. If disarming
// returns false, nothing is charged.
void HaltClocks() {
    if (!DisarmClockTick() || !appSettings.clockMode) return;
    MoverTime() -= ElapsedMs(ReadClockInstant(), clocks.lastTickInstant);
    ShowMoverClock(MoverTime());
    TestFlagFall();
}

void ClockTick() {
    if (!appSettings.clockMode || AnalysingMode()) return;
    ClockInstant now = ReadClockInstant();
    long elapsed = ElapsedMs(now, clocks.lastTickInstant);
    // A tick up to 25 ms early is displayed as if on time. With a delay of 100 and 90 elapsed,
    // fudge is 10: a clock at 60000 is charged to 59910 but shows 59900, and the next delay is 10
    // longer. Late or much earlier ticks get no correction.
    long fudge = clocks.nextTickDelay - elapsed;
    if (fudge < 0 || fudge > 25) fudge = 0;
    MoverTime() -= elapsed;
    long shown = MoverTime() - fudge;
    ShowMoverClock(shown);
    // Leaving here keeps the tick disarmed once the game has ended on time.
    if (TestFlagFall()) return;
    clocks.lastTickInstant = now;
    clocks.nextTickDelay = NextTickDelay(shown) + fudge;
    ArmClockTick(clocks.nextTickDelay);
    CheckLowTimeAlarm();
}

bool TestFlagFall() {
    if (TestOneFlag(true)) return true;
    return TestOneFlag(false);
}

// Expects forwardMost to include the move just made, so an even count means Black moved. A
// negative increment is skipped.
void CreditMoveTime() {
    int ply = gameRecord.forwardMost;
    if (!appSettings.clockMode || appSettings.internetChessServerMode ||
        gameMode == ModePlayFromFile || ply <= 0)
        return;
    if (clocks.incrementMs >= 0) {
        long& moved = ply % 2 == 0 ? clocks.blackTimeLeft : clocks.whiteTimeLeft;
        moved += clocks.incrementMs;
    }
    if (clocks.periodMoves > 0) {
        // With 40 moves per period the modulus is 80. Half-move 79, White's 40th, gives 0 and
        // White gets the base time; half-move 80, Black's 40th, gives 1 and Black gets it.
        int k = (ply + 1) % (2 * clocks.periodMoves);
        if (k == 0) clocks.whiteTimeLeft += clocks.baseTimeMs;
        if (k == 1) clocks.blackTimeLeft += clocks.baseTimeMs;
    }
}

// Runs after the move is in the record, so the side that moved is the one no longer to move. One
// clock reading both closes its turn and opens the opponent's, so no time is lost between them.
void PassClockAfterMove() {
    ClockInstant now = ReadClockInstant();
    bool ended = false;
    if (DisarmClockTick() && appSettings.clockMode) {
        long& justMoved = WhiteToMoveInGame() ? clocks.blackTimeLeft : clocks.whiteTimeLeft;
        justMoved -= ElapsedMs(now, clocks.lastTickInstant);
        // Tested before CreditMoveTime, so an increment cannot rescue a player whose time had
        // already run out.
        ended = TestFlagFall();
    }
    CreditMoveTime();
    if (!InstantReplay()) ShowBothClocks();
    if (ended || !appSettings.clockMode) return;
    if (TimerRestartsAfterMove()) StartMoverTimer(now);
}

}  // namespace pavlor
