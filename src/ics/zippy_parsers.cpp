// What the automatic player recognises in the server's output: tells and partners, chat, and
// challenges and offers.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "chess/text_helpers.h"
#include "clocks/clocks.h"
#include "controller/game_record.h"
#include "engines/engine_state.h"
#include "ics/connection.h"
#include "ics/ics_state.h"
#include "ics/match_pattern.h"
#include "ics/zippy.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"

namespace pavlor {

namespace {
// One attempt at the position: a failed or unhandled try leaves the position where it was.
class Attempt {
  public:
    // The position is a reference to the caller's variable, so a match moves the caller on; start
    // keeps the value to return to.
    Attempt(char* text, int& at) : buffer(text), position(at), start(at) {}
    // Going back to start first lets another pattern be tried after one that matched, as
    // NoteComputers does.
    bool Match(const char* pattern) {
        position = start;
        return MatchPattern(buffer, position, pattern);
    }
    template <size_t N>
    bool MatchAny(const char* const (&patterns)[N]) {
        return MatchFirst(patterns) >= 0;
    }
    // The index of the pattern that matched, or -1.
    template <size_t N>
    int MatchFirst(const char* const (&patterns)[N]) {
        position = start;
        return MatchFirstOf(buffer, position, patterns, N);
    }
    bool Handled() { return true; }
    bool NotHandled() {
        position = start;
        return false;
    }

