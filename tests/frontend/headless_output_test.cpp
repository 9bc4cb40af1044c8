// What pavlor-cli's front end writes: one readable line per message or box on the error stream,
// board diagrams on the output stream.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "frontend/headless/headless_front_end.h"
#include "frontend/services.h"
#include "settings/app_settings.h"
#include "support/back_end_state.h"

namespace pavlor {
namespace {

std::string Contents(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    return text;
}

class HeadlessOutputTest : public ::testing::Test {
  protected:
    HeadlessOutputTest()
        : output(std::tmpfile()), errors(std::tmpfile()), frontEnd(output, errors) {
        test::ResetBackEndState();
        InstallFrontEnd(&frontEnd);
    }
    ~HeadlessOutputTest() override {
        InstallFrontEnd(nullptr);
        std::fclose(output);
        std::fclose(errors);
    }
    std::FILE* output;
    std::FILE* errors;
    HeadlessFrontEnd frontEnd;
};

TEST_F(HeadlessOutputTest, EveryMessageAndBoxIsOneLine) {
    ShowMessage("1. e4", "");
    ShowMessage("1. e4", "");  // the line did not change: not repeated
    ShowMessage("", "");       // cleared: nothing to read
    ShowError("Could not connect", 111);
    ShowInformation("End of game");
    ShowError("first line\r\nsecond line", 0);
    ShowMessage("1. e4", "");  // after a box the line is worth repeating
    EXPECT_EQ(Contents(errors),
              "1. e4\n"
              "Error: Could not connect: Connection refused\n"
              "Information: End of game\n"
              "Error: first line second line\n"
              "1. e4\n");
    EXPECT_EQ(Contents(output), "");
}

TEST_F(HeadlessOutputTest, DiagramsOnlyWhenAskedAndOnlyWhenTheBoardChanged) {
    RedrawBoard(true, &standardStartPosition);
    EXPECT_EQ(Contents(output), "");

    frontEnd.showBoard = true;
    BoardSquares board = standardStartPosition;
    RedrawBoard(false, &board);
    RedrawBoard(false, &board);  // the same position again
    std::string once = Contents(output);
    EXPECT_EQ(once.size(), 8u * 16 + 1) << once;  // eight ranks and a blank line
    EXPECT_EQ(once.substr(0, 16), "r n b q k b n r\n");

    SetFlipView(true);
    RedrawBoard(false, nullptr);  // the same board seen from Black's side is a new diagram
    std::string flipped = Contents(output).substr(once.size());
    EXPECT_EQ(flipped.substr(0, 16), "R N B K Q B N R\n");
}

}  // namespace
}  // namespace pavlor
