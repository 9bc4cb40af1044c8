// Child processes on pipes.
#pragma once

#include <string_view>

#include "comms/peer_link.h"

namespace pavlor {

// Starts the command line (split into arguments, no shell) with stdin from a pipe and stdout and
// stderr into one pipe, in a new process group. A relative directory is taken from
// programDirectory; an empty one leaves the child in the current directory. out is set to none
// first and to the new link on success. A program that cannot be run gives its exec error.
int StartChildProcess(std::string_view commandLine, std::string_view workingDirectory,
                      PeerLink*& out);
// Runs telnetProgram with host and port (port omitted when empty).
int StartTelnetProgram(std::string_view host, std::string_view port, PeerLink*& out);

}  // namespace pavlor
