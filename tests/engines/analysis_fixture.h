// What the analysis, blunder and coach tests share: a front end that also records the analysis
// window, the coach pane and the blunder dialog, and a clean analysis state for every test.
#pragma once

#include <chrono>
#include <functional>
#include <map>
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
    void StartTimer(int id, long ms, bool periodic) override;
    void StopTimer(int id) override;
    // Serves hand-overs and fires the timers as they fall due, until done() holds, the program
    // ends, or timeoutMs passes. Outside it timers fire only when a test fires them.
    bool RunWithTimers(const std::function<bool()>& done, int timeoutMs = 30000);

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

  private:
    struct DueTimer {
        std::chrono::steady_clock::time_point at;
        long ms;
        bool periodic;
    };
    std::map<int, DueTimer> due;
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
