// The controller's start-up: option checks, connections, the start-up game and mode.
#pragma once

namespace pavlor {

void StartupPhase1();
void StartupPhase2();
void StartupPhase3();
// "Pavlor 4.2.3", with " + " and the first engine's program name when an engine is used.
void BuildVersionText();

}  // namespace pavlor
