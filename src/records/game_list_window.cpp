/*
 * Keeps the state of the game-list window; it stores the file pointer but does not open or close
 * the file.
 */
#include "records/game_list_window.h"

namespace pavlor {

GameListWindowState gameListWindow;

void ShowGameList(std::FILE* file, const char* title) {
    gameListWindow.gameListFile = file;
    gameListWindow.gameListTitle = title ? title : "";
    gameListWindow.gameListUp = true;
    gameListWindow.selected = 1;
}

void HideGameList() {
    gameListWindow.gameListUp = false;
}

// Without a title no list is on offer, so the selection stays unchanged.
void SelectInGameList(int number) {
    if (gameListWindow.gameListTitle) gameListWindow.selected = number;
}

void DropGameList() {
    HideGameList();
    gameListWindow.gameListTitle.reset();
}

}  // namespace pavlor
