// TCP connections to a chess server, and the host resolution shared with the remote shell.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "comms/peer_link.h"

namespace pavlor {

// host: a name or address (IPv4 or IPv6); port: decimal text. 0 or an errno-style code; a name the
// resolver does not know gives one of the resolver codes of socket_errors.h.
int ConnectTcp(std::string_view host, std::string_view port, PeerLink*& out);

struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&storage); }
    int Family() const { return storage.ss_family; }
};

// The addresses of host, by the resolver or else, for "%u.%u.%u.%u", those four bytes.
int ResolveHost(std::string_view host, uint16_t port, std::vector<SocketAddress>& addresses);
// "%u.%u.%u.%u" with every number a byte: the four bytes in order.
bool ParseDottedQuad(std::string_view host, uint8_t (&bytes)[4]);
// Decimal 0-65535, nothing else.
bool ParsePort(std::string_view text, uint16_t& port);
// A stream socket, closed on exec. NoHandle with errno set on failure.
int NewStreamSocket(int family);

}  // namespace pavlor
