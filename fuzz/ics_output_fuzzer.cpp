// The server output parser over arbitrary chunks: telnet sequences, chat, notices, board and
// holdings lines and move lists that arrive split anywhere. The first bytes pick the options and
// the mode; then each chunk is a length byte (255: two more length bytes follow) and its bytes.
#include <vector>

#include "controller/game_record.h"
#include "fuzz_support.h"
#include "ics/ics_state.h"
#include "ics/output_parser.h"
#include "settings/app_settings.h"

using namespace pavlor;

namespace {

constexpr GameMode Modes[] = {ModeIcsIdle,         ModeIcsIdle,      ModeBeginning,
                              ModeIcsObserving,    ModeIcsExamining, ModeIcsPlayingWhite,
                              ModeIcsPlayingBlack, ModeIcsObserving};

void SetUpFrom(fuzz::Input& input) {
    std::uint8_t flags = input.Byte();
    std::uint8_t more = input.Byte();
    AppSettings& s = appSettings;
    s.internetChessServerMode = true;
    ics.pastLogin = flags & 1;
    s.colorizeMessages = flags & 2;
    s.zippyTalk = flags & 4;
    s.zippyPlay = flags & 8;
    s.autoComment = flags & 16;
    s.autoObserve = flags & 32;
    s.getMoveList = !(flags & 64);
    ics.logonScriptSent = flags & 128;
    gameMode = Modes[more & 7];
    ics.moveSentToIcs = more & 8;
    ics.icsGameNumber = (more & 16) ? 42 : -1;
    controller.pauseActive = more & 32;
    s.premove = !(more & 64);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ResetForInput();
    fuzz::InstallEngineStandIns();
    fuzz::Input input(data, size);
    fuzz::RunGuarded([&] {
        SetUpFrom(input);
        std::vector<char> chunk;
        while (input.size() > 0) {
            std::size_t length = input.Byte();
            if (length == 255)
                length = input.Byte() | (static_cast<std::size_t>(input.Byte()) << 8);
            if (length > input.size()) length = input.size();
            // An empty chunk is the server closing the link, which ends the program.
            chunk.assign(input.data(), input.data() + length);
            chunk.push_back('\0');
            for (std::size_t i = 0; i < length; ++i) input.Byte();
            IcsOutputParser(nullptr, nullptr, chunk.data(), static_cast<int>(length), 0);
            fuzz::CheckRecordInvariant();
        }
    });
    return 0;
}
