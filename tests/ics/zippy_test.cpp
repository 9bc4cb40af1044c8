// The automatic player: random lines, the tell, chat and game recognisers, challenges, the first
// board of an own game, and a whole game against the server double with phalanx choosing moves.
#include "ics/zippy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "clocks/clocks.h"
#include "comms/peer_link.h"
#include "controller/game_record.h"
#include "engines/engine_protocol.h"
#include "engines/engine_state.h"
#include "ics/board12.h"
#include "ics/connection.h"
#include "ics/ics_state.h"
#include "ics_board_fixture.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"
#include "support/back_end_state.h"
#include "support/cli_runner.h"
#include "support/ics_server_double.h"
#include "support/recording_front_end.h"

namespace pavlor {
namespace {

using test::FileText;
using test::FixturePath;

// What the first engine is told.
std::string engineHeard;
// Takes the place of writing to an engine process. It reports every byte as written and no error,
// so the sender goes on as after a full write, and the test can compare the collected text
// afterwards.
int HearEngine(PeerLink*, const char* data, int count, int& error) {
    error = 0;
    engineHeard.append(data, static_cast<size_t>(count));
    return count;
}
void NoInterrupt(PeerLink*) {}
const EngineTransport EngineEar{HearEngine, NoInterrupt};

// The random numbers the automatic player draws, in order; 0 once they run out.
std::deque<int> draws;
// A draw below n comes back unchanged, which lets a test name an exact offset in the lines file; a
// larger one wraps round. An empty queue gives 0 rather than failing, so code that draws more
// often than a test foresaw still runs predictably.
int NextDraw(int n) {
    if (draws.empty()) return 0;
    int value = draws.front();
    draws.pop_front();
    return value % n;
}

// The engine below stands in for the one the ICS client would start; Reset starts none.
class ZippyTest : public test::IcsClientTest {
  protected:
    // Each test starts as the user "zippy", with nothing heard and nothing drawn yet. Random
    // choices come from the queue, and text for the first engine lands in engineHeard; its process
    // pointer leads to a plain member, so no program has to run.
    ZippyTest() {
        appSettings.zippyLines = FixturePath("talk.lines");
        ics.icsHandle = "zippy";
        controller.versionText = "Pavlor 4.2.3 + phalanx";
        engineHeard.clear();
        draws.clear();
        zippy.random = NextDraw;
        SetEngineTransport(&EngineEar);
        firstEngine.process = &engineStandIn;
    }
    ~ZippyTest() override {
        // The pointer is cleared here because engineStandIn is destroyed right after this body,
        // while the base fixture is torn down later still and must not find a dangling process.
        firstEngine.process = nullptr;
        SetEngineTransport(nullptr);
        ResetZippy();
    }

    // The offset of the separator before the entry that starts with text.
    long EntryOffset(const std::string& text) const {
        // The text has to occur in the file. The search runs backwards from it, so the result is
        // the nearest separator before the entry, which is the offset a test queues to have that
        // entry said.
        std::string lines = FileText(appSettings.zippyLines);
        return static_cast<long>(lines.rfind('^', lines.find(text)));
    }

