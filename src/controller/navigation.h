// Moving the displayed position through the game record, with engines and the ICS kept in step;
// pause, reset, truncation, take-back, move now, hints and book moves.
#pragma once

namespace pavlor {

struct NavigationState {
    // The forwardMost of an examined ICS game at the moment the user paused.
    int pausedExamEnd = 0;
    // animateMoving as it was when training was switched on; the game's replies use it.
    bool trainingAnimate = true;
};
extern NavigationState navigation;
void ResetNavigationForTest();

void ResetGameCommand();
void PauseEvent();
void ForwardInner(int target);
void BackwardInner(int target);
void StepForward();
void StepBackward();
void ToStart();
void ToEnd();
void GotoPly(int target);
void Revert();
void TruncateGameCommand();
void TruncateGame();
void MoveNow();
void RetractMove();
void HintCommand();
void BookCommand();

// Both clocks' readings kept with position ply, and taken back from it.
void StoreClocksAt(int ply);
void ClocksFromRecord(int ply);
// The move history window shows the record as it stands.
void RefreshHistoryWindow();

}  // namespace pavlor