  private:
    char* buffer;
    int& position;
    int start;
};

const std::string& Prefix() {
    return ics.icsCommandPrefix;
}

void Send(const std::string& text) {
    IcsSend(text.c_str());
}

void Tell(const std::string& text) {
    SendToEngine(text, firstEngine);
}

bool SameName(const std::string& a, const std::string& b) {
    return CompareNoCase(a.c_str(), b.c_str()) == 0;
}

bool IsSelf(const std::string& name) {
    return SameName(name, ics.icsHandle);
}

// Searching backwards from index 0 looks at the start alone. An empty prefix would fit every text
// and is ruled out, so a password option left empty does not turn each tell into a command.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return !prefix.empty() && text.rfind(prefix, 0) == 0;
}

bool Contains(const std::string& text, const std::string& part) {
    return !part.empty() && FindTextNoCase(text.c_str(), part.c_str()) != nullptr;
}

bool NineInTen() {
    return ZippyRandom(10) < 9;
}

bool OneInThree() {
    return ZippyRandom(3) == 0;
}

// Empty outside a game, so that RefuseCraftyClone then finds no sender who is the opponent.
std::string Opponent() {
    if (gameMode == ModeIcsPlayingWhite) return currentTags.black.value_or("");
    if (gameMode == ModeIcsPlayingBlack) return currentTags.white.value_or("");
    return {};
}

// The engine hears of a partner once: a name equal to the stored one sends nothing, so each line
// from the partner can pass through here.
void ChangePartner(const std::string& name) {
    if (name == zippy.zippyPartner) return;
    zippy.zippyPartner = name;
    Tell("partner " + name + "\n");
}

void ForgetPartner() {
    zippy.zippyPartner.clear();
    Tell("partner\n");
}

// The name is cut to 31 characters before the comparison, so a longer one met twice is still
// stored once.
void RememberComputer(const std::string& name) {
    std::string cut = name.substr(0, ComputerNameLimit);
    for (const std::string& known : zippy.knownComputers)
        if (known == cut) return;
    zippy.knownComputers.push_back(cut);
}

// --- ZippyTalkParser ---------------------------------------------------------------------------

bool RefuseCraftyClone(Attempt& a) {
    // The greeting matters while forwardMost is 0 to 3; from 4 on, the game is played out whatever
    // the opponent says.
    if (!appSettings.zippyNoplayCrafty || gameRecord.forwardMost >= 4) return false;
    if (!a.Match("* kibitzes: Hello from Crafty")) return false;
    std::string sender = CleanName(Star(1));
    if (SameName(sender, Opponent()))
        Send(Prefix() + "say This computer does not play Crafty clones\n" + Prefix() + "abort\n" +
             Prefix() + "+noplay " + sender + "\n");
    return true;
}

// Picks up names in passing: the position goes back even after a match, so the recognisers that
// follow still see the line.
void NoteComputers(Attempt& a) {
    if (a.Match("* is in the computer list")) RememberComputer(CleanName(Star(1)));
    if (a.Match("* * is a computer *")) RememberComputer(CleanName(Star(2)));
    a.NotHandled();
}

// The value of zippyBughouse picks the answer: 0 says that it cannot play, 1 declines, and any
// other value accepts and tells the engine who the partner is.
bool AnswerPartnerOffer(Attempt& a) {
    static const char* const offers[] = {"* offers to be your bughouse partner",
                                         "* tells you: [automatic message] I chose you"};
    if (!a.MatchAny(offers)) return false;
    std::string sender = CleanName(Star(1));
    switch (appSettings.zippyBughouse) {
        case 0:
            Send(Prefix() + "tell " + sender + " This computer cannot play bughouse\n");
            break;
        case 1:
            Send(Prefix() + "decline " + sender + "\n");
            break;
        default:
            Send(Prefix() + "partner " + sender + "\n");
            ChangePartner(sender);
            break;
    }
    return true;
}

bool FollowPartner(Attempt& a) {
    if (appSettings.zippyBughouse == 0) return false;
    if (a.Match("* agrees to be your partner")) {
        ChangePartner(CleanName(Star(1)));
        return true;
    }
    static const char* const leaving[] = {"are no longer *'s partner",
                                          "* tells you: [automatic message] I'm no longer your"};
    if (a.MatchAny(leaving)) {
        // The star is the lost partner in the first form and the sender in the second. It has to
        // be the current partner, or a message about a former one would clear the new one.
        if (CleanName(Star(1)) == zippy.zippyPartner) ForgetPartner();
        return true;
    }
    static const char* const gone[] = {"no longer have a bughouse partner",
                                       "partner has disconnected",
                                       "partner has just chosen a new partner"};
    if (a.MatchAny(gone)) {
        ForgetPartner();
        return true;
    }
    if (a.Match("* (your partner) tells you: *")) {
        ChangePartner(CleanName(Star(1)));
        Tell("ptell " + Star(2) + "\n");
        return true;
    }
    return false;
}

// The first branch that fits decides. The passwords are tried before the partner test, so a
// partner's tell that opens with one is carried out instead of going to the engine as ptell. What
// fits no branch before the last gets a random line nine times in ten if zippyTalk is on, but not
// when the sender is this player, who would otherwise be answering himself.
void AnswerTell(const std::string& sender, const std::string& text) {
    const AppSettings& s = appSettings;
    if (StartsWith(text, s.zippyPassword)) {
        std::string rest = text.substr(s.zippyPassword.size());
        // If nothing but spaces is left, find_first_not_of gives npos, for which substr would
        // throw; min brings it down to the length and an empty line is sent. A rest of two spaces
        // and who sends who.
        Send(rest.substr(std::min(rest.size(), rest.find_first_not_of(' '))) + "\n");
    } else if (StartsWith(text, s.zippyPassword2)) {
        Tell(text.substr(s.zippyPassword2.size()) + "\n");
    } else if (StartsWith(text, s.zippyWrongPassword)) {
        Send("wrong " + sender + "\n");
    } else if (s.zippyBughouse != 0 && !zippy.zippyPartner.empty() &&
               sender == zippy.zippyPartner) {
        Tell("ptell " + text + "\n");
    } else if (StartsWith(text, "hlelo ") || StartsWith(text, "W0W!! ")) {
        Send(Prefix() + "tell " + sender + " " + controller.versionText + "\n");
    } else if (s.zippyTalk && NineInTen() && !IsSelf(sender)) {
        SayRandomLine("tell", sender.c_str());
    }
}

// True even when AnswerTell stays silent, so a tell is not offered to the recognisers after this
// one.
bool RecogniseTell(Attempt& a) {
    static const char* const tells[] = {"* tells you: *", "* says: *"};
    if (!a.MatchAny(tells)) return false;
    AnswerTell(CleanName(Star(1)), Star(2));
    return true;
}

void NoteSpoof(Attempt& a) {
    if (a.Match("* spoofs you:")) Send("spoofedby " + CleanName(Star(1)) + "\n");
    a.NotHandled();
}

// --- ZippyChatParser ---------------------------------------------------------------------------

void AnswerShout() {
    std::string shouter = CleanName(Star(1)), text = Star(2);
    if (!appSettings.zippyTalk || IsSelf(shouter)) return;
    if (Contains(text, appSettings.zippyPinhead))
        Send("insult " + shouter + "\n");
    else if (Contains(text, ics.icsHandle))
        SayRandomLine("shout", nullptr);
}

void AnswerKibitz(const char* command) {
    if (appSettings.zippyTalk && NineInTen() && !IsSelf(CleanName(Star(1))))
        SayRandomLine(command, nullptr);
}

// Shouts, then kibitzes and whispers, tried as one list.
bool AnswerShoutOrKibitz(Attempt& a) {
    static const char* const lines[] = {"--> * *", "* shouts: *", "* kibitzes: *", "* whispers: *"};
    int line = a.MatchFirst(lines);
    if (line < 0) return false;
    // Indices 0 and 1 are the two shout forms, 2 is the kibitz and 3 the whisper; the last two are
    // answered with the command they came by.
    if (line <= 1)
        AnswerShout();
    else
        AnswerKibitz(line == 2 ? "kibitz" : "whisper");
    return true;
}

// Relies on both forms in AnswerListedMessage filling the stars alike: the parts around the colon
// in 2 and 3, the text in 4. If the log cannot be opened, the message goes unrecorded without an
// error.
void LogMessage(const std::string& sender) {
    std::FILE* log = std::fopen("zippy.messagelog", "a");
    if (!log) return;
    std::fprintf(log, "%s (%s:%s): %s\n", sender.c_str(), Star(2).c_str(), Star(3).c_str(),
                 Star(4).c_str());
    std::fclose(log);
}

bool AnswerListedMessage(Attempt& a) {
    // The digit test keeps out other bracketed text with a colon: (12:30) passes, (note:x) does
    // not. When it fails, the second form is still tried.
    bool listed = (a.Match(". * (*:*): *") && !Star(2).empty() &&
                   std::isdigit(static_cast<unsigned char>(Star(2)[0]))) ||
                  a.Match(". * at *:*: *");
    if (!listed) return a.NotHandled();
    std::string sender = CleanName(Star(1));
    if (appSettings.zippyTalk && !IsSelf(sender)) {
        if (NineInTen()) SayRandomLine("message", sender.c_str());
        LogMessage(sender);
    }
    return true;
}

bool HasSpace(const std::string& text) {
    return text.find(' ') != std::string::npos;
}

bool AnswerChannelTell(Attempt& a) {
    if (!a.Match("*(*: *")) return false;
    // The pattern is loose enough to fit ordinary sentences, so a space in the name or in the
    // bracketed part rules the line out.
    if (Star(1).empty() || HasSpace(Star(1)) || HasSpace(Star(2))) return a.NotHandled();
    if (!appSettings.zippyTalk) return a.Handled();
    const std::string& star2 = Star(2);
    size_t open = star2.rfind('(');
    // The channel is what follows the last opening bracket, less the closing one: a second star of
    // 50) gives 50, and so does C)(50), where another pair comes first.
    std::string channel = open == std::string::npos ? star2 : star2.substr(open + 1);
    if (!channel.empty()) channel.pop_back();
    if (Contains(Star(3), ics.icsHandle)) SayRandomLine("tell", channel.c_str());
    return true;
}

bool ReadMessages(Attempt& a) {
    // For a count of 0, or a word such as no, atoi gives 0, so an empty mailbox sends no commands.
    bool waiting = (a.Match("You have * message") && std::atoi(Star(1).c_str()) != 0) ||
                   a.Match("* has left a message for you") || a.Match("* just sent you a message");
    if (!waiting) return a.NotHandled();
    Send(Prefix() + "messages\n" + Prefix() + "clearmessages *\n");
    return true;
}

// Reacts without taking the line, which ZippyChatParser then reports as unhandled. The random draw
// comes after the match, so other lines use up no random numbers.
void GreetFriends(Attempt& a) {
    if (a.Match("Notification: * has arrived") && OneInThree()) {
        zippy.lastGreeted = CleanName(Star(1));
        Send("greet " + zippy.lastGreeted + "\n");
        SayRandomLine("tell", zippy.lastGreeted.c_str());
    }
    if (a.Match("Notification: * has departed") && OneInThree())
        Send("farewell " + CleanName(Star(1)) + "\n");
    // The tell sent on arrival may be what the server refused, so the name has to be the last one
    // greeted before it is taken off the notify list.
    if (a.Match("Not sent -- * is censoring you") && CleanName(Star(1)) == zippy.lastGreeted &&
        !zippy.lastGreeted.empty())
        Send(Prefix() + "-notify " + zippy.lastGreeted + "\n");
    // From here on SayRandomLine shouts with the plain command instead of an emote form.
    if (a.Match("command is currently turned off")) appSettings.zippyUseI = false;
    a.NotHandled();
}

// --- ZippyGameParser ---------------------------------------------------------------------------

// The challenge forms in the order they are tried (one list try at every byte), and which of
// each form's stars hold the variant and the challenger.
constexpr const char* ChallengePatterns[] = {
    "* * match * * requested with * (*)",
    "* * match * requested with * (*)",
    "* has made an alternate proposal of * * match * *.",
    "Challenge: * (*) *(*) * * * * Loaded from *",
    "Challenge: * (*) *(*) * * * * : * * Loaded from *",
    "Challenge: * (*) *(*) * * * * * *",
    "Challenge: * (*) *(*) * * * * : * *",
    "Challenge: * (*) *(*) * * * *",
};

struct ChallengeStars {
    int variant;
    int challenger;
};

// Pair i belongs to pattern i, with stars counted from 1 on the left: in the first form the
// variant is star 2, just before match, and the challenger is star 5, after requested with.
constexpr ChallengeStars ChallengeFormStars[] = {{2, 5},  {2, 4}, {3, 1}, {9, 1},
                                                 {11, 1}, {6, 1}, {6, 1}, {6, 1}};
// Catches a pattern added without its pair, but not pairs in the wrong order.
static_assert(std::size(ChallengeFormStars) == std::size(ChallengePatterns));

bool RecogniseChallenge(Attempt& a) {
    int form = a.MatchFirst(ChallengePatterns);
    if (form < 0) return false;
    const ChallengeStars& stars = ChallengeFormStars[form];
    std::string variant = Star(stars.variant);
    std::string challenger = CleanName(Star(stars.challenger));
    DecideChallenge(variant.c_str(), challenger.c_str());
    return true;
}

long OwnTimeLeft() {
    if (gameMode == ModeIcsPlayingWhite) return whiteTimeLeft;
    if (gameMode == ModeIcsPlayingBlack) return blackTimeLeft;
    return 0;
}

bool AnswerOffers(Attempt& a) {
    const AppSettings& s = appSettings;
    // A draw, then two abort and two adjournment requests, tried as one list.
    static const char* const offers[] = {"offers you a draw", "requests that the game be aborted",
                                         "would like to abort", "requests adjournment",
                                         "would like to adjourn"};
    int offer = a.MatchFirst(offers);
    if (offer < 0) return false;
    if (offer == 0) {
        // For an engine without acceptsDrawOffers the offer is dropped: it hears nothing, and the
        // line still counts as handled.
        if (firstEngine.acceptsDrawOffers) Tell("draw\n");
        return true;
    }
    if (offer <= 2) {
        // With zippyAbort off, an abort is refused while the player's own clock stands at 0 or
        // above; once it is below zero, the abort is accepted after all.
        if (!s.zippyAbort && OwnTimeLeft() >= 0)
            Send(Prefix() + (s.zippyTalk ? "say Whoa no!  I am having FUN!!\n"
                                         : "say Sorry, this computer doesn't accept aborts.\n"));
        else
            Send(Prefix() + "abort\n");
        return true;
    }
    if (s.zippyAdjourn)
        Send(Prefix() + "adjourn\n");
    else
        Send(Prefix() + (s.zippyTalk ? "say Whoa no!  I am having FUN playing NOW!!\n"
                                     : "say Sorry, this computer doesn't accept adjourns.\n"));
    return true;
}
}  // namespace

