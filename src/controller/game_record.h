// The one game the program holds, the controller's mode and the flags beside them.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "chess/types.h"
#include "controller/startup.h"

namespace pavlor {

enum GameMode : int {
    ModeBeginning = 0,
    ModeMachineWhite = 1,
    ModeMachineBlack = 2,
    ModeAnalysis = 3,
    ModeAnalyzeFile = 4,
    ModeTwoMachines = 5,
    ModeEditGame = 6,
    ModePlayFromFile = 7,
    ModeEndOfGame = 8,
    ModeEditPosition = 9,
    ModeTraining = 10,
    ModeIcsIdle = 11,
    ModeIcsPlayingWhite = 12,
    ModeIcsPlayingBlack = 13,
    ModeIcsObserving = 14,
    ModeIcsExamining = 15
};

inline constexpr int MAX_MOVES = 1000;
inline constexpr int MoveTextSize = 32;
inline constexpr int SanTextSize = 64;

struct GameRecord {
    std::array<BoardSquares, MAX_MOVES> positions{};
    std::array<std::array<char, MoveTextSize>, MAX_MOVES> moveText{};
    std::array<std::array<char, SanTextSize>, MAX_MOVES> sanText{};
    // Owned comment per position; empty means none.
    std::array<std::string, MAX_MOVES> comments{};
    std::array<long, MAX_MOVES> whiteClockAt{};
    std::array<long, MAX_MOVES> blackClockAt{};
    int backwardMost = 0;
    int currentPly = 0;
    int forwardMost = 0;
};

// State kept beside the record; all but the match counters are cleared by Reset.
struct ControllerState {
    GameMode gameMode = ModeBeginning;
    bool pauseActive = false;
    bool blackMovesFirst = false;
    bool fromSetupPosition = false;
    bool whiteFlagFell = false;
    bool blackFlagFell = false;
    bool hintPending = false;
    bool bookPending = false;
    bool firstMovePending = false;
    int coachMode = 0;
    bool matchInProgress = false;
    int matchGameNumber = 0;
    std::string versionText;
    int searchTimeSeconds = 0;
};

extern GameRecord gameRecord;
extern ControllerState controller;
// Shorthand used throughout the controller, as the record's own names.
inline GameMode& gameMode = controller.gameMode;

// Modes 0-2, 5, 12 and 13: a game is played against or between engines or on the ICS.
inline bool IsPlayingMode(GameMode m) {
    return m <= ModeMachineBlack || m == ModeTwoMachines || m == ModeIcsPlayingWhite ||
           m == ModeIcsPlayingBlack;
}
inline bool IsIcsGameMode(GameMode m) {
    return m >= ModeIcsPlayingWhite;
}

// Puts the record (the start position at ply 0) and the controller state back to the program's
// start values (tests).
void ResetControllerForTest();

// Reads "m" or "m:s" into the clock's base time; a negative increment means periods of
// movesPerSession moves. False (nothing changed) for any other text.
bool ParseTimeControlText(const char* text, int increment, int movesPerSession);
void RecordMove(int fromFile, int fromRank, int toFile, int toRank, char promoChar);
void ShowRecordedMove(int fromFile, int fromRank, int toFile, int toRank);
void Reset(bool redraw);
void ResetGameRecord(bool redraw);

// The texts of the ply that leads from position ply to ply + 1.
inline const char* MoveTextAt(int ply) {
    return gameRecord.moveText[ply].data();
}
inline const char* SanTextAt(int ply) {
    return gameRecord.sanText[ply].data();
}

}  // namespace pavlor
