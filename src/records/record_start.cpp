/*
 * Puts a set-up board into ply 0 and the starting ply, which coincide for White, and makes that
 * ply the current one.
 */
#include "records/record_start.h"

#include "controller/game_record.h"

namespace pavlor {

void StartRecordAt(const BoardSquares& board, bool blackToMove) {
    int start = blackToMove ? 1 : 0;
    gameRecord.positions[0] = board;
    gameRecord.positions[start] = board;
    gameRecord.moveText[0][0] = '\0';
    gameRecord.sanText[0][0] = '\0';
    gameRecord.backwardMost = gameRecord.forwardMost = gameRecord.currentPly = start;
}

}  // namespace pavlor
