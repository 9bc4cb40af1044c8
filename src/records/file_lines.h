// Bounded line reading and the files the loaders keep open between loads.
#pragma once

#include <cstdio>
#include <string>

namespace pavlor {

// Lines longer than this are read in pieces; each piece counts as a line.
inline constexpr size_t MaxFileLine = 511;

// The next line with its newline, at most MaxFileLine characters; false at the end of the file.
bool ReadFileLine(std::FILE* file, std::string& line);
bool CanRewind(std::FILE* file);
// Closes a loader's old file; standard input stays open for the rest of the program.
void CloseLoadedFile(std::FILE* file);
// "-" is standard input; otherwise opened for binary reading. Shows "Can't open" on failure.
std::FILE* OpenForReading(const char* path);

}  // namespace pavlor
