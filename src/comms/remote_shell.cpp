/*
 * Opens a remote command over two TCP connections, both using reserved local ports.
 * ConnectRemoteShell first connects the main socket, then starts a listener, sends the listener's
 * port with the user names and command, and waits for the service to connect back. The listener
 * must exist before its port is sent, or the service could call back too early. Socket objects own
 * the handles throughout, so an early return closes whatever was opened; on success two of them
 * pass to the PeerLink.
 */
#include "comms/remote_shell.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "comms/socket.h"
#include "frontend/services.h"

namespace pavlor {

namespace {

constexpr int HighestReservedPort = 1023;

struct Socket {
    int handle = NoHandle;
    ~Socket() { Close(); }
    // Clearing the handle makes a second Close, or the destructor after it, do nothing.
    void Close() {
        if (handle >= 0) close(handle);
        handle = NoHandle;
    }
    // Gives up ownership: the caller must now close the handle, and the destructor leaves it
    // alone.
    int Release() {
        int released = handle;
        handle = NoHandle;
        return released;
    }
    bool Renew(int family) {
        Close();
        handle = NewStreamSocket(family);
        return handle >= 0;
    }
};

int BindLocalPort(int handle, int family, int port) {
    sockaddr_storage local = {};
    socklen_t length;
    if (family == AF_INET6) {
        auto& inet6 = reinterpret_cast<sockaddr_in6&>(local);
        inet6.sin6_family = AF_INET6;
        inet6.sin6_addr = in6addr_any;
        inet6.sin6_port = htons(static_cast<uint16_t>(port));
        length = sizeof inet6;
    } else {
        auto& inet = reinterpret_cast<sockaddr_in&>(local);
        inet.sin_family = AF_INET;
        inet.sin_addr.s_addr = htonl(INADDR_ANY);
        inet.sin_port = htons(static_cast<uint16_t>(port));
        length = sizeof inet;
    }
    return bind(handle, reinterpret_cast<sockaddr*>(&local), length) == 0 ? 0 : errno;
}

// The step after a bind: connect for the main connection, listen for the second one.
using ReservedStep = int (*)(int handle, const SocketAddress* peer);

int ConnectStep(int handle, const SocketAddress* peer) {
    int result;
    do result = connect(handle, peer->Get(), peer->length);
    while (result < 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

int ListenStep(int handle, const SocketAddress*) {
    return listen(handle, 1) == 0 ? 0 : errno;
}

// A bind that finds the port in use tries the next port with the same socket; a step that does
// needs a fresh socket. Ports run down from 1023; port 0 would not be a reserved one.
int UseReservedPort(int family, ReservedStep step, const SocketAddress* peer, Socket& socket,
                    int& port) {
    // On success port holds the number that was bound. While the main connection holds 1023, the
    // listener's first bind fails with EADDRINUSE and it moves on to 1022 or lower.
    if (!socket.Renew(family)) return errno;
    for (port = HighestReservedPort; port > 0; --port) {
        int error = BindLocalPort(socket.handle, family, port);
        if (error == EADDRINUSE) continue;
        if (error == 0) error = step(socket.handle, peer);
        if (error == 0) return 0;
        // Other errors would not be cured by another port, such as EACCES for a process not
        // allowed to bind reserved ports, so the search stops.
        if (error != EADDRINUSE) return error;
        // The bind succeeded here, so the old socket is tied to this port and cannot be bound to
        // the next one.
        if (!socket.Renew(family)) return errno;
    }
    return EADDRINUSE;
}

int SendText(int handle, const std::string& text) {
    const char* data = text.c_str();
    // The zero byte ends each field for the receiver: port 1022 goes out as five bytes, "1022" and
    // the zero. send may take only part, so the loop advances until nothing is left.
    size_t left = text.size() + 1;  // with its zero byte
    while (left > 0) {
        ssize_t sent = send(handle, data, left, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0) return errno;
        data += sent;
        left -= static_cast<size_t>(sent);
    }
    return 0;
}

// The order of the four fields is fixed by the protocol, and the first failed send ends the
// request.
int SendRequest(int handle, int auxPort, std::string_view remoteUser, std::string_view command) {
    std::string localUser = LocalUserName();
    std::string user = remoteUser.empty() ? localUser : std::string(remoteUser);
    int error = SendText(handle, std::to_string(auxPort));
    if (!error) error = SendText(handle, localUser);
    if (!error) error = SendText(handle, user);
    if (!error) error = SendText(handle, std::string(command));
    return error;
}

// The service connects back to the listener; it may instead hang up on the main connection.
int AcceptBack(Socket& listener, int mainHandle, Socket& accepted) {
    pollfd waits[2] = {{listener.handle, POLLIN, 0}, {mainHandle, POLLRDHUP, 0}};
    int ready;
    do ready = poll(waits, 2, remoteShellService().acceptTimeoutMs);
    while (ready < 0 && errno == EINTR);
    if (ready < 0) return errno;
    if (ready == 0) return ETIMEDOUT;
    // Without a pending connection on the listener, the wake-up came from the main connection or a
    // listener error. If both are ready, the connection back is accepted.
    if (!(waits[0].revents & POLLIN)) return ECONNRESET;
    accepted.handle = accept4(listener.handle, nullptr, nullptr, SOCK_CLOEXEC);
    return accepted.handle >= 0 ? 0 : errno;
}

}  // namespace

RemoteShellState& remoteShellService() {
    static RemoteShellState state;
    return state;
}

int ConnectRemoteShell(std::string_view host, std::string_view remoteUser, std::string_view command,
                       PeerLink*& out) {
    IgnoreBrokenPipeSignal();
    std::vector<SocketAddress> addresses;
    auto servicePort = static_cast<uint16_t>(remoteShellService().servicePort);
    int error = ResolveHost(host, servicePort, addresses);
    if (error) return error;
    // ResolveHost returns 0 only with at least one address in the list, so front() is valid.
    const SocketAddress& service = addresses.front();
    Socket main, listener, aux;
    int mainPort = 0, auxPort = 0;
    error = UseReservedPort(service.Family(), ConnectStep, &service, main, mainPort);
    if (!error) error = UseReservedPort(service.Family(), ListenStep, nullptr, listener, auxPort);
    if (!error) error = SendRequest(main.handle, auxPort, remoteUser, command);
    if (!error) error = AcceptBack(listener, main.handle, aux);
    if (error) return error;
    out = new PeerLink;
    out->channelKind = ProcRemoteShell;
    // Release keeps the destructors from closing the two sockets now owned by the link. The
    // listener is not released and closes on return.
    out->socket = main.Release();
    out->auxSocket = aux.Release();
    return 0;
}

}  // namespace pavlor
