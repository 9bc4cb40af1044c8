// The Options-menu toggles that talk to the engines, and the direct command.
#pragma once

namespace pavlor {

struct EngineState;

// The thinking display toggle: "post" or "nopost" to the engines when the value changes.
void SetShowThinking(bool on);
// Pondering: "hard" or "easy" to the engines when the value changes.
void SetPonderNextMove(bool on);
// Periodic status requests while analysing.
void SetPeriodicUpdates(bool on);
// Asks the user for a line to write to the engine as it stands.
void DirectCommand(EngineState& engine);

// Command ids of the direct command to the first and the second engine.
inline constexpr int DirectCommandFirstId = 1226;
inline constexpr int DirectCommandSecondId = 1227;

}  // namespace pavlor