bool ZippyTalkParser(char* buffer, int& position) {
    Attempt a(buffer, position);
    if (appSettings.zippyPlay) {
        if (RefuseCraftyClone(a)) return true;
        NoteComputers(a);
        if (AnswerPartnerOffer(a) || FollowPartner(a)) return true;
    }
    // Partner lines also fit the plain tell patterns, so this comes after FollowPartner; tried
    // earlier, it would take the partner's tells and the news of a partner leaving.
    if (RecogniseTell(a)) return true;
    NoteSpoof(a);
    return a.NotHandled();
}

bool ZippyChatParser(char* buffer, int& position) {
    Attempt a(buffer, position);
    // These three run with zippyTalk off as well and then take their lines without answering,
    // whereas message notices and arrivals are left unhandled.
    if (AnswerShoutOrKibitz(a) || AnswerListedMessage(a) || AnswerChannelTell(a)) return true;
    if (!appSettings.zippyTalk) return a.NotHandled();
    if (ReadMessages(a)) return true;
    GreetFriends(a);
    return a.NotHandled();
}

bool ZippyGameParser(char* buffer, int& position) {
    Attempt a(buffer, position);
    if (RecogniseChallenge(a) || AnswerOffers(a)) return true;
    return a.NotHandled();
}

}  // namespace pavlor
