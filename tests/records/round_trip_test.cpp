// Load, save, load again: the same moves, tags, comments, result and start position, for every
// notation the loader reads and for the real games of the corpus.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

#include "controller/game_record.h"
#include "records/game_list.h"
#include "records/game_loader.h"
#include "records/game_writer.h"
#include "records_fixture.h"
#include "settings/app_settings.h"
#include "support/corpus.h"

namespace pavlor::test {
namespace {

class RoundTripTest : public RecordsTest {
  protected:
    // Every game of path through the game list, each appended to copy when one is given.
    std::vector<GameSnapshot> LoadAll(const std::string& path, const std::string& copy = "") {
        std::vector<GameSnapshot> games;
        std::FILE* file = std::fopen(path.c_str(), "rb");
        EXPECT_NE(file, nullptr) << path;
        if (!file) return games;
        EXPECT_EQ(BuildGameList(file), 0);
        size_t count = gameListEntries.size();
        for (size_t i = 0; i < count; ++i) {
            // Errors are counted from here, so one left by an earlier game is not blamed on this
            // one.
            size_t errors = ui.errors.size();
            bool loaded = LoadGame(file, static_cast<int>(i) + 1, "round trip", true);
            EXPECT_TRUE(loaded && ui.errors.size() == errors)
                << path << " game " << i + 1 << ": " << LastError();
            // Taken before the save, so it shows the game as loaded.
            games.push_back(GameSnapshot::Take());
            if (!copy.empty()) {
                EXPECT_TRUE(SaveGameToPath(copy.c_str(), true)) << LastError();
            }
        }
        // When there are games, the stream has been handed to LoadGame and is not closed here.
        // With none, nobody else has received it.
        if (count == 0) std::fclose(file);
        return games;
    }

    void CorpusRoundTrip(const char* name) {
        std::string copy = ScratchPath(std::string("copy-") + name);
        std::vector<GameSnapshot> games = LoadAll(Corpus(name), copy);
        ASSERT_FALSE(games.empty()) << name;
        std::vector<GameSnapshot> again = LoadAll(copy);
        // Must stop here on a mismatch, because the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(again.size(), games.size()) << name;
        int different = 0;
        // Three differing games are enough to report; a general fault would otherwise print the
        // whole corpus.
        for (size_t i = 0; i < games.size() && different < 3; ++i) {
            if (again[i] == games[i]) continue;
            ++different;
            ADD_FAILURE() << name << " game " << i + 1 << " differs:\n"
                          << ::testing::PrintToString(games[i]) << "\nagain:\n"
                          << ::testing::PrintToString(again[i]);
        }
    }

