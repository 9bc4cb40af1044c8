/*
 * Turns a move token into a move kind and writes its coordinates, such as "g1f3", to scannedMove.
 * AnalyseMoveText picks a handler by the rule that matched. Where the handler can work out both
 * squares itself, the move goes straight to ClassifyMove; otherwise a MoveQuery carries the known
 * parts and ResolveMove finds the rest. Both paths take the position and the side to move from the
 * shared scanPly, which must be set before the call. The handlers index into the text without
 * checking its shape, so the rule passed in must really fit it.
 */
#include "chess/scanner_moves.h"

#include <cctype>
#include <cstring>

#include "chess/rules.h"
#include "chess/scanner.h"
#include "chess/text_helpers.h"
#include "controller/game_record.h"

namespace pavlor {
namespace {

// Zero-based board coordinates. Rank comes first, the reverse of the written order, and the brace
// initialisers below depend on that.
struct Square {
    int rank = 0;
    int file = 0;
};

// "e4" gives rank 3, file 4. Nothing is range-checked: the text must already be known to hold a
// file letter and a rank digit here.
Square SquareAt(const char* text) {
    return {text[1] - '1', text[0] - 'a'};
}

bool WhiteToMove() {
    return scanPly % 2 == 0;
}

// Bytes below 0x80 other than I and i change case alike in every locale: those need no call.
bool LocaleFree(unsigned char c) {
    return c < 0x80 && c != 'I' && c != 'i';
}
char Lower(char c) {
    // The cast matters because std::tolower is undefined for negative values other than EOF, which
    // a plain char of 0x80 or above may be.
    const auto u = static_cast<unsigned char>(c);
    return LocaleFree(u) ? LowerCaseChar(c) : static_cast<char>(std::tolower(u));
}
char Upper(char c) {
    const auto u = static_cast<unsigned char>(c);
    return LocaleFree(u) ? UpperCaseChar(c) : static_cast<char>(std::toupper(u));
}

bool IsSeparator(char c) {
    return c == '-' || c == ':' || c == 'x' || c == 'X';
}

// The position the move applies to; none when scanPly lies outside the record.
BoardSquares* ScanBoard() {
    if (scanPly < 0 || scanPly >= MAX_MOVES) return nullptr;
    return &gameRecord.positions[scanPly];
}

// With promotion 0 the string ends after four characters; otherwise the letter is the fifth and
// the last line terminates it.
void SetScannedMove(Square from, Square to, char promotion) {
    scannedMove[0] = static_cast<char>('a' + from.file);
    scannedMove[1] = static_cast<char>('1' + from.rank);
    scannedMove[2] = static_cast<char>('a' + to.file);
    scannedMove[3] = static_cast<char>('1' + to.rank);
    scannedMove[4] = promotion;
    scannedMove[5] = 0;
}

// The promotion letter ending a text, also before a closing ')'.
char TrailingPromotion(const char* text, std::size_t length) {
    // Needs a length of at least 1. For "e7e8=(Q)" the last character is ')', so the one before it
    // is taken, giving 'q'.
    char last = text[length - 1];
    if (last == ')' && length >= 2) last = text[length - 2];
    return Lower(last);
}

// The letter after an optional '=' and '(' from i; NUL at the end of the text.
char PromotionAfter(const char* text, std::size_t i) {
    if (text[i] == '=') ++i;
    if (text[i] == '(') ++i;
    return text[i];
}

// Must run before the promotion letter is looked for: in "exdep" the 'e' after the target file
// would otherwise be read as one. The text has to be NUL-terminated at length, since strcmp
// compares up to its end.
void DropEnPassantSuffix(char* text, std::size_t& length) {
    if (length > 4 && std::strcmp(text + length - 4, "e.p.") == 0) {
        length -= 4;
    } else if (length > 2 && std::strcmp(text + length - 2, "ep") == 0) {
        length -= 2;
    }
    text[length] = 0;
}

MoveKind Classify(BoardSquares& board, Square from, Square to, char promotion) {
    return ClassifyMove(board, RuleFlagsForPly(scanPly), EpAnyFile, from.rank, from.file, to.rank,
                        to.file, promotion);
}

// A pawn reaching the last rank without a letter becomes a queen.
void NoteDefaultQueen(MoveKind kind, char promotion) {
    // Only the classified kind shows that a pawn promoted, so this has to follow Classify.
    if (promotion == 0 && (kind == WhitePromotesQueen || kind == BlackPromotesQueen)) {
        scannedMove[4] = 'q';
    }
}

MoveKind ClassifyScanned(BoardSquares& board, Square from, Square to, char promotion) {
    SetScannedMove(from, to, promotion);
    MoveKind kind = Classify(board, from, to, promotion);
    NoteDefaultQueen(kind, promotion);
    return kind;
}

MoveKind Resolve(BoardSquares& board, MoveQuery& query) {
    ResolveMove(board, RuleFlagsForPly(scanPly), EpAnyFile, query);
    // Written whatever kind came out, so the caller must look at the kind before using
    // scannedMove.
    SetScannedMove({query.foundFromRank, query.foundFromFile},
                   {query.foundToRank, query.foundToFile}, query.foundPromotionLetter);
    return query.kind;
}

PieceCode OwnPawn() {
    return WhiteToMove() ? WhitePawn : BlackPawn;
}

PieceCode OwnPiece(char letter) {
    // The case of the letter stands for the colour, so the typed case is overridden by the side to
    // move.
    return PieceFromLetter(WhiteToMove() ? Upper(letter) : Lower(letter));
}

// Two squares with an optional separator from i; the number of separators seen is added to
// skipped.
void ReadSquarePair(const char* text, std::size_t i, Square& from, Square& to,
                    std::size_t& skipped) {
    from = SquareAt(text + i);
    i += 2;
    if (IsSeparator(text[i])) {
        ++i;
        ++skipped;
    }
    to = SquareAt(text + i);
}

MoveKind LongPieceMove(BoardSquares& board, const char* text, std::size_t length) {
    // Counts characters that are neither piece letter nor square. "N/g1-f3" has length 7 and
    // skipped 2, leaving 5 and no promotion; "Pe7-e8=Q" leaves 7, so a letter is read.
    std::size_t skipped = text[1] == '/' ? 1 : 0;
    Square from, to;
    ReadSquarePair(text, 1 + skipped, from, to, skipped);
    char promotion = length - skipped > 5 ? TrailingPromotion(text, length) : 0;
    SetScannedMove(from, to, promotion);
    // The named piece must stand on the from square. Case is ignored, so this says nothing about
    // its colour.
    if (Lower(PieceLetter(board[from.rank][from.file])) != Lower(text[0])) return IllegalMove;
    MoveKind kind = Classify(board, from, to, promotion);
    NoteDefaultQueen(kind, promotion);
    return kind;
}

MoveKind CoordinateMove(BoardSquares& board, const char* text, std::size_t length) {
    std::size_t skipped = 0;
    Square from, to;
    ReadSquarePair(text, 0, from, to, skipped);
    // "e2-e4" leaves 4 characters without the separator, "e7-e8q" leaves 5 and so has a promotion
    // letter.
    char promotion = length - skipped >= 5 ? TrailingPromotion(text, length) : 0;
    return ClassifyScanned(board, from, to, promotion);
}

MoveKind PawnPush(BoardSquares& board, const char* text) {
    Square to = SquareAt(text);
    MoveQuery query;
    query.piece = OwnPawn();
    query.fromFile = query.toFile = to.file;
    query.toRank = to.rank;
    query.promotionLetter = PromotionAfter(text, 2);
    return Resolve(board, query);
}

MoveKind PawnFileCapture(BoardSquares& board, char* text, std::size_t& length) {
    DropEnPassantSuffix(text, length);
    std::size_t target = IsSeparator(text[1]) ? 2 : 1;
    // Only the two files are known from "exd"; toRank is not set, and ResolveMove supplies the
    // squares.
    MoveQuery query;
    query.piece = OwnPawn();
    query.fromFile = text[0] - 'a';
    query.toFile = text[target] - 'a';
    query.promotionLetter = PromotionAfter(text, target + 1);
    return Resolve(board, query);
}

// exd5 may name the square of the pawn taken en passant rather than the square moved to.
MoveKind CapturedPawnSquareForm(BoardSquares& board, Square from, Square to, char promotion) {
    bool white = WhiteToMove();
    if (to.rank != (white ? 4 : 3)) return IllegalMove;
    // White's "exd5" was first tried as e4d5. Here the pawn is placed beside the captured one and
    // moves a rank further, giving e5d6, which is accepted only as en passant.
    from.rank = to.rank;
    to.rank += white ? 1 : -1;
    SetScannedMove(from, to, promotion);
    MoveKind kind = Classify(board, from, to, promotion);
    return kind == WhiteEnPassant || kind == BlackEnPassant ? kind : IllegalMove;
}

MoveKind PawnCapture(BoardSquares& board, char* text, std::size_t& length) {
    DropEnPassantSuffix(text, length);
    std::size_t target = text[1] == ':' || text[1] == 'x' || text[1] == 'X' ? 2 : 1;
    Square to = SquareAt(text + target);
    bool white = WhiteToMove();
    // A capturing pawn comes from the rank behind its target, and White's first rank or Black's
    // last has none; going on would put from.rank off the board.
    if (to.rank == (white ? 0 : 7)) return ImpossibleMove;
    Square from{to.rank + (white ? -1 : 1), text[0] - 'a'};
    // target - 1 is the number of separators. "exd6" leaves 3, "exd8=Q" leaves 5 and yields 'q'.
    char promotion = length - (target - 1) >= 4 ? TrailingPromotion(text, length) : 0;
    MoveKind kind = ClassifyScanned(board, from, to, promotion);
    if (kind != IllegalMove) return kind;
    return CapturedPawnSquareForm(board, from, to, promotion);
}

MoveKind PieceMove(BoardSquares& board, const char* text, std::size_t length, bool qualified) {
    // The target is read from the end of the text, so a separator or qualifier before it needs no
    // skipping: "Nbxd2" still gives d2.
    Square to = SquareAt(text + length - 2);
    MoveQuery query;
    query.piece = OwnPiece(text[0]);
    query.toRank = to.rank;
    query.toFile = to.file;
    if (qualified) {
        // One qualifier is used, either file or rank: "Nbd2" sets fromFile to 1, "N1f3" sets
        // fromRank to 0.
        if (text[1] >= 'a' && text[1] <= 'h') {
            query.fromFile = text[1] - 'a';
        } else {
            query.fromRank = text[1] - '1';
        }
    }
    return Resolve(board, query);
}

// King on the d-file: the castlings run the other way.
MoveKind Castle(BoardSquares& board, bool kingSide) {
    bool white = WhiteToMove();
    int rank = white ? 0 : 7;
    bool fromD = board[rank][3] == (white ? WhiteKing : BlackKing);
    int fromFile = fromD ? 3 : 4;
    // From the e-file the king goes to g (6) or c (2); from the d-file to b (1) or f (5). A king
    // on neither file is treated as being on e, leaving the verdict to ClassifyMove.
    int toFile = kingSide ? (fromD ? 1 : 6) : (fromD ? 5 : 2);
    return ClassifyScanned(board, {rank, fromFile}, {rank, toFile}, 0);
}

// Consults no position, so the returned kind does not mean that the drop is legal. For White
// "n@f3" is stored as "N@f3".
MoveKind DropMove(const char* text) {
    bool white = WhiteToMove();
    scannedMove[0] = white ? Upper(text[0]) : Lower(text[0]);
    scannedMove[1] = '@';
    scannedMove[2] = text[2];
    scannedMove[3] = text[3];
    scannedMove[4] = 0;
    return white ? WhitePieceDrop : BlackPieceDrop;
}

}  // namespace

bool IsMoveRule(ScanRule rule) {
    // Relies on the move rules standing together in ScanRule, from RuleLongPieceMove to RuleDrop;
    // one added outside that range would not count as a move.
    return rule >= RuleLongPieceMove && rule <= RuleDrop;
}

MoveKind AnalyseMoveText(ScanRule rule, char* text, std::size_t& length) {
    // Drops come before both checks below, so they fill scannedMove even with analysis off or
    // scanPly outside the record.
    if (rule == RuleDrop) return DropMove(text);
    // The kind is only a placeholder here, and scannedMove keeps its earlier contents.
    if (skipMoveAnalysis) return AmbiguousMove;
    BoardSquares* board = ScanBoard();
    if (board == nullptr) return ImpossibleMove;
    switch (rule) {
        case RuleLongPieceMove:
            return LongPieceMove(*board, text, length);
        case RuleCoordinateMove:
            return CoordinateMove(*board, text, length);
        case RulePawnPush:
            return PawnPush(*board, text);
        case RulePawnFileCapture:
            return PawnFileCapture(*board, text, length);
        case RulePawnCapture:
            return PawnCapture(*board, text, length);
        case RulePieceMove:
            return PieceMove(*board, text, length, false);
        case RuleDisambiguatedPieceMove:
            return PieceMove(*board, text, length, true);
        case RuleLongCastling:
            return Castle(*board, false);
        case RuleShortCastling:
            return Castle(*board, true);
        default:
            return ImpossibleMove;
    }
}

}  // namespace pavlor
