// The move list the server sends for a game: it fills in the plies before the first board.
#pragma once

namespace pavlor {

// The list from the line after "Move  " (the players' names) to the text that ended it.
void MoveListParser(const char* text);

}  // namespace pavlor
