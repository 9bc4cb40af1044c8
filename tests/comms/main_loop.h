// The serving front end with the waits the input tests use, and helpers that collect what an
// input source delivers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "comms/input_watch.h"
#include "support/serving_front_end.h"

namespace pavlor::test {

class MainLoopFrontEnd : public ServingFrontEnd {
  public:
    // Serves hand-overs until done() holds or timeoutMs passes; returns done().
    bool RunUntil(const std::function<bool()>& done, int timeoutMs = 10000);
    // Serves hand-overs for a while (to show that nothing more arrives).
    void RunFor(int ms);
};

// What a source delivered, in order.
struct Received {
    std::vector<std::string> data;  // one entry per call with count > 0
    std::vector<InputWatch*> sources;
    int endsOfFile = 0;
    std::string endData;  // the rest handed over with end of file
    int errors = 0;
    int lastError = 0;
    bool unwatchOnEnd = false;

    std::string Joined() const;
    bool Ended() const { return endsOfFile + errors > 0; }
};

// An InputHandler that fills the Received passed as userData.
void Collect(InputWatch* source, void* userData, char* data, int count, int error);

}  // namespace pavlor::test
