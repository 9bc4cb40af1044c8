// Clipboard transfer: games through the file writer and loader, positions as FEN.
#include "records/clipboard.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "controller/game_record.h"
#include "records/game_loader.h"
#include "records/game_writer.h"
#include "records_fixture.h"
#include "settings/app_settings.h"

namespace pavlor::test {
namespace {

// Runs copies and pastes against a recording front end whose clipboard is a plain string, with
// TMPDIR pointed at the test's scratch directory so that leftover temporary files can be counted.
// Each test loads a game or sets the clipboard text, calls a clipboard function, then reads the
// outcome from the shared game record, the game mode and the collected errors. Since that state is
// global, a test that pastes a game clears the record first where old moves could pass for pasted
// ones.
class ClipboardTest : public RecordsTest {
  protected:
    void SetUp() override {
        RecordsTest::SetUp();
        const char* old = getenv("TMPDIR");
        // The value is copied because setenv below may invalidate the pointer from getenv; hadTmp
        // keeps an unset variable apart from an empty one.
        oldTmp = old ? old : "";
        hadTmp = old != nullptr;
        setenv("TMPDIR", scratch.c_str(), 1);
    }
    void TearDown() override {
        if (hadTmp)
            setenv("TMPDIR", oldTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        RecordsTest::TearDown();
    }
    size_t FilesLeft() const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(scratch),
                                                 std::filesystem::directory_iterator()));
    }
    static std::string WithoutFirstLine(const std::string& text) {
        // Without a newline, find gives npos and npos + 1 wraps to 0, so the whole text comes
        // back.
        return text.substr(text.find('\n') + 1);
    }
    std::string oldTmp;
    bool hadTmp = false;
};

TEST_F(ClipboardTest, ACopiedGameIsWhatSavingWrites) {
    ASSERT_TRUE(Load(Fixture("three_games.pgn"), 1));
    CopyGameToClipboard();
    EXPECT_TRUE(ui.errors.empty()) << LastError();
    EXPECT_EQ(ui.clipboard, PgnGameText());
    EXPECT_EQ(FilesLeft(), 0u) << "the temporary file is removed";
}

TEST_F(ClipboardTest, GamesComeBackInBothStyles) {
    for (bool old : {false, true}) {
        appSettings.oldSaveStyle = old;
        ASSERT_TRUE(Load(Fixture("black_first.pgn")));
        GameSnapshot copied = GameSnapshot::Take();
        CopyGameToClipboard();
        if (old) {
            EXPECT_EQ(WithoutFirstLine(ui.clipboard), WithoutFirstLine(OldStyleGameText()));
        }
        // Emptying the record makes sure the moves compared below come from the clipboard.
        ResetGameRecord(false);
        PasteGameFromClipboard();
        EXPECT_TRUE(ui.errors.empty()) << LastError();
        EXPECT_EQ(Moves(), copied.moves) << (old ? "old style" : "PGN");
        // Black moves first in this game, so its first position is at ply 1, not 0.
        EXPECT_EQ(gameRecord.backwardMost, 1);
        EXPECT_TRUE(ui.titles.empty() || ui.titles.back().find("Clipboard") != std::string::npos);
    }
}

TEST_F(ClipboardTest, ReloadingAPastedGameReadsTheTemporaryFileAgain) {
    ui.SetClipboardText("1. e4 e5 2. Nf3 *\n");
    PasteGameFromClipboard();
    EXPECT_EQ(MovesLine(), "e2e4 e7e5 g1f3");
    // A reload that read the clipboard again would now give d2d4.
    ui.SetClipboardText("1. d4 *\n");
    ASSERT_TRUE(LoadRelativeGame(0)) << LastError();
    EXPECT_EQ(MovesLine(), "e2e4 e7e5 g1f3");
}

TEST_F(ClipboardTest, AnEmptyClipboardIsReported) {
    PasteGameFromClipboard();
    ASSERT_EQ(ui.errors, std::vector<std::string>{"No text in clipboard."});
    PasteFenFromClipboard();
    // Errors accumulate: the first entry is from the game paste, the other two from the FEN paste.
    EXPECT_EQ(ui.errors, (std::vector<std::string>{"No text in clipboard.", "No text in clipboard.",
                                                   "Unable to paste FEN from clipboard."}));
    EXPECT_EQ(gameMode, ModeBeginning);
}

TEST_F(ClipboardTest, AFenWithAllItsFieldsIsPasted) {
    ui.SetClipboardText("4k3/8/8/8/8/8/8/4K3 b - - 12 40");
    PasteFenFromClipboard();
    EXPECT_TRUE(ui.errors.empty()) << LastError();
    const BoardSquares& start = gameRecord.positions[gameRecord.backwardMost];
    // Squares are indexed by rank, then file, both from 0, so [7][4] is e8.
    EXPECT_EQ(start[7][4], BlackKing);
    EXPECT_EQ(start[0][4], WhiteKing);
    EXPECT_EQ(start[1][4], EmptySquare);
    EXPECT_EQ(gameRecord.backwardMost % 2, 1) << "Black to move";
}

TEST_F(ClipboardTest, OrdinaryTextIsNoFen) {
    ui.SetClipboardText("hello there");
    PasteFenFromClipboard();
    EXPECT_EQ(LastError(), "Bad FEN position in clipboard");
}

class RefusingClipboard : public RecordingFrontEnd {
  public:
    bool SetClipboardText(std::string_view) override { return false; }
};

TEST_F(ClipboardTest, ARefusedCopyIsReportedTwice) {
    // The copy gets no argument; the test relies on this object receiving the messages in place of
    // ui.
    RefusingClipboard refusing;
    CopyGameToClipboard();
    EXPECT_EQ(refusing.errors, (std::vector<std::string>{"Cannot copy text to clipboard.",
                                                         "Cannot copy text to clipboard"}));
    EXPECT_EQ(FilesLeft(), 0u);
}

}  // namespace
}  // namespace pavlor::test
