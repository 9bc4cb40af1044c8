// The end of a game, whoever decides it; the Action menu's offers; match sequencing; exit.
#pragma once

#include "chess/types.h"

namespace pavlor {

// No result at all: a reset or an exit winds down a running game without recording anything.
inline constexpr MoveKind NoResult = EndOfInput;

// Who decided that the game is over.
using GameEndOrigin = int;
inline constexpr GameEndOrigin EndByIcs = 0;
inline constexpr GameEndOrigin EndByEngine = 1;
inline constexpr GameEndOrigin EndByUser = 2;
inline constexpr GameEndOrigin EndByGameFile = 3;
inline constexpr GameEndOrigin EndByClock = 4;

struct GameEndState {
    int exitCount = 0;
};
extern GameEndState gameEnd;
void ResetGameEndForTest();

// details may be null (no details: nothing is recorded).
void GameEnds(MoveKind result, const char* details, GameEndOrigin origin);
void StartNextMatchGame();

void AcceptOffer();
void DeclineOffer();
void OfferRematch();
void CallFlag();
void OfferDraw();
void Adjourn();
void AbortGame();
void Resign();
void StopObserving();
void StopExamining();

void ExitProgram(int status);
// The program is winding down: late failures are not worth reporting any more.
bool ExitUnderWay();

}  // namespace pavlor
