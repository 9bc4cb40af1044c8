/*
 * Exercises the services through which the back end talks to the user: message line, error boxes,
 * titles, clocks, prompts and redraws. Each call goes through shared state, such as the kept
 * message, the move error mark and the displayed board, and then to the recording front end, whose
 * lists the tests read. The fixture resets the shared state before each test. Ending the program
 * is recorded as a thrown ProgramEnded, so fatal errors can be checked without leaving the
 * process.
 */
#include "frontend/services.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "controller/game_record.h"
#include "engines/engine_state.h"
#include "frontend/error_text.h"
#include "frontend/message_line.h"
#include "settings/app_settings.h"
#include "support/back_end_state.h"
#include "support/recording_front_end.h"

namespace pavlor {
namespace {

class ServicesTest : public ::testing::Test {
  protected:
    ServicesTest() { test::ResetBackEndState(); }
    test::RecordingFrontEnd frontEnd;
};

struct LineCase {
    std::string text, extra, line;
};

TEST(MessageLine, IsCutToTheLimitWithExtraTextWhenRoomIsLeft) {
    // The lengths sit around the limit of 255. A text of 254 has no room for the two separating
    // blanks and stays alone; 253 plus 2 fills the line and leaves nothing for the extra text; 250
    // plus 2 leaves room for three characters, "123". With an empty text or empty extra text no
    // separator is written.
    const std::string long300(300, 'a'), long254(254, 'b'), long253(253, 'c');
    const LineCase cases[] = {
        {"e4", "", "e4"},
        {"", "abc", "abc"},
        {"1. e4", "thinking", "1. e4  thinking"},
        {long300, "abc", std::string(255, 'a')},
        {long254, "xyz", long254},  // no room for the separator
        {long253, "xyz", long253 + "  "},
        {std::string(250, 'd'), "123456789", std::string(250, 'd') + "  123"},
        {"", std::string(400, 'e'), std::string(255, 'e')},
    };
    for (const LineCase& c : cases) {
        std::string line = ComposeMessageLine(c.text, c.extra);
        EXPECT_EQ(line, c.line) << c.text.size() << "+" << c.extra.size();
        EXPECT_LE(line.size(), MessageLineLimit);
    }
}

TEST_F(ServicesTest, MessageIsKeptWhileMinimisedAndClearsTheMoveErrorMark) {
    frontEnd.minimised = true;
    // A minimised window is sent nothing, but the text is kept so that it can still be read back.
    ShowMessage("hidden", "");
    EXPECT_TRUE(frontEnd.messages.empty());
    EXPECT_EQ(MessageLineText(), "hidden");
    frontEnd.minimised = false;
    ShowMoveError("Illegal move");
    EXPECT_TRUE(MoveErrorShown());
    EXPECT_EQ(frontEnd.LastMessage(), "Illegal move");
    // An empty message is enough to clear the mark that ShowMoveError set.
    ShowMessage("", "");
    EXPECT_FALSE(MoveErrorShown());
}

TEST_F(ServicesTest, MoveErrorUsesABoxWhenAskedAndForgetsTheHighlight) {
    SetLastMoveHighlight(4, 1, 4, 3);
    appSettings.popupMoveErrors = true;
    ShowMoveError("It is White's turn");
    ASSERT_EQ(frontEnd.errors.size(), 1u);
    EXPECT_EQ(frontEnd.errors[0], "It is White's turn");
    // The mark belongs to an error on the message line, so it stays off when the error went to a
    // box.
    EXPECT_FALSE(MoveErrorShown());
    // A fromX of -1 stands for no highlighted move; the highlight set above is dropped together
    // with the refused move.
    EXPECT_EQ(LastMoveHighlight().fromX, -1);
}

TEST(ErrorText, SystemTextThenSocketTableThenTheNumber) {
    // Code 0 means that there is no code to explain, so the message stands alone. Otherwise the
    // system's text is preferred, then the socket table, and a code known to neither is shown as a
    // number, negative ones included.
    EXPECT_EQ(ErrorBoxText("Could not connect", 0), "Could not connect");
    EXPECT_EQ(ErrorBoxText("Can't open", ENOENT), "Can't open:\nNo such file or directory");
    EXPECT_EQ(ErrorBoxText("Could not connect", 10061), "Could not connect:\nConnection refused");
    EXPECT_EQ(ErrorBoxText("Oops", 98765), "Oops:\nError code 98765");
    EXPECT_EQ(ErrorBoxText("Oops", -3), "Oops:\nError code -3");
}

TEST_F(ServicesTest, ErrorBeepsAndAppendsTheCodeText) {
    ShowError("Error writing", EPIPE);
    ASSERT_EQ(frontEnd.errors.size(), 1u);
    EXPECT_EQ(frontEnd.errors[0], "Error writing:\nBroken pipe");
    EXPECT_EQ(frontEnd.beeps, 1);
}

struct FatalCase {
    int status;
    bool popup;
    std::string shown;
};

TEST_F(ServicesTest, FatalErrorCaptionFollowsTheStatusAndTheProgramEnds) {
    const FatalCase cases[] = {
        {1, true, "Fatal Error: Bad game file"},
        {2, true, "Fatal Error: Bad game file"},
        {0, true, "Exiting: Bad game file"},
        {0, false, ""},
    };
    for (const FatalCase& c : cases) {
        // Reset first and set the option afterwards, so that the reset cannot overwrite the case's
        // own value. The recorded boxes are cleared too, or a case that shows nothing would find
        // the box of the case before it.
        test::ResetBackEndState();
        appSettings.popupExitMessage = c.popup;
        frontEnd.fatals.clear();
        try {
            ShowFatalError("Bad game file", 0, c.status);
            // Reached if the call returns, which must not happen: callers rely on a fatal error
            // not coming back.
            ADD_FAILURE() << "the program went on";
        } catch (const test::ProgramEnded& end) {
            EXPECT_EQ(end.status, c.status);
        }
        // Any status other than 0 among the cases gives "Fatal Error", and 0 gives "Exiting". With
        // the option off, as in the last case, no box appears but the program still ends with its
        // status.
        EXPECT_EQ(frontEnd.fatals.empty() ? "" : frontEnd.fatals.back(), c.shown);
    }
}

TEST_F(ServicesTest, FatalArgumentErrorJoinsMessageAndArgumentWithStatusTwo) {
    try {
        FatalArgumentError("Unrecognized argument", "-foo");
        ADD_FAILURE();
    } catch (const test::ProgramEnded& end) {
        EXPECT_EQ(end.status, 2);
    }
    EXPECT_EQ(frontEnd.fatals.back(), "Fatal Error: Unrecognized argument -foo");
}

// The settings pile up from step to step, so the order shows which one wins: a given title, then
// the serial port over the server's host, the host over the missing engine, and that over the
// engine's name.
TEST_F(ServicesTest, TitleRules) {
    ShowTitle("Kasparov vs. Deep Blue");
    EXPECT_EQ(frontEnd.titles.back(), "Kasparov vs. Deep Blue");
    firstEngine.displayName = "phalanx";
    ShowTitle("");
    EXPECT_EQ(frontEnd.titles.back(), "Pavlor: phalanx");
    appSettings.noChessProgram = true;
    ShowTitle("");
    EXPECT_EQ(frontEnd.titles.back(), "Pavlor");
    appSettings.internetChessServerMode = true;
    appSettings.internetChessServerHost = "freechess.org";
    ShowTitle("");
    EXPECT_EQ(frontEnd.titles.back(), "Pavlor: freechess.org");
    appSettings.internetChessServerCommPort = "ttyS0";
    ShowTitle("");
    EXPECT_EQ(frontEnd.titles.back(), "Pavlor: ICS");
}

TEST_F(ServicesTest, ShortTitlesOnlyOnTheSmallBoardSizes) {
    // The pairs 3 and 4, and 6 and 7, are the edges: sizes up to 3 are mini and compact, 4 to 6
    // are compact, and from 7 on neither holds. Size -1 must not pass as a small board.
    const struct {
        int size;
        bool compact, mini;
    } cases[] = {
        {-1, false, false},  // no board on screen
        {0, true, true},    {3, true, true},    {4, true, false},   {6, true, false},
        {7, false, false},  {17, false, false}, {18, false, false},
    };
    for (const auto& c : cases) {
        // CompactTitles takes no size and has to get it from the front end, unlike the two layout
        // functions.
        frontEnd.boardSize = c.size;
        EXPECT_EQ(CompactLayout(c.size), c.compact) << c.size;
        EXPECT_EQ(MiniLayout(c.size), c.mini) << c.size;
        EXPECT_EQ(CompactTitles(), c.compact) << c.size;
    }
}

TEST_F(ServicesTest, UserAndHostNamesComeFromTheFrontEndCutToTheirBuffers) {
    frontEnd.systemUserName = "kasparov";
    frontEnd.systemHostName = "deep-blue";
    EXPECT_STREQ(LocalUserName(), "kasparov");
    EXPECT_STREQ(LocalHostName(), "deep-blue");
    // Both names are cut to 512 characters; 513 tests the first length that is too long.
    frontEnd.systemUserName = std::string(600, 'u');
    frontEnd.systemHostName = std::string(513, 'h');
    EXPECT_EQ(std::string(LocalUserName()), std::string(512, 'u'));
    EXPECT_EQ(std::string(LocalHostName()), std::string(512, 'h'));
    // Without the front end's help the system is asked; something is always given.
    frontEnd.systemUserName.clear();
    frontEnd.systemHostName.clear();
    EXPECT_STRNE(LocalUserName(), "");
    EXPECT_STRNE(LocalHostName(), "");
}

TEST_F(ServicesTest, RedrawWithoutABoardDrawsNothingAndFlipForcesAFullDrawing) {
    // No board has been given yet, so there is nothing to draw. After the next call a null board
    // means the one shown last, which gives the second of the two drawings.
    RedrawBoard(false, nullptr);
    EXPECT_EQ(frontEnd.redraws, 0);
    EXPECT_EQ(DisplayedBoard(), nullptr);
    RedrawBoard(false, &standardStartPosition);
    RedrawBoard(false, nullptr);
    EXPECT_EQ(frontEnd.redraws, 2);
    EXPECT_TRUE(BoardsEqual(frontEnd.lastBoard, standardStartPosition));
}

TEST_F(ServicesTest, ClockIconFollowsTheHighlightedClock) {
    ShowWhiteClock(1000, true);
    EXPECT_TRUE(frontEnd.icons.empty());  // White's icon is the first one
    // The icon changes once, to Black's. The repeated call and the White clock without highlight
    // add no entry.
    ShowBlackClock(1000, true);
    ShowBlackClock(900, true);
    ShowWhiteClock(800, false);
    ASSERT_EQ(frontEnd.icons.size(), 1u);
    EXPECT_FALSE(frontEnd.icons[0]);
}

TEST_F(ServicesTest, QuestionReplyIsPrefixBlankTextAndNewline) {
    frontEnd.answerQuestions = true;
    frontEnd.answer = "hello there";
    // The prefix and the answer are joined with one blank, and an empty prefix adds no blank. A
    // cancelled question sends nothing, which is why two entries are expected after three
    // questions.
    PromptForReply("Question", "Your answer?", "tell mike", nullptr);
    PromptForReply("Direct Command", "Send to chess program:", "", nullptr);
    frontEnd.answerQuestions = false;
    PromptForReply("Question", "Cancelled?", "tell mike", nullptr);
    ASSERT_EQ(frontEnd.icsOutput.size(), 2u);
    EXPECT_EQ(frontEnd.icsOutput[0], "tell mike hello there\n");
    EXPECT_EQ(frontEnd.icsOutput[1], "hello there\n");
    frontEnd.answerQuestions = true;
    frontEnd.answer = std::string(700, 'x');
    PromptForReply("Question", "Long?", "", nullptr);
    // The long answer is cut to 510 characters so that the newline still fits into 511; without it
    // the server would not see a finished line.
    EXPECT_EQ(frontEnd.icsOutput.back().size(), 511u);
    EXPECT_EQ(frontEnd.icsOutput.back().back(), '\n');
}

TEST_F(ServicesTest, TypedTextHidingIsRemembered) {
    HideTypedText();
    EXPECT_TRUE(TypedTextHidden());
    ShowTypedText();
    EXPECT_FALSE(TypedTextHidden());
}

}  // namespace
}  // namespace pavlor
