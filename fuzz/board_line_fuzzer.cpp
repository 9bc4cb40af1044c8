// Board lines (without their "<12> " prefix), one per input line, in a row: new games, the next
// ply, take-backs, jumps, boards inside a move list. The first bytes pick options, mode and the
// move-list state.
#include <string>

#include "controller/game_record.h"
#include "fuzz_support.h"
#include "ics/board12.h"
#include "ics/ics_state.h"
#include "settings/app_settings.h"

using namespace pavlor;

namespace {

constexpr GameMode Modes[] = {ModeIcsIdle,      ModeBeginning,       ModeIcsObserving,
                              ModeIcsExamining, ModeIcsPlayingWhite, ModeIcsPlayingBlack,
                              ModeIcsObserving, ModeIcsIdle};

void SetUpFrom(fuzz::Input& input) {
    std::uint8_t flags = input.Byte();
    std::uint8_t more = input.Byte();
    AppSettings& s = appSettings;
    s.internetChessServerMode = true;
    s.zippyPlay = flags & 1;
    s.getMoveList = !(flags & 2);
    s.autoFlipView = flags & 4;
    controller.pauseActive = flags & 8;
    s.premove = flags & 16;
    s.highlightLastMove = flags & 32;
    s.quietPlay = flags & 64;
    ics.moveSentToIcs = flags & 128;
    gameMode = Modes[more & 7];
    ics.moveListState = (more >> 3) % 6;
    ics.icsGameNumber = (more & 64) ? 42 : -1;
    ics.pastLogin = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ResetForInput();
    fuzz::InstallEngineStandIns();
    fuzz::Input input(data, size);
    fuzz::RunGuarded([&] {
        SetUpFrom(input);
        fuzz::ForEachLine(input.Rest(), [](std::string_view line) {
            ReadBoardLine(std::string(line).c_str());
            fuzz::CheckRecordInvariant();
        });
    });
    return 0;
}
