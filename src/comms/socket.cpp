/*
 * Turns a host and port into a connected TCP socket. ConnectTcp checks the port text, has
 * ResolveHost list the candidate addresses and passes them to ConnectAddress until one accepts.
 * ResolveHost asks the system resolver first and reads the host as four decimal bytes only when
 * that fails.
 */
#include "comms/socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

#include "comms/socket_errors.h"

namespace pavlor {

namespace {

SocketAddress FromDottedQuad(const uint8_t (&bytes)[4], uint16_t port) {
    SocketAddress address;
    auto& inet = reinterpret_cast<sockaddr_in&>(address.storage);
    inet.sin_family = AF_INET;
    inet.sin_port = htons(port);
    // The bytes are already in network order, so they are copied as they stand; only the port
    // needs htons.
    std::memcpy(&inet.sin_addr, bytes, 4);
    address.length = sizeof inet;
    return address;
}

void CopyResolved(const addrinfo* list, std::vector<SocketAddress>& addresses) {
    for (const addrinfo* at = list; at; at = at->ai_next) {
        // An address too long for the fixed storage is skipped, since copying it would overrun the
        // buffer.
        if (at->ai_addrlen > sizeof(sockaddr_storage)) continue;
        SocketAddress address;
        std::memcpy(&address.storage, at->ai_addr, at->ai_addrlen);
        address.length = at->ai_addrlen;
        addresses.push_back(address);
    }
}

int ConnectAddress(const SocketAddress& address, int& connected) {
    int handle = NewStreamSocket(address.Family());
    if (handle < 0) return errno;
    int result;
    do result = connect(handle, address.Get(), address.length);
    while (result < 0 && errno == EINTR);
    if (result < 0) {
        // errno is saved first because close may change it.
        int error = errno;
        close(handle);
        return error;
    }
    connected = handle;
    return 0;
}

}  // namespace

int NewStreamSocket(int family) {
    return ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

bool ParsePort(std::string_view text, uint16_t& port) {
    unsigned value = 0;
    // from_chars takes no sign or leading space for an unsigned value. "23x" fails because end
    // stops at the x, and "65536" parses but fails the range test.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 65535)
        return false;
    port = static_cast<uint16_t>(value);
    return true;
}

bool ParseDottedQuad(std::string_view host, uint8_t (&bytes)[4]) {
    const char* at = host.data();
    const char* end = host.data() + host.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && (at == end || *at++ != '.')) return false;
        unsigned value = 0;
        auto [next, error] = std::from_chars(at, end, value);
        if (error != std::errc() || value > 255) return false;
        bytes[i] = static_cast<uint8_t>(value);
        at = next;
    }
    return at == end;
}

int ResolveHost(std::string_view host, uint16_t port, std::vector<SocketAddress>& addresses) {
    addresses.clear();
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    std::string hostText(host), portText = std::to_string(port);
    // Cleared so that a stale errno is not taken for the cause of an EAI_SYSTEM failure.
    errno = 0;
    int resolved = getaddrinfo(hostText.c_str(), portText.c_str(), &hints, &list);
    if (resolved == 0) {
        CopyResolved(list, addresses);
        freeaddrinfo(list);
        return addresses.empty() ? HostHasNoAddress : 0;
    }
    int error = ResolverErrorCode(resolved, errno);
    uint8_t bytes[4];
    // If the host is not a dotted quad either, the resolver's error is the one reported.
    if (!ParseDottedQuad(host, bytes)) return error;
    addresses.push_back(FromDottedQuad(bytes, port));
    return 0;
}

int ConnectTcp(std::string_view host, std::string_view port, PeerLink*& out) {
    IgnoreBrokenPipeSignal();
    uint16_t portNumber = 0;
    if (!ParsePort(port, portNumber)) return EINVAL;
    std::vector<SocketAddress> addresses;
    // Success guarantees a non-empty list, so connected is set whenever error is 0 after the loop.
    int error = ResolveHost(host, portNumber, addresses);
    int connected = NoHandle;
    // Every address in turn; the last failure is the result.
    for (const SocketAddress& address : addresses)
        if ((error = ConnectAddress(address, connected)) == 0) break;
    if (error) return error;
    out = new PeerLink;
    out->channelKind = ProcSocket;
    out->socket = connected;
    return 0;
}

}  // namespace pavlor
