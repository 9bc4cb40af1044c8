#include "play_harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "clocks/clocks.h"
#include "comms/input_watch.h"
#include "comms/peer_link.h"
#include "controller/game_end.h"
#include "controller/game_record.h"
#include "controller/modes.h"
#include "controller/navigation.h"
#include "controller/user_move.h"
#include "engines/engine_output.h"
#include "engines/engine_protocol.h"
#include "frontend/services.h"
#include "ics/connection.h"
#include "ics/ics_state.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"
#include "support/file_text.h"

namespace pavlor::test {

namespace {
// The transport callbacks are static and receive no wire object, so they find the capture through
// this pointer. It holds one wire at a time: a second one would take over, and the destructor of
// either clears it.
EngineWire* activeWire = nullptr;
// The scratch directory emptied for the running test; forgotten when the next test starts.
std::string currentScratch;
}  // namespace

bool PlayFrontEnd::SawError(std::string_view text) const {
    for (const std::string& e : errors)
        if (e == text) return true;
    return false;
}

EngineWire::EngineWire() : standIn{nullptr, nullptr} {
    // Static because its address is handed to SetEngineTransport and is used after the constructor
    // has returned.
    static const EngineTransport capture{Write, Interrupt};
    activeWire = this;
    SetEngineTransport(&capture);
}

EngineWire::~EngineWire() {
    Release();
    SetEngineTransport(nullptr);
    activeWire = nullptr;
}

void EngineWire::Release() {
    for (EngineState* engine : {&firstEngine, &secondEngine}) {
        if (Index(engine->process) < 0) continue;
        delete engine->process;
        engine->process = nullptr;
    }
}

int EngineWire::Index(const PeerLink* process) const {
    if (!process) return -1;
    if (process == standIn[0]) return 0;
    if (process == standIn[1]) return 1;
    return -1;
}

const std::string& EngineWire::Sent(const EngineState& engine) const {
    return sent[IsFirstEngine(engine) ? 0 : 1];
}

std::string EngineWire::Take(const EngineState& engine) {
    std::string text;
    text.swap(sent[IsFirstEngine(engine) ? 0 : 1]);
    return text;
}

void EngineWire::Clear() {
    sent[0].clear(), sent[1].clear();
}

void EngineWire::Reconnect(EngineState& engine) {
    int which = IsFirstEngine(engine) ? 0 : 1;
    if (engine.process && engine.process == standIn[which]) return;
    standIn[which] = new PeerLink{};
    engine.process = standIn[which];
}

bool EngineWire::Stopped(const EngineState& engine) const {
    return engine.process == nullptr;
}

int EngineWire::Write(PeerLink* process, const char* data, int count, int& error) {
    error = 0;
    if (activeWire) {
        int which = activeWire->Index(process);
        if (which >= 0) activeWire->sent[which].append(data, static_cast<size_t>(count));
    }
    return count;
}

void EngineWire::Interrupt(PeerLink*) {}

ServerPipe::ServerPipe() {
    EXPECT_EQ(pipe(fds), 0);
    // The read end must not block, or Take would hang once the pipe is empty.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    link = new PeerLink{};
    link->channelKind = ProcChild;
    link->toChannel = fds[1];
    icsConnection = link;
}

ServerPipe::~ServerPipe() {
    // The global is cleared before the link is deleted, and left alone if something else has been
    // connected since.
    if (icsConnection == link) icsConnection = nullptr;
    delete link;
    close(fds[0]);
    close(fds[1]);
}

std::string ServerPipe::Take() {
    std::string text;
    char buffer[4096];
    // The loop ends when read returns -1 on an empty pipe, so a call with nothing new written
    // gives an empty string.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

void ResetPlayState() {
    ResetSettings();
    appSettings.saveSettingsOnExit = false;
    appSettings.firstChessProgram = "alpha";
    appSettings.secondChessProgram = "beta";
    ResetControllerForTest();
    ResetClocks();
    ResetGameEndForTest();
    ResetNavigationForTest();
    ResetModesForTest();
    ResetUserMoveForTest();
    ResetFrontEndServices();
    InitGameTags(currentTags);
    ics = IcsState{};
    InitEngineStates();
    ResetEngineOutput();
    // Reads the time control out of the settings, so it must follow their reset and come before
    // the clocks are set to their start.
    ParseTimeControlText(appSettings.timeControl.c_str(), appSettings.timeIncrement,
                         appSettings.movesPerSession);
    ResetGameRecord(false);
    SetClocksToStart();
    StoreClocksAt(0);
}

PlayTest::PlayTest() {
    currentScratch.clear();
    Restart();
}

void PlayTest::Restart() {
    wire.Release();
    ResetPlayState();
    wire.Reconnect(firstEngine);
    wire.Reconnect(secondEngine);
}

PlayTest::~PlayTest() {
    // A delayed event still pending must not outlive this test's front end and wire.
    DropDelayedEvent();
}

void PlayMoves(std::initializer_list<const char*> moves) {
    for (const char* move : moves) {
        ParsedMove m;
        // Each move is parsed at forwardMost, which recording the previous move has advanced. A
        // failed assertion leaves this function but not the calling test, which goes on with the
        // moves recorded so far.
        ASSERT_TRUE(ParseMoveText(move, gameRecord.forwardMost, m)) << move;
        RecordMove(m.fromFile, m.fromRank, m.toFile, m.toRank, m.promoChar);
        ShowRecordedMove(m.fromFile, m.fromRank, m.toFile, m.toRank);
    }
}

std::string ScratchDirectory() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised tests have slashes in their names, which would otherwise make nested
    // directories.
    for (char& c : name)
        if (c == '/') c = '_';
    // Inside this build's tree, so that another build's run of the same test cannot empty it.
    std::filesystem::path dir =
        std::filesystem::path(PAVLOR_PEERS_DIR).parent_path() / "scratch" / "play" / name;
    // Emptied once per test (a repeated run of the same test too); later calls share it.
    if (currentScratch != dir.string()) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        currentScratch = dir.string();
    }
    return currentScratch;
}

void StopRealEngine(EngineState& engine) {
    // The watch goes before the kill, since the dying process closes its output and that would be
    // reported as input.
    if (engine.input) UnwatchInput(engine.input);
    engine.input = nullptr;
    KillChildProcess(engine.process, true);
    engine.process = nullptr;
}

std::string WriteScript(const std::string& name, const std::string& text) {
    std::string path = ScratchDirectory() + "/" + name;
    // The temporary stream is closed at the end of this statement, so the script is written out
    // before its path is returned.
    std::ofstream(path) << text;
    return path;
}

std::string ScriptedEngineCommand(const std::string& script, const std::string& record) {
    return std::string(PAVLOR_PEERS_DIR) + "/scripted_engine " + script + " " + record;
}

bool WaitForFileText(const std::string& path, const std::string& text) {
    // 500 tries with 10 ms between them give the engine about five seconds before the wait fails.
    for (int i = 0; i < 500; ++i) {
        if (ReadFile(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace pavlor::test
