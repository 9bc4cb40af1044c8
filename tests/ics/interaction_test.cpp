// What the interaction window does with text apart from drawing it: output conversion, the
// trimming of a full pane, and the lines entered in the input line by echo state.
#include "ics/interaction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/services.h"
#include "support/back_end_state.h"
#include "support/recording_front_end.h"

namespace pavlor::test {
namespace {

// Checks the interaction window's text handling through direct calls, with no window drawn. One
// converter object takes all the calls of a case in turn, because it holds back a final line end
// until more output comes. The trimming checks pass in lengths and a selection and compare the
// numbers returned. The input line checks depend on shared echo state, so the back end is reset
// first and the order of the hide and show calls matters.
struct ConversionCase {
    const char* name;
    std::vector<std::string> calls;
    std::string inserted;  // everything inserted, calls joined by "|"
    int bells;
};

class OutputConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(OutputConversionTest, InsertsWhatThePaneShows) {
    IcsOutputConversion conversion;
    std::string inserted;
    int bells = 0;
    for (size_t i = 0; i < GetParam().calls.size(); ++i) {
        int rung = 0;
        // The separator shows which call inserted what: "a||\r\nb" is "a", then nothing, then the
        // held line end with "b".
        if (i > 0) inserted += "|";
        inserted += conversion.Convert(GetParam().calls[i], rung);
        bells += rung;
    }
    EXPECT_EQ(inserted, GetParam().inserted);
    EXPECT_EQ(bells, GetParam().bells);
}

const ConversionCase ConversionCases[] = {
    {"LineEndsBecomeCrLf", {"a\nb"}, "a\r\nb", 0},
    {"FinalLineEndWaitsForTheNextOutput", {"a\n", "b\n"}, "a|\r\nb", 0},
    {"TwoFinalLineEndsKeepOneBack", {"a\n\n"}, "a\r\n", 0},
    {"BellIsCountedNotShown", {"x\a\ay"}, "xy", 2},
    {"EmptyCallInsertsNothingAndKeepsThePendingEnd", {"a\n", "", "b"}, "a||\r\nb", 0},
    {"OversizedCallInsertsNothing", {std::string(IcsOutputCallLimit + 1, 'x')}, "", 0},
};

INSTANTIATE_TEST_SUITE_P(Conversion, OutputConversionTest, ::testing::ValuesIn(ConversionCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(PaneTrimTest, FullPaneLosesItsStartAndTheSelectionFollowsItsText) {
    PaneTrim none = TrimIcsPane(1000, 500, 10, 20);
    EXPECT_EQ(none.removed, 0);
    // The new text goes 40 over the limit, yet a trim takes at least the minimum. The returned
    // length leaves out the 50 characters still to be added.
    PaneTrim small = TrimIcsPane(IcsPaneLimit - 10, 50, 5000, 5010);
    EXPECT_EQ(small.removed, IcsPaneTrimMinimum);
    EXPECT_EQ(small.selectionStart, 4000);
    EXPECT_EQ(small.selectionEnd, 4010);
    EXPECT_EQ(small.length, IcsPaneLimit - 10 - IcsPaneTrimMinimum);
    // The start, 100, lies inside the 5000 removed characters, so it stops at 0 instead of going
    // negative; the end moves from 6000 to 1000.
    PaneTrim big = TrimIcsPane(IcsPaneLimit, 5000, 100, 6000);
    EXPECT_EQ(big.removed, 5000);
    EXPECT_EQ(big.selectionStart, 0);
    EXPECT_EQ(big.selectionEnd, 1000);
}

TEST(EnteredLineTest, HiddenTextIsSentButNeitherShownNorKept) {
    ResetBackEndState();
    RecordingFrontEnd frontEnd;
    EnteredLine shown = EnterIcsInputLine("tell bob hi");
    EXPECT_EQ(shown.send, "tell bob hi\n");
    EXPECT_EQ(shown.echo, "tell bob hi\n");
    EXPECT_TRUE(shown.keepInHistory);
    HideTypedText();
    EnteredLine hidden = EnterIcsInputLine("sesame");
    EXPECT_EQ(hidden.send, "sesame\n");
    EXPECT_EQ(hidden.echo, "\n");
    EXPECT_FALSE(hidden.keepInHistory);
    ShowTypedText();
    // The text is cut to the limit, and the one extra character is the newline added for sending.
    EXPECT_EQ(EnterIcsInputLine(std::string(5000, 'x')).send.size(), IcsInputLineLimit + 1);
}

}  // namespace
}  // namespace pavlor::test
