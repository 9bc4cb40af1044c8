// Board lines ("<12> " style 12): each one brings a position of a played, observed or examined
// game into the game record.
#pragma once

#include <string>

namespace pavlor {

inline constexpr int BoardFieldLength = 72;
inline constexpr size_t NameLimit = 127;
inline constexpr size_t MoveWordLimit = 31;

struct Board12Fields {
    char board[BoardFieldLength] = {};
    char toMove = 0;
    int doublePushFile = -1;
    int castling[4] = {};
    int reversiblePlies = 0;
    int gameNumber = 0;
    std::string white, black;
    int relation = 0;
    int initialMinutes = 0, incrementSeconds = 0;
    int whiteStrength = 0, blackStrength = 0;
    int whiteSeconds = 0, blackSeconds = 0;
    int moveNumber = 0;
    std::string coordinateMove, moveTime, algebraicMove;
    int flip = 0;
    int clockRuns = 2;
};

// Reads the fields in order as far as they go; the number read (22 or more is a board).
int ScanBoard12(const char* text, Board12Fields& fields);

struct Board12State {
    // The ply whose board was shown last; -1 when none (a new game is not animated into).
    int lastShownPly = -1;
};
extern Board12State board12;

// One board line without its "<12> " prefix.
void ReadBoardLine(const char* text);

}  // namespace pavlor
