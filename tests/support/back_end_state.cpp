/*
 * Puts the back end's global state back to its start, so that tests in one process do not see each
 * other's leftovers, and lets a test drive the clocks by hand. The reset overwrites shared globals
 * and calls the modules' own reset functions.
 */
#include "support/back_end_state.h"

#include "chess/scanner.h"
#include "clocks/clocks.h"
#include "controller/game_end.h"
#include "controller/game_record.h"
#include "controller/modes.h"
#include "controller/navigation.h"
#include "controller/user_move.h"
#include "engines/analysis.h"
#include "engines/blunder.h"
#include "engines/coach.h"
#include "engines/engine_output.h"
#include "engines/engine_state.h"
#include "frontend/services.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"

namespace pavlor::test {

void ResetBackEndState() {
    appSettings = AppSettings{};
    ResetControllerForTest();
    gameRecord.positions[0] = standardStartPosition;
    ResetClocks();
    ResetFrontEndServices();
    ResetUserMoveForTest();
    ResetGameEndForTest();
    ResetNavigationForTest();
    ResetModesForTest();
    ResetEngineOutput();
    ResetAnalysisForTest();
    ResetAssistForTest();
    ResetCoachForTest();
    ResetScanner();
    currentTags = GameTags{};
    // Fresh engine records go in before InitEngineStates; assigned afterwards, they would wipe out
    // what it sets up.
    firstEngine = EngineState{};
    secondEngine = EngineState{};
    InitEngineStates();
}

long long FakeTime::now = 0;

FakeTime::FakeTime() {
    // The time is static and shared by all instances, so each new one restarts it at the same
    // value.
    now = 5'000'000;
    SetMillisecondSource(&FakeTime::Now);
}

FakeTime::~FakeTime() {
    SetMillisecondSource(nullptr);
}

void FakeTime::Advance(long ms) {
    now += ms;
}

long long FakeTime::Now() {
    return now;
}

}  // namespace pavlor::test
