// The File menu's game and position commands. A command given an argument ("games.pgn 3") uses it
// in place of the file dialog: the path, then the index number.
#include <cstdlib>
#include <string>
#include <vector>

#include "controller/game_record.h"
#include "frontend/command_table.h"
#include "frontend/services.h"
#include "records/clipboard.h"
#include "records/game_loader.h"
#include "records/game_tags.h"
#include "records/game_writer.h"
#include "records/position_loader.h"
#include "settings/app_settings.h"

namespace pavlor {

namespace {

// The index stays 0 when the typed argument holds a path alone.
struct FileChoice {
    std::string path;
    int index = 0;
};

// The typed argument, or what the open dialog returns; false when nothing was chosen.
bool ChooseFileToOpen(std::string_view argument, const char* title, const char* extension,
                      FileChoice& choice) {
    std::vector<std::string> words = SplitCommandArguments(argument);
    // Without a typed word the dialog decides, and its answer is also the return value, so a
    // cancelled dialog ends the command.
    if (words.empty())
        return TheFrontEnd().ChooseOpenFile(title, extension, choice.path, choice.index);
    choice.path = words[0];
    // atoi gives 0 for a word that is not a number, the same index as for a missing one, so
    // "games.pgn x" and "games.pgn" mean the same. Words after the second are ignored.
    choice.index = words.size() > 1 ? std::atoi(words[1].c_str()) : 0;
    return true;
}

// Follows the rule of ChooseFileToOpen, but a path is all that is needed, so only the first word
// counts. Title and extension matter for the dialog alone.
bool ChooseFileToSave(std::string_view argument, const char* title, const char* extension,
                      std::string& path) {
    std::vector<std::string> words = SplitCommandArguments(argument);
    if (!words.empty()) {
        path = words[0];
        return true;
    }
    return TheFrontEnd().ChooseSaveFile(title, DefaultSaveName(extension), path);
}

// Cuts after the last '/': "/home/games/a.pgn" gives "a.pgn", while a path without a slash comes
// back whole. The loaders get the result as their title.
std::string FileNameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Decided at each call, so a changed oldSaveStyle shows in the next dialog.
const char* GameExtension() {
    return appSettings.oldSaveStyle ? "gam" : "pgn";
}
const char* PositionExtension() {
    return appSettings.oldSaveStyle ? "pos" : "fen";
}

void LoadGameCommand(std::string_view argument) {
    FileChoice choice;
    if (!ChooseFileToOpen(argument, "Load Game from File", GameExtension(), choice)) return;
    OpenAndLoadGame(choice.path.c_str(), choice.index, FileNameOf(choice.path).c_str(), true);
}

void SaveGameCommand(std::string_view argument) {
    std::string path;
    if (ChooseFileToSave(argument, "Save Game to File", GameExtension(), path))
        SaveGameToPath(path.c_str(), true);
}

void LoadPositionCommand(std::string_view argument) {
    // The reset comes before the file is chosen, so it has taken place even when the dialog is
    // then cancelled.
    if (gameMode == ModeAnalysis || gameMode == ModeAnalyzeFile) Reset(false);
    FileChoice choice;
    if (!ChooseFileToOpen(argument, "Load Position from File", PositionExtension(), choice)) return;
    OpenAndLoadPosition(choice.path.c_str(), choice.index, FileNameOf(choice.path).c_str());
}

void SavePositionCommand(std::string_view argument) {
    std::string path;
    if (ChooseFileToSave(argument, "Save Position to File", PositionExtension(), path))
        SavePositionToPath(path.c_str());
}

}  // namespace

// The handlers above are local to this file, so the command table reaches them only through the
// pointers handed over here. The lambdas drop the argument text because their commands need none.
void RegisterRecordsCommands() {
    RegisterCommand(101, LoadGameCommand);
    RegisterCommand(149, [](std::string_view) { LoadRelativeGame(1); });
    RegisterCommand(150, [](std::string_view) { LoadRelativeGame(-1); });
    RegisterCommand(151, [](std::string_view) { LoadRelativeGame(0); });
    RegisterCommand(102, SaveGameCommand);
    RegisterCommand(180, [](std::string_view) { CopyGameToClipboard(); });
    RegisterCommand(181, [](std::string_view) { PasteGameFromClipboard(); });
    RegisterCommand(104, LoadPositionCommand);
    RegisterCommand(1286, [](std::string_view) { LoadRelativePosition(1); });
    RegisterCommand(1288, [](std::string_view) { LoadRelativePosition(-1); });
    RegisterCommand(1287, [](std::string_view) { LoadRelativePosition(0); });
    RegisterCommand(105, SavePositionCommand);
    RegisterCommand(182, [](std::string_view) { CopyFenToClipboard(); });
    RegisterCommand(183, [](std::string_view) { PasteFenFromClipboard(); });
}

}  // namespace pavlor
