/*
 * Tests stepping through a recorded game, pausing, taking moves back, and the questions and orders
 * a user can give an engine. A game has three positions to keep apart: backwardMost, where the
 * record starts, currentPly, which is displayed, and forwardMost, where it ends. Who hears about a
 * step depends on the mode: an analysing or editing engine follows the display, an engine playing
 * a game does not, and a live examination is stepped by the server. BackwardInner and ForwardInner
 * take the ply to go to, not a number of steps. Most tests start from the same six-ply game and
 * compare the exact text sent.
 */
#include "controller/navigation.h"

#include <gtest/gtest.h>

#include "clocks/clocks.h"
#include "controller/comments.h"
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

class NavigationTest : public PlayTest {
  protected:
    // Six plies of a game entered in edit mode: 1. e4 e5 2. Nf3 Nc6 3. Bb5 a6.
    void EnterGame(GameMode mode) {
        // The moves are entered in edit mode and the wanted mode is assigned afterwards, so no
        // mode command runs. Clearing the wire and the animations then leaves only what the test
        // itself causes.
        gameMode = ModeEditGame;
        PlayMoves({"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6"});
        gameMode = mode;
        wire.Clear();
        frontEnd.animations.clear();
    }
};

TEST_F(NavigationTest, AnAnalysingEngineFollowsEveryStep) {
    EnterGame(ModeAnalysis);
    BackwardInner(3);
    EXPECT_EQ(gameRecord.currentPly, 3);
    EXPECT_EQ(wire.Take(firstEngine), "undo\nundo\nundo\n");
    ToEnd();
    EXPECT_EQ(gameRecord.currentPly, 6);
    // Going back needs one "undo" per ply, but going forward means leaving analysis, playing the
    // missing moves in force mode and starting analysis again.
    EXPECT_EQ(wire.Take(firstEngine), "exit\nforce\nb8c6\nf1b5\na7a6\nforce\nanalyze\n");
}

TEST_F(NavigationTest, BackToTheStartRestartsTheAnalysingEngine) {
    firstEngine.initText = "new\nrandom\n";
    firstEngine.wantsIcsHost = true;
    // Set although the first half expects no "setboard": the ordinary start position must not be
    // sent even to an engine that could take it.
    firstEngine.knowsSetboard = true;
    EnterGame(ModeAnalysis);
    ToStart();
    EXPECT_EQ(gameRecord.currentPly, 0);
    EXPECT_EQ(gameRecord.forwardMost, 6) << "the moves are kept for stepping forward";
    // Replaying the opening commands replaces the six undos.
    EXPECT_EQ(wire.Take(firstEngine), "new\nrandom\nics -\n")
        << "the start position needs no set-up and no undo";

    // A game that starts from a set-up position with Black to move.
    Restart();
    firstEngine.initText = "new\nrandom\n";
    firstEngine.knowsSetboard = true;
    gameMode = ModeEditGame;
    controller.blackMovesFirst = true;
    controller.fromSetupPosition = true;
    // Even plies have White to move, so a record that begins with Black to move has to start at
    // index 1, with position 0 lying before its beginning.
    gameRecord.backwardMost = gameRecord.currentPly = gameRecord.forwardMost = 1;
    CopyBoardSquares(gameRecord.positions[1], gameRecord.positions[0]);
    PlayMoves({"e7e5", "g1f3"});
    gameMode = ModeAnalysis;
    wire.Clear();
    ToStart();
    EXPECT_EQ(gameRecord.currentPly, 1);
    // "new" alone would leave White to move, so this time the board must follow, with "b" as the
    // side to move.
    EXPECT_EQ(wire.Take(firstEngine),
              "new\nrandom\nsetboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1\n");
}

// The commands are plain functions without arguments, so one loop can run them all.
struct ExamineCase {
    const char* name;
    void (*command)();
    const char* sent;  // to the server while examining live
};

