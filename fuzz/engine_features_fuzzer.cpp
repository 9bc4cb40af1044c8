// Feature negotiation over arbitrary "feature" lines.
#include <string>

#include "engines/engine_state.h"
#include "fuzz_support.h"

using namespace pavlor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ResetForInput();
    fuzz::InstallEngineStandIns();
    fuzz::Input input(data, size);
    // The low bit of the first byte picks the engine, so "\x01" selects secondEngine. Empty input
    // reads as 0, which picks firstEngine and leaves no lines to parse.
    EngineState& engine = (input.Byte() & 1) ? secondEngine : firstEngine;
    fuzz::RunGuarded([&] {
        fuzz::ForEachLine(input.Rest(),
                          [&](std::string_view line) { ParseEngineFeatures(line, engine); });
    });
    return 0;
}
