#include "analysis_fixture.h"

#include "comms/input_watch.h"
#include "comms/peer_link.h"
#include "controller/game_record.h"
#include "engines/analysis.h"
#include "engines/blunder.h"
#include "engines/coach.h"

namespace pavlor::test {

void ResetAnalysisState() {
    ResetProgramState();
    ResetAnalysisForTest();
    ResetAssistForTest();
    ResetCoachForTest();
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
