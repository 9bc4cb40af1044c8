// What the game-file tests share: a clean program state, a recording front end, the fixture files
// and a scratch directory for files written by the tests.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "chess/types.h"
#include "support/case_name.h"
#include "support/recording_front_end.h"

namespace pavlor::test {

class RecordsTest : public ::testing::Test {
  public:
    // The record's moves as coordinate texts, backwardMost to forwardMost.
    static std::vector<std::string> Moves();
    static std::string MovesLine();

  protected:
    void SetUp() override;
    void TearDown() override;

    static std::string Fixture(const std::string& name);
    static std::string Corpus(const std::string& name);
    std::string WriteScratch(const std::string& name, const std::string& contents);
    std::string ScratchPath(const std::string& name) const;
    static std::string ReadWhole(const std::string& path);

    bool Load(const std::string& path, int number = 1);
    std::string LastError() const { return ui.errors.empty() ? "" : ui.errors.back(); }

    RecordingFrontEnd ui;
    std::filesystem::path scratch;
};

// The parts of a loaded game that a save and a load again must keep.
struct GameSnapshot {
    std::vector<std::string> moves;
    std::vector<std::string> comments;
    std::string tags;
    MoveKind result = ResultUnfinished;
    std::string details;
    BoardSquares start{};
    int backwardMost = 0;

    static GameSnapshot Take();
    bool operator==(const GameSnapshot&) const = default;
};
void PrintTo(const GameSnapshot& game, std::ostream* out);

}  // namespace pavlor::test
