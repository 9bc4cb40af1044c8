// Chat lines and offers: the text class they are shown in, and kibitzes kept as comments.
#include <cstdlib>
#include <string>

#include "controller/game_record.h"
#include "ics/ics_state.h"
#include "ics/match_pattern.h"
#include "ics/parser_scan.h"
#include "settings/app_settings.h"

namespace pavlor {

namespace {
enum ChatKind { ChatListing, ChatTell, ChatKibitz, ChatChannel, ChatNone };

struct ChatGroup {
    ChatKind kind;
    const char* patterns[5];
};

const ChatGroup ChatGroups[] = {
    {ChatListing, {"*. * (*:*): ", "*. * at *:*: ", "--* (*:*): "}},
    {ChatTell,
     {"* tells you: ", "* (your partner) tells you: ", "* says: ", "* has left a message ",
      "* just sent you a message:\n"}},
    {ChatKibitz, {"* whispers: ", "* kibitzes: "}},
    {ChatChannel, {"*(*: "}},
};

bool MatchGroup(ScanContext& c, const ChatGroup& group) {
    return MatchAny(c, group.patterns) >= 0;
}

// The channel number after the last "(" of star 2, or star 2 itself.
int ChannelNumber(const std::string& star2) {
    size_t open = star2.rfind('(');
    return std::atoi(star2.c_str() + (open == std::string::npos ? 0 : open + 1));
}

bool HasSpace(const std::string& text) {
    return text.find(' ') != std::string::npos;
}

ChatKind MatchChat(ScanContext& c) {
    for (const ChatGroup& group : ChatGroups) {
        if (!MatchGroup(c, group)) continue;
        ChatKind kind = group.kind;
        if (kind == ChatTell && Star(1).find(':') != std::string::npos) {
            kind = ChatChannel;
            patternMatch.captures[1].clear();  // a tell has no channel number
        }
        return kind;
    }
    return ChatNone;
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
    const char* patterns[6];
    int textClass;  // -1: no class change
    bool login;
    bool skipLine;
};

const OfferRow OfferRows[] = {
    {{"* s-shouts: ", "* c-shouts: "}, ClassSShout, true, true},
    {{"--->"}, -1, true, false},
    {{"* shouts: ", "--> "}, ClassShout, true, true},
    {{"Challenge:"}, ClassChallenge, true, false},
    {{"* offers you", "* offers to be", "* would like to", "* requests to", "Your opponent offers",
      "Your opponent requests"},
     ClassRequest,
     false,
     false},
    {{"* (*) seeking"}, ClassSeek, false, false},
};

bool RecogniseOffer(ScanContext& c) {
    int start = c.position;
    for (const OfferRow& row : OfferRows) {
        if (MatchAny(c, row.patterns) < 0) continue;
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
    ChatKind kind = MatchChat(c);
    if (kind != ChatNone && Holds(kind)) {
        Classify(c, start, kind);
        return true;
    }
    c.position = start;
    return RecogniseOffer(c);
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
