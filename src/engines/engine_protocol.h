// Talking to an engine process: start-up, the per-game commands, feature negotiation and the
// reader callback that turns its output into lines.
#pragma once

#include <string_view>

#include "engines/engine_state.h"

namespace pavlor {

// Where engine commands go: the engine's pipe, unless a test has put a capture in its place.
struct EngineTransport {
    int (*write)(PeerLink* process, const char* data, int count, int& error);
    void (*interrupt)(PeerLink* process);
};
// nullptr puts the real pipes back.
void SetEngineTransport(const EngineTransport* transport);

// The InputWatch callback of an engine; userData is its EngineState.
void EngineInputReceived(InputWatch* source, void* userData, char* data, int count, int error);

}  // namespace pavlor
