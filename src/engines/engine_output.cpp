/*
 * Takes the engines' output line by line and turns it into moves, messages, results and thinking
 * statistics. ProcessEngineLine passes a line along a chain of handlers; one that returns true has
 * used it up, so the order of the chain decides what an ambiguous line means. Moves go through
 * PlayEngineMove into the game record and on to the partner engine or the ICS. Thinking lines fill
 * thinkingStats and thinkingLine, which the message line, the analysis window, blunder analysis
 * and the coach use. The line_text helpers parse views without copying and move the caller's view
 * forward as they read.
 */
#include "engines/engine_output.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>

#include "chess/rules.h"
#include "clocks/clocks.h"
#include "comms/input_watch.h"
#include "controller/edit_position.h"
#include "controller/game_end.h"
#include "controller/game_record.h"
#include "controller/modes.h"
#include "controller/navigation.h"
#include "controller/user_move.h"
#include "engines/analysis.h"
#include "engines/blunder.h"
#include "engines/engine_state.h"
#include "frontend/debug_log.h"
#include "frontend/services.h"
#include "ics/connection.h"
#include "ics/ics_state.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"

namespace pavlor {

EngineOutputState engineOutput;

// The two flags tell how the engine deals with status requests, not what it found, so they outlast
// the statistics of one search.
void ClearThinkingStats() {
    ThinkingStats& s = thinkingStats;
    bool answered = s.statusAnswered, seen = s.stat01Seen;
    s = ThinkingStats{};
    s.statusAnswered = answered;
    s.stat01Seen = seen;
}

void ResetEngineOutput() {
    engineOutput = EngineOutputState{};
}

namespace line_text {

std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && text[0] == ' ') text.remove_prefix(1);
    return text;
}

std::string_view SkipWhitespace(std::string_view text) {
    // The cast matters: isspace is undefined for a negative char, which a non-ASCII byte can be.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text[0])))
        text.remove_prefix(1);
    return text;
}

// The result is a view into the caller's text and lives no longer than that text. From " move e4"
// it returns "move" and leaves " e4"; at the end of the text it returns an empty view.
std::string_view ReadWord(std::string_view& rest) {
    std::string_view text = SkipWhitespace(rest);
    size_t end = 0;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    rest = text.substr(end);
    return text.substr(0, end);
}

namespace {

// Digits after an optional sign; the magnitude saturates instead of overflowing.
bool ReadMagnitude(std::string_view& rest, bool& negative, unsigned long& magnitude) {
    std::string_view text = SkipWhitespace(rest);
    size_t i = 0;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    size_t digits = i;
    magnitude = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        unsigned long digit = static_cast<unsigned long>(text[i] - '0');
        // The test comes before the multiplication, so nothing wraps. With a maximum of
        // 4294967295, the value 429496729 still takes a 5, while a 6 gives the maximum, and
        // further digits keep it there.
        magnitude = magnitude > (ULONG_MAX - digit) / 10 ? ULONG_MAX : magnitude * 10 + digit;
    }
    // A sign without digits is no number, and rest is left as it was. HandleThinkingOutput depends
    // on this to tell "++" and "--" from a thinking line.
    if (i == digits) return false;
    rest = text.substr(i);
    return true;
}

}  // namespace

bool ReadInteger(std::string_view& rest, long& value) {
    bool negative = false;
    unsigned long magnitude = 0;
    if (!ReadMagnitude(rest, negative, magnitude)) return false;
    // The smallest long has a magnitude one greater than the largest, so the negative limit is one
    // higher.
    unsigned long limit = negative ? static_cast<unsigned long>(LONG_MAX) + 1 : LONG_MAX;
    if (magnitude > limit) magnitude = limit;
    // Negated as an unsigned value, because the magnitude of the smallest long does not fit a
    // positive long.
    value = negative ? static_cast<long>(0 - magnitude) : static_cast<long>(magnitude);
    return true;
}

bool ReadUnsigned(std::string_view& rest, unsigned long& value) {
    bool negative = false;
    unsigned long magnitude = 0;
    if (!ReadMagnitude(rest, negative, magnitude)) return false;
    // A minus sign wraps the value around, as scanf does for %lu: "-1" gives the largest unsigned
    // long.
    value = negative ? 0 - magnitude : magnitude;
    return true;
}

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf only measures and uses up its argument list, so the second needs a copy
    // made beforehand.
    va_copy(again, args);
    int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    // The extra byte is for the terminating null, which falls on the string's own terminator. A
    // failed or empty format returns an empty string.
    if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

}  // namespace line_text

