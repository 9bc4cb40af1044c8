// The front end without a display: messages and errors on standard error, the board on standard
// output when asked, typed lines from standard input, and its own event loop.
#pragma once

#include <cstdio>
#include <string>

#include "frontend/headless/event_loop.h"
#include "frontend/services.h"

namespace pavlor {

class HeadlessFrontEnd : public FrontEnd {
  public:
    HeadlessFrontEnd(std::FILE* output = stdout, std::FILE* errors = stderr);

    // Print the board after each change ("-board").
    bool showBoard = false;
    EventLoop loop;

    // Runs the loop until the program ends; the exit status.
    int Run();

    void DrawMessageLine(std::string_view line) override;
    void ShowErrorBox(std::string_view text) override;
    void NoteFatalError(std::string_view caption, std::string_view text) override;
    void ShowInformationBox(std::string_view text) override;
    void DrawBoard(bool full, const BoardSquares& board) override;
    void FlipStateChanged(bool flipped) override;
    void StartTimer(int timerId, long ms, bool periodic) override;
    void StopTimer(int timerId) override;
    void ShowIcsOutput(std::string_view text, bool fromUser) override;
    void RunOnMainThread(const std::function<void()>& work) override;
    void EndProgram(int status) override;
    bool HasMainWindow() const override { return true; }
    bool SavesSettingsOnExit() const override { return false; }

    // An in-process clipboard: copy and paste work within one run.
    bool SetClipboardText(std::string_view text) override {
        clipboardText.assign(text);
        clipboardHasText = true;
        return true;
    }
    bool GetClipboardText(std::string& text) override {
        text = clipboardText;
        return clipboardHasText;
    }
    std::string clipboardText;
    bool clipboardHasText = false;

    // Typed input: held back while an engine is being waited for at start-up.
    void RunTypedInput(const std::function<void()>& work);

    // The analysis window as lines of output (analysis_display.cpp).
    void SetAnalysisText(std::string_view title, std::string_view text) override;
    void HideAnalysisWindow() override;
    void SetCoachPane(std::string_view title, std::string_view coachText) override;
    void ShowWarningBox(std::string_view caption, std::string_view text) override;
    void BlunderWalkRunning(bool running) override;

  private:
    void PrintLine(std::string_view prefix, std::string_view text);

    std::FILE* output;
    std::FILE* errors;
    std::string lastMessage;
    std::string lastDiagram;
    bool flipped = false;
    std::string lastAnalysis;
    std::string lastCoachLines;
};

}  // namespace pavlor
