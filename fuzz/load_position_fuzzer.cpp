// Position loading over arbitrary bytes: FEN lines and old-style diagrams, by number and by byte
// offset. The first byte picks the position.
#include "controller/game_record.h"
#include "fuzz_support.h"
#include "records/position_loader.h"
#include "settings/app_settings.h"

using namespace pavlor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ResetForInput();
    fuzz::Input input(data, size);
    std::uint8_t choice = input.Byte();
    // 0-3: positions 1 to 4; 4-7: the first position at a byte offset.
    int number = (choice & 4) ? -static_cast<int>(input.Byte()) : 1 + (choice & 3);
    std::FILE* file = fuzz::OpenBytes(input.data(), input.size());
    fuzz::RunGuarded([&] {
        if (LoadPositionNumber(file, number, "fuzz")) LoadRelativePosition(1);
    });
    fuzz::CheckRecordInvariant();
    if (positionLoader.lastPositionFile != file) std::fclose(file);
    ResetPositionLoaderForTest();
    return 0;
}