namespace {

using line_text::AfterPrefix;
using line_text::Contains;
using line_text::Format;
using line_text::ReadInteger;
using line_text::ReadUnsigned;
using line_text::ReadWord;
using line_text::StartsWith;

bool IsMachineMode(GameMode m) {
    return m == ModeMachineWhite || m == ModeMachineBlack;
}
bool IsIcsPlaying(GameMode m) {
    return m == ModeIcsPlayingWhite || m == ModeIcsPlayingBlack;
}
bool IsAnalysing(GameMode m) {
    return m == ModeAnalysis || m == ModeAnalyzeFile;
}
bool IsQuietMode(GameMode m) {
    return m == ModeBeginning || m == ModeEndOfGame || m == ModeIcsIdle;
}
// The colour command, "white" or "black", also records which side the engine has between two
// machines.
bool PlaysWhite(const EngineState& engine) {
    return StartsWith(engine.colorCommand, "w");
}
bool WhiteToMoveAt(int ply) {
    return ply % 2 == 0;
}
// While a ping is open, what the engine says may still concern an earlier position. HandleMoveLine
// then refuses its moves, and ProcessEngineLine drops its results, draw offers and thinking.
bool PingsAnswered(const EngineState& engine) {
    return engine.pingsSent == engine.pongsReceived;
}
// A number too large for an int ends at the limit instead of turning into an unrelated value.
int ClampToInt(long value) {
    return static_cast<int>(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value);
}

bool IcsLoggedIn() {
    return appSettings.internetChessServerMode && ics.pastLogin;
}

// --- Book listing ----------------------------------------------------------------------------

bool CollectBookLine(std::string_view line, const EngineState& engine) {
    if (!IsFirstEngine(engine) || !controller.bookPending) return false;
    std::string& book = engineOutput.bookBuffer;
    // Indented lines belong to the listing. The first other line closes it and is not used up
    // here, so it goes on to the remaining handlers. While the buffer is empty, other lines do not
    // end the wait.
    if (StartsWith(line, "\t") || StartsWith(line, " ")) {
        book.append(line).append("  \n");
        return true;
    }
    if (!book.empty()) {
        // Tabs are replaced in a copy; the buffer keeps the text as the engine sent it.
        std::string shown = book;
        for (char& c : shown)
            if (c == '\t') c = ' ';
        ShowInformation(shown);
        controller.bookPending = false;
    }
    return false;
}

// --- Moves -----------------------------------------------------------------------------------

// The move of "move MOVE" or "N. ... MOVE", or empty when the line is no move.
std::string_view MoveOfLine(std::string_view line) {
    std::string_view rest = line;
    std::string_view first = ReadWord(rest), second = ReadWord(rest);
    if (second.empty()) return {};
    // "move e2e4" gives e2e4 and "12. ... e7e5" gives e7e5. "12. e7e5" without the dots is not
    // taken as a move.
    if (first == "move") return second;
    std::string_view third = ReadWord(rest);
    if (second == "..." && !third.empty()) return third;
    return {};
}

// A move the engine should not have made: dropped before a game, taken back during one.
void RefuseExtraMove(EngineState& engine) {
    // In the beginning mode there is no game whose position could need an undo, so the line is
    // just logged.
    if (gameMode == ModeBeginning) {
        DebugLog("Ignoring extra move from %s\n", engine.label.c_str());
        return;
    }
    DebugLog("Undoing extra move from %s, gameMode %d\n", engine.label.c_str(),
             static_cast<int>(gameMode));
    SendToEngine("undo\n", engine);
}

// 1 White, 0 Black, -1 when the engine has no side in this mode.
int EngineSide(const EngineState& engine) {
    switch (gameMode) {
        case ModeMachineWhite:
        case ModeIcsPlayingWhite:
            return 1;
        case ModeMachineBlack:
        case ModeIcsPlayingBlack:
            return 0;
        case ModeTwoMachines:
            return PlaysWhite(engine) ? 1 : 0;
        default:
            return -1;
    }
}

bool ParseEngineMove(std::string_view word, int ply, ParsedMove& m) {
    // The view need not end in a null, which ParseMoveText's C string requires, so at most 63
    // characters are copied.
    std::string text(word.substr(0, 63));
    return ParseMoveText(text.c_str(), ply, m);
}

void PassMoveToPartner(EngineState& engine) {
    EngineState& partner = *engine.partner;
    // A mode of 0 means that the engine rejected the time commands. The others get their clocks
    // before the move.
    if (partner.timeMode != 0) SendClockTimes(partner, PlaysWhite(partner));
    SendMoveToEngine(gameRecord.forwardMost - 1, partner);
    // On the first move the partner has not been started yet: it gets the move, then its colour if
    // it wants one, then "go".
    if (controller.firstMovePending) {
        controller.firstMovePending = false;
        if (partner.wantsColors) SendToEngine(partner.colorCommand, partner);
        SendToEngine("go\n", partner);
    }
    partner.thinkingPossible = true;
}

// The request for a hint or book listing and the expected reply belong to the old position, so
// they lapse with the move.
void NoteEngineMoved(EngineState& engine) {
    controller.hintPending = false;
    ponderMoveText.clear();
    controller.bookPending = false;
    engine.thinkingPossible = true;
    if (engine.timeMode == 2) engine.timeMode = 1;
    // HandleDrawOffer sets the age to 2. The engine's next move lowers it to 1 and the one after
    // to 0, when the offer no longer stands.
    if (engine.drawOfferAge > 0) --engine.drawOfferAge;
}

void PlayEngineMove(const ParsedMove& m, EngineState& engine) {
    NoteEngineMoved(engine);
    if (IsIcsPlaying(gameMode)) {
        IcsSendMove(m.kind, m.fromFile, m.fromRank, m.toFile, m.toRank);
        ics.moveSentToIcs = true;
    }
    RecordMove(m.fromFile, m.fromRank, m.toFile, m.toRank, m.promoChar);
    // Runs after RecordMove, because the partner is sent the move at forwardMost - 1, the one just
    // recorded.
    if (gameMode == ModeTwoMachines) PassMoveToPartner(engine);
    ShowRecordedMove(m.fromFile, m.fromRank, m.toFile, m.toRank);
    if (!controller.pauseActive && appSettings.ringBellAfterMoves) PlayMoveSound();
    if (gameMode != ModeTwoMachines) SetUserThinkingMenus();
    // The first engine only watches the game in coach mode, so it must be sent the second engine's
    // moves to analyse the right position.
    if (controller.coachMode) {
        DebugLog("Sending Machine Move to first (coach mode)\n");
        SendMoveToEngine(gameRecord.forwardMost - 1, firstEngine);
    }
}

bool HandleMoveLine(std::string_view line, EngineState& engine) {
    std::string_view move = MoveOfLine(line);
    if (move.empty()) return false;
    int side = EngineSide(engine);
    // A refused move still counts as handled, here and below, so that no later handler reads the
    // line as something else.
    if (!PingsAnswered(engine) || side < 0) {
        RefuseExtraMove(engine);
        return true;
    }
    int forwardMost = gameRecord.forwardMost;
    // With forwardMost 7 Black is to move, so a move from an engine playing White is dropped,
    // without the "undo" that RefuseExtraMove may send.
    if (WhiteToMoveAt(forwardMost) != (side == 1)) {
        DebugLog("Ignoring move out of turn by %s, gameMode %d, forwardMost %d\n",
                 engine.label.c_str(), static_cast<int>(gameMode), forwardMost);
        return true;
    }
    ParsedMove m;
    if (!ParseEngineMove(move, forwardMost, m)) {
        std::string text(move);
        ShowError(Format("Illegal move \"%s\" from %s machine", text.c_str(), engine.label.c_str()),
                  0);
        return true;
    }
    PlayEngineMove(m, engine);
    return true;
}

// --- Messages, questions, the ICS ------------------------------------------------------------

void SayOnIcs(const char* command, std::string_view text) {
    IcsSend((ics.icsCommandPrefix + command + std::string(text) + "\n").c_str());
}

bool HandleMessageLine(std::string_view line) {
    std::string_view text;
    if (AfterPrefix(line, "telluser ", text)) {
        ShowInformation(text);
    } else if (AfterPrefix(line, "tellusererror ", text)) {
        ShowError(text, 0);
    } else if (AfterPrefix(line, "tellopponent ", text)) {
        // Without an ICS the user sees the text; with one it goes out after login. Before login it
        // is dropped, but the line still counts as handled.
        if (!appSettings.internetChessServerMode)
            ShowInformation(text);
        else if (ics.pastLogin)
            SayOnIcs("say ", text);
    } else if (AfterPrefix(line, "tellothers ", text)) {
        if (IcsLoggedIn()) SayOnIcs("whisper ", text);
    } else if (AfterPrefix(line, "tellall ", text)) {
        if (!appSettings.internetChessServerMode)
            ShowInformation(text);
        else if (ics.pastLogin)
            SayOnIcs("kibitz ", text);
    } else if (StartsWith(line, "warning")) {
        ShowError(line, 0);
    } else {
        return false;
    }
    return true;
}

bool HandleQuestion(std::string_view line, const EngineState& engine) {
    std::string_view rest;
    if (!AfterPrefix(line, "askuser ", rest)) return false;
    std::string_view tag = ReadWord(rest);
    std::string_view question = line_text::SkipBlanks(rest);
    // Both parts are needed: "askuser level Which level?" has the tag "level" and the question
    // "Which level?". Without either one the line goes on to the next handlers.
    if (tag.empty() || question.empty()) return false;
    PromptForReply(engine.displayName + " query", question, tag, engine.process);
    return true;
}

// HandleMessageLine must run first: "telluser" and its relatives also begin with "tell" and would
// be sent to the server here.
bool HandleIcsRelay(std::string_view line) {
    if (!IcsLoggedIn()) return false;
    std::string_view rest;
    // The blank in the prefix keeps "tellicsnoalias" out of this branch. Only this form goes out
    // without the command prefix.
    if (AfterPrefix(line, "tellics ", rest)) {
        IcsSend((std::string(rest) + "\n").c_str());
    } else if (AfterPrefix(line, "tellicsnoalias ", rest)) {
        IcsSend((ics.icsCommandPrefix + std::string(rest) + "\n").c_str());
    } else if (StartsWith(line, "whisper") || StartsWith(line, "kibitz") ||
               StartsWith(line, "draw") || StartsWith(line, "tell")) {
        IcsSend((ics.icsCommandPrefix + std::string(line) + "\n").c_str());
    } else {
        return false;
    }
    return true;
}

bool HandlePong(std::string_view line, EngineState& engine) {
    std::string_view rest;
    if (!AfterPrefix(line, "pong", rest) && !AfterPrefix(line, "ping", rest)) return false;
    long number = 0;
    if (!ReadInteger(rest, number)) return false;
    // The engine's number is stored, not a count, so one answer to the latest ping also settles
    // the earlier ones.
    engine.pongsReceived = ClampToInt(number);
    return true;
}

// --- Error replies ---------------------------------------------------------------------------

// The engine refused a command it need not know.
bool RejectsOptionalCommand(std::string_view line) {
    static constexpr const char* optional[] = {"name",  "rating",   "?",       "result", "board",
                                               "bk",    "computer", "variant", "hint",   "random",
                                               "depth", "protover", "accepted"};
    // Words are looked for anywhere in the line. A match ends HandleErrorReply before it changes
    // any engine setting or takes back a move.
    for (const char* word : optional)
        if (Contains(line, word)) return true;
    return false;
}

void ResendTimeControl(EngineState& engine) {
    SendLevelCommand(engine, periodMoves, baseTimeMs, incrementMs, appSettings.searchDepth,
                     controller.searchTimeSeconds);
}

// Switches off what the engine rejected; true when the line named such a command.
bool SwitchOffRejectedCommand(std::string_view line, EngineState& engine) {
    // The longer words come first; "st" and "sd" are so short that they turn up inside other
    // words, so they are tried last.
    if (Contains(line, "draw")) {
        engine.acceptsDrawOffers = false;
    } else if (Contains(line, "time") || Contains(line, "otim")) {
        engine.timeMode = 0;
    } else if (Contains(line, "analyze")) {
        // Cleared first, so that AnalyzeBlunderCommand and CoachCommand refuse this engine from
        // now on.
        engine.canAnalyze = 0;
        Reset(false);
        ShowError(engine.displayName + " does not support analysis", 0);
    } else if (Contains(line, "st")) {
        // The flag is set before the time control goes out again, so the new commands are sent
        // with it in force.
        engine.levelForSearchTime = true;
        ResendTimeControl(engine);
    } else if (Contains(line, "sd")) {
        engine.depthCommandForm = true;
        // A level command stops an engine's analysis (phalanx does); the time control is not
        // used while it analyses, and leaving analysis sends the depth again.
        bool analysing = IsFirstEngine(engine) && (IsAnalysing(gameMode) || controller.coachMode);
        if (!analysing) ResendTimeControl(engine);
    } else {
        return false;
    }
    return true;
}

// There may be no move to take back. Also, while statusAnswered is false, the first engine's
// complaint may concern the "." of a status request and not a move.
bool IgnoresRejectedMove(const EngineState& engine) {
    return IsQuietMode(gameMode) || gameRecord.forwardMost <= gameRecord.backwardMost ||
           (IsFirstEngine(engine) && !thinkingStats.statusAnswered);
}

void TakeBackRejectedMove(const EngineState& engine) {
    GameRecord& r = gameRecord;
    if (controller.pauseActive) PauseEvent();
    if (gameMode == ModePlayFromFile) {
        gameMode = ModeEditGame;
        ShowModeInMenu();
    }
    // The move at index n leads from position n to n + 1. With forwardMost 12 the rejected move is
    // 11: position 11 is displayed, move 10 is shown as the last one and forwardMost becomes 11.
    r.currentPly = r.forwardMost - 1;
    ShowMoveWithThinking(r.currentPly - 1);
    r.forwardMost = r.currentPly;
    PassClockAfterMove();
    ShowMoveError(Format("Illegal move \"%s\" (rejected by %s chess program)",
                         r.sanText[r.currentPly].data(), engine.label.c_str()));
    RedrawBoard(false, &r.positions[r.currentPly]);
}

bool HandleErrorReply(std::string_view line, EngineState& engine) {
    // The first letter is skipped, so "Illegal move" and "illegal move" are both recognised.
    bool illegalMove = line.size() > 1 && StartsWith(line.substr(1), "llegal move");
    if (!illegalMove && !StartsWith(line, "Error")) return false;
    if (RejectsOptionalCommand(line)) return true;
    engine.thinkingPossible = false;
    // A rejected command is tried before a rejected move; otherwise a refused setting could cost
    // the game its last move. A line recognised above counts as handled even if nothing is done
    // about it.
    if (SwitchOffRejectedCommand(line, engine)) return true;
    if (!Contains(line, "llegal") || IgnoresRejectedMove(engine)) return true;
    TakeBackRejectedMove(engine);
    return true;
}

// Catches a refusal that names the command first and so does not begin as HandleErrorReply
// expects.
void NoteTimeRejection(std::string_view line, EngineState& engine) {
    if (StartsWith(line, "time") && Contains(line, "Illegal")) engine.timeMode = 0;
}

// A remote engine that could not be started says so on its output.
void CheckRemoteStartFailure(std::string_view line, EngineState& engine) {
    static constexpr const char* failures[] = {"unknown host", "No remote directory",
                                               "not found",    "No such file",
                                               "can't alloc",  "Permission denied"};
    // A local engine is not checked, so its ordinary output may contain these phrases.
    if (engine.host == "localhost") return;
    for (const char* failure : failures) {
        if (!Contains(line, failure)) continue;
        engine.thinkingPossible = false;
        // Input is no longer watched before the error is shown, so further output of the failed
        // start is not read.
        UnwatchInput(engine.input);
        std::string text(line);
        ShowFatalError(
            Format("Failed to start %s chess program %s on %s: %s\n", engine.label.c_str(),
                   engine.command.c_str(), engine.host.c_str(), text.c_str()),
            0, 1);
        return;
    }
}

// --- Hints -----------------------------------------------------------------------------------

void ShowHint(std::string_view hint) {
    int ply = gameRecord.forwardMost;
    ParsedMove m;
    std::string text(hint);
    // The hint must be legal after the last recorded move, whatever position is displayed. It is
    // shown in standard notation, not as the engine wrote it.
    if (!ParseEngineMove(hint, ply, m)) {
        ShowError(Format("Illegal hint move \"%s\"\nfrom %s chess program", text.c_str(),
                         firstEngine.label.c_str()),
                  0);
        return;
    }
    BoardSquares board = gameRecord.positions[ply];
    char san[16] = {};
    MoveToSan(board, RuleFlagsForPly(ply), EpAnyFile, m.fromRank, m.fromFile, m.toRank, m.toFile,
              m.promoChar, san);
    ShowInformation(Format("Hint: %s", san));
}

bool HandleHint(std::string_view line, const EngineState& engine) {
    std::string_view rest;
    if (!AfterPrefix(line, "Hint:", rest)) return false;
    std::string_view hint = ReadWord(rest);
    if (hint.empty()) return false;
    // A hint the user asked for is shown once. Any other is the reply the engine expects, which
    // StoreThinkingLine puts before the variation while the engine ponders.
    if (IsFirstEngine(engine) && controller.hintPending) {
        controller.hintPending = false;
        ShowHint(hint);
    } else {
        ponderMoveText.assign(hint.substr(0, 63));
    }
    return true;
}

// --- Results ---------------------------------------------------------------------------------

// The text between the first '{' and the next '}'.
std::string BraceComment(std::string_view line) {
    // "0-1 {Black mates}" gives "Black mates"; with a brace missing the result is empty.
    size_t open = line.find('{');
    if (open == std::string_view::npos) return {};
    size_t close = line.find('}', open);
    if (close == std::string_view::npos) return {};
    return std::string(line.substr(open + 1, close - open - 1));
}

void EngineEndsGame(MoveKind result, const std::string& details) {
    // A blunder check walks a recorded game: what the engine says of the positions it is shown
    // (polyglot announces the mate of a game's last move) does not end that game.
    if (gameMode == ModeAnalysis && assistKind == AssistBlunderAnalysis &&
        assistState.blunderActive) {
        DebugLog("Ignoring result during blunder analysis: %s\n", details.c_str());
        return;
    }
    GameEnds(result, details.c_str(), EndByEngine);
}

// The engine's own side wins (wins true) or loses; only where it has a side.
void EndForEngineSide(const EngineState& engine, bool wins, const char* whiteText,
                      const char* blackText) {
    bool white;
    if (gameMode == ModeMachineWhite)
        white = true;
    else if (gameMode == ModeMachineBlack)
        white = false;
    else if (gameMode == ModeTwoMachines)
        white = PlaysWhite(engine);
    else
        return;
    // White wins when White is the engine's side and it wins, or when neither holds. An engine
    // playing Black that resigns gives false == false, so White wins and the text is "Black
    // resigns".
    bool whiteWins = white == wins;
    EngineEndsGame(whiteWins ? ResultWhiteWins : ResultBlackWins,
                   whiteWins ? whiteText : blackText);
}

// The character right after "White" or "Black", or a null when the line ends there. HandleResult
// uses it to keep lines such as "White(" from counting as a mate.
char SixthCharacter(std::string_view line) {
    return line.size() > 5 ? line[5] : '\0';
}

// The narrow forms come before the wide ones: the resignations would otherwise match the tests
// that take a line beginning with a colour as a mate by that side.
bool HandleResult(std::string_view line, const EngineState& engine) {
    if (StartsWith(line, "1-0")) {
        EngineEndsGame(ResultWhiteWins, BraceComment(line));
    } else if (StartsWith(line, "0-1")) {
        std::string comment = BraceComment(line);
        // A score that contradicts its comment yields to the comment: Black cannot win by
        // resigning.
        EngineEndsGame(comment == "Black resigns" ? ResultWhiteWins : ResultBlackWins, comment);
    } else if (StartsWith(line, "1/2")) {
        EngineEndsGame(ResultDraw, BraceComment(line));
    } else if (StartsWith(line, "White resign")) {
        EngineEndsGame(ResultBlackWins, "White resigns");
    } else if (StartsWith(line, "Black resign")) {
        EngineEndsGame(ResultWhiteWins, "Black resigns");
    } else if (StartsWith(line, "White") && SixthCharacter(line) != '(' &&
               !Contains(line, "Black")) {
        EngineEndsGame(ResultWhiteWins, "White mates");
    } else if (StartsWith(line, "Black") && SixthCharacter(line) != '(') {
        EngineEndsGame(ResultBlackWins, "Black mates");
    } else if (line == "resign" || line == "computer resigns") {
        EndForEngineSide(engine, false, "Black resigns", "White resigns");
    } else if (StartsWith(line, "opponent mates")) {
        EndForEngineSide(engine, false, "White mates", "Black mates");
    } else if (StartsWith(line, "computer mates")) {
        EndForEngineSide(engine, true, "White mates", "Black mates");
    } else if (StartsWith(line, "checkmate")) {
        // The side to move after the last move is the one mated: with forwardMost 7 that is Black,
        // so White wins.
        bool whiteMated = WhiteToMoveAt(gameRecord.forwardMost);
        EngineEndsGame(whiteMated ? ResultBlackWins : ResultWhiteWins,
                       whiteMated ? "Black mates" : "White mates");
    } else if (Contains(line, "Draw") || Contains(line, "game is a draw")) {
        EngineEndsGame(ResultDraw, "Draw");
    } else {
        return false;
    }
    return true;
}

void HandleDrawOffer(std::string_view line, EngineState& engine) {
    // Both words are needed, in any order, so a line that only mentions a draw is not an offer.
    if (!Contains(line, "offer") || !Contains(line, "draw")) return;
    if (appSettings.zippyPlay) {
        IcsSend(ics.icsCommandPrefix.c_str());
        IcsSend("draw\n");
    }
    engine.drawOfferAge = 2;
    EngineState& partner = *engine.partner;
    if (gameMode == ModeTwoMachines) {
        // An offer of the partner that still stands makes this one an agreement. Otherwise the
        // offer is passed on, unless the partner has rejected the draw command before.
        if (partner.drawOfferAge != 0)
            GameEnds(ResultDraw, "Draw agreed", EndByClock);
        else if (partner.acceptsDrawOffers)
            SendToEngine("draw\n", partner);
    } else if (IsMachineMode(gameMode)) {
        ShowInformation("Machine offers a draw\nSelect Action / Draw to agree");
    }
}

// --- Thinking output -------------------------------------------------------------------------

struct ThinkingView {
    // False means that the line is not from a search to be shown, and HandleThinkingOutput drops
    // it.
    bool counts = false;
    // The engine thinks on the opponent's time, so its variation starts after the expected reply.
    bool pondering = false;
};

ThinkingView ViewOfThinking(const EngineState& engine) {
    bool whiteToMove = WhiteToMoveAt(gameRecord.forwardMost);
    ThinkingView v;
    switch (gameMode) {
        case ModeMachineWhite:
        case ModeIcsPlayingWhite:
            // An engine playing White ponders while Black is to move; the Black case below is the
            // mirror image.
            v = {true, !whiteToMove};
            break;
        case ModeMachineBlack:
        case ModeIcsPlayingBlack:
            v = {true, whiteToMove};
            break;
        case ModeAnalysis:
        case ModeAnalyzeFile:
            v.counts = true;
            break;
        case ModeTwoMachines:
            // Between two engines only the one to move counts, so the partner's pondering does not
            // overwrite its line.
            v.counts = PlaysWhite(engine) == whiteToMove;
            break;
        default:
            break;
    }
    // The first engine has no side of its own in coach mode, yet its lines are what the coach
    // shows.
    if (controller.coachMode) v.counts = true;
    return v;
}

// "%d%c %d %d %lu %[^\n]": depth, a mark, score, time, nodes and the principal variation.
bool ReadThinkingLine(std::string_view line, int& depth, char& mark, int& score, int& time,
                      unsigned long& nodes, std::string_view& pv) {
    long d = 0, s = 0, t = 0;
    // "9 25 150 20000 e4 e5" gives depth 9, a blank as the mark, score 25, time 150, 20000 nodes
    // and the variation "e4 e5". In "9. 25 ..." the mark is the dot. A line missing one of the
    // five numbers is no thinking line.
    if (!ReadInteger(line, d) || line.empty()) return false;
    mark = line[0];
    line.remove_prefix(1);
    if (!ReadInteger(line, s) || !ReadInteger(line, t) || !ReadUnsigned(line, nodes)) return false;
    depth = ClampToInt(d);
    score = ClampToInt(s);
    time = ClampToInt(t);
    pv = line_text::SkipWhitespace(line);
    return true;
}

void StoreThinkingLine(const EngineState& engine, const ThinkingView& view, int depth, char mark,
                       int score, int time, unsigned long nodes, std::string_view pv) {
    ThinkingStats& s = thinkingStats;
    // The mark decides how the time is read: after a blank or tab it stands as given, after any
    // other character 3 becomes 300.
    if (mark != ' ' && mark != '\t') time = ClampToInt(static_cast<long>(time) * 100);
    s.score = score;
    s.depth = depth;
    s.nodes = nodes;
    s.time = time;
    s.pvText.assign(pv);
    s.onlyMove = false;
    // A thinking line counts as the answer to a status request only for an engine that has sent a
    // stat01 line before.
    if (s.stat01Seen) s.statusAnswered = true;
    // A parenthesis in the variation marks a book or forced reply. BlunderAnalysisStep ends its
    // walk on this flag.
    s.bookOrForced = Contains(pv, "(");
    if (s.bookOrForced) s.movesTotal = s.movesLeft = 0;
    char side =
        gameMode == ModeTwoMachines
            ? static_cast<char>(std::toupper(static_cast<unsigned char>(engine.colorCommand[0])))
            : ' ';
    // Depth 9 and score 25 give "[9]W+0.25 " for White between two machines; in other modes a
    // blank stands for the side.
    thinkingLine = Format("[%d]%c%+.2f ", depth, side, score / 100.0);
    if (view.pondering) thinkingLine += ponderMoveText + " ";
    thinkingLine += s.pvText;
}

void StoreOnlyMove(std::string_view line) {
    // The caller has found the marker already, so find succeeds; 11 is the marker's length, and
    // the move is the word after it.
    std::string_view rest = line.substr(line.find("(only move)") + 11);
    std::string move(ReadWord(rest).substr(0, 63));
    ThinkingStats& s = thinkingStats;
    thinkingLine = move + " (only move)";
    s.pvText = thinkingLine;
    s.depth = s.movesTotal = s.movesLeft = 1;
    s.nodes = 1;
    s.time = 1;
    // HandleStatusLine leaves the statistics alone while this is set, and a new thinking line
    // clears it.
    s.onlyMove = true;
    s.bookOrForced = true;
}

// "stat01: %d %lu %d %d %d %s": time, nodes, depth, moves left, moves total, move.
bool HandleStatusLine(std::string_view line, EngineState& engine) {
    std::string_view rest;
    if (!AfterPrefix(line, "stat01:", rest)) return false;
    long time = 0, depth = 0, left = 0, total = 0;
    unsigned long nodes = 0;
    // The five numbers are required, the move may be missing. "stat01: 150 20000 9 12 35 e4" means
    // 12 of 35 moves left, with e4 being searched.
    if (!ReadInteger(rest, time) || !ReadUnsigned(rest, nodes) || !ReadInteger(rest, depth) ||
        !ReadInteger(rest, left) || !ReadInteger(rest, total))
        return false;
    std::string_view move = ReadWord(rest);
    ThinkingStats& s = thinkingStats;
    // Noted even when the figures go unused below, because StoreThinkingLine needs to know that
    // this engine sends such lines.
    s.stat01Seen = true;
    engine.thinkingPossible = true;
    if (s.onlyMove || !appSettings.periodicUpdates) return true;
    s.time = ClampToInt(time);
    s.nodes = nodes;
    s.depth = ClampToInt(depth);
    s.movesLeft = ClampToInt(left);
    s.movesTotal = ClampToInt(total);
    s.searchMove.assign(move.substr(0, 63));
    s.statusAnswered = true;
    RefreshAnalysisDisplay();
    return true;
}

// Four blanks continue the principal variation of the last thinking line.
bool ContinueThinkingLine(std::string_view line) {
    if (thinkingLine.empty() || !StartsWith(line, "    ")) return false;
    std::string_view more = line_text::SkipBlanks(line);
    // The limit is tested before appending, so the text can pass 100 characters by one piece;
    // later pieces are dropped but still count as handled.
    if (thinkingLine.size() < 100 && thinkingStats.pvText.size() < 100) {
        thinkingLine.append(" ").append(more);
        thinkingStats.pvText.append(" ").append(more);
    }
    return true;
}

void ShowThinking(bool anyEngine, const EngineState& engine) {
    // The message line is left alone while the user looks at an earlier position of a running
    // game; the analysis display does not depend on that.
    if (gameRecord.currentPly == gameRecord.forwardMost || IsAnalysing(gameMode))
        ShowMoveWithThinking(gameRecord.currentPly - 1);
    if (anyEngine || IsFirstEngine(engine)) RefreshAnalysisDisplay();
}

void HandleThinkingOutput(std::string_view line, EngineState& engine) {
    if (!appSettings.showThinking) return;
    ThinkingView view = ViewOfThinking(engine);
    if (!view.counts) return;
    int depth = 0, score = 0, time = 0;
    char mark = ' ';
    unsigned long nodes = 0;
    std::string_view pv;
    // The numbered form is tried first and the continuation last, since a thinking line may also
    // begin with four blanks.
    if (ReadThinkingLine(line, depth, mark, score, time, nodes, pv)) {
        StoreThinkingLine(engine, view, depth, mark, score, time, nodes, pv);
        ShowThinking(false, engine);
    } else if (Contains(line, "(only move)")) {
        StoreOnlyMove(line);
        ShowThinking(true, engine);
    } else if (HandleStatusLine(line, engine)) {
    } else if (StartsWith(line, "++")) {
        thinkingStats.searchTrend = 2;
    } else if (StartsWith(line, "--")) {
        thinkingStats.searchTrend = 1;
    } else if (ContinueThinkingLine(line)) {
        ShowThinking(true, engine);
    }
}

// Bells before the text would defeat the handlers' tests on the beginning of the line.
std::string_view SkipBells(std::string_view line) {
    while (!line.empty() && line[0] == '\a') line.remove_prefix(1);
    return line;
}

}  // namespace

