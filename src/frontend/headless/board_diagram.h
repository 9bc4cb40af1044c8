// The displayed position as eight lines of text, for a terminal.
#pragma once

#include <string>

#include "chess/types.h"

namespace pavlor {

// Rank 8 first (rank 1 first when flipped); piece letters, '.' for an empty square, blanks
// between squares.
std::string BoardDiagramText(const BoardSquares& board, bool flipped);

}  // namespace pavlor
