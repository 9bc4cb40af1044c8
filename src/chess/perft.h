// Counting the legal-move tree of a position, for the move generator's tests and benchmarks.
#pragma once

#include <cstdint>
#include <string_view>

#include "chess/types.h"

namespace pavlor {

// The leaves `depth` plies below the position after `ply` half-moves under `variant`. Each
// promotion counts once (the generator offers it before a piece is chosen) and is played as a
// queen.
uint64_t Perft(const BoardSquares& board, int ply, int depth, ChessVariant variant);

// Reads the placement field of a FEN text and its side-to-move field ("w" when absent); the
// remaining fields are ignored, since castling and en passant follow from the placement.
bool ReadPerftPosition(std::string_view fen, BoardSquares& board, bool& whiteToMove);

}  // namespace pavlor
