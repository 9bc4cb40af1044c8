/*
 * Checks how games end: by a result, a flag, a draw, a resignation, an abort or the end of the
 * program. StartGame puts a short game under way, and the test then ends it through GameEnds or a
 * user command. The effects are read from the game tags, the engine wire, the front end's messages
 * and the save files. In a match, each result also swaps colours, counts the score and schedules
 * the next game, and the last one ends the program. The program's end reaches the tests as a
 * ProgramEnded exception, so code after such a call runs only if the call wrongly returned.
 */
#include "controller/game_end.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "clocks/clocks.h"
#include "controller/game_record.h"
#include "controller/modes.h"
#include "engines/engine_state.h"
#include "frontend/services.h"
#include "ics/ics_state.h"
#include "play_harness.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"

namespace pavlor::test {
namespace {

class GameEndTest : public PlayTest {
  protected:
    // A game under way against or between the engines, White to move.
    void StartGame(GameMode mode) {
        ResetGameRecord(false);
        gameMode = ModeEditGame;
        // The moves are played in edit mode and the wanted mode is set afterwards. Clearing the
        // wire last keeps this preparation out of what the tests read from the engines.
        PlayMoves({"e2e4", "e7e5"});
        gameMode = mode;
        wire.Clear();
    }
};

TEST_F(GameEndTest, AResultIsRecordedToldAndTheEnginesHeld) {
    firstEngine.knowsPing = true;
    firstEngine.pingsSent = 4;
    StartGame(ModeMachineWhite);
    GameEnds(ResultWhiteWins, "White mates", EndByEngine);
    EXPECT_EQ(gameMode, ModeEndOfGame);
    EXPECT_EQ(currentTags.result, ResultWhiteWins);
    EXPECT_EQ(currentTags.resultDetails.value_or(""), "White mates");
    // The order counts: the engine hears the result, is then held with force, and gets the ping
    // last. The ping number follows the four already sent, so it is 5.
    EXPECT_EQ(wire.Take(firstEngine), "result 1-0 {White mates}\nforce\nping 5\n");
    EXPECT_EQ(firstEngine.pingsSent, 5);
    EXPECT_EQ(wire.Take(secondEngine), "") << "the second engine plays no part here";
    EXPECT_TRUE(frontEnd.SawMessage("{White mates} 1-0"));
}

TEST_F(GameEndTest, BothEnginesHearTheResultOfTheirGame) {
    StartGame(ModeTwoMachines);
    GameEnds(ResultDraw, "Draw agreed", EndByClock);
    // These engines have not been marked as knowing ping, so the exchange stops after force.
    EXPECT_EQ(wire.Take(firstEngine), "result 1/2-1/2 {Draw agreed}\nforce\n");
    EXPECT_EQ(wire.Take(secondEngine), "result 1/2-1/2 {Draw agreed}\nforce\n");
}

struct WindDownCase {
    MoveKind result;
    const char* details;
    bool quits;
};

TEST_F(GameEndTest, EnginesNotKeptRunningAreQuitUnlessTheGameIsUnfinished) {
    // The second case has no result and no details and still quits the engine. Only an unfinished
    // game leaves it running.
    const WindDownCase cases[] = {
        {ResultBlackWins, "Black mates", true},
        {NoResult, nullptr, true},
        {ResultUnfinished, "Game aborted", false},
    };
    for (const WindDownCase& c : cases) {
        Restart();
        firstEngine.keepRunning = false;
        StartGame(ModeMachineBlack);
        GameEnds(c.result, c.details, EndByUser);
        EXPECT_EQ(wire.Stopped(firstEngine), c.quits) << c.result;
        // The closing brace belongs to the result line. Ending with it shows that neither force
        // nor quit follows an unfinished game.
        EXPECT_TRUE(wire.Take(firstEngine).ends_with(c.quits ? "quit\n" : "}\n")) << c.result;
    }
}

TEST_F(GameEndTest, EditedGamesAndReplaysKeepTheirMode) {
    // In these modes the result goes into the game without a change of mode, so editing or replay
    // can go on.
    for (GameMode mode : {ModeEditGame, ModePlayFromFile}) {
        StartGame(mode);
        GameEnds(ResultDraw, "Stalemate", EndByUser);
        EXPECT_EQ(gameMode, mode);
        EXPECT_EQ(wire.Take(firstEngine), "") << "no result line outside engine play";
    }
}

TEST_F(GameEndTest, FinishedGamesAreAppendedToTheSaveFile) {
    std::string path = ScratchDirectory() + "/games.pgn";
    appSettings.saveGameFile = path;
    StartGame(ModeMachineWhite);
    GameEnds(ResultBlackWins, "White resigns", EndByEngine);
    // A second game ends in edit mode with the same save file set. It must add nothing, so the
    // count below stays at 1.
    StartGame(ModeEditGame);
    GameEnds(ResultDraw, "Stalemate", EndByUser);
    std::string saved = ReadFile(path);
    // Each saved game has one Event tag, so counting the tags counts the games. The space after
    // the name keeps longer tag names out of the count.
    EXPECT_EQ(CountOf(saved, "[Event "), 1) << "an edited game is not saved\n" << saved;
    EXPECT_NE(saved.find("[Result \"0-1\"]"), std::string::npos) << saved;
    EXPECT_NE(saved.find("1. e4 e5"), std::string::npos) << saved;
}

TEST_F(GameEndTest, AMatchSwapsColoursCountsAndEndsWithTheScore) {
    appSettings.matchGames = 3;
    controller.matchInProgress = true;
    controller.matchGameNumber = 1;
    firstEngine.displayName = "alpha";
    secondEngine.displayName = "beta";

    StartGame(ModeTwoMachines);
    GameEnds(ResultWhiteWins, "White mates", EndByEngine);
    // Alpha had White in the first game, so a White win scores for it. The colour commands below
    // are already those of the second game.
    EXPECT_EQ(firstEngine.matchScore, 1);
    EXPECT_EQ(firstEngine.colorCommand, "black\n");
    EXPECT_EQ(secondEngine.colorCommand, "white\n");
    EXPECT_EQ(controller.matchGameNumber, 2);
    // The next game is started from a timer and not from inside GameEnds, so the result stays on
    // show for ten seconds.
    EXPECT_EQ(PendingDelayedEvent(), &StartNextMatchGame);
    EXPECT_EQ(frontEnd.LastTimer(DelayedEventTimerId)->ms, 10000);
    EXPECT_EQ(gameMode, ModeEndOfGame);

    // The test starts the next game itself, so the pending one must go.
    DropDelayedEvent();
    StartGame(ModeTwoMachines);
    SetGameInfoForMode();
    ShowMatchTitle();
    // The engine with White is named first and the numbers follow that order: beta has 0 wins,
    // alpha 1, and there are 0 draws.
    EXPECT_EQ(frontEnd.titles.back(), "beta vs. alpha (0-1-0)");
    GameEnds(ResultDraw, "Draw", EndByEngine);
    EXPECT_EQ(controller.matchGameNumber, 3);

    DropDelayedEvent();
    StartGame(ModeTwoMachines);
    try {
        // Colours have been swapped twice, so alpha has White again and this Black win goes to
        // beta. With alpha's win and the draw, the total is 1-1-1.
        GameEnds(ResultBlackWins, "Black mates", EndByEngine);
        // Reached only if GameEnds returns, which it must not do after game 3 of 3.
        FAIL() << "the last game ends the program";
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.status, 0);
    }
    // Stops here when the list is empty, because front() on an empty vector is undefined.
    ASSERT_FALSE(frontEnd.fatals.empty());
    EXPECT_EQ(frontEnd.fatals.front(), "Exiting: Match alpha vs. beta: final score 1-1-1");
}

TEST_F(GameEndTest, EveryMatchGameStartsFromTheLoadedPosition) {
    // Black is to move and e7 is empty, so the loaded position cannot be mistaken for the normal
    // starting position.
    std::string fen = "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1";
    std::string path = ScratchDirectory() + "/start.fen";
    std::ofstream(path) << fen << "\n";
    appSettings.loadPositionFile = path;
    appSettings.matchGames = 2;
    controller.matchInProgress = true;
    controller.matchGameNumber = 1;
    // Both engines take a FEN, so the position can be checked as one line for each of them.
    firstEngine.knowsSetboard = secondEngine.knowsSetboard = true;
    StartGame(ModeTwoMachines);
    GameEnds(ResultWhiteWins, "White mates", EndByEngine);
    ASSERT_EQ(PendingDelayedEvent(), &StartNextMatchGame);
    DropDelayedEvent();
    wire.Clear();

    // Called directly instead of waiting for its timer, after the pending event is dropped and the
    // wire cleared. What the engines are sent from here on belongs to the second game.
    StartNextMatchGame();
    EXPECT_EQ(gameMode, ModeTwoMachines);
    EXPECT_EQ(controller.matchGameNumber, 2);
    // Ply 1 stands for Black to move, as odd plies do throughout the record, so the loaded board
    // is found at index 1 and not 0.
    EXPECT_EQ(gameRecord.backwardMost, 1) << "Black moves first";
    EXPECT_EQ(gameRecord.positions[1][1][4], WhitePawn);
    EXPECT_EQ(gameRecord.positions[1][6][4], EmptySquare);
    // Colours were swapped: the first engine now has Black, and Black is to move.
    std::string toFirst = wire.Take(firstEngine), toSecond = wire.Take(secondEngine);
    EXPECT_NE(toFirst.find("setboard " + fen + "\n"), std::string::npos) << toFirst;
    EXPECT_NE(toSecond.find("setboard " + fen + "\n"), std::string::npos) << toSecond;
    // The engine on move gets its colour and go as the last two lines. The other must not get go,
    // or both would start thinking.
    EXPECT_TRUE(toFirst.ends_with("black\ngo\n")) << toFirst;
    EXPECT_EQ(toSecond.find("go\n"), std::string::npos) << toSecond;
    EXPECT_EQ(currentTags.round.value_or(""), "2");
}

TEST_F(GameEndTest, AnAbortedMatchGameScoresNothing) {
    appSettings.matchGames = 2;
    controller.matchInProgress = true;
    controller.matchGameNumber = 1;
    StartGame(ModeTwoMachines);
    GameEnds(ResultUnfinished, "Game aborted", EndByUser);
    EXPECT_EQ(firstEngine.matchScore + secondEngine.matchScore, 0);
    // The match goes on after an aborted game: it uses up its number without adding to either
    // score.
    EXPECT_EQ(controller.matchGameNumber, 2);
}

TEST_F(GameEndTest, AnExitDuringTheLastMatchGameClaimsNoFinalScore) {
    appSettings.matchGames = 2;
    controller.matchInProgress = true;
    // This is game 2 of 2, where an ordinary result would end the program with status 0 and a
    // final score. Leaving early must do neither.
    controller.matchGameNumber = 2;
    StartGame(ModeTwoMachines);
    try {
        ExitProgram(1);  // an engine failed, say
        FAIL() << "exit ends the program";
    } catch (const ProgramEnded& ended) {
        // The status passed to ExitProgram has to survive the ending of the running game.
        EXPECT_EQ(ended.status, 1) << "the failure is not turned into a finished match";
    }
    // Other fatal messages are allowed, and so is an empty list. Only one that claims a final
    // score fails the test.
    for (const std::string& fatal : frontEnd.fatals)
        EXPECT_EQ(fatal.find("final score"), std::string::npos) << fatal;
    EXPECT_TRUE(wire.Stopped(firstEngine));
    EXPECT_TRUE(wire.Stopped(secondEngine));
}

// ResultUnfinished marks the cases where the call is refused. There `outcome` is the error text,
// and otherwise it is the result details.
struct FlagCase {
    GameMode mode;
    bool whiteFell, blackFell;
    const char* outcome;  // an error, or the details of the result
    MoveKind result;
};

TEST_F(GameEndTest, CallFlagNeedsTheOpponentsFlag) {
    // The user has the colour the engine does not. With the engine on White, only White's flag
    // helps the user: Black's alone is refused, White's alone wins for Black, and both together
    // make a draw.
    const FlagCase cases[] = {
        {ModeMachineWhite, false, true, "Your opponent is not out of time", ResultUnfinished},
        {ModeMachineWhite, true, false, "Black wins on time", ResultBlackWins},
        {ModeMachineWhite, true, true, "Both players ran out of time", ResultDraw},
        {ModeMachineBlack, true, false, "Your opponent is not out of time", ResultUnfinished},
        {ModeMachineBlack, false, true, "White wins on time", ResultWhiteWins},
    };
    for (const FlagCase& c : cases) {
        Restart();
        frontEnd.errors.clear();
        StartGame(c.mode);
        controller.whiteFlagFell = c.whiteFell;
        controller.blackFlagFell = c.blackFell;
        CallFlag();
        if (c.result == ResultUnfinished) {
            EXPECT_EQ(frontEnd.errors, std::vector<std::string>{c.outcome});
            // A refused call must leave the game running.
            EXPECT_EQ(gameMode, c.mode);
        } else {
            EXPECT_EQ(currentTags.resultDetails.value_or(""), c.outcome);
            EXPECT_EQ(currentTags.result, c.result);
            EXPECT_EQ(gameMode, ModeEndOfGame);
        }
    }
}

TEST_F(GameEndTest, DrawIsAgreedOnlyAfterTheEnginesOffer) {
    StartGame(ModeMachineBlack);
    // With no offer from the engine, the user's offer is only passed on, and the game continues.
    OfferDraw();
    EXPECT_EQ(wire.Take(firstEngine), "draw\n");
    EXPECT_EQ(gameMode, ModeMachineBlack);

    // An engine that takes no draw offers is sent nothing at all.
    firstEngine.acceptsDrawOffers = false;
    OfferDraw();
    EXPECT_EQ(wire.Take(firstEngine), "");

    firstEngine.drawOfferAge = 1;  // offered two of its moves ago
    // The engine's own recent offer is enough for agreement, even though the flag above still says
    // that it takes no offers. The age goes back to 0, so the offer cannot be used twice.
    OfferDraw();
    EXPECT_EQ(currentTags.resultDetails.value_or(""), "Draw agreed");
    EXPECT_EQ(currentTags.result, ResultDraw);
    EXPECT_EQ(firstEngine.drawOfferAge, 0);
}

TEST_F(GameEndTest, ResignAndAbort) {
    StartGame(ModeMachineWhite);
    // The user resigns, not the engine. The engine has White, so it is Black who resigns and White
    // who wins.
    Resign();
    EXPECT_EQ(currentTags.result, ResultWhiteWins);
    EXPECT_EQ(currentTags.resultDetails.value_or(""), "Black resigns");
    StartGame(ModeMachineBlack);
    Resign();
    EXPECT_EQ(currentTags.resultDetails.value_or(""), "White resigns");
    StartGame(ModeEditGame);
    Resign();
    // StartGame has reset the record, so the details of the earlier resignations are gone and a
    // value here could come only from this call.
    EXPECT_FALSE(currentTags.resultDetails.has_value()) << "nobody to resign to";
    // Unlike resigning, aborting needs no opponent, so it also works on an edited game.
    AbortGame();
    EXPECT_EQ(currentTags.result, ResultUnfinished);
    EXPECT_EQ(currentTags.resultDetails.value_or(""), "Game aborted");
}

TEST_F(GameEndTest, AGameThatHasEndedIsNotAbortedAfterwards) {
    std::string path = ScratchDirectory() + "/games.pgn";
    appSettings.saveGameFile = path;
    StartGame(ModeMachineWhite);
    GameEnds(ResultWhiteWins, "White mates", EndByEngine);
    ASSERT_EQ(gameMode, ModeEndOfGame);
    // Cleared after the result has gone out, so the last check sees only what AbortGame sends.
    wire.Clear();
    AbortGame();
    EXPECT_EQ(currentTags.result, ResultWhiteWins);
    EXPECT_EQ(currentTags.resultDetails.value_or(""), "White mates");
    std::string saved = ReadFile(path);
    // A second entry would mean that the abort had ended and saved the game again.
    EXPECT_EQ(CountOf(saved, "[Event "), 1) << "saved once, with its real result\n" << saved;
    EXPECT_EQ(wire.Take(firstEngine), "");
}

TEST_F(GameEndTest, ServerResultsPlayOnlyTheSoundsThatFit) {
    appSettings.internetChessServerMode = true;
    appSettings.soundIcsWin = "win";
    appSettings.soundIcsLoss = "loss";
    appSettings.soundIcsDraw = "draw";
    appSettings.soundIcsUnfinished = "unfinished";
    // A null sound means that silence is expected. Win and loss depend on the user's own colour,
    // so a decisive game that is only observed has neither, while a draw or an unfinished game
    // sounds for an observer too.
    const std::tuple<GameMode, MoveKind, const char*> cases[] = {
        {ModeIcsPlayingWhite, ResultWhiteWins, "win"},
        {ModeIcsPlayingBlack, ResultWhiteWins, "loss"},
        {ModeIcsObserving, ResultWhiteWins, nullptr},
        {ModeIcsObserving, ResultDraw, "draw"},
        {ModeIcsObserving, ResultUnfinished, "unfinished"},
    };
    for (const auto& [mode, result, sound] : cases) {
        // The cases share one front end without a restart, so the sounds of the case before have
        // to go.
        frontEnd.sounds.clear();
        gameMode = mode;
        GameEnds(result, "over", EndByIcs);
        EXPECT_EQ(frontEnd.sounds.size(), sound ? 1u : 0u) << mode << " " << result;
        if (sound && !frontEnd.sounds.empty()) {
            EXPECT_EQ(frontEnd.sounds[0], sound);
        }
        // A result from the server returns the program to idle and not to ModeEndOfGame, as it
        // does after a game against an engine.
        EXPECT_EQ(gameMode, ModeIcsIdle);
    }
}

TEST_F(GameEndTest, AnEngineClaimOnTheServerLeavesTheGameToTheServer) {
    appSettings.internetChessServerMode = true;
    gameMode = ModeIcsPlayingWhite;
    // The same call with EndByIcs would end the game. On a server the engine's claim changes
    // neither the mode nor the tags.
    GameEnds(ResultWhiteWins, "White mates", EndByEngine);
    EXPECT_EQ(gameMode, ModeIcsPlayingWhite);
    EXPECT_FALSE(currentTags.resultDetails.has_value());
}

// One table serves two tests. On the server each command must send its word and change nothing
// locally. Off the server the entries without a local effect must do nothing.
struct ActionCase {
    const char* name;
    void (*command)();
    const char* word;  // what the server is sent after the prefix
    bool localEffect;  // outside ICS mode the command acts on a game against the engine
};

const ActionCase ActionCases[] = {
    {"Accept", AcceptOffer, "accept", false},
    {"Decline", DeclineOffer, "decline", false},
    {"Rematch", OfferRematch, "rematch", false},
    {"CallFlag", CallFlag, "flag", true},
    {"Draw", OfferDraw, "draw", true},
    {"Adjourn", Adjourn, "adjourn", false},
    {"Abort", AbortGame, "abort", true},
    {"Resign", Resign, "resign", true},
    {"StopObserving", StopObserving, "unobserve", false},
    {"StopExamining", StopExamining, "unexamine", false},
};

TEST_F(GameEndTest, OnTheServerTheActionMenuOnlySpeaksToTheServer) {
    // Two prefixes are tried to show that the commands use the configured one and do not have it
    // built in.
    for (const char* prefix : {"$", "/"}) {
        for (const ActionCase& c : ActionCases) {
            SCOPED_TRACE(std::string(c.name) + " with prefix " + prefix);
            Restart();
            // Mode and prefix are set after Restart, which begins each case anew and would undo
            // them.
            appSettings.internetChessServerMode = true;
            ics.icsCommandPrefix = prefix;
            ServerPipe server;
            StartGame(ModeIcsPlayingWhite);
            c.command();
            // The link to a plain server ends lines the telnet way.
            EXPECT_EQ(server.Take(), std::string(prefix) + c.word + "\r\n");
            EXPECT_EQ(gameMode, ModeIcsPlayingWhite) << "the server says when the game ends";
            EXPECT_FALSE(currentTags.resultDetails.has_value());
            // The engine must not hear of a resignation or a draw offer that was meant for the
            // server.
            EXPECT_EQ(wire.Take(firstEngine), "");
        }
    }
}

TEST_F(GameEndTest, OffTheServerOffersWithoutAnOpponentDoNothing) {
    for (const ActionCase& c : ActionCases) {
        // Flag, draw, abort and resign act on a game against the engine and have tests of their
        // own above.
        if (c.localEffect) continue;
        SCOPED_TRACE(c.name);
        Restart();
        StartGame(ModeMachineBlack);
        c.command();
        EXPECT_EQ(gameMode, ModeMachineBlack);
        EXPECT_FALSE(currentTags.resultDetails.has_value());
        EXPECT_EQ(wire.Take(firstEngine), "");
        EXPECT_TRUE(frontEnd.errors.empty());
    }
}

TEST_F(GameEndTest, ExitSavesTheUnfinishedGameAndQuitsTheEngines) {
    std::string path = ScratchDirectory() + "/unfinished.pgn";
    appSettings.saveGameFile = path;
    // An edited game is not saved when a result is entered, but leaving the program is the last
    // chance to keep it, so here it is written.
    StartGame(ModeEditGame);
    try {
        ExitProgram(0);
        FAIL() << "exit ends the program";
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.status, 0);
    }
    EXPECT_EQ(CountOf(ReadFile(path), "[Event "), 1);
    EXPECT_TRUE(wire.Stopped(firstEngine));
    EXPECT_TRUE(wire.Stopped(secondEngine));
    // The mark stays set after the exception, so code that runs later can still tell that the
    // program is closing.
    EXPECT_TRUE(ExitUnderWay());
}

