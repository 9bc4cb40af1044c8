/*
 * Turns a board into eight newline-ended lines of text, seen from either side.
 */
#include "frontend/headless/board_diagram.h"

namespace pavlor {

namespace {
char SquareLetter(PieceCode piece) {
    return piece == EmptySquare ? '.' : PieceLetter(piece);
}
}  // namespace

std::string BoardDiagramText(const BoardSquares& board, bool flipped) {
    std::string text;
    for (int row = 0; row < 8; ++row) {
        // Flipping reverses both axes: the first square written is board[7][0] normally and
        // board[0][7] when flipped.
        int rank = flipped ? row : 7 - row;
        for (int column = 0; column < 8; ++column) {
            int file = flipped ? 7 - column : column;
            if (column > 0) text += ' ';
            text += SquareLetter(board[rank][file]);
        }
        text += '\n';
    }
    return text;
}

}  // namespace pavlor