    // Time moves on only when a test advances it, in milliseconds, so waits of a minute or more
    // are tested without waiting.
    test::FakeTime clock;
    PeerLink engineStandIn;
};

// --- Random lines ------------------------------------------------------------------------

TEST_F(ZippyTest, LinesOfAnEntryAreJoinedWithSpaces) {
    // The only draw here is the offset in the file. The space before the line end in the expected
    // text comes from the entry's last line break, which turns into a space like the breaks
    // between its lines.
    draws = {static_cast<int>(EntryOffset("Hello"))};
    SayRandomLine("tell", "alice");
    EXPECT_EQ(server.Sent(), "$tell alice Hello there friend. \n");
}

TEST_F(ZippyTest, EntryEndedBySeparatorOnTheSameLine) {
    // The separator follows the text directly, with no line break in between, so the spoken line
    // ends without the extra space that "friend. " has.
    draws = {static_cast<int>(EntryOffset("Second"))};
    SayRandomLine("kibitz", nullptr);
    EXPECT_EQ(server.Sent(), "$kibitz Second line\n");
}

TEST_F(ZippyTest, EntriesTooLongOrUnendedAreNeverSaid) {
    // Each entry that cannot be said costs one more draw. The long entry and the unended one are
    // drawn first and passed over, and the third draw reaches one that fits.
    draws = {static_cast<int>(EntryOffset("This entry")), static_cast<int>(EntryOffset("Never")),
             static_cast<int>(EntryOffset("Short"))};
    SayRandomLine("tell", "alice");
    EXPECT_EQ(server.Sent(), "$tell alice Short one. \n");
}

TEST_F(ZippyTest, FileOfOnlyLongEntriesIsGivenUp) {
    // With no entry that fits, drawing again can never succeed, and the empty queue answers 0 each
    // time. The search has to stop by itself, sending nothing and without ending the program.
    appSettings.zippyLines = FixturePath("only_long.lines");
    SayRandomLine("tell", "alice");
    EXPECT_EQ(server.Sent(), "");
    EXPECT_TRUE(frontEnd.fatals.empty());
}

TEST_F(ZippyTest, MissingLinesFileEndsTheProgram) {
    appSettings.zippyLines = FixturePath("no-such.lines");
    // The ending closes the links, which this test does not own.
    icsConnection = nullptr;
    firstEngine.process = nullptr;
    // Under the test's front end the end of the program arrives as an exception, so the test
    // outlives it and can read the fatal message.
    EXPECT_THROW(SayRandomLine("tell", "alice"), test::ProgramEnded);
    ASSERT_EQ(frontEnd.fatals.size(), 1u);
    EXPECT_NE(frontEnd.fatals[0].find("Can't open Zippy lines file"), std::string::npos);
}

TEST_F(ZippyTest, ShoutsAreEmotesAtMostOncePerMinute) {
    int hello = static_cast<int>(EntryOffset("Hello"));
    // A shout as an emote takes two draws: the first picks the verb, the second the offset of the
    // entry.
    draws = {0, hello};
    SayRandomLine("shout", nullptr);
    EXPECT_EQ(server.Sent(), "$i acclaims: Hello there friend. \n");
    server.Clear();
    // At 59 seconds the shout is dropped without a word. The next try comes 61 seconds after the
    // first shout but only 2 after the dropped one, so its success shows that a dropped shout does
    // not start the minute again.
    clock.Advance(59'000);
    draws = {1, hello};
    SayRandomLine("shout", nullptr);
    EXPECT_EQ(server.Sent(), "");
    clock.Advance(2'000);
    // The queue is filled anew, since the dropped shout may have left its draws unused.
    draws = {371, hello};
    SayRandomLine("shout", nullptr);
    EXPECT_EQ(server.Sent(), "$i zings: Hello there friend. \n");
}

TEST_F(ZippyTest, PlainShoutWithoutEmotes) {
    appSettings.zippyUseI = false;
    // Without emotes no verb is drawn, so the first draw is already the offset.
    draws = {static_cast<int>(EntryOffset("Second"))};
    SayRandomLine("shout", nullptr);
    EXPECT_EQ(server.Sent(), "$shout Second line\n");
}

// Every entry of the shipped file can be said, and a relative name finds it beside the program.
TEST_F(ZippyTest, ShippedLinesAreFoundBesideTheProgramAndFit) {
    const std::string place = std::string(PAVLOR_SOURCE_DIR) + "/src/ics";
    const std::string lines = FileText(place + "/yow.lines");
    ASSERT_FALSE(lines.empty());
    // The program directory and the current directory belong to the whole process, so both are put
    // back at the end for the tests that follow. The move to a fresh directory makes sure that the
    // relative name cannot be found there, which leaves the program directory as the place to find
    // it.
    const std::string programBefore = programDirectory;
    programDirectory = place;
    appSettings.zippyLines = "yow.lines";
    std::string before = std::filesystem::current_path();
    std::filesystem::current_path(test::FreshDirectory("zippy-lines"));
    int entries = 0;
    // Starts at each separator in turn and has the entry after it said. The condition ends the
    // loop at the last separator, which has no more than a line end behind it; the file has to end
    // that way.
    for (size_t at = lines.find('^'); at + 2 < lines.size(); at = lines.find('^', at + 1)) {
        draws = {static_cast<int>(at)};
        server.Clear();
        SayRandomLine("tell", "alice");
        std::string said = server.Sent();
        EXPECT_EQ(said.rfind("$tell alice ", 0), 0u) << "entry at " << at;
        // The extra one allows for the line end, which does not count towards the limit.
        EXPECT_LE(said.size(), SpokenLineLimit + 1) << said;
        ++entries;
    }
    std::filesystem::current_path(before);
    programDirectory = programBefore;
    // Guards against a loop that passes because it found hardly anything to check.
    EXPECT_GT(entries, 10);
}

TEST_F(ZippyTest, EnvironmentReplacesTheOptions) {
    setenv("ZIPPYLINES", "other.lines", 1);
    setenv("ZIPPYVARIANTS", "normal,crazyhouse", 1);
    setenv("ZIPPYUSEI", "0", 1);
    setenv("ZIPPYBUGHOUSE", "2", 1);
    setenv("ZIPPYABORT", "1", 1);
    setenv("ZIPPYPASSWORD", "sesame", 1);
    ZippySetup();
    // The variables are removed before anything is checked, so a failing check cannot leave them
    // set for later tests in the same process. No variable for adjourning is set, which is why
    // that option must keep its old value below.
    for (const char* name : {"ZIPPYLINES", "ZIPPYVARIANTS", "ZIPPYUSEI", "ZIPPYBUGHOUSE",
                             "ZIPPYABORT", "ZIPPYPASSWORD"})
        unsetenv(name);
    EXPECT_EQ(appSettings.zippyLines, "other.lines");
    EXPECT_EQ(appSettings.zippyVariants, "normal,crazyhouse");
    EXPECT_FALSE(appSettings.zippyUseI);
    EXPECT_EQ(appSettings.zippyBughouse, 2);
    EXPECT_TRUE(appSettings.zippyAbort);
    EXPECT_EQ(appSettings.zippyPassword, "sesame");
    EXPECT_FALSE(appSettings.zippyAdjourn) << "an unset variable leaves its option";
    // The variants go to the first engine's list as well as to the option.
    EXPECT_EQ(firstEngine.variantList, "normal,crazyhouse");
}

// --- The recognisers ---------------------------------------------------------------------

enum Parser { Talk, Chat, Game };

// One line from the server with its expected effect. setup may be null; line comes without its
// line end. toServer and toEngine are compared as whole texts, so an empty one demands silence.
// handled is independent of them: an arriving friend is greeted although the line counts as not
// handled, so it is left for other readers.
struct RecogniserCase {
    const char* name;
    Parser parser;
    void (*setup)();
    const char* line;
    bool handled;
    const char* toServer;
    const char* toEngine;
};

class RecogniserTest : public ZippyTest, public ::testing::WithParamInterface<RecogniserCase> {};

TEST_P(RecogniserTest, AnswersTheLine) {
    const RecogniserCase& c = GetParam();
    appSettings.zippyTalk = true;
    appSettings.zippyPlay = true;
    // Two draws cover the usual course: 0 decides that an answer is given or picks the first
    // emote, and the second chooses the entry "Second line". Where a parser makes no such decision
    // first, as for channel tells and accepted challenges, the 0 is itself the offset and leads to
    // "Hello there friend."
    draws = {0, static_cast<int>(EntryOffset("Second"))};
    // The case's own setup has to run after the defaults, because several cases overrule them, for
    // instance by turning talking off or by queueing another draw.
    if (c.setup) c.setup();
    // The line is followed by a prompt, as in the stream from a server, so a parser must find the
    // end of its line by itself and not take the prompt for part of it.
    std::string text = std::string(c.line) + "\nfics% ";
    // Goes in as the place to read from and comes back moved on if the parser took the line.
    int position = 0;
    bool handled = false;
    switch (c.parser) {
        case Talk:
            handled = ZippyTalkParser(text.data(), position);
            break;
        case Chat:
            handled = ZippyChatParser(text.data(), position);
            break;
        case Game:
            handled = ZippyGameParser(text.data(), position);
            break;
    }
    EXPECT_EQ(handled, c.handled);
    if (handled)
        EXPECT_GT(position, 0);
    else
        EXPECT_EQ(position, 0) << "an unhandled line keeps its place";
    EXPECT_EQ(server.Sent(), c.toServer);
    EXPECT_EQ(engineHeard, c.toEngine);
}

// The user is White, so the opponent is the one named in the black tag. Two cases share this
// state: the greeting is refused when Crafty itself kibitzes it, and ignored when carol, who is
// not the opponent, does.
void PlayingWhiteAgainstCrafty() {
    appSettings.zippyNoplayCrafty = true;
    gameMode = ModeIcsPlayingWhite;
    currentTags.black = "Crafty";
    gameRecord.forwardMost = 2;
}

// A password is cut off together with the spaces behind it, so "sesame   observe 5" runs "observe
// 5"; the second password needs no space at all, and "openforce" gives the engine "force". The
// bughouse cases show three levels: by default an offer is refused with a message, at 1 it is
// declined, and at 2 it is taken and the engine is told of the partner.
const RecogniserCase TalkCases[] = {
    {"PasswordRunsACommand", Talk, [] { appSettings.zippyPassword = "sesame"; },
     "alice tells you: sesame   observe 5", true, "observe 5\n", ""},
    {"SecondPasswordTalksToTheEngine", Talk, [] { appSettings.zippyPassword2 = "open"; },
     "alice tells you: openforce", true, "", "force\n"},
    {"WrongPassword", Talk, [] { appSettings.zippyWrongPassword = "guess"; },
     "alice tells you: guess who", true, "wrong alice\n", ""},
    {"GreetingGetsTheVersion", Talk, nullptr, "alice tells you: hlelo there", true,
     "$tell alice Pavlor 4.2.3 + phalanx\n", ""},
    {"TellGetsARandomLine", Talk, nullptr, "alice(TM) tells you: nice game", true,
     "$tell alice Second line\n", ""},
    {"SayGetsARandomLine", Talk, nullptr, "alice[12] says: well played", true,
     "$tell alice Second line\n", ""},
    {"TellLeftUnansweredOneTimeInTen", Talk, [] { draws = {9}; }, "alice tells you: hi", true, "",
     ""},
    {"OwnTellIsNotAnswered", Talk, nullptr, "zippy tells you: hi", true, "", ""},
    {"TellWithoutTalkingIsTakenQuietly", Talk, [] { appSettings.zippyTalk = false; },
     "alice tells you: hi", true, "", ""},
    {"PartnerTellGoesToTheEngine", Talk,
     [] {
         // A tell is passed to the engine as "ptell" because it comes from the known partner; any
         // other sender would get the usual random line.
         appSettings.zippyBughouse = 2;
         zippy.zippyPartner = "bob";
     },
     "bob tells you: sit", true, "", "ptell sit\n"},
    {"BughouseOfferRefused", Talk, nullptr, "alice offers to be your bughouse partner", true,
     "$tell alice This computer cannot play bughouse\n", ""},
    {"BughouseOfferDeclined", Talk, [] { appSettings.zippyBughouse = 1; },
     "alice offers to be your bughouse partner", true, "$decline alice\n", ""},
    {"BughouseOfferTaken", Talk, [] { appSettings.zippyBughouse = 2; },
     "alice tells you: [automatic message] I chose you", true, "$partner alice\n",
     "partner alice\n"},
    {"PartnerAgrees", Talk, [] { appSettings.zippyBughouse = 1; },
     "alice agrees to be your partner", true, "", "partner alice\n"},
    {"PartnerLeaves", Talk,
     [] {
         // The engine hears "partner" without a name, which tells it that it no longer has one.
         appSettings.zippyBughouse = 1;
         zippy.zippyPartner = "alice";
     },
     "are no longer alice's partner.", true, "", "partner\n"},
    {"PartnerDisconnects", Talk,
     [] {
         appSettings.zippyBughouse = 1;
         zippy.zippyPartner = "alice";
     },
     "partner has disconnected.", true, "", "partner\n"},
    {"PartnerTellsThroughTheServer", Talk, [] { appSettings.zippyBughouse = 2; },
     "alice (your partner) tells you: go", true, "", "partner alice\nptell go\n"},
    {"CraftyCloneIsRefused", Talk, PlayingWhiteAgainstCrafty, "Crafty kibitzes: Hello from Crafty",
     true, "$say This computer does not play Crafty clones\n$abort\n$+noplay Crafty\n", ""},
    {"CraftyGreetingFromAnOnlooker", Talk, PlayingWhiteAgainstCrafty,
     "carol kibitzes: Hello from Crafty", true, "", ""},
    {"ComputerListIsNotedAndPassedOn", Talk, nullptr, "Crafty is in the computer list", false, "",
     ""},
    {"SpoofIsReported", Talk, nullptr, "alice spoofs you:", false, "spoofedby alice\n", ""},
    {"OtherTextIsNotTaken", Talk, nullptr, "alice has arrived.", false, "", ""},
};

// The case's name becomes part of the test's name, so it has to be unique within its table and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Talk, RecogniserTest, ::testing::ValuesIn(TalkCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Names are matched without regard to case: "Zippy?" counts as our name and "NOODLE" finds
// "noodle". In a channel tell the last pair of parentheses holds the channel, so "alice(TM)(53)"
// is answered in 53, while "(the end)" holds no number and the line is not taken. With talking
// off, shouts are still taken but go unanswered.
const RecogniserCase ChatCases[] = {
    {"ShoutNamingUsIsAnswered", Chat, nullptr, "alice shouts: where is Zippy?", true,
     "$i acclaims: Second line\n", ""},
    {"EmoteShoutNamingUs", Chat, nullptr, "--> alice waves at zippy", true,
     "$i acclaims: Second line\n", ""},
    {"ShoutOfOthersIsTakenQuietly", Chat, nullptr, "alice shouts: anyone for chess?", true, "", ""},
    {"PinheadIsInsulted", Chat, [] { appSettings.zippyPinhead = "NOODLE"; },
     "alice shouts: noodle zippy", true, "insult alice\n", ""},
    {"OwnShout", Chat, nullptr, "zippy shouts: zippy here", true, "", ""},
    {"KibitzIsAnswered", Chat, nullptr, "alice(1500)[12] kibitzes: good move", true,
     "$kibitz Second line\n", ""},
    {"WhisperIsAnswered", Chat, nullptr, "alice whispers: hmm", true, "$whisper Second line\n", ""},
    {"ChannelTellNamingUs", Chat, nullptr, "alice(50): zippy, play me", true,
     "$tell 50 Hello there friend. \n", ""},
    {"ChannelTellOfATitledPlayer", Chat, nullptr, "alice(TM)(53): hi zippy", true,
     "$tell 53 Hello there friend. \n", ""},
    {"ChannelTellNotNamingUs", Chat, nullptr, "alice(50): hello all", true, "", ""},
    {"TextThatOnlyLooksLikeAChannel", Chat, nullptr, "game over (the end): x", false, "", ""},
    {"WaitingMessagesAreRead", Chat, nullptr, "You have 3 messages (1 unread).", true,
     "$messages\n$clearmessages *\n", ""},
    {"NoMessages", Chat, nullptr, "You have 0 messages.", false, "", ""},
    {"ArrivingFriendIsGreeted", Chat, nullptr, "Notification: alice has arrived.", false,
     "greet alice\n$tell alice Second line\n", ""},
    {"ArrivingFriendSometimesNot", Chat, [] { draws = {1}; }, "Notification: alice has arrived.",
     false, "", ""},
    {"DepartingFriend", Chat, nullptr, "Notification: alice has departed.", false,
     "farewell alice\n", ""},
    {"CensoringFriendIsDropped", Chat, [] { zippy.lastGreeted = "alice"; },
     "Not sent -- alice is censoring you.", false, "$-notify alice\n", ""},
    {"ShoutWithoutTalking", Chat, [] { appSettings.zippyTalk = false; }, "alice shouts: zippy!",
     true, "", ""},
    {"MessagesWithoutTalking", Chat, [] { appSettings.zippyTalk = false; }, "You have 3 messages.",
     false, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Chat, RecogniserTest, ::testing::ValuesIn(ChatCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Gives the user a minute on White's clock, in milliseconds. The abort cases depend on it, since a
// request is granted when the user's own time has run out.
void PlayingWhite() {
    gameMode = ModeIcsPlayingWhite;
    whiteTimeLeft = 60'000;
}

// By default only normal chess is accepted, and every other variant is answered with a tell and a
// decline. The name in brackets is the variant as the client understands it; "wild/6" is refused
// although that name is "normal", so the server's own name counts too. A game loaded from a
// variant is judged by that variant and not by "blitz".
const RecogniserCase GameCases[] = {
    {"ChallengeAccepted", Game, nullptr, "Challenge: alice (1500) zippy (1600) rated blitz 5 0.",
     true, "$accept alice\n$tell alice Hello there friend. \n", ""},
    {"ChallengeWithColour", Game, nullptr,
     "Challenge: alice (----) [white] zippy (1600) unrated lightning 1 0", true,
     "$accept alice\n$tell alice Hello there friend. \n", ""},
    {"VariantRefused", Game, nullptr, "Challenge: alice (1500) zippy (1600) rated wild/fr 5 0.",
     true,
     "$tell alice This computer can't play wild/fr [fischerandom], only normal\n$decline alice\n",
     ""},
    {"VariantInTheList", Game, [] { appSettings.zippyVariants = "normal,crazyhouse"; },
     "Challenge: alice (1500) zippy (1600) rated crazyhouse 5 0.", true,
     "$accept alice\n$tell alice Hello there friend. \n", ""},
    {"WildSixIsNotNormal", Game, nullptr, "Challenge: alice (1500) zippy (1600) rated wild/6 5 0.",
     true, "$tell alice This computer can't play wild/6 [normal], only normal\n$decline alice\n",
     ""},
    {"LoadedFromAVariant", Game, nullptr,
     "Challenge: alice (1500) zippy (1600) unrated blitz 2 12 Loaded from wild/fr", true,
     "$tell alice This computer can't play wild/fr [fischerandom], only normal\n$decline alice\n",
     ""},
    {"MatchRequest", Game, nullptr, "unrated blitz match 5 0 requested with alice (1500).", true,
     "$accept alice\n$tell alice Hello there friend. \n", ""},
    {"MatchRequestWithoutIncrement", Game, nullptr,
     "rated crazyhouse match 3 requested with bob (1400).", true,
     "$tell bob This computer can't play crazyhouse [crazyhouse], only normal\n$decline bob\n", ""},
    {"AlternateProposal", Game, nullptr,
     "bob has made an alternate proposal of rated wild/fr match 5 0.", true,
     "$tell bob This computer can't play wild/fr [fischerandom], only normal\n$decline bob\n", ""},
    {"OnlyTheChosenOpponent", Game, [] { appSettings.zippyAcceptOnly = "BOB"; },
     "Challenge: alice (1500) zippy (1600) rated blitz 5 0.", true, "", ""},
    {"ChosenOpponentAccepted", Game, [] { appSettings.zippyAcceptOnly = "ALICE"; },
     "Challenge: alice (1500) zippy (1600) rated blitz 5 0.", true,
     "$accept alice\n$tell alice Hello there friend. \n", ""},
    {"EngineNotReady", Game, [] { firstEngine.pingsSent = 1; },
     "Challenge: alice (1500) zippy (1600) rated blitz 5 0.", true,
     "$tell alice Oops, I'm not quite ready for a new game yet.\n", ""},
    {"DrawOfferGoesToTheEngine", Game, nullptr, "offers you a draw.", true, "", "draw\n"},
    {"DrawOfferToAnEngineThatRefusesThem", Game, [] { firstEngine.acceptsDrawOffers = false; },
     "offers you a draw.", true, "", ""},
    {"AbortRefusedWithFun", Game, PlayingWhite, "requests that the game be aborted.", true,
     "$say Whoa no!  I am having FUN!!\n", ""},
    {"AbortRefusedQuietly", Game,
     [] {
         // With talking off the abort is still refused, but in sober words instead of the joke.
         PlayingWhite();
         appSettings.zippyTalk = false;
     },
     "would like to abort the game", true, "$say Sorry, this computer doesn't accept aborts.\n",
     ""},
    {"AbortAccepted", Game,
     [] {
         // The option alone is enough to accept, even with a full minute left on the clock.
         PlayingWhite();
         appSettings.zippyAbort = true;
     },
     "requests that the game be aborted.", true, "$abort\n", ""},
    {"AbortAcceptedWhenOurTimeIsGone", Game,
     [] {
         // The option stays off here. The request is accepted because White's clock, the user's
         // own, stands a second below zero; the value has to be set after PlayingWhite, which
         // would otherwise put the minute back.
         PlayingWhite();
         whiteTimeLeft = -1'000;
     },
     "requests that the game be aborted.", true, "$abort\n", ""},
    {"AdjournRefused", Game, nullptr, "requests adjournment.", true,
     "$say Whoa no!  I am having FUN playing NOW!!\n", ""},
    {"AdjournRefusedQuietly", Game, [] { appSettings.zippyTalk = false; },
     "would like to adjourn the game", true, "$say Sorry, this computer doesn't accept adjourns.\n",
     ""},
    {"AdjournAccepted", Game, [] { appSettings.zippyAdjourn = true; }, "requests adjournment.",
     true, "$adjourn\n", ""},
    {"OtherText", Game, nullptr, "alice resigns", false, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Game, RecogniserTest, ::testing::ValuesIn(GameCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ZippyTest, ComputersAreRememberedOnce) {
    appSettings.zippyPlay = true;
    for (const char* line : {"Crafty is in the computer list", "Crafty is in the computer list",
                             "-- Fritz(C) is a computer account"}) {
        std::string text = std::string(line) + "\n";
        int position = 0;
        // What the parser returns does not matter here, as such lines are noted and still passed
        // on.
        ZippyTalkParser(text.data(), position);
    }
    // Crafty was named twice and is kept once, and the "(C)" after Fritz is not part of the name.
    // Comparing the whole list checks the order too.
    EXPECT_EQ(zippy.knownComputers, (std::vector<std::string>{"Crafty", "Fritz"}));
}

TEST_F(ZippyTest, MessageIsAnsweredAndLogged) {
    appSettings.zippyTalk = true;
    draws = {0, static_cast<int>(EntryOffset("Second"))};
    std::string directory = test::FreshDirectory("zippy-messages");
    std::string before = std::filesystem::current_path();
    // The log is written to the current directory, so the test works in a fresh one. It reads the
    // log and moves back before checking anything, so a failed check leaves later tests where they
    // were.
    std::filesystem::current_path(directory);
    std::string text = ". alice (12:30): see you tomorrow\n";
    int position = 0;
    bool handled = ZippyChatParser(text.data(), position);
    std::string log = FileText("zippy.messagelog");
    std::filesystem::current_path(before);
    EXPECT_TRUE(handled);
    EXPECT_EQ(server.Sent(), "$message alice Second line\n");
    // The log keeps the sender, the time and the text, without the ". " that the server puts in
    // front.
    EXPECT_EQ(log, "alice (12:30): see you tomorrow\n");
}

// --- Replays against the same opponent ------------------------------------------------------

class ReplayTest : public ZippyTest {
  protected:
    // Sets up the moment after a third game in a row against alice with the limit at three. The
    // game is ended through ZippyGameEnd, so the time of its end is taken from the fake clock and
    // the 120 seconds run from here. What the ending sent is cleared, so each test sees only the
    // answer to its own challenge.
    ReplayTest() {
        appSettings.zippyMaxGames = 3;
        appSettings.zippyReplayTimeout = 120;
        zippy.lastOpponent = "alice";
        zippy.gamesInARow = 3;
        ZippyGameEnd(ResultWhiteWins, "alice resigns");
        server.Clear();
    }
};

TEST_F(ReplayTest, FourthGameInARowIsDeclinedForAWhile) {
    // One second short of the timeout, so the limit still holds. The message names the configured
    // 120 seconds and not the second that is left.
    clock.Advance(119'000);
    DecideChallenge("blitz", "alice");
    EXPECT_EQ(server.Sent(),
              "$tell alice Sorry, you have just played 3 consecutive games against zippy.  To give "
              "others a chance, please wait 120 seconds or until someone else has played.\n"
              "$decline alice\n");
}

TEST_F(ReplayTest, SameOpponentAcceptedOnceTheTimeHasPassed) {
    clock.Advance(121'000);
    DecideChallenge("blitz", "alice");
    EXPECT_EQ(server.Sent(), "$accept alice\n");
}

TEST_F(ReplayTest, OtherOpponentAcceptedAtOnce) {
    // No time has passed, so it is the new name alone that gets the challenge accepted.
    DecideChallenge("blitz", "bob");
    EXPECT_EQ(server.Sent(), "$accept bob\n");
}

TEST_F(ReplayTest, GameAgainstSomeoneElseStartsTheCountAgain) {
    appSettings.zippyPlay = true;
    // The relation 1 and the names make this the first board of an own game, with zippy White
    // against bob. That is enough to replace the last opponent and set the count to 1, so alice is
    // welcome again below although the clock has not moved.
    ReadBoardLine(
        "rnbqkbnr pppppppp -------- -------- -------- -------- PPPPPPPP RNBQKBNR W -1 1 1 1 1 0 8 "
        "zippy bob 1 5 0 39 39 300 300 1 none (0:00) none 0 1");
    EXPECT_EQ(zippy.lastOpponent, "bob");
    EXPECT_EQ(zippy.gamesInARow, 1);
    server.Clear();
    DecideChallenge("blitz", "alice");
    EXPECT_EQ(server.Sent(), "$accept alice\n");
}

TEST_F(ZippyTest, GameEndSendsItsCommandUnlessOnlyOneOpponentIsTaken) {
    appSettings.zippyGameEnd = "seek 5 0";
    ZippyGameEnd(ResultDraw, "Game drawn");
    EXPECT_EQ(server.Sent(), "seek 5 0\n");
    server.Clear();
    // With a single chosen opponent the command after a game is held back.
    appSettings.zippyAcceptOnly = "alice";
    ZippyGameEnd(ResultDraw, "Game drawn");
    EXPECT_EQ(server.Sent(), "");
}

TEST_F(ZippyTest, GameStartSendsItsCommand) {
    // With the option unset, the start of a game sends nothing.
    ZippyGameStart("zippy", "alice");
    EXPECT_EQ(server.Sent(), "");
    appSettings.zippyGameStart = "say Good luck!";
    ZippyGameStart("zippy", "alice");
    EXPECT_EQ(server.Sent(), "say Good luck!\n");
}

TEST_F(ZippyTest, HoldingsGoToTheEngineOnlyInOwnGames) {
    // No own game is on at first, so the holdings go nowhere. Once the user plays Black, the same
    // call reaches the engine, with the new piece after the two bracketed holdings.
    ZippyHoldings("PN", "q", "N");
    EXPECT_EQ(engineHeard, "");
    gameMode = ModeIcsPlayingBlack;
    ZippyHoldings("PN", "q", "N");
    EXPECT_EQ(engineHeard, "holding [PN] [q] N\n");
}

// --- The first board of an own game -------------------------------------------------------

std::string BoardOf(const std::string& rows, char toMove, int relation, int moveNumber,
                    const std::string& san = "none") {
    // A board line as ReadBoardLine takes it, without the "<12>" in front. The user zippy is White
    // against alice in game 12, at 5 minutes plus 2 seconds with 300 seconds left on both clocks.
    // The long move "x/a1-a1" is filler that fits no position, so a correct move at the engine
    // must have come from san.
    return rows + " " + toMove + " -1 1 1 1 1 0 12 zippy alice " + std::to_string(relation) +
           " 5 2 39 39 300 300 " + std::to_string(moveNumber) + " x/a1-a1 (0:00) " + san + " 0 1";
}
const std::string StartRows =
    "rnbqkbnr pppppppp -------- -------- -------- -------- PPPPPPPP RNBQKBNR";
const std::string AfterE4Rows =
    "rnbqkbnr pppppppp -------- -------- ----P--- -------- PPPP-PPP RNBQKBNR";
const std::string AfterE5Rows =
    "rnbqkbnr pppp-ppp -------- ----p--- ----P--- -------- PPPP-PPP RNBQKBNR";

// One first board and what it must set off. The engine's text is compared only from "level " on,
// so commands sent before it do not matter to these cases.
struct FirstBoardCase {
    const char* name;
    void (*setup)();
    std::string line;       // the user is White ("zippy")
    const char* fromLevel;  // what the engine hears from the level command on
};

class FirstBoardTest : public ZippyTest, public ::testing::WithParamInterface<FirstBoardCase> {};

TEST_P(FirstBoardTest, StartsTheEngine) {
    const FirstBoardCase& c = GetParam();
    appSettings.zippyPlay = true;
    // The options are changed before the board is read, because reading it is what starts the
    // engine.
    if (c.setup) c.setup();
    ReadBoardLine(c.line.c_str());
    size_t level = engineHeard.find("level ");
    ASSERT_NE(level, std::string::npos) << engineHeard;
    EXPECT_EQ(engineHeard.substr(level), c.fromLevel);
}

// The clocks reach the engine in hundredths of a second, so 300 seconds become "time 30000". When
// White is to move, the engine is set to Black for the clock commands and back to White before
// "go"; an engine that does not want colours gets neither. If the opponent is to move in a game
// already under way, the commands stop after the ratings, because the move list has yet to come.
const FirstBoardCase FirstBoardCases[] = {
    {"WhiteToMoveWithColours", nullptr, BoardOf(StartRows, 'W', 1, 1),
     "level 0 5 2\nrating 0 0\nblack\ntime 30000\notim 30000\nwhite\ngo\n"},
    {"WhiteToMoveWithoutColours", [] { firstEngine.wantsColors = false; },
     BoardOf(StartRows, 'W', 1, 1), "level 0 5 2\nrating 0 0\ntime 30000\notim 30000\ngo\n"},
    {"NamesAndRatings",
     [] {
         // The names and ratings come from the pending announcement and not from the board. The
         // engine is given its own rating first, so zippy's 1650 stands before alice's 1500.
         firstEngine.wantsNames = true;
         ics.pendingWhite = "zippy";
         ics.pendingBlack = "alice";
         ics.pendingWhiteRating = 1650;
         ics.pendingBlackRating = 1500;
     },
     BoardOf(StartRows, 'W', 1, 1),
     "level 0 5 2\nname alice\nrating 1650 1500\nblack\ntime 30000\notim 30000\nwhite\ngo\n"},
    {"KnownComputer",
     [] {
         // As alice is on the list of computers, the engine's own text for that is sent between
         // the level and the ratings.
         zippy.knownComputers = {"alice"};
         firstEngine.computerText = "computer\n";
     },
     BoardOf(StartRows, 'W', 1, 1),
     "level 0 5 2\ncomputer\nrating 0 0\nblack\ntime 30000\notim 30000\nwhite\ngo\n"},
    {"BlackToMoveWaitsForTheList", nullptr, BoardOf(AfterE4Rows, 'B', -1, 1, "e4"),
     "level 0 5 2\nrating 0 0\n"},
    {"BlackToMoveWithoutListPlaysOther",
     [] {
         // With no list to wait for, the engine can be started at once. The opponent is to move,
         // so an engine that knows the command gets "playother" instead of "go".
         appSettings.getMoveList = false;
         firstEngine.knowsPlayother = true;
     },
     BoardOf(AfterE4Rows, 'B', -1, 1, "e4"), "level 0 5 2\nrating 0 0\nplayother\n"},
    {"MidGameWithoutListGoes", [] { appSettings.getMoveList = false; },
     BoardOf(AfterE5Rows, 'W', 1, 2, "e5"),
     "level 0 5 2\nrating 0 0\nblack\ntime 30000\notim 30000\nwhite\ngo\n"},
};

INSTANTIATE_TEST_SUITE_P(Own, FirstBoardTest, ::testing::ValuesIn(FirstBoardCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ZippyTest, EngineAsBlackAnswersTheOpponentsMoves) {
    appSettings.zippyPlay = true;
    const std::string black = "zippy";
    // Like BoardOf, but with alice as White and zippy as Black, and with different clocks, 300
    // seconds for White and 290 for Black, so that a mix-up of the two would show.
    auto board = [](const std::string& rows, char toMove, int relation, int moveNumber,
                    const std::string& san) {
        return rows + " " + toMove + " -1 1 1 1 1 0 12 alice zippy " + std::to_string(relation) +
               " 5 2 39 39 300 290 " + std::to_string(moveNumber) + " x/a1-a1 (0:05) " + san +
               " 0 1";
    };
    ReadBoardLine(board(StartRows, 'W', -1, 1, "none").c_str());
    ASSERT_EQ(gameMode, ModeIcsPlayingBlack);
    EXPECT_EQ(engineHeard.substr(engineHeard.find("level ")), "level 0 5 2\nrating 0 0\n");
    EXPECT_EQ(ics.icsHandle, black);
    engineHeard.clear();
    ReadBoardLine(board(AfterE4Rows, 'B', 1, 1, "e4").c_str());
    // The engine's own time comes first: Black's 290 seconds as 29000, then White's 300 as 30000.
    // The move follows in coordinates, worked out from "e4" and the position. No "go" is needed,
    // as the move itself hands the turn to the engine.
    EXPECT_EQ(engineHeard, "time 29000\notim 30000\ne2e4\n");
    EXPECT_TRUE(frontEnd.errors.empty());
}

TEST_F(ZippyTest, EngineWaitingForItsFirstMoveIsToldToGo) {
    appSettings.zippyPlay = true;
    appSettings.getMoveList = false;
    // The client joins with the opponent to move and asks for no list, so the engine cannot be
    // sent off yet; firstMovePending remembers that it still has to be.
    ReadBoardLine(BoardOf(AfterE4Rows, 'B', -1, 1, "e4").c_str());
    ASSERT_EQ(gameMode, ModeIcsPlayingWhite);
    ASSERT_TRUE(controller.firstMovePending);
    engineHeard.clear();
    ReadBoardLine(BoardOf(AfterE5Rows, 'W', 1, 2, "e5").c_str());
    // The opponent's move goes out before "go", so the engine thinks about the right position. The
    // flag is then cleared, so that "go" is not repeated at each later board.
    EXPECT_EQ(engineHeard, "time 30000\notim 30000\ne7e5\nwhite\ngo\n");
    EXPECT_FALSE(controller.firstMovePending);
}

TEST_F(ZippyTest, EngineFollowsAnObservedGame) {
    appSettings.zippyPlay = true;
    ReadBoardLine(BoardOf(StartRows, 'W', 0, 1).c_str());
    ASSERT_EQ(gameMode, ModeIcsObserving);
    ReadBoardLine(BoardOf(AfterE4Rows, 'B', 0, 1, "e4").c_str());
    ReadBoardLine(BoardOf(AfterE5Rows, 'W', 0, 2, "e5").c_str());
    // In an observed game the engine hears the moves of both sides, but no clocks and no "go", so
    // it follows without playing.
    EXPECT_EQ(engineHeard, "e2e4\ne7e5\n");
}

TEST_F(ZippyTest, ObservedGameJoinedLateWaitsForItsList) {
    appSettings.zippyPlay = true;
    // The game is first seen one half-move in. Passing on e7e5 now would give the engine a move
    // without the e2e4 before it, so both boards leave it silent.
    ReadBoardLine(BoardOf(AfterE4Rows, 'B', 0, 1, "e4").c_str());
    ReadBoardLine(BoardOf(AfterE5Rows, 'W', 0, 2, "e5").c_str());
    EXPECT_EQ(engineHeard, "") << "the engine hears the game once the list has filled it";
}

TEST_F(ZippyTest, UnreadableOpponentMoveIsReported) {
    appSettings.zippyPlay = true;
    ReadBoardLine(BoardOf(StartRows, 'W', 1, 1).c_str());
    engineHeard.clear();
    // The relation -1 says that the opponent is now to move, so e4 was our own move; the engine
    // knows it already and must not hear it again.
    ReadBoardLine(BoardOf(AfterE4Rows, 'B', -1, 1, "e4").c_str());
    // "Qq9" names no square, so it cannot be turned into coordinates. The user is told, and the
    // engine gets nothing rather than a wrong move.
    ReadBoardLine(BoardOf(AfterE5Rows, 'W', 1, 2, "Qq9").c_str());
    ASSERT_EQ(frontEnd.errors.size(), 1u);
    EXPECT_EQ(frontEnd.errors[0], "Couldn't parse move \"Qq9\" from ICS");
    EXPECT_EQ(engineHeard, "") << "our own move is not fed back";
}

// --- A whole session against the server double ----------------------------------------------

// pavlor-cli as a user starts it, with standard input left open as a terminal would be.
class RunningProgram {
  public:
    // If the pipe cannot be made, pid stays -1 and Wait reports failure at once. The environment
    // string, "NAME=value", is set in the child alone, so the test process keeps its own
    // environment.
    RunningProgram(const std::vector<std::string>& arguments, const std::string& directory,
                   const std::string& environment) {
        int in[2];
        if (pipe(in) != 0) return;
        pid = fork();
        if (pid == 0) {
            // The child must not keep the writing end of its own input, or it would never see the
            // input end when the parent closes the keyboard.
            close(in[1]);
            dup2(in[0], 0);
            int out = open((directory + "/output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(out, 2);
            // _exit leaves the child without running the exit handlers it inherited from the test
            // process.
            if (chdir(directory.c_str()) != 0) _exit(126);
            putenv(const_cast<char*>(environment.c_str()));
            test::ExecCli(arguments, directory + "/config");
        }
        // The parent keeps only the writing end. As long as it is open, the program's standard
        // input neither delivers anything nor ends.
        close(in[0]);
        keyboard = in[1];
    }
    // Its exit status once it has ended by itself within the time; -1 when it had to be killed.
    int Wait(int seconds) {
        // Once the process has been collected, pid is -1, so a second call, such as the one in the
        // destructor, returns at once and never touches a process number that may have been given
        // out again.
        if (pid <= 0) return -1;
        int status = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        // Asks every 20 milliseconds without blocking, so that the deadline can be kept. After a
        // kill the process is still waited for, which keeps it from staying behind as a zombie.
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                pid = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid = -1;
        // An end by a signal also gives -1 and so cannot be mistaken for an exit status.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~RunningProgram() {
        // Closing the input first gives a program that is still running the chance to end by
        // itself; after five seconds Wait kills it.
        if (keyboard >= 0) close(keyboard);
        Wait(5);
    }

  private:
    pid_t pid = -1;
    int keyboard = -1;
};

// Splits a lines file into entries in the form in which they are spoken: a line break with the
// spaces after it becomes one space, and line breaks after a separator are dropped. "^", "Hello",
// "  there" and "^" on four lines give the single entry "Hello there " with its final space. Text
// after the last separator is not returned.
std::vector<std::string> EntriesOf(const std::string& lines) {
    std::vector<std::string> entries;
    std::string entry;
    for (size_t i = 0; i < lines.size(); ++i) {
        char c = lines[i];
        if (c == '^') {
            // The separator that opens the file has nothing before it and must not yield an empty
            // entry.
            if (!entry.empty()) entries.push_back(entry);
            entry.clear();
            while (i + 1 < lines.size() && lines[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            entry += ' ';
            while (i + 1 < lines.size() && lines[i + 1] == ' ') ++i;
        } else {
            entry += c;
        }
    }
    return entries;
}

// A first game from the start position lets the engine tell its features before it moves; the
// second starts from a set-up position where White has only the h-pawn to move, so the engine's
// choice is forced and the server knows the boards that follow. A challenge that comes before the
// engine has answered its ping after the first game is put again.
const char* const SessionScript = R"(timeout 30
raw fics% 
expect $style 12
send alice tells you: hlelo there
expect $tell alice Pavlor*
send alice tells you: sesame finger alice
expect finger alice
send Challenge: bob (1500) zippy (1600) unrated crazyhouse 5 0.
expect $decline bob
send Challenge: alice (1500) zippy (1600) unrated blitz 5 0.
expect $accept alice
send {Game 11 (zippy vs. alice) Creating unrated blitz match.}
send <12> rnbqkbnr pppppppp -------- -------- -------- -------- PPPPPPPP RNBQKBNR W -1 1 1 1 1 0 11 zippy alice 1 5 0 39 39 300 300 1 none (0:00) none 0 1
expect ????
send {Game 11 (zippy vs. alice) Game aborted by mutual agreement} *
expect gameend
on $tell alice Oops* => Challenge: alice (1500) zippy (1600) unrated blitz 5 0.
send Challenge: alice (1500) zippy (1600) unrated blitz 5 0.
expect $accept alice
send {Game 12 (zippy vs. alice) Creating unrated blitz match.}
send <12> ----k--- -------- -------- -------- -------- -------P --q----- K------- W -1 0 0 0 0 0 12 zippy alice 1 5 0 10 18 300 300 1 none (0:00) none 0 1
expect h*4
send <12> ----k--- -------- -------- -------- -------P -------- --q----- K------- B -1 0 0 0 0 0 12 zippy alice -1 5 0 10 18 299 300 1 P/h3-h4 (0:01) h4 0 1
send <12> ---k---- -------- -------- -------- -------P -------- --q----- K------- W -1 0 0 0 0 0 12 zippy alice 1 5 0 10 18 299 298 2 K/e8-d8 (0:02) Kd8 0 1
expect h*5
send <12> ---k---- -------- -------- -------P -------- -------- --q----- K------- B -1 0 0 0 0 0 12 zippy alice -1 5 0 10 18 298 298 2 P/h4-h5 (0:01) h5 0 1
send <12> ----k--- -------- -------- -------P -------- -------- --q----- K------- W -1 0 0 0 0 0 12 zippy alice 1 5 0 10 18 298 296 3 K/d8-e8 (0:02) Ke8 0 1
expect h*6
send {Game 12 (zippy vs. alice) alice resigns} 1-0
expect gameend
close
)";

TEST(ZippySession, PlaysAnEnginesMovesDeclinesVariantsAndAnswersTells) {
    const char* phalanx = "/usr/games/phalanx";
    // The session needs a real engine to choose the moves, so it is skipped where phalanx is not
    // installed.
    if (access(phalanx, X_OK) != 0) GTEST_SKIP() << "phalanx is not installed";
    std::string directory = test::FreshDirectory("zippy-session");
    test::IcsServerDouble server;
    ASSERT_TRUE(server.Start(SessionScript, directory));
    // Declared outside the block because the program object ends with it; the files the program
    // wrote are read only after that.
    int status;
    {
        RunningProgram program({"-ics", "-icshost", "127.0.0.1", "-icsport", server.PortText(),
                                "-zp", "-zt", "-fcp", phalanx, "-debug", "-sgf", "games.pgn"},
                               directory, "ZIPPYPASSWORD=sesame");
        // The server is waited for first, since its script ends by closing the connection, and it
        // is this that makes the program end. Its result is 0 when the whole script was played
        // through, and otherwise the debug log helps to find where it stopped.
        EXPECT_EQ(server.Wait(40), 0) << server.Errors() << FileText(directory + "/pavlor.debug");
        status = program.Wait(20);
    }
    EXPECT_EQ(status, 0) << FileText(directory + "/output.txt");
    std::string sent = server.Received();
    // Without the carriage returns, the searches below can be written with plain line ends. Most
    // of them begin with one as well, so that they match from the start of a line.
    std::erase(sent, '\r');
    auto has = [&sent](const std::string& line) { return sent.find(line) != std::string::npos; };
    EXPECT_TRUE(has("\n$tell alice Pavlor 4.2.3 + phalanx\n")) << sent;
    EXPECT_TRUE(has("\nfinger alice\n")) << sent;
    EXPECT_TRUE(
        has("\n$tell bob This computer can't play crazyhouse [crazyhouse], only normal\n"
            "$decline bob\n"))
        << sent;
    EXPECT_FALSE(has("$accept bob"));
    // The script accepts any text that fits "h*4", so the exact coordinates of the three pawn
    // moves are checked here.
    EXPECT_TRUE(has("\nh3h4\n") && has("\nh4h5\n") && has("\nh5h6\n")) << sent;
    EXPECT_TRUE(has("\ngameend\n")) << sent;
    // The record kept in step with the boards: both games are saved as they were played.
    std::string games = FileText(directory + "/games.pgn");
    // The set-up board as the saved game must show it: "----k---" becomes "4k3", "-------P"
    // becomes "7P" and "--q-----" becomes "2q5". The castling flags were all 0, hence the dash.
    EXPECT_NE(games.find("[FEN \"4k3/8/8/8/8/7P/2q5/K7 w - - 0 1\"]"), std::string::npos) << games;
    // Alice's king moves came only from the server's boards and the pawn moves from the engine, so
    // the saved text shows that both ended up in one record in the right order.
    EXPECT_NE(games.find("1. h4 Kd8 2. h5 Ke8 3. h6\n{alice resigns} 1-0"), std::string::npos)
        << games;
    EXPECT_NE(games.find("{Game aborted by mutual agreement} *"), std::string::npos) << games;
    // The accepted challenger hears a line of the shipped file, found beside the program.
    size_t accept = sent.find("$accept alice\n");
    ASSERT_NE(accept, std::string::npos) << sent;
    // Takes the line sent directly after the first acceptance, up to but without its line end.
    size_t start = accept + std::string("$accept alice\n").size();
    std::string greeting = sent.substr(start, sent.find('\n', start) - start);
    ASSERT_EQ(greeting.rfind("$tell alice ", 0), 0u) << greeting;
    std::vector<std::string> entries =
        EntriesOf(FileText(std::string(PAVLOR_SOURCE_DIR) + "/src/ics/yow.lines"));
    // "$tell alice " is 12 characters long, and what follows must equal an entry to the last
    // character, including the space that the entry's final line break leaves.
    EXPECT_NE(std::find(entries.begin(), entries.end(), greeting.substr(12)), entries.end())
        << greeting;
}

}  // namespace
}  // namespace pavlor
