// The server-output parser fed directly: the wildcard matcher, chat and text classes, chunks
// that split lines, telnet-free shown text, the notices it acts on, and what it sends back.
#include "ics/output_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller/game_record.h"
#include "controller/navigation.h"
#include "ics/ics_link_fixture.h"
#include "ics/ics_state.h"
#include "ics/match_pattern.h"
#include "records/game_tags.h"
#include "settings/app_settings.h"

namespace pavlor::test {
namespace {

// Feeds server text to the parser in chunks and checks what comes out: the shown text with its
// class marks, the game and link state, and the commands that reach the server double. The pattern
// matcher and name helpers are called directly. State is kept in globals such as ics, gameMode and
// currentTags, which tests preset to skip the login or to stand in a followed game. Tests that
// look at sent commands connect first, with a script that keeps waiting. Tests of split input
// reset the client before each cut, so one cut cannot affect the next.
auto CaseName = [](const auto& p) { return std::string(p.param.name); };

// --- MatchPattern -------------------------------------------------------------------------------

struct MatchCase {
    const char* name;
    std::string text;
    int start;
    const char* pattern;
    bool matches;
    int end;  // the position after a match
    // Only the captures listed here are compared, so an empty list checks none.
    std::vector<std::string> stars;
};

class MatchPatternTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchPatternTest, MatchesAndCaptures) {
    const MatchCase& m = GetParam();
    // Captures are kept in a global, so it is cleared to keep one case from reading the stars of
    // another.
    patternMatch = PatternMatchState{};
    int position = m.start;
    EXPECT_EQ(MatchPattern(m.text.c_str(), position, m.pattern), m.matches);
    if (!m.matches) {
        // A failed match must leave the position where it was, so that another pattern can be
        // tried from the same place.
        EXPECT_EQ(position, m.start);
        return;
    }
    EXPECT_EQ(position, m.end);
    EXPECT_EQ(patternMatch.consumedMark, m.end);
    // Stars count from 1 while the table counts from 0.
    for (size_t i = 0; i < m.stars.size(); ++i)
        EXPECT_EQ(Star(static_cast<int>(i) + 1), m.stars[i]);
}

// A star runs up to the first character of the literal after it and does not retry: in "a a b" it
// stops at the first space, the next character is "a" and not "b", and the match fails. A final
// star needs a line end but does not consume it, so "Game 12\nnext" ends at 7. A long capture is
// cut to 511 characters, yet the position still passes all 602.
const MatchCase MatchCases[] = {
    {"Literal", "fics% rest", 0, "fics% ", true, 6, {}},
    {"LiteralIsCaseSensitive", "FICS% ", 0, "fics% ", false, 0, {}},
    {"StarCapturesOneWord", "bob tells you: hi", 0, "* tells you: ", true, 15, {"bob"}},
    {"StarMayBeEmpty", " x", 0, "* x", true, 2, {""}},
    {"FromTheMiddle", "Mr bob tells you: hi", 3, "* tells you: ", true, 18, {"bob"}},
    {"NoBacktrackingPastTheFirstStop", "a a b", 0, "* b", false, 0, {}},
    {"LineEndStopsAStar", "bob\n tells you: ", 0, "* tells you: ", false, 0, {}},
    {"FinalStarStopsBeforeTheLineEnd", "Game 12\nnext", 0, "Game *", true, 7, {"12"}},
    {"FinalStarNeedsTheLineEnd", "Game 12", 0, "Game *", false, 0, {}},
    {"TextEndingInsideALiteralFails", "fics", 0, "fics% ", false, 0, {}},
    {"EmptyTextFails", "", 0, "*", false, 0, {}},
    {"FiveStars",
     "{Game 5 (al vs. bo) al resigns} 0-1\n",
     0,
     "{Game * (* vs. *) *}*",
     true,
     35,
     {"5", "al", "bo", "al resigns", " 0-1"}},
    {"LongCaptureIsCut",
     std::string(600, 'x') + " y",
     0,
     "* y",
     true,
     602,
     {std::string(511, 'x')}},
};

INSTANTIATE_TEST_SUITE_P(Patterns, MatchPatternTest, ::testing::ValuesIn(MatchCases), CaseName);

TEST(CleanNameTest, EscapesAndTitlesGo) {
    // An escape sequence contains "[" itself, so it must go as a whole. Ending the name at that
    // "[", as for "alice[12]", would lose bob.
    EXPECT_EQ(CleanName("\033[1mbob\033[0m(GM)"), "bob");
    EXPECT_EQ(CleanName("alice[12]"), "alice");
    EXPECT_EQ(FirstNumber("(1500)"), 1500);
    // Without digits the result is -1, which is also how a player without a rating is remembered.
    EXPECT_EQ(FirstNumber("(----)"), -1);
}

// --- Chat and text classes --------------------------------------------------------------------

struct ChatCase {
    const char* name;
    std::string line;
    std::string shown;  // with "{N}" where the class changes
};

class ChatClassTest : public IcsTest, public ::testing::WithParamInterface<ChatCase> {};

TEST_P(ChatClassTest, ShownInItsClass) {
    Feed(GetParam().line);
    // Marks and text share one string, so this checks where the class changes as well as which
    // class is set.
    EXPECT_EQ(frontEnd.shown, GetParam().shown);
}

// A classified line opens its class at the sender's name and goes back to {9} before the line end.
// The sender is a single word, so "Mr " is shown before the change. For channels the last bracket
// counts: "bob(TD)(1)" is channel 1, and "(12:30)" is no channel at all. A line starting with a
// backslash opens the previous line's class again.
const ChatCase ChatCases[] = {
    {"Tell", "bob tells you: hi\n", "{5}bob tells you: hi{9}\n"},
    {"PartnerTell", "bob (your partner) tells you: go\n",
     "{5}bob (your partner) tells you: go{9}\n"},
    {"Says", "bob says: hi\n", "{5}bob says: hi{9}\n"},
    {"Message", "bob has left a message for you\n", "{5}bob has left a message for you{9}\n"},
    {"TellFromAChannelName", "TD:bob tells you: hi\n", "{3}TD:bob tells you: hi{9}\n"},
    {"TwoWordsBeforeTellsYou", "Mr bob tells you: hi\n", "Mr {5}bob tells you: hi{9}\n"},
    {"Kibitz", "bob(1500)[12] kibitzes: nice\n", "{4}bob(1500)[12] kibitzes: nice{9}\n"},
    {"Whisper", "bob(1500)[12] whispers: hm\n", "{4}bob(1500)[12] whispers: hm{9}\n"},
    {"ChannelOne", "bob(1): help\n", "{2}bob(1): help{9}\n"},
    {"OtherChannel", "bob(50): hi\n", "{3}bob(50): hi{9}\n"},
    {"ChannelAfterATitle", "bob(TD)(1): hi\n", "{2}bob(TD)(1): hi{9}\n"},
    {"ListingIsNotColoured", "1. bob (12:30): hi\n", "1. bob (12:30): hi\n"},
    {"Shout", "bob shouts: hi\n", "{0}bob shouts: hi{9}\n"},
    {"SShout", "bob s-shouts: hi\n", "{1}bob s-shouts: hi{9}\n"},
    {"CShout", "bob c-shouts: hi\n", "{1}bob c-shouts: hi{9}\n"},
    {"Announcement", "--> bob waves\n", "{0}--> bob waves{9}\n"},
    {"Challenge", "Challenge: bob (1500) alice (1600) rated blitz 5 0.\n",
     "{6}Challenge: bob (1500) alice (1600) rated blitz 5 0.{9}\n"},
    {"DrawOffer", "bob offers you a draw.\n", "{7}bob offers you a draw.{9}\n"},
    {"OpponentRequest", "Your opponent requests an abort.\n",
     "{7}Your opponent requests an abort.{9}\n"},
    {"Seek", "bob (1500) seeking 5 0 rated blitz (\"play 12\" to respond)\n",
     "{8}bob (1500) seeking 5 0 rated blitz (\"play 12\" to respond){9}\n"},
    {"NumberedNoteIsNotClassified", " 1: bob tells you: x\n", " 1: bob tells you: x\n"},
    {"ContinuationKeepsTheClass", "bob tells you: one\n\\   two\n",
     "{5}bob tells you: one{9}\n{5}\\   two{9}\n"},
    {"PlainLine", "Finger of bob:\n", "Finger of bob:\n"},
};

INSTANTIATE_TEST_SUITE_P(Chat, ChatClassTest, ::testing::ValuesIn(ChatCases), CaseName);

TEST_F(IcsTest, ClassesStayOffWithoutColourButChatLinesAreStillRead) {
    // This turns off the class changes only; the lines are still recognised, and pastLogin is set
    // as a result.
    appSettings.colorizeMessages = false;
    Feed("bob tells you: hi\nbob shouts: x\n");
    EXPECT_EQ(frontEnd.shown, "bob tells you: hi\nbob shouts: x\n");
    EXPECT_TRUE(ics.pastLogin);
}

TEST_F(IcsTest, TellPlaysItsClassSound) {
    appSettings.textClasses[ClassTell].sound = "tell.wav";
    Feed("bob tells you: hi\n");
    // The whole list is compared, so playing the sound twice for one line would fail.
    EXPECT_EQ(frontEnd.sounds, (std::vector<std::string>{"tell.wav"}));
}

// Every way of cutting a tell line in two gives the same text, classified once its line is
// complete; what was shown before the cut keeps the old class.
TEST_F(IcsTest, TellSplitAtEveryByteIsClassifiedOnce) {
    const std::string line = "bob tells you: hi there\n";
    // The pattern is complete after 15 characters, and a first chunk at least that long can be
    // classified at once.
    const size_t matchEnd = std::string("bob tells you: ").size();
    // The cut runs from 1 to size - 1, so neither chunk is empty.
    for (size_t cut = 1; cut < line.size(); ++cut) {
        ResetIcsClient();
        // The front end outlives the client reset, so its text has to be cleared separately.
        frontEnd.shown.clear();
        Feed(line.substr(0, cut));
        Feed(line.substr(cut));
        // Cut at 3, "bob" is already shown in the old class, which gives "bob{5} tells you: hi
        // there". Cut at 15 or later, {5} stands before the name. The line end is left off here
        // because {9} comes in front of it.
        std::string expected =
            cut < matchEnd ? line.substr(0, cut) + "{5}" + line.substr(cut, line.size() - 1 - cut)
                           : "{5}" + line.substr(0, line.size() - 1);
        EXPECT_EQ(frontEnd.shown, expected + "{9}\n") << "cut at " << cut;
    }
}

TEST_F(IcsTest, CarriageReturnsAndZeroBytesAreNeverShown) {
    // The explicit length of 11 keeps the zero byte and what follows it; without it the string
    // would end at "two".
    Feed(std::string("one\r\ntwo\0\r\n", 11));
    EXPECT_EQ(frontEnd.PlainShown(), "one\ntwo\n");
}

TEST_F(IcsTest, AutoCommentKeepsAKibitzAndItsContinuationOnTheLastPosition) {
    appSettings.autoComment = true;
    gameMode = ModeIcsObserving;
    // The prompt after the continuation must not end up in the comment.
    Feed("bob(1500)[7] kibitzes: nice\n\\   move\nfics% ");
    EXPECT_EQ(gameRecord.comments[static_cast<size_t>(gameRecord.forwardMost)],
              "bob(1500)[7] kibitzes: nice\n\\   move\n");
}

// --- Login, handle, title ------------------------------------------------------------------------

TEST_F(IcsTest, HandleGoesIntoTheWindowTitleAfterLogin) {
    // The handle is taken from between the quotes at once, but the title waits for the first
    // prompt, which shows that the login is over.
    Feed("Logging you in as \"GuestQRST\"; you may use this name to play unrated games.\n");
    EXPECT_EQ(ics.icsHandle, "GuestQRST");
    EXPECT_TRUE(frontEnd.icsTitles.empty());
    Feed("fics% ");
    EXPECT_TRUE(ics.pastLogin);
    EXPECT_EQ(frontEnd.icsTitles,
              (std::vector<std::string>{"ICS Interaction: GuestQRST@127.0.0.1"}));
}

TEST_F(IcsTest, RemoteShellFailureInTheFirstByteEndsTheProgram) {
    // Without this, TearDown would count the program's end as a failure.
    endExpected = true;
    Feed("\001rcmd: permission denied\n");
    EXPECT_EQ(frontEnd.endStatus, 1);
    // This has to stop the test on failure, because back() needs at least one message.
    ASSERT_FALSE(frontEnd.fatals.empty());
    EXPECT_EQ(frontEnd.fatals.back(), "Fatal Error: rcmd: permission denied");
}

TEST_F(IcsTest, ByteOneLaterIsJustText) {
    // Once ordinary text has arrived, a byte 1 is no longer the first byte of the connection and
    // loses its special meaning.
    Feed("hello\n");
    Feed("\001x\n");
    EXPECT_FALSE(frontEnd.endStatus);
}

// --- Sent in answer ----------------------------------------------------------------------------

struct KindCase {
    const char* name;
    const char* banner;
    IcsServerKind kind;
    const char* prefix;
    const char* setup;
};

class ServerKindTest : public IcsTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ServerKindTest, SetUpCommandsOnceAfterLogin) {
    const KindCase& k = GetParam();
    // The script has to end waiting, or SentSoFar could not send its marker and see it arrive.
    Connect(Script({"expect never"}));
    // The banner alone decides the kind and the prefix. At the login prompt nothing may be sent
    // yet, since it would be taken as the answer to that prompt.
    Feed(std::string(k.banner) + "\nlogin: ");
    EXPECT_EQ(ics.icsServerKind, k.kind);
    EXPECT_EQ(ics.icsCommandPrefix, k.prefix);
    EXPECT_EQ(SentSoFar(), "");
    Feed("ics% ");
    // The second prompt must not repeat the setup. SentSoFar returns everything since the
    // connection, so a repeat would show.
    Feed("ics% ");
    EXPECT_EQ(SentSoFar(), k.setup);
}

