// The end of a line: the class goes back to normal, and a collected board or holdings line is
// read.
#include <cstdio>
#include <cstring>
#include <string>

#include "controller/game_record.h"
#include "controller/user_move.h"
#include "frontend/debug_log.h"
#include "frontend/services.h"
#include "ics/board12.h"
#include "ics/connection.h"
#include "ics/ics_state.h"
#include "ics/match_pattern.h"
#include "ics/parser_scan.h"
#include "ics/zippy.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"

namespace pavlor {

namespace {
std::string CollectedLine() {
    std::string line = icsParser.gather;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

void SendPremoveText(const std::string& text) {
    DebugLog("Sending premove:\n");
    IcsSend((ics.icsCommandPrefix + text + "\n").c_str());
}

// The opening texts from the settings apply only at ply 0 for White and ply 1 for Black, and there
// they win over a pending premove. In all other cases the pending one is sent, if there is one.
void SendPremoves() {
    const AppSettings& s = appSettings;
    if (!s.premove) return;
    int ply = gameRecord.currentPly;
    if (ply == 0 && gameMode == ModeIcsPlayingWhite && s.premoveWhite)
        SendPremoveText(s.premoveWhiteText);
    else if (ply == 1 && gameMode == ModeIcsPlayingBlack && s.premoveBlack)
        SendPremoveText(s.premoveBlackText);
    else if (premovePending) {
        DebugLog("Sending premove:\n");
        SendPendingPremove();
    }
}

// The premoves are chosen by the ply and mode as they stand after the board is read, so they must
// follow it. The display mark is set last, so that it also passes a swallowed prompt.
void BoardLineEnded(ScanContext& c) {
    icsParser.parseState = ParseNormal;
    ReadBoardLine(CollectedLine().c_str());
    ics.moveSentToIcs = false;
    SendPremoves();
    SwallowPrompt(c);
    c.displayMark = c.position;
}

// A %s field stops only at white space, so it keeps the bracket: "PPN]" becomes "PPN", and the "]"
// of an empty hand becomes empty text.
std::string WithoutClosingBracket(const char* text) {
    std::string s(text);
    if (!s.empty() && s.back() == ']') s.pop_back();
    return s;
}

void HoldingsRead(const std::string& white, const std::string& black, const std::string& piece) {
    ics.whiteHoldings = white;
    ics.blackHoldings = black;
    if (appSettings.zippyPlay) ZippyHoldings(white.c_str(), black.c_str(), piece.c_str());
    RedrawBoard(false, &gameRecord.positions[gameRecord.currentPly]);
    std::string whiteName = currentTags.white.value_or(""),
                blackName = currentTags.black.value_or("");
    if (CompactTitles())
        ShowTitle("[" + ShortHoldings(white) + "-" + ShortHoldings(black) + "] " + whiteName + "-" +
                  blackName);
    else
        ShowTitle(whiteName + " [" + white + "] vs. " + blackName + " [" + black + "]");
}

void ReadHoldings(const std::string& line) {
    int number = 0;
    // A line that does not parse, or is about another game, is dropped before it can touch the
    // variant or the holdings.
    if (std::sscanf(line.c_str(), " game %d", &number) != 1 || number != ics.icsGameNumber) return;
    if (currentTags.variant == VariantNormal) {
        DebugLog("guessing this is bughouse\n");
        currentTags.variant = VariantBughouse;
    }
    // sscanf stops at the first mismatch, so the zeroed arrays make a missing "<-" part read as
    // empty text. The width 511 leaves room for the closing zero byte.
    char white[512] = {}, black[512] = {}, piece[512] = {};
    std::sscanf(line.c_str(), " game %d white [%511s black [%511s <- %511s", &number, white, black,
                piece);
    HoldingsRead(WithoutClosingBracket(white), WithoutClosingBracket(black), piece);
}

void HoldingsLineEnded(ScanContext& c) {
    icsParser.parseState = ParseNormal;
    std::string line = CollectedLine();
    DebugLog("Parsing holdings: %s\n", line.c_str());
    ReadHoldings(line);
    SwallowPrompt(c);
    c.displayMark = c.position;
}
}  // namespace

// The prompt right after a board or holdings line is not shown. When this call ends before the
// prompt does, what there is of it waits for the next call.
bool SwallowPrompt(ScanContext& c) {
    if (gameMode == ModeIcsExamining && gameRecord.forwardMost == 0) return false;
    if (Match(c, "*% ")) {
        icsParser.autoCommentContinues = false;
        return true;
    }
    constexpr int LongestPrompt = 64;
    // With fewer than 64 bytes left and no line end among them, the rest may be the start of a
    // prompt, such as "fic" of "fics% ". A longer rest, or one with a line end, is taken as
    // ordinary text.
    if (c.length - c.position < LongestPrompt && !std::strchr(c.buffer + c.position, '\n'))
        icsParser.promptMayFollow = true;
    return false;
}

// Runs of three or more become a count and a letter: "PPPPNN" gives "4PNN". Pairs stay as they
// are, since "2N" would be no shorter. Only neighbouring equal letters are counted together.
std::string ShortHoldings(const std::string& holdings) {
    std::string out;
    for (size_t i = 0; i < holdings.size();) {
        size_t run = holdings.find_first_not_of(holdings[i], i);
        size_t n = (run == std::string::npos ? holdings.size() : run) - i;
        out += n >= 3 ? std::to_string(n) + holdings[i] : std::string(n, holdings[i]);
        i += n;
    }
    return out;
}

bool RecogniseLineEnd(ScanContext& c) {
    // Match moves the position past the newline, so its start is kept for the class change. The
    // old class is saved before that change overwrites it.
    int start = c.position;
    if (!Match(c, "\n")) return false;
    icsParser.previousClass = icsParser.textClass;
    if (icsParser.textClass != ClassNormal) ChangeTextClass(c, start, ClassNormal, true);
    // Only these two states are closed by a line end; any other, such as ParseAwaitingPrompt,
    // stays in force.
    if (icsParser.parseState == ParseBoardLine)
        BoardLineEnded(c);
    else if (icsParser.parseState == ParseHoldings)
        HoldingsLineEnded(c);
    return true;
}

}  // namespace pavlor
