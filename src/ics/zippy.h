// The automatic player and talker on the chess server.
#pragma once

namespace pavlor {

// Once at start-up in ICS mode when zippyPlay or zippyTalk is on.
void ZippySetup();

}  // namespace pavlor
