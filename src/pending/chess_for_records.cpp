// Temporary FEN until the scanner's FEN lands.
#include <cctype>

#include "chess/fen.h"
#include "controller/game_record.h"

namespace pavlor {

std::string WriteFen(int ply) {
    const BoardSquares& board = gameRecord.positions[ply];
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            PieceCode piece = board[rank][file];
            if (piece == EmptySquare) {
                ++empty;
                continue;
            }
            // A run of empty squares is written once a piece or the end of the rank stops it: a
            // rank with just a white pawn on the e-file gives 4P3.
            if (empty) fen += static_cast<char>('0' + empty);
            empty = 0;
            fen += PieceLetter(piece);
        }
        if (empty) fen += static_cast<char>('0' + empty);
        if (rank > 0) fen += '/';
    }
    // Even plies are White's: ply 0 gives w and move 1, ply 1 gives b and move 1, ply 2 gives w
    // and move 2. Castling rights, en passant square and half-move clock are fixed text, not taken
    // from the game.
    fen += ply % 2 == 0 ? " w - - 0 " : " b - - 0 ";
    return fen + std::to_string(ply / 2 + 1);
}

// On false, blackToMove is unchanged, but board may already hold the squares read so far. A rank
// that stops early at a slash or space is filled up with empty squares, and whatever follows the
// side to move is ignored.
bool ReadFen(BoardSquares& board, bool& blackToMove, const char* text) {
    const char* p = text;
    for (int rank = 7; rank >= 0; --rank) {
        int file = 0;
        for (;;) {
            if (*p == '/') {
                ++p;
                break;
            }
            if (*p == ' ') break;
            if (std::isdigit(static_cast<unsigned char>(*p))) {
                int d = *p++ - '0';
                // 4P3 reaches exactly 8 and passes; 4P4 would reach 9 and write past the rank.
                if (file + d > 8) return false;
                while (d-- > 0) board[rank][file++] = EmptySquare;
            } else if (std::isalpha(static_cast<unsigned char>(*p))) {
                if (file >= 8) return false;
                board[rank][file++] = PieceFromLetter(*p++);
            } else {
                return false;
            }
        }
        while (file < 8) board[rank][file++] = EmptySquare;
    }
    while (*p == '/' || *p == ' ') ++p;
    if (*p != 'w' && *p != 'b') return false;
    blackToMove = *p == 'b';
    return true;
}

void PasteFen(const char*) {}

}  // namespace pavlor
