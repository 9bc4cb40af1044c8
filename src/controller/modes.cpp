/*
 * Moves the controller from one mode to another and keeps the engines, tags, title and clocks in
 * step with it. A command first leaves the mode it finds, often through EnterEditGame, which stops
 * engine play and brings the engine back to the displayed position. It then sets gameMode and
 * calls SetGameInfoForMode, which picks the tags by that mode, so the mode has to be set first.
 * Engines get their position, names and clock times before "go". Which engine has White is read
 * from its colour command.
 */
#include "controller/modes.h"

#include <algorithm>
#include <cstdio>

#include "chess/text_helpers.h"
#include "clocks/clocks.h"
#include "controller/edit_position.h"
#include "controller/game_end.h"
#include "controller/game_record.h"
#include "controller/navigation.h"
#include "engines/analysis.h"
#include "engines/coach.h"
#include "engines/engine_output.h"
#include "engines/engine_state.h"
#include "frontend/services.h"
#include "records/game_loader.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"

namespace pavlor {

ModeState modes;

void ResetModesForTest() {
    modes = ModeState{};
}

namespace {

// Only the parity of the ply counts: ply 0 is White's turn and ply 7 Black's, so a position with
// Black to move has to sit at an odd ply.
bool WhiteToMove(int ply) {
    return ply % 2 == 0;
}
bool StartsWithWhite(const EngineState& engine) {
    return !engine.colorCommand.empty() && engine.colorCommand[0] == 'w';
}
// In two-engine play, the engine that has White.
EngineState& WhiteEngine() {
    return StartsWithWhite(firstEngine) ? firstEngine : secondEngine;
}
EngineState& BlackEngine() {
    return StartsWithWhite(firstEngine) ? secondEngine : firstEngine;
}

void FillComputerGame(GameTags& tags) {
    tags.event = "Computer chess game";
    // A dash stands for no round; in two-engine play a match replaces it with the game's number.
    tags.round.emplace("-");
    tags.timeControl = TimeControlTagText();
    switch (gameMode) {
        case ModeMachineWhite:
            tags.white = firstEngine.displayName;
            tags.black = LocalUserName();
            break;
        case ModeMachineBlack:
            tags.white = LocalUserName();
            tags.black = firstEngine.displayName;
            break;
        default:
            if (controller.matchGameNumber > 0)
                tags.round = std::to_string(controller.matchGameNumber);
            tags.white = WhiteEngine().displayName;
            tags.black = BlackEngine().displayName;
            break;
    }
}

void FillLocalGame(GameTags& tags, const char* event, const char* players) {
    tags.event = event;
    tags.round.emplace("-");
    tags.white = players;
    tags.black = players;
}

void ShowPlayersTitle() {
    ShowTitle(currentTags.white.value_or("") + " vs. " + currentTags.black.value_or(""));
}

void SendNameOf(EngineState& engine, const std::string& name) {
    if (engine.wantsNames) SendToEngine("name " + name + "\n", engine);
}

// Puts the board the right way round for the side the user plays.
void FlipForUser(bool blackAtBottom) {
    // Nothing is redrawn when the board is already the right way round.
    if (!appSettings.autoFlipView || FlipView() == blackAtBottom) return;
    SetFlipView(blackAtBottom);
    RedrawBoard(true, &gameRecord.positions[gameRecord.currentPly]);
}

// The steps common to both machine-play commands once the turn is known to be right.
void LeaveForMachinePlay() {
    if (gameMode == ModeAnalyzeFile) LeaveAnalysisMode();
    if (gameMode == ModeAnalyzeFile || gameMode == ModeEditGame) TruncateGame();
}

// The tags depend on the mode and the title on the tags, which fixes the order of these steps.
void EnterMachineMode(GameMode mode) {
    EnsureFirstEngine();
    gameMode = mode;
    controller.pauseActive = false;
    ShowModeInMenu();
    SetGameInfoForMode();
    ShowPlayersTitle();
}

// In the engine protocol a colour command names the side on move and gives the engine the other
// one. For an engine that is to play White, "black" therefore comes first, so that the clock times
// that follow are taken from White's side; then "white" puts White on move and "go" makes the
// engine play it. Engines with timeMode 0 are sent no times.
void StartEngineThinking(EngineState& engine, bool engineIsWhite) {
    if (engine.timeMode != 0) {
        if (engine.wantsColors) SendToEngine(engineIsWhite ? "black\n" : "white\n", engine);
        SendClockTimes(engine, engineIsWhite);
    }
    if (engine.wantsColors)
        SendToEngine(engineIsWhite ? "white\ngo\n" : "black\ngo\n", engine);
    else
        SendToEngine("go\n", engine);
    SetEngineThinkingMenus();
    engine.thinkingPossible = true;
    RunClockOfMover();
}

// ModeAnalyzeFile is not handled here because LeaveForMachinePlay ends it after the turn check.
// The two machine-play modes also pass through, so an engine can change sides without a stop in
// edit-game mode.
void LeaveForTakeOver() {
    switch (gameMode) {
        case ModeAnalysis:
        case ModeTwoMachines:
        case ModePlayFromFile:
        case ModeEndOfGame:
        case ModeTraining:
            EnterEditGame();
            break;
        case ModeEditPosition:
            FinishEditPosition();
            break;
        default:
            break;
    }
}

void EngineTakesSide(bool white) {
    // The engine is chosen before anything else because EnterEditGame, called through
    // LeaveForTakeOver, clears coachMode.
    EngineState& engine = controller.coachMode ? secondEngine : firstEngine;
    if (controller.coachMode) coachSideFlag = white ? 1 : 0;
    GameMode target = white ? ModeMachineWhite : ModeMachineBlack;
    if (appSettings.noChessProgram || gameMode == target) return;
    LeaveForTakeOver();
    // The turn is that of the displayed position, not of the end of the record. A refusal comes
    // before LeaveForMachinePlay, so no moves are cut off, but a mode already left by
    // LeaveForTakeOver stays left.
    if (WhiteToMove(gameRecord.currentPly) != white) {
        ShowError(white ? "It is not White's turn" : "It is not Black's turn", 0);
        return;
    }
    LeaveForMachinePlay();
    EnterMachineMode(target);
    // The engine is told its opponent's name, hence Black's tag when it plays White.
    SendNameOf(engine, (white ? currentTags.black : currentTags.white).value_or(""));
    StartEngineThinking(engine, white);
    // The user has the other colour, so Black goes to the bottom when the engine takes White.
    FlipForUser(white);
}

// Between the two analysis modes the engine is already analysing, so only the mode, tags and timer
// change. From elsewhere the way leads through EnterEditGame, and the engine is then told to
// analyse.
void StartAnalysing(GameMode mode) {
    GameMode other = mode == ModeAnalysis ? ModeAnalyzeFile : ModeAnalysis;
    if (gameMode != other) {
        EnterEditGame();
        if (gameMode != ModeEditGame) return;
        EnsureFirstEngine();
        // LeaveAnalysisMode later replaces this depth with the one from the settings.
        SendToEngine("sd 0\n", firstEngine);
        SendToEngine("analyze\n", firstEngine);
        firstEngine.thinkingPossible = false;
        SetAnalysisText("Analysis",
                        "Starting analysis mode...\nIf this message stays up, your chess "
                        "program does not support analysis.");
    }
    gameMode = mode;
    controller.pauseActive = false;
    ShowModeInMenu();
    SetGameInfoForMode();
    StartAnalysisTimer();
    modes.analysisStartInstant = ReadClockInstant();
}

// What the two-engine command does in the mode it finds; false when it must stop.
bool LeaveForTwoMachines() {
    bool white = WhiteToMove(gameRecord.forwardMost);
    switch (gameMode) {
        case ModeMachineWhite:
        case ModeMachineBlack:
            // Refused while the engine is on move: in ModeMachineWhite with forwardMost 8 it is
            // White's turn and the engine is thinking; with forwardMost 9 the user is to move and
            // the command goes ahead.
            if ((gameMode == ModeMachineWhite) == white) {
                ShowError("Wait until your turn,\nor select Move Now", 0);
                return false;
            }
            [[fallthrough]];
        case ModeBeginning:
        case ModePlayFromFile:
        case ModeEndOfGame:
            EnterEditGame();
            return gameMode == ModeEditGame;
        case ModeAnalysis:
        case ModeAnalyzeFile:
            // In coach mode the first engine goes on analysing while the second one plays.
            if (!controller.coachMode) LeaveAnalysisMode();
            return true;
        case ModeTwoMachines:
            return false;
        case ModeEditPosition:
            FinishEditPosition();
            return true;
        default:
            return true;
    }
}

// Brings the second engine up to the end of the record. "force" comes before the moves, or the
// engine would answer them, and a set-up position comes before the moves that start from it. With
// backwardMost 0 and forwardMost 6 it gets plies 0 to 5.
void SetUpSecondEngine() {
    GameRecord& r = gameRecord;
    ShowMessage("2nd machine starting up", "");
    InitEngine(secondEngine);
    if (!controller.coachMode) SendToEngine("force\n", secondEngine);
    if (r.forwardMost > 0) SendToEngine("force\n", secondEngine);
    if (controller.fromSetupPosition) SendPositionToEngine(secondEngine, r.backwardMost);
    for (int ply = r.backwardMost; ply < r.forwardMost; ++ply) SendMoveToEngine(ply, secondEngine);
}

void TellEnginesTheirOpponent() {
    SendToEngine(firstEngine.computerText, firstEngine);
    SendNameOf(firstEngine, secondEngine.displayName);
    SendToEngine(secondEngine.computerText, secondEngine);
    SendNameOf(secondEngine, firstEngine.displayName);
}

// The partner's colour, then the clock times, then its own colour and "go": the same order as in
// StartEngineThinking, for the same reason.
void StartMover(EngineState& engine, bool white) {
    if (engine.timeMode != 0) {
        if (engine.wantsColors) SendToEngine(engine.partner->colorCommand, engine);
        SendClockTimes(engine, white);
    }
    if (engine.wantsColors) SendToEngine(engine.colorCommand, engine);
    SendToEngine("go\n", engine);
    engine.thinkingPossible = true;
}

void BeginTwoMachineGame() {
    GameRecord& r = gameRecord;
    gameMode = ModeTwoMachines;
    controller.pauseActive = false;
    ShowModeInMenu();
    SetGameInfoForMode();
    ShowMatchTitle();
    controller.firstMovePending = true;
    bool white = WhiteToMove(r.forwardMost);
    // The first engine moves if its colour matches the side on move. With Black to move and the
    // first engine White, the two values differ and the second engine starts.
    EngineState& mover = StartsWithWhite(firstEngine) == white ? firstEngine : secondEngine;
    if (controller.coachMode) {
        CoachStart();
        return;
    }
    TellEnginesTheirOpponent();
    // An engine with timeMode 0 is not told how much time is left, so both clocks start afresh and
    // the record is made to agree.
    if (firstEngine.timeMode == 0 || secondEngine.timeMode == 0) {
        SetClocksToStart();
        StoreClocksAt(r.forwardMost);
    }
    StartMover(mover, white);
    SetEngineThinkingMenus();
    RunClockOfMover();
}

// The engine that plays against the user, and what it is told to stop thinking.
void StopMachinePlay() {
    // In coach mode the first engine analyses and the second one plays, so the first has to leave
    // analysis while the second gets "force".
    EngineState* engine = &firstEngine;
    if (controller.coachMode) {
        LeaveAnalysisMode();
        engine = &secondEngine;
    }
    SendToEngine("force\n", *engine);
    SetUserThinkingMenus();
}

// The first part of leaving a mode for edit-game mode; false when nothing more is to be done.
bool LeaveModeForEditGame(GameMode mode, bool& engineRestarted) {
    switch (mode) {
        case ModeBeginning:
        case ModeMachineWhite:
        case ModeMachineBlack:
            StopMachinePlay();
            break;
        case ModeAnalysis:
        case ModeAnalyzeFile:
            LeaveAnalysisMode();
            SendToEngine("force\n", firstEngine);
            break;
        case ModeTwoMachines:
            GameEnds(NoResult, nullptr, EndByUser);
            // This has to be read between GameEnds, which may have made the engine quit, and
            // EnsureFirstEngine, which starts it again.
            engineRestarted = firstEngine.process == nullptr;
            EnsureFirstEngine();
            SetUserThinkingMenus();
            break;
        case ModeEditGame:
            return false;
        case ModePlayFromFile:
            DisarmReplayTick();
            gameLoader.gameFile = nullptr;
            break;
        case ModeEndOfGame:
            engineRestarted = firstEngine.process == nullptr;
            EnsureFirstEngine();
            break;
        case ModeEditPosition:
            FinishEditPosition();
            break;
        case ModeTraining:
            SetTrainingMenusOff();
            break;
        case ModeIcsPlayingWhite:
        case ModeIcsPlayingBlack:
            // The server warnings do not stop the change: EnterEditGame goes on to edit-game mode
            // after them.
            ShowError("Warning: You are still playing a game", 0);
            break;
        case ModeIcsObserving:
            ShowError("Warning: You are still observing a game", 0);
            break;
        case ModeIcsExamining:
            ShowError("Warning: You are still examining a game", 0);
            break;
        default:
            break;
    }
    return true;
}

// The engine keeps the whole record after machine play; it is taken back to the display.
void UndoToDisplayedPosition(bool engineRestarted) {
    GameRecord& r = gameRecord;
    EngineState& engine = controller.coachMode ? secondEngine : firstEngine;
    // A freshly started engine was fed only up to the displayed position.
    if (!(engineRestarted && &engine == &firstEngine))
        for (int ply = r.currentPly; ply < r.forwardMost; ++ply) SendToEngine("undo\n", engine);
    ClocksFromRecord(r.currentPly);
    ShowBothClocks();
    // The clocks have gone back to the displayed ply, so a flag that fell later no longer counts.
    controller.whiteFlagFell = controller.blackFlagFell = false;
    ShowTitle("");
}

}  // namespace

// Times are in seconds. A base of 300000 ms gives "40/300" with periods of 40 moves, "300+2" with
// an increment of 2000 ms and "300" with neither. Without clocks the text is a dash.
std::string TimeControlTagText() {
    char text[64];
    if (!appSettings.clockMode)
        return "-";
    else if (periodMoves > 0)
        std::snprintf(text, sizeof text, "%d/%ld", periodMoves, baseTimeMs / 1000);
    else if (incrementMs != 0)
        std::snprintf(text, sizeof text, "%ld+%ld", baseTimeMs / 1000, incrementMs / 1000);
    else
        std::snprintf(text, sizeof text, "%ld", baseTimeMs / 1000);
    return text;
}

void SetGameInfoForMode() {
    GameTags& tags = currentTags;
    // Clearing the tags would lose the variant, which belongs to the game and not to the mode, so
    // it is carried across.
    ChessVariant variant = tags.variant;
    ClearGameTags(tags);
    tags.variant = variant;
    switch (gameMode) {
        case ModeMachineWhite:
        case ModeMachineBlack:
        case ModeTwoMachines:
            FillComputerGame(tags);
            break;
        case ModeEditGame:
            FillLocalGame(tags, "Edited game", "-");
            break;
        case ModePlayFromFile:
            FillLocalGame(tags, "Game from non-PGN file", "?");
            break;
        case ModeEditPosition:
            FillLocalGame(tags, "Edited position", "-");
            break;
        default:
            // The remaining modes, analysis among them, are left with cleared tags, without site
            // or date.
            return;
    }
    tags.site = LocalHostName();
    tags.date = PgnDateToday();
}

void ShowMatchTitle() {
    std::string title = currentTags.white.value_or("") + " vs. " + currentTags.black.value_or("");
    if (appSettings.matchGames > 0) {
        // The scores belong to the engines that have White and Black now, so the numbers change
        // places with the colours from game to game.
        int whiteWins = WhiteEngine().matchScore;
        int blackWins = BlackEngine().matchScore;
        // Two engines started by hand with a game count but no match have played no games yet.
        int draws = std::max(0, controller.matchGameNumber - 1 - whiteWins - blackWins);
        char score[64];
        std::snprintf(score, sizeof score, " (%d-%d-%d)", whiteWins, blackWins, draws);
        title += score;
    }
    ShowTitle(title);
}

// Does not change gameMode; the caller has to set the next one. The window and thinking line are
// cleared even for an engine that cannot analyse.
void LeaveAnalysisMode() {
    if (firstEngine.canAnalyze != 0) {
        SendToEngine("exit\n", firstEngine);
        SendToEngine("sd " + std::to_string(appSettings.searchDepth) + "\n", firstEngine);
    }
    HideAnalysisWindow();
    thinkingLine.clear();
}

void EnterAnalysisMode() {
    if (appSettings.noChessProgram || gameMode == ModeAnalysis) return;
    StartAnalysing(ModeAnalysis);
}

void EnterAnalyzeFileMode() {
    if (appSettings.noChessProgram || gameMode == ModeAnalyzeFile) return;
    StartAnalysing(ModeAnalyzeFile);
}

void EngineTakesWhite() {
    EngineTakesSide(true);
}
void EngineTakesBlack() {
    EngineTakesSide(false);
}

void StartTwoMachines() {
    if (appSettings.noChessProgram) return;
    if (!LeaveForTwoMachines()) return;
    // The match of engines goes on from the displayed position, so later moves are dropped.
    gameRecord.forwardMost = gameRecord.currentPly;
    EnsureFirstEngine();
    // The steps below need a running second engine. If it has only just been started, the command
    // ends here and StartTwoMachinesWhenReady is scheduled to carry on.
    if (secondEngine.process == nullptr) {
        StartEngine(secondEngine);
        BeginEngineWait();
        ShowMessage("", "Starting second chess program");
        ScheduleDelayedEvent(StartTwoMachinesWhenReady, 2000);
        return;
    }
    SetUpSecondEngine();
    BeginTwoMachineGame();
}

void ToggleTraining() {
    if (gameMode == ModeTraining) {
        SetTrainingMenusOff();
        gameMode = ModePlayFromFile;
        ShowMessage("", "Training mode off");
    } else {
        gameMode = ModeTraining;
        navigation.trainingAnimate = appSettings.animateMoving;
        // Training needs a move left to guess; at the end of the game the mode falls back to
        // replay at once.
        if (gameRecord.currentPly < gameRecord.forwardMost) {
            SetTrainingMenusOn();
            ShowMessage("", "Training mode on");
        } else {
            gameMode = ModePlayFromFile;
            ShowError("Already at end of game", 0);
        }
    }
    ShowModeInMenu();
}

void EnterIcsClientMode() {
    // Without a server connection mode there is no idle mode to go to. Modes that already belong
    // to the server, and ModeBeginning, are left as they are.
    if (!appSettings.internetChessServerMode) return;
    switch (gameMode) {
        case ModeBeginning:
        case ModeIcsIdle:
        case ModeIcsPlayingWhite:
        case ModeIcsPlayingBlack:
        case ModeIcsObserving:
        case ModeIcsExamining:
            return;
        case ModeAnalysis:
        case ModeAnalyzeFile:
            LeaveAnalysisMode();
            break;
        case ModeEditGame:
            break;
        case ModeEditPosition:
            FinishEditPosition();
            break;
        default:
            EnterEditGame();
            break;
    }
    gameMode = ModeIcsIdle;
    ShowModeInMenu();
}

void EnterEditGame() {
    // The old mode is remembered because GameEnds, called while leaving two-engine play, changes
    // gameMode itself.
    GameMode old = gameMode;
    bool engineRestarted = false;
    if (!LeaveModeForEditGame(old, engineRestarted)) return;
    controller.pauseActive = false;
    HaltClocks();
    firstEngine.drawOfferAge = secondEngine.drawOfferAge = 0;
    if (old == ModePlayFromFile) {
        ClocksFromRecord(gameRecord.currentPly);
        ShowTitle("");
    }
    // In these modes the engine may have followed the game beyond the ply on display, so it is
    // taken back.
    if (old == ModeMachineWhite || old == ModeMachineBlack || old == ModeTwoMachines ||
        old == ModeEndOfGame)
        UndoToDisplayedPosition(engineRestarted);
    gameMode = ModeEditGame;
    ShowModeInMenu();
    SetGameInfoForMode();
    // Cleared last, because StopMachinePlay and UndoToDisplayedPosition read it to find the engine
    // that was playing.
    controller.coachMode = 0;
}

}  // namespace pavlor