// Each flag switches on one save option. The name also serves as the case's directory, so it must
// be unique and usable in a path.
struct ExitSaveCase {
    const char* name;
    bool gameFile, autoSave, positionFile, settings;
};

TEST_F(GameEndTest, ExitWritesWhatTheSaveOptionsAskFor) {
    // The first case has both a game file and automatic saving, and the file wins without a
    // question. The second has no file, so the user is asked and the game goes to the chosen path.
    const ExitSaveCase cases[] = {
        {"GameAndPositionFiles", true, true, true, false},
        {"AskForTheGameFile", false, true, false, true},
        {"NothingAsked", false, false, false, false},
    };
    for (const ExitSaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        frontEnd.saveDialogs.clear();
        std::string dir = ScratchDirectory() + "/" + c.name;
        // A directory for each case keeps files written by one case from satisfying the checks of
        // another.
        std::filesystem::create_directories(dir);
        std::string games = dir + "/games.pgn", chosen = dir + "/chosen.pgn",
                    position = dir + "/position.fen", settings = dir + "/pavlor.ini";
        if (c.gameFile) appSettings.saveGameFile = games;
        appSettings.autoSaveGames = c.autoSave;
        if (c.positionFile) appSettings.savePositionFile = position;
        appSettings.saveSettingsOnExit = c.settings;
        appSettings.settingsFile = settings;
        frontEnd.saveAnswer = chosen;
        frontEnd.mainWindow = true;
        StartGame(ModeMachineWhite);
        EXPECT_THROW(ExitProgram(0), ProgramEnded);
        EXPECT_EQ(CountOf(ReadFile(games), "1. e4 e5"), c.gameFile ? 1 : 0);
        // The dialog is expected only when saving is wanted and no file is named: true for the
        // second case, false for the others.
        bool asked = !c.gameFile && c.autoSave;
        EXPECT_EQ(frontEnd.saveDialogs.size(), asked ? 1u : 0u);
        EXPECT_EQ(CountOf(ReadFile(chosen), "1. e4 e5"), asked ? 1 : 0);
        // The board after 1. e4 e5 with White to move. The search text stops there, so the
        // castling and en passant fields are not tied down.
        EXPECT_EQ(CountOf(ReadFile(position), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w"),
                  c.positionFile ? 1 : 0);
        EXPECT_EQ(std::filesystem::exists(settings), c.settings);
        EXPECT_TRUE(wire.Stopped(firstEngine));
    }
}

TEST_F(GameEndTest, ExitAfterAResultDoesNotSaveTheGameAgain) {
    std::string path = ScratchDirectory() + "/finished.pgn";
    appSettings.saveGameFile = path;
    StartGame(ModeMachineWhite);
    GameEnds(ResultWhiteWins, "White mates", EndByEngine);
    // GameEnds has already written the game, so the exit must recognise a finished game and leave
    // the file alone. The count would otherwise be 2.
    EXPECT_THROW(ExitProgram(3), ProgramEnded);
    EXPECT_EQ(CountOf(ReadFile(path), "[Event "), 1);
}

TEST_F(GameEndTest, AnExitUnderWayIsNotStartedAgain) {
    // Stands for an exit that has already begun, so the two calls below count as the second and
    // the third.
    gameEnd.exitCount = 1;
    ExitProgram(1);  // returns at once
    // The second call leaves the engines alone, since stopping them is the business of the exit
    // already running.
    EXPECT_FALSE(wire.Stopped(firstEngine));
    EXPECT_THROW(ExitProgram(1), ProgramEnded) << "a third call ends the program at once";
}

}  // namespace
}  // namespace pavlor::test
