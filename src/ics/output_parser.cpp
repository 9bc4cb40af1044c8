/*
 * Takes the raw bytes from the chess server, shows the plain text and picks out what the program
 * acts on. IcsOutputParser joins the tail of the last call to the new bytes, and ScanChunk walks
 * that buffer, trying the recognisers at one position after another in a fixed order. What must
 * survive between calls is in icsParser: the parse state, the gathered text and the tail. Three
 * marks steer the scan: position for reading, displayMark for showing, and
 * patternMatch.consumedMark for what the next call need not see again.
 */
#include "ics/output_parser.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "comms/comms.h"
#include "controller/game_record.h"
#include "frontend/debug_log.h"
#include "frontend/services.h"
#include "ics/connection.h"
#include "ics/ics_state.h"
#include "ics/logon_script.h"
#include "ics/match_pattern.h"
#include "ics/parser_scan.h"
#include "ics/telnet_options.h"
#include "ics/zippy.h"
#include "settings/app_settings.h"

namespace pavlor {

IcsParserState icsParser;

// Besides dropping the tail, this re-arms the first-byte check, the set-up commands and the window
// title for a new connection.
void ResetIcsParser() {
    icsParser = IcsParserState{};
    patternMatch = PatternMatchState{};
}

// --- The scan helpers -------------------------------------------------------------------------

void ShowTextUpTo(ScanContext& c, int end) {
    // An end at or before the mark shows nothing. Callers use this to hide text: they move
    // displayMark past it, and it is never written.
    if (end <= c.displayMark) return;
    int error = 0;
    int count = end - c.displayMark;
    if (WriteToProcess(nullptr, c.buffer + c.displayMark, count, error) < count)
        ShowFatalError("Error writing to display", error, 1);
    c.displayMark = end;
}

void ChangeTextClass(ScanContext& c, int matchStart, int textClass, bool silent) {
    if (!appSettings.colorizeMessages) return;
    ShowTextUpTo(c, matchStart);
    SetIcsTextClass(textClass, silent);
    icsParser.textClass = textClass;
}

bool LookingAt(const ScanContext& c, const char* text) {
    // The length test comes first so that memcmp stays inside the received bytes. The position
    // does not move, unlike with Match.
    size_t n = std::strlen(text);
    return static_cast<size_t>(c.length - c.position) >= n &&
           std::memcmp(c.buffer + c.position, text, n) == 0;
}

// --- Set-up per server kind --------------------------------------------------------------------

namespace {
struct ServerKindText {
    const char* domain;
    IcsServerKind kind;
    const char* prefix;
};

constexpr ServerKindText ServerKinds[] = {
    {"chessclub.com", IcsKindClub, "/"},
    {"freechess.org", IcsKindFree, "$"},
    {"chess.net", IcsKindNet, "/"},
};
}  // namespace

std::string IcsSetupCommands() {
    const std::string& name = controller.versionText;
    switch (ics.icsServerKind) {
        case IcsKindClub:
            return "/set-quietly interface " + name + "\n/set-quietly style 12\n";
        case IcsKindNet:
            return "/style 12\n";
        // Also serves a server whose kind was not recognised. The alias line goes first because
        // the lines after it start with $.
        default:
            return "alias $ @\n$set interface " + name +
                   "\n$iset startpos 1\n$iset nohighlight 1\n$iset lock 1\n$style 12\n";
    }
}

namespace {

bool InTail(const ScanContext& c) {
    // Tail bytes were already gathered by the last call. They are scanned again so that split
    // patterns can match, but gathering them again would double them.
    return c.position < c.tailLength;
}

char At(const ScanContext& c, int offset = 0) {
    int p = c.position + offset;
    // Looking past the end gives a zero byte, so callers can test several bytes ahead without
    // checking the length.
    return p < c.length ? c.buffer[p] : '\0';
}

bool Digit(char ch) {
    // The cast is needed because isdigit is undefined for negative char values.
    return std::isdigit(static_cast<unsigned char>(ch)) != 0;
}

void SendQuietly(const char* command) {
    IcsSend(ics.icsCommandPrefix.c_str());
    IcsSend(command);
}

// --- Recognisers 1 to 9 -------------------------------------------------------------------------

void NoteLogin(const ScanContext& c) {
    if (!ics.pastLogin && LookingAt(c, "ics%")) ics.pastLogin = true;
    // Other recognisers set pastLogin as well, so the set-up commands may go out without an "ics%"
    // prompt; setupSent keeps them to one sending.
    if (ics.pastLogin && !icsParser.setupSent) {
        icsParser.setupSent = true;
        IcsSend(IcsSetupCommands().c_str());
    }
}

void AppendToLastComment(std::string text) {
    text = StripEscapes(text);
    // Newlines are trimmed at both ends and one is put back: "\nhello\n" is added as "hello\n".
    size_t first = text.find_first_not_of('\n');
    size_t last = text.find_last_not_of('\n');
    text = first == std::string::npos ? "" : text.substr(first, last - first + 1);
    gameRecord.comments[static_cast<size_t>(gameRecord.forwardMost)] += text + "\n";
}

void Gather(char ch) {
    if (icsParser.gather.size() < GatherLimit) icsParser.gather += ch;
}

// States 5 and 6 pass over the rest of a chat line; false when the byte was taken.
bool PassOverChatLine(ScanContext& c) {
    int state = icsParser.parseState;
    if (state != ParseChatComment && state != ParseSkipChatLine) return true;
    char ch = At(c);
    if (state == ParseChatComment && !InTail(c)) Gather(ch);
    // The newline is not stepped over: the state returns to normal and the line end still goes
    // through the recognisers at this same position.
    if (ch != '\n') {
        ++c.position;
        return false;
    }
    if (state == ParseChatComment) AppendToLastComment(icsParser.gather);
    icsParser.parseState = ParseNormal;
    return true;
}

// A remote shell reports its failure with the byte 1 in front.
void CheckFirstByte(const ScanContext& c) {
    if (!icsParser.firstByteCheckPending) return;
    icsParser.firstByteCheckPending = false;
    if (At(c) != '\001') return;
    const char* text = c.buffer + c.position + 1;
    ShowFatalError(std::string(text, std::strcspn(text, "\n")), 0, 1);
}

bool RecogniseServerKind(ScanContext& c) {
    // The kind is fixed once the login is past, so a server name in later chat cannot change the
    // command prefix.
    if (ics.pastLogin) return false;
    for (const ServerKindText& kind : ServerKinds) {
        if (!Match(c, kind.domain)) continue;
        ics.icsServerKind = kind.kind;
        ics.icsCommandPrefix = kind.prefix;
        DebugLog("ics_type %d\n", static_cast<int>(kind.kind));
        return true;
    }
    return false;
}

bool RecogniseHandle(ScanContext& c) {
    static const char* const patterns[] = {"\"*\" is *a registered name", "Logging you in as \"*\"",
                                           "will be \"*\""};
    if (ics.pastLogin || MatchAny(c, patterns) < 0) return false;
    ics.icsHandle = Star(1);
    return true;
}

void ShowHandleInTitle() {
    if (!ics.pastLogin || icsParser.titleSet || ics.icsHandle.empty()) return;
    icsParser.titleSet = true;
    ShowIcsWindowTitle(ics.icsHandle + "@" + appSettings.internetChessServerHost);
}

// Numbered note lines (" 1: ", "10: ", "f1:") are not classified.
bool RecogniseNoteLine(ScanContext& c) {
    if (icsParser.parseState != ParseNormal) return false;
    bool numbered = ((At(c) == ' ' && Digit(At(c, 1))) || (At(c) == '1' && At(c, 1) == '0')) &&
                    At(c, 2) == ':' && At(c, 3) == ' ';
    bool fileNote = At(c) == 'f' && Digit(At(c, 1)) && At(c, 2) == ':';
    if (!numbered && !fileNote) return false;
    // Both forms have the colon at offset 2, so three bytes pass it; PassOverChatLine then skips
    // the rest of the line.
    c.position += 3;
    icsParser.parseState = ParseSkipChatLine;
    return true;
}

bool RecogniseAutomaticPlayer(ScanContext& c) {
    const AppSettings& s = appSettings;
    if (!s.zippyTalk && !s.zippyPlay) return false;
    bool handled = ZippyTalkParser(c.buffer, c.position) || ZippyChatParser(c.buffer, c.position) ||
                   (s.zippyPlay && ZippyGameParser(c.buffer, c.position));
    if (handled) ics.pastLogin = true;
    return handled;
}

// --- Recognisers 13 to 16 and 21 ---------------------------------------------------------------

bool RecogniseOldStyleBoard(ScanContext& c) {
    static const char* const patterns[] = {"Black Strength :", "<<< style 10 board >>>", "<10>",
                                           "#@#"};
    if (MatchAny(c, patterns) < 0) return false;
    ics.pastLogin = true;
    // The old board is not read. The server is asked for style 12 and then for a refresh, which
    // sends the position again in that style.
    SendQuietly("set style 12\n");
    SendQuietly("refresh\n");
    return true;
}

bool RecogniseLoginPrompt(ScanContext& c) {
    if (ics.logonScriptSent || !Match(c, "login:")) return false;
    SendLogonScript();
    return true;
}

// A board or holdings line starts: the text before it is shown, the line itself is collected.
void StartCollecting(ScanContext& c, int matchStart, int state) {
    // Must come before displayMark jumps past the line's start, or the text waiting in front of it
    // would never be shown.
    ShowTextUpTo(c, matchStart);
    icsParser.parseState = state;
    c.displayMark = c.position;
    icsParser.gather.clear();
}

// A board or holdings line being collected ends at its line end, even when the next board line
// follows at once: "\n<12> " would otherwise drop the line collected so far.
bool Collecting() {
    return icsParser.parseState == ParseBoardLine || icsParser.parseState == ParseHoldings;
}

bool RecogniseBoardStart(ScanContext& c) {
    int start = c.position;
    // The 4 is ListBody. Starting a board here would replace the list's parse state, and the rest
    // of the list would not be gathered as a list.
    if (ics.moveListState == 4) return false;
    if (!(!Collecting() && Match(c, "\n<12> ")) && !Match(c, "<12> ")) return false;
    ics.pastLogin = true;
    StartCollecting(c, start, ParseBoardLine);
    return true;
}

bool RecogniseHoldingsStart(ScanContext& c) {
    int start = c.position;
    bool matched =
        (icsParser.parseState == ParseNormal && Match(c, "\n<b1> ")) || Match(c, "<b1> ");
    if (!matched) return false;
    StartCollecting(c, start, ParseHoldings);
    return true;
}

void GatherByte(const ScanContext& c) {
    int state = icsParser.parseState;
    bool collecting = state == ParseHiddenMoveList || state == ParseBoardLine ||
                      state == ParseHoldings || state == ParseShownMoveList;
    // Reached only for bytes that no earlier recogniser took. It runs before RecogniseLineEnd, so
    // the newline is already in the gathered line when that is tried.
    if (collecting && !InTail(c)) Gather(At(c));
}

// --- One position of the scan ------------------------------------------------------------------

bool RecogniseAt(ScanContext& c) {
    // The order matters, as the first recogniser to return true ends the tries here. Chat lines
    // are passed over before the other patterns can match inside them.
    NoteLogin(c);
    if (!PassOverChatLine(c)) return true;
    CheckFirstByte(c);
    if (RecogniseServerKind(c) || RecogniseHandle(c)) return true;
    ShowHandleInTitle();
    if (RecogniseNoteLine(c)) return true;
    if (!appSettings.zippyTalk && !appSettings.zippyPlay && RecogniseChat(c)) return true;
    if (RecogniseAutomaticPlayer(c)) return true;
    if (RecogniseContinuation(c) || RecogniseOldStyleBoard(c) || RecogniseLoginPrompt(c) ||
        RecogniseBoardStart(c) || RecogniseHoldingsStart(c) || RecogniseMoveListHeader(c) ||
        RecogniseMatchDescription(c) || RecogniseMoveListBody(c) || RecogniseListEndOrPrompt(c))
        return true;
    GatherByte(c);
    return RecogniseGameNotices(c) || RecogniseLineEnd(c);
}

bool TelnetSequenceAt(ScanContext& c) {
    int p = c.position;
    // Fewer than three bytes may be an unfinished sequence, so it is left for the next call;
    // HeldBackEnd keeps it off the display.
    if (static_cast<unsigned char>(c.buffer[p]) != TelnetIac || p + 2 >= c.length) return false;
    ShowTextUpTo(c, p);
    int taken = HandleTelnetSequence(reinterpret_cast<unsigned char*>(c.buffer + p));
    // A doubled IAC stands for one byte 255 of text.
    c.displayMark = taken == 1 ? p + 1 : p + taken;
    // At p = 10, a sequence of three bytes moves both marks to 13. A doubled IAC gives position 12
    // but displayMark 11, so its second byte is shown as text.
    c.position = taken == 1 ? p + 2 : p + taken;
    patternMatch.consumedMark = c.position;
    return true;
}

ScanContext BuildParseBuffer(char* buffer, const char* data, int count) {
    const std::string& tail = icsParser.tail;
    int length = static_cast<int>(tail.size());
    std::memcpy(buffer, tail.data(), tail.size());
    // Zero bytes are dropped because the buffer is read as a C string, and carriage returns so
    // that lines end in "\n" alone. A full tail of 4095 bytes leaves room for 4096 more.
    for (int i = 0; i < count && length < ParseBufferSize - 1; ++i)
        if (data[i] != '\0' && data[i] != '\r') buffer[length++] = data[i];
    buffer[length] = '\0';
    // With a tail of 20 bytes, 3 of them not yet shown, the display goes on at 17 while the scan
    // restarts at 0.
    int shown = static_cast<int>(tail.size()) - icsParser.unshownTailBytes;
    return ScanContext{buffer, length, static_cast<int>(tail.size()), 0, shown < 0 ? 0 : shown};
}

// How many bytes at the end of the text still to show may start a board or holdings line, or a
// telnet sequence whose rest is still to come: they wait for the next call.
int HeldBackEnd(const ScanContext& c) {
    for (int held = 2; held > 0; --held)
        if (c.length - held >= c.displayMark &&
            static_cast<unsigned char>(c.buffer[c.length - held]) == TelnetIac)
            return held;
    static const char* const starts[] = {"<12> ", "<b1> "};
    // Four bytes are enough, since a full start of five would have matched. The longest is tried
    // first: text ending in "<12" holds back 3.
    for (int held = 4; held > 0; --held) {
        if (c.length - held < c.displayMark) continue;
        const char* end = c.buffer + c.length - held;
        for (const char* start : starts)
            if (std::strncmp(end, start, static_cast<size_t>(held)) == 0) return held;
    }
    return 0;
}

void KeepTail(const ScanContext& c) {
    // The tail starts where the last consumed text ended, so an unfinished pattern can match in
    // the next call and a finished one is not seen twice. Past TailLimit the oldest bytes go.
    int from = patternMatch.consumedMark;
    if (c.length - from > TailLimit) from = c.length - TailLimit;
    icsParser.tail.assign(c.buffer + from, static_cast<size_t>(c.length - from));
}

void SwallowPromptOfLastCall(ScanContext& c) {
    if (!icsParser.promptMayFollow) return;
    // Cleared before the test, so the prompt gets one chance, right at the start of the next call.
    icsParser.promptMayFollow = false;
    if (icsParser.parseState == ParseNormal && SwallowPrompt(c)) c.displayMark = c.position;
}

void ScanChunk(ScanContext& c) {
    // The mark is an index into the buffer, and each call builds a new one.
    patternMatch.consumedMark = 0;
    BeginPatternScan(c.buffer);
    // The buffer is a local array of the caller, so the pattern code must let go of it on every
    // way out, exceptions included.
    struct ScanEnd {
        ~ScanEnd() { BeginPatternScan(nullptr); }
    } scanEnd;
    SwallowPromptOfLastCall(c);
    while (c.position < c.length) {
        if (TelnetSequenceAt(c)) continue;
        int before = c.position;
        // A failed try may have moved the position, and a match may not have. Stepping on from the
        // saved position covers both and makes sure the loop ends.
        if (!RecogniseAt(c) || c.position == before) c.position = before + 1;
    }
    int state = icsParser.parseState;
    int held = 0;
    // A hidden list, board or holdings line still being collected is not shown. ParseShownMoveList
    // is left out, so such a list appears as it arrives.
    if (state != ParseHiddenMoveList && state != ParseBoardLine && state != ParseHoldings) {
        held = icsParser.promptMayFollow ? c.length - c.displayMark : HeldBackEnd(c);
        // Held text must lie inside the tail, or the next call could not show it.
        held = std::min(held, c.length - patternMatch.consumedMark);
        ShowTextUpTo(c, c.position - held);
    }
    KeepTail(c);
    // KeepTail may have cut the tail, so the count is limited to what was really kept.
    icsParser.unshownTailBytes = std::min(held, static_cast<int>(icsParser.tail.size()));
    // The check is for the first byte of the connection, so it ends with the first chunk even if
    // no position reached it.
    icsParser.firstByteCheckPending = false;
}

}  // namespace

void IcsOutputParser(InputWatch* source, void*, char* data, int count, int error) {
    if (count == 0) {
        // The watch goes before the message, so the closed connection is not reported again.
        UnwatchInput(source ? source : icsInput);
        ShowFatalError("Connection closed by ICS", 0, 0);
        return;
    }
    if (count < 0) {
        ShowFatalError("Error reading from ICS", error, 1);
        return;
    }
    char buffer[ParseBufferSize];
    ScanContext c = BuildParseBuffer(buffer, data, count);
    ScanChunk(c);
}

}  // namespace pavlor
