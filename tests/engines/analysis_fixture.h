// What the analysis, blunder and coach tests share: a front end that also records the analysis
// window, the coach pane and the blunder dialog, and a clean analysis state for every test.
#pragma once

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "frontend/services.h"

namespace pavlor::test {

class AnalysisFrontEnd : public LoopFrontEnd {
  public:
    void SetAnalysisText(std::string_view title, std::string_view text) override {
        LoopFrontEnd::SetAnalysisText(title, text);
        analysisTexts.emplace_back(text);
    }
    void HideAnalysisWindow() override { ++hides; }
    void SetCoachPane(std::string_view title, std::string_view text) override {
        coachTitle = title;
        coachText = text;
    }
    void SetCoachPaneShown(bool shown) override { coachPaneShown.push_back(shown); }
    bool EditBlunderOptions(BlunderDialogValues& values) override {
        shownDialog = values;
        ++dialogs;
        if (!confirmDialog) return false;
        if (typed) values = *typed;
        return true;
    }
    void ShowWarningBox(std::string_view caption, std::string_view text) override {
        warnings.push_back(std::string(caption) + "|" + std::string(text));
    }
    void BlunderWalkRunning(bool running) override { walkRunning.push_back(running); }

    std::vector<std::string> analysisTexts;
    int hides = 0;
    std::string coachTitle, coachText;
    std::vector<bool> coachPaneShown;
    // The dialog: what it was filled with, what the user typed (none: left as filled), OK or
    // Cancel.
    BlunderDialogValues shownDialog;
    std::optional<BlunderDialogValues> typed;
    bool confirmDialog = true;
    int dialogs = 0;
    std::vector<std::string> warnings;  // "caption|text"
    std::vector<bool> walkRunning;
};

// The analysis modules back at their start values, besides the program state of the engine tests.
void ResetAnalysisState();

class AnalysisTest : public ::testing::Test {
  protected:
    AnalysisTest();
    ~AnalysisTest() override;
    AnalysisFrontEnd frontEnd;
};

// A game record holding these moves (coordinate form), displayed at its end, in edit-game mode.
void SetUpGame(std::initializer_list<const char*> moves);

}  // namespace pavlor::test