TEST_F(NavigationTest, ExaminingOnTheServerStepsTheServersBoard) {
    const ExamineCase cases[] = {
        {"StepForward", StepForward, "$forward\r\n"},
        {"StepBackward", StepBackward, "$backward\r\n"},
        {"ToEnd", ToEnd, "$forward 999999\r\n"},
        {"ToStart", ToStart, "$backward 999999\r\n"},
        {"Revert", Revert, "$revert\r\n"},
    };
    for (const ExamineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        appSettings.internetChessServerMode = true;
        ServerPipe server;
        EnterGame(ModeIcsExamining);
        // Leaves three plies on either side, so stepping and jumping have room both ways. It moves
        // only the local display; the server text checked below comes from the command alone.
        BackwardInner(3);
        c.command();
        EXPECT_EQ(server.Take(), c.sent);
        EXPECT_EQ(gameRecord.currentPly, 3) << "the server's next board moves the display";
    }
}

TEST_F(NavigationTest, APausedExaminationStepsLocallyAndCatchesUpOnResume) {
    appSettings.internetChessServerMode = true;
    ServerPipe server;
    EnterGame(ModeIcsExamining);
    BackwardInner(2);
    PauseEvent();
    EXPECT_TRUE(controller.pauseActive);
    // Remembers where the game ended when the pause began. The two moves played next lengthen the
    // record to 8, but ToEnd must still stop at 6.
    EXPECT_EQ(navigation.pausedExamEnd, 6);
    PlayMoves({"b5a4", "g8f6"});  // the examined game goes on meanwhile
    EXPECT_EQ(gameRecord.forwardMost, 8);
    StepForward();
    // Two steps from ply 2 give 4, which also shows that the moves arriving during the pause did
    // not pull the display along.
    StepForward();
    EXPECT_EQ(gameRecord.currentPly, 4);
    ToEnd();
    EXPECT_EQ(gameRecord.currentPly, 6) << "not past the end known when pausing";
    EXPECT_EQ(server.Take(), "") << "nothing goes to the server while paused";
    // Set by hand here. Resuming must clear it and ask the server for its present board, since the
    // local steps may have left the display somewhere else.
    ics.examCatchUpPending = true;
    PauseEvent();
    EXPECT_FALSE(controller.pauseActive);
    EXPECT_FALSE(ics.examCatchUpPending);
    EXPECT_EQ(server.Take(), "$refresh\r\n");
}

TEST_F(NavigationTest, MachinePlayEnginesAreNotToldOfDisplayChanges) {
    EnterGame(ModeMachineBlack);
    StepBackward();
    StepBackward();
    StepForward();
    // 6 - 1 - 1 + 1 = 5. The record keeps all six plies and the engine hears nothing, because it
    // is still playing from the end of the game.
    EXPECT_EQ(gameRecord.currentPly, 5);
    EXPECT_EQ(gameRecord.forwardMost, 6);
    EXPECT_EQ(wire.Take(firstEngine), "");
}

TEST_F(NavigationTest, SteppingStopsAtBothEnds) {
    EnterGame(ModeEditGame);
    StepForward();
    EXPECT_EQ(gameRecord.currentPly, 6);
    ToStart();
    EXPECT_EQ(gameRecord.currentPly, 0);
    EXPECT_EQ(CountOf(wire.Take(firstEngine), "undo\n"), 6);
    // At ply 0 there is no last move, so a highlight is planted to show that a step back at the
    // start still removes it, with one redraw and no "undo".
    SetLastMoveHighlight(4, 1, 4, 3);
    int redraws = frontEnd.redraws;
    StepBackward();
    EXPECT_EQ(gameRecord.currentPly, 0);
    EXPECT_EQ(wire.Take(firstEngine), "");
    EXPECT_EQ(LastMoveHighlight().fromX, -1) << "only the highlight goes";
    EXPECT_EQ(frontEnd.redraws, redraws + 1);
    GotoPly(-5);
    // A target past the end is pulled in: the display stops at ply 6, the last one recorded.
    GotoPly(40);
    EXPECT_EQ(gameRecord.currentPly, 6);
}

