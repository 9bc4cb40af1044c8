// The Mode, Action and Step menu commands, as the command table runs them.
#include <cstdlib>
#include <string>
#include <vector>

#include "controller/comments.h"
#include "controller/edit_position.h"
#include "controller/game_end.h"
#include "controller/game_record.h"
#include "controller/modes.h"
#include "controller/navigation.h"
#include "engines/analysis.h"
#include "engines/engine_commands.h"
#include "engines/engine_state.h"
#include "frontend/command_table.h"
#include "frontend/services.h"
#include "records/game_loader.h"
#include "settings/app_settings.h"

namespace pavlor {

namespace {

template <void (*Operation)()>
void Run(std::string_view) {
    Operation();
}

void ResetGame(std::string_view) {
    ResetGameCommand();
    HideAnalysisWindow();
}

// An engine that said it cannot analyse is not asked to.
bool AnalysisRefused() {
    if (firstEngine.canAnalyze != 0) return false;
    ShowError(firstEngine.displayName + " does not support analysis", 0);
    return true;
}

void PrepareAnalysis() {
    if (!appSettings.showThinking) SetShowThinking(true);
    assistTiming = false;
    // Already analysing for a blunder check: the mark leaves that command, which ends the check.
    ShowModeInMenu();
}

void AnalysisMode(std::string_view) {
    if (AnalysisRefused()) return;
    PrepareAnalysis();
    EnterAnalysisMode();
}

// "Analyze File games.pgn 2": the file and the game's number, as the open dialog gives them.
void AnalyzeFile(std::string_view argument) {
    if (AnalysisRefused()) return;
    PrepareAnalysis();
    EnterAnalyzeFileMode();
    std::vector<std::string> words = SplitCommandArguments(argument);
    if (words.empty()) return;
    int number = words.size() > 1 ? std::atoi(words[1].c_str()) : 1;
    std::string title = words[0].substr(words[0].find_last_of('/') + 1);
    OpenAndLoadGame(words[0].c_str(), number > 0 ? number : 1, title.c_str(), false);
    RequestStatusUpdate(true);
}

// With a text, the comment editor is answered at once with it.
void EditComment(std::string_view argument) {
    EditCommentCommand();
    if (!argument.empty()) ReplaceComment(gameRecord.currentPly, argument);
}

struct PlayCommand {
    int id;
    CommandAction action;
};

constexpr PlayCommand PlayCommands[] = {
    {100, ResetGame},
    {106, Run<EnterEditPosition>},
    {108, Run<EngineTakesWhite>},
    {109, Run<EngineTakesBlack>},
    {110, Run<StartTwoMachines>},
    {111, Run<EnterEditGame>},
    {112, Run<StepForward>},
    {113, Run<StepBackward>},
    {114, Run<ToEnd>},
    {115, Run<ToStart>},
    {116, Run<PauseEvent>},
    {117, Run<CallFlag>},
    {118, Run<OfferDraw>},
    {120, Run<AbortGame>},
    {122, Run<Adjourn>},
    {124, Run<Resign>},
    {125, Run<HintCommand>},
    {126, Run<EnterIcsClientMode>},
    {148, EditComment},
    {153, Run<AcceptOffer>},
    {154, Run<DeclineOffer>},
    {155, Run<StopObserving>},
    {156, Run<StopExamining>},
    {157, Run<Revert>},
    {158, Run<TruncateGameCommand>},
    {159, Run<MoveNow>},
    {160, Run<RetractMove>},
    {166, Run<BookCommand>},
    {177, AnalysisMode},
    {178, AnalyzeFile},
    {1203, Run<OfferRematch>},
    {1293, Run<ToggleTraining>},
};

}  // namespace

void RegisterPlayCommands() {
    for (const PlayCommand& command : PlayCommands) RegisterCommand(command.id, command.action);
}

}  // namespace pavlor
