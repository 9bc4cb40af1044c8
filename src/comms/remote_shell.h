// The BSD remote-shell client exchange.
#pragma once

#include <string_view>

#include "comms/peer_link.h"

namespace pavlor {

struct RemoteShellState {
    int servicePort = 514;
    int acceptTimeoutMs = 30000;  // for the service's connection back to us
};
RemoteShellState& remoteShellService();

// Connects to the shell service of host from a reserved port, opens the error/signal connection
// and sends the port, the local user, the remote user (the local one when empty) and the command.
int ConnectRemoteShell(std::string_view host, std::string_view remoteUser, std::string_view command,
                       PeerLink*& out);

}  // namespace pavlor
