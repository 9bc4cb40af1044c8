/*
 * Talks to chess engines over their text protocol: it starts a program locally or on another host,
 * brings it up to the current game and passes its replies on. StartEngine, InitEngine and
 * FeedGameToEngine run in that order, because the later two write to the process that the first
 * one stores. Commands go out through SendToEngine, which may first interrupt a thinking engine
 * and then writes through a replaceable transport. Input arrives in EngineInputReceived, which
 * trims it to one line for ProcessEngineLine. ParseEngineFeatures turns a feature list into flags
 * in EngineState, and those flags later decide the form in which moves, positions and time limits
 * are sent.
 */
#include "engines/engine_protocol.h"

#include "chess/fen.h"
#include "clocks/clocks.h"
#include "comms/input_watch.h"
#include "comms/peer_link.h"
#include "comms/process.h"
#include "comms/remote_shell.h"
#include "controller/game_end.h"
#include "controller/game_record.h"
#include "controller/modes.h"
#include "engines/engine_output.h"
#include "frontend/debug_log.h"
#include "frontend/services.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"

namespace pavlor {

namespace {

using line_text::Format;

int WriteToPipe(PeerLink* process, const char* data, int count, int& error) {
    return WriteToProcess(process, data, count, error);
}

constexpr EngineTransport pipeTransport{WriteToPipe, InterruptChild};
// Only the pointer is kept, so a replacement transport has to stay alive for as long as it is
// installed.
const EngineTransport* transport = &pipeTransport;

// The range test relies on the enumerators from ModeMachineWhite to ModeTwoMachines being
// consecutive; a mode inserted between them becomes interruptible too.
bool InterruptibleMode(GameMode m) {
    return (m >= ModeMachineWhite && m <= ModeTwoMachines) || m == ModeIcsPlayingWhite ||
           m == ModeIcsPlayingBlack;
}

// "%s -l %s %s %s" or "%s %s %s": the user's remote shell runs the engine on its host.
std::string RemoteShellCommand(const EngineState& engine) {
    const AppSettings& s = appSettings;
    if (!s.remoteUser.empty())
        return s.remoteShell + " -l " + s.remoteUser + " " + engine.host + " " + engine.command;
    return s.remoteShell + " " + engine.host + " " + engine.command;
}

// Chooses among three ways to start: directly for "localhost", through the user's remote shell
// program if one is set, else by the built-in remote connection. Only the local start uses
// engine.directory. Returns an error code, zero for success, and hands the connection back in
// link.
int StartEngineProcess(const EngineState& engine, PeerLink*& link) {
    if (engine.host == "localhost")
        return StartChildProcess(engine.command, engine.directory, link);
    if (!appSettings.remoteShell.empty())
        return StartChildProcess(RemoteShellCommand(engine), "", link);
    return ConnectRemoteShell(engine.host, appSettings.remoteUser, engine.command, link);
}

// The time-control and clock values that every level command of a game uses.
void SendGameTimeControl(EngineState& engine) {
    SendLevelCommand(engine, periodMoves, baseTimeMs, incrementMs, appSettings.searchDepth,
                     controller.searchTimeSeconds);
}

// The normal game needs no command, so nothing is sent for it. A variant missing from the engine's
// own list is reported and not sent.
void SendVariant(EngineState& engine) {
    ChessVariant variant = currentTags.variant;
    if (variant == VariantNormal) return;
    const char* name = VariantName(variant);
    if (engine.variantList.find(name) == std::string::npos) {
        ShowFatalError(Format("Variant %s not supported by %s", name, engine.displayName.c_str()),
                       0, 1);
        return;
    }
    SendToEngine(Format("variant %s\n", name), engine);
}

// Writes one piece per line for the protocol's edit mode, for one colour only, since edit mode
// takes the colour from its current state and not from the letter. A piece on board[1][4] is sent
// with the square e2.
void SendEditedPieces(EngineState& engine, const BoardSquares& board, bool white) {
    for (int rank = 7; rank >= 0; --rank) {
        for (int file = 0; file < 8; ++file) {
            PieceCode piece = board[rank][file];
            if (piece == EmptySquare || IsWhitePiece(piece) != white) continue;
            // Subtracting BlackPawn maps a black piece to the white one of the same kind, so both
            // colours send the same letter. This needs the black codes to follow the order of the
            // white ones.
            char letter = PieceLetter(white ? piece : static_cast<PieceCode>(piece - BlackPawn));
            SendToEngine(Format("%c%c%c\n", letter, 'a' + file, '1' + rank), engine);
        }
    }
}

// Line end of a received line: the first CR or LF, else its whole length.
int LineLength(const char* data, int count) {
    for (int i = 0; i < count; ++i)
        if (data[i] == '\r' || data[i] == '\n') return i;
    return count;
}

}  // namespace

// Passing null restores the pipe transport.
void SetEngineTransport(const EngineTransport* replacement) {
    transport = replacement ? replacement : &pipeTransport;
}

void StartEngine(EngineState& engine) {
    if (appSettings.noChessProgram) return;
    PeerLink* link = nullptr;
    int error = StartEngineProcess(engine, link);
    if (error != 0 || !link) {
        ShowFatalError(Format("Startup failure on '%s'", engine.command.c_str()), error, 1);
        return;
    }
    // The process has to be stored before the greeting below, because SendToEngine drops text for
    // an engine without one.
    engine.process = link;
    // The engine's address travels with the watch and comes back as userData, so the EngineState
    // must not move or die while it is being watched.
    engine.input = WatchInput(link, true, EngineInputReceived, &engine);
    // From protocol 2 on, the engine is also told the version, which invites it to answer with its
    // feature list.
    if (engine.protocol < 2)
        SendToEngine("vexil\n", engine);
    else
        SendToEngine(Format("vexil\nprotover %d\n", engine.protocol), engine);
}

// Sends the settings a fresh engine needs before any moves. The order matters: the init text comes
// first so that the variant, time and pondering commands after it have the last word.
void InitEngine(EngineState& engine) {
    if (appSettings.noChessProgram) return;
    controller.hintPending = false;
    controller.bookPending = false;
    SendToEngine(engine.initText, engine);
    SendVariant(engine);
    if (engine.wantsIcsHost) {
        bool icsMode = appSettings.internetChessServerMode;
        SendToEngine(
            Format("ics %s\n", icsMode ? appSettings.internetChessServerHost.c_str() : "-"),
            engine);
    }
    engine.thinkingPossible = false;
    engine.drawOfferAge = 0;
    // On a chess server the level command is left out; otherwise the engine gets the clock values
    // of the local game.
    if (!appSettings.internetChessServerMode) SendGameTimeControl(engine);
    if (appSettings.showThinking) SendToEngine("post\n", engine);
    // "hard" turns pondering on and "easy" turns it off. Sending "easy" second makes it win, so
    // the engine's own default plays no part.
    SendToEngine("hard\n", engine);
    if (!appSettings.ponderNextMove) SendToEngine("easy\n", engine);
    // The ping goes last, so that its pong shows the engine has worked through everything above.
    // StartTwoMachinesWhenReady waits for the two counts to match.
    if (engine.knowsPing) SendToEngine(Format("ping %d\n", ++engine.pingsSent), engine);
}

// Does nothing for an engine without a process, which lets callers send without checking. The text
// goes out exactly as given, so the caller supplies the newline.
void SendToEngine(const std::string& text, EngineState& engine) {
    if (!engine.process) return;
    // The interrupt must precede the write, so that an engine busy thinking turns to its input.
    InterruptEngine(engine);
    DebugLogEngineSent(engine.label, text);
    int error = 0;
    int count = static_cast<int>(text.size());
    int written = transport->write(engine.process, text.data(), count, error);
    // A short count is taken as failure. Once an exit is under way the message is held back, as a
    // write to a closing engine may then fail as a matter of course.
    if (written < count && gameEnd.exitCount == 0)
        ShowFatalError(Format("Error writing to %s chess program", engine.label.c_str()), error, 1);
}

void InterruptEngine(EngineState& engine) {
    if (!engine.interruptAllowed || appSettings.noChessProgram || !engine.process) return;
    if (!InterruptibleMode(gameMode) || !engine.thinkingPossible) return;
    DebugLog("Interrupting %s\n", engine.label.c_str());
    transport->interrupt(engine.process);
    // Clearing the flag limits this to one interrupt per spell of thinking: a run of commands
    // interrupts at the first and not again until the flag is set elsewhere.
    engine.thinkingPossible = false;
}

// Sends one move in the form the engine asked for; a ply outside the record is ignored.
void SendMoveToEngine(int ply, EngineState& engine) {
    if (ply < 0 || ply >= MAX_MOVES) return;
    // This has no newline on purpose: the move written next completes the same line.
    if (engine.wantsUsermove) SendToEngine("usermove ", engine);
    if (!engine.wantsSan) {
        // The stored move text is sent unchanged, so it has to carry its own newline, unlike the
        // SAN form below.
        SendToEngine(gameRecord.moveText[ply].data(), engine);
        return;
    }
    std::string san = gameRecord.sanText[ply].data();
    // Anything after the first blank is cut off, leaving the bare move; without a blank the whole
    // text is kept.
    SendToEngine(san.substr(0, san.find(' ')) + "\n", engine);
}

// Uses a single setboard line with the FEN where the engine knows it, and otherwise builds the
// board in edit mode: "#" clears it, white pieces follow, "c" switches to black and "." leaves the
// mode.
void SendPositionToEngine(EngineState& engine, int ply) {
    if (ply < 0 || ply >= MAX_MOVES) return;
    if (engine.knowsSetboard) {
        SendToEngine("setboard " + WriteFen(ply) + "\n", engine);
        return;
    }
    const BoardSquares& board = gameRecord.positions[ply];
    // Edit mode cannot set the side to move. At an odd ply black is to move, so a dummy white move
    // passes the turn first, and the board it leaves is then cleared by "#".
    if (ply % 2 == 1) SendToEngine("a2a3\n", engine);
    SendToEngine("edit\n", engine);
    SendToEngine("#\n", engine);
    SendEditedPieces(engine, board, true);
    SendToEngine("c\n", engine);
    SendEditedPieces(engine, board, false);
    SendToEngine(".\n", engine);
}

// Replays the game up to but not including upTo: with backwardMost 0 and upTo 3, plies 0, 1 and 2
// are sent.
void FeedGameToEngine(EngineState& engine, int upTo) {
    bool setUp = controller.fromSetupPosition;
    DebugLog("Feeding %smoves %d through %d to %s chess program\n", setUp ? "position and " : "",
             gameRecord.backwardMost, upTo, engine.label.c_str());
    // Force mode has to come first, or the engine would start answering the moves as they are fed
    // to it.
    SendToEngine("force\n", engine);
    if (setUp) SendPositionToEngine(engine, gameRecord.backwardMost);
    for (int ply = gameRecord.backwardMost; ply < upTo; ++ply) SendMoveToEngine(ply, engine);
}

// A positive search time replaces the session clock; a positive depth is sent in addition to
// either.
void SendLevelCommand(EngineState& engine, int movesPerSession, long sessionTimeMs,
                      long incrementMsPerMove, int searchDepth, int searchTimeSeconds) {
    int st = searchTimeSeconds;
    if (st <= 0) {
        // The protocol takes minutes, with seconds only if needed: 300000 ms gives "5", while
        // 90000 ms gives 30 left-over seconds and "1:30". The increment is cut to whole seconds,
        // so 1500 ms becomes 1.
        long seconds = sessionTimeMs / 1000 % 60;
        int increment = static_cast<int>(incrementMsPerMove / 1000);
        if (seconds != 0)
            SendToEngine(Format("level %d %ld:%02ld %d\n", movesPerSession, sessionTimeMs / 60000,
                                seconds, increment),
                         engine);
        else
            SendToEngine(
                Format("level %d %ld %d\n", movesPerSession, sessionTimeMs / 60000, increment),
                engine);
    } else if (!engine.levelForSearchTime) {
        SendToEngine(Format("st %d\n", st), engine);
    } else if (st % 60 != 0) {
        // A fixed time per move is expressed as a session of one move: 90 seconds becomes "level 1
        // 1:30".
        SendToEngine(Format("level 1 %d:%02d\n", st / 60, st % 60), engine);
    } else {
        SendToEngine(Format("level 1 %d\n", st / 60), engine);
    }
    if (searchDepth <= 0) return;
    if (engine.depthCommandForm)
        SendToEngine(Format("depth\n%d\n", searchDepth), engine);
    else
        SendToEngine(Format("sd %d\n", searchDepth), engine);
}

void SendClockTimes(EngineState& engine, bool engineIsWhite) {
    // Clocks run in milliseconds and the protocol wants centiseconds, so 61230 becomes 6123. A
    // clock at or below zero, or under 10 ms, is sent as 1, so the engine does not get a zero or
    // negative time.
    long own = (engineIsWhite ? whiteTimeLeft : blackTimeLeft) / 10;
    long other = (engineIsWhite ? blackTimeLeft : whiteTimeLeft) / 10;
    SendToEngine(Format("time %ld\notim %ld\n", own > 0 ? own : 1, other > 0 ? other : 1), engine);
}

// Starts the first engine on demand and catches it up with the game; returns at once if it is
// already running.
void EnsureFirstEngine() {
    if (appSettings.noChessProgram || firstEngine.process) return;
    StartEngine(firstEngine);
    InitEngine(firstEngine);
    FeedGameToEngine(firstEngine, gameRecord.currentPly);
    // Only an engine with timeMode 0 gets the clocks set back to the start, and the record at the
    // current ply is then made to agree with them.
    if (firstEngine.timeMode != 0) return;
    SetClocksToStart();
    gameRecord.whiteClockAt[gameRecord.currentPly] = whiteTimeLeft;
    gameRecord.blackClockAt[gameRecord.currentPly] = blackTimeLeft;
}

// Polls by rescheduling itself until both engines have answered their pings. An engine that was
// sent none has equal counts and passes as ready. FeatureDone recognises this wait by comparing
// the pending callback with this function, so it must be scheduled under this very name.
void StartTwoMachinesWhenReady() {
    bool firstReady = firstEngine.pingsSent == firstEngine.pongsReceived;
    bool secondReady = secondEngine.pingsSent == secondEngine.pongsReceived;
    if (firstReady && secondReady) {
        EndEngineWait();
        StartTwoMachines();
        return;
    }
    ShowMessage(
        "", firstReady ? "Waiting for second chess program" : "Waiting for first chess program");
    ScheduleDelayedEvent(StartTwoMachinesWhenReady, 1000);
}

void EngineInputReceived(InputWatch* source, void* userData, char* data, int count, int error) {
    EngineState& engine = *static_cast<EngineState*>(userData);
    // Input from a watch that is no longer the engine's current one is dropped.
    if (source != engine.input || !source) return;
    if (count <= 0) {
        // The watch is removed and cleared before the error is shown, so a late call for it is
        // turned away by the check above. A count of zero means the engine closed its output; a
        // negative one is a read error.
        UnwatchInput(engine.input);
        engine.input = nullptr;
        const char* format = count == 0 ? "Error: %s chess program (%s) exited unexpectedly"
                                        : "Error reading from %s chess program (%s)";
        ShowFatalError(Format(format, engine.label.c_str(), engine.command.c_str()),
                       count == 0 ? 0 : error, 1);
        return;
    }
    std::string_view line(data, static_cast<size_t>(LineLength(data, count)));
    DebugLogEngineReceived(engine.label, line);
    ProcessEngineLine(line, engine);
}

// --- Feature negotiation ---------------------------------------------------------------------

namespace {

enum class FeatureValue { Integer, Quoted };

struct Feature {
    const char* name;
    FeatureValue kind;
    // Integer features receive the number and an empty text; quoted ones receive 0 and a view into
    // the received line, which must be copied if it is to be kept.
    void (*apply)(EngineState& engine, long value, std::string_view text);
};

void RefreshTitleAfterRename() {
    if (gameMode == ModeTwoMachines)
        ShowMatchTitle();
    else
        ShowTitle("");
}

// The engine is ready (done=1) or asks for time (done=0): the start-up or two-engine wait it
// holds up is moved accordingly.
void FeatureDone(EngineState& engine, long value) {
    // The startup wait belongs to the first engine and the match wait to the other, so a "done"
    // from the wrong engine leaves the timer alone. The callback is read before the event is
    // dropped so that the same one can be scheduled again, almost at once for done=1 or far off
    // for done=0.
    DelayedCallback pending = PendingDelayedEvent();
    bool holdsStartup = pending == StartupPhase3 && IsFirstEngine(engine);
    bool holdsMatch = pending == StartTwoMachinesWhenReady && !IsFirstEngine(engine);
    if (!holdsStartup && !holdsMatch) return;
    DropDelayedEvent();
    ScheduleDelayedEvent(pending, value != 0 ? 1 : 3600000);
}

// Longer names and variant lists are cut to this length and still accepted.
constexpr size_t TextFeatureLimit = 511;

// MatchFeature searches this table, and names not found in it are answered with "rejected". A new
// feature needs only a row here.
const Feature features[] = {
    {"setboard", FeatureValue::Integer,
     [](EngineState& e, long v, std::string_view) { e.knowsSetboard = v != 0; }},
    {"time", FeatureValue::Integer,
     [](EngineState& e, long v, std::string_view) { e.timeMode = v != 0; }},
    {"draw", FeatureValue::Integer,
     [](EngineState& e, long v, std::string_view) { e.acceptsDrawOffers = v != 0; }},
    {"sigint", FeatureValue::Integer,
     [](EngineState& e, long v, std::string_view) { e.interruptAllowed = v != 0; }},
    {"sigterm", FeatureValue::Integer,
     [](EngineState& e, long v, std::string_view) { e.terminateAllowed = v != 0; }},
    {"reuse", FeatureValue::Integer,
     [](EngineState& e, long v, std::string_view) {
         // This works one way only: reuse=0 switches keepRunning off, but reuse=1 does not switch
         // it back on.
         if (v == 0) e.keepRunning = false;
     }},
    {"analyze", FeatureValue::Integer,
     [](EngineState& e, long v, std::string_view) { e.canAnalyze = v != 0; }},
    {"myname", FeatureValue::Quoted,
     [](EngineState& e, long, std::string_view t) {
         e.displayName.assign(t.substr(0, TextFeatureLimit));
         RefreshTitleAfterRename();
     }},
    {"variants", FeatureValue::Quoted,
     [](EngineState& e, long, std::string_view t) {
         e.variantList.assign(t.substr(0, TextFeatureLimit));
     }},
    {"san", FeatureValue::Integer,
     [](EngineState& e, long v, std::string_view) { e.wantsSan = v != 0; }},
    {"ping", FeatureValue::Integer,
     [](EngineState& e, long v, std::string_view) { e.knowsPing = v != 0; }},
    {"playother", FeatureValue::Integer,
     [](EngineState& e, long v, std::string_view) { e.knowsPlayother = v != 0; }},
    {"colors", FeatureValue::Integer,
     [](EngineState& e, long v, std::string_view) { e.wantsColors = v != 0; }},
    {"usermove", FeatureValue::Integer,
     [](EngineState& e, long v, std::string_view) { e.wantsUsermove = v != 0; }},
    {"ics", FeatureValue::Integer,
     [](EngineState& e, long v, std::string_view) { e.wantsIcsHost = v != 0; }},
    {"name", FeatureValue::Integer,
     [](EngineState& e, long v, std::string_view) { e.wantsNames = v != 0; }},
    {"done", FeatureValue::Integer,
     [](EngineState& e, long v, std::string_view) { FeatureDone(e, v); }},
};

// Returns the text length when no blank follows, so the result is a valid position for substr.
size_t NextBlank(std::string_view text, size_t from) {
    size_t blank = text.find(' ', from);
    return blank == std::string_view::npos ? text.size() : blank;
}

// A quoted value starts after its opening quote and ends at the closing one, which is skipped.
// Without an opening quote the value runs to the next blank.
std::string_view ReadTextValue(std::string_view text, size_t& at) {
    // With at on the opening quote of myname="A B" san=1, that is 7, the value runs from 8 to 11
    // and at ends at 12, on the blank before san.
    bool quoted = at < text.size() && text[at] == '"';
    size_t start = quoted ? at + 1 : at;
    size_t end = quoted ? text.find('"', start) : NextBlank(text, start);
    // With no closing quote the rest of the line becomes the value.
    if (end == std::string_view::npos) end = text.size();
    at = quoted && end < text.size() ? end + 1 : end;
    return text.substr(start, end - start);
}

// One known item at `at` (its name and the "=" already matched); false when its value is unusable.
bool ApplyFeature(const Feature& feature, std::string_view text, size_t& at, EngineState& engine) {
    if (feature.kind == FeatureValue::Quoted) {
        std::string_view value = ReadTextValue(text, at);
        if (value.empty()) return false;
        feature.apply(engine, 0, value);
        return true;
    }
    std::string_view rest = text.substr(at);
    long value = 0;
    bool read = line_text::ReadInteger(rest, value);
    // The position moves to the next blank even if no number was read, so san=x is rejected as a
    // whole and parsing resumes at the next item.
    at = NextBlank(text, at);
    if (read) feature.apply(engine, value, {});
    return read;
}

// The item is the whole rest of the line, so the name must be followed directly by "=": "names=1"
// does not match "name". The size test comes first to keep the index within the text.
const Feature* MatchFeature(std::string_view item) {
    for (const Feature& f : features) {
        std::string_view name = f.name;
        if (item.size() > name.size() && item.substr(0, name.size()) == name &&
            item[name.size()] == '=')
            return &f;
    }
    return nullptr;
}

// Answers an unknown item by name and steps over its value, quoted or not. For foo="a b" san=1 it
// sends "rejected foo" and stops at the blank before san. Without any "=" left, the whole
// remainder is rejected and parsing ends.
void RejectItem(std::string_view text, size_t& at, EngineState& engine) {
    size_t equals = text.find('=', at);
    if (equals == std::string_view::npos) equals = text.size();
    SendToEngine("rejected " + std::string(text.substr(at, equals - at)) + "\n", engine);
    at = equals;
    if (at >= text.size()) return;
    ++at;
    if (at < text.size() && text[at] == '"') {
        size_t close = text.find('"', at + 1);
        at = close == std::string_view::npos ? text.size() : close + 1;
    } else {
        at = NextBlank(text, at);
    }
}

}  // namespace

// Handles the items from left to right and answers each one. Each pass moves at forward, past a
// value or at least past the "=", which is what ends the loop.
void ParseEngineFeatures(std::string_view text, EngineState& engine) {
    size_t at = 0;
    for (;;) {
        while (at < text.size() && text[at] == ' ') ++at;
        if (at >= text.size()) return;
        const Feature* feature = MatchFeature(text.substr(at));
        if (!feature) {
            RejectItem(text, at, engine);
            continue;
        }
        // Skips the name and the "=" that MatchFeature has verified.
        at += std::string_view(feature->name).size() + 1;
        // The feature takes effect before its reply is sent, so after sigint=0 even the "accepted"
        // line no longer interrupts the engine.
        bool applied = ApplyFeature(*feature, text, at, engine);
        std::string verdict = applied ? "accepted " : "rejected ";
        SendToEngine(verdict + feature->name + "\n", engine);
    }
}

}  // namespace pavlor
