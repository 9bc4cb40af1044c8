// The move list of a server game. Leading lines that start with "<12> " are board lines read
// first (the board the list leads up to, or the list's own start position); the rest is the
// list as collected, from the players' names on. The first byte picks the mode and the state.
#include <string>

#include "controller/game_record.h"
#include "fuzz_support.h"
#include "ics/board12.h"
#include "ics/ics_state.h"
#include "ics/move_list.h"
#include "settings/app_settings.h"

using namespace pavlor;

namespace {

constexpr GameMode Modes[] = {ModeIcsObserving,    ModeIcsExamining, ModeIcsPlayingWhite,
                              ModeIcsPlayingBlack, ModeIcsIdle,      ModeIcsObserving,
                              ModeBeginning,       ModeIcsExamining};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ResetForInput();
    fuzz::InstallEngineStandIns();
    fuzz::Input input(data, size);
    std::uint8_t choice = input.Byte();
    appSettings.internetChessServerMode = true;
    appSettings.zippyPlay = choice & 8;
    gameMode = Modes[choice & 7];
    ics.icsGameNumber = (choice & 16) ? 42 : -1;
    ics.pastLogin = true;
    std::string_view rest = input.Rest();
    fuzz::RunGuarded([&] {
        // The first board asks for the list; a board after the header is the list's start.
        bool headerSeen = choice & 32;
        while (rest.substr(0, 5) == "<12> ") {
            std::size_t end = rest.find('\n');
            std::string line(rest.substr(5, end == std::string_view::npos ? end : end - 5));
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            if (headerSeen) ics.moveListState = 2;
            ReadBoardLine(line.c_str());
            fuzz::CheckRecordInvariant();
            headerSeen = true;
        }
        ics.moveListState = 4;
        MoveListParser(std::string(rest).c_str());
        fuzz::CheckRecordInvariant();
    });
    return 0;
}