    // Saves the game now in the record, loads it back and compares.
    void SaveAndCompare(const GameSnapshot& loaded, bool oldStyle, const std::string& what) {
        appSettings.oldSaveStyle = oldStyle;
        std::string path = ScratchPath(oldStyle ? "again.gam" : "again.pgn");
        // Replacing keeps a single game in the file, so the load below needs no number.
        ASSERT_TRUE(SaveGameToPath(path.c_str(), false)) << LastError();
        ASSERT_TRUE(Load(path)) << what << ": " << LastError();
        GameSnapshot again = GameSnapshot::Take();
        // With the tags made equal, the comparison still covers moves, comments, result, details
        // and start.
        if (oldStyle) again.tags = loaded.tags;  // the old style keeps only the players
        EXPECT_EQ(again, loaded) << what << (oldStyle ? " (old style)" : " (PGN)") << "\n"
                                 << ReadWhole(path);
        appSettings.oldSaveStyle = false;
    }
};

struct FixtureGame {
    const char* file;
    int number;
};
void PrintTo(const FixtureGame& c, std::ostream* out) {
    *out << c.file << " game " << c.number;
}

class FixtureRoundTrip : public RoundTripTest, public ::testing::WithParamInterface<FixtureGame> {};

TEST_P(FixtureRoundTrip, KeepsTheGame) {
    std::string what = std::string(GetParam().file) + " " + std::to_string(GetParam().number);
    for (bool oldStyle : {false, true}) {
        // Loaded afresh for each style, because SaveAndCompare leaves its own reloaded copy in the
        // record.
        ASSERT_TRUE(Load(Fixture(GetParam().file), GetParam().number)) << LastError();
        ASSERT_TRUE(ui.errors.empty()) << what << ": " << LastError();
        GameSnapshot loaded = GameSnapshot::Take();
        // Two games without moves would agree too easily, so each fixture must supply some.
        ASSERT_FALSE(loaded.moves.empty()) << what;
        SaveAndCompare(loaded, oldStyle, what);
        EXPECT_TRUE(ui.errors.empty()) << LastError();
    }
}

// The list mixes PGN, bare moves, mail and listing texts, old-style files, set-up starts and piece
// drops, and each goes through both styles.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, FixtureRoundTrip,
    ::testing::Values(FixtureGame{"three_games.pgn", 1}, FixtureGame{"three_games.pgn", 2},
                      FixtureGame{"three_games.pgn", 3}, FixtureGame{"crlf.pgn", 1},
                      FixtureGame{"bare_moves.pgn", 2}, FixtureGame{"mail.txt", 1},
                      FixtureGame{"listing.txt", 1}, FixtureGame{"old_style.gam", 1},
                      FixtureGame{"old_style.gam", 2}, FixtureGame{"black_first.pgn", 1},
                      FixtureGame{"diagram.pgn", 1}, FixtureGame{"mate_no_result.pgn", 1},
                      FixtureGame{"drops.pgn", 1}, FixtureGame{"escaped_tags.pgn", 1}),
    [](const auto& param) {
        return CaseName(std::string(param.param.file) + " " + std::to_string(param.param.number),
                        param.index);
    });

TEST_F(RoundTripTest, EveryHumanGameOfTheCorpus) {
    PAVLOR_SKIP_WITHOUT_CORPUS();
    // Snapshots of all the games are held at once, then compared with the games read back from a
    // single appended copy.
    CorpusRoundTrip("games.pgn");
}

TEST_F(RoundTripTest, EveryEngineGameOfTheCorpus) {
    PAVLOR_SKIP_WITHOUT_CORPUS();
    CorpusRoundTrip("engine-games.pgn");
}

}  // namespace
}  // namespace pavlor::test

#include <filesystem>

namespace pavlor::test {
namespace {

bool AcceptedMessage(const std::string& error) {
    for (const char* start : {"Illegal move: ", "Ambiguous move: ", "Bad FEN position in file",
                              "Game not found in file"})
        if (error.rfind(start, 0) == 0) return true;
    return false;
}

// A file may fail to load, but only with one of the known messages, and never without one.
TEST_F(RoundTripTest, EveryQuirkLoadsOrGetsItsMessage) {
    PAVLOR_SKIP_WITHOUT_CORPUS();
    for (const auto& entry : std::filesystem::directory_iterator(Corpus("quirks"))) {
        std::string path = entry.path().string();
        std::FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(BuildGameList(file), 0);
        int games = static_cast<int>(gameListEntries.size());
        // Load opens the file again by its path, so this stream is finished with when the list is
        // empty.
        if (games == 0) std::fclose(file);
        // A file in which the list finds no game is still tried once, as number 1.
        for (int number = 1; number <= std::max(games, 1); ++number) {
            // Cleared for each game, so that the check for a silent failure sees only this game's
            // messages.
            ui.errors.clear();
            bool ok = games ? LoadGame(file, number, "quirk", true) : Load(path);
            for (const std::string& error : ui.errors)
                EXPECT_TRUE(AcceptedMessage(error)) << path << " " << number << ": " << error;
            EXPECT_TRUE(ok || !ui.errors.empty()) << path << " " << number << " failed silently";
        }
    }
}

}  // namespace
}  // namespace pavlor::test
