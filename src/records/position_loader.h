// Loading the N-th start position of a position file (FEN lines or old-style diagrams).
#pragma once

#include <cstdio>
#include <string>

namespace pavlor {

struct PositionLoaderState {
    std::FILE* lastPositionFile = nullptr;
    int lastPositionNumber = 0;
    std::string lastPositionTitle;
};
extern PositionLoaderState positionLoader;
// Forgets (and closes) the last position file.
void ResetPositionLoaderForTest();

bool OpenAndLoadPosition(const char* path, int number, const char* title);
// A negative number asks for the first position at byte offset -number.
bool LoadPositionNumber(std::FILE* file, int number, const char* title);
bool LoadRelativePosition(int offset);

}  // namespace pavlor
