/*
 * Brings the program's global state to a known start for each test, and gives the tests helpers
 * for files and for reading the current game. SetUp resets the settings, the controller, the
 * scanner, the loaders and the tags, then makes a scratch directory of its own for the test;
 * TearDown resets both loaders before it deletes that directory. Moves and GameSnapshot::Take read
 * the global record as it stands, so they must run before another load replaces it. A snapshot
 * copies what it reads and can therefore be compared with a later one.
 */
#include "records_fixture.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <ostream>

#include "chess/scanner.h"
#include "clocks/clocks.h"
#include "controller/game_end.h"
#include "controller/game_record.h"
#include "controller/modes.h"
#include "controller/navigation.h"
#include "engines/engine_output.h"
#include "records/game_list.h"
#include "records/game_list_window.h"
#include "records/game_loader.h"
#include "records/game_tags.h"
#include "records/position_loader.h"
#include "records/tags_window.h"
#include "settings/app_settings.h"

namespace pavlor::test {

void RecordsTest::SetUp() {
    ResetSettings();
    // These follow ResetSettings, which would overwrite them.
    appSettings.noChessProgram = true;
    appSettings.timeDelay = 0;
    ResetControllerForTest();
    ResetGameEndForTest();
    ResetNavigationForTest();
    ResetModesForTest();
    ResetScanner();
    ResetClocks();
    ResetEngineOutput();
    ResetGameLoaderForTest();
    ResetPositionLoaderForTest();
    ClearGameList();
    InitGameTags(currentTags);
    tagsWindow = TagsWindowState{};
    gameListWindow = GameListWindowState{};
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pavlor-records-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string
    // and holds the real path afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch = pattern;
}

void RecordsTest::TearDown() {
    ResetGameLoaderForTest();
    ResetPositionLoaderForTest();
    // With an error code, remove_all reports failure there instead of throwing out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

std::string RecordsTest::Fixture(const std::string& name) {
    return std::string(PAVLOR_FIXTURES_DIR) + "/records/" + name;
}

std::string RecordsTest::Corpus(const std::string& name) {
    return std::string(PAVLOR_CORPUS_DIR) + "/" + name;
}

std::string RecordsTest::ScratchPath(const std::string& name) const {
    return (scratch / name).string();
}

std::string RecordsTest::WriteScratch(const std::string& name, const std::string& contents) {
    std::string path = ScratchPath(name);
    // The temporary stream is destroyed at the end of the statement, so the contents are in the
    // file before the path is returned.
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

std::string RecordsTest::ReadWhole(const std::string& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::vector<std::string> RecordsTest::Moves() {
    std::vector<std::string> moves;
    // The move at a ply leads to the next ply, so forwardMost itself has none.
    for (int ply = gameRecord.backwardMost; ply < gameRecord.forwardMost; ++ply) {
        std::string text = MoveTextAt(ply);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        moves.push_back(text);
    }
    return moves;
}

std::string RecordsTest::MovesLine() {
    std::string line;
    for (const std::string& move : Moves()) line += (line.empty() ? "" : " ") + move;
    return line;
}

bool RecordsTest::Load(const std::string& path, int number) {
    return OpenAndLoadGame(path.c_str(), number, "test", false);
}

GameSnapshot GameSnapshot::Take() {
    GameSnapshot game;
    game.moves = RecordsTest::Moves();
    // Unlike the moves, this includes forwardMost: comments belong to positions, and three moves
    // have four of them.
    for (int ply = gameRecord.backwardMost; ply <= gameRecord.forwardMost; ++ply)
        game.comments.push_back(gameRecord.comments[ply]);
    game.tags = TagsText(currentTags);
    game.result = currentTags.result;
    // Missing details and empty ones compare as equal.
    game.details = currentTags.resultDetails.value_or("");
    game.start = gameRecord.positions[gameRecord.backwardMost];
    game.backwardMost = gameRecord.backwardMost;
    return game;
}

void PrintTo(const GameSnapshot& game, std::ostream* out) {
    *out << "start at " << game.backwardMost << ", result " << game.result << " {" << game.details
         << "}\n"
         << game.tags << "moves:";
    for (const auto& move : game.moves) *out << ' ' << move;
    *out << "\ncomments:";
    for (const auto& comment : game.comments) *out << " [" << comment << "]";
}

}  // namespace pavlor::test
