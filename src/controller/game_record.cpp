// The game record: appending plies, showing them, and going back to an empty game.
#include "controller/game_record.h"

#include <algorithm>
#include <cstring>

#include "chess/rules.h"
#include "clocks/clocks.h"
#include "controller/game_end.h"
#include "controller/user_move.h"
#include "engines/analysis.h"
#include "engines/engine_output.h"
#include "engines/engine_state.h"
#include "frontend/debug_log.h"
#include "frontend/services.h"
#include "ics/ics_state.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"

namespace pavlor {

GameRecord gameRecord;
ControllerState controller;

void ResetControllerForTest() {
    // A fresh GameRecord has blank boards, so the start position must be put in afterwards.
    gameRecord = GameRecord{};
    gameRecord.positions[0] = standardStartPosition;
    controller = ControllerState{};
}

// The count of numbers read decides: "5" gives 300000 ms and "2:12" gives 132000 ms, while null or
// empty text leaves the clock settings alone. An increment of 2 sets incrementMs to 2000 and
// periodMoves to 0; an increment of -1 with 40 moves sets them to 0 and 40, so the two kinds of
// time control never mix.
bool ParseTimeControlText(const char* text, int increment, int movesPerSession) {
    int minutes = 0, seconds = 0;
    int fields = text ? std::sscanf(text, "%d:%d", &minutes, &seconds) : 0;
    if (fields != 1 && fields != 2) return false;
    baseTimeMs = minutes * 60000L + (fields == 2 ? seconds * 1000L : 0);
    if (increment >= 0) {
        incrementMs = increment * 1000L;
        periodMoves = 0;
    } else {
        incrementMs = 0;
        periodMoves = movesPerSession;
    }
    return true;
}

namespace {
// Writes a move as squares and a newline: file 4, rank 1 to file 4, rank 3 becomes "e2e4\n". For a
// drop fromFile holds the piece code, not a file, and a knight dropped on f3 becomes "N@f3\n". The
// longest text, a promotion such as "e7e8q\n", takes six of the eight characters. A short buffer
// cuts the text but still ends it with a zero.
void WriteMoveText(char* out, size_t size, int fromFile, int fromRank, int toFile, int toRank,
                   char promoChar) {
    // Composed by hand and copied as snprintf would: this runs for every recorded move.
    char text[8];
    size_t length = 0;
    if (fromRank == DropRank) {
        char piece = PieceLetter(static_cast<PieceCode>(fromFile));
        if (piece >= 'a' && piece <= 'z') piece = static_cast<char>(piece - 'a' + 'A');
        text[length++] = piece;
        text[length++] = '@';
    } else {
        text[length++] = static_cast<char>('a' + fromFile);
        text[length++] = static_cast<char>('1' + fromRank);
    }
    text[length++] = static_cast<char>('a' + toFile);
    text[length++] = static_cast<char>('1' + toRank);
    if (fromRank != DropRank && promoChar != 0 && promoChar != 'x') text[length++] = promoChar;
    text[length++] = '\n';
    if (size == 0) return;
    length = std::min(length, size - 1);
    std::memcpy(out, text, length);
    out[length] = 0;
}

// A promotion given without a letter is played as a queen; its SAN names the queen, so that the
// game text reads back (and reads elsewhere) as the move that was played.
char SanPromotionLetter(const BoardSquares& board, int fromFile, int fromRank, int toRank,
                        char promoChar) {
    // Drops return here because their fromRank is a marker, not a row of the board. Both 0 and 'x'
    // stand for a promotion without a letter.
    if ((promoChar != 0 && promoChar != 'x') || fromRank == DropRank) return promoChar;
    PieceCode piece = board[fromRank][fromFile];
    bool promotes = (piece == WhitePawn && toRank == 7) || (piece == BlackPawn && toRank == 0);
    return promotes ? 'q' : promoChar;
}

// Position ply + 1 must already hold the board after the move, since the check or mate mark is
// judged there, while the move itself is read from the board before it.
void WriteSanText(int ply, int fromFile, int fromRank, int toFile, int toRank, char promoChar) {
    char san[16] = {};
    // The rule functions put back every square they try, so they work on the record itself.
    BoardSquares& before = gameRecord.positions[ply];
    promoChar = SanPromotionLetter(before, fromFile, fromRank, toRank, promoChar);
    MoveToSan(before, RuleFlagsForPly(ply), EpAnyFile, fromRank, fromFile, toRank, toFile,
              promoChar, san);
    MateState state =
        GetMateState(gameRecord.positions[ply + 1], RuleFlagsForPly(ply + 1), EpAnyFile);
    const char* mark = state == InCheck ? "+" : state == Checkmate ? "#" : "";
    // As snprintf would write it, without its cost on every move.
    char* text = gameRecord.sanText[ply].data();
    std::size_t length = 0;
    // Stopping at length + 1 keeps one place for the closing zero, so at most 63 of the 64
    // characters are text.
    for (const char* part : {static_cast<const char*>(san), mark})
        for (; *part && length + 1 < std::size(gameRecord.sanText[ply]); ++part)
            text[length++] = *part;
    text[length] = 0;
}
}  // namespace

// Appends at the end of the record without touching currentPly or the clocks; ShowRecordedMove
// does that afterwards. The new position and comment go to index next, but the move's texts to
// next - 1, the position it starts from. With MAX_MOVES at 1000 the last usable index is 999.
void RecordMove(int fromFile, int fromRank, int toFile, int toRank, char promoChar) {
    int next = gameRecord.forwardMost + 1;
    if (next >= MAX_MOVES) {
        ShowFatalError("Game too long; increase MAX_MOVES and recompile", 0, 1);
        return;  // an exit already under way: the record stays as it is
    }
    gameRecord.forwardMost = next;
    // The slot may still hold the comment of a line that was cut off earlier.
    gameRecord.comments[next].clear();
    CopyBoardSquares(gameRecord.positions[next], gameRecord.positions[next - 1]);
    ApplyMoveToBoard(fromRank, fromFile, toRank, toFile, promoChar, gameRecord.positions[next],
                     currentTags.variant);
    // A game that goes on has no result, so one left from before is dropped.
    currentTags.result = ResultUnfinished;
    currentTags.resultDetails.reset();
    WriteMoveText(gameRecord.moveText[next - 1].data(), MoveTextSize, fromFile, fromRank, toFile,
                  toRank, promoChar);
    WriteSanText(next - 1, fromFile, fromRank, toFile, toRank, promoChar);
}

namespace {
// Outside file replay only a pause suppresses the drawing. In replay, a match or a zero delay does
// so too, because the moves follow each other without a stop.
bool InstantDisplay() {
    if (gameMode != ModePlayFromFile) return controller.pauseActive;
    return controller.matchInProgress || (appSettings.timeDelay == 0 && !controller.pauseActive);
}

void FillHistory() {
    TheFrontEnd().FillHistoryWindow(gameRecord.backwardMost, gameRecord.forwardMost,
                                    gameRecord.currentPly - 1);
}
}  // namespace

void ShowRecordedMove(int fromFile, int fromRank, int toFile, int toRank) {
    bool instant = InstantDisplay();
    int last = gameRecord.forwardMost;
    // While paused the board stays where the user left it, so currentPly is not advanced; the
    // clocks below are still passed on and stored.
    if (!controller.pauseActive || gameMode == ModePlayFromFile || gameMode == ModeAnalyzeFile) {
        if (!instant) {
            // Sliding the piece makes sense only when the board shows the position just before
            // this move.
            if (last == gameRecord.currentPly + 1)
                AnimatePieceMove(gameRecord.positions[last - 1], fromFile, fromRank, toFile,
                                 toRank);
            if (appSettings.highlightLastMove)
                SetLastMoveHighlight(fromFile, fromRank, toFile, toRank);
        }
        gameRecord.currentPly = last;
    }
    // The clock is passed on before the times are stored, so that index last holds the times after
    // the move.
    PassClockAfterMove();
    gameRecord.whiteClockAt[last] = whiteTimeLeft;
    gameRecord.blackClockAt[last] = blackTimeLeft;
    if (instant) return;
    ShowMoveWithThinking(gameRecord.currentPly - 1);
    RedrawBoard(false, &gameRecord.positions[gameRecord.currentPly]);
    FillHistory();
}

void ResetGameRecord(bool redraw) {
    gameRecord.backwardMost = gameRecord.forwardMost = gameRecord.currentPly = 0;
    if (currentTags.variant == VariantTwoKings) {
        gameRecord.positions[0] = twoKingsStartPosition;
        // The flag tells the engine set-up that this game does not begin from the usual position
        // and has to be sent.
        controller.fromSetupPosition = true;
    } else {
        gameRecord.positions[0] = standardStartPosition;
    }
    if (redraw) RedrawBoard(false, &gameRecord.positions[gameRecord.currentPly]);
}

namespace {
void ClearControllerFlags() {
    controller.pauseActive = controller.blackMovesFirst = controller.fromSetupPosition = false;
    controller.whiteFlagFell = controller.blackFlagFell = false;
    controller.hintPending = controller.bookPending = false;
    firstEngine.thinkingPossible = secondEngine.thinkingPossible = false;
    thinkingLine.clear();
    ponderMoveText.clear();
    ics.examCatchUpPending = ics.moveSentToIcs = ics.clockPausedByIcs = false;
    controller.firstMovePending = true;
}

void ClearGameState() {
    ClearGameTags(currentTags);
    // The variant comes from the settings again after the tags are cleared, and ResetGameRecord
    // later picks the start position by it.
    currentTags.variant = VariantFromName(appSettings.variant.c_str());
    ics.moveListState = 0;
    ics.icsGameNumber = -1;
    ics.whiteHoldings.clear();
    ics.blackHoldings.clear();
    ClearThinkingStats();
    ClearBoardInteraction();
    ClearLastMoveHighlight();
    ClearPremoveHighlight();
    SetFlipView(appSettings.flipView);
    premove.premovePending = false;
    clocks.lowTimeAlarmDone = false;
}

void RestartFirstEngine() {
    if (appSettings.noChessProgram) return;
    // An engine that was kept is still running and only needs InitEngine; one that quit in
    // GameEnds is started first.
    if (!firstEngine.process) StartEngine(firstEngine);
    InitEngine(firstEngine);
}
}  // namespace

// The order matters. GameEnds runs while gameMode still names the old game, so that its engines
// are wound down properly, and only then does ModeBeginning replace it. ResetGameRecord follows
// ClearControllerFlags because it may set fromSetupPosition again. The match fields are left
// alone, since StartNextMatchGame resets between games.
void Reset(bool redraw) {
    DebugLog("Reset(%d): gameMode %d\n", redraw ? 1 : 0, static_cast<int>(gameMode));
    ClearControllerFlags();
    ClearGameState();
    GameEnds(NoResult, nullptr, EndByUser);
    gameMode = ModeBeginning;
    ShowModeInMenu();
    ResetGameRecord(redraw);
    for (std::string& comment : gameRecord.comments) comment.clear();
    SetClocksToStart();
    // The times of ply 0 can be stored only after the clocks have been set.
    gameRecord.whiteClockAt[0] = whiteTimeLeft;
    gameRecord.blackClockAt[0] = blackTimeLeft;
    RestartFirstEngine();
    ShowTitle("");
    ShowMessage("", "");
    FillHistory();
    // Cleared after GameEnds, which reads coachMode to decide whether analysis has to be left.
    controller.coachMode = 0;
}

}  // namespace pavlor
