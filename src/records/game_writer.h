// Writing the game record as PGN or in the old plain style, and the displayed position as a FEN
// line or an old-style diagram.
#pragma once

#include <cstdio>
#include <string>

namespace pavlor {

// "-" is standard output. Errors are shown; false when nothing or not everything was written.
bool SaveGameToPath(const char* path, bool append);
// Writes in the style of oldSaveStyle and closes the file (standard output is only flushed).
// name, when given, is the file's name in the write-error message.
bool WriteGame(std::FILE* file, const char* name = nullptr);
bool SavePositionToPath(const char* path);
bool WritePosition(std::FILE* file, const char* name = nullptr);
// A suggested file name from the players' names, or "".
std::string DefaultSaveName(const char* extension);

// The texts the writers put into a file.
std::string GameText();
std::string PositionText();
std::string PgnGameText();
std::string OldStyleGameText();
// Eight board lines and the side-to-move line of position ply.
std::string PositionDiagramText(int ply);

}  // namespace pavlor
