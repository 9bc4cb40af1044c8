// PGN tag pairs: reading one tag, the tag block in its fixed order, re-reading an edited block.
#include <gtest/gtest.h>

#include <ostream>

#include "controller/game_record.h"
#include "records/clipboard.h"
#include "records/game_list.h"
#include "records/game_tags.h"
#include "records_fixture.h"

namespace pavlor::test {
namespace {

// The whole text of a record with nothing set: unknown fields show "?", but Round shows "-" and
// Result "*". Tests compare against all of it, so one extra or missing line fails them.
const char* EmptyBlock =
    "[Event \"?\"]\n[Site \"?\"]\n[Date \"?\"]\n[Round \"-\"]\n[White \"?\"]\n"
    "[Black \"?\"]\n[Result \"*\"]\n";

// Reads the tags in order into one record, as a file would deliver them. A nonzero return fails
// the test and names the tag, but the tags after it are still read.
GameTags Read(std::initializer_list<const char*> tags) {
    GameTags info;
    for (const char* tag : tags) EXPECT_EQ(ReadPgnTag(tag, info), 0) << tag;
    return info;
}

TEST(TagBlock, NothingSetWritesTheSevenDefaults) {
    EXPECT_EQ(TagsText(GameTags{}), EmptyBlock);
}

TEST(TagBlock, FixedTagsComeFirstThenTheOthersInTheOrderRead) {
    // BlackElo is read sixth yet comes straight after Result, because it has a fixed place; ECO,
    // read first, only follows it. ECO, TimeControl and PlyCount keep the order they were read in.
    GameTags info =
        Read({"[ECO \"C20\"]", "[Black \"B\"]", "[TimeControl \"40/7200\"]", "[White \"W\"]",
              "[Result \"0-1\"]", "[BlackElo \"2100\"]", "[PlyCount \"3\"]"});
    EXPECT_EQ(TagsText(info),
              "[Event \"?\"]\n[Site \"?\"]\n[Date \"?\"]\n[Round \"-\"]\n[White \"W\"]\n"
              "[Black \"B\"]\n[Result \"0-1\"]\n[BlackElo \"2100\"]\n[ECO \"C20\"]\n"
              "[TimeControl \"40/7200\"]\n[PlyCount \"3\"]\n");
}

struct TagCase {
    const char* tag;
    const char* expectedLine;  // the line the tag comes back as, or "" for none
};
// googletest finds this by argument lookup and shows the tag in failure messages; without it the
// struct would be printed as raw bytes.
void PrintTo(const TagCase& c, std::ostream* out) {
    *out << c.tag;
}

class ReadPgnTagCase : public ::testing::TestWithParam<TagCase> {};

TEST_P(ReadPgnTagCase, ComesBackAsExpected) {
    GameTags info = Read({GetParam().tag});
    std::string block = TagsText(info);
    std::string line = GetParam().expectedLine;
    // An empty expected line demands that the tag leave no trace at all, so the whole block has to
    // equal the defaults.
    if (line.empty()) {
        EXPECT_EQ(block, EmptyBlock);
    } else {
        // The added line end makes sure that nothing follows the closing bracket.
        EXPECT_NE(block.find(line + "\n"), std::string::npos) << block;
    }
}

// The cases fix these rules: tag names match in any case; a result must match exactly, so "1-0 "
// with its trailing space becomes "*"; a rating takes the leading digits, so "2300abc" gives 2300
// and "?" gives 0, while -5 writes no line. An empty Event stays empty instead of turning into
// "?", and doubled backslashes come back doubled.
INSTANTIATE_TEST_SUITE_P(
    Tags, ReadPgnTagCase,
    ::testing::Values(TagCase{"[result \"1-0\"]", "[Result \"1-0\"]"},
                      TagCase{"[Result \"1-0 \"]", "[Result \"*\"]"},
                      TagCase{"[Result \"1/2-1/2\"]", "[Result \"1/2-1/2\"]"},
                      TagCase{"[WhiteUSCF \"1850\"]", "[WhiteElo \"1850\"]"},
                      TagCase{"[BlackElo \"2300abc\"]", "[BlackElo \"2300\"]"},
                      TagCase{"[WhiteElo \"?\"]", "[WhiteElo \"0\"]"},
                      TagCase{"[WhiteElo \"-5\"]", ""},
                      TagCase{"[Variant \"wild/0\"]", "[Variant \"wildcastle\"]"},
                      TagCase{"[Event \"\"]", "[Event \"\"]"}, TagCase{"[SetUp \"1\"]", ""},
                      TagCase{"[ Site  \"Spaced\" ]", "[Site \"Spaced\"]"},
                      TagCase{"[Event\"Tight\"]", "[Event \"Tight\"]"},
                      TagCase{"[Annotator \"A \\\\ B\"]", "[Annotator \"A \\\\ B\"]"}),
    [](const auto& param) { return CaseName(param.param.tag, param.index); });

TEST(ReadPgnTag, FenIsKeptForTheLoaderButNotWrittenInTheBlock) {
    GameTags info = Read({"[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]"});
    // Stops here when no FEN was kept, since the next line dereferences the optional.
    ASSERT_TRUE(info.fen);
    EXPECT_EQ(*info.fen, "8/8/8/8/8/8/8/8 w - - 0 1");
    EXPECT_EQ(TagsText(info), EmptyBlock);
}

TEST(ReadPgnTag, ALaterValueReplacesAnEarlierOne) {
    // The second tag is in lower case, so this also shows that both spellings reach the same
    // field.
    GameTags info = Read({"[White \"First\"]", "[white \"Second\"]"});
    EXPECT_EQ(info.white.value_or(""), "Second");
}

TEST(TagBlock, AThousandOtherTagsAreAllKept) {
    GameTags info;
    for (int i = 0; i < 1000; ++i) {
        // Each tag is about 50 characters long, so the block grows to some 50 KB and a small fixed
        // buffer on the way would show up.
        std::string tag = "[Extra" + std::to_string(i) + " \"" + std::string(40, 'x') + "\"]";
        ASSERT_EQ(ReadPgnTag(tag.c_str(), info), 0);
    }
    std::string block = SaveTagsText(info);
    EXPECT_NE(block.find("[Extra0 \""), std::string::npos);
    // The last tag is checked with its full value and line end, which a block cut short would
    // lack.
    EXPECT_NE(block.find("[Extra999 \"" + std::string(40, 'x') + "\"]\n"), std::string::npos);
}

TEST(ResultText, NamesEveryResult) {
    EXPECT_STREQ(ResultText(ResultWhiteWins), "1-0");
    EXPECT_STREQ(ResultText(ResultBlackWins), "0-1");
    EXPECT_STREQ(ResultText(ResultDraw), "1/2-1/2");
    EXPECT_STREQ(ResultText(ResultUnfinished), "*");
    // A value that is no game result falls back to the text of an unfinished game.
    EXPECT_STREQ(ResultText(PlainMove), "*");
}

class ParseTagsTextTest : public RecordsTest {};

TEST_F(ParseTagsTextTest, RebuildsTheRecordFromTheEditedTextAlone) {
    GameTags info = Read({"[White \"Old\"]", "[ECO \"A00\"]", "[Annotator \"Gone\"]"});
    // Annotator is missing from the edited text and must vanish, although the record held it
    // before. The loose words and the brace comment between the tags are skipped without an error.
    std::string edited = "[White \"New\"] [ECO \"A00\"] some words {a comment} [Result \"1-0\"]";
    ASSERT_EQ(ParseTagsText(edited.c_str(), info), 0);
    EXPECT_EQ(info.white.value_or(""), "New");
    EXPECT_EQ(info.result, ResultWhiteWins);
    ASSERT_TRUE(info.resultDetails);
    // A decided result sets the details to an empty string, which differs from the unset details
    // of an unfinished game.
    EXPECT_EQ(*info.resultDetails, "");
    EXPECT_EQ(info.otherTags.value_or(""), "[ECO \"A00\"]\n");
}

TEST_F(ParseTagsTextTest, AnUnfinishedResultHasNoDetails) {
    GameTags info;
    ASSERT_EQ(ParseTagsText("[Event \"E\"]", info), 0);
    EXPECT_FALSE(info.resultDetails);
}

TEST(GameListRowText, FallsBackToTheSiteAndToQuestionMarks) {
    // An Event of "?" counts as missing, so the Site takes its place in the row. The match below
    // has a real Event, and there the Site "X" does not appear.
    GameTags info =
        Read({"[Event \"?\"]", "[Site \"Internet\"]", "[White \"Smith\"]", "[Result \"1/2-1/2\"]"});
    EXPECT_EQ(GameListRowText(3, info), "3. Internet, Smith-?, 1/2-1/2, ?");
    EXPECT_EQ(GameListRowText(1, GameTags{}), "1. ?, ?-?, *, ?");
    GameTags match = Read({"[Event \"Match\"]", "[Site \"X\"]", "[White \"Smith\"]",
                           "[Black \"Jones\"]", "[Result \"1/2-1/2\"]", "[Date \"1999.09.03\"]"});
    EXPECT_EQ(GameListRowText(3, match), "3. Match, Smith-Jones, 1/2-1/2, 1999.09.03");
}

class CopyFenTest : public RecordsTest {};

TEST_F(CopyFenTest, CopiesTheDisplayedPosition) {
    // Puts the game back to the start, which is the position the expected FEN describes.
    ResetGameRecord(false);
    CopyFenToClipboard();
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(ui.clipboard, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}

class RefusingClipboard : public RecordingFrontEnd {
  public:
    // Reports failure for every copy, which drives the caller into its error path.
    bool SetClipboardText(std::string_view) override { return false; }
};

TEST_F(CopyFenTest, ARefusedCopyIsReported) {
    // The object is never passed on: constructing it has to be enough to make it the front end
    // that receives the copy and the error.
    RefusingClipboard refusing;
    CopyFenToClipboard();
    ASSERT_FALSE(refusing.errors.empty());
    EXPECT_EQ(refusing.errors.back(), "Unable to copy FEN to clipboard.");
}

}  // namespace
}  // namespace pavlor::test
