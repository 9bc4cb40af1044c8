/*
 * Decides when the type-in dialog may be used and turns its text into a user move. The text is
 * parsed for the side to move at the displayed position, and a parsed move goes through UserMove,
 * so it meets the same mode, turn and legality checks as a move made on the board. Both functions
 * read the shared gameMode and gameRecord.
 */
#include "controller/type_in_move.h"

#include <string>

#include "controller/game_record.h"
#include "controller/user_move.h"
#include "frontend/services.h"
#include "settings/app_settings.h"

namespace pavlor {

namespace {
constexpr size_t TypedTextLimit = 511;

// Only the parity matters while a position is being set up: 1 makes the parser read the text as
// Black's move, 0 as White's.
int PlyOfTypedMove() {
    if (gameMode == ModeEditPosition) return controller.blackMovesFirst ? 1 : 0;
    return gameRecord.currentPly;
}
}  // namespace

bool TypeInMoveAllowed() {
    switch (gameMode) {
        case ModeBeginning:
            return !appSettings.internetChessServerMode;
        case ModeMachineWhite:
        case ModeMachineBlack:
        case ModeAnalysis:
        case ModeEditGame:
        case ModeEditPosition:
        case ModeTraining:
        case ModeIcsPlayingWhite:
        case ModeIcsPlayingBlack:
        case ModeIcsExamining:
            return true;
        default:
            return false;
    }
}

void TypeInMove(const char* text) {
    bool current = gameMode == ModeEditGame || gameMode == ModeTraining ||
                   gameRecord.currentPly == gameRecord.forwardMost;
    if (!current) {
        ShowMoveError("Displayed move is not current");
        return;
    }
    // A null text becomes an empty one, and anything past 511 characters is dropped before
    // parsing.
    std::string typed = std::string(text ? text : "").substr(0, TypedTextLimit);
    ParsedMove move;
    if (!ParseMoveText(typed.c_str(), PlyOfTypedMove(), move)) {
        // A move that was read but is not legal gets the board's own refusal, which says so.
        if (move.kind == IllegalMove)
            UserMove(move.fromFile, move.fromRank, move.toFile, move.toRank, move.promoChar);
        else
            ShowMoveError("Could not parse move");
        return;
    }
    // Training keeps the later moves because the typed guess is compared with the next recorded
    // position.
    if (gameMode != ModeTraining) gameRecord.forwardMost = gameRecord.currentPly;
    UserMove(move.fromFile, move.fromRank, move.toFile, move.toRank, move.promoChar);
}

}  // namespace pavlor
