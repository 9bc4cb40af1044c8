// The moves of the game record as PGN movetext or as old-style move lines.
#pragma once

#include <string>

namespace pavlor {

inline constexpr size_t PgnLineLength = 75;

// Plies backwardMost .. forwardMost - 1, lines of at most PgnLineLength characters.
std::string PgnMovetext();
std::string OldStyleMoves();
// A comment between open and close (lead after open), ending in a newline. A comment that holds
// the closing character is written in parentheses instead, which read back to the same text.
std::string CommentBlock(const std::string& comment, char open, char close, const char* lead);

}  // namespace pavlor