TEST_F(NavigationTest, StepsAnimateTheMoveBetweenNeighbouringPositions) {
    EnterGame(ModeEditGame);
    StepBackward();  // a7a6 slides back
    ASSERT_EQ(frontEnd.animations.size(), 1u);
    // Stepping back plays the move in reverse, from a6 (rank index 5) to a7 (rank index 6).
    EXPECT_EQ(frontEnd.animations[0].fromY, 5);
    EXPECT_EQ(frontEnd.animations[0].toY, 6);
    frontEnd.animations.clear();
    GotoPly(2);  // back to the position after 1... e5: its move is shown arriving
    EXPECT_EQ(gameRecord.currentPly, 2);
    ASSERT_FALSE(frontEnd.animations.empty());
    // Only the final animation is examined, since a jump over several plies may produce others
    // before it.
    const Animation& last = frontEnd.animations.back();
    EXPECT_EQ(last.fromX, 4);
    EXPECT_EQ(last.fromY, 6);
    EXPECT_EQ(last.toY, 4);
    EXPECT_EQ(LastMoveHighlight().toY, 4);
}

TEST_F(NavigationTest, ACommentIsShownWithTheMoveItFollows) {
    EnterGame(ModeEditGame);
    // Comments are stored under the ply they follow: index 4 comes after 2... Nc6, and index 0 has
    // no move, so its title is plain "Comment".
    ReplaceComment(4, "Both knights out");
    ReplaceComment(0, "The start");
    BackwardInner(4);
    ASSERT_FALSE(frontEnd.commentPopups.empty());
    EXPECT_EQ(frontEnd.commentPopups.back(), "Comment on 2... Nc6|Both knights out");
    ToStart();
    EXPECT_EQ(frontEnd.commentPopups.back(), "Comment|The start");
    controller.matchInProgress = true;
    size_t shown = frontEnd.commentPopups.size();
    // Ply 4 has a comment that would otherwise pop up, so an unchanged count proves that a running
    // match holds it back.
    ForwardInner(4);
    EXPECT_EQ(frontEnd.commentPopups.size(), shown) << "not while a match runs";
}

TEST_F(NavigationTest, PausedMachinePlayCatchesUpOnResume) {
    EnterGame(ModeMachineWhite);  // the engine, White, is thinking
    PauseEvent();
    EXPECT_TRUE(controller.pauseActive);
    // Stands in for the engine's reply: after six plies it is White's turn, and White is the
    // engine. The record grows to 7 while the display stays at 6 until the pause ends.
    PlayMoves({"b5a4"});
    EXPECT_EQ(gameRecord.forwardMost, 7);
    EXPECT_EQ(gameRecord.currentPly, 6) << "the engine's move waits for the resume";
    PauseEvent();
    EXPECT_FALSE(controller.pauseActive);
    EXPECT_EQ(gameRecord.currentPly, 7);
}

TEST_F(NavigationTest, PauseNeedsAGameUnderWay) {
    gameMode = ModeMachineWhite;
    PauseEvent();
    EXPECT_FALSE(controller.pauseActive) << "no move yet";
    gameMode = ModeEditGame;
    PauseEvent();
    EXPECT_FALSE(controller.pauseActive);
}

struct RetractCase {
    GameMode mode;
    int plies;
    const char* error;
    int pliesAfter;
    const char* sent;
};

