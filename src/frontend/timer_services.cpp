// The four timers of the main window and the single delayed event.
#include "clocks/clocks.h"
#include "controller/game_record.h"
#include "engines/analysis.h"
#include "engines/blunder.h"
#include "frontend/debug_log.h"
#include "frontend/service_state.h"
#include "frontend/services.h"
#include "records/game_loader.h"
#include "settings/app_settings.h"

namespace pavlor {

namespace {
constexpr long AnalysisPeriodMs = 2000;
constexpr long CoachLinesPeriodMs = 500;

// One-shot timers are stopped before their work runs, so the work may arm them again.
bool TakePending(bool& pending, int timerId) {
    // A timer event that arrives after the tick was disarmed finds the flag clear and does no
    // work. The result tells DisarmClockTick and DisarmReplayTick callers whether a tick was
    // really outstanding.
    if (!pending) return false;
    pending = false;
    TheFrontEnd().StopTimer(timerId);
    return true;
}

// The period depends on the assist mode at the moment the timer starts. Blunder analysis uses its
// own setting in seconds, so 30 becomes 30000 ms.
long AnalysisPeriod() {
    if (!assistTiming) return AnalysisPeriodMs;
    if (assistKind == AssistBlunderAnalysis) return appSettings.blunderAnalystSecond * 1000L;
    return CoachLinesPeriodMs;
}

void DelayedEventFired() {
    DelayedCallback callback = services.delayedEvent;
    // Cleared before the call, so the callback can schedule a new event without it being taken for
    // one still pending.
    services.delayedEvent = nullptr;
    TheFrontEnd().StopTimer(DelayedEventTimerId);
    if (callback) callback();
}
}  // namespace

void ArmClockTick(long ms) {
    services.clockTickPending = true;
    TheFrontEnd().StartTimer(ClockTimerId, ms, false);
}

bool DisarmClockTick() {
    return TakePending(services.clockTickPending, ClockTimerId);
}

void ArmReplayTick(long ms) {
    services.replayTickPending = true;
    TheFrontEnd().StartTimer(ReplayTimerId, ms, false);
}

bool DisarmReplayTick() {
    return TakePending(services.replayTickPending, ReplayTimerId);
}

void StartAnalysisTimer() {
    // A second start neither restarts the timer nor recomputes its period; a new period takes
    // effect only after StopAnalysisTimer.
    if (services.analysisTimerRunning) return;
    services.analysisTimerRunning = true;
    TheFrontEnd().StartTimer(AnalysisTimerId, AnalysisPeriod(), true);
}

void StopAnalysisTimer() {
    if (!services.analysisTimerRunning) return;
    services.analysisTimerRunning = false;
    TheFrontEnd().StopTimer(AnalysisTimerId);
}

void ScheduleDelayedEvent(DelayedCallback callback, long ms) {
    // There is one slot. An event still waiting is not lost but run at once, ahead of its time,
    // before the new one is stored. The slot is emptied first so that the old event cannot run
    // twice.
    if (DelayedCallback pending = services.delayedEvent) {
        DebugLog("ScheduleDelayedEvent: event already scheduled\n");
        services.delayedEvent = nullptr;
        TheFrontEnd().StopTimer(DelayedEventTimerId);
        pending();
    }
    services.delayedEvent = callback;
    TheFrontEnd().StartTimer(DelayedEventTimerId, ms, false);
}

DelayedCallback PendingDelayedEvent() {
    return services.delayedEvent;
}

// Unlike ScheduleDelayedEvent, this discards the waiting event without running it.
void DropDelayedEvent() {
    if (!services.delayedEvent) return;
    services.delayedEvent = nullptr;
    TheFrontEnd().StopTimer(DelayedEventTimerId);
}

bool TimerRunning(int timerId) {
    switch (timerId) {
        case ClockTimerId:
            return services.clockTickPending;
        case ReplayTimerId:
            return services.replayTickPending;
        case AnalysisTimerId:
            return services.analysisTimerRunning;
        case DelayedEventTimerId:
            return services.delayedEvent != nullptr;
        default:
            return false;
    }
}

void TimerFired(int timerId) {
    switch (timerId) {
        case ClockTimerId:
            if (TakePending(services.clockTickPending, ClockTimerId)) ClockTick();
            break;
        case ReplayTimerId:
            if (TakePending(services.replayTickPending, ReplayTimerId)) ReplayStep();
            break;
        case AnalysisTimerId:
            // The timer is periodic, so the flag stays set after a tick; the test ignores a tick
            // that arrives after StopAnalysisTimer.
            if (services.analysisTimerRunning) AnalysisTimerTick();
            break;
        case DelayedEventTimerId:
            DelayedEventFired();
            break;
        default:
            break;
    }
}

}  // namespace pavlor