// Book lines come first, because an indented line of the listing could pass for something else.
// Moves come before the test for quiet modes, so that HandleMoveLine can log or undo those not
// wanted there.
void ProcessEngineLine(std::string_view line, EngineState& engine) {
    line = SkipBells(line);
    if (CollectBookLine(line, engine)) return;
    if (HandleMoveLine(line, engine)) return;
    if (StartsWith(line, "kibitz Hello from Crafty"))
        engine.interruptAllowed = engine.terminateAllowed = false;
    if (HandleMessageLine(line) || HandleQuestion(line, engine) || HandleIcsRelay(line)) return;
    std::string_view features;
    // A feature line is not used up here and still passes through the handlers below.
    if (AfterPrefix(line, "feature ", features)) ParseEngineFeatures(features, engine);
    // Pongs must be read before the test of PingsAnswered below; otherwise an open ping would
    // block the line that answers it.
    if (HandlePong(line, engine) || HandleErrorReply(line, engine)) return;
    NoteTimeRejection(line, engine);
    CheckRemoteStartFailure(line, engine);
    if (HandleHint(line, engine)) return;
    // Results, draw offers and thinking need a running game or analysis and an engine that has
    // caught up; the handlers above work in any mode.
    if (IsQuietMode(gameMode) || !PingsAnswered(engine)) return;
    if (HandleResult(line, engine)) return;
    HandleDrawOffer(line, engine);
    HandleThinkingOutput(line, engine);
}

}  // namespace pavlor
