/*
 * Lets the second engine play the user while the first analyses, and keeps up to four candidate
 * moves for the displayed position. CoachCommand enters analysis mode; StartCoach then stores the
 * side in controller.coachMode and calls StartTwoMachines. CoachStart reads that side, sets the
 * machine mode and starts the second engine when it is to move. BuildCoachLines takes its material
 * from thinkingStats and the assist timer flag, and empties the entries when the ply changes.
 */
#include "engines/coach.h"

#include "controller/game_record.h"
#include "controller/modes.h"
#include "engines/analysis.h"
#include "engines/blunder.h"
#include "engines/engine_commands.h"
#include "engines/engine_output.h"
#include "engines/engine_state.h"
#include "frontend/services.h"
#include "settings/app_settings.h"

namespace pavlor {

int coachSideFlag = 0;
CoachLines coachLines;

void ResetCoachForTest() {
    coachSideFlag = 0;
    coachLines = CoachLines{};
}

namespace {

constexpr int CoachVsBlackMode = 1;
constexpr int CoachVsWhiteMode = 2;

bool WhiteToMove(int ply) {
    return ply % 2 == 0;
}

// The second engine takes its side; the coach analyses without a depth limit.
void BeginCoachPlay(GameMode mode, int sideFlag, bool engineMoves) {
    gameMode = mode;
    coachSideFlag = sideFlag;
    if (engineMoves) SendToEngine("go\n", secondEngine);
    SendToEngine("sd 0\n", firstEngine);
}

void ClearEntries() {
    for (CoachEntry& entry : coachLines.entries) entry = CoachEntry{};
}

std::string CoachLineText(const ThinkingStats& stats) {
    std::string pv = stats.pvText;
    // The variation is cut first, so a score such as "+0.35 " (6 characters) and 65 more make 71
    // and fit the line limit of 74; the second cut matters only for very long scores.
    if (pv.size() > CoachVariationLimit) pv.resize(CoachVariationLimit);
    std::string line = line_text::Format("%+.2f %s", stats.score / 100.0, pv.c_str());
    if (line.size() > CoachLineLimit) line.resize(CoachLineLimit);
    return line;
}

// The move's own entry, or the first free one; none when four other moves hold them all.
CoachEntry* EntryFor(const std::string& move) {
    for (CoachEntry& entry : coachLines.entries) {
        // Entries fill from the front and are cleared together, so the first empty one proves that
        // the move is not stored yet. A stored move also matches when it merely begins with the
        // new one, as "Nf3+" does for "Nf3".
        if (entry.move.empty()) {
            entry.move = move;
            return &entry;
        }
        if (entry.move.compare(0, move.size(), move) == 0) return &entry;
    }
    return nullptr;
}

void StoreCandidate(std::string move) {
    if (move.size() > CoachMoveLimit) move.resize(CoachMoveLimit);
    if (CoachEntry* entry = EntryFor(move)) entry->line = CoachLineText(thinkingStats);
}

std::string AssembledText() {
    std::string text;
    // Read from the back, so the candidate found last stands on top.
    for (auto it = coachLines.entries.rbegin(); it != coachLines.entries.rend(); ++it)
        if (!it->move.empty()) text += it->line + "\r\n";
    return text;
}

}  // namespace

void CoachCommand(bool vsWhite) {
    if (firstEngine.canAnalyze == 0) {
        ShowError(firstEngine.displayName + " does not support analysis", 0);
        return;
    }
    if (!appSettings.showThinking) SetShowThinking(true);
    EnterAnalysisMode();
    assistTiming = true;
    StartCoach(vsWhite);
    // Analysis started the timer at its plain period; coach lines are collected at their own.
    if (TimerRunning(AnalysisTimerId)) {
        StopAnalysisTimer();
        StartAnalysisTimer();
    }
}

void StartCoach(bool vsWhite) {
    ResetAssistState();
    assistKind = AssistCoachLines;
    controller.coachMode = vsWhite ? CoachVsWhiteMode : CoachVsBlackMode;
    StartTwoMachines();
}

void CoachStart() {
    const GameRecord& r = gameRecord;
    bool engineWhite = controller.coachMode == CoachVsWhiteMode;
    // Before the first move a White engine is told its colour and to go; a Black one waits for the
    // user's move.
    if (r.forwardMost == 0) {
        if (engineWhite) SendToEngine("white\n", secondEngine);
        BeginCoachPlay(engineWhite ? ModeMachineWhite : ModeMachineBlack, engineWhite ? 1 : 0,
                       engineWhite);
        return;
    }
    // Later the coach can start only on the second engine's turn: at ply 5 Black is to move, so an
    // engine playing White is refused.
    if (engineWhite != WhiteToMove(r.currentPly)) {
        ShowError(engineWhite ? "It is not White's turn" : "It is not Black's turn", 0);
        return;
    }
    BeginCoachPlay(engineWhite ? ModeMachineWhite : ModeMachineBlack, engineWhite ? 1 : 0, true);
}

std::string BuildCoachLines() {
    int ply = gameRecord.currentPly;
    // A new ply drops the old candidates and the timer flag, so the new position is given time
    // before a line is taken for it.
    if (ply != assistState.coachCollectingPly) {
        ClearEntries();
        assistState.coachCollectingPly = ply;
        assistTimerElapsed = false;
        coachLines.text.clear();
        return {};
    }
    std::string move;
    if (assistTimerElapsed && ExtractPvFirstMove(move)) StoreCandidate(move);
    coachLines.text = AssembledText();
    return coachLines.text;
}

}  // namespace pavlor
