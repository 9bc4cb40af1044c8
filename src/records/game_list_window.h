// The game-list window's state: the file whose list is offered, its title, whether it is shown
// and the line selected. The window itself belongs to the desktop front end.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace pavlor {

struct GameListWindowState {
    std::FILE* gameListFile = nullptr;
    std::optional<std::string> gameListTitle;  // absent: no list available
    bool gameListUp = false;
    int selected = 0;  // from 1; 0 = none
};
extern GameListWindowState gameListWindow;

void ShowGameList(std::FILE* file, const char* title);
void HideGameList();
void SelectInGameList(int number);
void DropGameList();

}  // namespace pavlor
