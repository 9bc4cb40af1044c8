/*
 * Converts between recorded positions and FEN text, in both directions. Writing picks the board
 * for a ply, settles whose turn it is, then lets small helpers append one field each to a shared
 * string. Reading moves a single text pointer through the eight ranks and on to the side letter.
 * Pasting parses first and touches the game only on success, entering position set-up, replacing
 * position 0 and finishing set-up in that order.
 */
#include "chess/fen.h"

#include "clocks/clocks.h"
#include "controller/edit_position.h"
#include "controller/game_record.h"
#include "frontend/services.h"

namespace pavlor {
namespace {

bool WhiteMovesAt(int ply) {
    // During set-up the side is a chosen setting, so the parity of the ply says nothing about it.
    if (gameMode == ModeEditPosition) return !controller.blackMovesFirst;
    return ply % 2 == 0;
}

// Empty squares are counted until a piece or the rank's end flushes the count: two empty squares,
// a white pawn and five empty squares give "2P5".
void AppendRank(std::string& fen, const BoardRank& rank) {
    int empty = 0;
    for (PieceCode square : rank) {
        if (square == EmptySquare) {
            ++empty;
            continue;
        }
        if (empty > 0) fen += static_cast<char>('0' + empty);
        empty = 0;
        fen += PieceLetter(square);
    }
    if (empty > 0) fen += static_cast<char>('0' + empty);
}

void AppendPlacement(std::string& fen, const BoardSquares& board) {
    for (int rank = 7; rank >= 0; --rank) {
        AppendRank(fen, board[rank]);
        if (rank > 0) fen += '/';
    }
}

// Castling is judged from where the kings and rooks stand, not from the game's history.
void AppendCastling(std::string& fen, const BoardSquares& b) {
    // The length shows afterwards whether any letter was added; "-" stands only for none.
    std::size_t before = fen.size();
    bool whiteKing = b[0][4] == WhiteKing, blackKing = b[7][4] == BlackKing;
    if (whiteKing && b[0][7] == WhiteRook) fen += 'K';
    if (whiteKing && b[0][0] == WhiteRook) fen += 'Q';
    if (blackKing && b[7][7] == BlackRook) fen += 'k';
    if (blackKing && b[7][0] == BlackRook) fen += 'q';
    if (fen.size() == before) fen += '-';
}

// The square behind a pawn that has just made a double step.
void AppendEnPassant(std::string& fen, int ply, bool whiteToMove) {
    const GameRecord& r = gameRecord;
    // The move leading to this position is at ply - 1, so there must be one after the record's
    // first position.
    if (ply > r.backwardMost && ply > 0) {
        const char* move = r.moveText[ply - 1].data();
        bool oneFile = move[0] >= 'a' && move[0] <= 'h' && move[0] == move[2];
        // The side to move is the opponent of the pawn's owner: with White to move, "e7e5" matches
        // and yields "e6".
        char fromRank = whiteToMove ? '7' : '2', toRank = whiteToMove ? '5' : '4';
        PieceCode pawn = whiteToMove ? BlackPawn : WhitePawn;
        // The board test rules out other pieces, such as a rook going from e7 to e5.
        if (oneFile && move[1] == fromRank && move[3] == toRank &&
            r.positions[ply][toRank - '1'][move[2] - 'a'] == pawn) {
            fen += move[2];
            fen += whiteToMove ? '6' : '3';
            return;
        }
    }
    fen += '-';
}

// Reads one rank of the placement; false when the text is malformed.
bool ReadRank(BoardRank& rank, const char*& p) {
    int file = 0;
    for (;;) {
        char c = *p;
        // A slash is consumed but a space is not, so after an early space the remaining ranks read
        // as empty.
        if (c == '/') {
            ++p;
            break;
        }
        if (c == ' ') break;
        if (c >= '0' && c <= '9') {
            int count = c - '0';
            // Tested before writing, so a run cannot pass the end of the rank; "9" always fails.
            if (file + count > 8) return false;
            while (count-- > 0) rank[file++] = EmptySquare;
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            if (file >= 8) return false;
            rank[file++] = PieceFromLetter(c);
        } else {
            return false;
        }
        ++p;
    }
    while (file < 8) rank[file++] = EmptySquare;
    return true;
}

}  // namespace

std::string WriteFen(int ply) {
    if (ply < 0 || ply >= MAX_MOVES) return {};
    const BoardSquares& board = gameRecord.positions[ply];
    bool whiteToMove = WhiteMovesAt(ply);
    std::string fen;
    fen.reserve(96);
    AppendPlacement(fen, board);
    fen += whiteToMove ? " w " : " b ";
    AppendCastling(fen, board);
    fen += ' ';
    AppendEnPassant(fen, ply, whiteToMove);
    fen += " 0 ";
    // Plies 0 and 1 give move 1, ply 2 gives move 2.
    fen += std::to_string(ply / 2 + 1);
    return fen;
}

bool ReadFen(BoardSquares& board, bool& blackToMove, const char* text) {
    if (text == nullptr) return false;
    const char* p = text;
    for (int rank = 7; rank >= 0; --rank) {
        // On failure the ranks already read stay in the caller's board.
        if (!ReadRank(board[rank], p)) return false;
    }
    while (*p == '/' || *p == ' ') ++p;
    if (*p != 'w' && *p != 'b') return false;
    blackToMove = *p == 'b';
    return true;
}

void PasteFen(const char* text) {
    if (text == nullptr || *text == 0) return;
    // A local board keeps malformed text from altering the record.
    BoardSquares board{};
    bool blackToMove = false;
    if (!ReadFen(board, blackToMove, text)) {
        ShowError("Bad FEN position in clipboard", 0);
        return;
    }
    if (gameMode != ModeEditPosition) EnterEditPosition();
    // Some modes cannot be left for position set-up; their game stays as it is.
    if (gameMode != ModeEditPosition) return;
    controller.blackMovesFirst = blackToMove;
    CopyBoardSquares(gameRecord.positions[0], board);
    FinishEditPosition();
    ShowBothClocks();
    RedrawBoard(true, &gameRecord.positions[gameRecord.currentPly]);
}

}  // namespace pavlor
