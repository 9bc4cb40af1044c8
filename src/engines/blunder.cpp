/*
 * Walks a recorded game backwards while the first engine analyses, and writes a comment where the
 * scores of two neighbouring positions differ by the threshold or more. AnalyzeBlunderCommand
 * takes the dialog's options, fixes the starting ply and enters analysis mode. From then on
 * BlunderAnalysisStep reads thinkingStats, waits for the flag that NoteAssistPeriod sets, records
 * the score, steps one ply back and restarts the timer. assistState, which the coach shares,
 * carries the progress between these calls; EndWalk closes the walk at the first position, at the
 * end of the book or on a stop.
 */
#include "engines/blunder.h"

#include <cctype>
#include <charconv>

#include "chess/rules.h"
#include "controller/game_record.h"
#include "controller/modes.h"
#include "controller/navigation.h"
#include "controller/user_move.h"
#include "engines/analysis.h"
#include "engines/coach.h"
#include "engines/engine_commands.h"
#include "engines/engine_output.h"
#include "engines/engine_state.h"
#include "frontend/debug_log.h"
#include "frontend/services.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"

namespace pavlor {

AssistState assistState;

// assistKind and assistTimerElapsed are references into assistState, so this assignment resets
// them as well.
void ResetAssistForTest() {
    assistState = AssistState{};
}

namespace {

using line_text::Format;

bool WhiteToMove(int ply) {
    return ply % 2 == 0;
}

// A whole number between blanks; false for anything else (or one too long to be a number).
bool ReadWholeNumber(std::string_view text, int& value) {
    // from_chars skips no blanks and takes no plus sign. So " 25 " reads as 25, while "25x" stops
    // before the end and "+25" has no digit where one is needed; both are refused.
    text = line_text::SkipWhitespace(text);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

// Runs after BlunderOptionsProblem has accepted the values. It also sets assistKind, without which
// BlunderAnalysisStep returns at once.
void TakeDialogValues(const BlunderDialogValues& values, int seconds, int threshold) {
    assistKind = AssistBlunderAnalysis;
    appSettings.blunderAnalystSecond = seconds;
    appSettings.blunderAnalystThreshold = threshold;
    appSettings.blunderAnalystWhiteMoves = values.whiteMoves;
    appSettings.blunderAnalystBlackMoves = values.blackMoves;
    appSettings.blunderAnalystDeleteComments = values.deleteComments;
    appSettings.blunderAnalystAbsoluteScore = values.absoluteScore;
}

// The walk ends; a front end that held anything back for it is told.
void EndWalk() {
    assistState.blunderActive = false;
    // ResetAssistState comes here too when no walk runs; the front end hears of an end only after
    // it has heard of a start.
    if (!assistState.walkAnnounced) return;
    assistState.walkAnnounced = false;
    TheFrontEnd().BlunderWalkRunning(false);
}

// Only a walk that can make progress is announced: it needs the analysis timer.
void AnnounceWalk() {
    if (!assistState.blunderActive || gameMode != ModeAnalysis || !appSettings.periodicUpdates)
        return;
    assistState.walkAnnounced = true;
    TheFrontEnd().BlunderWalkRunning(true);
}

// Gives the next position its own period of analysis: with the flag cleared, BlunderAnalysisStep
// waits for the next NoteAssistPeriod before it takes a score.
void RestartAssistTimer() {
    StopAnalysisTimer();
    StartAnalysisTimer();
    assistTimerElapsed = false;
    assistState.idlePeriods = 0;
}

// A replay still running only shows the game; the whole game is what is to be checked.
void EndRunningReplay() {
    if (gameMode == ModePlayFromFile && !controller.pauseActive) ToEnd();
}

// A final position without moves has nothing to analyse: an engine answers it with the game's
// result, which would end the walk before it began. The walk starts at the position before.
void LeaveFinalPosition() {
    GameRecord& r = gameRecord;
    if (r.currentPly <= r.backwardMost) return;
    BoardSquares board = r.positions[r.currentPly];
    MateState state = GetMateState(board, RuleFlagsForPly(r.currentPly), EpAnyFile);
    if (state == Checkmate || state == Stalemate) StepBackward();
}

bool StartsWithDigit(std::string_view text) {
    return !text.empty() && std::isdigit(static_cast<unsigned char>(text[0]));
}

// "12. e4 e5" or "12. ... e5": the numbered form must name the displayed move and side.
bool NumberedFirstMove(std::string_view pv, std::string& move) {
    // At ply 22 (22 / 2 + 1 = 12, White to move) "12. e4 e5" gives e4; at ply 23 the number is
    // still 12, but "..." must follow it and the second word is the move. A line left over from
    // another ply fails here.
    long number = 0;
    if (!line_text::ReadInteger(pv, number)) return false;
    int ply = gameRecord.currentPly;
    if (number != ply / 2 + 1 || pv.empty() || pv[0] != '.') return false;
    pv.remove_prefix(1);
    std::string_view first = line_text::ReadWord(pv);
    std::string_view second = line_text::ReadWord(pv);
    bool blackMove = first == "...";
    if (blackMove != !WhiteToMove(ply)) return false;
    move = blackMove ? second : first;
    return !move.empty();
}

bool PlainFirstMove(std::string_view pv, std::string& move) {
    std::string word(line_text::ReadWord(pv));
    ParsedMove parsed;
    // The parse only checks that the word is a move in the displayed position. The caller gets the
    // word as the engine wrote it, and move stays untouched on failure.
    if (word.empty() || !ParseMoveText(word.c_str(), gameRecord.currentPly, parsed)) return false;
    move = word;
    return true;
}

std::string_view WithoutNewlines(std::string_view text) {
    while (!text.empty() && text.front() == '\n') text.remove_prefix(1);
    while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    return text;
}

bool SideIsCommented(int ply) {
    return WhiteToMove(ply) ? appSettings.blunderAnalystWhiteMoves
                            : appSettings.blunderAnalystBlackMoves;
}

// Without the absolute-score option the engine's score counts for the side to move, so 30 with
// Black to move becomes -30 for White.
int ScoreForWhite(int ply) {
    int score = thinkingStats.score;
    if (!WhiteToMove(ply) && !appSettings.blunderAnalystAbsoluteScore) score = -score;
    return score;
}

// The position after the move is judged against the one before it.
void CompareWithNextPosition(int ply, int score) {
    // The walk goes backwards, so previousScore belongs to the later position. With 40 there and
    // -120 here the change is 160, which a threshold of 100 turns into a comment.
    int change = assistState.previousScore - score;
    if (change < 0) change = -change;
    if (change >= appSettings.blunderAnalystThreshold) {
        AddBlunderComment(Format("[score=%d](%s score=%d)", assistState.previousScore,
                                 thinkingStats.pvText.c_str(), score));
        DebugLog("blunder analysis adding comment at move %d\n", ply);
    }
    // Updated with or without a comment, so that the next comparison is again between neighbours
    // and not with the last blunder.
    assistState.previousScore = score;
}

void LogRecordedScore(int ply, int score) {
    const char* move = MoveTextAt(ply);
    std::string_view text(move);
    DebugLog("blunder analysis recording score %d move %s%s", score, move,
             !text.empty() && text.back() == '\n' ? "" : "\n");
}

// Shows the displayed position again, so that its comment and highlights are redrawn.
void RedisplayPosition() {
    // The first position has none before it, so there the detour goes forward and back instead.
    if (gameRecord.currentPly > gameRecord.backwardMost) {
        StepBackward();
        StepForward();
    } else {
        StepForward();
        StepBackward();
    }
}

}  // namespace

void AnalyzeBlunderCommand() {
    if (firstEngine.canAnalyze == 0) {
        ShowError(firstEngine.displayName + " does not support analysis", 0);
        return;
    }
    if (!BlunderOptionsDialog()) return;
    // The replay and the final position must be dealt with before StartBlunderAnalysis, which
    // takes the displayed ply as the start of the walk.
    EndRunningReplay();
    LeaveFinalPosition();
    assistState.gameTags = currentTags;
    StartBlunderAnalysis();
    if (!appSettings.showThinking) SetShowThinking(true);
    EnterAnalysisMode();
    currentTags = assistState.gameTags;
    assistTiming = true;
    // The Mode menu's mark moves to this command, so that leaving it stops the analysis.
    ShowModeInMenu();
    AnnounceWalk();
}

BlunderDialogValues BlunderDialogValuesFromOptions() {
    const AppSettings& s = appSettings;
    return {std::to_string(s.blunderAnalystSecond),
            std::to_string(s.blunderAnalystThreshold),
            s.blunderAnalystWhiteMoves,
            s.blunderAnalystBlackMoves,
            s.blunderAnalystDeleteComments,
            s.blunderAnalystAbsoluteScore};
}

// The checks stop at the first problem and seconds is read last, so both numbers are usable only
// when the result is empty. Threshold 0 is accepted and makes CompareWithNextPosition comment at
// any change, even none.
std::string BlunderOptionsProblem(const BlunderDialogValues& values, int& seconds, int& threshold) {
    if (!ReadWholeNumber(values.thresholdText, threshold) || threshold < 0 || threshold > 500)
        return "Invalid threshold (0-500)";
    if (!values.whiteMoves && !values.blackMoves)
        return "Please check at least white or black moves";
    if (!ReadWholeNumber(values.timeText, seconds) || seconds < 1 || seconds > 60)
        return "Invalid moves Timer time (0-60)";
    return {};
}

bool BlunderOptionsDialog() {
    BlunderDialogValues values = BlunderDialogValuesFromOptions();
    if (!TheFrontEnd().EditBlunderOptions(values)) return false;
    int seconds = 0, threshold = 0;
    std::string problem = BlunderOptionsProblem(values, seconds, threshold);
    if (!problem.empty()) {
        TheFrontEnd().ShowWarningBox("Option Error", problem);
        return false;
    }
    TakeDialogValues(values, seconds, threshold);
    return true;
}

void StartBlunderAnalysis() {
    // Must come before blunderActive is set, because it calls EndWalk, which clears that flag.
    ResetAssistState();
    if (appSettings.blunderAnalystDeleteComments)
        for (std::string& comment : gameRecord.comments) comment.clear();
    // Lifts the depth limit so that the timer alone decides how long a position is analysed;
    // StopBlunderAnalysis sends the configured depth again.
    SendToEngine("sd 0\n", firstEngine);
    assistState.blunderActive = true;
    assistState.blunderStartPly = gameRecord.currentPly;
    ShowModeInMenu();
}

void ResetAssistState() {
    int ply = gameRecord.currentPly;
    // With the second engine as White and White to move, collecting starts at the position after
    // its move: at ply 0 this gives 1. Otherwise it is the displayed ply.
    assistState.coachCollectingPly = coachSideFlag && WhiteToMove(ply) ? ply + 1 : ply;
    assistState.previousScore = 0;
    EndWalk();
    assistTimerElapsed = false;
    assistState.idlePeriods = 0;
}

void NoteAssistPeriod() {
    assistTimerElapsed = true;
    // Periods are counted only while a walk is announced, and the tenth in a row without a
    // recorded step passes this test. blunderActive stays set, so an engine that speaks up later
    // still continues the walk.
    if (!assistState.walkAnnounced || ++assistState.idlePeriods < StalledWalkPeriods) return;
    ShowMessage("", "Blunder analysis: no analysis from " + firstEngine.displayName);
    assistState.walkAnnounced = false;
    TheFrontEnd().BlunderWalkRunning(false);
}

void BlunderAnalysisStep(std::string_view text) {
    if (assistKind != AssistBlunderAnalysis || !assistState.blunderActive) return;
    // Tested before the timer, since a book or forced reply brings no score to wait for. The
    // comment is written first, while the position it belongs to is still displayed, and the tags
    // are put back after the mode change.
    if (thinkingStats.bookOrForced) {
        AddBlunderComment("book end");
        EnterEditGame();
        currentTags = assistState.gameTags;
        EndWalk();
        return;
    }
    if (!assistTimerElapsed) return;
    DebugLog("analysing blunder%.*s\n", static_cast<int>(text.size()), text.data());
    std::string move;
    // When the line does not fit the displayed position the timer flag stays set, so the next line
    // from the engine is tried without another wait.
    if (assistState.blunderActive && !thinkingStats.pvText.empty() && ExtractPvFirstMove(move)) {
        RecordBlunderScore();
        RestartAssistTimer();
        return;
    }
    DebugLog("invalid analysing blunder data\n");
}

bool ExtractPvFirstMove(std::string& move) {
    std::string_view pv = thinkingStats.pvText;
    if (StartsWithDigit(pv)) return NumberedFirstMove(pv, move);
    return PlainFirstMove(pv, move);
}

void RecordBlunderScore() {
    GameRecord& r = gameRecord;
    int ply = r.currentPly;
    int score = ScoreForWhite(ply);
    // The start has no later position to compare with.
    if (ply == assistState.blunderStartPly)
        assistState.previousScore = score;
    else if (ply < r.forwardMost)
        CompareWithNextPosition(ply, score);
    LogRecordedScore(ply, score);
    // Worked out before StepBackward, which changes the current ply. A walk from ply 4 stores the
    // score of 4, compares 3, 2, 1 and 0, and ends there.
    bool walkedToStart = ply <= r.backwardMost;
    StepBackward();
    // Scoring the first position again would judge its move against itself.
    if (walkedToStart) EndWalk();
}

void AddBlunderComment(std::string_view text) {
    int ply = gameRecord.currentPly;
    // The comment goes to ply + 1, the position reached by the move that the side to move played
    // here. The bound keeps that index below MAX_MOVES.
    if (!SideIsCommented(ply) || ply + 1 >= MAX_MOVES) return;
    std::string& comment = gameRecord.comments[ply + 1];
    text = WithoutNewlines(text);
    // An empty text removes the comment already there; any other text replaces it and ends in one
    // newline.
    if (text.empty()) {
        comment.clear();
        return;
    }
    comment.assign(text);
    comment += '\n';
}

void StopBlunderAnalysis() {
    SendToEngine(Format("sd %d\n", appSettings.searchDepth), firstEngine);
    // Ends the walk before RedisplayPosition, so that its two steps run with blunderActive already
    // false.
    EndWalk();
    RefreshHistoryWindow();
    RedisplayPosition();
}

}  // namespace pavlor
