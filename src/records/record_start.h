// Making a set-up position the start of the game record.
#pragma once

#include "chess/types.h"

namespace pavlor {

// With Black to move the record starts at ply 1, the ply-0 texts empty.
void StartRecordAt(const BoardSquares& board, bool blackToMove);

}  // namespace pavlor
