// Loading start positions from FEN files and old-style diagram files.
#include "records/position_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>

#include "controller/game_record.h"
#include "records/game_writer.h"
#include "records_fixture.h"
#include "settings/app_settings.h"

namespace pavlor::test {
namespace {

// Positions come from the fixture files by number. What was loaded is read back from the global
// record through Start, so a check must follow its load before the next one replaces the board.
class PositionLoaderTest : public RecordsTest {
  protected:
    bool LoadPosition(const std::string& file, int number) {
        std::string path = Fixture(file);
        return OpenAndLoadPosition(path.c_str(), number, "positions");
    }
    // Boards are indexed rank first, then file, both from zero: [0][4] is e1.
    static const BoardSquares& Start() { return gameRecord.positions[gameRecord.backwardMost]; }
};

struct PositionCase {
    const char* file;
    int number;
    bool blackToMove;
    // Zero-based, so 4 is the e-file.
    int whiteKingFile;  // on rank 1
    // What stands on a1, which tells some of the positions in a file apart.
    PieceCode a1;
};
void PrintTo(const PositionCase& c, std::ostream* out) {
    *out << c.file << " position " << c.number;
}

class LoadsPosition : public PositionLoaderTest,
                      public ::testing::WithParamInterface<PositionCase> {};

TEST_P(LoadsPosition, AsTheStartOfAnEmptyGame) {
    const PositionCase& c = GetParam();
    ASSERT_TRUE(LoadPosition(c.file, c.number)) << LastError();
    EXPECT_TRUE(ui.errors.empty()) << LastError();
    // A loaded position begins at ply 1 when Black is to move and at ply 0 otherwise. With no
    // moves yet, all three ply markers agree.
    int start = c.blackToMove ? 1 : 0;
    EXPECT_EQ(gameRecord.backwardMost, start);
    EXPECT_EQ(gameRecord.forwardMost, start);
    EXPECT_EQ(gameRecord.currentPly, start);
    EXPECT_EQ(Start()[0][c.whiteKingFile], WhiteKing);
    EXPECT_EQ(Start()[0][0], c.a1);
    EXPECT_EQ(MessageLineText(), c.blackToMove ? "Black to play" : "White to play");
    EXPECT_EQ(gameMode, ModeEditGame);
    EXPECT_TRUE(controller.fromSetupPosition);
}

// Number 0 is expected to give the same values as number 1 of the same file.
INSTANTIATE_TEST_SUITE_P(Files, LoadsPosition,
                         ::testing::Values(PositionCase{"positions.fen", 1, true, 4, WhiteRook},
                                           PositionCase{"positions.fen", 2, false, 4, EmptySquare},
                                           PositionCase{"positions.fen", 3, true, 4, WhiteRook},
                                           PositionCase{"positions.pos", 1, true, 4, WhiteRook},
                                           PositionCase{"positions.pos", 2, false, 4, WhiteRook},
                                           PositionCase{"positions.pos", 0, true, 4, WhiteRook}),
                         [](const auto& param) {
                             return CaseName(std::string(param.param.file) + " " +
                                                 std::to_string(param.param.number),
                                             param.index);
                         });

// Every position of both fixture files, saved in both styles into one file each, reads back as
// the same board with the same side to move, in the order saved.
TEST_F(PositionLoaderTest, SavedPositionsLoadBackInBothStyles) {
    // The start ply is kept with the board because it carries the side to move.
    struct Loaded {
        BoardSquares board;
        int start;
    };
    std::vector<Loaded> positions;
    for (bool oldStyle : {false, true}) {
        appSettings.oldSaveStyle = oldStyle;
        // One file per style, as each save appends to it.
        std::string saved = ScratchPath(oldStyle ? "saved.pos" : "saved.fen");
        positions.clear();
        // The counts must match the fixture files. Three and two positions make five saved in each
        // style.
        for (auto [file, count] : {std::pair{"positions.fen", 3}, std::pair{"positions.pos", 2}}) {
            for (int number = 1; number <= count; ++number) {
                ASSERT_TRUE(LoadPosition(file, number)) << file << " " << number;
                // The board is copied before the next load overwrites the record.
                positions.push_back({Start(), gameRecord.backwardMost});
                ASSERT_TRUE(SavePositionToPath(saved.c_str())) << LastError();
            }
        }
        for (size_t i = 0; i < positions.size(); ++i) {
            std::string what = saved + " " + std::to_string(i + 1);
            // Positions are numbered from 1 in the order saved, so positions[i] is number i + 1:
            // the first of positions.pos, at index 3, is read back as number 4.
            ASSERT_TRUE(OpenAndLoadPosition(saved.c_str(), static_cast<int>(i + 1), "again"))
                << what << ": " << LastError();
            EXPECT_EQ(gameRecord.backwardMost, positions[i].start) << what;
            EXPECT_EQ(Start(), positions[i].board) << what;
        }
        EXPECT_TRUE(ui.errors.empty()) << LastError();
        ResetPositionLoaderForTest();
    }
    appSettings.oldSaveStyle = false;
}

TEST_F(PositionLoaderTest, APositionPastTheLastIsNotFound) {
    // The file holds three positions and the next one holds two, so both requests are the first
    // number past the end.
    EXPECT_FALSE(LoadPosition("positions.fen", 4));
    EXPECT_EQ(LastError(), "Position not found in file");
    EXPECT_FALSE(LoadPosition("positions.pos", 3));
    EXPECT_EQ(LastError(), "Position not found in file");
}

TEST_F(PositionLoaderTest, ANegativeNumberIsAByteOffset) {
    std::string fen = ReadWhole(Fixture("positions.fen"));
    // The offset of the second line is one past the first newline. If that newline is byte 40, the
    // line starts at 41 and the number passed is -41.
    long second = static_cast<long>(fen.find('\n') + 1);
    ASSERT_TRUE(LoadPosition("positions.fen", static_cast<int>(-second))) << LastError();
    EXPECT_EQ(gameRecord.backwardMost, 0) << "the second line has White to move";
    std::string pos = ReadWhole(Fixture("positions.pos"));
    // Searching from index 1 skips the header at the very start and finds the second one, where
    // the second diagram begins.
    long header = static_cast<long>(pos.find("# Pavlor", 1));
    ASSERT_TRUE(LoadPosition("positions.pos", static_cast<int>(-header))) << LastError();
    EXPECT_EQ(Start()[0][7], WhiteRook);
}

TEST_F(PositionLoaderTest, MalformedAndMissingFiles) {
    // The first rank holds more pawns than a rank has squares, so it fails as a FEN. The empty
    // file below is no bad FEN: it merely has no position to find.
    std::string bad = WriteScratch("bad.fen", "ppppppppp/8/8/8/8/8/8/8 w - - 0 1\n");
    EXPECT_FALSE(OpenAndLoadPosition(bad.c_str(), 1, "bad"));
    EXPECT_EQ(LastError(), "Bad FEN position in file");
    std::string missing = ScratchPath("missing.fen");
    EXPECT_FALSE(OpenAndLoadPosition(missing.c_str(), 1, "missing"));
    EXPECT_EQ(LastError().rfind("Can't open \"" + missing + "\"", 0), 0u);
    std::string empty = WriteScratch("empty.fen", "");
    EXPECT_FALSE(OpenAndLoadPosition(empty.c_str(), 1, "empty"));
    EXPECT_EQ(LastError(), "Position not found in file");
}

TEST_F(PositionLoaderTest, AnOverlongLineIsReadInPieces) {
    // The second line is a usable position, yet the load must fail: the first piece of the long
    // line is tried as number 1 and refused, with no skipping ahead to something better.
    std::string path = WriteScratch("long.fen", std::string(2000, 'p') + "\n8/8/8/8/8/8/8/K6k w\n");
    EXPECT_FALSE(OpenAndLoadPosition(path.c_str(), 1, "long"));
    EXPECT_EQ(LastError(), "Bad FEN position in file");
}

// Walks the three positions of the file in turn. Before a load there is nothing to step from; at
// number 1 a step back is refused. Two steps forward reach numbers 2 and 3, seen by the start ply
// going from 0 to 1, and a third step asks for number 4, which does not exist.
TEST_F(PositionLoaderTest, NextPreviousAndSamePosition) {
    EXPECT_FALSE(LoadRelativePosition(1));
    EXPECT_EQ(LastError(), "No position has been loaded yet");
    ASSERT_TRUE(LoadPosition("positions.fen", 1));
    EXPECT_FALSE(LoadRelativePosition(-1));
    EXPECT_EQ(LastError(), "Can't back up any further");
    ASSERT_TRUE(LoadRelativePosition(1));
    EXPECT_EQ(gameRecord.backwardMost, 0);
    ASSERT_TRUE(LoadRelativePosition(1));
    EXPECT_EQ(gameRecord.backwardMost, 1);
    EXPECT_EQ(Start()[0][0], WhiteRook);
    EXPECT_FALSE(LoadRelativePosition(1));
    EXPECT_EQ(LastError(), "Position not found in file");
}

TEST_F(PositionLoaderTest, APipeIsReadOnInOrder) {
    for (const char* file : {"positions.fen", "positions.pos"}) {
        std::string text = ReadWhole(Fixture(file));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // The whole text is written before anyone reads, so it must fit in the pipe's buffer, or
        // the write would block for good.
        ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        // Without this the reader would never see the end of the file.
        close(fds[1]);
        std::FILE* pipeFile = fdopen(fds[0], "rb");
        ASSERT_TRUE(LoadPositionNumber(pipeFile, 1, "stdin")) << file << ": " << LastError();
        EXPECT_EQ(gameRecord.backwardMost, 1) << file;
        // Number 2 must be found by reading on from where number 1 ended, as a pipe cannot be
        // rewound.
        ASSERT_TRUE(LoadPositionNumber(pipeFile, 2, "stdin")) << file << ": " << LastError();
        EXPECT_EQ(gameRecord.backwardMost, 0) << file;
        EXPECT_EQ(Start()[0][4], WhiteKing) << file;
        EXPECT_EQ(Start()[1][0], EmptySquare) << file << ": not the first position again";
        // Going back to number 1 would need a seek, so it has to fail with its own message instead
        // of giving the wrong position.
        EXPECT_FALSE(LoadPositionNumber(pipeFile, 1, "stdin"));
        EXPECT_EQ(LastError(), "Can't seek on position file");
        ResetPositionLoaderForTest();
    }
}

}  // namespace
}  // namespace pavlor::test
