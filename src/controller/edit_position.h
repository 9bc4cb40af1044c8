// Setting up a position, and piece drops from the holdings.
#pragma once

#include "chess/types.h"

namespace pavlor {

// Piece-menu choices beside the twelve pieces and EmptySquare.
inline constexpr int MenuClearBoard = 100;
inline constexpr int MenuWhiteToMove = 101;
inline constexpr int MenuBlackToMove = 102;

void EnterEditPosition();
void FinishEditPosition();
// choice: a PieceCode, EmptySquare or one of the Menu values above.
void EditPositionPiece(int choice, int file, int rank);
// piece: the white piece chosen in the drop menu.
void DropPiece(PieceCode piece, int file, int rank);

}  // namespace pavlor
