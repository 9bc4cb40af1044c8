// A front end for tests: records everything the back end shows, and turns the end of the
// program into a ProgramEnded exception so a test can check a fatal path and go on.
#pragma once

#include <string>
#include <vector>

#include "frontend/services.h"

namespace pavlor::test {

struct ProgramEnded {
    int status;
};

struct TimerRequest {
    int id;
    long ms;
    bool periodic;
};

struct ClockDrawing {
    bool white;
    long ms;
    bool highlight;
};

class RecordingFrontEnd : public FrontEnd {
  public:
    std::vector<std::string> messages;  // every message line drawn
    std::vector<std::string> errors;    // error box texts
    std::vector<std::string> fatals;    // "caption: text"
    std::vector<std::string> informations;
    std::vector<std::string> titles;
    std::vector<std::string> icsOutput;
    std::vector<std::string> sounds;
    std::vector<TimerRequest> timers;
    std::vector<int> stoppedTimers;
    std::vector<std::pair<int, bool>> menuEnabled;
    std::vector<std::pair<int, bool>> menuChecked;
    int redraws = 0;
    BoardSquares lastBoard{};
    std::string clipboard;
    bool clipboardHasText = false;
    std::string analysisTitle, analysisText;
    std::vector<ClockDrawing> clocks;
    std::vector<std::pair<int, bool>> optionsEntries;  // Options menu entries by position
    std::vector<bool> actionMenu, buttonBar, icons;    // icons: true for White's
    std::vector<std::string> pauseCaptions;
    std::vector<std::pair<int, WindowRect>> windowMoves;
    std::vector<std::string> commentPopups;  // "title|text"
    int typeInDialogs = 0;
    int screenWidth = 1024, screenHeight = 768;
    bool minimised = false;
    int boardSize = -1;
    // What the system tells of the user and the host; empty: the front end does not know.
    std::string systemUserName, systemHostName;
    // What the user types into a question dialog; none: the dialog is cancelled.
    std::vector<std::string> questions;  // "title|question"
    bool answerQuestions = false;
    std::string answer;
    int beeps = 0;

    RecordingFrontEnd() { InstallFrontEnd(this); }
    ~RecordingFrontEnd() override { InstallFrontEnd(nullptr); }

    void SetMenuItemEnabled(int id, bool on) override { menuEnabled.emplace_back(id, on); }
    void SetMenuItemChecked(int id, bool on) override { menuChecked.emplace_back(id, on); }
    void SetWindowTitle(std::string_view t) override { titles.emplace_back(t); }
    void DrawMessageLine(std::string_view line) override { messages.emplace_back(line); }
    void ShowErrorBox(std::string_view text) override { errors.emplace_back(text); }
    void ShowFatalBox(std::string_view caption, std::string_view text, bool) override {
        fatals.push_back(std::string(caption) + ": " + std::string(text));
    }
    void ShowInformationBox(std::string_view text) override { informations.emplace_back(text); }
    void DrawBoard(bool, const BoardSquares& board) override {
        ++redraws;
        lastBoard = board;
    }
    void StartTimer(int id, long ms, bool periodic) override {
        timers.push_back({id, ms, periodic});
    }
    void StopTimer(int id) override { stoppedTimers.push_back(id); }
    void PlaySound(std::string_view name) override { sounds.emplace_back(name); }
    void ShowIcsOutput(std::string_view text, bool) override { icsOutput.emplace_back(text); }
    void SetAnalysisText(std::string_view title, std::string_view text) override {
        analysisTitle = title;
        analysisText = text;
    }
    bool SetClipboardText(std::string_view text) override {
        clipboard = text;
        clipboardHasText = true;
        return true;
    }
    bool GetClipboardText(std::string& text) override {
        text = clipboard;
        return clipboardHasText;
    }
    void EndProgram(int status) override { throw ProgramEnded{status}; }
    void DrawClock(bool white, long ms, bool highlight) override {
        clocks.push_back({white, ms, highlight});
    }
    void SetActionMenuEnabled(bool on) override { actionMenu.push_back(on); }
    void SetOptionsMenuEntryEnabled(int position, bool on) override {
        optionsEntries.emplace_back(position, on);
    }
    void SetButtonBarEnabled(bool on) override { buttonBar.push_back(on); }
    void SetPauseButtonCaption(std::string_view caption) override {
        pauseCaptions.emplace_back(caption);
    }
    void SetClockIcon(bool white) override { icons.push_back(white); }
    void MoveWindow(int id, const WindowRect& rect) override { windowMoves.emplace_back(id, rect); }
    void ShowCommentPopup(std::string_view title, std::string_view text) override {
        commentPopups.push_back(std::string(title) + "|" + std::string(text));
    }
    void OpenTypeInMoveDialog(char) override { ++typeInDialogs; }
    void ScreenSize(int& width, int& height) const override {
        width = screenWidth;
        height = screenHeight;
    }
    bool IsMinimised() const override { return minimised; }
    int BoardSizeInUse() const override { return boardSize; }
    bool SystemUserName(std::string& name) const override {
        name = systemUserName;
        return !name.empty();
    }
    bool SystemHostName(std::string& name) const override {
        name = systemHostName;
        return !name.empty();
    }
    bool AskQuestion(std::string_view title, std::string_view question,
                     std::string& typed) override {
        questions.push_back(std::string(title) + "|" + std::string(question));
        typed = answer;
        return answerQuestions;
    }
    void Beep() override { ++beeps; }

    // The last request for a timer, or null.
    const TimerRequest* LastTimer(int id) const {
        for (auto it = timers.rbegin(); it != timers.rend(); ++it)
            if (it->id == id) return &*it;
        return nullptr;
    }
    // Whether a message line containing the text was drawn.
    bool SawMessage(std::string_view text) const {
        for (const std::string& m : messages)
            if (m.find(text) != std::string::npos) return true;
        return false;
    }

    // The last message line, or "" when none was drawn.
    std::string LastMessage() const { return messages.empty() ? "" : messages.back(); }
};

}  // namespace pavlor::test
