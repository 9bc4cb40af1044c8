/*
 * Keeps its own table of due times beside the timers of LoopFrontEnd, so that RunWithTimers can
 * fire them by the real clock between short spells of serving engine hand-overs. A ProgramEnded
 * thrown by a timer becomes endStatus, which ends the wait. The fixture resets the program state
 * before each test and afterwards stops both engines and waits for their input readers.
 */
#include "analysis_fixture.h"

#include "comms/input_watch.h"
#include "comms/peer_link.h"
#include "controller/game_record.h"
#include "engines/analysis.h"
#include "engines/blunder.h"
#include "engines/coach.h"

namespace pavlor::test {

void AnalysisFrontEnd::StartTimer(int id, long ms, bool periodic) {
    LoopFrontEnd::StartTimer(id, ms, periodic);
    due[id] = {std::chrono::steady_clock::now() + std::chrono::milliseconds(ms), ms, periodic};
}

void AnalysisFrontEnd::StopTimer(int id) {
    LoopFrontEnd::StopTimer(id);
    due.erase(id);
}

bool AnalysisFrontEnd::RunWithTimers(const std::function<bool()>& done, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && !endStatus) {
        if (Clock::now() >= deadline) return false;
        RunUntil(done, 20);
        // The ids are gathered first because TimerFired may start or stop timers, which would
        // change the map during the walk.
        std::vector<int> fired;
        for (auto& [id, timer] : due) {
            if (timer.at > Clock::now()) continue;
            fired.push_back(id);
            timer.at = Clock::now() + std::chrono::milliseconds(timer.ms);
        }
        for (int id : fired) {
            auto it = due.find(id);
            // A timer fired earlier in this batch may have stopped this one.
            if (it == due.end()) continue;
            // Erased before firing, so a handler that starts the same id again keeps its new
            // entry.
            if (!it->second.periodic) due.erase(it);
            try {
                TimerFired(id);
            } catch (const ProgramEnded& ended) {
                endStatus = ended.status;
            }
        }
    }
    return done();
}

void ResetAnalysisState() {
    ResetProgramState();
}

AnalysisTest::AnalysisTest() {
    ResetAnalysisState();
}

AnalysisTest::~AnalysisTest() {
    for (EngineState* engine : {&firstEngine, &secondEngine}) {
        if (engine->input) UnwatchInput(engine->input);
        engine->input = nullptr;
        if (engine->process) KillChildProcess(engine->process, true);
        engine->process = nullptr;
    }
    frontEnd.endStatus.reset();
    frontEnd.RunUntil([] { return InputReadersRunning() == 0; }, 5000);
    CloseAllInputWatches();
}

void SetUpGame(std::initializer_list<const char*> moves) {
    gameMode = ModeEditGame;
    PlayMoves(moves);
}

}  // namespace pavlor::test
