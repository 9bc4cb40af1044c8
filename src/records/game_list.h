// The index of a multi-game file: where each game starts and its tags.
#pragma once

#include <cstdio>
#include <deque>
#include <string>

#include "records/game_tags.h"

namespace pavlor {

struct IndexedGame {
    int number = 0;   // from 1, consecutive
    long offset = 0;  // byte offset of the token that starts the game
    GameTags info;
};

// The list of the last indexed file, in file order.
extern std::deque<IndexedGame> gameListEntries;
inline constexpr int GameListOutOfMemory = 12;

// Replaces gameListEntries by the index of file; 0, or GameListOutOfMemory (the list is then
// empty). The file is rewound afterwards.
int BuildGameList(std::FILE* file);
// The entry at 0-based index, or null.
const IndexedGame* GameListEntry(int index);
std::string GameListRowText(int number, const GameTags& info);
void ClearGameList();

}  // namespace pavlor