TEST_F(NavigationTest, RetractTakesBackTheUsersLastFullMove) {
    const char* moves[] = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6"};
    // Two plies go at once so that the user is on move again: 6 becomes 4 and 5 becomes 3. The
    // third row is the engine's turn and is refused with an error. In the last row only the engine
    // has moved, so there is nothing of the user's to take back and no error either.
    const RetractCase cases[] = {
        {ModeMachineBlack, 6, nullptr, 4, "remove\n"},
        {ModeMachineWhite, 5, nullptr, 3, "remove\n"},
        {ModeMachineBlack, 5, "Wait until your turn,\nor select Move Now", 5, ""},
        {ModeMachineWhite, 1, nullptr, 1, ""},
    };
    for (const RetractCase& c : cases) {
        Restart();
        frontEnd.errors.clear();
        gameMode = ModeEditGame;
        for (int i = 0; i < c.plies; ++i) PlayMoves({moves[i]});
        gameMode = c.mode;
        wire.Clear();
        RetractMove();
        EXPECT_EQ(gameRecord.forwardMost, c.pliesAfter) << c.mode << " " << c.plies;
        EXPECT_EQ(gameRecord.currentPly, c.pliesAfter);
        EXPECT_EQ(wire.Take(firstEngine), c.sent);
        if (c.error) {
            EXPECT_EQ(frontEnd.errors, std::vector<std::string>{c.error});
        }
    }
}

TEST_F(NavigationTest, RetractKeepsTheClocksOfThePositionReturnedTo) {
    EnterGame(ModeEditGame);
    // Taking back two plies from 6 returns to ply 4, so the clocks stored there are the ones that
    // must come back.
    gameRecord.whiteClockAt[4] = 123000;
    gameRecord.blackClockAt[4] = 77000;
    gameMode = ModeMachineBlack;
    RetractMove();
    EXPECT_EQ(whiteTimeLeft, 123000);
    EXPECT_EQ(blackTimeLeft, 77000);
}

TEST_F(NavigationTest, RetractNeverGoesBehindAPositionWithBlackToMove) {
    // A set-up position with Black to move starts the record at ply 1.
    gameRecord.backwardMost = gameRecord.currentPly = gameRecord.forwardMost = 1;
    gameRecord.positions[1] = standardStartPosition;
    gameMode = ModeEditGame;
    PlayMoves({"e7e5"});
    gameMode = ModeMachineBlack;
    RetractMove();
    // Only one ply was played after the start at 1. Taking back two would lead to ply 0, before
    // backwardMost, so nothing is removed.
    EXPECT_EQ(gameRecord.forwardMost, 2);
    EXPECT_GE(gameRecord.currentPly, gameRecord.backwardMost);
}

TEST_F(NavigationTest, RetractWhileCoachingGoesThroughBothEngines) {
    EnterGame(ModeEditGame);
    BackwardInner(4);
    gameMode = ModeMachineBlack;
    controller.coachMode = 1;
    wire.Clear();
    RetractMove();
    EXPECT_EQ(gameRecord.forwardMost, 4);
    // While coaching, the first engine follows the display, which stood at ply 4. It is first
    // brought forward to the end at 6 and then undone twice, whereas the second engine takes back
    // the full move with one "remove".
    EXPECT_EQ(wire.Take(firstEngine), "f1b5\na7a6\nundo\nundo\n");
    EXPECT_EQ(wire.Take(secondEngine), "remove\n");
}

TEST_F(NavigationTest, MoveNowAsksTheEngineOnMove) {
    EnterGame(ModeMachineBlack);  // White, the user, to move
    MoveNow();
    EXPECT_TRUE(frontEnd.SawError("It is your turn"));
    EXPECT_EQ(wire.Take(firstEngine), "");
    gameMode = ModeMachineWhite;
    MoveNow();
    EXPECT_EQ(wire.Take(firstEngine), "?\n");
    gameMode = ModeTwoMachines;
    // After the swap the second engine holds White, the side to move at ply 6, so the order must
    // go to it alone.
    std::swap(firstEngine.colorCommand, secondEngine.colorCommand);
    MoveNow();
    EXPECT_EQ(wire.Take(secondEngine), "?\n");
    EXPECT_EQ(wire.Take(firstEngine), "");
}

struct AskCase {
    GameMode mode;
    int plies;
    const char* error;  // null: the question goes to the engine
};

