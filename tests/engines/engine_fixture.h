// What the engine tests share: a front end whose loop really serves the reader threads, a
// capture of everything written to the engines, and a clean program state for every test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engines/engine_state.h"
#include "support/file_text.h"
#include "support/serving_front_end.h"

namespace pavlor::test {

class LoopFrontEnd : public ServingFrontEnd {
  public:
    bool AskQuestion(std::string_view title, std::string_view question,
                     std::string& typed) override;
    bool RunUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
        return ServeUntil(done, timeoutMs);
    }
    void RunFor(int ms);

    std::vector<std::string> questions;  // "title|question"
    std::string answer;                  // what the user types when asked; empty: Cancel
};

// Engine commands go here instead of a pipe; each engine gets a stand-in process.
class EngineCapture {
  public:
    EngineCapture();
    ~EngineCapture();
    EngineCapture(const EngineCapture&) = delete;
    EngineCapture& operator=(const EngineCapture&) = delete;

    // Everything written to the engine since the last Clear.
    const std::string& Sent(const EngineState& engine) const;
    void Clear();
    int interrupts = 0;

  private:
    static int Write(PeerLink* process, const char* data, int count, int& error);
    static void Interrupt(PeerLink* process);
    std::string sent[2];
    PeerLink* standIn[2];
};

// Settings as shipped (but nothing saved on exit, every exit message kept), fresh engine records,
// an empty game, no delayed event.
void ResetProgramState();

class EngineTest : public ::testing::Test {
  protected:
    EngineTest() { ResetProgramState(); }
    ~EngineTest() override;
    LoopFrontEnd frontEnd;
};

// The scripted engine double with the given script, recording what it receives.
struct ScriptedEngine {
    std::string command;
    std::string recordPath;
    std::string Received() const;
    // Serves the loop until the engine has received a line containing text.
    bool WaitForReceived(LoopFrontEnd& loop, const std::string& text, int timeoutMs = 20000) const;
};
ScriptedEngine MakeScriptedEngine(const std::string& script);

// Plays moves given in coordinate form ("e2e4") into the game record, as a user in edit mode.
void PlayMoves(std::initializer_list<const char*> moves);

void WriteFile(const std::string& path, const std::string& text);
// A scratch directory of the running test, emptied when the test first asks for it.
std::string ScratchDirectory();
// A process id still alive (zombies count as gone).
bool ProcessAlive(int pid);

}  // namespace pavlor::test
