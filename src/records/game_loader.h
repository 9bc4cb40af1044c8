// Loading the N-th game of a game file into the game record, and replaying it.
#pragma once

#include <cstdio>
#include <string>

#include "chess/types.h"

namespace pavlor {

// "No token": nothing given to LoadNextGameMove, no game start seen yet.
inline constexpr MoveKind NoToken = static_cast<MoveKind>(-1);

struct GameLoaderState {
    std::FILE* lastGameFile = nullptr;
    int lastGameNumber = 0;
    std::string lastGameTitle;
    bool lastGameUseList = false;
    // The file whose moves are still being fed; null when none.
    std::FILE* gameFile = nullptr;
    MoveKind gameStartToken = NoToken;
    // A game start that ended the previous game of a file that cannot be rewound: the next
    // sequential load begins with it instead of reading past it.
    MoveKind pendingStartToken = NoToken;
    std::string pendingStartText;
};
extern GameLoaderState gameLoader;
// Forgets (and closes) the last game file.
void ResetGameLoaderForTest();

bool OpenAndLoadGame(const char* path, int number, const char* title, bool useList);
bool LoadGame(std::FILE* file, int number, const char* title, bool useList);
// token: the token to feed, or NoToken to read the next one from gameFile.
bool LoadNextGameMove(MoveKind token);
bool LoadRelativeGame(int offset);
bool AutoPlayOneMove();
// The replay timer's step.
void ReplayStep();

}  // namespace pavlor
