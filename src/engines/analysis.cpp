/*
 * Formats the first engine's thinking for the analysis window and the message line, and polls that
 * engine for status. RefreshAnalysisDisplay trims the shared thinkingStats, AnalysisText lays them
 * out, and SetAnalysisText keeps the result in analysisWindow and hands it to the front end. Once
 * the window exists, each new text also drives the coach or blunder assistant. The timer tick asks
 * for the next status report and stops itself when it is no longer needed.
 */
#include "engines/analysis.h"

#include <algorithm>
#include <climits>

#include "controller/game_record.h"
#include "engines/blunder.h"
#include "engines/coach.h"
#include "engines/engine_output.h"
#include "engines/engine_state.h"
#include "frontend/services.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"

namespace pavlor {

bool assistTiming = false;
AnalysisWindowState analysisWindow;

void ResetAnalysisForTest() {
    assistTiming = false;
    analysisWindow = AnalysisWindowState{};
}

namespace {

constexpr size_t VariationLimit = 100;

using line_text::Format;

bool Analysing() {
    return gameMode == ModeAnalysis || gameMode == ModeAnalyzeFile;
}

// Missing details mean no result is shown at all, while empty details show the bare result.
// Otherwise the details stand in braces before it.
std::string ResultPart() {
    if (!currentTags.resultDetails) return {};
    const std::string& details = *currentTags.resultDetails;
    std::string result = ResultText(currentTags.result);
    return details.empty() ? " " + result : " {" + details + "} " + result;
}

// Two plies share a move number: ply 2 is written as "2. " and ply 3 as "2... ", each followed by
// the move.
std::string MovePart(int ply) {
    return Format("%d.%s%s", ply / 2 + 1, ply % 2 == 0 ? " " : ".. ", SanTextAt(ply));
}

bool HasMoveText(int ply) {
    return ply >= 0 && ply < MAX_MOVES && SanTextAt(ply)[0] != '\0';
}

// Engines pad their variations with blanks; a word is what lies between them.
bool AtMostOneWord(std::string_view text) {
    std::string_view rest = text;
    line_text::ReadWord(rest);
    return line_text::ReadWord(rest).empty();
}

// The marks appear only while the variation holds at most one word; a longer one gets none.
const char* TrendText(const ThinkingStats& stats) {
    if (!AtMostOneWord(stats.pvText)) return "";
    if (stats.searchTrend == 1) return " (--)";
    if (stats.searchTrend == 2) return " (++)";
    return "";
}

// Nodes per second from centiseconds, kept within an int.
int NodesPerSecond(unsigned long nodes, int time) {
    // At least one centisecond is assumed, so a zero time cannot divide by zero: 50000 nodes in
    // 200 centiseconds give 25000.
    double nps = static_cast<double>(nodes) / (std::max(time, 1) / 100.0);
    return nps >= INT_MAX ? INT_MAX : static_cast<int>(nps);
}

// With 30 moves in total and 10 left this gives " 20/30", followed by the move being searched in
// brackets if the engine named it.
std::string CountersText(const ThinkingStats& stats, bool periodicUpdates) {
    if (stats.movesLeft < 1 || !periodicUpdates) return {};
    // The engine's counts are its own: a wild total must not overflow the difference.
    long long searched = static_cast<long long>(stats.movesTotal) - stats.movesLeft;
    if (!stats.searchMove.empty())
        return Format(" %lld/%d(%s)", searched, stats.movesTotal, stats.searchMove.c_str());
    return Format(" %lld/%d", searched, stats.movesTotal);
}

// Time is in centiseconds: 366150 is shown as 01:01:01.50.
std::string TimeText(int time) {
    return Format("%02d:%02d:%02d.%02d", time / 360000, time / 6000 % 60, time / 100 % 60,
                  time % 100);
}

// Carriage returns before newlines, as the window's text control wants them.
std::string WithCarriageReturns(std::string_view text) {
    std::string shown;
    for (char c : text) {
        if (c == '\n') shown += '\r';
        shown += c;
    }
    return shown;
}

// Only coach lines produce text. Blunder analysis is run for its effect and leaves the pane text
// empty.
std::string AssistText(std::string_view text) {
    if (assistKind == AssistCoachLines) return BuildCoachLines();
    if (assistKind == AssistBlunderAnalysis && assistState.blunderActive) BlunderAnalysisStep(text);
    return {};
}

void UpdateCoachPane(std::string_view title, const std::string& coachText) {
    if (!controller.coachMode) return;
    TheFrontEnd().SetCoachPane(
        Format("%s   [Score %d]", std::string(title).c_str(), thinkingStats.score), coachText);
}

// The front end is told only when coach mode has changed since the last layout, not on every new
// text.
void FollowCoachLayout() {
    bool coachOn = controller.coachMode != 0;
    if (coachOn == analysisWindow.laidOutForCoach) return;
    analysisWindow.laidOutForCoach = coachOn;
    TheFrontEnd().SetCoachPaneShown(coachOn);
}

void AssistStep(std::string_view title, std::string_view text) {
    std::string coachText = AssistText(text);
    UpdateCoachPane(title, coachText);
    FollowCoachLayout();
}

}  // namespace

// The top left corner stays put while the bottom edge moves by the pane's height. Neither side may
// end up below AnalysisWindowMinimum.
WindowRect CoachPaneResize(const WindowRect& window, bool coachOn) {
    WindowRect resized = window;
    int height = window.Height() + (coachOn ? CoachPaneHeight : -CoachPaneHeight);
    resized.bottom = window.top + std::max(height, AnalysisWindowMinimum);
    resized.right = window.left + std::max(window.Width(), AnalysisWindowMinimum);
    return resized;
}

void ShowMoveWithThinking(int ply) {
    bool last = gameRecord.forwardMost == ply + 1;
    std::string thinking;
    // Only the first line is shown; without a newline, find returns npos and substr takes the
    // whole text.
    if (last || Analysing()) thinking = thinkingLine.substr(0, thinkingLine.find('\n'));
    std::string result = last ? ResultPart() : std::string();
    ShowMessage(HasMoveText(ply) ? MovePart(ply) + result : result, thinking);
}

std::string AnalysisText(const ThinkingStats& stats, bool periodicUpdates) {
    if (stats.onlyMove) return stats.pvText;
    int time = std::max(stats.time, 1);
    // The score is in hundredths, so 35 is shown as +0.35.
    return Format("depth=%d%s %+.2f %s%s\nNodes: %lu NPS: %d\nTime: %s", stats.depth,
                  CountersText(stats, periodicUpdates).c_str(), stats.score / 100.0,
                  stats.pvText.c_str(), TrendText(stats), stats.nodes,
                  NodesPerSecond(stats.nodes, time), TimeText(time).c_str());
}

void RefreshAnalysisDisplay() {
    ThinkingStats& stats = thinkingStats;
    // These limits are written back to the shared stats, and in every mode, because they come
    // before the mode test.
    if (stats.pvText.size() > VariationLimit) stats.pvText.resize(VariationLimit);
    if (stats.time == 0) stats.time = 1;
    if (!Analysing() && !controller.coachMode) return;
    SetAnalysisText("Analysis (" + firstEngine.displayName + ")",
                    AnalysisText(stats, appSettings.periodicUpdates));
}

void SetAnalysisText(std::string_view title, std::string_view text) {
    analysisWindow.title = title;
    analysisWindow.text = WithCarriageReturns(text);
    // Read before the flag is set, so the text that creates the window does not run the assistant;
    // the next one does.
    bool existed = analysisWindow.exists;
    analysisWindow.exists = analysisWindow.shown = true;
    TheFrontEnd().SetAnalysisText(analysisWindow.title, analysisWindow.text);
    if (existed) AssistStep(title, text);
}

void HideAnalysisWindow() {
    if (analysisWindow.exists) TheFrontEnd().HideAnalysisWindow();
    // The window still exists after hiding, so the next text shows it again and runs the
    // assistant.
    analysisWindow.shown = false;
}

void RequestStatusUpdate(bool force) {
    ThinkingStats& stats = thinkingStats;
    // Forcing skips the wait for an earlier answer and the book test, but not the periodic updates
    // setting below. Otherwise one request stays open at a time.
    if (!force && (!stats.statusAnswered || stats.bookOrForced)) return;
    if (!appSettings.periodicUpdates) return;
    SendToEngine(".\n", firstEngine);
    stats.statusAnswered = false;
}

void AnalysisTimerTick() {
    bool analysing = Analysing() || controller.coachMode != 0;
    if (!analysing || !appSettings.periodicUpdates) {
        StopAnalysisTimer();
        return;
    }
    RequestStatusUpdate(false);
    if (assistTiming) NoteAssistPeriod();
}

}  // namespace pavlor
