/*
 * Moves the displayed position, currentPly, between backwardMost and forwardMost of the shared
 * gameRecord, and keeps the first engine and the chess server in step with it. The step commands
 * go to the server while a game is being examined live. Otherwise they reach ForwardInner or
 * BackwardInner, which clamp the target, start the animation, feed the engine where the mode calls
 * for it and then redraw through ShowSteppedPosition. Pausing decides which of the two routes
 * applies and how far forward the user may go. The take-back, move-now, hint and book commands
 * work from forwardMost, the end of the game, and not from the ply on display.
 */
#include "controller/navigation.h"

#include <algorithm>

#include "chess/types.h"
#include "clocks/clocks.h"
#include "controller/comments.h"
#include "controller/edit_position.h"
#include "controller/game_record.h"
#include "controller/modes.h"
#include "engines/analysis.h"
#include "engines/engine_output.h"
#include "engines/engine_state.h"
#include "frontend/debug_log.h"
#include "frontend/services.h"
#include "ics/connection.h"
#include "ics/ics_state.h"
#include "records/game_loader.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"

namespace pavlor {

NavigationState navigation;

void ResetNavigationForTest() {
    navigation = NavigationState{};
}

namespace {

GameRecord& record() {
    return gameRecord;
}
// Even plies have White to move and odd plies Black, so ply 3 is Black's second move. Records
// starting with Black to move must begin at an odd ply for this to hold.
bool WhiteToMove(int ply) {
    return ply % 2 == 0;
}
bool IcsMode() {
    return appSettings.internetChessServerMode;
}

// The configured prefix and the command go out as two sends that form one line, so the text passed
// in must bring its own newline.
void SendIcsCommand(const char* line) {
    IcsSend(ics.icsCommandPrefix.c_str());
    IcsSend(line);
}

bool Examining() {
    return gameMode == ModeIcsExamining;
}
// While paused, the user browses the record locally and the server's own position is left alone.
bool ExaminingLive() {
    return Examining() && !controller.pauseActive;
}
bool Analysing() {
    return gameMode == ModeAnalysis || gameMode == ModeAnalyzeFile;
}

// Engines that follow the displayed position hear of every step.
bool EngineFollowsForward() {
    switch (gameMode) {
        case ModeAnalysis:
        case ModeAnalyzeFile:
        case ModeEditGame:
        case ModePlayFromFile:
        case ModeTraining:
            return true;
        default:
            return controller.coachMode != 0;
    }
}

// The forward list without ModeTraining: in training a step back moves only the display, unless
// coaching is on.
bool EngineFollowsBackward() {
    switch (gameMode) {
        case ModeAnalysis:
        case ModeAnalyzeFile:
        case ModeEditGame:
        case ModePlayFromFile:
            return true;
        default:
            return controller.coachMode != 0;
    }
}

// Testing the first character keeps an empty text from being read past its end.
bool IsDropText(const char* text) {
    return text[0] != 0 && text[1] == '@';
}

// Zero-based files and ranks, with -1 for both origin fields when a piece is dropped.
struct MoveSquares {
    int fromX, fromY, toX, toY;
};

// "e2e4" gives 4,1 to 4,3, and the drop "N@f3" gives -1,-1 to 5,2. The text must hold at least
// four characters; callers rule out the empty one first.
MoveSquares SquaresOf(const char* text) {
    if (IsDropText(text)) return {-1, -1, text[2] - 'a', text[3] - '1'};
    return {text[0] - 'a', text[1] - '1', text[2] - 'a', text[3] - '1'};
}

bool OnBoard(int x, int y) {
    return x >= 0 && x < 8 && y >= 0 && y < 8;
}

void HighlightMove(const MoveSquares& s) {
    if (appSettings.highlightLastMove) SetLastMoveHighlight(s.fromX, s.fromY, s.toX, s.toY);
}

// The move that leads into position target is shown sliding forwards when it is the next one.
void ShowMoveInto(int target) {
    // Move n leads from position n to position n + 1, so the move into target is stored at target
    // - 1. The caller makes sure that target is above 0.
    const char* text = MoveTextAt(target - 1);
    MoveSquares s = SquaresOf(text);
    // Only a single step slides; a jump over several plies just marks its last move. This has to
    // run before currentPly changes, because the piece slides over the position still on display.
    if (!IsDropText(text) && target == record().currentPly + 1 && OnBoard(s.fromX, s.fromY) &&
        OnBoard(s.toX, s.toY))
        AnimatePieceMove(record().positions[record().currentPly], s.fromX, s.fromY, s.toX, s.toY);
    HighlightMove(s);
}

// The move out of position target slides back when it is the one just before the display.
void ShowMoveOutOf(int target) {
    const char* text = MoveTextAt(target);
    MoveSquares s = SquaresOf(text);
    // Stepping from ply 10 to ply 9 slides move 9 over position 10 from its destination back to
    // its origin.
    if (!IsDropText(text) && record().currentPly == target + 1 && OnBoard(s.fromX, s.fromY) &&
        OnBoard(s.toX, s.toY))
        AnimatePieceMove(record().positions[record().currentPly], s.toX, s.toY, s.fromX, s.fromY);
    HighlightMove(s);
}

void RedrawCurrent() {
    RedrawBoard(false, &record().positions[record().currentPly]);
}

// What every step shows once currentPly has moved.
void ShowSteppedPosition() {
    // Only these two modes show the recorded clock readings. Elsewhere the live values must
    // survive browsing, since a game may still be running on them.
    if (gameMode == ModeEditGame || gameMode == ModeEndOfGame)
        ClocksFromRecord(record().currentPly);
    ShowBothClocks();
    // The move that led to the shown position has index currentPly - 1, which is -1 at ply 0.
    ShowMoveWithThinking(record().currentPly - 1);
    RedrawCurrent();
    RefreshHistoryWindow();
}

// PauseEvent is a toggle, so without the pauseActive test a second step would set the replay going
// again.
void PauseReplay() {
    if (gameMode == ModePlayFromFile && !controller.pauseActive) PauseEvent();
}

void Resume() {
    // Cleared before anything else, because ForwardInner and ExaminingLive both read it.
    controller.pauseActive = false;
    ShowModeInMenu();
    if (gameMode == ModeMachineWhite || gameMode == ModeMachineBlack)
        RunClockOfMover();
    else
        ShowBothClocks();
    if (gameMode == ModePlayFromFile) {
        // A negative timeDelay means no automatic stepping, so the replay then waits for the user.
        if (appSettings.timeDelay >= 0) ReplayStep();
    } else if (Examining() && ics.examCatchUpPending) {
        // The local record is dropped and the server is asked for the game afresh, instead of
        // stepping through a record that is no longer current.
        Reset(false);
        SendIcsCommand("refresh\n");
    } else if (record().currentPly < record().forwardMost) {
        // Brings the display from wherever the user browsed to during the pause to the latest
        // move.
        ForwardInner(record().forwardMost);
    }
    ics.examCatchUpPending = false;
}

// Judged at forwardMost, so browsing back does not change whose turn it is. With the engine as
// White and five plies played, Black is to move and it is the user's turn.
bool UsersTurn() {
    bool white = WhiteToMove(record().forwardMost);
    return (gameMode == ModeMachineWhite && !white) || (gameMode == ModeMachineBlack && white);
}

// Modes that are not listed cannot be paused and return before the flag is set.
void Pause() {
    switch (gameMode) {
        case ModeBeginning:
            if (IcsMode()) return;
            [[fallthrough]];
        case ModeMachineWhite:
        case ModeMachineBlack:
        case ModeTwoMachines:
            if (record().forwardMost == 0) return;
            // On the engine's turn the clocks keep running, as pausing does not stop its thinking.
            if (UsersTurn()) HaltClocks();
            break;
        case ModePlayFromFile:
            DisarmReplayTick();
            break;
        case ModeIcsPlayingWhite:
        case ModeIcsPlayingBlack:
        case ModeIcsObserving:
            break;
        case ModeIcsExamining:
            ics.examCatchUpPending = false;
            // Fixes the end of the game as the user saw it; ForwardInner goes no further than this
            // until the pause ends.
            navigation.pausedExamEnd = record().forwardMost;
            break;
        default:
            return;
    }
    controller.pauseActive = true;
    ShowModeInMenu();
}

// The engine playing against the user: the second one while coaching.
EngineState& PlayingEngine() {
    return controller.coachMode ? secondEngine : firstEngine;
}

bool EnginesTurn() {
    bool white = WhiteToMove(record().forwardMost);
    return (gameMode == ModeMachineWhite && white) || (gameMode == ModeMachineBlack && !white);
}

// Needs at least two plies after backwardMost, which RetractAgainstEngine checks. Removing two,
// say from 7 to 5, leaves the same side to move.
void TakeBackFullMove() {
    GameRecord& r = record();
    if (controller.coachMode) {
        // The coaching engine follows the display, so it must be brought to the last move before
        // two undos can take back the right plies. The playing engine gets "remove", which covers
        // both plies at once.
        ToEnd();
        SendToEngine("undo\n", firstEngine);
        SendToEngine("undo\n", firstEngine);
        SendToEngine("remove\n", secondEngine);
    } else {
        SendToEngine("remove\n", firstEngine);
    }
    r.forwardMost -= 2;
    r.currentPly = r.forwardMost;
    ClocksFromRecord(r.currentPly);
    ShowBothClocks();
    ShowMoveWithThinking(r.currentPly - 1);
    ClearLastMoveHighlight();
    RedrawCurrent();
}

void RetractAgainstEngine() {
    if (EnginesTurn()) {
        ShowError("Wait until your turn,\nor select Move Now", 0);
        return;
    }
    // A record that starts with Black to move has no full move before backwardMost.
    if (record().forwardMost - record().backwardMost < 2) return;
    TakeBackFullMove();
}

}  // namespace

void StoreClocksAt(int ply) {
    gameRecord.whiteClockAt[ply] = whiteTimeLeft;
    gameRecord.blackClockAt[ply] = blackTimeLeft;
}

// Changes only the live values; callers redraw with ShowBothClocks afterwards.
void ClocksFromRecord(int ply) {
    whiteTimeLeft = gameRecord.whiteClockAt[ply];
    blackTimeLeft = gameRecord.blackClockAt[ply];
}

void RefreshHistoryWindow() {
    TheFrontEnd().FillHistoryWindow(gameRecord.backwardMost, gameRecord.forwardMost,
                                    gameRecord.currentPly - 1);
}

void ResetGameCommand() {
    if (gameMode == ModeTraining) SetTrainingMenusOff();
    Reset(true);
    if (IcsMode()) SendIcsCommand("refresh\n");
}

void PauseEvent() {
    DebugLog("PauseEvent(): pausing %d\n", controller.pauseActive ? 1 : 0);
    if (controller.pauseActive)
        Resume();
    else
        Pause();
}

void ForwardInner(int target) {
    GameRecord& r = record();
    DebugLog("ForwardInner(%d), current %d, forward %d\n", target, r.currentPly, r.forwardMost);
    if (gameMode == ModeEditPosition) return;
    PauseReplay();
    // A paused examiner is held to the end saved by Pause, even if forwardMost has grown since.
    int limit = Examining() && controller.pauseActive ? navigation.pausedExamEnd : r.forwardMost;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    target = std::clamp(target, r.backwardMost, std::max(limit, r.backwardMost));
    if (target > 0 && MoveTextAt(target - 1)[0] != 0) ShowMoveInto(target);
    // An engine that follows needs each move in turn: going from ply 4 to 7 sends moves 4, 5 and
    // 6. For the others the display simply jumps.
    if (EngineFollowsForward()) {
        while (r.currentPly < target) SendMoveToEngine(r.currentPly++, firstEngine);
    } else {
        r.currentPly = target;
    }
    ShowSteppedPosition();
    if (!controller.matchInProgress && gameMode != ModeTraining)
        ShowCommentOfPosition(r.currentPly);
}

void BackwardInner(int target) {
    GameRecord& r = record();
    DebugLog("BackwardInner(%d), current %d, forward %d\n", target, r.currentPly, r.forwardMost);
    if (gameMode == ModeEditPosition) return;
    // Already at the first position kept, so no undo is sent and the engine cannot fall behind the
    // record.
    if (r.currentPly <= r.backwardMost) {
        ClearLastMoveHighlight();
        RedrawCurrent();
        return;
    }
    PauseReplay();
    // With currentPly as the upper bound, this function can never move forwards.
    target = std::clamp(target, r.backwardMost, r.currentPly);
    if (target < r.currentPly && MoveTextAt(target)[0] != 0) ShowMoveOutOf(target);
    if (EngineFollowsBackward()) {
        // One undo for each ply, so going from 7 to 4 sends three.
        while (r.currentPly > target) {
            SendToEngine("undo\n", firstEngine);
            --r.currentPly;
        }
    } else {
        r.currentPly = target;
    }
    ShowSteppedPosition();
    ShowCommentOfPosition(r.currentPly);
}

// In a live examination only the command is sent; currentPly is not touched here.
void StepForward() {
    if (ExaminingLive())
        SendIcsCommand("forward\n");
    else
        ForwardInner(gameRecord.currentPly + 1);
}

void StepBackward() {
    if (ExaminingLive())
        SendIcsCommand("backward\n");
    else
        BackwardInner(gameRecord.currentPly - 1);
}

// An analysing engine is taken out of analysis while the moves are fed to it, then set to analyse
// the final position, so it does not search the ones in between.
void ToEnd() {
    bool analysing = Analysing();
    if (analysing && firstEngine.canAnalyze != 0) SendToEngine("exit\nforce\n", firstEngine);
    if (ExaminingLive())
        SendIcsCommand("forward 999999\n");
    else
        ForwardInner(gameRecord.forwardMost);
    if (analysing) {
        SendToEngine("force\nanalyze\n", firstEngine);
        firstEngine.thinkingPossible = false;
    }
}

namespace {

// The analysing engine starts over from the first position kept.
void RestartAnalysisAtStart() {
    // The engine is set up anew instead of being sent one undo per ply. The init text goes first,
    // since the variant, host and position that follow refine the state it sets.
    GameRecord& r = record();
    r.currentPly = r.backwardMost;
    SendToEngine(firstEngine.initText, firstEngine);
    if (currentTags.variant != VariantNormal)
        SendToEngine(std::string("variant ") + VariantName(currentTags.variant) + "\n",
                     firstEngine);
    if (firstEngine.wantsIcsHost)
        SendToEngine(
            "ics " + (IcsMode() ? appSettings.internetChessServerHost : std::string("-")) + "\n",
            firstEngine);
    // A position is sent only when the game does not begin at the standard start with White to
    // move.
    if (!BoardsEqual(r.positions[r.currentPly], standardStartPosition) || r.currentPly % 2 != 0)
        SendPositionToEngine(firstEngine, r.currentPly);
    ShowBothClocks();
    ShowMoveWithThinking(r.currentPly - 1);
    ClearLastMoveHighlight();
    RedrawCurrent();
    ShowCommentOfPosition(r.currentPly);
}

}  // namespace

void ToStart() {
    if (Analysing())
        RestartAnalysisAtStart();
    else if (ExaminingLive())
        SendIcsCommand("backward 999999\n");
    else
        BackwardInner(gameRecord.backwardMost);
}

void GotoPly(int target) {
    GameRecord& r = record();
    // Comes before the early return, so choosing the ply already shown still pauses a replay.
    PauseReplay();
    target = std::clamp(target, r.backwardMost, r.forwardMost);
    if (target == r.currentPly) return;
    if (target > r.currentPly) {
        ForwardInner(target);
        return;
    }
    BackwardInner(target);
    // Back one more and forward again, so the move into the target is animated and marked.
    if (target > r.backwardMost) {
        BackwardInner(target - 1);
        ForwardInner(target);
    }
}

void Revert() {
    if (!Examining())
        ShowError("You are not examining a game", 0);
    else if (controller.pauseActive)
        ShowError("You can't revert while pausing", 0);
    else
        SendIcsCommand("revert\n");
}

void TruncateGameCommand() {
    EnterEditGame();
    // EnterEditGame may leave another mode in force, and the record is cut only if editing was
    // really entered.
    if (gameMode == ModeEditGame) TruncateGame();
}

void TruncateGame() {
    GameRecord& r = record();
    if (r.currentPly >= r.forwardMost) return;
    // The recorded result belonged to the moves being cut off, so the shortened game counts as
    // unfinished.
    if (currentTags.resultDetails) {
        currentTags.resultDetails.reset();
        currentTags.result = ResultUnfinished;
    }
    // Only the end marker moves back; the entries beyond it are not erased here.
    r.forwardMost = r.currentPly;
    RefreshHistoryWindow();
}

void MoveNow() {
    bool white = WhiteToMove(gameRecord.forwardMost);
    switch (gameMode) {
        case ModeMachineWhite:
        case ModeMachineBlack:
            if (UsersTurn())
                ShowError("It is your turn", 0);
            else
                SendToEngine("?\n", PlayingEngine());
            break;
        case ModeTwoMachines:
            // The engine to hurry is the one whose colour is on move. If the first engine's colour
            // command starts with 'w' and Black is to move, the comparison fails and the second
            // engine is chosen.
            SendToEngine(
                "?\n", (firstEngine.colorCommand[0] == 'w') == white ? firstEngine : secondEngine);
            break;
        default:
            break;
    }
}

void RetractMove() {
    switch (gameMode) {
        case ModeMachineWhite:
        case ModeMachineBlack:
            RetractAgainstEngine();
            break;
        case ModeIcsPlayingWhite:
        case ModeIcsPlayingBlack: {
            bool white = WhiteToMove(gameRecord.forwardMost);
            // A user playing White with Black to move has just moved, so one ply is enough. With
            // White to move the opponent has already replied, and two plies must go.
            bool userJustMoved = (gameMode == ModeIcsPlayingWhite) != white;
            SendIcsCommand(userJustMoved ? "takeback 1\n" : "takeback 2\n");
            break;
        }
        default:
            break;
    }
    RefreshHistoryWindow();
}

void HintCommand() {
    if (appSettings.noChessProgram) return;
    bool white = WhiteToMove(gameRecord.forwardMost);
    // Hints are given only on the user's turn; before a game starts, that means White to move.
    bool allowed;
    switch (gameMode) {
        case ModeBeginning:
        case ModeMachineBlack:
            allowed = white;
            break;
        case ModeMachineWhite:
            allowed = !white;
            break;
        default:
            ShowError("No hint available", 0);
            return;
    }
    if (!allowed) {
        ShowError("Wait until your turn", 0);
        return;
    }
    SendToEngine("hint\n", firstEngine);
    controller.hintPending = true;
}

void BookCommand() {
    if (appSettings.noChessProgram || gameMode == ModeTwoMachines) return;
    bool white = WhiteToMove(gameRecord.forwardMost);
    bool enginesTurn = (gameMode == ModeMachineWhite && white) ||
                       ((gameMode == ModeBeginning || gameMode == ModeMachineBlack) && !white);
    if (enginesTurn) {
        ShowError("Wait until your turn", 0);
        return;
    }
    // Position editing is completed first, so that the question is not asked halfway through an
    // edit.
    if (gameMode == ModeEditPosition) FinishEditPosition();
    SendToEngine("bk\n", firstEngine);
    // Emptied so that lines from an earlier book answer do not mix with the new one.
    engineOutput.bookBuffer.clear();
    controller.bookPending = true;
}

}  // namespace pavlor
