// FEN positions: writing the record's position at a ply, reading a placement and side to move.
#pragma once

#include <string>

#include "chess/types.h"

namespace pavlor {

// All six fields for the position at ply of the game record.
std::string WriteFen(int ply);
// Only the placement and the side to move are read; false on a malformed text.
bool ReadFen(BoardSquares& board, bool& blackToMove, const char* text);
// Sets the text's position up as the start of a new game; "Bad FEN position in clipboard".
void PasteFen(const char* text);

}  // namespace pavlor
