// TCP connections to a chess server.
#pragma once

#include <cstdint>
#include <string_view>

#include "comms/peer_link.h"

namespace pavlor {

// host: a name or address (IPv4 or IPv6); port: decimal text. 0 or an errno-style code; a name the
// resolver does not know gives one of the resolver codes of socket_errors.h.
int ConnectTcp(std::string_view host, std::string_view port, PeerLink*& out);

// "%u.%u.%u.%u" with every number a byte: the four bytes in order.
bool ParseDottedQuad(std::string_view host, uint8_t (&bytes)[4]);

}  // namespace pavlor
