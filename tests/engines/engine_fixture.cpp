/*
 * Supplies the program state, front end and engine doubles that the engine tests run on. A fixture
 * first resets the global state. Then a test either lets EngineCapture replace the transport, so
 * that commands collect in strings, or starts a scripted engine that records its input in a file,
 * which the front end's loop polls. Both ways work through the global firstEngine and
 * secondEngine, so teardown must detach whatever process they still hold before the next test.
 */
#include "engine_fixture.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "clocks/clocks.h"
#include "comms/input_watch.h"
#include "controller/game_end.h"
#include "controller/game_record.h"
#include "controller/modes.h"
#include "controller/navigation.h"
#include "controller/user_move.h"
#include "engines/analysis.h"
#include "engines/blunder.h"
#include "engines/coach.h"
#include "engines/engine_output.h"
#include "engines/engine_protocol.h"
#include "ics/ics_state.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"
#include "support/file_text.h"

namespace pavlor::test {

namespace {

using Clock = std::chrono::steady_clock;

// The transport consists of plain functions without an object argument, so they find their capture
// through this pointer. Only one capture can therefore be in use at a time.
EngineCapture* activeCapture = nullptr;

}  // namespace

bool LoopFrontEnd::AskQuestion(std::string_view title, std::string_view question,
                               std::string& typed) {
    questions.push_back(std::string(title) + "|" + std::string(question));
    typed = answer;
    return !answer.empty();
}

void LoopFrontEnd::RunFor(int ms) {
    // The deadline is checked only between calls, so the run can last longer than asked by one
    // ServeOne.
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < deadline) ServeOne(10);
}

EngineCapture::EngineCapture() : standIn{new PeerLink{}, new PeerLink{}} {
    static const EngineTransport capture{Write, Interrupt};
    activeCapture = this;
    SetEngineTransport(&capture);
    firstEngine.process = standIn[0];
    secondEngine.process = standIn[1];
}

EngineCapture::~EngineCapture() {
    for (EngineState* engine : {&firstEngine, &secondEngine}) {
        if (engine->process == standIn[0] || engine->process == standIn[1]) {
            delete engine->process;
            engine->process = nullptr;
        }
    }
    SetEngineTransport(nullptr);
    activeCapture = nullptr;
}

const std::string& EngineCapture::Sent(const EngineState& engine) const {
    return sent[IsFirstEngine(engine) ? 0 : 1];
}

void EngineCapture::Clear() {
    sent[0].clear(), sent[1].clear();
}

int EngineCapture::Write(PeerLink* process, const char* data, int count, int& error) {
    error = 0;
    // A write without a capture is reported as complete, so the sender sees no error.
    if (!activeCapture) return count;
    int which = process == activeCapture->standIn[1] ? 1 : 0;
    activeCapture->sent[which].append(data, static_cast<size_t>(count));
    return count;
}

void EngineCapture::Interrupt(PeerLink*) {
    if (activeCapture) ++activeCapture->interrupts;
}

void ResetProgramState() {
    ResetSettings();
    // These overrides must follow ResetSettings, which would otherwise replace them.
    appSettings.saveSettingsOnExit = false;
    appSettings.popupExitMessage = true;
    ResetControllerForTest();
    ResetClocks();
    ResetGameEndForTest();
    ResetNavigationForTest();
    ResetUserMoveForTest();
    ResetFrontEndServices();
    InitGameTags(currentTags);
    ics = IcsState{};
    InitEngineStates();
    ResetEngineOutput();
    ResetAnalysisForTest();
    ResetAssistForTest();
    ResetCoachForTest();
    SetEngineTransport(nullptr);
    ResetGameRecord(false);
}

EngineTest::~EngineTest() {
    // No engine outlives its test, and no reader is left waiting on this front end.
    for (EngineState* engine : {&firstEngine, &secondEngine}) {
        if (engine->input) UnwatchInput(engine->input);
        engine->input = nullptr;
        if (engine->process) KillChildProcess(engine->process, true);
        engine->process = nullptr;
    }
    frontEnd.FinishReaders();
}

std::string ScriptedEngine::Received() const {
    return ReadFile(recordPath);
}

bool ScriptedEngine::WaitForReceived(LoopFrontEnd& loop, const std::string& text,
                                     int timeoutMs) const {
    // The file is read again on each check and the text may match anywhere in it, so input that
    // arrived before the call counts too.
    return loop.RunUntil([&] { return Received().find(text) != std::string::npos; }, timeoutMs);
}

ScriptedEngine MakeScriptedEngine(const std::string& script) {
    std::string dir = ScratchDirectory();
    WriteFile(dir + "/script", script);
    ScriptedEngine engine;
    engine.recordPath = dir + "/received";
    // Starts the record empty. A second call in the same test uses the same directory and so
    // overwrites both files.
    WriteFile(engine.recordPath, "");
    engine.command =
        std::string(PAVLOR_PEERS_DIR) + "/scripted_engine " + dir + "/script " + engine.recordPath;
    return engine;
}

void PlayMoves(std::initializer_list<const char*> moves) {
    for (const char* move : moves) {
        ParsedMove m;
        // A failed assertion leaves only this function, not the calling test, and the remaining
        // moves are not played.
        ASSERT_TRUE(ParseMoveText(move, gameRecord.forwardMost, m)) << move;
        RecordMove(m.fromFile, m.fromRank, m.toFile, m.toRank, m.promoChar);
        gameRecord.currentPly = gameRecord.forwardMost;
    }
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

std::string ScratchDirectory() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "pavlor-engines" / name;
    static std::string lastTest;
    // Emptied only when the test name changes, so later calls within one test keep the files
    // already written.
    if (lastTest != name) std::filesystem::remove_all(dir);
    lastTest = name;
    std::filesystem::create_directories(dir);
    return dir.string();
}

bool ProcessAlive(int pid) {
    if (pid <= 0) return false;
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // The program name stands in parentheses and may itself contain one, so the last is searched
    // for. In "42 (a) b) S 1" that gives the state S, two characters further on.
    size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return false;
    char state = stat[close + 2];
    return state != 'Z' && state != 'X';
}

}  // namespace pavlor::test