// An unknown server gets the same commands as the free one. There the alias line goes first,
// because the commands after it begin with the "$" it defines. In each sequence the style command
// comes last.
const KindCase KindCases[] = {
    {"Free", "Welcome to the Free Internet Chess Server at freechess.org", IcsKindFree, "$",
     "alias $ @\r\n$set interface Pavlor 4.2.3\r\n$iset startpos 1\r\n$iset nohighlight 1\r\n"
     "$iset lock 1\r\n$style 12\r\n"},
    {"Club", "Welcome to the Internet Chess Club, chessclub.com", IcsKindClub, "/",
     "/set-quietly interface Pavlor 4.2.3\r\n/set-quietly style 12\r\n"},
    {"Net", "Welcome to chess.net", IcsKindNet, "/", "/style 12\r\n"},
    {"Unknown", "Welcome to a chess server", IcsKindUnknown, "$",
     "alias $ @\r\n$set interface Pavlor 4.2.3\r\n$iset startpos 1\r\n$iset nohighlight 1\r\n"
     "$iset lock 1\r\n$style 12\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Kinds, ServerKindTest, ::testing::ValuesIn(KindCases), CaseName);

struct AnswerCase {
    const char* name;
    std::string chunk;
    std::string sent;
};

class AnswerTest : public IcsTest, public ::testing::WithParamInterface<AnswerCase> {};

// After login the parser answers some notices with quiet commands.
TEST_P(AnswerTest, SendsItsAnswer) {
    Connect(Script({"expect never"}));
    // Login and setup are marked as done, so a prompt in the chunk does not add the setup commands
    // to the answer.
    ics.pastLogin = true;
    icsParser.setupSent = true;
    // With game 7 followed, the notices about game 9 concern another game.
    ics.icsGameNumber = 7;
    Feed(GetParam().chunk);
    EXPECT_EQ(SentSoFar(), GetParam().sent);
}

// An added observation is answered only when the prompt arrives: the same notice without "fics% "
// sends nothing. The chat line contains the word "refresh" but is not taken for a notice.
const AnswerCase AnswerCases[] = {
    {"OldStyleBoardAsksForStyle12", "<10>\n", "$set style 12\r\n$refresh\r\n"},
    {"SecondsAddedAsksForRefresh", "bob added 60 seconds to your clock.\n", "$refresh\r\n"},
    {"ExamineOfAnotherGameAsksForRefresh", "Entering examine mode for game 9.\n", "$refresh\r\n"},
    {"ObservationAddedAsksForRefreshAtThePrompt", "Adding game 9 to observation list.\nfics% ",
     "$refresh\r\n"},
    {"ObservationAddedWaitsForThePrompt", "Adding game 9 to observation list.\n", ""},
    {"ChatIsNotAnswered", "bob tells you: refresh\n", ""},
};

INSTANTIATE_TEST_SUITE_P(Answers, AnswerTest, ::testing::ValuesIn(AnswerCases), CaseName);

TEST_F(IcsTest, GameNotificationObservesTheWhitePlayerUnlessOnlyBlackIsHighlighted) {
    Connect(Script({"expect never"}));
    appSettings.autoObserve = true;
    gameMode = ModeIcsIdle;
    Feed("Game notification: alice (1500) vs. bob (1600) rated blitz 5 0: Game 7\n");
    EXPECT_EQ(SentSoFar(), "$observe alice\r\n");
    EXPECT_EQ(ics.pendingWhite, "alice");
    EXPECT_EQ(ics.pendingBlackRating, 1600);
    // A highlighted first rating marks the second player as the one followed.
    Feed("Game notification: carl (\033[1m1500\033[0m) vs. dora (1600) blitz\n");
    // The first command appears again because SentSoFar returns all that was sent, not just what
    // is new.
    EXPECT_EQ(SentSoFar(), "$observe alice\r\n$observe dora\r\n");
}

TEST_F(IcsTest, CreatingLineRemembersThePlayersAndRatings) {
    // The title is stripped from alice's name, and the dashes in place of bob's rating become -1.
    Feed("Creating: alice(GM) (2500) bob (----) rated blitz 5 0\n");
    EXPECT_EQ(ics.pendingWhite, "alice");
    EXPECT_EQ(ics.pendingBlack, "bob");
    EXPECT_EQ(ics.pendingWhiteRating, 2500);
    EXPECT_EQ(ics.pendingBlackRating, -1);
}

TEST_F(IcsTest, GameStartLineRemembersTheDescription) {
    Feed("{Game 12 (alice vs. bob) Creating rated blitz match.}\n");
    EXPECT_EQ(ics.announcedGameNumber, 12);
    // "Creating " and the closing brace are cut off, but the full stop stays.
    EXPECT_EQ(ics.announcedGameDescription, "rated blitz match.");
}

struct EndCase {
    const char* name;
    std::string line;
    MoveKind result;
};

class GameEndLineTest : public IcsTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(GameEndLineTest, EndsTheGameBeingFollowed) {
    gameMode = ModeIcsObserving;
    // A result counts only if its game number matches this one, which is why the line about game 8
    // changes nothing.
    ics.icsGameNumber = 7;
    Feed(GetParam().line);
    EXPECT_EQ(currentTags.result, GetParam().result);
}

const EndCase EndCases[] = {
    {"BlackWins", "{Game 7 (alice vs. bob) alice resigns} 0-1\n", ResultBlackWins},
    {"WhiteWins", "{Game 7 (alice vs. bob) bob forfeits on time} 1-0\n", ResultWhiteWins},
    {"Draw", "{Game 7 (alice vs. bob) Game drawn by repetition} 1/2-1/2\n", ResultDraw},
    {"Unfinished", "{Game 7 (alice vs. bob) Game adjourned by mutual agreement} *\n",
     ResultUnfinished},
    {"OtherGameIsIgnored", "{Game 8 (carl vs. dora) carl resigns} 0-1\n", ResultUnfinished},
};

INSTANTIATE_TEST_SUITE_P(Ends, GameEndLineTest, ::testing::ValuesIn(EndCases), CaseName);

TEST_F(IcsTest, GameEndKeepsTheServersReason) {
    gameMode = ModeIcsObserving;
    ics.icsGameNumber = 7;
    Feed("{Game 7 (alice vs. bob) alice resigns} 0-1\n");
    // The reason is the text between the player names and the closing brace, without the score.
    EXPECT_EQ(currentTags.resultDetails.value_or(""), "alice resigns");
}

struct LeaveCase {
    const char* name;
    GameMode mode;
    std::string line;
    GameMode after;
};

class LeaveGameTest : public IcsTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveGameTest, ModeAfterTheNotice) {
    gameMode = GetParam().mode;
    ics.icsGameNumber = 7;
    // Set beforehand so that the test can see it being cleared when the game is left.
    ics.moveSentToIcs = true;
    Feed(GetParam().line);
    EXPECT_EQ(gameMode, GetParam().after);
    // Only leaving for idle drops the game number and the sent-move flag; in the other cases these
    // two are not checked.
    if (GetParam().after == ModeIcsIdle) {
        EXPECT_EQ(ics.icsGameNumber, -1);
        EXPECT_FALSE(ics.moveSentToIcs);
    }
}

// Both the game number and the current mode have to fit the notice: the end of examining game 7 is
// ignored while game 7 is only observed, and the removal of game 8 does not end the observation of
// game 7.
const LeaveCase LeaveCases[] = {
    {"ObservationRemoved", ModeIcsObserving, "Removing game 7 from observation list.\n",
     ModeIcsIdle},
    {"NoLongerObserving", ModeIcsObserving, "You are no longer observing game 7.\n", ModeIcsIdle},
    {"NoExaminers", ModeIcsObserving, "Game 7 (alice vs. bob) has no examiners.\n", ModeIcsIdle},
    {"OtherGameKeepsObserving", ModeIcsObserving, "Removing game 8 from observation list.\n",
     ModeIcsObserving},
    {"NoLongerExamining", ModeIcsExamining, "You are no longer examining game 7.\n", ModeIcsIdle},
    {"ExamineEndWhileObservingIsIgnored", ModeIcsObserving, "You are no longer examining game 7.\n",
     ModeIcsObserving},
    {"ExamineStartsForOurGame", ModeIcsObserving, "Entering examine mode for game 7.\n",
     ModeIcsExamining},
    {"MadeExaminer", ModeIcsIdle, "alice has made you an examiner of game 7.\n", ModeIcsExamining},
};

INSTANTIATE_TEST_SUITE_P(Leave, LeaveGameTest, ::testing::ValuesIn(LeaveCases), CaseName);

TEST_F(IcsTest, ClockPauseAndResumeAreFollowedOnce) {
    Feed("Game clock paused.\n");
    EXPECT_TRUE(ics.clockPausedByIcs);
    // The repeated notice must leave the clock paused; code that toggled the state would start it
    // again here.
    Feed("Game clock paused.\n");
    EXPECT_TRUE(ics.clockPausedByIcs);
    Feed("Game clock resumed.\n");
    EXPECT_FALSE(ics.clockPausedByIcs);
}

TEST_F(IcsTest, FlagClaimAnsweredByTheServerClearsTheFlags) {
    // Both flags are set although the notice names only alice, because one such answer clears
    // both.
    controller.whiteFlagFell = controller.blackFlagFell = true;
    Feed("alice is not out of time.\n");
    EXPECT_FALSE(controller.whiteFlagFell);
    EXPECT_FALSE(controller.blackFlagFell);
}

TEST_F(IcsTest, MatchDescriptionNamesTheEventAndVariant) {
    Feed("Unrated crazyhouse match, initial time: 3 minutes, increment: 0 seconds.\n");
    // The event is "ICS " and the text up to "match"; the variant comes from a word inside that
    // text.
    EXPECT_EQ(currentTags.event.value_or(""), "ICS Unrated crazyhouse match");
    EXPECT_EQ(currentTags.variant, VariantCrazyhouse);
}

// --- Board and holdings lines are collected, never shown ---------------------------------------

TEST_F(IcsTest, BoardLineAndItsPromptAreNotShown) {
    BoardLine board;
    // The line end in front of "<12> " belongs to the board line.
    Feed("Game 7: alice moves\n\n" + board.Text() + "fics% after\n");
    // The blank line, the board line and the prompt behind it are gone, but text after the prompt
    // on the same line remains.
    EXPECT_EQ(frontEnd.PlainShown(), "Game 7: alice moves\nafter\n");
    EXPECT_EQ(gameMode, ModeIcsObserving);
    EXPECT_EQ(ics.icsGameNumber, 7);
}

// Two board lines with nothing between them: the first is not lost to the second's start.
TEST_F(IcsTest, BoardLinesBackToBackAreBothRead) {
    BoardLine start;
    BoardLine afterE4 = start;
    // Rank 8 is index 0, so index 4 is rank 4 and index 6 is rank 2: the pawn has moved from e2 to
    // e4.
    afterE4.ranks[4] = "----P---";
    afterE4.ranks[6] = "PPPP-PPP";
    afterE4.toMove = 'B';
    afterE4.verbose = "P/e2-e4";
    afterE4.pretty = "e4";
    gameMode = ModeBeginning;
    Feed("\n" + start.Text() + afterE4.Text());
    // The first board is ply 0 and the second, with Black to move at move 1, is ply 1. If the
    // first were lost, the game would begin at 1.
    EXPECT_EQ(gameRecord.backwardMost, 0);
    EXPECT_EQ(gameRecord.forwardMost, 1);
    EXPECT_FALSE(controller.fromSetupPosition);
    EXPECT_EQ(frontEnd.PlainShown(), "");
}

TEST_F(IcsTest, BoardLineSplitAtEveryByteGivesTheSameGame) {
    BoardLine board;
    board.ranks[4] = "----P---";
    board.ranks[6] = "PPPP-PPP";
    board.toMove = 'B';
    board.verbose = "P/e2-e4";
    board.pretty = "e4";
    const std::string text = board.Text() + "fics% ";
    std::vector<size_t> cuts = {board.Text().size()};  // the prompt opens the second chunk
    // Cuts 1 to 8 are taken one by one to cover the "<12> " mark at the start; after that, steps
    // of 7 (15, 22 and so on) keep the number of runs small.
    for (size_t cut = 1; cut < text.size(); cut += cut < 8 ? 1 : 7) cuts.push_back(cut);
    for (size_t cut : cuts) {
        ResetIcsClient();
        gameMode = ModeBeginning;
        frontEnd.shown.clear();
        frontEnd.plain.clear();
        Feed(text.substr(0, cut));
        Feed(text.substr(cut));
        EXPECT_EQ(frontEnd.PlainShown(), "") << "cut at " << cut;
        EXPECT_EQ(ics.icsGameNumber, 7) << "cut at " << cut;
        // Here ranks count from White's side, so rank index 3 and file index 4 are e4, the square
        // written in ranks[4] above.
        EXPECT_EQ(gameRecord.positions[gameRecord.currentPly][3][4], WhitePawn) << "cut at " << cut;
    }
}

// --- Move lists ---------------------------------------------------------------------------------

const char* const UnrequestedList =
    "alice (1500) vs. bob (1600) --- Sun Dec 20, 12:00 UTC 2026\n"
    "Unrated blitz match, initial time: 5 minutes, increment: 0 seconds.\n"
    "\n"
    "Move  alice                   bob\n"
    "----  ---------------------   ---------------------\n"
    "  1.  e4      (0:00.000)      e5      (0:00.000)\n"
    "  2.  Nf3     (0:00.000)\n"
    "      {Still in progress} *\n"
    "fics% ";

TEST_F(IcsTest, MoveListNobodyAskedForIsLoadedShownAndLeavesTheModeIdle) {
    gameMode = ModeIcsIdle;
    Feed(UnrequestedList);
    EXPECT_EQ(gameMode, ModeIcsIdle);
    EXPECT_EQ(ics.moveListState, 0);
    EXPECT_EQ(icsParser.parseState, ParseNormal);
    // Three half-moves, e4, e5 and Nf3, give a last ply of 3.
    EXPECT_EQ(gameRecord.forwardMost, 3);
    EXPECT_EQ(gameRecord.currentPly, 3);
    EXPECT_EQ(currentTags.whiteRating, 1500);
    ASSERT_FALSE(frontEnd.titles.empty());
    EXPECT_NE(frontEnd.titles.back().find("alice vs. bob"), std::string::npos);
    // It stays visible.
    EXPECT_NE(frontEnd.PlainShown().find("{Still in progress} *"), std::string::npos);
}

TEST_F(IcsTest, MoveListSplitAcrossReadsIsLoadedTheSame) {
    const std::string list = UnrequestedList;
    // The cuts fall in the header line, the match description, the "Move" heading, the result line
    // and the prompt.
    for (size_t cut : {size_t{5}, size_t{70}, size_t{150}, list.size() - 12, list.size() - 3}) {
        ResetIcsClient();
        gameMode = ModeIcsIdle;
        // Set back to 0 so that the plies loaded for the previous cut cannot pass for this one's.
        gameRecord.forwardMost = gameRecord.currentPly = 0;
        Feed(list.substr(0, cut));
        Feed(list.substr(cut));
        EXPECT_EQ(gameRecord.forwardMost, 3) << "cut at " << cut;
        EXPECT_EQ(gameMode, ModeIcsIdle) << "cut at " << cut;
    }
}

TEST_F(IcsTest, MoveListWhilePlayingIsIgnored) {
    gameMode = ModeIcsPlayingWhite;
    gameRecord.forwardMost = gameRecord.currentPly = 0;
    Feed("alice (1500) vs. bob (1600) --- Sun\n");
    // During a game of one's own the header leads to state 5, in which the list is passed over
    // until its end brings the state back to 0.
    EXPECT_EQ(ics.moveListState, 5);
    Feed("Move  alice bob\n  1.  e4 (0:00) e5 (0:00)\n      {Still in progress} *\nfics% ");
    EXPECT_EQ(ics.moveListState, 0);
    EXPECT_EQ(gameRecord.forwardMost, 0);
    EXPECT_EQ(gameMode, ModeIcsPlayingWhite);
}

struct ListFaultCase {
    const char* name;
    std::string text;
    std::string error;
};

class MoveListFaultTest : public IcsTest, public ::testing::WithParamInterface<ListFaultCase> {};

TEST_P(MoveListFaultTest, GatheringStartsAgain) {
    gameMode = ModeIcsIdle;
    Feed(GetParam().text);
    // Comparing the whole vector also checks that the fault is reported just once.
    EXPECT_EQ(frontEnd.errors, (std::vector<std::string>{GetParam().error}));
    EXPECT_EQ(ics.moveListState, 0);
}

// A second header before any "Move" line is one fault, and a second "Move" line while moves are
// being gathered is the other; after both, the state is back at 0.
const ListFaultCase ListFaultCases[] = {
    {"TwoHeaders", "alice (1500) vs. bob (1600) --- Sun\ncarl (1) vs. dora (2) --- Mon\n",
     "Error gathering move list: two headers"},
    {"Nested", "alice (1500) vs. bob (1600) --- Sun\nMove  a b\nMove  a b\n",
     "Error gathering move list: nested"},
};

INSTANTIATE_TEST_SUITE_P(ListFaults, MoveListFaultTest, ::testing::ValuesIn(ListFaultCases),
                         CaseName);

}  // namespace
}  // namespace pavlor::test