TEST_F(NavigationTest, HintsAndBookMovesOnlyOnTheUsersTurn) {
    // The question is allowed when the user is to move: at ply 0 against a Black engine, at ply 1
    // against a White one. Edit mode refuses hints, though the second table shows that it accepts
    // book requests.
    const AskCase hints[] = {
        {ModeMachineBlack, 0, nullptr},         {ModeMachineBlack, 1, "Wait until your turn"},
        {ModeMachineWhite, 1, nullptr},         {ModeBeginning, 0, nullptr},
        {ModeEditGame, 0, "No hint available"},
    };
    for (const AskCase& c : hints) {
        Restart();
        frontEnd.errors.clear();
        gameMode = ModeEditGame;
        if (c.plies) PlayMoves({"e2e4"});
        gameMode = c.mode;
        wire.Clear();
        HintCommand();
        EXPECT_EQ(wire.Take(firstEngine), c.error ? "" : "hint\n") << c.mode;
        // The flag marks an answer still to come, so it must stay false when nothing was asked.
        EXPECT_EQ(controller.hintPending, c.error == nullptr);
        if (c.error) {
            EXPECT_EQ(frontEnd.errors, std::vector<std::string>{c.error});
        }
    }
    const AskCase books[] = {
        {ModeMachineBlack, 1, "Wait until your turn"},
        {ModeMachineBlack, 0, nullptr},
        {ModeEditGame, 1, nullptr},
    };
    for (const AskCase& c : books) {
        Restart();
        frontEnd.errors.clear();
        gameMode = ModeEditGame;
        if (c.plies) PlayMoves({"e2e4"});
        gameMode = c.mode;
        wire.Clear();
        BookCommand();
        EXPECT_EQ(wire.Take(firstEngine), c.error ? "" : "bk\n") << c.mode;
        EXPECT_EQ(controller.bookPending, c.error == nullptr);
    }
}

TEST_F(NavigationTest, TruncateDropsTheResultWithTheMoves) {
    EnterGame(ModeEditGame);
    BackwardInner(2);
    currentTags.result = ResultWhiteWins;
    currentTags.resultDetails = "Black resigns";
    TruncateGameCommand();
    EXPECT_EQ(gameRecord.forwardMost, 2);
    EXPECT_EQ(currentTags.result, ResultUnfinished);
    EXPECT_FALSE(currentTags.resultDetails.has_value());
    // Truncating an ended game also reopens it for editing, since its final position is gone.
    gameMode = ModeEndOfGame;
    BackwardInner(1);
    TruncateGameCommand();
    EXPECT_EQ(gameMode, ModeEditGame);
    EXPECT_EQ(gameRecord.forwardMost, 1);
}

TEST_F(NavigationTest, RevertOnlyWhileExaminingLive) {
    gameMode = ModeEditGame;
    Revert();
    gameMode = ModeIcsExamining;
    controller.pauseActive = true;
    Revert();
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments. Errors are kept in order, so the list shows which refusal came from which call.
    EXPECT_EQ(frontEnd.errors, (std::vector<std::string>{"You are not examining a game",
                                                         "You can't revert while pausing"}));
}

TEST_F(NavigationTest, TheCommentEditorNamesTheMove) {
    EnterGame(ModeEditGame);
    ReplaceComment(3, "A classic");
    BackwardInner(3);
    EditCommentCommand();
    BackwardInner(0);
    EditCommentCommand();
    // An entry holds the ply, the title and the present text. Ply 3 is White's second move, hence
    // "2. Nf3"; ply 0 has neither a move to name nor a comment.
    EXPECT_EQ(frontEnd.commentEditors,
              (std::vector<std::string>{"3|Edit comment on 2. Nf3|A classic", "0|Edit comment|"}));
    // Replacing a comment with empty text is how it is deleted.
    ReplaceComment(3, "");
    EXPECT_TRUE(gameRecord.comments[3].empty());
}

}  // namespace
}  // namespace pavlor::test
