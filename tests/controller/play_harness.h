// What the mode, game-end and navigation tests share: a recording front end that also keeps
// animations and comment editors, a capture of every engine command, and a clean program state.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engines/engine_state.h"
#include "support/file_text.h"
#include "support/recording_front_end.h"

namespace pavlor::test {

struct Animation {
    int fromX, fromY, toX, toY;
};

class PlayFrontEnd : public RecordingFrontEnd {
  public:
    std::vector<Animation> animations;
    std::vector<std::string> commentEditors;  // "index|title|text"
    std::vector<int> delayedMs;

    void AnimatePieceMove(const BoardSquares&, int fromX, int fromY, int toX, int toY) override {
        animations.push_back({fromX, fromY, toX, toY});
    }
    void OpenCommentEditor(int index, std::string_view title, std::string_view text) override {
        commentEditors.push_back(std::to_string(index) + "|" + std::string(title) + "|" +
                                 std::string(text));
    }
    bool SawError(std::string_view text) const;

    // Settings are written only by a front end with a main window.
    bool mainWindow = false;
    bool HasMainWindow() const override { return mainWindow; }

    // The save dialog: each title asked, answered with saveAnswer (empty: cancelled).
    std::vector<std::string> saveDialogs;
    std::string saveAnswer;
    bool ChooseSaveFile(std::string_view title, std::string_view, std::string& path) override {
        saveDialogs.emplace_back(title);
        path = saveAnswer;
        return !saveAnswer.empty();
    }
};

// Engine commands land here instead of in a pipe; Reconnect gives an engine a stand-in process.
class EngineWire {
  public:
    EngineWire();
    ~EngineWire();
    EngineWire(const EngineWire&) = delete;
    EngineWire& operator=(const EngineWire&) = delete;

    const std::string& Sent(const EngineState& engine) const;
    // What was sent since the last Take, and forget it.
    std::string Take(const EngineState& engine);
    void Clear();
    // The stand-ins still held by the engines are given up.
    void Release();
    // A process again for an engine whose process was stopped.
    void Reconnect(EngineState& engine);
    bool Stopped(const EngineState& engine) const;

  private:
    static int Write(PeerLink* process, const char* data, int count, int& error);
    static void Interrupt(PeerLink* process);
    int Index(const PeerLink* process) const;
    std::string sent[2];
    PeerLink* standIn[2];
};

// A pipe stands in for the chess server link; what the program writes to the server is read back.
class ServerPipe {
  public:
    ServerPipe();
    ~ServerPipe();
    ServerPipe(const ServerPipe&) = delete;
    ServerPipe& operator=(const ServerPipe&) = delete;
    // What was written since the last call.
    std::string Take();

  private:
    int fds[2] = {-1, -1};
    PeerLink* link = nullptr;
};

// Settings as shipped, nothing saved on exit, fresh engine records and an empty game.
void ResetPlayState();

class PlayTest : public ::testing::Test {
  protected:
    PlayTest();
    ~PlayTest() override;
    // A clean program state again within one test (for tables of cases).
    void Restart();

    PlayFrontEnd frontEnd;
    EngineWire wire;
};

// An engine started for real in a test is stopped without its end of file reaching the program.
void StopRealEngine(EngineState& engine);
// A script for the scripted engine double, written into the test's scratch directory.
std::string WriteScript(const std::string& name, const std::string& text);
std::string ScriptedEngineCommand(const std::string& script, const std::string& record);
// Waits until the file holds the text (an engine writes it from its own process).
bool WaitForFileText(const std::string& path, const std::string& text);

// Coordinate moves ("e2e4") recorded and shown, as the controller does for any mover.
void PlayMoves(std::initializer_list<const char*> moves);
// A scratch directory of its own for the running test.
std::string ScratchDirectory();

}  // namespace pavlor::test
