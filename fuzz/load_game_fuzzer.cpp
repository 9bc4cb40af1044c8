// Game loading over arbitrary bytes: the scanner, tags, diagrams, FEN tags and move feeding, with
// and without the game list. The first byte picks the game, the options and whether the next
// game is loaded after it.
#include "controller/game_record.h"
#include "fuzz_support.h"
#include "records/game_list.h"
#include "records/game_loader.h"
#include "settings/app_settings.h"

using namespace pavlor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ResetForInput();
    fuzz::Input input(data, size);
    std::uint8_t choice = input.Byte();
    int number = 1 + (choice & 3);
    bool useList = choice & 4;
    appSettings.testLegality = !(choice & 8);
    std::FILE* file = fuzz::OpenBytes(input.data(), input.size());
    fuzz::RunGuarded([&] {
        if (useList && BuildGameList(file) != 0) return;
        if (LoadGame(file, number, "fuzz", useList) && (choice & 16)) LoadRelativeGame(1);
    });
    fuzz::CheckRecordInvariant();
    if (gameLoader.lastGameFile != file) std::fclose(file);
    ResetGameLoaderForTest();
    return 0;
}
