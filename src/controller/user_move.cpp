// Which moves the user may make, and what happens to the ones accepted.
#include "controller/user_move.h"

#include <cstdio>
#include <string>

#include "chess/rules.h"
#include "chess/scanner.h"
#include "controller/game_end.h"
#include "controller/game_record.h"
#include "controller/modes.h"
#include "controller/navigation.h"
#include "engines/engine_output.h"
#include "engines/engine_state.h"
#include "frontend/debug_log.h"
#include "frontend/services.h"
#include "ics/connection.h"
#include "ics/ics_state.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"

namespace pavlor {

PremoveStore premove;

void ResetUserMoveForTest() {
    premove = PremoveStore{};
}

namespace {
// Parity of the ply gives the side to move: ply 0 is White's first move, ply 1 Black's reply.
// Every turn test here rests on this.
bool WhiteToMove() {
    return gameRecord.currentPly % 2 == 0;
}
// Boards are indexed by rank, then file, so e2 is [1][4]. There is no range check here; callers
// test both coordinates with OnBoard first.
PieceCode PieceAt(int file, int rank) {
    return gameRecord.positions[gameRecord.currentPly][rank][file];
}
// Returns false after showing the message, so a check can report and refuse in one return
// statement.
bool Refuse(const char* message) {
    ShowMoveError(message);
    return false;
}
bool OnBoard(int v) {
    return v >= 0 && v <= 7;
}

// The turn messages shared by edit-game and training.
bool PieceOfSideToMove(PieceCode piece) {
    if (IsWhitePiece(piece) && !WhiteToMove()) return Refuse("It is Black's turn");
    if (IsBlackPiece(piece) && WhiteToMove()) return Refuse("It is White's turn");
    return true;
}

// Decides by the colour of the piece, and in edit-game and training by the turn as well. In the
// machine and ICS playing modes the turn is left to ModeTakesMove, so a player can lift a piece
// while the ICS opponent is thinking, which is what makes a premove possible.
bool ModeAllowsPickUp(PieceCode piece) {
    bool white = IsWhitePiece(piece);
    switch (gameMode) {
        case ModeBeginning:
            if (appSettings.internetChessServerMode) return false;
            // With an engine the user has White from the starting position; without one either
            // colour may be lifted.
            if (appSettings.noChessProgram || white) return true;
            return Refuse("You are playing White");
        case ModeMachineWhite:
        case ModeIcsPlayingBlack:
            if (appSettings.zippyPlay) return false;
            return white ? Refuse("You are playing Black") : true;
        case ModeMachineBlack:
        case ModeIcsPlayingWhite:
            if (appSettings.zippyPlay) return false;
            return IsBlackPiece(piece) ? Refuse("You are playing White") : true;
        case ModeEditGame:
            if (!PieceOfSideToMove(piece)) return false;
            // Lifting a piece in the middle of the game already cuts the later moves off the
            // record. That also makes the displayed position the last one, so
            // DisplayedPositionCurrent, which runs next, accepts it.
            if (gameRecord.currentPly < gameRecord.forwardMost)
                gameRecord.forwardMost = gameRecord.currentPly;
            return true;
        case ModeTraining:
            return PieceOfSideToMove(piece);
        case ModeAnalysis:
        case ModeIcsExamining:
            return true;
        default:
            return false;
    }
}

// Analysis may branch from an earlier position, since FinishUserMove cuts the record there, and
// training always works inside a recorded game. Other modes must show the last position.
bool DisplayedPositionCurrent() {
    if (gameRecord.currentPly == gameRecord.forwardMost || gameMode == ModeAnalysis ||
        gameMode == ModeAnalyzeFile || gameMode == ModeTraining)
        return true;
    return Refuse("Displayed position is not current");
}
}  // namespace

// Off-board and empty squares are turned down without a message; only a wrong colour, a wrong turn
// or an old position is reported. Position set-up accepts any square and so returns before the
// board is read.
bool CanStartUserMove(int fromFile, int fromRank) {
    if (controller.matchInProgress) return false;
    if (gameMode == ModeEditPosition) return true;
    if (!OnBoard(fromFile) || !OnBoard(fromRank)) return false;
    PieceCode piece = PieceAt(fromFile, fromRank);
    if (piece == EmptySquare) return false;
    if (!ModeAllowsPickUp(piece)) return false;
    return DisplayedPositionCurrent();
}

// Looks only at the pawn's colour and the target rank, 7 for White and 0 for Black. Whether the
// pawn can really get there is judged later, in UserMove.
bool IsPromotionMove(int fromFile, int fromRank, int toFile, int toRank) {
    if (gameMode == ModeEditPosition) return false;
    if (!OnBoard(fromFile) || !OnBoard(fromRank) || !OnBoard(toFile) || !OnBoard(toRank))
        return false;
    PieceCode piece = PieceAt(fromFile, fromRank);
    return (piece == WhitePawn && toRank == 7) || (piece == BlackPawn && toRank == 0);
}

namespace {
// Works directly on position 0 and records no move. Dropping a piece at OffBoard deletes it; any
// other target outside the board leaves the squares as they were, and the redraw puts the dragged
// piece back.
void EditSetUpPosition(int fromFile, int fromRank, int toFile, int toRank) {
    BoardSquares& board = gameRecord.positions[0];
    if (OnBoard(fromFile) && OnBoard(fromRank)) {
        if (toFile == OffBoard || toRank == OffBoard) {
            board[fromRank][fromFile] = EmptySquare;
        } else if (OnBoard(toFile) && OnBoard(toRank)) {
            // Copying before clearing would wipe the piece if both squares were the same; UserMove
            // turns such moves away before they get here.
            board[toRank][toFile] = board[fromRank][fromFile];
            board[fromRank][fromFile] = EmptySquare;
        }
    }
    RedrawBoard(false, &gameRecord.positions[gameRecord.currentPly]);
}

// There is one slot, so a later premove replaces the earlier one. Legality is not tested now,
// because the opponent's reply will change the board; UserMove tests it when the premove is
// played.
void StorePremove(int fromFile, int fromRank, int toFile, int toRank, char promoChar) {
    premove = {fromFile, fromRank, toFile, toRank, promoChar, true};
    DebugLog("Got premove: fromX %d,fromY %d, toX %d, toY %d\n", fromFile, fromRank, toFile,
             toRank);
}

// An empty square counts as not black here: it is refused on Black's turn and passes on White's,
// where the legality test comes next. PieceOfSideToMove lets an empty square through on both
// turns.
bool TurnAllowsMove(PieceCode piece) {
    if (!IsBlackPiece(piece) && !WhiteToMove()) return Refuse("It is Black's turn");
    if (IsBlackPiece(piece) && WhiteToMove()) return Refuse("It is White's turn");
    return true;
}

// False when the move stops here (refused, stored as a premove, or an edit of the set-up).
bool ModeTakesMove(int fromFile, int fromRank, int toFile, int toRank, char promoChar) {
    // Free-moving modes compare the piece's colour with the turn. The machine modes test only
    // whether the engine is to move, and leave the piece to the legality test.
    switch (gameMode) {
        case ModeBeginning:
        case ModeAnalysis:
        case ModeEditGame:
        case ModeTraining:
        case ModeIcsExamining:
            return TurnAllowsMove(PieceAt(fromFile, fromRank));
        case ModeMachineWhite:
            return WhiteToMove() ? Refuse("It is White's turn") : true;
        case ModeMachineBlack:
            return !WhiteToMove() ? Refuse("It is Black's turn") : true;
        case ModeEditPosition:
            EditSetUpPosition(fromFile, fromRank, toFile, toRank);
            return false;
        case ModeIcsPlayingWhite:
        case ModeIcsPlayingBlack: {
            // True when the user's colour and the side to move differ: playing White at ply 3
            // gives true != false, so the move becomes a premove or is refused.
            bool opponentsTurn = (gameMode == ModeIcsPlayingWhite) != WhiteToMove();
            if (!opponentsTurn) return true;
            if (appSettings.premove) {
                StorePremove(fromFile, fromRank, toFile, toRank, promoChar);
                return false;
            }
            return Refuse(WhiteToMove() ? "It is White's turn" : "It is Black's turn");
        }
        default:
            return false;
    }
}

// With legality testing off, every move is taken as plain or as a promotion, depending on
// promoChar alone. With it on, the rules classify the move on a copy of the displayed board.
MoveKind KindOfMove(int fromFile, int fromRank, int toFile, int toRank, char promoChar) {
    if (!appSettings.testLegality) return PromotionKind(WhiteToMove(), promoChar);
    BoardSquares board = gameRecord.positions[gameRecord.currentPly];
    return ClassifyMove(board, RuleFlagsForPly(gameRecord.currentPly), EpAnyFile, fromRank,
                        fromFile, toRank, toFile, promoChar);
}

// The animation setting is changed for this one step only and put back afterwards, so the user's
// own choice survives.
void ForwardWithAnimation(bool animate) {
    bool saved = appSettings.animateMoving;
    appSettings.animateMoving = animate;
    ForwardInner(gameRecord.currentPly + 1);
    appSettings.animateMoving = saved;
}

// Compares positions, not move text: the guess is played on a copy of the board, and it counts as
// right when the result equals the next recorded position. A wrong guess changes nothing, so the
// user can try again.
void TrainingGuess(int fromFile, int fromRank, int toFile, int toRank, char promoChar) {
    int ply = gameRecord.currentPly;
    BoardSquares guess = gameRecord.positions[ply];
    ApplyMoveToBoard(fromRank, fromFile, toRank, toFile, promoChar, guess, currentTags.variant);
    // The range test comes first, so the comparison reads only a position that lies within the
    // game.
    if (ply + 1 > gameRecord.forwardMost || !BoardsEqual(guess, gameRecord.positions[ply + 1])) {
        ShowError("Incorrect move", 0);
        return;
    }
    // The first step shows the user's own move, the second the recorded reply, animated as
    // training asks. Once the last ply is reached, training gives way to ModePlayFromFile and its
    // menus are restored to match.
    ForwardInner(ply + 1);
    ForwardWithAnimation(navigation.trainingAnimate);
    if (gameRecord.currentPly < gameRecord.forwardMost) return;
    gameMode = ModePlayFromFile;
    ShowModeInMenu();
    SetTrainingMenusOff();
    ShowInformation("End of game");
}
}  // namespace

// Runs a move through the mode and turn rules, then the legality test, then either the training
// comparison or FinishUserMove. Each stage can end the move, and nothing is recorded before the
// last one.
void UserMove(int fromFile, int fromRank, int toFile, int toRank, char promoChar) {
    // Drops come through the drop menu, not here: their from-rank is negative.
    if (!OnBoard(fromFile) || !OnBoard(fromRank) || (fromFile == toFile && fromRank == toRank))
        return;
    // This must come before the target square is tested, because position set-up uses an off-board
    // target to delete a piece.
    if (!ModeTakesMove(fromFile, fromRank, toFile, toRank, promoChar)) return;
    if (!OnBoard(toFile) || !OnBoard(toRank)) return;
    MoveKind kind = KindOfMove(fromFile, fromRank, toFile, toRank, promoChar);
    if (kind == IllegalMove || kind == ImpossibleMove) {
        Refuse("Illegal move");
        return;
    }
    if (gameMode == ModeTraining) {
        TrainingGuess(fromFile, fromRank, toFile, toRank, promoChar);
        return;
    }
    FinishUserMove(kind, fromFile, fromRank, toFile, toRank, promoChar);
}

namespace {
// The first move from the starting position picks the mode: edit-game without an engine, otherwise
// a game in which the engine has Black. The tags are set before the title and the engine's "name"
// line, as both use the player names.
void EnterFirstMoveMode() {
    if (appSettings.noChessProgram) {
        gameMode = ModeEditGame;
        SetGameInfoForMode();
    } else {
        gameMode = ModeMachineBlack;
        SetGameInfoForMode();
        std::string white = currentTags.white.value_or("");
        std::string black = currentTags.black.value_or("");
        ShowTitle(white + " vs. " + black);
        if (firstEngine.wantsNames) SendToEngine("name " + white + "\n", firstEngine);
    }
    ShowModeInMenu();
}

void TellEngines() {
    bool machineMode =
        gameMode == ModeBeginning || gameMode == ModeMachineWhite || gameMode == ModeMachineBlack;
    if (firstEngine.timeMode != 0 && machineMode)
        SendClockTimes(firstEngine, gameMode != ModeMachineBlack);
    // Moves are numbered from 0, so the last recorded one is forwardMost - 1. RecordMove must
    // therefore have run before the engines are told.
    int ply = gameRecord.forwardMost - 1;
    if (controller.coachMode != 0) {
        DebugLog("Sending User Move to second (coach mode)\n");
        SendMoveToEngine(ply, secondEngine);
    }
    SendMoveToEngine(ply, firstEngine);
    if (gameMode != ModeEditGame && gameMode != ModePlayFromFile)
        firstEngine.thinkingPossible = true;
}

// Without a chess server the engines get the move. With one, it goes to the server only while
// playing or examining; in other modes it stays on the local board.
void PassMoveOn(MoveKind kind, int fromFile, int fromRank, int toFile, int toRank) {
    if (!appSettings.internetChessServerMode) {
        TellEngines();
        return;
    }
    if (gameMode == ModeIcsPlayingWhite || gameMode == ModeIcsPlayingBlack ||
        gameMode == ModeIcsExamining) {
        IcsSendMove(kind, fromFile, fromRank, toFile, toRank);
        ics.moveSentToIcs = true;
    }
}

// After a mating move the mated side is to move, so White to move at checkmate means Black has
// won.
void TestEditGameEnd() {
    BoardSquares board = gameRecord.positions[gameRecord.currentPly];
    MateState state = GetMateState(board, RuleFlagsForPly(gameRecord.currentPly), EpAnyFile);
    if (state == Checkmate) {
        if (WhiteToMove())
            GameEnds(ResultBlackWins, "Black mates", EndByUser);
        else
            GameEnds(ResultWhiteWins, "White mates", EndByUser);
    } else if (state == Stalemate) {
        GameEnds(ResultDraw, "Stalemate", EndByUser);
    }
}
}  // namespace

// Carries out a move that has already been accepted; it makes no legality test of its own. The
// order matters: the record is cut before the new move is added, and the move is recorded before
// it is passed on and shown.
void FinishUserMove(MoveKind kind, int fromFile, int fromRank, int toFile, int toRank,
                    char promoChar) {
    if (gameMode == ModeAnalysis && gameRecord.currentPly < gameRecord.forwardMost)
        gameRecord.forwardMost = gameRecord.currentPly;
    EnsureFirstEngine();
    if (controller.pauseActive) PauseEvent();
    // The old thinking belongs to the position before this move and would otherwise appear beside
    // it.
    thinkingLine.clear();
    RecordMove(fromFile, fromRank, toFile, toRank, promoChar);
    // The new mode has to be in place before PassMoveOn, since that call and the tests below
    // choose their actions by gameMode.
    if (gameMode == ModeBeginning) EnterFirstMoveMode();
    PassMoveOn(kind, fromFile, fromRank, toFile, toRank);
    ShowRecordedMove(fromFile, fromRank, toFile, toRank);
    if (gameMode == ModeMachineWhite || gameMode == ModeMachineBlack) SetEngineThinkingMenus();
    if (gameMode == ModeEditGame) TestEditGameEnd();
}

namespace {
char FileLetter(int file) {
    return static_cast<char>('a' + file);
}
char RankDigit(int rank) {
    return static_cast<char>('1' + rank);
}
char UpperCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Writes a move as a server command ending in a newline: file 4, rank 1 to file 4, rank 3 gives
// "e2e4". Castling has its own words, and a promotion adds "=" and the piece letter. An empty
// result means the kind has no command.
std::string IcsMoveText(MoveKind kind, int fromFile, int fromRank, int toFile, int toRank) {
    char text[64];
    switch (kind) {
        case WhiteShortCastle:
        case WhiteShortCastleFromD:
        case BlackShortCastle:
        case BlackShortCastleFromD:
            return "o-o\n";
        case WhiteLongCastle:
        case WhiteLongCastleFromD:
        case BlackLongCastle:
        case BlackLongCastleFromD:
            return "o-o-o\n";
        case WhiteEnPassant:
        case BlackEnPassant:
        case PlainMove:
        case IllegalMove:
            std::snprintf(text, sizeof text, "%c%c%c%c\n", FileLetter(fromFile),
                          RankDigit(fromRank), FileLetter(toFile), RankDigit(toRank));
            return text;
        // For a drop, fromFile holds a piece code, not a file, as DropMove stores it.
        case WhitePieceDrop:
        case BlackPieceDrop:
            std::snprintf(text, sizeof text, "%c@%c%c\n",
                          UpperCase(PieceLetter(static_cast<PieceCode>(fromFile))),
                          FileLetter(toFile), RankDigit(toRank));
            return text;
        default:
            break;
    }
    if (kind >= WhitePromotesKnight && kind <= BlackPromotesKing) {
        std::snprintf(text, sizeof text, "%c%c%c%c=%c\n", FileLetter(fromFile), RankDigit(fromRank),
                      FileLetter(toFile), RankDigit(toRank), PieceLetter(PromotionPiece(kind)));
        return text;
    }
    return {};
}
}  // namespace

void IcsSendMove(MoveKind kind, int fromFile, int fromRank, int toFile, int toRank) {
    std::string text = IcsMoveText(kind, fromFile, fromRank, toFile, toRank);
    if (!text.empty()) {
        IcsSend(text.c_str());
        return;
    }
    char error[128];
    std::snprintf(error, sizeof error, "say Internal error; bad moveType %d (%d,%d-%d,%d)",
                  static_cast<int>(kind), fromFile, fromRank, toFile, toRank);
    // The line end keeps the server from reading the next command as part of this one.
    IcsSend((std::string(error) + "\n").c_str());
    // Skipping four characters leaves out "say ", which is the server's command and not part of
    // the message.
    ShowError(error + 4, 0);
}

namespace {
int Coordinate(char c, char base) {
    return c - base;
}

// The range test depends on the order of the MoveKind values; the reserved ones inside it name no
// move and are excluded.
bool TakesCoordinates(MoveKind kind) {
    return (kind >= WhiteShortCastle && kind <= BlackEnPassant && kind != ReservedMove5 &&
            kind != ReservedMove6 && kind != ReservedMove11 && kind != ReservedMove12) ||
           kind == PlainMove || kind == IllegalMove;
}

bool Fail(ParsedMove& move) {
    move = ParsedMove{};
    return false;
}

// The scanner leaves its result in scannedMove, so "e2e4" becomes 4, 1, 4, 3, and the fifth
// character is the promotion piece. Coordinates off the board clear the whole move.
bool CoordinateMove(MoveKind kind, ParsedMove& move) {
    move = {kind,
            Coordinate(scannedMove[0], 'a'),
            Coordinate(scannedMove[1], '1'),
            Coordinate(scannedMove[2], 'a'),
            Coordinate(scannedMove[3], '1'),
            scannedMove[4]};
    if (!OnBoard(move.fromFile) || !OnBoard(move.fromRank) || !OnBoard(move.toFile) ||
        !OnBoard(move.toRank))
        return Fail(move);
    // An illegal move returns false but keeps its kind and squares, unlike Fail. TypeInMove relies
    // on this to tell an illegal move from unreadable text.
    return !(appSettings.testLegality && kind == IllegalMove);
}

// The letter's case is made to match the side, upper for White and lower for Black, so the piece
// code gets the right colour. DropRank in fromRank marks the move as a drop.
bool DropMove(MoveKind kind, ParsedMove& move) {
    char letter = scannedMove[0];
    bool white = kind == WhitePieceDrop;
    if (white && letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (!white && letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
    move = {kind,
            static_cast<int>(PieceFromLetter(letter)),
            DropRank,
            Coordinate(scannedMove[2], 'a'),
            Coordinate(scannedMove[3], '1'),
            0};
    return true;
}
}  // namespace

bool ParseMoveText(const char* text, int ply, ParsedMove& move) {
    MoveKind kind = ScanMoveText(ply, text ? text : "");
    if (TakesCoordinates(kind)) return CoordinateMove(kind, move);
    if (kind == WhitePieceDrop || kind == BlackPieceDrop) return DropMove(kind, move);
    return Fail(move);
}

// Copies the fields out even on failure, so callers see the same zeros or illegal move as with the
// ParsedMove form.
bool ParseMoveText(const char* text, int ply, MoveKind& kind, int& fromFile, int& fromRank,
                   int& toFile, int& toRank, char& promoChar) {
    ParsedMove move;
    bool ok = ParseMoveText(text, ply, move);
    kind = move.kind;
    fromFile = move.fromFile;
    fromRank = move.fromRank;
    toFile = move.toFile;
    toRank = move.toRank;
    promoChar = move.promoChar;
    return ok;
}

void SendPendingPremove() {
    if (!premove.premovePending) return;
    // Cleared before the move is played, so a premove that UserMove stores again is not lost.
    premove.premovePending = false;
    ClearPremoveHighlight();
    DebugLog("Sending premove:\n");
    UserMove(premove.fromFile, premove.fromRank, premove.toFile, premove.toRank, premove.promoChar);
}

}  // namespace pavlor
