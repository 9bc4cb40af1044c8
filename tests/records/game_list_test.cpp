// Indexing multi-game files: one entry per game at its start, with the game's tags.
#include "records/game_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <utility>

#include "chess/scanner.h"
#include "controller/game_record.h"
#include "frontend/debug_log.h"
#include "records/game_loader.h"
#include "records_fixture.h"
#include "settings/app_settings.h"

namespace pavlor::test {
namespace {

// Builds the index of a game file and checks the global list it fills: one entry per game, with
// number, byte offset and tags. Build opens the file and keeps it in the fixture, so that a test
// can look at the file position afterwards or load games through the same stream. Offsets are
// checked against the text of the file read separately, and entries are also checked by loading
// each game and comparing it with the one found by counting.
class GameListTest : public RecordsTest {
  protected:
    void TearDown() override {
        // Whoever hands the file to another owner must set the member to null first, or it would
        // be closed twice.
        if (file) std::fclose(file);
        RecordsTest::TearDown();
    }
    int Build(const std::string& path) {
        // Closing the earlier file lets a test build several lists in a row.
        if (file) std::fclose(file);
        file = std::fopen(path.c_str(), "rb");
        EXPECT_NE(file, nullptr) << path;
        return BuildGameList(file);
    }
    // The text of the file from an entry's offset, white space skipped.
    static std::string TextAt(const std::string& text, long offset) {
        // An offset may point at the white space before a game: for "\n\n1. e4" and offset 0,
        // start is 2 and the result "1. e4". If only white space is left, the result is empty.
        size_t start = text.find_first_not_of(" \t\r\n", static_cast<size_t>(offset));
        return start == std::string::npos ? "" : text.substr(start);
    }
    std::FILE* file = nullptr;
};

struct IndexCase {
    const char* file;
    std::vector<std::string> starts;  // what each game's entry points at
};
// GoogleTest finds this by argument-dependent lookup and prints the file name for a failing case
// instead of the struct's raw bytes.
void PrintTo(const IndexCase& c, std::ostream* out) {
    *out << c.file;
}

class IndexesFile : public GameListTest, public ::testing::WithParamInterface<IndexCase> {};

TEST_P(IndexesFile, OneEntryPerGameAtItsStart) {
    std::string path = Fixture(GetParam().file);
    ASSERT_EQ(Build(path), 0);
    std::string text = ReadWhole(path);
    // This must stop the test on a mismatch, because the loop uses the entry index for starts as
    // well.
    ASSERT_EQ(gameListEntries.size(), GetParam().starts.size());
    for (size_t i = 0; i < gameListEntries.size(); ++i) {
        EXPECT_EQ(gameListEntries[i].number, static_cast<int>(i) + 1);
        std::string at = TextAt(text, gameListEntries[i].offset);
        // Only as many characters as the expected start has are compared, so the table can hold
        // short prefixes.
        EXPECT_EQ(at.substr(0, GetParam().starts[i].size()), GetParam().starts[i]) << i;
    }
    EXPECT_EQ(std::ftell(file), 0L) << "the file is rewound";
    EXPECT_FALSE(skipMoveAnalysis) << "moves are analysed again after indexing";
}

INSTANTIATE_TEST_SUITE_P(
    Files, IndexesFile,
    ::testing::Values(IndexCase{"three_games.pgn",
                                {"[Event \"Fir", "[Event \"Sec", "[Event \"?\"]"}},
                      IndexCase{"bare_moves.pgn", {"1. e4 e5 2. ", "1. d4 Nf6 2.", "1. c4 e5 *"}},
                      IndexCase{"old_style.gam", {"# Pavlor gam", "# Pavlor gam"}},
                      IndexCase{"listing.txt", {"Zim Chess ga"}},
                      IndexCase{"mail.txt", {"1. e4 c5 2. "}}),
    [](const auto& param) { return CaseName(param.param.file, param.index); });

TEST_F(GameListTest, EntriesCarryTheirGamesTags) {
    ASSERT_EQ(Build(Fixture("three_games.pgn")), 0);
    ASSERT_EQ(gameListEntries.size(), 3u);
    EXPECT_EQ(GameListRowText(1, gameListEntries[0].info),
              "1. First \\\\ escaped, Alpha, A.-Beta, 1-0, 2001.01.01");
    // The third game's Event is "?", and its row shows the site, "Internet", instead.
    EXPECT_EQ(GameListRowText(3, gameListEntries[2].info),
              "3. Internet, Epsilon-Zeta, 1/2-1/2, 2003.03.03");
    EXPECT_EQ(gameListEntries[1].info.whiteRating, 1850);
    ASSERT_NE(GameListEntry(2), nullptr);
    // Entries are looked up from 0, while game numbers start at 1: index 2 is the third and last
    // game, 3 is already outside.
    EXPECT_EQ(GameListEntry(3), nullptr);
    EXPECT_EQ(GameListEntry(-1), nullptr);
}

TEST_F(GameListTest, TagsSeparatedByCommentsAreOneGame) {
    std::string path = WriteScratch(
        "split.pgn", "[White \"A\"]\n{a remark}\n; another\n[Black \"B\"]\n\n1. e4 e5 *\n");
    ASSERT_EQ(Build(path), 0);
    ASSERT_EQ(gameListEntries.size(), 1u);
    // The Black tag follows both comments, so finding it here shows that they did not split the
    // game.
    EXPECT_EQ(gameListEntries[0].info.black.value_or(""), "B");
}

TEST_F(GameListTest, AFileWithoutGamesGivesAnEmptyList) {
    // This leaves three entries behind, so the empty list below also proves that a new build
    // discards the old one.
    ASSERT_EQ(Build(Fixture("three_games.pgn")), 0);
    ASSERT_EQ(Build(WriteScratch("none.txt", "just some words, no games at all\n")), 0);
    EXPECT_TRUE(gameListEntries.empty());
}

TEST_F(GameListTest, EveryEntryLoadsTheGameCountingWouldLoad) {
    for (const char* name : {"three_games.pgn", "bare_moves.pgn", "old_style.gam"}) {
        std::string path = Fixture(name);
        std::vector<GameSnapshot> counted;
        // The loop ends at the first number that fails to load: with three games, 1 to 3 are
        // stored and 4 stops it.
        for (int number = 1; Load(path, number); ++number) counted.push_back(GameSnapshot::Take());
        // This tells running out of games from any other failure, which would have cut the count
        // short.
        ASSERT_EQ(LastError(), "Game not found in file");
        ui.errors.clear();
        ASSERT_EQ(Build(path), 0);
        ASSERT_EQ(gameListEntries.size(), counted.size()) << name;
        // With the member null, neither the next Build nor TearDown closes the stream the loader
        // is using.
        std::FILE* listed = std::exchange(file, nullptr);  // the loader keeps it from now on
        for (size_t i = 0; i < counted.size(); ++i) {
            int number = static_cast<int>(i) + 1;
            ASSERT_TRUE(LoadGame(listed, number, name, true)) << name << " " << number;
            EXPECT_EQ(GameSnapshot::Take(), counted[i]) << name << " " << number;
        }
    }
    EXPECT_TRUE(ui.errors.empty()) << LastError();
}

TEST_F(GameListTest, DebugModeLogsEachEntryWithItsTags) {
    std::string log = ScratchPath("debug.log");
    appSettings.debugMode = true;
    OpenDebugLog(log.c_str());
    ASSERT_EQ(Build(Fixture("three_games.pgn")), 0);
    // The log is closed before it is read, so that buffered output has reached the file.
    CloseDebugLog();
    appSettings.debugMode = false;
    std::string text = ReadWhole(log);
    std::string second = "Parsed game number 2, offset " +
                         std::to_string(gameListEntries[1].offset) + ":\n[Event \"Second\"]\n";
    EXPECT_NE(text.find(second), std::string::npos) << text;
}

}  // namespace
}  // namespace pavlor::test
