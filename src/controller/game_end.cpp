/*
 * Winds a game down once somebody has decided that it is over. Without a chess server the flag,
 * draw, abort and resign commands lead to GameEnds; with one they only send the server a command
 * line, and its answer ends the game. GameEnds stops the clocks and records and saves the result,
 * then has the engines hold or quit, and replaces gameMode last, because the earlier steps choose
 * what to do by the mode the game was played in. A running match can take over just before that
 * last step. ExitProgram uses the same path with NoResult.
 */
#include "controller/game_end.h"

#include <cstdio>
#include <string>

#include "chess/text_helpers.h"
#include "clocks/clocks.h"
#include "comms/input_watch.h"
#include "comms/peer_link.h"
#include "controller/game_record.h"
#include "controller/modes.h"
#include "controller/user_move.h"
#include "engines/analysis.h"
#include "engines/engine_state.h"
#include "frontend/debug_log.h"
#include "frontend/services.h"
#include "ics/connection.h"
#include "ics/ics_state.h"
#include "records/game_loader.h"
#include "records/game_tags.h"
#include "records/game_writer.h"
#include "records/position_loader.h"
#include "settings/app_settings.h"

namespace pavlor {

GameEndState gameEnd;

void ResetGameEndForTest() {
    gameEnd = GameEndState{};
}

bool ExitUnderWay() {
    return gameEnd.exitCount > 0;
}

namespace {

bool IcsMode() {
    return appSettings.internetChessServerMode;
}
bool UsesEngines() {
    return !appSettings.noChessProgram;
}

// The prefix and the text make up one server line, so the text passed in has to bring its own
// newline.
void SendIcsCommand(const char* line) {
    IcsSend(ics.icsCommandPrefix.c_str());
    IcsSend(line);
}

bool StartsWith(const std::string& text, char letter) {
    return !text.empty() && text[0] == letter;
}

// An engine that claims a result while playing on the server only speaks for itself there.
void ForwardEngineClaimToIcs(MoveKind result, const char* details) {
    if (!appSettings.zippyPlay) return;
    if (result == ResultDraw)
        SendIcsCommand("draw\n");
    else if (details && FindTextNoCase(details, "resign"))
        SendIcsCommand("resign\n");
}

bool EnginesHearResults(GameMode mode) {
    switch (mode) {
        case ModeBeginning:
        case ModeMachineWhite:
        case ModeMachineBlack:
        case ModeTwoMachines:
        case ModeIcsPlayingWhite:
        case ModeIcsPlayingBlack:
            return true;
        default:
            return false;
    }
}

// The details must not be null, since they are joined into a std::string; FinishGame calls
// RecordResult, the one caller, only when there are some. The second engine hears the result only
// when it was playing.
void TellEnginesResult(MoveKind result, const char* details) {
    if (!EnginesHearResults(gameMode)) return;
    std::string line = std::string("result ") + ResultText(result) + " {" + details + "}\n";
    if (firstEngine.process) SendToEngine(line, firstEngine);
    if (gameMode == ModeTwoMachines && secondEngine.process) SendToEngine(line, secondEngine);
}

// Where the settings ask for it: the game appended to its file (or offered in the save dialog)
// and the final position written.
void SaveGameAsSet() {
    // A named file wins over the dialog. The position file is looked at separately, so one game's
    // end can write both.
    if (!appSettings.saveGameFile.empty())
        SaveGameToPath(appSettings.saveGameFile.c_str(), true);
    else if (appSettings.autoSaveGames)
        SaveGameDialog();
    if (!appSettings.savePositionFile.empty())
        SavePositionToPath(appSettings.savePositionFile.c_str());
}

// Games being replayed or edited are left out; otherwise a game loaded from the save file would be
// appended to it again.
void SaveFinishedGame() {
    if (gameRecord.forwardMost <= 0 || gameMode == ModePlayFromFile || gameMode == ModeEditGame)
        return;
    SaveGameAsSet();
}

void RecordResult(MoveKind result, const char* details, GameEndOrigin origin) {
    // The tags are filled in before SaveFinishedGame runs, so that the result is in place when the
    // game is written.
    currentTags.result = result;
    currentTags.resultDetails = details;
    TellEnginesResult(result, details);
    // A user who is looking at an earlier ply is not disturbed. Moves are numbered by the position
    // they start from, so the move that led to currentPly is currentPly - 1.
    if (origin != EndByGameFile && gameRecord.currentPly == gameRecord.forwardMost)
        ShowMoveWithThinking(gameRecord.currentPly - 1);
    SaveFinishedGame();
}

// A win sounds only for a player, as won or lost by the colour the user has; draws and unfinished
// games sound in any mode.
void PlayIcsResultSound(MoveKind result) {
    if (result == ResultWhiteWins) {
        if (gameMode == ModeIcsPlayingWhite) PlayIcsWinSound();
        if (gameMode == ModeIcsPlayingBlack) PlayIcsLossSound();
    } else if (result == ResultBlackWins) {
        if (gameMode == ModeIcsPlayingWhite) PlayIcsLossSound();
        if (gameMode == ModeIcsPlayingBlack) PlayIcsWinSound();
    } else if (result == ResultDraw) {
        PlayIcsDrawSound();
    } else {
        PlayIcsUnfinishedSound();
    }
}

GameMode EndIcsGame(MoveKind result, GameEndOrigin origin) {
    bool playing = gameMode == ModeIcsPlayingWhite || gameMode == ModeIcsPlayingBlack;
    if (appSettings.quietPlay && playing) SendIcsCommand("set shout 1\n");
    ics.moveSentToIcs = false;
    // The premove waited for a turn that will not come now, so it is dropped and its highlight is
    // wiped from the board.
    if (premovePending) {
        premovePending = false;
        ClearPremoveHighlight();
        RedrawBoard(false, &gameRecord.positions[gameRecord.currentPly]);
    }
    // Reset and ExitProgram also come through here, with EndByUser, and stay silent.
    if (origin == EndByIcs) PlayIcsResultSound(result);
    return ModeIcsIdle;
}

GameMode EndLocalGame() {
    if (gameMode == ModeEditGame || gameMode == ModePlayFromFile) return gameMode;
    return ModeEndOfGame;
}

// The input watch goes before the process, so no watch is left on a channel whose engine is gone.
// Both pointers end up null, which makes a second call do nothing and lets other code see that the
// engine has to be started again.
void QuitEngine(EngineState& engine) {
    if (engine.input) UnwatchInput(engine.input);
    engine.input = nullptr;
    if (engine.process) {
        SendToEngine("quit\n", engine);
        KillChildProcess(engine.process, engine.terminateAllowed);
    }
    engine.process = nullptr;
}

// A kept engine is stopped and asked for a pong, so that its late output is known as such.
void HoldEngine(EngineState& engine) {
    SendToEngine("force\n", engine);
    // The counter goes up before it is sent: with pingsSent at 3 the engine gets "ping 4", and 4
    // is the number to wait for.
    if (engine.knowsPing) SendToEngine("ping " + std::to_string(++engine.pingsSent) + "\n", engine);
}

// An engine with keepRunning survives, and is held only if it took part in the game. Any other
// engine quits, except after ResultUnfinished away from the server, as when the user aborts a
// local game: then it is left running.
void WindDownEngine(EngineState& engine, bool playing, MoveKind result, GameMode newMode) {
    if (engine.keepRunning) {
        if (engine.process && playing) HoldEngine(engine);
    } else if (result != ResultUnfinished || newMode == ModeIcsIdle) {
        QuitEngine(engine);
    }
}

// The winner is found through the colour commands. If Black wins and the first engine's command
// starts with 'w', the letters differ and the second engine gets the point. Draws and unfinished
// games score nothing here.
void ScoreMatchGame(MoveKind result) {
    if (result != ResultWhiteWins && result != ResultBlackWins) return;
    char winner = result == ResultWhiteWins ? 'w' : 'b';
    EngineState& engine = StartsWith(firstEngine.colorCommand, winner) ? firstEngine : secondEngine;
    ++engine.matchScore;
}

void EndMatch() {
    char text[1200];
    // The third number is whatever neither engine won: 10 games with scores 4 and 3 give 4-3-3.
    std::snprintf(text, sizeof text, "Match %s vs. %s: final score %d-%d-%d",
                  firstEngine.displayName.c_str(), secondEngine.displayName.c_str(),
                  firstEngine.matchScore, secondEngine.matchScore,
                  appSettings.matchGames - firstEngine.matchScore - secondEngine.matchScore);
    ShowFatalError(text, 0, 0);
}

// True when the match took over (the next game is scheduled, or the program ends).
bool ContinueMatch(MoveKind result, GameMode newMode) {
    if (!controller.matchInProgress || gameMode != ModeTwoMachines) return false;
    // A match cut short by an exit (the user's, or a failure's) has no next game and no final
    // score; the exit's own status stands.
    if (ExitUnderWay()) return false;
    // The score has to be counted before the colours are swapped below, or the point would go to
    // the loser.
    ScoreMatchGame(result);
    gameMode = newMode;
    // After game 3 of 4 the engines change colours and game 4 is scheduled; after game 4 the final
    // score is shown instead.
    if (controller.matchGameNumber < appSettings.matchGames) {
        std::swap(firstEngine.colorCommand, secondEngine.colorCommand);
        ++controller.matchGameNumber;
        ScheduleDelayedEvent(StartNextMatchGame, 10000);
    } else {
        EndMatch();
    }
    return true;
}

// False when the match has taken over the rest of the game's end.
bool WindDownEngines(MoveKind result, GameMode newMode) {
    // Both engines are dealt with while gameMode still names the finished game; ContinueMatch may
    // change it.
    WindDownEngine(firstEngine, IsPlayingMode(gameMode), result, newMode);
    WindDownEngine(secondEngine, gameMode == ModeTwoMachines, result, newMode);
    return !ContinueMatch(result, newMode);
}

// Steps 7 to 10 of a game's end: clocks, the record, the new mode.
GameMode FinishGame(MoveKind result, const char* details, GameEndOrigin origin) {
    HaltClocks();
    if (!IsIcsGameMode(gameMode) && UsesEngines()) SetUserThinkingMenus();
    // Without details, as in a reset or an exit, nothing is recorded, sent to the engines as a
    // result, or saved.
    if (details) RecordResult(result, details, origin);
    GameMode newMode = IcsMode() ? EndIcsGame(result, origin) : EndLocalGame();
    controller.pauseActive = false;
    ShowModeInMenu();
    return newMode;
}

void SaveUnfinishedGame() {
    // A game that has result details went through RecordResult, which did its own saving, so it is
    // not written twice.
    if (gameRecord.forwardMost <= gameRecord.backwardMost || currentTags.resultDetails) return;
    SaveGameAsSet();
}

void CloseIcsLink() {
    if (!IcsMode()) return;
    if (appSettings.colorizeMessages) SetIcsTextClass(ClassNone, true);
    if (icsInput) UnwatchInput(icsInput);
    icsInput = nullptr;
    KillChildProcess(icsConnection, true);
    icsConnection = nullptr;
}

// GameEnds spares engines with keepRunning, and skips the engines when a match takes over; at exit
// they all have to go.
void QuitEnginesForExit() {
    QuitEngine(firstEngine);
    QuitEngine(secondEngine);
}

}  // namespace

void GameEnds(MoveKind result, const char* details, GameEndOrigin origin) {
    DebugLog("GameEnds(%d, %s, %d)\n", result, details ? details : "(null)", origin);
    // In ICS mode an engine's claim goes no further than this; the game runs on until the server
    // ends it.
    if (IcsMode() && origin == EndByEngine) {
        ForwardEngineClaimToIcs(result, details);
        return;
    }
    if (origin == EndByGameFile) {
        DisarmReplayTick();
        gameLoader.gameFile = nullptr;
    }
    // An offer belongs to the game in which it was made; a leftover age would make OfferDraw end
    // the next game at once.
    firstEngine.drawOfferAge = secondEngine.drawOfferAge = 0;
    if (gameMode == ModeAnalysis || gameMode == ModeAnalyzeFile || controller.coachMode)
        LeaveAnalysisMode();
    GameMode newMode = gameMode;
    // The server decides when its games end; a local claim only winds the engines down.
    if (!IsIcsGameMode(gameMode) || origin == EndByIcs)
        newMode = FinishGame(result, details, origin);
    if (UsesEngines() && !WindDownEngines(result, newMode)) return;
    gameMode = newMode;
    ShowModeInMenu();
}

// Reset comes first, since it would wipe a game or position loaded before it. A game file takes
// precedence over a position file, and with neither the match goes on from the start position.
void StartNextMatchGame() {
    Reset(false);
    if (!appSettings.loadGameFile.empty())
        OpenAndLoadGame(appSettings.loadGameFile.c_str(), appSettings.loadGameIndex,
                        appSettings.loadGameFile.c_str(), false);
    else if (!appSettings.loadPositionFile.empty())
        OpenAndLoadPosition(appSettings.loadPositionFile.c_str(), appSettings.loadPositionIndex,
                            appSettings.loadPositionFile.c_str());
    StartTwoMachinesWhenReady();
}

void AcceptOffer() {
    if (IcsMode()) SendIcsCommand("accept\n");
}

void DeclineOffer() {
    if (IcsMode()) SendIcsCommand("decline\n");
}

void OfferRematch() {
    if (IcsMode()) SendIcsCommand("rematch\n");
}

void Adjourn() {
    if (IcsMode()) SendIcsCommand("adjourn\n");
}

// The user has the colour the engine has not. In ModeMachineWhite the opponent's flag is White's:
// if only that one fell, Black wins; if both fell, the game is drawn.
void CallFlag() {
    if (IcsMode()) return SendIcsCommand("flag\n");
    bool engineWhite = gameMode == ModeMachineWhite;
    if (!engineWhite && gameMode != ModeMachineBlack) return;
    bool opponentFell = engineWhite ? controller.whiteFlagFell : controller.blackFlagFell;
    bool ownFell = engineWhite ? controller.blackFlagFell : controller.whiteFlagFell;
    if (!opponentFell)
        ShowError("Your opponent is not out of time", 0);
    else if (ownFell)
        GameEnds(ResultDraw, "Both players ran out of time", EndByUser);
    else if (engineWhite)
        GameEnds(ResultBlackWins, "Black wins on time", EndByUser);
    else
        GameEnds(ResultWhiteWins, "White wins on time", EndByUser);
}

void OfferDraw() {
    if (IcsMode()) return SendIcsCommand("draw\n");
    // A nonzero age means that the engine's own offer stands, so the user's offer accepts it.
    if (firstEngine.drawOfferAge != 0)
        GameEnds(ResultDraw, "Draw agreed", EndByClock);
    else if (firstEngine.acceptsDrawOffers)
        SendToEngine("draw\n", firstEngine);
}

void AbortGame() {
    if (IcsMode()) return SendIcsCommand("abort\n");
    // A game that has already ended keeps its result (and is not saved a second time).
    if (gameMode == ModeEndOfGame && currentTags.resultDetails) return;
    GameEnds(ResultUnfinished, "Game aborted", EndByUser);
}

void Resign() {
    if (IcsMode()) return SendIcsCommand("resign\n");
    if (gameMode == ModeMachineWhite)
        GameEnds(ResultWhiteWins, "Black resigns", EndByUser);
    else if (gameMode == ModeMachineBlack)
        GameEnds(ResultBlackWins, "White resigns", EndByUser);
}

void StopObserving() {
    SendIcsCommand("unobserve\n");
}
void StopExamining() {
    SendIcsCommand("unexamine\n");
}

// The first call does the work. A second one, coming from inside that work, returns so that the
// first can finish; a third ends the program at once, in case the winding down is stuck.
void ExitProgram(int status) {
    ++gameEnd.exitCount;
    if (gameEnd.exitCount == 2) return;
    if (gameEnd.exitCount > 2) return TheFrontEnd().EndProgram(status);
    CloseIcsLink();
    SaveUnfinishedGame();
    GameEnds(NoResult, nullptr, EndByUser);
    QuitEnginesForExit();
    SaveSettingsIfWanted();
    TheFrontEnd().EndProgram(status);
}

}  // namespace pavlor
