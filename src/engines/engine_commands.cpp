/*
 * Carries out the option toggles that concern the engines, and the direct command. A toggle
 * returns early when the value is unchanged, so the engines are not told twice; otherwise it
 * stores the option and then sends the matching command or starts the status requests. The direct
 * command sends its argument as a line, or opens a prompt when there is none.
 */
#include "engines/engine_commands.h"

#include <string>

#include "controller/edit_position.h"
#include "controller/game_record.h"
#include "engines/analysis.h"
#include "engines/engine_output.h"
#include "engines/engine_state.h"
#include "frontend/command_table.h"
#include "frontend/services.h"
#include "settings/app_settings.h"

namespace pavlor {

namespace {

// The first engine always hears it; the second only while it plays.
void SendToPlayingEngines(const char* command) {
    SendToEngine(command, firstEngine);
    if (gameMode == ModeTwoMachines) SendToEngine(command, secondEngine);
}

// Without a dialog (pavlor-cli) the line to send comes as the command's argument.
void DirectCommandTo(EngineState& engine, std::string_view argument) {
    if (argument.empty())
        DirectCommand(engine);
    else
        SendToEngine(std::string(argument) + "\n", engine);
}

void DirectCommandToFirst(std::string_view argument) {
    DirectCommandTo(firstEngine, argument);
}
void DirectCommandToSecond(std::string_view argument) {
    DirectCommandTo(secondEngine, argument);
}

}  // namespace

void SetShowThinking(bool on) {
    if (appSettings.showThinking == on) return;
    // Position editing is finished before the engines hear of the change.
    if (gameMode == ModeEditPosition) FinishEditPosition();
    appSettings.showThinking = on;
    SendToPlayingEngines(on ? "post\n" : "nopost\n");
    // The last line would otherwise stay in thinkingLine, as no new output replaces it once
    // HandleThinkingOutput ignores the engine.
    if (!on) thinkingLine.clear();
}

void SetPonderNextMove(bool on) {
    if (appSettings.ponderNextMove == on) return;
    if (gameMode == ModeEditPosition) FinishEditPosition();
    appSettings.ponderNextMove = on;
    SendToPlayingEngines(on ? "hard\n" : "easy\n");
    if (!on) thinkingLine.clear();
}

void SetPeriodicUpdates(bool on) {
    if (appSettings.periodicUpdates == on) return;
    appSettings.periodicUpdates = on;
    // Redrawn for both values; turning updates on also forces one request now instead of waiting
    // for the timer's first tick.
    RefreshAnalysisDisplay();
    if (!on) return;
    RequestStatusUpdate(true);
    StartAnalysisTimer();
}

void DirectCommand(EngineState& engine) {
    const char* prompt =
        IsFirstEngine(engine) ? "Send to chess program:" : "Send to second chess program:";
    PromptForReply("Direct Command", prompt, "", engine.process);
}

void RegisterEngineCommands() {
    RegisterCommand(DirectCommandFirstId, DirectCommandToFirst);
    RegisterCommand(DirectCommandSecondId, DirectCommandToSecond);
}

}  // namespace pavlor
