// The logon script: lines sent once when the server first asks for a login.
#pragma once

namespace pavlor {

// Sends internetChessServerLogonScript from programDirectory, if it is there; once.
void SendLogonScript();

}  // namespace pavlor
