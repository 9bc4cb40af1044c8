// Engine output over arbitrary lines, in every mode. The first bytes pick the mode, which engine
// speaks, the options that steer the handler and a few moves already played.
#include <string>

#include "controller/game_record.h"
#include "engines/engine_output.h"
#include "engines/engine_state.h"
#include "fuzz_support.h"
#include "ics/ics_state.h"
#include "settings/app_settings.h"

using namespace pavlor;

namespace {

// Squares are zero-based file and rank pairs, from and then to: {4, 1, 4, 3} is e2-e4. The table
// has four rows, so plies must stay within 0 to 4; the caller's two-bit mask gives at most 3.
void PlayOpening(int plies) {
    static const int moves[][4] = {{4, 1, 4, 3}, {4, 6, 4, 4}, {6, 0, 5, 2}, {1, 7, 2, 5}};
    for (int i = 0; i < plies; ++i)
        RecordMove(moves[i][0], moves[i][1], moves[i][2], moves[i][3], 0);
}

void SetUpFrom(fuzz::Input& input) {
    std::uint8_t mode = input.Byte();
    std::uint8_t flags = input.Byte();
    // The mode byte is split three ways: bits 0-3 give the mode, bit 4 the colours and bits 5-6
    // the plies played. For example, 0x22 is mode 2 with one ply, 1. e4.
    gameMode = static_cast<GameMode>(mode & 15);
    appSettings.showThinking = flags & 1;
    controller.coachMode = (flags >> 1) & 1;
    controller.bookPending = flags & 4;
    controller.hintPending = flags & 8;
    appSettings.internetChessServerMode = flags & 16;
    ics.pastLogin = flags & 32;
    appSettings.zippyPlay = flags & 64;
    firstEngine.pingsSent = (flags & 128) ? 1 : 0;
    secondEngine.colorCommand = (mode & 16) ? "white" : "black";
    firstEngine.colorCommand = (mode & 16) ? "black" : "white";
    PlayOpening((mode >> 5) & 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ResetForInput();
    fuzz::InstallEngineStandIns();
    fuzz::Input input(data, size);
    // Read before SetUpFrom takes its two bytes, so the input order is engine, mode, flags, then
    // lines.
    bool second = input.Byte() & 1;
    fuzz::RunGuarded([&] {
        SetUpFrom(input);
        EngineState& engine = second ? secondEngine : firstEngine;
        fuzz::ForEachLine(input.Rest(), [&](std::string_view line) {
            ProcessEngineLine(line, engine);
            // Checking after each line stops the run at the line that broke the indices.
            fuzz::CheckRecordInvariant();
        });
    });
    return 0;
}
