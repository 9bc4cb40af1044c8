// Chat lines and offers: the text class they are shown in, and kibitzes kept as comments.
#include <cstdlib>
#include <iterator>
#include <string>

#include "controller/game_record.h"
#include "ics/ics_state.h"
#include "ics/match_pattern.h"
#include "ics/parser_scan.h"
#include "settings/app_settings.h"

namespace pavlor {

namespace {
enum ChatKind { ChatListing, ChatTell, ChatKibitz, ChatChannel, ChatNone };

// The chat patterns, then the offer patterns (see OfferRows), in the order they are tried: one
// list, so that one call tries them all at a position.
constexpr const char* ChatAndOfferPatterns[] = {
    // listings
    "*. * (*:*): ", "*. * at *:*: ", "--* (*:*): ",
    // tells
    "* tells you: ", "* (your partner) tells you: ", "* says: ", "* has left a message ",
    "* just sent you a message:\n",
    // kibitzes
    "* whispers: ", "* kibitzes: ",
    // channels
    "*(*: ",
    // offers
    "* s-shouts: ", "* c-shouts: ", "--->", "* shouts: ", "--> ", "Challenge:", "* offers you",
    "* offers to be", "* would like to", "* requests to", "Your opponent offers",
    "Your opponent requests", "* (*) seeking"};
constexpr int ChatPatternCount = 11;

ChatKind ChatKindOf(int pattern) {
    if (pattern < 3) return ChatListing;
    if (pattern < 8) return ChatTell;
    if (pattern < 10) return ChatKibitz;
    return ChatChannel;
}

// The channel number after the last "(" of star 2, or star 2 itself.
int ChannelNumber(const std::string& star2) {
    size_t open = star2.rfind('(');
    return std::atoi(star2.c_str() + (open == std::string::npos ? 0 : open + 1));
}

bool HasSpace(const std::string& text) {
    return text.find(' ') != std::string::npos;
}

// The kind of a chat pattern that matched (the first of the list that did is given: an offer
// pattern means none did).
ChatKind MatchedChat(int pattern) {
    if (pattern < 0 || pattern >= ChatPatternCount) return ChatNone;
    ChatKind kind = ChatKindOf(pattern);
    if (kind == ChatTell && Star(1).find(':') != std::string::npos) {
        kind = ChatChannel;
        patternMatch.captures[1].clear();  // a tell has no channel number
    }
    return kind;
}

bool Holds(ChatKind kind) {
    if (Star(1).empty() || HasSpace(Star(1))) return false;
    return kind != ChatChannel || !HasSpace(Star(2));
}

int ClassOf(ChatKind kind) {
    switch (kind) {
        case ChatTell:
            return ClassTell;
        case ChatKibitz:
            return ClassKibitz;
        default:
            return ChannelNumber(Star(2)) == 1 ? ClassChannel1 : ClassChannel;
    }
}

bool KeepsChatAsComment() {
    GameMode m = gameMode;
    return icsParser.parseState == ParseNormal && appSettings.autoComment &&
           (m == ModeIcsPlayingWhite || m == ModeIcsPlayingBlack || m == ModeIcsObserving);
}

void Classify(ScanContext& c, int start, ChatKind kind) {
    if (kind == ChatListing)
        icsParser.textClass = ClassNormal;
    else
        ChangeTextClass(c, start, ClassOf(kind), false);
    bool comment = KeepsChatAsComment();
    if (comment) icsParser.gather.assign(c.buffer + start, static_cast<size_t>(c.position - start));
    icsParser.parseState = comment ? ParseChatComment : ParseSkipChatLine;
    icsParser.autoCommentContinues = comment;
    ics.pastLogin = true;
}

struct OfferRow {
    int patterns;   // how many of the list's offer patterns, from the last row's on
    int textClass;  // -1: no class change
    bool login;
    bool skipLine;
};

const OfferRow OfferRows[] = {
    {2, ClassSShout, true, true},    {1, -1, true, false},
    {2, ClassShout, true, true},     {1, ClassChallenge, true, false},
    {6, ClassRequest, false, false}, {1, ClassSeek, false, false},
};

// The offer whose pattern matched (an index into the list), as a chat pattern that did not hold
// leaves the offers to try.
bool TakeOffer(ScanContext& c, int start, int pattern) {
    if (pattern < ChatPatternCount) return false;
    int first = ChatPatternCount;
    for (const OfferRow& row : OfferRows) {
        first += row.patterns;
        if (pattern >= first) continue;
        if (row.textClass >= 0) ChangeTextClass(c, start, row.textClass, false);
        if (row.login) ics.pastLogin = true;
        if (row.skipLine) icsParser.parseState = ParseSkipChatLine;
        return true;
    }
    return false;
}
}  // namespace

bool RecogniseChat(ScanContext& c) {
    int start = c.position;
    int pattern = MatchAny(c, ChatAndOfferPatterns);
    ChatKind kind = MatchedChat(pattern);
    if (kind != ChatNone && Holds(kind)) {
        Classify(c, start, kind);
        return true;
    }
    if (kind != ChatNone) {
        // A chat line that does not hold: the offers are tried after all.
        c.position = start;
        int offer = MatchFirstOf(c.buffer, c.position, ChatAndOfferPatterns + ChatPatternCount,
                                 std::size(ChatAndOfferPatterns) - ChatPatternCount);
        pattern = offer < 0 ? -1 : ChatPatternCount + offer;
    }
    return TakeOffer(c, start, pattern);
}

// A line starting "\   " continues the previous one, in its class.
bool RecogniseContinuation(ScanContext& c) {
    int start = c.position;
    if (!Match(c, "\\   ")) return false;
    if (icsParser.previousClass != ClassNormal)
        ChangeTextClass(c, start, icsParser.previousClass, true);
    if (icsParser.autoCommentContinues) {
        icsParser.gather.assign(c.buffer + start, static_cast<size_t>(c.position - start));
        icsParser.parseState = ParseChatComment;
    } else {
        icsParser.parseState = ParseSkipChatLine;
    }
    return true;
}

}  // namespace pavlor
