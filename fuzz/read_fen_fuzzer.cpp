// FEN reading over arbitrary text, and writing back what was read.
#include <string>

#include "chess/fen.h"
#include "controller/game_record.h"
#include "fuzz_support.h"

using namespace pavlor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ResetForInput();
    std::string text(reinterpret_cast<const char*>(data), size);
    BoardSquares board = standardStartPosition;
    bool blackToMove = false;
    if (ReadFen(board, blackToMove, text.c_str())) {
        // WriteFen takes a ply number and not a board, so the parsed board is stored as ply 0
        // first.
        gameRecord.positions[0] = board;
        WriteFen(0);
        // PasteFen runs guarded, so a program end inside it still counts as a normal finish.
        fuzz::RunGuarded([&] { PasteFen(text.c_str()); });
    }
    return 0;
}
