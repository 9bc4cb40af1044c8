/*
 * Takes one board line from the chess server into the game record and on to the engine, the clocks
 * and the display. ReadBoardLine carries one BoardLine through the steps; the early ones can end
 * the work by returning false, the later ones rely on the position already stored at the line's
 * ply. The steps share gameRecord, gameMode, ics and controller, so their order matters: the
 * move's text needs the positions before and after it, and the engine needs that text. Between
 * lines, board12 remembers which ply was shown last, which decides whether a move is animated.
 */
#include "ics/board12.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "chess/rules.h"
#include "chess/text_helpers.h"
#include "clocks/clocks.h"
#include "controller/game_record.h"
#include "controller/modes.h"
#include "controller/navigation.h"
#include "controller/user_move.h"
#include "engines/analysis.h"
#include "engines/engine_state.h"
#include "frontend/debug_log.h"
#include "frontend/services.h"
#include "ics/connection.h"
#include "ics/ics_state.h"
#include "ics/zippy.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"

namespace pavlor {

Board12State board12;

namespace {
constexpr int RelationKeepMode = -4;
constexpr int RelationIsolated = -3;

// Working state of one line. The ply and relation come from the fields but are replaced for a move
// list's start, newMode can still change in StartNewGame, and oldForwardMost is the record's end
// before this board was placed. haveMove stays false unless StoreMoveTexts could parse the move.
struct BoardLine {
    Board12Fields f;
    int ply = 0;
    int relation = 0;
    GameMode newMode = ModeIcsIdle;
    bool newGame = false;
    int oldForwardMost = 0;
    ParsedMove move;  // the previous move, when field 22 names one
    bool haveMove = false;
};

bool WhiteToMove(const BoardLine& b) {
    return b.f.toMove != 'B';
}

bool PlayingMode(GameMode m) {
    return m == ModeIcsPlayingWhite || m == ModeIcsPlayingBlack;
}

// Relation 1 has our side to move and -1 the opponent's, so our colour follows from the side to
// move. Successive boards of one game thus agree: 1 with W and -1 with B both give
// ModeIcsPlayingWhite. An isolated position falls to the default.
GameMode ModeOfRelation(const BoardLine& b) {
    switch (b.relation) {
        case 2:
            return ModeIcsExamining;
        case 1:
            return WhiteToMove(b) ? ModeIcsPlayingWhite : ModeIcsPlayingBlack;
        case -1:
            return WhiteToMove(b) ? ModeIcsPlayingBlack : ModeIcsPlayingWhite;
        case 0:
        case -2:
            return ModeIcsObserving;
        case RelationKeepMode:
            return gameMode;
        default:
            return ModeIcsIdle;
    }
}

void RequestMoveList(int gameNumber) {
    ics.moveListState = 1;
    IcsSend((ics.icsCommandPrefix + "moves " + std::to_string(gameNumber) + "\n").c_str());
}

// Step 4: a board inside a move list is the list's start position. False: nothing more to do.
bool TakeMoveListStart(BoardLine& b) {
    // States 2 and 3 take the board as the list's start, 4 reports an error and ends the
    // gathering, 5 drops the board silently, and other states let it through as an ordinary board.
    int state = ics.moveListState;
    if (state == 4) {
        ShowError("Error gathering move list: extra board", 0);
        ics.moveListState = 0;
        return false;
    }
    if (state == 5) return false;
    if (state != 2 && state != 3) return true;
    // With the current game number and mode put in, TakeGameAndPosition sees the same game and
    // does not reset the record in the middle of a list.
    b.f.gameNumber = ics.icsGameNumber;
    b.ply = 0;
    // Even plies have White to move and odd ones Black, so a start with Black to move belongs at
    // ply 1. The record's marks are raised to match, as this board does not fill ply 0.
    if (!WhiteToMove(b)) {
        b.ply = 1;
        controller.blackMovesFirst = controller.fromSetupPosition = true;
        GameRecord& r = gameRecord;
        if (r.forwardMost < 1) r.forwardMost = 1;
        if (r.backwardMost < 1) r.backwardMost = 1;
        if (r.currentPly < 1) r.currentPly = 1;
    }
    b.relation = RelationKeepMode;
    b.newMode = gameMode;
    return true;
}

std::string EventOfNewGame(int gameNumber) {
    if (gameNumber != ics.announcedGameNumber) return "ICS game";
    std::string description = ics.announcedGameDescription;
    if (!description.empty() && description.back() == '.') description.pop_back();
    return "ICS " + description;
}

// The remembered pair may name the players in the opposite colours; the ratings are then swapped
// so that each stays with its player. The names are cleared even without a match, so that old
// ratings do not reach a later game.
void TakeRememberedRatings(const Board12Fields& f) {
    bool straight = ics.pendingWhite == f.white && ics.pendingBlack == f.black;
    bool crossed = ics.pendingWhite == f.black && ics.pendingBlack == f.white;
    if (straight || crossed) {
        currentTags.whiteRating = straight ? ics.pendingWhiteRating : ics.pendingBlackRating;
        currentTags.blackRating = straight ? ics.pendingBlackRating : ics.pendingWhiteRating;
        DebugLog("Remembered ratings: W %d, B %d\n", currentTags.whiteRating,
                 currentTags.blackRating);
    }
    ics.pendingWhite.clear();
    ics.pendingBlack.clear();
}

void FillNewGameTags(const Board12Fields& f) {
    std::string event = EventOfNewGame(f.gameNumber);
    currentTags.event = event;
    currentTags.site = appSettings.internetChessServerHost;
    currentTags.date = PgnDateToday();
    currentTags.round = "-";
    currentTags.white = f.white;
    currentTags.black = f.black;
    // The fields give seconds and minutes, the clocks count milliseconds: 5 minutes with 3 seconds
    // become 300000 and 3000.
    incrementMs = f.incrementSeconds * 1000L;
    periodMoves = 0;
    baseTimeMs = f.initialMinutes * 60000L;
    currentTags.timeControl = TimeControlTagText();
    currentTags.variant = VariantFromName(event.c_str());
    TakeRememberedRatings(f);
}

void StartNewGame(BoardLine& b) {
    b.newGame = true;
    // Reset runs before the mode, game number, tags and list request are set, so that it cannot
    // undo them.
    if (gameMode != ModeBeginning) Reset(false);
    if (appSettings.autoRaiseBoard) RaiseMainWindow();
    board12.lastShownPly = -1;
    // Game number -1 is shown in idle mode. A game joined after its start needs its earlier moves,
    // hence the request for a ply above 0; for an examined game at ply 0, PlaceInRecord makes the
    // request.
    if (b.f.gameNumber == -1)
        b.newMode = ModeIcsIdle;
    else if (b.ply > 0 && b.newMode != ModeIcsIdle && appSettings.getMoveList)
        RequestMoveList(b.f.gameNumber);
    bool flipped = appSettings.autoFlipView ? b.newMode == ModeIcsPlayingBlack || b.f.flip != 0
                                            : appSettings.flipView;
    SetFlipView(flipped);
    gameMode = b.newMode;
    ShowModeInMenu();
    ics.icsGameNumber = b.f.gameNumber;
    FillNewGameTags(b.f);
    if (appSettings.quietPlay && PlayingMode(b.newMode)) {
        IcsSend(ics.icsCommandPrefix.c_str());
        IcsSend("set shout 0\n");
    }
}

void KeepNames(const Board12Fields& f) {
    if (currentTags.white != f.white) currentTags.white = f.white;
    if (currentTags.black != f.black) currentTags.black = f.black;
}

void StoreBoard(const BoardLine& b) {
    // ReadFields has limited the ply to 0 through MAX_MOVES - 1, and the index here relies on
    // that. The text begins with the top rank and uses nine characters a rank, eight squares and a
    // separator, while the record has the bottom rank at 0. Character 13 is row 1, file 4 and
    // lands in board[6][4].
    BoardSquares& board = gameRecord.positions[static_cast<size_t>(b.ply)];
    for (int row = 0; row < 8; ++row)
        for (int file = 0; file < 8; ++file)
            board[7 - row][file] = PieceFromLetter(b.f.board[row * 9 + file]);
    if (b.ply == 0) controller.fromSetupPosition = !BoardsEqual(board, standardStartPosition);
}

// Step 11. False when the board only moves the end of a paused examination.
bool PlaceInRecord(const BoardLine& b) {
    GameRecord& r = gameRecord;
    int m = b.ply, f = r.forwardMost;
    if (b.newGame) {
        r.currentPly = r.backwardMost = r.forwardMost = m;
        if (gameMode == ModeIcsExamining && m == 0) RequestMoveList(b.f.gameNumber);
        return true;
    }
    // The board extends the record by one ply, repeats its end or goes back inside it. With the
    // end at 10, ply 11 adds a move, while ply 8 makes 8 the new end, as after a takeback.
    if (m == f + 1 || m == f || (r.backwardMost <= m && m < f)) {
        r.forwardMost = m;
        // During a pause the displayed ply holds still, unless the record now ends at or before
        // it.
        if (!(controller.pauseActive && m >= r.currentPly)) r.currentPly = m;
        return true;
    }
    if (controller.pauseActive && gameMode == ModeIcsExamining) {
        ics.examCatchUpPending = true;
        // A list's Black-first start may have raised the record past the paused end.
        r.forwardMost = std::max(navigation.pausedExamEnd, r.currentPly);
        return false;
    }
    // The board does not join on to the record, so the record starts afresh at this ply with
    // nothing before it.
    r.currentPly = r.backwardMost = r.forwardMost = m;
    if (gameMode == ModeIcsExamining && m > 0 && appSettings.getMoveList)
        RequestMoveList(b.f.gameNumber);
    return true;
}

void StoreClocks(const BoardLine& b) {
    whiteTimeLeft = b.f.whiteSeconds * 1000L;
    blackTimeLeft = b.f.blackSeconds * 1000L;
    gameRecord.whiteClockAt[static_cast<size_t>(b.ply)] = whiteTimeLeft;
    gameRecord.blackClockAt[static_cast<size_t>(b.ply)] = blackTimeLeft;
}

void SetText(std::array<char, SanTextSize>& out, const std::string& text) {
    std::snprintf(out.data(), out.size(), "%s", text.c_str());
}

// Files and ranks count from 0, so file 4, rank 1 to file 4, rank 3 gives "e2e4". The newline is
// part of the text.
std::string CoordinateText(const ParsedMove& m) {
    char text[16];
    char toFile = static_cast<char>('a' + m.toFile), toRank = static_cast<char>('1' + m.toRank);
    // For a drop, fromFile holds the piece code instead of a file.
    if (m.fromRank == DropRank) {
        char piece = UpperCaseChar(PieceLetter(static_cast<PieceCode>(m.fromFile)));
        std::snprintf(text, sizeof text, "%c@%c%c\n", piece, toFile, toRank);
    } else if (m.promoChar != 0 && m.promoChar != 'x') {
        std::snprintf(text, sizeof text, "%c%c%c%c%c\n", 'a' + m.fromFile, '1' + m.fromRank, toFile,
                      toRank, m.promoChar);
    } else {
        std::snprintf(text, sizeof text, "%c%c%c%c\n", 'a' + m.fromFile, '1' + m.fromRank, toFile,
                      toRank);
    }
    return text;
}

// Needs the positions at ply and ply + 1 already stored: the first to write the move, the second
// to see whether it gives check or mate.
std::string SanOfMove(int ply, const ParsedMove& m) {
    char san[16] = {};
    BoardSquares before = gameRecord.positions[static_cast<size_t>(ply)];
    MoveToSan(before, RuleFlagsForPly(ply), EpAnyFile, m.fromRank, m.fromFile, m.toRank, m.toFile,
              m.promoChar, san);
    BoardSquares after = gameRecord.positions[static_cast<size_t>(ply + 1)];
    MateState state = GetMateState(after, RuleFlagsForPly(ply + 1), EpAnyFile);
    return std::string(san) + (state == InCheck ? "+" : state == Checkmate ? "#" : "");
}

// Step 14: the texts of the move that led to this board.
void StoreMoveTexts(BoardLine& b) {
    // The move at index ply leads from position ply to ply + 1. The caller keeps out boards at ply
    // 0, for which this would be -1.
    int ply = b.ply - 1;
    auto& san = gameRecord.sanText[static_cast<size_t>(ply)];
    auto& coordinate = gameRecord.moveText[static_cast<size_t>(ply)];
    const Board12Fields& f = b.f;
    // An empty coordinate text marks a move that could not be parsed; FeedEngine tests for it.
    coordinate[0] = '\0';
    // The position before the move is not in the record, so the move cannot be parsed and the
    // server's text is kept. This is the case for the first board of a game joined at ply 20.
    if (b.ply <= gameRecord.backwardMost) {
        SetText(san, f.algebraicMove + " " + f.moveTime);
        return;
    }
    b.haveMove = ParseMoveText(f.algebraicMove.c_str(), ply, b.move);
    if (b.haveMove) {
        SetText(san, SanOfMove(ply, b.move) + " " + f.moveTime);
        std::snprintf(coordinate.data(), coordinate.size(), "%s", CoordinateText(b.move).c_str());
    } else if (f.algebraicMove == "none") {
        gameRecord.backwardMost = b.ply;
        // A pause may have held the display back; it cannot stay before the record's start.
        gameRecord.currentPly = std::max(gameRecord.currentPly, b.ply);
        controller.fromSetupPosition = true;
        san[0] = '\0';
    } else {
        SetText(san, f.algebraicMove + " " + f.moveTime);
    }
}

// Works once per firstMovePending: the flag is cleared before sending, so later moves go to the
// engine without another "go".
void SendGoAfterMove(EngineState& engine) {
    if (!controller.firstMovePending) return;
    controller.firstMovePending = false;
    if (engine.wantsColors)
        SendToEngine(gameMode == ModeIcsPlayingWhite ? "white\ngo\n" : "black\ngo\n", engine);
    else
        SendToEngine("go\n", engine);
    engine.thinkingPossible = true;
}

// Step 15: the automatic player's engine hears the move.
void FeedEngine(const BoardLine& b) {
    const GameRecord& r = gameRecord;
    // A new game's first board, a takeback and a repeated board bring no new move. This compares
    // with the old end because PlaceInRecord has already moved the current one.
    if (!appSettings.zippyPlay || b.newGame || b.ply <= b.oldForwardMost) return;
    // While the record does not reach back to ply 0, the engine would get a move without those
    // before it.
    if (appSettings.getMoveList && r.backwardMost != 0) return;
    // At an even ply White is to move, so Black has just moved; when playing White, that was the
    // opponent.
    bool opponentMoved = (gameMode == ModeIcsPlayingWhite && b.ply % 2 == 0) ||
                         (gameMode == ModeIcsPlayingBlack && b.ply % 2 == 1);
    bool watching = gameMode == ModeIcsObserving || gameMode == ModeIcsExamining;
    if (!opponentMoved && !watching) return;
    if (MoveTextAt(b.ply - 1)[0] == '\0') {
        ShowError("Couldn't parse move \"" + b.f.algebraicMove + "\" from ICS", 0);
        return;
    }
    EngineState& engine = firstEngine;
    // The engine gets the clock times first, then the move, then "go" if it is still waiting for
    // its first one.
    if (opponentMoved && engine.timeMode != 0)
        SendClockTimes(engine, gameMode == ModeIcsPlayingWhite);
    SendMoveToEngine(b.ply - 1, engine);
    if (opponentMoved) SendGoAfterMove(engine);
}

// Step 16.
void ShowLastMove(const BoardLine& b) {
    if (b.ply == 0 || premovePending || controller.pauseActive || !b.haveMove) return;
    const ParsedMove& m = b.move;
    // Animation needs the position just before the move on display, and a move sent from here is
    // left out. ShowNewPosition updates lastShownPly, so it must run after this.
    if (!ics.moveSentToIcs && board12.lastShownPly == b.ply - 1)
        AnimatePieceMove(gameRecord.positions[static_cast<size_t>(b.ply - 1)], m.fromFile,
                         m.fromRank, m.toFile, m.toRank);
    if (appSettings.highlightLastMove)
        SetLastMoveHighlight(m.fromFile, m.fromRank, m.toFile, m.toRank);
}

// Step 17.
void KeepClocksRunning(const BoardLine& b) {
    controller.whiteFlagFell = controller.blackFlagFell = false;
    appSettings.clockMode = b.f.initialMinutes != 0 || b.f.incrementSeconds != 0;
    // 0 stops the clocks and 1 releases them; another value, such as the default 2 of a line
    // without this field, keeps the earlier paused state.
    if (b.f.clockRuns == 0) {
        ics.clockPausedByIcs = true;
        HaltClocks();
    } else if (b.f.clockRuns == 1) {
        ics.clockPausedByIcs = false;
    }
    // Nobody's clock runs in an examined game or an isolated position.
    bool examined = b.relation == -2 || b.relation == 2;
    if (gameMode == ModeIcsIdle || examined || ics.clockPausedByIcs)
        ShowBothClocks();
    else
        RunClockOfMover();
}

// Step 18: the holdings line gives the title of games with pieces in hand.
void ShowBoardTitle(const Board12Fields& f) {
    if (currentTags.variant == VariantBughouse || currentTags.variant == VariantCrazyhouse) return;
    // The scanner limits each name to 127 characters, so both names and the four numbers fit.
    char title[512];
    const char* format = CompactTitles() ? "%s(%d) %s(%d) {%d %d}" : "%s (%d) vs. %s (%d) {%d %d}";
    std::snprintf(title, sizeof title, format, f.white.c_str(), f.whiteStrength, f.black.c_str(),
                  f.blackStrength, f.initialMinutes, f.incrementSeconds);
    ShowTitle(title);
}

// Step 19.
void ShowNewPosition(const BoardLine& b) {
    // Returning here also leaves lastShownPly at the ply that is still on display.
    if (controller.pauseActive) return;
    int current = gameRecord.currentPly;
    if (appSettings.premove) {
        bool ourTurn = (gameMode == ModeIcsPlayingWhite && current % 2 == 0) ||
                       (gameMode == ModeIcsPlayingBlack && current % 2 == 1);
        if (!premovePending || ourTurn) ClearPremoveHighlight();
    }
    RedrawBoard(false, &gameRecord.positions[static_cast<size_t>(current)]);
    board12.lastShownPly = current;
    ShowMoveWithThinking(b.ply - 1);
    if (appSettings.ringBellAfterMoves && !ics.moveSentToIcs) PlayMoveSound();
}

bool ReadFields(const char* text, BoardLine& b) {
    DebugLog("Parsing board: %s\n", text);
    // A board field of the wrong length shifts the side to move out of its place.
    if (ScanBoard12(text, b.f) < 22 || (b.f.toMove != 'W' && b.f.toMove != 'B')) {
        ShowError(std::string("Failed to parse board string:\n\"") + text + "\"", 0);
        return false;
    }
    // Move 1 gives ply 0 with White to move and 1 with Black; move 12 with Black to move gives 23.
    // The result indexes the record's arrays, so values outside them are refused below.
    long ply = 2L * b.f.moveNumber - 2 + (WhiteToMove(b) ? 0 : 1);
    if (ply > MAX_MOVES - 1) {
        ShowFatalError("Game too long; increase MAX_MOVES and recompile", 0, 1);
        return false;
    }
    if (ply < 0) {
        ShowError(std::string("Failed to parse board string:\n\"") + text + "\"", 0);
        return false;
    }
    b.ply = static_cast<int>(ply);
    b.relation = b.f.relation;
    // Relations 0 and -2 give the same mode; the difference is that KeepClocksRunning runs no
    // clock for -2.
    if (b.f.gameNumber == -1 && b.relation == 0) b.relation = -2;
    b.newMode = ModeOfRelation(b);
    return true;
}

// Steps 5 to 10; false when the board ends there.
bool TakeGameAndPosition(BoardLine& b) {
    // A change of mode counts as a new game even under the same number, for example when a played
    // game is then examined. An isolated position starts anew each time.
    bool sameGame = b.f.gameNumber == ics.icsGameNumber && b.newMode == gameMode &&
                    b.relation != RelationIsolated;
    if (sameGame)
        KeepNames(b.f);
    else
        StartNewGame(b);
    if (gameMode == ModeIcsExamining && !b.newGame) {
        currentTags.result = ResultUnfinished;
        currentTags.resultDetails.reset();
    }
    // Once a paused examination is marked for catching up, its boards are dropped until the flag
    // is cleared.
    if (ics.examCatchUpPending) return false;
    if (controller.pauseActive && gameMode == ModeIcsExamining &&
        b.ply <= navigation.pausedExamEnd) {
        ics.examCatchUpPending = true;
        gameRecord.forwardMost = std::max(navigation.pausedExamEnd, gameRecord.currentPly);
        return false;
    }
    StoreBoard(b);
    // A move list's start position is stored, but it is not a new move, so the steps for the
    // record's end, engine and display are skipped.
    return ics.moveListState != 2 && ics.moveListState != 3;
}
}  // namespace

void ReadBoardLine(const char* text) {
    BoardLine b;
    if (!ReadFields(text, b) || !TakeMoveListStart(b) || !TakeGameAndPosition(b)) return;
    // Read after a possible Reset in StartNewGame and before PlaceInRecord changes it.
    b.oldForwardMost = gameRecord.forwardMost;
    if (!PlaceInRecord(b)) return;
    StoreClocks(b);
    if (appSettings.zippyPlay && b.newGame && PlayingMode(gameMode))
        ZippyFirstBoard(b.ply, b.f.initialMinutes, b.f.incrementSeconds);
    // PlaceInRecord must have run, since backwardMost decides whether the move can be parsed.
    if (b.ply > 0) StoreMoveTexts(b);
    FeedEngine(b);
    ShowLastMove(b);
    KeepClocksRunning(b);
    ShowBoardTitle(b.f);
    ShowNewPosition(b);
    RefreshHistoryWindow();
}

}  // namespace pavlor
