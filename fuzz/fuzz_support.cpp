#include "fuzz_support.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "chess/scanner.h"
#include "clocks/clocks.h"
#include "comms/peer_link.h"
#include "controller/game_end.h"
#include "controller/game_record.h"
#include "controller/modes.h"
#include "controller/navigation.h"
#include "controller/user_move.h"
#include "engines/engine_output.h"
#include "engines/engine_protocol.h"
#include "engines/engine_state.h"
#include "frontend/services.h"
#include "ics/ics_state.h"
#include "records/game_list.h"
#include "records/game_loader.h"
#include "records/game_tags.h"
#include "records/position_loader.h"
#include "settings/app_settings.h"

namespace pavlor::fuzz {

namespace {

class SilentFrontEnd : public FrontEnd {
  public:
    // Throws instead of returning, so back-end code after the call does not run. Outside
    // RunGuarded nothing here catches it, and the process would terminate.
    void EndProgram(int status) override { throw ProgramEnded{status}; }
};

SilentFrontEnd& TheSilentFrontEnd() {
    static SilentFrontEnd frontEnd;
    return frontEnd;
}

// Claims that all count bytes were written without error, so the sender sees a complete write.
int SwallowWrite(PeerLink*, const char*, int count, int& error) {
    error = 0;
    return count;
}
void SwallowInterrupt(PeerLink*) {}
const EngineTransport swallow{SwallowWrite, SwallowInterrupt};

// The stand-ins of the last input; the back end may already have freed them on a program end.
PeerLink* standIns[2] = {nullptr, nullptr};

void DropEngineStandIns() {
    EngineState* engines[2] = {&firstEngine, &secondEngine};
    for (int i = 0; i < 2; ++i) {
        if (engines[i]->process == standIns[i]) delete standIns[i];
        engines[i]->process = nullptr;
        standIns[i] = nullptr;
    }
}

// Built once: making the shipped settings parses every default font.
const AppSettings& QuietSettings() {
    // The first call overwrites appSettings while building the copy. ResetForInput assigns the
    // result to appSettings straight away, so that side effect does not last.
    static const AppSettings settings = [] {
        ResetSettings();
        AppSettings s = appSettings;
        s.noChessProgram = true;
        s.firstChessProgram = s.secondChessProgram = "/nonexistent/pavlor-fuzz-engine";
        s.saveSettingsOnExit = false;
        s.timeDelay = 0;
        s.popupExitMessage = false;
        return s;
    }();
    return settings;
}

// ResetControllerForTest builds a whole fresh record, a thousand positions and comments, and
// moves it in: a tenth of a short input's run. Filled in place, the record ends up the same.
void ResetRecordAndController() {
    GameRecord& r = gameRecord;
    // A member added to the record needs its line here.
    struct SameMembers {
        decltype(r.positions) positions;
        decltype(r.moveText) moveText;
        decltype(r.sanText) sanText;
        decltype(r.comments) comments;
        decltype(r.whiteClockAt) whiteClockAt;
        decltype(r.blackClockAt) blackClockAt;
        int backwardMost, currentPly, forwardMost;
    };
    // Normally fails the build when GameRecord gains a member that SameMembers lacks, since that
    // member would otherwise carry its value into the next input.
    static_assert(sizeof(SameMembers) == sizeof(GameRecord));
    // One clear each: filled element by element, every element is a checked copy.
    std::memset(r.positions.data(), 0, sizeof r.positions);
    std::memset(r.moveText.data(), 0, sizeof r.moveText);
    std::memset(r.sanText.data(), 0, sizeof r.sanText);
    // A string that once held a long comment can be empty and still own its large buffer, so the
    // capacity is compared too. Swapping with a fresh string releases the buffer; untouched
    // comments are skipped.
    static const size_t emptyCapacity = std::string().capacity();
    for (std::string& comment : r.comments)
        if (!comment.empty() || comment.capacity() != emptyCapacity) std::string().swap(comment);
    std::memset(r.whiteClockAt.data(), 0, sizeof r.whiteClockAt);
    std::memset(r.blackClockAt.data(), 0, sizeof r.blackClockAt);
    r.backwardMost = r.currentPly = r.forwardMost = 0;
    // The clearing above zeroed this position as well, so the start position has to be set after
    // it.
    r.positions[0] = standardStartPosition;
    controller = ControllerState{};
}

}  // namespace

void ResetForInput() {
    InstallFrontEnd(&TheSilentFrontEnd());
    DropEngineStandIns();
    ResetGameLoaderForTest();
    ResetPositionLoaderForTest();
    ClearGameList();
    appSettings = QuietSettings();
    ResetRecordAndController();
    ResetClocks();
    ResetFrontEndServices();
    ResetUserMoveForTest();
    ResetGameEndForTest();
    ResetNavigationForTest();
    ResetModesForTest();
    ResetEngineOutput();
    ResetScanner();
    currentTags = GameTags{};
    ResetIcsClient();
    firstEngine = EngineState{};
    secondEngine = EngineState{};
    InitEngineStates();
    SetEngineTransport(&swallow);
}

// Call it after ResetForInput, which clears both process pointers. Dropping first keeps a second
// call from leaking the earlier pair.
void InstallEngineStandIns() {
    DropEngineStandIns();
    standIns[0] = new PeerLink{};
    standIns[1] = new PeerLink{};
    firstEngine.process = standIns[0];
    secondEngine.process = standIns[1];
}

// Only ProgramEnded is swallowed. Other exceptions pass through, so the fuzzer still sees them as
// failures.
void RunGuarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const ProgramEnded&) {
    }
}

// The bytes are not copied for a non-empty input, so data must outlive the returned file. Mode
// "rb" never writes to them, which is why the const can be cast away.
std::FILE* OpenBytes(const std::uint8_t* data, std::size_t size) {
    // fmemopen refuses an empty buffer.
    std::FILE* file =
        size == 0 ? std::tmpfile() : fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!file) std::abort();
    return file;
}

void CheckRecordInvariant() {
    const GameRecord& r = gameRecord;
    // The rule is 0 <= backwardMost <= currentPly <= forwardMost < MAX_MOVES.
    if (r.backwardMost < 0 || r.backwardMost > r.currentPly || r.currentPly > r.forwardMost ||
        r.forwardMost >= MAX_MOVES) {
        std::fprintf(stderr,
                     "record indices broken: backwardMost %d, currentPly %d, forwardMost %d\n",
                     r.backwardMost, r.currentPly, r.forwardMost);
        std::abort();
    }
}

void ForEachLine(std::string_view text, const std::function<void(std::string_view)>& each) {
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        if (end == std::string_view::npos) end = text.size();
        each(text.substr(0, end));
        // Skips the newline only if one was found, since removing more than the view holds is
        // undefined. "a\n\nb" gives "a", "" and "b", while "a\n" gives just "a".
        text.remove_prefix(end < text.size() ? end + 1 : end);
    }
}

}  // namespace pavlor::fuzz
